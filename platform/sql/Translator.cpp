// The T-SQL translator. A text is cut into tokens (string literals, bracketed
// names, numbers, words, operators; comments dropped), the tokens are split
// into statements at statement keywords where the text has no separators,
// and each statement is written out again for SQLite with the rewrites the
// original dialect needs:
//   [name] -> "name"             @@identity -> karst_identity()
//   TOP n -> LIMIT n             INSERT t -> INSERT INTO t
//   DELETE t -> DELETE FROM t    ISNULL( -> ifnull(
//   GETDATE() -> karst_getdate() CONVERT(type(n[,s]), x, style) -> karst_convert('TYPE', n, s, x, style)
//   DATEDIFF/DATEADD(part, ...)  -> karst_datediff/karst_dateadd('PART', ...)
//   LEN, CHARINDEX, LEFT, RIGHT  -> karst_len, karst_charindex, karst_left, karst_right
//   SUBSTRING -> substr          a + b -> a || b when the operands are texts
//   text column = 00001          -> karst_tonum(column) = 00001 (compared as numbers)
//   'literal' next to a comparison gets COLLATE CHS, so that literal
//   comparisons follow the database collation as well.
// EXEC statements become procedure calls. ATTACH, DETACH, PRAGMA, VACUUM,
// extension loading and transaction control are refused: transactions belong
// to the session, files and settings to the server.
#include "platform/sql/Translator.h"
#include "platform/core/Format.h"
#include "platform/core/MemoryBudget.h"
#include "platform/sql/Internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace karst::sql {

using Internal::equalsNoCase;
using Internal::toUpper;

// ---------------------------------------------------------------------------
// SchemaInfo

void SchemaInfo::addColumn(std::string_view table, std::string_view column, ValueKind kind)
{
    std::string c = toUpper(column);
    tables_[toUpper(table)][c] = kind;
    auto it = anyTable_.find(c);
    if (it == anyTable_.end())
        anyTable_.emplace(c, kind);
    else if (it->second != kind)
        it->second = ValueKind::Unknown;
}

ValueKind SchemaInfo::columnKind(std::string_view table, std::string_view column) const
{
    auto t = tables_.find(toUpper(table));
    if (t == tables_.end())
        return ValueKind::Unknown;
    auto c = t->second.find(toUpper(column));
    return c == t->second.end() ? ValueKind::Unknown : c->second;
}

ValueKind SchemaInfo::columnKind(const std::vector<std::string>& tables, std::string_view column) const
{
    std::string c = toUpper(column);
    for (const auto& table : tables) {
        auto t = tables_.find(table);
        if (t == tables_.end())
            continue;
        auto it = t->second.find(c);
        if (it != t->second.end())
            return it->second;
    }
    auto it = anyTable_.find(c);
    return it == anyTable_.end() ? ValueKind::Unknown : it->second;
}

bool SchemaInfo::hasTable(std::string_view table) const
{
    return tables_.count(toUpper(table)) != 0;
}

void SchemaInfo::clear()
{
    tables_.clear();
    anyTable_.clear();
}

ValueKind SchemaInfo::kindFromDecl(std::string_view decl)
{
    if (Internal::trimBlanks(decl).empty())
        return ValueKind::Unknown;
    switch (DataTypeFromDecl(decl)) {
    case DataType::String:
    case DataType::Memo: return ValueKind::Text;
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime: return ValueKind::Date;
    case DataType::Blob: return ValueKind::Unknown;
    default: return ValueKind::Number;
    }
}

// ---------------------------------------------------------------------------
// Tokens

