/*
 * Turns the text of statement cells into amounts and keeps formulas usable when accounts change.
 * SplitFormulaTerms cuts a formula at its operators, and the methods that evaluate, check, convert
 * or show it then work term by term. For evaluation, readFormulaTerm takes a term from ResultGrid
 * or moves Balances to an account, and amountOfRecord reads the record the cursor then stands on.
 * Locating, checking, converting and filling the trace grid move that same cursor, so no caller
 * may count on its position afterwards. Tracing needs FillTraceGrid first, because trace rows are
 * matched to accounts by record position.
 */
#include "uReportSum.h"

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"

#include <cmath>

namespace {

std::string rsTrim(const std::string& s) { return Trim(s); }

bool rsIsCellLetter(char ch)
{
    return ch == 'C' || ch == 'c' || ch == 'D' || ch == 'd' || ch == 'G' || ch == 'g' || ch == 'H' || ch == 'h';
}

// Call it after rsIsCellLetter: the default branch is meant for H and h, but would give column 8
// for any other character too.
int rsCellColumn(char ch)
{
    switch (ch) {
    case 'C': case 'c': return 3;
    case 'D': case 'd': return 4;
    case 'G': case 'g': return 7;
    default: return 8;
    }
}

bool rsAllDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char ch : s)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// A column the dataset lacks reads as 0, so amountOfRecord can build field names from a period
// number without testing that they exist.
double rsField(TClientDataSet* ds, const std::string& name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsFloat() : 0.0;
}

std::string rsFieldText(TClientDataSet* ds, const std::string& name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsString() : std::string();
}

// Code and word of an account term "(code,word)"; a term without "," is a
// bare code.
void rsSplitAccountTerm(const std::string& term, std::string& code, std::string& word, bool& hasWord)
{
    const auto comma = term.find(',');
    if (comma == std::string::npos) {
        code = term;
        word.clear();
        hasWord = false;
        return;
    }
    const auto open = term.find('(');
    // A "(" behind the comma does not open the term, so the code then starts at 0. For
    // "(1001,期末借方)" the bracket is at 0 and the comma at 5, which makes the code the four
    // characters from 1, "1001". Without brackets, "1001,期末借方" gives the same code and word.
    const size_t from = open == std::string::npos || open > comma ? 0 : open + 1;
    code = rsTrim(term.substr(from, comma - from));
    const auto close = term.find(')', comma);
    word = rsTrim(term.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1));
    hasWord = true;
}

std::string rsLower(std::string s)
{
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

} // namespace

