// Cell references and totals: how a reference cell of the template gets its
// text on the current header and body records. A reference is a prefix and
// a field name: "#" body field, "@" header field, "!" page total, "*"
// running total, "^" grand total, "|" total of the current document or
// group, doubled "!!"/"**" and "~" totals in capital amount numerals,
// "\" one digit of a total in capitals, the backquote a page variable.
// The value then goes through the cell's display format.
#include "ReportFill.h"
#include "ReportRun.h"
#include "print/core/Expression.h"
#include "print/core/PrintUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Print::Internal {

std::vector<std::string> CodePoints(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        n = std::min(n, text.size() - i);
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string StripFieldPrefix(std::string_view text) {
    if (text.starts_with("!!") || text.starts_with("**")) return std::string(text.substr(2));
    const auto cps = CodePoints(text);
    if (cps.size() >= 3 && text[0] == '\\' && (text[1] == '!' || text[1] == '*' || text[1] == '~')) {
        std::string s;
        for (std::size_t i = 2; i + 1 < cps.size(); ++i) s += cps[i];
        return s;
    }
    return text.empty() ? std::string() : std::string(text.substr(1));
}

bool IsReferenceText(std::string_view text) {
    if (text.size() < 2) return false;
    return std::strchr("!#*@\\^|~`", text[0]) != nullptr && text[0] != '\0';
}

std::string LongDateText(std::string_view text) {
    TDateTime d;
    if (text.empty() || !TryStrToDate(text, d)) return {};
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    return std::to_string(y) + "年" + std::to_string(m) + "月" + std::to_string(day) + "日";
}

// Decimal places of a value as written with the 15 digits a double keeps
// (0.1 has 1, 1.5e-07 has 8), at most 15.
int DecimalPlaces(double v) {
    if (!std::isfinite(v) || v == 0) return 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    const std::string t = buf;
    const auto e = t.find_first_of("eE");
    const std::string mantissa = t.substr(0, e);
    const auto point = mantissa.find('.');
    int places = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string::npos) places -= std::atoi(t.c_str() + e + 1);
    return std::clamp(places, 0, 15);
}

// A sum of values of at most `decimals` places has no more places than
// they: the binary rest of adding decimal fractions (5.55111512312578E-17
// for 0.1 + 0.2 - 0.3) goes. A sum too large to be scaled keeps its value.
double DecimalSum(double sum, int decimals) {
    const double scale = std::pow(10.0, decimals);
    if (!std::isfinite(sum) || std::fabs(sum) * scale >= 1e15) return sum;
    const double r = std::round(sum * scale) / scale;
    return r == 0 ? 0.0 : r;
}

} // namespace Print::Internal

using namespace Print::Internal;

namespace {

enum class TotalKind { Page, Running, Grand, Document };

bool SummableType(TFieldType t) {
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return true;
    default: return false;
    }
}

double FieldValue(TField* f) {
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return f->IsNull() ? 0.0 : static_cast<double>(f->AsLargeInt());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return f->IsNull() ? 0.0 : f->AsFloat();
    default: return AmountTextToFloat(f->AsString());
    }
}

std::string FillPercent(std::string pattern, const std::string& value) {
    const auto p = pattern.find("%s");
    if (p != std::string::npos) pattern.replace(p, 2, value);
    return pattern;
}

// Keeps the body's record across a total and puts it back afterwards,
// including the position past the last record.
class BodyPosition {
public:
    explicit BodyPosition(TRptClientDataSet& ds) : ds_(ds), eof_(ds.Eof()), mark_(ds.GetBookmark()) {}
    ~BodyPosition() {
        try {
            if (ds_.BookmarkValid(mark_)) ds_.GotoBookmark(mark_);
            if (eof_ && ds_.RecordCount() > 0) {
                ds_.Last();
                ds_.Next();
            }
        } catch (...) {
        }
    }

private:
    TRptClientDataSet& ds_;
    bool eof_;
    TBookmark mark_;
};

} // namespace

std::string TReportRun::FieldText(TField* field, bool /*fromBody*/) {
    if (!field) return {};
    switch (field->DataType()) {
    case TFieldType::ftBoolean:
        if (field->IsNull()) return {};
        return field->AsBoolean() ? "√" : "X";
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: return field->AsString();
    default: return {};
    }
}

