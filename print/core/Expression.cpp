// Expression parser and nodes. The parser reads the text byte by byte
// without a token list. Its grammar has three levels (expression with
// comparisons, simple expression with + - OR XOR, term with * / DIV MOD AND
// SHL SHR), operators of one level group to the right, and an expression
// is a sequence of steps whose last one gives the value; these rules are
// those of the templates already written, so they are kept as they are.
#include "Expression.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include <cmath>
#include <limits>

namespace {

using VT = ExprValueType;
using Op = ExprOperator;

[[noreturn]] void Fail(const std::string& text) { throw EExpression(text); }

// Only the first %s is replaced, and a pattern without one comes back unchanged.
std::string Fmt(const char* pattern, std::string_view a) {
    std::string s = pattern;
    const auto p = s.find("%s");
    if (p != std::string::npos) s.replace(p, 2, a);
    return s;
}
// The inner call fills the first %s and leaves the second for `b`, so `a` must not contain %s
// itself. The type and operator names passed here do not.
std::string Fmt2(const char* pattern, std::string_view a, std::string_view b) { return Fmt(Fmt(pattern, a).c_str(), b); }

[[noreturn]] void CannotRead(VT own, VT wanted) {
    static const char* const kWanted[] = {"\"%s\" 不能作为 字符串[String] 被读取", "\"%s\" 不能作为 浮点型[Float] 被读取",
                                          "\"%s\" 不能作为 整型数[Integer] 被读取", "\"%s\" 不能作为 逻辑型[boolean] 被读取"};
    // The table is indexed by the wanted type, so its texts must stay in the order String, Float,
    // Integer, Boolean.
    Fail(Fmt(kWanted[static_cast<int>(wanted)], ExprTypeName(own)));
}

[[noreturn]] void InternalError() { Fail("表达式内部解析错误. 代码[0]"); }

// The text-to-Boolean rule of the run-time: a number is true when not zero,
// otherwise "True" or "False" in any letter case.
bool TextToBool(const std::string& s) {
    // Numbers are tried first: '0' is false and '2.5' is true. Blanks around the two words are
    // ignored, and other text such as 'yes' raises a conversion error.
    double d;
    if (TryStrToFloat(s, d)) return d != 0;
    if (SameText(Trim(s), "True")) return true;
    if (SameText(Trim(s), "False")) return false;
    throw EConvertError("'" + s + "' is not a valid boolean value");
}

// This rests on the six comparisons standing last in the operator enumeration, from opEq on. An
// operator added after them would count as a comparison.
bool IsComparison(Op op) { return op >= Op::opEq; }

// Types are ordered String, Float, Integer, Boolean, and the lower one can take in the other.
// Integer with Float gives Float, Boolean with Integer gives Integer, and String with anything
// gives String.
VT Common(VT a, VT b) { return static_cast<VT>(std::min(static_cast<int>(a), static_cast<int>(b))); }

// `t` is the common type of the operands, and the result may differ from it: 7/2 is a Float
// although both sides are integers. A pair with no meaning ends in the error below, such as 'a'*2,
// whose common type String has no opMult.
VT ResultType(Op op, VT t) {
    switch (t) {
    case VT::String:
        if (op == Op::opPlus) return VT::String;
        if (IsComparison(op)) return VT::Boolean;
        break;
    case VT::Float:
        if (op == Op::opMult || op == Op::opDivide || op == Op::opPlus || op == Op::opMinus) return VT::Float;
        if (IsComparison(op)) return VT::Boolean;
        break;
    case VT::Integer:
        if (op == Op::opDivide) return VT::Float;
        if (IsComparison(op)) return VT::Boolean;
        return VT::Integer;   // every other operator
    case VT::Boolean:
        if (op == Op::opNot || op == Op::opAnd || op == Op::opOr || op == Op::opXor || op == Op::opEq || op == Op::opNEQ)
            return VT::Boolean;
        break;
    }
    Fail(Fmt2("操作符 %s 不能与 %s 一起运算", ExprOperatorName(op), ExprTypeName(t)));
}

// Sums, products and negations of integers that leave the 32 bits an
// integer holds are refused: wrapped round they would print as a figure of
// the wrong size and often the wrong sign (50000*50000 as -1794967296).
std::int32_t Checked32(std::int64_t v) {
    // The caller computes in 64 bits, where a sum or product of two 32-bit values always fits, so
    // the true result can be tested here before it is narrowed.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) throw Exception("Integer overflow");
    return static_cast<std::int32_t>(v);
}

// A float result beyond the range of a double is refused, as the run-time
// does, rather than printed as INF.
double CheckedFloat(double v) {
    if (std::isinf(v)) throw Exception("Floating point overflow");
    return v;
}

[[noreturn]] void DivideByZero(bool integer) {
    throw Exception(integer ? "Division by zero" : "Floating point division by zero");
}

int CompareBytes(const std::string& a, const std::string& b) {
    auto ascii = [](const std::string& s) {
        for (unsigned char c : s)
            if (c >= 0x80) return false;
        return true;
    };
    // Texts outside ASCII are ordered by their GBK bytes, which differs from the order of their
    // UTF-8 bytes. Pure ASCII is the same in both, so the conversion is skipped.
    if (ascii(a) && ascii(b)) return a.compare(b);
    return gbk::fromUtf8(a).compare(gbk::fromUtf8(b));
}

} // namespace

const char* ExprTypeName(ExprValueType t) {
    static const char* const names[] = {"String", "Float", "Integer", "Boolean"};
    // Indexed by the enumerator, like the operator names below; both tables must change together
    // with their enumerations.
    return names[static_cast<int>(t)];
}

