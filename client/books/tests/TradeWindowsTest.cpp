// The trade book windows on the demo set: opened from the menu through the
// dispatcher, the count window from goods to drafts with its lock, the
// partner detail's running balance, the order list's refusals and the log
// export.
#include "BooksFixture.h"
#include "platform/core/Format.h"

#include "BookRecipe.h"
#include "ParamsList.h"
#include "uApapBook.h"
#include "uArapCaoqi.h"
#include "uArapDetail.h"
#include "uBilGetReturn.h"
#include "uBilStatistic.h"
#include "KarstVibGridsM.h"
#include "uBuyAdvise.h"
#include "uGatherBook.h"
#include "uGatherDetail.h"
#include "uInvoiceManage.h"
#include "uCheckCount.h"
#include "uCheckCountList.h"
#include "uBilStock.h"
#include "uInterface.h"
#include "uOrderBil.h"
#include "uOrderDetailBook.h"
#include "uOrderGatherBook.h"
#include "uMDIParent.h"
#include "uSmallDialogs.h"
#include "KarstLabelCtrls.h"
#include "uClientDM.h"
#include "uSysComn.h"
#include "uSystemLog.h"
#include "uSelectBase.h"

#include "testing/GridTyping.h"

#include "database/TemplateBuilder.h"

#include "platform/core/Format.h"
#include "platform/core/DateTime.h"
#include "platform/core/Gbk.h"

namespace bookstest {
namespace {

using karst::uitest::Click;

class TradeWindows : public BooksTest {
protected:
    // The next condition box, answered OK or 取消.
    void Conditions(bool ok = true)
    {
        Modal.ExpectForm("TfrmCondBox", [ok](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            Click(ok ? box.btnOk : box.btCancle);
        });
    }
    // The window's conditions set to March and read again.
    static void March(karst::books::TfrmTradeGrid* f, const std::string& begin, const std::string& end)
    {
        f->Params->SetParamValue(karst::books::TermDateBegin, begin);
        f->Params->SetParamValue(karst::books::TermDateEnd, end);
        f->ReadConditions();
        f->Refresh();
    }
    // A clerk of 业务组 opens the book `caption`, his group holding it
    // without its print right (detail 10).
    void OpenWithoutPrintRight(const std::string& caption)
    {
        const std::string module = "(select ModuleNo from d_MenuList where Caption = '" + caption + "')";
        Exec("delete from d_Right where GroupId = 3 and ModuleNO = " + module);
        Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNo, '" + std::string(10, '1') + "0" +
             std::string(40, '1') + "' from d_MenuList where Caption = '" + caption + "'");
        LoginAs("00001");
        Conditions();
        OpenFunctionByCaption(0, 0, caption);
    }
    void Choose(int option)
    {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    }
};

TEST_F(TradeWindows, TheMenuOpensEveryTradeBook)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    struct Case {
        const char* caption;
        const char* name;
        int choice;       // the grouping asked first (-1: none)
        bool conditions;  // a condition box asked at opening
    };
    const Case cases[] = {{"库存盘点", "frmCheckCount", -1, false},
                          {"进货建议表", "frmBuyAdvise", -1, true},
                          {"应收账款查询", "frmApapBOOK", -1, true},
                          {"应付账款查询", "frmApapBOOK", -1, true},
                          {"超期应收款", "frmArapCaoqi", -1, true},
                          {"进货订单汇总表", "frmOrderGatherBook", 0, true},
                          {"销售订单明细表", "frmOrderDetailBook", 1, true},
                          {"进货订单查询", "frmOrderBil", -1, true},
                          {"系统日志", "frmSystemLog", -1, true},
                          {"应收按单结算查询", "frmBilGetReturn", -1, true},
                          {"发票管理", "frmInvoiceManage", -1, true}};
    for (const Case& c : cases) {
        const int before = Main->MDIChildCount();
        if (c.choice >= 0)
            Choose(c.choice);
        if (c.conditions)
            Conditions();
        OpenFunctionByCaption(0, 0, c.caption);
        ASSERT_EQ(Main->MDIChildCount(), before + 1) << c.caption;
        EXPECT_EQ(Main->MDIChildren(before)->Name, c.name) << c.caption;
        EXPECT_EQ(Modal.Pending(), 0) << c.caption;
    }
    // A cancelled condition box (or grouping) opens nothing.
    for (const Case& c : cases) {
        if (!c.conditions)
            continue;
        const int before = Main->MDIChildCount();
        if (c.choice >= 0)
            Choose(c.choice);
        Conditions(false);
        OpenFunctionByCaption(0, 0, c.caption);
        EXPECT_EQ(Main->MDIChildCount(), before) << c.caption;
        EXPECT_EQ(Modal.Pending(), 0) << c.caption;
    }
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) { Click(dynamic_cast<TfrmMultiRadioBox&>(f).btnCancel); });
    const int before = Main->MDIChildCount();
    OpenFunctionByCaption(0, 0, "进货订单汇总表");
    EXPECT_EQ(Main->MDIChildCount(), before);

    // The payables book at the top of the unit tree: a class's closing
    // balance is what its suppliers owe.
    auto* book = Child<TfrmApapBOOK>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Kind, '0');
    EXPECT_EQ(book->Title, "应付账款查询");
    March(book, Date("03-01"), Date("03-31"));
    const std::string cls = std::string(Supplier).substr(0, 5);
    const int row = RowOf(book->GrdMain, "ID", cls);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(book->GrdMain, "QM", row),
                Real("select coalesce(sum(YFamount), 0) from d_Utype where SonNum = 0 and Id like '" + cls + "%'"), 0.005);
}

