// The settlement-by-bill window on the demo set: a sale settled by two
// receipts and partly returned, a refunded return, a purchase with a
// payment; the bill and spacer lines, the unfolded receipt and return
// lines under the two check boxes, the payables' cost mask, opening the
// bill of a line and a query that finds nothing after one that found bills.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "KarstLabelCtrls.h"
#include "KarstVibGridsM.h"
#include "ParamsList.h"
#include "uBilGetReturn.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"

#include <cmath>

namespace bookstest {
namespace {

using karst::uitest::Click;

class BilGetReturnWindow : public BooksTest {
protected:
    void ConditionsOk()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    }
    TfrmBilGetReturn* Open(const char* caption)
    {
        ConditionsOk();
        const int before = Main->MDIChildCount();
        OpenFunctionByCaption(0, 0, caption);
        if (Main->MDIChildCount() != before + 1)
            return nullptr;
        return dynamic_cast<TfrmBilGetReturn*>(Main->MDIChildren(before));
    }
    // 查询条件 with the period set and OK.
    void Query(TfrmBilGetReturn* f, const std::string& from, const std::string& to)
    {
        f->Params->SetParamValue(karst::books::TermDateBegin, from);
        f->Params->SetParamValue(karst::books::TermDateEnd, to);
        f->Params->SetParamText(karst::books::TermDateBegin, from);
        f->Params->SetParamText(karst::books::TermDateEnd, to);
        ConditionsOk();
        Click(f->btnCondition);
        Modal.Verify();
    }
    // Inserts a posted money bill settling `amounts` against bills.
    int Settle(int type, const std::string& mmdd, const std::string& uid, const std::string& number,
               const std::vector<std::pair<int, double>>& amounts)
    {
        double total = 0;
        for (const auto& a : amounts)
            total += a.second;
        ClientSession::Exec("insert into d_Bilndx (BilType, Date, Number, Summary, Uid, Eid, Draft, Amount) values (" +
                            std::to_string(type) + ", '" + Date(mmdd) + "', '" + number + "', '结算', '" + uid + "', '" +
                            Employee + "', 2, " + std::to_string(total) + ")");
        const int id = Scalar("select max(BilId) from d_Bilndx").toInt();
        for (const auto& a : amounts)
            ClientSession::Exec("insert into d_Gathering (BilId, GatherBilId, Uid, Date, Amount) values (" +
                                std::to_string(id) + ", " + std::to_string(a.first) + ", '" + uid + "', '" + Date(mmdd) +
                                "', " + std::to_string(a.second) + ")");
        return id;
    }
    int BillOf(int type, const std::string& mmdd, const std::string& uid)
    {
        return Scalar("select min(BilId) from d_Bilndx where Draft = 2 and Red = 'F' and BilType = " +
                      std::to_string(type) + " and Date = '" + Date(mmdd) + "' and Uid = '" + uid + "'")
            .toInt();
    }
    static std::string At(TfrmBilGetReturn* f, const char* field, int row) { return f->GrdMain->GetCellByName(field, row); }
    static double Num(TfrmBilGetReturn* f, const char* field, int row) { return std::atof(At(f, field, row).c_str()); }
    static int LineOf(TfrmBilGetReturn* f, int bil, const char* root = "Y")
    {
        for (int r = 1; r < f->GrdMain->RowCount; ++r)
            if (At(f, "BilID", r) == std::to_string(bil) && At(f, "Root", r) == root)
                return r;
        return -1;
    }
    // Every line's role: "Y" bill, "N" settlement, "" spacer.
    static std::string Roles(TfrmBilGetReturn* f)
    {
        std::string s;
        for (int r = 1; r < f->GrdMain->RowCount; ++r) {
            const std::string root = At(f, "Root", r);
            s += root.empty() ? "." : root;
        }
        return s;
    }
    static std::vector<std::vector<std::string>> Lines(TfrmBilGetReturn* f)
    {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < f->GrdMain->RowCount; ++r) {
            std::vector<std::string> line;
            for (int c = 0; c < f->GrdMain->ColCount; ++c)
                line.push_back(f->GrdMain->Cells(c, r));
            out.push_back(line);
        }
        return out;
    }
    void SetUp() override
    {
        BooksTest::SetUp();
        Employee = Scalar("select Id from d_Employee order by Id limit 1").toString();
        EmployeeName = Scalar("select FullName from d_Employee where Id = '" + Employee + "'").toString();
    }
    std::string Employee, EmployeeName;
};

