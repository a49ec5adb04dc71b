// The income tax on the demo set: the computation against the seed's
// monthly table at every bracket edge, worked out by hand, the brackets and item marks as
// the server delivers and stores them, and the tax settings window.
#include "PayrollFixture.h"

#include "IncomeTax.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "SGrids.h"
#include "PayrollOpeners.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "uTaxSetup.h"

#include "testing/GridTyping.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using karst::uitest::Click;

namespace {

// The monthly brackets of the seed written out here: lower bound, rate in
// percent, quick deduction.
struct ModelBracket {
    double lower, rate, quick;
};
const ModelBracket ModelBrackets[] = {{0, 3, 0},         {3000, 10, 210},   {12000, 20, 1410}, {25000, 25, 2660},
                                      {35000, 30, 4410}, {55000, 35, 7160}, {80000, 45, 15160}};
constexpr double ModelStart = 5000;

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

// Monthly pay against the seed's table with a start amount of 5,000, each
// tax worked out by hand: at every bracket's upper bound, a cent above it
// (the next bracket's rate less its quick deduction gives the same tax, so
// the tax runs on without a jump), and inside each bracket.
TEST_F(IncomeTaxTest, TaxAtEveryBracketEdgeIsWorkedOutByHand)
{
    const struct {
        const char* pay;
        const char* tax;
    } cases[] = {
        {"0", ""},           {"4999.99", ""},     {"5000", ""},
        {"5000.01", "0.00"},  // 0.01 × 3 %
        {"7440", "73.20"},    // 2,440 × 3 %
        {"8000", "90.00"},    // 3,000 × 3 %
        {"8000.01", "90.00"}, // 3,000.01 × 10 % − 210 = 90.001
        {"10000", "290.00"},  // 5,000 × 10 % − 210
        {"17000", "990.00"},  // 12,000 × 10 % − 210
        {"17000.01", "990.00"},
        {"20000", "1590.00"},  // 15,000 × 20 % − 1,410
        {"30000", "3590.00"},  // 25,000 × 20 % − 1,410
        {"30000.01", "3590.00"},
        {"40000", "6090.00"},  // 35,000 × 25 % − 2,660
        {"40000.01", "6090.00"},
        {"50000", "9090.00"},  // 45,000 × 30 % − 4,410
        {"60000", "12090.00"}, // 55,000 × 30 % − 4,410
        {"60000.01", "12090.00"},
        {"85000", "20840.00"}, // 80,000 × 35 % − 7,160
        {"85000.01", "20840.00"},
        {"105000", "29840.00"}, // 100,000 × 45 % − 15,160
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pay);
        const std::string tax = ComputeIncomeTax("", c.pay);
        if (*c.tax == 0) {
            EXPECT_EQ(tax, "");
            continue;
        }
        ASSERT_FALSE(tax.empty());
        EXPECT_NEAR(StrToFloatLoose(tax, "0.00"), StrToFloatLoose(c.tax, "0.00"), 0.001);
    }
}

// A tax that comes to a half cent is rounded up, as a hand does and as the
// server works the month's taxes out when it checks the allocation: the
// floating-point product lies a hair below the half cent for some of these
// (0.105 is 0.10499999... as a double) and above it for others.
TEST_F(IncomeTaxTest, HalfACentOfTaxIsRoundedUpAsByHand)
{
    const struct {
        const char* pay;
        const char* tax;
    } cases[] = {
        {"5001.5", "0.05"},      // 1.50 × 3 % = 0.045
        {"5003.5", "0.11"},      // 3.50 × 3 % = 0.105
        {"6234.5", "37.04"},     // 1,234.50 × 3 % = 37.035
        {"8000.05", "90.01"},    // 3,000.05 × 10 % − 210 = 90.005
        {"8503.05", "140.31"},   // 3,503.05 × 10 % − 210 = 140.305
        {"30000.02", "3590.01"}, // 25,000.02 × 25 % − 2,660 = 3,590.005
        {"40000.05", "6090.02"}, // 35,000.05 × 30 % − 4,410 = 6,090.015
        {"60000.1", "12090.04"}, // 55,000.10 × 35 % − 7,160 = 12,090.035
        {"85000.1", "20840.05"}, // 80,000.10 × 45 % − 15,160 = 20,840.045
    };
    const std::vector<TTaxBracket> brackets = LoadTaxBrackets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pay);
        EXPECT_EQ(ComputeIncomeTax("", c.pay), c.tax);
        EXPECT_EQ(CalcIncomeTax(ModelStart, c.pay, brackets).Result, c.tax);
    }
}

