/*
 * Checks the expression evaluator from source text to typed result or error message. Eval parses a
 * text with CreateExpression and reads the tree through the accessor of its own type. Error runs
 * Eval only for the message it throws, so both tables can compare plain strings. Identifiers come
 * from resolver callbacks that the tests pass in. Other tests use the tree directly, to read a
 * value as another type, read one tree repeatedly or push the nesting depth.
 */
#include "print/core/Expression.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace {

// Evaluates `text` in its own type and renders "Type:value".
std::string Eval(std::string_view text, const IdentifierResolver& r = {}) {
    // A text that is empty or all spaces gives a null tree, not an error, and must be caught
    // before the dereference below.
    auto e = CreateExpression(text, r);
    if (!e) return "none";
    // The prefix separates values that print alike: 8/4/2 must give "Float:1", while 7 mod 2 gives
    // "Integer:1".
    switch (e->ExprType()) {
    case ExprValueType::String: return "String:" + e->AsString();
    case ExprValueType::Float: return "Float:" + e->AsString();
    case ExprValueType::Integer: return "Integer:" + std::to_string(e->AsInteger());
    case ExprValueType::Boolean: return std::string("Boolean:") + (e->AsBoolean() ? "true" : "false");
    }
    return "?";
}

// The value is dropped, but evaluating is needed: 1 DIV 0 parses without complaint and throws only
// when the tree is read. An exception of a foreign class passes through and fails the test.
std::string Error(std::string_view text, const IdentifierResolver& r = {}) {
    try {
        Eval(text, r);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

// Resolves A (integer 3), B (text 2.5) and any name ending in 汉 to a text.
TgpExpressionPtr Fields(const std::string& name, TgpParameterListPtr) {
    // A is a number and B a text that looks like one, so A+B joins them to "32.5", while B = 2.5
    // compares as figures and is true.
    if (name == "A") return std::make_unique<TgpIntegerLiteral>(3);
    if (name == "B") return std::make_unique<TgpStringLiteral>("2.5");
    if (name == "名称") return std::make_unique<TgpStringLiteral>("螺丝");
    return nullptr;
}

} // namespace

// Text functions count GBK bytes from 1, two for a hanzi. In 汉字ab bytes 3 and 4 are 字, so
// COPY(..., 3, 2) returns it, while bytes 2 and 3 are halves of two characters and give an empty
// text.
TEST(Expression, ValuesTable) {
    // Some rows need tracing. -8 SHR 28 shifts the pattern 0xFFFFFFF8 without regard to sign and
    // leaves 15. ROUND takes a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. NOT is
    // logical on a boolean but bitwise on an integer, so NOT 0 is -1.
    const std::pair<const char*, const char*> cases[] = {
        // Operators of one level group to the left, as arithmetic reads.
        {"10-4-3", "Integer:3"},
        {"8/4/2", "Float:1"},
        {"10-4+3", "Integer:9"},
        {"2-3-4-5", "Integer:-10"},
        {"100/10*2", "Float:20"},
        {"7*3 DIV 2", "Integer:10"},
        {"17 MOD 5 * 2", "Integer:4"},
        {"2+3*4", "Integer:14"},
        {"1 2", "Integer:2"},
        {"1+2)", "Integer:3"},
        {"1+2, 5", "Integer:3"},
        {"", "none"},
        {"   ", "none"},
        {"7/2", "Float:3.5"},
        {"7 DIV 2", "Integer:3"},
        {"7 mod 2", "Integer:1"},
        {"1 SHL 4", "Integer:16"},
        {"-8 SHR 28", "Integer:15"},
        {"'a'+1", "String:a1"},
        {"'it''s'", "String:it's"},
        {"1e-3", "Float:0.001"},
        {"2.5e2", "Float:250"},
        {"TRUE AND 1", "Integer:1"},
        {"TRUE AND FALSE AND TRUE", "Boolean:false"},
        {"TRUE OR FALSE", "Boolean:true"},
        {"TRUE XOR TRUE", "Boolean:false"},
        {"NOT TRUE", "Boolean:false"},
        {"NOT 0", "Integer:-1"},
        {"NOT(1)", "Integer:-2"},
        {"-(2+3)", "Integer:-5"},
        {"-2.5", "Float:-2.5"},
        {"IF(1<2, 'yes', 'no')", "String:yes"},
        {"IF(2<=1, 10, 20)", "Integer:20"},
        {"UPPER('abc')", "String:ABC"},
        {"lower('ABc汉')", "String:abc汉"},
        {"COPY('abcdef', 2, 3)", "String:bcd"},
        {"COPY('abcdef', 0, 100)", "String:abcdef"},
        {"COPY('汉字ab', 3, 2)", "String:字"},
        {"COPY('汉字ab', 2, 2)", "String:"},
        {"POS('c', 'abc')", "Integer:3"},
        {"POS('字', '汉字')", "Integer:3"},
        {"POS('x', 'abc')", "Integer:0"},
        {"LENGTH('汉a')", "Integer:3"},
        {"ROUND(2.5)", "Integer:2"},
        {"ROUND(3.5)", "Integer:4"},
        {"TRUNC(-2.7)", "Integer:-2"},
        {"ABS(-2)", "Float:2"},
        {"INT(2.7)", "Float:2"},
        {"FRAC(2.5)", "Float:0.5"},
        {"SQR(3)", "Float:9"},
        {"pi", "Float:3.14159265358979"},
        {"POWER(2, 10)", "Float:1024"},
        {"STRING(12)+'x'", "String:12x"},
        {"INTEGER(TRUE)+1", "Integer:2"},
        {"'b' > 'a'", "Boolean:true"},
        {"'汉' > '啊'", "Boolean:true"},
        {"1.5 = 1.5", "Boolean:true"},
        {"2 <> 3", "Boolean:true"},
        {"TRUE = FALSE", "Boolean:false"},
        {"A+B", "String:32.5"},
        {"COPY(名称, 1, 2)", "String:螺"},
        // The ends of the integer range are still integers.
        {"2147483646+1", "Integer:2147483647"},
        {"0-2147483647-1", "Integer:-2147483648"},
        {"46340*46340", "Integer:2147395600"},
        {"1 SHL 31", "Integer:-2147483648"},
        {"1e308*1.5", "Float:1.5E308"},
        // A figure held as text against a number compares as a figure; texts
        // against texts, or a text that is no figure, compare byte by byte.
        {"'200' > 1000", "Boolean:false"},
        {"1000 < '200'", "Boolean:false"},
        {"'0.00' = 0", "Boolean:true"},
        {"'-5' < 0.5", "Boolean:true"},
        {"B = 2.5", "Boolean:true"},
        {"'200' > '1000'", "Boolean:true"},
        {"'abc' > 1", "Boolean:true"},
        {"'' < 1", "Boolean:true"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text, Fields), want) << text;
}

// Messages are compared whole, so the space that ends some of them matters. A chain of AND
// evaluates in the values table, but a second OR is refused here.
TEST(Expression, ErrorsTable) {
    // 50000*50000 is 2500000000, above the limit of 2147483647. The lowest integer, written
    // 0-2147483647-1, has no positive counterpart, so negating it or dividing it by -1 overflows.
    // ABS returns a Float that can hold 2147483648; there the error comes from INTEGER.
    const std::pair<const char*, const char*> cases[] = {
        {"'a'-1", "操作符 opMinus 不能与 String 一起运算"},
        {"1.2.3", "无效的 numeric 数据格式"},
        {"1e+3", "无效的 numeric 数据格式"},
        {"1e", "无效的 numeric 数据格式"},
        {"'abc", "未结束的字符串"},
        {"IF(1, 2, 3)", "为 If 准备了非法的参数 "},
        {"IF(1<2, 2)", "为 If 准备了非法的参数 "},
        {"TRUE < FALSE", "不能将 opLT 应用到 逻辑型[boolean]操作数 "},
        {"(1+2", "缺少匹配的 ) "},
        {"1+", "非正常的结束"},
        {"1;2", "字符 ; 在输入流中"},
        {"TRUE OR FALSE OR TRUE", "opOr 在此处不被许可"},
        {"X+1", "不能识别的标识符 X"},
        {"1 + 2 X", "标识符 X 在此处不被许可"},
        {"2 TRUE", "逻辑型 此处不被允许"},
        {"1 => 2", "=> 非法的操作符"},
        {"DIV 2", "opDiv 在此处不被许可"},
        {"POWER(2)", "为 POWER 准备了非法的参数 "},
        {"SQRT('4')", "为 SQRT 准备了非法的参数 "},
        {"COPY('abc', 1.5, 2)", "为 COPY 准备了非法的参数 "},
        {"LENGTH('a', 'b')", "为 LENGTH 准备了非法的参数 "},
        {"f(1,)", "组织不正确的参数"},
        {"UPPER(1 2", "组织不正确的参数"},
        {"1.5 DIV 2", "操作符 opDiv 不能与 Float 一起运算"},
        {"NOT 'a'", "操作符 opNot 不能与 String 一起运算"},
        {"1/0", "Floating point division by zero"},
        {"1 DIV 0", "Division by zero"},
        {"99999999999", "'99999999999' is not a valid integer value"},
        {"A(1)", "不能识别的标识符 A"},
        // Beyond the range of the type: refused, not wrapped round or INF.
        {"50000*50000", "Integer overflow"},
        {"2000000000+2000000000", "Integer overflow"},
        {"0-2147483647-2", "Integer overflow"},
        {"-(0-2147483647-1)", "Integer overflow"},
        {"INTEGER(ABS(0-2147483647-1))", "Integer overflow"},
        {"(0-2147483647-1) DIV -1", "Integer overflow"},
        {"1e308*10", "Floating point overflow"},
        {"1e308+1e308", "Floating point overflow"},
        {"1e300/1e-300", "Floating point overflow"},
        {"EXP(1000)", "Floating point overflow"},
        {"SQR(1e200)", "Floating point overflow"},
        {"POWER(10, 400)", "Floating point overflow"},
    };
    // Knows A only without arguments, so A(1) is reported as unknown. Returning null is how a
    // resolver turns a name down.
    auto noArgs = [](const std::string& name, TgpParameterListPtr args) -> TgpExpressionPtr {
        if (args) return nullptr;
        return name == "A" ? std::make_unique<TgpIntegerLiteral>(1) : nullptr;
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Error(text, noArgs), want) << text;
}

TEST(Expression, StringLengthLimitIs256) {
    const std::string ok = "'" + std::string(256, 'x') + "'";
    const std::string tooLong = "'" + std::string(257, 'x') + "'";
    EXPECT_EQ(Eval(ok).size(), std::string("String:").size() + 256);
    EXPECT_EQ(Error(tooLong), "字符串长度太大");
    // GBK bytes count: 128 hanzi are 256 bytes.
    std::string hanzi = "'";
    // In UTF-8 these 128 characters take 384 bytes and would break the limit; counted in GBK they
    // fill it exactly, and the extra letter below makes 257.
    for (int i = 0; i < 128; ++i) hanzi += "汉";
    EXPECT_NE(Eval(hanzi + "'"), "");
    EXPECT_EQ(Error(hanzi + "a'"), "字符串长度太大");
}

// What a read through another type does depends on the node. The literal 2.5 refuses AsInteger,
// while the operation 1.5+1 answers 0. ABS(-3) is a Float but whole, so it reads as 3; SIN(1),
// about 0.84, is refused.
TEST(Expression, ReadingAcrossTypes) {
    EXPECT_EQ(CreateExpression("'12'")->AsBoolean(), true);
    EXPECT_EQ(CreateExpression("'false'")->AsBoolean(), false);
    EXPECT_EQ(CreateExpression("2.5")->AsString(), "2.5");
    EXPECT_EQ(CreateExpression("256")->AsBoolean(), false);   // lowest 8 bits
    EXPECT_EQ(CreateExpression("TRUE")->AsFloat(), 1);
    EXPECT_EQ(CreateExpression("1<2")->AsString(), "TRUE");
    EXPECT_EQ(CreateExpression("'a'+'b'")->AsFloat(), 0);   // a text operation reads as 0
    EXPECT_EQ(CreateExpression("1.5+1")->AsInteger(), 0);
    EXPECT_EQ(CreateExpression("-2")->AsFloat(), -2);
    EXPECT_EQ(CreateExpression("ABS(-3)")->AsInteger(), 3);
    // Both returns must have the same type for the lambda's return type to be deduced, hence the
    // explicit std::string at the end.
    auto readErr = [](const char* text, auto read) {
        try {
            auto e = CreateExpression(text);
            read(*e);
        } catch (const Exception& ex) {
            return ex.Message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(readErr("1+2", [](TgpExpression& e) { e.AsBoolean(); }), "表达式内部解析错误. 代码[0]");
    EXPECT_EQ(readErr("'a'", [](TgpExpression& e) { e.AsFloat(); }), "\"String\" 不能作为 浮点型[Float] 被读取");
    EXPECT_EQ(readErr("2.5", [](TgpExpression& e) { e.AsInteger(); }), "\"Float\" 不能作为 整型数[Integer] 被读取");
    EXPECT_EQ(readErr("2.5", [](TgpExpression& e) { e.AsBoolean(); }), "\"Float\" 不能作为 逻辑型[boolean] 被读取");
    EXPECT_EQ(readErr("SIN(1)", [](TgpExpression& e) { e.AsInteger(); }), "\"Float\" 不能作为 整型数[Integer] 被读取");
}

// 1 DIV 0 throws when read, so getting a result proves that the unused IF argument and the right
// side of AND after FALSE were left alone.
TEST(Expression, OnlyTheChosenBranchIsEvaluated) {
    EXPECT_EQ(CreateExpression("IF(TRUE, 1, 1 DIV 0)")->AsInteger(), 1);
    EXPECT_EQ(CreateExpression("FALSE AND (1 DIV 0 = 1)")->AsBoolean(), false);
}

// Latin letters are upper-cased even beside hanzi. The exact list in seen also shows one request
// per name, although Eval reads the tree after parsing.
TEST(Expression, ResolverSeesUpperCasedNamesAndOwnsArguments) {
    std::vector<std::string> seen;
    int withArgs = -1;
    auto r = [&](const std::string& name, TgpParameterListPtr args) -> TgpExpressionPtr {
        seen.push_back(name);
        // A name without brackets comes with a null list, recorded as -1. Each call overwrites the
        // value, so the check for 2 concerns price, the last text.
        withArgs = args ? args->Count() : -1;
        return std::make_unique<TgpFloatLiteral>(1.5);
    };
    EXPECT_EQ(Eval("qty_1 * 2", r), "Float:3");
    EXPECT_EQ(Eval("数量a + 1", r), "Float:2.5");
    EXPECT_EQ(Eval("price(1, 'x')", r), "Float:1.5");
    EXPECT_EQ(seen, (std::vector<std::string>{"QTY_1", "数量A", "PRICE"}));
    EXPECT_EQ(withArgs, 2);
    // A function name is never offered to the resolver.
    seen.clear();
    EXPECT_EQ(Eval("pi", r), "Float:3.14159265358979");
    EXPECT_TRUE(seen.empty());
}

// Reading must not use up or change the nodes. Each pass computes 4 * 2.5 as a Float, prints it as
// 10 and joins it to x.
TEST(Expression, SameTreeEvaluatesRepeatedly) {
    auto e = CreateExpression("IF(3 > 2, 'x' + STRING(4 * 2.5), 'y')");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e->AsString(), "x10");
}

// A long sum looks flat, but left grouping makes each + the parent of the one before, so the tree
// grows as deep as the chain is long. Both kinds of depth must be refused before recursion
// exhausts the call stack, yet 200 brackets and 500 additions must pass.
TEST(Expression, DeepNestingIsRefusedNotOverflowed) {
    EXPECT_EQ(Error(std::string(100000, '(') + "1"), "表达式嵌套太深");
    EXPECT_EQ(Error(std::string(100000, '-') + "1"), "表达式嵌套太深");
    std::string chain = "1";
    for (int i = 0; i < 50000; ++i) chain += "+1";
    EXPECT_EQ(Error(chain), "表达式嵌套太深");
    // Depths that reports use are fine.
    std::string nested = std::string(200, '(') + "2" + std::string(200, ')');
    EXPECT_EQ(Eval(nested), "Integer:2");
    std::string sum = "1";
    for (int i = 0; i < 500; ++i) sum += "+1";
    EXPECT_EQ(Eval(sum), "Integer:501");
}

TEST(Expression, RandomTextsFailCleanly) {
    // Every text either evaluates or fails with the system's own exception
    // classes: no crash, no foreign exception, no endless loop.
    const std::string alphabet = "0123456789.eE+-*/<>=()',; abcxyzANDORNOTDIVMODIFCOPYPOSTRUE汉\t";
    std::mt19937 rng(17);
    auto r = [](const std::string& name, TgpParameterListPtr) -> TgpExpressionPtr {
        // A one-byte name yields its character code, X giving 88, so that some texts with
        // identifiers evaluate; longer names are unknown.
        if (name.size() == 1) return std::make_unique<TgpIntegerLiteral>(static_cast<int>(name[0]));
        return nullptr;
    };
    int ok = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 24);
        // Bytes are drawn singly, so the parts of 汉 can turn up apart and the parser meets
        // incomplete characters. Lengths run from 0 to 23, which includes the empty text.
        for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
        try {
            auto e = CreateExpression(text, r);
            if (e) {
                e->AsString();
                e->AsBoolean();
            }
            ++ok;
        } catch (const Exception&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "foreign exception " << e.what() << " for " << text;
        }
    }
    // Without this, a run in which each text threw would pass unnoticed.
    EXPECT_GT(ok, 0);
}

// Stricter than CreateExpression, which evaluates 1 2 to 2 and 1+2) to 3: text left over after the
// first expression makes the answer false. A text that breaks off throws instead, so callers must
// expect both outcomes.
TEST(Expression, AWholeExpressionIsOneStepReadToItsEnd) {
    const std::pair<const char*, bool> cases[] = {
        {"(1+2)*3", true}, {"  IF(1 < 2, 'a', 'b')  ", true}, {"1 2", false},  {"1+2)", false},
        {"1+2, 5", false}, {"9(1+0.13)", false},              {"", false},     {"   ", false},
    };
    for (const auto& [text, whole] : cases) EXPECT_EQ(IsWholeExpression(text), whole) << text;
    EXPECT_THROW(IsWholeExpression("1+"), EExpression);
}
