/*
 * Turns bills into the tab-separated GBK text that carries them to another account set, and reads
 * such a text back into drafts. Export fetches each bill afresh and feeds its records to the
 * writer, which keeps the first reason to refuse the file and reports it on saving. Import parses
 * the bytes into rows, looks up types and names on the server, checks the values and then writes
 * bill by bill. The lookup must come before the check and the writing, because it fills in the
 * BilType they depend on. Field indexes in the code count from 0, field numbers in messages from
 * 1.
 */
#include "uBillInterchange.h"

#include "uClientDM.h"
#include "uClientDataSet.h"
#include "KarstOther.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>

namespace karst::documents {
namespace {

// Byte() returns a reference to this for a field the row lacks, so it has to outlive the rows.
const std::string icEmpty;

std::string icRowText(int row) { return "第" + std::to_string(row) + "行"; }

bool icIsNumber(const std::string& text, double& out) { return ReadImportNumber(text, out) == TImportNumber::Ok; }

// Asks the server about a code and name; mode selects what kind of record is looked up. With a
// dataset the procedure's rows are fetched as well, otherwise only the return code comes back. The
// caller reads 1 as missing, and for a bill type takes 0 together with a row as found.
int icDataCheck(const std::string& code, const std::string& name, int mode, TSClientDataSet* ds = nullptr)
{
    const TProcNames names = {"@szPersonCode", "@szFullName", "@szMode"};
    const TProcValues values = {Variant(code), Variant(name), Variant(mode)};
    if (ds)
        return DmOpenProc("d_ImportDataCheck;1", names, values, ds);
    return DmExecuteProc("d_ImportDataCheck;1", names, values);
}

// The fields of each record kind that the check reads, with the captions
// its messages name them by: the figures, the texts with the most GBK
// bytes the server keeps of them, and the dates that must name a day when
// given. A code or name that only finds its record (limit 0) may be as
// long as the record's own.
struct IcField {
    // Index of the field in the record, counted from 0.
    int byte;
    const char* caption;
    std::size_t limit = 0;
};
struct IcKindFields {
    std::vector<IcField> numbers, texts, dates;
};
// The tables are built once and serve both directions: the writer takes captions from the texts
// when it refuses a character, the import check reads all three lists. An unknown kind gets the
// empty entry, so loops over it do nothing. The bill date, index 14, is not listed because
// CheckInterchangeValues tests it separately and more strictly.
const IcKindFields& icFieldsOf(const std::string& kind)
{
    static const IcKindFields header = {
        {{15, "总金额"}},
        {{2, "单据类型", 50},  {3, "单位编号"},  {4, "单位全名"}, {5, "职员编号"},  {6, "职员全名"},
         {7, "仓库1编号"},     {8, "仓库1全名"}, {9, "仓库2编号"}, {10, "仓库2全名"}, {11, "部门编号"},
         {12, "部门全名"},     {13, "单据编号", 50}, {16, "摘要", 256}, {17, "备注", 256}},
        {{18, "收付款日期"}}};
    static const IcKindFields goods = {
        {{4, "数量"}, {5, "单价"}, {6, "金额"}, {7, "折扣"}, {8, "折后单价"}, {9, "折后金额"}, {10, "税率"}, {11, "含税单价"},
         {12, "价税合计"}, {17, "税额"}, {18, "开票金额"}},
        {{2, "商品编号"}, {3, "商品全名"}, {13, "行类型", 10}, {14, "备注", 256}, {16, "批号", 50}, {19, "赠品", 10},
         {20, "仓库编号"}, {21, "仓库全名"}},
        {{15, "生产日期"}}};
    static const IcKindFields account = {{{4, "金额"}}, {{2, "科目编号"}, {3, "科目全名"}}, {}};
    static const IcKindFields none;
    if (kind == "B")
        return header;
    if (kind == "B1")
        return goods;
    if (kind == "B2")
        return account;
    return none;
}

// Row 3 with caption 数量 and byte 4 gives 第3行的“数量”（字段5）.
std::string icFieldName(int row, const char* caption, int byte)
{
    return icRowText(row) + "的“" + caption + "”（字段" + std::to_string(byte + 1) + "）";
}

// A sequence number of the file: a whole number from 1.
bool icIsSequence(const std::string& t)
{
    // Nine digits at most keep the number within an int. Refusing a leading zero rules out 0
    // itself and also 07, which would otherwise pass as a different bill from 7, since sequence
    // numbers are compared as text.
    if (t.empty() || t.size() > 9 || t[0] == '0')
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Whether `total` is, within a cent, `sum` or `sum` less one of `lines`
// (a discount line kept with the bill's accounts).
bool icTotalMatches(double total, double sum, const std::vector<double>& lines)
{
    // The extra 1e-9 absorbs binary rounding, so a difference of exactly one cent still counts as
    // a match.
    constexpr double cent = 0.01 + 1e-9;
    if (std::fabs(total - sum) <= cent)
        return true;
    // With goods adding up to 100 and account lines of 5 and 20, the totals 100, 95 and 80 pass,
    // but 75 does not: lines are taken off one at a time, not together.
    for (double a : lines)
        if (std::fabs(total - (sum - a)) <= cent)
            return true;
    return false;
}

// The bill whose header is rows[head]: whether it has goods lines, what its
// lines add up to as its window sums them (the goods with tax, else
// discounted, else as entered; a payment or receipt its accounts) and the
// row index and amount of each account line.
struct IcBillSum {
    bool goods = false;
    double sum = 0;
    std::vector<std::pair<std::size_t, double>> accounts;
};
IcBillSum icBillSum(const std::vector<TInterchangeRow>& rows, std::size_t head)
{
    IcBillSum b;
    double taxAmount = 0, discountAmount = 0, amount = 0, accounts = 0;
    // Runs to the next header or the end of the rows. Whatever is not B1 is added up as an account
    // line, so the kinds must have been checked before.
    for (std::size_t j = head + 1; j < rows.size() && rows[j].Kind() != "B"; ++j) {
        double v = 0;
        if (rows[j].Kind() == "B1") {
            b.goods = true;
            icIsNumber(rows[j].Byte(12), v);
            taxAmount += v;
            icIsNumber(rows[j].Byte(9), v);
            discountAmount += v;
            icIsNumber(rows[j].Byte(6), v);
            amount += v;
        } else {
            icIsNumber(rows[j].Byte(4), v);
            accounts += v;
            b.accounts.emplace_back(j, v);
        }
    }
    // The column is chosen for the bill as a whole, not line by line: sums of 0 with tax, 90
    // discounted and 100 as entered give 90. A column whose sum is under half a cent counts as not
    // filled in. When there are goods, the account lines stay out of the sum and are only listed
    // for the discount tests.
    b.sum = accounts;
    if (b.goods)
        b.sum = std::fabs(taxAmount) >= 0.005 ? taxAmount : std::fabs(discountAmount) >= 0.005 ? discountAmount : amount;
    return b;
}

std::string icTotalMismatch(int rowNo, const std::string& total, double sum)
{
    return icRowText(rowNo) + "的“总金额”（字段16）" + total + "与单据明细的合计" + FloatToStr(sum) + "不符！";
}

// Appends to names and builds values in step, in the order of the table, so names must come in
// empty. Text goes over as it stands, a Number as the parsed figure and an Amount rounded to
// cents, so 12.346 is sent as 12.35. Figures are sent as text too.
TProcValues icValues(const TInterchangeRow& row, const std::vector<TImportParam>& params, TProcNames& names)
{
    TProcValues values;
    for (const TImportParam& p : params) {
        names.push_back(p.Name);
        const std::string& v = row.Byte(p.Byte);
        if (p.Kind == TImportValue::Text) {
            values.push_back(Variant(v));
        } else {
            double d = 0;
            icIsNumber(v, d);
            values.push_back(Variant(FloatToStr(p.Kind == TImportValue::Amount ? std::round(d * 100) / 100 : d)));
        }
    }
    return values;
}

// A procedure call as a statement of a text: the values as literals
// (whole numbers as they are, everything else quoted).
std::string icExecText(const std::string& procName, const TProcNames& names, const TProcValues& values)
{
    // A whole number 7 and the text 1 give "EXEC p @BilId = 7, @szkind = '1'". The values become
    // part of the statement instead of being bound as parameters, which is why text has to go
    // through QuotedStr. Names and values are walked by one index and must be equally long.
    std::string sql = "EXEC " + procName;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += i ? ", " : " ";
        sql += names[i];
        sql += " = ";
        const Variant& v = values[i];
        if (v.type() == VarType::Int32 || v.type() == VarType::Int64)
            sql += std::to_string(v.asInt());
        else
            sql += QuotedStr(v.toString());
    }
    return sql + "\n";
}

// The goods and account records of one bill as one text: the server runs
// it in one transaction, so the bill's lines cost one durable commit
// instead of one each. Each record writes exactly one line when it is
// accepted and nothing when it is refused, so the rows the text wrote
// tell whether every record was accepted.
std::string icLinesBatch(const std::vector<TInterchangeRow>& rows, std::size_t first, std::size_t end, int bilId,
                         const std::string& number, int period, std::size_t& records)
{
    std::string batch;
    records = 0;
    // The calls pass the same values as writeLinesOneByOne, which repeats the bill when this text
    // is not accepted whole. A parameter added to one must be added to the other, or a bill would
    // be judged differently on the second run.
    for (std::size_t i = first; i < end; ++i) {
        const TInterchangeRow& row = rows[i];
        TProcNames names;
        if (row.Kind() == "B1") {
            TProcValues values = icValues(row, ImportDetailParams(), names);
            names.insert(names.begin(), {"@BilId", "@szBilNumber", "@szperiod"});
            values.insert(values.begin(), {Variant(bilId), Variant(number), Variant(period)});
            batch += icExecText("d_Importdetail", names, values);
        } else {
            TProcValues values = icValues(row, ImportAccountParams(), names);
            names.insert(names.begin(), "@BilId");
            values.insert(values.begin(), Variant(bilId));
            batch += icExecText("d_ImportBilAccount", names, values);
        }
        ++records;
    }
    return batch;
}

} // namespace

// The counts include the sequence number and the kind itself, and equal what AddInterchangeBills
// writes for each kind. The result 0 doubles as the test for an unknown kind.
int InterchangeFieldCount(std::string_view kind)
{
    if (kind == "B")
        return 19;
    if (kind == "B1")
        return 22;
    if (kind == "B2")
        return 6;
    return 0;
}

// A tab or line break inside a value would begin a new field or record when the file is read, so
// each one becomes a space.
std::string InterchangeValue(std::string_view value)
{
    std::string s(value);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// A missing column and a null both give empty text, so a column the server does not return just
// leaves its field blank. A text such as 2024-03-05 13:20:00, with 19 characters and a calendar
// date in front, is cut to 2024-03-05 like a real date field.
std::string InterchangeFieldText(const TField* field)
{
    if (!field || field->IsNull())
        return {};
    switch (field->DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return FloatToStr(field->AsFloat());
    case TFieldType::ftBoolean:
        return field->AsBoolean() ? "1" : "0";
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return FormatDateTime("yyyy-mm-dd", field->AsDateTime());
    default: {
        const std::string t = field->AsString();
        // A date-time text keeps its day only.
        if (t.size() == 19 && IsCalendarDate(t.substr(0, 10)) && t[10] == ' ')
            return t.substr(0, 10);
        return t;
    }
    }
}

// The text begins with the heading line by which ReadBillInterchange recognises the file.
BillInterchangeWriter::BillInterchangeWriter() : text_(std::string(InterchangeHeading) + "\r\n") {}

// Each field is followed by a tab, the last one too; the reader counts on this to notice a line
// that was cut off. A character that cannot be written does not stop the text from growing, it
// only lodges a refusal that Save reports.
void BillInterchangeWriter::AddRecord(const std::vector<std::string>& fields)
{
    const std::string kind = fields.size() > 1 ? fields[1] : std::string();
    // Keeps the type name and number of the current bill, so that a refusal raised by one of its
    // later lines can still say which bill is meant.
    if (kind == "B")
        bill_ = (fields.size() > 2 ? fields[2] : std::string()) + "【" + (fields.size() > 13 ? fields[13] : std::string()) + "】";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string value = InterchangeValue(fields[i]);
        // The file is GBK: a character GBK lacks would be written as "?".
        if (refusal_.empty() && !gbk::holds(value)) {
            const int byte = static_cast<int>(i);
            // The field number stands in as caption when the kind's text list does not name this
            // field.
            std::string caption = "字段" + std::to_string(i + 1);
            for (const IcField& f : icFieldsOf(kind).texts)
                if (f.byte == byte)
                    caption = std::string(f.caption);
            Refuse("单据导出出错，操作失败！" + bill_ + "的“" + caption + "”（字段" + std::to_string(i + 1) +
                   "）含有GBK编码不能表示的字符：" + value);
        }
        text_ += value;
        text_ += '\t';
    }
    text_ += "\r\n";
}

// The first reason is kept and later ones are dropped, so the operator is told of the earliest
// problem in the file.
void BillInterchangeWriter::Refuse(const std::string& reason)
{
    if (refusal_.empty())
        refusal_ = reason;
}

// The text is held as UTF-8 and converted only here, after AddRecord has tested each value for
// characters GBK lacks.
std::string BillInterchangeWriter::Bytes() const { return gbk::fromUtf8(text_); }

// After a refusal the file is not touched, so an existing one of that name stays as it was. A
// failed write also comes back as false with a message, not as an exception.
bool BillInterchangeWriter::Save(const std::filesystem::path& file, std::string& message) const
{
    if (!refusal_.empty()) {
        message = refusal_;
        return false;
    }
    try {
        WriteWholeFile(file, Bytes());
        return true;
    } catch (const std::exception& e) {
        message = std::string("文件写入失败：") + e.what();
        return false;
    }
}

// Cells are asked for by column name, so one mapping serves any source that can answer by name. A
// text that is no whole number gives 0 for the id and type and 2 for the draft state.
TExportBill ExportBillOf(const std::function<std::string(const char*)>& cell)
{
    TExportBill b;
    b.BilId = StrToIntDef(Trim(cell("BilId")), 0);
    b.BilType = StrToIntDef(Trim(cell("BilType")), 0);
    b.Draft = StrToIntDef(Trim(cell("draft")), 2);
    b.BilName = cell("BilName");
    b.UPersonCode = cell("UPersonCode");
    b.UFullName = cell("UFullName");
    b.EPersonCode = cell("ePersonCode");
    b.EFullName = cell("eFullName");
    b.SPersonCode = cell("sPersonCode");
    b.SFullName = cell("sFullName");
    b.SPersonCode2 = cell("sPersonCode2");
    b.SFullName2 = cell("sFullName2");
    b.DPersonCode = cell("dPersonCode");
    b.DFullName = cell("dFullName");
    b.Number = cell("NUMBER");
    b.Date = cell("DATE");
    b.Amount = cell("Amount");
    b.Summary = cell("summary");
    b.Memo = cell("memo");
    b.GatheringDate = cell("GatheringDate");
    return b;
}

// Reads the header, the goods lines and the account lines of each listed bill and returns how many
// bills were added. A bill the server no longer returns takes no sequence number, so the numbering
// has no gaps. Refusals do not end the loop, so the count does not tell whether the file can be
// saved.
int AddInterchangeBills(BillInterchangeWriter& writer, const std::vector<TExportBill>& bills)
{
    int seq = 0;
    for (const TExportBill& listed : bills) {
        // The bill as it stands now: another workstation may have changed a
        // draft since the list was read (its header then goes with its
        // lines), or deleted it (it is left out, having no lines to carry).
        TSClientDataSet now;
        DmOpenProc("d_DispExport;1", {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szDraft", "@szBilId"},
                   {Variant(""), Variant(""), Variant(""), Variant("1"), Variant(std::to_string(listed.BilId))}, &now);
        if (!now.Active() || now.IsEmpty())
            continue;
        // From here on the fresh reading is used; the listed bill contributes only its id.
        const TExportBill b = ExportBillOf([&](const char* f) { return InterchangeFieldText(now.FindField(f)); });
        // A red reversal holds its bill's figures negated, which no bill of
        // the file may, and a reversed bill is one the books no longer
        // hold: neither can be carried to another set.
        const bool red = Trim(InterchangeFieldText(now.FindField("Red"))) == "T";
        // The refusal is lodged with the writer, not returned: the remaining bills are still read,
        // but Save will then write no file.
        if (red || Trim(InterchangeFieldText(now.FindField("RedOld"))) == "T")
            writer.Refuse("单据导出出错，操作失败！" + Trim(b.BilName) + "【" + Trim(b.Number) + "】" +
                          (red ? "是红冲单据" : "已被红冲") +
                          "，红冲单据与被红冲的单据不能导入其他账套，请勾选“不显示红冲单据”后再导出！");
        const std::string n = std::to_string(++seq);
        // Cuts a date followed by a time to its first ten characters. Text that does not begin
        // with a calendar date passes unchanged, so the import check can report it as it was.
        auto day = [](const std::string& t) { return t.size() > 10 && IsCalendarDate(t.substr(0, 10)) ? t.substr(0, 10) : t; };
        double amount = 0;
        // A readable amount is rewritten in one plain form; an unreadable one goes out as it came
        // instead of turning into 0.
        const std::string total = icIsNumber(b.Amount, amount) ? FloatToStr(amount) : Trim(b.Amount);
        // The order of these values is the file format. The parameter tables, icFieldsOf and
        // InterchangeFieldCount refer to the same positions, so a field cannot be moved or added
        // here alone.
        writer.AddRecord({n, "B", Trim(b.BilName), Trim(b.UPersonCode), Trim(b.UFullName), Trim(b.EPersonCode),
                          Trim(b.EFullName), Trim(b.SPersonCode), Trim(b.SFullName), Trim(b.SPersonCode2),
                          Trim(b.SFullName2), Trim(b.DPersonCode), Trim(b.DFullName), Trim(b.Number), day(Trim(b.Date)),
                          total, b.Summary, b.Memo, day(Trim(b.GatheringDate))});
        TSClientDataSet lines;
        DmOpenProc("d_GetDispExport;1", {"@szBiltype", "@szBilid", "@szdraft"},
                   {Variant(std::to_string(b.BilType)), Variant(std::to_string(b.BilId)), Variant(std::to_string(b.Draft))},
                   &lines);
        if (lines.Active())
            for (lines.First(); !lines.Eof(); lines.Next()) {
                auto f = [&](const char* name) { return InterchangeFieldText(lines.FindField(name)); };
                const std::string largess = Trim(f("largess"));
                // Only bill type 23 carries the line's own kind; the others get a fixed 1. The
                // gift flag is brought to 1 or 0 from the spellings 1, 是 and True.
                writer.AddRecord({n, "B1", Trim(f("PersonCode")), Trim(f("FullName")), f("NUM"), f("price"), f("Amount"),
                                  f("discount"), f("DiscountPrice"), f("discountAmount"), f("tax"), f("TaxPrice"),
                                  f("TaxAmount"), b.BilType == 23 ? f("Kind") : std::string("1"), f("Memo"),
                                  f("ProDate"), f("Block"), f("taxtotal"), f("InvoceAmount"),
                                  largess == "1" || largess == "是" || largess == "True" ? "1" : "0", Trim(f("InputCode")),
                                  Trim(f("InputName"))});
            }
        TSClientDataSet accounts;
        DmOpenProc("d_GetExportAccount;1", {"@szBilid", "@szdraft"},
                   {Variant(std::to_string(b.BilId)), Variant(std::to_string(b.Draft))}, &accounts);
        if (accounts.Active())
            for (accounts.First(); !accounts.Eof(); accounts.Next()) {
                auto f = [&](const char* name) { return InterchangeFieldText(accounts.FindField(name)); };
                // The account's type goes out as the sixth field, but ImportAccountParams does not
                // read it back.
                writer.AddRecord({n, "B2", Trim(f("PersonCode")), Trim(f("FullName")), f("Amount"), Trim(f("Type"))});
            }
    }
    return seq;
}

// An index outside the row gives empty text, so callers need no bounds check on short rows. The
// reference holds only as long as Fields is not changed.
const std::string& TInterchangeRow::Byte(int n) const
{
    return n >= 0 && static_cast<std::size_t>(n) < Fields.size() ? Fields[static_cast<std::size_t>(n)] : icEmpty;
}

// Setting a field beyond the end fills the gap with empty ones; a negative index is ignored.
// Growing can move the fields, which ends references obtained from Byte().
void TInterchangeRow::SetByte(int n, const std::string& value)
{
    if (n < 0)
        return;
    if (Fields.size() <= static_cast<std::size_t>(n))
        Fields.resize(static_cast<std::size_t>(n) + 1);
    Fields[static_cast<std::size_t>(n)] = value;
}

// All or nothing: rows is emptied first and filled only after the last line has been accepted, so
// a failure leaves no half-read file behind.
bool ReadBillInterchange(std::string_view bytes, std::vector<TInterchangeRow>& rows, std::string& message)
{
    rows.clear();
    // The encoding is decided once for the whole file, and the heading and the later lines are
    // then all read by it.
    const bool utf8 = InterchangeFileIsUtf8(bytes, InterchangeHeading);
    const std::vector<std::string_view> lines = SplitFileLines(bytes);
    if (lines.empty() ||
        (utf8 ? std::string(lines[0]) : gbk::toUtf8(lines[0])).find(InterchangeHeading) == std::string::npos) {
        message = "该文件不是软件使用的业务单据文件!";
        return false;
    }
    std::vector<TInterchangeRow> out;
    std::string bill;   // sequence number of the current header
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Counts accepted records, not lines of the file: the heading and blank lines are left
        // out. The number thus equals the index in rows plus one, which is what the later checks
        // report.
        const int rowNo = static_cast<int>(out.size()) + 1;
        if (lines[i].empty())
            continue;
        std::string text;
        if (!InterchangeLineToUtf8(lines[i], utf8, text)) {
            message = icRowText(rowNo) + "含有不是GBK编码的字符，文件不能读入！";
            return false;
        }
        TInterchangeRow row;
        std::size_t from = 0;
        for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', from)) {
            row.Fields.push_back(Trim(text.substr(from, tab - from)));
            from = tab + 1;
        }
        // As each field ends in a tab, only blanks may follow the last one. Without this test the
        // remaining text would be dropped unnoticed, for instance an amount whose tab was lost.
        if (!Trim(text.substr(from)).empty()) {
            message = icRowText(rowNo) + "的最后一个字段后没有TAB，该行不完整，文件不能读入！";
            return false;
        }
        const std::string& kind = row.Kind();
        const int expected = InterchangeFieldCount(kind);
        // A kind without a known count passes here and is refused later by CheckInterchangeValues.
        if (expected > 0 && static_cast<int>(row.Fields.size()) != expected) {
            message = icRowText(rowNo) + "应有" + std::to_string(expected) + "个字段，实有" +
                      std::to_string(row.Fields.size()) + "个，文件不能读入！";
            return false;
        }
        if (kind == "B") {
            // Lines belong to a header by position as well as by number. The variable is empty
            // until the first header, so a B1 or B2 line in front of any header is refused too.
            bill = row.Byte(0);
        } else if ((kind == "B1" || kind == "B2") && (bill.empty() || row.Byte(0) != bill)) {
            message = icRowText(rowNo) + "不属于它前面的单据，文件不能读入！";
            return false;
        }
        out.push_back(std::move(row));
    }
    rows = std::move(out);
    return true;
}