// The detail's running balance ends at the book's closing balance.
TEST_F(TradeWindows, PartnerDetailRunsFromTheOpeningToTheClosingBalance)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    for (const char* opener : {"OpenBilBuySale", "OpenBilMoney"})
        ReplaceOpener(opener, [](const TOpenerArgs&) { return true; });
    for (bool receivable : {true, false}) {
        const std::string uid = receivable ? Client : Supplier;
        // From the book's row of the unit, with the opening the book shows.
        auto* book = new TfrmApapBOOK(Application, receivable ? '1' : '0');
        book->ParentId = uid.substr(0, 5);
        March(book, Date("03-01"), Date("03-31"));
        SelectRow(book->GrdMain, "ID", uid);
        ASSERT_TRUE(book->DetailClick());
        auto* f = Child<TfrmArapDetail>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Title, receivable ? "应收账款明细账" : "应付账款明细账");
        EXPECT_EQ(f->BeginDate, Date("03-01"));
        EXPECT_EQ(f->EndDate, Date("03-31"));
        EXPECT_GT(f->GrdMain->RowCount, 1);
        EXPECT_NEAR(f->Opening, Number(book->GrdMain, "QC", book->GrdMain->Row), 0.005);
        EXPECT_NEAR(f->Closing(),
                    Real(std::string("select ") + (receivable ? "YSamount" : "YFamount") + " from d_Utype where Id = '" +
                         uid + "'"),
                    0.005)
            << uid;
        // The opening line first, the closing balance on the last line; a
        // movement opens its bill, the opening line nothing.
        EXPECT_EQ(Cell(f->GrdMain, "Summary", 1), "期  初");
        EXPECT_NEAR(Number(f->GrdMain, "QM", 1), f->Opening, 0.005);
        EXPECT_NEAR(Number(f->GrdMain, "QM", f->GrdMain->RowCount - 1), f->Closing(), 0.005);
        f->GrdMain->Row = 1;
        EXPECT_FALSE(f->OpenBillClick());
        f->GrdMain->Row = 2;
        EXPECT_TRUE(f->OpenBillClick());
        f->Close();
        book->Close();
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
    EXPECT_FALSE(f->AddGoods());
    f->Sid = MainStock;
    f->CountDate = Date("03-26");
    f->FullName = "三月盘点";
    // One goods first, counted; then every goods: the first keeps its line
    // and its count, and every goods comes once.
    ASSERT_TRUE(f->AddGoods(Ram));
    ASSERT_EQ(f->Lines.size(), 1u);
    const double ramBookFirst = f->Lines[0].Num;
    f->SetCounted(Ram, ramBookFirst + 2);
    ASSERT_TRUE(f->AddGoods());
    ASSERT_EQ(f->Lines.size(), static_cast<std::size_t>(Real("select count(*) from d_Goods where SonNum = 0 and deleted = 0")));
    EXPECT_EQ(f->Lines[0].Gid, Ram);
    EXPECT_DOUBLE_EQ(f->Lines[0].CNum, ramBookFirst + 2);
    std::string lossGid;
    int r = 0;
    for (const auto& l : f->Lines) {
        ++r;
        const std::string upTo = "Gid = '" + l.Gid + "' and Sid = '" + MainStock + "' and Date <= '" + f->CountDate + "'";
        const double num = Real("select coalesce(sum(Num), 0) from d_StockMove where " + upTo);
        const double amount = Real("select coalesce(sum(Amount), 0) from d_StockMove where " + upTo);
        EXPECT_NEAR(l.Num, num, 1e-6) << l.Gid;
        EXPECT_NEAR(l.Amount, amount, 0.005) << l.Gid;
        // The grid's figures: book, counted and difference in both units,
        // the amount and the difference's amount at the cost price.
        EXPECT_EQ(Cell(f->GrdMain, "GID", r), l.Gid);
        EXPECT_NEAR(Number(f->GrdMain, "Num", r), num, 1e-6);
        EXPECT_NEAR(Number(f->GrdMain, "Amount", r), amount, 0.005);
        const double price = std::abs(num) > 1e-9 && std::abs(amount) > 1e-9 ? amount / num : 0.0;
        EXPECT_NEAR(Number(f->GrdMain, "Price", r), price, 0.005) << l.Gid;
        EXPECT_EQ(Cell(f->GrdMain, "FNum", r), karst::books::AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, num));
        EXPECT_EQ(Cell(f->GrdMain, "CFNum", r), karst::books::AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, l.CNum));
        EXPECT_NEAR(Number(f->GrdMain, "YKNum", r), l.CNum - num, 1e-6);
        EXPECT_EQ(Cell(f->GrdMain, "YKFNum", r), karst::books::AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, l.CNum - num));
        EXPECT_NEAR(Number(f->GrdMain, "YKAmount", r), (l.CNum - num) * l.Price, 0.005);
        EXPECT_EQ(Cell(f->GrdMain, "FullName", r),
                  Scalar("select FullName from d_Goods where Id = '" + l.Gid + "'").toString());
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
    // The loss is typed into 盘点数量, the only column that takes typing:
    // the line's counted quantity and its differences follow at once.
    {
        TVibGrid* g = f->GrdMain;
        const int lossRow = RowOf(g, "GID", lossGid);
        ASSERT_GT(lossRow, 0);
        const std::string book = Cell(g, "Num", lossRow);
        for (const char* field : {"Num", "Price", "YKNum"})
            EXPECT_FALSE(karst::testing::TypeIntoCell(g->Grid(), g->Columns->ColumnIndex(field), lossRow, "9")) << field;
        EXPECT_EQ(Cell(g, "Num", lossRow), book);
        ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), g->Columns->ColumnIndex("CNum"), lossRow, FloatToStr(lossBook - 1)));
        EXPECT_DOUBLE_EQ(f->Lines[static_cast<std::size_t>(lossRow - 1)].CNum, lossBook - 1);
        EXPECT_NEAR(Number(g, "YKNum", lossRow), -1, 1e-9);
        EXPECT_NEAR(Number(g, "YKAmount", lossRow), -f->Lines[static_cast<std::size_t>(lossRow - 1)].Price, 0.005);
    }
    ASSERT_TRUE(f->Save());
    ASSERT_GT(f->Mid, 0);
    EXPECT_EQ(Real("select Tag from d_CheckCount where Mid = " + std::to_string(f->Mid)), 1);
    const std::string storedLines = "select count(*) from d_checkCountDetail where Mid = " + std::to_string(f->Mid);
    EXPECT_EQ(Real(storedLines), static_cast<double>(f->Lines.size()));
    EXPECT_NEAR(Real(storedLines + " and Gid = '" + std::string(Ram) + "' and CNum = " + FloatToStr(ramBook + 2)), 1, 0);

    // A save refused on a bad line (no goods) keeps the stored lines whole.
    f->Lines.insert(f->Lines.begin(), karst::books::TCountLine{});
    ExpectMsgDlg("盘点单保存失败！");
    EXPECT_FALSE(f->Save());
    f->Lines.erase(f->Lines.begin());
    EXPECT_EQ(Real(storedLines), static_cast<double>(f->Lines.size()));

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
        EXPECT_NE(t.find("】保存成功"), std::string::npos) << t;
    EXPECT_EQ(Real("select count(*) from d_Bilndx where Draft = 3") - draftsBefore, 2);
    EXPECT_EQ(Real("select count(*) from d_BakDly d join d_Bilndx b on b.BilId = d.Bilid where b.Draft = 3 and"
                   " b.BilType = 27 and d.Gid = '" + std::string(Ram) + "' and d.Num = 2"),
              1);
    EXPECT_EQ(Real("select count(*) from d_BakDly d join d_Bilndx b on b.BilId = d.Bilid where b.Draft = 3 and"
                   " b.BilType = 28 and d.Gid = '" + lossGid + "' and d.Num = 1"),
              1);

    // The list refuses to delete or rename a held count; a cancelled
    // question does nothing.
    auto* list = OpenCheckCountList();
    SelectRow(list->GrdMain, "FullName", "三月盘点");
    ExpectMsgDlg(CountDeleteQuestion, "No");
    EXPECT_EQ(list->DeleteClick(), 1);
    SelectRow(list->GrdMain, "FullName", "三月盘点");
    ExpectMsgDlg(CountDeleteQuestion, "Yes");
    ExpectMsgDlg(CountHeldMessage);
    EXPECT_EQ(list->DeleteClick(), -1);
    SelectRow(list->GrdMain, "FullName", "三月盘点");
    Modal.ExpectForm("TfrmModifyCheckCount", [](TForm& dlg) {
        auto& m = dynamic_cast<TfrmModifyCheckCount&>(dlg);
        EXPECT_EQ(std::string(m.edtFullName->Text), "三月盘点");
        m.edtFullName->Text = "改名";
        Click(m.btnOk);
    });
    EXPECT_EQ(list->RenameClick(), 0);   // its holder renames it
    EXPECT_EQ(Scalar("select FullName from d_CheckCount where Mid = " + std::to_string(f->Mid)).toString(), "改名");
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
    EXPECT_EQ(f->Title, "进货订单查询");
    March(f, Date("03-01"), Date("03-31"));
    struct Step {
        char kind;
        const char* answer;   // to the confirmation
        int rc;
        const char* told;     // nullptr: nothing
    };
    const Step steps[] = {{'D', "Cancel", 1, nullptr},
                          {'D', "OK", -2, "订单已经到货,不能再删除！"},
                          {'O', "Cancel", 1, nullptr},
                          {'O', "OK", 0, nullptr},
                          {'O', "OK", -1, "已经完成，不能再强制完成！"},
                          {'D', "OK", -1, "已经完成，不能再删除！"}};
    // 是否完成 reads 否 until the order is ended, then 是.
    const auto done = [&] { return Cell(f->GrdMain, "isOver", RowOf(f->GrdMain, "NUMBER", "PO-X")); };
    EXPECT_EQ(done(), "否");
    for (const Step& st : steps) {
        SelectRow(f->GrdMain, "NUMBER", "PO-X");
        ExpectMsgDlg(st.kind == 'D' ? OrderDeleteQuestion : OrderOverQuestion, st.answer);
        if (st.told)
            ExpectMsgDlg(st.told);
        EXPECT_EQ(f->OrderDo(st.kind), st.rc) << st.kind << st.answer;
        EXPECT_EQ(Modal.Pending(), 0);
        EXPECT_EQ(done(), st.kind == 'O' && st.rc == 0 || st.rc == -1 ? "是" : "否") << st.kind << st.answer;
    }
    EXPECT_EQ(Real("select count(*) from d_Order where BilId = 9201"), 1);
    EXPECT_FALSE(OrderDoText('O', -3).empty());

    // A double click opens the order only with the right of 调阅单据.
    SelectRow(f->GrdMain, "NUMBER", "PO-X");
    f->ModuleCaption = "进货订单查询";
    f->RightString = std::string(101, '1');
    f->RightString[4] = '0';
    int opened = 0;
    ReplaceOpener("OpenBilOrder", [&opened](const TOpenerArgs&) { return ++opened > 0; });
    EXPECT_FALSE(f->GridDblClick());
    f->RightString[4] = '1';
    EXPECT_TRUE(f->GridDblClick());
    EXPECT_EQ(opened, 1);
    f->Close();
}

// The order query opened from the menu takes its conditions from the box,
// whose 交货日期 always holds a date (the month's end by default): the
// orders due by it are listed, and so is an order saved without a delivery
// date (the date is optional in the order window), which else could never
// be listed, deleted or ended; one due after the date is not.
TEST_F(TradeWindows, OrderQueryListsTheOrdersWithoutADeliveryDate)
{
    const std::string day = Date("03-10");
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid, todate) values"
                        " (9301, 1, '" + day + "', 'PO-DUE', '" + Supplier + "', '" + Date("03-20") + "'),"
                        " (9302, 1, '" + day + "', 'PO-UNDATED', '" + Supplier + "', ''),"
                        " (9303, 1, '" + day + "', 'PO-LATER', '" + Supplier + "', '" + Date("04-15") + "')");
    for (int bil : {9301, 9302, 9303})
        ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num) values (" + std::to_string(bil) +
                            ", 1, '" + std::string(Ram) + "', 2)");
    // The box as the operator leaves it: March, the orders due by the 25th.
    Modal.ExpectForm("TfrmCondBox", [this](TForm& form) {
        auto& box = dynamic_cast<TfrmCondBox&>(form);
        for (const auto& e : box.Editors)
            if (auto* d = dynamic_cast<TSLabelDate*>(e.Control)) {
                const char* day = d->Paratype == 17 ? "03-25" : d->Paratype == TermDateBegin ? "03-01" : "03-31";
                d->Date = StrToDateDef(Date(day), Now());
            }
        Click(box.btnOk);
    });
    auto* f = OpenOrderBil(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ToDate, Date("03-25"));
    EXPECT_GT(RowOf(f->GrdMain, "NUMBER", "PO-DUE"), 0);
    EXPECT_GT(RowOf(f->GrdMain, "NUMBER", "PO-UNDATED"), 0);
    EXPECT_LT(RowOf(f->GrdMain, "NUMBER", "PO-LATER"), 0);
    // Listed, the undated order is deleted as any other order nothing was
    // received against.
    SelectRow(f->GrdMain, "NUMBER", "PO-UNDATED");
    ExpectMsgDlg(OrderDeleteQuestion, "OK");
    EXPECT_EQ(f->OrderDo('D'), 0);
    EXPECT_EQ(Real("select count(*) from d_Order where BilId = 9302"), 0);
    EXPECT_LT(RowOf(f->GrdMain, "NUMBER", "PO-UNDATED"), 0);
    f->Close();
}

