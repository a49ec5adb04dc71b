// The consignment bill window opened from the menu on a fresh demo set: a
// receipt and a settlement with a payment posted end to end, and a return
// beyond what the partner left refused.
#include "DocumentsFixture.h"
#include "uBilCommission.h"
#include "uCommissionQuery.h"
#include "uIniCommission.h"
#include "uBillProducet.h"
#include "uProductAssemble.h"
#include "uCommissionDetail.h"
#include "uCommissionUGoods.h"
#include "ParamsList.h"
#include "uPrintData.h"
#include "KarstVibGridsM.h"
#include "testing/GridTyping.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include <memory>
#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"

namespace documentstest {
namespace {

class AssemblyWindowsTest : public DocumentsTest {
protected:
    double Held(const std::string& uid, const std::string& gid, const char* col = "Num", int type = 1)
    {
        return Num(std::string("select coalesce(sum(") + col + "), 0) from d_Commission where Type = " +
                   std::to_string(type) + " and Uid = '" + uid + "' and Gid = '" + gid + "'");
    }
    TfrmBilCommission* Bill(const char* function, const std::string& num, const std::string& price,
                            const std::string& partner = "0000100001", const std::string& partnerName = "供应商一")
    {
        auto* f = OpenFromMenu<TfrmBilCommission>(function);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", partner, partnerName);
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods("0000300002", "0302", "打印纸")});
        Type(f, "NUM", 1, num);
        if (!price.empty())
            Type(f, "PRICE", 1, price);
        return f;
    }
};

TEST_F(AssemblyWindowsTest, ReceiptThenSettlementWithPaymentPostFromTheirWindows)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->edtAccount->Visible);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 10, 1e-9);
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 300, 0.005);

    const double payable = Num("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '0000100001'");
    auto* s = Bill("受托结算单", "4", "35");
    ASSERT_NE(s, nullptr);
    Type(s, "TAX", 1, "17");
    EXPECT_TRUE(s->edtAccount->Visible);
    s->edtAccount->Typeid = "0000100003";
    s->edtAccount->Text = "现金";
    // The amount is typed; no button stands beside it that would open nothing.
    EXPECT_FALSE(s->edtAmount->BtnVisible);
    s->edtAmount->Text = "";
    karst::uitest::Focus(s->edtAmount);
    karst::uitest::TypeText(s, "40");
    EXPECT_EQ(std::string(s->edtAmount->Text), "40");
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(s->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 6, 1e-9);
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 180, 0.005);
    // Settled 4 at 35 with 17% tax = 163.80, paid 40: the payable moves by 123.80.
    EXPECT_NEAR(std::abs(Num("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '0000100001'") - payable), 123.80,
                0.005);
}

// After 保存 posts the bill the window starts a new one: its total labels
// read the empty lines, not the bill just posted.
TEST_F(AssemblyWindowsTest, TotalsAfterTheSaveButtonPostsAreThoseOfTheNewBill)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 10");
    ExpectMsgDlg("过账成功");
    karst::uitest::Click(f->tbtnSave);
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 10, 1e-9);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), "");
    EXPECT_EQ(std::string(f->lblNum->Caption), "数量合计 : 0");
    EXPECT_EQ(std::string(f->lblAmountZQ->Caption), "折前金额合计 : 0");
    EXPECT_EQ(std::string(f->lblAmountZF->Caption), "折后金额合计 : 0");
}

// A settlement's goods lines name the partner's consigned goods, not a
// warehouse of the business: they carry the settlement warehouse even when
// the header names one, before the goods are picked or after, and the
// settlement leaves own stock as it was while the partner's holding goes
// down.
TEST_F(AssemblyWindowsTest, SettlementLinesCarryTheSettlementWarehouseAndLeaveOwnStockAlone)
{
    struct Side {
        const char* first;
        const char* settle;
        int settleType;
        int holdType;
        const char* partner;
        const char* stock;
    };
    const Side sides[] = {{"受托收货单", "受托结算单", 43, 1, "0000100001", "9999999996"},
                          {"委托发货单", "委托结算单", 53, 2, "0000200001", "9999999997"}};
    // Goods the business holds enough of to send ten.
    const std::string paper =
        Trim(Scalar("select Gid from d_stockGoods where SId = '00001' and Num >= 10 order by Gid limit 1").toString());
    ASSERT_FALSE(paper.empty());
    for (const Side& s : sides) {
        SCOPED_TRACE(s.settle);
        auto* f = OpenFromMenu<TfrmBilCommission>(s.first);
        ASSERT_NE(f, nullptr);
        SetHeader(f, "UID", s.partner, "往来单位");
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods(paper, "", "商品")});
        Type(f, "NUM", 1, "10");
        Type(f, "PRICE", 1, "30");
        ASSERT_NE(f, nullptr);
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill());
        Modal.Verify();
        const double ownNum = StockNum(paper, "00001"), ownAmount = StockAmount(paper, "00001");
        const double held = Held(s.partner, paper, "Num", s.holdType);
        ASSERT_NEAR(held, 10, 1e-9);

        auto* b = OpenFromMenu<TfrmBilCommission>(s.settle);
        ASSERT_NE(b, nullptr);
        SetHeader(b, "UID", s.partner, "往来单位");
        SetHeader(b, "SID", "00001", "总仓");
        Pick(b, 1, {Goods(paper, "", "商品")});
        Type(b, "NUM", 1, "4");
        Type(b, "PRICE", 1, "35");
        EXPECT_EQ(Trim(b->GrdMain->GetCellByName("SID", 1)), s.stock);
        // A header warehouse chosen after the goods leaves them where they are.
        SetHeader(b, "SID", "00002", "门市部仓库");
        EXPECT_EQ(Trim(b->GrdMain->GetCellByName("SID", 1)), s.stock);
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(b->PostCurrentBill());
        Modal.Verify();
        const int bill = LastBill(s.settleType);
        ASSERT_GT(bill, 0);
        const auto lines = Query("select Sid from d_BilDetail where BilId = " + std::to_string(bill) + " and Kind = 1");
        ASSERT_EQ(lines.rows.size(), 1u);
        EXPECT_EQ(Trim(lines.rows[0][0].toString()), s.stock);
        EXPECT_EQ(Num("select count(*) from d_StockMove where BilId = " + std::to_string(bill)), 0);
        EXPECT_NEAR(StockNum(paper, "00001"), ownNum, 1e-9);
        EXPECT_NEAR(StockAmount(paper, "00001"), ownAmount, 0.005);
        EXPECT_NEAR(StockNum(paper, s.stock), 0, 1e-9);
        EXPECT_NEAR(Held(s.partner, paper, "Num", s.holdType), 6, 1e-9);
    }
}

// A settlement with the consignee is due at its lines' discounted price
// with tax, as a sale is: 4 at 35, 折扣 0.9, 税率 17 = 126.00 + 21.42.
TEST_F(AssemblyWindowsTest, SettlementIsDueWithItsDiscountAndTax)
{
    const std::string customer = "0000200001";
    const std::string goods =
        Trim(Scalar("select Gid from d_stockGoods where SId = '00001' and Num >= 10 order by Gid limit 1").toString());
    ASSERT_FALSE(goods.empty());
    auto bill = [&](const char* function, const char* num, const char* price) {
        auto* f = OpenFromMenu<TfrmBilCommission>(function);
        if (!f)
            return f;
        SetHeader(f, "UID", customer, "客户");
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods(goods, "", "商品")});
        Type(f, "NUM", 1, num);
        Type(f, "PRICE", 1, price);
        return f;
    };
    auto* f = bill("委托发货单", "10", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const std::string owed = "select YSamount from d_Utype where Id = '" + customer + "'";
    const double before = Num(owed);
    auto* s = bill("委托结算单", "4", "35");
    ASSERT_NE(s, nullptr);
    Type(s, "DISCOUNT", 1, "0.9");
    Type(s, "TAX", 1, "17");
    EXPECT_NEAR(StrToAmount(s->GrdMain->GetCellByName("TAXAMOUNT", 1)), 147.42, 1e-9);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(s->PostCurrentBill());
    Modal.Verify();
    const std::string id = std::to_string(LastBill(53));
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), 147.42, 1e-9);
    EXPECT_NEAR(Num(owed) - before, 147.42, 1e-9);
    EXPECT_NEAR(Held(customer, goods, "Num", 2), 6, 1e-9);
}

// Goods sent on consignment leave stock at cost and stay with the
// consignee at the price they were sent at: the posted bill keeps the price,
// amount, discount and tax typed (5 at 400 with 17 % tax = 2000 + 340), its
// cost columns carry what left stock, and the consignee holds 2000 of
// goods costing that much; a return of 2 takes back two fifths of each.
TEST_F(AssemblyWindowsTest, GoodsSentOnConsignmentKeepThePriceTheyWereSentAt)
{
    const std::string customer = "0000200001";
    const std::string goods =
        Trim(Scalar("select Gid from d_stockGoods where SId = '00001' and Num >= 10 order by Gid limit 1").toString());
    ASSERT_FALSE(goods.empty());
    auto bill = [&](const char* function, const char* num, const char* price) {
        auto* f = OpenFromMenu<TfrmBilCommission>(function);
        if (!f)
            return f;
        SetHeader(f, "UID", customer, "客户");
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods(goods, "", "商品")});
        Type(f, "NUM", 1, num);
        if (price)
            Type(f, "PRICE", 1, price);
        return f;
    };
    const double stockBefore = StockAmount(goods, "00001");
    auto* f = bill("委托发货单", "5", "400");
    ASSERT_NE(f, nullptr);
    Type(f, "TAX", 1, "17");
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const double cost = stockBefore - StockAmount(goods, "00001");
    ASSERT_GT(cost, 0);
    const int sent = LastBill(51);
    const auto line = Query("select Price, Amount, DiscountPrice, DiscountAmount, TaxAmount, taxtotal, CostAmount"
                            " from d_BilDetail where Kind = 1 and BilId = " + std::to_string(sent));
    ASSERT_EQ(line.rows.size(), 1u);
    const double want[] = {400, 2000, 400, 2000, 2340, 340, cost};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_NEAR(line.rows[0][i].toDouble(), want[i], 0.005) << "column " << i;
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(sent)), 2340, 0.005);
    EXPECT_NEAR(Held(customer, goods, "Amount", 2), 2000, 0.005);
    EXPECT_NEAR(Held(customer, goods, "CostAmount", 2), cost, 0.005);

    // The bill opened again shows what was sent.
    auto* again = OpenBilCommission(51, sent);
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(StrToAmount(again->GrdMain->GetCellByName("PRICE", 1)), 400, 0.005);
    EXPECT_NEAR(StrToAmount(again->GrdMain->GetCellByName("AMOUNT", 1)), 2000, 0.005);
    EXPECT_NEAR(StrToAmount(again->GrdMain->GetCellByName("TAXAMOUNT", 1)), 2340, 0.005);

    auto* r = bill("委托退货单", "2", nullptr);
    ASSERT_NE(r, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(r->PostCurrentBill());
    Modal.Verify();
    const double back = std::round(cost * 2 / 5 * 100) / 100;
    EXPECT_NEAR(Held(customer, goods, "Num", 2), 3, 1e-9);
    EXPECT_NEAR(Held(customer, goods, "Amount", 2), 1200, 0.005);
    EXPECT_NEAR(Held(customer, goods, "CostAmount", 2), cost - back, 0.005);
    EXPECT_NEAR(stockBefore - StockAmount(goods, "00001"), cost - back, 0.005);
}

