// A sale taken partly in cash and partly by bank through the accounts
// dialog of the sale window, posted through the server: what each account
// received, the customer's balance, the sale's own settlement and its
// payment history, checked against figures worked out here by hand; and
// the sale's number as the history and the source-bill picker show it.
#include "DocumentsFixture.h"

#include "BillHelperOpeners.h"
#include "uMoneyProcess.h"
#include "uMDIParent.h"
#include "uMoreAccountIO.h"
#include "uSelectBill.h"

#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"

#include "testing/GridTyping.h"

#include <QFontMetrics>

using namespace documentstest;
using karst::uitest::Click;
using karst::uitest::ProcessEvents;

namespace {

const char* const Client = "0000200004";
const char* const Cash = "0000100003";
const char* const Bank = "0000100004";
const char* const Toner = "0000300003";

class SaleSeveralAccountsTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterBillHelperOpeners();   // the real accounts dialog
    }
    // A sale of 5 toner at 400 (2000) to the retail customer.
    TfrmBilBuySale* NewSale()
    {
        auto* f = OpenBill<TfrmBilBuySale>("销售单", Client, "零售客户", {Goods(Toner, "0303", "硒鼓")});
        if (!f)
            return nullptr;
        Type(f, "NUM", 1, "5");
        Type(f, "PRICE", 1, "400");
        return f;
    }
    // The accounts dialog from the amount's button, each account's amount
    // typed as given ("" clears the cell).
    void TypeAccounts(TfrmBilBuySale* f, const std::map<std::string, std::string>& amounts)
    {
        Modal.ExpectForm("TfrmMoreAccountIO", [&](TForm& form) {
            auto& d = dynamic_cast<TfrmMoreAccountIO&>(form);
            const int col = d.GrdMain->Columns->ColumnIndex("AMOUNT");
            for (int r = 1; r < d.GrdMain->RowCount; ++r) {
                const auto it = amounts.find(Trim(d.GrdMain->GetCellByName("ID", r)));
                if (it == amounts.end())
                    continue;
                if (it->second.empty())
                    d.GrdMain->SetCellByName("AMOUNT", r, "");   // the cell cleared
                else
                    EXPECT_TRUE(karst::testing::TypeIntoCell(d.GrdMain, col, r, it->second));
            }
            Click(d.btnReturn);
        });
        Click(f->edtAmount->Button());
        ProcessEvents();
        Modal.Verify();
    }
    // A sales order of 10 toner at 400 less 5 % (3800) to the retail
    // customer, saved from its window; its id.
    int SaveTonerOrder()
    {
        auto* o = OpenBill<TfrmbilOrder>("销售订单", Client, "零售客户", {Goods(Toner, "0303", "硒鼓")});
        if (!o)
            return 0;
        Type(o, "NUM", 1, "10");
        Type(o, "PRICE", 1, "400");
        Type(o, "DISCOUNT", 1, "0.95");
        ExpectMsgDlg("保存成功");
        EXPECT_TRUE(o->PostCurrentBill());
        Modal.Verify();
        o->OnCloseQuery = nullptr;
        delete o;
        return Scalar("select max(BilId) from d_Order where BilType = 11").toInt();
    }
    // 选单 in a sale window: the conditions as they are, then the order
    // `order` in the picker with all its lines.
    void TakeOrder(TfrmBilBuySale* f, int order)
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
        Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
            auto& p = dynamic_cast<TfrmSelectBill&>(form);
            int row = -1;
            for (int r = 1; r < p.GrdTop->RowCount; ++r)
                if (StrToIntDef(Trim(p.GrdTop->GetCellByName("BILID", r)), 0) == order)
                    row = r;
            ASSERT_GT(row, 0) << "the order is listed while not all delivered";
            p.GrdTop->Row = row;
            ProcessEvents();
            EXPECT_EQ(Trim(p.GrdBottom->GetCellByName("SELECT", 1)), "√");
            Click(p.tbSelect);
        });
        f->SelectSource('S');
        Modal.Verify();
    }
    double Receivable() { return Num(std::string("select YSamount from d_Utype where Id = '") + Client + "'"); }
    double AccountLine(int bil, const char* account)
    {
        return Num("select coalesce(sum(Amount), 0) from d_BilDetail where Bilid = " + std::to_string(bil) +
                   " and Gid = '' and Bid = '" + account + "'");
    }
};