// The error code argument makes a bad path answer false instead of throwing. A directory or an
// unreadable file gets the same message as a missing one.
bool ReadBillInterchangeFile(const std::filesystem::path& file, std::vector<TInterchangeRow>& rows, std::string& message)
{
    rows.clear();
    std::error_code ec;
    std::string bytes;
    if (!std::filesystem::is_regular_file(file, ec) || !ReadWholeFile(file, bytes)) {
        message = "文件不存在!";
        return false;
    }
    return ReadBillInterchange(bytes, rows, message);
}

// Pairs each procedure parameter with the index of the field that fills it; the indexes must
// follow the order in which AddInterchangeBills writes the record. The period and the operator are
// not in the file and are added by writeHeader.
const std::vector<TImportParam>& ImportBilParams()
{
    static const std::vector<TImportParam> p = {
        {"@szBilName", 2, TImportValue::Text},        {"@szUPersonCode", 3, TImportValue::Text},
        {"@szUFullName", 4, TImportValue::Text},      {"@szEPersonCode", 5, TImportValue::Text},
        {"@szEFullName", 6, TImportValue::Text},      {"@szSOPersonCode", 7, TImportValue::Text},
        {"@szSOFullName", 8, TImportValue::Text},     {"@szSIPersonCode", 9, TImportValue::Text},
        {"@szSIFullName", 10, TImportValue::Text},    {"@szDPersonCode", 11, TImportValue::Text},
        {"@szDFullName", 12, TImportValue::Text},     {"@szNumber", 13, TImportValue::Text},
        {"@szDate", 14, TImportValue::Text},          {"@szSummary", 16, TImportValue::Text},
        {"@szmemo", 17, TImportValue::Text},          {"@GatheringDate", 18, TImportValue::Text},
        {"@szAmount", 15, TImportValue::Amount},
    };
    return p;
}