TEST_F(AssemblyWindowsTest, ReturnBeyondTheHoldingIsRefused)
{
    auto* f = Bill("受托收货单", "2", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    auto* r = Bill("受托退货单", "3", "");
    ASSERT_NE(r, nullptr);
    ExpectMsgDlg("受托的数量小于商品变化的数量，操作失败！");
    EXPECT_FALSE(r->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 2, 1e-9);
}

// Four weeks of consignment on both sides, each bill posted from its window
// and booked into a voucher of its own: the consignment accounts follow the
// holdings (受托代销商品 and, against it, 代销商品款 the value held for the
// consignor; 委托代销商品 the cost sent out), the stock account the stock,
// the receivable and payable accounts the partners, every voucher balances,
// and a settlement's lines carry the figures worked out here by hand.
TEST_F(AssemblyWindowsTest, ConsignmentVouchersOverFourWeeksKeepTheAccountsInStep)
{
    const std::string supplier = "0000100001", customer = "0000200001", paper = "0000300002";
    const std::string goods =
        Trim(Scalar("select Gid from d_stockGoods where SId = '00001' and Num >= 10 order by Gid limit 1").toString());
    ASSERT_FALSE(goods.empty());
    const std::string heldIn = "0000100020", heldOut = "0000100019", owedIn = "0000200012", stock = "0000100001",
                      ar = "0000100005", ap = "0000200001", inTax = "000020000700001", outTax = "000020000700002",
                      cost = "0000400001", income = "0000300001", cash = "0000100003";
    auto balance = [&](const std::string& account) {
        return Num("select coalesce(sum(debit - lend), 0) from d_cw_Account where BId like '" + account + "%'");
    };
    // Account, sub-ledger: the debit balance of the account moves as the
    // sub-ledger does from the start of the scenario.
    struct Pair {
        const char* what;
        std::string account;
        std::string ledger;
        double sign;
        double account0 = 0, ledger0 = 0;
    };
    std::vector<Pair> pairs = {
        {"受托代销商品", heldIn, "select coalesce(sum(CostAmount), 0) from d_Commission where Type = 1", 1},
        {"代销商品款", owedIn, "select coalesce(sum(CostAmount), 0) from d_Commission where Type = 1", -1},
        {"委托代销商品", heldOut, "select coalesce(sum(CostAmount), 0) from d_Commission where Type = 2", 1},
        {"库存商品", stock, "select coalesce(sum(Amount), 0) from d_stockGoods", 1},
        {"应收账款", ar, "select coalesce(sum(YSAmount), 0) from d_ArapMove", 1},
        {"应付账款", ap, "select coalesce(sum(YFAmount), 0) from d_ArapMove", -1},
    };
    for (Pair& p : pairs) {
        p.account0 = balance(p.account);
        p.ledger0 = Num(p.ledger);
    }
    auto expectBooks = [&](const std::string& step) {
        SCOPED_TRACE(step);
        for (const Pair& p : pairs)
            EXPECT_NEAR(p.sign * (balance(p.account) - p.account0), Num(p.ledger) - p.ledger0, 0.005) << p.what;
        EXPECT_NEAR(Num("select coalesce(sum(debit - lend), 0) from d_cw_Account"), 0, 0.005);
    };
    // Posts a bill from its window and makes its voucher; the voucher's
    // lines as account -> debit - credit.
    auto post = [&](const char* function, int type, const std::string& date, const std::string& partner,
                    const std::string& gid, const char* num, const char* price, const char* tax = nullptr,
                    const char* paid = nullptr) {
        std::map<std::string, double> lines;
        auto* f = OpenFromMenu<TfrmBilCommission>(function);
        EXPECT_NE(f, nullptr) << function;
        if (!f)
            return lines;
        f->SetBillDate(date);
        SetHeader(f, "UID", partner, "往来单位");
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods(gid, "", "商品")});
        Type(f, "NUM", 1, num);
        if (price)
            Type(f, "PRICE", 1, price);
        if (tax)
            Type(f, "TAX", 1, tax);
        if (paid) {
            f->edtAccount->Typeid = cash;
            f->edtAccount->Text = "现金";
            f->edtAmount->Text = paid;
        }
        ExpectMsgDlg("过账成功");
        EXPECT_TRUE(f->PostCurrentBill()) << function;
        Modal.Verify();
        const int bill = LastBill(type);
        EXPECT_EQ(DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {Variant(std::to_string(bill)), Variant("")}),
                  0)
            << function;
        const std::string voucher =
            Scalar("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)).toString();
        for (const auto& row : Query("select BId, debit - lend from d_cw_Account where BilId = " + voucher).rows)
            lines[Trim(row[0].toString())] += row[1].toDouble();
        expectBooks(std::string(function) + " " + date);
        return lines;
    };
    auto expectLines = [](const std::map<std::string, double>& got, const std::map<std::string, double>& want,
                          const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [account, net] : want) {
            ASSERT_TRUE(got.count(account)) << account;
            EXPECT_NEAR(got.at(account), net, 0.005) << account;
        }
    };

    // Received on consignment: 10 at 30; 4 settled at 35 with 17 % tax, 40
    // paid in cash; 2 sent back; the 4 left revalued to 35 and settled.
    post("受托收货单", 41, "2026-03-02", supplier, paper, "10", "30");
    // 4 x 35 = 140, tax 23.80: the goods held at 120 leave the consignor's
    // account, what is owed for them (140) is the cost of the goods sold,
    // the tax is input tax; 40 paid, 123.80 owed.
    expectLines(post("受托结算单", 43, "2026-03-09", supplier, paper, "4", "35", "17", "40"),
                {{heldIn, -120}, {owedIn, 120}, {cost, 140}, {inTax, 23.80}, {cash, -40}, {ap, -123.80}}, "first settlement");
    post("受托退货单", 42, "2026-03-16", supplier, paper, "2", nullptr);
    post("受托调价单", 44, "2026-03-16", supplier, paper, "4", "35");
    EXPECT_NEAR(Held(supplier, paper, "CostAmount"), 140, 0.005);
    expectLines(post("受托结算单", 43, "2026-03-23", supplier, paper, "4", "35", "17"),
                {{heldIn, -140}, {owedIn, 140}, {cost, 140}, {inTax, 23.80}, {ap, -163.80}}, "second settlement");
    EXPECT_NEAR(Held(supplier, paper, "Num"), 0, 1e-9);
    EXPECT_NEAR(Held(supplier, paper, "CostAmount"), 0, 0.005);

    // Sent on consignment: 10 out of stock, 4 settled at 35 with 17 % tax,
    // 2 returned, the last 4 settled.
    const double stockBefore = StockAmount(goods, "00001");
    post("委托发货单", 51, "2026-03-03", customer, goods, "10", "30");
    const double sent = Held(customer, goods, "CostAmount", 2);
    EXPECT_NEAR(sent, stockBefore - StockAmount(goods, "00001"), 0.005);
    const double firstCost = std::round(sent * 4 / 10 * 100) / 100;
    expectLines(post("委托结算单", 53, "2026-03-10", customer, goods, "4", "35", "17"),
                {{heldOut, -firstCost}, {cost, firstCost}, {ar, 163.80}, {outTax, -23.80}, {income, -140}},
                "settlement with the consignee");
    post("委托退货单", 52, "2026-03-17", customer, goods, "2", nullptr);
    post("委托结算单", 53, "2026-03-24", customer, goods, "4", "35", "17");
    EXPECT_NEAR(Held(customer, goods, "Num", 2), 0, 1e-9);
    EXPECT_NEAR(Held(customer, goods, "CostAmount", 2), 0, 0.005);
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

TEST_F(AssemblyWindowsTest, ConsignedStockQueryWalksTheTreeAndListsBranches)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();

    OpenFunctionByCaption(0, 0, "受托库存查询");
    auto* q = OpenedWindow<TfrmCommissionStockQuery>();
    ASSERT_NE(q, nullptr);
    // The paper's class at the top level, then its level.
    q->GrdMain->LocateRow("ID", "00003");
    ASSERT_EQ(Trim(q->GrdMain->GetCellByName("ID", q->GrdMain->Row)), "00003");
    EXPECT_NEAR(StrToQty(q->GrdMain->GetCellByName("Num", q->GrdMain->Row)), 10, 1e-9);
    q->GridDblClick();
    EXPECT_EQ(q->ParentId, "00003");
    EXPECT_TRUE(q->btnReturn->Enabled);
    q->GrdMain->LocateRow("ID", "0000300002");
    EXPECT_NEAR(StrToAmount(q->GrdMain->GetCellByName("TaxAmount", q->GrdMain->Row)), 300, 0.005);
    // 全部列表: every goods, the paper among them.
    auto* all = q->OpenList(true);
    ASSERT_NE(all, nullptr);
    all->GrdMain->LocateRow("ID", "0000300002");
    EXPECT_NEAR(StrToQty(all->GrdMain->GetCellByName("Num", all->GrdMain->Row)), 10, 1e-9);
    delete all;
    // 部分列表 needs a class: on a goods row it is refused.
    ExpectMsgDlg("只能对一类进行部分列表！");
    EXPECT_EQ(q->OpenList(false), nullptr);
    Modal.Verify();
    q->ReturnClick();
    // On the class: that class's branch only, titled as a list.
    q->GrdMain->LocateRow("ID", "00003");
    auto* part = q->OpenList(false);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Title, "受托库存查询列表");
    EXPECT_EQ(part->ParentId, "00003");
    part->GrdMain->LocateRow("ID", "0000300002");
    EXPECT_NEAR(StrToQty(part->GrdMain->GetCellByName("Num", part->GrdMain->Row)), 10, 1e-9);
    for (int r = 1; r < part->GrdMain->RowCount; ++r) {
        const std::string id = Trim(part->GrdMain->GetCellByName("ID", r));
        if (!id.empty()) {
            EXPECT_EQ(id.substr(0, 5), "00003") << id;
        }
    }
    delete part;
    q->GridDblClick();
    // 上一级 goes back with the class left current.
    q->ReturnClick();
    EXPECT_EQ(q->ParentId, "00000");
    EXPECT_EQ(Trim(q->GrdMain->GetCellByName("ID", q->GrdMain->Row)), "00003");
    delete q;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

class IniCommissionWindowTest : public AssemblyWindowsTest {
protected:
    bool savedOpened = false;
    void SetUp() override
    {
        AssemblyWindowsTest::SetUp();
        savedOpened = BooksOpened;
    }
    void TearDown() override
    {
        BooksOpened = savedOpened;
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<TfrmIniCommission*>(Screen->Forms(i)))
                delete f;
        AssemblyWindowsTest::TearDown();
    }
    // The dialog answered with a quantity and an amount.
    void Answer(const std::string& num, const std::string& amount, const char* refusal = nullptr)
    {
        Modal.ExpectForm("TfrmInputIniCommission", [num, amount, refusal](TForm& f) {
            auto& d = dynamic_cast<TfrmInputIniCommission&>(f);
            d.edtNum->Text = num;
            d.edtAmount->Text = amount;
            d.edtPrice->Text = "";
            karst::uitest::Click(d.btnOk);
            if (refusal)
                karst::uitest::Click(d.btnCancel);
        });
        if (refusal)
            ExpectMsgDlg(refusal);
    }
    TfrmIniCommission* OpenOnPaper(bool started)
    {
        BooksOpened = started;
        Exec(std::string("update d_SystemData set SValue = '") + (started ? "1" : "0") + "' where SName = 'Iniover'");
        auto* f = OpenFromMenu<TfrmIniCommission>("期初受托商品");
        if (!f)
            return nullptr;
        f->SetPartner("0000100001", "供应商一");
        f->GrdMain->LocateRow("ID", "00003");
        f->GridDblClick();
        f->GrdMain->LocateRow("ID", "0000300002");
        return f;
    }
};

// The partner of the opening consigned stock is picked with the edit's
// button (it opened nothing), its caption stands inside the window, and the
// filter box shows the goods held or not held at the opening.
TEST_F(IniCommissionWindowTest, PartnerIsPickedAndTheFilterBoxFiltersTheGoods)
{
    BooksOpened = false;
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    auto* f = OpenFromMenu<TfrmIniCommission>("期初受托商品");
    ASSERT_NE(f, nullptr);
    karst::uitest::ProcessEvents();
    EXPECT_EQ(std::string(f->edtUtype->Caption), "往来单位");
    EXPECT_GE(f->edtUtype->BoundLabel()->x(), 0);
    TCRecord partner;
    partner.ID = "0000100001";
    partner.FullName = "供应商一";
    Chosen = {partner};
    karst::uitest::Click(f->edtUtype->Button());
    Chosen.clear();
    EXPECT_EQ(Calls[SelectBaseOpenerName], 1);
    EXPECT_EQ(f->PartnerId, "0000100001");
    EXPECT_EQ(std::string(f->edtUtype->Text), "供应商一");

    f->GrdMain->LocateRow("ID", "00003");
    f->GridDblClick();
    f->GrdMain->LocateRow("ID", "0000300002");
    Answer("5", "10");
    f->EditClick();
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 5, 1e-9);

    auto shown = [f] {
        std::vector<std::string> ids;
        for (int r = 1; r < f->GrdMain->RowCount; ++r)
            if (const std::string id = Trim(f->GrdMain->GetCellByName("ID", r)); !id.empty())
                ids.push_back(id);
        return ids;
    };
    const auto every = shown();
    ASSERT_GE(every.size(), 2u);
    f->cbxFilter->SelectByUser(2);   // 显示大于0
    EXPECT_EQ(shown(), std::vector<std::string>{"0000300002"});
    f->cbxFilter->SelectByUser(1);   // 显示等于0
    const auto none = shown();
    EXPECT_EQ(none.size(), every.size() - 1);
    EXPECT_EQ(std::count(none.begin(), none.end(), std::string("0000300002")), 0);
    // Another level starts from 显示所有.
    f->ReturnClick();
    EXPECT_EQ(f->cbxFilter->ItemIndex, 0);
}

