// Formula compiler: operator-precedence parsing straight into BIFF8 RPN
// tokens. Arguments are separated by ';'. Every operator is
// left-associative, "^" included.
#include "tvk_wawFormula.h"

#include "platform/core/Exceptions.h"
#include "tvk_wawExcel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Compiles a formula text into postfix token bytes in one pass from left to right. Operands go
// straight to the output, while operators, open brackets and function calls wait on stack_ until a
// later operator, a ';', a closing bracket or the end of the text writes them. A stacked call
// counts its own arguments, and MarkArg records that the current one has content. References that
// name a sheet are registered in refs_, which Compile leaves standing, so they gather over several
// formulas until Clear.
struct OpInfo {
    const char* text;
    int prec;
    std::uint8_t token;
};
// Rows: 0 "(", 1 ")", 2..8 comparisons and "&", 9.. arithmetic, 15/16 unary
// signs, 17 function call.
const OpInfo kOps[] = {
    {"(", 0, 0},     {")", 1, 0},     {">=", 2, 0x0C}, {"<=", 2, 0x0A}, {"<>", 2, 0x0E}, {"=", 2, 0x0B},
    {">", 2, 0x0D},  {"<", 2, 0x09},  {"&", 3, 0x08},  {"+", 4, 0x03},  {"-", 4, 0x04},  {"*", 5, 0x05},
    {"/", 5, 0x06},  {"^", 6, 0x07},  {"%", 7, 0x14},  {"+", 8, 0x12},  {"-", 8, 0x13},  {"", 9, 0x42},
};
// Row numbers of kOps: moving a row means changing these and the bounds 2 and 13 of the operator
// search in Compile.
constexpr int kOpen = 0, kPercent = 14, kUnaryPlus = 15, kUnaryMinus = 16, kFunc = 17;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return IsLetter(c) || c == '$' || c == '\'' || c == '['; }
bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || std::strchr("!$'.:@[]_", c) != nullptr; }
bool IsOpChar(char c) { return c != '\0' && std::strchr("&*+-/<=>^", c) != nullptr; }

void Add16(std::string& o, unsigned v)
{
    o.push_back(static_cast<char>(v & 0xFF));
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::string Upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// "$A$1", "B12": row and column word with relative flags; false when malformed.
bool ParseCell(const std::string& t, unsigned& row, unsigned& colWord)
{
    std::size_t i = 0;
    bool absCol = false, absRow = false;
    if (i < t.size() && t[i] == '$') { absCol = true; ++i; }
    std::size_t l0 = i;
    while (i < t.size() && t[i] >= 'A' && t[i] <= 'Z') ++i;
    std::size_t letters = i - l0;
    if (letters < 1 || letters > 2) return false;
    // Two letters count in base 26 with the first one from 1: "IV" gives 9 * 26 + 21 = 255, the
    // last column.
    unsigned col = letters == 1 ? unsigned(t[l0] - 'A') : unsigned(t[l0] - 'A' + 1) * 26 + unsigned(t[l0 + 1] - 'A');
    if (i < t.size() && t[i] == '$') { absRow = true; ++i; }
    std::size_t d0 = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    // At most five digits reach strtoul, so the number cannot overflow, and text left over after
    // them makes the cell malformed.
    if (i != t.size() || i == d0 || i - d0 > 5) return false;
    unsigned long n = std::strtoul(t.c_str() + d0, nullptr, 10);
    if (n < 1 || n > 65536 || col > 255) return false;
    row = static_cast<unsigned>(n - 1);
    // The flags mark what is relative, so they are set where the '$' is absent: "A1" gives 0xC000,
    // "$B12" gives row 11 and column word 0x8001.
    colWord = col | (absRow ? 0 : 0x8000) | (absCol ? 0 : 0x4000);
    return true;
}

} // namespace

// A sheet's position is written into tokens as its index, so entries are only appended and a known
// pair returns its old position. Names are compared exactly, case included; an empty workbook name
// gets an entry like any other.
int TwawExtRefs::Add(std::string_view workbook, std::string_view sheet)
{
    int wb = -1;
    for (std::size_t i = 0; i < Workbooks.size(); ++i)
        if (Workbooks[i].Name == workbook) wb = static_cast<int>(i);
    if (wb < 0) {
        Workbooks.push_back({std::string(workbook)});
        wb = static_cast<int>(Workbooks.size()) - 1;
    }
    for (std::size_t i = 0; i < Sheets.size(); ++i)
        if (Sheets[i].Workbook == wb && Sheets[i].Name == sheet) return static_cast<int>(i);
    Sheets.push_back({std::string(sheet), wb, 0});
    return static_cast<int>(Sheets.size()) - 1;
}

