// TClientDataSet: state, fields, cursor, filter, sort, locate, editing and
// the change log. Records live in a TRecordStore; the visible records, in
// their order, are the view; the cursor is a position in the view.
#include "ClientDataSet.h"
#include "Filter.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using karst::data::Internal::CompareCells;
using karst::data::Internal::FieldRef;
using karst::data::Internal::FilterProgram;

namespace {
// Record buffers up to this size survive Close for the next Open.
constexpr std::size_t kKeepBuffersBytes = 64u * 1024u * 1024u;
}

// Field writes go straight into the store, so this holds only what Post and Cancel need to finish
// or undo the edit. While it exists, currentRec answers with rec and not with the cursor.
struct TClientDataSet::EditBuffer {
    RecId rec = 0;
    bool isInsert = false;
    std::vector<Variant> saved;    // Edit: the values before editing
};

namespace {

std::string upperKey(std::string_view s)
{
    return UpperCase(s);
}

// Blank parts are dropped, so " a ; ;b;" yields "a" and "b", and a text of only blanks and
// semicolons yields an empty list. Callers decide whether empty is allowed: Locate refuses it,
// SetIndexFieldNames takes it as no sorting.
std::vector<std::string> splitNames(std::string_view names)
{
    std::vector<std::string> out;
    for (const std::string& part : SplitString(names, ';')) {
        std::string t = Trim(part);
        if (!t.empty())
            out.push_back(t);
    }
    return out;
}

} // namespace

// ============================================================ TFieldDefs

TFieldDef& TFieldDefs::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

const TFieldDef& TFieldDefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

// openCommon clears and refills this list on each open, so do not hold the returned reference
// across an open.
TFieldDef& TFieldDefs::Add(std::string name, TFieldType dataType, int size, bool required)
{
    TFieldDef d;
    d.Name = std::move(name);
    d.DataType = dataType;
    d.Size = size;
    d.Required = required;
    items_.push_back(std::move(d));
    return items_.back();
}

void TFieldDefs::Delete(int index)
{
    // Called only for its bounds check, which throws before erase could get a bad iterator.
    Items(index);
    items_.erase(items_.begin() + index);
}

// Ignores case; of several equal names the first one wins, and -1 means none.
int TFieldDefs::IndexOf(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[static_cast<std::size_t>(i)].Name, name))
            return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name)
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

// ============================================================ TField

bool TField::IsNull() const
{
    return ds_->fieldIsNull(*this);
}

Variant TField::AsVariant() const
{
    return ds_->fieldValue(*this);
}

std::string TField::AsString() const
{
    TClientDataSet::RecId rec;
    ds_->readStore(rec);
    return AsStringAt(rec);
}

// Reads any record by id, without moving the cursor. An id at or beyond the record count gives
// empty text, which also covers the "no record" id from currentRec, so AsString needs no check of
// its own.
std::string TField::AsStringAt(std::uint32_t rec) const
{
    const TRecordStore* st = &ds_->Store();
    if (rec >= st->RecordCount() || st->IsNull(rec, col_))
        return {};
    switch (st->Kind(col_)) {
    case TStorageKind::Int: return IntToStr(st->GetInt(rec, col_));
    case TStorageKind::Bool: return st->GetInt(rec, col_) ? "True" : "False";
    case TStorageKind::Float: {
        double v = st->GetFloat(rec, col_);
        // Dates and times are stored as doubles, so only the field type tells how the number is to
        // be written.
        switch (type_) {
        case TFieldType::ftDate: return DateToStr(v);
        case TFieldType::ftTime: return TimeToStr(v);
        case TFieldType::ftDateTime: return DateTimeToStr(v);
        default: return FloatToStr(v);
        }
    }
    case TStorageKind::Text: return std::string(st->GetText(rec, col_));
    }
    return {};
}

int TField::AsInteger() const
{
    // A stored integer that fits reads as itself, without making a value
    // first (a book reads a hundred thousand of them); the rest converts
    // through the value.
    TClientDataSet::RecId rec;
    const TRecordStore& st = ds_->readStore(rec);
    if (rec != std::numeric_limits<TClientDataSet::RecId>::max() && st.Kind(col_) == TStorageKind::Int) {
        if (st.IsNull(rec, col_))
            return 0;
        const std::int64_t n = st.GetInt(rec, col_);
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return static_cast<int>(n);
    }
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return 0;
    // A text column converts by parsing, so text that is no number fails here, while Null has
    // already returned 0.
    if (v.isString())
        return StrToInt(v.asString());
    // The cast drops the time of day: a stored 46000.75 reads as 46000, where rounding would move
    // it to the next day.
    if (v.type() == VarType::Date)
        return static_cast<int>(v.toDouble());
    return v.toInt();
}

std::int64_t TField::AsLargeInt() const
{
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return 0;
    if (v.isString())
        return StrToInt64(v.asString());
    return v.toInt64();
}

double TField::AsFloat() const
{
    // Numbers straight from the store, without a Variant between.
    TClientDataSet::RecId rec;
    const TRecordStore& st = ds_->readStore(rec);
    // With no current record this falls through to the Variant path, where fieldValue gives Null
    // and the result is 0.
    if (rec != std::numeric_limits<TClientDataSet::RecId>::max()) {
        if (st.IsNull(rec, col_))
            return 0.0;
        if (st.Kind(col_) == TStorageKind::Float)
            return st.GetFloat(rec, col_);
        if (st.Kind(col_) == TStorageKind::Int)
            return static_cast<double>(st.GetInt(rec, col_));
    }
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return 0.0;
    if (v.isString())
        return StrToFloat(v.asString());
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return false;
    if (v.isString())
        return StrToBool(Trim(v.asString()));
    return v.toBool();
}

TDateTime TField::AsDateTime() const
{
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return 0.0;
    if (v.isString())
        return StrToDateTime(v.asString());
    return v.toDate();
}

// Columns that do not yield a Bytes value return the bytes of their text form, so an integer 12
// gives the two characters '1' and '2'.
Bytes TField::AsBytes() const
{
    Variant v = AsVariant();
    if (v.isEmptyOrNull())
        return {};
    if (v.type() == VarType::Bytes)
        return v.asBytes();
    std::string s = AsString();
    return Bytes(s.begin(), s.end());
}

void TField::SetAsString(std::string_view v)
{
    ds_->writeFieldText(*this, v);
}

