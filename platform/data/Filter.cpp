// Parser and evaluator of the client data set's filter language; see
// Filter.h for the grammar and the comparison rules.
#include "Filter.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace karst::data::Internal {

namespace {

// ---------------------------------------------------------------- values

struct Val {
    // Num, Bool and Date all keep their value in n, which lets compareVals order them against each
    // other directly. Null is the default kind and doubles as the "unknown" of the logic in eval.
    enum Kind : std::uint8_t { Null, Num, Str, Bool, Date } k = Null;
    double n = 0;
    std::string_view s;
    std::shared_ptr<std::string> hold;   // owns s when the text was computed

    static Val null() { return {}; }
    static Val num(double v) { Val x; x.k = Num; x.n = v; return x; }
    static Val boolean(bool v) { Val x; x.k = Bool; x.n = v ? 1 : 0; return x; }
    static Val date(double v) { Val x; x.k = Date; x.n = v; return x; }
    // Keeps a view without owning the characters, so the source must outlive the Val. Computed
    // text and literals go through owned instead.
    static Val str(std::string_view v) { Val x; x.k = Str; x.s = v; return x; }
    static Val owned(std::string v)
    {
        Val x;
        x.k = Str;
        // The string sits on the heap behind a shared pointer, so s stays valid when the Val is
        // copied or moved. A plain string member could move its characters along with the Val and
        // leave s dangling.
        x.hold = std::make_shared<std::string>(std::move(v));
        x.s = *x.hold;
        return x;
    }
    // Text, dates and Null are not true, whatever they contain; a number is true when it is not
    // zero.
    bool isTrue() const { return (k == Bool || k == Num) && n != 0; }
};

// Text form used when a value of another kind meets text: in a comparison whose conversion failed,
// in a concatenation and in LIKE.
std::string valText(const Val& v)
{
    switch (v.k) {
    case Val::Null: return {};
    case Val::Num: return FloatToStr(v.n);
    case Val::Bool: return v.n != 0 ? "True" : "False";
    case Val::Date: return DateTimeToStr(v.n);
    case Val::Str: return std::string(v.s);
    }
    return {};
}

// Blanks around the digits are accepted, but text that is empty or all blanks is no number rather
// than 0.
bool textToNumber(std::string_view s, double& out)
{
    std::string t = Trim(s);
    if (t.empty())
        return false;
    return TryStrToFloat(t, out);
}

// Compares two non-null values; sets ok=false when they cannot be ordered.
int compareVals(const Val& a, const Val& b)
{
    auto sign = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // Callers have already dealt with Null; a Null reaching this function would be compared as the
    // number 0.
    if (a.k == Val::Str && b.k == Val::Str)
        return gbk::collate(a.s, b.s);
    // With no text involved the numbers decide, so True equals 1 and a date compares with a number
    // by its day count.
    if (a.k != Val::Str && b.k != Val::Str)
        return sign(a.n, b.n);
    // With exactly one text operand, the text is converted to the kind of the other one. The
    // number 9 against the text '10' thus gives 9 < 10, where a comparison as texts would put '10'
    // first.
    const Val& text = a.k == Val::Str ? a : b;
    const Val& other = a.k == Val::Str ? b : a;
    double x = 0;
    bool converted = false;
    if (other.k == Val::Date) {
        TDateTime d = 0;
        converted = TryStrToDateTime(text.s, d);
        x = d;
    } else if (other.k == Val::Bool) {
        bool bv = false;
        if (TryStrToBool(Trim(text.s), bv)) {
            converted = true;
            x = bv ? 1 : 0;
        }
    } else {
        converted = textToNumber(text.s, x);
    }
    int r;
    // x stands in for whichever side was text, and the operand order is kept so that the sign
    // still describes a against b. Text that does not convert, such as 'abc' against 5, is
    // collated with the text form of the other value.
    if (converted)
        r = sign(a.k == Val::Str ? x : a.n, a.k == Val::Str ? b.n : x);
    else
        r = a.k == Val::Str ? gbk::collate(a.s, valText(b)) : gbk::collate(valText(a), b.s);
    return r;
}

// ---------------------------------------------------------------- tokens

enum class Tok { End, Num, Str, Ident, Op, LParen, RParen, Comma };

struct Token {
    Tok t = Tok::End;
    std::string text;     // identifier, operator or literal text
    double num = 0;
    // Zero-based byte offset into the filter; syntaxError adds 1 for the message.
    std::size_t pos = 0;
    // Set for names written in [ ]. Such a name is not taken as a keyword, so [Not] or [Null] can
    // name a field.
    bool bracketed = false;
};

[[noreturn]] void syntaxError(std::string_view filter, std::size_t pos, const std::string& what)
{
    throw EDatabaseError("Filter expression error at position " + std::to_string(pos + 1) + ": " + what +
                         " (\"" + std::string(filter) + "\")");
}

// Turns the whole filter into tokens before parsing starts, so a bad character near the end is
// reported even if an earlier part would not parse.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    std::size_t i = 0;
    // Bytes from 0x80 up count as letters, which lets UTF-8 names through without decoding them.
    // The parameter is unsigned because isalpha must not be given a negative value.
    auto isIdStart = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80 || c == '@'; };
    auto isIdChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80 || c == '@' || c == '#'; };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        Token tok;
        tok.pos = i;
        if (c == '\'' || c == '"') {
            char q = static_cast<char>(c);
            std::string v;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == q) {
                    // A doubled quote stands for one quote character: 'it''s' yields it's. The
                    // other quote kind needs no doubling.
                    if (i + 1 < s.size() && s[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                syntaxError(s, tok.pos, "unterminated text");
            tok.t = Tok::Str;
            tok.text = std::move(v);
        } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t st = i;
            // Takes digits and dots greedily; whether something like 1.2.3 is a number is left to
            // TryStrToFloat below.
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                ++i;
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                    ++j;
                // The exponent is consumed only when a digit follows the e and its optional sign.
                // 2e3 is one number, while 2ex splits into the number 2 and the name ex.
                if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                        ++i;
                }
            }
            tok.t = Tok::Num;
            tok.text = std::string(s.substr(st, i - st));
            if (!TryStrToFloat(tok.text, tok.num))
                syntaxError(s, st, "bad number '" + tok.text + "'");
        } else if (c == '[') {
            // The name runs to the first ']', so it may hold blanks or operators but no ']'
            // itself.
            std::size_t end = s.find(']', i + 1);
            if (end == std::string_view::npos)
                syntaxError(s, i, "missing ']'");
            tok.t = Tok::Ident;
            tok.bracketed = true;
            tok.text = Trim(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (isIdStart(c)) {
            std::size_t st = i;
            while (i < s.size() && isIdChar(static_cast<unsigned char>(s[i])))
                ++i;
            tok.t = Tok::Ident;
            tok.text = std::string(s.substr(st, i - st));
        } else if (c == '(') {
            tok.t = Tok::LParen;
            ++i;
        } else if (c == ')') {
            tok.t = Tok::RParen;
            ++i;
        } else if (c == ',') {
            tok.t = Tok::Comma;
            ++i;
        } else {
            // Two-character operators come first. If "<" were tried before "<=", the text A <= 5
            // would split into "<" and "=".
            static const char* ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "+", "-", "*", "/"};
            bool found = false;
            for (const char* op : ops) {
                std::size_t n = std::strlen(op);
                // Near the end of the text substr returns fewer characters, which then do not
                // equal a longer operator.
                if (s.substr(i, n) == op) {
                    tok.t = Tok::Op;
                    tok.text = op;
                    i += n;
                    found = true;
                    break;
                }
            }
            if (!found)
                syntaxError(s, i, std::string("unexpected character '") + static_cast<char>(c) + "'");
        }
        out.push_back(std::move(tok));
    }
    // The End token closes the list, even for empty input. The parser moves on only past a token
    // it has matched as something else, so cur needs no bounds check.
    Token end;
    end.t = Tok::End;
    end.pos = s.size();
    out.push_back(end);
    return out;
}

} // namespace

