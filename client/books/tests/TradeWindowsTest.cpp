// The trade book windows on the demo set: opened from the menu through the
// dispatcher, the count window from goods to drafts with its lock, the
// partner detail's running balance, the order list's refusals and the log
// export.
#include "BooksFixture.h"

#include "uApapBook.h"
#include "uArapCaoqi.h"
#include "uArapDetail.h"
#include "uBilGetReturn.h"
#include "uBuyAdvise.h"
#include "uInvoiceManage.h"
#include "uCheckCount.h"
#include "uCheckCountList.h"
#include "uInterface.h"
#include "uOrderBil.h"
#include "uOrderGatherBook.h"
#include "uSysComn.h"
#include "uSystemLog.h"

#include "database/TemplateBuilder.h"

#include "platform/core/Gbk.h"

namespace bookstest {
namespace {

class TradeWindows : public BooksTest {
protected:
    template <class F> F* Child()
    {
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<F*>(Main->MDIChildren(i)))
                return f;
        return nullptr;
    }
};

TEST_F(TradeWindows, TheMenuOpensEveryTradeBook)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    struct Case {
        const char* caption;
        const char* name;
    };
    const Case cases[] = {{"库存盘点", "frmCheckCount"},   {"进货建议表", "frmBuyAdvise"},
                          {"应收账款查询", "frmApapBOOK"},       {"应付账款查询", "frmApapBOOK"},
                          {"超期应收款", "frmArapCaoqi"},        {"进货订单汇总表", "frmOrderGatherBook"},
                          {"销售订单明细表", "frmOrderDetailBook"}, {"进货订单查询", "frmOrderBil"},
                          {"系统日志", "frmSystemLog"},         {"应收按单结算查询", "frmBilGetReturn"},
                          {"发票管理", "frmInvoiceManage"}};
    for (const Case& c : cases) {
        const int before = Main->MDIChildCount();
        OpenFunctionByCaption(0, 0, c.caption);
        ASSERT_EQ(Main->MDIChildCount(), before + 1) << c.caption;
        EXPECT_EQ(Main->MDIChildren(before)->Name, c.name) << c.caption;
    }
    auto* book = Child<TfrmApapBOOK>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Kind, '0');
    const int row = RowOf(book->GrdMain, "ID", Supplier);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(book->GrdMain, "QM", row),
                Real("select YFamount from d_Utype where Id = '" + std::string(Supplier) + "'"), 0.005);
}

// The detail's running balance ends at the book's closing balance.
TEST_F(TradeWindows, PartnerDetailRunsFromTheOpeningToTheClosingBalance)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    for (bool receivable : {true, false}) {
        const std::string uid = receivable ? Client : Supplier;
        auto* f = OpenArapDetail(receivable, uid, "单位", Date("03-01"), Date("03-31"));
        ASSERT_NE(f, nullptr);
        EXPECT_GT(f->GrdMain->RowCount, 1);
        EXPECT_NEAR(f->Closing(),
                    Real(std::string("select ") + (receivable ? "YSamount" : "YFamount") + " from d_Utype where Id = '" +
                         uid + "'"),
                    0.005)
            << uid;
        f->Close();
    }
}

