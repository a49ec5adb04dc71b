// The bill helpers' windows end to end on a fresh demo set, offscreen: the
// lines of an order taken into a purchase by 选单 and executed by posting,
// a sales return from a sale, batch posting, deleting and copying drafts,
// the payment history of a purchase, the price chooser, the several
// accounts dialog, and the export and import windows.
#include "DocumentsFixture.h"

#include "BillHelperOpeners.h"
#include "BillHelperTestSupport.h"
#include "uBillInterchange.h"
#include "uDraft.h"
#include "uExportBil.h"
#include "uImportBil.h"
#include "uMoneyProcess.h"
#include "uMoreAccountIO.h"
#include "uSelectBill.h"
#include "uSelectPrice.h"

#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"

#include "platform/core/FileIO.h"
#include "platform/core/Gbk.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace documentstest;
using billhelpertest::Line;
using karst::uitest::Click;

namespace {
// The operator's double click in the middle of a cell.
void DoubleClickCell(TVibGrid* grid, const char* field, int row)
{
    const TRect r = grid->Grid()->CellRect(grid->Columns->ColumnIndex(field), row);
    ASSERT_GT(r.Width(), 0) << field;
    karst::uitest::DoubleClick(grid->Grid(), r.Left + r.Width() / 2, r.Top + r.Height() / 2);
}
} // namespace

namespace {

// The program's main window for a test: the lists and the bills open in
// it, and the one before comes back at the end.
struct MdiMainWindow {
    TForm* Before = Application->MainForm();
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    MdiMainWindow()
    {
        Form->FormStyle = fsMDIForm;
        Application->SetMainForm(Form.get());
        Form->Show();
    }
    ~MdiMainWindow() { Application->SetMainForm(Before); }
};

class BillHelperWindowsTest : public billhelpertest::HelperTest<DocumentsTest> {
protected:
    void SetUp() override
    {
        HelperTest::SetUp();
        if (HasFatalFailure())
            return;
        // The real helpers in place of the fixture's stand-ins.
        RegisterBillHelperOpeners();
    }
    void TearDown() override
    {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (dynamic_cast<TfrmDraft*>(Screen->Forms(i)) || dynamic_cast<TfrmMoneyProcess*>(Screen->Forms(i)) ||
                dynamic_cast<TfrmExportBil*>(Screen->Forms(i)) || dynamic_cast<TfrmImportBil*>(Screen->Forms(i)))
                delete Screen->Forms(i);
        HelperTest::TearDown();
    }
    void AcceptConditions()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    }
    // A return is dated on or after the bill it is made from: the window
    // opens on the login date, 03-05, before the sales dated 03-31.
    static void DateReturn(TfrmBillParent* f) { f->dtpBillDate->Date = EncodeDate(2026, 3, 31); }
    // 保存 is refused with `message`: the main store's stock of `gid` and the
    // posted bills stay as they were.
    void ExpectSaveRefused(TfrmBillParent* f, const std::string& message, const std::string& gid)
    {
        const double stock = StockNum(gid, "00001");
        const double bills = Num("select count(*) from d_Bilndx where Draft = 2");
        ExpectMsgDlg(message);
        f->tbtnSave->OnClick(f->tbtnSave);
        Modal.Verify();
        EXPECT_NEAR(StockNum(gid, "00001"), stock, 1e-9);
        EXPECT_DOUBLE_EQ(Num("select count(*) from d_Bilndx where Draft = 2"), bills);
    }
    static int Rows(TVibGrid* g, const char* key)
    {
        int n = 0;
        for (int r = 1; r < g->RowCount; ++r)
            if (!Trim(g->GetCellByName(key, r)).empty())
                ++n;
        return n;
    }
    static int RowOf(TVibGrid* g, const char* key, const std::string& value)
    {
        for (int r = 1; r < g->RowCount; ++r)
            if (Trim(g->GetCellByName(key, r)) == value)
                return r;
        return 0;
    }
    double OrderDone(int order, const std::string& gid)
    {
        return Num("select toNum from d_OrderDetail where BilId = " + std::to_string(order) + " and Gid = '" + gid + "'");
    }
    // A column of the posted line of the goods in bill `bil`.
    double PostedLine(int bil, const std::string& gid, const char* column)
    {
        return Num(std::string("select ") + column + " from d_BilDetail where Bilid = " + std::to_string(bil) +
                   " and Gid = '" + gid + "'");
    }
    // 选单 in window f of the partner's source bill of that number, every
    // line of it taken.
    void SelectWholeBill(TfrmBillParent* f, const std::string& partner, const std::string& partnerName,
                         const std::string& number)
    {
        SetHeader(f, "UID", partner, partnerName);
        AcceptConditions();
        Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
            auto& s = dynamic_cast<TfrmSelectBill&>(form);
            const int row = RowOf(s.GrdTop, "NUMBER", number);
            ASSERT_GT(row, 0);
            s.GrdTop->Row = row;
            s.GrdTopSelect(row);
            s.LoadLines(s.CurrentBilId);
            Click(s.tbSelect);
        });
        f->SelectSource('S');
        Modal.Verify();
    }
};