const char* ExprOperatorName(ExprOperator op) {
    static const char* const names[] = {"opNot", "opMult", "opDivide", "opDiv", "opMod", "opAnd",
                                        "opShl", "opShr", "opPlus", "opMinus", "opOr", "opXor",
                                        "opEq", "opNEQ", "opLT", "opGT", "opLTE", "opGTE"};
    return names[static_cast<int>(op)];
}

// ---- node pool ------------------------------------------------------------------------

namespace {
constexpr std::size_t kPoolClasses = 8, kPoolGrain = 16;   // blocks of 16 .. 128 bytes

// One list of freed blocks for each size class. A freed block holds the pointer to the next one in
// its own first bytes, so the lists need no memory of their own; what is left is returned when the
// thread ends.
struct NodePool {
    void* free[kPoolClasses] = {};
    ~NodePool() {
        for (void*& head : free)
            while (head) {
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
    }
};
// Each thread has its own lists, so no lock is needed. A node deleted on another thread than the
// one that made it simply joins the lists of the deleting thread.
thread_local NodePool tPool;
} // namespace

void* TgpExpression::operator new(std::size_t size) {
    // Sizes are rounded up to a multiple of 16 and counted from 0: 24 bytes give class 1, a block
    // of 32, and 128 give class 7. From 129 bytes the class is 8 and the general heap serves the
    // request.
    const std::size_t cls = (size + kPoolGrain - 1) / kPoolGrain - 1;
    if (cls >= kPoolClasses) return ::operator new(size);
    if (void* head = tPool.free[cls]) {
        tPool.free[cls] = *static_cast<void**>(head);
        return head;
    }
    // The full size of the class is allocated, not just `size`, because the block may later be
    // reused for a larger node of the same class.
    return ::operator new((cls + 1) * kPoolGrain);
}

void TgpExpression::operator delete(void* p, std::size_t size) {
    if (!p) return;
    // The class is worked out exactly as in operator new, so `size` must be that of the object's
    // real type; otherwise the block would join the wrong list and be handed out for nodes it
    // cannot hold.
    const std::size_t cls = (size + kPoolGrain - 1) / kPoolGrain - 1;
    if (cls >= kPoolClasses) {
        ::operator delete(p);
        return;
    }
    *static_cast<void**>(p) = tPool.free[cls];
    tPool.free[cls] = p;
}

// ---- literals and the root ------------------------------------------------------

std::string TgpExpression::AsString() { CannotRead(ExprType(), VT::String); }
// Each of these base versions refuses the reading. A node type overrides those it can answer, and
// the rest end in a message naming its own type and the wanted one.
double TgpExpression::AsFloat() { CannotRead(ExprType(), VT::Float); }
std::int32_t TgpExpression::AsInteger() { CannotRead(ExprType(), VT::Integer); }
bool TgpExpression::AsBoolean() { CannotRead(ExprType(), VT::Boolean); }

bool TgpStringLiteral::AsBoolean() { return TextToBool(value_); }
std::string TgpFloatLiteral::AsString() { return FloatToStr(value_); }
std::string TgpIntegerLiteral::AsString() { return IntToStr(value_); }

// ---- computed nodes -----------------------------------------------------------------

VT TgpComputed::Type() {
    // The type is worked out on first demand and then kept. If the operator does not suit its
    // operands, ComputeType throws and nothing is stored, so the next request fails in the same
    // way.
    if (!type_) type_ = ComputeType();
    return *type_;
}

// A computed node needs only the Own method for the types it can have. The dispatch below picks
// that method by Type(), so reaching one of these means that type and methods disagree.
std::string TgpComputed::OwnString() { InternalError(); }
double TgpComputed::OwnFloat() { InternalError(); }
std::int32_t TgpComputed::OwnInteger() { InternalError(); }
bool TgpComputed::OwnBoolean() { InternalError(); }

// The value is produced in the node's own type first and then turned into text. Every type can be
// read as text, which is not so for the three readings that follow.
std::string TgpComputed::AsString() {
    switch (Type()) {
    case VT::String: return OwnString();
    case VT::Float: return FloatToStr(OwnFloat());
    case VT::Integer: return IntToStr(OwnInteger());
    case VT::Boolean: return OwnBoolean() ? "TRUE" : "FALSE";
    }
    InternalError();
}

double TgpComputed::AsFloat() {
    switch (Type()) {
    case VT::Float: return OwnFloat();
    case VT::Integer: return OwnInteger();
    case VT::Boolean: return OwnBoolean() ? 1 : 0;
    // A text result is not parsed as a number here but refused; the break leads to the error after
    // the switch.
    case VT::String: break;
    }
    CannotRead(Type(), VT::Float);
}

std::int32_t TgpComputed::AsInteger() {
    switch (Type()) {
    case VT::Integer: return OwnInteger();
    case VT::Boolean: return OwnBoolean() ? 1 : 0;
    // A Float is not cut to an integer silently. The template has to say TRUNC or ROUND, which
    // have the type Integer.
    default: break;
    }
    CannotRead(Type(), VT::Integer);
}

bool TgpComputed::AsBoolean() {
    switch (Type()) {
    case VT::Boolean: return OwnBoolean();
    // Only the low byte decides: 256 reads as false, 257 as true.
    case VT::Integer: return (OwnInteger() & 0xFF) != 0;
    case VT::String: return TextToBool(OwnString());
    case VT::Float: break;
    }
    CannotRead(Type(), VT::Boolean);
}

// Unary.
TgpUnaryOp::TgpUnaryOp(ExprOperator op, TgpExpressionPtr operand) : op_(op), operand_(std::move(operand)) {
    if (op != Op::opNot && op != Op::opPlus && op != Op::opMinus) Fail(Fmt("%s 不是一个简单的一元操作符", ExprOperatorName(op)));
    if (!operand_) Fail(Fmt("操作符 %s 两端的操作数不能为空", ExprOperatorName(op)));
    // Read after the null check, and kept because the result type of the operator depends on it.
    operandType_ = operand_->ExprType();
}
VT TgpUnaryOp::ComputeType() { return ResultType(op_, operandType_); }
double TgpUnaryOp::AsFloat() {
    // Type() is called for its check alone, so that a sign on an unsuitable operand raises the
    // type error. The reading then goes straight to the operand.
    if (op_ == Op::opPlus) { Type(); return operand_->AsFloat(); }
    if (op_ == Op::opMinus) { Type(); return -operand_->AsFloat(); }
    return TgpComputed::AsFloat();
}
std::int32_t TgpUnaryOp::AsInteger() {
    if (op_ == Op::opPlus) { Type(); return operand_->AsInteger(); }
    // Negating in 64 bits matters for -2147483648, whose opposite does not fit in 32 bits;
    // Checked32 refuses it where a plain negation would be undefined.
    if (op_ == Op::opMinus) { Type(); return Checked32(-static_cast<std::int64_t>(operand_->AsInteger())); }
    return TgpComputed::AsInteger();
}
std::string TgpUnaryOp::OwnString() { return operand_->AsString(); }   // unary + on a text
// This does not circle back: for + and - AsFloat reads the operand directly, and NOT never has the
// type Float because ResultType refuses it.
double TgpUnaryOp::OwnFloat() { return AsFloat(); }
std::int32_t TgpUnaryOp::OwnInteger() {
    // On integers NOT inverts the bits, so NOT 5 is -6; on Booleans OwnBoolean gives the logical
    // opposite.
    if (op_ == Op::opNot) return ~operand_->AsInteger();
    return AsInteger();
}
bool TgpUnaryOp::OwnBoolean() { return !operand_->AsBoolean(); }

// Binary.
TgpBinaryOp::TgpBinaryOp(ExprOperator op, TgpExpressionPtr left, TgpExpressionPtr right)
    : op_(op), left_(std::move(left)), right_(std::move(right)) {
    if (!left_ || !right_) Fail(Fmt("操作符 %s 两端的操作数不能为空", ExprOperatorName(op)));
    // The range covers the operators from opMult to opXor in enumeration order, which leaves out
    // NOT before them and the comparisons after them.
    if (op < Op::opMult || op > Op::opXor) Fail(Fmt("%s 不是一个简单的数字操作符", ExprOperatorName(op)));
    common_ = Common(left_->ExprType(), right_->ExprType());
}
VT TgpBinaryOp::ComputeType() { return ResultType(op_, common_); }

std::string TgpBinaryOp::OwnString() {
    if (op_ != Op::opPlus) InternalError();
    return left_->AsString() + right_->AsString();
}

double TgpBinaryOp::OwnFloat() {
    // Both sides are read as Float before the operator is looked at. Two integers also come here
    // for the / operator, so 7/2 gives 3.5 while 7 DIV 2 stays an integer.
    const double a = left_->AsFloat(), b = right_->AsFloat();
    switch (op_) {
    case Op::opMult: return CheckedFloat(a * b);
    case Op::opDivide:
        if (b == 0) DivideByZero(false);
        return CheckedFloat(a / b);
    case Op::opPlus: return CheckedFloat(a + b);
    case Op::opMinus: return CheckedFloat(a - b);
    default: InternalError();
    }
}

std::int32_t TgpBinaryOp::OwnInteger() {
    // A Boolean beside an integer is read as a number here, so a comparison that holds adds 1 to a
    // sum.
    const std::int32_t a = left_->AsInteger(), b = right_->AsInteger();
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    switch (op_) {
    case Op::opMult: return Checked32(static_cast<std::int64_t>(a) * b);
    case Op::opDiv:
    case Op::opMod:
        if (b == 0) DivideByZero(true);
        // The quotient of this one pair is 2147483648, which does not fit, and the C++ division
        // would be undefined for DIV and MOD alike. DIV is refused by Checked32, and MOD gives its
        // true value 0.
        if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return op_ == Op::opDiv ? Checked32(-static_cast<std::int64_t>(a)) : 0;
        // Division cuts towards zero and the remainder takes the sign of `a`: -7 DIV 2 is -3 and
        // -7 MOD 2 is -1.
        return op_ == Op::opDiv ? a / b : a % b;
    case Op::opAnd: return static_cast<std::int32_t>(ua & ub);
    case Op::opOr: return static_cast<std::int32_t>(ua | ub);
    case Op::opXor: return static_cast<std::int32_t>(ua ^ ub);
    // Only the low five bits of the count are used, so 1 SHL 33 is 2. Both shifts work on the
    // unsigned value, and SHR fills with zeros: -8 SHR 1 is 2147483644.
    case Op::opShl: return static_cast<std::int32_t>(ua << (ub & 31u));
    case Op::opShr: return static_cast<std::int32_t>(ua >> (ub & 31u));
    case Op::opPlus: return Checked32(static_cast<std::int64_t>(a) + b);
    case Op::opMinus: return Checked32(static_cast<std::int64_t>(a) - b);
    default: InternalError();
    }
}

double TgpBinaryOp::AsFloat() {
    // A joined text read as a number gives 0 here, where the general rule of TgpComputed would
    // raise an error. Type() is still asked first, so unsuitable operands are reported.
    if (Type() == VT::String) return 0;
    return TgpComputed::AsFloat();
}

std::int32_t TgpBinaryOp::AsInteger() {
    const VT t = Type();
    // A Float result gives 0 as well, so a float sum needs TRUNC or ROUND around it to be used as
    // an integer.
    if (t == VT::String || t == VT::Float) return 0;
    return TgpComputed::AsInteger();
}

bool TgpBinaryOp::AsBoolean() {
    Type();
    switch (op_) {
    // The right side is evaluated only when the left does not settle the answer, so an error in it
    // may go unseen. Each side is read as a Boolean of its own: 4 AND 3 is true here, though as an
    // integer it is 0.
    case Op::opAnd: return left_->AsBoolean() && right_->AsBoolean();
    case Op::opOr: return left_->AsBoolean() || right_->AsBoolean();
    case Op::opXor: {
        const bool a = left_->AsBoolean();
        const bool b = right_->AsBoolean();
        return a != b;
    }
    default: InternalError();
    }
}

// Relational.
TgpRelationalOp::TgpRelationalOp(ExprOperator op, TgpExpressionPtr left, TgpExpressionPtr right)
    : op_(op), left_(std::move(left)), right_(std::move(right)) {
    if (op < Op::opEq) Fail(Fmt("%s 不是一个关系操作符", ExprOperatorName(op)));
    if (!left_ || !right_) Fail(Fmt("操作符 %s 两端的操作数不能为空", ExprOperatorName(op)));
}

bool TgpRelationalOp::OwnBoolean() {
    const VT lt = left_->ExprType(), rt = right_->ExprType();
    // The common type decides how both sides are read, and all but Boolean reduce to `cmp`,
    // negative, zero or positive, which the last switch turns into the answer.
    const VT t = Common(lt, rt);
    int cmp = 0;
    switch (t) {
    case VT::String: {
        const std::string a = left_->AsString(), b = right_->AsString();
        // A figure held as text against a number written in the expression
        // is compared as a figure: a text field computes with the texts of
        // the fields it names, and byte by byte 金额 > 1000 held for 200 and
        // 数量 = 0 failed for 0.00. Texts against texts compare as texts.
        const auto isNumber = [](VT v) { return v == VT::Float || v == VT::Integer; };
        double x = 0, y = 0;
        bool figures = false;
        // With a field text '200' and the number 1000, `x` is 200 and `y` 1000, so `cmp` is -1 and
        // > does not hold. A text that is no number, such as 'abc', falls through to the
        // comparison by bytes.
        if (lt == VT::String && isNumber(rt) && TryStrToFloat(a, x)) {
            y = right_->AsFloat();
            figures = true;
        } else if (rt == VT::String && isNumber(lt) && TryStrToFloat(b, y)) {
            x = left_->AsFloat();
            figures = true;
        }
        cmp = figures ? (x < y ? -1 : (x > y ? 1 : 0)) : CompareBytes(a, b);
        break;
    }
    case VT::Float: {
        const double a = left_->AsFloat(), b = right_->AsFloat();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
        break;
    }
    case VT::Integer: {
        const std::int32_t a = left_->AsInteger(), b = right_->AsInteger();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
        break;
    }
    case VT::Boolean: {
        // Truth values have no order, so only equal and not equal are accepted, and the answer is
        // returned here without `cmp`.
        if (op_ != Op::opEq && op_ != Op::opNEQ) Fail(Fmt("不能将 %s 应用到 逻辑型[boolean]操作数 ", ExprOperatorName(op_)));
        const bool a = left_->AsBoolean(), b = right_->AsBoolean();
        return op_ == Op::opEq ? a == b : a != b;
    }
    }
    switch (op_) {
    case Op::opEq: return cmp == 0;
    case Op::opNEQ: return cmp != 0;
    case Op::opLT: return cmp < 0;
    case Op::opGT: return cmp > 0;
    case Op::opLTE: return cmp <= 0;
    case Op::opGTE: return cmp >= 0;
    default: InternalError();
    }
}

// Functions.
TgpExpression& TgpTypeCast::Source() {
    // The argument count is first checked when the cast is evaluated, not when it is parsed;
    // arguments after the first are not looked at.
    if (ArgCount() < 1) Fail(Fmt("为 %s 准备了非法的参数 ", ExprTypeName(target_)));
    return Arg(0);
}
// The dispatch in TgpComputed chooses one of these four by the target type, and the conversion
// itself is the source's own reading as that type.
std::string TgpTypeCast::OwnString() { return Source().AsString(); }
double TgpTypeCast::OwnFloat() { return Source().AsFloat(); }
std::int32_t TgpTypeCast::OwnInteger() { return Source().AsInteger(); }
bool TgpTypeCast::OwnBoolean() { return Source().AsBoolean(); }

namespace {
const char* MathName(TgpMathExpression::Code c) {
    static const char* const names[] = {"TRUNC", "ROUND", "ABS", "ARCTAN", "COS", "SIN", "EXP",
                                        "LN", "FRAC", "INT", "PI", "SQR", "SQRT", "POWER"};
    return names[c];
}
const char* StringFnName(TgpStringExpression::Code c) {
    static const char* const names[] = {"UPPER", "LOWER", "COPY", "POS", "LENGTH"};
    return names[c];
}
[[noreturn]] void InvalidOperation() { throw Exception("Invalid floating point operation"); }
std::int32_t FloatToInt32(double v) {
    // The test comes before the cast because casting a value outside the range is undefined.
    // -2147483648 still passes, 2147483648 does not, and NaN and infinity are caught by isfinite.
    if (!std::isfinite(v) || v >= 2147483648.0 || v < -2147483648.0) throw Exception("Invalid floating point operation");
    return static_cast<std::int32_t>(v);
}
} // namespace

// ABS and INT count as Float even for an integer argument; only TRUNC and ROUND give an Integer.
VT TgpMathExpression::ComputeType() { return code_ == TRUNC || code_ == ROUND ? VT::Integer : VT::Float; }

void TgpMathExpression::Check() {
    // PI needs no argument, and leaving here means that any it is given are ignored.
    if (code_ == PI) return;
    const int want = code_ == POWER ? 2 : 1;
    bool ok = ArgCount() == want;
    // Texts are refused by type before anything is evaluated, even when they contain a number.
    for (int i = 0; ok && i < want; ++i) ok = Arg(i).ExprType() != VT::String;
    if (!ok) Fail(Fmt("为 %s 准备了非法的参数 ", MathName(code_)));
}

double TgpMathExpression::OwnFloat() {
    Check();
    if (code_ == PI) return 3.141592653589793;
    const double x = Arg(0).AsFloat();
    switch (code_) {
    case ABS: return std::fabs(x);
    case ARCTAN: return std::atan(x);
    case COS: return std::cos(x);
    case SIN: return std::sin(x);
    case EXP: return CheckedFloat(std::exp(x));
    case LN:
        if (x <= 0) InvalidOperation();
        return std::log(x);
    // The sign of the argument is kept: FRAC(-2.75) is -0.75, and INT of the same value is -2.
    case FRAC: return x - std::trunc(x);
    case INT: return std::trunc(x);
    case SQR: return CheckedFloat(x * x);
    case SQRT:
        if (x < 0) InvalidOperation();
        return std::sqrt(x);
    case POWER: {
        const double y = Arg(1).AsFloat();
        // The power is computed through the logarithm of the base, so the base must be above zero.
        // POWER(0,2) and POWER(-2,2) are both refused, although they have a value in arithmetic.
        if (x <= 0) InvalidOperation();
        return CheckedFloat(std::exp(y * std::log(x)));
    }
    default: InternalError();
    }
}

std::int32_t TgpMathExpression::OwnInteger() {
    Check();
    const double x = Arg(0).AsFloat();
    if (code_ == TRUNC) return FloatToInt32(std::trunc(x));
    return FloatToInt32(std::nearbyint(x));   // halves to the even neighbour
}

std::int32_t TgpMathExpression::AsInteger() {
    // ABS has the type Float, so the general rule would refuse to read it as an integer. This case
    // lets ABS(-5) give 5, and Checked32 refuses -2147483648, which has no positive partner.
    if (code_ == ABS) {
        Check();
        const std::int32_t v = Arg(0).AsInteger();
        return v < 0 ? Checked32(-static_cast<std::int64_t>(v)) : v;
    }
    return TgpComputed::AsInteger();
}

VT TgpStringExpression::ComputeType() { return code_ == POS || code_ == LENGTH ? VT::Integer : VT::String; }

void TgpStringExpression::Check() {
    const int want = code_ == COPY ? 3 : code_ == POS ? 2 : 1;
    bool ok = ArgCount() == want;
    // Start and count of COPY must be Integer or Boolean by type, so a Float such as 2.0 is
    // refused. The text argument of these functions may be of any type that can be read as text.
    if (ok && code_ == COPY)
        for (int i = 1; i < 3; ++i) {
            const VT t = Arg(i).ExprType();
            ok = ok && (t == VT::Integer || t == VT::Boolean);
        }
    if (!ok) Fail(Fmt("为 %s 准备了非法的参数 ", StringFnName(code_)));
}

std::string TgpStringExpression::OwnString() {
    Check();
    const std::string s = Arg(0).AsString();
    switch (code_) {
    case UPPER: return UpperCase(s);
    case LOWER: return LowerCase(s);
    case COPY: {
        std::int64_t start = Arg(1).AsInteger();
        std::int64_t count = Arg(2).AsInteger();
        // A start below 1 is moved to 1 without shortening the count: COPY('abcdef',-1,3) gives
        // 'abc'.
        if (start < 1) start = 1;
        if (count <= 0) return {};
        const std::size_t len = gbk::byteLength(s);
        if (static_cast<std::size_t>(start) > len) return {};
        return gbk::midBytes(s, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
    }
    default: InternalError();
    }
}

std::int32_t TgpStringExpression::OwnInteger() {
    Check();
    // Lengths and positions count GBK bytes, in which a Chinese character takes two: LENGTH('金额')
    // is 4, although the UTF-8 text holds six bytes.
    if (code_ == LENGTH) return static_cast<std::int32_t>(gbk::byteLength(Arg(0).AsString()));
    const std::string needle = gbk::fromUtf8(Arg(0).AsString());
    const std::string hay = gbk::fromUtf8(Arg(1).AsString());
    // Without this test find would report an empty text at offset 0, and the result would be 1
    // instead of "not found".
    if (needle.empty()) return 0;
    const auto p = hay.find(needle);
    // Positions start at 1 and 0 means not found. Both texts were converted to GBK above, so
    // POS('额','金额') is 3 and can be used as a start for COPY.
    return p == std::string::npos ? 0 : static_cast<std::int32_t>(p) + 1;
}

TgpExpression& TgpConditional::Branch() {
    // The condition must have the type Boolean; a number is not accepted in its place. Only the
    // chosen branch is evaluated, so If(b=0,0,a/b) does not divide by zero.
    if (ArgCount() != 3 || Arg(0).ExprType() != VT::Boolean) Fail("为 If 准备了非法的参数 ");
    return Arg(0).AsBoolean() ? Arg(1) : Arg(2);
}

// ---- parser ----------------------------------------------------------------------------

namespace {

// A recursive descent over one position, `p_`: Expression calls SimpleExpression, that calls Term,
// and Term calls Factor, which returns to Expression for parentheses and arguments. Each method
// leaves `p_` on the first byte it did not use, and errors leave through Fail.
class Parser {
public:
    Parser(std::string_view text, const IdentifierResolver& resolver) : t_(text), resolver_(resolver) {}

    // `steps`, when given, counts the steps read.
    TgpExpressionPtr Expression(int* steps = nullptr) {
        TgpExpressionPtr last;
        for (;;) {
            SkipBlanks();
            // End of text, a closing parenthesis and a comma all stop the loop unread, so the
            // caller decides whether they belong there. Null comes back when no step was found.
            if (AtEnd()) return last;
            if (steps) ++*steps;
            const std::size_t start = p_;
            TgpExpressionPtr left = SimpleExpression();
            SkipBlanks();
            if (p_ < t_.size() && IsCmp(t_[p_])) {
                std::string opText(1, t_[p_++]);
                // Two comparison signs side by side are always taken as one operator, so =< is
                // refused as unknown and not read as two.
                if (p_ < t_.size() && IsCmp(t_[p_])) opText += t_[p_++];
                Op op;
                if (opText == "=") op = Op::opEq;
                else if (opText == "<>") op = Op::opNEQ;
                else if (opText == "<") op = Op::opLT;
                else if (opText == ">") op = Op::opGT;
                else if (opText == "<=") op = Op::opLTE;
                else if (opText == ">=") op = Op::opGTE;
                else Fail(Fmt("%s 非法的操作符", opText));
                // A step holds one comparison. In a=b=c the second sign would begin a new step
                // without a left side, which the node refuses.
                TgpExpressionPtr right = SimpleExpression();
                left = std::make_unique<TgpRelationalOp>(op, std::move(left), std::move(right));
            }
            // A step that used up no byte would be repeated for ever, so it is an error.
            if (p_ == start) Fail(Fmt("字符 %s 在输入流中", std::string(1, t_[p_])));
            // Each step replaces the one before: the text 1 2 has two steps and gives 2.
            last = std::move(left);
        }
    }

    // Whether the whole text has been read.
    bool Consumed() {
        // Expression also stops at a stray ) or comma, and this is what tells that case from a
        // real end.
        SkipBlanks();
        return p_ >= t_.size();
    }

private:
    static bool IsBlank(char c) { return c >= 1 && c <= 32; }
    static bool IsCmp(char c) { return c == '<' || c == '=' || c == '>'; }
    static bool IsIdentStart(char c) {
        // Bytes from 128 up count as letters, so names in Chinese are read whole from the UTF-8
        // text.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 128;
    }
    static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks() {
        while (p_ < t_.size() && IsBlank(t_[p_])) ++p_;
    }
    bool AtEnd() const { return p_ >= t_.size() || t_[p_] == ')' || t_[p_] == ','; }

    enum class Word { None, Operator, True, False, Name };
    // Classifies the identifier at the position without consuming it; for
    // a name, `name` receives it upper-cased (ASCII letters only).
    Word PeekWord(std::string& name, Op& op, std::size_t& end) const {
        if (p_ >= t_.size() || !IsIdentStart(t_[p_])) return Word::None;
        std::size_t e = p_;
        while (e < t_.size() && IsIdentChar(t_[e])) ++e;
        end = e;
        const std::string_view w = t_.substr(p_, e - p_);
        // The reserved words have two to five letters, OR being the shortest and FALSE the
        // longest, which is also why five bytes are enough for `up`.
        if (w.size() >= 2 && w.size() <= 5) {
            char up[5];
            for (std::size_t i = 0; i < w.size(); ++i) up[i] = Upper(w[i]);
            const std::string_view u(up, w.size());
            static constexpr struct { std::string_view w; Op op; } kWords[] = {
                {"NOT", Op::opNot}, {"DIV", Op::opDiv}, {"MOD", Op::opMod}, {"AND", Op::opAnd},
                {"SHL", Op::opShl}, {"SHR", Op::opShr}, {"OR", Op::opOr},   {"XOR", Op::opXor}};
            for (const auto& k : kWords)
                if (u[0] == k.w[0] && u == k.w) {
                    op = k.op;
                    return Word::Operator;
                }
            if (u == "TRUE") return Word::True;
            if (u == "FALSE") return Word::False;
        }
        // `name` is filled only in this case, and names match in any letter case because they are
        // passed on in capitals. The bytes of multi-byte characters are left alone.
        name.resize(w.size());
        for (std::size_t i = 0; i < w.size(); ++i) name[i] = Upper(w[i]);
        return Word::Name;
    }
    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    // Parsing recurses once per nesting level and per operator of a chain;
    // a text nested deeper than any report needs is refused before the
    // stack runs out.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) {
            if (++depth > kMaxDepth) {
                // A destructor does not run for an object whose constructor throws, so the count
                // is taken back by hand here.
                --depth;
                Fail("表达式嵌套太深");
            }
        }
        ~DepthGuard() { --depth; }
    };
    // One counter serves nesting and chains. A pair of parentheses costs three levels, one each
    // for SimpleExpression, Term and Factor, so 999 pairs around a number still fit.
    static constexpr int kMaxDepth = 3000;

    // Operators of one level group to the left, as arithmetic is read:
    // 10-4-3 is (10-4)-3 and 8/4/2 is (8/4)/2. Each link of a chain counts
    // as a level of nesting, since the tree it builds is as deep.
    struct ChainGuard {
        int& depth;
        int links = 0;
        explicit ChainGuard(int& d) : depth(d) {}
        void Link() {
            // Tested before counting, so that `links` holds exactly what the destructor has to
            // give back, also when this throws.
            if (depth + 1 > kMaxDepth) Fail("表达式嵌套太深");
            ++depth;
            ++links;
        }
        ~ChainGuard() { depth -= links; }
    };

    TgpExpressionPtr SimpleExpression() {
        DepthGuard guard(depth_);
        ChainGuard chain(depth_);
        TgpExpressionPtr left = Term();
        for (;;) {
            SkipBlanks();
            if (p_ >= t_.size()) return left;
            const char c = t_[p_];
            if (c == '+' || c == '-') {
                chain.Link();
                ++p_;
                TgpExpressionPtr right = Term();
                // The tree so far becomes the left operand, which gives the grouping to the left;
                // a right operand read by Term has already taken its * and /, so 2+3*4 is 14.
                left = std::make_unique<TgpBinaryOp>(c == '+' ? Op::opPlus : Op::opMinus, std::move(left), std::move(right));
                continue;
            }
            std::string name;
            Op op{};
            std::size_t end = 0;
            switch (PeekWord(name, op, end)) {
            case Word::Operator:
                if (op == Op::opOr || op == Op::opXor) {
                    p_ = end;
                    TgpExpressionPtr right = Term();
                    return std::make_unique<TgpBinaryOp>(op, std::move(left), std::move(right));
                }
                // The other operator words are not used at this level and stay unread for the
                // caller.
                return left;
            case Word::Name: Fail(Fmt("标识符 %s 在此处不被许可", name));
            case Word::True:
            case Word::False: Fail("逻辑型 数据此处不被许可");
            case Word::None: break;
            }
            return left;
        }
    }

    TgpExpressionPtr Term() {
        DepthGuard guard(depth_);
        ChainGuard chain(depth_);
        TgpExpressionPtr left = Factor();
        for (;;) {
            SkipBlanks();
            if (p_ >= t_.size()) return left;
            const char c = t_[p_];
            if (c == '*' || c == '/') {
                chain.Link();
                ++p_;
                TgpExpressionPtr right = Factor();
                left = std::make_unique<TgpBinaryOp>(c == '*' ? Op::opMult : Op::opDivide, std::move(left), std::move(right));
                continue;
            }
            std::string name;
            Op op{};
            std::size_t end = 0;
            switch (PeekWord(name, op, end)) {
            case Word::Operator:
                // AND binds as tightly as *, above the comparisons. a=1 AND b=2 is taken as a=(1
                // AND b) followed by a stray =, and is refused; it has to be written (a=1) AND
                // (b=2).
                if (op == Op::opDiv || op == Op::opMod || op == Op::opAnd || op == Op::opShl || op == Op::opShr) {
                    chain.Link();
                    p_ = end;
                    TgpExpressionPtr right = Factor();
                    left = std::make_unique<TgpBinaryOp>(op, std::move(left), std::move(right));
                    continue;
                }
                return left;
            // A name directly after an operand is an error, although a number, a text or a
            // parenthesis there begins a new step.
            case Word::Name: Fail(Fmt("标识符 %s 在此处不被许可", name));
            case Word::True:
            case Word::False: Fail("逻辑型 此处不被允许");
            case Word::None: break;
            }
            // Bytes that may follow a term: operators of the outer levels, the
            // end of an expression, and the start of the next step.
            if (c == '+' || c == '-' || IsCmp(c) || AtEnd() || IsDigit(c) || c == '\'' || c == '(') return left;
            Fail(Fmt("字符 %s 在输入流中", std::string(1, c)));
        }
    }

    TgpExpressionPtr Factor() {
        DepthGuard guard(depth_);
        SkipBlanks();
        // This catches a missing operand, as in 1+ or (2*).
        if (AtEnd()) Fail("非正常的结束");
        const char c = t_[p_];
        if (c == '+' || c == '-') {
            ++p_;
            // The sign takes the next factor only, so -2*3 is (-2)*3, and signs may follow one
            // another.
            TgpExpressionPtr operand = Factor();
            return std::make_unique<TgpUnaryOp>(c == '+' ? Op::opPlus : Op::opMinus, std::move(operand));
        }
        if (IsDigit(c)) return Number();
        if (c == '\'') return String();
        if (c == '(') {
            ++p_;
            TgpExpressionPtr inner = Expression();
            SkipBlanks();
            if (p_ >= t_.size() || t_[p_] != ')') Fail("缺少匹配的 ) ");
            ++p_;
            // Empty parentheses give null from Expression and are refused here.
            if (!inner) Fail("非正常的结束");
            return inner;
        }
        std::string name;
        Op op{};
        std::size_t end = 0;
        switch (PeekWord(name, op, end)) {
        case Word::Operator:
            if (op == Op::opNot) {
                p_ = end;
                // NOT also takes just one factor: NOT a=b compares (NOT a) with b.
                TgpExpressionPtr operand = Factor();
                return std::make_unique<TgpUnaryOp>(Op::opNot, std::move(operand));
            }
            Fail(Fmt("%s 在此处不被许可", ExprOperatorName(op)));
        case Word::True:
        case Word::False: {
            // The position has not moved, so asking again yields the same word and tells the two
            // cases apart.
            const bool v = PeekWord(name, op, end) == Word::True;
            p_ = end;
            return std::make_unique<TgpBooleanLiteral>(v);
        }
        case Word::Name:
            p_ = end;
            return Call(name);
        case Word::None: break;
        }
        // Nothing is read for a byte that starts no operand. The null does not get through: Term
        // reports the byte, or the operator node that receives it as an operand refuses it.
        return nullptr;
    }

    TgpExpressionPtr Number() {
        const std::size_t start = p_;
        bool dot = false, exp = false;
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (IsDigit(c)) {
                ++p_;
            } else if (c == '.') {
                if (dot || exp) Fail("无效的 numeric 数据格式");
                dot = true;
                ++p_;
            } else if (c == 'e' || c == 'E') {
                if (exp) Fail("无效的 numeric 数据格式");
                exp = true;
                ++p_;
                // Only a minus may stand before the exponent: 1e-3 is a number, 1e+3 is not.
                if (p_ < t_.size() && t_[p_] == '-') ++p_;
                if (p_ >= t_.size() || !IsDigit(t_[p_])) Fail("无效的 numeric 数据格式");
            } else {
                break;
            }
        }
        const std::string_view text = t_.substr(start, p_ - start);
        if (!dot && !exp) {
            std::int64_t v = 0;
            for (char c : text) {
                v = v * 10 + (c - '0');
                // Testing after each digit keeps `v` far below the limit of 64 bits however long
                // the number is. The largest integer is 2147483647; as a minus sign is a separate
                // operator, -2147483648 cannot be written as an integer.
                if (v > std::numeric_limits<std::int32_t>::max())
                    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
            }
            return std::make_unique<TgpIntegerLiteral>(static_cast<std::int32_t>(v));
        }
        return std::make_unique<TgpFloatLiteral>(StrToFloat(text));
    }