// ---------------------------------------------------------------- nodes

enum class NodeKind { Const, Field, Neg, Not, And, Or, Cmp, Arith, In, Like, IsNull };
enum class CmpOp { Eq, Ne, Lt, Le, Gt, Ge };

struct Node {
    NodeKind kind = NodeKind::Const;
    Val value;                    // Const
    std::string text;             // Const text storage
    FieldRef field;               // Field
    CmpOp cmp = CmpOp::Eq;
    char arith = '+';
    bool negate = false;          // In, Like, IsNull
    // Operands in source order: left then right for two-operand kinds, one entry for Neg, Not and
    // IsNull. In has the tested value at index 0 and its list from index 1.
    std::vector<std::unique_ptr<Node>> kids;
};

namespace {

// A fresh Const node carries a Null value, so makeNode(NodeKind::Const) by itself is the literal
// NULL.
std::unique_ptr<Node> makeNode(NodeKind k)
{
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
}

// Recursive-descent parser with one method per precedence level. From loosest to tightest: OR,
// AND, NOT, comparison, sum, product, sign, operand. Each method leaves i_ on the first token it
// did not use. The object keeps a view of the filter and a reference to the resolver, so both must
// outlive it; the finished tree depends on neither.
class Parser {
public:
    Parser(std::string_view text, const FilterProgram::Resolver& resolve)
        : text_(text), toks_(tokenize(text)), resolve_(resolve)
    {
    }

