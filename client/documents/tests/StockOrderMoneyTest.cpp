// Stock bills, orders and payments end to end on a fresh demo set.
#include "DocumentsFixture.h"

#include "uClientDataSet.h"
#include "uPrintData.h"

#include <set>

using namespace documentstest;

namespace {

const char* const Supplier = "0000100001";
const char* const Cash = "0000100003";
const char* const Store = "00001";
const char* const Shop = "00002";

class StockOrderMoneyTest : public DocumentsTest {
protected:
    template <class T>
    T* WindowOf(int bilId)
    {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<T*>(Screen->Forms(i)); f && f->BilId == bilId)
                return f;
        return nullptr;
    }
    // The source-bill picker's choice: purchase order `order`, its header
    // and its lines as the picker loads them; `check` looks at what the
    // window asked the picker first.
    void ChooseTheOrder(int order, std::function<void(TSourceBillRequest&)> check = {})
    {
        SourceBill = [order, check](TSourceBillRequest& r) {
            if (check)
                check(r);
            r.Lines->CalcExprList.Clear();
            DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                       {Variant(order), Variant("T"), Variant(1), Variant(OperatorID)}, r.Header);
            DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                       {Variant(order), Variant("D"), Variant(1), Variant(OperatorID)}, r.Lines);
            return true;
        };
    }
    // 华东电子's purchase order of 5 硒鼓, saved at its window: its id (0
    // when it was not saved).
    int SavedOrderOfFive()
    {
        auto* o = OpenBill<TfrmbilOrder>("进货订单", Supplier, "华东电子科技有限公司", {Goods("0000300003", "0303", "硒鼓")});
        if (!o)
            return 0;
        Type(o, "NUM", 1, "5");
        ExpectMsgDlg("保存成功");
        EXPECT_TRUE(o->PostCurrentBill());
        Modal.Verify();
        return Scalar("select max(BilId) from d_Order where BilType = 1").toInt();
    }
    // A purchase of 华东电子 into 总仓 drawn from purchase order `order`
    // through 选单.
    TfrmBilBuySale* PurchaseFrom(int order)
    {
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        if (!f)
            return nullptr;
        SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
        SetHeader(f, "SID", Store, "总仓");
        ChooseTheOrder(order);
        f->MselectBil->OnClick(f->MselectBil);
        return f;
    }
    // Receipts and payments settle the partner's bills one by one
    // (PayGetKind 0), the open bills listed in their window.
    void SettleByBill()
    {
        Exec("update d_SystemData set SValue = '0' where SName = 'PayGetKind'");
        if (Scalar("select count(*) from d_SystemData where SName = 'PayGetKind'").toInt() == 0)
            Exec("insert into d_SystemData (SName, SValue) values ('PayGetKind', '0')");
    }
    std::vector<std::pair<int, double>> OpenBalances(const std::string& uid)
    {
        std::vector<std::pair<int, double>> out;
        for (const auto& r : Query("select BilId, BalanceAmount from d_view_VchBalance where Uid = '" + uid +
                                   "' and IsFinished = 0 order by BilId")
                                 .rows)
            out.emplace_back(r[0].toInt(), r[1].toDouble());
        return out;
    }
    // The allocation worked out from its rule: credits (balances <= 0) add
    // to the money and are taken whole; then the debts in order.
    static std::vector<double> Allocate(double money, const std::vector<double>& balances)
    {
        std::vector<double> out(balances.size(), 0);
        for (std::size_t i = 0; i < balances.size(); ++i) {
            if (balances[i] > 0)
                continue;
            money += -balances[i];
            if (std::fabs(money) < 1e-9)
                break;
            out[i] = balances[i];
        }
        for (std::size_t i = 0; i < balances.size(); ++i) {
            if (balances[i] < 0)
                continue;
            out[i] = std::min(balances[i], money);
            money -= out[i];
        }
        return out;
    }
};

TEST_F(StockOrderMoneyTest, TransferIntoItsOwnWarehouseIsRefused)
{
    const int bills = Scalar("select count(*) from d_Bilndx").toInt();
    auto* f = OpenFromMenu<TfrmBilStock>("同价调拨单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", Store, "总仓");
    SetHeader(f, "SID2", Store, "总仓");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "1");
    ExpectMsgDlg("\"同价调拨单\"发货仓库和收货仓库不能相同！");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx").toInt(), bills);
}

TEST_F(StockOrderMoneyTest, TransferQuantityEditTakesTheCurrentStockCost)
{
    auto* f = OpenFromMenu<TfrmBilStock>("同价调拨单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", Store, "总仓");
    SetHeader(f, "SID2", Shop, "门市部仓库");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "3");
    // The goods is costed by moving average: its stock value over its quantity.
    const double cost = StockAmount("0000300003", Store) / StockNum("0000300003", Store);
    EXPECT_NEAR(StrToPrice(f->GrdMain->GetCellByName("PRICE", 1)), cost, 0.01);
    EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("AMOUNT", 1)), 3 * StrToPrice(f->GrdMain->GetCellByName("PRICE", 1)),
                0.01);
    const double storeBefore = StockNum("0000300003", Store), shopBefore = StockNum("0000300003", Shop);
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), storeBefore - 3);
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Shop), shopBefore + 3);
}