// Shared by the batch and the one-by-one writing, which both put the bill id, number and period in
// front. The figures here are of kind Number, so a price or quantity keeps its decimals instead of
// being rounded to cents.
const std::vector<TImportParam>& ImportDetailParams()
{
    static const std::vector<TImportParam> p = {
        {"@szGPersonCode", 2, TImportValue::Text},    {"@szGFullName", 3, TImportValue::Text},
        {"@szsum", 4, TImportValue::Number},          {"@szPrice", 5, TImportValue::Number},
        {"@szAmount", 6, TImportValue::Number},       {"@szDiscount", 7, TImportValue::Number},
        {"@szDiscountPrice", 8, TImportValue::Number}, {"@szDiscountAmount", 9, TImportValue::Number},
        {"@szTax", 10, TImportValue::Number},         {"@szTaxPrice", 11, TImportValue::Number},
        {"@szTaxAmount", 12, TImportValue::Number},   {"@szkind", 13, TImportValue::Text},
        {"@szmemo", 14, TImportValue::Text},          {"@szProDate", 15, TImportValue::Text},
        {"@szBlock", 16, TImportValue::Text},         {"@sztaxtotal", 17, TImportValue::Number},
        {"@szInvoceAmount", 18, TImportValue::Number}, {"@szlargess", 19, TImportValue::Text},
        {"@szgSPersonCode", 20, TImportValue::Text},  {"@szgSFullname", 21, TImportValue::Text},
    };
    return p;
}