    std::unique_ptr<Node> parse()
    {
        auto n = parseOr();
        // Refuses leftovers. parseCmp takes one comparison, so in 1 < 2 < 3 the second "<" ends up
        // here as unexpected.
        if (cur().t != Tok::End)
            syntaxError(text_, cur().pos, "unexpected '" + describe(cur()) + "'");
        return n;
    }

private:
    std::string_view text_;
    std::vector<Token> toks_;
    const FilterProgram::Resolver& resolve_;
    std::size_t i_ = 0;

    const Token& cur() const { return toks_[i_]; }
    static std::string describe(const Token& t)
    {
        switch (t.t) {
        case Tok::End: return "end of text";
        case Tok::LParen: return "(";
        case Tok::RParen: return ")";
        case Tok::Comma: return ",";
        case Tok::Str: return "'" + t.text + "'";
        default: return t.text;
        }
    }
    // Keywords are ordinary identifier tokens, matched without regard to case.
    bool isKeyword(const char* kw) const
    {
        return cur().t == Tok::Ident && !cur().bracketed && SameText(cur().text, kw);
    }
    bool isOp(const char* op) const { return cur().t == Tok::Op && cur().text == op; }
    bool isKeywordAt(std::size_t at, const char* kw) const
    {
        return at < toks_.size() && toks_[at].t == Tok::Ident && !toks_[at].bracketed && SameText(toks_[at].text, kw);
    }

    // Builds to the left: a OR b OR c becomes Or(Or(a, b), c). AND is parsed one level down and so
    // binds tighter.
    std::unique_ptr<Node> parseOr()
    {
        auto l = parseAnd();
        while (isKeyword("or")) {
            ++i_;
            auto n = makeNode(NodeKind::Or);
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseAnd());
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto l = parseNot();
        while (isKeyword("and")) {
            ++i_;
            auto n = makeNode(NodeKind::And);
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseNot());
            l = std::move(n);
        }
        return l;
    }

    // NOT sits above comparisons, so NOT A = 1 means NOT (A = 1). The recursion accepts repeated
    // NOTs.
    std::unique_ptr<Node> parseNot()
    {
        if (isKeyword("not")) {
            ++i_;
            auto n = makeNode(NodeKind::Not);
            n->kids.push_back(parseNot());
            return n;
        }
        return parseCmp();
    }

    static bool isNullConst(const Node& n) { return n.kind == NodeKind::Const && n.value.k == Val::Null; }