TEST_F(StockOrderMoneyTest, StockDraftPostedThroughAutoStoresItsOwnWindowsLines)
{
    auto* f = OpenFromMenu<TfrmBilStock>("报损单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", Store, "总仓");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "2");
    const int draft = SaveAsDraft(f, 28);
    ASSERT_GT(draft, 0);
    // Staged lines as another window would gather them: a discount and tax.
    Exec("update d_BakDly set Discount = 0.5, Tax = 17, TaxPrice = Price * 2, largess = 1 where Bilid = " +
         std::to_string(draft));
    const double before = StockNum("0000300003", Store);
    Switch(85, false);   // no question about the draft: it goes with the post
    EXPECT_TRUE(OpenFunctionByCaption(draft, 0, "Auto"));
    Modal.Verify();
    const int posted = LastBill(28);
    ASSERT_GT(posted, 21);
    const auto rows = Query("select Discount, Tax, taxtotal, 0, TaxPrice - DiscountPrice, largess from d_BilDetail"
                            " where Bilid = " + std::to_string(posted) + " and Gid <> ''");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows.rows[0][0].toDouble(), 1);
    EXPECT_DOUBLE_EQ(rows.rows[0][1].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.rows[0][2].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.rows[0][3].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.rows[0][4].toDouble(), 0);
    EXPECT_EQ(rows.rows[0][5].toInt(), 0);
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), before - 2);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)).toInt(), 0);
}

TEST_F(StockOrderMoneyTest, OrderSavedThenExecutedByAPurchase)
{
    auto* o = OpenFromMenu<TfrmbilOrder>("进货订单");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->edtGatheringDate->Caption), "到货日期");
    SetHeader(o, "UID", Supplier, "华东电子科技有限公司");
    SetHeader(o, "SID", Store, "总仓");
    Pick(o, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(o, "NUM", 1, "5");
    o->edtGatheringDate->DateStr = "2026-03-20";
    ExpectMsgDlg("保存成功");
    EXPECT_TRUE(o->PostCurrentBill());
    Modal.Verify();
    const int order = Scalar("select max(BilId) from d_Order where BilType = 1").toInt();
    EXPECT_EQ(Trim(Scalar("select todate from d_Order where BilId = " + std::to_string(order)).toString()), "2026-03-20");
    EXPECT_DOUBLE_EQ(Num("select sum(Num) from d_OrderDetail where BilId = " + std::to_string(order)), 5);

    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    SetHeader(f, "SID", Store, "总仓");
    ChooseTheOrder(order, [](TSourceBillRequest& r) {
        EXPECT_EQ(r.Mode, 'S');
        EXPECT_EQ(r.Conditions->GetParamValue(bBilType), "1");   // purchases are made from purchase orders
    });
    f->MselectBil->OnClick(f->MselectBil);
    EXPECT_EQ(Calls["SelectSourceBill"], 1);
    EXPECT_TRUE(f->FromSourceBill);
    EXPECT_EQ(f->SourceBilid, order);
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), "0000300003");
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Num("select sum(toNum) from d_OrderDetail where BilId = " + std::to_string(order)), 5);
    OpenFunctionByCaption(order, 1, "");
    auto* shown = WindowOf<TfrmbilOrder>(order);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->DispState, dOver);
}

// An order printed before it is saved (打印 with 打印单据前先保存单据 on) is
// saved as its own 保存 saves it, checks first: one without its customer
// is refused and neither saved nor printed; complete, it is saved once, as
// an order of its lines, and printed. (The print saved it through a bill
// draft's save, unchecked, which the server checked as whatever bill held
// the order's id: here refused as recording another operator, elsewhere an
// order without its customer stored.)
TEST_F(StockOrderMoneyTest, AnOrderPrintedBeforeItIsSavedIsCheckedAndSavedAsAnOrder)
{
    Switch(46, true);
    TRecordingPrintLibrary printer;
    TPrintLibrary* previous = SetPrintLibrary(&printer);
    const std::string orders = "select count(*) from d_Order where BilType = 11";
    const int before = Scalar(orders).toInt();
    auto* o = OpenFromMenu<TfrmbilOrder>("销售订单");
    ASSERT_NE(o, nullptr);
    SetHeader(o, "SID", Store, "总仓");
    Pick(o, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(o, "NUM", 1, "4");
    Type(o, "PRICE", 1, "450");
    ExpectMsgDlg("是否保存当前单据的数据", "OK");
    ExpectMsgDlg("客户");
    o->tbtnPrintClick();
    Modal.Verify();
    EXPECT_EQ(Scalar(orders).toInt(), before) << "an order without its customer is not saved";
    EXPECT_TRUE(printer.Calls.empty()) << "nor printed";

    SetHeader(o, "UID", "0000200004", "零售客户");
    const std::string number = o->GetBillNumber();
    ExpectMsgDlg("是否保存当前单据的数据", "OK");
    ExpectMsgDlg("保存成功");
    o->tbtnPrintClick();
    Modal.Verify();
    SetPrintLibrary(previous);
    ASSERT_EQ(Scalar(orders).toInt(), before + 1);
    const std::string id = Scalar("select max(BilId) from d_Order where BilType = 11").toString();
    EXPECT_EQ(Trim(Scalar("select Number from d_Order where BilId = " + id).toString()), number);
    EXPECT_EQ(Trim(Scalar("select Uid from d_Order where BilId = " + id).toString()), "0000200004");
    EXPECT_NEAR(Num("select Amount from d_Order where BilId = " + id), 1800, 0.005);
    EXPECT_NEAR(Num("select sum(Num) from d_OrderDetail where BilId = " + id), 4, 1e-9);
    EXPECT_EQ(printer.Calls.size(), 1u);
    o->OnCloseQuery = nullptr;
    delete o;
}

// A purchase made from an order, opened again and saved as a draft (存为草稿),
// is copied into a bill of its own: the draft names neither the order nor
// its lines, and posted it receives nothing more against the order (5 of 5
// received stays 5, where the copy made it 10).
TEST_F(StockOrderMoneyTest, APurchaseFromAnOrderCopiedToADraftReceivesNothingMoreAgainstIt)
{
    const int order = SavedOrderOfFive();
    ASSERT_GT(order, 0);
    const std::string received = "select sum(toNum) from d_OrderDetail where BilId = " + std::to_string(order);

    auto* f = PurchaseFrom(order);
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Num(received), 5);
    const int purchase = Scalar("select max(BilId) from d_Bilndx where BilType = 2 and Draft = 2").toInt();
    ASSERT_EQ(Scalar("select SourceBilid from d_Bilndx where BilId = " + std::to_string(purchase)).toInt(), order);

    // The posted purchase opened again and saved as a draft.
    OpenFunctionByCaption(purchase, 2, "");
    auto* posted = WindowOf<TfrmBilBuySale>(purchase);
    ASSERT_NE(posted, nullptr);
    ASSERT_EQ(posted->nDraft, 2);
    ExpectMsgDlg("存为草稿成功");
    posted->tbtnSaveAs->OnClick(posted->tbtnSaveAs);
    Modal.Verify();
    const int copy = Scalar("select max(BilId) from d_Bilndx where BilType = 2 and Draft = 3").toInt();
    ASSERT_GT(copy, purchase);
    EXPECT_EQ(Scalar("select SourceBilid + SourceBilType from d_Bilndx where BilId = " + std::to_string(copy)).toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_BakDly where SourceBilCode <> 0 and Bilid = " + std::to_string(copy)).toInt(), 0);
    EXPECT_DOUBLE_EQ(Num("select sum(Num) from d_BakDly where Bilid = " + std::to_string(copy)), 5);

    // Posted, the copy is a purchase of 5 more, and the order stays at 5.
    OpenFunctionByCaption(copy, 2, "");
    auto* draft = WindowOf<TfrmBilBuySale>(copy);
    ASSERT_NE(draft, nullptr);
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(draft->PostCurrentBill());
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Num(received), 5);
}