namespace {

enum class T : std::uint8_t { Word, Var, Number, String, QId, Op, LP, RP, Comma, Semi, Dot, Param };

enum class Kw : std::uint8_t {
    None, Select, Insert, Update, Delete, Exec, Execute, Create, Drop, Alter, With, Truncate,
    Begin, Commit, Rollback, Save, Savepoint, Release, End, Attach, Detach, Pragma, Vacuum, Use,
    Into, From, Values, Union, All, Except, Intersect, As, On, For, Of, Before, After, Instead,
    Trigger, Temp, Temporary, Case, When, Then, Else, Top, Distinct, Percent, Null, And, Or, Not,
    In, Like, Is, Between, Where, Join, Left, Right, Inner, Outer, Cross, Full, Set, Order, Group,
    By, Having, Limit, Output, Out, Default, Isnull, Getdate, Convert, Cast, Datediff, Dateadd,
    Len, Charindex, Substring, LoadExtension, Collate, Escape, Exists, Asc, Desc, Identity,
    ScopeIdentity, Rowcount, Table, View, Index, Glob, Regexp, Match, Using, Natural, Returning,
};

struct KwEntry {
    const char* text;
    Kw kw;
    bool reserved;   // cannot be a table alias
};

constexpr KwEntry kKeywords[] = {
    {"SELECT", Kw::Select, true}, {"INSERT", Kw::Insert, true}, {"UPDATE", Kw::Update, true},
    {"DELETE", Kw::Delete, true}, {"EXEC", Kw::Exec, true}, {"EXECUTE", Kw::Execute, true},
    {"CREATE", Kw::Create, true}, {"DROP", Kw::Drop, true}, {"ALTER", Kw::Alter, true},
    {"WITH", Kw::With, true}, {"TRUNCATE", Kw::Truncate, true}, {"BEGIN", Kw::Begin, true},
    {"COMMIT", Kw::Commit, true}, {"ROLLBACK", Kw::Rollback, true}, {"SAVE", Kw::Save, true},
    {"SAVEPOINT", Kw::Savepoint, true}, {"RELEASE", Kw::Release, true}, {"END", Kw::End, true},
    {"ATTACH", Kw::Attach, true}, {"DETACH", Kw::Detach, true}, {"PRAGMA", Kw::Pragma, true},
    {"VACUUM", Kw::Vacuum, true}, {"USE", Kw::Use, true}, {"INTO", Kw::Into, true},
    {"FROM", Kw::From, true}, {"VALUES", Kw::Values, true}, {"UNION", Kw::Union, true},
    {"ALL", Kw::All, true}, {"EXCEPT", Kw::Except, true}, {"INTERSECT", Kw::Intersect, true},
    {"AS", Kw::As, true}, {"ON", Kw::On, true}, {"FOR", Kw::For, true}, {"OF", Kw::Of, true},
    {"BEFORE", Kw::Before, true}, {"AFTER", Kw::After, true}, {"INSTEAD", Kw::Instead, true},
    {"TRIGGER", Kw::Trigger, true}, {"TEMP", Kw::Temp, true}, {"TEMPORARY", Kw::Temporary, true},
    {"CASE", Kw::Case, true}, {"WHEN", Kw::When, true}, {"THEN", Kw::Then, true},
    {"ELSE", Kw::Else, true}, {"TOP", Kw::Top, true}, {"DISTINCT", Kw::Distinct, true},
    {"PERCENT", Kw::Percent, false}, {"NULL", Kw::Null, true}, {"AND", Kw::And, true},
    {"OR", Kw::Or, true}, {"NOT", Kw::Not, true}, {"IN", Kw::In, true}, {"LIKE", Kw::Like, true},
    {"IS", Kw::Is, true}, {"BETWEEN", Kw::Between, true}, {"WHERE", Kw::Where, true},
    {"JOIN", Kw::Join, true}, {"LEFT", Kw::Left, true}, {"RIGHT", Kw::Right, true},
    {"INNER", Kw::Inner, true}, {"OUTER", Kw::Outer, true}, {"CROSS", Kw::Cross, true},
    {"FULL", Kw::Full, true}, {"SET", Kw::Set, true}, {"ORDER", Kw::Order, true},
    {"GROUP", Kw::Group, true}, {"BY", Kw::By, true}, {"HAVING", Kw::Having, true},
    {"LIMIT", Kw::Limit, true}, {"OUTPUT", Kw::Output, false}, {"OUT", Kw::Out, false},
    {"DEFAULT", Kw::Default, true}, {"ISNULL", Kw::Isnull, false}, {"GETDATE", Kw::Getdate, false},
    {"CONVERT", Kw::Convert, false}, {"CAST", Kw::Cast, false}, {"DATEDIFF", Kw::Datediff, false},
    {"DATEADD", Kw::Dateadd, false}, {"LEN", Kw::Len, false}, {"CHARINDEX", Kw::Charindex, false},
    {"SUBSTRING", Kw::Substring, false}, {"LOAD_EXTENSION", Kw::LoadExtension, false},
    {"COLLATE", Kw::Collate, true}, {"ESCAPE", Kw::Escape, true}, {"EXISTS", Kw::Exists, true},
    {"ASC", Kw::Asc, true}, {"DESC", Kw::Desc, true}, {"SCOPE_IDENTITY", Kw::ScopeIdentity, false},
    {"TABLE", Kw::Table, true}, {"VIEW", Kw::View, true}, {"INDEX", Kw::Index, true},
    {"GLOB", Kw::Glob, true}, {"REGEXP", Kw::Regexp, true}, {"MATCH", Kw::Match, true},
    {"USING", Kw::Using, true}, {"NATURAL", Kw::Natural, true}, {"RETURNING", Kw::Returning, true},
};

struct KwTable {
    // Open addressing over upper-cased words of at most 15 characters.
    static constexpr std::size_t kSize = 512;
    std::array<const KwEntry*, kSize> slots{};
    static std::size_t hash(std::string_view upper)
    {
        std::size_t h = 1469598103934665603ull;
        for (char c : upper)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }
    KwTable()
    {
        for (const auto& e : kKeywords) {
            std::size_t i = hash(e.text) % kSize;
            while (slots[i])
                i = (i + 1) % kSize;
            slots[i] = &e;
        }
    }
    const KwEntry* find(std::string_view word) const
    {
        if (word.size() > 15)
            return nullptr;
        char buf[16];
        for (std::size_t k = 0; k < word.size(); ++k)
            buf[k] = Internal::upper(word[k]);
        std::string_view u(buf, word.size());
        std::size_t i = hash(u) % kSize;
        while (slots[i]) {
            if (u == slots[i]->text)
                return slots[i];
            i = (i + 1) % kSize;
        }
        return nullptr;
    }
};

const KwTable& keywords()
{
    static const KwTable t;
    return t;
}

struct Tok {
    T t;
    Kw kw = Kw::None;
    bool reserved = false;
    bool space = false;          // white space or a comment before it
    std::string_view text;       // String: with its quotes (N prefix dropped); QId: with its brackets
};

bool isWordy(T t)
{
    return t == T::Word || t == T::Var || t == T::Number || t == T::String || t == T::QId || t == T::Param;
}

bool isIdentChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c >= 0x80;
}

[[noreturn]] void syntaxError(const std::string& message)
{
    throw SqlError(message);
}

// Up to `n` bytes of the text for a message, never ending inside a character.
std::string excerpt(std::string_view s, std::size_t n)
{
    if (s.size() <= n)
        return std::string(s);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return std::string(s.substr(0, n));
}

// Parentheses and CASE nest at most this deep; deeper texts are refused
// before the writer recurses into them.
constexpr int kMaxNesting = 200;

// What a token costs in memory until its statement is prepared: the token,
// the translator's own tables of it and its written text, and the
// database's parse of it (a term of a list of a few bytes, such as ",1",
// takes a hundred bytes and more there). Taken from the call's memory
// as the tokens are cut, so that a text of millions of short terms is
// refused as the server being busy instead of taking gigabytes.
constexpr std::size_t kTokenCost = 256;
constexpr std::size_t kTokensPerTake = 64 * 1024;

