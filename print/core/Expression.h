// The expression evaluator of the report library and the spreadsheet
// library: a parser that turns an expression text into a tree of nodes, and
// nodes that compute a String, Float, Integer or Boolean value on demand.
// Identifiers that are not function names are handed to a resolver given by
// the caller (normally a data set returning the current value of a field).
// Strings are UTF-8 here; lengths and positions count GBK bytes, as the
// templates that hold these expressions do.
#pragma once
#include "platform/core/Exceptions.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EExpression : public Exception {
public:
    using Exception::Exception;
};

enum class ExprValueType : std::uint8_t { String = 0, Float = 1, Integer = 2, Boolean = 3 };
enum class ExprOperator : std::uint8_t {
    opNot, opMult, opDivide, opDiv, opMod, opAnd, opShl, opShr, opPlus, opMinus, opOr, opXor,
    opEq, opNEQ, opLT, opGT, opLTE, opGTE
};
const char* ExprTypeName(ExprValueType t);      // "String", "Float", "Integer", "Boolean"
const char* ExprOperatorName(ExprOperator op);  // "opNot" ...

class TgpExpression {
public:
    virtual ~TgpExpression() = default;
    // Trees are built and freed once per calculated record; nodes come from
    // a per-thread pool of small blocks so that this costs no heap calls.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    virtual std::string AsString();
    virtual double AsFloat();
    virtual std::int32_t AsInteger();
    virtual bool AsBoolean();
    virtual ExprValueType ExprType() = 0;
};
using TgpExpressionPtr = std::unique_ptr<TgpExpression>;

class TgpStringLiteral final : public TgpExpression {
public:
    explicit TgpStringLiteral(std::string v) : value_(std::move(v)) {}
    std::string AsString() override { return value_; }
    bool AsBoolean() override;
    ExprValueType ExprType() override { return ExprValueType::String; }
private:
    std::string value_;
};

class TgpFloatLiteral final : public TgpExpression {
public:
    explicit TgpFloatLiteral(double v) : value_(v) {}
    std::string AsString() override;
    double AsFloat() override { return value_; }
    ExprValueType ExprType() override { return ExprValueType::Float; }
private:
    double value_;
};

class TgpIntegerLiteral final : public TgpExpression {
public:
    explicit TgpIntegerLiteral(std::int32_t v) : value_(v) {}
    std::string AsString() override;
    double AsFloat() override { return value_; }
    std::int32_t AsInteger() override { return value_; }
    bool AsBoolean() override { return (value_ & 0xFF) != 0; }
    ExprValueType ExprType() override { return ExprValueType::Integer; }
private:
    std::int32_t value_;
};

class TgpBooleanLiteral final : public TgpExpression {
public:
    explicit TgpBooleanLiteral(bool v) : value_(v) {}
    std::string AsString() override { return value_ ? "TRUE" : "FALSE"; }
    double AsFloat() override { return value_ ? 1 : 0; }
    std::int32_t AsInteger() override { return value_ ? 1 : 0; }
    bool AsBoolean() override { return value_; }
    ExprValueType ExprType() override { return ExprValueType::Boolean; }
private:
    bool value_;
};

// Reads of an operator or function node in a type other than its own go
// through its own value, as a literal of that type would be read.
class TgpComputed : public TgpExpression {
public:
    std::string AsString() override;
    double AsFloat() override;
    std::int32_t AsInteger() override;
    bool AsBoolean() override;
protected:
    // The value in the node's own type; only the matching one is called.
    virtual std::string OwnString();
    virtual double OwnFloat();
    virtual std::int32_t OwnInteger();
    virtual bool OwnBoolean();
    // ExprType, computed (and checked) once.
    ExprValueType Type();
    virtual ExprValueType ComputeType() = 0;
public:
    ExprValueType ExprType() override { return Type(); }
private:
    std::optional<ExprValueType> type_;
};

class TgpUnaryOp final : public TgpComputed {
public:
    TgpUnaryOp(ExprOperator op, TgpExpressionPtr operand);
    double AsFloat() override;
    std::int32_t AsInteger() override;
protected:
    std::string OwnString() override;
    double OwnFloat() override;
    std::int32_t OwnInteger() override;
    bool OwnBoolean() override;
    ExprValueType ComputeType() override;
private:
    ExprOperator op_;
    TgpExpressionPtr operand_;
    ExprValueType operandType_;
};