// The entry dialog of goods consigned to us shows no cost figures, and no
// captions of the cost edits it hides; the one of goods we consign shows both.
TEST_F(IniCommissionWindowTest, EntryDialogShowsCostCaptionsOnlyWithItsCostEdits)
{
    for (const char kind : {'S', 'W'}) {
        TfrmInputIniCommission d(nullptr, kind);
        d.Show();
        karst::uitest::ProcessEvents();
        int costCaptions = 0;
        for (int i = 0; i < d.ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TLabel*>(d.Components(i));
                l && l->isVisible() && std::string(l->Caption).rfind("成本", 0) == 0)
                ++costCaptions;
        EXPECT_EQ(d.edtCostAmount->isVisible(), kind == 'W') << kind;
        EXPECT_EQ(costCaptions, kind == 'W' ? 2 : 0) << kind;
        if (kind == 'S') {
            EXPECT_LT(d.Height, 300);
        }
        d.Close();
    }
}

TEST_F(IniCommissionWindowTest, OpeningEnteredBeforeTheStartAndBadFiguresRefused)
{
    auto* f = OpenOnPaper(false);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->lblStarted->Visible);
    Answer("5", "10");
    f->EditClick();
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 5, 1e-9);
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 10, 1e-9);
    EXPECT_NEAR(StrToQty(f->GrdMain->GetCellByName("num", f->GrdMain->Row)), 5, 1e-9);

    // Quantity without amount: told, nothing stored.
    Answer("5", "0", "数量 和 金额 须都为0或都大于0！");
    f->EditClick();
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 10, 1e-9);

    // All partners: refused before the dialog.
    f->SetPartner("", "全部");
    f->GrdMain->LocateRow("ID", "0000300002");
    ExpectMsgDlg("现在为所有单位合计值");
    f->EditClick();
    Modal.Verify();
}

// A figure typed over the one the opening's box shows replaces it: the box
// opened with its figures unselected, so 5 typed over a holding of 3 stored
// 35 held.
TEST_F(IniCommissionWindowTest, AFigureTypedOverTheShownOneReplacesIt)
{
    auto* f = OpenOnPaper(false);
    ASSERT_NE(f, nullptr);
    Answer("3", "12");
    f->EditClick();
    Modal.Verify();
    ASSERT_NEAR(Held("0000100001", "0000300002"), 3, 1e-9);
    Modal.ExpectForm("TfrmInputIniCommission", [](TForm& dlg) {
        auto& d = dynamic_cast<TfrmInputIniCommission&>(dlg);
        karst::uitest::ProcessEvents();
        karst::uitest::TypeText(d.edtNum, "5");
        EXPECT_EQ(std::string(d.edtNum->Text), "5");
        karst::uitest::Click(d.btnOk);
    });
    f->EditClick();
    Modal.Verify();
    // The price shown stays 12 / 3 = 4: five at 4 are 20.
    EXPECT_NEAR(Held("0000100001", "0000300002"), 5, 1e-9);
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 20, 1e-9);
}

// The opening of goods sent out keyed from the keyboard, field by field in
// the box's order, a price passed over with Tab when the clerk has no price
// but the amount: passing 成本单价 after 金额 1,000 for 300 worked the amount
// out again from the rounded price shown, 3.33 x 300, and 999 was stored;
// a cost price typed did the same. A price typed gives its own amount.
TEST_F(IniCommissionWindowTest, APricePassedOverLeavesTheAmountsAsTyped)
{
    BooksOpened = false;
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    auto* f = OpenFromMenu<TfrmIniCommission>("期初委托商品");
    ASSERT_NE(f, nullptr);
    f->SetPartner("0000200001", "客户一");
    f->GrdMain->LocateRow("ID", "00003");
    f->GridDblClick();
    const struct {
        const char* what;
        // 数量, 单价, 金额, 成本单价, 成本金额 as typed; empty: passed over.
        std::vector<const char*> keyed;
        double num, amount, cost;
    } cases[] = {
        {"the prices passed over", {"300", "", "1000", "", "800"}, 300, 1000, 800},
        {"the amounts passed over", {"40", "2.5", "", "2", ""}, 40, 100, 80},
        {"a cost price typed after the amount", {"300", "", "1000", "4", ""}, 300, 1000, 1200},
    };
    for (const auto& c : cases) {
        f->GrdMain->LocateRow("ID", "0000300002");
        Modal.ExpectForm("TfrmInputIniCommission", [&c](TForm& dlg) {
            auto& d = dynamic_cast<TfrmInputIniCommission&>(dlg);
            karst::uitest::ProcessEvents();
            TSEdit* edits[] = {d.edtNum, d.edtPrice, d.edtAmount, d.edtCostPrice, d.edtCostAmount};
            karst::uitest::Focus(d.edtNum);
            for (std::size_t i = 0; i < c.keyed.size(); ++i) {
                ASSERT_TRUE(edits[i]->Focused()) << c.what << ": field " << i;
                if (*c.keyed[i])
                    karst::uitest::TypeText(edits[i], c.keyed[i]);
                karst::uitest::PressKey(edits[i], VK_TAB);
            }
            karst::uitest::Click(d.btnOk);
        });
        f->EditClick();
        Modal.Verify();
        EXPECT_NEAR(Held("0000200001", "0000300002", "Num", 2), c.num, 1e-9) << c.what;
        EXPECT_NEAR(Held("0000200001", "0000300002", "Amount", 2), c.amount, 0.001) << c.what;
        EXPECT_NEAR(Held("0000200001", "0000300002", "CostAmount", 2), c.cost, 0.001) << c.what;
    }
}

TEST_F(IniCommissionWindowTest, AfterTheStartTheFiguresAreOnlyShown)
{
    auto* f = OpenOnPaper(true);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->lblStarted->Visible);
    Modal.ExpectForm("TfrmInputIniCommission", [](TForm& dlg) {
        auto& d = dynamic_cast<TfrmInputIniCommission&>(dlg);
        EXPECT_FALSE(d.btnOk->Visible);
        EXPECT_FALSE(d.edtNum->Enabled);
        karst::uitest::Click(d.btnCancel);
    });
    f->EditClick();
    Modal.Verify();
    // The procedure refuses as well.
    EXPECT_EQ(DmExecuteProc("d_ModifyInicommission", {"@Gid", "@Uid", "@TYPE", "@Num", "@Amount", "@CostAmount", "@TaxTotal"},
                            {Variant("0000300002"), Variant("0000100001"), Variant(1), Variant(1.0), Variant(1.0),
                             Variant(1.0), Variant(1.0)}),
              -11);
    EXPECT_NEAR(Held("0000100001", "0000300002"), 0, 1e-9);
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

class ProducetWindowTest : public AssemblyWindowsTest {
protected:
    int Template(int kind, const std::string& head, const std::vector<std::pair<std::string, double>>& lines)
    {
        TParams out;
        DmExecuteProc("d_Jxc_ProductAdd;1", {"@Mid", "@Memo", "@Kind", "@PerSonCode", "@FullName"},
                      {Variant(0), Variant(""), Variant(kind), Variant("MB"), Variant(kind == 2 ? "拆分" : "组装")}, &out);
        const TParam* p = out.FindParam("@Mid");
        const int id = p ? p->AsInteger() : 0;
        Exec("insert into d_ProductDetail (GId, Num, MId, Type) values ('" + head + "', 1, " + std::to_string(id) + ", " +
             std::to_string(kind == 2 ? 2 : 0) + ")");
        for (const auto& [g, n] : lines)
            Exec("insert into d_ProductDetail (GId, Num, MId, Type) values ('" + g + "', " + std::to_string(n) + ", " +
                 std::to_string(id) + ", " + std::to_string(kind == 2 ? 3 : 1) + ")");
        return id;
    }
    double Value() { return Num("select coalesce(sum(Amount), 0) from d_stockGoods"); }
    double Avg(const std::string& gid)
    {
        return StockAmount(gid, "00001") / StockNum(gid, "00001");
    }
    // A production bill opened from the menu, both warehouses 总仓, taking
    // out `num` toner cartridges (0303) on its first line.
    TfrmBillProducet* OpenTakingOutToner(const std::string& num)
    {
        auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        SetHeader(f, "SID", "00001", "总仓");
        SetHeader(f, "SID2", "00001", "总仓");
        Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
        Type(f, "NUM", 1, num);
        return f;
    }
};

TEST_F(ProducetWindowTest, TemplateDraftWithWarehousesPostsAtTheComponentsCost)
{
    // Components: a monitor and two toner cartridges per desktop; a split: a
    // monitor into two toner cartridges.
    const std::string monitor = "0000200001", paper = "0000300003", desktop = "0000100001";
    struct Case {
        int kind;
        std::string head;
        std::vector<std::pair<std::string, double>> lines;
        double qty;
        std::vector<std::pair<std::string, double>> out;   // goods leaving and their quantities
        std::string made;                                  // the goods entering (one)
        double madeQty;
    } cases[] = {
        {0, desktop, {{monitor, 1}, {paper, 2}}, 5, {{monitor, 5}, {paper, 10}}, desktop, 5},
        {2, monitor, {{paper, 2}}, 3, {{monitor, 3}}, paper, 6},
    };
    for (const Case& c : cases) {
        const int id = Template(c.kind, c.head, c.lines);
        ASSERT_GT(id, 0);
        auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
        ASSERT_NE(f, nullptr);
        // 调用模板: the template's row in the list, the quantity, 选中.
        Modal.ExpectForm("TfrmProductAssemble", [id, &c](TForm& form) {
            auto& list = dynamic_cast<TfrmProductAssemble&>(form);
            EXPECT_TRUE(list.btnSelect->Visible);
            list.GrdMain->LocateRow("MId", std::to_string(id));
            ASSERT_EQ(Trim(list.GrdMain->GetCellByName("MId", list.GrdMain->Row)), std::to_string(id));
            list.edtNum->Text = std::to_string(static_cast<int>(c.qty));
            karst::uitest::Click(list.btnSelect);
        });
        f->SelAssembleClick();
        Modal.Verify();
        ASSERT_GT(f->BilId, 0);
        SetHeader(f, "SID", "00001", "总仓");
        SetHeader(f, "SID2", "00001", "总仓");
        double outCost = 0;
        for (const auto& [g, n] : c.out)
            outCost += std::round(n * Avg(g) * 100) / 100;
        const double madeBefore = StockNum(c.made, "00001");
        const double madeValueBefore = StockAmount(c.made, "00001");
        const double before = Value();
        ExpectMsgDlg("是否要删除这张草稿？", "Yes");
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill());
        Modal.Verify();
        EXPECT_NEAR(Value(), before, 0.02) << c.kind;
        EXPECT_NEAR(StockNum(c.made, "00001"), madeBefore + c.madeQty, 1e-9);
        EXPECT_EQ(Num("select count(*) from d_Bilndx where BilId = " + std::to_string(f->BilId) + " and Draft = 3"), 0)
            << "the draft goes with the post";
        if (c.kind == 0) {
            EXPECT_NEAR(StockAmount(c.made, "00001") - madeValueBefore, outCost, 0.02);
        }
    }
}

// The tool bar carries one 调用模板, and a click on it is the operator's way
// to a template: the list opens as a picker and the chosen template with its
// quantity becomes the draft shown in the window.
// The partner edit of the consigned stock windows shows its caption whole,
// inside the window, left of the edit.
TEST_F(AssemblyWindowsTest, PartnerCaptionOfTheStockQueriesIsShownWhole)
{
    for (const auto& [function, caption] : {std::pair<const char*, const char*>{"受托库存查询", "供应商"},
                                            std::pair<const char*, const char*>{"委托库存查询", "客户"}}) {
        OpenFunctionByCaption(0, 0, function);
        auto* stock = OpenedWindow<TfrmCommissionStockQuery>();
        ASSERT_NE(stock, nullptr) << function;
        karst::uitest::ProcessEvents();
        ASSERT_NE(stock->edtUid, nullptr);
        TSBoundLabel* label = stock->edtUid->BoundLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetCaption(), caption);
        EXPECT_TRUE(label->isVisible()) << function;
        EXPECT_GE(label->x(), 0) << function << ": the caption starts left of the window";
        EXPECT_LE(label->x() + label->sizeHint().width(), stock->edtUid->Widget()->x()) << function;
        delete stock;
    }
}

