// TClientDataSet: the in-memory data set of the client. It opens on a data
// packet (handed over or fetched from a provider through a remote server),
// or on field definitions created by code, and offers typed fields, a cursor
// with bookmarks, a filter language, locate, sorting by field names, editing
// with a change log sent back as a delta, and hooks for calculated fields.
//
// Texts are UTF-8; text comparisons in filters, Locate and sorting follow
// the database's collation (gbk::collate): ASCII case ignored, trailing
// blanks ignored, the rest ordered by GBK bytes.
#pragma once
#include "DataPacket.h"
#include "DataTypes.h"
#include "Params.h"
#include "RecordStore.h"
#include "platform/core/Variant.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TClientDataSet;

namespace karst::data::Internal {
class FilterProgram;
}

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum class TFieldKind { fkData, fkCalculated };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// Locate options, combined with |.
enum TLocateOption : unsigned { loCaseInsensitive = 1u, loPartialKey = 2u };
using TLocateOptions = unsigned;

// A position that survives sorting and filtering: the record's number in
// the store. Invalid when default-constructed.
struct TBookmark {
    std::int64_t Rec = -1;
    bool Valid() const { return Rec >= 0; }
    bool operator==(const TBookmark&) const = default;
};

// The source of provider data: the client's connection implements it.
class TCustomRemoteServer {
public:
    virtual ~TCustomRemoteServer() = default;
    // Fetches the provider's data packet into `store` (columns and rows).
    // When the provider returns parameters (procedure providers), they are
    // put into `outParams`. Raises on any failure.
    virtual void GetRecords(const std::string& providerName, const TParams& params,
                            TRecordStore& store, std::optional<TParams>& outParams) = 0;
    // Sends the delta to the provider; returns how many rows it could not
    // apply. Raises when the provider fails.
    virtual int ApplyUpdates(const std::string& providerName, const TDelta& delta,
                             int maxErrors) = 0;
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    bool ReadOnly = false;
};

class TFieldDefs {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TFieldDef& Items(int index);               // EListError outside the range
    const TFieldDef& Items(int index) const;
    TFieldDef& operator[](int index) { return Items(index); }
    const TFieldDef& operator[](int index) const { return Items(index); }
    TFieldDef& Add(std::string name, TFieldType dataType, int size = 0, bool required = false);
    void Delete(int index);
    void Clear() { items_.clear(); }
    int IndexOf(std::string_view name) const;  // case ignored; -1 when missing
    TFieldDef* Find(std::string_view name);    // nullptr when missing
    const TFieldDef* Find(std::string_view name) const;

private:
    std::deque<TFieldDef> items_;
};

