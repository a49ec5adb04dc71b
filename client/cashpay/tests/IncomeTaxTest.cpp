// The income tax on the demo set: the computation against a bracket table
// of the test's own at every bracket edge, the brackets and item marks as
// the server delivers and stores them, and the tax settings window.
#include "PayrollFixture.h"

#include "IncomeTax.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "SGrids.h"
#include "PayrollOpeners.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "uTaxSetup.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using karst::uitest::Click;

namespace {

// The demo set's monthly brackets written out here: lower bound, rate in
// percent, quick deduction. The tax of a taxable amount t in a bracket is
// t * rate - quick deduction.
struct ModelBracket {
    double lower, rate, quick;
};
const ModelBracket ModelBrackets[] = {{0, 5, 0},           {500, 10, 25},       {2000, 15, 125},
                                      {5000, 20, 375},     {20000, 25, 1375},   {40000, 30, 3375},
                                      {60000, 35, 6375},   {80000, 40, 10375},  {100000, 45, 15375}};
constexpr double ModelStart = 5000;

double modelTax(double amount)
{
    const double taxable = amount - ModelStart;
    if (taxable <= 0)
        return 0;
    const ModelBracket* in = &ModelBrackets[0];
    for (const ModelBracket& b : ModelBrackets)
        if (taxable > b.lower)
            in = &b;
    return taxable * in->rate / 100 - in->quick;
}

class IncomeTaxTest : public paytest::PayrollTest {
protected:
    std::string ItemMark(const std::string& id)
    {
        TSClientDataSet ds;
        DmOpenProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("R"), Variant("")}, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("ID")->AsString()) == id)
                return Trim(ds.FieldByName("tax")->AsString());
        return "missing";
    }
};

TEST_F(IncomeTaxTest, TaxAtEveryBracketEdgeMatchesTheTableToTheCent)
{
    std::vector<double> amounts = {0, ModelStart, ModelStart + 0.01, 100, 123456.78, 2000000};
    for (const ModelBracket& b : ModelBrackets)
        for (double d : {-0.01, 0.0, 0.01})
            if (b.lower + d > 0)
                amounts.push_back(ModelStart + b.lower + d);
    for (double amount : amounts) {
        std::string text;
        FloatToText(text, amount);
        const std::string tax = ComputeIncomeTax("", text);
        const double want = modelTax(amount);
        SCOPED_TRACE("amount " + text);
        if (amount <= ModelStart) {
            EXPECT_EQ(tax, "");
            continue;
        }
        ASSERT_FALSE(tax.empty());
        EXPECT_NEAR(StrToFloatLoose(tax, "0.00"), want, 0.005 + 1e-9);
    }
}

TEST_F(IncomeTaxTest, CalculationPicksTheBracketAndExplainsIt)
{
    // A lower bound belongs to the bracket below, an upper bound to its own;
    // the last bracket takes anything above its lower bound.
    const std::vector<TTaxBracket> brackets = {{0, 500, 0.1, 0}, {500, 2000, 0.2, 50}, {2000, 3000, 0.125, 350}};
    struct Case {
        double start;
        const char* amount;
        int bracket;
        double tax;
    } cases[] = {
        {1000, "1500", 0, 50},       {1000, "1500.01", 1, 50.002}, {1000, "3000", 1, 350},
        {1000, "3000.01", 2, 350.00125}, {1000, "9000", 2, 1100}, {0, "800", 1, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const TIncomeTaxCalc r = CalcIncomeTax(c.start, c.amount, brackets);
        EXPECT_TRUE(r.Computed);
        EXPECT_EQ(r.Bracket, c.bracket);
        EXPECT_NEAR(r.Tax, c.tax, 1e-9);
    }
    // The unrounded rate applies: 12.5 % is not read back from a rounded text.
    EXPECT_EQ(CalcIncomeTax(1000, "5000", brackets).Text, "个人所得税：350+((5000-1000-2000)×0.125)=600 [5000]");
    EXPECT_EQ(CalcIncomeTax(1000, "1000", brackets).Text, "个人所得税：0.00 [1000]");
    EXPECT_FALSE(CalcIncomeTax(1000, "1000", brackets).Computed);
    EXPECT_EQ(CalcIncomeTax(1000, "个人所得税：25", brackets).Text, "个人所得税：0.00 [0]");
    EXPECT_EQ(CalcIncomeTax(1000, "", brackets).Result, "");
    // A given start amount replaces the system value; 0 taxes the whole amount.
    EXPECT_EQ(ComputeIncomeTax("0", "500"), "25");
    EXPECT_EQ(ComputeIncomeTax("0", "0"), "");
}

TEST_F(IncomeTaxTest, BracketsComeAsFractionsWithTheTaxDueAtTheLowerBound)
{
    const std::vector<TTaxBracket> got = LoadTaxBrackets();
    ASSERT_EQ(got.size(), std::size(ModelBrackets));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got[i].Min, ModelBrackets[i].lower);
        EXPECT_DOUBLE_EQ(got[i].Rate, ModelBrackets[i].rate / 100);
        // The tax due at the lower bound, from the bracket below.
        const double atLower = i == 0 ? 0 : modelTax(ModelStart + ModelBrackets[i].lower);
        EXPECT_NEAR(got[i].Tax, atLower, 1e-6);
        if (i + 1 < got.size()) {
            EXPECT_DOUBLE_EQ(got[i].Max, ModelBrackets[i + 1].lower);
        }
    }
}