TEST_F(BilGetReturnWindow, ReceivablesUnfoldReceiptsAndReturnsUnderEachBill)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const int sale = BillOf(12, "03-28", Client), ret = BillOf(13, "03-29", Client);
    ASSERT_GT(sale, 0);
    ASSERT_GT(ret, 0);
    // 15 at 340 less 10 %, and 2 at 306 returned from it.
    ASSERT_NEAR(Real("select Amount from d_Bilndx where BilId = " + std::to_string(sale)), 15 * 340 * 0.9, 0.005);
    ASSERT_NEAR(Real("select Amount from d_Bilndx where BilId = " + std::to_string(ret)), 2 * 306, 0.005);
    ClientSession::Exec("update d_Bilndx set SourceBilid = " + std::to_string(sale) + ", Eid = '" + Employee +
                        "', Summary = '三月货款' where BilId in (" + std::to_string(sale) + ", " + std::to_string(ret) +
                        ")");
    const int receipt1 = Settle(14, "03-30", Client, "SK-1", {{sale, 1000}});
    const int receipt2 = Settle(14, "03-31", Client, "SK-2", {{sale, 500}});
    // 100 paid back on the return: settled in the return's sense, negative.
    Settle(14, "03-31", Client, "SK-3", {{ret, -100}});

    auto* f = Open("应收按单结算查询");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "应收按单结算");
    Query(f, Date("03-01"), Date("03-31"));
    std::vector<std::string> captions;
    for (int c = 0; c < f->GrdMain->Columns->Count(); ++c)
        if (f->GrdMain->Columns->GetGridColumn(c)->Visible)
            captions.push_back(f->GrdMain->Cells(c, 0));
    EXPECT_EQ(captions, (std::vector<std::string>{"行号", "单据类型", "单据编号", "客户", "制单人", "制单日期", "摘要",
                                                  "应收金额", "销售退回", "已收金额", "余额"}));
    EXPECT_FALSE(f->sbtnFilter->Visible);
    EXPECT_FALSE(f->sbtnColumnSet->Visible);

    // The bills on lines 1, 3, 5, ..., each followed by a spacer line.
    const int bills = Scalar("select count(*) from d_view_VchBalance where Biltype in (12, 13, 53) and Date >= '" +
                             Date("03-01") + "' and Date <= '" + Date("03-31") + "'")
                          .toInt();
    ASSERT_GE(bills, 2);
    EXPECT_EQ(f->GrdMain->RowCount, 2 * bills + 1);
    std::string layout;
    for (int i = 0; i < bills; ++i)
        layout += "Y.";
    EXPECT_EQ(Roles(f), layout);
    const int s = LineOf(f, sale);
    ASSERT_GT(s, 0);
    EXPECT_EQ(s % 2, 1);
    EXPECT_EQ(At(f, "FIX", s), std::to_string(s));
    EXPECT_EQ(At(f, "eFullName", s), EmployeeName);
    EXPECT_EQ(At(f, "summary", s), "三月货款");
    EXPECT_EQ(At(f, "Date", s), Date("03-28"));
    // 4590 sold, 612 returned from it, 1000 + 500 received.
    EXPECT_DOUBLE_EQ(Num(f, "Amount", s), 4590);
    EXPECT_DOUBLE_EQ(Num(f, "BackAmount", s), 612);
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", s), 1500);
    // Each line's balance is what is left open of its own bill (the return
    // made from the sale is left on its own line), so the balances add up
    // to what the client owes.
    EXPECT_DOUBLE_EQ(Num(f, "Ye", s), 4590 - 1500);
    EXPECT_NEAR(Num(f, "Ye", s), Real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(sale)),
                0.005);
    // The return: its amount under the returns, against the partner, and
    // what is left of it after the 100 paid back.
    const int r = LineOf(f, ret);
    ASSERT_GT(r, 0);
    EXPECT_EQ(At(f, "Amount", r), "");
    EXPECT_DOUBLE_EQ(Num(f, "BackAmount", r), -612);
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", r), -100);
    EXPECT_DOUBLE_EQ(Num(f, "Ye", r), -512);
    EXPECT_NEAR(Num(f, "Ye", r), Real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(ret)),
                0.005);
    double open = 0;
    for (int line = 1; line < f->GrdMain->RowCount; line += 2)
        open += Num(f, "Ye", line);
    EXPECT_NEAR(open,
                Real("select sum(BalanceAmount) from d_view_VchBalance where Biltype in (12, 13, 53) and Date >= '" +
                     Date("03-01") + "' and Date <= '" + Date("03-31") + "'"),
                0.005);
    const auto folded = Lines(f);

    // 显示收款过程: the two receipts under the sale, the refund under the
    // return, the spacer lines kept last.
    Click(f->cbGathering);
    ASSERT_TRUE(f->cbGathering->Checked);
    const int s2 = LineOf(f, sale);
    EXPECT_EQ(At(f, "Root", s2 + 1), "N");
    EXPECT_EQ(At(f, "BilID", s2 + 1), std::to_string(receipt1));
    EXPECT_EQ(At(f, "BilID", s2 + 2), std::to_string(receipt2));
    EXPECT_EQ(At(f, "Root", s2 + 3), "");
    EXPECT_EQ(At(f, "NUMBER", s2 + 1), "SK-1");
    EXPECT_EQ(At(f, "BilName", s2 + 1).rfind("  ─ ", 0), 0u) << At(f, "BilName", s2 + 1);
    EXPECT_EQ(At(f, "eFullName", s2 + 1), EmployeeName);
    EXPECT_EQ(At(f, "Date", s2 + 2), Date("03-31"));
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", s2 + 1), 1000);
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", s2 + 2), 500);
    for (const char* empty : {"Amount", "BackAmount", "Ye"})
        EXPECT_EQ(At(f, empty, s2 + 1), "") << empty;
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", s2 + 1) + Num(f, "YFAmount", s2 + 2), Num(f, "YFAmount", s2));
    const int r2 = LineOf(f, ret);
    EXPECT_EQ(At(f, "Root", r2 + 1), "N");
    EXPECT_DOUBLE_EQ(Num(f, "YFAmount", r2 + 1), -100);
    // Receipt lines number the settlements of every bill: 3 in all.
    EXPECT_EQ(f->GrdMain->RowCount, 2 * bills + 1 + 3);
    EXPECT_EQ(f->GrdMain->GetCellByName("Root", f->GrdMain->RowCount - 1), "");

    // 显示退货过程 replaces them by the return made from the sale.
    Click(f->cbReturn);
    EXPECT_TRUE(f->cbReturn->Checked);
    EXPECT_FALSE(f->cbGathering->Checked);
    const int s3 = LineOf(f, sale);
    EXPECT_EQ(At(f, "Root", s3 + 1), "N");
    EXPECT_EQ(At(f, "BilID", s3 + 1), std::to_string(ret));
    EXPECT_DOUBLE_EQ(Num(f, "BackAmount", s3 + 1), 612);
    EXPECT_EQ(At(f, "YFAmount", s3 + 1), "");
    EXPECT_EQ(At(f, "Root", s3 + 2), "");
    EXPECT_EQ(f->GrdMain->RowCount, 2 * bills + 1 + 1);

    // Clearing the box folds back to exactly the lines as loaded.
    Click(f->cbReturn);
    EXPECT_FALSE(f->cbReturn->Checked);
    EXPECT_EQ(Lines(f), folded);

    // 调阅单据 and the double click open the bill of a bill line and of a
    // settlement line; a spacer line opens nothing.
    std::vector<std::pair<std::string, int>> opened;
    for (const char* opener : {"OpenBilBuySale", "OpenBilMoney"})
        ReplaceOpener(opener, [&opened, opener](const TOpenerArgs& a) {
            opened.push_back({opener, a.BilId});
            return true;
        });
    f->GrdMain->Row = LineOf(f, sale);
    Click(f->btnOpenBill);
    Click(f->cbGathering);
    f->GrdMain->Row = LineOf(f, sale) + 2;
    f->GrdMain->DblClick();
    f->GrdMain->Row = LineOf(f, sale) + 3;
    f->GrdMain->DblClick();
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"OpenBilBuySale", sale}, {"OpenBilMoney", receipt2}}));

    // A query that finds nothing after one that found bills: the lines and
    // both boxes cleared, one line left with its number only.
    Query(f, Date("01-01"), Date("01-02"));
    EXPECT_FALSE(f->cbGathering->Checked);
    EXPECT_FALSE(f->cbReturn->Checked);
    ASSERT_EQ(f->GrdMain->RowCount, 2);
    for (int c = 0; c < f->GrdMain->ColCount; ++c)
        EXPECT_EQ(f->GrdMain->Cells(c, 1), c == f->GrdMain->Columns->ColumnIndex("FIX") ? "1" : "") << c;
    f->Close();
}