// A purchase made from 华东电子's order whose supplier is changed to 南方办公
// before 保存 is refused: it would mark 华东电子's order received for goods
// 南方办公 delivered. Nothing is posted and the order stays open.
TEST_F(StockOrderMoneyTest, APurchaseFromAnotherSuppliersOrderIsRefused)
{
    const int order = SavedOrderOfFive();
    ASSERT_GT(order, 0);

    auto* f = PurchaseFrom(order);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GrdMain->GetCellByName("GID", 1), "0000300003");
    SetHeader(f, "UID", "0000100002", "南方办公设备公司");
    const int posted = Scalar("select count(*) from d_Bilndx where Draft = 2").toInt();
    ExpectMsgDlg("原单不是该往来单位的单据，不能过账！");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 2").toInt(), posted);
    EXPECT_DOUBLE_EQ(Num("select sum(toNum) from d_OrderDetail where BilId = " + std::to_string(order)), 0);
}

TEST_F(StockOrderMoneyTest, AutomaticAllocationTakesCreditsFirst)
{
    auto* f = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_NE(f, nullptr);
    struct Case {
        std::vector<double> balances;
        std::vector<double> expected;
    };
    for (const Case& c : {Case{{60, 70}, {60, 40}}, Case{{-20, 60, 70}, {-20, 60, 60}}, Case{{30, 40}, {30, 40}}}) {
        f->GrdMain->RowCount = static_cast<int>(c.balances.size()) + 2;
        f->GrdMain->ClearRows();
        for (std::size_t i = 0; i < c.balances.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            f->GrdMain->SetCellByName("BILID", r, std::to_string(100 + r));
            f->GrdMain->SetCellByName("BALANCEAMOUNT", r, std::to_string(c.balances[i]));
        }
        f->HeaderEdit("AMOUNT")->Text = "100";
        f->btnAutoClick();
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(StrToAmount(f->GrdMain->GetCellByName("GATHERAMOUNT", static_cast<int>(i) + 1)),
                             c.expected[i])
                << i;
        EXPECT_EQ(Allocate(100, c.balances), c.expected);
    }
}