TEST_F(ProducetWindowTest, TheOneTemplateButtonOnTheToolBarMakesTheDraft)
{
    const std::string monitor = "0000200001", paper = "0000300003", desktop = "0000100001";
    const int id = Template(0, desktop, {{monitor, 1}, {paper, 2}});
    ASSERT_GT(id, 0);
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    std::vector<TKarstTButton*> shown;
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TKarstTButton*>(f->Components(i));
            b && b->isVisible() && std::string(b->Caption) == "调用模板")
            shown.push_back(b);
    ASSERT_EQ(shown.size(), 1u) << "调用模板 shown on the tool bar";
    Modal.ExpectForm("TfrmProductAssemble", [id](TForm& form) {
        auto& list = dynamic_cast<TfrmProductAssemble&>(form);
        list.GrdMain->LocateRow("MId", std::to_string(id));
        ASSERT_EQ(Trim(list.GrdMain->GetCellByName("MId", list.GrdMain->Row)), std::to_string(id));
        list.edtNum->Text = "4";
        karst::uitest::Click(list.btnSelect);
    });
    karst::uitest::Click(shown[0]);
    Modal.Verify();
    ASSERT_GT(f->BilId, 0);
    // Four desktops: four monitors and eight cartridges out, four desktops in.
    auto lineNum = [&](int kind, const std::string& gid) {
        return Num("select coalesce(sum(Num), 0) from d_BakDly where BilId = " + std::to_string(f->BilId) +
                   " and Kind = " + std::to_string(kind) + " and Gid = '" + gid + "'");
    };
    EXPECT_NEAR(lineNum(1, monitor), 4, 1e-9);
    EXPECT_NEAR(lineNum(1, paper), 8, 1e-9);
    EXPECT_NEAR(lineNum(2, desktop), 4, 1e-9);
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), desktop);
}

// A draft made from a template and posted takes the number the window
// showed, and the window then shows the very next number: the stored draft
// holding that number does not push the counter on while it is loaded, whether
// the draft goes with the post or is kept.
TEST_F(ProducetWindowTest, PostingATemplateDraftShowsTheNextNumberWithoutASkip)
{
    const std::string monitor = "0000200001", paper = "0000300003", desktop = "0000100001";
    const int id = Template(0, desktop, {{monitor, 1}, {paper, 2}});
    ASSERT_GT(id, 0);
    // The number after n: its trailing digits plus one, as wide as before.
    auto following = [](const std::string& n) {
        size_t p = n.size();
        while (p > 0 && std::isdigit(static_cast<unsigned char>(n[p - 1])))
            --p;
        std::string digits = std::to_string(std::stoi(n.substr(p)) + 1);
        if (digits.size() < n.size() - p)
            digits.insert(0, n.size() - p - digits.size(), '0');
        return n.substr(0, p) + digits;
    };
    for (const char* keepDraft : {"Yes", "No"}) {
        auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
        ASSERT_NE(f, nullptr);
        const std::string shown = Trim(std::string(f->edtNumber->Text));
        ASSERT_FALSE(shown.empty());
        Modal.ExpectForm("TfrmProductAssemble", [id](TForm& form) {
            auto& list = dynamic_cast<TfrmProductAssemble&>(form);
            list.GrdMain->LocateRow("MId", std::to_string(id));
            list.edtNum->Text = "1";
            karst::uitest::Click(list.btnSelect);
        });
        f->SelAssembleClick();
        Modal.Verify();
        ASSERT_GT(f->BilId, 0);
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), shown) << "the draft carries the number shown";
        SetHeader(f, "SID", "00001", "总仓");
        SetHeader(f, "SID2", "00001", "总仓");
        ExpectMsgDlg("是否要删除这张草稿？", keepDraft);
        ExpectMsgDlg("过账成功");
        karst::uitest::Click(f->tbtnSave);
        Modal.Verify();
        EXPECT_EQ(Num("select count(*) from d_Bilndx where BilType = 23 and Draft = 2 and Number = '" + shown + "'"), 1)
            << keepDraft;
        EXPECT_EQ(Trim(std::string(f->edtNumber->Text)), following(shown)) << "draft kept: " << keepDraft;
        delete f;
    }
}

// The totals under the goods taken say so (出库数量合计, 出库金额合计), with no
// amount before discount; the goods made show theirs (入库…).
TEST_F(ProducetWindowTest, TotalsNameTheGoodsTakenAndTheGoodsMade)
{
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    // A new bill shows both lines at 0.
    EXPECT_EQ(std::string(f->lblNum->Caption), "出库数量合计 : 0");
    EXPECT_EQ(std::string(f->lblInNum->Caption).rfind("入库数量合计", 0), 0u);
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "2");
    const double amount = StrToFloatLoose(f->GrdMain->GetCellByName("AMOUNT", 1), "0.0000");
    ASSERT_GT(amount, 0);
    EXPECT_EQ(std::string(f->lblNum->Caption), "出库数量合计 : 2");
    const std::string out = f->lblAmountZF->Caption;
    const std::string title = "出库金额合计 : ";
    ASSERT_EQ(out.rfind(title, 0), 0u) << out;
    EXPECT_DOUBLE_EQ(StrToFloatLoose(out.substr(title.size()), "0.0000"), amount);
    EXPECT_FALSE(f->lblAmountZQ->isVisible());
    EXPECT_EQ(std::string(f->lblInNum->Caption).rfind("入库数量合计", 0), 0u);
}

// The goods made go into stock at the cost of the goods taken out: 入库金额合计
// says that amount, whatever price was typed to share it, and the post
// stores it.
TEST_F(ProducetWindowTest, TheGoodsMadeTotalIsTheCostOfTheGoodsTakenOut)
{
    auto* f = OpenTakingOutToner("2");
    ASSERT_NE(f, nullptr);
    const double out = StrToFloatLoose(f->GrdMain->GetCellByName("AMOUNT", 1), "0.0000");
    ASSERT_GT(out, 0);
    f->GrdBottom->SetCellByName("GID", 1, "0000100001");
    f->GrdBottom->SetCellByName("NUM", 1, "1");
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdBottom, f->GrdBottom->Columns->ColumnIndex("PRICE"), 1, "3083.33"));
    auto inAmount = [f] {
        const std::string in = f->lblInAmount->Caption;
        return StrToFloatLoose(in.substr(in.rfind("：") + std::string("：").size()), "0.0000");
    };
    EXPECT_NEAR(inAmount(), out, 0.005);
    Type(f, "NUM", 1, "3");
    const double out3 = StrToFloatLoose(f->GrdMain->GetCellByName("AMOUNT", 1), "0.0000");
    EXPECT_NEAR(inAmount(), out3, 0.005);
    ExpectMsgDlg("过账成功");
    karst::uitest::Click(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(23);
    // The window prices the goods taken out at the rounded cost price: a cent
    // may lie between its figure and the exact cost the stock takes.
    EXPECT_NEAR(Num("select sum(CostAmount) from d_BilDetail where Kind = 2 and Bilid = " + std::to_string(id)), out3, 0.0101);
}

// A set keeping quantities to eight places takes 0.00003 t of a goods out
// and makes 0.00004 t of another: the bill takes both and the stock moves
// by them.
TEST_F(ProducetWindowTest, QuantitiesBelowATenThousandthArePosted)
{
    Exec("update d_SystemData set SValue = '8' where SName = 'NumDigit'");
    LoadNumberDigits();
    const double before = StockNum("0000100001", "00001");
    const double toner = StockNum("0000300003", "00001");
    auto* f = OpenTakingOutToner("0.00003");
    ASSERT_NE(f, nullptr);
    f->GrdBottom->SetCellByName("GID", 1, "0000100001");
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdBottom, f->GrdBottom->Columns->ColumnIndex("NUM"), 1, "0.00004"));
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdBottom, f->GrdBottom->Columns->ColumnIndex("PRICE"), 1, "50000"));
    // 0.00004 x 50,000 = 2.00
    EXPECT_DOUBLE_EQ(StrToFloatLoose(f->GrdBottom->GetCellByName("AMOUNT", 1), "0.00"), 2.0);
    ExpectMsgDlg("过账成功");
    karst::uitest::Click(f->tbtnSave);
    Modal.Verify();
    EXPECT_NEAR(StockNum("0000100001", "00001") - before, 0.00004, 1e-12);
    EXPECT_NEAR(toner - StockNum("0000300003", "00001"), 0.00003, 1e-12);
    EXPECT_NEAR(Num("select sum(Num) from d_BilDetail where Kind = 2 and Bilid = " + std::to_string(LastBill(23))),
                0.00004, 1e-12);
}

// An operator without the right to see costs sees no cost of the goods
// taken out: neither their total nor the goods made's total, which is that
// cost, nor the goods made's prices and amounts, which share it (a price
// left 0 takes the goods' cost, hidden as well), on screen or in print.
TEST_F(ProducetWindowTest, WithoutTheCostRightNoFigureOfTheGoodsMadeShowsTheCost)
{
    // A clerk of the business group, who holds assemblies but not 成本查看.
    LoginAs("00001");
    auto* f = OpenTakingOutToner("2");
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->GrdMain->Amount, 0);
    ASSERT_GT(StockAmount("0000100001", "00001"), 0);
    f->GrdBottom->SetCellByName("GID", 1, "0000100001");
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdBottom, f->GrdBottom->Columns->ColumnIndex("NUM"), 1, "1"));
    EXPECT_GT(StrToFloatLoose(f->GrdBottom->GetCellByName("PRICE", 1), "0.0000"), 0);
    auto view = karst::forms::Internal::PrintGridViewOf(f->GrdBottom);
    ASSERT_NE(view, nullptr);
    for (const char* column : {"PRICE", "AMOUNT"}) {
        const int c = f->GrdBottom->Columns->ColumnIndex(column);
        EXPECT_GE(f->GrdBottom->MaskedCols.IndexOf(std::to_string(c)), 0) << column;
        EXPECT_EQ(view->PrintedCell(c, 1), "***") << column;
    }
    ASSERT_TRUE(karst::testing::TypeIntoCell(f->GrdBottom, f->GrdBottom->Columns->ColumnIndex("PRICE"), 1, "100"));
    EXPECT_EQ(std::string(f->lblAmountZF->Caption), "出库金额合计 : ***");
    EXPECT_EQ(std::string(f->lblInAmount->Caption), "入库金额合计：***");
    CanViewCost = true;
    f->ShowBillTotals();
    EXPECT_NE(std::string(f->lblInAmount->Caption), "入库金额合计：***");
}

// A draft made from a template offers an empty line under its goods made,
// as under its goods taken out: another goods made is picked there, and the
// one the draft holds stays with its quantity.
TEST_F(ProducetWindowTest, ADraftTakesAnotherGoodsMadeBesideItsOwn)
{
    const int id = Template(2, "0000200001", {{"0000300003", 2}});
    ASSERT_GT(id, 0);
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->MakeFromTemplate(id, 3));
    ASSERT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), "0000300003");
    const int last = f->GrdBottom->RowCount - 2;   // the last line above the totals row
    ASSERT_GT(last, 1);
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", last)), "");
    Chosen = {Goods("0000300002", "0302", "打印纸")};
    f->GrdBottom->Row = last;
    f->GrdBottom->Col = f->GrdBottom->Columns->ColumnIndex("GFULLNAME");
    f->PickInGoods("");
    Chosen.clear();
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), "0000300003");
    EXPECT_NEAR(StrToFloatLoose(f->GrdBottom->GetCellByName("NUM", 1), "0.0000"), 6, 1e-9);
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", last)), "0000300002");
}

// The goods made are entered from the keyboard as the goods taken out are:
// Tab and Shift+Tab walk the cells of a grid and stay in it, and F6 goes
// over to the other grid and back, where Enter on the goods code picks the
// goods made into their own lines.
TEST_F(ProducetWindowTest, TheKeyboardGoesOverToTheGoodsMadeAndBack)
{
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    auto in = [](TVibGridsM* g) {
        QWidget* w = QApplication::focusWidget();
        return w && (w == g->Widget() || g->Widget()->isAncestorOf(w));
    };
    karst::uitest::Focus(f->GrdMain);
    ASSERT_TRUE(in(f->GrdMain));
    for (TShiftState shift : {TShiftState{}, TShiftState{ssShift}}) {
        karst::uitest::PressKey(f->GrdMain, VK_TAB, shift);
        karst::uitest::ProcessEvents();
        EXPECT_TRUE(in(f->GrdMain)) << "Tab stays among the cells";
    }
    karst::uitest::PressKey(f->GrdMain, VK_F6);
    karst::uitest::ProcessEvents();
    ASSERT_TRUE(in(f->GrdBottom)) << "F6 did not reach the goods made";
    f->GrdBottom->Col = f->GrdBottom->Columns->ColumnIndex("GPERSONCODE");
    Chosen = {Goods("0000100001", "0101", "云杉商用台式机")};
    karst::uitest::PressKey(f->GrdBottom, VK_RETURN);
    karst::uitest::ProcessEvents();
    Chosen.clear();
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), "0000100001");
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), "") << "the goods made went among the goods taken";
    karst::uitest::PressKey(f->GrdBottom, VK_F6);
    karst::uitest::ProcessEvents();
    EXPECT_TRUE(in(f->GrdMain)) << "F6 did not come back to the goods taken out";
    Modal.Verify();
}