    TgpExpressionPtr String() {
        ++p_;
        std::string s;
        for (;;) {
            if (p_ >= t_.size()) Fail("未结束的字符串");
            const char c = t_[p_++];
            if (c == '\'') {
                // Two quotes in a row stand for one within the text, so 'it''s' reads as it's.
                // Scanning by bytes is sound because the quote never occurs inside a UTF-8
                // character.
                if (p_ < t_.size() && t_[p_] == '\'') {
                    s += '\'';
                    ++p_;
                    continue;
                }
                break;
            }
            s += c;
        }
        // The limit counts GBK bytes, so 256 Latin letters or 128 Chinese characters still fit.
        if (gbk::byteLength(s) > 256) Fail("字符串长度太大");
        return std::make_unique<TgpStringLiteral>(std::move(s));
    }

    TgpExpressionPtr Call(const std::string& name) {
        // This stays null for a name without parentheses, while F() gives an empty list, so the
        // receiver can tell the two apart.
        TgpParameterListPtr args;
        SkipBlanks();
        if (p_ < t_.size() && t_[p_] == '(') {
            ++p_;
            args = std::make_unique<TgpParameterList>();
            SkipBlanks();
            if (p_ < t_.size() && t_[p_] == ')') {
                ++p_;
            } else {
                for (;;) {
                    TgpExpressionPtr a = Expression();
                    // Expression returns null at once on a comma or a closing parenthesis, so a
                    // gap as in F(1,) is reported here.
                    if (!a) Fail("组织不正确的参数");
                    args->Add(std::move(a));
                    SkipBlanks();
                    if (p_ < t_.size() && t_[p_] == ',') {
                        ++p_;
                        continue;
                    }
                    if (p_ < t_.size() && t_[p_] == ')') {
                        ++p_;
                        break;
                    }
                    Fail("组织不正确的参数");
                }
            }
        }
        // Built-in names win over names the resolver knows. Function moves `args` only when it
        // recognises the name, so otherwise they are still there to pass on.
        if (TgpExpressionPtr f = Function(name, args)) return f;
        // An empty resolver is allowed, and a null node from it means that it does not know the
        // name; both end in the error below.
        if (resolver_)
            if (TgpExpressionPtr node = resolver_(name, std::move(args))) return node;
        Fail(Fmt("不能识别的标识符 %s", name));
    }