// Cash 100 and bank 200 make 300 received, shown as 现金银行多账户. An
// amount typed over it that is not what the accounts add up to (250, 400,
// or 100 with every account emptied in the dialog) is refused before the
// sale is posted: the accounts took the money, and the sale would stand
// settled by another figure than it brought in (250 left the customer owing
// 1700 with 1750 open on the sale; 400 and 100 posted the sale and then failed
// to record its settlement).
TEST_F(SaleSeveralAccountsTest, AnAmountTypedOverSeveralAccountsMustBeWhatTheyAddUpTo)
{
    struct Case {
        const char* typed;
        bool emptied;   // every account emptied in the dialog first
    };
    for (const Case& c : {Case{"250", false}, Case{"400", false}, Case{"100", true}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.emptied ? " after emptying" : ""));
        const int before = LastBill(12);
        auto* f = NewSale();
        ASSERT_NE(f, nullptr);
        TypeAccounts(f, {{Cash, "100"}, {Bank, "200"}});
        EXPECT_EQ(std::string(f->edtAccount->Text), "现金银行多账户");
        EXPECT_NEAR(StrToAmount(std::string(f->edtAmount->Text)), 300, 0.005);
        if (c.emptied)
            TypeAccounts(f, {{Cash, ""}, {Bank, ""}});
        f->edtAmount->Text = c.typed;
        ExpectMsgDlg("收付款金额不等!");
        EXPECT_FALSE(f->PostCurrentBill());
        Modal.Verify();
        EXPECT_EQ(LastBill(12), before) << "nothing is posted";
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

// Day 1 the sale of 2000 is paid 100 in cash and 200 by bank; day 3 a bank
// receipt of 150 settles part of the rest. The cash and bank lines, the
// customer's balance, the sale's open balance and its payment history all
// tell the same story: 2000 - 300 - 150 = 1550 still owed.
TEST_F(SaleSeveralAccountsTest, ASalePaidInCashAndByBankThenPartlyByAReceipt)
{
    const double owedBefore = Receivable();
    auto* f = NewSale();
    ASSERT_NE(f, nullptr);
    TypeAccounts(f, {{Cash, "100"}, {Bank, "200"}});
    // The clerk types the same total over it: nothing changes.
    f->edtAmount->Text = "300";
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int sale = LastBill(12);
    const std::string id = std::to_string(sale);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), 2000, 0.005);
    EXPECT_NEAR(AccountLine(sale, Cash), 100, 0.005);
    EXPECT_NEAR(AccountLine(sale, Bank), 200, 0.005);
    EXPECT_NEAR(Receivable(), owedBefore + 1700, 0.005);
    EXPECT_NEAR(Num("select Amount from d_Gathering where BilId = " + id + " and GatherBilId = " + id), 300, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + id), 1700, 0.005);

    // The receipt of 150 by bank, settling 150 of the sale.
    karst::documents::TTitleData t;
    t.BilType = 14;
    t.Date = "2026-03-07";
    t.Number = "SK-DAY3";
    t.Uid = Client;
    t.Eid = "00002";
    t.Did = "00003";
    t.Period = 3;
    t.InputId = "00000";
    t.amount = 150;
    karst::documents::TBilColumns lines;
    karst::documents::TDetailData* d = lines.AddRow();
    d->BilType = 14;
    d->Bid = Bank;
    d->Uid = Client;
    d->Date = t.Date;
    d->Period = 3;
    d->Amount = 150;
    ASSERT_EQ(DmSaveBilSimple(t, lines, 'S'), 0);
    const int receipt = LastBill(14);
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Client), Variant(receipt), Variant(sale), Variant(150.0), Variant(2), Variant(0)}),
              0);
    EXPECT_NEAR(Receivable(), owedBefore + 1550, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + id), 1550, 0.005);

    TfrmMoneyProcess h(nullptr, sale);
    h.LoadHistory();
    EXPECT_EQ(h.Title, "收款过程");
    EXPECT_EQ(std::string(h.lblGatherAmount->CaptionName), "已收金额");
    EXPECT_NEAR(StrToAmount(std::string(h.lblAmount->CaptionValue)), 2000, 0.005);
    EXPECT_NEAR(StrToAmount(std::string(h.lblGatherAmount->CaptionValue)), 450, 0.005);
    std::vector<double> rows;
    for (int r = 1; r < h.GrdMain->RowCount - 1; ++r)
        if (!Trim(h.GrdMain->GetCellByName("BILID", r)).empty())
            rows.push_back(StrToAmount(h.GrdMain->GetCellByName("GatherAmount", r)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0], 300, 0.005);
    EXPECT_NEAR(rows[1], 150, 0.005);
}

} // namespace