void TField::SetAsInteger(int v) { ds_->writeField(*this, Variant(v)); }
// std::int64_t is plain long on some platforms; the cast selects the long long constructor on all
// of them.
void TField::SetAsLargeInt(std::int64_t v) { ds_->writeField(*this, Variant(static_cast<long long>(v))); }
void TField::SetAsFloat(double v) { ds_->writeField(*this, Variant(v)); }
void TField::SetAsBoolean(bool v) { ds_->writeField(*this, Variant(v)); }
void TField::SetAsDateTime(TDateTime v) { ds_->writeField(*this, Variant::fromDate(v)); }
void TField::SetAsBytes(const Bytes& v) { ds_->writeField(*this, Variant(v)); }
// Strings take the text route so that they are parsed for the column's type, and blank text
// becomes Null in a column that is not text. Other kinds go to writeField unchanged.
void TField::SetAsVariant(const Variant& v)
{
    if (v.isString())
        ds_->writeFieldText(*this, v.asString());
    else
        ds_->writeField(*this, v);
}
// Goes through writeField, so clearing needs edit or insert mode like any other write.
void TField::Clear() { ds_->writeField(*this, Variant::null()); }

// ============================================================ TClientDataSet

TClientDataSet::TClientDataSet() = default;

// Defined here, where EditBuffer is a complete type, because destroying edit_ has to delete one.
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::checkActive() const
{
    if (state_ == TDataSetState::dsInactive)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::DoBeforeOpen()
{
    if (BeforeOpen)
        BeforeOpen(this);
}

void TClientDataSet::DoAfterOpen()
{
    if (AfterOpen)
        AfterOpen(this);
}

// Runs while fields and records are still there, so a handler can read them; DoAfterClose runs
// when both are gone.
void TClientDataSet::DoBeforeClose()
{
    if (BeforeClose)
        BeforeClose(this);
}

void TClientDataSet::DoAfterClose()
{
    if (AfterClose)
        AfterClose(this);
}

void TClientDataSet::DoOnCalcFields()
{
    if (OnCalcFields)
        OnCalcFields(this);
}

// Does nothing when already open. The provider is checked after BeforeOpen, so a handler may still
// set it. The state stays inactive until openCommon, and a failed fetch therefore leaves the data
// set closed.
void TClientDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    if (!remoteServer_ || providerName_.empty())
        throw EDatabaseError("Missing data provider or data packet");
    std::optional<TParams> pp;
    try {
        // The closed data set's buffers take the new records.
        remoteServer_->GetRecords(providerName_, params_, store_, pp);
    } catch (...) {
        // The fetch may have stopped halfway, so whatever it put into the store is thrown away.
        store_.Release();
        throw;
    }
    openCommon(std::move(pp));
}

// Drops records, fields and the change log together, so changes not yet applied are lost. Field
// pointers handed out earlier die with fields_, whereas the filter text, the sort names and
// fieldDefs_ stay for the next open.
void TClientDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    // An open edit is neither posted nor restored, because the records it belongs to are about to
    // go.
    if (edit_) {
        edit_.reset();
        modified_ = false;
    }
    state_ = TDataSetState::dsInactive;
    fields_.clear();
    fieldIndex_.clear();
    // A data set is often closed to be opened again: keep moderate buffers.
    if (store_.MemoryUsed() <= kKeepBuffersBytes)
        store_.ClearRecords();
    else
        store_.Release();
    deleted_.clear();
    status_.clear();
    original_.clear();
    logOrder_.clear();
    view_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    DoAfterClose();
}

// Builds an empty data set from fieldDefs_. With no definitions it throws before Close, so a data
// set that is open stays open in that case.
void TClientDataSet::CreateDataSet()
{
    if (fieldDefs_.Count() == 0)
        throw EDatabaseError("Missing field definitions");
    Close();
    DoBeforeOpen();
    std::vector<TColumnDesc> cols;
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& d = fieldDefs_[i];
        if (Trim(d.Name).empty())
            throw EDatabaseError("Field definition " + std::to_string(i) + " has no name");
        cols.push_back(TColumnDesc{d.Name, d.DataType, d.Size, d.Precision, d.ReadOnly});
    }
    store_.Reset(std::move(cols));
    // Passing true keeps the Required flags, which openCommon otherwise resets for data that comes
    // from outside.
    openCommon(std::nullopt, true);
}

void TClientDataSet::SetData(const TDataPacket& packet)
{
    // Validation comes before Close, so a packet it rejects leaves the current data untouched. The
    // loop below then reads one value per column from each row.
    packet.Validate();
    Close();
    DoBeforeOpen();
    try {
        store_.Reset(packet.Columns);
        store_.Reserve(packet.Rows.size());
        for (const auto& row : packet.Rows) {
            RecId r = store_.AddRecord();
            for (int c = 0; c < store_.ColumnCount(); ++c)
                store_.SetValue(r, c, row[static_cast<std::size_t>(c)]);
        }
    } catch (...) {
        // Rows already copied are dropped; the data set is closed by now and stays so.
        store_.Release();
        throw;
    }
    openCommon(packet.Params);
}

// Takes the store over by move, without copying records. Unlike SetData it makes no check of the
// content first.
void TClientDataSet::SetDataStore(TRecordStore&& store, std::optional<TParams> providerParams)
{
    Close();
    DoBeforeOpen();
    store_ = std::move(store);
    openCommon(std::move(providerParams));
}

// Shared last step of Open, CreateDataSet, SetData and SetDataStore. It expects store_ to be
// filled and the data set closed, resets everything kept per record, rebuilds definitions and
// fields from the store's columns, then applies filter, sorting and calculation before AfterOpen
// runs.
void TClientDataSet::openCommon(std::optional<TParams> providerParams, bool keepRequired)
{
    providerParams_ = std::move(providerParams);
    const std::uint32_t n = store_.RecordCount();
    // deleted_ and status_ are indexed by record id, so they must always be as long as the store;
    // Append and Insert extend both for the same reason.
    deleted_.assign(n, 0);
    status_.assign(n, TUpdateStatus::usUnmodified);
    original_.clear();
    logOrder_.clear();
    edit_.reset();
    modified_ = false;

    // The store's columns carry no Required flag, so the flags are saved by position before the
    // definitions are cleared. Positions match because CreateDataSet made the columns from these
    // same definitions.
    std::vector<bool> required;
    for (int i = 0; i < fieldDefs_.Count(); ++i)
        required.push_back(fieldDefs_[i].Required && keepRequired);
    fieldDefs_.Clear();
    for (const auto& c : store_.Columns()) {
        TFieldDef& d = fieldDefs_.Add(c.Name, c.DataType, c.Size);
        d.Precision = c.Precision;
        d.ReadOnly = c.ReadOnly;
        if (static_cast<std::size_t>(fieldDefs_.Count()) <= required.size())
            d.Required = required[static_cast<std::size_t>(fieldDefs_.Count() - 1)];
    }
    // Columns from this number on are added later by AddCalculatedField. Delta, Data and the saved
    // originals stop at dataCols_, which keeps such columns out of them.
    dataCols_ = store_.ColumnCount();
    fields_.clear();
    fieldIndex_.clear();
    // The state has to be active before the calls below: SetFilter and SetIndexFieldNames only
    // store their text on a closed data set, and CalculateAllRecords would return at once.
    state_ = TDataSetState::dsBrowse;
    try {
        CreateFields();
        if (filtered_ && !filter_.empty())
            SetFilter(filter_);
        if (!indexFieldNames_.empty())
            SetIndexFieldNames(indexFieldNames_);
        CalculateAllRecords();
    } catch (...) {
        // Close returns early on an inactive data set, so the state is set to make sure that it
        // cleans up.
        state_ = TDataSetState::dsBrowse;
        Close();
        throw;
    }
    // The view is built again because the filter or the sorting may use values calculated only
    // just now.
    rebuildView(std::nullopt);
    First();
    DoAfterOpen();
}

