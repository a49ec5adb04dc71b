#include "uBillCalc.h"

#include "KarstOther.h"
#include "StrUtils.h"
#include "uGridNumbers.h"

#include <cmath>

std::string NormalizeByKind(TColKind kind, std::string_view text)
{
    const std::string* format = nullptr;
    switch (kind) {
    case colkind::Qty: format = &QtyFormat; break;
    case colkind::Amount: format = &AmountFormat; break;
    case colkind::Price: format = &PriceFormat; break;
    case colkind::Discount: format = &DiscountFormat; break;
    case colkind::TaxRate: format = &TaxFormat; break;
    default: return std::string(text);
    }
    // NormalizeNumberText with the kind's letter.
    using namespace karst::grids::Internal;
    return RoundedText(*format, ReadLoose(text, "0.00000000"));
}

bool BillCellChanged(TColKind kind, std::string_view text, std::string_view editStartText)
{
    switch (kind) {
    case 1: case 2: case 3: case 5: case 7: case 10: case 11: break;
    default: return false;
    }
    return editStartText.empty() || Trim(text) != editStartText;
}

namespace {

using karst::grids::Internal::FloatText;
using karst::grids::Internal::ReadLoose;
using karst::grids::Internal::RoundedText;

// A figure worked out on the line, rounded by its decimal value (15
// significant digits, as a typed figure is read): a product exactly on half
// a cent rounds away from zero (2,999.50 x 1.13 = 3,389.435 gives 3,389.44)
// where the double just below it would give the lower cent.
std::string Figure(const std::string& format, double x)
{
    return RoundedText(format, ReadLoose(FloatText(x), format));
}

struct Line {
    TBillLineCells& c;

    double Qty(const char* f) const { return ReadLoose(c.Get(f), QtyFormat); }
    double Price(const char* f) const { return ReadLoose(c.Get(f), PriceFormat); }
    double Amount(const char* f) const { return ReadLoose(c.Get(f), AmountFormat); }
    double Discount() const { return ReadLoose(c.Get("DISCOUNT"), DiscountFormat); }
    double Tax() const { return ReadLoose(c.Get("TAX"), DiscountFormat); }
    double Loose(const char* f) const { return ReadLoose(c.Get(f), "0.0000"); }

    void SetQty(const char* f, double x) { c.Set(f, Figure(QtyFormat, x)); }
    void SetPrice(const char* f, double x) { c.Set(f, Figure(PriceFormat, x)); }
    void SetAmount(const char* f, double x) { c.Set(f, Figure(AmountFormat, x)); }
    void SetDiscount(double x) { c.Set("DISCOUNT", Figure(DiscountFormat, x)); }
    void Zero(const char* f) { c.Set(f, "0"); }
};

double WithTax(double dp, double t) { return dp * (1 + t / 100); }

// The discounted price of a line whose quantity or tax rate changes. It is
// the price times the discount, unless the line shows a discounted price
// that was typed: the discount was then worked out from it and kept to its
// few places (19.99 on a price of 21.60 gives 0.93), so the discount times
// the price (20.088) is not the price the line shows. A shown price that the
// discount does not stand for (left from before) is no typed price.
double DiscountedPrice(const Line& L, double p, double d)
{
    const double worked = d * p;
    const double shown = L.Price("DISCOUNTPRICE");
    if (shown == 0 || p == 0) return worked;
    auto asShown = [](const std::string& format, double x) { return ReadLoose(Figure(format, x), format); };
    if (asShown(PriceFormat, worked) == shown) return worked;
    return asShown(DiscountFormat, shown / p) == d ? shown : worked;
}

}  // namespace

// The quantity in the goods' second unit follows the quantity whenever the
// line is worked out: a line whose goods were changed for goods of another
// pack size, or whose quantity went to 0, showed (and printed) the packs of
// before.
static void SecondUnitQty(TBillLineCells& cells, const Line& L)
{
    const double q = L.Qty("NUM");
    const double u = L.Qty("UNITRATE1");
    cells.Set("FZNUM", u == 0.0 ? std::string() : Figure(QtyFormat, q / u));
}