// A count of 总仓: goods with their book figures, saved and held, refused
// to a second operator, then the overage and loss drafts.
TEST_F(TradeWindows, CountWindowSavesHoldsAndDrafts)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = OpenCheckCount();
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg(CountNoStockMessage);
    EXPECT_FALSE(f->LoadGoods());
    f->Sid = MainStock;
    f->CountDate = Date("03-26");
    f->FullName = "三月盘点";
    ASSERT_TRUE(f->LoadGoods());
    ASSERT_FALSE(f->Lines.empty());
    std::string lossGid;
    for (const auto& l : f->Lines) {
        EXPECT_NEAR(l.Num,
                    Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '" + l.Gid + "' and Sid = '" +
                         MainStock + "' and Date <= '" + f->CountDate + "'"),
                    1e-6)
            << l.Gid;
        if (lossGid.empty() && l.Num >= 1 && l.Gid != Ram)
            lossGid = l.Gid;
    }
    ASSERT_FALSE(lossGid.empty());
    double ramBook = 0, lossBook = 0;
    for (const auto& l : f->Lines) {
        if (l.Gid == Ram)
            ramBook = l.Num;
        if (l.Gid == lossGid)
            lossBook = l.Num;
    }
    f->SetCounted(Ram, ramBook + 2);
    f->SetCounted(lossGid, lossBook - 1);
    ASSERT_TRUE(f->Save());
    ASSERT_GT(f->Mid, 0);
    EXPECT_EQ(Real("select Tag from d_CheckCount where Mid = " + std::to_string(f->Mid)), 1);

    // Another operator's window is refused while this one holds the count.
    auto* other = OpenCheckCount();
    other->OperatorId = "0000100001";
    ExpectMsgDlg(CountHeldMessage);
    EXPECT_FALSE(other->OpenCount(f->Mid));
    EXPECT_EQ(other->Mid, 0);
    other->Close();

    const double draftsBefore = Real("select count(*) from d_Bilndx where Draft = 3");
    const auto told = f->MakeDrafts();
    ASSERT_EQ(told.size(), 2u);
    for (const std::string& t : told)
        EXPECT_EQ(t, karst::books::DraftMadeMessage);
    EXPECT_EQ(Real("select count(*) from d_Bilndx where Draft = 3") - draftsBefore, 2);
    EXPECT_EQ(Real("select count(*) from d_BakDly d join d_Bilndx b on b.BilId = d.Bilid where b.Draft = 3 and"
                   " b.BilType = 27 and d.Gid = '" + std::string(Ram) + "' and d.Num = 2"),
              1);
    EXPECT_EQ(Real("select count(*) from d_BakDly d join d_Bilndx b on b.BilId = d.Bilid where b.Draft = 3 and"
                   " b.BilType = 28 and d.Gid = '" + lossGid + "' and d.Num = 1"),
              1);

    // The list refuses to delete a held count.
    auto* list = OpenCheckCountList();
    SelectRow(list->GrdMain, "FullName", "三月盘点");
    ExpectMsgDlg(CountHeldMessage);
    EXPECT_EQ(list->DeleteClick(), -1);
    list->Close();

    // Closed, the count is free for the other operator.
    const int mid = f->Mid;
    f->Close();
    karst::uitest::ProcessEvents();
    auto* again = OpenCheckCount();
    again->OperatorId = "0000100001";
    EXPECT_TRUE(again->OpenCount(mid));
    EXPECT_EQ(again->Lines.size(), static_cast<std::size_t>(Real("select count(*) from d_checkCountDetail where Mid = " +
                                                                 std::to_string(mid))));
    again->Close();
}

TEST_F(TradeWindows, OrderListTellsEveryRefusal)
{
    const std::string day = Date("03-10");
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid) values (9201, 1, '" + day +
                        "', 'PO-X', '" + Supplier + "')");
    ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num, toNum) values (9201, 1, '" +
                        std::string(Ram) + "', 5, 1)");
    auto* f = new TfrmOrderBil(Application, 0);
    f->BeginDate = Date("03-01");
    f->EndDate = Date("03-31");
    f->Refresh();
    SelectRow(f->GrdMain, "NUMBER", "PO-X");
    ExpectMsgDlg("订单已经到货,不能再删除！");
    EXPECT_EQ(f->OrderDo('D'), -2);
    SelectRow(f->GrdMain, "NUMBER", "PO-X");
    EXPECT_EQ(f->OrderDo('O'), 0);
    SelectRow(f->GrdMain, "NUMBER", "PO-X");
    ExpectMsgDlg("已经完成，不能再强制完成！");
    EXPECT_EQ(f->OrderDo('O'), -1);
    EXPECT_EQ(OrderDoText('D', -1), "已经完成，不能再删除！");
    EXPECT_FALSE(OrderDoText('O', -3).empty());
    f->Close();
}

