// TSClientDataSet: the client data set of every form, with calculated
// columns declared as short definitions in CalcExprList, one per line:
// "name;expression".
//
//  - Arithmetic: operands joined by + - * /, multiplication and division
//    first, each left to right ("Price1;Amount/Num"). An operand is a number
//    when it reads as more than 0.0001, otherwise a column name; column
//    values take part rounded to four decimals; division by (almost) zero
//    gives 0. A line whose operands are not all numbers or columns is
//    dropped when the columns are created.
//  - Unit display: "#unit;bigUnit;quantity;rate" writes a quantity in base
//    units as big units and a rest ("fzNum1;#Unit1;Unit2;Num;UnitRate1"
//    with 27 and rate 12 gives 2箱3个).
//
// Calculated columns are text columns of 20 characters.
#pragma once

#include "platform/core/StringList.h"
#include "platform/data/ClientDataSet.h"

#include <functional>
#include <string>

class TSClientDataSet : public TClientDataSet {
public:
    TSClientDataSet();
    ~TSClientDataSet() override;

    TStringList CalcExprList;
    // Fired after the calculated columns have been created.
    std::function<void(TSClientDataSet*)> SetCalFiled;

    // The most operands an arithmetic definition may have; longer ones are
    // dropped at column creation.
    static constexpr int MaxOperands = 100;

    // The value of an arithmetic expression over the current record, as text.
    std::string EvaluateExpression(const std::string& expression) const;

protected:
    void CreateFields() override;
    void DoOnCalcFields() override;

private:
    struct Operand {
        bool isNumber = false;
        double number = 0;
        TField* field = nullptr;
    };
    struct Line {
        TField* target = nullptr;
        bool unit = false;
        TField* unitFields[4] = {};          // unit, big unit, quantity, rate
        std::vector<Operand> operands;
        std::string ops;
    };
    bool validExpression(const std::string& expression) const;
    void compileLines();
    std::string unitDisplay(const Line& line) const;
    // Reduces `values` (used up) with the operators between them.
    static double evaluate(std::vector<double>& values, std::string ops);

    bool listChanged() const;
    static double fieldNumber(const TField* field);

    std::vector<Line> compiled_;
    std::vector<std::string> compiledFrom_;  // CalcExprList's lines the compiled lines come from
    std::vector<double> values_;             // operand values of the line being calculated
};