void TClientDataSet::CreateFields()
{
    for (int c = 0; c < store_.ColumnCount(); ++c) {
        const TColumnDesc& d = store_.Column(c);
        std::unique_ptr<TField> f(new TField());
        f->ds_ = this;
        f->name_ = d.Name;
        f->type_ = d.DataType;
        f->size_ = d.Size;
        f->precision_ = d.Precision;
        f->readOnly_ = d.ReadOnly;
        f->col_ = c;
        f->index_ = static_cast<int>(fields_.size());
        fieldIndex_.emplace(upperKey(d.Name), f->index_);
        fields_.push_back(std::move(f));
    }
}

// Adds a column to the store and a field over it. The data set must be open, and the field lasts
// until the next Close, so it has to be added again after each open. Existing records are not
// calculated here; CalculateAllRecords does that. The data set owns the returned pointer.
TField* TClientDataSet::AddCalculatedField(std::string name, TFieldType dataType, int size)
{
    checkActive();
    TColumnDesc d{name, dataType, size, 0, false};
    int col = store_.AddColumn(d);
    std::unique_ptr<TField> f(new TField());
    f->ds_ = this;
    f->name_ = std::move(name);
    f->type_ = dataType;
    f->size_ = size;
    f->kind_ = TFieldKind::fkCalculated;
    f->col_ = col;
    f->index_ = static_cast<int>(fields_.size());
    fieldIndex_.emplace(upperKey(f->name_), f->index_);
    fields_.push_back(std::move(f));
    return fields_.back().get();
}

// Turns an existing field into a calculated one. Its column keeps its place, so for a column below
// dataCols_ the values still go into Data and Delta, but writeField now accepts them only during
// calculation.
void TClientDataSet::MakeCalculated(TField* field)
{
    if (!field || field->ds_ != this)
        throw EDatabaseError("Field does not belong to this dataset");
    field->kind_ = TFieldKind::fkCalculated;
}

bool TClientDataSet::hasCalcFields() const
{
    for (const auto& f : fields_)
        if (f->Calculated())
            return true;
    return false;
}

// Points currentRec at rec for the length of the OnCalcFields handler, so that the handler's field
// reads and writes reach that record wherever the cursor stands. The previous state and record are
// restored even if the handler throws.
void TClientDataSet::calcRecord(RecId rec)
{
    // Cleared first, so a field the handler leaves alone ends up Null and not with its earlier
    // value.
    for (const auto& f : fields_)
        if (f->Calculated())
            store_.SetNull(rec, f->col_);
    TDataSetState saved = state_;
    RecId savedRec = calcRec_;
    state_ = TDataSetState::dsCalcFields;
    calcRec_ = rec;
    try {
        DoOnCalcFields();
    } catch (...) {
        state_ = saved;
        calcRec_ = savedRec;
        throw;
    }
    state_ = saved;
    calcRec_ = savedRec;
}

void TClientDataSet::CalculateAllRecords()
{
    if (!Active() || !hasCalcFields())
        return;
    for (RecId r = 0; r < store_.RecordCount(); ++r)
        if (!deleted_[r])
            calcRecord(r);
}

TField* TClientDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return fields_[static_cast<std::size_t>(index)].get();
}

// Ignores case and outer blanks and returns null for an unknown name; FieldByName throws instead.
TField* TClientDataSet::FindField(std::string_view name) const
{
    auto it = fieldIndex_.find(upperKey(Trim(name)));
    if (it == fieldIndex_.end())
        return nullptr;
    return fields_[static_cast<std::size_t>(it->second)].get();
}

TField* TClientDataSet::FieldByName(std::string_view name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError("Field '" + std::string(name) + "' not found");
    return f;
}

std::vector<std::string> TClientDataSet::FieldNames() const
{
    std::vector<std::string> out;
    for (const auto& f : fields_)
        out.push_back(f->FieldName());
    return out;
}

// ------------------------------------------------------------ field access

TClientDataSet::RecId TClientDataSet::currentRec() const
{
    if (state_ == TDataSetState::dsCalcFields)
        return calcRec_;
    if (edit_)
        return edit_->rec;
    if (pos_ < 0 || pos_ >= static_cast<int>(view_.size()))
        return std::numeric_limits<RecId>::max();
    return view_[static_cast<std::size_t>(pos_)];
}

const TRecordStore& TClientDataSet::readStore(RecId& rec) const
{
    checkActive();
    rec = currentRec();
    return store_;
}

bool TClientDataSet::fieldIsNull(const TField& f) const
{
    RecId rec;
    const TRecordStore& st = readStore(rec);
    return rec == std::numeric_limits<RecId>::max() || st.IsNull(rec, f.col_);
}

Variant TClientDataSet::fieldValue(const TField& f) const
{
    RecId rec;
    const TRecordStore& st = readStore(rec);
    if (rec == std::numeric_limits<RecId>::max())
        return Variant::null();
    return st.GetValue(rec, f.col_);
}

// The gate for field writes. A calculated field can be written only inside OnCalcFields, other
// fields only in edit or insert mode, so a handler that tries to write a data field gets an
// exception.
void TClientDataSet::writeField(const TField& f, const Variant& v)
{
    checkActive();
    if (f.Calculated()) {
        if (state_ != TDataSetState::dsCalcFields)
            throw EDatabaseError("Field '" + f.name_ + "' cannot be modified");
    } else {
        if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
            throw EDatabaseError("Dataset not in edit or insert mode");
        if (f.readOnly_)
            throw EDatabaseError("Field '" + f.name_ + "' cannot be modified");
    }
    RecId rec = currentRec();
    // Strings in sized text fields are cut to Size without an error, and gbk::leftBytes does the
    // counting. Blob fields and fields with Size 0 keep their full length.
    if (v.isString() && store_.Kind(f.col_) == TStorageKind::Text && f.size_ > 0 && IsTextFieldType(f.type_) &&
        !IsBlobFieldType(f.type_))
        store_.SetValue(rec, f.col_, Variant(gbk::leftBytes(v.asString(), static_cast<std::size_t>(f.size_))));
    else
        store_.SetValue(rec, f.col_, v);
    // modified_ decides whether checkBrowse posts or cancels, so calculated values must not count
    // as a user's change.
    if (state_ != TDataSetState::dsCalcFields)
        modified_ = true;
}