TEST_F(IncomeTaxTest, ItemMarksAreStoredAndTheTaxItemNeverTakesPart)
{
    EXPECT_EQ(ItemMark("0004"), "√");
    EXPECT_EQ(ItemMark("0001"), "√");
    EXPECT_EQ(ItemMark("0000"), "missing");
    struct Case {
        const char* mode;
        const char* id;
        int rc;
    } cases[] = {{"N", "0004", 0},  {"N", "0001", 0}, {"J", "0000", -1},
                 {"J", "9999", -1}, {"N", "", 0},     {"N", "0003' or '1'='1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + c.id);
        EXPECT_EQ(DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant(c.mode), Variant(c.id)}), c.rc);
    }
    EXPECT_EQ(ItemMark("0004"), "");
    EXPECT_EQ(ItemMark("0001"), "");
    EXPECT_EQ(ItemMark("0003"), "√");
}

TEST_F(IncomeTaxTest, AllMarksAreSavedTogetherOrNotAtAll)
{
    auto save = [](const std::string& lines) {
        return DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("S"), Variant(lines)});
    };
    // A bad line anywhere leaves every mark as it was.
    for (const char* bad : {"0004\tN\n0001\tN\n9999\tN\n", "0004\tN\n0000\tJ\n", "0004\tN\n0001\tX\n",
                            "0004\tN\n0001\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(save(bad), -1);
        EXPECT_EQ(ItemMark("0004"), "√");
        EXPECT_EQ(ItemMark("0001"), "√");
    }
    EXPECT_EQ(save("0004\tN\n0001\tN\n0003\tJ\n0000\tN\n"), 0);
    EXPECT_EQ(ItemMark("0004"), "");
    EXPECT_EQ(ItemMark("0001"), "");
    EXPECT_EQ(ItemMark("0003"), "√");
}

// A click on an item's row switches its mark, once per click.
TEST_F(IncomeTaxTest, TaxSetupRowClickSwitchesTheMark)
{
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenTaxSetup", TOpenerArgs{}));
    auto* f = Child<TfrmTaxSetup>();
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    const int allowance = g->FindRow("ID", "0003");
    ASSERT_GT(allowance, 0);
    ASSERT_EQ(Trim(g->GetCellByName("tax", allowance)), "√");
    const auto click = [g](int row) {
        const TRect cell = g->Grid()->CellRect(g->Columns->ColumnIndex("name"), row);
        ASSERT_GT(cell.Right, cell.Left);
        karst::uitest::ClickAt(g->Grid(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    };
    click(allowance);
    EXPECT_EQ(g->Row, allowance);
    EXPECT_EQ(Trim(g->GetCellByName("tax", allowance)), "");
    click(allowance);
    EXPECT_EQ(Trim(g->GetCellByName("tax", allowance)), "√");
    click(allowance);
    ExpectMsgDlg("保存设置完成！");
    Click(f->btnSave);
    EXPECT_EQ(ItemMark("0003"), "");
}

TEST_F(IncomeTaxTest, TaxSetupWindowTogglesAndSavesMarksAndStartAmount)
{
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenTaxSetup", TOpenerArgs{}));
    auto* f = Child<TfrmTaxSetup>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->StartAmount->Text), "5000");
    const int pension = f->GrdMain->FindRow("ID", "0004");
    const int basic = f->GrdMain->FindRow("ID", "0001");
    ASSERT_GT(pension, 0);
    ASSERT_GT(basic, 0);
    EXPECT_EQ(f->GrdMain->FindRow("ID", "0000"), -1);
    f->ToggleRow(pension);
    f->ToggleRow(basic);
    f->ToggleRow(basic);
    // The start amount stands with its caption inside the window and takes
    // a typed amount.
    EXPECT_EQ(karst::uitest::ControlsOutside(*f), std::vector<std::string>{});
    EXPECT_FALSE(f->StartAmount->BtnVisible);
    f->StartAmount->InnerEdit()->SelectAll();
    karst::uitest::TypeText(f->StartAmount->InnerEdit(), "3500");
    EXPECT_EQ(std::string(f->StartAmount->Text), "3500");
    ExpectMsgDlg("保存设置完成！");
    EXPECT_TRUE(f->btnSaveClick());
    EXPECT_EQ(ItemMark("0004"), "");
    EXPECT_EQ(ItemMark("0001"), "√");
    std::string start;
    GetSystemData("StartAmount", start);
    EXPECT_EQ(start, "3500");
    EXPECT_EQ(ComputeIncomeTax("", "4000"), "25");
}

} // namespace

namespace {

TEST_F(IncomeTaxTest, CalculatorShowsTheTableAndTheFormula)
{
    std::string result = "unset";
    Modal.ExpectForm("TfrmCounter", [](TForm& form) {
        auto& f = dynamic_cast<TfrmCounter&>(form);
        EXPECT_EQ(std::string(f.StartAmount->Caption), "起征金额：5000");
        ASSERT_EQ(f.GrdMain->RowCount, 9 + 2);
        EXPECT_EQ(f.GrdMain->GetCellByName("rate", 4), "20%");
        EXPECT_EQ(f.GrdMain->GetCellByName("tax", 4), "625");
        // The amount edit has the focus: the operator types at once.
        karst::uitest::TypeText(&f, "12000");
        karst::uitest::PressKey(&f, VK_RETURN);
        // 7000 above the start: bracket 4, 625 + (7000 - 5000) * 0.2.
        EXPECT_EQ(std::string(f.SAmount->Text), "个人所得税：625+((12000-5000-5000)×0.2)=1025 [12000]");
        EXPECT_EQ(f.GrdMain->Row, 4);
        // The explanation does not start with a digit: no new result.
        Click(f.btnOk);
        EXPECT_EQ(std::string(f.SAmount->Text), "个人所得税：0.00 [0]");
        Click(f.btnClear);
        EXPECT_EQ(std::string(f.SAmount->Text), "");
        Click(f.btnCancel);
    });
    result = ComputeIncomeTax("", "");
    EXPECT_EQ(result, "1025");
}

} // namespace