// The quantity of a goods made typed last, with no Enter after it, is
// worked through by the post as Enter would: the goods' cost in the in
// warehouse becomes its price and the quantity at that price its amount,
// instead of the post refusing a price it never asked for.
TEST_F(ProducetWindowTest, AQuantityOfTheGoodsMadeTypedLastIsWorkedThroughByThePostAndTheDraft)
{
    // 0101 in 总仓: 18 at 55,500.00, 3,083.33 each.
    ASSERT_NEAR(StockNum("0000100001", "00001"), 18, 1e-9);
    ASSERT_NEAR(StockAmount("0000100001", "00001"), 55500, 1e-9);
    // The draft first: it moves no stock, so both price the goods made at
    // the same cost.
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "保存 (post)" : "存为草稿");
        auto* f = OpenTakingOutToner("1");
        ASSERT_NE(f, nullptr);
        f->GrdBottom->Row = 1;
        f->GrdBottom->Col = f->GrdBottom->Columns->ColumnIndex("GFULLNAME");
        Chosen = {Goods("0000100001", "0101", "云杉商用台式机")};
        f->PickInGoods("");
        Chosen.clear();
        ASSERT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), "0000100001");
        karst::uitest::Focus(f->GrdBottom);
        f->GrdBottom->Col = f->GrdBottom->Columns->ColumnIndex("NUM");
        karst::uitest::PressKey(f->GrdBottom, VK_F2);
        karst::uitest::ProcessEvents();
        TInplaceEdit* e = f->GrdBottom->InplaceEditor();
        ASSERT_TRUE(e && e->isVisible());
        karst::uitest::TypeText(e, "3");
        karst::uitest::ProcessEvents();
        if (post) {
            ExpectMsgDlg("过账成功");
            ASSERT_TRUE(f->PostCurrentBill());
        } else {
            ExpectMsgDlg("存为草稿成功");
            karst::uitest::Click(f->tbtnSaveAs);
        }
        Modal.Verify();
        // A posted bill's lines are in d_BilDetail, a draft's in d_BakDly.
        const std::string made = std::string("select %s from ") + (post ? "d_BilDetail" : "d_BakDly") +
                                 " d where d.BilType = 23 and d.Kind = 2 and d.Gid = '0000100001'";
        auto field = [&](const char* name) {
            std::string sql = made;
            sql.replace(sql.find("%s"), 2, name);
            return Num(sql);
        };
        EXPECT_NEAR(field("d.Num"), 3, 1e-9);
        EXPECT_NEAR(field("d.Price"), 3083.33, 1e-9);
        EXPECT_NEAR(field("d.Amount"), 9249.99, 1e-9);
        f->Close();
        karst::uitest::ProcessEvents();
    }
    EXPECT_NEAR(StockNum("0000100001", "00001"), 21, 1e-9);
}

// After 保存 posts the bill the window holds a new one: the goods made are
// empty lines again (as many as a new bill has) and their totals read 0.
TEST_F(ProducetWindowTest, AfterThePostTheGoodsMadeStartAgainEmpty)
{
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    const int newRows = f->GrdBottom->RowCount;
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "1");
    f->GrdBottom->SetCellByName("GID", 1, "0000100001");
    f->GrdBottom->SetCellByName("NUM", 1, "1");
    f->GrdBottom->SetCellByName("PRICE", 1, "100");
    f->BottomAfterEdit(f->GrdBottom->Columns->ColumnIndex("PRICE"), 1);
    EXPECT_EQ(std::string(f->lblInNum->Caption).find("0"), std::string::npos) << std::string(f->lblInNum->Caption);
    ExpectMsgDlg("过账成功");
    karst::uitest::Click(f->tbtnSave);
    Modal.Verify();
    EXPECT_EQ(Trim(f->GrdBottom->GetCellByName("GID", 1)), "");
    EXPECT_GE(f->GrdBottom->RowCount, newRows) << "no fewer lines than a new window offers";
    EXPECT_NEAR(f->GrdBottom->Num, 0, 1e-9);
    const std::string in = f->lblInNum->Caption;
    EXPECT_DOUBLE_EQ(StrToFloatLoose(in.substr(in.rfind("：") + std::string("：").size()), "0.0000"), 0) << in;
    const std::string inAmount = f->lblInAmount->Caption;
    EXPECT_DOUBLE_EQ(StrToFloatLoose(inAmount.substr(inAmount.rfind("：") + std::string("：").size()), "0.0000"), 0)
        << inAmount;
}

// A goods stopped (停用) after a template named it: the draft made from
// the template before cannot be posted, and the post says which goods to
// take out; the template itself is refused, naming the goods, and makes no
// draft. The books are untouched either way.
TEST_F(ProducetWindowTest, AStoppedGoodsIsNamedByThePostAndByTheTemplate)
{
    const std::string monitor = "0000200001", paper = "0000300003", desktop = "0000100001";
    const std::string monitorName = Trim(Scalar("select FullName from d_Goods where ID = '" + monitor + "'").toString());
    ASSERT_FALSE(monitorName.empty());
    const int id = Template(0, desktop, {{monitor, 1}, {paper, 2}});
    ASSERT_GT(id, 0);
    const auto callTemplate = [this, id](TfrmBillProducet* f, const std::string& refusal) {
        Modal.ExpectForm("TfrmProductAssemble", [id](TForm& form) {
            auto& list = dynamic_cast<TfrmProductAssemble&>(form);
            list.GrdMain->LocateRow("MId", std::to_string(id));
            list.edtNum->Text = "2";
            karst::uitest::Click(list.btnSelect);
        });
        if (!refusal.empty())
            ExpectMsgDlg(refusal);
        f->SelAssembleClick();
    };
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    callTemplate(f, "");
    Modal.Verify();
    const int draft = f->BilId;
    ASSERT_GT(draft, 0);
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");

    Exec("update d_Goods set deleted = 1 where ID = '" + monitor + "'");
    const double value = Value();
    const int bills = Num("select count(*) from d_Bilndx");
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("商品:" + monitorName + "已被删除或停用!");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx where BilId = " + std::to_string(draft) + " and Draft = 3"), 1)
        << "the draft stays";
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills);
    EXPECT_NEAR(Value(), value, 0.005);
    f->OnCloseQuery = nullptr;
    delete f;

    auto* g = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(g, nullptr);
    callTemplate(g, "模板中的商品【" + monitorName + "】已被删除或停用，不能调用该模板！");
    Modal.Verify();
    EXPECT_LE(g->BilId, 0) << "no draft is shown";
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills) << "no draft is made";
    g->OnCloseQuery = nullptr;
    delete g;
}

TEST_F(ProducetWindowTest, BadGoodsMadeAreRefusedWithNothingWritten)
{
    struct Case {
        const char* gid;
        const char* num;
        const char* price;
        const char* message;
    } cases[] = {
        {"", "", "", "生产组装单无入库商品，保存失败！"},
        {"0000100001", "1", "0", "入库仓库单价不能小于0！"},
        {"0000100001", "0", "100", "入库仓库数量不能小于0！"},
    };
    for (const Case& c : cases) {
        auto* f = OpenTakingOutToner("1");
        ASSERT_NE(f, nullptr);
        f->GrdBottom->SetCellByName("GID", 1, c.gid);
        f->GrdBottom->SetCellByName("NUM", 1, c.num);
        f->GrdBottom->SetCellByName("PRICE", 1, c.price);
        const int bills = Num("select count(*) from d_Bilndx");
        ExpectMsgDlg(c.message);
        EXPECT_FALSE(f->PostCurrentBill()) << c.message;
        Modal.Verify();
        EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills) << c.message;
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

class TemplateEditorTest : public AssemblyWindowsTest {
protected:
    std::unique_ptr<TfrmProductAssembleDetail> Editor(const std::string& name, bool withGoods, bool withLine)
    {
        auto e = std::make_unique<TfrmProductAssembleDetail>(nullptr, 'A', 0, 0);
        e->edtCode->Text = "MB-1";
        e->edtName->Text = name;
        if (withGoods) {
            e->edtGoods->Typeid = "0000100001";
            e->edtGoods->Text = "台式机";
        }
        e->edtNum->Text = "1";
        if (withLine) {
            e->GrdMain->SetCellByName("GID", 1, "0000200001");
            e->GrdMain->SetCellByName("Num", 1, "2");
        }
        return e;
    }
    int Templates() { return static_cast<int>(Num("select count(*) from d_Product")); }
};

TEST_F(TemplateEditorTest, IncompleteTemplatesAreRefusedWithNothingWritten)
{
    struct Case {
        const char* name;
        bool goods, line;
        const char* message;
        const char *headNum = "1", *lineNum = "2";
    } cases[] = {
        {"台式组装", true, false, "请在表格中至少选择一种商品！"},
        {"", true, true, "请输入模板名称！"},
        {"台式组装", false, true, "请选择生成商品！"},
        // Saved, such a template made no bill ("调用模板失败！") or a line
        // that no post takes.
        {"台式组装", true, true, "生成商品的数量必须大于0！", "0"},
        {"台式组装", true, true, "生成商品的数量必须大于0！", ""},
        {"台式组装", true, true, "第1行【液晶显示器】的数量必须大于0！", "1", "0"},
        {"台式组装", true, true, "第1行【液晶显示器】的数量必须大于0！", "1", "-2"},
    };
    for (const Case& c : cases) {
        const int before = Templates();
        auto e = Editor(c.name, c.goods, c.line);
        e->edtNum->Text = c.headNum;
        if (c.line) {
            e->GrdMain->SetCellByName("GFullName", 1, "液晶显示器");
            e->GrdMain->SetCellByName("Num", 1, c.lineNum);
        }
        ExpectMsgDlg(c.message);
        EXPECT_FALSE(e->SaveTemplate()) << c.message;
        Modal.Verify();
        EXPECT_EQ(Templates(), before) << c.message;
    }
}

// A set keeping quantities to eight places: a template keeps every place
// of its quantities, in the table, in the editor and in the picker.
TEST_F(TemplateEditorTest, QuantitiesKeepEveryPlaceTheSetKeeps)
{
    Exec("update d_SystemData set SValue = '8' where SName = 'NumDigit'");
    LoadNumberDigits();
    auto e = Editor("散料组装", true, true);
    e->edtNum->Text = "12345.6789";
    e->GrdMain->SetCellByName("Num", 1, "0.00004");
    ExpectMsgDlg("保存成功");
    ASSERT_TRUE(e->SaveTemplate());
    Modal.Verify();
    const std::string mid = std::to_string(e->TemplateId);
    EXPECT_DOUBLE_EQ(Num("select Num from d_ProductDetail where MId = " + mid + " and Type = 0"), 12345.6789);
    EXPECT_DOUBLE_EQ(Num("select Num from d_ProductDetail where MId = " + mid + " and Type = 1"), 0.00004);

    TfrmProductAssembleDetail again(nullptr, 'E', 0, e->TemplateId);
    EXPECT_EQ(std::string(again.edtNum->Text), "12345.6789");

    // The picker offers the template's own quantity and takes one below a
    // ten-thousandth.
    Modal.ExpectForm("TfrmProductAssemble", [&mid](TForm& form) {
        auto& list = dynamic_cast<TfrmProductAssemble&>(form);
        list.GrdMain->LocateRow("MId", mid);
        EXPECT_EQ(std::string(list.edtNum->Text), "12345.6789");
        list.edtNum->Text = "0.00004";
        karst::uitest::Click(list.btnSelect);
    });
    int id = 0;
    double quantity = 0;
    EXPECT_TRUE(PickProductTemplateFromList(id, quantity));
    Modal.Verify();
    EXPECT_EQ(std::to_string(id), mid);
    EXPECT_DOUBLE_EQ(quantity, 0.00004);
}

TEST_F(TemplateEditorTest, HeaderAndLinesAreSavedTogether)
{
    auto e = Editor("台式组装", true, true);
    ExpectMsgDlg("保存成功");
    ASSERT_TRUE(e->SaveTemplate());
    Modal.Verify();
    const int id = e->TemplateId;
    EXPECT_EQ(Num("select count(*) from d_ProductDetail where MId = " + std::to_string(id)), 2);
    EXPECT_EQ(Num("select Num from d_ProductDetail where MId = " + std::to_string(id) + " and Type = 1"), 2);
    EXPECT_EQ(std::string(e->edtName->Text), "") << "the editor is cleared";

    // The lines cannot be written: the new header goes again, and the
    // operator is told.
    const int before = Templates();
    Exec("create trigger t_refuse_lines before insert on d_ProductDetail begin select raise(abort, 'refused'); end");
    auto bad = Editor("拆分失败", true, true);
    ExpectMsgDlg("模板明细保存失败，模板没有保存！");
    EXPECT_FALSE(bad->SaveTemplate());
    Modal.Verify();
    Exec("drop trigger t_refuse_lines");
    EXPECT_EQ(Templates(), before);
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

TEST_F(AssemblyWindowsTest, DetailLedgerRunsTheHoldingAndRestartsWithoutReversals)
{
    // 10 at 30, 5 at 40, 3 returned at the average, the 5 reversed.
    for (const auto& [fn, num, price] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"受托收货单", "10", "30"}, {"受托收货单", "5", "40"}, {"受托退货单", "3", ""}}) {
        auto* f = Bill(fn, num, price);
        ASSERT_NE(f, nullptr) << fn;
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill()) << fn;
        Modal.Verify();
    }
    const int second = static_cast<int>(Num("select min(BilId) from d_Bilndx where BilType = 41 and Draft = 2 and BilId >"
                                            " (select min(BilId) from d_Bilndx where BilType = 41 and Draft = 2)"));
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"},
                            {Variant(Trim(Scalar("select Date from d_Bilndx where BilId = " + std::to_string(second))
                                              .toString())),
                             Variant(second)}),
              0);
    const double avg = 500.0 / 15, returned = std::round(3 * avg * 100) / 100;

    TParamsList list;
    list.AddTerm(bCustom01, "", "受托收货库存明细账", "受托收货库存明细账", false);
    list.AddTerm(bCustom02, "", "A", "A", false);
    list.AddTerm(bGtype, "商品", "打印纸", "0000300002");
    list.AddTerm(bUtype, "往来单位", "供应商一", "0000100001");
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    auto* d = OpenCommissionDetail('S', &list);
    Modal.Verify();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->DataRowCount(), 4);
    const std::vector<std::pair<double, double>> all = {{10, 300}, {15, 500}, {12, 500 - returned}, {7, 300 - returned}};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_NEAR(StrToQty(d->GrdMain->GetCellByName("JsNum", r)), all[r - 1].first, 1e-9) << r;
        EXPECT_NEAR(StrToAmount(d->GrdMain->GetCellByName("JsAmount", r)), all[r - 1].second, 0.005) << r;
    }
    d->chkFilterRed->Checked = true;
    d->SetFilterRed(true);
    ASSERT_EQ(d->DataRowCount(), 2);
    EXPECT_NEAR(StrToQty(d->GrdMain->GetCellByName("JsNum", 1)), 10, 1e-9);
    EXPECT_NEAR(StrToQty(d->GrdMain->GetCellByName("JsNum", 2)), 7, 1e-9);
    delete d;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

