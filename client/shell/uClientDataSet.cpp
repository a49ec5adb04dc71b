/*
 * Adds text columns to a data set whose values are worked out from short text definitions.
 * CreateFields checks the definitions and makes the columns. The first record calculated
 * afterwards has compileLines turn names into field pointers, and DoOnCalcFields then runs the
 * compiled lines for each record without parsing again. The compiled lines hold bare field
 * pointers, so they are dropped when fields are created anew and rebuilt when CalcExprList differs
 * from the copy they came from. Results are stored as text, and operands are read back from the
 * fields through fieldNumber.
 */
#include "uClientDataSet.h"

#include "KarstOther.h"

#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

const char* const FourDecimals = "0.0000";
// Column values take part with the most decimals a quantity or a price can
// be kept with: a stock of 0.00012345 t is priced by what it holds, not by
// 0.0001 t.
const char* const ColumnDecimals = "0.00000000";
// A divisor below half the least step a column keeps is nothing.
constexpr double ZeroDivisor = 0.000000005;

bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// Splits "name;expression" at the first ';'; both parts trimmed.
bool splitLine(const std::string& line, std::string& name, std::string& expression)
{
    // Only the first ';' separates, so the further ones of a unit display stay in the expression:
    // "fzNum1;#Unit1;Unit2;Num;UnitRate1" gives "fzNum1" and "#Unit1;Unit2;Num;UnitRate1".
    const auto p = line.find(';');
    if (p == std::string::npos)
        return false;
    name = Trim(std::string_view(line).substr(0, p));
    expression = Trim(std::string_view(line).substr(p + 1));
    return true;
}

// The operands (trimmed) and the operators between them.
void splitExpression(const std::string& expression, std::vector<std::string>& operands, std::string& ops)
{
    // There is always one operand more than operators, which evaluate relies on: "Price*Num-5"
    // gives Price, Num, 5 and "*-". A sign is not told apart from an operator, so "-5" gives an
    // empty operand, then 5.
    std::size_t start = 0;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        if (isOperator(expression[i])) {
            operands.push_back(Trim(std::string_view(expression).substr(start, i - start)));
            ops.push_back(expression[i]);
            start = i + 1;
        }
    }
    operands.push_back(Trim(std::string_view(expression).substr(start)));
}

double numberOf(std::string_view text) { return StrToFloatLoose(text, FourDecimals); }

double columnNumberOf(std::string_view text) { return StrToFloatLoose(text, ColumnDecimals); }

// A literal of 0.0001 or less, 0 included, is not a number here and is looked up as a column name.
bool isNumberOperand(const std::string& operand) { return numberOf(operand) > 0.0001; }

std::string floatText(double x)
{
    // Whole numbers below 10^15 are their digits; only the others need the
    // general float formatting.
    if (x != 0 && std::fabs(x) < 1e15 && x == std::trunc(x))
        return std::to_string(static_cast<long long>(x));
    std::string out;
    FloatToText(out, x);
    return out;
}

} // namespace

TSClientDataSet::TSClientDataSet() = default;
TSClientDataSet::~TSClientDataSet() = default;

bool TSClientDataSet::validExpression(const std::string& expression) const
{
    std::vector<std::string> operands;
    std::string ops;
    splitExpression(expression, operands, ops);
    if (static_cast<int>(operands.size()) > MaxOperands)
        return false;
    // FieldDefs knows the data's own columns; FindField also finds calculated columns that have
    // been created by now.
    for (const auto& o : operands)
        if (!isNumberOperand(o) && FieldDefs().IndexOf(o) < 0 && !FindField(o))
            return false;
    return true;
}

void TSClientDataSet::CreateFields()
{
    // The base class goes first so that FindField below sees the data's columns. The compiled
    // lines point at fields of the earlier set and must not outlive it.
    TClientDataSet::CreateFields();
    compiled_.clear();
    compiledFrom_.clear();
    // Runs from last to first, so deleting a line leaves the indices still to be visited
    // unchanged.
    for (int i = CalcExprList.Count() - 1; i >= 0; --i) {
        std::string name, expression;
        if (!splitLine(CalcExprList[i], name, expression)) {
            CalcExprList.Delete(i);
            continue;
        }
        if (!expression.empty() && expression[0] == '#') {
            AddCalculatedField(name);
            continue;
        }
        if (!validExpression(expression)) {
            CalcExprList.Delete(i);
            continue;
        }
        // A definition named like an existing column turns that column into a calculated one
        // instead of adding a second of the same name.
        if (TField* f = FindField(name))
            MakeCalculated(f);
        else
            AddCalculatedField(name);
    }
    if (SetCalFiled)
        SetCalFiled(this);
}

void TSClientDataSet::compileLines()
{
    compiled_.clear();
    for (int i = 0; i < CalcExprList.Count(); ++i) {
        std::string name, expression;
        if (!splitLine(CalcExprList[i], name, expression))
            continue;
        Line line;
        line.target = FieldByName(name);
        if (!expression.empty() && expression[0] == '#') {
            line.unit = true;
            const auto parts = SplitString(std::string_view(expression).substr(1), ';');
            for (int k = 0; k < 4; ++k)
                line.unitFields[k] = FieldByName(k < static_cast<int>(parts.size()) ? Trim(parts[k]) : std::string());
        } else {
            std::vector<std::string> operands;
            splitExpression(expression, operands, line.ops);
            // Checked again because CalcExprList is public and may have gained lines since
            // CreateFields dropped the long ones.
            if (static_cast<int>(operands.size()) > MaxOperands)
                continue;
            for (const auto& o : operands) {
                Operand op;
                if (isNumberOperand(o)) {
                    op.isNumber = true;
                    op.number = numberOf(o);
                } else {
                    op.field = FieldByName(o);
                }
                line.operands.push_back(op);
            }
        }
        compiled_.push_back(std::move(line));
    }
    // The copy is what listChanged compares with; it holds the skipped lines too, otherwise the
    // counts would differ and every record would compile again.
    compiledFrom_.clear();
    for (int i = 0; i < CalcExprList.Count(); ++i)
        compiledFrom_.push_back(CalcExprList[i]);
}