// The amount is rounded to cents here, unlike the figures of the goods lines.
const std::vector<TImportParam>& ImportAccountParams()
{
    static const std::vector<TImportParam> p = {
        {"@szBPersonCode", 2, TImportValue::Text},
        {"@szBFullName", 3, TImportValue::Text},
        {"@szAmount", 4, TImportValue::Amount},
    };
    return p;
}

// Returns one result per row, in the same order. It also changes the rows: each header receives
// the BilType found for its name, which the goods and total tests of CheckInterchangeValues and
// ImportInterchangeRows read later.
std::vector<TInterchangeCheck> CheckInterchangeRows(std::vector<TInterchangeRow>& rows)
{
    std::vector<TInterchangeCheck> out(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TInterchangeRow& row = rows[i];
        TInterchangeCheck& c = out[i];
        // Mode is both the lookup sent to the server and the index of the result cell. Without a
        // name nothing is asked and the cell stays as it was, even when a code is given.
        auto check = [&](int mode, int codeByte, int nameByte) {
            const std::string& name = row.Byte(nameByte);
            if (name.empty())
                return;
            const bool missing = icDataCheck(row.Byte(codeByte), name, mode) == 1;
            c.Cells[mode] = name + (missing ? ":不存在" : ":存在");
            c.Missing[mode] = missing;
            if (missing)
                c.Passed = false;
        };
        const std::string& kind = row.Kind();
        if (kind == "B") {
            TSClientDataSet ds;
            const std::string& name = row.Byte(2);
            const int rc = icDataCheck("0", name, 1, &ds);
            // BilType is set to 0 when no type is found, so a value from an earlier check of the
            // same rows cannot survive.
            row.BilType = rc == 0 && ds.Active() && !ds.IsEmpty() ? ds.FieldByName("Biltype")->AsInteger() : 0;
            if (row.BilType > 0) {
                c.Cells[1] = name + ":存在";
            } else {
                c.Cells[1] = name + ":不合法";
                c.Missing[1] = true;
                c.Passed = false;
            }
            check(2, 3, 4);
            check(3, 5, 6);
            check(4, 7, 8);
            check(5, 9, 10);
            check(6, 11, 12);
        } else if (kind == "B1") {
            check(7, 2, 3);
            // A goods line's own warehouse is looked up in the same mode as the header's first
            // one.
            check(4, 20, 21);
        } else if (kind == "B2") {
            check(8, 2, 3);
        }
    }
    return out;
}