TEST_F(TradeWindows, LogExportIsGbkWithCrLfAndATitleLine)
{
    ClientSession::Exec("delete from d_EventLog");
    Conditions();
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

// 清空日志 asks first; 否 keeps every entry, 是 removes the entries of the
// chosen days, the whole of the last day included, and nothing either side.
TEST_F(TradeWindows, ClearingTheLogAsksAndRemovesTheChosenDaysOnly)
{
    ClientSession::Exec("delete from d_EventLog");
    for (const char* when : {"2026-02-28 23:59:59", "2026-03-01 00:00:00", "2026-03-31 23:59:59", "2026-04-01 08:00:00"})
        ClientSession::Exec("insert into d_EventLog (LogDate, Computer, Employee, Event) values ('" + std::string(when) +
                            "', 'PC1', '张三', 'entry')");
    auto entries = [this] {
        std::vector<std::string> out;
        for (const auto& row : Query("select LogDate from d_EventLog where Event = 'entry' order by LogDate").rows)
            out.push_back(row[0].toString());
        return out;
    };
    Conditions();
    auto* f = OpenSystemLog();
    ASSERT_NE(f, nullptr);
    f->BeginDate = "2026-03-01";
    f->EndDate = "2026-03-31";
    f->Refresh();
    EXPECT_GT(RowOf(f->GrdMain, "date", "2026-03-31 23:59:59"), 0);
    ExpectMsgDlg("是否确认清空日志，清空后将不能恢复？", "No");
    EXPECT_FALSE(f->ClearClick());
    EXPECT_EQ(entries().size(), 4u);
    ExpectMsgDlg("是否确认清空日志，清空后将不能恢复？", "Yes");
    EXPECT_TRUE(f->ClearClick());
    EXPECT_EQ(entries(), (std::vector<std::string>{"2026-02-28 23:59:59", "2026-04-01 08:00:00"}));
    EXPECT_LT(RowOf(f->GrdMain, "date", "2026-03-31 23:59:59"), 0);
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
    bal->DeclareColumns();
    bal->LoadData();
    ASSERT_GT(bal->GrdMain->RowCount, 1);
    for (int r = 1; r < bal->GrdMain->RowCount; ++r) {
        const std::string id = bal->GrdMain->GetCellByName("BilID", r);
        if (id.empty())
            continue;
        EXPECT_NEAR(std::atof(bal->GrdMain->GetCellByName("Ye", r).c_str()),
                    Real("select BalanceAmount from d_view_VchBalance where BilId = " + id), 0.005)
            << id;
    }
    bal->UnfoldSettlements(0);
    bal->RemoveSettlementLines();
    bal->UnfoldSettlements(1);
    bal->Close();

    auto* inv = new TfrmInvoiceManage(Application);
    inv->Rows = false;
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

// A clerk without 成本查看 sees neither the bill's amount nor the invoice's
// in 修改发票, as in the list: left as shown, the recorded amount stays
// while the number he types is saved; an amount he types is saved.
TEST_F(TradeWindows, TheInvoiceDialogShowsAClerkWithoutCostNoAmountAndKeepsTheRecordedOne)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) select 3, ModuleNO, Detail from d_Right r where GroupId = 1"
         " and not exists (select 1 from d_Right o where o.GroupId = 3 and o.ModuleNO = r.ModuleNO)"
         " and ModuleNO <> 9901");
    LoginAs("00001");
    CanViewCost = CheckRight("成本查看");
    ASSERT_FALSE(CanViewCost);
    auto* inv = new TfrmInvoiceManage(Application);
    inv->Rows = false;
    inv->BillTypes = "2";
    March(inv, Date("03-01"), Date("03-31"));
    ASSERT_GT(inv->RowCountOfData(), 0);
    const std::string bil = Cell(inv->GrdMain, "BILID", 1);
    Exec("insert into d_Invoice (BilId, DlyRec, Uid, InvNumber, InvDate, Amount, Eid) select BilId, 0, Uid, 'FP-1', '" +
         Date("03-20") + "', 100, '00000' from d_Bilndx where BilId = " + bil);
    inv->Refresh();
    inv->GrdMain->Row = RowOf(inv->GrdMain, "BILID", bil);
    ASSERT_GT(inv->GrdMain->Row, 0);
    const auto edit = [&](const char* typedAmount, const char* number) {
        Modal.ExpectForm("TfrmInvoiceModi", [typedAmount, number](TForm& f) {
            auto& d = dynamic_cast<TfrmInvoiceModi&>(f);
            EXPECT_EQ(std::string(d.edtAmount->Text), "***");
            EXPECT_EQ(std::string(d.edtInvoiceAmount->Text), "***");
            if (typedAmount)
                d.edtInvoiceAmount->Text = typedAmount;
            d.edtInvoiceNumber->Text = number;
            Click(d.btnOk);
        });
        EXPECT_TRUE(inv->ModifyClick());
        EXPECT_EQ(Modal.Pending(), 0);
    };
    edit(nullptr, "FP-5");
    EXPECT_EQ(Real("select count(*) from d_Invoice where BilId = " + bil + " and Amount = 100 and InvNumber = 'FP-5'"), 1);
    inv->GrdMain->Row = RowOf(inv->GrdMain, "BILID", bil);
    edit("40", "FP-6");
    EXPECT_EQ(Real("select count(*) from d_Invoice where BilId = " + bil + " and Amount = 40 and InvNumber = 'FP-6'"), 1);
    inv->Close();
}

// An invoice covers no more than its bill, or its line: a part of it is
// kept with the rest left to invoice, the whole leaves nothing, a cent
// more is refused with its message and the invoice stays as it was (more
// stood as a negative 未开票余额).
TEST_F(TradeWindows, AnInvoiceCoversAtMostItsBillOrLine)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* inv = new TfrmInvoiceManage(Application);
    inv->BeginDate = Date("03-01");
    inv->EndDate = Date("03-31");
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "by line" : "by bill");
        inv->Rows = rows;
        inv->Refresh();
        ASSERT_GT(inv->RowCountOfData(), 0);
        const char* keyField = rows ? "BilCode" : "BILID";
        const std::string key = Cell(inv->GrdMain, keyField, 1);
        // The amount due from the bill or the line itself.
        const double due = Real(rows ? "select TaxAmount from d_BilDetail where Rec = " + key
                                     : "select Amount from d_Bilndx where BilId = " + key);
        ASSERT_GT(due, 1);
        EXPECT_NEAR(Number(inv->GrdMain, "TaxAmount", 1), due, 0.005);
        struct Step {
            double amount;
            bool saved;
            double left;   // 未开票余额 after the step
        };
        const double part = std::round(due * 40) / 100;
        const Step steps[] = {{part, true, due - part}, {due + 0.01, false, due - part}, {due, true, 0},
                              {due + 100, false, 0}, {0, true, due}};
        for (const Step& s : steps) {
            const int row = RowOf(inv->GrdMain, keyField, key);
            ASSERT_GT(row, 0);
            inv->GrdMain->Row = row;
            if (!s.saved)
                ExpectMsgDlg(InvoiceBeyondMessage);
            EXPECT_EQ(inv->SaveInvoice(s.amount, Date("03-31"), "FP-7"), s.saved) << s.amount;
            Modal.Verify();
            inv->Refresh();
            const int now = RowOf(inv->GrdMain, keyField, key);
            ASSERT_GT(now, 0);
            EXPECT_NEAR(Number(inv->GrdMain, "Noinvocetotal", now), s.left, 0.005) << s.amount;
            EXPECT_NEAR(Number(inv->GrdMain, "invoceAmount", now), due - s.left, 0.005) << s.amount;
        }
    }
    inv->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// Advice into orders: the quantities are typed into 确认数量, the only