void TwawExcelFormulaCompiler::Clear()
{
    refs_.Clear();
    stack_.clear();
}

void TwawExcelFormulaCompiler::WriteOp(std::string& out, const OpEntry& e)
{
    // A call is four bytes: the token, the argument count and the function index, low byte first.
    // Any other operator is its single token. Open brackets never get here, since each loop that
    // writes stops at them or throws.
    if (e.op == kFunc) {
        out.push_back(static_cast<char>(0x42));
        out.push_back(static_cast<char>(e.argc & 0xFF));
        Add16(out, e.func);
    } else {
        out.push_back(static_cast<char>(kOps[e.op].token));
    }
}

void TwawExcelFormulaCompiler::PushOp(std::string& out, int op, std::uint16_t func)
{
    const int p = kOps[op].prec;
    if (p > 0) {
        // An equal precedence also writes the stacked operator, which makes operators
        // left-associative: in "A1-B1-C1" the second minus writes the first. In "1+2*3" the '*'
        // (5) leaves the '+' (4) waiting, giving 1 2 3 * +. An open bracket has 0 and so stops the
        // loop.
        while (!stack_.empty() && kOps[stack_.back().op].prec >= p) {
            WriteOp(out, stack_.back());
            stack_.pop_back();
        }
    }
    stack_.push_back({op, func, 0, false});
}

// Only the innermost open bracket counts: if a call stands directly below it, that call's current
// argument has content; if it is a grouping bracket, nothing is marked, as the argument was marked
// when that bracket opened.
void TwawExcelFormulaCompiler::MarkArg()
{
    for (std::size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].op == kOpen) {
            if (i > 0 && stack_[i - 1].op == kFunc) stack_[i - 1].argSeen = true;
            return;
        }
    }
}

void TwawExcelFormulaCompiler::CloseBracket(std::string& out)
{
    while (!stack_.empty() && stack_.back().op != kOpen) {
        WriteOp(out, stack_.back());
        stack_.pop_back();
    }
    if (stack_.empty()) throw Exception("Invalid brackets");
    stack_.pop_back();
    if (!stack_.empty() && stack_.back().op == kFunc) {
        OpEntry& f = stack_.back();
        // An empty last argument ("IF(A1;1;)") is a missing argument, as
        // an empty one before a ";" is; without its token the call would
        // take one operand more than the formula has.
        if (f.argc > 0 && !f.argSeen) out.push_back(static_cast<char>(0x16));
        // Each ';' has counted the argument before it, so the last one is added here: "SUM(A1)"
        // goes from 0 to 1, "IF(A1;1;)" from 2 to 3, and an empty pair of brackets stays at 0. The
        // call stays stacked until a later step writes it, after all its operands.
        if (f.argc > 0 || f.argSeen) ++f.argc;
    } else {
        out.push_back(static_cast<char>(0x15));
    }
}