// Parses text for the column's kind. For columns that are not text, blank input means Null; in a
// text column the string is kept with its blanks, and an empty string is written as a string. Text
// that cannot be parsed throws before anything is stored.
void TClientDataSet::writeFieldText(const TField& f, std::string_view v)
{
    if (store_.Kind(f.col_) != TStorageKind::Text) {
        std::string t = Trim(v);
        if (t.empty()) {
            writeField(f, Variant::null());
            return;
        }
        switch (store_.Kind(f.col_)) {
        case TStorageKind::Int: writeField(f, Variant(static_cast<long long>(StrToInt64(t)))); return;
        case TStorageKind::Bool: writeField(f, Variant(StrToBool(t))); return;
        case TStorageKind::Float:
            if (IsDateFieldType(f.type_))
                writeField(f, Variant::fromDate(StrToDateTime(t)));
            else
                writeField(f, Variant(StrToFloat(t)));
            return;
        case TStorageKind::Text: break;
        }
    }
    writeField(f, Variant(std::string(v)));
}

// ------------------------------------------------------------ view and cursor

bool TClientDataSet::passesFilter(RecId rec) const
{
    if (!filtered_ || !filterProgram_)
        return true;
    return filterProgram_->Matches(store_, rec);
}

// Reorders view_ by the fields in indexFields_, in ascending order with Null first. It works in
// three steps: turn each cell into a key whose unsigned or byte order is the wanted order, sort
// small items holding key prefixes, then write the record ids back in that order.
void TClientDataSet::sortView()
{
    if (indexFields_.empty() || view_.size() < 2)
        return;
    // Keys are computed once per record; the comparison then mostly looks
    // at integers. Ties go to the earlier position, which keeps the sort
    // stable; texts whose keys tie are settled by the collation itself.
    struct Key {
        int col = 0;
        bool text = false;
        bool bytes = false;
        std::vector<std::uint64_t> k1;       // numbers; for texts the key's offset
        std::vector<std::uint32_t> len;      // texts: the key's length
        std::string arena;                   // texts: the keys
        std::vector<std::uint8_t> present;   // 0 Null, 1 value
        // Set when equal keys prove the texts equal; otherwise a tie still has to go to
        // CompareCells.
        std::vector<std::uint8_t> exact;
    };
    const std::size_t n = view_.size();
    std::vector<Key> keys;
    for (int fi : indexFields_) {
        Key k;
        k.col = fields_[static_cast<std::size_t>(fi)]->col_;
        const TStorageKind kind = store_.Kind(k.col);
        const TFieldType type = store_.Column(k.col).DataType;
        k.text = kind == TStorageKind::Text;
        // Blobs that hold no text have no collation, so they get no key and are compared from the
        // store.
        k.bytes = k.text && IsBlobFieldType(type) && !IsTextFieldType(type);
        k.k1.resize(n);
        k.present.resize(n);
        if (k.text) {
            k.len.resize(n);
            k.exact.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const RecId r = view_[i];
            if (store_.IsNull(r, k.col))
                continue;
            k.present[i] = 1;
            switch (kind) {
            case TStorageKind::Int:
            case TStorageKind::Bool:
                // Flipping the sign bit makes unsigned order agree with signed order: -1 becomes
                // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
                k.k1[i] = static_cast<std::uint64_t>(store_.GetInt(r, k.col)) ^ (std::uint64_t(1) << 63);
                break;
            case TStorageKind::Float: {
                double d = store_.GetFloat(r, k.col);
                if (d == 0.0)
                    d = 0.0;   // -0 sorts with 0
                std::uint64_t u;
                std::memcpy(&u, &d, 8);
                // Negative doubles grow in bit pattern as they fall in value, so all their bits
                // are inverted, while the others only get the top bit set. Thus -2.0 gives
                // 0x3FFFFFFFFFFFFFFF, -1.0 gives 0x400FFFFFFFFFFFFF and 1.0 gives
                // 0xBFF0000000000000, in rising order.
                k.k1[i] = (u >> 63) ? ~u : (u | (std::uint64_t(1) << 63));
                break;
            }
            case TStorageKind::Text:
                if (k.bytes) {
                    k.exact[i] = 0;   // compared byte by byte below
                } else {
                    const std::size_t at = k.arena.size();
                    bool exact = karst::data::Internal::AppendCollationKey(store_.GetText(r, k.col), k.arena);
                    // An offset and not a pointer, because the arena may move as later keys are
                    // appended.
                    k.k1[i] = at;
                    k.len[i] = static_cast<std::uint32_t>(k.arena.size() - at);
                    k.exact[i] = exact ? 1 : 0;
                }
                break;
            }
        }
        keys.push_back(std::move(k));
    }
    // The full order of two positions.
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        for (const Key& k : keys) {
            if (k.present[a] != k.present[b])
                return k.present[a] < k.present[b];
            if (!k.present[a])
                continue;
            if (!k.text) {
                if (k.k1[a] != k.k1[b])
                    return k.k1[a] < k.k1[b];
                continue;
            }
            if (!k.bytes) {
                const std::uint32_t la = k.len[a], lb = k.len[b];
                int c = std::memcmp(k.arena.data() + k.k1[a], k.arena.data() + k.k1[b], std::min(la, lb));
                if (c != 0)
                    return c < 0;
                // When one key is the beginning of the other, the shorter one sorts first.
                if (la != lb)
                    return la < lb;
                if (k.exact[a] && k.exact[b])
                    continue;
            }
            // Reached for blobs, and for texts whose equal keys do not prove them equal.
            int r = CompareCells(store_, k.col, view_[a], view_[b]);
            if (r != 0)
                return r < 0;
        }
        // std::sort is not stable by itself; comparing positions last keeps equal records in their
        // former order.
        return a < b;
    };
    // Sorting compact items whose first 8 bytes of the first two keys decide
    // most comparisons keeps the sort in cache; ties fall back to `less`.
    struct Item {
        std::uint64_t p0;
        std::uint64_t p1;
        std::uint32_t pos;
        std::uint8_t exact0;   // p0 holds the whole first key
        std::uint8_t exact1;
    };
    // Squeezes a cell into 8 bytes such that a smaller prefix always means an earlier cell. Equal
    // prefixes prove equal cells only if both set exact. Null is 0 and values are raised to at
    // least 1, so the two never tie.
    auto prefix = [&](const Key& k, std::size_t i, std::uint8_t& exact) -> std::uint64_t {
        exact = 0;
        if (!k.present[i])
            return 0;   // Null before every value
        if (!k.text) {
            // Keys 0 and 1 both come out as 1, so neither may claim to be exact.
            exact = k.k1[i] > 1;
            return std::max<std::uint64_t>(k.k1[i], 1);
        }
        // Blobs all share prefix 1, which leaves their order to the full comparison.
        if (k.bytes)
            return 1;
        std::uint64_t p = 0;
        const std::uint32_t len = k.len[i];
        const char* at = k.arena.data() + k.k1[i];
        // Packs the first byte highest, so comparing the numbers equals comparing the bytes. A key
        // of 3 bytes fills the top three and leaves five zero bytes below.
        for (std::uint32_t j = 0; j < 8; ++j)
            p = (p << 8) | (j < len ? static_cast<unsigned char>(at[j]) : 0u);
        // Zero padding is unambiguous unless the text holds a NUL character
        // (the only character keyed as two zero bytes).
        bool nul = false;
        for (std::uint32_t j = 0; j + 1 < len && j < 8; j += 2)
            nul = nul || (at[j] == 0 && at[j + 1] == 0);
        exact = k.exact[i] && len <= 8 && len > 0 && p > 1 && !nul;
        return std::max<std::uint64_t>(p, 1);
    };
    std::vector<Item> items(n);
    // One text key: p0 and p1 hold its first 16 bytes.
    const bool singleText = keys.size() == 1 && keys[0].text && !keys[0].bytes;
    for (std::size_t i = 0; i < n; ++i) {
        Item& it = items[i];
        it.pos = static_cast<std::uint32_t>(i);
        // With one text field the second prefix would be idle, so it carries bytes 9 to 16 of the
        // key. Texts that share their first 8 key bytes can then often be told apart without
        // touching the arena.
        if (singleText) {
            const Key& k = keys[0];
            it.exact0 = 0;
            it.exact1 = 0;
            if (!k.present[i]) {
                // Both exact flags are 0 here, so two Nulls tie and go to less, which settles them
                // by position.
                it.p0 = it.p1 = 0;
                continue;
            }
            const std::uint32_t len = k.len[i];
            const char* at = k.arena.data() + k.k1[i];
            std::uint64_t a = 0, b = 0;
            bool nul = false;
            for (std::uint32_t j = 0; j < 16; ++j) {
                unsigned v = j < len ? static_cast<unsigned char>(at[j]) : 0u;
                (j < 8 ? a : b) = ((j < 8 ? a : b) << 8) | v;
            }
            for (std::uint32_t j = 0; j + 1 < len && j < 16; j += 2)
                nul = nul || (at[j] == 0 && at[j + 1] == 0);
            it.p0 = std::max<std::uint64_t>(a, 1);
            it.p1 = b;
            // Both halves together must hold the whole key, hence the limit of 16 bytes here
            // against 8 in prefix.
            it.exact0 = it.exact1 = (k.exact[i] && len <= 16 && len > 0 && a > 1 && !nul) ? 1 : 0;
            continue;
        }
        it.p0 = prefix(keys[0], i, it.exact0);
        // A single key that is not text gets p1 = 0 and exact1 = 1, so items with equal exact p0
        // are settled by position below.
        it.p1 = keys.size() > 1 ? prefix(keys[1], i, it.exact1) : 0;
        if (keys.size() == 1)
            it.exact1 = 1;
    }
    // With three or more keys, a tie on the first two still leaves the rest to compare.
    const bool twoKeys = keys.size() <= 2;
    std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
        if (x.p0 != y.p0)
            return x.p0 < y.p0;
        if (singleText) {
            if (x.p1 != y.p1)
                return x.p1 < y.p1;
            if (x.exact0 && y.exact0)
                return x.pos < y.pos;
            return less(x.pos, y.pos);
        }
        // p1 may be used only when the first keys are known to be equal. If p0 was cut off, the
        // first keys may still differ further on, and the second key must not decide before them.
        if (x.exact0 && y.exact0) {
            if (x.p1 != y.p1)
                return x.p1 < y.p1;
            if (twoKeys && x.exact1 && y.exact1)
                return x.pos < y.pos;
        }
        return less(x.pos, y.pos);
    });
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = items[i].pos;
    // A separate vector is needed because writing into view_ in place would overwrite ids that are
    // still to be read.
    std::vector<RecId> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = view_[order[i]];
    view_.swap(sorted);
}