// column that takes typing; one bill per supplier in the warehouse picked,
// a line moved to another supplier by a double click goes into that
// supplier's order, a line without a price asks for one.
TEST_F(TradeWindows, AdviceMakesOneOrderPerSupplierFromTypedQuantities)
{
    using karst::testing::TypeIntoCell;
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string second = Scalar("select Id from d_Utype where SonNum = 0 and IsClient = 0 and Id <> '" +
                                      std::string(Supplier) + "' order by Id limit 1")
                                   .toString();
    ASSERT_FALSE(second.empty());
    const std::string secondName = Scalar("select FullName from d_Utype where Id = '" + second + "'").toString();
    auto* f = new TfrmBuyAdvise(Application);
    f->BeginDate = Date("03-01");
    f->EndDate = Date("03-31");
    f->Refresh();
    f->Show();
    karst::uitest::ProcessEvents();
    // The days of the period, both ends counted, after the conditions.
    EXPECT_EQ(f->PeriodDays(), 31);
    EXPECT_NE(std::string(f->edtCondition->Text).find("天   数：31天"), std::string::npos);
    for (auto [from, to, days] : {std::tuple{"03-31", "03-31", 1}, {"02-01", "03-01", 29 + (karst::database::DemoYear % 4 == 0)}}) {
        TfrmBuyAdvise probe(nullptr);
        probe.BeginDate = Date(from);
        probe.EndDate = Date(to);
        EXPECT_EQ(probe.PeriodDays(), days) << from << " " << to;
    }
    TVibGrid* g = f->GrdMain;
    EXPECT_FALSE(f->sbtnFilter->Visible);
    EXPECT_FALSE(f->sbtnLocate->Visible);
    EXPECT_FALSE(f->sbtnColumnSet->Visible);
    ASSERT_GE(f->LineCount(), 3);
    // Loaded lines confirm nothing; no totals row.
    for (int r = 1; r <= f->LineCount(); ++r) {
        EXPECT_EQ(Cell(g, "confirmNum", r), "") << r;
        EXPECT_FALSE(Cell(g, "id", r).empty()) << r;
    }
    // The lines start without suppliers and with known prices.
    const int a = 1, b = 2, c = 3;
    for (int r = 1; r <= f->LineCount(); ++r) {
        g->SetCellByName("uid", r, "");
        g->SetCellByName("ufullname", r, "");
    }
    g->SetCellByName("Price", a, "10");
    g->SetCellByName("Price", b, "0");
    g->SetCellByName("Price", c, "7");

    // Only 确认数量 takes typing, and only a quantity.
    const int confirm = g->Columns->ColumnIndex("confirmNum");
    for (const char* field : {"ufullname", "personcode", "fullname", "saleNum", "stockNum", "adviseNum"}) {
        const std::string before = Cell(g, field, a);
        EXPECT_FALSE(TypeIntoCell(g->Grid(), g->Columns->ColumnIndex(field), a, "5")) << field;
        EXPECT_EQ(Cell(g, field, a), before) << field;
    }
    ASSERT_TRUE(TypeIntoCell(g->Grid(), confirm, a, "4"));
    ASSERT_TRUE(TypeIntoCell(g->Grid(), confirm, b, "2x"));
    EXPECT_EQ(Cell(g, "confirmNum", a), "4");
    EXPECT_EQ(Cell(g, "confirmNum", b), "2");
    EXPECT_TRUE(f->HasConfirmedQty());

    // No line has a supplier: both buttons refuse.
    for (int type : {1, 2}) {
        ExpectMsgDlg("所有的商品都无默认的供应商，不能生成进货订单!");
        EXPECT_EQ(f->MakeBills(type).size(), 1u);
        Modal.Verify();
    }

    // Suppliers through 修改供应商 and a double click on the supplier cell.
    auto pick = [this](int kind, const std::string& id, const std::string& name, bool answer = true) {
        Record(SelectBaseOpenerName, answer, [kind, id, name](const TOpenerArgs& args) {
            auto* r = static_cast<TSelectBaseRequest*>(args.Params);
            EXPECT_EQ(r->PickKind, kind);
            TCRecord rec;
            rec.ID = id;
            rec.FullName = name;
            r->Result = {rec};
        });
    };
    pick(4, Supplier, "供应商甲");
    for (int r : {a, b}) {
        g->Row = r;
        Click(f->btnSupplier);
        EXPECT_EQ(Cell(g, "uid", r), Supplier);
        EXPECT_EQ(Cell(g, "ufullname", r), "供应商甲");
    }
    pick(4, second, secondName);
    g->Grid()->Col = g->Columns->ColumnIndex("ufullname");   // scrolled into view
    const TRect cell = g->Grid()->CellRect(g->Columns->ColumnIndex("ufullname"), c);
    ASSERT_GT(cell.Right, cell.Left);
    karst::uitest::DoubleClick(g->Grid(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    EXPECT_EQ(Cell(g, "uid", c), second);
    EXPECT_EQ(Cell(g, "ufullname", c), secondName);
    ASSERT_TRUE(TypeIntoCell(g->Grid(), confirm, c, "5"));
    EXPECT_TRUE(f->CollectUids());
    EXPECT_EQ(f->UidList, (std::vector<std::string>{Supplier, second}));

    // Cancelling the warehouse picker makes no bill.
    const double before = Real("select count(*) from d_Order where BilType = 1");
    pick(5, "", "", false);
    ExpectMsgDlg("表格中有2家供应商，系统将尝试生成2张进货订单");
    EXPECT_EQ(f->MakeBills(1).size(), 1u);
    Modal.Verify();
    EXPECT_EQ(Real("select count(*) from d_Order where BilType = 1"), before);

    std::vector<std::string> asked;
    f->AskPrice = [&asked](const TAdviseLine& l, double& price) {
        asked.push_back(l.Gid);
        price = 12.5;
        return true;
    };
    pick(5, MainStock, "总仓");
    ExpectMsgDlg("表格中有2家供应商，系统将尝试生成2张进货订单");
    std::string counterBefore, counterAfter;
    ASSERT_TRUE(GetBillCounter(1, LoginDateText, counterBefore));
    const auto told = f->MakeBills(1);
    EXPECT_EQ(told.size(), 1u) << (told.size() > 1 ? told[1] : std::string());
    EXPECT_EQ(f->StockId, MainStock);
    EXPECT_EQ(asked, std::vector<std::string>{Cell(g, "id", b)});
    EXPECT_EQ(Real("select count(*) from d_Order where BilType = 1") - before, 2);
    // Each order made moves the order numbers on, as an order saved in its
    // window does: the number an order window proposes next is free.
    ASSERT_TRUE(GetBillCounter(1, LoginDateText, counterAfter));
    EXPECT_EQ(StrToIntDef(counterAfter, -1), StrToIntDef(counterBefore, -1) + 2);
    {
        TSClientDataSet type;
        ASSERT_TRUE(DmOpenSQL("select numberhead, FormatStr from d_Biltype where Biltype = 1", &type));
        TBills orders;
        orders.BilType = 1;
        orders.numberhead = type.FieldByName("numberhead")->AsString();
        orders.FormatStr = type.FieldByName("FormatStr")->AsString();
        std::string proposed;
        FormatBillNumber(orders, proposed, LoginDate);
        EXPECT_EQ(Real("select count(*) from d_Order where BilType = 1 and Number = '" + proposed + "'"), 0) << proposed;
    }
    struct Want {
        std::string uid, gid;
        double num, price;
    };
    for (const Want& w : {Want{Supplier, Cell(g, "id", a), 4, 10}, Want{Supplier, Cell(g, "id", b), 2, 12.5},
                          Want{second, Cell(g, "id", c), 5, 7}})
        EXPECT_EQ(Real("select count(*) from d_OrderDetail d join d_Order h on h.BilId = d.BilId where h.Uid = '" +
                       w.uid + "' and d.Gid = '" + w.gid + "' and d.Num = " + std::to_string(w.num) +
                       " and d.price = " + std::to_string(w.price) + " and d.Amount = " + std::to_string(w.num * w.price)),
                  1)
            << w.gid;
    // The grid keeps what was typed.
    EXPECT_EQ(Cell(g, "confirmNum", a), "4");
    EXPECT_EQ(Cell(g, "uid", c), second);

    // Nothing confirmed: refused, nothing written.
    for (int r : {a, b, c})
        ASSERT_TRUE(TypeIntoCell(g->Grid(), confirm, r, "0"));
    EXPECT_FALSE(f->HasConfirmedQty());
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
    // Without movements the period still closes: zero totals, the opening
    // as the balance.
    const auto none = ArapDetailLines(true, 3, 0, 0, {});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].Kind, 1);
    EXPECT_EQ(none[1].Kind, 2);
    for (const TArapLine& l : none) {
        EXPECT_DOUBLE_EQ(l.Row.Debit, 0);
        EXPECT_DOUBLE_EQ(l.Row.Credit, 0);
        EXPECT_DOUBLE_EQ(l.Balance, 3);
    }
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

    EXPECT_EQ(f->Title, "超期应收款查询");
    EXPECT_EQ(f->GrdMain->Columns->GetGridColumn(f->GrdMain->Columns->ColumnIndex("dFullName"))->Title, "部  门");
    EXPECT_TRUE(f->GrdMain->Columns->GetGridColumn(f->GrdMain->Columns->ColumnIndex("dFullName"))->Visible);
    EXPECT_EQ(Cell(f->GrdMain, "dFullName", row),
              Scalar("select coalesce(d.FullName, '') from d_Bilndx b left join d_Department d on d.Id = b.Did"
                     " where b.BilId = " + sale)
                  .toString());
    // A double click opens the bill of a bill line, in either mode, and
    // nothing on a customer line.
    std::vector<int> opened;
    ReplaceOpener("OpenBilBuySale", [&opened](const TOpenerArgs& a) {
        opened.push_back(a.BilId);
        return true;
    });
    SelectRow(f->GrdMain, "BilID", sale);
    f->GrdMain->OnDblClick(f->GrdMain);
    EXPECT_EQ(opened, std::vector<int>{std::stoi(sale)});

    // 按客户分组: one line per customer, the bill buttons off.
    Click(f->cbGroup);
    EXPECT_EQ(f->Mode, 1);
    EXPECT_FALSE(f->btnCancelAlarm->Enabled);
    EXPECT_FALSE(f->btnOpenBill->Enabled);
    EXPECT_FALSE(f->CancelAlarm());
    EXPECT_LT(RowOf(f->GrdMain, "BilID", sale), 0);
    f->GrdMain->Row = 1;
    f->GrdMain->OnDblClick(f->GrdMain);
    EXPECT_EQ(opened.size(), 1u);
    Click(f->cbGroup);
    EXPECT_EQ(f->Mode, 0);
    EXPECT_TRUE(f->btnCancelAlarm->Enabled);
    EXPECT_TRUE(f->btnOpenBill->Enabled);
    ASSERT_GT(RowOf(f->GrdMain, "BilID", sale), 0);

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
    // 部分列表 needs a class row; the class's list holds its members.
    f->GrdMain->Row = RowOf(f->GrdMain, "ID", Client);
    Choose(0);
    ExpectMsg("只能对一类进行部分列表");
    EXPECT_FALSE(f->ListClick());
    f->GoUp();
    EXPECT_EQ(f->ParentId, "00000");
    EXPECT_EQ(RowOf(f->GrdMain, "ID", cls), f->GrdMain->Row);
    Choose(0);
    ASSERT_TRUE(f->ListClick());
    auto* list = dynamic_cast<TfrmApapBOOKList*>(f->LastList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Title, "应收账款查询列表  ");
    double listed = 0;
    for (int r = 1; r <= list->RowCountOfData(); ++r) {
        EXPECT_EQ(Cell(list->GrdMain, "ID", r).substr(0, 5), cls);
        listed += Number(list->GrdMain, "QM", r);
    }
    EXPECT_NEAR(listed, classQm, 0.005);
    Choose(1);
    ASSERT_TRUE(f->ListClick());
    list = dynamic_cast<TfrmApapBOOKList*>(f->LastList);
    const int unitRow = RowOf(list->GrdMain, "ID", Client);
    ASSERT_GT(unitRow, 0);
    EXPECT_NEAR(Number(list->GrdMain, "QM", unitRow),
                Real("select YSamount from d_Utype where Id = '" + std::string(Client) + "'"), 0.005);
    f->Close();
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// Invoices through the dialog: a negative amount keeps the dialog open with
// its message, the accepted one is saved with its issuer; a double click
// edits only with the right of 修改; the bill types chosen filter the rows.
TEST_F(TradeWindows, InvoiceDialogRefusesANegativeAmountAndTheRowsFollowTheBillTypes)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* inv = new TfrmInvoiceManage(Application);
    inv->Rows = false;
    March(inv, Date("03-01"), Date("03-31"));
    struct Count {
        const char* types;
        const char* where;
    };
    const Count counts[] = {{"2,3,12,13", "BilType in (2, 3, 12, 13)"}, {"12", "BilType = 12"},
                            {"", "BilType in (2, 3, 12, 13)"}, {"2, 13", "BilType in (2, 13)"}};
    for (const Count& c : counts) {
        inv->BillTypes = c.types;
        inv->Refresh();
        EXPECT_EQ(inv->RowCountOfData(), Real(std::string("select count(*) from d_Bilndx where Draft = 2 and Date >= '") +
                                              Date("03-01") + "' and Date <= '" + Date("03-31") + "' and " + c.where +
                                              " and Red <> 'T' and RedOld <> 'T'"))
            << c.types;
    }
    // The window's own condition box offers the four types: leaving only
    // 销售单 checked lists the sales alone.
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        ASSERT_NE(box.BillTypeGroup, nullptr);
        Click(box.tbtAdvance);
        std::vector<std::string> offered;
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* x = dynamic_cast<TSCheckBox*>(f.Components(i)); x && x->Parent == box.BillTypeGroup) {
                offered.push_back(std::string(x->DataValue));
                x->Checked = std::string(x->DataValue) == "12";
            }
        EXPECT_EQ(offered, (std::vector<std::string>{"2", "3", "12", "13"}));
        Click(box.btnOk);
    });
    ASSERT_TRUE(ShowConditionBox(inv->Title, *inv->Params));
    inv->ReadConditions();
    EXPECT_EQ(inv->BillTypes, "12");
    inv->BeginDate = Date("03-01");
    inv->EndDate = Date("03-31");
    inv->Refresh();
    EXPECT_EQ(inv->RowCountOfData(), Real(std::string("select count(*) from d_Bilndx where Draft = 2 and Date >= '") +
                                          Date("03-01") + "' and Date <= '" + Date("03-31") +
                                          "' and BilType = 12 and Red <> 'T' and RedOld <> 'T'"));
    EXPECT_EQ(InvoiceBillTypeFilter("2,3"), "BilType=2 or  BilType=3");
    EXPECT_EQ(InvoiceBillTypeFilter(""), "");
    EXPECT_EQ(InvoiceBillTypeFilter("2;drop"), "");

    inv->BillTypes = "12";
    inv->Refresh();
    ASSERT_GT(inv->RowCountOfData(), 0);
    inv->GrdMain->Row = 1;
    const std::string bil = Cell(inv->GrdMain, "BILID", 1);
    const double taxAmount = Number(inv->GrdMain, "TaxAmount", 1);
    // Each row names the bill's trading unit; by line, the line's goods too.
    EXPECT_EQ(Cell(inv->GrdMain, "bFullname", 1),
              Scalar("select u.FullName from d_Bilndx b join d_Utype u on u.Id = b.Uid where b.BilId = " + bil).toString());
    inv->Rows = true;
    inv->Refresh();
    ASSERT_GT(inv->RowCountOfData(), 0);
    for (int r = 1; r <= inv->RowCountOfData(); ++r) {
        const std::string line = Cell(inv->GrdMain, "BilCode", r);
        EXPECT_EQ(Cell(inv->GrdMain, "pFullName", r),
                  Scalar("select g.FullName from d_BilDetail l join d_Goods g on g.Id = l.Gid where l.Rec = " + line)
                      .toString());
        EXPECT_EQ(Cell(inv->GrdMain, "bFullname", r),
                  Scalar("select u.FullName from d_BilDetail l join d_Utype u on u.Id = l.Uid where l.Rec = " + line)
                      .toString());
    }
    inv->Rows = false;
    inv->Refresh();
    // Without an invoice, what is left to invoice is the whole amount.
    EXPECT_NEAR(Number(inv->GrdMain, "Noinvocetotal", 1), taxAmount, 0.005);
    const std::string issuer = Scalar("select Id from d_Employee where SonNum = 0 order by Id limit 1").toString();
    Modal.ExpectForm("TfrmInvoiceModi", [issuer](TForm& f) {
        auto& d = dynamic_cast<TfrmInvoiceModi&>(f);
        EXPECT_TRUE(d.edtNumber->ReadOnly);
        d.edtInvoiceAmount->Text = "-5";
        Click(d.btnOk);   // refused: the dialog stays
        d.edtInvoiceAmount->Text = "100";
        d.edtInvoiceDate->Text = "2026-03-31";
        d.edtInvoiceNumber->Text = "FP-1";
        d.IssuerId = issuer;
        Click(d.btnOk);
    });
    ExpectMsgDlg(InvoiceNegativeMessage);
    EXPECT_TRUE(inv->ModifyClick());
    EXPECT_EQ(Modal.Pending(), 0);
    EXPECT_EQ(Real("select count(*) from d_Invoice where BilId = " + bil + " and Amount = 100 and InvNumber = 'FP-1'"
                   " and Eid = '" + issuer + "'"),
              1);
    const int row = RowOf(inv->GrdMain, "BILID", bil);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(inv->GrdMain, "Noinvocetotal", row), taxAmount - 100, 0.005);

    inv->ModuleCaption = "发票管理";
    inv->RightString = std::string(101, '1');
    inv->RightString[1] = '0';
    inv->GrdMain->Row = row;
    EXPECT_FALSE(inv->GridDblClick());   // no dialog without the right
    EXPECT_EQ(Modal.Pending(), 0);
    inv->Close();
}