TEST_F(BillHelperWindowsTest, PurchaseTakesTwoOfThreeOrderLinesAndPostingExecutesThem)
{
    const int order = SaveBill('O', 1, "CG-W-1", Supplier, {{Desktop, 10, 3000}, {Monitor, 5, 700}, {Paper, 20, 100}});
    ASSERT_GT(order, 0);
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    AcceptConditions();
    Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
        auto& s = dynamic_cast<TfrmSelectBill&>(form);
        EXPECT_EQ(std::string(s.Caption), std::string("单据选择：") + f->GetTitle());
        EXPECT_EQ(std::string(s.SCheckBox1->Caption), "显示已完成单据");
        const int row = RowOf(s.GrdTop, "NUMBER", "CG-W-1");
        ASSERT_GT(row, 0);
        s.GrdTop->Row = row;
        s.GrdTopSelect(row);
        s.LoadLines(s.CurrentBilId);
        ASSERT_EQ(Rows(s.GrdBottom, "BilCode"), 3);
        EXPECT_EQ(s.GrdBottom->Columns->GetGridColumn(s.GrdBottom->Columns->ColumnIndex("ToNum"))->Caption, "完成数量");
        // The paper is not taken.
        s.GrdBottom->SetCellByName("SELECT", RowOf(s.GrdBottom, "Gfullname", "复印纸"), "");
        Click(s.tbSelect);
    });
    f->SelectSource('S');
    Modal.Verify();
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Desktop);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 2)), Monitor);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 3)).empty());
    EXPECT_EQ(f->GrdMain->GetCellByName("SOURCEBILCODE", 1),
              std::to_string(Scalar("select Rec from d_OrderDetail where BilId = " + std::to_string(order) +
                                    " and Gid = '" + Desktop + "'")
                                 .toInt()));
    Type(f, "NUM", 2, "2");   // two of the five monitors come now
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    EXPECT_DOUBLE_EQ(OrderDone(order, Desktop), 10);
    EXPECT_DOUBLE_EQ(OrderDone(order, Monitor), 2);
    EXPECT_DOUBLE_EQ(OrderDone(order, Paper), 0);

    // The picker now offers what is left; a completed order only on request.
    TParamsList list;
    list.AddTerm(bUtype, "往来单位", "", "", true);
    list.AddTerm(bStype, "仓库", "全部仓库", "00000", true);
    list.AddTerm(bBilType, "进货单", "1", "1", true);
    TfrmSelectBill s(nullptr, 'S', &list);
    AcceptConditions();
    ASSERT_TRUE(s.Setup());
    const int row = RowOf(s.GrdTop, "NUMBER", "CG-W-1");
    ASSERT_GT(row, 0);
    s.GrdTopSelect(row);
    s.LoadLines(s.CurrentBilId);
    EXPECT_EQ(Rows(s.GrdBottom, "BilCode"), 2);
    const int monitors = RowOf(s.GrdBottom, "Gfullname", "液晶显示器");
    ASSERT_GT(monitors, 0);
    EXPECT_DOUBLE_EQ(StrToFloatLoose(s.GrdBottom->GetCellByName("ToNum", monitors), "0"), 2);
    // Every line unticked: the header, no line.
    for (int r = 1; r < s.GrdBottom->RowCount; ++r)
        s.GrdBottom->SetCellByName("SELECT", r, "");
    s.GrdTop->Row = row;
    s.tbSelectClick();
    EXPECT_EQ(s.CdsDetial->Filter(), "BilCode=-1");
    EXPECT_EQ(s.CdsDetial->RecordCount(), 0);
    EXPECT_EQ(s.cdsGetRecordSet->RecordCount(), 1);
    // The rest delivered: the order leaves the list but for 显示已完成单据.
    ASSERT_GT(SaveBill('S', 2, "JH-W-2", Supplier,
                       {{Monitor, 3, 700, static_cast<int>(Num("select Rec from d_OrderDetail where BilId = " +
                                                               std::to_string(order) + " and Gid = '" + Monitor + "'"))},
                        {Paper, 20, 100, static_cast<int>(Num("select Rec from d_OrderDetail where BilId = " +
                                                             std::to_string(order) + " and Gid = '" + Paper + "'"))}},
                       {}, order, 1),
              0);
    s.cdsGetRecordSet->SetFiltered(false);
    s.LoadHeaders();
    EXPECT_EQ(RowOf(s.GrdTop, "NUMBER", "CG-W-1"), 0);
    s.SCheckBox1->Checked = true;
    EXPECT_GT(RowOf(s.GrdTop, "NUMBER", "CG-W-1"), 0);
}

TEST_F(BillHelperWindowsTest, SalesReturnTakesTheLinesOfASaleAndPostingMarksThemReturned)
{
    const int sale = SaveBill('S', 12, "XS-R-1", Client, {{Desktop, 3, 4200}, {Monitor, 2, 990}}, {}, 0, 0, "", "", -1,
                              "2026-03-31");
    ASSERT_GT(sale, 0);
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售退货单");
    ASSERT_NE(f, nullptr);
    DateReturn(f);
    SetHeader(f, "UID", Client, "明远贸易有限公司");
    AcceptConditions();
    Modal.ExpectForm("TfrmSelectBill", [&](TForm& form) {
        auto& s = dynamic_cast<TfrmSelectBill&>(form);
        EXPECT_EQ(std::string(s.SCheckBox1->Caption), "显示已退货完成的单据");
        const int row = RowOf(s.GrdTop, "NUMBER", "XS-R-1");
        ASSERT_GT(row, 0);
        s.GrdTop->Row = row;
        s.GrdTopSelect(row);
        s.LoadLines(s.CurrentBilId);
        EXPECT_EQ(s.GrdBottom->Columns->GetGridColumn(s.GrdBottom->Columns->ColumnIndex("ToNum"))->Caption, "退货数量");
        s.GrdBottom->SetCellByName("SELECT", RowOf(s.GrdBottom, "Gfullname", "液晶显示器"), "");
        Click(s.tbSelect);
    });
    f->SelectSource('S');
    Modal.Verify();
    ASSERT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Desktop);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 2)).empty());
    Type(f, "NUM", 1, "1");
    const double stock = StockNum(Desktop, "00001");
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    EXPECT_NEAR(StockNum(Desktop, "00001"), stock + 1, 1e-9);
    EXPECT_DOUBLE_EQ(PostedLine(sale, Desktop, "ToNum"), 1);
    EXPECT_DOUBLE_EQ(PostedLine(sale, Monitor, "ToNum"), 0);
}

// A return made by 选单 from a sale of 3, typed up to 5, is refused with the
// line and what was left, and posts nothing; a line whose goods are then
// changed is made from no line of the sale.
TEST_F(BillHelperWindowsTest, AReturnAboveTheSaleIsRefusedAndChangedGoodsLeaveTheSaleLine)
{
    const int sale = SaveBill('S', 12, "XS-R-2", Client, {{Desktop, 3, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_GT(sale, 0);
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售退货单");
    ASSERT_NE(f, nullptr);
    DateReturn(f);
    SelectWholeBill(f, Client, "明远贸易有限公司", "XS-R-2");
    ASSERT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Desktop);
    const std::string saleLine = std::to_string(
        Scalar("select Rec from d_BilDetail where Bilid = " + std::to_string(sale) + " and Gid = '" + Desktop + "'").toInt());
    EXPECT_EQ(f->GrdMain->GetCellByName("SOURCEBILCODE", 1), saleLine);
    Type(f, "NUM", 1, "5");
    ExpectSaveRefused(f, "第1行退货数量5大于原单可退数量3，不能过账！", Desktop);
    EXPECT_DOUBLE_EQ(Num("select ToNum from d_BilDetail where Rec = " + saleLine), 0);
    // The same goods picked again keeps the line's source; another goods
    // leaves it.
    Pick(f, 1, {Goods(Desktop, "0101", "联想台式电脑")});
    EXPECT_EQ(f->GrdMain->GetCellByName("SOURCEBILCODE", 1), saleLine);
    Pick(f, 1, {Goods(Monitor, "0201", "液晶显示器")});
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Monitor);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("SOURCEBILCODE", 1)).empty());
}