TEST_F(TradeWindows, LogExportIsGbkWithCrLfAndATitleLine)
{
    ClientSession::Exec("delete from d_EventLog");
    auto* f = OpenSystemLog();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ExportText(), gbk::fromUtf8("系统日志\r\n行号,日期,计算机名,操作员,事件\r\n,,,,\r\n"));
    ClientSession::Exec("insert into d_EventLog (LogDate, Computer, Employee, Event) values ('" + f->BeginDate +
                        " 08:00:00', 'PC1', '张三', '进入[库存盘点]')");
    f->Refresh();
    const std::string text = gbk::toUtf8(f->ExportText());
    EXPECT_NE(text.find("PC1,张三,进入[库存盘点]\r\n"), std::string::npos) << text;
    f->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// Bill balances in the window: what is left per bill equals the view's
// balance; invoices entered on a row are kept and a negative one refused.
TEST_F(TradeWindows, BalancesAndInvoicesFromTheirWindows)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* bal = new TfrmBilGetReturn(Application, 'S');
    bal->BeginDate = Date("03-01");
    bal->EndDate = Date("03-31");
    bal->Uid = Client;
    bal->Refresh();
    ASSERT_GT(bal->GrdMain->RowCount, 1);
    for (int r = 1; r < bal->GrdMain->RowCount; ++r) {
        const std::string id = Cell(bal->GrdMain, "BilID", r);
        if (id.empty())
            continue;
        EXPECT_NEAR(Number(bal->GrdMain, "Ye", r),
                    Real("select BalanceAmount from d_view_VchBalance where BilId = " + id), 0.005)
            << id;
    }
    bal->GrdMain->Row = 1;
    bal->ShowDetail(0);
    bal->ShowDetail(1);
    bal->Close();

    auto* inv = new TfrmInvoiceManage(Application);
    inv->BeginDate = Date("03-01");
    inv->EndDate = Date("03-31");
    inv->Refresh();
    ASSERT_GT(inv->GrdMain->RowCount, 1);
    inv->GrdMain->Row = 1;
    const std::string bil = Cell(inv->GrdMain, "BILID", 1);
    ExpectMsgDlg(InvoiceNegativeMessage);
    EXPECT_FALSE(inv->SaveInvoice(-1, Date("03-31"), "FP-9"));
    EXPECT_EQ(Real("select count(*) from d_Invoice"), 0);
    EXPECT_TRUE(inv->SaveInvoice(88, Date("03-31"), "FP-9"));
    const int row = RowOf(inv->GrdMain, "BILID", bil);
    ASSERT_GT(row, 0);
    EXPECT_DOUBLE_EQ(Number(inv->GrdMain, "invoceAmount", row), 88);
    EXPECT_EQ(Cell(inv->GrdMain, "InvoceNumber", row), "FP-9");
    inv->Rows = true;
    inv->Refresh();
    inv->GrdMain->Row = 1;
    EXPECT_TRUE(inv->SaveInvoice(10, Date("03-31"), "FP-10"));
    EXPECT_EQ(Real("select count(*) from d_Invoice where DlyRec > 0"), 1);
    inv->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// Advice into orders: one per supplier, a line moved to another supplier