class TgpBinaryOp final : public TgpComputed {
public:
    TgpBinaryOp(ExprOperator op, TgpExpressionPtr left, TgpExpressionPtr right);
    double AsFloat() override;
    std::int32_t AsInteger() override;
    bool AsBoolean() override;
protected:
    std::string OwnString() override;
    double OwnFloat() override;
    std::int32_t OwnInteger() override;
    ExprValueType ComputeType() override;
private:
    ExprOperator op_;
    TgpExpressionPtr left_, right_;
    ExprValueType common_;
};

class TgpRelationalOp final : public TgpComputed {
public:
    TgpRelationalOp(ExprOperator op, TgpExpressionPtr left, TgpExpressionPtr right);
protected:
    bool OwnBoolean() override;
    ExprValueType ComputeType() override { return ExprValueType::Boolean; }
private:
    ExprOperator op_;
    TgpExpressionPtr left_, right_;
};

class TgpParameterList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TgpExpression& Param(int i) const { return *items_.at(static_cast<std::size_t>(i)); }
    void Add(TgpExpressionPtr e) { items_.push_back(std::move(e)); }
private:
    std::vector<TgpExpressionPtr> items_;
};
using TgpParameterListPtr = std::unique_ptr<TgpParameterList>;

class TgpFunction : public TgpComputed {
public:
    explicit TgpFunction(TgpParameterListPtr args) : args_(std::move(args)) {}
    int ArgCount() const { return args_ ? args_->Count() : 0; }
    TgpExpression& Arg(int i) const { return args_->Param(i); }
protected:
    TgpParameterListPtr args_;
};

class TgpTypeCast final : public TgpFunction {
public:
    TgpTypeCast(ExprValueType target, TgpParameterListPtr args) : TgpFunction(std::move(args)), target_(target) {}
protected:
    std::string OwnString() override;
    double OwnFloat() override;
    std::int32_t OwnInteger() override;
    bool OwnBoolean() override;
    ExprValueType ComputeType() override { return target_; }
private:
    TgpExpression& Source();
    ExprValueType target_;
};

class TgpMathExpression final : public TgpFunction {
public:
    enum Code { TRUNC, ROUND, ABS, ARCTAN, COS, SIN, EXP, LN, FRAC, INT, PI, SQR, SQRT, POWER };
    TgpMathExpression(Code code, TgpParameterListPtr args) : TgpFunction(std::move(args)), code_(code) {}
    std::int32_t AsInteger() override;
protected:
    double OwnFloat() override;
    std::int32_t OwnInteger() override;
    ExprValueType ComputeType() override;
private:
    void Check();
    Code code_;
};

class TgpStringExpression final : public TgpFunction {
public:
    enum Code { UPPER, LOWER, COPY, POS, LENGTH };
    TgpStringExpression(Code code, TgpParameterListPtr args) : TgpFunction(std::move(args)), code_(code) {}
protected:
    std::string OwnString() override;
    std::int32_t OwnInteger() override;
    ExprValueType ComputeType() override;
private:
    void Check();
    Code code_;
};

class TgpConditional final : public TgpFunction {
public:
    explicit TgpConditional(TgpParameterListPtr args) : TgpFunction(std::move(args)) {}
    std::string AsString() override { return Branch().AsString(); }
    double AsFloat() override { return Branch().AsFloat(); }
    std::int32_t AsInteger() override { return Branch().AsInteger(); }
    bool AsBoolean() override { return Branch().AsBoolean(); }
    ExprValueType ExprType() override { return Branch().ExprType(); }
protected:
    ExprValueType ComputeType() override { return Branch().ExprType(); }
private:
    TgpExpression& Branch();
};

// Called for a name that is not a function: the name upper-cased (ASCII
// letters only) and the argument list, if any. Returns the node that stands
// for the name, or nullptr when the name is unknown.
using IdentifierResolver = std::function<TgpExpressionPtr(const std::string& name, TgpParameterListPtr args)>;

// Parses `text`; nullptr when it holds no expression. Raises EExpression on
// a syntax or typing error.
TgpExpressionPtr CreateExpression(std::string_view text, const IdentifierResolver& resolver = {});

// Whether `text` is one expression read to its end. CreateExpression takes
// a text of several steps ("9(1+0.13)", "1 2") as its last step and ignores
// what follows a closing parenthesis or comma at the outer level ("1+2)*3");
// an expression typed for a report is checked with this, so that a slip
// is not printed as a figure. Raises as CreateExpression does.
bool IsWholeExpression(std::string_view text, const IdentifierResolver& resolver = {});