// Both vectors come out equally long and never empty: "C5+D6" gives C5 and D6 with '+' and 0, and
// an empty body gives one empty term with 0. Brackets do not group, and a leading sign leaves an
// empty first term.
void SplitFormulaTerms(const std::string& body, std::vector<std::string>& terms, std::vector<char>& ops)
{
    terms.clear();
    ops.clear();
    std::string cur;
    for (char ch : body) {
        if (ch == '+' || ch == '-' || ch == '*' || ch == '/') {
            terms.push_back(rsTrim(cur));
            ops.push_back(ch);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    terms.push_back(rsTrim(cur));
    ops.push_back(0);
}

std::string RenameFormulaCodes(const std::string& text, const std::map<std::string, std::string>& renames)
{
    if (renames.empty() || text.empty() || text[0] != '=')
        return text;
    std::vector<std::string> terms;
    std::vector<char> ops;
    SplitFormulaTerms(text.substr(1), terms, ops);
    std::string out = "=";
    bool renamed = false;
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string term = terms[i];
        const auto open = term.find('(');
        const auto comma = term.find(',');
        if (!term.empty() && !rsIsCellLetter(term[0]) && open != std::string::npos && comma != std::string::npos &&
            open < comma) {
            // The code is trimmed for the lookup, so "( 1001 ,期末借方)" is still found under 1001.
            // The map has to hold the code exactly as it is written otherwise.
            const auto to = renames.find(rsTrim(term.substr(open + 1, comma - open - 1)));
            if (to != renames.end()) {
                // Only the text between "(" and "," is exchanged. With 1001 renamed to 100101,
                // "(1001,期末借方)" becomes "(100101,期末借方)".
                term = term.substr(0, open + 1) + to->second + term.substr(comma);
                renamed = true;
            }
        }
        out += term;
        if (ops[i])
            out += ops[i];
    }
    // The split trims its terms, so the rebuilt text may differ in blanks even when no code
    // changed. Handing back the original then keeps the cell from looking edited.
    return renamed ? out : text;
}

int TReportSum::AmountTypeCode(const std::string& word)
{
    // The position in this table plus one is the type code. KindAcceptsType tests ranges of these
    // codes and amountOfRecord switches on them, so a change in the order here has to be made in
    // both.
    static const char* const words[] = {"期初借方", "期初贷方", "期末借方", "期末贷方", "本期借方累计",
                                        "本期贷方累计", "本年借方累计", "本年贷方累计", "流入", "流出"};
    const std::string w = rsTrim(word);
    for (int i = 0; i < 10; ++i)
        if (w == words[i])
            return i + 1;
    return 0;
}

// Code 0, an unknown word, falls outside the range of each kind, so CheckCellFormula needs no
// separate test for it.
bool TReportSum::KindAcceptsType(char kind, int code)
{
    switch (kind) {
    case 'B': return code >= 1 && code <= 4;
    case 'G': return code >= 5 && code <= 8;
    case 'C': return code == 9 || code == 10;
    default: return false;
    }
}

std::string TReportSum::EvaluateCellFormula(const std::string& text)
{
    if (text.empty() || text[0] != '=')
        return text;
    std::vector<std::string> terms;
    std::vector<char> ops;
    SplitFormulaTerms(rsTrim(text.substr(1)), terms, ops);
    std::vector<double> values;
    values.reserve(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        // A term holding "," is an account term, as the check reads it, even
        // when it begins like a number: "1001,期末借方" is the balance of
        // 1001, not the number 1001.
        if (terms[i].find(',') != std::string::npos) {
            values.push_back(readFormulaTerm(terms[i]));
            continue;
        }
        // A parse that throws leaves 0, and a value not above 0.0001 sends the term on to
        // readFormulaTerm. That is how a cell reference gets there; a plain "0" goes the same way
        // and still ends as 0, because it has no amount word. No negative number arrives here,
        // since "-" has already split the text.
        double v = 0;
        try {
            v = i + 1 == terms.size() ? StrToFloatLoose(terms[i], "0.0000") : StrToFloatMask(terms[i], "0.0000");
        } catch (...) {
            v = 0;
        }
        values.push_back(v > 0.0001 ? v : readFormulaTerm(terms[i]));
    }
    // From here on there is one operator fewer than values, so values[i + 1] exists for each
    // operator i.
    ops.pop_back(); // nothing follows the last term
    // Multiplication and division first, then addition and subtraction,
    // each level from the left.
    for (const char* level : {"*/", "+-"}) {
        size_t i = 0;
        while (i < ops.size()) {
            const char op = ops[i];
            if (op != level[0] && op != level[1]) {
                ++i;
                continue;
            }
            const double a = values[i], b = values[i + 1];
            double r = 0;
            // A divisor within 0.0001 of zero makes the quotient 0, so an empty cell used as
            // divisor does not put an infinity into the statement.
            if (op == '*')
                r = a * b;
            else if (op == '/')
                r = std::fabs(b) <= 0.0001 ? 0.0 : a / b;
            else if (op == '+')
                r = a + b;
            else
                r = a - b;
            // The result replaces the left operand, and the right one goes out together with the
            // operator. The index stays where it is because the next operator has moved into its
            // place: "8/4/2" becomes 2/2 and then 1.
            values[i] = r;
            values.erase(values.begin() + static_cast<long>(i) + 1);
            ops.erase(ops.begin() + static_cast<long>(i));
        }
    }
    std::string out;
    AmountToStr(out, values.empty() ? 0.0 : values[0]);
    return out;
}

// Leaves the cursor on the record it finds, which is where amountOfRecord and the record number
// for the trace are read. Balances must be assigned; the callers test that first.
bool TReportSum::locateCode(const std::string& code)
{
    if (Balances->Locate("PerSonCode", Variant(code)))
        return true;
    // Formulas of the cash-flow statement name items by their id.
    return StatementKind == 'C' && rsAllDigits(code) && Balances->FindField("ID") &&
           Balances->Locate("ID", Variant(StrToIntLoose(code)));
}

// A term that cannot be resolved counts as 0 and raises no error; CheckCellFormula is the place
// where the operator learns the reason.
double TReportSum::readFormulaTerm(const std::string& term)
{
    if (!term.empty() && rsIsCellLetter(term[0])) {
        const int row = StrToIntLoose(term.substr(1));
        if (!ResultGrid || row == 0 || row >= ResultGrid->RowCount)
            return 0;
        // Reads the text the cell holds at this moment and does not evaluate it. A cell that
        // others refer to therefore has to be computed before them: "C5" takes column 3 of row 5
        // as it stands.
        return StrToAmount(ResultGrid->GetCells(rsCellColumn(term[0]), row));
    }
    std::string code, word;
    bool hasWord = false;
    rsSplitAccountTerm(term, code, word, hasWord);
    const int type = AmountTypeCode(word);
    // An unknown amount word ends here, before the account is looked up, so such a term leaves no
    // mark in the trace.
    if (type == 0 || !Balances || Balances->IsEmpty())
        return 0;
    if (!locateCode(code)) {
        if (Tracing)
            traceMissing(code);
        return 0;
    }
    // Trace rows count from 0 and record numbers from 1. Both trace and amount depend on the
    // position locateCode has just set.
    if (Tracing)
        traceFound(Balances->RecNo() - 1, type);
    return amountOfRecord(type);
}

// Reads the current record of Balances, so a successful locateCode has to come directly before it.
double TReportSum::amountOfRecord(int code)
{
    const std::string n = std::to_string(ReportPeriod);
    const std::string dc = rsTrim(rsFieldText(Balances, "DC"));
    switch (code) {
    case 1:
    case 2: {
        // A negative amount is carried to the other side: a debit of -50 with a credit of 20
        // becomes 0 and 70, the net staying -70. The DEBIT0 and LEND0 movements are then taken out
        // again: a net debit of 100 with DEBIT0 30 and LEND0 10 gives 80. An account whose DC
        // names one side yields 0 for the other side's word.
        double d0 = rsField(Balances, "DebitYe0"), l0 = rsField(Balances, "LendYe0");
        if (d0 < 0) {
            l0 -= d0;
            d0 = 0;
        }
        if (l0 < 0) {
            d0 -= l0;
            l0 = 0;
        }
        if (code == 1)
            return dc == "C" ? 0 : (d0 - l0) - rsField(Balances, "DEBIT0") + rsField(Balances, "LEND0");
        return dc == "D" ? 0 : (l0 - d0) - rsField(Balances, "LEND0") + rsField(Balances, "DEBIT0");
    }
    case 3: return rsField(Balances, "DebitYe" + n);
    case 4: return rsField(Balances, "LendYe" + n);
    case 5:
    case 6:
        // With period 0 the name built below would be Debit0 or Lend0; for a span of twelve months
        // the amount is 0 instead.
        if (ReportPeriod == 0 && MonthCount == 12)
            return 0;
        return rsField(Balances, (code == 5 ? "Debit" : "Lend") + n);
    case 7:
    case 8: {
        double sum = 0;
        // A MonthCount of 3 adds Debit1, Debit2 and Debit3, or the Lend fields for type 8.
        for (int m = 1; m <= MonthCount; ++m)
            sum += rsField(Balances, (code == 7 ? "Debit" : "Lend") + std::to_string(m));
        // DebitLend is signed relative to the account's own side. For a DC of "D", 40 adds to the
        // debit total, while -40 adds 40 to the credit total and nothing to the debit one. With
        // any other DC than "D" or "C" it enters neither total.
        const double x = rsField(Balances, "DebitLend");
        if (code == 7) {
            if (dc == "D" && x >= 0)
                sum += x;
            else if (dc == "C" && x < 0)
                sum -= x;
        } else {
            if (dc == "C" && x >= 0)
                sum += x;
            else if (dc == "D" && x < 0)
                sum -= x;
        }
        return sum;
    }
    // Period 13 reads the fields without a number; other periods append it, as in InAmount3.
    case 9: return rsField(Balances, ReportPeriod == 13 ? std::string("InAmount") : "InAmount" + n);
    case 10: return rsField(Balances, ReportPeriod == 13 ? std::string("OutAmount") : "OutAmount" + n);
    default: return 0;
    }
}

// Column 9 gathers the names of the referring cells, joined by commas. The caller has to set
// CellName before each traced evaluation, since its value at that moment is what gets recorded.
void TReportSum::addCellName(int row)
{
    const std::string cur = TraceGrid->GetCells(9, row);
    if (cur.empty())
        TraceGrid->SetCells(9, row, CellName);
    else if (cur.find(CellName) == std::string::npos)
        TraceGrid->SetCells(9, row, cur + "," + CellName);
}

void TReportSum::traceFound(int r, int code)
{
    if (!TraceGrid || r < 0 || r >= TraceGrid->RowCount)
        return;
    // Types 1 to 8 are counted in the column of the same number. Types 9 and 10 of the cash-flow
    // statement move to 14 and 15, because columns 9 and 10 already hold the cell names and the
    // account code.
    const int col = StatementKind == 'C' ? code + 5 : code;
    const auto bump = [&](int row) {
        TraceGrid->SetCells(col, row, std::to_string(StrToIntLoose(TraceGrid->GetCells(col, row)) + 1));
        addCellName(row);
    };
    bump(r);
    // The account and every account under it, wherever the order of the
    // codes put them: a sub-account's code need not follow its parent's.
    if (StrToIntLoose(TraceGrid->GetCells(0, r)) > 0) {
        const std::string id = TraceGrid->GetCells(12, r);
        const int accounts = Balances ? Balances->RecordCount() : 0;
        // Finding the id at position 0 means the row's ID begins with it, which is what counts as
        // lying under the account. Rows past the record count belong to codes that were not found
        // and are left out.
        for (int row = 0; row < accounts && row < TraceGrid->RowCount; ++row)
            if (TraceGrid->GetCells(12, row).rfind(id, 0) == 0)
                bump(row);
    }
}

void TReportSum::traceMissing(const std::string& code)
{
    if (!TraceGrid)
        return;
    const int accounts = Balances ? Balances->RecordCount() : 0;
    // Codes without an account live in the rows behind the accounts, one row per code. A second
    // reference to the same code only adds its cell name.
    for (int row = accounts; row < TraceGrid->RowCount; ++row) {
        if (TraceGrid->GetCells(10, row) == code) {
            addCellName(row);
            return;
        }
    }
    // The old row count is also the index of the row being added, so it is read before the grid
    // grows.
    const int row = TraceGrid->RowCount;
    TraceGrid->RowCount = row + 1;
    TraceGrid->SetCells(10, row, code);
    TraceGrid->SetCells(12, row, code);
    TraceGrid->SetCells(13, row, "D");
    TraceGrid->SetCells(11, row, "");
    TraceGrid->SetCells(9, row, CellName);
}

// Stops at the first term that fails and reports that one. An empty text passes, and a text
// without "=" has its terms checked in the same way.
bool TReportSum::CheckCellFormula(const std::string& text, std::string& message) const
{
    message.clear();
    if (text.empty())
        return true;
    const bool hasEq = text[0] == '=';
    std::vector<std::string> terms;
    std::vector<char> ops;
    SplitFormulaTerms(hasEq ? text.substr(1) : text, terms, ops);
    for (const std::string& term : terms) {
        // Refusals name their reason: the window and the wizard show the
        // message, and an empty one would leave the operator guessing.
        if (term.empty()) {
            message = "公式不完整：运算符的前后都必须有单元格或科目！";
            return false;
        }
        // Only the form is tested: "C" alone or "C5x" is refused, but a row beyond the grid passes
        // and later evaluates to 0.
        if (rsIsCellLetter(term[0])) {
            if (!rsAllDigits(term.substr(1))) {
                message = "\"" + term + "\"不存再！";
                return false;
            }
            continue;
        }
        std::string code, word;
        bool hasWord = false;
        rsSplitAccountTerm(term, code, word, hasWord);
        // A term without a comma stops here, a plain number included.
        if (!hasWord) {
            message = "\"" + code + "\"不存再！";
            return false;
        }
        // Text after the term's ")" is no part of it and would be left out
        // without a word: an operator the split does not know, such as a
        // full-width "＋" or the "=" the wizard offers on every row, joins
        // two account terms into one that reads as the first alone.
        const auto close = term.find(')', term.find(','));
        if (close != std::string::npos && !rsTrim(term.substr(close + 1)).empty()) {
            message = "\"" + term + "\"不存再！";
            return false;
        }
        // A word can be known and still be refused: 流入 is type 9, which a statement of kind B does
        // not accept.
        if (!KindAcceptsType(StatementKind, AmountTypeCode(word))) {
            message = "金额类型“" + word + "\"没找到！";
            return false;
        }
        if (!rsAllDigits(code)) {
            message = "科目编码“" + code + "“必须是数字！";
            return false;
        }
        // Without a dataset the existence of the account is not tested. The cast is needed because
        // locateCode moves the cursor, which this const method does as well.
        if (Balances && !const_cast<TReportSum*>(this)->locateCode(code)) {
            message = "科目编码“" + code + "“没找到！";
            return false;
        }
    }
    // EvaluateCellFormula can multiply and divide, but a typed formula may only add and subtract.
    // The 0 behind the last term is skipped.
    if (hasEq)
        for (char op : ops)
            if (op != 0 && op != '+' && op != '-') {
                message = "系统只支持下+-符号！";
                return false;
            }
    return true;
}

// Writes to ResultGrid, the same pointer readFormulaTerm reads cells from, so it must point to the
// guide's grid during this call. Row 0 is left alone, and rows below the last term keep what they
// held.
void TReportSum::SplitFormulaToGuide(const std::string& text)
{
    if (!ResultGrid || text.empty())
        return;
    const bool hasEq = text[0] == '=';
    std::vector<std::string> terms;
    std::vector<char> ops;
    SplitFormulaTerms(hasEq ? text.substr(1) : text, terms, ops);
    // The split stores the operator that follows a term, while a guide row shows the one before
    // it, so it is carried over by one row. "=C5+(1001,期末借方)" gives "=" with C5 in row 1 and "+"
    // with 1001 and its word in row 2.
    char before = hasEq ? '=' : 0;
    for (size_t i = 0; i < terms.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        if (ResultGrid->RowCount <= k)
            ResultGrid->RowCount = k + 1;
        std::string code = terms[i], word;
        if (!code.empty() && !rsIsCellLetter(code[0])) {
            bool hasWord = false;
            rsSplitAccountTerm(terms[i], code, word, hasWord);
        }
        ResultGrid->SetCells(0, k, std::to_string(k));
        ResultGrid->SetCells(1, k, before ? std::string(1, before) : std::string());
        ResultGrid->SetCells(2, k, code);
        ResultGrid->SetCells(3, k, "");
        ResultGrid->SetCells(4, k, word);
        before = ops[i];
    }
}

std::string TReportSum::ConvertFormulaAccounts(const std::string& text, const std::string& keyField, bool& allFound) const
{
    allFound = true;
    if (text.empty() || text[0] != '=')
        return text;
    std::vector<std::string> terms;
    std::vector<char> ops;
    SplitFormulaTerms(text.substr(1), terms, ops);
    // Any key field other than "id", in either case, means the text holds codes and wants ids.
    const bool toCodes = rsLower(keyField) == "id";
    std::string out = "=";
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string term = terms[i];
        const std::string op = ops[i] ? std::string(1, ops[i]) : std::string();
        if (!term.empty() && rsIsCellLetter(term[0])) {
            out += term + op;
            continue;
        }
        const auto open = term.find('(');
        if (open != std::string::npos)
            term = term.substr(open);
        // Cash-flow terms keep their item as written and do not touch allFound; at most the text
        // ahead of "(" is dropped.
        if (StatementKind == 'C') {
            out += term + op;
            continue;
        }
        std::string code, word;
        bool hasWord = false;
        rsSplitAccountTerm(term, code, word, hasWord);
        // A missing account takes its term and the operator behind it out of the result, while the
        // operator before it stays. The caller has to look at allFound before using the text.
        if (!Balances || !Balances->Locate(toCodes ? "ID" : "PerSonCode", Variant(code), loCaseInsensitive)) {
            allFound = false;
            continue;
        }
        // Locate has just placed the cursor, so the counterpart comes from the same record: with
        // id 37 and code 1001, "(37,期末借方)" becomes "(1001,期末借方)".
        const std::string other = rsFieldText(Balances, toCodes ? "PerSonCode" : "ID");
        if (hasWord) {
            // The term as the evaluator reads it, blanks around the code or
            // the word dropped: kept as typed, "( 1001 ," would keep the code
            // where the id belongs.
            out += "(" + other + "," + word + ")" + op;
            continue;
        }
        const std::string from = rsLower("(" + code + ",");
        std::string lowered = rsLower(term), result;
        size_t pos = 0;
        while (true) {
            const auto hit = lowered.find(from, pos);
            if (hit == std::string::npos) {
                result += term.substr(pos);
                break;
            }
            result += term.substr(pos, hit - pos) + "(" + other + ",";
            pos = hit + from.size();
        }
        out += result + op;
    }
    return out;
}