// A return made by 选单 from a sale of 03-31 but dated 03-05, the day the
// window opens on, is refused and posts nothing; dated 03-31 it posts.
TEST_F(BillHelperWindowsTest, AReturnDatedBeforeTheSaleIsRefused)
{
    const int sale = SaveBill('S', 12, "XS-R-3", Client, {{Desktop, 3, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_GT(sale, 0);
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售退货单");
    ASSERT_NE(f, nullptr);
    SelectWholeBill(f, Client, "明远贸易有限公司", "XS-R-3");
    ASSERT_EQ(Trim(f->GrdMain->GetCellByName("GID", 1)), Desktop);
    EXPECT_EQ(f->GetBillDate(), "2026-03-05");
    const double stock = StockNum(Desktop, "00001");
    ExpectSaveRefused(f, "第1行的原单日期晚于退货日期，不能过账！", Desktop);
    EXPECT_DOUBLE_EQ(PostedLine(sale, Desktop, "ToNum"), 0);
    DateReturn(f);
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    EXPECT_NEAR(StockNum(Desktop, "00001"), stock + 3, 1e-9);
    EXPECT_DOUBLE_EQ(PostedLine(sale, Desktop, "ToNum"), 3);
}

// A sale's gift line taken into a return by 选单 stays a gift line: it is
// posted at no price and the return's line is a gift too.
TEST_F(BillHelperWindowsTest, AGiftLineOfASaleIsReturnedAsAGift)
{
    const int sale = SaveBill('S', 12, "XS-G-1", Client, {{Desktop, 3, 4200}, {Monitor, 1, 0}}, {}, 0, 0, "", "", -1,
                              "2026-03-31");
    ASSERT_GT(sale, 0);
    Exec("update d_BilDetail set largess = 1 where Bilid = " + std::to_string(sale) + " and Gid = '" + Monitor + "'");
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售退货单");
    ASSERT_NE(f, nullptr);
    DateReturn(f);
    SelectWholeBill(f, Client, "明远贸易有限公司", "XS-G-1");
    ASSERT_EQ(Trim(f->GrdMain->GetCellByName("GID", 2)), Monitor);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("LARGESS", 1)), "否");
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("LARGESS", 2)), "是");
    const double stock = StockNum(Monitor, "00001");
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    EXPECT_NEAR(StockNum(Monitor, "00001"), stock + 1, 1e-9);
    const int ret = Scalar("select max(BilId) from d_Bilndx where BilType = 13 and Draft = 2").toInt();
    EXPECT_DOUBLE_EQ(PostedLine(ret, Monitor, "largess"), 1);
    EXPECT_DOUBLE_EQ(PostedLine(sale, Monitor, "ToNum"), 1);
}

// Lines at a tax-included price of 0.97 for 1000 (0.86 before tax, rounded
// to the price digits, on an amount of 858.41 and a total of 970.00), one
// whole and one with 400 already taken: the bill made from them by 选单
// carries the line's own amounts and the 600 left's share of them, not the
// quantity at the rounded prices (1000 x 0.86 x 1.13 = 971.80).
TEST_F(BillHelperWindowsTest, BillsMadeFromOrdersAndBillsCarryTheSourceLinesAmounts)
{
    struct Case {
        const char* what;
        int sourceType, billType;
        const char* number;   // the source's
        const char* window;
        const char* partner;
        const char* partnerName;
        const char* balance;        // the partner's balance column
        double moves;               // by +/- the bill's total
        const char* goodsAccount;   // 库存商品, 主营业务收入 (none: goods leave at their stock cost)
        const char* taxAccount;     // 进项税额, 销项税额
        const char* partnerAccount; // 应付账款, 应收账款
        double voucherSign;         // a purchase return in red against the purchase
    };
    const Case cases[] = {{"purchase from an order", 1, 2, "CG-TAX-1", "进货单", Supplier, "华东电子科技有限公司",
                           "YFamount", 1, "0000100001", "000020000700001", "0000200001", 1},
                          {"sales return from a sale", 12, 13, "XS-TAX-1", "销售退货单", Client, "明远贸易有限公司",
                           "YSamount", -1, "0000300001", "000020000700002", "0000100005", 1},
                          {"purchase return from a purchase", 2, 3, "JH-TAX-1", "进货退货单", Supplier,
                           "华东电子科技有限公司", "YFamount", -1, nullptr, "000020000700001", "0000200001", -1}};
    // 400 of 1000 take 343.36 (of 858.41) and 388.00 (of 970.00).
    const double whole = 858.41, wholeTotal = 970, leftAmount = 858.41 - 343.36, leftTotal = 970 - 388;
    const double goods = whole + leftAmount, total = wholeTotal + leftTotal;
    Switch(14, true);   // the sale goes below what is in stock
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool order = c.sourceType == 1;
        const std::string number = c.number;
        int source = SaveBill(order ? 'O' : 'D', c.sourceType, number, c.partner, {{Paper, 1000, 1}, {Monitor, 1000, 1}},
                              {}, 0, 0, "", "", -1, order ? "2026-03-05" : "2026-03-31");
        ASSERT_GT(source, 0);
        const std::string lines = order ? "d_OrderDetail" : "d_BakDly";
        Exec("update " + lines + " set Price = 0.86, Amount = 858.41, DiscountPrice = 0.86, DiscountAmount = 858.41,"
             " Tax = 13, TaxPrice = 0.97, TaxAmount = 970, taxtotal = 111.59 where BilId = " + std::to_string(source));
        if (!order) {
            Exec("update d_Bilndx set Amount = 1940 where BilId = " + std::to_string(source));
            ASSERT_EQ(PostDraftAsIs(source), 0);
            source = Scalar("select max(BilId) from d_Bilndx where Draft = 2 and Number = '" + number + "'").toInt();
        }
        const std::string sourceLines = order ? "d_OrderDetail" : "d_BilDetail";
        Exec("update " + sourceLines + " set toNum = 400 where BilId = " + std::to_string(source) + " and Gid = '" +
             Monitor + "'");
        const double owed = Num(std::string("select ") + c.balance + " from d_Utype where Id = '" + c.partner + "'");

        auto* f = OpenFromMenu<TfrmBilBuySale>(c.window);
        ASSERT_NE(f, nullptr);
        if (!order)
            DateReturn(f);
        SelectWholeBill(f, c.partner, c.partnerName, number);
        struct Want {
            const char* gid;
            double num, amount, total;
        };
        for (const Want& w : {Want{Paper, 1000, whole, wholeTotal}, Want{Monitor, 600, leftAmount, leftTotal}}) {
            int r = 1;
            while (r < f->GrdMain->RowCount && Trim(f->GrdMain->GetCellByName("GID", r)) != w.gid)
                ++r;
            ASSERT_LT(r, f->GrdMain->RowCount) << w.gid;
            auto cell = [&](const char* field) { return StrToFloatLoose(f->GrdMain->GetCellByName(field, r), "0.00"); };
            EXPECT_DOUBLE_EQ(cell("NUM"), w.num) << w.gid;
            EXPECT_DOUBLE_EQ(cell("DISCOUNTAMOUNT"), w.amount) << w.gid;
            EXPECT_DOUBLE_EQ(cell("TAXAMOUNT"), w.total) << w.gid;
            EXPECT_NEAR(cell("TAXTOTAL"), w.total - w.amount, 1e-9) << w.gid;
        }
        ExpectMsgDlg("过账成功");
        f->tbtnSave->OnClick(f->tbtnSave);
        Modal.Verify();
        const int bill = LastBill(c.billType);
        ASSERT_GT(bill, 0);
        EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(bill)), total, 0.005);
        EXPECT_NEAR(Num("select sum(DiscountAmount) from d_BilDetail where Bilid = " + std::to_string(bill)), goods, 0.005);
        // The partner's balance moves by the bill's total: a purchase owes
        // the supplier more, a return leaves less owed.
        EXPECT_NEAR(Num(std::string("select ") + c.balance + " from d_Utype where Id = '" + c.partner + "'"),
                    owed + c.moves * total, 0.005);
        // Every line of the source is taken in full now.
        EXPECT_NEAR(Num("select sum(Num - toNum) from " + sourceLines + " where BilId = " + std::to_string(source)), 0,
                    1e-9);
        // The voucher: the goods and the tax against the partner's total (a
        // return in red, as the bill it takes back), and it balances.
        ASSERT_EQ(DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"},
                                {Variant(std::to_string(bill)), Variant("")}),
                  0);
        std::map<std::string, double> voucher;
        double balance = 0;
        for (const auto& row : Query("select a.BId, a.Uid, a.debit - a.lend from d_cw_Account a join d_Bilndx b"
                                     " on b.VchBilId = a.BilId where b.BilId = " + std::to_string(bill))
                                   .rows) {
            voucher[Trim(row[0].toString()) + "|" + Trim(row[1].toString())] += row[2].toDouble();
            balance += row[2].toDouble();
        }
        EXPECT_NEAR(balance, 0, 0.005);
        if (c.goodsAccount)
            EXPECT_NEAR(voucher[std::string(c.goodsAccount) + "|"], c.voucherSign * goods, 0.005);
        EXPECT_NEAR(voucher[std::string(c.taxAccount) + "|"], c.voucherSign * (total - goods), 0.005);
        EXPECT_NEAR(voucher[std::string(c.partnerAccount) + "|" + c.partner], -c.voucherSign * total, 0.005);
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