TEST_F(StockOrderMoneyTest, PaymentSettlesOpenBillsAndIsResettledWithoutLosingSettlements)
{
    SettleByBill();
    const auto open = OpenBalances(Supplier);
    ASSERT_FALSE(open.empty());
    auto* f = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SettleByBill);
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    ASSERT_EQ(f->GrdMain->GetCellByName("BILID", 1), std::to_string(open[0].first));
    SetHeader(f, "BID", Cash, "现金");
    f->HeaderEdit("AMOUNT")->Text = "100";
    f->btnAutoClick();
    std::vector<double> balances;
    for (const auto& b : open)
        balances.push_back(b.second);
    const std::vector<double> allocation = Allocate(100, balances);
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int pay = LastBill(4);
    for (std::size_t i = 0; i < open.size(); ++i)
        EXPECT_NEAR(Num("select coalesce(max(BalanceAmount), 0) from d_view_VchBalance where BilId = " +
                        std::to_string(open[i].first)),
                    open[i].second - allocation[i], 0.005)
            << open[i].first;
    const int stored = Scalar("select count(*) from d_Gathering where BilId = " + std::to_string(pay)).toInt();
    ASSERT_GT(stored, 0);

    // Re-settling deletes nothing until it is saved.
    OpenFunctionByCaption(pay, 4, "");
    auto* p = WindowOf<TfrmBilMoney>(pay);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->btnRGathering->Visible);
    p->btnRGatheringClick();
    EXPECT_EQ(std::string(p->btnRGathering->Caption), "保存结算");
    EXPECT_EQ(Scalar("select count(*) from d_Gathering where BilId = " + std::to_string(pay)).toInt(), stored);
    // The first bill shows its balance as before this payment.
    const int r1 = p->GrdMain->FindRow("BILID", std::to_string(open[0].first));
    ASSERT_GT(r1, 0);
    EXPECT_NEAR(StrToAmount(p->GrdMain->GetCellByName("BALANCEAMOUNT", r1)), open[0].second, 0.005);
    // Closing without saving keeps the stored settlements.
    ExpectMsgDlg("数据已经发生改变，是否存盘", "No");
    bool canClose = true;
    p->OnCloseQuery(p, canClose);
    Modal.Verify();
    EXPECT_TRUE(canClose);
    EXPECT_EQ(Scalar("select count(*) from d_Gathering where BilId = " + std::to_string(pay)).toInt(), stored);
    // Now 30 to the first bill only, saved in one batch.
    for (int r = 1; r <= p->LastDataRow(); ++r)
        p->GrdMain->SetCellByName("GATHERAMOUNT", r, r == r1 ? "30" : "0");
    ExpectMsgDlg("重新结算成功！");
    p->btnRGatheringClick();
    Modal.Verify();
    EXPECT_EQ(std::string(p->btnRGathering->Caption), "重新结算");
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(pay)), 30, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(open[0].first)),
                open[0].second - 30, 0.005);
}

// A payment keyed and kept as a draft (存为草稿), reopened and posted later:
// the draft lists the supplier's open bills to settle, as the new payment
// did, and 自动分配 works on them. It listed nothing and 自动分配 stayed
// disabled, so the post paid 100 and settled no bill: the supplier owed 100
// less while every bill still stood open at its whole balance.
TEST_F(StockOrderMoneyTest, APaymentDraftReopenedSettlesTheOpenBillsWhenPosted)
{
    SettleByBill();
    const auto open = OpenBalances(Supplier);
    ASSERT_FALSE(open.empty());
    ASSERT_GT(open[0].second, 100);
    auto* f = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    SetHeader(f, "BID", Cash, "现金");
    f->HeaderEdit("AMOUNT")->Text = "100";
    const int draft = SaveAsDraft(f, 4);
    ASSERT_GT(draft, 0);

    OpenFunctionByCaption(draft, 4, "");
    auto* d = WindowOf<TfrmBilMoney>(draft);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->nDraft, 3);
    ASSERT_EQ(d->GrdMain->GetCellByName("BILID", 1), std::to_string(open[0].first)) << "the draft lists no open bill";
    EXPECT_NEAR(StrToAmount(d->GrdMain->GetCellByName("BALANCEAMOUNT", 1)), open[0].second, 0.005);
    ASSERT_TRUE(d->btnAuto->Visible);
    ASSERT_TRUE(d->btnAuto->Enabled);
    d->btnAutoClick();
    EXPECT_NEAR(StrToAmount(d->GrdMain->GetCellByName("GATHERAMOUNT", 1)), 100, 0.005);
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(d->PostCurrentBill());
    Modal.Verify();
    const int pay = LastBill(4);
    EXPECT_NEAR(Num("select coalesce(sum(Amount), 0) from d_Gathering where BilId = " + std::to_string(pay)), 100, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(open[0].first)),
                open[0].second - 100, 0.005);
    // The supplier's bills hold what he is owed.
    EXPECT_NEAR(Num("select coalesce(sum(BalanceAmount), 0) from d_view_VchBalance where Uid = '" + std::string(Supplier) +
                    "' and Biltype in (2, 3, 43)"),
                Num("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '" + std::string(Supplier) + "'"), 0.005);
}

// A receipt re-settled against a sale that another workstation settled
// while the window listed it open: 保存结算 is refused, the receipt keeps
// what it had (nothing) and the sale stays settled once, not twice with a
// balance of minus its amount.
TEST_F(StockOrderMoneyTest, AReSettlementIsRefusedForABillSettledMeanwhile)
{
    SettleByBill();
    const std::string customer = "0000200003";
    const auto open = OpenBalances(customer);
    ASSERT_FALSE(open.empty());
    ASSERT_GT(open.front().second, 0);
    const int sale = open.front().first;
    const double owed = open.front().second;
    const double balance = Num("select YSamount from d_Utype where Id = '" + customer + "'");
    // A receipt of the sale's balance, settling nothing yet (an advance).
    auto receive = [&](bool allocate) {
        auto* f = OpenFromMenu<TfrmBilMoney>("收款单");
        EXPECT_NE(f, nullptr);
        SetHeader(f, "UID", customer, "海岸网络科技公司");
        SetHeader(f, "BID", Cash, "现金");
        f->HeaderEdit("AMOUNT")->Text = std::to_string(owed);
        if (allocate)
            f->btnAutoClick();
        ExpectMsgDlg("过账成功");
        EXPECT_TRUE(f->PostCurrentBill());
        Modal.Verify();
        return LastBill(14);
    };
    const int advance = receive(false);
    EXPECT_EQ(Scalar("select count(*) from d_Gathering where BilId = " + std::to_string(advance)).toInt(), 0);
    OpenFunctionByCaption(advance, 14, "");
    auto* p = WindowOf<TfrmBilMoney>(advance);
    ASSERT_NE(p, nullptr);
    p->btnRGatheringClick();
    const int r = p->GrdMain->FindRow("BILID", std::to_string(sale));
    ASSERT_GT(r, 0);
    EXPECT_NEAR(StrToAmount(p->GrdMain->GetCellByName("BALANCEAMOUNT", r)), owed, 0.005);
    // Another receipt settles the sale meanwhile.
    receive(true);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(sale)), 0, 0.005);
    p->GrdMain->SetCellByName("GATHERAMOUNT", r, std::to_string(owed));
    ExpectMsgDlg("结算金额不能大于未结算金额！");
    p->btnRGatheringClick();
    Modal.Verify();
    EXPECT_EQ(std::string(p->btnRGathering->Caption), "保存结算");
    EXPECT_EQ(Scalar("select count(*) from d_Gathering where BilId = " + std::to_string(advance)).toInt(), 0);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(sale)), 0, 0.005);
    // The customer paid the sale twice: he owes it less, once over.
    EXPECT_NEAR(Num("select YSamount from d_Utype where Id = '" + customer + "'"), balance - 2 * owed, 0.005);
}