void tokenize(std::string_view s, std::vector<Tok>& out)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    bool space = false;
    auto push = [&](T t, std::size_t from, std::size_t to) {
        if (out.size() % kTokensPerTake == 0 && out.size() > 0)
            karst::TakeCallMemory(kTokensPerTake * kTokenCost);
        Tok tok;
        tok.t = t;
        tok.space = space;
        tok.text = s.substr(from, to - from);
        if (t == T::Word) {
            if (const KwEntry* e = keywords().find(tok.text)) {
                tok.kw = e->kw;
                tok.reserved = e->reserved;
            }
        }
        out.push_back(tok);
        space = false;
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            space = true;
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            std::size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos)
                syntaxError("Missing end comment mark '*/'.");
            i = e + 2;
            space = true;
            continue;
        }
        bool national = (c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'';
        if (c == '\'' || national) {
            std::size_t start = national ? i + 1 : i;
            std::size_t k = start + 1;
            for (;;) {
                if (k >= n)
                    syntaxError("Unclosed quotation mark before the character string '" +
                                excerpt(s.substr(start + 1), 40) + "'.");
                if (s[k] == '\'') {
                    if (k + 1 < n && s[k + 1] == '\'') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            push(T::String, start, k + 1);
            i = k + 1;
            continue;
        }
        if (c == '[') {
            std::size_t k = i + 1;
            for (;;) {
                if (k >= n)
                    syntaxError("Unclosed quotation mark before the name '" + excerpt(s.substr(i + 1), 40) + "'.");
                if (s[k] == ']') {
                    if (k + 1 < n && s[k + 1] == ']') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            push(T::QId, i, k + 1);
            i = k + 1;
            continue;
        }
        if (c == '"' || c == '`') {
            std::size_t k = s.find(static_cast<char>(c), i + 1);
            while (k != std::string_view::npos && k + 1 < n && s[k + 1] == static_cast<char>(c))
                k = s.find(static_cast<char>(c), k + 2);
            if (k == std::string_view::npos)
                syntaxError("Unclosed quotation mark before the name '" + excerpt(s.substr(i + 1), 40) + "'.");
            push(T::QId, i, k + 1);
            i = k + 1;
            continue;
        }
        if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < n && s[i + 1] >= '0' && s[i + 1] <= '9')) {
            std::size_t k = i;
            if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                k = i + 2;
                while (k < n && std::isxdigit(static_cast<unsigned char>(s[k])))
                    ++k;
            } else {
                while (k < n && s[k] >= '0' && s[k] <= '9')
                    ++k;
                if (k < n && s[k] == '.') {
                    ++k;
                    while (k < n && s[k] >= '0' && s[k] <= '9')
                        ++k;
                }
                if (k < n && (s[k] == 'e' || s[k] == 'E')) {
                    std::size_t e = k + 1;
                    if (e < n && (s[e] == '+' || s[e] == '-'))
                        ++e;
                    if (e < n && s[e] >= '0' && s[e] <= '9') {
                        k = e;
                        while (k < n && s[k] >= '0' && s[k] <= '9')
                            ++k;
                    }
                }
            }
            push(T::Number, i, k);
            i = k;
            continue;
        }
        if (c == '@') {
            std::size_t k = i + 1;
            if (k < n && s[k] == '@')
                ++k;
            while (k < n && isIdentChar(static_cast<unsigned char>(s[k])))
                ++k;
            push(T::Var, i, k);
            i = k;
            continue;
        }
        if (isIdentChar(c)) {
            std::size_t k = i + 1;
            while (k < n && isIdentChar(static_cast<unsigned char>(s[k])))
                ++k;
            push(T::Word, i, k);
            i = k;
            continue;
        }
        switch (c) {
        case '(': push(T::LP, i, i + 1); ++i; continue;
        case ')': push(T::RP, i, i + 1); ++i; continue;
        case ',': push(T::Comma, i, i + 1); ++i; continue;
        case ';': push(T::Semi, i, i + 1); ++i; continue;
        case '.': push(T::Dot, i, i + 1); ++i; continue;
        case ':':
            // ":name", a named marker of the report store's texts
            if (i + 1 < n && isIdentChar(static_cast<unsigned char>(s[i + 1])) && s[i + 1] != '#') {
                std::size_t k = i + 1;
                while (k < n && isIdentChar(static_cast<unsigned char>(s[k])))
                    ++k;
                push(T::Param, i, k);
                i = k;
                continue;
            }
            break;
        case '?': {
            std::size_t k = i + 1;
            while (k < n && s[k] >= '0' && s[k] <= '9')
                ++k;
            push(T::Param, i, k);
            i = k;
            continue;
        }
        default: break;
        }
        // Operators, longest first.
        static constexpr std::string_view two[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||", "==", "<<", ">>"};
        bool done = false;
        for (auto op : two) {
            if (s.substr(i, 2) == op) {
                push(T::Op, i, i + 2);
                i += 2;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (std::strchr("=<>+-*/%&|^~!", c)) {
            push(T::Op, i, i + 1);
            ++i;
            continue;
        }
        syntaxError("Incorrect syntax near '" + std::string(s.substr(i, 1)) + "'.");
    }
}

bool isComparison(const Tok& t)
{
    if (t.t != T::Op)
        return false;
    auto x = t.text;
    return x == "=" || x == "<>" || x == "!=" || x == "<" || x == ">" || x == "<=" || x == ">=" ||
           x == "==" || x == "!<" || x == "!>";
}

bool isStatementStart(Kw k)
{
    switch (k) {
    case Kw::Select: case Kw::Insert: case Kw::Update: case Kw::Delete: case Kw::Exec:
    case Kw::Execute: case Kw::Create: case Kw::Drop: case Kw::Alter: case Kw::With:
    case Kw::Truncate: case Kw::Begin: case Kw::Commit: case Kw::Rollback: case Kw::Save:
    case Kw::Savepoint: case Kw::Release: case Kw::Attach: case Kw::Detach: case Kw::Pragma:
    case Kw::Vacuum: case Kw::Use:
        return true;
    default:
        return false;
    }
}

struct Range {
    std::size_t begin, end;
};

// Splits the tokens into statements: at ';' and where a statement keyword
// starts a new statement at the outer level.
std::vector<Range> splitStatements(const std::vector<Tok>& toks)
{
    std::vector<Range> out;
    std::size_t start = 0;
    int depth = 0, caseDepth = 0, blockDepth = 0;
    Kw first = Kw::None;
    bool valuesSeen = false, trigger = false, triggerBody = false, withMain = false, insertSelect = false;
    auto finish = [&](std::size_t at) {
        if (at > start)
            out.push_back({start, at});
        start = at;
        first = Kw::None;
        valuesSeen = trigger = triggerBody = withMain = insertSelect = false;
        caseDepth = blockDepth = 0;
    };
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Tok& t = toks[i];
        if (t.t == T::LP) {
            ++depth;
            continue;
        }
        if (t.t == T::RP) {
            if (--depth < 0)
                syntaxError("Incorrect syntax near ')'.");
            continue;
        }
        if (t.t == T::Semi) {
            if (blockDepth > 0)
                continue;
            // "EXEC name;1": the group number belongs to the name.
            if ((first == Kw::Exec || first == Kw::Execute) && i + 1 < toks.size() &&
                toks[i + 1].t == T::Number && i > start &&
                (toks[i - 1].t == T::Word || toks[i - 1].t == T::QId))
                continue;
            finish(i);
            start = i + 1;
            depth = 0;
            continue;
        }
        if (t.t != T::Word)
            continue;
        if (i == start) {
            first = t.kw;
            continue;
        }
        switch (t.kw) {
        case Kw::Case: ++caseDepth; continue;
        case Kw::End:
            if (caseDepth > 0)
                --caseDepth;
            else if (blockDepth > 0 && --blockDepth == 0)
                triggerBody = true;
            continue;
        case Kw::Trigger:
            if (first == Kw::Create && i <= start + 3)
                trigger = true;
            continue;
        case Kw::Values:
            if (depth == 0)
                valuesSeen = true;
            continue;
        default: break;
        }
        if (t.kw == Kw::Begin && trigger) {
            ++blockDepth;
            continue;
        }
        if (!isStatementStart(t.kw) || depth != 0 || caseDepth != 0 || blockDepth != 0)
            continue;
        if (trigger && !triggerBody)
            continue;
        const Tok& prev = toks[i - 1];
        if (prev.t == T::Word) {
            switch (prev.kw) {
            case Kw::As: case Kw::Union: case Kw::All: case Kw::Except: case Kw::Intersect:
            case Kw::On: case Kw::For: case Kw::Of: case Kw::Before: case Kw::After: case Kw::Instead:
            case Kw::Distinct:
                continue;
            default: break;
            }
        }
        // INSERT ... SELECT: the first SELECT belongs to the INSERT; a later
        // one (not after UNION and the like) starts a statement.
        if (t.kw == Kw::Select && first == Kw::Insert && !valuesSeen && !insertSelect) {
            insertSelect = true;
            continue;
        }
        if (first == Kw::Alter && t.kw == Kw::Drop)   // ALTER TABLE t DROP COLUMN c
            continue;
        if (first == Kw::With && !withMain &&
            (t.kw == Kw::Select || t.kw == Kw::Insert || t.kw == Kw::Update || t.kw == Kw::Delete)) {
            withMain = true;
            continue;
        }
        finish(i);
        first = t.kw;
    }
    finish(toks.size());
    return out;
}

std::string unquoteString(std::string_view lit)
{
    // 'it''s' -> it's
    std::string r;
    r.reserve(lit.size());
    for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
        r += lit[i];
        if (lit[i] == '\'' && i + 2 < lit.size() && lit[i + 1] == '\'')
            ++i;
    }
    return r;
}

std::string bracketToDouble(std::string_view q)
{
    // [a]]b] -> "a]b" with inner '"' doubled; "x" and `x` stay as they are for "x".
    std::string inner;
    char open = q.front();
    std::string_view body = q.substr(1, q.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (open == '[' && c == ']' && i + 1 < body.size() && body[i + 1] == ']')
            ++i;
        if (open == '"' && c == '"' && i + 1 < body.size() && body[i + 1] == '"')
            ++i;
        if (open == '`' && c == '`' && i + 1 < body.size() && body[i + 1] == '`')
            ++i;
        if (c == '"')
            inner += '"';
        inner += c;
    }
    return "\"" + inner + "\"";
}

std::string nameOf(const Tok& t)
{
    if (t.t == T::QId) {
        // [a]]b] and "a""b": the name between the quotes, doubled closers made single
        const char close = t.text.front() == '[' ? ']' : t.text.front();
        std::string_view body = t.text.substr(1, t.text.size() - 2);
        std::string name;
        for (std::size_t i = 0; i < body.size(); ++i) {
            name += body[i];
            if (body[i] == close && i + 1 < body.size() && body[i + 1] == close)
                ++i;
        }
        return name;
    }
    return std::string(t.text);
}

// Translation of one statement.
class StatementWriter {
public:
    StatementWriter(const std::vector<Tok>& toks, Range r, const SchemaInfo& schema)
        : toks_(toks), r_(r), schema_(schema)
    {
        match_.assign(r.end - r.begin, 0);
        std::vector<std::size_t> stack;
        int cases = 0;
        for (std::size_t i = r.begin; i < r.end; ++i) {
            if (toks[i].kw == Kw::Case)
                ++cases;
            else if (toks[i].kw == Kw::End && cases > 0)
                --cases;
            if (static_cast<int>(stack.size()) + cases > kMaxNesting)
                syntaxError("The statement is nested too deeply.");
            if (toks[i].t == T::LP)
                stack.push_back(i);
            else if (toks[i].t == T::RP) {
                if (stack.empty())
                    syntaxError("Incorrect syntax near ')'.");
                match_[stack.back() - r.begin] = i;
                stack.pop_back();
            }
        }
        if (!stack.empty())
            syntaxError("Incorrect syntax near '" + std::string(toks[stack.back()].text) +
                        "': a parenthesis is not closed.");
        collectTables();
    }

    TranslatedStatement run()
    {
        TranslatedStatement st;
        const Tok& head = toks_[r_.begin];
        switch (head.kw) {
        case Kw::Attach: case Kw::Detach: case Kw::Pragma: case Kw::Vacuum:
            throw SqlError("The statement " + toUpper(head.text) +
                           " is not allowed: the server manages database files and settings itself.");
        case Kw::Begin: case Kw::Commit: case Kw::Rollback: case Kw::Save: case Kw::Savepoint:
        case Kw::Release: case Kw::End:
            throw SqlError("The statement " + toUpper(head.text) +
                           " is not allowed in a SQL text: transactions are managed by the server.");
        case Kw::Use:
            throw SqlError("The statement USE is not allowed in a SQL text: the database is chosen with ChangeDB.");
        case Kw::Exec: case Kw::Execute:
            parseExec(st);
            return st;
        case Kw::Select: case Kw::With: st.kind = StatementKind::Select; break;
        case Kw::Insert: st.kind = StatementKind::Insert; break;
        case Kw::Update: st.kind = StatementKind::Update; break;
        case Kw::Delete: st.kind = StatementKind::Delete; break;
        default: st.kind = StatementKind::Other; break;
        }
        for (std::size_t i = r_.begin; i < r_.end; ++i)
            if (toks_[i].kw == Kw::LoadExtension)
                throw SqlError("Loading extensions is not allowed.");
        out_.reserve(128);
        writeRange(r_.begin, r_.end, true);
        st.sql = std::move(out_);
        return st;
    }

private:
    const std::vector<Tok>& toks_;
    Range r_;
    const SchemaInfo& schema_;
    std::vector<std::size_t> match_;
    std::vector<std::string> tables_;                          // upper case
    std::vector<std::pair<std::string, std::string>> aliases_; // upper alias -> upper table
    std::string out_;
    bool lastWordy_ = false;

    std::size_t closeOf(std::size_t lp) const { return match_[lp - r_.begin]; }

    void collectTables()
    {
        for (std::size_t i = r_.begin; i < r_.end; ++i) {
            const Tok& t = toks_[i];
            if (t.t != T::Word && t.t != T::QId)
                continue;
            if (t.t == T::Word && t.reserved)
                continue;
            if (i > r_.begin && toks_[i - 1].t == T::Dot)
                continue;
            std::string name = nameOf(t);
            if (!schema_.hasTable(name))
                continue;
            std::string up = toUpper(name);
            if (std::find(tables_.begin(), tables_.end(), up) == tables_.end())
                tables_.push_back(up);
            std::size_t k = i + 1;
            if (k < r_.end && toks_[k].kw == Kw::As)
                ++k;
            if (k < r_.end && (toks_[k].t == T::Word || toks_[k].t == T::QId) &&
                !(toks_[k].t == T::Word && toks_[k].reserved) &&
                !(k + 1 < r_.end && toks_[k + 1].t == T::LP))
                aliases_.emplace_back(toUpper(nameOf(toks_[k])), up);
        }
    }

    // --- output --------------------------------------------------------------
    void emit(std::string_view text, bool wordy, bool space)
    {
        if (!out_.empty() && (space || (wordy && lastWordy_)))
            out_ += ' ';
        out_ += text;
        lastWordy_ = wordy;
    }
    void emitTok(const Tok& t)
    {
        switch (t.t) {
        case T::QId:
            emit(t.text.front() == '"' ? std::string(t.text) : bracketToDouble(t.text), true, t.space);
            return;
        case T::Op:
            if (t.text == "!<")
                emit(">=", false, t.space);
            else if (t.text == "!>")
                emit("<=", false, t.space);
            else
                emit(t.text, false, t.space);
            return;
        default:
            emit(t.text, isWordy(t.t), t.space);
        }
    }

    // --- typing --------------------------------------------------------------
    ValueKind columnKind(std::size_t i, std::size_t end, std::size_t* next) const
    {
        // name or qualifier.name (or db.owner.table.name: the last two count)
        std::size_t k = i;
        std::string qual, col = nameOf(toks_[k]);
        ++k;
        while (k + 1 < end && toks_[k].t == T::Dot &&
               (toks_[k + 1].t == T::Word || toks_[k + 1].t == T::QId)) {
            qual = col;
            col = nameOf(toks_[k + 1]);
            k += 2;
        }
        if (next)
            *next = k;
        if (!qual.empty()) {
            std::string uq = toUpper(qual);
            for (const auto& [alias, table] : aliases_)
                if (alias == uq)
                    return schema_.columnKind(table, col);
            return schema_.columnKind(qual, col);
        }
        return schema_.columnKind(tables_, col);
    }

    static ValueKind functionKind(Kw kw, std::string_view name)
    {
        switch (kw) {
        case Kw::Len: case Kw::Charindex: case Kw::Datediff: return ValueKind::Number;
        case Kw::Getdate: case Kw::Dateadd: return ValueKind::Date;
        case Kw::Left: case Kw::Right: case Kw::Substring: return ValueKind::Text;
        default: break;
        }
        static constexpr const char* text[] = {"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "REPLACE", "STR",
                                               "CHAR", "NCHAR", "SPACE", "REPLICATE", "REVERSE", "STUFF",
                                               "SUBSTR"};
        static constexpr const char* num[] = {"COUNT", "SUM", "AVG", "ABS", "ROUND", "FLOOR", "CEILING",
                                              "DATALENGTH", "DATEPART", "YEAR", "MONTH", "DAY", "PATINDEX",
                                              "ASCII", "UNICODE", "SIGN", "POWER", "SQRT"};
        for (const char* f : text)
            if (equalsNoCase(name, f))
                return ValueKind::Text;
        for (const char* f : num)
            if (equalsNoCase(name, f))
                return ValueKind::Number;
        return ValueKind::Unknown;
    }

    // The kind of the operand starting at i; *next is set past it.
    ValueKind kindAt(std::size_t i, std::size_t end, std::size_t* next) const
    {
        std::size_t dummy;
        if (!next)
            next = &dummy;
        *next = i + 1;
        if (i >= end)
            return ValueKind::Unknown;
        const Tok& t = toks_[i];
        switch (t.t) {
        case T::String: return ValueKind::Text;
        case T::Number: return ValueKind::Number;
        case T::Op:
            if ((t.text == "-" || t.text == "+") && i + 1 < end && toks_[i + 1].t == T::Number) {
                *next = i + 2;
                return ValueKind::Number;
            }
            return ValueKind::Unknown;
        case T::Var:
            return equalsNoCase(t.text, "@@identity") ? ValueKind::Number : ValueKind::Unknown;
        case T::LP: {
            std::size_t close = closeOf(i);
            *next = close + 1;
            return groupKind(i + 1, close);
        }
        case T::Word:
        case T::QId: {
            if (t.t == T::Word && t.kw == Kw::Case) {
                std::size_t k = i + 1;
                int d = 0;
                ValueKind kind = ValueKind::Unknown;
                bool found = false;
                for (; k < end; ++k) {
                    if (toks_[k].kw == Kw::Case)
                        ++d;
                    else if (toks_[k].kw == Kw::End) {
                        if (d == 0)
                            break;
                        --d;
                    } else if (!found && d == 0 && toks_[k].kw == Kw::Then) {
                        kind = kindAt(k + 1, end, nullptr);
                        found = true;
                    }
                }
                *next = k < end ? k + 1 : end;
                return kind;
            }
            if (t.t == T::Word && i + 1 < end && toks_[i + 1].t == T::LP) {
                std::size_t close = closeOf(i + 1);
                *next = close + 1;
                return callKind(i, close);
            }
            if (t.t == T::Word && t.reserved)
                return ValueKind::Unknown;
            return columnKind(i, end, next);
        }
        default:
            return ValueKind::Unknown;
        }
    }

    ValueKind callKind(std::size_t name, std::size_t close) const
    {
        const Tok& t = toks_[name];
        if (t.kw == Kw::Isnull || equalsNoCase(t.text, "COALESCE") || equalsNoCase(t.text, "IFNULL") ||
            equalsNoCase(t.text, "MAX") || equalsNoCase(t.text, "MIN") || equalsNoCase(t.text, "NULLIF"))
            return kindAt(name + 2, close, nullptr);
        if (t.kw == Kw::Convert && name + 2 < close)
            return SchemaInfo::kindFromDecl(toks_[name + 2].text);
        if (t.kw == Kw::Cast) {
            for (std::size_t k = name + 2; k < close; ++k)
                if (toks_[k].kw == Kw::As && k + 1 < close)
                    return SchemaInfo::kindFromDecl(toks_[k + 1].text);
            return ValueKind::Unknown;
        }
        return functionKind(t.kw, t.text);
    }

    ValueKind groupKind(std::size_t b, std::size_t e) const
    {
        if (b >= e)
            return ValueKind::Unknown;
        std::size_t k = b;
        if (toks_[k].kw == Kw::Select) {
            ++k;
            if (k < e && (toks_[k].kw == Kw::Distinct || toks_[k].kw == Kw::All))
                ++k;
            if (k < e && toks_[k].kw == Kw::Top) {
                ++k;
                if (k < e && toks_[k].t == T::LP)
                    k = closeOf(k) + 1;
                else
                    ++k;
            }
        }
        std::size_t next = k;
        ValueKind kind = kindAt(k, e, &next);
        // a + b + ... inside the parentheses
        while (next < e && toks_[next].t == T::Op && toks_[next].text == "+") {
            ValueKind r = kindAt(next + 1, e, &next);
            kind = concatenates(kind, r) ? ValueKind::Text : ValueKind::Number;
        }
        return kind;
    }

    static bool concatenates(ValueKind l, ValueKind r)
    {
        return (l == ValueKind::Text && (r == ValueKind::Text || r == ValueKind::Unknown)) ||
               (r == ValueKind::Text && l == ValueKind::Unknown);
    }

    bool numericLiteralAt(std::size_t i, std::size_t end) const
    {
        if (i >= end)
            return false;
        if (toks_[i].t == T::Number)
            return true;
        return toks_[i].t == T::Op && (toks_[i].text == "-" || toks_[i].text == "+") && i + 1 < end &&
               toks_[i + 1].t == T::Number;
    }

    bool isPlainColumnAt(std::size_t i) const
    {
        const Tok& t = toks_[i];
        if (t.t == T::QId)
            return true;
        return t.t == T::Word && !t.reserved && !(i + 1 < r_.end && toks_[i + 1].t == T::LP);
    }

    // --- the writer ----------------------------------------------------------
    struct Operand {
        std::size_t outStart = 0, outEnd = 0;
        ValueKind kind = ValueKind::Unknown;
        bool column = false;
        bool numericLiteral = false;
    };

    // Wraps the written operand in karst_tonum(), so that a text column is
    // compared with a number as a number.
    void wrapWritten(const Operand& op)
    {
        out_.insert(op.outEnd, ")");
        out_.insert(op.outStart, " karst_tonum(");
        lastWordy_ = false;
    }

    bool isOperandStart(std::size_t i, std::size_t e, bool prevOperand) const
    {
        const Tok& t = toks_[i];
        switch (t.t) {
        case T::String: case T::Number: case T::Param: case T::Var: case T::LP: case T::QId:
            return true;
        case T::Word:
            if (t.kw == Kw::Left || t.kw == Kw::Right)
                return i + 1 < e && toks_[i + 1].t == T::LP;
            return !t.reserved || t.kw == Kw::Case || t.kw == Kw::Null;
        case T::Op:
            // a sign before a number
            return (t.text == "-" || t.text == "+") && !prevOperand && i + 1 < e && toks_[i + 1].t == T::Number;
        default:
            return false;
        }
    }

    // Writes tokens [b, e) of one parenthesis level.
    void writeRange(std::size_t b, std::size_t e, bool statementLevel)
    {
        std::string limit;             // from TOP n, appended at the end of this level
        bool prevOperand = false;      // the last thing written was an operand
        bool inChain = false;          // the next operand follows a '+'
        bool wrapNext = false;         // wrap the next operand in karst_tonum()
        bool assignments = false;      // inside UPDATE ... SET (before WHERE/FROM)
        Operand last;
        ValueKind running = ValueKind::Unknown;

        std::size_t i = b;
        const Kw head = toks_[b].kw;
        if (statementLevel) {
            if (head == Kw::Insert) {
                emitTok(toks_[b]);
                if (b + 1 < e && toks_[b + 1].kw != Kw::Into)
                    emit("INTO", true, true);
                i = b + 1;
            } else if (head == Kw::Delete) {
                emitTok(toks_[b]);
                if (b + 1 < e && toks_[b + 1].kw != Kw::From)
                    emit("FROM", true, true);
                i = b + 1;
            }
        }

        while (i < e) {
            const Tok& t = toks_[i];
            if (isOperandStart(i, e, prevOperand)) {
                std::size_t operandEnd = i + 1;
                Operand op;
                op.kind = kindAt(i, e, &operandEnd);
                op.column = !inChain && isPlainColumnAt(i);
                op.numericLiteral = !inChain && numericLiteralAt(i, e) && operandEnd <= i + 2;
                op.outStart = out_.size();
                writeOperand(i, operandEnd, e);
                op.outEnd = out_.size();
                if (wrapNext) {
                    wrapWritten(op);
                    wrapNext = false;
                }
                // a string literal next to a comparison compares by the database collation
                if (!assignments && t.t == T::String &&
                    ((i > b && isComparison(toks_[i - 1])) || (operandEnd < e && isComparison(toks_[operandEnd]))))
                    emit("COLLATE CHS", true, true);
                if (!inChain)
                    running = op.kind;
                inChain = false;
                last = op;
                prevOperand = true;
                i = operandEnd;
                continue;
            }
            inChain = false;

            if (t.t == T::Op && t.text == "+" && prevOperand) {
                ValueKind r = kindAt(i + 1, e, nullptr);
                if (concatenates(running, r)) {
                    emit("||", false, t.space);
                    running = ValueKind::Text;
                } else {
                    emitTok(t);
                    running = (running == ValueKind::Number || r == ValueKind::Number) ? ValueKind::Number
                                                                                        : ValueKind::Unknown;
                }
                prevOperand = false;
                inChain = true;
                ++i;
                continue;
            }
            if (isComparison(t) && prevOperand && !assignments) {
                bool rightNumber = numericLiteralAt(i + 1, e);
                std::size_t rightEnd = i + 2;
                ValueKind rightKind = kindAt(i + 1, e, &rightEnd);
                bool rightColumn = i + 1 < e && isPlainColumnAt(i + 1) &&
                                   !(rightEnd < e && toks_[rightEnd].t == T::Op && toks_[rightEnd].text == "+");
                if (last.column && last.kind == ValueKind::Text && rightNumber &&
                    !(i + 3 < e && toks_[i + 2].t == T::Op && toks_[i + 2].text == "+"))
                    wrapWritten(last);
                else if (last.numericLiteral && rightColumn && rightKind == ValueKind::Text)
                    wrapNext = true;
                emitTok(t);
                prevOperand = false;
                ++i;
                continue;
            }
            if (t.t == T::Word && t.kw == Kw::In && last.column && last.kind == ValueKind::Text &&
                i + 1 < e && toks_[i + 1].t == T::LP &&
                (prevOperand || (i > b && toks_[i - 1].kw == Kw::Not))) {
                std::size_t close = closeOf(i + 1);
                bool allNumbers = close > i + 2;
                for (std::size_t k = i + 2; k < close && allNumbers; ++k)
                    allNumbers = toks_[k].t == T::Number || toks_[k].t == T::Comma ||
                                 (toks_[k].t == T::Op && toks_[k].text == "-");
                if (allNumbers)
                    wrapWritten(last);
            }
            if (t.t == T::Word && t.kw == Kw::Select) {
                emitTok(t);
                ++i;
                if (i < e && (toks_[i].kw == Kw::Distinct || toks_[i].kw == Kw::All)) {
                    emitTok(toks_[i]);
                    ++i;
                }
                if (i < e && toks_[i].kw == Kw::Top) {
                    ++i;
                    std::string n;
                    if (i < e && toks_[i].t == T::LP) {
                        std::size_t close = closeOf(i);
                        // a marker would move behind the other markers as LIMIT ?: numbers only
                        if (close != i + 2 || toks_[i + 1].t != T::Number)
                            syntaxError("Incorrect syntax near 'TOP': a number is expected.");
                        n = std::string(toks_[i + 1].text);
                        i = close + 1;
                    } else if (i < e && toks_[i].t == T::Number) {
                        n = std::string(toks_[i].text);
                        ++i;
                    } else {
                        syntaxError("Incorrect syntax near 'TOP': a number is expected.");
                    }
                    if (i < e && toks_[i].kw == Kw::Percent)
                        syntaxError("TOP ... PERCENT is not supported.");
                    if (limit.empty())
                        limit = n;
                }
                prevOperand = false;
                continue;
            }
            if (t.t == T::Word && t.kw == Kw::Collate && i + 1 < e) {
                // Collation names of the original server map to the database collation.
                emitTok(t);
                const Tok& name = toks_[i + 1];
                if (equalsNoCase(name.text, "NOCASE") || equalsNoCase(name.text, "BINARY") ||
                    equalsNoCase(name.text, "RTRIM") || equalsNoCase(name.text, "CHS"))
                    emitTok(name);
                else
                    emit("CHS", true, true);
                i += 2;
                continue;
            }
            if (statementLevel && head == Kw::Update && t.t == T::Word) {
                if (t.kw == Kw::Set)
                    assignments = true;
                else if (t.kw == Kw::Where || t.kw == Kw::From)
                    assignments = false;
            }
            emitTok(t);
            prevOperand = t.t == T::RP;
            ++i;
        }
        if (!limit.empty()) {
            emit("LIMIT", true, true);
            emit(limit, true, true);
        }
    }

    // Writes one operand [i, end), rewriting what needs it.
    void writeOperand(std::size_t i, std::size_t end, std::size_t levelEnd)
    {
        const Tok& t = toks_[i];
        if (t.t == T::Var) {
            if (equalsNoCase(t.text, "@@identity")) {
                emit("karst_identity()", true, t.space);
                return;
            }
            if (equalsNoCase(t.text, "@@rowcount")) {
                emit("changes()", true, t.space);
                return;
            }
            throw SqlError("Must declare the variable '" + std::string(t.text) + "'.");
        }
        if (t.t == T::LP) {
            emitTok(t);
            writeRange(i + 1, end - 1, false);
            emitTok(toks_[end - 1]);
            return;
        }
        if (t.t == T::Word && i + 1 < levelEnd && toks_[i + 1].t == T::LP) {
            writeCall(i, closeOf(i + 1));
            return;
        }
        if (t.t == T::Word && t.kw == Kw::Case) {
            // CASE ... END: write its inside as one level
            emitTok(t);
            writeRange(i + 1, end - 1, false);
            emitTok(toks_[end - 1]);
            return;
        }
        for (std::size_t k = i; k < end; ++k)
            emitTok(toks_[k]);
    }

    // Arguments of a call: [b, e) split at top-level commas.
    std::vector<Range> arguments(std::size_t b, std::size_t e) const
    {
        std::vector<Range> args;
        std::size_t start = b;
        for (std::size_t k = b; k < e; ++k) {
            if (toks_[k].t == T::LP)
                k = closeOf(k);
            else if (toks_[k].t == T::Comma) {
                args.push_back({start, k});
                start = k + 1;
            }
        }
        if (e > b)
            args.push_back({start, e});
        return args;
    }

    void writeArgs(const std::vector<Range>& args, std::size_t from)
    {
        for (std::size_t a = from; a < args.size(); ++a) {
            if (a > from)
                emit(",", false, false);
            writeRange(args[a].begin, args[a].end, false);
        }
    }

    void writeCall(std::size_t name, std::size_t close)
    {
        const Tok& t = toks_[name];
        std::size_t open = name + 1;
        auto simpleRename = [&](std::string_view to) {
            emit(to, true, t.space);
            emit("(", false, false);
            writeRange(open + 1, close, false);
            emit(")", false, false);
        };
        switch (t.kw) {
        case Kw::Isnull: simpleRename("ifnull"); return;
        case Kw::Len: simpleRename("karst_len"); return;
        case Kw::Charindex: simpleRename("karst_charindex"); return;
        case Kw::Substring: simpleRename("substr"); return;
        case Kw::Left: simpleRename("karst_left"); return;
        case Kw::Right: simpleRename("karst_right"); return;
        case Kw::Getdate:
            if (close != open + 1)
                syntaxError("GETDATE takes no arguments.");
            emit("karst_getdate()", true, t.space);
            return;
        case Kw::ScopeIdentity:
            emit("karst_identity()", true, t.space);
            return;
        case Kw::Datediff:
        case Kw::Dateadd: {
            auto args = arguments(open + 1, close);
            if (args.size() != 3 || args[0].end != args[0].begin + 1 || toks_[args[0].begin].t != T::Word)
                syntaxError(std::string("The function ") + toUpper(t.text) + " takes a date part and two values.");
            emit(t.kw == Kw::Datediff ? "karst_datediff" : "karst_dateadd", true, t.space);
            emit("(", false, false);
            emit("'" + toUpper(toks_[args[0].begin].text) + "'", true, false);
            emit(",", false, false);
            writeArgs(args, 1);
            emit(")", false, false);
            return;
        }
        case Kw::Convert: {
            auto args = arguments(open + 1, close);
            if (args.size() < 2 || args.size() > 3 || toks_[args[0].begin].t != T::Word)
                syntaxError("The function CONVERT takes a data type, a value and an optional style.");
            // type [ ( n [, m] ) ]
            std::string type = toUpper(toks_[args[0].begin].text);
            std::string size = "NULL", scale = "NULL";
            std::size_t k = args[0].begin + 1;
            if (k < args[0].end && toks_[k].t == T::LP && k + 1 < args[0].end) {
                std::size_t close = closeOf(k);
                if (toks_[k + 1].t == T::Number)
                    size = std::string(toks_[k + 1].text);
                else if (equalsNoCase(toks_[k + 1].text, "MAX"))
                    size = "-1";
                if (k + 3 < close && toks_[k + 2].t == T::Comma && toks_[k + 3].t == T::Number)
                    scale = std::string(toks_[k + 3].text);
                k = close + 1;
            }
            if (k != args[0].end)
                syntaxError("Incorrect data type in CONVERT.");
            emit("karst_convert", true, t.space);
            emit("(", false, false);
            emit("'" + type + "'", true, false);
            emit(",", false, false);
            emit(size, true, false);
            emit(",", false, false);
            emit(scale, true, false);
            emit(",", false, false);
            writeRange(args[1].begin, args[1].end, false);
            emit(",", false, false);
            if (args.size() == 3)
                writeRange(args[2].begin, args[2].end, false);
            else
                emit("NULL", true, false);
            emit(")", false, false);
            return;
        }
        default:
            emitTok(t);
            emitTok(toks_[open]);
            writeRange(open + 1, close, false);
            emitTok(toks_[close]);
            return;
        }
    }

    // EXEC [@ret =] name[;n] [arg [, arg ...]]
    void parseExec(TranslatedStatement& st)
    {
        st.kind = StatementKind::Exec;
        std::size_t i = r_.begin + 1;
        const std::size_t e = r_.end;
        if (i + 1 < e && toks_[i].t == T::Var && toks_[i + 1].t == T::Op && toks_[i + 1].text == "=")
            i += 2;
        if (i >= e || (toks_[i].t != T::Word && toks_[i].t != T::QId))
            syntaxError("Incorrect syntax near 'EXEC': a procedure name is expected.");
        std::string name = nameOf(toks_[i++]);
        while (i + 1 < e && toks_[i].t == T::Dot && (toks_[i + 1].t == T::Word || toks_[i + 1].t == T::QId)) {
            name += "." + nameOf(toks_[i + 1]);
            i += 2;
        }
        if (i + 1 < e && toks_[i].t == T::Semi && toks_[i + 1].t == T::Number) {
            name += ";" + std::string(toks_[i + 1].text);
            i += 2;
        }
        st.procedure = name;
        while (i < e) {
            ExecArgument arg;
            if (i + 1 < e && toks_[i].t == T::Var && toks_[i + 1].t == T::Op && toks_[i + 1].text == "=") {
                arg.name = std::string(toks_[i].text);
                i += 2;
            }
            if (i >= e)
                syntaxError("Incorrect syntax near the end of the EXEC statement.");
            const Tok& v = toks_[i];
            bool skip = false;
            if (v.t == T::String) {
                arg.value = Variant(unquoteString(v.text));
                ++i;
            } else if (numericLiteralAt(i, e)) {
                bool neg = v.t == T::Op && v.text == "-";
                if (v.t == T::Op)
                    ++i;
                std::string num = (neg ? "-" : "") + std::string(toks_[i].text);
                std::int64_t n = 0;
                double d = 0;
                if (TryStrToInt64(num, n))
                    arg.value = (n >= INT32_MIN && n <= INT32_MAX) ? Variant(static_cast<int>(n))
                                                                    : Variant(static_cast<long long>(n));
                else if (TryStrToFloat(num, d))
                    arg.value = Variant(d);
                else
                    syntaxError("Incorrect syntax near '" + num + "'.");
                ++i;
            } else if (v.t == T::Word && v.kw == Kw::Null) {
                arg.value = Variant::null();
                ++i;
            } else if (v.t == T::Word && v.kw == Kw::Default) {
                skip = true;
                ++i;
            } else if (v.t == T::Word && !v.reserved) {
                arg.value = Variant(std::string(v.text));   // a bare word passes as text
                ++i;
            } else if (v.t == T::Var) {
                throw SqlError("Must declare the variable '" + std::string(v.text) + "'.");
            } else {
                syntaxError("Incorrect syntax near '" + std::string(v.text) + "'.");
            }
            if (i < e && (toks_[i].kw == Kw::Output || toks_[i].kw == Kw::Out))
                ++i;
            if (!skip)
                st.arguments.push_back(std::move(arg));
            if (i < e) {
                if (toks_[i].t != T::Comma)
                    syntaxError("Incorrect syntax near '" + std::string(toks_[i].text) + "'.");
                ++i;
            }
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Translator

Translator::Translator(std::size_t cacheLimit, std::size_t cacheByteLimit)
    : cacheLimit_(cacheLimit), cacheByteLimit_(cacheByteLimit)
{
}

void Translator::setSchema(SchemaInfo schema)
{
    schema_ = std::move(schema);
    clearCache();
}

Translation Translator::translateUncached(std::string_view tsql) const
{
    std::vector<Tok> toks;
    toks.reserve(std::min<std::size_t>(tsql.size() / 4 + 8, kTokensPerTake));
    tokenize(tsql, toks);
    Translation tr;
    for (const Range& r : splitStatements(toks)) {
        StatementWriter w(toks, r, schema_);
        tr.statements.push_back(w.run());
    }
    return tr;
}

std::shared_ptr<const Translation> Translator::translate(std::string_view tsql)
{
    auto it = cache_.find(tsql);
    if (it != cache_.end())
        return it->second;
    auto tr = std::make_shared<const Translation>(translateUncached(tsql));
    // The cache is bounded in texts and in bytes (a text and its
    // translation); a text too large for an eighth of it is not kept.
    std::size_t bytes = tsql.size();
    for (const auto& st : tr->statements)
        bytes += st.sql.size() + st.procedure.size() + sizeof(TranslatedStatement);
    if (bytes > cacheByteLimit_ / 8)
        return tr;
    // A full cache starts again rather than tracking use: the texts of one
    // installation repeat, so it refills with the ones that matter.
    if (cache_.size() >= cacheLimit_ || cacheBytes_ + bytes > cacheByteLimit_)
        clearCache();
    cache_.emplace(std::string(tsql), tr);
    cacheBytes_ += bytes;
    return tr;
}

} // namespace karst::sql
