// The data set of report data: a client data set that also computes
// expression fields, calculated fields whose value on every record is an
// expression over the other fields of that record.
#pragma once
#include "Expression.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include <string>

class TRptClientDataSet : public TClientDataSet {
public:
    TRptClientDataSet() = default;

    // One entry "name=expression" per expression field; the object of an
    // entry is the field type code when the field was declared while the
    // data set was closed, and 0 when it was declared while open (such an
    // entry has no field and is not computed).
    const TStringList& ExpressionFields() const { return expressionFields_; }
    int ExpressionFieldCount() const { return expressionFields_.Count(); }
    // Declares an expression field of type string (1), integer (3),
    // boolean (5) or float (6); any other type raises Exception
    // "[AddExpressionField] 中不支持 ftX 类型表达式字段". An entry of the same
    // name is replaced.
    void AddExpressionField(const std::string& name, const std::string& expression, TFieldType type);
    // Drops every expression field and opens the data set again on the same
    // data.
    void ClearExpressionFields();

    void GoToRecord(int n);
    void DropCurrentIndex();

    // The identifier resolver given to CreateExpression: the named field of
    // the current record, read as CurrentFieldType says.
    TgpExpressionPtr GetFieldValue(const std::string& name, TgpParameterListPtr args);
    // Builds and reads the expression as the field type says; Empty for an
    // expression text that holds nothing.
    Variant CalculateExpression(const std::string& expression, TFieldType type);

    TFieldType CurrentFieldType = TFieldType::ftString;
    std::string CurrentExpression;

protected:
    void CreateFields() override;
    void DoOnCalcFields() override;

private:
    TStringList expressionFields_;
};