// Re-settling writes the credits it takes first, as posting does, so that
// the server's rule (no bill settled beyond what the receipt has brought so
// far) passes a receipt of 1000 that takes the customer's return of 1265.60
// and 2265.60 of the sale listed above it.
TEST_F(StockOrderMoneyTest, AReSettlementTakesTheReturnsBeforeTheSalesListedAboveThem)
{
    SettleByBill();
    const std::string customer = "0000200003";
    const auto open = OpenBalances(customer);
    ASSERT_GE(open.size(), 2u);
    ASSERT_LT(open.back().second, 0) << "the return is listed after the sales";
    auto* f = OpenFromMenu<TfrmBilMoney>("收款单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", customer, "海岸网络科技公司");
    SetHeader(f, "BID", Cash, "现金");
    f->HeaderEdit("AMOUNT")->Text = "1000";
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int receipt = LastBill(14);
    OpenFunctionByCaption(receipt, 14, "");
    auto* p = WindowOf<TfrmBilMoney>(receipt);
    ASSERT_NE(p, nullptr);
    p->btnRGatheringClick();
    p->btnAutoClick();
    ExpectMsgDlg("重新结算成功！");
    p->btnRGatheringClick();
    Modal.Verify();
    std::vector<double> balances;
    for (const auto& b : open)
        balances.push_back(b.second);
    const std::vector<double> allocation = Allocate(1000, balances);
    for (std::size_t i = 0; i < open.size(); ++i)
        EXPECT_NEAR(Num("select coalesce(sum(Amount), 0) from d_Gathering where BilId = " + std::to_string(receipt) +
                        " and GatherBilId = " + std::to_string(open[i].first)),
                    allocation[i], 0.005)
            << open[i].first;
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(receipt)), 1000, 0.005);
}

// A receipt that takes a customer's open return first (its money grows by
// the return) records the settlements whole, whatever the order of the
// bills in its grid: 1000 received settles the return of 1265.60 and
// 2265.60 of the earlier sale listed above it.
TEST_F(StockOrderMoneyTest, AReceiptTakingAReturnFirstRecordsEverySettlement)
{
    SettleByBill();
    const std::string customer = "0000200003";
    const auto open = OpenBalances(customer);
    ASSERT_GE(open.size(), 2u);
    ASSERT_GT(open.front().second, 0);
    ASSERT_LT(open.back().second, 0) << "the return is listed after the sales";
    auto* f = OpenFromMenu<TfrmBilMoney>("收款单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", customer, "海岸网络科技公司");
    SetHeader(f, "BID", Cash, "现金");
    f->HeaderEdit("AMOUNT")->Text = "1000";
    f->btnAutoClick();
    std::vector<double> balances;
    for (const auto& b : open)
        balances.push_back(b.second);
    const std::vector<double> allocation = Allocate(1000, balances);
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int receipt = LastBill(14);
    for (std::size_t i = 0; i < open.size(); ++i)
        EXPECT_NEAR(Num("select coalesce(sum(Amount), 0) from d_Gathering where BilId = " + std::to_string(receipt) +
                        " and GatherBilId = " + std::to_string(open[i].first)),
                    allocation[i], 0.005)
            << open[i].first;
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(receipt)), 1000, 0.005);
}
// A customer who also sells to us: his receipt window lists his sales and
// returns only and his payment window his purchase only, so that 自动分配
// gives a receipt's money to what he owes and never closes what we owe him.
TEST_F(StockOrderMoneyTest, AReceiptAndAPaymentListTheBillsOfTheirOwnSide)
{
    SettleByBill();
    const std::string customer = "0000200003";
    auto* buy = OpenBill<TfrmBilBuySale>("进货单", customer, "海岸网络科技公司", {Goods("0000300003", "0303", "硒鼓")});
    ASSERT_NE(buy, nullptr);
    Type(buy, "NUM", 1, "5");
    Type(buy, "PRICE", 1, "40");
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(buy->PostCurrentBill());
    Modal.Verify();
    const int purchase = LastBill(2);
    const double owed = Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(purchase));
    ASSERT_GT(owed, 0);
    const double ys = Num("select YSamount from d_Utype where Id = '" + customer + "'");
    const double yf = Num("select YFamount from d_Utype where Id = '" + customer + "'");
    // The open bills of each side, as the view has them.
    auto sideBills = [&](const char* types) {
        std::vector<std::pair<int, double>> out;
        for (const auto& b : OpenBalances(customer))
            if (Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(b.first) + " and BilType in " + types)
                    .toInt())
                out.push_back(b);
        return out;
    };
    const auto sales = sideBills("(12, 13, 53)");
    ASSERT_FALSE(sales.empty());
    ASSERT_EQ(sideBills("(2, 3, 43)").size(), 1u);
    // The bills a window lists against the bills expected, each balance to
    // the cent.
    auto expectListed = [](TfrmBilMoney* f, const std::vector<std::pair<int, double>>& expected) {
        ASSERT_EQ(f->LastDataRow(), static_cast<int>(expected.size()));
        for (int r = 1; r <= f->LastDataRow(); ++r) {
            EXPECT_EQ(StrToIntLoose(f->GrdMain->GetCellByName("BILID", r)), expected[r - 1].first) << r;
            EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("BALANCEAMOUNT", r)), expected[r - 1].second, 0.005) << r;
        }
    };

    auto* pay = OpenFromMenu<TfrmBilMoney>("付款单");
    ASSERT_NE(pay, nullptr);
    SetHeader(pay, "UID", customer, "海岸网络科技公司");
    expectListed(pay, {{purchase, owed}});

    // Everything he owes and 100 more: the rest stays his advance.
    double total = 0;
    std::vector<double> balances;
    for (const auto& b : sales) {
        total += b.second;
        balances.push_back(b.second);
    }
    auto* f = OpenFromMenu<TfrmBilMoney>("收款单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", customer, "海岸网络科技公司");
    expectListed(f, sales);
    SetHeader(f, "BID", Cash, "现金");
    f->HeaderEdit("AMOUNT")->Text = std::to_string(total + 100);
    f->btnAutoClick();
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int receipt = LastBill(14);
    EXPECT_NEAR(Num("select coalesce(sum(Amount), 0) from d_Gathering where BilId = " + std::to_string(receipt)), total,
                0.005);
    EXPECT_TRUE(sideBills("(12, 13, 53)").empty());
    ASSERT_EQ(sideBills("(2, 3, 43)").size(), 1u);
    EXPECT_EQ(sideBills("(2, 3, 43)")[0].first, purchase);
    EXPECT_NEAR(sideBills("(2, 3, 43)")[0].second, owed, 0.005);
    // The balances against the bills: he owes nothing on his sales and has
    // 100 paid in advance; we owe him the purchase whole.
    EXPECT_NEAR(Num("select YSamount from d_Utype where Id = '" + customer + "'"), ys - total - 100, 0.005);
    EXPECT_NEAR(ys - total, Num("select coalesce(sum(YSAmount), 0) from d_ArapMove where BilType = 0 and Uid = '" + customer + "'"),
                0.005)
        << "his balance was his opening and what his open bills add up to";
    EXPECT_NEAR(Num("select YFamount from d_Utype where Id = '" + customer + "'"), yf, 0.005);
}
} // namespace