// Needs the BilType that CheckInterchangeRows fills in. It stops at the first problem and gives
// its row counted from 1, or 0 when everything passes. The single records are tested before the
// bills, so the sums below work on figures already known to be readable.
bool CheckInterchangeValues(const std::vector<TInterchangeRow>& rows, std::string& message, int& badRow)
{
    // The result is always false, so a test can set the row and the message and leave in one
    // statement.
    auto refuse = [&](std::size_t i, std::string text) {
        badRow = static_cast<int>(i) + 1;
        message = std::move(text);
        return false;
    };
    // Each record on its own: kind, sequence number, figures, dates, texts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TInterchangeRow& row = rows[i];
        const int rowNo = static_cast<int>(i) + 1;
        const std::string& kind = row.Kind();
        if (InterchangeFieldCount(kind) == 0)
            return refuse(i, "当前数据中存在不合法数据！");
        if (!icIsSequence(row.Byte(0)))
            return refuse(i, icRowText(rowNo) + "的序号（字段1）不是正整数：" + row.Byte(0));
        for (const IcField& f : icFieldsOf(kind).numbers) {
            double v = 0;
            switch (ReadImportNumber(row.Byte(f.byte), v)) {
            case TImportNumber::NotNumber:
                return refuse(i, icFieldName(rowNo, f.caption, f.byte) + "不是数字：" + row.Byte(f.byte));
            case TImportNumber::OutOfRange:
                return refuse(i, icFieldName(rowNo, f.caption, f.byte) + "超出范围：" + row.Byte(f.byte));
            case TImportNumber::Ok:
                break;
            }
            if (kind == "B2" && v < 0)
                return refuse(i, icRowText(rowNo) + "的账户金额不能小于0！");
            // A quantity of 0 is refused, while an account amount of 0 is allowed. Written as a
            // negation, the test also refuses a value that is not a number, which v <= 0 would let
            // through.
            if (kind == "B1" && f.byte == 4 && !(v > 0))
                return refuse(i, icFieldName(rowNo, f.caption, f.byte) + "必须大于0：" + row.Byte(f.byte));
        }
        if (kind == "B") {
            const std::string& date = row.Byte(14);
            // The shape is tested apart from the calendar so that the message fits: 2024/3/5 is
            // written wrongly, 2024-02-30 is no day. Unlike the optional dates below, the bill
            // date may not be empty.
            if (date.size() != 10 || date[4] != '-' || date[7] != '-')
                return refuse(i, icRowText(rowNo) + "的单据日期不是“yyyy-mm-dd”形式的日期：" + date);
            if (!IsCalendarDate(date))
                return refuse(i, icRowText(rowNo) + "的单据日期不是有效的日期：" + date);
        }
        for (const IcField& f : icFieldsOf(kind).dates) {
            const std::string& d = row.Byte(f.byte);
            if (!d.empty() && !IsCalendarDate(d))
                return refuse(i, icFieldName(rowNo, f.caption, f.byte) + "不是有效的日期：" + d);
        }
        // The limit counts GBK bytes, not characters: a Chinese character takes two, so 256 bytes
        // hold 128 of them.
        for (const IcField& f : icFieldsOf(kind).texts)
            if (f.limit > 0 && gbk::byteLength(row.Byte(f.byte)) > f.limit)
                return refuse(i, icFieldName(rowNo, f.caption, f.byte) + "超过" + std::to_string(f.limit) + "个字节！");
    }
    // Each bill with its lines: the right kind of lines, a total equal to
    // its lines, and no bill twice in the file.
    std::map<std::string, std::size_t> sequences, numbers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TInterchangeRow& row = rows[i];
        if (row.Kind() != "B")
            continue;
        const int rowNo = static_cast<int>(i) + 1;
        // A failed emplace leaves the first entry in place and points to it, which gives the
        // message the row of the earlier bill.
        const auto seq = sequences.emplace(row.Byte(0), i);
        if (!seq.second)
            return refuse(i, icRowText(rowNo) + "的单据序号" + row.Byte(0) + "与" + icRowText(static_cast<int>(seq.first->second) + 1) +
                                 "重复，同一张单据不能导入两次！");
        if (!row.Byte(13).empty()) {
            // Type name and number together identify a bill. The separator keeps type A with
            // number B1 apart from type AB with number 1. Bills without a number are not compared.
            const auto num = numbers.emplace(row.Byte(2) + '\x1f' + row.Byte(13), i);
            if (!num.second)
                return refuse(i, icRowText(rowNo) + "的" + row.Byte(2) + "【" + row.Byte(13) + "】与" +
                                     icRowText(static_cast<int>(num.first->second) + 1) + "重复，同一张单据不能导入两次！");
        }
        const IcBillSum bill = icBillSum(rows, i);
        const int t = row.BilType;
        // These four types must have goods lines; for any other type, an unknown one included, a
        // goods line makes the bill invalid.
        const bool needsGoods = t == 2 || t == 3 || t == 12 || t == 13;
        if (needsGoods != bill.goods)
            return refuse(i, row.Byte(2) + ":【" + row.Byte(13) + "】不是合法单据！");
        std::vector<double> accountLines;
        for (const auto& a : bill.accounts)
            accountLines.push_back(a.second);
        double total = 0;
        icIsNumber(row.Byte(15), total);
        // A bill of unknown type skips this test. Any single account line may pass as the discount
        // here, because telling a discount account from others takes a query;
        // ImportInterchangeRows settles that.
        if (t != 0 && !icTotalMatches(total, bill.sum, accountLines))
            return refuse(i, icTotalMismatch(rowNo, row.Byte(15), bill.sum));
    }
    badRow = 0;
    return true;
}