    std::unique_ptr<Node> parseCmp()
    {
        auto l = parseSum();
        if (cur().t == Tok::Op) {
            // Refers to text inside toks_, which does not change after construction, so the
            // reference outlives the step to the next token.
            const std::string& op = cur().text;
            CmpOp c;
            if (op == "=") c = CmpOp::Eq;
            else if (op == "<>" || op == "!=") c = CmpOp::Ne;
            else if (op == "<") c = CmpOp::Lt;
            else if (op == "<=") c = CmpOp::Le;
            else if (op == ">") c = CmpOp::Gt;
            else if (op == ">=") c = CmpOp::Ge;
            else return l;
            ++i_;
            auto r = parseSum();
            // A Cmp with a Null operand evaluates to Null and would match no record. Equality with
            // the literal NULL is therefore turned into a null test: A <> NULL becomes IsNull(A)
            // with negate set. The literal may stand on either side; the other operators, such as
            // A < NULL, get no such treatment.
            if ((c == CmpOp::Eq || c == CmpOp::Ne) && (isNullConst(*r) || isNullConst(*l))) {
                auto n = makeNode(NodeKind::IsNull);
                n->negate = c == CmpOp::Ne;
                n->kids.push_back(isNullConst(*r) ? std::move(l) : std::move(r));
                return n;
            }
            auto n = makeNode(NodeKind::Cmp);
            n->cmp = c;
            n->kids.push_back(std::move(l));
            n->kids.push_back(std::move(r));
            return n;
        }
        bool negate = false;
        // Looks one token ahead so that NOT is consumed only as part of NOT IN or NOT LIKE. A NOT
        // followed by something else stays in place and parse reports it.
        if (isKeyword("not") && (isKeywordAt(i_ + 1, "in") || isKeywordAt(i_ + 1, "like"))) {
            negate = true;
            ++i_;
        }
        if (isKeyword("in")) {
            ++i_;
            if (cur().t != Tok::LParen)
                syntaxError(text_, cur().pos, "'(' expected after IN");
            ++i_;
            auto n = makeNode(NodeKind::In);
            n->negate = negate;
            n->kids.push_back(std::move(l));
            if (cur().t == Tok::RParen)
                syntaxError(text_, cur().pos, "empty IN list");
            for (;;) {
                // List items are full arithmetic expressions, so fields and sums are allowed
                // beside literals.
                n->kids.push_back(parseSum());
                if (cur().t == Tok::Comma) {
                    ++i_;
                    continue;
                }
                if (cur().t != Tok::RParen)
                    syntaxError(text_, cur().pos, "')' expected");
                ++i_;
                break;
            }
            return n;
        }
        if (isKeyword("like")) {
            ++i_;
            auto n = makeNode(NodeKind::Like);
            n->negate = negate;
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseSum());
            return n;
        }
        if (negate)
            syntaxError(text_, cur().pos, "IN or LIKE expected");
        if (isKeyword("is")) {
            ++i_;
            auto n = makeNode(NodeKind::IsNull);
            if (isKeyword("not")) {
                n->negate = true;
                ++i_;
            }
            if (!isKeyword("null"))
                syntaxError(text_, cur().pos, "NULL expected after IS");
            ++i_;
            n->kids.push_back(std::move(l));
            return n;
        }
        return l;
    }

    // The loop groups to the left, as subtraction needs: 10 - 3 - 2 is (10 - 3) - 2 = 5, not 9.
    std::unique_ptr<Node> parseSum()
    {
        auto l = parseTerm();
        while (isOp("+") || isOp("-")) {
            // The character is copied before i_ advances, because cur then refers to the next
            // token.
            char op = cur().text[0];
            ++i_;
            auto n = makeNode(NodeKind::Arith);
            n->arith = op;
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseTerm());
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<Node> parseTerm()
    {
        auto l = parseUnary();
        while (isOp("*") || isOp("/")) {
            char op = cur().text[0];
            ++i_;
            auto n = makeNode(NodeKind::Arith);
            n->arith = op;
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseUnary());
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<Node> parseUnary()
    {
        if (isOp("-")) {
            ++i_;
            auto inner = parseUnary();
            // Folds the sign into a numeric literal, so -5 is a plain constant at evaluation time
            // and - -5 folds back to 5. Fields and texts get a Neg node instead.
            if (inner->kind == NodeKind::Const && inner->value.k == Val::Num) {
                inner->value.n = -inner->value.n;
                return inner;
            }
            auto n = makeNode(NodeKind::Neg);
            n->kids.push_back(std::move(inner));
            return n;
        }
        // A leading plus is dropped without converting its operand, so +'5' stays text.
        if (isOp("+")) {
            ++i_;
            return parseUnary();
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        // A reference to the token itself, not to the position: it still means this token after i_
        // has moved on.
        const Token& t = cur();
        switch (t.t) {
        case Tok::Num: {
            auto n = makeNode(NodeKind::Const);
            n->value = Val::num(t.num);
            ++i_;
            return n;
        }
        case Tok::Str: {
            auto n = makeNode(NodeKind::Const);
            // The literal is given its own storage because the tokens vanish with the parser while
            // the tree lives on.
            n->value = Val::owned(t.text);
            ++i_;
            return n;
        }
        // Parentheses restart at the loosest level, so a whole condition can serve as an operand.
        case Tok::LParen: {
            ++i_;
            auto n = parseOr();
            if (cur().t != Tok::RParen)
                syntaxError(text_, cur().pos, "')' expected");
            ++i_;
            return n;
        }
        case Tok::Ident: {
            if (!t.bracketed) {
                if (SameText(t.text, "null")) {
                    ++i_;
                    return makeNode(NodeKind::Const);
                }
                if (SameText(t.text, "true") || SameText(t.text, "false")) {
                    auto n = makeNode(NodeKind::Const);
                    n->value = Val::boolean(SameText(t.text, "true"));
                    ++i_;
                    return n;
                }
                static const char* reserved[] = {"and", "or", "not", "in", "like", "is"};
                // Gives a clearer message for input such as A = AND, which would otherwise be
                // looked up as a field called AND.
                for (const char* kw : reserved)
                    if (SameText(t.text, kw))
                        syntaxError(text_, t.pos, "operand expected before '" + t.text + "'");
            }
            // Names are resolved once, here. Evaluation works with the stored FieldRef and does no
            // lookup by name.
            std::optional<FieldRef> f = resolve_(t.text);
            if (!f)
                throw EDatabaseError("Field '" + t.text + "' not found");
            auto n = makeNode(NodeKind::Field);
            n->field = *f;
            ++i_;
            return n;
        }
        default:
            syntaxError(text_, t.pos, "operand expected, found " + describe(t));
        }
    }
};

Val fieldVal(const TRecordStore& st, const FieldRef& f, TRecordStore::RecId rec)
{
    // Checked before the typed getters so that a missing value becomes Null instead of whatever
    // the getter would give.
    if (st.IsNull(rec, f.col))
        return Val::null();
    switch (st.Kind(f.col)) {
    case TStorageKind::Int: return Val::num(static_cast<double>(st.GetInt(rec, f.col)));
    case TStorageKind::Bool: return Val::boolean(st.GetInt(rec, f.col) != 0);
    case TStorageKind::Float:
        // Dates share Float storage with ordinary numbers. Marking them Date makes compareVals
        // read a text operand as a date.
        return IsDateFieldType(f.type) ? Val::date(st.GetFloat(rec, f.col)) : Val::num(st.GetFloat(rec, f.col));
    // The Val refers to the text without owning it, so the store must not be changed while a
    // record is being evaluated.
    case TStorageKind::Text: return Val::str(st.GetText(rec, f.col));
    }
    return Val::null();
}

// Three-valued logic: Null stands for "unknown".
Val eval(const Node& n, const TRecordStore& st, TRecordStore::RecId rec)
{
    switch (n.kind) {
    case NodeKind::Const: return n.value;
    case NodeKind::Field: return fieldVal(st, n.field, rec);
    case NodeKind::Neg: {
        Val v = eval(*n.kids[0], st, rec);
        if (v.k == Val::Null)
            return v;
        // Negating text requires that it reads as a number; otherwise the result is Null, not an
        // error.
        if (v.k == Val::Str) {
            double x;
            if (!textToNumber(v.s, x))
                return Val::null();
            return Val::num(-x);
        }
        return Val::num(-v.n);
    }
    case NodeKind::Not: {
        Val v = eval(*n.kids[0], st, rec);
        // NOT unknown stays unknown, so negating a filter does not bring in records whose
        // condition was Null.
        if (v.k == Val::Null)
            return v;
        return Val::boolean(!v.isTrue());
    }
    case NodeKind::And: {
        Val a = eval(*n.kids[0], st, rec);
        // A false side decides the result even when the other is Null: Null AND False is False,
        // Null AND True is Null. A false left side also skips the right one.
        if (a.k != Val::Null && !a.isTrue())
            return Val::boolean(false);
        Val b = eval(*n.kids[1], st, rec);
        if (b.k != Val::Null && !b.isTrue())
            return Val::boolean(false);
        if (a.k == Val::Null || b.k == Val::Null)
            return Val::null();
        return Val::boolean(true);
    }
    case NodeKind::Or: {
        Val a = eval(*n.kids[0], st, rec);
        // Mirror image of AND: one true side is enough, so Null OR True is True, while Null OR
        // False is Null.
        if (a.isTrue())
            return Val::boolean(true);
        Val b = eval(*n.kids[1], st, rec);
        if (b.isTrue())
            return Val::boolean(true);
        if (a.k == Val::Null || b.k == Val::Null)
            return Val::null();
        return Val::boolean(false);
    }
    case NodeKind::Cmp: {
        Val a = eval(*n.kids[0], st, rec);
        // A Null on either side makes the comparison unknown, also for "<>": A <> 5 does not match
        // records where A is Null.
        if (a.k == Val::Null)
            return a;
        Val b = eval(*n.kids[1], st, rec);
        if (b.k == Val::Null)
            return b;
        int c = compareVals(a, b);
        switch (n.cmp) {
        case CmpOp::Eq: return Val::boolean(c == 0);
        case CmpOp::Ne: return Val::boolean(c != 0);
        case CmpOp::Lt: return Val::boolean(c < 0);
        case CmpOp::Le: return Val::boolean(c <= 0);
        case CmpOp::Gt: return Val::boolean(c > 0);
        case CmpOp::Ge: return Val::boolean(c >= 0);
        }
        return Val::null();
    }
    case NodeKind::Arith: {
        Val a = eval(*n.kids[0], st, rec);
        Val b = eval(*n.kids[1], st, rec);
        if (a.k == Val::Null || b.k == Val::Null)
            return Val::null();
        double x = a.n, y = b.n;
        // Text operands are converted into x or y; for other kinds n is already there. With "+",
        // '1' + 2 is 3, but '1' + '2' is the text 12 because two texts are joined, and 'A' + 2 is
        // joined too. The other operators need numbers: '6' - '2' is 4 and 'A' - 2 is Null.
        if (a.k == Val::Str || b.k == Val::Str) {
            bool okA = a.k != Val::Str || textToNumber(a.s, x);
            bool okB = b.k != Val::Str || textToNumber(b.s, y);
            if (!okA || !okB || (a.k == Val::Str && b.k == Val::Str)) {
                if (n.arith == '+')
                    return Val::owned(valText(a) + valText(b));
                if (!okA || !okB)
                    return Val::null();
            }
        }
        switch (n.arith) {
        case '+': return Val::num(x + y);
        case '-': return Val::num(x - y);
        case '*': return Val::num(x * y);
        // Division by zero gives Null, so the record drops out of a comparison instead of the
        // filter raising an error.
        case '/': return y == 0.0 ? Val::null() : Val::num(x / y);
        }
        return Val::null();
    }
    case NodeKind::In: {
        Val a = eval(*n.kids[0], st, rec);
        if (a.k == Val::Null)
            return a;
        bool found = false;
        for (std::size_t i = 1; i < n.kids.size() && !found; ++i) {
            Val b = eval(*n.kids[i], st, rec);
            // Null items are passed over and do not make the result unknown: 2 NOT IN (1, NULL) is
            // True. A Null on the left has already returned Null above.
            if (b.k != Val::Null && compareVals(a, b) == 0)
                found = true;
        }
        return Val::boolean(found != n.negate);
    }
    case NodeKind::Like: {
        Val a = eval(*n.kids[0], st, rec);
        Val p = eval(*n.kids[1], st, rec);
        if (a.k == Val::Null || p.k == Val::Null)
            return Val::null();
        // Values of other kinds are matched through their text form, which lets a pattern be
        // applied to numbers and dates.
        std::string at = a.k == Val::Str ? std::string(a.s) : valText(a);
        std::string pt = p.k == Val::Str ? std::string(p.s) : valText(p);
        return Val::boolean(LikeMatch(at, pt) != n.negate);
    }
    case NodeKind::IsNull: {
        Val a = eval(*n.kids[0], st, rec);
        // Yields True or False but not Null, which makes it the way to select records by a missing
        // value.
        return Val::boolean((a.k == Val::Null) != n.negate);
    }
    }
    return Val::null();
}

// Next code point of UTF-8 text (bytes of a malformed sequence one by one).
std::uint32_t nextChar(std::string_view s, std::size_t& i)
{
    // Needs i below the size of s. Moves i forward by at least one byte, so loops built on it come
    // to an end.
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. Other bytes stand alone.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as a single byte, which keeps the loop
    // below from reading past the end.
    if (i + static_cast<std::size_t>(len) > s.size())
        len = 1;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // E4 B8 AD gives 4, then 0x138, then 0x4E2D.
    std::uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    // Folds ASCII letters alone, so LIKE ignores case for A to Z and compares other characters
    // exactly.
    if (cp < 0x80)
        cp = static_cast<std::uint32_t>(std::toupper(static_cast<int>(cp)));
    return cp;
}

} // namespace

// Matches the whole text, with '%' for any run of characters, even an empty one, and '_' for one
// character. There is no escape for either. starP remembers the latest '%' and starT the text
// position from which the rest of the pattern is being tried.
bool LikeMatch(std::string_view text, std::string_view pattern)
{
    // Trailing blanks are ignored on both sides, as in comparisons.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!pattern.empty() && pattern.back() == ' ')
        pattern.remove_suffix(1);
    // Wildcard matching over characters decoded on the fly (no copies):
    // on a mismatch after a '%', the '%' takes one more character.
    std::size_t ti = 0, pi = 0, starP = std::string_view::npos, starT = 0;
    while (ti < text.size()) {
        if (pi < pattern.size()) {
            std::size_t pn = pi;
            std::uint32_t pc = nextChar(pattern, pn);
            // Tested before the text character is looked at, so '%' acts as a wildcard even where
            // the text holds a '%' too. It first takes nothing.
            if (pc == '%') {
                starP = pi;
                pi = pn;
                starT = ti;
                continue;
            }
            std::size_t tn = ti;
            std::uint32_t tc = nextChar(text, tn);
            if (pc == '_' || pc == tc) {
                ti = tn;
                pi = pn;
                continue;
            }
        }
        // With no '%' behind it a mismatch is final. Otherwise the latest '%' swallows one more
        // character and matching resumes after it. For banana and %na, the try at the first "na"
        // uses up the pattern with text left over, so starT moves on until the last "na" fits.
        // Earlier '%' signs need no second try.
        if (starP == std::string_view::npos)
            return false;
        std::size_t sn = starP;
        nextChar(pattern, sn);
        pi = sn;
        nextChar(text, starT);
        ti = starT;
    }
    // The text is used up, so what remains of the pattern must match nothing: ab fits ab%% but not
    // ab_.
    while (pi < pattern.size()) {
        std::size_t pn = pi;
        if (nextChar(pattern, pn) != '%')
            return false;
        pi = pn;
    }
    return true;
}

// Appends a key of two bytes per character, meant to be compared as unsigned bytes. Existing
// content of out is kept. True means the key covers the whole text; false means it stops at a
// character without a code, so equal keys do not prove equal texts.
bool AppendCollationKey(std::string_view text, std::string& out)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool ascii = true;
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // ASCII folds to lower case and keys as (c, 0).
        for (char ch : text) {
            unsigned v = static_cast<unsigned char>(ch);
            // One unsigned test for A to Z: values below 'A' wrap round to huge numbers and fail.
            // 'A' is 65 and becomes 97.
            if (v - 'A' < 26u)
                v += 32;
            out.push_back(static_cast<char>(v));
            out.push_back('\0');
        }
        return true;
    }
    const std::string g = gbk::fromUtf8(text);
    // Walks both encodings in step, i through the UTF-8 text and k through its GBK form. An ASCII
    // character advances each by 1; a three-byte UTF-8 character with a GBK code advances i by 3
    // and k by 2.
    std::size_t i = 0, k = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checks that the sequence is complete and that each following byte has the form 10xxxxxx,
        // since a wrong length would put i and k out of step.
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t j = 1; ok && j < len; ++j)
            ok = (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80;
        if (ok && len == 1 && k < g.size()) {
            unsigned v = c;
            if (v - 'A' < 26u)
                v += 32;
            out.push_back(static_cast<char>(v));
            out.push_back('\0');
            ++k;
            i += 1;
            continue;
        }
        // A GBK lead byte is 0x81 or higher, so the pair is copied as it stands and sorts after
        // the (c, 0) pairs of ASCII.
        if (ok && k + 1 < g.size() && static_cast<unsigned char>(g[k]) >= 0x81) {
            out.push_back(g[k]);
            out.push_back(g[k + 1]);
            k += 2;
            i += len;
            continue;
        }
        // No GBK code (or a malformed byte): it sorts after every GBK
        // character; the rest is left to collate.
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(0xFF));
        return false;
    }
    return true;
}