TEST_F(AssemblyWindowsTest, GoodsPerPartnerShowsTheHoldingAndDrillsDown)
{
    for (const auto& [fn, num, price] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"受托收货单", "10", "30"}, {"受托退货单", "4", ""}}) {
        auto* f = Bill(fn, num, price);
        ASSERT_NE(f, nullptr) << fn;
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill()) << fn;
        Modal.Verify();
    }
    // From the menu: the conditions asked, taken as they are.
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    OpenFunctionByCaption(0, 0, "受托供应商商品查询");
    Modal.Verify();
    auto* q = OpenedWindow<TfrmCommissionUGoodsQuery>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Params->GetParamValue(bPtype), "") << "no partner chosen: every partner";
    q->GrdMain->LocateRow("GId", "0000300002");
    const int r = q->GrdMain->Row;
    ASSERT_EQ(Trim(q->GrdMain->GetCellByName("UId", r)), "0000100001");
    EXPECT_NEAR(StrToQty(q->GrdMain->GetCellByName("NumBefore", r)), 6, 1e-9);
    EXPECT_NEAR(StrToAmount(q->GrdMain->GetCellByName("AmountBefore", r)), 180, 0.005);
    q->DetailClick();
    auto* d = OpenedWindow<TfrmCommissionDetail>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->QueryType, "D");
    EXPECT_EQ(d->DataRowCount(), 2);
    delete d;
    delete q;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

// The detail ledgers opened from the consignment queries name their goods,
// partner and dates in the condition line, never the title or the query
// type handed over with them (":受托收货库存明细账  :A" was shown).
TEST_F(AssemblyWindowsTest, DetailLedgerConditionLineShowsOnlyRealConditions)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    delete f;

    auto expectClean = [](TfrmCommissionDetail* d, const char* type, const char* title) {
        ASSERT_NE(d, nullptr) << type;
        EXPECT_EQ(d->QueryType, type);
        EXPECT_EQ(d->Title, title);
        const std::string text = d->edtCondition->Text;
        EXPECT_NE(text.find("商品:"), std::string::npos) << text;
        EXPECT_EQ(text.find(title), std::string::npos) << text;
        EXPECT_EQ(text.find(std::string(":") + type + " "), std::string::npos) << text;
        EXPECT_NE(text.substr(0, 1), ":") << text;
    };
    OpenFunctionByCaption(0, 0, "受托库存查询");
    auto* q = OpenedWindow<TfrmCommissionStockQuery>();
    ASSERT_NE(q, nullptr);
    q->GrdMain->LocateRow("ID", "00003");
    q->GridDblClick();
    q->GrdMain->LocateRow("ID", "0000300002");
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    q->DetailClick();
    Modal.Verify();
    auto* d = OpenedWindow<TfrmCommissionDetail>();
    expectClean(d, "A", "受托收货库存明细账");
    delete d;
    delete q;

    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    OpenFunctionByCaption(0, 0, "受托供应商商品查询");
    Modal.Verify();
    auto* u = OpenedWindow<TfrmCommissionUGoodsQuery>();
    ASSERT_NE(u, nullptr);
    u->GrdMain->LocateRow("GId", "0000300002");
    u->DetailClick();
    d = OpenedWindow<TfrmCommissionDetail>();
    expectClean(d, "D", "受托供应商商品明细账");
    delete d;
    delete u;
}

// A company whose year starts on December 26 (months from the 26th to the
// 25th): the consignment queries' "year so far" starts with its year, not
// on January 1, which would leave out what was sent and settled in the
// year's last days of December.
TEST_F(AssemblyWindowsTest, ConsignmentQueriesStartTheYearSoFarWithTheBooksYear)
{
    const std::string start = Scalar("select StartDate from d_MonthProc where period = 1").toString().substr(0, 10);
    const std::string decemberStart = std::to_string(std::stoi(start.substr(0, 4)) - 1) + "-12-26";
    Exec("update d_MonthProc set StartDate = '" + decemberStart + "' where period = 1");
    for (const char* function : {"受托供应商商品查询", "受托结算查询"}) {
        SCOPED_TRACE(function);
        Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
        OpenFunctionByCaption(0, 0, function);
        Modal.Verify();
        TfrmMDIParent* q = std::string(function) == "受托结算查询"
                               ? static_cast<TfrmMDIParent*>(OpenedWindow<TfrmCommissionJS>())
                               : static_cast<TfrmMDIParent*>(OpenedWindow<TfrmCommissionUGoodsQuery>());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Params->GetParamValue(bDateBegin), decemberStart);
        delete q;
    }
}

TEST_F(AssemblyWindowsTest, SettlementQueryAsksItsConditionsAndShowsThePeriod)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();

    // Cancelled: no window.
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btCancle")); });
    EXPECT_FALSE(OpenFunctionByCaption(0, 0, "受托结算查询") && OpenedWindow<TfrmCommissionJS>());
    Modal.Verify();

    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    OpenFunctionByCaption(0, 0, "受托结算查询");
    Modal.Verify();
    auto* q = OpenedWindow<TfrmCommissionJS>();
    ASSERT_NE(q, nullptr);
    q->GrdMain->LocateRow("ID", "00003");
    const int r = q->GrdMain->Row;
    EXPECT_NEAR(StrToQty(q->GrdMain->GetCellByName("FhNum", r)), 10, 1e-9);
    EXPECT_NEAR(StrToPrice(q->GrdMain->GetCellByName("FhPrice", r)), 30, 1e-9);
    EXPECT_NEAR(StrToQty(q->GrdMain->GetCellByName("QmNum", r)), 10, 1e-9);
    EXPECT_EQ(Trim(q->GrdMain->GetCellByName("JsPrice", r)), "") << "nothing settled: no price";
    delete q;
}

// Goods sent on consignment show an operator without 成本查看 what they
// fetch, never what they cost: 委托库存查询 hides 成本金额, and so do the
// settlement query's 期末成本金额 and its settlement ledger's 成本金额,
// which said the same figures; the ledger's totals row adds 成本金额 up.
TEST_F(AssemblyWindowsTest, GoodsSentShowTheClerkNoCostInTheSettlementBooks)
{
    const std::string paper = "0000300002", client = "0000200001";
    const double unit = StockAmount(paper, "00002") / StockNum(paper, "00002");   // the shop's average
    for (const auto& [fn, num, price] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"委托发货单", "10", "200"}, {"委托结算单", "4", "250"}}) {
        auto* f = OpenFromMenu<TfrmBilCommission>(fn);
        ASSERT_NE(f, nullptr) << fn;
        SetHeader(f, "UID", client, "明远贸易有限公司");
        SetHeader(f, "SID", "00002", "门市部仓库");
        Pick(f, 1, {Goods(paper, "0302", "复印纸")});
        Type(f, "NUM", 1, num);
        Type(f, "PRICE", 1, price);
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill()) << fn;
        Modal.Verify();
    }
    const double sentCost = std::round(10 * unit * 100) / 100, settledCost = std::round(4 * sentCost / 10 * 100) / 100;
    const double heldCost = sentCost - settledCost;
    ASSERT_NEAR(Held(client, paper, "CostAmount", 2), heldCost, 0.005);

    struct Seen {
        std::string closingCost, settledCost, settledCostTotal, settledAmount;
    };
    // Without the right: a clerk of the business group, who holds the
    // query but not 成本查看.
    auto look = [&](bool right) {
        if (!right)
            LoginAs("00001");
        Seen seen;
        Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
        OpenFunctionByCaption(0, 0, "委托结算查询");
        Modal.Verify();
        auto* q = OpenedWindow<TfrmCommissionJS>();
        EXPECT_NE(q, nullptr);
        if (!q)
            return seen;
        q->GrdMain->LocateRow("ID", "00003");
        seen.closingCost = q->GrdMain->GetShownCell(q->GrdMain->Columns->ColumnIndex("QmCostAmount"), q->GrdMain->Row);
        delete q;
        TParamsList list;
        list.AddTerm(bCustom01, "", "委托结算明细账", "委托结算明细账", false);
        list.AddTerm(bCustom02, "", "B", "B", false);
        list.AddTerm(bGtype, "商品", "复印纸", paper);
        list.AddTerm(bUtype, "往来单位", "明远贸易有限公司", client);
        Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
        auto* d = OpenCommissionDetail('W', &list);
        Modal.Verify();
        EXPECT_NE(d, nullptr);
        if (!d)
            return seen;
        EXPECT_EQ(d->DataRowCount(), 1);
        const int cost = d->GrdMain->Columns->ColumnIndex("CostAmount");
        seen.settledCost = d->GrdMain->GetShownCell(cost, 1);
        seen.settledCostTotal = Trim(d->GrdMain->GetCellAt(cost, d->GrdMain->RowCount - 1));
        seen.settledAmount = d->GrdMain->GetShownCell(d->GrdMain->Columns->ColumnIndex("Amount"), 1);
        delete d;
        return seen;
    };
    const Seen boss = look(true);
    EXPECT_NEAR(StrToAmount(boss.closingCost), heldCost, 0.005);
    EXPECT_NEAR(StrToAmount(boss.settledCost), settledCost, 0.005);
    EXPECT_NEAR(StrToAmount(boss.settledCostTotal), settledCost, 0.005) << "the totals row adds the cost up";
    EXPECT_NEAR(StrToAmount(boss.settledAmount), 1000, 0.005) << "4 settled at 250 (sent at 200)";
    const Seen clerk = look(false);
    CanViewCost = true;
    EXPECT_EQ(clerk.closingCost, "***");
    EXPECT_EQ(clerk.settledCost, "***");
    EXPECT_EQ(clerk.settledAmount, "***");
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

// The rows of the grid that hold a record (not the totals row).
std::vector<std::string> cqShownIds(TVibGrid* g)
{
    std::vector<std::string> ids;
    for (int r = 1; r < g->RowCount; ++r) {
        const std::string id = Trim(g->GetCellByName("ID", r));
        if (!id.empty())
            ids.push_back(id);
    }
    return ids;
}