// One column of an open data set, read and written at the current record.
// Text rendering (AsString): Boolean "True"/"False"; date "yyyy-mm-dd";
// time "hh:nn:ss"; date-time "yyyy-mm-dd hh:nn:ss" (the date alone at
// midnight); floats, currency and BCD in the shortest form (FloatToStr);
// Null as "".
class TField {
public:
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    bool Calculated() const { return kind_ == TFieldKind::fkCalculated; }
    int Size() const { return size_; }
    int Precision() const { return precision_; }
    int Index() const { return index_; }       // position in the data set's fields
    // The column of the data set's store that holds the field's values
    // (see TClientDataSet::Store), for a reader of many records at once.
    int StoreColumn() const { return col_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    TClientDataSet* DataSet() const { return ds_; }

    bool IsNull() const;
    Variant AsVariant() const;
    Variant Value() const { return AsVariant(); }
    std::string AsString() const;
    // The text AsString gives at record `rec` of the store (records are
    // numbered from 0 as they came, see TClientDataSet::Store), without
    // moving to it; "" for a record that is not there.
    std::string AsStringAt(std::uint32_t rec) const;
    std::string Text() const { return AsString(); }
    std::string DisplayText() const { return AsString(); }
    // Conversions raise EConvertError when the value does not convert
    // (a text that is no number); Null gives 0, 0.0, false and 0.
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    Bytes AsBytes() const;

    // Writing needs the data set in edit or insert state (or, for a
    // calculated field, in the calculation of a record). A text longer than
    // a string field's Size (counted in GBK bytes) is cut at a character.
    void SetAsString(std::string_view v);
    void SetAsInteger(int v);
    void SetAsLargeInt(std::int64_t v);
    void SetAsFloat(double v);
    void SetAsCurrency(double v) { SetAsFloat(v); }
    void SetAsBoolean(bool v);
    void SetAsDateTime(TDateTime v);
    void SetAsBytes(const Bytes& v);
    void SetAsVariant(const Variant& v);
    void SetValue(const Variant& v) { SetAsVariant(v); }
    void Clear();

private:
    friend class TClientDataSet;
    TField() = default;
    TClientDataSet* ds_ = nullptr;
    std::string name_;
    TFieldType type_ = TFieldType::ftString;
    TFieldKind kind_ = TFieldKind::fkData;
    int size_ = 0;
    int precision_ = 0;
    int index_ = 0;
    int col_ = 0;          // column in the record store
    bool readOnly_ = false;
};

class TClientDataSet {
public:
    TClientDataSet();
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // ---- opening and closing
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    // Opens from the provider when ProviderName and RemoteServer are set;
    // otherwise raises EDatabaseError (use CreateDataSet or SetData).
    void Open();
    // Closes and drops the records and fields (field definitions stay).
    void Close();
    TDataSetState State() const { return state_; }

    // Opens an empty data set with one field per field definition.
    void CreateDataSet();
    // Opens on the packet's columns and rows; its parameters, if any, become
    // the provider parameters that FetchParams copies.
    void SetData(const TDataPacket& packet);
    // Opens on a filled record store (taken over); used by the transport.
    void SetDataStore(TRecordStore&& store, std::optional<TParams> providerParams = std::nullopt);
    // The data fields' columns and the current values of every record that
    // is not deleted, in the order they were added; parameters when the data
    // set holds provider parameters.
    TDataPacket Data() const;
    // Deletes every record without logging; the change log is cleared.
    void EmptyDataSet();
    // Appends a record with the given values for the first fields and posts it.
    void AppendRecord(const std::vector<Variant>& values);
    // The records as stored, deleted and calculated ones included (for
    // tests and measurements).
    const TRecordStore& Store() const { return store_; }

    // ---- structure
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;                 // EListError outside the range
    TField* FindField(std::string_view name) const;  // case ignored; first of that name; nullptr when none
    TField* FieldByName(std::string_view name) const; // EDatabaseError "Field 'x' not found"
    std::vector<std::string> FieldNames() const;

    // ---- provider
    TCustomRemoteServer* RemoteServer() const { return remoteServer_; }
    void SetRemoteServer(TCustomRemoteServer* server) { remoteServer_ = server; }
    const std::string& ProviderName() const { return providerName_; }
    void SetProviderName(std::string name) { providerName_ = std::move(name); }
    // Parameters sent with the fetch; FetchParams replaces them with the
    // provider's parameters (parameter 0 the procedure's return value).
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    void FetchParams();
    // Sends the change log to the provider as a delta. When every row was
    // applied the log is merged and 0 is returned; otherwise the error count
    // is returned and the log is kept. Provider errors raise.
    int ApplyUpdates(int maxErrors);