// Accepts A1, A1:B2 and both with a sheet in front, as Sheet1!A1, 'My sheet'!A1 or
// [Book.xls]Sheet1!A1, where the bracketed workbook may also stand inside the quotes. The cells
// are parsed before refs_.Add, so a malformed one registers no sheet.
void TwawExcelFormulaCompiler::Reference(std::string& out, const std::string& text)
{
    std::string book, sheet, cells = text;
    bool threeD = false;
    if (!text.empty() && text[0] == '\'') {
        auto q = text.find('\'', 1);
        if (q == std::string::npos || q + 1 >= text.size() || text[q + 1] != '!')
            throw Exception("Invalid range reference [" + text + "]");
        sheet = text.substr(1, q - 1);
        cells = text.substr(q + 2);
        threeD = true;
    } else if (auto bang = text.rfind('!'); bang != std::string::npos) {
        sheet = text.substr(0, bang);
        cells = text.substr(bang + 1);
        threeD = true;
    }
    if (threeD) {
        if (!sheet.empty() && sheet[0] == '[') {
            auto e = sheet.find(']');
            if (e == std::string::npos) throw Exception("Invalid range reference [" + text + "]");
            book = sheet.substr(1, e - 1);
            sheet = sheet.substr(e + 1);
        }
        if (sheet.empty()) throw Exception("Invalid range reference [" + text + "]");
    }
    // Only the cell part is folded to capitals, which ParseCell requires; the sheet name keeps its
    // spelling.
    std::string up = Upper(cells);
    auto colon = up.find(':');
    unsigned r1, c1, r2, c2;
    if (colon == std::string::npos) {
        if (!ParseCell(up, r1, c1)) throw Exception("Invalid cell reference [" + text + "]");
        if (threeD) {
            int idx = refs_.Add(book, sheet);
            out.push_back(static_cast<char>(0x5A));
            Add16(out, static_cast<unsigned>(idx));
        } else {
            out.push_back(static_cast<char>(0x44));
        }
        Add16(out, r1);
        Add16(out, c1);
        return;
    }
    if (!ParseCell(up.substr(0, colon), r1, c1) || !ParseCell(up.substr(colon + 1), r2, c2))
        throw Exception("Invalid range reference [" + text + "]");
    if (threeD) {
        int idx = refs_.Add(book, sheet);
        out.push_back(static_cast<char>(0x3B));
        Add16(out, static_cast<unsigned>(idx));
    } else {
        out.push_back(static_cast<char>(0x25));
    }
    // An area holds both rows before both columns: A1:B2 ends in the words 0, 1, 0xC000, 0xC001.
    Add16(out, r1);
    Add16(out, r2);
    Add16(out, c1);
    Add16(out, c2);
}

