// The pay list and pay slips on the demo set: February per employee and
// per department, against the stored pay summed in the test.
#include "PayrollFixture.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uChoicePeriod.h"
#include "uClientDataSet.h"
#include "uOpeners.h"
#include "uPayPutOut.h"
#include "uPrintData.h"

#include "platform/core/StrUtils.h"

#include <map>

using karst::uitest::Click;

namespace {

class PayPutOutTest : public paytest::PayrollTest {
protected:
    TfrmPayPutOut* Open(char kind, int period)
    {
        Modal.ExpectForm("TfrmChoicePeriod", [period](TForm& f) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(f);
            d.PeriodChoice->ItemIndex = period;
            Click(d.btnOk);
        });
        TOpenerArgs args;
        args.Kind = kind;
        if (!TOpenerTable::Instance().Open("OpenPayPutOut", args))
            return nullptr;
        return Child<TfrmPayPutOut>();
    }
    // key (employee or department) -> item -> stored amount of February.
    std::map<std::string, std::map<std::string, double>> Stored(bool byDepartment)
    {
        std::map<std::string, std::map<std::string, double>> out;
        TSClientDataSet ds;
        DmOpenSQL("select e.Id, e.Did, b.PayItemId, b.Amount from d_GZ_BaseSalary b join d_Employee e on e.Id = b.Eid "
                  "where b.[Date] = (select StartDate from d_MonthProc where period = 2)",
                  &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            out[Trim(ds.Fields(byDepartment ? 1 : 0)->AsString())][Trim(ds.Fields(2)->AsString())] +=
                ds.Fields(3)->AsFloat();
        return out;
    }
    static double Num(TVibGrid* g, const char* col, int row)
    {
        return StrToFloatLoose(Trim(g->GetCellByName(col, row)), "0.0000");
    }
    void ExpectRows(TVibGrid* g, const std::map<std::string, std::map<std::string, double>>& want)
    {
        ASSERT_EQ(g->RowCount, static_cast<int>(want.size()) + 2);
        double net = 0;
        for (const auto& [key, items] : want) {
            SCOPED_TRACE(key);
            const int row = g->FindRow("eid", key);
            ASSERT_GT(row, 0);
            auto at = [&items](const char* id) {
                auto it = items.find(id);
                return it == items.end() ? 0.0 : it->second;
            };
            const double gross = at("0001") + at("0002") + at("0003");
            EXPECT_NEAR(Num(g, "0001", row), at("0001"), 0.005);
            EXPECT_NEAR(Num(g, "0000", row), at("0000"), 0.005);
            EXPECT_NEAR(Num(g, "YFtotal", row), gross, 0.005);
            EXPECT_NEAR(Num(g, "YKtotal", row), at("0004") + at("0000"), 0.005);
            EXPECT_NEAR(Num(g, "HStotal", row), gross - at("0004"), 0.005);
            EXPECT_NEAR(Num(g, "SFtotal", row), gross - at("0004") - at("0000"), 0.005);
            net += gross - at("0004") - at("0000");
        }
        EXPECT_NEAR(Num(g, "SFtotal", g->RowCount - 1), net, 0.01);
    }
};

TEST_F(PayPutOutTest, PayListPerEmployeeAndPerDepartmentShowsTheStoredPay)
{
    TfrmPayPutOut* f = Open('O', 2);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->btnSee->Visible);
    ExpectRows(f->GrdMain, Stored(false));
    Click(f->btnSee);
    EXPECT_EQ(f->View, 'D');
    EXPECT_EQ(std::string(f->btnSee->Caption), "按职员查看");
    ExpectRows(f->GrdMain, Stored(true));
}

// An employee of no department, listed first per department: the list
// keeps one row per department (the employees of none in one row of their
// own) and its totals are February's pay, not the rows of one department
// counted over and over.
TEST_F(PayPutOutTest, PayListPerDepartmentKeepsTheStaffOfNoDepartmentInOneRow)
{
    ASSERT_EQ(DmExecuteSQL("update d_Employee set Did = '' where Id in ('00002', '00004')"), 2);
    TfrmPayPutOut* f = Open('O', 2);
    ASSERT_NE(f, nullptr);
    Click(f->btnSee);
    const auto want = Stored(true);
    ASSERT_EQ(want.count(""), 1u);
    ExpectRows(f->GrdMain, want);
    EXPECT_EQ(f->GrdMain->FindRow("eid", ""), 1);
}

TEST_F(PayPutOutTest, PaySlipsHaveNoDepartmentView)
{
    TfrmPayPutOut* f = Open('P', 2);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnSee->Visible);
    EXPECT_EQ(f->PayKind, 'P');
    ExpectRows(f->GrdMain, Stored(false));
}

// The pay list and the pay slips printed without their month: the print's
// header held the date, the operator and the company, and nothing said
// which month's pay the sheet was. It now carries 会计期间 as the window's
// condition line shows it, and follows 查询条件 to another month.
TEST_F(PayPutOutTest, PrintedPayListAndSlipsNameTheirMonth)
{
    const auto printedPeriod = [](TfrmPayPutOut* f) {
        TRecordingPrintLibrary printer;
        TPrintLibrary* previous = SetPrintLibrary(&printer);
        Click(f->btnPrint);
        SetPrintLibrary(previous);
        if (printer.Calls.size() != 1u)
            return std::string("<no print>");
        const TDataPacket& head = printer.Calls[0].Header;
        const int c = head.IndexOfColumn("会计期间");
        return c < 0 || head.RowCount() < 1 ? std::string("<none>") : Trim(head.Rows[0][size_t(c)].toString());
    };
    for (char kind : {'P', 'O'}) {
        SCOPED_TRACE(kind);
        TfrmPayPutOut* f = Open(kind, 3);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::string(f->edtCondition->Text), "会计期间：3");
        EXPECT_EQ(printedPeriod(f), "3");
        Modal.ExpectForm("TfrmChoicePeriod", [](TForm& form) {
            auto& d = dynamic_cast<TfrmChoicePeriod&>(form);
            d.PeriodChoice->ItemIndex = 2;
            Click(d.btnOk);
        });
        Click(f->btnCondition);
        EXPECT_EQ(std::string(f->edtCondition->Text), "会计期间：2");
        EXPECT_EQ(printedPeriod(f), "2");
        f->Close();
    }
}

} // namespace