// The operator counts, presses 保存 (told, and the open list shows the
// count at once) and 生成草稿: the overage and the loss draft carry numbers
// of the bill-number builder (told with their numbers) and the stock count
// summary, so that they can be posted from the drafts.
TEST_F(TradeWindows, CountDraftsAreNumberedAndSavingTellsAndRefreshesTheList)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* list = OpenCheckCountList();
    auto listed = [list] {
        int n = 0;
        for (int r = 1; r < list->GrdMain->RowCount; ++r)
            n += !Cell(list->GrdMain, "Mid", r).empty();
        return n;
    };
    const int countsBefore = listed();
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-31"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods(std::string(Ram).substr(0, 5)));
    TVibGrid* g = f->GrdMain;
    const int ramRow = RowOf(g, "GID", Ram);
    ASSERT_GT(ramRow, 0);
    int lossRow = 0;
    for (int r = 1; r < g->RowCount && !lossRow; ++r)
        if (r != ramRow && Number(g, "Num", r) >= 1)
            lossRow = r;
    ASSERT_GT(lossRow, 0);
    const int cnum = g->Columns->ColumnIndex("CNum");
    ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), cnum, ramRow, FloatToStr(Number(g, "Num", ramRow) + 2)));
    ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), cnum, lossRow, FloatToStr(Number(g, "Num", lossRow) - 1)));

    ExpectMsgDlg(CountSavedMessage);
    Click(f->Find<TKarstTButton>("btnSave"));
    Modal.Verify();
    EXPECT_EQ(listed(), countsBefore + 1);   // listed without 刷新
    // Its maker and modifier, the administrator, are named.
    {
        const int row = RowOf(list->GrdMain, "Mid", std::to_string(f->Mid));
        ASSERT_GT(row, 0);
        EXPECT_EQ(Cell(list->GrdMain, "EName", row), "系统管理员");
        EXPECT_EQ(Cell(list->GrdMain, "MName", row), "系统管理员");
    }

    const long long firstNew = Scalar("select coalesce(max(BilId), 0) from d_Bilndx").toInt64() + 1;
    std::vector<std::string> told;
    for (int i = 0; i < 2; ++i)
        Modal.ExpectForm("TfrmMessageBox", [&told](TForm& m) {
            told.push_back(m.Find<TLabel>("Message")->Caption);
            karst::uitest::PressKey(&m, VK_RETURN);
        });
    Click(f->Find<TKarstTButton>("btnDraft"));
    Modal.Verify();
    const auto drafts = Query("select BilType, Number, Summary from d_Bilndx where Draft = 3 and BilId >= " +
                              std::to_string(firstNew) + " order by BilId");
    ASSERT_EQ(drafts.rowCount(), 2u);
    ASSERT_EQ(told.size(), 2u);
    const char* summaries[] = {" 库存盘点：报溢", " 库存盘点：报损"};
    for (std::size_t i = 0; i < 2; ++i) {
        const int type = static_cast<int>(drafts.value(i, "BilType").toInt64());
        EXPECT_EQ(type, i == 0 ? 27 : 28);
        const std::string number = drafts.value(i, "Number").toString();
        const std::string head =
            Trim(Scalar("select numberhead from d_Biltype where Biltype = " + std::to_string(type)).toString());
        EXPECT_FALSE(number.empty());
        EXPECT_EQ(number.rfind(head, 0), 0u) << number;
        EXPECT_EQ(drafts.value(i, "Summary").toString(), summaries[i]);
        EXPECT_EQ(told[i], "［盘盈盘亏］【" + number + "】保存成功");
    }
    EXPECT_NE(drafts.value(0, "Number").toString(), drafts.value(1, "Number").toString());
    f->Modified = false;
    f->Close();
    list->Close();
    karst::uitest::ProcessEvents();
}

// A changed count asks before its window closes: 取消 keeps nothing, OK
// saves it; either way the count is free afterwards.
TEST_F(TradeWindows, AChangedCountAsksToBeSavedWhenItsWindowCloses)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    for (const char* answer : {"Cancel", "OK"}) {
        auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-26"));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->AddGoods(Ram));
        EXPECT_TRUE(f->Modified);
        // Only the counted quantity is typed; a typed count gives the
        // differences in both units and at the cost price.
        const int cnum = f->GrdMain->Columns->ColumnIndex("CNum");
        EXPECT_TRUE(f->GrdMain->Grid()->GetEditCol(cnum));
        EXPECT_FALSE(f->GrdMain->Grid()->GetEditCol(f->GrdMain->Columns->ColumnIndex("Num")));
        const auto& line = f->Lines.at(0);
        f->GrdMain->SetCellByName("CNum", 1, "7");
        f->CellEdited(cnum, 1);
        EXPECT_DOUBLE_EQ(line.CNum, 7);
        EXPECT_NEAR(Number(f->GrdMain, "YKNum", 1), 7 - line.Num, 1e-9);
        EXPECT_NEAR(Number(f->GrdMain, "YKAmount", 1), (7 - line.Num) * line.Price, 0.005);
        EXPECT_EQ(Cell(f->GrdMain, "YKFNum", 1), karst::books::AuxQtyText(line.Unit1, line.Unit2, line.UnitRate, 7 - line.Num));
        // A line deleted from the grid's menu leaves the count.
        ASSERT_TRUE(f->AddGoods(std::string(Ram).substr(0, 5)));   // the class of the goods
        const std::size_t before = f->Lines.size();
        ASSERT_GT(before, 1u);
        f->DeleteLine(2);
        EXPECT_EQ(f->Lines.size(), before - 1);
        EXPECT_EQ(f->Lines.at(0).Gid, Ram);
        EXPECT_EQ(f->GrdMain->RowCount, static_cast<int>(before));
        ExpectMsgDlg(CountSaveQuestion, answer);
        f->Close();
        karst::uitest::ProcessEvents();
        EXPECT_EQ(Modal.Pending(), 0);
    }
    EXPECT_EQ(Real("select count(*) from d_CheckCount"), 1);
    EXPECT_EQ(Real("select count(*) from d_CheckCount where Tag = 0"), 1);
    EXPECT_EQ(Real("select count(*) from d_checkCountDetail d join d_CheckCount c on c.Mid = d.Mid where d.Gid = '" +
                   std::string(Ram) + "'"),
              1);

    // A count that agrees with the books makes no draft.
    auto* even = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-26"));
    ASSERT_TRUE(even->AddGoods(Ram));
    EXPECT_EQ(even->MakeDrafts(), std::vector<std::string>{"没有盈亏数量，不能生成草稿！"});
    even->Modified = false;
    even->Close();

    // 新增 in the list asks the warehouse and the date.
    auto* list = OpenCheckCountList();
    EXPECT_EQ(list->Params->GetParamCaption(CountDateTerm), "盘点时间");
    list->Params->SetParamValue(CountStockTerm, MainStock);
    list->Params->SetParamText(CountStockTerm, "总仓");
    Conditions();
    auto* fresh = list->AddClick();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Sid, MainStock);
    EXPECT_EQ(fresh->Mid, 0);
    fresh->Close();
    Conditions(false);
    EXPECT_EQ(list->AddClick(), nullptr);
    list->Close();
}