std::string TwawExcelFormulaCompiler::Compile(std::string_view f)
{
    stack_.clear();
    std::string out;
    std::size_t i = 0;
    auto prevSignificant = [&](std::size_t at) -> char {
        while (at > 0) {
            char c = f[at - 1];
            if (static_cast<unsigned char>(c) > 32) return c;
            --at;
        }
        return '\0';
    };
    while (i < f.size()) {
        const char c = f[i];
        if (IsIdentStart(c)) {
            std::size_t s = i;
            if (c == '\'') {
                // a quoted sheet name may hold any character but a quote
                auto q = f.find('\'', i + 1);
                i = q == std::string_view::npos ? f.size() : q + 1;
            }
            while (i < f.size() && IsIdentChar(f[i])) ++i;
            std::string ident(f.substr(s, i - s));
            while (i < f.size() && f[i] == ' ') ++i;
            // Needed for calls as well as cells: in "SUM(ABS(A1))" the name ABS gives SUM's
            // argument its content.
            MarkArg();
            if (i < f.size() && f[i] == '(') {
                std::size_t n = 0;
                const rwawExcelFunctionInfo* tab = wawExcelFunctions(n);
                std::string up = Upper(ident);
                int found = -1;
                for (std::size_t k = 0; k < n; ++k)
                    if (up == tab[k].Name) { found = static_cast<int>(k); break; }
                if (found < 0) throw Exception("Unknown function [" + ident + "]");
                // i still stands at the '(', which the next turn stacks directly above this entry;
                // the argument logic relies on that pair.
                PushOp(out, kFunc, tab[found].Index);
            } else {
                Reference(out, ident);
            }
            continue;
        }
        if (c == ';') {
            int open = -1;
            for (std::size_t k = stack_.size(); k-- > 0;)
                if (stack_[k].op == kOpen) { open = static_cast<int>(k); break; }
            if (open <= 0 || stack_[static_cast<std::size_t>(open) - 1].op != kFunc)
                throw Exception("Parameter without function");
            // An empty argument needs a token as its operand: "IF(A1;;2)" gets one at the second
            // ';' and still counts three arguments.
            if (!stack_[static_cast<std::size_t>(open) - 1].argSeen) out.push_back(static_cast<char>(0x16));
            while (stack_.back().op != kOpen) {
                WriteOp(out, stack_.back());
                stack_.pop_back();
            }
            OpEntry& fn = stack_[stack_.size() - 2];
            fn.argSeen = false;
            ++fn.argc;
            ++i;
            continue;
        }
        // The percent sign follows its operand and is not in IsOpChar, so in "5%-1" the '-' after
        // it is read as binary.
        if (c == '%') {
            PushOp(out, kPercent);
            ++i;
            continue;
        }
        if (IsOpChar(c)) {
            std::size_t s = i;
            while (i < f.size() && IsOpChar(f[i])) ++i;
            std::string run(f.substr(s, i - s));
            auto binary = [&](const std::string& t) {
                // Rows 2 to 13 are the binary operators; the search ends before the unary signs,
                // whose texts '+' and '-' are the same.
                for (int k = 2; k <= 13; ++k)
                    if (t == kOps[k].text) { PushOp(out, k); return; }
                throw Exception("Unknown operator [" + t + "]");
            };
            auto isSign = [](char ch) { return ch == '+' || ch == '-'; };
            // A sign stands before its operand: it is stacked without
            // writing anything stacked before it ("--5" is 5, minus, minus).
            auto sign = [&](char ch) { stack_.push_back({ch == '+' ? kUnaryPlus : kUnaryMinus, 0, 0, false}); };
            // Signs are unary at the start, after "(" or ";", and after an
            // operator set apart by blanks ("1 - -2", "A1* -1", "--A1"):
            // taken as operators they would leave the tokens an operand
            // short, and a spreadsheet shows an error for the cell.
            const char p = prevSignificant(s);
            const bool operandExpected = p == '\0' || p == '(' || p == ';' || IsOpChar(p);
            if (operandExpected && std::all_of(run.begin(), run.end(), isSign)) {
                for (char ch : run) sign(ch);
            } else {
                // A binary operator, then the signs of the operand after it
                // ("*-", ">=-", "*--").
                std::size_t e = run.size();
                while (e > 1 && isSign(run[e - 1])) --e;
                // ">=-" splits into ">=" and a sign, "--" after an operand into a minus and a
                // sign; the first character is never taken off.
                binary(run.substr(0, e));
                for (std::size_t k = e; k < run.size(); ++k) sign(run[k]);
            }
            continue;
        }
        if (c == '(') {
            // a bracket that opens an argument counts as that argument
            if (stack_.empty() || stack_.back().op != kFunc) MarkArg();
            PushOp(out, kOpen);
            ++i;
            continue;
        }
        if (c == ')') {
            CloseBracket(out);
            ++i;
            continue;
        }
        if (c == '"') {
            auto e = f.find('"', i + 1);
            if (e == std::string_view::npos) throw Exception("Invalid string");
            std::string chars;
            std::size_t n = sheetex::Internal::AppendUtf16(chars, f.substr(i + 1, e - i - 1));
            if (n > 255) throw Exception("Invalid string");
            out.push_back(static_cast<char>(0x17));
            out.push_back(static_cast<char>(n));
            out.push_back(1);
            out += chars;
            MarkArg();
            i = e + 1;
            continue;
        }
        if (IsDigit(c) || c == '.') {
            std::size_t s = i;
            while (i < f.size() && (IsDigit(f[i]) || f[i] == '.')) ++i;
            std::string num(f.substr(s, i - s));
            // Whole numbers up to 65534 take the short token with two bytes; 65535, 70000 or 1.5
            // go as an eight-byte double. The limit of five digits keeps strtoul in range.
            bool allDigits = num.find('.') == std::string::npos && num.size() <= 5;
            unsigned long iv = allDigits ? std::strtoul(num.c_str(), nullptr, 10) : 65535;
            if (allDigits && iv < 65535) {
                out.push_back(static_cast<char>(0x1E));
                Add16(out, static_cast<unsigned>(iv));
            } else {
                char* end = nullptr;
                double d = std::strtod(num.c_str(), &end);
                if (!end || *end != '\0' || num == ".") throw Exception("Invalid number [" + num + "]");
                out.push_back(static_cast<char>(0x1F));
                char b[8];
                std::memcpy(b, &d, 8);
                out.append(b, 8);
            }
            MarkArg();
            continue;
        }
        if (static_cast<unsigned char>(c) < 33) {
            ++i;
            continue;
        }
        throw Exception("Invalid symbol [" + std::string(1, c) + "]");
    }
    // What is still stacked is written from the top down, the latest operator first; a bracket
    // found here was never closed.
    while (!stack_.empty()) {
        if (stack_.back().op == kOpen) throw Exception("Invalid brackets");
        WriteOp(out, stack_.back());
        stack_.pop_back();
    }
    return out;
}
