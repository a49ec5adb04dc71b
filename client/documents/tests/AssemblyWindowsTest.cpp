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

#include <tuple>

#include <memory>
#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"

namespace documentstest {
namespace {

class AssemblyWindowsTest : public DocumentsTest {
protected:
    double Held(const std::string& uid, const std::string& gid, const char* col = "Num")
    {
        return Num(std::string("select coalesce(sum(") + col + "), 0) from d_Commission where Type = 1 and Uid = '" + uid +
                   "' and Gid = '" + gid + "'");
    }
    TfrmBilCommission* Bill(const char* function, const std::string& num, const std::string& price)
    {
        auto* f = OpenFromMenu<TfrmBilCommission>(function);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", "0000100001", "供应商一");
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
    EXPECT_TRUE(s->edtAccount->Visible);
    s->edtAccount->Typeid = "0000100003";
    s->edtAccount->Text = "现金";
    s->edtAmount->Text = "40";
    ExpectMsgDlg("过账成功");
    ASSERT_TRUE(s->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Held("0000100001", "0000300002"), 6, 1e-9);
    EXPECT_NEAR(Held("0000100001", "0000300002", "Amount"), 180, 0.005);
    // Settled 4 at 35 = 140, paid 40: the payable moves by 100.
    EXPECT_NEAR(std::abs(Num("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '0000100001'") - payable), 100,
                0.005);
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
        PickProductTemplate = [id, &c](int& m, double& q) {
            m = id;
            q = c.qty;
            return true;
        };
        f->SelAssembleClick();
        PickProductTemplate = nullptr;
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
        auto* f = OpenFromMenu<TfrmBillProducet>("生产组装单");
        ASSERT_NE(f, nullptr);
        SetHeader(f, "SID", "00001", "总仓");
        SetHeader(f, "SID2", "00001", "总仓");
        Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
        Type(f, "NUM", 1, "1");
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
    } cases[] = {
        {"台式组装", true, false, "请在表格中至少选择一种商品！"},
        {"", true, true, "请输入模板名称！"},
        {"台式组装", false, true, "请选择组装商品！"},
    };
    for (const Case& c : cases) {
        const int before = Templates();
        auto e = Editor(c.name, c.goods, c.line);
        ExpectMsgDlg(c.message);
        EXPECT_FALSE(e->SaveTemplate()) << c.message;
        Modal.Verify();
        EXPECT_EQ(Templates(), before) << c.message;
    }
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
    auto* d = OpenCommissionDetail('S', &list);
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
    auto* q = OpenCommissionUGoodsQuery('S', false);
    ASSERT_NE(q, nullptr);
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

} // namespace
} // namespace documentstest
