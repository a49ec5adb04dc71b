/*
 * Computes the income tax of one amount, either silently or through a calculator dialog. Both ways
 * end in CalcIncomeTax, which reads neither the server nor a window, so its callers fetch the
 * start amount and the brackets first. The dialog's constructor settles the start amount,
 * LoadBrackets fills both the grid and the list that Calculate works on, and Calculate leaves the
 * tax in Result for ComputeIncomeTax to return once the dialog closes. The index of a bracket ties
 * the list to the grid: bracket i stands in grid row i + 1.
 */
#include "IncomeTax.h"

#include "KarstOther.h"
#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "database/procedures/IncomeTaxBracket.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// A missing column and a null value both read as 0, so a null upper bound reaches the bracket
// search as Max 0.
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

// Rounds halves away from zero and serves display only: a deduction of 210.5 shows as 211 while
// the tax is worked out with 210.5.
std::string taxWhole(double x) { return std::to_string(static_cast<long long>(std::llround(x))); }

} // namespace

TIncomeTaxCalc CalcIncomeTax(double start, const std::string& amountText, const std::vector<TTaxBracket>& brackets)
{
    TIncomeTaxCalc out;
    const std::string text = Trim(amountText);
    // Looking at the first character alone turns away a sign, a leading point and the explanation
    // text that Calculate puts in the edit. Such input gives the zero text and leaves Computed
    // false.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        out.Text = "个人所得税：0.00 [0]";
        return out;
    }
    const double amount = StrToFloatMask(text, "0.0000");
    // An amount equal to the start amount is untaxed too. Written as a negation, the test also
    // sends a NaN this way.
    if (!(amount > start)) {
        out.Text = "个人所得税：0.00 [" + taxNumber(amount) + "]";
        return out;
    }
    const double taxable = amount - start;
    double rate = 0, deduction = 0;
    // The search sees the brackets through the callback only, as Min and Max by index. A negative
    // answer means no bracket fits; rate and deduction then stay 0, yet Computed still becomes
    // true.
    out.Bracket = karst::payroll::IncomeTaxBracket(taxable, brackets.size(), [&brackets](std::size_t i) {
        return std::pair<double, double>(brackets[i].Min, brackets[i].Max);
    });
    if (out.Bracket >= 0) {
        rate = brackets[static_cast<std::size_t>(out.Bracket)].Rate;
        deduction = brackets[static_cast<std::size_t>(out.Bracket)].Tax;
    }
    // With start 5000 and amount 9000 the taxable part is 4000; at rate 0.1 and deduction 210 that
    // is 400 - 210 = 190. A deduction larger than the product is held at 0.
    out.Tax = std::max(0.0, taxable * rate - deduction);
    out.Computed = true;
    // The tax stored is the one the server checks the allocation against.
    AmountToStr(out.Result, karst::payroll::IncomeTaxDue(taxable, rate, deduction, AmountDecimals));
    out.Text = "个人所得税：(" + taxNumber(amount) + "-" + taxNumber(start) + ")×" + taxNumber(rate) + "-" +
               taxWhole(deduction) + "=" + taxNumber(out.Tax) + " [" + taxNumber(amount) + "]";
    return out;
}

std::vector<TTaxBracket> LoadTaxBrackets()
{
    std::vector<TTaxBracket> out;
    TSClientDataSet ds;
    DmOpenProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("T"), Variant("")}, &ds);
    // The server's row order is kept, because TIncomeTaxCalc::Bracket and the grid rows both count
    // by it.
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back({taxField(&ds, "min"), taxField(&ds, "max"), taxField(&ds, "rate"), taxField(&ds, "tax")});
    return out;
}

namespace {

// Returns the start amount as a number and leaves its trimmed text in `shown` for the label. The
// system value is read only when the given text is blank.
double counterStart(const std::string& startAmount, std::string& shown)
{
    shown = startAmount;
    if (Trim(shown).empty())
        GetSystemData("StartAmount", shown);
    shown = Trim(shown);
    return StrToFloatLoose(shown, "0.0000");
}

TSBitbtn* counterButton(TfrmCounter* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 8, 75, 25);
    return b;
}

} // namespace