static TInterchangeImport icWriteRows(const std::vector<TInterchangeRow>& rows, const std::string& operatorId,
                               TInterchangeImport& r, std::size_t& at, int& bilId);

// Goes through all bills before writing the first, so a wrong date or total or a repeated bill is
// found while the account set is still unchanged. If writing fails later, the bills finished
// before stay in the set and r.Bills tells how many.
TInterchangeImport ImportInterchangeRows(const std::vector<TInterchangeRow>& rows, const std::string& operatorId)
{
    TInterchangeImport r;
    if (!CheckInterchangeValues(rows, r.Message, r.BadRow))
        return r;
    // Declared outside the try so that the handler still knows which row was in hand and which
    // draft to remove; icWriteRows keeps both up to date through its references.
    std::size_t at = 0;   // the row being written
    int bilId = 0;
    try {
        // Every bill's date lies in a period of this account set's year.
        for (at = 0; at < rows.size(); ++at) {
            if (rows[at].Kind() != "B")
                continue;
            std::string p;
            // An answer that is no number counts as 0 and is refused like a period below 1.
            PeriodOfDate(rows[at].Byte(14), p);
            if (StrToIntDef(Trim(p), 0) < 1) {
                r.BadRow = static_cast<int>(at) + 1;
                r.Message = icRowText(r.BadRow) + "的单据日期不在本账套的会计年度内：" + rows[at].Byte(14);
                return r;
            }
            // The total is its lines less the discount (销售优惠) among its
            // account lines, never less a payment: a total lowered by what
            // was paid in cash would post the partner's balance apart from
            // the bill's goods.
            const IcBillSum bill = icBillSum(rows, at);
            double discount = 0;
            // A line counts as discount when its code and name match an account that is not
            // deleted and whose Id begins with the sysid registered for 销售优惠. With a sysid of
            // 00002, an Id of 0000200001 would qualify.
            for (const auto& [line, amount] : bill.accounts) {
                TClientDataSet found;
                if (DmOpenSQL("select count(*) as N from d_Bursary b join d_cw_ralation r on r.namecn = '销售优惠'"
                              " where trim(r.sysid) <> '' and upper(substr(b.Id, 1, length(trim(r.sysid)))) ="
                              " upper(trim(r.sysid)) and b.PersonCode = " +
                                  QuotedStr(rows[line].Byte(2)) + " and b.FullName = " + QuotedStr(rows[line].Byte(3)) +
                                  " and b.deleted = 0",
                              &found) &&
                    !found.Eof() && found.Fields(0)->AsInteger() > 0)
                    discount += amount;
            }
            double stated = 0;
            icIsNumber(rows[at].Byte(15), stated);
            // Goods of 100 with a discount line of 5 and a cash line of 20 must state 95. The
            // looser test in CheckInterchangeValues would also have let 80 pass.
            if (rows[at].BilType != 0 && std::fabs(stated - (bill.sum - discount)) > 0.01 + 1e-9) {
                r.BadRow = static_cast<int>(at) + 1;
                r.Message = icTotalMismatch(r.BadRow, rows[at].Byte(15), bill.sum - discount);
                return r;
            }
            // A bill this set holds already (a draft or posted, of the
            // type, number, date and total) came in before: the same file
            // read again, or again after an import that stopped midway,
            // would write it twice.
            double total = 0;
            icIsNumber(rows[at].Byte(15), total);
            TClientDataSet held;
            // The total is rounded to cents first, as it is when the header is written, and then
            // compared within half a cent, because equality is unreliable for floating-point
            // amounts.
            if (DmOpenSQL("select b.BilId from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType where t.Name = " +
                              QuotedStr(rows[at].Byte(2)) + " and b.Number = " + QuotedStr(rows[at].Byte(13)) +
                              " and b.Date = " + QuotedStr(rows[at].Byte(14)) + " and b.Draft in (2, 3) and abs(b.Amount - " +
                              FloatToStr(std::round(total * 100) / 100) + ") < 0.005",
                          &held) &&
                !held.Eof()) {
                r.BadRow = static_cast<int>(at) + 1;
                r.Message = icRowText(r.BadRow) + "的" + rows[at].Byte(2) + "【" + rows[at].Byte(13) +
                            "】本账套中已有（日期、金额相同），同一张单据不能导入两次！";
                return r;
            }
        }
        return icWriteRows(rows, operatorId, r, at, bilId);
    } catch (const std::exception&) {
        // The server's own text is no message for the operator: the row
        // and the bills already in are.
        if (bilId > 0) {
            // bilId returns to 0 after each finished bill, so only an unfinished draft is removed
            // here. An error during the removal is swallowed so that the operator still gets the
            // message below.
            try {
                DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(bilId)});
            } catch (const std::exception&) {
            }
        }
        r.Ok = false;
        // Keeps the reported row inside the list even if the index has run past the last row.
        r.BadRow = static_cast<int>(std::min(at, rows.size() ? rows.size() - 1 : 0)) + 1;
        r.Message = "数据写入失败,已引入" + std::to_string(r.Bills) + "张单据！";
        return r;
    }
}