std::string TReportRun::CompositeText(const std::string& name, bool fromBody, const TReportCell& cell) {
    std::vector<std::string> parts;
    SplitText(name, parts, '+');
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        bool body = fromBody;
        if (i > 0 && !part.empty() && (part[0] == '#' || part[0] == '@')) {
            body = part[0] == '#';
            part.erase(0, 1);
        }
        std::string text;
        if (body) text = body_.Eof() ? std::string() : FieldText(body_.FindField(part), true);
        else text = FieldText(header_.FindField(part), false);
        if (i > 0) out += cell.CellWrap ? "\r\n" : " ";
        out += text;
    }
    return out;
}

std::string TReportRun::FormatCellValue(const TReportCell& cell, const std::string& text) {
    if (!cell.AccountFormat && cell.CellExpression.empty() && cell.DisplayFormat == -1) return text;
    if (cell.DisplayFormat == -4) return LongDateText(text);
    if (!IsNumberText(text, false)) return text;
    double value = 0, exact = 0;
    if (!cell.CellExpression.empty()) {
        try {
            auto e = CreateExpression(text + cell.CellExpression);
            if (!e) return text;
            exact = e->AsFloat();
        } catch (const std::exception&) {
            // A formula that does not evaluate leaves the text as it is.
            return text;
        }
        // Nudged away from zero, so that a result a hair below a half
        // (binary fractions) rounds as the written value would. Quantity
        // capitals write every digit and are not rounded: they take the
        // result itself, or the nudge would show as 点零零零零零零壹.
        value = exact + (exact < 0 ? -1e-7 : 1e-7);
    } else {
        value = exact = AmountTextToFloat(text);
    }
    switch (cell.DisplayFormat) {
    case -3: return QuantityToCapitals(exact);
    case -2: return AmountToCapitals(value);
    // Unformatted, a figure is shown as it is; a computed one as its
    // result, or the cell's formula would not show on the page at all.
    case -1:
        if (cell.AccountFormat) return FormatFloat("#,##0.00", value);
        return cell.CellExpression.empty() ? text : FloatToStr(exact);
    default: {
        const int n = std::clamp(cell.DisplayFormat, 0, 18);
        std::string pattern = cell.AccountFormat ? "#,##0" : "0";
        if (n > 0) pattern += "." + std::string(static_cast<std::size_t>(n), '0');
        return FormatFloat(pattern, value);
    }
    }
}

int TReportRun::EarlierRecords() const {
    int n = 0;
    for (int i = 0; i < currentGroupIndex_ && i < static_cast<int>(Groups.size()); ++i) n += std::max(Groups[static_cast<std::size_t>(i)].Count, 0);
    return n;
}

double TReportRun::SumRecords(const std::string& fieldName, int skip, int count, const std::string& label, bool withMessage) {
    lastVisited_ = 0;
    TField* f = body_.FindField(fieldName);
    if (!f) return 0;
    if (!SummableType(f->DataType())) {
        ShowInfoBox("对于求总计值 [" + fieldName + "] 字段的值是不支持的数据类型。");
        return 0;
    }
    const int records = body_.RecordCount();
    skip = std::clamp(skip, 0, records);
    count = std::clamp(count, 0, records - skip);
    // The body does not change while pages are built: the values of a field
    // and their running sums are read once. A total from the first record
    // is its running sum; any other range is summed from its own values,
    // in order, as a reader adds them up: the difference of two running
    // sums would carry their rounding (370156.390000008 for a page of
    // amounts in cents).
    auto it = prefixSums_.find(f->FieldName());
    if (it == prefixSums_.end()) {
        FieldSums sums;
        sums.Values.reserve(static_cast<std::size_t>(records));
        try {
            for (body_.First(); !body_.Eof(); body_.Next()) sums.Values.push_back(FieldValue(f));
        } catch (const std::exception& e) {
            ShowInfoBox(FillPercent(PrintResourceText(rsPageTotalError), withMessage ? label + e.what() : label));
        }
        sums.Values.resize(static_cast<std::size_t>(records), 0.0);
        for (double v : sums.Values) sums.Decimals = std::max(sums.Decimals, DecimalPlaces(v));
        sums.Running.reserve(static_cast<std::size_t>(records) + 1);
        sums.Running.push_back(0.0);
        for (double v : sums.Values) sums.Running.push_back(sums.Running.back() + v);
        it = prefixSums_.emplace(f->FieldName(), std::move(sums)).first;
    }
    lastVisited_ = count;
    const FieldSums& sums = it->second;
    if (skip == 0) return DecimalSum(sums.Running[static_cast<std::size_t>(count)], sums.Decimals);
    double sum = 0;
    for (int i = skip; i < skip + count; ++i) sum += sums.Values[static_cast<std::size_t>(i)];
    return DecimalSum(sum, sums.Decimals);
}

