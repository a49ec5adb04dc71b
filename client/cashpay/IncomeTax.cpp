#include "IncomeTax.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

double taxField(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

std::string taxNumber(double x)
{
    std::string s;
    FloatToText(s, x);
    return s;
}

std::string taxWhole(double x) { return std::to_string(static_cast<long long>(std::llround(x))); }

} // namespace

TIncomeTaxCalc CalcIncomeTax(double start, const std::string& amountText, const std::vector<TTaxBracket>& brackets)
{
    TIncomeTaxCalc out;
    const std::string text = Trim(amountText);
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        out.Text = "个人所得税：0.00 [0]";
        return out;
    }
    const double amount = StrToFloatMask(text, "0.0000");
    if (!(amount > start)) {
        out.Text = "个人所得税：0.00 [" + taxNumber(amount) + "]";
        return out;
    }
    const double taxable = amount - start;
    double rate = 0, deduction = 0, lower = 0;
    const int n = static_cast<int>(brackets.size());
    // Every bracket but the last is closed above; the last takes whatever
    // lies above its lower bound.
    for (int i = 0; i + 1 < n; ++i) {
        const TTaxBracket& b = brackets[static_cast<std::size_t>(i)];
        if (b.Min < taxable && taxable <= b.Max) {
            rate = b.Rate;
            deduction = b.Tax;
            lower = b.Min;
            out.Bracket = i;
            break;
        }
    }
    if (n > 0 && brackets.back().Min < taxable) {
        rate = brackets.back().Rate;
        deduction = brackets.back().Tax;
        lower = brackets.back().Min;
        out.Bracket = n - 1;
    }
    out.Tax = (taxable - lower) * rate + deduction;
    out.Computed = true;
    AmountToStr(out.Result, out.Tax);
    out.Text = "个人所得税：" + taxWhole(deduction) + "+((" + taxNumber(amount) + "-" + taxNumber(start) + "-" +
               taxWhole(lower) + ")×" + taxNumber(rate) + ")=" + taxNumber(out.Tax) + " [" + taxNumber(amount) + "]";
    return out;
}

std::vector<TTaxBracket> LoadTaxBrackets()
{
    std::vector<TTaxBracket> out;
    TSClientDataSet ds;
    DmOpenProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("T"), Variant("")}, &ds);
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back({taxField(&ds, "min"), taxField(&ds, "max"), taxField(&ds, "rate"), taxField(&ds, "tax")});
    return out;
}

std::string ComputeIncomeTax(const std::string& startAmount, const std::string& amount)
{
    std::string startText = startAmount;
    if (Trim(startText).empty())
        GetSystemData("StartAmount", startText);
    const double start = StrToFloatLoose(Trim(startText), "0.0000");
    if (Trim(amount).empty())
        return {};
    return CalcIncomeTax(start, amount, LoadTaxBrackets()).Result;
}
