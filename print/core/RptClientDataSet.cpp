// Expression fields of report data sets. The declared fields become
// calculated fields beside the columns of the data packet when the data set
// opens; on every calculated record each expression is parsed afresh with
// this data set as the identifier resolver, so identifiers take the values
// of the record being calculated.
#include "RptClientDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StrUtils.h"

namespace {

std::string TypeName(TFieldType t) { return std::string("ft") + FieldTypeName(t); }

// Fills the first %s with a and the next one with b. The second search starts behind the inserted
// text, so a %s inside a field name or an expression stays as it is. With a single placeholder b
// goes unused.
std::string Fmt(std::string pattern, const std::string& a, const std::string& b = {}) {
    auto p = pattern.find("%s");
    if (p != std::string::npos) pattern.replace(p, 2, a);
    p = pattern.find("%s", p == std::string::npos ? 0 : p + a.size());
    if (p != std::string::npos) pattern.replace(p, 2, b);
    return pattern;
}

bool IsTextType(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString || t == TFieldType::ftMemo ||
           t == TFieldType::ftFmtMemo;
}

// The result types an expression field can have. The stored code 0 of an entry declared while open
// fails this test, which is how CreateFields and DoOnCalcFields come to pass over it.
bool IsExpressionType(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftInteger || t == TFieldType::ftBoolean || t == TFieldType::ftFloat;
}

} // namespace

void TRptClientDataSet::AddExpressionField(const std::string& name, const std::string& expression, TFieldType type) {
    std::intptr_t fieldType = 0;
    if (!Active()) {
        if (!IsExpressionType(type)) throw Exception(Fmt("[AddExpressionField] 中不支持 %s 类型表达式字段", TypeName(type)));
        fieldType = static_cast<std::intptr_t>(type);
    }
    // A redeclared name is deleted and appended, so it moves to the end of the list.
    // DoOnCalcFields computes in list order, so an expression that reads another expression field
    // needs that field to stand earlier.
    for (int i = 0; i < expressionFields_.Count(); ++i)
        if (expressionFields_.Names(i) == name) {
            expressionFields_.Delete(i);
            break;
        }
    expressionFields_.AddObject(name + "=" + expression, fieldType);
}

void TRptClientDataSet::ClearExpressionFields() {
    const bool wasOpen = Active();
    TDataPacket data;
    if (wasOpen) {
        // The packet is taken while the data set is still open, and SetData hands the same records
        // back once the list is empty. A data set that was closed is opened too if it has a
        // provider name and a remote server.
        data = Data();
        Close();
    }
    expressionFields_.Clear();
    // An index may name one of the expression fields just dropped, so the order is reset before
    // the data comes back.
    SetIndexFieldNames("");
    if (wasOpen) SetData(data);
    else if (!ProviderName().empty() && RemoteServer()) Open();
}

void TRptClientDataSet::GoToRecord(int n) {
    // n counts from 1; a number outside the records leaves the cursor where it is. Record 5 is
    // reached by First and then MoveBy(4).
    if (n < 1 || n > RecordCount()) return;
    First();
    MoveBy(n - 1);
}

void TRptClientDataSet::DropCurrentIndex() {
    if (!IndexFieldNames().empty()) SetIndexFieldNames("");
}

void TRptClientDataSet::CreateFields() {
    // The base class goes first so that FindField below already sees the columns of the packet.
    TClientDataSet::CreateFields();
    for (int i = 0; i < expressionFields_.Count(); ++i) {
        const auto type = static_cast<TFieldType>(expressionFields_.Objects(i));
        if (!IsExpressionType(type)) continue;
        const std::string name = expressionFields_.Names(i);
        // An expression field named like a column of the packet takes its
        // place.
        if (TField* existing = FindField(name)) MakeCalculated(existing);
        else AddCalculatedField(name, type, type == TFieldType::ftString ? 255 : 0);
    }
}

void TRptClientDataSet::DoOnCalcFields() {
    TClientDataSet::DoOnCalcFields();
    for (int i = 0; i < expressionFields_.Count(); ++i) {
        const auto type = static_cast<TFieldType>(expressionFields_.Objects(i));
        if (!IsExpressionType(type)) continue;   // declared while open: no field to compute
        TField* field = FindField(expressionFields_.Names(i));
        if (!field) continue;
        CurrentExpression = expressionFields_.ValueFromIndex(i);
        // The type of the field itself decides how the expression is read, not the declared one;
        // the two can differ where a column of the packet was taken over. CurrentExpression is set
        // beforehand because GetFieldValue quotes it in its error text.
        const Variant v = CalculateExpression(CurrentExpression, field->DataType());
        if (!v.isEmpty()) field->SetAsVariant(v);
    }
}

// Called back while CreateExpression parses. It returns the field's present value as a literal, so
// the parsed expression is tied to the current record and can't be reused for the next one.
TgpExpressionPtr TRptClientDataSet::GetFieldValue(const std::string& name, TgpParameterListPtr args) {
    if (args) throw EExpression(Fmt("Identifier %s does not require parameters", name));
    TField* f = FindField(name);
    if (!f) throw Exception(Fmt("表达式 %s 计算出错，不能使用不存在的字段 %s", CurrentExpression, name));
    // A blank text counts nothing in a figure, as it does in the totals: a
    // bill line whose 折扣 or 单价 is left empty computes with 0 instead of
    // refusing the whole print.
    if (CurrentFieldType != TFieldType::ftString && IsTextType(f->DataType()) && Trim(f->AsString()).empty()) {
        if (CurrentFieldType == TFieldType::ftBoolean) return std::make_unique<TgpBooleanLiteral>(false);
        if (CurrentFieldType == TFieldType::ftInteger) return std::make_unique<TgpIntegerLiteral>(0);
        return std::make_unique<TgpFloatLiteral>(0.0);
    }
    // The switch is on the type of the result, not of the field read, so conversion happens on
    // each operand before the arithmetic. In an integer expression a float field goes through
    // AsInteger before it is multiplied.
    switch (CurrentFieldType) {
    case TFieldType::ftString:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return std::make_unique<TgpStringLiteral>(f->AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return std::make_unique<TgpIntegerLiteral>(f->AsInteger());
    case TFieldType::ftBoolean:
        return std::make_unique<TgpBooleanLiteral>(f->AsBoolean());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return std::make_unique<TgpFloatLiteral>(f->AsFloat());
    default:
        throw Exception(Fmt("GetFieldValue 中不支持 %s 类型表达式字段", TypeName(CurrentFieldType)));
    }
}

Variant TRptClientDataSet::CalculateExpression(const std::string& expression, TFieldType type) {
    // Must be set before CreateExpression runs, since GetFieldValue reads it for every identifier
    // met during parsing.
    CurrentFieldType = type;
    if (!IsExpressionType(type)) throw Exception(Fmt("CalculateExpression 中不支持 %s 类型表达式字段", TypeName(type)));
    TgpExpressionPtr e = CreateExpression(expression, [this](const std::string& n, TgpParameterListPtr a) {
        return GetFieldValue(n, std::move(a));
    });
    if (!e) return {};
    switch (type) {
    case TFieldType::ftString: return Variant(e->AsString());
    case TFieldType::ftInteger: return Variant(e->AsInteger());
    case TFieldType::ftBoolean: return Variant(e->AsBoolean());
    default: return Variant(e->AsFloat());
    }
}