// A draft made from an order, opened and posted from its window, executes
// the order: posted without what it was made from, its lines' order line
// ids were taken for ids of posted bill lines, so the order stayed open and
// some other bill's line took the quantity as returned.
TEST_F(BillHelperWindowsTest, ADraftMadeFromAnOrderExecutesTheOrderWhenPostedFromItsWindow)
{
    Switch(14, true);   // the sale goes below what is in stock
    struct Case {
        const char* what;
        int orderType, billType;
        const char* partner;
        double price;
    };
    for (const Case& c : {Case{"purchase", 1, 2, Supplier, 3000}, Case{"sale", 11, 12, Client, 4200}}) {
        SCOPED_TRACE(c.what);
        const std::string number = std::string("DD-") + std::to_string(c.orderType);
        const int order = SaveBill('O', c.orderType, number, c.partner, {{Desktop, 10, c.price}});
        ASSERT_GT(order, 0);
        const int line = static_cast<int>(Num("select Rec from d_OrderDetail where BilId = " + std::to_string(order)));
        const int draft = SaveBill('D', c.billType, number + "-D", c.partner, {{Desktop, 4, c.price, line}}, {}, order,
                                   c.orderType, "", "", -1, "2026-03-31");
        ASSERT_GT(draft, 0);
        const double returned = Num("select coalesce(sum(ToNum), 0) from d_BilDetail");
        OpenFunctionByCaption(draft, c.billType, "");
        TfrmBillParent* bill = nullptr;
        for (int i = Screen->FormCount() - 1; i >= 0 && !bill; --i)
            if (auto* f = dynamic_cast<TfrmBillParent*>(Screen->Forms(i)); f && f->BilId == draft)
                bill = f;
        ASSERT_NE(bill, nullptr);
        ExpectMsgDlg("是否要删除这张草稿？", "Yes");
        ExpectMsgDlg("过账成功");
        bill->tbtnSave->OnClick(bill->tbtnSave);
        Modal.Verify();
        EXPECT_DOUBLE_EQ(OrderDone(order, Desktop), 4);
        EXPECT_DOUBLE_EQ(Num("select coalesce(sum(ToNum), 0) from d_BilDetail"), returned);
        const auto posted = Query("select SourceBilid, SourceBilType from d_Bilndx where Draft = 2 and Number = '" +
                                  number + "-D'");
        ASSERT_EQ(posted.rows.size(), 1u);
        EXPECT_EQ(posted.rows[0][0].toInt(), order);
        EXPECT_EQ(posted.rows[0][1].toInt(), c.orderType);
        bill->OnCloseQuery = nullptr;
        delete bill;
    }
}

TEST_F(BillHelperWindowsTest, FinderHidesTheLinesAndReturnsTheHeaderUnderTheCursor)
{
    const int a = SaveBill('S', 12, "XS-L-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_GT(a, 0);
    TParamsList list;
    list.AddTerm(bUtype, "往来单位", "", "", true);
    list.AddTerm(bStype, "仓库", "", "00000", true);
    list.AddTerm(bBilType, "销售单", "12", "12", true);
    TfrmSelectBill s(nullptr, 'L', &list);
    AcceptConditions();
    ASSERT_TRUE(s.Setup());
    EXPECT_EQ(std::string(s.Caption), "单据查找：销售单");
    EXPECT_FALSE(s.GrdBottom->Visible);
    EXPECT_FALSE(s.SCheckBox1->Visible);
    const int row = RowOf(s.GrdTop, "NUMBER", "XS-L-1");
    ASSERT_GT(row, 0);
    s.GrdTop->Row = row;
    s.tbSelectClick();
    EXPECT_EQ(s.ModalResult, mrOk);
    EXPECT_EQ(s.cdsGetRecordSet->RecordCount(), 1);
    EXPECT_EQ(s.cdsGetRecordSet->FieldByName("BILID")->AsInteger(), a);
}

TEST_F(BillHelperWindowsTest, DraftsBatchPostedWithOneRefusedThenDeletedAndCopied)
{
    Switch(14, false);
    const double have = StockNum(Paper, "00001");
    const int ok1 = SaveBill('D', 12, "XS-B-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "batch", "", -1, "2026-03-31");
    const int refused = SaveBill('D', 12, "XS-B-2", Client, {{Paper, have + 1000, 160}}, {}, 0, 0, "batch", "", -1,
                                 "2026-03-31");
    const int ok2 = SaveBill('D', 12, "XS-B-3", Client, {{Monitor, 1, 990}}, {}, 0, 0, "batch", "", -1, "2026-03-31");
    ASSERT_TRUE(ok1 > 0 && refused > 0 && ok2 > 0);
    AcceptConditions();
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title, "草稿查询");
    const int r1 = RowOf(w->GrdMain, "BILID", std::to_string(ok1));
    const int r3 = RowOf(w->GrdMain, "BILID", std::to_string(ok2));
    ASSERT_TRUE(r1 > 0 && r3 == r1 + 2);
    // The rows of the three drafts and the empty row after the list.
    w->GrdMain->Grid()->Selection = TGridRect{0, r1, 3, r3 + 1};
    // The sale window asks before removing each posted draft, and tells why
    // the second one is refused.
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("出现负库存，系统配置不允许负库存，过账失败!");
    ExpectMsgDlg("销售单：XS-B-2没有过账成功，按确认将继续,按取消退出！");
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("共选中3张草稿，成功过账2张。");
    w->tbtSaveClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 2 and Number in ('XS-B-1', 'XS-B-3')").toInt(), 2);
    EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(refused)), 0) << "the refused draft is still listed";
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(ok1)), 0);

    // Two drafts deleted.
    const int d1 = SaveBill('D', 2, "JH-B-1", Supplier, {{Paper, 1, 100}});
    const int d2 = SaveBill('D', 2, "JH-B-2", Supplier, {{Paper, 1, 100}});
    w->LoadList();
    const int a = RowOf(w->GrdMain, "BILID", std::to_string(d1));
    ASSERT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(d2)), a + 1);
    w->GrdMain->Grid()->Selection = TGridRect{0, a, 3, a + 1};
    ExpectMsgDlg("是否确认删除选中的草稿。");
    ExpectMsgDlg("共有2张草稿删除成功。");
    w->tbtDelClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId in (" + std::to_string(d1) + ", " + std::to_string(d2) +
                     ")")
                  .toInt(),
              0);

    // A draft copied; a receipt refused before the server is asked.
    w->GrdMain->Row = RowOf(w->GrdMain, "BILID", std::to_string(refused));
    const int before = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt();
    ExpectMsgDlg("复制成草稿成功！");
    w->tbtCopyClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt(), before + 1);
    const int receipt = SaveBill('D', 14, "SK-B-1", Client, {}, {{Cash, 50}}, 0, 0, "", "", 50);
    ASSERT_GT(receipt, 0);
    w->LoadList();
    ASSERT_GT(RowOf(w->GrdMain, "BILID", std::to_string(receipt)), 0);
    w->GrdMain->Row = RowOf(w->GrdMain, "BILID", std::to_string(receipt));
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Biltype", w->GrdMain->Row)), "14");
    ExpectMsgDlg("钱流单不能复制成草稿！");
    w->tbtCopyClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt(), before + 2);
}