    // ---- cursor
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);                 // returns how far it moved
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return view_.empty(); }
    int RecordCount() const { return static_cast<int>(view_.size()); }
    int RecNo() const;                        // 1-based; 0 when empty or inactive
    void SetRecNo(int recNo);                 // clipped to 1 .. RecordCount
    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& b) const;   // the record exists and is visible
    void GotoBookmark(const TBookmark& b);    // EDatabaseError "Record not found" when not valid
    void FreeBookmark(TBookmark& b) { b = TBookmark{}; }

    // ---- filter, sort, locate
    const std::string& Filter() const { return filter_; }
    // A text that does not parse raises EDatabaseError (when set while
    // Filtered, or when Filtered is switched on) and leaves the previous
    // filter in force.
    void SetFilter(std::string filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    // Field names separated by ';' (ascending, stable; texts by collation);
    // empty for the order the records were added. Unknown names raise.
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string names);
    // Moves to the first visible record whose fields (names separated by ';')
    // equal the values (one Variant, or a Variant array for several fields).
    // Returns false and stays where it was when none matches.
    bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0);

    // ---- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }

    // ---- change log
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool v) { logChanges_ = v; }
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const;       // of the current record
    TDelta Delta() const;
    void MergeChangeLog();
    void CancelUpdates();

    // ---- events
    std::function<void(TClientDataSet*)> OnCalcFields;
    std::function<void(TClientDataSet*)> BeforeOpen;
    std::function<void(TClientDataSet*)> AfterOpen;
    std::function<void(TClientDataSet*)> BeforeClose;
    std::function<void(TClientDataSet*)> AfterClose;

protected:
    // Builds one field per column of the opened data. A subclass calls the
    // inherited one first and then adds calculated fields with
    // AddCalculatedField or turns a field into one with MakeCalculated.
    virtual void CreateFields();
    // Called for each record while its calculated fields are computed (state
    // dsCalcFields, the record current): when the data set opens, and for a
    // record when it is posted. Fires OnCalcFields.
    virtual void DoOnCalcFields();
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();

    // Within CreateFields: a new calculated field (Null until calculated).
    TField* AddCalculatedField(std::string name, TFieldType dataType = TFieldType::ftString, int size = 20);
    // Within CreateFields: the field's values are computed from now on.
    void MakeCalculated(TField* field);
    // Recomputes the calculated fields of every record.
    void CalculateAllRecords();

private:
    friend class TField;
    using RecId = TRecordStore::RecId;

    struct EditBuffer;

    void openCommon(std::optional<TParams> providerParams, bool keepRequired = false);
    void checkActive() const;
    void checkBrowse(const char* what);
    void rebuildView(std::optional<RecId> keep);
    void sortView();
    bool passesFilter(RecId rec) const;
    void setCursor(int pos);
    RecId currentRec() const;
    bool hasCalcFields() const;
    void calcRecord(RecId rec);

    // Field access used by TField.
    const TRecordStore& readStore(RecId& rec) const;
    bool fieldIsNull(const TField& f) const;
    Variant fieldValue(const TField& f) const;
    void writeField(const TField& f, const Variant& v);
    void writeFieldText(const TField& f, std::string_view v);

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unordered_map<std::string, int> fieldIndex_;   // upper-case name -> first field
    TRecordStore store_;
    std::vector<std::uint8_t> deleted_;      // per record
    std::vector<TUpdateStatus> status_;      // per record
    std::unordered_map<RecId, std::vector<Variant>> original_;  // values before the first change
    std::vector<RecId> logOrder_;            // records in the order they entered the log
    std::vector<RecId> view_;                // visible records in order
    int pos_ = -1;                           // index in view_
    int insertPos_ = 0;                      // where an inserted record goes in the view
    int dataCols_ = 0;                       // store columns that came with the data (the rest are calculated)
    bool eof_ = true;
    bool bof_ = true;

    TDataSetState state_ = TDataSetState::dsInactive;
    std::unique_ptr<EditBuffer> edit_;
    RecId calcRec_ = 0;
    bool modified_ = false;
    bool logChanges_ = true;

    std::string filter_;
    bool filtered_ = false;
    std::shared_ptr<karst::data::Internal::FilterProgram> filterProgram_;
    std::string indexFieldNames_;
    std::vector<int> indexFields_;           // field indexes of the sort

    TCustomRemoteServer* remoteServer_ = nullptr;
    std::string providerName_;
    TParams params_;
    std::optional<TParams> providerParams_;
};