namespace {

// The bill number of the sale shows whole in the payment history and in the
// source-bill picker of a return made from it (both cut "XS-2026-00009" to
// "XS-2026-0000").
TEST_F(SaleSeveralAccountsTest, TheHistoryAndThePickerShowWholeBillNumbers)
{
    auto* f = NewSale();
    ASSERT_NE(f, nullptr);
    const std::string number = f->GetBillNumber();
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int sale = LastBill(12);
    auto wideEnough = [&number](TVibGrid* grid, const char* where) {
        const int col = grid->Columns->ColumnIndex("NUMBER");
        ASSERT_GE(col, 0) << where;
        EXPECT_GE(grid->Grid()->GetColWidths(col),
                  QFontMetrics(grid->Grid()->font()).horizontalAdvance(QString::fromStdString(number)) + 4)
            << where;
    };
    TfrmMoneyProcess h(nullptr, sale);
    h.LoadHistory();
    wideEnough(h.GrdMain, "收款过程");

    auto* r = OpenFromMenu<TfrmBilBuySale>("销售退货单");
    ASSERT_NE(r, nullptr);
    Modal.ExpectForm("TfrmCondBox", [](TForm& c) { Click(dynamic_cast<TfrmCondBox&>(c).btnOk); });
    Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
        auto& s = dynamic_cast<TfrmSelectBill&>(form);
        wideEnough(s.GrdTop, "单据选择");
        Click(s.tbClose);
    });
    r->SelectSource('S');
    Modal.Verify();
}

} // namespace

namespace {

// The sale stored as a draft with cash 100 and bank 200, then posted
// silently as the draft list's 过账 posts it: the posted sale takes the
// same accounts and is settled by their 300, and the draft is gone.
TEST_F(SaleSeveralAccountsTest, ADraftPaidThroughSeveralAccountsPostsAsItWasStored)
{
    const double owedBefore = Receivable();
    auto* f = NewSale();
    ASSERT_NE(f, nullptr);
    TypeAccounts(f, {{Cash, "100"}, {Bank, "200"}});
    ExpectMsgDlg("存为草稿成功");
    f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
    Modal.Verify();
    const int draft = LastBill(12, 3);
    ASSERT_GT(draft, 0);
    const int before = LastBill(12);
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");   // switch 85 of the demo set
    ASSERT_TRUE(AutoPostBilBuySale(12, draft));
    Modal.Verify();
    const int sale = LastBill(12);
    ASSERT_GT(sale, before);
    EXPECT_EQ(Num("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)), 0) << "the draft went";
    EXPECT_NEAR(AccountLine(sale, Cash), 100, 0.005);
    EXPECT_NEAR(AccountLine(sale, Bank), 200, 0.005);
    const std::string id = std::to_string(sale);
    EXPECT_NEAR(Num("select Amount from d_Gathering where BilId = " + id + " and GatherBilId = " + id), 300, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + id), 1700, 0.005);
    EXPECT_NEAR(Receivable(), owedBefore + 1700, 0.005);
}

} // namespace

namespace {

// A receipt typed below zero (-100 into 收款金额 with 现金) is refused before
// the sale is posted, as the accounts dialog refuses one: the sale posted
// with nothing received and then failed to record a settlement of -100
// (结算记录保存失败(错误号：-2)).
TEST_F(SaleSeveralAccountsTest, ANegativeAmountReceivedIsRefusedBeforePosting)
{
    const int before = LastBill(12);
    auto* f = NewSale();
    ASSERT_NE(f, nullptr);
    f->edtAccount->Typeid = Cash;
    f->edtAccount->Text = "现金";
    f->edtAmount->Text = "-100";
    ExpectMsgDlg("现金银行科目不能小于0！");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(LastBill(12), before) << "nothing is posted";
    // Put right, it posts with the 100 received.
    f->edtAmount->Text = "100";
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int sale = LastBill(12);
    EXPECT_NEAR(AccountLine(sale, Cash), 100, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(sale)), 1900, 0.005);
}

} // namespace