bool cqShows(TVibGrid* g, const std::string& id)
{
    const auto ids = cqShownIds(g);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(AssemblyWindowsTest, QueryFilterBoxesHideRowsByTheirFigures)
{
    // Paper: 10 received, 4 settled (still held). Toner: 5 received and all
    // settled. The other goods of the class: nothing at all.
    const std::string paper = "0000300002", toner = "0000300003";
    for (const auto& [fn, gid, name, num] : std::vector<std::tuple<const char*, std::string, const char*, const char*>>{
             {"受托收货单", paper, "打印纸", "10"}, {"受托结算单", paper, "打印纸", "4"},
             {"受托收货单", toner, "硒鼓", "5"}, {"受托结算单", toner, "硒鼓", "5"}}) {
        auto* f = OpenFromMenu<TfrmBilCommission>(fn);
        ASSERT_NE(f, nullptr) << fn;
        SetHeader(f, "UID", "0000100001", "供应商一");
        SetHeader(f, "SID", "00001", "总仓");
        Pick(f, 1, {Goods(gid, "", name)});
        Type(f, "NUM", 1, num);
        Type(f, "PRICE", 1, "30");
        ExpectMsgDlg("过账成功");
        ASSERT_TRUE(f->PostCurrentBill()) << fn;
        Modal.Verify();
    }

    // Stock: the held goods, or the goods held no more.
    OpenFunctionByCaption(0, 0, "受托库存查询");
    auto* stock = OpenedWindow<TfrmCommissionStockQuery>();
    ASSERT_NE(stock, nullptr);
    stock->GrdMain->LocateRow("ID", "00003");
    stock->GridDblClick();
    const auto everyGoods = cqShownIds(stock->GrdMain);
    ASSERT_GE(everyGoods.size(), 3u);
    stock->cbxFilter->SelectByUser(1);
    EXPECT_EQ(cqShownIds(stock->GrdMain), std::vector<std::string>{paper});
    stock->cbxFilter->SelectByUser(2);
    EXPECT_EQ(cqShownIds(stock->GrdMain).size(), everyGoods.size() - 1);
    EXPECT_FALSE(cqShows(stock->GrdMain, paper));
    EXPECT_TRUE(cqShows(stock->GrdMain, toner));
    // Another level starts from 全部显示.
    stock->ReturnClick();
    EXPECT_EQ(stock->cbxFilter->ItemIndex, 0);
    EXPECT_TRUE(stock->GrdMain->RowCount > 2 && cqShows(stock->GrdMain, "00003"));
    delete stock;

    // Settlement: not yet settled, settled, and with 过滤掉没有收货商品 both
    // conditions together.
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    OpenFunctionByCaption(0, 0, "受托结算查询");
    Modal.Verify();
    auto* js = OpenedWindow<TfrmCommissionJS>();
    ASSERT_NE(js, nullptr);
    js->GrdMain->LocateRow("ID", "00003");
    js->GridDblClick();
    ASSERT_GE(cqShownIds(js->GrdMain).size(), 3u);
    js->cbxFilter->SelectByUser(1);
    EXPECT_EQ(cqShownIds(js->GrdMain), std::vector<std::string>{paper});
    js->cbxFilter->SelectByUser(2);
    EXPECT_EQ(cqShownIds(js->GrdMain), std::vector<std::string>{toner});
    js->chkNoReceipt->Checked = true;
    EXPECT_EQ(js->cbxFilter->ItemIndex, 0);
    EXPECT_EQ(cqShownIds(js->GrdMain), (std::vector<std::string>{paper, toner}));
    js->cbxFilter->SelectByUser(1);
    EXPECT_EQ(js->cdsGetRecordSet->Filter(), "QmNum <> 0 and  FhNum <> 0");
    EXPECT_EQ(cqShownIds(js->GrdMain), std::vector<std::string>{paper});
    js->chkNoReceipt->Checked = false;
    EXPECT_GE(cqShownIds(js->GrdMain).size(), 3u);

    // 查询条件: another supplier, and the figures are that supplier's.
    js->Params->SetParamValue(bPtype, "0000100002");
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    EXPECT_TRUE(js->ConditionClick());
    Modal.Verify();
    EXPECT_EQ(js->PartnerId, "0000100002");
    js->GrdMain->LocateRow("ID", paper);
    EXPECT_NEAR(StrToQty(js->GrdMain->GetCellByName("FhNum", js->GrdMain->Row)), 0, 1e-9);
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btCancle")); });
    EXPECT_FALSE(js->ConditionClick());
    Modal.Verify();
    EXPECT_EQ(js->PartnerId, "0000100002");
    delete js;

    // Partners: the box is kept from level to level.
    OpenFunctionByCaption(0, 0, "受托供应商查询");
    auto* partners = OpenedWindow<TfrmCommissionUtype>();
    ASSERT_NE(partners, nullptr);
    const auto allClasses = cqShownIds(partners->GrdMain);
    partners->cbxFilter->SelectByUser(1);
    const auto withValue = cqShownIds(partners->GrdMain);
    ASSERT_FALSE(withValue.empty());
    EXPECT_LT(withValue.size(), allClasses.size());
    partners->GrdMain->LocateRow("ID", withValue.front());
    partners->GridDblClick();
    EXPECT_EQ(partners->cbxFilter->ItemIndex, 1);
    EXPECT_EQ(cqShownIds(partners->GrdMain), std::vector<std::string>{"0000100001"});
    delete partners;
}

TEST_F(AssemblyWindowsTest, DetailLedgerAsksItsPeriodAndOpensTheBillBehindARow)
{
    auto* f = Bill("受托收货单", "10", "30");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int bill = LastBill(41);
    delete f;

    OpenFunctionByCaption(0, 0, "受托库存查询");
    auto* q = OpenedWindow<TfrmCommissionStockQuery>();
    ASSERT_NE(q, nullptr);
    q->GrdMain->LocateRow("ID", "00003");
    q->GridDblClick();
    q->GrdMain->LocateRow("ID", "0000300002");
    // Cancelled: no ledger.
    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btCancle")); });
    q->DetailClick();
    Modal.Verify();
    EXPECT_EQ(OpenedWindow<TfrmCommissionDetail>(), nullptr);

    Modal.ExpectForm("TfrmCondBox", [](TForm& box) { karst::uitest::Click(box.Find<TSBitbtn>("btnOk")); });
    q->DetailClick();
    Modal.Verify();
    auto* d = OpenedWindow<TfrmCommissionDetail>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->QueryType, "A");
    EXPECT_FALSE(d->Params->GetParamValue(bDateBegin).empty());
    ASSERT_EQ(d->DataRowCount(), 1);
    // The totals row opens nothing; the data row its bill.
    d->GrdMain->Row = d->GrdMain->RowCount - 1;
    EXPECT_FALSE(d->OpenBillClick());
    d->GrdMain->Row = 1;
    EXPECT_TRUE(d->OpenBillClick());
    auto* opened = OpenedWindow<TfrmBilCommission>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->BilId, bill);
    delete d;
    delete q;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

TEST_F(AssemblyWindowsTest, DoubleClickOnAPriceOffersTheStoredPricesUntilPosted)
{
    std::string askedFor;
    TOpenerTable::Instance().Register("SelectGoodsPrice", [&askedFor](const TOpenerArgs& a) {
        askedFor = *a.Text2;
        *a.Text1 = "42";
        return true;
    });
    const auto dblClick = [](TfrmBillParent* f, const char* column) {
        f->GrdMain->Row = 1;
        f->GrdMain->Col = f->GrdMain->Columns->ColumnIndex(column);
        f->GridDblClick();
    };
    auto* f = Bill("受托收货单", "3", "30");
    ASSERT_NE(f, nullptr);
    dblClick(f, "NUM");
    EXPECT_EQ(askedFor, "") << "only the price cell asks";
    dblClick(f, "PRICE");
    EXPECT_EQ(askedFor, "0000300002");
    EXPECT_NEAR(StrToPrice(f->GrdMain->GetCellByName("PRICE", 1)), 42, 1e-9);
    EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("AMOUNT", 1)), 126, 0.005) << "the line follows its price";
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 126, 0.005);

    // A posted bill is not changed.
    auto* posted = OpenBilCommission(41, LastBill(41));
    ASSERT_NE(posted, nullptr);
    askedFor.clear();
    dblClick(posted, "PRICE");
    EXPECT_EQ(askedFor, "");
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

TEST_F(ProducetWindowTest, TemplatePickerAsksForAQuantityAboveZero)
{
    const int id = Template(0, "0000100001", {{"0000200001", 1}});
    ASSERT_GT(id, 0);
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    const int bills = Num("select count(*) from d_Bilndx");
    // 0 is refused in the list, which stays open; cancelled, no draft.
    Modal.ExpectForm("TfrmProductAssemble", [id](TForm& form) {
        auto& list = dynamic_cast<TfrmProductAssemble&>(form);
        EXPECT_EQ(std::string(list.edtNum->Text), "1") << "the first row's quantity";
        list.GrdMain->LocateRow("MId", std::to_string(id));
        ASSERT_EQ(Trim(list.GrdMain->GetCellByName("MId", list.GrdMain->Row)), std::to_string(id));
        list.edtNum->Text = "0";
        karst::uitest::Click(list.btnSelect);
        EXPECT_EQ(list.ChosenId, 0);
        karst::uitest::Click(list.btnClose);
    });
    ExpectMsgDlg("组装或拆分数量必须大于0！");
    f->SelAssembleClick();
    Modal.Verify();
    EXPECT_EQ(Num("select count(*) from d_Bilndx"), bills);
    EXPECT_EQ(f->BilId, 0);
}

TEST_F(ProducetWindowTest, TemplateListFromTheMenuMaintainsAndEditsTemplates)
{
    const int id = Template(0, "0000100001", {{"0000200001", 1}});
    // The menu's list: no 选中 and no quantity; a double click opens the
    // editor on the template, loaded.
    Modal.ExpectForm("TfrmProductAssemble", [](TForm& form) {
        auto& list = dynamic_cast<TfrmProductAssemble&>(form);
        EXPECT_FALSE(list.btnSelect->Visible);
        EXPECT_FALSE(list.edtNum->Visible);
        karst::uitest::Click(list.btnEdit);
        karst::uitest::Click(list.btnClose);
    });
    Modal.ExpectForm("TfrmProductAssembleDetail", [](TForm& form) {
        auto& e = dynamic_cast<TfrmProductAssembleDetail&>(form);
        EXPECT_EQ(std::string(e.edtGoods->Caption), "生成商品");
        EXPECT_EQ(Trim(std::string(e.edtGoods->Typeid)), "0000100001");
        EXPECT_EQ(Trim(e.GrdMain->GetCellByName("GID", 1)), "0000200001");
        karst::uitest::Click(e.btnClose);
    });
    OpenFunctionByCaption(0, 0, "生产模板");
    Modal.Verify();
    (void)id;
}

// Only the goods edit of the editor picks a record; the other edits are
// typed (a picker button on them offered nothing), and the quantities take
// numbers only, in the editor and in the picker's 组装/拆分数量.
TEST_F(TemplateEditorTest, OnlyTheGoodsEditPicksAndQuantitiesTakeNumbers)
{
    auto e = std::make_unique<TfrmProductAssembleDetail>(nullptr, 'A', 0, 0);
    e->Show();
    karst::uitest::ProcessEvents();
    EXPECT_TRUE(e->edtGoods->BtnVisible);
    for (TSLabelBtnEdit* typed : {e->edtCode, e->edtName, e->edtNum, e->edtMemo})
        EXPECT_FALSE(typed->BtnVisible) << std::string(typed->Caption);
    e->edtNum->Text = "";
    karst::uitest::Focus(e->edtNum);
    karst::uitest::TypeText(e.get(), "2x.5");
    EXPECT_EQ(std::string(e->edtNum->Text), "2.5");
    e->Close();

    TfrmProductAssemble list(nullptr, true);
    EXPECT_FALSE(list.edtNum->BtnVisible);
    list.Show();
    karst::uitest::ProcessEvents();
    list.edtNum->Text = "";
    karst::uitest::Focus(list.edtNum);
    karst::uitest::TypeText(&list, "3a");
    EXPECT_EQ(std::string(list.edtNum->Text), "3");
    list.Close();
}

// A goods code typed into a line of the template and ended with Enter is
// the picker's search text: the one goods it names fills the line.
TEST_F(TemplateEditorTest, ACodeTypedIntoALineSearchesThePicker)
{
    std::vector<std::string> searched;
    TOpenerTable::Instance().Register(SelectBaseOpenerName, [this, &searched](const TOpenerArgs& a) {
        auto* r = static_cast<TSelectBaseRequest*>(a.Params);
        if (!r)
            return false;
        searched.push_back(r->SearchText);
        r->Result = {Goods("0000200001", "0201", "液晶显示器")};
        return true;
    });
    auto e = std::make_unique<TfrmProductAssembleDetail>(nullptr, 'A', 0, 0);
    e->Show();
    karst::uitest::ProcessEvents();
    ASSERT_TRUE(karst::testing::TypeIntoCell(e->GrdMain, e->GrdMain->Columns->ColumnIndex("PersonCode"), 1, "0201"));
    EXPECT_EQ(searched, std::vector<std::string>{"0201"});
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GID", 1)), "0000200001");
    // Its quantity is typed too, and saved with the template.
    ASSERT_TRUE(karst::testing::TypeIntoCell(e->GrdMain, e->GrdMain->Columns->ColumnIndex("Num"), 1, "2"));
    EXPECT_DOUBLE_EQ(StrToFloatLoose(e->GrdMain->GetCellByName("Num", 1), "0.0000"), 2);
    e->edtCode->Text = "MB-2";
    e->edtName->Text = "台式机组装";
    e->edtGoods->Typeid = "0000100001";
    e->edtGoods->Text = "台式机";
    e->edtNum->Text = "1";
    ExpectMsgDlg("保存成功");
    ASSERT_TRUE(e->SaveTemplate());
    Modal.Verify();
    EXPECT_DOUBLE_EQ(Num("select Num from d_ProductDetail where Type = 1 and GId = '0000200001' and MId = "
                         "(select max(MId) from d_Product)"),
                     2);
    e->Close();
}