// Builds the controls and reads the start amount, but loads no brackets: LoadBrackets must run
// before the dialog is shown, or Calculate works on an empty list.
TfrmCounter::TfrmCounter(TComponent* AOwner, const std::string& startAmount, const std::string& amount)
    : TfrmDialogParent(AOwner), Amount(Trim(amount))
{
    Name = "frmCounter";
    SetDialogTitle("个人所得税计算器");
    std::string shown;
    Start = counterStart(startAmount, shown);
    StartAmount = new TLabel(this);
    StartAmount->Name = "StartAmount";
    StartAmount->Parent = MainPanle;
    StartAmount->Caption = "起征金额：" + shown;
    StartAmount->SetBounds(10, 8, 200, 15);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->SetBounds(10, 30, 420, 230);
    auto* l = new TLabel(this);
    l->Parent = MainPanle;
    l->Caption = "金额：";
    l->SetBounds(10, 273, 40, 15);
    SAmount = new TSEdit(this);
    SAmount->Name = "SAmount";
    SAmount->Parent = MainPanle;
    SAmount->SetBounds(55, 270, 375, 21);
    btnOk = counterButton(this, "btnOk", "计算", 120);
    btnOk->Default = true;   // Enter after the amount computes it
    btnClear = counterButton(this, "btnClear", "清空", 205);
    btnCancel = counterButton(this, "btnCancel", "退出", 290);
    btnOk->OnClick = [this](TObject*) { Calculate(); };
    btnClear->OnClick = [this](TObject*) {
        SAmount->Text = "";
        SAmount->SetFocus();
    };
    // Leaving this way does not touch Result, so a tax computed earlier is still returned.
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

void TfrmCounter::LoadBrackets()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    for (auto [f, cap] : {std::pair{"FIX", "行号"}, {"min", "最小值(>)"}, {"max", "最大值(<=)"}, {"rate", "税率"},
                          {"tax", "速算扣除数"}})
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    Brackets = LoadTaxBrackets();
    GrdMain->ClearRows();
    // Row 0 is the heading and one row stays free after the last bracket: 7 brackets give a row
    // count of 9, with rows 1 to 7 filled.
    GrdMain->RowCount = static_cast<int>(Brackets.size()) + 2;
    for (std::size_t i = 0; i < Brackets.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const TTaxBracket& b = Brackets[i];
        std::string rate;
        AmountToStr(rate, b.Rate * 100);
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
        GrdMain->SetCellByName("min", row, taxWhole(b.Min));
        GrdMain->SetCellByName("max", row, taxWhole(b.Max));
        GrdMain->SetCellByName("rate", row, rate + "%");
        GrdMain->SetCellByName("tax", row, taxWhole(b.Tax));
    }
}

void TfrmCounter::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    SAmount->SetFocus();
}

void TfrmCounter::Calculate()
{
    // An amount given at construction replaces the typed text on every press. ComputeIncomeTax
    // opens the dialog only for a blank amount, so there the typed text counts.
    if (!Amount.empty())
        SAmount->Text = Amount;
    // The rate applied is the bracket's own, not the rounded percentage
    // the grid shows.
    const TIncomeTaxCalc r = CalcIncomeTax(Start, std::string(SAmount->Text), Brackets);
    // The explanation overwrites the input. Since it does not begin with a digit, a second press
    // without new input ends in the zero text.
    SAmount->Text = r.Text;
    // Returning here keeps the Result and the selected row of an earlier successful computation.
    if (!r.Computed)
        return;
    Result = r.Result;
    if (r.Bracket >= 0)
        GrdMain->Row = r.Bracket + 1;
}

std::string ComputeIncomeTax(const std::string& startAmount, const std::string& amount)
{
    if (!Trim(amount).empty()) {
        // The silent computation, as the pay data asks it for each employee.
        std::string shown;
        const double start = counterStart(startAmount, shown);
        // The brackets are fetched again on each call; a loop over many amounts does better to
        // load them once and call CalcIncomeTax itself, as FillPayTotals does.
        return CalcIncomeTax(start, amount, LoadTaxBrackets()).Result;
    }
    TfrmCounter f(Application, startAmount, amount);
    f.LoadBrackets();
    f.ShowModal();
    return f.Result;
}