namespace {

// A sales order of 10 toner at 400 less 5 % is delivered by three sales
// made from it through the picker of 选单: 3, then 4 of the 7 left, then
// the rest, the last paid 500 in cash and 640 by bank. Each sale is what
// its window showed; the order is executed 3, 7, 10 and then done; the
// three sales come to the order's 3800; the stock fell by 10 and the
// customer owes what was not paid.
TEST_F(SaleSeveralAccountsTest, AnOrderDeliveredByThreeSalesThroughThePicker)
{
    const int order = SaveTonerOrder();
    ASSERT_GT(order, 0);
    const std::string executed = "select sum(toNum) from d_OrderDetail where BilId = " + std::to_string(order);
    EXPECT_NEAR(Num("select Amount from d_Order where BilId = " + std::to_string(order)), 3800, 0.005);

    const double stockBefore = StockNum(Toner, "00001"), owedBefore = Receivable();
    double sales = 0;
    struct Step {
        const char* typed;   // the quantity typed over what is left ("" keeps it)
        double left, num, amount, executed;
        std::map<std::string, std::string> accounts;
    };
    const Step steps[] = {{"3", 10, 3, 1140, 3, {}},
                          {"4", 7, 4, 1520, 7, {}},
                          {"", 3, 3, 1140, 10, {{Cash, "500"}, {Bank, "640"}}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.executed);
        auto* f = OpenFromMenu<TfrmBilBuySale>("销售单");
        ASSERT_NE(f, nullptr);
        SetHeader(f, "UID", Client, "零售客户");
        TakeOrder(f, order);
        ASSERT_EQ(f->SourceBilid, order);
        EXPECT_NEAR(StrToQty(f->GrdMain->GetCellByName("NUM", 1)), s.left, 1e-9);
        if (*s.typed)
            Type(f, "NUM", 1, s.typed);
        EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("DISCOUNTAMOUNT", 1)), s.amount, 0.005);
        if (!s.accounts.empty())
            TypeAccounts(f, s.accounts);
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill());
        Modal.Verify();
        f->OnCloseQuery = nullptr;
        delete f;
        const int sale = LastBill(12);
        const std::string id = std::to_string(sale);
        EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), s.amount, 0.005);
        EXPECT_NEAR(Num("select sum(Num) from d_BilDetail where Gid <> '' and Bilid = " + id), s.num, 1e-9);
        EXPECT_NEAR(Num(executed), s.executed, 1e-9);
        sales += s.amount;
    }
    EXPECT_NEAR(sales, 3800, 0.005);
    EXPECT_NE(Scalar("select orderover from d_Order where BilId = " + std::to_string(order)).toInt(), 0) << "the order is done";
    EXPECT_NEAR(StockNum(Toner, "00001"), stockBefore - 10, 1e-9);
    const int last = LastBill(12);
    EXPECT_NEAR(AccountLine(last, Cash), 500, 0.005);
    EXPECT_NEAR(AccountLine(last, Bank), 640, 0.005);
    EXPECT_NEAR(Receivable(), owedBefore + 3800 - 1140, 0.005);
}

} // namespace

namespace {

// With the receipt following the total (switch 71) into the default cash
// account, a sale made from an order through 选单 is received whole, as one
// whose lines are typed: the receipt showed nothing and the sale went to
// the customer's account instead of the cash. The cash account then holds
// the 3,800 and the customer owes nothing more.
TEST_F(SaleSeveralAccountsTest, WithTheReceiptFollowingTheTotalLinesTakenFromAnOrderAreReceived)
{
    Switch(71, true);
    Exec("update d_SystemData set SValue = '" + std::string(Cash) + "' where SName = 'DefaultAccount'");
    if (Num("select count(*) from d_SystemData where SName = 'DefaultAccount'") == 0)
        Exec("insert into d_SystemData (SName, SValue) values ('DefaultAccount', '" + std::string(Cash) + "')");
    const int order = SaveTonerOrder();
    ASSERT_GT(order, 0);

    const double owedBefore = Receivable();
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::string(f->edtAccount->Typeid), Cash) << "the default account is proposed";
    SetHeader(f, "UID", Client, "零售客户");
    TakeOrder(f, order);
    ASSERT_EQ(f->SourceBilid, order);
    EXPECT_NEAR(StrToAmount(std::string(f->edtAmount->Text)), 3800, 0.005) << "the receipt follows the lines taken";
    // An edit after that moves it on as before: 9 of the 10.
    Type(f, "NUM", 1, "9");
    EXPECT_NEAR(StrToAmount(std::string(f->edtAmount->Text)), 3420, 0.005);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    f->OnCloseQuery = nullptr;
    delete f;
    const int sale = LastBill(12);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(sale)), 3420, 0.005);
    EXPECT_NEAR(AccountLine(sale, Cash), 3420, 0.005);
    EXPECT_NEAR(Receivable(), owedBefore, 0.005) << "received whole, nothing owed";
}

} // namespace