// The count grid sorted by a column (a double click on its title) keeps each
// typed count with the goods of its row: the count, its difference and the
// drafts follow the goods shown, not the line that held the row before.
TEST_F(TradeWindows, ACountTypedIntoASortedGridStaysWithItsGoods)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-26"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods());
    TVibGrid* g = f->GrdMain;
    ASSERT_GT(f->Lines.size(), 2u);
    const std::string firstBefore = Cell(g, "GID", 1);
    g->Sort(g->Columns->ColumnIndex("PersonCode"), 1, 1);   // descending
    const std::string shown = Cell(g, "GID", 1);
    ASSERT_NE(shown, firstBefore);
    const double book = Number(g, "Num", 1);
    ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), g->Columns->ColumnIndex("CNum"), 1, FloatToStr(book + 3)));
    EXPECT_EQ(Cell(g, "GID", 1), shown);
    EXPECT_NEAR(Number(g, "CNum", 1), book + 3, 1e-9);
    EXPECT_NEAR(Number(g, "YKNum", 1), 3, 1e-9);
    for (const auto& l : f->Lines) {
        SCOPED_TRACE(l.Gid);
        EXPECT_NEAR(l.CNum - l.Num, l.Gid == shown ? 3 : 0, 1e-9);
        const int row = RowOf(g, "GID", l.Gid);
        ASSERT_GT(row, 0);
        EXPECT_NEAR(Number(g, "CNum", row), l.CNum, 1e-9);
    }
    // The grid's menu 删除 on the sorted grid takes the goods of its row.
    const int last = g->RowCount - 1;
    const std::string gone = Cell(g, "GID", last);
    f->DeleteLine(last);
    EXPECT_EQ(RowOf(g, "GID", gone), -1);
    for (const auto& l : f->Lines)
        EXPECT_NE(l.Gid, gone);
    f->Modified = false;
    f->Close();
    karst::uitest::ProcessEvents();
}

// A count on the last day turned into its drafts and posted from the bill
// windows makes the book stock the counted stock: every counted goods holds
// its counted quantity, the stock of every goods and warehouse is the sum of
// its movements, the loss of an average-cost goods takes the average
// (55,500 for 18 desktops: 2 cost 6,166.67) and the overage of a FIFO goods
// comes in at the price of its oldest layer (the 30 left of the opening 60
// at 260: 4 come in at 1,040).
TEST_F(TradeWindows, PostedCountDraftsMakeTheBooksTheCountedStock)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string desktop = "0000100001";   // average cost
    const std::string at = " and Sid = '" + std::string(MainStock) + "'";
    auto stockOf = [&](const std::string& gid, const char* what) {
        return Real(std::string("select coalesce(sum(") + what + "), 0) from d_StockMove where Gid = '" + gid + "'" + at);
    };
    const double desktopQty = stockOf(desktop, "Num"), desktopValue = stockOf(desktop, "Amount");
    ASSERT_NEAR(desktopQty, 18, 1e-9);
    ASSERT_NEAR(desktopValue, 55500, 0.005);
    const double ramValue = stockOf(Ram, "Amount");

    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-31"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods());
    TVibGrid* g = f->GrdMain;
    const int cnum = g->Columns->ColumnIndex("CNum");
    const int ramRow = RowOf(g, "GID", Ram), desktopRow = RowOf(g, "GID", desktop);
    ASSERT_GT(ramRow, 0);
    ASSERT_GT(desktopRow, 0);
    ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), cnum, ramRow, FloatToStr(Number(g, "Num", ramRow) + 4)));
    ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), cnum, desktopRow, "16"));
    const std::vector<karst::books::TCountLine> counted = f->Lines;

    const long long firstNew = Scalar("select coalesce(max(BilId), 0) from d_Bilndx").toInt64() + 1;
    ASSERT_EQ(f->MakeDrafts().size(), 2u);
    const auto drafts =
        Query("select BilId, BilType from d_Bilndx where Draft = 3 and BilId >= " + std::to_string(firstNew) + " order by BilId");
    ASSERT_EQ(drafts.rowCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const int type = static_cast<int>(drafts.value(i, "BilType").toInt64());
        SCOPED_TRACE(type);
        if (Modal.Pending() == 0)
            ExpectMsgDlg("是否要删除这张草稿？", "Yes");
        EXPECT_TRUE(AutoPostBilStock(type, static_cast<int>(drafts.value(i, "BilId").toInt64())));
        karst::uitest::ProcessEvents();
    }
    Modal.Verify();

    for (const auto& l : counted) {
        SCOPED_TRACE(l.Gid);
        EXPECT_NEAR(stockOf(l.Gid, "Num"), l.CNum, 1e-9);
    }
    EXPECT_NEAR(stockOf(desktop, "Amount"), 55500 - 6166.67, 0.005);
    EXPECT_NEAR(stockOf(Ram, "Amount"), ramValue + 4 * 260, 0.005);
    // The balances are the sums of the movements, per goods and warehouse.
    EXPECT_EQ(Real("select count(*) from (select Gid, Sid, sum(Num) n, sum(Amount) a from d_StockMove group by Gid, Sid) m"
                   " left join d_stockGoods s on s.Gid = m.Gid and s.SId = m.Sid"
                   " where abs(coalesce(s.Num, 0) - m.n) > 1e-9 or abs(coalesce(s.Amount, 0) - m.a) > 0.005"),
              0);
    EXPECT_EQ(Real("select count(*) from d_stockGoods s where not exists (select 1 from d_StockMove m where m.Gid = s.Gid"
                   " and m.Sid = s.SId) and (abs(s.Num) > 1e-9 or abs(s.Amount) > 0.005)"),
              0);
    f->Modified = false;
    f->Close();
    karst::uitest::ProcessEvents();
}

// A count's drafts can be posted whatever day the count is of: dated the
// count's day while it lies in the current period (March), else the login
// day. A count of the end of February or of early April made drafts of its
// own day that the posting refused (制单日期不在当前会计期间 /
// 日期没在当前会计期间内), so the keeper could not post them as made. Each
// count here finds 1 内存条 more and 1 desktop less than its book figure,
// and the posted drafts move the current stock by just that.
TEST_F(TradeWindows, CountDraftsOfAnyDayArePostable)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string desktop = "0000100001";
    auto stockOf = [&](const std::string& gid) {
        return Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '" + gid + "' and Sid = '" +
                    std::string(MainStock) + "'");
    };
    const struct {
        const char* day;
        const char* draftDay;
    } cases[] = {{"02-27", "03-31"}, {"04-02", "03-31"}, {"03-26", "03-26"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        const double ramBefore = stockOf(Ram), desktopBefore = stockOf(desktop);
        auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date(c.day));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->AddGoods(Ram));
        ASSERT_TRUE(f->AddGoods(desktop));
        ASSERT_EQ(f->Lines.size(), 2u);
        ASSERT_GE(f->Lines[1].Num, 1);
        f->SetCounted(Ram, f->Lines[0].Num + 1);
        f->SetCounted(desktop, f->Lines[1].Num - 1);
        const long long firstNew = Scalar("select coalesce(max(BilId), 0) from d_Bilndx").toInt64() + 1;
        ASSERT_EQ(f->MakeDrafts().size(), 2u);
        const auto drafts = Query("select BilId, BilType, Date from d_Bilndx where Draft = 3 and BilId >= " +
                                  std::to_string(firstNew) + " order by BilId");
        ASSERT_EQ(drafts.rowCount(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const int type = static_cast<int>(drafts.value(i, "BilType").toInt64());
            SCOPED_TRACE(type);
            EXPECT_EQ(drafts.value(i, "Date").toString(), Date(c.draftDay));
            if (Modal.Pending() == 0)
                ExpectMsgDlg("是否要删除这张草稿？", "Yes");
            EXPECT_TRUE(AutoPostBilStock(type, static_cast<int>(drafts.value(i, "BilId").toInt64())));
            karst::uitest::ProcessEvents();
        }
        Modal.Verify();
        EXPECT_NEAR(stockOf(Ram), ramBefore + 1, 1e-9);
        EXPECT_NEAR(stockOf(desktop), desktopBefore - 1, 1e-9);
        f->Modified = false;
        f->Close();
        karst::uitest::ProcessEvents();
    }
}