namespace {

TEST_F(StockOrderMoneyTest, ReceiptWithoutMoneyNamesItsAccount)
{
    auto* f = OpenFromMenu<TfrmBilMoney>("收款单");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->cmbKind->Caption), "收款类型");
    ExpectMsgDlg("【收款帐户】金额不能为零！");
    EXPECT_FALSE(f->CheckSettlement());
    Modal.Verify();
    // A settled amount above the open balance is refused, and so is more than the money.
    f->HeaderEdit("AMOUNT")->Text = "50";
    f->GrdMain->RowCount = 4;
    f->GrdMain->ClearRows();
    f->GrdMain->SetCellByName("BILID", 1, "7");
    f->GrdMain->SetCellByName("BALANCEAMOUNT", 1, "40");
    f->GrdMain->SetCellByName("GATHERAMOUNT", 1, "45");
    ExpectMsgDlg("结算金额不能大于未结算金额！");
    EXPECT_FALSE(f->CheckSettlement());
    Modal.Verify();
    f->GrdMain->SetCellByName("BILID", 2, "8");
    f->GrdMain->SetCellByName("BALANCEAMOUNT", 2, "40");
    f->GrdMain->SetCellByName("GATHERAMOUNT", 1, "30");
    f->GrdMain->SetCellByName("GATHERAMOUNT", 2, "30");
    ExpectMsgDlg("可分配金额不能小于实际结算金额之和");
    EXPECT_FALSE(f->CheckSettlement());
    Modal.Verify();
    f->GrdMain->SetCellByName("GATHERAMOUNT", 2, "20");
    EXPECT_TRUE(f->CheckSettlement());
}

TEST_F(StockOrderMoneyTest, StockAlarmWhenPickingSkipsRefusedGoods)
{
    Switch(34, true);
    const double stock = StockNum("0000300001", Store);
    Exec("update d_StockWarn set UpLimit = " + std::to_string(stock) + " where Gid = '0000300001' and Sid = '00001'");
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", Store, "总仓");
    ExpectMsgDlg("所选商品的余量超过上限报警,请确定是否要继续?", "No");
    Pick(f, 1, {Goods("0000300001", "0301", "激光打印机"), Goods("0000300003", "0303", "硒鼓")});
    Modal.Verify();
    // The refused goods is skipped; the other is placed.
    EXPECT_EQ(f->GrdMain->FindRow("GID", "0000300001"), -1);
    EXPECT_GT(f->GrdMain->FindRow("GID", "0000300003"), 0);
    // Picked again on a line above another: the refused goods takes no line,
    // the first goods placed takes the picked one, and the line below stays.
    Pick(f, 2, {Goods("0000200001", "0201", "液晶显示器")});
    ExpectMsgDlg("所选商品的余量超过上限报警,请确定是否要继续?", "No");
    Pick(f, 1, {Goods("0000300001", "0301", "激光打印机"), Goods("0000200002", "0202", "固态硬盘"),
                Goods("0000200003", "0203", "内存条")});
    Modal.Verify();
    const char* const lines[] = {"0000200002", "0000200003", "0000200001"};
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(f->GrdMain->GetCellByName("GID", r), lines[r - 1]) << r;
}
} // namespace