double TReportRun::PageTotal(const std::string& field, const std::string&) {
    const int records = body_.RecordCount();
    double sum = 0;
    if (SplitActive()) {
        const int doc = std::max(CurrentGroup.Count, 0);
        const int within = std::min((DocumentTable() - 1) * DataLine, doc);
        sum = SumRecords(field, EarlierRecords() + within, std::min(DataLine, doc - within), "分单打印-本页合计", true);
    } else if (StartRecMode) {
        // A voucher running over several tables totals the rows of the
        // table it closes, as the running total counts them.
        int s = 0, e = 0;
        ReadStartRange(s, e);
        const int size = std::max(CurrentGroup.Count, 0);
        const int within = std::min((DocumentTable() - 1) * DataLine, size);
        sum = SumRecords(field, s - 1 + within, std::min(DataLine, size - within), "凭证打印-本页合计", false);
    } else if (BrokenByHeight()) {
        // Pages broken by height hold the rows they hold.
        const int skip = std::min(pageFirstRecord_, records);
        sum = SumRecords(field, skip, std::min(pageRows_, records - skip), "普通打印-本页合计", false);
    } else {
        const int skip = std::min(pageFirstRecord_, records);
        sum = SumRecords(field, skip, std::min(DataLine, records - skip), "普通打印-本页合计", false);
    }
    rowCountVar_ = lastVisited_;
    return sum;
}

double TReportRun::RunningTotal(const std::string& field, const std::string&) {
    const int records = body_.RecordCount();
    if (SplitActive()) {
        const int doc = std::max(CurrentGroup.Count, 0);
        const double sum = SumRecords(field, EarlierRecords(), std::min(DocumentTable() * DataLine, doc), "分单打印-到当前页合计", true);
        rowCountVar_ += lastVisited_;
        return sum;
    }
    if (StartRecMode) {
        int s = 0, e = 0;
        ReadStartRange(s, e);
        const int size = std::max(CurrentGroup.Count, 0);
        const int n = std::min(DocumentTable() * DataLine, size);
        return SumRecords(field, s - 1, n, "凭证打印-到当前页合计", false);
    }
    if (BrokenByHeight()) return SumRecords(field, 0, std::min(pageFirstRecord_ + pageRows_, records), "普通打印-到当前页合计", false);
    return SumRecords(field, 0, std::min(pageFirstRecord_ + DataLine, records), "普通打印-到当前页合计", false);
}

double TReportRun::GrandTotal(const std::string& field, const std::string&) {
    if (StartRecMode && !SplitActive()) {
        int s = 0, e = 0;
        ReadStartRange(s, e);
        return SumRecords(field, s - 1, e - s + 1, "凭证打印-凭证总计", false);
    }
    return SumRecords(field, 0, body_.RecordCount(), SplitActive() ? "分单打印-凭证总计" : "普通打印-凭证总计", SplitActive());
}

double TReportRun::DocumentTotal(const std::string& field, const std::string&) {
    // A voucher's records are its own STARTREC..ENDREC range, as printed.
    int skip = EarlierRecords();
    if (StartRecMode && !SplitActive()) {
        int s = 0, e = 0;
        ReadStartRange(s, e);
        skip = s - 1;
    }
    const double sum = SumRecords(field, skip, std::max(CurrentGroup.Count, 0), "分组打印-本页合计", true);
    rowCountVar_ = lastVisited_;
    return sum;
}