// A bill posted while a count is open, dated on or before the count's day,
// moves the book stock the count is measured against: the drafts take the
// difference from the book as it then stands, so that posted they bring the
// stock of the day to the count. 复印纸 (average cost) bought 100 at 100 into
// 总仓; each case counts 3 fewer than the book of 03-20 shows when the goods
// are taken into the count, then a bill comes in from elsewhere: a sale of 2
// of 03-19 leaves a loss of 1 (the drafts lost 3, and the day held 2 fewer
// than counted), a purchase of 5 of 03-18 a loss of 8, a sale of 3 of the day
// itself nothing, a sale of 2 of 03-21 the 3 as counted.
TEST_F(TradeWindows, ABillPostedDuringTheCountIsInTheDraftsItMakes)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string paper = "0000300002";
    ASSERT_EQ(Post(2, "03-05", MainStock, "", Supplier, {{paper, 100, 100}}), 0);
    auto onDay = [&](const std::string& day) {
        return Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '" + paper + "' and Sid = '" +
                    std::string(MainStock) + "' and Date <= '" + Date(day) + "'");
    };
    const struct {
        int type;
        const char* day;
        double num;
        int draftType;   // 0: no draft
        double draftNum;
    } cases[] = {{12, "03-19", 2, 28, 1}, {2, "03-18", 5, 28, 8}, {12, "03-20", 3, 0, 0}, {12, "03-21", 2, 28, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + std::to_string(c.type));
        const double book = onDay("03-20");
        auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-20"));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->AddGoods(paper));
        ASSERT_EQ(f->Lines.size(), 1u);
        ASSERT_NEAR(f->Lines[0].Num, book, 1e-9);
        const double counted = book - 3;
        f->SetCounted(paper, counted);
        ASSERT_EQ(Post(c.type, c.day, MainStock, "", c.type == 2 ? Supplier : Client, {{paper, c.num, 120}}), 0);

        const long long firstNew = Scalar("select coalesce(max(BilId), 0) from d_Bilndx").toInt64() + 1;
        const auto told = f->MakeDrafts();
        const auto drafts = Query("select b.BilId, b.BilType, d.Num from d_Bilndx b join d_BakDly d on d.Bilid = b.BilId"
                                  " where b.Draft = 3 and b.BilId >= " + std::to_string(firstNew) + " order by b.BilId");
        if (c.draftType == 0) {
            EXPECT_EQ(drafts.rowCount(), 0u);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], "没有盈亏数量，不能生成草稿！");
        } else {
            ASSERT_EQ(drafts.rowCount(), 1u);
            EXPECT_EQ(drafts.value(0, "BilType").toInt64(), c.draftType);
            EXPECT_NEAR(drafts.value(0, "Num").toDouble(), c.draftNum, 1e-9);
            ExpectMsgDlg("是否要删除这张草稿？", "Yes");
            EXPECT_TRUE(AutoPostBilStock(c.draftType, static_cast<int>(drafts.value(0, "BilId").toInt64())));
            karst::uitest::ProcessEvents();
            Modal.Verify();
        }
        // The grid shows the book the drafts were made from.
        const int row = RowOf(f->GrdMain, "GID", paper);
        ASSERT_GT(row, 0);
        EXPECT_NEAR(Number(f->GrdMain, "YKNum", row), c.draftType == 27 ? c.draftNum : -c.draftNum, 1e-9);
        EXPECT_NEAR(onDay("03-20"), counted, 1e-9);
        f->Modified = false;
        f->Close();
        karst::uitest::ProcessEvents();
    }
    // The stock record is the sum of the movements.
    EXPECT_NEAR(Real("select Num from d_stockGoods where Gid = '" + paper + "' and SId = '" + std::string(MainStock) + "'"),
                onDay("12-31"), 1e-9);
    EXPECT_NEAR(Real("select Amount from d_stockGoods where Gid = '" + paper + "' and SId = '" + std::string(MainStock) + "'"),
                Real("select coalesce(sum(Amount), 0) from d_StockMove where Gid = '" + paper + "' and Sid = '" +
                     std::string(MainStock) + "'"),
                0.005);
}

// A saved count opened again while its window is open (修改明细 twice) comes
// back as that window: a second window of the same count saved over the
// first one's counts, and closing either freed the count while the other
// still held it.
TEST_F(TradeWindows, ACountOpenedTwiceIsOneWindow)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-26"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods(Ram));
    ASSERT_TRUE(f->Save());
    const int mid = f->Mid;
    f->Close();
    karst::uitest::ProcessEvents();
    const std::string tag = "select Tag from d_CheckCount where Mid = " + std::to_string(mid);
    ASSERT_EQ(Real(tag), 0);

    auto* first = OpenCheckCountDetail(mid, MainStock, "总仓", Date("03-26"));
    ASSERT_NE(first, nullptr);
    first->SetCounted(Ram, 5);
    auto* second = OpenCheckCountDetail(mid, MainStock, "总仓", Date("03-26"));
    EXPECT_EQ(second, first);
    EXPECT_DOUBLE_EQ(first->Lines.at(0).CNum, 5);   // the typed count is still there
    int windows = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmCheckCountDetail*>(Screen->Forms(i)); w && w->Mid == mid)
            ++windows;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Real(tag), 1);
    first->Modified = false;
    first->Close();
    karst::uitest::ProcessEvents();
    EXPECT_EQ(Real(tag), 0);
}

// The drafts of a count name the keeper who counted as their employee
// (经手人), on the header and on the lines, so that posted they are found
// under him: the quarter's 报溢/报损 statistics asked for 王 (00003) found
// none of his count's bills, and the drafts showed no employee. Made by the
// administrator, who is no employee, they name none and still post.
TEST_F(TradeWindows, CountDraftsNameTheKeeperAsTheirEmployee)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string desktop = "0000100001";
    auto statistic = [&](int type, const std::string& eid) {
        auto ds = Proc("D_jxc_BilStatistic;1",
                       {"@isLie", "@BilType", "@szBId", "@szGID", "@szUID", "@szEID", "@szSID", "@szSId2", "@szDID",
                        "@szBeginDate", "@szEndDate"},
                       {Variant(1), Variant(type), Variant(""), Variant("00000"), Variant(""), Variant(eid), Variant(""),
                        Variant(""), Variant(""), Variant(Date("01-01")), Variant(Date("03-31"))});
        double n = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            n += ds->FieldByName("num")->AsFloat();
        return n;
    };
    const struct {
        const char* op;
        const char* eid;   // the drafts' employee
    } cases[] = {{"00003", "00003"}, {"00000", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        LoginAs(c.op);
        const double gainedBefore = statistic(27, "00003"), lostBefore = statistic(28, "00003");
        auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-31"));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->AddGoods(Ram));
        ASSERT_TRUE(f->AddGoods(desktop));
        f->SetCounted(Ram, f->Lines.at(0).Num + 2);
        f->SetCounted(desktop, f->Lines.at(1).Num - 1);
        const long long firstNew = Scalar("select coalesce(max(BilId), 0) from d_Bilndx").toInt64() + 1;
        ASSERT_EQ(f->MakeDrafts().size(), 2u);
        const auto drafts = Query("select BilId, BilType, Eid from d_Bilndx where Draft = 3 and BilId >= " +
                                  std::to_string(firstNew) + " order by BilId");
        ASSERT_EQ(drafts.rowCount(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const long long id = drafts.value(i, "BilId").toInt64();
            EXPECT_EQ(drafts.value(i, "Eid").toString(), c.eid);
            EXPECT_EQ(Real("select count(*) from d_BakDly where Bilid = " + std::to_string(id) + " and Gid <> '' and Eid <> '" +
                           c.eid + "'"),
                      0);
            if (Modal.Pending() == 0)
                ExpectMsgDlg("是否要删除这张草稿？", "Yes");
            EXPECT_TRUE(AutoPostBilStock(static_cast<int>(drafts.value(i, "BilType").toInt64()), static_cast<int>(id)));
            karst::uitest::ProcessEvents();
        }
        Modal.Verify();
        const bool keeper = std::string(c.eid) == "00003";
        EXPECT_NEAR(statistic(27, "00003") - gainedBefore, keeper ? 2 : 0, 1e-9);
        EXPECT_NEAR(statistic(28, "00003") - lostBefore, keeper ? 1 : 0, 1e-9);
        f->Modified = false;
        f->Close();
        karst::uitest::ProcessEvents();
    }
}

// A count renamed in the list while its window is open keeps the new name
// and memo when the window saves the counted figures again: the save put
// back the name the window was opened with.
TEST_F(TradeWindows, ACountRenamedWhileOpenKeepsItsNewNameWhenSaved)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-31"));
    ASSERT_NE(f, nullptr);
    f->FullName = "一季度盘点";
    ASSERT_TRUE(f->AddGoods(Ram));
    ASSERT_TRUE(f->Save());
    const std::string row = "select FullName || '|' || Memo from d_CheckCount where Mid = " + std::to_string(f->Mid);
    EXPECT_EQ(Scalar(row).toString(), "一季度盘点|");

    auto* list = OpenCheckCountList();
    SelectRow(list->GrdMain, "FullName", "一季度盘点");
    Modal.ExpectForm("TfrmModifyCheckCount", [](TForm& dlg) {
        auto& m = dynamic_cast<TfrmModifyCheckCount&>(dlg);
        m.edtFullName->Text = "总仓一季度盘点";
        m.edtMemo->Text = "复盘";
        Click(m.btnOk);
    });
    EXPECT_EQ(list->RenameClick(), 0);
    list->Close();

    f->SetCounted(Ram, f->Lines.at(0).Num + 1);
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(Scalar(row).toString(), "总仓一季度盘点|复盘");
    f->Close();
    karst::uitest::ProcessEvents();
}

// The keeper keys the counts line after line, each figure ended with
// Enter: the cursor walks down the 盘点数量 column, so each figure lands on
// its own goods. Enter left the cursor where it was, and the next figures
// were written over the first line's count (云杉商用台式机 20, then 6, then 9:
// a loss of 9 machines where one more had been found). On the last line
// Enter stays there and adds no empty line.
TEST_F(TradeWindows, CountsKeyedWithEnterGoDownTheLines)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-31"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods());
    ASSERT_GE(f->Lines.size(), 3u);
    TVibGrid* g = f->GrdMain;
    TStringKarstGrid* grid = g->Grid();
    const int cnum = g->Columns->ColumnIndex("CNum");
    // Each figure goes where the keyboard is: the editor Enter opened, or
    // the grid, which opens one with the first key.
    auto key = [&](const std::string& figure) {
        TControl* at = grid->InplaceEditor() && grid->InplaceEditor()->isVisible()
                           ? static_cast<TControl*>(grid->InplaceEditor())
                           : static_cast<TControl*>(grid);
        karst::uitest::TypeText(at, figure);
        karst::uitest::ProcessEvents();
        karst::uitest::PressKey(grid->InplaceEditor(), VK_RETURN);
        karst::uitest::ProcessEvents();
    };
    ASSERT_TRUE(karst::testing::TypeIntoCell(grid, cnum, 1, "20"));
    key("6");
    key("9");
    const double counted[] = {20, 6, 9};
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const auto* line = f->LineOfRow(row);
        ASSERT_NE(line, nullptr);
        EXPECT_DOUBLE_EQ(line->CNum, counted[row - 1]);
        EXPECT_NEAR(Number(g, "YKNum", row), counted[row - 1] - line->Num, 1e-9);
    }
    EXPECT_EQ(grid->GetRow(), 4);
    EXPECT_EQ(grid->GetCol(), cnum);

    // The last line: its figure is taken and no line is added after it.
    const int last = static_cast<int>(f->Lines.size());
    ASSERT_TRUE(karst::testing::TypeIntoCell(grid, cnum, last, "3"));
    EXPECT_DOUBLE_EQ(f->LineOfRow(last)->CNum, 3);
    EXPECT_EQ(g->RowCount, last + 1);
    EXPECT_EQ(grid->GetRow(), last);
    // Saved, the count closes without a question: the editor left open on
    // a line whose figure was not typed over changes nothing.
    ASSERT_TRUE(f->Save());
    ASSERT_TRUE(karst::testing::TypeIntoCell(grid, cnum, 1, "20"));
    EXPECT_FALSE(f->Modified);
    const std::string second = "select CNum from d_checkCountDetail where Mid = " + std::to_string(f->Mid) +
                               " and Gid = '" + f->Lines.at(1).Gid + "'";
    f->Close();
    karst::uitest::ProcessEvents();
    EXPECT_EQ(Real(second), 6);
}