bool CalcBillLine(TBillLineCells& cells, std::string_view n)
{
    Line L{cells};
    // The quantity to every place it may keep: a line of 0.00004 t is no
    // empty line.
    const double q0 = ReadLoose(cells.Get("NUM"), "0.00000000");
    if (q0 == 0 && n == "NUM") {
        for (const char* f : {"AMOUNT", "TAXAMOUNT", "DISCOUNTAMOUNT", "TAXTOTAL"}) L.Zero(f);
        SecondUnitQty(cells, L);
        return true;
    }
    const bool zeroLine = (n == "PRICE" && L.Loose("PRICE") == 0) ||
                          (n == "AMOUNT" && L.Loose("AMOUNT") == 0) ||
                          (n == "DISCOUNTPRICE" && L.Loose("DISCOUNTPRICE") == 0) ||
                          (n == "DISCOUNTAMOUNT" && q0 == 0) ||
                          (n == "TAXPRICE" && L.Loose("TAXPRICE") == 0) ||
                          (n == "TAXAMOUNT" && L.Loose("TAXAMOUNT") == 0);
    if (zeroLine) {
        for (const char* f : {"AMOUNT", "TAXAMOUNT", "DISCOUNTAMOUNT", "TAXTOTAL", "PRICE",
                              "DISCOUNTPRICE", "TAXPRICE"})
            L.Zero(f);
        SecondUnitQty(cells, L);
        return true;
    }

    if (n == "NUM") {
        const double q = std::fabs(L.Qty("NUM"));
        L.SetQty("NUM", q);
        const double p = L.Price("PRICE");
        const double d = L.Discount();
        L.SetAmount("AMOUNT", q * p);
        const double dp = DiscountedPrice(L, p, d);
        const double tp = WithTax(dp, L.Tax());
        L.SetAmount("DISCOUNTAMOUNT", dp * q);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "PRICE") {
        const double p = L.Price("PRICE");
        L.SetPrice("PRICE", p);
        const double q = L.Qty("NUM");
        const double dp = L.Discount() * p;
        L.SetPrice("DISCOUNTPRICE", dp);
        L.SetAmount("AMOUNT", q * p);
        L.SetAmount("DISCOUNTAMOUNT", q * dp);
        const double tp = WithTax(dp, L.Tax());
        L.SetPrice("TAXPRICE", tp);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "AMOUNT") {
        const double a = L.Amount("AMOUNT");
        const double q = L.Qty("NUM");
        const double p = q != 0 ? a / q : 0;
        L.SetPrice("PRICE", p);
        const double dp = L.Discount() * p;
        L.SetPrice("DISCOUNTPRICE", dp);
        const double tp = WithTax(dp, L.Tax());
        L.SetPrice("TAXPRICE", tp);
        L.SetAmount("DISCOUNTAMOUNT", q * dp);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "DISCOUNT") {
        const double q = L.Qty("NUM");
        const double p = L.Price("PRICE");
        double d = L.Discount();
        if (d == 0) {
            d = 1;
            cells.Set("DISCOUNT", "1");
        }
        const double dp = d * p;
        L.SetPrice("DISCOUNTPRICE", dp);
        const double tp = WithTax(dp, L.Tax());
        L.SetPrice("TAXPRICE", tp);
        L.SetAmount("DISCOUNTAMOUNT", q * dp);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "DISCOUNTPRICE") {
        const double dp = L.Price("DISCOUNTPRICE");
        const double p = L.Price("PRICE");
        L.SetDiscount(p != 0 ? dp / p : 0);
        const double tp = WithTax(dp, L.Tax());
        L.SetPrice("TAXPRICE", tp);
        const double q = L.Qty("NUM");
        L.SetAmount("DISCOUNTAMOUNT", q * dp);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "DISCOUNTAMOUNT") {
        const double q = L.Qty("NUM");
        const double da = L.Amount("DISCOUNTAMOUNT");
        const double t = L.Tax();
        L.SetAmount("TAXAMOUNT", WithTax(da, t));
        const double dp = q > 0 ? da / q : 0;
        L.SetPrice("DISCOUNTPRICE", dp);
        L.SetPrice("TAXPRICE", WithTax(dp, t));
        const double d = L.Discount();
        const double p = L.Price("PRICE");
        if (d == 0) {
            L.SetDiscount(p != 0 ? dp / p : 0);
        } else if (q != 0) {
            L.SetAmount("AMOUNT", da / d);
            L.SetPrice("PRICE", L.Amount("AMOUNT") / q);
        }
    } else if (n == "TAX") {
        const double t = L.Tax();
        const double q = L.Qty("NUM");
        const double p = L.Price("PRICE");
        const double dp = DiscountedPrice(L, p, L.Discount());
        const double tp = WithTax(dp, t);
        L.SetPrice("TAXPRICE", tp);
        L.SetAmount("DISCOUNTAMOUNT", q * dp);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "TAXPRICE") {
        const double tp = L.Price("TAXPRICE");
        const double t = L.Tax();
        const double d = L.Discount();
        const double dp = tp / (1 + t / 100);
        const double p = d != 0 ? dp / d : 0;
        const double q = L.Qty("NUM");
        L.SetPrice("DISCOUNTPRICE", dp);
        L.SetAmount("DISCOUNTAMOUNT", dp * q);
        L.SetPrice("PRICE", p);
        L.SetAmount("AMOUNT", p * q);
        L.SetAmount("TAXAMOUNT", q * tp);
    } else if (n == "TAXAMOUNT") {
        const double ta = L.Amount("TAXAMOUNT");
        const double q = L.Qty("NUM");
        const double tp = q > 0 ? ta / q : 0;
        const double t = L.Tax();
        const double dp = tp / (1 + t / 100);
        const double d = L.Discount();
        const double p = d > 0 ? dp / d : 0;
        L.SetPrice("TAXPRICE", tp);
        L.SetPrice("DISCOUNTPRICE", dp);
        L.SetAmount("DISCOUNTAMOUNT", dp * q);
        L.SetPrice("PRICE", p);
        L.SetAmount("AMOUNT", p * q);
    } else {
        return false;
    }
    SecondUnitQty(cells, L);
    L.SetAmount("TAXTOTAL", L.Amount("TAXAMOUNT") - L.Amount("DISCOUNTAMOUNT"));
    return true;
}

void TBillLineMap::Declare(const std::string& field, TColKind kind, const std::string& text)
{
    Cells[field] = Cell{kind, text};
}

std::string TBillLineMap::Get(std::string_view field) const
{
    auto it = Cells.find(field);
    return it == Cells.end() ? std::string() : it->second.Text;
}

void TBillLineMap::Set(std::string_view field, const std::string& text)
{
    auto it = Cells.find(field);
    if (it != Cells.end()) it->second.Text = NormalizeByKind(it->second.Kind, text);
}