// Writes the checked rows; `at` follows the row being written and `bilId`
// the draft being written, for the caller's clean-up after an error.
static TInterchangeImport icWriteRows(const std::vector<TInterchangeRow>& rows, const std::string& operatorId,
                               TInterchangeImport& r, std::size_t& at, int& bilId)
{
    std::string number;
    std::string period;
    // Ends the import at record i. After a refused header there is no draft to remove, since
    // writeHeader has set bilId to 0.
    auto fail = [&](std::size_t i) {
        // The bill being written goes as a whole: its draft so far is removed.
        if (bilId > 0)
            DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(bilId)});
        r.BadRow = static_cast<int>(i) + 1;
        r.Message = "数据写入失败,已引入" + std::to_string(r.Bills) + "张单据！";
        return r;
    };
    // Writes the header record i; false when it is refused.
    auto writeHeader = [&](std::size_t i) {
        const TInterchangeRow& row = rows[i];
        TProcNames names;
        // Cleared before the server is called, so a refusal or an exception cannot lead to the
        // removal of a draft from before.
        bilId = 0;
        period.clear();
        PeriodOfDate(row.Byte(14), period);
        number = row.Byte(13);
        TProcValues values = icValues(row, ImportBilParams(), names);
        names.push_back("@szperiod");
        values.push_back(Variant(StrToIntDef(period, 0)));
        names.push_back("@szInputID");
        values.push_back(Variant(operatorId));
        // The return value is the id of the new draft; anything below 1 means the header was
        // refused.
        const int id = DmExecuteProc("d_ImportBil;1", names, values);
        if (id < 1)
            return false;
        bilId = id;
        return true;
    };
    // Writes the line records [first, end) one call each; the index of
    // the first refused one, or end.
    auto writeLinesOneByOne = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const TInterchangeRow& row = rows[i];
            // Moved on before the call, so that an exception is reported with this very record.
            at = i;
            TProcNames names;
            if (row.Kind() == "B1") {
                TProcValues values = icValues(row, ImportDetailParams(), names);
                names.insert(names.begin(), {"@BilId", "@szBilNumber", "@szperiod"});
                values.insert(values.begin(), {Variant(bilId), Variant(number), Variant(StrToIntDef(period, 0))});
                if (DmExecuteProc("d_Importdetail;1", names, values) < 1)
                    return i;
            } else {
                TProcValues values = icValues(row, ImportAccountParams(), names);
                names.insert(names.begin(), "@BilId");
                values.insert(values.begin(), Variant(bilId));
                if (DmExecuteProc("d_ImportBilAccount;1", names, values) < 1)
                    return i;
            }
        }
        return end;
    };
    std::size_t i = 0;
    while (i < rows.size()) {
        // A bill: its header and the records up to the next header. The
        // values were checked, so the first record is a header.
        const std::size_t head = i;
        at = head;
        std::size_t end = head + 1;
        while (end < rows.size() && rows[end].Kind() != "B")
            ++end;
        if (rows[head].Kind() != "B") {
            // records before any header belong to no draft and are refused
            const std::size_t bad = writeLinesOneByOne(head, end);
            if (bad < end)
                return fail(bad);
            i = end;
            continue;
        }
        if (!writeHeader(head))
            return fail(head);
        if (end > head + 1) {
            std::size_t records = 0;
            const std::string batch =
                icLinesBatch(rows, head + 1, end, bilId, number, StrToIntDef(period, 0), records);
            bool whole = false;
            try {
                // With five records and only four rows written, one record was refused without an
                // error being raised, and the bill is not whole.
                whole = DmExecuteSQL(batch) == static_cast<int>(records);
            } catch (const std::exception&) {
                whole = false;   // nothing of the text stayed; the records run again one by one below
            }
            if (!whole) {
                // A record was refused: the bill is written again one
                // record a call, which names the refused record and
                // removes the bill.
                DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(bilId)});
                bilId = 0;
                if (!writeHeader(head))
                    return fail(head);
                // Stays at end when the second run accepts all records, and the bill then counts
                // as imported like any other.
                std::size_t bad = end;
                try {
                    bad = writeLinesOneByOne(head + 1, end);
                } catch (...) {
                    // A bill that cannot be written leaves nothing behind.
                    DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(bilId)});
                    throw;
                }
                if (bad < end)
                    return fail(bad);
            }
        }
        // The bill is complete only at this point. Setting bilId to 0 takes it out of reach of the
        // clean-up, so a failure in a later bill cannot delete it.
        ++r.Bills;
        bilId = 0;
        i = end;
    }
    // An empty list of rows also arrives here and counts as a success with 0 bills.
    r.Ok = true;
    r.Message = "数据写入成功，共引入" + std::to_string(r.Bills) + "张单据！";
    return r;
}

} // namespace karst::documents