// A counted quantity typed as it is often written, with a thousands
// separator or a stray letter, is keyed as the number it means: the grid
// read 1,200 as 1 and showed a loss of the whole stock at once. The saved
// count carries the typed figure.
TEST_F(TradeWindows, ACountTypedWithSeparatorsIsKeyedWhole)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* f = OpenCheckCountDetail(0, MainStock, "总仓", Date("03-26"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AddGoods(Ram));
    TVibGrid* g = f->GrdMain;
    const int cnum = g->Columns->ColumnIndex("CNum");
    const auto& line = f->Lines.at(0);
    const struct {
        const char* typed;
        double counted;
    } cases[] = {{"1,200", 1200}, {"1 234.25", 1234.25}, {"3x", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(karst::testing::TypeIntoCell(g->Grid(), cnum, 1, c.typed));
        EXPECT_DOUBLE_EQ(line.CNum, c.counted);
        EXPECT_NEAR(Number(g, "CNum", 1), c.counted, 1e-9);
        EXPECT_NEAR(Number(g, "YKNum", 1), c.counted - line.Num, 1e-9);
        EXPECT_NEAR(Number(g, "YKAmount", 1), (c.counted - line.Num) * line.Price, 0.005);
    }
    ASSERT_TRUE(f->Save());
    EXPECT_NEAR(Real("select CNum from d_checkCountDetail where Mid = " + std::to_string(f->Mid) + " and Gid = '" +
                     std::string(Ram) + "'"),
                3, 1e-9);
    f->Close();
    karst::uitest::ProcessEvents();
}

// The order windows after a half-received purchase order: the summary's
// tree, its list and detail, and the grouped detail book all give the
// groups the test sums from the order lines.
TEST_F(TradeWindows, OrderWindowsShowTheGroupsOfTheOrderLines)
{
    const std::string day = Date("03-10");
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid, Eid) values"
                        " (9301, 1, '" + day + "', 'PO-W', '" + Supplier + "', '00000')");
    ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, date, Gid, Sid, Num, toNum, price, DiscountPrice,"
                        " discountAmount, TaxPrice, TaxAmount) values"
                        " (9301, 1, '" + day + "', '" + std::string(Ram) + "', '" + MainStock + "', 10, 4, 260, 260, 2600, 300, 3000),"
                        " (9301, 1, '" + day + "', '" + Ram + "', '" + MainStock + "', 6, 0, 100, 100, 600, 100, 600)");
    const double ordered = Real("select sum(Num) from d_OrderDetail where BilId = 9301");
    const double received = Real("select sum(toNum) from d_OrderDetail where BilId = 9301");
    const double receivedAmount = Real("select sum(round(toNum * DiscountPrice, 2)) from d_OrderDetail where BilId = 9301");
    const double amount = Real("select sum(discountAmount) from d_OrderDetail where BilId = 9301");

    auto* book = new TfrmOrderGatherBook(Application, 'g');
    EXPECT_EQ(book->Title, "商品进货订单汇总表");
    March(book, Date("03-01"), Date("03-31"));
    const std::string cls = std::string(Ram).substr(0, 5);
    int row = RowOf(book->GrdMain, "ID", cls);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Num", row), ordered, 1e-9);
    EXPECT_NEAR(Number(book->GrdMain, "Num1", row), received, 1e-9);
    EXPECT_NEAR(Number(book->GrdMain, "Num2", row), ordered - received, 1e-9);
    EXPECT_NEAR(Number(book->GrdMain, "Amount2", row), amount - receivedAmount, 0.005);
    EXPECT_FALSE(book->btnReturn->Enabled);
    book->GrdMain->Row = row;
    book->GridDblClick();
    EXPECT_EQ(book->CurrentClassId, cls);
    EXPECT_TRUE(book->btnReturn->Enabled);
    row = RowOf(book->GrdMain, "ID", Ram);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Num1", row), received, 1e-9);
    // The price is the amount over the quantity.
    EXPECT_NEAR(Number(book->GrdMain, "Price", row), amount / ordered, 0.01);

    // 部分列表 on a goods row is refused; 全部列表 lists every goods.
    book->GrdMain->Row = row;
    Choose(0);
    ExpectMsg("只能对一类进行部分列表");
    EXPECT_FALSE(book->ListClick());
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    auto* list = dynamic_cast<TfrmOrderGatherBooklist*>(book->LastList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Title, "商品进货订单汇总表列表  ");
    const int listRow = RowOf(list->GrdMain, "ID", Ram);
    ASSERT_GT(listRow, 0);
    EXPECT_NEAR(Number(list->GrdMain, "Num2", listRow), ordered - received, 1e-9);

    // 明细账 of the goods: its lines, the goods as their condition.
    book->GrdMain->Row = row;
    ASSERT_TRUE(book->DetailClick());
    auto* detail = dynamic_cast<TfrmOrderGatherDetail*>(book->LastDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Params->GetParamValue(karst::books::TermGoods), Ram);
    double lines = 0, linesReceived = 0;
    for (int r = 1; r <= detail->RowCountOfData(); ++r) {
        lines += Number(detail->GrdMain, "Num", r);
        linesReceived += Number(detail->GrdMain, "Num1", r);
    }
    EXPECT_NEAR(lines, ordered, 1e-9);
    EXPECT_NEAR(linesReceived, received, 1e-9);
    book->GoUp();
    EXPECT_EQ(book->CurrentClassId, "00000");
    EXPECT_EQ(RowOf(book->GrdMain, "ID", cls), book->GrdMain->Row);

    // The grouped detail book: a heading, the lines, 小计 and 合计, by goods
    // and by supplier alike.
    for (char kind : {'g', 'u', 'e'}) {
        auto* grouped = new TfrmOrderDetailBook(Application, kind);
        March(grouped, Date("03-01"), Date("03-31"));
        int subtotals = 0;
        double total = -1, sub = 0;
        for (int r = 1; r < grouped->GrdMain->RowCount; ++r) {
            const std::string label = Cell(grouped->GrdMain, "Date", r);
            if (label == "小计") {
                ++subtotals;
                sub += Number(grouped->GrdMain, "Num1", r);
            } else if (label == "合计") {
                total = Number(grouped->GrdMain, "Num", r);
            }
        }
        EXPECT_EQ(subtotals, 1) << kind;
        EXPECT_NEAR(sub, received, 1e-9) << kind;
        EXPECT_NEAR(total, ordered, 1e-9) << kind;
        // A double click on a header sorts nothing: the heading, 小计 and
        // 合计 keep their places.
        const std::vector<const char*> columns = {"Date", "Num", "Num1"};
        const auto before = RowTexts(grouped->GrdMain, columns);
        for (const char* header : {"Num", "Date"}) {
            ASSERT_TRUE(DoubleClickHeader(grouped->GrdMain, header)) << header;
            EXPECT_EQ(RowTexts(grouped->GrdMain, columns), before) << kind << " " << header;
        }
        grouped->Close();
    }
}

} // namespace
} // namespace bookstest

namespace bookstest {
namespace {

// The list of the partner book and the detail opened from it print only
// when the book itself may: an operator without the print right of
// 应收账款查询 sees no 打印 in the book, and none in its list or in the
// detail the list opens.
TEST_F(TradeWindows, PartnerListAndItsDetailPrintOnlyWithTheBooksPrintRight)
{
    OpenWithoutPrintRight("应收账款查询");
    auto* book = Child<TfrmApapBOOK>();
    ASSERT_NE(book, nullptr);
    ASSERT_FALSE(book->CanPrint);
    ASSERT_FALSE(book->btnPrint->Visible);
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    auto* list = dynamic_cast<TfrmApapBOOKList*>(book->LastList);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->CanPrint);
    EXPECT_FALSE(list->btnPrint->Visible);
    SelectRow(list->GrdMain, "ID", Client);
    ASSERT_TRUE(list->DetailClick());
    auto* detail = Child<TfrmArapDetail>();
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->CanPrint);
    EXPECT_FALSE(detail->btnPrint->Visible);
}

// The same for a sales summary: its list and the detail opened from the
// list print only when the book may.
TEST_F(TradeWindows, SummaryListAndItsDetailPrintOnlyWithTheBooksPrintRight)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    OpenWithoutPrintRight("商品销售汇总表");
    auto* book = Child<TfrmsaleGatherBook>();
    ASSERT_NE(book, nullptr);
    ASSERT_FALSE(book->CanPrint);
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    auto* list = dynamic_cast<TfrmGatherBookListBase*>(book->LastList);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->CanPrint);
    EXPECT_FALSE(list->btnPrint->Visible);
    list->GrdMain->Row = 1;
    list->DetailClick();
    auto* detail = dynamic_cast<TfrmGatherDetailBase*>(list->LastDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->CanPrint);
    EXPECT_FALSE(detail->btnPrint->Visible);
}

// The lists of the order summary and of the bill statistics, opened by
// their books, print only when the book may: a window opened by another
// has no function of its own and keeps the permission its opener gave.
TEST_F(TradeWindows, OrderSummaryAndBillStatisticListsPrintOnlyWithTheBooksPrintRight)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    Choose(0);   // 商品
    OpenWithoutPrintRight("销售订单汇总表");
    auto* orders = Child<TfrmOrderGatherBook>();
    ASSERT_NE(orders, nullptr);
    ASSERT_FALSE(orders->CanPrint);
    Choose(1);
    ASSERT_TRUE(orders->ListClick());
    ASSERT_NE(orders->LastList, nullptr);
    EXPECT_FALSE(orders->LastList->CanPrint);
    EXPECT_FALSE(orders->LastList->btnPrint->Visible);

    Choose(2);   // 销售单
    OpenWithoutPrintRight("单据统计");
    auto* statistic = Child<TfrmBilStatistic>();
    ASSERT_NE(statistic, nullptr);
    ASSERT_FALSE(statistic->CanPrint);
    Choose(1);
    ASSERT_TRUE(statistic->ListClick());
    ASSERT_NE(statistic->LastList, nullptr);
    EXPECT_FALSE(statistic->LastList->CanPrint);
    EXPECT_FALSE(statistic->LastList->btnPrint->Visible);
    EXPECT_EQ(Modal.Pending(), 0);
}

} // namespace
} // namespace bookstest