TEST_F(IncomeTaxTest, CalculationPicksTheBracketAndExplainsIt)
{
    // A lower bound belongs to the bracket below, an upper bound to its own;
    // the last bracket takes anything above its lower bound.
    // Rate and quick deduction: taxable * rate - quick deduction.
    const std::vector<TTaxBracket> brackets = {{0, 500, 0.1, 0}, {500, 2000, 0.2, 50}, {2000, 3000, 0.3, 250}};
    struct Case {
        double start;
        const char* amount;
        int bracket;
        double tax;
    } cases[] = {
        {1000, "1500", 0, 50},       {1000, "1500.01", 1, 50.002}, {1000, "3000", 1, 350},
        {1000, "3000.01", 2, 350.003}, {1000, "9000", 2, 2150}, {0, "800", 1, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const TIncomeTaxCalc r = CalcIncomeTax(c.start, c.amount, brackets);
        EXPECT_TRUE(r.Computed);
        EXPECT_EQ(r.Bracket, c.bracket);
        EXPECT_NEAR(r.Tax, c.tax, 1e-9);
    }
    EXPECT_EQ(CalcIncomeTax(1000, "5000", brackets).Text, "个人所得税：(5000-1000)×0.3-250=950 [5000]");
    EXPECT_EQ(CalcIncomeTax(1000, "1000", brackets).Text, "个人所得税：0.00 [1000]");
    EXPECT_FALSE(CalcIncomeTax(1000, "1000", brackets).Computed);
    EXPECT_EQ(CalcIncomeTax(1000, "个人所得税：25", brackets).Text, "个人所得税：0.00 [0]");
    EXPECT_EQ(CalcIncomeTax(1000, "", brackets).Result, "");
    // A given start amount replaces the system value; 0 taxes the whole amount.
    EXPECT_EQ(ComputeIncomeTax("0", "500"), "15");
    EXPECT_EQ(ComputeIncomeTax("0", "0"), "");
}

TEST_F(IncomeTaxTest, BracketsComeAsFractionsWithTheirQuickDeductions)
{
    const std::vector<TTaxBracket> got = LoadTaxBrackets();
    ASSERT_EQ(got.size(), std::size(ModelBrackets));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got[i].Min, ModelBrackets[i].lower);
        EXPECT_DOUBLE_EQ(got[i].Rate, ModelBrackets[i].rate / 100);
        EXPECT_DOUBLE_EQ(got[i].Tax, ModelBrackets[i].quick);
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
    // 500 above the new start at 3 %.
    EXPECT_EQ(ComputeIncomeTax("", "4000"), "15");

    // The start amount is kept as a figure the server reads as the window
    // does (the allocation checks the taxes against it): one that is no
    // figure, or below 0, is refused and nothing is saved.
    struct StartCase {
        const char* typed;
        const char* refusal;   // empty: saved as `kept`
        const char* kept;
    };
    for (const StartCase& c : {StartCase{"35-00", "起征金额必须是不小于0的数字！", "3500"},
                               StartCase{"-3500", "起征金额必须是不小于0的数字！", "3500"},
                               StartCase{"3500元", "起征金额必须是不小于0的数字！", "3500"},
                               StartCase{"3,600", "", "3600"}, StartCase{"  ", "", ""}}) {
        SCOPED_TRACE(c.typed);
        f->StartAmount->Text = c.typed;
        ExpectMsgDlg(*c.refusal ? c.refusal : "保存设置完成！");
        EXPECT_EQ(f->btnSaveClick(), !*c.refusal);
        Modal.Verify();
        GetSystemData("StartAmount", start);
        EXPECT_EQ(start, c.kept);
    }
    // No start amount: the whole amount is taxed.
    EXPECT_EQ(ComputeIncomeTax("", "1000"), "30");
}