    static TgpExpressionPtr Function(const std::string& name, TgpParameterListPtr& args) {
        using M = TgpMathExpression;
        using S = TgpStringExpression;
        // Built-in names run from two letters to seven, IF to INTEGER, so other names skip the
        // tables. A longer function name would need this limit raised.
        if (name.size() < 2 || name.size() > 7) return nullptr;
        if (name == "IF") return std::make_unique<TgpConditional>(std::move(args));
        if (name == "STRING") return std::make_unique<TgpTypeCast>(VT::String, std::move(args));
        if (name == "FLOAT") return std::make_unique<TgpTypeCast>(VT::Float, std::move(args));
        if (name == "INTEGER") return std::make_unique<TgpTypeCast>(VT::Integer, std::move(args));
        if (name == "BOOLEAN") return std::make_unique<TgpTypeCast>(VT::Boolean, std::move(args));
        static constexpr struct { std::string_view n; M::Code c; } kMath[] = {
            {"TRUNC", M::TRUNC}, {"ROUND", M::ROUND}, {"ABS", M::ABS},   {"ARCTAN", M::ARCTAN}, {"COS", M::COS},
            {"SIN", M::SIN},     {"EXP", M::EXP},     {"LN", M::LN},     {"FRAC", M::FRAC},     {"INT", M::INT},
            {"PI", M::PI},       {"SQR", M::SQR},     {"SQRT", M::SQRT}, {"POWER", M::POWER}};
        for (const auto& m : kMath)
            if (name[0] == m.n[0] && name == m.n) return std::make_unique<M>(m.c, std::move(args));
        static constexpr struct { std::string_view n; S::Code c; } kStr[] = {
            {"UPPER", S::UPPER}, {"LOWER", S::LOWER}, {"COPY", S::COPY}, {"POS", S::POS}, {"LENGTH", S::LENGTH}};
        for (const auto& s : kStr)
            if (name[0] == s.n[0] && name == s.n) return std::make_unique<S>(s.c, std::move(args));
        return nullptr;
    }

    // A view only: the caller's text must outlive the parser, and so must the resolver held by
    // reference below.
    std::string_view t_;
    std::size_t p_ = 0;
    // Shared by all guards of one parse, and back at 0 when the outermost method returns or
    // throws.
    int depth_ = 0;
    const IdentifierResolver& resolver_;
};

} // namespace

TgpExpressionPtr CreateExpression(std::string_view text, const IdentifierResolver& resolver) {
    Parser p(text, resolver);
    // Blank text gives null, so callers must test the result. Reading ends quietly at a stray ) or
    // comma: the text 1) 2 gives the value 1.
    return p.Expression();
}

bool IsWholeExpression(std::string_view text, const IdentifierResolver& resolver) {
    Parser p(text, resolver);
    int steps = 0;
    const TgpExpressionPtr e = p.Expression(&steps);
    // True for exactly one step with nothing left behind it, so 1 2 and 1) are both false, as is
    // blank text. Text that does not parse throws from the line above and does not return false.
    return e && steps == 1 && p.Consumed();
}