// A clerk deletes two drafts, his own and the administrator's, which he may
// not change: his goes, the server refuses the other with its reason, and
// the count and the list show what was deleted.
TEST_F(BillHelperWindowsTest, DraftDeletionRefusedByTheServerStillCountsAndReloads)
{
    const int own = SaveBill('D', 2, "JH-R-1", Supplier, {{Paper, 1, 100}});
    const int others = SaveBill('D', 2, "JH-R-2", Supplier, {{Paper, 1, 100}});
    ASSERT_TRUE(own > 0 && others > 0);
    Exec("update d_Bilndx set InputId = '00001' where BilId = " + std::to_string(own));
    LoginAs("00001");
    AcceptConditions();
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    const int a = RowOf(w->GrdMain, "BILID", std::to_string(own));
    ASSERT_GT(a, 0);
    ASSERT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(others)), a + 1);
    w->GrdMain->Grid()->Selection = TGridRect{0, a, 3, a + 1};
    ExpectMsgDlg("是否确认删除选中的草稿。");
    ExpectMsgDlg("选中的第2张草稿删除失败。");
    ExpectMsgDlg("共有1张草稿删除成功。");
    w->tbtDelClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(own)).toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(others)).toInt(), 1);
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(own)), 0) << "the list was read again";
    EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(others)), 0);
}

// Enter on a draft opens it; a double click then brings the same window to
// the front instead of a second one. Posting it there takes it off the
// list at once; a draft posted by another workstation since the list was
// read is not posted again.
TEST_F(BillHelperWindowsTest, OneWindowPerDraftAndTheListFollowsItsPost)
{
    Switch(14, false);
    // The program's main window: the list and the bill open in it.
    MdiMainWindow window;
    TForm* main = window.Form.get();
    const int mine = SaveBill('D', 12, "XS-W-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    const int theirs = SaveBill('D', 12, "XS-W-2", Client, {{Monitor, 1, 990}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_TRUE(mine > 0 && theirs > 0);
    AcceptConditions();
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    auto billWindows = [] {
        int n = 0;
        for (int i = 0; i < Screen->FormCount(); ++i)
            n += dynamic_cast<TfrmBillParent*>(Screen->Forms(i)) != nullptr && Screen->Forms(i)->Visible;
        return n;
    };
    const int row = RowOf(w->GrdMain, "BILID", std::to_string(mine));
    ASSERT_GT(row, 0);
    w->GrdMain->Row = row;
    karst::uitest::PressKey(w->GrdMain->Grid(), VK_RETURN);
    auto* bill = OpenedWindow<TfrmBillParent>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->BilId, mine);
    EXPECT_EQ(billWindows(), 1);
    EXPECT_EQ(main->ActiveMDIChild(), bill) << "the bill is in front of the list";
    w->BringToFront();
    const TRect cell = w->GrdMain->Grid()->CellRect(w->GrdMain->Columns->ColumnIndex("NUMBER"), row);
    karst::uitest::DoubleClick(w->GrdMain->Grid(), cell.Left + 5, cell.Top + 5);
    EXPECT_EQ(billWindows(), 1);
    EXPECT_EQ(OpenedWindow<TfrmBillParent>(), bill);
    EXPECT_EQ(main->ActiveMDIChild(), bill);

    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("过账成功");
    bill->tbtnSave->OnClick(bill->tbtnSave);
    Modal.Verify();
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(mine)), 0) << "the posted draft is off the list";
    ASSERT_GT(RowOf(w->GrdMain, "BILID", std::to_string(theirs)), 0);

    // Another workstation posts the other one (it leaves the drafts).
    const int stale = RowOf(w->GrdMain, "BILID", std::to_string(theirs));
    Exec("update d_Bilndx set Draft = 2 where BilId = " + std::to_string(theirs));
    w->GrdMain->Row = stale;
    ExpectMsgDlg("共选中0张草稿，成功过账0张。");
    w->tbtSaveClick();
    Modal.Verify();
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(theirs)), 0);
    bill->OnCloseQuery = nullptr;
    while (main->MDIChildCount() > 0)
        delete main->MDIChildren(0);
}

// The conditions asked again and the box cancelled leave the list as it
// was, still following the bills: a draft posted from its window then
// leaves the list as before.
TEST_F(BillHelperWindowsTest, DraftListStillFollowsPostsAfterTheConditionsWereAskedAndCancelled)
{
    Switch(14, false);
    // The program's main window: the list and the bill open in it.
    MdiMainWindow window;
    TForm* main = window.Form.get();
    const int mine = SaveBill('D', 12, "XS-C-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_GT(mine, 0);
    AcceptConditions();
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    const std::string types = w->Params->GetParamValue(bBilType);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    w->btnGetCond->OnClick(w->btnGetCond);
    Modal.Verify();
    EXPECT_EQ(w->Params->GetParamValue(bBilType), types);
    const int row = RowOf(w->GrdMain, "BILID", std::to_string(mine));
    ASSERT_GT(row, 0);
    w->GrdMain->Row = row;
    w->tbModifyClick();
    auto* bill = OpenedWindow<TfrmBillParent>();
    ASSERT_NE(bill, nullptr);
    ExpectMsgDlg("是否要删除这张草稿？", "Yes");
    ExpectMsgDlg("过账成功");
    bill->tbtnSave->OnClick(bill->tbtnSave);
    Modal.Verify();
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(mine)), 0) << "the posted draft is off the list";
    bill->OnCloseQuery = nullptr;
    while (main->MDIChildCount() > 0)
        delete main->MDIChildren(0);
}