// Collects the visible records again in id order, sorts them, and puts the cursor on keep or,
// without it, on the record it was on. Callers that want the first record call First afterwards.
void TClientDataSet::rebuildView(std::optional<RecId> keep)
{
    std::optional<RecId> target = keep;
    if (!target && pos_ >= 0 && pos_ < static_cast<int>(view_.size()))
        target = view_[static_cast<std::size_t>(pos_)];
    view_.clear();
    view_.reserve(store_.RecordCount());
    // A record being inserted is in the store already but must not show before Post.
    const RecId pending = edit_ && edit_->isInsert ? edit_->rec : std::numeric_limits<RecId>::max();
    for (RecId r = 0; r < store_.RecordCount(); ++r)
        if (!deleted_[r] && r != pending && passesFilter(r))
            view_.push_back(r);
    sortView();
    int newPos = view_.empty() ? -1 : 0;
    if (target) {
        auto it = std::find(view_.begin(), view_.end(), *target);
        if (it != view_.end())
            newPos = static_cast<int>(it - view_.begin());
        else if (pos_ >= 0)
            newPos = std::min(pos_, static_cast<int>(view_.size()) - 1);
    }
    pos_ = newPos;
    bof_ = view_.empty();
    eof_ = view_.empty();
}

// Ends an open edit before the cursor or the view changes: changed records are posted, untouched
// ones cancelled, so an Append without any input vanishes. Post may throw, and the caller's
// operation then does not take place.
void TClientDataSet::checkBrowse(const char*)
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TClientDataSet::First()
{
    checkBrowse("First");
    pos_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
}

void TClientDataSet::Last()
{
    checkBrowse("Last");
    pos_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
}