// goes into that supplier's order, a line without a price asks for one.
TEST_F(TradeWindows, AdviceMakesOneOrderPerSupplierAndAsksForMissingPrices)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string second = Scalar("select Id from d_Utype where SonNum = 0 and IsClient = 0 and Id <> '" +
                                      std::string(Supplier) + "' order by Id limit 1")
                                   .toString();
    ASSERT_FALSE(second.empty());
    auto* f = new TfrmBuyAdvise(Application);
    f->BeginDate = Date("03-01");
    f->EndDate = Date("03-31");
    f->StockId = MainStock;
    f->Refresh();
    ASSERT_GE(f->Lines.size(), 3u);
    for (auto& l : f->Lines) {
        l.Confirm = 0;
        l.Uid.clear();
    }
    TAdviseLine& a = f->Lines[0];
    TAdviseLine& b = f->Lines[1];
    TAdviseLine& c = f->Lines[2];
    a.Uid = Supplier, a.Confirm = 4, a.Price = 10;
    b.Uid = Supplier, b.Confirm = 2, b.Price = 0;   // asks
    c.Uid = second, c.Confirm = 5, c.Price = 7;     // moved to another supplier
    std::vector<std::string> asked;
    f->AskPrice = [&asked](const TAdviseLine& l, double& price) {
        asked.push_back(l.Gid);
        price = 12.5;
        return true;
    };
    const double before = Real("select count(*) from d_Order where BilType = 1");
    ExpectMsgDlg("表格中有2家供应商，系统将尝试生成2张进货订单");
    const auto told = f->MakeBills(1);
    EXPECT_EQ(told.size(), 1u) << (told.size() > 1 ? told[1] : std::string());
    EXPECT_EQ(asked, std::vector<std::string>{b.Gid});
    EXPECT_EQ(Real("select count(*) from d_Order where BilType = 1") - before, 2);
    struct Want {
        std::string uid, gid;
        double num, price;
    };
    for (const Want& w : {Want{Supplier, a.Gid, 4, 10}, Want{Supplier, b.Gid, 2, 12.5}, Want{second, c.Gid, 5, 7}})
        EXPECT_EQ(Real("select count(*) from d_OrderDetail d join d_Order h on h.BilId = d.BilId where h.Uid = '" +
                       w.uid + "' and d.Gid = '" + w.gid + "' and d.Num = " + std::to_string(w.num) +
                       " and d.price = " + std::to_string(w.price)),
                  1)
            << w.gid;

    // Nothing confirmed: refused, nothing written.
    for (auto& l : f->Lines)
        l.Confirm = 0;
    ExpectMsgDlg("表格中有");
    ExpectMsgDlg("没有确认数量，不能生成草稿！");
    EXPECT_EQ(f->MakeBills(2).size(), 2u);
    EXPECT_EQ(Real("select count(*) from d_Order where BilType = 1") - before, 2);
    f->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// The detail's month and year lines over three periods, against totals