// The drafts' bill-type condition is a list of the types a draft can be
// of: leaving 销售单 and 收款单 ticked lists the drafts of those two types
// and no other; all ticked (as it comes) lists every draft.
TEST_F(BillHelperWindowsTest, DraftListPicksTheTickedBillTypes)
{
    const int sale = SaveBill('D', 12, "XS-T-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    const int buy = SaveBill('D', 2, "JH-T-1", Supplier, {{Paper, 2, 100}}, {}, 0, 0, "", "", -1, "2026-03-31");
    const int receipt = SaveBill('D', 14, "SK-T-1", Client, {}, {{Cash, 50}}, 0, 0, "", "", 50, "2026-03-31");
    ASSERT_TRUE(sale > 0 && buy > 0 && receipt > 0);
    std::vector<std::string> offered;
    Modal.ExpectForm("TfrmCondBox", [&offered](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        ASSERT_NE(box.BillTypeGroup, nullptr);
        Click(box.tbtAdvance);
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* x = dynamic_cast<TSCheckBox*>(f.Components(i)); x && x->Parent == box.BillTypeGroup) {
                offered.push_back(std::string(x->DataValue));
                x->Checked = std::string(x->DataValue) == "12" || std::string(x->DataValue) == "14";
            }
        Click(box.btnOk);
    });
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    // Orders are kept with the orders, never as drafts: not offered.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "1") + std::count(offered.begin(), offered.end(), "11"), 0);
    for (const char* t : {"2", "4", "12", "13", "14", "21", "23", "28"})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), t), 1) << t;
    EXPECT_EQ(w->Params->GetParamValue(bBilType), "12,14");
    EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(sale)), 0);
    EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(receipt)), 0);
    EXPECT_EQ(RowOf(w->GrdMain, "BILID", std::to_string(buy)), 0);
    for (int r = 1; r < w->GrdMain->RowCount; ++r) {
        const std::string type = Trim(w->GrdMain->GetCellByName("Biltype", r));
        EXPECT_TRUE(type.empty() || type == "12" || type == "14") << r << " " << type;
    }
    EXPECT_EQ(Rows(w->GrdMain, "BILID"),
              Scalar("select count(*) from d_Bilndx where Draft = 3 and BilType in (12, 14)").toInt());

    // Every type ticked, or the condition left empty: every draft.
    const int drafts = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt();
    for (const char* types : {"2,3,4,12,13,14,21,22,23,24,25,27,28,29,41,42,43,44,51,52,53,54", "", "0"}) {
        w->Params->SetParamValue(bBilType, types);
        w->LoadList();
        EXPECT_EQ(Rows(w->GrdMain, "BILID"), drafts) << types;
        EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(buy)), 0) << types;
    }
    // One type alone.
    w->Params->SetParamValue(bBilType, "2");
    w->LoadList();
    EXPECT_EQ(Rows(w->GrdMain, "BILID"), Scalar("select count(*) from d_Bilndx where Draft = 3 and BilType = 2").toInt());
    EXPECT_GT(RowOf(w->GrdMain, "BILID", std::to_string(buy)), 0);
}

// An operator without the right to open bills from the lists (调阅单据)
// opens none by a double click or Enter either, in the drafts and in the
// review list; with the right both open the draft.
TEST_F(BillHelperWindowsTest, ListsOpenBillsOnlyWithTheRightToOpenThem)
{
    Switch(40, true);
    Exec("update d_Biltype set Inputn = 2 where Biltype = 12");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (12, 2, '" + OperatorID + "')");
    const int d = SaveBill('D', 12, "XS-R-1", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "", "", -1, "2026-03-31");
    ASSERT_GT(d, 0);
    auto billWindows = [] {
        int n = 0;
        for (int i = 0; i < Screen->FormCount(); ++i)
            n += dynamic_cast<TfrmBillParent*>(Screen->Forms(i)) != nullptr;
        return n;
    };
    auto closeBills = [] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* b = dynamic_cast<TfrmBillParent*>(Screen->Forms(i))) {
                b->OnCloseQuery = nullptr;
                delete b;
            }
    };
    AcceptConditions();
    ASSERT_TRUE(OpenDraft('G'));
    Modal.Verify();
    ASSERT_TRUE(OpenDraft('C'));
    std::vector<TfrmDraft*> lists;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmDraft*>(Screen->Forms(i)))
            lists.push_back(w);
    ASSERT_EQ(lists.size(), 2u);
    for (TfrmDraft* w : lists) {
        SCOPED_TRACE(w->Title);
        const int row = RowOf(w->GrdMain, "BILID", std::to_string(d));
        ASSERT_GT(row, 0);
        w->GrdMain->Row = row;
        w->RightString = std::string(101, '1');
        w->RightString[4] = '0';
        DoubleClickCell(w->GrdMain, "NUMBER", row);
        karst::uitest::PressKey(w->GrdMain->Grid(), VK_RETURN);
        w->tbModifyClick();
        EXPECT_EQ(billWindows(), 0);
        w->RightString[4] = '1';
        DoubleClickCell(w->GrdMain, "NUMBER", row);
        EXPECT_EQ(billWindows(), 1);
        closeBills();
    }
    EXPECT_EQ(Modal.Pending(), 0);
}

TEST_F(BillHelperWindowsTest, ReviewListOffersNoBatchActions)
{
    Switch(40, true);
    Exec("update d_Biltype set Inputn = 2 where Biltype = 2");
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00000')");
    const int d = SaveBill('D', 2, "JH-C-1", Supplier, {{Paper, 1, 100}});
    ASSERT_TRUE(OpenDraft('C'));
    auto* w = OpenedWindow<TfrmDraft>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title, "需要审核的单据");
    EXPECT_FALSE(w->btnGetCond->Visible);
    EXPECT_FALSE(w->tbtDel->Visible);
    EXPECT_FALSE(w->tbtCopy->Visible);
    EXPECT_FALSE(w->tbtSave->Visible);
    const int r = RowOf(w->GrdMain, "BILID", std::to_string(d));
    ASSERT_GT(r, 0);
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Level", r)), "2");
}

TEST_F(BillHelperWindowsTest, PaymentHistoryOfAPurchasePaidAtPostingAndByAPaymentBill)
{
    const int p = SaveBill('S', 2, "JH-P-1", Supplier, {{Paper, 10, 100}}, {{Cash, 300}});
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Supplier), Variant(p), Variant(p), Variant(-300.0), Variant(1), Variant(0)}),
              0);
    const int pay = SaveBill('S', 4, "FK-P-1", Supplier, {}, {{Cash, 200}}, 0, 0, "", "", 200);
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Supplier), Variant(pay), Variant(p), Variant(-200.0), Variant(1), Variant(0)}),
              0);
    TOpenerArgs a;
    a.BilId = p;
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenMoneyProcess", a));
    auto* w = OpenedWindow<TfrmMoneyProcess>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title, "付款过程");
    EXPECT_EQ(std::string(w->lblUtype->CaptionName), "供应商");
    EXPECT_EQ(std::string(w->lblUtype->CaptionValue), "华东电子科技有限公司");
    EXPECT_EQ(std::string(w->lblNumber->CaptionValue), "JH-P-1");
    EXPECT_EQ(Rows(w->GrdMain, "BILID"), 2);
    EXPECT_EQ(w->GrdMain->Columns->GetGridColumn(w->GrdMain->Columns->ColumnIndex("GatherAmount"))->Caption, "本次付款额");
    EXPECT_NEAR(StrToFloatLoose(std::string(w->lblGatherAmount->CaptionValue), "0"), 500, 0.005);

    const int sale = SaveBill('S', 12, "XS-P-1", Client, {{Paper, 1, 160}});
    TfrmMoneyProcess s(nullptr, sale);
    s.LoadHistory();
    EXPECT_EQ(s.Title, "收款过程");
    EXPECT_EQ(std::string(s.lblUtype->CaptionName), "客户");
    EXPECT_EQ(std::string(s.lblGatherAmount->CaptionName), "已收金额");
    EXPECT_EQ(Rows(s.GrdMain, "BILID"), 0);
    EXPECT_EQ(std::string(s.lblNumber->CaptionValue), "XS-P-1");
}

