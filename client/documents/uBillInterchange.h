// The bill interchange file: purchases, returns, payments, sales and
// receipts carried between account sets as GBK text with CR LF line ends.
// Line 1 is "业务单据"; each further line is one record whose every field,
// the last included, is followed by a TAB. A bill is a "B" record (header,
// 19 fields) followed by its "B1" records (goods lines, 22 fields) and its
// "B2" records (account lines, 6 fields); field 1 is the bill's sequence
// number in the file and field 2 the record kind.
//
// The reader keeps field 1 of a line as FIX and the n-th field after it as
// byte<n>, so byte1 is the record kind. Writing, reading, checking against
// the account set and importing are window-free here; the export and import
// windows only show and choose.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TField;

namespace karst::documents {

inline constexpr const char* InterchangeHeading = "业务单据";

// Number of fields of a record kind, the sequence number and kind
// included: "B" 19, "B1" 22, "B2" 6; 0 for any other kind.
int InterchangeFieldCount(std::string_view kind);

// A value as the file holds it: a TAB, CR or LF inside it becomes a blank,
// so that a memo or name never breaks the record apart.
std::string InterchangeValue(std::string_view value);

// The text of a data-set field in the file: numbers in the general decimal
// form, dates as "yyyy-mm-dd", booleans 0/1, texts as they are.
std::string InterchangeFieldText(const TField* field);

// Builds the file: the heading, then one record per call.
class BillInterchangeWriter {
public:
    BillInterchangeWriter();
    // The record's fields in order (sequence number and kind first).
    void AddRecord(const std::vector<std::string>& fields);
    // The file's bytes: GBK, CR LF line ends.
    std::string Bytes() const;
    // Writes the file; false with the operator's message, and no file
    // written, when a record holds a text GBK cannot hold (it would be
    // read back as another text), a bill was refused or the file cannot be
    // written.
    bool Save(const std::filesystem::path& file, std::string& message) const;
    // Refuses the file with `reason` (the first reason given stands).
    void Refuse(const std::string& reason);

private:
    std::string text_;      // UTF-8
    std::string bill_;      // the bill of the records being added, as the message names it
    std::string refusal_;   // the first reason the file cannot be written
};

// One bill to export: the header fields of its "B" record (texts as the
// bill list holds them) and what finds its lines.
struct TExportBill {
    int BilId = 0;
    int BilType = 0;
    int Draft = 2;
    std::string BilName, UPersonCode, UFullName, EPersonCode, EFullName, SPersonCode, SFullName, SPersonCode2,
        SFullName2, DPersonCode, DFullName, Number, Date, Amount, Summary, Memo, GatheringDate;
};

// The bill of a list row, reading its cells by field name.
TExportBill ExportBillOf(const std::function<std::string(const char*)>& cell);

// Appends the bills' records, sequence numbers from 1: each "B" record, then
// its goods lines ("d_GetDispExport;1") and account lines
// ("d_GetExportAccount;1"), each bill read anew: a bill deleted since the
// list was read is left out; a red reversal or a reversed bill refuses the
// file. The number of bills written.
int AddInterchangeBills(BillInterchangeWriter& writer, const std::vector<TExportBill>& bills);

// One record of a file read: Fields[0] is FIX (the sequence number),
// Fields[n] is byte<n>. BilType is filled by the check for "B" records.
struct TInterchangeRow {
    std::vector<std::string> Fields;
    int BilType = 0;

    const std::string& Byte(int n) const;   // empty beyond the last field
    void SetByte(int n, const std::string& value);
    const std::string& Kind() const { return Byte(1); }
};

// Reads a file's bytes. False with the operator's message when the first
// line lacks the heading, a line holds bytes that are not GBK, a line's last
// field has no TAB after it, a record has the wrong number of fields, or a
// goods or account line does not follow a header of its own sequence
// number; rows stays empty then.
bool ReadBillInterchange(std::string_view bytes, std::vector<TInterchangeRow>& rows, std::string& message);
// The same from a file; "文件不存在!" when there is none.
bool ReadBillInterchangeFile(const std::filesystem::path& file, std::vector<TInterchangeRow>& rows,
                             std::string& message);

// Where each procedure parameter of an import comes from: byte<n> of the
// record, read as text, as an amount (header and account amounts) or as a
// plain number (goods line figures).
enum class TImportValue { Text, Amount, Number };
struct TImportParam {
    const char* Name;
    int Byte;
    TImportValue Kind;
};
const std::vector<TImportParam>& ImportBilParams();       // "d_ImportBil;1" (besides @szperiod, @szInputID)
const std::vector<TImportParam>& ImportDetailParams();    // "d_Importdetail;1" (besides @BilId, @szBilNumber, @szperiod)
const std::vector<TImportParam>& ImportAccountParams();   // "d_ImportBilAccount;1" (besides @BilId)

// The result of checking one row against the account set: the text and
// colour of check columns byte1..byte8 (index 1..8) and the verdict.
struct TInterchangeCheck {
    std::string Cells[10];
    bool Missing[10] = {};
    bool Passed = true;
    std::string Verdict() const { return Passed ? "通过检查" : "存在非法数据"; }
};

// Checks every record's codes and names with "d_ImportDataCheck;1" (the bill
// type name is bound, never pasted into SQL) and fills BilType of "B" rows.
std::vector<TInterchangeCheck> CheckInterchangeRows(std::vector<TInterchangeRow>& rows);

// The figures and the structure of the file before anything is written:
// every number field must be a number, account amounts not below zero, a
// purchase, return or sale must have goods lines and a payment or receipt
// none, every record kind must be known. False with the message; badRow the
// grid row (1-based) at fault.
bool CheckInterchangeValues(const std::vector<TInterchangeRow>& rows, std::string& message, int& badRow);

struct TInterchangeImport {
    bool Ok = false;
    int Bills = 0;          // whole bills written
    int BadRow = 0;         // the grid row (1-based) that failed
    std::string Message;
};

// Writes the rows as drafts (BilType of "B" rows filled by the check). A
// bill the set holds already (type, number, date and total) refuses the
// file before anything is written. A row the server refuses removes its
// bill's draft written so far and stops; the bills before it stay.
TInterchangeImport ImportInterchangeRows(const std::vector<TInterchangeRow>& rows, const std::string& operatorId);

} // namespace karst::documents