namespace {

TEST_F(StockOrderMoneyTest, PriceAdjustmentTakesEachGoodsOnceAndOnlyInStock)
{
    auto* f = OpenFromMenu<TfrmBilStock>("调价单");
    ASSERT_NE(f, nullptr);
    // No warehouse: no picking.
    f->GrdMain->Row = 1;
    f->GrdMain->Col = f->GrdMain->Columns->ColumnIndex("GFULLNAME");
    ExpectMsgDlg("调价单要选仓库再选商品!");
    f->PickGoods('D');
    Modal.Verify();
    EXPECT_EQ(Calls[SelectBaseOpenerName], 0);
    SetHeader(f, "SID", Store, "总仓");
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values "
         "('0000300009', '00003', 99, 3, 0, '0309', '新到样品', '个', 0)");
    ExpectMsgDlg("商品:\"新到样品\"数量小于等于零，不能调价!");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓"), Goods("0000300009", "0309", "新到样品")});
    Modal.Verify();
    EXPECT_DOUBLE_EQ(StrToQty(f->GrdMain->GetCellByName("NUM", 1)), StockNum("0000300003", Store));
    EXPECT_EQ(f->GrdMain->FindRow("GID", "0000300009"), -1);
    ExpectMsgDlg("商品:\"硒鼓\"已经录入不能重复录入!");
    Pick(f, 2, {Goods("0000300003", "0303", "硒鼓")});
    Modal.Verify();
    int count = 0;
    for (int r = 1; r <= f->LastDataRow(); ++r)
        count += f->GrdMain->GetCellByName("GID", r) == "0000300003" ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST_F(StockOrderMoneyTest, HeaderWarehouseFillsTheLines)
{
    for (bool ownWarehouses : {false, true}) {
        Switch(5, ownWarehouses);
        auto* f = OpenFromMenu<TfrmBilBuySale>("销售单");
        ASSERT_NE(f, nullptr);
        SetHeader(f, "SID", Store, "总仓");
        Pick(f, 1, {Goods("0000300003", "0303", "硒鼓"), Goods("0000200001", "0201", "液晶显示器")});
        f->GrdMain->SetCellByName("SID", 2, "");
        SetHeader(f, "SID", Shop, "门市部仓库");
        // Line 2 had none and takes the header's; line 1 keeps its own only with switch 5.
        EXPECT_EQ(f->GrdMain->GetCellByName("SID", 2), Shop);
        EXPECT_EQ(f->GrdMain->GetCellByName("SID", 1), ownWarehouses ? Store : Shop) << ownWarehouses;
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

// Several goods picked on a line in the middle of a bill: the first takes
// that line, the others go to new lines below it; no line already entered
// is written over, and the lines stay numbered in order.
TEST_F(StockOrderMoneyTest, GoodsPickedInTheMiddleKeepTheLinesBelow)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", Store, "总仓");
    Pick(f, 1, {Goods("0000200001", "0201", "液晶显示器"), Goods("0000200002", "0202", "固态硬盘"),
                Goods("0000200003", "0203", "内存条")});
    const std::pair<const char*, const char*> typed[] = {{"3", "980"}, {"2.5", "560"}, {"7", "340"}};
    for (int r = 1; r <= 3; ++r) {
        Type(f, "NUM", r, typed[r - 1].first);
        Type(f, "PRICE", r, typed[r - 1].second);
    }
    // Line 1 is picked again with two goods.
    Pick(f, 1, {Goods("0000200004", "0204", "无线键鼠套装"), Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "4");
    Type(f, "PRICE", 1, "128");
    const int toner = f->GrdMain->FindRow("GID", "0000300003");
    ASSERT_GT(toner, 0);
    Type(f, "NUM", toner, "1");
    Type(f, "PRICE", toner, "100");
    struct Want {
        const char* gid;
        double num, amount;
    };
    const Want want[] = {{"0000200004", 4, 512},
                         {"0000300003", 1, 100},
                         {"0000200002", 2.5, 1400},
                         {"0000200003", 7, 2380}};
    double num = 0, amount = 0;
    for (const Want& w : want) {
        const int r = f->GrdMain->FindRow("GID", w.gid);
        ASSERT_GT(r, 0) << w.gid;
        EXPECT_DOUBLE_EQ(StrToQty(f->GrdMain->GetCellByName("NUM", r)), w.num) << w.gid;
        EXPECT_DOUBLE_EQ(StrToAmount(f->GrdMain->GetCellByName("AMOUNT", r)), w.amount) << w.gid;
        num += w.num;
        amount += w.amount;
    }
    EXPECT_EQ(f->GrdMain->FindRow("GID", "0000300003"), 2);
    for (int r = 1; r <= f->LastDataRow(); ++r)
        EXPECT_EQ(f->GrdMain->GetCellByName("FIX", r), std::to_string(r));
    // 4 + 1 + 2.5 + 7 and 512 + 100 + 1400 + 2380.
    EXPECT_DOUBLE_EQ(f->GrdMain->Num, num);
    EXPECT_DOUBLE_EQ(f->GrdMain->Amount, amount);
    EXPECT_DOUBLE_EQ(f->GrdMain->Num, 14.5);
    EXPECT_DOUBLE_EQ(f->GrdMain->Amount, 4392);
}

TEST_F(StockOrderMoneyTest, NextBillKeepsWarehouseAndHandlerUnderSwitch18)
{
    for (bool keep : {false, true}) {
        Switch(18, keep);
        Switch(41, false);
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        ASSERT_NE(f, nullptr);
        SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
        SetHeader(f, "SID", Store, "总仓");
        SetHeader(f, "EID", "00002", "采购员");
        f->ClearForNewBill();
        EXPECT_EQ(f->GetTitleValue("SID", false), keep ? Store : "") << keep;
        EXPECT_EQ(f->GetTitleValue("EID", false), keep ? "00002" : "") << keep;
        EXPECT_EQ(f->GetTitleValue("UID", false), "");
        f->OnCloseQuery = nullptr;
        delete f;
    }
}
} // namespace

namespace {

TEST_F(StockOrderMoneyTest, BillFoundByTheFinderIsShown)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    SourceBill = [](TSourceBillRequest& r) {
        EXPECT_EQ(r.Mode, 'L');
        EXPECT_EQ(r.Conditions->GetParamValue(bBilType), "2");
        return DmOpenSQL("select BilId, BilType from d_Bilndx where BilId = 17", r.Header);
    };
    f->MLookBil->OnClick(f->MLookBil);
    EXPECT_EQ(f->BilId, 17);
    EXPECT_EQ(f->nDraft, 2);
    EXPECT_FALSE(f->FromSourceBill);
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1),
              Trim(Scalar("select Gid from d_BilDetail where Bilid = 17 and Gid <> '' order by Rec limit 1").toString()));
}
} // namespace