TEST_F(BillHelperWindowsTest, PriceChooserRowsAndAnEmptyChooserForUnknownGoods)
{
    TfrmSelectPrice f(nullptr);
    f.LoadPrices(Desktop);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"一级批发价", "3900"}, {"二级批发价", "3705"}, {"三级批发价", "0"}, {"四级批发价", "0"},
        {"五级批发价", "0"},    {"零售价", "4200"},    {"最低售价", "0"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(f.GrdMain->GetCellByName("Kind", static_cast<int>(i) + 1), rows[i].first);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(f.GrdMain->GetCellByName("Price", static_cast<int>(i) + 1), "0"),
                         std::stod(rows[i].second))
            << rows[i].first;
    }
    f.GrdMain->Row = 6;
    EXPECT_DOUBLE_EQ(StrToFloatLoose(f.CurrentPrice(), "0"), 4200);
    Modal.ExpectForm("TfrmSelectPrice", [](TForm& form) { Click(dynamic_cast<TfrmSelectPrice&>(form).btnOk); });
    std::string price = "x";
    EXPECT_TRUE(SelectGoodsPrice("no such goods", price));
    EXPECT_EQ(price, "");
    // Through the opener the bill window calls: the goods in Text2, the price out in Text1.
    Modal.ExpectForm("TfrmSelectPrice", [](TForm& form) {
        auto& p = dynamic_cast<TfrmSelectPrice&>(form);
        p.GrdMain->Row = 2;
        Click(p.btnOk);
    });
    std::string gid = Desktop;
    TOpenerArgs a;
    a.Text1 = &price;
    a.Text2 = &gid;
    EXPECT_TRUE(TOpenerTable::Instance().Open("SelectGoodsPrice", a));
    EXPECT_DOUBLE_EQ(StrToFloatLoose(price, "0"), 3705);
}

TEST_F(BillHelperWindowsTest, SeveralAccountsRefuseANegativeAmountAndCancelChangesNothing)
{
    TColumns accounts;
    accounts.AddColumn("0000100003", "现金", colkind::Text, -1, 0, true);
    accounts.AddColumn("0000100004", "银行存款", colkind::Text, -1, 0, true);
    accounts.GetGridColumn(0)->ColValue = "100";
    Modal.ExpectForm("TfrmMoreAccountIO", [](TForm& form) {
        auto& f = dynamic_cast<TfrmMoreAccountIO&>(form);
        f.GrdMain->SetCellByName("AMOUNT", 2, "-5");
        Click(f.btnReturn);   // refused, the dialog stays
        f.GrdMain->SetCellByName("AMOUNT", 2, "50.125");
        Click(f.btnClose);
    });
    ExpectMsgDlg("现金银行科目不能小于0！");
    EXPECT_FALSE(OpenMoreAccountIO(accounts, true));
    EXPECT_EQ(accounts.GetGridColumn(1)->ColValue, "");
    Modal.ExpectForm("TfrmMoreAccountIO", [](TForm& form) {
        auto& f = dynamic_cast<TfrmMoreAccountIO&>(form);
        EXPECT_EQ(f.GrdMain->GetCellByName("FULLNAME", 1), "现金");
        f.GrdMain->SetCellByName("AMOUNT", 1, "20");
        f.GrdMain->SetCellByName("AMOUNT", 2, "50.12");
        Click(f.btnReturn);
    });
    EXPECT_TRUE(OpenMoreAccountIO(accounts, true));
    EXPECT_EQ(accounts.GetGridColumn(0)->ColValue, "20");
    EXPECT_EQ(accounts.GetGridColumn(1)->ColValue, "50.12");
}

TEST_F(BillHelperWindowsTest, ExportFiltersAndTheFileOfThreeMarkedBills)
{
    struct Case {
        bool red;
        int type;
        const char* filter;
    };
    for (const Case& c : std::vector<Case>{{false, 0, ""},
                                           {false, 12, "BilType = 12"},
                                           {true, 0, "Red <>'T'and RedOld <>'T'"},
                                           {true, 4, "Red <>'T'and RedOld <>'T'and BilType = 4"}})
        EXPECT_EQ(TfrmExportBil::FilterOf(c.red, c.type), c.filter);

    const int a = SaveBill('S', 2, "JH-E-1", Supplier, {{Paper, 2, 100}}, {}, 0, 0, "", "", -1, "2026-03-31");
    const int b = SaveBill('S', 12, "XS-E-1", Client, {{Paper, 1, 160}}, {}, 0, 0, "", "", -1, "2026-03-31");
    const int c = SaveBill('S', 14, "SK-E-1", Client, {}, {{Cash, 60}}, 0, 0, "", "", 60, "2026-03-31");
    ASSERT_TRUE(a > 0 && b > 0 && c > 0);
    AcceptConditions();
    ASSERT_TRUE(OpenFunctionByCaption(0, 0, "业务单据导出") || OpenedWindow<TfrmExportBil>());
    Modal.Verify();
    auto* w = OpenedWindow<TfrmExportBil>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title, "导出业务单据");
    ExpectMsgDlg("没有选中要导出的单据！");
    w->ExportClick();
    Modal.Verify();
    for (int id : {a, b, c}) {
        const int r = RowOf(w->GrdMain, "BilId", std::to_string(id));
        ASSERT_GT(r, 0) << id;
        w->ToggleMark(r);
    }
    const auto file = std::filesystem::temp_directory_path() / ("ExportBil" + std::to_string(getpid()) + ".txt");
    Modal.ExpectFileDialog(file.string());
    ExpectMsgDlg("单据导出完成，共导出3张单据！");
    w->ExportClick();
    Modal.Verify();
    std::string bytes;
    ASSERT_TRUE(karst::ReadWholeFile(file, bytes));
    std::filesystem::remove(file);
    EXPECT_EQ(bytes.substr(0, 10), "\xD2\xB5\xCE\xF1\xB5\xA5\xBE\xDD\r\n");
    std::vector<karst::documents::TInterchangeRow> rows;
    std::string message;
    ASSERT_TRUE(karst::documents::ReadBillInterchange(bytes, rows, message)) << message;
    std::vector<std::string> seq;
    for (const auto& r : rows)
        if (r.Kind() == "B")
            seq.push_back(r.Byte(0) + r.Byte(2));
    EXPECT_EQ(seq, (std::vector<std::string>{"1进货单", "2销售单", "3收款单"}));

    // A double click on the bill number opens the bill and leaves its mark;
    // one on 是否导出 takes the mark away.
    const int saleRow = RowOf(w->GrdMain, "BilId", std::to_string(b));
    DoubleClickCell(w->GrdMain, "NUMBER", saleRow);
    auto* opened = OpenedWindow<TfrmBillParent>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->BilId, b);
    EXPECT_EQ(w->GrdMain->GetCellByName("visible", saleRow), "√");
    DoubleClickCell(w->GrdMain, "visible", saleRow);
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("visible", saleRow)), "");
    EXPECT_EQ(OpenedWindow<TfrmBillParent>(), opened);   // no second window

    // The type box and the red check box filter the list.
    w->cbBilType->ItemIndex = 4;   // 销售单
    w->ApplyFilter();
    int sales = 0;
    for (int r = 1; r < w->GrdMain->RowCount; ++r) {
        if (Trim(w->GrdMain->GetCellByName("BilId", r)).empty())
            continue;
        EXPECT_EQ(Trim(w->GrdMain->GetCellByName("BilType", r)), "12");
        ++sales;
    }
    EXPECT_GT(sales, 0);
}