// worked out from the rows; the balance runs on the partner's side.
TEST(ArapDetailLines, MonthAndYearTotalsOverThreePeriods)
{
    const std::vector<TArapRow> rows{{1, "01-05", "", "", "", 100, 0, 1}, {1, "01-20", "", "", "", 0, 30, 2},
                                     {2, "02-03", "", "", "", 50, 0, 3},  {3, "03-01", "", "", "", -20, 0, 4},
                                     {3, "03-09", "", "", "", 0, 10, 5}};
    struct Case {
        bool receivable;
        double opening, seedDebit, seedCredit;
    };
    for (const Case& c : {Case{true, 10, 0, 0}, Case{false, 5, 7, 3}}) {
        const auto lines = ArapDetailLines(c.receivable, c.opening, c.seedDebit, c.seedCredit, rows);
        ASSERT_EQ(lines.size(), rows.size() + 6);
        double balance = c.opening, yd = c.seedDebit, yc = c.seedCredit;
        std::map<int, std::pair<double, double>> month;
        for (const TArapRow& r : rows) {
            month[r.Period].first += r.Debit;
            month[r.Period].second += r.Credit;
        }
        std::size_t i = 0;
        for (int period : {1, 2, 3}) {
            for (const TArapRow& r : rows) {
                if (r.Period != period)
                    continue;
                balance += c.receivable ? r.Debit - r.Credit : r.Credit - r.Debit;
                EXPECT_EQ(lines[i].Kind, 0);
                EXPECT_DOUBLE_EQ(lines[i].Balance, balance);
                ++i;
            }
            yd += month[period].first;
            yc += month[period].second;
            EXPECT_EQ(lines[i].Kind, 1);
            EXPECT_EQ(lines[i].Row.Summary, "本月合计");
            EXPECT_DOUBLE_EQ(lines[i].Row.Debit, month[period].first);
            EXPECT_DOUBLE_EQ(lines[i].Row.Credit, month[period].second);
            ++i;
            EXPECT_EQ(lines[i].Kind, 2);
            EXPECT_EQ(lines[i].Row.Summary, "本年累计");
            EXPECT_DOUBLE_EQ(lines[i].Row.Debit, yd);
            EXPECT_DOUBLE_EQ(lines[i].Row.Credit, yc);
            ++i;
        }
    }
    EXPECT_TRUE(ArapDetailLines(true, 3, 0, 0, {}).empty());
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// An overdue sale: listed per bill and per customer; 取消报警 asks, then
// clears the due date so that the bill leaves the list.
TEST_F(TradeWindows, OverdueSaleIsListedAndItsAlarmCancelled)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string sale = Scalar("select BilId from d_Bilndx where BilType = 12 and Draft = 2 and Red = 'F' and"
                                    " RedOld = 'F' and Uid = '" + std::string(Client) + "' order by BilId desc limit 1")
                                 .toString();
    ASSERT_FALSE(sale.empty());
    ClientSession::Exec("update d_Bilndx set GatheringDate = '" + Date("03-29") + "' where BilId = " + sale);
    auto* f = new TfrmArapCaoqi(Application);
    f->Date = Date("03-31");
    f->Refresh();
    const int row = RowOf(f->GrdMain, "BilID", sale);
    ASSERT_GT(row, 0);
    const double balance = Real("select BalanceAmount from d_view_VchBalance where BilId = " + sale);
    EXPECT_NEAR(Number(f->GrdMain, "BalanceAmount", row), balance, 0.005);
    EXPECT_NEAR(Number(f->GrdMain, "JsAmount", row), Number(f->GrdMain, "Amount", row) - balance, 0.005);

    f->SetGroupMode(1);
    EXPECT_FALSE(f->btnCancelAlarm->Enabled);
    EXPECT_FALSE(f->CancelAlarm());
    f->SetGroupMode(0);

    SelectRow(f->GrdMain, "BilID", sale);
    ExpectMsgDlg(CancelAlarmQuestion, "Cancel");
    EXPECT_FALSE(f->CancelAlarm());
    EXPECT_EQ(Scalar("select GatheringDate from d_Bilndx where BilId = " + sale).toString(), Date("03-29"));
    SelectRow(f->GrdMain, "BilID", sale);
    ExpectMsgDlg(CancelAlarmQuestion, "OK");
    EXPECT_TRUE(f->CancelAlarm());
    EXPECT_EQ(Scalar("select GatheringDate from d_Bilndx where BilId = " + sale).toString(), "");
    EXPECT_LT(RowOf(f->GrdMain, "BilID", sale), 0);
    f->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

TEST(AuxQtyText, QuantitiesInTwoUnits)
{
    struct Case {
        double rate, qty;
        const char* want;
    };
    const Case cases[] = {{24, 50, "2箱2瓶"},  {24, 48, "2箱"},      {24, 5, "5瓶"},     {24, -50, "-2箱2瓶"},
                          {24, 0, ""},        {1, 7.5, "7.5"},       {0, -3, "-3"},      {0.5, 2.5, "2瓶1箱"},
                          {0.5, 0.5, "1箱"},  {12, 12.5, "1箱0.5瓶"}};
    for (const Case& c : cases)
        EXPECT_EQ(karst::books::AuxQtyText("瓶", "箱", c.rate, c.qty), c.want) << c.rate << " " << c.qty;
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// The partner tree: a class walks down to its members, whose closing
// balances add up to the class's, and back up.
TEST_F(TradeWindows, PartnerTreeWalksDownAndUp)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = new TfrmApapBOOK(Application, '1');
    f->BeginDate = Date("03-01");
    f->EndDate = Date("03-31");
    f->IsList = 0;
    f->Refresh();
    EXPECT_FALSE(f->btnReturn->Enabled);
    const std::string cls = std::string(Client).substr(0, 5);
    const int row = RowOf(f->GrdMain, "ID", cls);
    ASSERT_GT(row, 0);
    const double classQm = Number(f->GrdMain, "QM", row);
    f->GrdMain->Row = row;
    f->GridDblClick();
    EXPECT_EQ(f->ParentId, cls);
    EXPECT_TRUE(f->btnReturn->Enabled);
    double members = 0;
    for (int r = 1; r < f->GrdMain->RowCount; ++r)
        if (!Cell(f->GrdMain, "ID", r).empty())
            members += Number(f->GrdMain, "QM", r);
    EXPECT_NEAR(members, classQm, 0.005);
    EXPECT_NEAR(classQm, Real("select coalesce(sum(YSAmount), 0) from d_ArapMove where Uid like '" + cls + "%'"), 0.005);
    f->GoUp();
    EXPECT_EQ(f->ParentId, "00000");
    EXPECT_GT(RowOf(f->GrdMain, "ID", cls), 0);
    f->Close();
}

} // namespace
} // namespace bookstest