// Gives record k the trace row k - 1, which traceFound relies on. After Balances is refilled or
// sorted anew this has to run again, or counts would land on other accounts.
void TReportSum::FillTraceGrid()
{
    if (!TraceGrid || !Balances)
        return;
    // Column 15, the count of type 10, is the highest one the trace writes.
    if (TraceGrid->ColCount < 16)
        TraceGrid->ColCount = 16;
    const int n = Balances->RecordCount();
    TraceGrid->RowCount = n > 0 ? n : 1;
    int row = 0;
    for (Balances->First(); !Balances->Eof(); Balances->Next(), ++row) {
        TraceGrid->SetCells(0, row, rsFieldText(Balances, "SONNUM"));
        TraceGrid->SetCells(10, row, rsFieldText(Balances, "PerSonCode"));
        TraceGrid->SetCells(11, row, rsFieldText(Balances, "fullname"));
        TraceGrid->SetCells(12, row, rsFieldText(Balances, "ID"));
    }
}

// Empties counts, cell names and marks but keeps the account columns 0, 10, 11 and 12, so a new
// trace can start without FillTraceGrid as long as Balances is unchanged.
void TReportSum::ClearTrace()
{
    if (!TraceGrid)
        return;
    for (int row = 0; row < TraceGrid->RowCount; ++row) {
        for (int col = 1; col <= 9; ++col)
            TraceGrid->SetCells(col, row, "");
        TraceGrid->SetCells(13, row, "");
        TraceGrid->SetCells(14, row, "");
        TraceGrid->SetCells(15, row, "");
    }
    // Cutting the grid back to the account rows drops those traceMissing appended; one row remains
    // even with no accounts.
    const int n = Balances ? Balances->RecordCount() : 0;
    TraceGrid->RowCount = n > 0 ? n : 1;
}