namespace {

// A draft one window shows, found with 单据查找 in a second window, is
// taken up in the first: the second keeps its own bill, so the two never
// save over each other's change to the draft.
TEST_F(StockOrderMoneyTest, ADraftFoundInASecondWindowIsTakenUpInItsOwn)
{
    auto* first = OpenBill<TfrmBilBuySale>("进货单", Supplier, "华东电子科技有限公司", {Goods("0000300003", "0303", "硒鼓")});
    ASSERT_NE(first, nullptr);
    Type(first, "NUM", 1, "4");
    Type(first, "PRICE", 1, "300");
    const int draft = SaveAsDraft(first, 2);
    ASSERT_GT(draft, 0);
    OpenFunctionByCaption(draft, 0, "");
    auto* shown = WindowOf<TfrmBilBuySale>(draft);
    ASSERT_NE(shown, nullptr);
    auto* second = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, shown);
    SourceBill = [draft](TSourceBillRequest& r) {
        return DmOpenSQL("select BilId, BilType from d_Bilndx where BilId = " + std::to_string(draft), r.Header);
    };
    second->MLookBil->OnClick(second->MLookBil);
    Modal.Verify();
    EXPECT_EQ(second->BilId, 0);
    int windows = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmBillParent*>(Screen->Forms(i)); w && w->Visible && w->BilId == draft)
            ++windows;
    EXPECT_EQ(windows, 1);
    // A posted bill found there is shown as before.
    SourceBill = [](TSourceBillRequest& r) { return DmOpenSQL("select BilId, BilType from d_Bilndx where BilId = 17", r.Header); };
    second->MLookBil->OnClick(second->MLookBil);
    EXPECT_EQ(second->BilId, 17);
    for (TfrmBillParent* w : std::set<TfrmBillParent*>{first, second, shown}) {
        w->OnCloseQuery = nullptr;
        delete w;
    }
}

// A clerk half way through a purchase looks up another bill (单据查找):
// the lines he keyed are not thrown away unasked. 取消 keeps them in the
// window, 否 drops them and shows the bill found, and 保存 posts them
// first. (The found bill replaced them without a word.)
TEST_F(StockOrderMoneyTest, LookingUpABillAsksBeforeDroppingTheLinesKeyed)
{
    SourceBill = [](TSourceBillRequest& r) { return DmOpenSQL("select BilId, BilType from d_Bilndx where BilId = 17", r.Header); };
    struct Case {
        const char* answer;
        bool shown;    // the bill found is shown
        bool posted;   // the keyed purchase is posted first
    };
    for (const Case& c : {Case{"Cancel", false, false}, Case{"No", true, false}, Case{"Save", true, true}}) {
        SCOPED_TRACE(c.answer);
        auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "华东电子科技有限公司", {Goods("0000300003", "0303", "硒鼓")});
        ASSERT_NE(f, nullptr);
        Type(f, "NUM", 1, "3");
        Type(f, "PRICE", 1, "300");
        const int purchases = LastBill(2);
        Modal.ExpectForm("TfrmMessageBox", [&c](TForm& m) {
            EXPECT_NE(std::string(m.Find<TLabel>("Message")->Caption).find("[进货单]数据已经发生改变，是否保存？"),
                      std::string::npos);
            karst::uitest::Click(m.Find<TSBitbtn>(c.answer));
        });
        if (c.posted)
            ExpectMsgDlg("过账成功");
        f->MLookBil->OnClick(f->MLookBil);
        Modal.Verify();
        EXPECT_EQ(f->BilId, c.shown ? 17 : 0);
        if (!c.shown) {
            EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), "0000300003");
            EXPECT_NEAR(StrToQty(f->GrdMain->GetCellByName("NUM", 1)), 3, 1e-9);
        }
        EXPECT_EQ(LastBill(2) > purchases, c.posted);
        if (c.posted)
            EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(LastBill(2))), 900, 0.005);
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

} // namespace