TEST_F(TemplateEditorTest, GoodsArePickedIntoLinesOnceAndLinesAreDeleted)
{
    auto e = std::make_unique<TfrmProductAssembleDetail>(nullptr, 'A', 0, 0);
    EXPECT_EQ(std::string(e->edtGoods->Caption), "生成商品");
    e->GrdMain->Row = 1;
    Chosen = {Goods("0000200001", "0201", "液晶显示器")};
    e->AddLineClick();
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GID", 1)), "0000200001");
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GFullName", 1)), "液晶显示器");
    // 新增 goes to the first free line below.
    e->GrdMain->Row = 1;
    Chosen = {Goods("0000300003", "0303", "硒鼓")};
    e->AddLineClick();
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GID", 2)), "0000300003");
    EXPECT_GE(e->GrdMain->RowCount, 4) << "a free line after the last goods";
    // A goods already listed becomes the current line, no second line.
    const int rows = e->GrdMain->RowCount;
    e->GrdMain->Row = 3;
    Chosen = {Goods("0000200001", "0201", "液晶显示器")};
    EXPECT_FALSE(e->PickGoods(""));
    EXPECT_EQ(e->GrdMain->Row, 1);
    EXPECT_EQ(e->GrdMain->RowCount, rows);
    EXPECT_EQ(e->GrdMain->FindRow("GID", "0000200001"), 1);
    // 删除 empties the line; its goods is no longer in the template.
    e->GrdMain->Row = 1;
    e->DeleteLineClick();
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GID", 1)), "");
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GFullName", 1)), "");
    // Enter in 数量 goes on to the next line's goods and asks for one.
    e->GrdMain->Row = 2;
    e->GrdMain->Col = e->GrdMain->Columns->ColumnIndex("Num");
    Chosen = {Goods("0000300002", "0302", "打印纸")};
    e->GridKeyEnter();
    EXPECT_EQ(e->GrdMain->Row, 3);
    EXPECT_EQ(Trim(e->GrdMain->GetCellByName("GID", 3)), "0000300002");
    Chosen.clear();
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

// The printed body: the goods taken, a line "入库商品", then the goods made,
// read through the same columns.
TEST_F(ProducetWindowTest, PrintedBodyListsTheGoodsMadeAfterTheGoodsTaken)
{
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓"), Goods("0000200001", "0201", "液晶显示器")});
    Type(f, "NUM", 1, "2");
    Type(f, "NUM", 2, "1");
    f->GrdBottom->SetCellByName("GID", 1, "0000100001");
    f->GrdBottom->SetCellByName("GFULLNAME", 1, "台式机");
    f->GrdBottom->SetCellByName("NUM", 1, "1");
    f->GrdBottom->SetCellByName("PRICE", 1, "900");

    TRecordingPrintLibrary printer;
    TPrintLibrary* previous = SetPrintLibrary(&printer);
    Switch(46, false);  // print without saving first
    EXPECT_EQ(f->GrdBottom->GetCells(f->GrdBottom->Columns->ColumnIndex("GFULLNAME"), 0), "入库商品全名");
    f->tbtnPrintClick();
    SetPrintLibrary(previous);
    ASSERT_EQ(printer.Calls.size(), 1u);
    const TDataPacket& body = printer.Calls[0].Body;
    const int name = body.IndexOfColumn("出库商品全名");
    std::string columns;
    for (const auto& c : body.Columns)
        columns += c.Name + "|";
    ASSERT_GE(name, 0) << columns;
    ASSERT_GE(body.ColumnCount(), 2);
    std::vector<std::string> names, second;
    for (int r = 0; r < body.RowCount(); ++r) {
        names.push_back(Trim(body.Rows[size_t(r)][size_t(name)].toString()));
        second.push_back(Trim(body.Rows[size_t(r)][1].toString()));
    }
    ASSERT_EQ(body.RowCount(), 4) << "two taken, the separator, one made";
    EXPECT_EQ(names[0], "硒鼓");
    EXPECT_EQ(names[1], "液晶显示器");
    EXPECT_EQ(second[2], "入库商品");
    EXPECT_EQ(names[3], "台式机");
    f->OnCloseQuery = nullptr;
    delete f;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

// Goods taken are priced at their cost in the out warehouse (none chosen:
// the line is named); goods made are picked several at once and a zero
// price becomes their cost in the in warehouse.
TEST_F(ProducetWindowTest, GoodsTakenAndMadeArePricedFromTheirWarehouses)
{
    const std::string toner = "0000300003", monitor = "0000200001", desktop = "0000100001";
    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    Pick(f, 1, {Goods(toner, "0303", "硒鼓")});
    ExpectMsgDlg("请选仓库否则得不到第\"1\"商品的单价");
    Type(f, "NUM", 1, "2");
    Modal.Verify();

    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    Type(f, "PRICE", 1, "1");
    Type(f, "NUM", 1, "2");
    const double tonerCost = std::round(Avg(toner) * 100) / 100;
    EXPECT_NEAR(StrToPrice(f->GrdMain->GetCellByName("PRICE", 1)), tonerCost, 0.01) << "the typed price is replaced";
    EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("AMOUNT", 1)), 2 * StrToPrice(f->GrdMain->GetCellByName("PRICE", 1)),
                0.005);

    // Two goods made at once into the bottom grid.
    TVibGridsM* in = f->GrdBottom;
    ASSERT_GE(in->RowCount, 3);
    in->Row = 1;
    in->Col = in->Columns->ColumnIndex("GFULLNAME");
    Chosen = {Goods(desktop, "0101", "台式机"), Goods(monitor, "0201", "液晶显示器")};
    f->PickInGoods("");
    Chosen.clear();
    EXPECT_EQ(Trim(in->GetCellByName("GID", 1)), desktop);
    EXPECT_EQ(Trim(in->GetCellByName("GID", 2)), monitor);
    EXPECT_EQ(Trim(in->GetCellByName("GFULLNAME", 2)), "液晶显示器");

    // A quantity with no price: the monitor's cost in the in warehouse.
    const auto typeIn = [&](const char* column, int row, const std::string& value) {
        const int c = in->Columns->ColumnIndex(column);
        in->SetCellByName(column, row, value);
        in->OnAfterEdit(in, c, row);
    };
    typeIn("NUM", 2, "3");
    EXPECT_NEAR(StrToPrice(in->GetCellByName("PRICE", 2)), std::round(Avg(monitor) * 100) / 100, 0.01);
    // A typed price stays; a price typed as 0 is the cost again.
    typeIn("NUM", 1, "1");
    typeIn("PRICE", 1, "900");
    EXPECT_NEAR(StrToPrice(in->GetCellByName("PRICE", 1)), 900, 1e-9);
    EXPECT_NEAR(StrToAmount(in->GetCellByName("AMOUNT", 1)), 900, 0.005);
    typeIn("PRICE", 2, "0");
    EXPECT_NEAR(StrToPrice(in->GetCellByName("PRICE", 2)), std::round(Avg(monitor) * 100) / 100, 0.01);
    EXPECT_NE(std::string(f->lblInNum->Caption).find("4"), std::string::npos) << std::string(f->lblInNum->Caption);
    f->OnCloseQuery = nullptr;
    delete f;
}

} // namespace
} // namespace documentstest

namespace documentstest {
namespace {

// The grid menu is shared by both grids of the assembly bill: 商品 and
// 删除一行 act on the line of the grid that has the focus. A line deleted
// from the goods made is not posted: only the goods left enter the stock.
TEST_F(ProducetWindowTest, GridMenuActsOnTheGridWithTheFocus)
{
    const std::string toner = "0000300003", monitor = "0000200001", desktop = "0000100001";
    std::vector<std::string> opened;
    TOpenerTable::Instance().Register("OpenBaseG", [&opened](const TOpenerArgs& a) {
        EXPECT_EQ(a.Kind, 'R');
        EXPECT_EQ(*a.Text2, "00000");
        opened.push_back(*a.Text1);
        return true;
    });
    struct UnregisterGoods {
        ~UnregisterGoods() { TOpenerTable::Instance().Unregister("OpenBaseG"); }
    } unregister;

    auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GrdMain->PopupMenu, f->PopGrd);
    EXPECT_EQ(f->GrdBottom->PopupMenu, f->PopGrd);
    SetHeader(f, "SID", "00001", "总仓");
    SetHeader(f, "SID2", "00001", "总仓");
    Pick(f, 1, {Goods(toner, "0303", "硒鼓")});
    Type(f, "NUM", 1, "2");
    TVibGridsM* in = f->GrdBottom;
    in->Row = 1;
    in->Col = in->Columns->ColumnIndex("GFULLNAME");
    Chosen = {Goods(desktop, "0101", "台式机"), Goods(monitor, "0201", "液晶显示器")};
    f->PickInGoods("");
    Chosen.clear();
    const auto typeIn = [&](const char* column, int row, const std::string& value) {
        in->SetCellByName(column, row, value);
        in->OnAfterEdit(in, in->Columns->ColumnIndex(column), row);
    };
    typeIn("NUM", 1, "1");
    typeIn("PRICE", 1, "500");
    typeIn("NUM", 2, "3");
    typeIn("PRICE", 2, "100");
    ASSERT_NEAR(in->Num, 4, 1e-9);
    const std::string mainAmount = f->GrdMain->GetCellByName("AMOUNT", 1);

    // The goods made have the focus: their line 2.
    in->SetFocus();
    ASSERT_TRUE(f->BottomHasFocus());
    in->Row = 2;
    f->NGoods->Click();
    EXPECT_EQ(opened, std::vector<std::string>{monitor});
    f->NDel->Click();
    EXPECT_EQ(Trim(in->GetCellByName("GID", 2)), "");
    EXPECT_EQ(Trim(in->GetCellByName("NUM", 2)), "");
    EXPECT_EQ(Trim(in->GetCellByName("GID", 1)), desktop);
    EXPECT_NEAR(in->Num, 1, 1e-9) << "the totals follow";
    EXPECT_NEAR(in->Amount, 500, 0.005);
    EXPECT_EQ(std::string(f->lblInNum->Caption).find("3"), std::string::npos) << std::string(f->lblInNum->Caption);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), toner) << "the goods taken stay";
    EXPECT_EQ(f->GrdMain->GetCellByName("AMOUNT", 1), mainAmount);
    // An empty line opens nothing.
    opened.clear();
    f->NGoods->Click();
    EXPECT_TRUE(opened.empty());

    // The goods taken have the focus: their line.
    f->GrdMain->SetFocus();
    ASSERT_FALSE(f->BottomHasFocus());
    f->GrdMain->Row = 1;
    f->NGoods->Click();
    EXPECT_EQ(opened, std::vector<std::string>{toner});
    f->NDel->Click();
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), "");
    EXPECT_EQ(Trim(in->GetCellByName("GID", 1)), desktop) << "the goods made stay";

    // Posted: only the goods made that were left enter the stock.
    Pick(f, 1, {Goods(toner, "0303", "硒鼓")});
    Type(f, "NUM", 1, "2");
    const double tonerBefore = StockNum(toner, "00001"), desktopBefore = StockNum(desktop, "00001"),
                 monitorBefore = StockNum(monitor, "00001");
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(StockNum(toner, "00001"), tonerBefore - 2, 1e-9);
    EXPECT_NEAR(StockNum(desktop, "00001"), desktopBefore + 1, 1e-9);
    EXPECT_NEAR(StockNum(monitor, "00001"), monitorBefore, 1e-9) << "the deleted line is not posted";
    f->OnCloseQuery = nullptr;
    delete f;

    // The posted bill: its goods made are shown, not deleted.
    auto* posted = OpenBillProducet(23, LastBill(23));
    ASSERT_NE(posted, nullptr);
    ASSERT_EQ(Trim(posted->GrdBottom->GetCellByName("GID", 1)), desktop);
    posted->GrdBottom->SetFocus();
    posted->GrdBottom->Row = 1;
    EXPECT_FALSE(posted->NDel->Enabled);
    posted->NDel->Click();
    EXPECT_EQ(Trim(posted->GrdBottom->GetCellByName("GID", 1)), desktop);
    opened.clear();
    posted->NGoods->Click();
    EXPECT_EQ(opened, std::vector<std::string>{desktop});
}

} // namespace
} // namespace documentstest