// The export list draws a reversal red, as the bill lists do: its amount,
// stored negated, reads as red ink; the bill it reverses and the other bills
// stand as they are, also after the list is filtered by type.
TEST_F(BillHelperWindowsTest, TheExportListDrawsAReversalRed)
{
    const char* date = "2026-03-31";
    ASSERT_GT(SaveBill('S', 2, "JH-R-1", Supplier, {{Paper, 5, 100}}, {}, 0, 0, "", "", -1, date), 0);
    const int kept = SaveBill('S', 12, "XS-R-1", Client, {{Paper, 1, 160}}, {}, 0, 0, "", "", -1, date);
    const int reversed = SaveBill('S', 12, "XS-R-2", Client, {{Paper, 2, 160}}, {}, 0, 0, "", "", -1, date);
    ASSERT_TRUE(kept > 0 && reversed > 0);
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant(date), Variant(reversed)}), 0);
    const int red = Scalar("select RedBilId from d_Bilndx where BilId = " + std::to_string(reversed)).toInt();
    ASSERT_GT(red, 0);
    AcceptConditions();
    ASSERT_TRUE(OpenFunctionByCaption(0, 0, "业务单据导出") || OpenedWindow<TfrmExportBil>());
    Modal.Verify();
    auto* w = OpenedWindow<TfrmExportBil>();
    ASSERT_NE(w, nullptr);
    auto check = [&] {
        const int amount = w->GrdMain->Columns->ColumnIndex("Amount");
        for (int id : {kept, reversed, red}) {
            SCOPED_TRACE(id);
            const int r = RowOf(w->GrdMain, "BilId", std::to_string(id));
            ASSERT_GT(r, 0);
            EXPECT_EQ(w->GrdMain->IsRedCell(amount, r), id == red);
            EXPECT_FALSE(w->GrdMain->IsRedCell(w->GrdMain->Columns->ColumnIndex("NUMBER"), r));
        }
        int redRows = 0;
        for (int r = 1; r < w->GrdMain->RowCount; ++r) redRows += w->GrdMain->IsRedCell(amount, r);
        EXPECT_EQ(redRows, 1);
    };
    check();
    w->cbBilType->ItemIndex = 4;   // 销售单
    w->ApplyFilter();
    check();
}

TEST_F(BillHelperWindowsTest, ImportWindowMarksMissingGoodsAndRepairsThemWithThePicker)
{
    const auto file = std::filesystem::temp_directory_path() / ("ImportBil" + std::to_string(getpid()) + ".txt");
    karst::documents::BillInterchangeWriter w;
    w.AddRecord({"1", "B", "进货单", "01001", "华东电子科技有限公司", "002", "李娜", "01", "总仓", "", "", "", "", "IM-W-1",
                 "2026-03-31", "200", "", "", ""});
    w.AddRecord({"1", "B1", "0999", "不存在的纸", "2", "100", "200", "1", "100", "200", "0", "100", "200", "1", "", "",
                 "", "0", "0", "0", "", ""});
    std::string message;
    ASSERT_TRUE(w.Save(file, message)) << message;
    ASSERT_TRUE(OpenImportBil());
    auto* f = OpenedWindow<TfrmImportBil>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Title, "导入业务单据");
    ExpectMsgDlg("文件不存在!");
    EXPECT_FALSE(f->LoadFile("/nonexistent/file.txt"));
    Modal.Verify();
    ASSERT_TRUE(f->LoadFile(file.string()));
    std::filesystem::remove(file);
    EXPECT_EQ(f->GrdMain->GetCellByName("byte1", 2), "B1");
    ExpectMsgDlg("存在非法数据不能导入。");
    f->ImportClick();
    Modal.Verify();
    EXPECT_TRUE(f->GrdDetail->Visible);
    EXPECT_EQ(f->GrdDetail->GetCellByName("byte7", 2), "不存在的纸:不存在");
    EXPECT_EQ(f->GrdDetail->GetCellByName("byte9", 2), "存在非法数据");
    const int goodsCol = f->GrdDetail->Columns->ColumnIndex("byte7");
    EXPECT_EQ(f->GrdDetail->Grid()->GetColorCell(goodsCol, 2), clAqua);
    EXPECT_NE(f->GrdDetail->Grid()->GetColorCell(goodsCol - 3, 1), clAqua);
    // The goods cell is repaired with the goods picker, by a double click on it.
    Chosen = {Goods(Paper, "0302", "复印纸")};
    const int picks = Calls[SelectBaseOpenerName];
    DoubleClickCell(f->GrdDetail, "byte7", 2);
    Chosen.clear();
    EXPECT_EQ(Calls[SelectBaseOpenerName], picks + 1);
    EXPECT_EQ(f->GrdDetail->GetCellByName("byte7", 2), "复印纸:存在");
    EXPECT_NE(f->GrdDetail->Grid()->GetColorCell(goodsCol, 2), clAqua);
    EXPECT_EQ(f->GrdMain->GetCellByName("byte2", 2), "0302");
    EXPECT_EQ(f->GrdMain->GetCellByName("byte3", 2), "复印纸");
    const int drafts = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt();
    ExpectMsgDlg("数据写入成功，共引入1张单据！");
    f->ImportClick();
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt(), drafts + 1);
    const int id = Scalar("select max(BilId) from d_Bilndx where Number = 'IM-W-1'").toInt();
    EXPECT_EQ(Trim(Scalar("select Gid from d_BakDly where Gid <> '' and Bilid = " + std::to_string(id)).toString()), Paper);
}

TEST_F(BillHelperWindowsTest, MenuOpensTheDraftAndImportWindows)
{
    AcceptConditions();
    OpenFunctionByCaption(0, 0, "草稿查询");
    Modal.Verify();
    EXPECT_NE(OpenedWindow<TfrmDraft>(), nullptr);
    OpenFunctionByCaption(0, 0, "业务单据导入");
    EXPECT_NE(OpenedWindow<TfrmImportBil>(), nullptr);
    // A cancelled condition box opens nothing.
    for (int i = Screen->FormCount() - 1; i >= 0; --i)
        if (dynamic_cast<TfrmDraft*>(Screen->Forms(i)))
            delete Screen->Forms(i);
    Modal.AnswerForm("TfrmCondBox", mrCancel);
    OpenFunctionByCaption(0, 0, "草稿查询");
    Modal.Verify();
    EXPECT_EQ(OpenedWindow<TfrmDraft>(), nullptr);
}

} // namespace