// A consignment settlement raises what the partner owes or is owed, as a
// sale or purchase does: it stands under the amounts, not the returns.
TEST_F(BilGetReturnWindow, ConsignmentSettlementsStandUnderTheAmountsNotTheReturns)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    int sent = 0, settledOut = 0, received = 0, settledIn = 0;
    ASSERT_EQ(Post(51, "03-20", MainStock, "", Client, {{Ram, 3, 300}}, &sent), 0);
    ASSERT_EQ(Post(53, "03-21", MainStock, "", Client, {{Ram, 2, 400}}, &settledOut), 0);
    ASSERT_EQ(Post(41, "03-20", MainStock, "", Supplier, {{Ram, 5, 200}}, &received), 0);
    ASSERT_EQ(Post(43, "03-21", MainStock, "", Supplier, {{Ram, 2, 250}}, &settledIn), 0);
    Settle(14, "03-31", Client, "SK-1", {{settledOut, 300}});
    const struct {
        const char* caption;
        int bill;
        double amount, settled;
    } sides[] = {{"应收按单结算查询", settledOut, 800, 300}, {"应付按单结算查询", settledIn, 500, 0}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.caption);
        auto* f = Open(side.caption);
        ASSERT_NE(f, nullptr);
        Query(f, Date("03-01"), Date("03-31"));
        const int line = LineOf(f, side.bill);
        ASSERT_GT(line, 0);
        EXPECT_DOUBLE_EQ(Num(f, "Amount", line), side.amount);
        EXPECT_DOUBLE_EQ(Num(f, "BackAmount", line), 0);
        EXPECT_DOUBLE_EQ(Num(f, "YFAmount", line), side.settled);
        EXPECT_DOUBLE_EQ(Num(f, "Ye", line), side.amount - side.settled);
        EXPECT_NEAR(Num(f, "Ye", line),
                    Real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(side.bill)), 0.005);
        f->Close();
    }
}