bool TSClientDataSet::listChanged() const
{
    if (static_cast<int>(compiledFrom_.size()) != CalcExprList.Count())
        return true;
    for (int i = 0; i < CalcExprList.Count(); ++i)
        if (compiledFrom_[i] != CalcExprList[i])
            return true;
    return false;
}

// A column's value as its text read with eight decimals. A number column
// whose value already is the nearest double to an eight-decimal number
// reads back as itself, so its text is not made.
double TSClientDataSet::fieldNumber(const TField* field)
{
    switch (field->DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        if (field->IsNull())
            return 0;
        const double x = field->AsFloat();
        // Below 1e7 the scaled value stays under 1e15, where a double still holds whole numbers
        // exactly, so the rounding can be relied on. Larger values take the way through the text.
        if (std::fabs(x) < 1e7) {
            const double r = std::round(x * 100000000) / 100000000;
            if (r == x)
                return x == 0 ? 0.0 : x;
        }
        break;
    }
    default:
        break;
    }
    return columnNumberOf(field->AsString());
}

// Two passes over the operators give * and / precedence. For 2+3*4-6/2 the first leaves 2, 12, 3
// with "+-", the second gives 14 and then 11. `ops` is taken by value because it is used up, while
// the compiled line needs its own again for the next record.
double TSClientDataSet::evaluate(std::vector<double>& values, std::string ops)
{
    // Puts the result in the left operand's place and removes the right operand and the operator,
    // so values stay one longer than ops.
    auto apply = [&](std::size_t i) {
        const double a = values[i], b = values[i + 1];
        double r = 0;
        switch (ops[i]) {
        case '*': r = a * b; break;
        case '/': r = std::fabs(b) < ZeroDivisor ? 0 : a / b; break;
        case '+': r = a + b; break;
        default: r = a - b; break;
        }
        values[i] = r;
        values.erase(values.begin() + static_cast<long>(i) + 1);
        ops.erase(i, 1);
    };
    for (std::size_t i = 0; i < ops.size();) {
        // After a reduction i stays put, since the next operator has moved into its place; this is
        // what makes a/b*c run left to right.
        if (ops[i] == '*' || ops[i] == '/')
            apply(i);
        else
            ++i;
    }
    while (!ops.empty())
        apply(0);
    return values.empty() ? 0 : values[0];
}

// Parses the text on each call and leaves the compiled lines alone, so the expression need not be
// in CalcExprList.
std::string TSClientDataSet::EvaluateExpression(const std::string& expression) const
{
    std::vector<std::string> operands;
    std::string ops;
    splitExpression(expression, operands, ops);
    std::vector<double> values;
    values.reserve(operands.size());
    for (const auto& o : operands)
        values.push_back(isNumberOperand(o) ? numberOf(o) : fieldNumber(FieldByName(o)));
    return floatText(evaluate(values, ops));
}

std::string TSClientDataSet::unitDisplay(const Line& line) const
{
    const std::string u = line.unitFields[0]->AsString();
    const std::string U = line.unitFields[1]->AsString();
    const double q = fieldNumber(line.unitFields[2]);
    const double r = fieldNumber(line.unitFields[3]);
    // With a rate of 0 or 1 there is nothing to split, and the bare number is returned without a
    // unit name.
    if (r == 0 || r == 1)
        return floatText(q);
    // The sign is written once in front and the split works on the absolute value: -27 at rate 12
    // becomes 2 and 3 behind one "-". A zero quantity gives an empty text here.
    std::string out = q < 0 ? "-" : "";
    const double d = std::fabs(q);
    if (r > 1) {
        // The whole part of the quotient as its text reads back with four
        // decimals: only a fraction within 0.0001 of the next whole number
        // can round up, so only then is the text made.
        const double quotient = d / r;
        double n = std::trunc(quotient);
        if (quotient - n >= 0.9999)
            n = std::trunc(numberOf(floatText(quotient)));
        if (n > 0)
            out += floatText(n) + U;
        const double rest = d - n * r;
        // When n was rounded up the rest comes out just below zero and is left off.
        if (rest > 0)
            out += floatText(rest) + u;
    } else {
        // Below 1 the roles turn round: the whole part is in `u` and the fraction is converted to
        // `U`. 2.5 at rate 0.5 gives 2 of `u` and 0.5 / 0.5 = 1 of `U`.
        const double n = std::trunc(d);
        if (n > 0)
            out += floatText(n) + u;
        const double rest = (d - n) / r;
        if (rest > 0)
            out += floatText(rest) + U;
    }
    return out;
}

void TSClientDataSet::DoOnCalcFields()
{
    TClientDataSet::DoOnCalcFields();
    if (CalcExprList.Empty())
        return;
    if (compiled_.empty() || listChanged())
        compileLines();
    // Lines run in list order and each result is stored at once, so a line can use a column
    // calculated by a line before it.
    for (const Line& line : compiled_) {
        if (line.unit) {
            line.target->SetAsString(unitDisplay(line));
            continue;
        }
        // values_ is a member so that its memory is reused from record to record; evaluate shrinks
        // it, hence the refill for each line.
        values_.clear();
        for (const Operand& o : line.operands)
            values_.push_back(o.isNumber ? o.number : fieldNumber(o.field));
        line.target->SetAsString(floatText(evaluate(values_, line.ops)));
    }
}