// On the last record only eof_ changes and the cursor stays, which is how a loop until end of data
// stops without leaving the view.
void TClientDataSet::Next()
{
    checkBrowse("Next");
    if (pos_ + 1 < static_cast<int>(view_.size())) {
        ++pos_;
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void TClientDataSet::Prior()
{
    checkBrowse("Prior");
    if (pos_ > 0) {
        --pos_;
        bof_ = false;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// Returns the signed number of steps really taken, stopping where the position no longer changes.
// From the second of three records, MoveBy(5) moves one step, sets eof_ on the next try and
// returns 1.
int TClientDataSet::MoveBy(int distance)
{
    checkBrowse("MoveBy");
    int moved = 0;
    while (distance > 0) {
        int before = pos_;
        Next();
        if (pos_ == before)
            break;
        ++moved;
        --distance;
    }
    while (distance < 0) {
        int before = pos_;
        Prior();
        if (pos_ == before)
            break;
        --moved;
        ++distance;
    }
    return moved;
}

// Counts from 1; 0 stands for closed, empty, or a new record not yet posted.
int TClientDataSet::RecNo() const
{
    if (!Active() || view_.empty() || pos_ < 0)
        return 0;
    if (edit_ && edit_->isInsert)
        return 0;
    return pos_ + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkBrowse("RecNo");
    if (view_.empty())
        return;
    // Out-of-range numbers go to the nearest end: with three records, 9 selects the third and 0
    // the first.
    pos_ = std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1;
    bof_ = false;
    eof_ = false;
}

// Stores the record id and not the position, so the bookmark still finds its record after sorting
// or filtering. Ids begin again from 0 with new data, so it is good only while the same data stays
// open.
TBookmark TClientDataSet::GetBookmark() const
{
    if (!Active() || view_.empty() || pos_ < 0)
        return {};
    return TBookmark{static_cast<std::int64_t>(view_[static_cast<std::size_t>(pos_)])};
}

// A record hidden by the filter or deleted is still in the store, so being in the view is what
// counts.
bool TClientDataSet::BookmarkValid(const TBookmark& b) const
{
    if (!Active() || !b.Valid() || b.Rec >= static_cast<std::int64_t>(store_.RecordCount()))
        return false;
    return std::find(view_.begin(), view_.end(), static_cast<RecId>(b.Rec)) != view_.end();
}

void TClientDataSet::GotoBookmark(const TBookmark& b)
{
    checkBrowse("GotoBookmark");
    if (b.Valid() && b.Rec < static_cast<std::int64_t>(store_.RecordCount())) {
        auto it = std::find(view_.begin(), view_.end(), static_cast<RecId>(b.Rec));
        if (it != view_.end()) {
            pos_ = static_cast<int>(it - view_.begin());
            bof_ = eof_ = false;
            return;
        }
    }
    throw EDatabaseError("Record not found");
}

// ------------------------------------------------------------ filter, sort, locate

void TClientDataSet::SetFilter(std::string filter)
{
    // Otherwise only the text is kept; it is compiled when SetFiltered turns filtering on or when
    // openCommon runs.
    if (Active() && filtered_) {
        checkBrowse("Filter");
        // Compiled before anything is assigned, so a filter that fails to compile leaves the old
        // text, program and view in force. The callback resolves names to store columns, which
        // ties the program to the current columns.
        auto prog = FilterProgram::Compile(filter, [this](std::string_view name) -> std::optional<FieldRef> {
            TField* f = FindField(name);
            if (!f)
                return std::nullopt;
            return FieldRef{f->col_, f->type_};
        });
        filter_ = std::move(filter);
        filterProgram_ = std::move(prog);
        rebuildView(std::nullopt);
        First();
        return;
    }
    filter_ = std::move(filter);
    filterProgram_.reset();
}

void TClientDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    checkBrowse("Filtered");
    if (filtered) {
        // Must be set before the call, since SetFilter compiles only while filtered_ is true; the
        // handler below takes it back if that fails.
        filtered_ = true;
        try {
            SetFilter(filter_);
        } catch (...) {
            filtered_ = false;
            filterProgram_.reset();
            throw;
        }
    } else {
        filtered_ = false;
        filterProgram_.reset();
        rebuildView(std::nullopt);
        First();
    }
}

// Takes field names separated by semicolons. All names are resolved before anything is stored, so
// an unknown one throws and the old sorting stays. An empty list brings the records back to id
// order. On a closed data set the names are only kept for openCommon.
void TClientDataSet::SetIndexFieldNames(std::string names)
{
    if (!Active()) {
        indexFieldNames_ = std::move(names);
        indexFields_.clear();
        return;
    }
    checkBrowse("IndexFieldNames");
    std::vector<int> idx;
    for (const std::string& n : splitNames(names))
        idx.push_back(FieldByName(n)->Index());
    indexFieldNames_ = std::move(names);
    indexFields_ = std::move(idx);
    rebuildView(std::nullopt);
    First();
}

namespace {

bool cellMatches(const TRecordStore& st, TRecordStore::RecId rec, const TField& f, int col, const Variant& key,
                 TLocateOptions options)
{
    bool isNull = st.IsNull(rec, col);
    // An empty or Null key finds only Null cells, and a Null cell matches nothing else.
    if (key.isEmptyOrNull())
        return isNull;
    if (isNull)
        return false;
    switch (st.Kind(col)) {
    case TStorageKind::Int:
    case TStorageKind::Bool:
    case TStorageKind::Float: {
        // Numbers, flags and dates are compared as doubles. A key that cannot be converted counts
        // as no match, so Locate returns false instead of throwing.
        double want;
        if (key.isString()) {
            std::string t = Trim(key.asString());
            if (IsDateFieldType(f.DataType())) {
                TDateTime d;
                if (!TryStrToDateTime(t, d))
                    return false;
                want = d;
            } else if (st.Kind(col) == TStorageKind::Bool) {
                bool b;
                if (!TryStrToBool(t, b))
                    return false;
                want = b ? 1 : 0;
            } else if (!TryStrToFloat(t, want)) {
                return false;
            }
        } else {
            try {
                want = key.toDouble();
            } catch (const Exception&) {
                return false;
            }
        }
        double have = st.GetFloat(rec, col);
        // Only the truth of both sides is compared, because a true key may arrive as -1 or another
        // number that is not zero.
        if (st.Kind(col) == TStorageKind::Bool)
            return (have != 0) == (want != 0);
        return have == want;
    }
    case TStorageKind::Text: {
        std::string want = key.isString() ? key.asString() : key.toString();
        std::string_view have = st.GetText(rec, col);
        bool ci = (options & loCaseInsensitive) != 0;
        // The key has to match the beginning of the text, counted in bytes: "ab" finds "abc", but
        // "abcd" does not.
        if (options & loPartialKey) {
            if (want.size() > have.size())
                return false;
            std::string_view head = have.substr(0, want.size());
            return ci ? SameText(head, want) : head == std::string_view(want);
        }
        if (ci)
            return gbk::collate(have, want) == 0;
        // Trailing blanks do not matter in a full match, whereas the partial match above takes
        // them as they are.
        return TrimRight(have) == TrimRight(want);
    }
    }
    return false;
}

} // namespace

// Searches the view from the top, whatever the cursor position, so it finds the first match in the
// current order and never a filtered record. On a miss the cursor stays, although an edit that was
// open has already been ended by checkBrowse.
bool TClientDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options)
{
    checkBrowse("Locate");
    std::vector<std::string> names = splitNames(keyFields);
    if (names.empty())
        throw EDatabaseError("Locate needs at least one field");
    std::vector<TField*> flds;
    for (const auto& n : names)
        flds.push_back(FieldByName(n));
    std::vector<Variant> keys;
    // A single field takes either a plain value or an array holding just one.
    if (flds.size() == 1) {
        if (keyValues.isArray() && keyValues.count() == 1)
            keys.push_back(keyValues.items()[0]);
        else
            keys.push_back(keyValues);
    } else {
        if (!keyValues.isArray() || keyValues.count() != static_cast<int>(flds.size()))
            throw EDatabaseError("Locate needs one value for each of its " + std::to_string(flds.size()) + " fields");
        keys = keyValues.items();
    }
    for (std::size_t i = 0; i < view_.size(); ++i) {
        RecId rec = view_[i];
        bool all = true;
        for (std::size_t k = 0; k < flds.size() && all; ++k)
            all = cellMatches(store_, rec, *flds[k], flds[k]->col_, keys[k], options);
        if (all) {
            pos_ = static_cast<int>(i);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ editing

void TClientDataSet::Append()
{
    checkBrowse("Append");
    RecId rec = store_.AddRecord();
    deleted_.push_back(0);
    status_.push_back(TUpdateStatus::usUnmodified);
    edit_ = std::make_unique<EditBuffer>();
    edit_->rec = rec;
    edit_->isInsert = true;
    modified_ = false;
    state_ = TDataSetState::dsInsert;
    // Used by Post only while there is no filter and no sorting; otherwise rebuildView finds the
    // place.
    insertPos_ = static_cast<int>(view_.size());
}

void TClientDataSet::Insert()
{
    checkBrowse("Insert");
    // The new record will go before the current one, or to the front when there is none.
    int at = pos_ < 0 ? 0 : pos_;
    RecId rec = store_.AddRecord();
    deleted_.push_back(0);
    status_.push_back(TUpdateStatus::usUnmodified);
    edit_ = std::make_unique<EditBuffer>();
    edit_->rec = rec;
    edit_->isInsert = true;
    modified_ = false;
    state_ = TDataSetState::dsInsert;
    insertPos_ = at;
}

// Returns quietly when an edit or insert is already open, so calling it twice does not replace the
// saved values with half-edited ones.
void TClientDataSet::Edit()
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (view_.empty() || pos_ < 0)
        throw EDatabaseError("Cannot edit an empty dataset");
    RecId rec = view_[static_cast<std::size_t>(pos_)];
    edit_ = std::make_unique<EditBuffer>();
    edit_->rec = rec;
    edit_->isInsert = false;
    // All columns are saved, calculated ones too, because writes go directly into the store and
    // Cancel has to put everything back.
    edit_->saved.reserve(static_cast<std::size_t>(store_.ColumnCount()));
    for (int c = 0; c < store_.ColumnCount(); ++c)
        edit_->saved.push_back(store_.GetValue(rec, c));
    modified_ = false;
    state_ = TDataSetState::dsEdit;
}

// Makes the open edit final: check required fields, leave edit mode, log the change, recalculate,
// then place the record in the view.
void TClientDataSet::Post()
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
    const RecId rec = edit_->rec;
    const bool wasInsert = edit_->isInsert;
    // Runs before any state changes, so a missing value leaves the edit open for the user to
    // complete or cancel. Columns past the definitions were added after opening and have no
    // Required flag.
    for (const auto& f : fields_) {
        if (f->Calculated() || f->col_ >= fieldDefs_.Count())
            continue;
        if (fieldDefs_[f->col_].Required && store_.IsNull(rec, f->col_))
            throw EDatabaseError("Field '" + f->FieldName() + "' must have a value");
    }
    // Taken out before edit_ is reset, since the log may need these values as the original.
    std::vector<Variant> saved = std::move(edit_->saved);
    edit_.reset();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    if (logChanges_) {
        if (wasInsert) {
            status_[rec] = TUpdateStatus::usInserted;
            // Only the first change to a record is logged. Editing an inserted record leaves it an
            // insert, and editing a modified one keeps the oldest original, so the delta compares
            // with the state before all edits.
            logOrder_.push_back(rec);
        } else if (status_[rec] == TUpdateStatus::usUnmodified) {
            status_[rec] = TUpdateStatus::usModified;
            // Cuts off the added calculated columns, as the log covers data columns only.
            saved.resize(static_cast<std::size_t>(dataCols_));
            original_[rec] = std::move(saved);
            logOrder_.push_back(rec);
        }
    }
    // edit_ is already gone here, so calcRecord returns to browse state when the handler is done.
    if (hasCalcFields())
        calcRecord(rec);
    if (wasInsert && !filtered_ && indexFields_.empty()) {
        int at = std::clamp(insertPos_, 0, static_cast<int>(view_.size()));
        view_.insert(view_.begin() + at, rec);
        pos_ = at;
        bof_ = eof_ = false;
    } else if (filtered_ || !indexFields_.empty()) {
        rebuildView(rec);
        bof_ = eof_ = view_.empty();
    }
}

void TClientDataSet::Cancel()
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    if (edit_->isInsert) {
        // The store record is marked and not removed, so that the other ids and the vectors
        // indexed by them stay correct.
        deleted_[edit_->rec] = 1;
    } else {
        for (int c = 0; c < store_.ColumnCount(); ++c)
            store_.SetValue(edit_->rec, c, edit_->saved[static_cast<std::size_t>(c)]);
    }
    edit_.reset();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
}

// On a pending insert this only drops the new record. After a real deletion the cursor is on the
// record that followed, or on the new last one if the end was deleted.
void TClientDataSet::Delete()
{
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit)
        Cancel();
    if (view_.empty() || pos_ < 0)
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    RecId rec = view_[static_cast<std::size_t>(pos_)];
    if (logChanges_) {
        switch (status_[rec]) {
        case TUpdateStatus::usInserted:
            // The provider never saw this record, so insert and delete cancel out. Its entry in
            // logOrder_ remains, and ChangeCount and Delta skip it by its status.
            status_[rec] = TUpdateStatus::usUnmodified;
            break;
        case TUpdateStatus::usUnmodified: {
            std::vector<Variant> vals;
            for (int c = 0; c < dataCols_; ++c)
                vals.push_back(store_.GetValue(rec, c));
            original_[rec] = std::move(vals);
            status_[rec] = TUpdateStatus::usDeleted;
            logOrder_.push_back(rec);
            break;
        }
        case TUpdateStatus::usModified:
            // original_ already holds the values from before the first edit, and logOrder_ already
            // has the record.
            status_[rec] = TUpdateStatus::usDeleted;
            break;
        case TUpdateStatus::usDeleted:
            break;
        }
    }
    deleted_[rec] = 1;
    view_.erase(view_.begin() + pos_);
    if (pos_ >= static_cast<int>(view_.size()))
        pos_ = static_cast<int>(view_.size()) - 1;
    bof_ = view_.empty();
    eof_ = view_.empty();
}

// Fills the fields in order, skipping calculated ones without using up a value. An Empty value
// does use up its place but leaves the field unset; surplus values are ignored. If a field or the
// required check fails, the new record is cancelled and the exception passed on.
void TClientDataSet::AppendRecord(const std::vector<Variant>& values)
{
    Append();
    try {
        std::size_t vi = 0;
        for (int i = 0; i < FieldCount() && vi < values.size(); ++i) {
            TField* f = Fields(i);
            if (f->Calculated())
                continue;
            const Variant& v = values[vi++];
            if (!v.isEmpty())
                f->SetAsVariant(v);
        }
        modified_ = true;
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Discards records together with the change log, so nothing is reported to the provider as
// deleted. Fields and columns stay, and the data set remains open.
void TClientDataSet::EmptyDataSet()
{
    checkActive();
    if (edit_)
        Cancel();
    store_.ClearRecords();
    deleted_.clear();
    status_.clear();
    original_.clear();
    logOrder_.clear();
    view_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
}

// ------------------------------------------------------------ change log

int TClientDataSet::ChangeCount() const
{
    int n = 0;
    for (RecId r : logOrder_)
        if (status_[r] != TUpdateStatus::usUnmodified)
            ++n;
    return n;
}

// A new record reports inserted before Post, although status_ still calls it unmodified.
TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (!Active())
        return TUpdateStatus::usUnmodified;
    if (edit_ && edit_->isInsert)
        return TUpdateStatus::usInserted;
    RecId rec = currentRec();
    if (rec == std::numeric_limits<RecId>::max())
        return TUpdateStatus::usUnmodified;
    return status_[rec];
}

// Lists the logged records in the order of their first change, data columns only. Deletes carry
// old values, inserts new ones, and modifications both, with the new values read from the store at
// the time of the call.
TDelta TClientDataSet::Delta() const
{
    TDelta d;
    if (!Active())
        return d;
    d.Columns.assign(store_.Columns().begin(), store_.Columns().begin() + dataCols_);
    auto current = [&](RecId rec) {
        std::vector<Variant> v;
        v.reserve(static_cast<std::size_t>(dataCols_));
        for (int c = 0; c < dataCols_; ++c)
            v.push_back(store_.GetValue(rec, c));
        return v;
    };
    for (RecId r : logOrder_) {
        TDeltaRow row;
        switch (status_[r]) {
        // This continue belongs to the for loop, so an inserted and then deleted record adds no
        // row.
        case TUpdateStatus::usUnmodified: continue;
        case TUpdateStatus::usInserted:
            row.Kind = TUpdateKind::ukInsert;
            row.NewValues = current(r);
            break;
        case TUpdateStatus::usModified:
            row.Kind = TUpdateKind::ukModify;
            row.OldValues = original_.at(r);
            row.NewValues = current(r);
            break;
        case TUpdateStatus::usDeleted:
            row.Kind = TUpdateKind::ukDelete;
            row.OldValues = original_.at(r);
            break;
        }
        d.Rows.push_back(std::move(row));
    }
    return d;
}

// Makes the present values the new starting point. Deleted records keep their mark in deleted_ and
// so remain hidden.
void TClientDataSet::MergeChangeLog()
{
    for (RecId r : logOrder_)
        status_[r] = TUpdateStatus::usUnmodified;
    original_.clear();
    logOrder_.clear();
}

// Undoes the whole log: inserted records are marked deleted, changed and deleted ones get their
// original values back and become visible. An open edit is cancelled first, so that its values do
// not outlive the reset.
void TClientDataSet::CancelUpdates()
{
    checkActive();
    if (edit_)
        Cancel();
    for (auto it = logOrder_.rbegin(); it != logOrder_.rend(); ++it) {
        RecId r = *it;
        switch (status_[r]) {
        case TUpdateStatus::usUnmodified: break;
        case TUpdateStatus::usInserted: deleted_[r] = 1; break;
        case TUpdateStatus::usModified:
        case TUpdateStatus::usDeleted: {
            const auto& vals = original_.at(r);
            for (int c = 0; c < dataCols_; ++c)
                store_.SetValue(r, c, vals[static_cast<std::size_t>(c)]);
            deleted_[r] = 0;
            // The originals hold no added calculated columns, so those are worked out again from
            // the restored values.
            if (hasCalcFields())
                calcRecord(r);
            break;
        }
        }
        status_[r] = TUpdateStatus::usUnmodified;
    }
    original_.clear();
    logOrder_.clear();
    rebuildView(std::nullopt);
}

// ------------------------------------------------------------ packets and provider

TDataPacket TClientDataSet::Data() const
{
    TDataPacket p;
    if (!Active())
        return p;
    p.Columns.assign(store_.Columns().begin(), store_.Columns().begin() + dataCols_);
    const RecId pending = edit_ && edit_->isInsert ? edit_->rec : std::numeric_limits<RecId>::max();
    for (RecId r = 0; r < store_.RecordCount(); ++r) {
        if (deleted_[r] || r == pending)
            continue;
        std::vector<Variant> row;
        row.reserve(static_cast<std::size_t>(dataCols_));
        for (int c = 0; c < dataCols_; ++c)
            row.push_back(store_.GetValue(r, c));
        p.Rows.push_back(std::move(row));
    }
    p.Params = providerParams_;
    return p;
}

// Copies the parameters that came with the data into params_, or empties params_ if none came.
void TClientDataSet::FetchParams()
{
    params_ = providerParams_ ? *providerParams_ : TParams();
}

// Posts or cancels an open edit first, so the delta holds finished records only. With nothing to
// send it returns 0 without needing a provider.
int TClientDataSet::ApplyUpdates(int maxErrors)
{
    checkBrowse("ApplyUpdates");
    if (ChangeCount() == 0)
        return 0;
    if (!remoteServer_ || providerName_.empty())
        throw EDatabaseError("Missing data provider");
    int errors = remoteServer_->ApplyUpdates(providerName_, Delta(), maxErrors);
    // The log is cleared only if there was no error at all; otherwise it is kept whole, including
    // the changes that caused no error.
    if (errors == 0)
        MergeChangeLog();
    return errors;
}