// A change of the law typed into the tax settings: the second bracket's
// rate and quick deduction changed, an eighth bracket added above the last;
// the next computation follows the new table. A table with a gap or text
// that is no number is refused whole, by the window and by the server.
TEST_F(IncomeTaxTest, TheBracketTableIsEditedInTheTaxSettings)
{
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenTaxSetup", TOpenerArgs{}));
    auto* f = Child<TfrmTaxSetup>();
    ASSERT_NE(f, nullptr);
    TVibGridsM* g = f->GrdRate;
    ASSERT_GE(g->RowCount, 7 + 2);
    EXPECT_EQ(g->GetCellByName("min", 2), "3000");
    EXPECT_EQ(g->GetCellByName("rate", 2), "10");
    EXPECT_EQ(g->GetCellByName("tax", 2), "210");
    EXPECT_EQ(g->GetCellByName("min", 8), "");
    const auto type = [g](const char* field, int row, const std::string& text) {
        EXPECT_TRUE(karst::testing::TypeIntoCell(g, g->Columns->ColumnIndex(field), row, text)) << field << row;
    };
    type("rate", 2, "12");
    type("tax", 2, "270");   // 3,000 × (12 % − 3 %)
    type("max", 7, "200000");
    type("min", 8, "200000");
    type("max", 8, "999999999");
    type("rate", 8, "50");
    type("tax", 8, "25160"); // 200,000 × (50 % − 45 %) + 15,160
    ExpectMsgDlg("保存设置完成！");
    EXPECT_TRUE(f->btnSaveClick());
    Modal.Verify();
    const std::vector<TTaxBracket> got = LoadTaxBrackets();
    ASSERT_EQ(got.size(), 8u);
    EXPECT_DOUBLE_EQ(got[1].Rate, 0.12);
    EXPECT_DOUBLE_EQ(got[1].Tax, 270);
    EXPECT_DOUBLE_EQ(got[7].Min, 200000);
    // 5,000 above the start: 5,000 × 12 % − 270; 205,000: 205,000 × 50 % − 25,160.
    EXPECT_EQ(ComputeIncomeTax("", "10000"), "330");
    EXPECT_EQ(ComputeIncomeTax("", "210000"), "77340");

    // A gap between two brackets: refused with its reason, nothing written.
    type("min", 3, "12500");
    ExpectMsgDlg("第3级的最小值必须等于上一级的最大值！");
    EXPECT_FALSE(f->btnSaveClick());
    Modal.Verify();
    type("min", 3, "12000");
    // A quick deduction above lower bound × rate would make the tax just
    // above the lower bound negative (12,000 × 20 % is 2,400).
    type("tax", 3, "2410");
    ExpectMsgDlg("第3级的速算扣除数不能大于最小值×税率！");
    EXPECT_FALSE(f->btnSaveClick());
    Modal.Verify();
    type("tax", 3, "1410");
    type("tax", 4, "二千");
    ExpectMsgDlg("第4级的最小值、最大值、税率和速算扣除数都必须是数字！");
    EXPECT_FALSE(f->btnSaveClick());
    Modal.Verify();
    EXPECT_EQ(LoadTaxBrackets().size(), 8u);

    auto save = [](const std::string& lines) {
        return DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("B"), Variant(lines)});
    };
    for (const char* bad : {"", "100\t3000\t3\t0\n", "0\t3000\t3\t0\n3000\t999999999\t10\t2100\n", "0\t3000\t3\t0\n3001\t9000\t10\t210\n", "0\t3000\t3\n",
                            "0\t3000\t130\t0\n", "0\t3000\t3\t-1\n", "0\t3000\tx\t0\n", "0\t0\t3\t0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(save(bad), -1);
        EXPECT_EQ(LoadTaxBrackets().size(), 8u);
    }
    EXPECT_EQ(save("0\t3000\t3\t0\n3000\t999999999\t10\t210\n"), 0);
    EXPECT_EQ(LoadTaxBrackets().size(), 2u);
    EXPECT_EQ(ComputeIncomeTax("", "10000"), "290");
    // A table written past the settings whose quick deduction outruns the
    // rate owes nothing there: 5,000 × 10 % − 2,100 is no tax of −1,600.
    Exec("update d_GZ_TaxRate set tax = 2100 where min = 3000");
    EXPECT_EQ(ComputeIncomeTax("", "10000"), "0");
    EXPECT_EQ(ComputeIncomeTax("", "7000"), "60");
}

} // namespace

namespace {

TEST_F(IncomeTaxTest, CalculatorShowsTheTableAndTheFormula)
{
    std::string result = "unset";
    Modal.ExpectForm("TfrmCounter", [](TForm& form) {
        auto& f = dynamic_cast<TfrmCounter&>(form);
        EXPECT_EQ(std::string(f.StartAmount->Caption), "起征金额：5000");
        ASSERT_EQ(f.GrdMain->RowCount, 7 + 2);
        EXPECT_EQ(f.GrdMain->GetCellByName("rate", 4), "25%");
        EXPECT_EQ(f.GrdMain->GetCellByName("tax", 4), "2660");
        // The amount edit has the focus: the operator types at once.
        karst::uitest::TypeText(&f, "12000");
        karst::uitest::PressKey(&f, VK_RETURN);
        // 7000 above the start: bracket 2, 7000 * 0.1 - 210.
        EXPECT_EQ(std::string(f.SAmount->Text), "个人所得税：(12000-5000)×0.1-210=490 [12000]");
        EXPECT_EQ(f.GrdMain->Row, 2);
        // The explanation does not start with a digit: no new result.
        Click(f.btnOk);
        EXPECT_EQ(std::string(f.SAmount->Text), "个人所得税：0.00 [0]");
        Click(f.btnClear);
        EXPECT_EQ(std::string(f.SAmount->Text), "");
        Click(f.btnCancel);
    });
    result = ComputeIncomeTax("", "");
    EXPECT_EQ(result, "490");
}

} // namespace