TEST_F(BilGetReturnWindow, PayablesShowPaymentsInTheBillsSenseAndMaskTheAmountsWithoutTheCostRight)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const int purchase = BillOf(2, "03-27", Supplier);
    ASSERT_GT(purchase, 0);
    const double amount = Real("select Amount from d_Bilndx where BilId = " + std::to_string(purchase));
    ASSERT_NEAR(amount, 10 * 260, 0.005);
    const int payment = Settle(4, "03-31", Supplier, "FK-1", {{purchase, 600}});
    const bool right = CanViewCost;
    for (const bool view : {true, false}) {
        // Without the right: a clerk of the business group, who holds the
        // book but not 成本查看 (the server gives him no amounts).
        if (!view)
            LoginAs("00001");
        auto* f = Open("应付按单结算查询");
        ASSERT_NE(f, nullptr);
        Query(f, Date("03-01"), Date("03-31"));
        EXPECT_EQ(f->Title, "应付按单结算");
        EXPECT_EQ(f->GrdMain->Cells(f->GrdMain->Columns->ColumnIndex("UFullName"), 0), "供应商");
        EXPECT_EQ(f->GrdMain->Cells(f->GrdMain->Columns->ColumnIndex("Amount"), 0), "应付金额");
        EXPECT_EQ(f->GrdMain->Cells(f->GrdMain->Columns->ColumnIndex("BackAmount"), 0), "进货退回");
        EXPECT_EQ(f->GrdMain->Cells(f->GrdMain->Columns->ColumnIndex("YFAmount"), 0), "已付金额");
        for (const char* field : {"Amount", "BackAmount", "YFAmount", "Ye", "NUMBER"}) {
            const bool masked =
                f->GrdMain->MaskedCols.IndexOf(std::to_string(f->GrdMain->Columns->ColumnIndex(field))) >= 0;
            EXPECT_EQ(masked, !view && std::string(field) != "NUMBER") << field << " " << view;
        }
        const int p = LineOf(f, purchase);
        ASSERT_GT(p, 0);
        if (view) {
            EXPECT_DOUBLE_EQ(Num(f, "Amount", p), 2600);
            EXPECT_DOUBLE_EQ(Num(f, "YFAmount", p), 600);
            EXPECT_DOUBLE_EQ(Num(f, "Ye", p), 2000);
        }
        Click(f->cbGathering);
        EXPECT_EQ(At(f, "BilID", p + 1), std::to_string(payment));
        if (view)
            EXPECT_DOUBLE_EQ(Num(f, "YFAmount", p + 1), 600);
        f->Close();
    }
    CanViewCost = right;
    // The receivables' amounts are never masked.
    CanViewCost = false;
    auto* s = Open("应收按单结算查询");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GrdMain->MaskedCols.Count(), 0);
    s->Close();
    CanViewCost = right;
}

} // namespace
} // namespace bookstest