// Defined here because Node is a complete type at this point, which deleting the tree requires.
FilterProgram::~FilterProgram() = default;

// Blank text gives a null pointer, which callers must check before calling Matches. Syntax errors
// and unknown fields raise EDatabaseError, and no program is returned. Fields are bound to column
// indexes here, so a program fits only stores with the layout the resolver described.
std::shared_ptr<FilterProgram> FilterProgram::Compile(std::string_view text, const Resolver& resolve)
{
    if (Trim(text).empty())
        return nullptr;
    Parser parser(text, resolve);
    std::shared_ptr<FilterProgram> prog(new FilterProgram());
    prog->root_ = parser.parse();
    return prog;
}

bool FilterProgram::Matches(const TRecordStore& store, TRecordStore::RecId rec) const
{
    // An unknown (Null) result rejects the record just as False does, and so does a filter whose
    // result is text or a date.
    return eval(*root_, store, rec).isTrue();
}

int CompareCells(const TRecordStore& st, int col, TRecordStore::RecId a, TRecordStore::RecId b)
{
    bool na = st.IsNull(a, col), nb = st.IsNull(b, col);
    // Null sorts before each value, and two Nulls are equal, which keeps the order consistent for
    // sorting.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (st.Kind(col)) {
    case TStorageKind::Int:
    case TStorageKind::Bool: {
        std::int64_t x = st.GetInt(a, col), y = st.GetInt(b, col);
        // Compared rather than subtracted, because the difference of two 64-bit values can
        // overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TStorageKind::Float: {
        double x = st.GetFloat(a, col), y = st.GetFloat(b, col);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TStorageKind::Text: {
        TFieldType t = st.Column(col).DataType;
        // Binary columns are ordered by their bytes, as collation rules mean nothing for them.
        // Memo types count as both blob and text and go on to the collation below.
        if (IsBlobFieldType(t) && !IsTextFieldType(t)) {
            int c = st.GetText(a, col).compare(st.GetText(b, col));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        return gbk::collate(st.GetText(a, col), st.GetText(b, col));
    }
    }
    return 0;
}

} // namespace karst::data::Internal