std::string TReportRun::PageVariable(const std::string& name) {
    // Formats are applied here only; the process's own formats stay as
    // they are.
    // Wide enough for any first page number a template can hold.
    const long long page = static_cast<long long>(CurrentPage) + StartPage;
    const long long pages = static_cast<long long>(PageCount) + StartPage;
    const TDateTime now = Now();
    if (name == "页码") return "第" + std::to_string(page) + "页";
    if (name == "时间") return FormatDateTime("hh:nn:ss", now);
    if (name == "日期") return FormatDateTime("yyyy-mm-dd", now);
    if (name == "时间日期" || name == "日期时间") return FormatDateTime("yyyy-mm-dd hh:nn:ss", now);
    if (name == "总页码") return "第" + std::to_string(page) + "/" + std::to_string(pages) + "页";
    if (name == "凭证分号") {
        // The document's number: a bill's 单据编号, a voucher's 凭证号.
        TField* f = header_.Active() ? header_.FindField("单据编号") : nullptr;
        if (!f && header_.Active()) f = header_.FindField("凭证号");
        if (!f) return {};
        const std::string v = f->AsString();
        // Vouchers printed by their record ranges are documents of their
        // own: each numbers its own pages.
        if (StartRecMode && !SplitActive()) {
            const int tables = VoucherTables();
            return tables >= 2 ? v + "-" + std::to_string(DocumentTable()) + "/" + std::to_string(tables) : v;
        }
        if (pages >= 2) return v + "-" + std::to_string(page) + "/" + std::to_string(pages);
        return v;
    }
    if (name == "年") return FormatDateTime("yyyy", now);
    if (name == "月") return FormatDateTime("mm", now);
    if (name == "日") return FormatDateTime("dd", now);
    if (name == "总页") return "共" + std::to_string(pages) + "页";
    if (name == "本页行数") {
        if (rowCountVar_ == 0) rowCountVar_ = DataLine;
        return std::to_string(rowCountVar_);
    }
    if (name == "本页行号") return std::to_string(RowSequence++);
    if (name == "分单字段") return CurrentGroup.Name;
    if (name == "总行数") return std::to_string(body_.RecordCount());
    return {};
}

namespace {
// A total in capitals: the total as the cell formats it, written in capital
// amount numerals when it is a figure. Thousands separators are only how
// the figure is shown, so a grouped figure is written in capitals as well.
std::string CapitalsOfTotal(const std::string& formatted) {
    std::string plain = formatted;
    if (formatted.find(',') != std::string::npos && formatted.size() > 3) std::erase(plain, ',');
    return IsNumberText(plain, false) ? AmountToCapitals(AmountTextToFloat(plain)) : formatted;
}
} // namespace

std::string TReportRun::FillCell(const TReportCell& cell) {
    const std::string& text = cell.CellText();
    if (SameText(text, "#qxv")) return std::to_string(body_.RecNo());
    if (text.empty()) return {};
    const char kind = text[0];
    std::optional<BodyPosition> keep;
    if (std::strchr("!*\\^|~", kind)) keep.emplace(body_);
    const std::string name = StripFieldPrefix(text);
    const std::size_t chars = CodePoints(text).size();
    // A grand total shows on the last page; a voucher's (start-record
    // mode), the total of its own range, on the voucher's last page.
    const bool voucher = StartRecMode && !SplitActive();
    const bool grandShown = template_->EveryAllTotal || (voucher ? LastTableOfVoucher() : CurrentPage == PageCount);
    auto totalText = [&](double v) { return FormatCellValue(cell, FloatToStr(v)); };
    switch (kind) {
    case '#': {
        if (body_.Eof() || body_.IsEmpty()) return {};
        const std::string v = name.find('+') != std::string::npos ? CompositeText(name, true, cell) : FieldText(body_.FindField(name), true);
        return FormatCellValue(cell, v);
    }
    case '@': {
        const std::string v = name.find('+') != std::string::npos ? CompositeText(name, false, cell) : FieldText(header_.FindField(name), false);
        return FormatCellValue(cell, v);
    }
    case '!':
    case '*': {
        if (chars <= 2) return text;
        const double v = kind == '!' ? PageTotal(name, text) : RunningTotal(name, text);
        const std::string formatted = totalText(v);
        return text[1] == kind ? CapitalsOfTotal(formatted) : formatted;
    }
    case '^': return grandShown ? totalText(GrandTotal(name, text)) : std::string();
    case '~': {
        if (!grandShown) return {};
        return CapitalsOfTotal(totalText(GrandTotal(name, text)));
    }
    case '|': return totalText(DocumentTotal(name, text));
    case '\\': {
        if (chars <= 2) return {};
        const char last = text.back();
        if (last < '0' || last > '9') return text;
        double v = 0;
        if (text[1] == '!') v = PageTotal(name, text);
        else if (text[1] == '*') v = RunningTotal(name, text);
        else if (text[1] == '~') {
            if (!grandShown) return {};
            v = GrandTotal(name, text);
        }
        return DigitOfCapitals(totalText(v), last - '0');
    }
    case '`':
        if (name == "PAGENUM") return {};
        if (name == "分单字段") return CurrentGroup.Name;
        return PageVariable(name);
    default: return text;
    }
}
