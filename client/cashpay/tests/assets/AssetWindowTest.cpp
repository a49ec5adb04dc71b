// The fixed-asset windows on the demo set through the module's openers:
// every list, the work window and the three reports open; a card entered
// through the additions list is checked field by field before it is saved
// and books its voucher; the run and its reversal through the 计提折旧 list;
// the history under the list's rights; a locked decrease.
#include "AssetFixture.h"

#include "AssetQueryRows.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "uCapitalConbox.h"
#include "uCapitalDec.h"
#include "uCapitalList.h"
#include "uCapitalQuery.h"
#include "uInputCapital.h"
#include "uInuptWork.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uchangHistory.h"
#include "uInterface.h"
#include "uLedgerClose.h"

#include "testing/GridTyping.h"

#include <map>

#include <algorithm>
#include <functional>

using karst::uitest::Click;

namespace {

using assettest::AssetTest;

class AssetWindowTest : public AssetTest {
protected:
    // Through the menu's dispatcher, by the function's name.
    TfrmCapitalList* OpenList(char kind)
    {
        const std::map<char, const char*> names = {{'I', "固定资产期初数据"}, {'A', "固定资产增加"}, {'D', "固定资产减少"},
                                                   {'B', "固定资产变更"},     {'J', "固定资产减值准备"}, {'Z', "计提折旧"}};
        OpenFunctionByCaption(0, 0, names.at(kind));
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<TfrmCapitalList*>(Main->MDIChildren(i)); f && f->Kind == kind)
                return f;
        return nullptr;
    }
    TfrmCapitalQuery* OpenQuery(char kind, int periodIndex)
    {
        Modal.ExpectForm("TfrmCapitalConbox", [periodIndex](TForm& f) {
            auto& b = dynamic_cast<TfrmCapitalConbox&>(f);
            b.cobPeriod->ItemIndex = periodIndex;
            Click(b.btnOk);
        });
        OpenFunctionByCaption(0, 0, kind == 'L' ? "固定资产清单" : kind == 'D' ? "固定资产折旧表" : "累计工作量查询");
        return Child<TfrmCapitalQuery>();
    }
    // Two drills depreciated by their work, entered in February so that
    // March takes their work, and the work window open on them.
    TfrmInuptWork* OpenWorkOfTwoDrills(const char* first, const char* second)
    {
        assettest::CardInput c;
        for (const char* code : {first, second}) {
            c.code = code;
            c.name = std::string("钻机") + code;
            c.method = "工作量法";
            c.life = 8000;
            c.used = 2000;
            EXPECT_EQ(SaveCard(c).rc, 0);
        }
        Exec(std::string("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where PersonCode in ('") + first +
             "', '" + second + "')");
        EXPECT_TRUE(TOpenerTable::Instance().Open("OpenInuptWork"));
        return Child<TfrmInuptWork>();
    }
    // A new card of the additions list, straight line, 机器设备 bought for
    // 财务部, depreciated to 管理费用.
    static void FillCard(TfrmInputCapital& c, const std::string& code, const std::string& name, const char* ori,
                         const char* addup, const char* life, const char* used)
    {
        c.edtPerSonCode->Text = code;
        c.edtFullName->Text = name;
        c.edtFixType->Text = "机器设备";
        c.edtFixType->Typeid = "2";
        c.edtDid->Text = "财务部";
        c.edtDid->Typeid = "00002";
        c.edtAddDec->Text = "购入";
        c.edtAddDec->Typeid = "5";
        c.edtState->Text = "使用中";
        c.edtState->Typeid = "13";
        c.edtOrgAmount->Text = ori;
        c.AddUpAmount->Text = addup;
        c.cobDisKind->ItemIndex = 0;
        c.edtPreMonth->Text = life;
        c.edtEverMonth->Text = used;
        c.edtBid->Text = "管理费用";
        c.edtBid->Typeid = "0000400007";
    }
    // Types into a cell of the card's accessory page, as the operator does.
    static bool TypeAccessory(TfrmInputCapital& c, const char* field, int row, const std::string& text)
    {
        return karst::testing::TypeIntoCell(c.grdRelate, c.grdRelate->Columns->ColumnIndex(field), row, text);
    }
    static std::vector<std::string> Column(TVibGrid* g, const char* name)
    {
        std::vector<std::string> out;
        for (int r = 1; r < g->RowCount; ++r)
            out.push_back(Trim(g->GetCellByName(name, r)));
        return out;
    }
};

TEST_F(AssetWindowTest, EveryAssetFunctionOfTheMenuOpensOnTheDemo)
{
    for (char kind : {'I', 'A', 'D', 'B', 'J', 'Z'}) {
        SCOPED_TRACE(std::string(1, kind));
        TfrmCapitalList* f = OpenList(kind);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->ModuleCaption.empty());
        const int cards = kind == 'A' || kind == 'D' ? 0 : 2;
        EXPECT_EQ(f->GrdMain->FindRow("PerSoncode", "GD001") > 0, cards > 0);
    }
    // The books are started: the opening list offers only 查看.
    TfrmCapitalList* opening = OpenList('I');
    ASSERT_NE(opening, nullptr);
    EXPECT_FALSE(opening->btnAdd->Visible);
    EXPECT_FALSE(opening->btnDelete->Visible);
    EXPECT_TRUE(opening->btnView->Visible);
    TfrmCapitalList* run = OpenList('Z');
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Trim(run->GrdMain->GetCellByName("IsZj", run->GrdMain->FindRow("PerSoncode", "GD001"))), "0");
    EXPECT_EQ(Trim(run->GrdMain->GetCellByName("MonthAmount", run->GrdMain->FindRow("PerSoncode", "GD002"))), "1111.11");

    OpenFunctionByCaption(0, 0, "工作量录入");
    ASSERT_NE(Child<TfrmInuptWork>(), nullptr);

    // The depreciation table of February: the opening row, the two months,
    // the totals; the last asset's first total reads 本年累计.
    TfrmCapitalQuery* d = OpenQuery('D', 2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Column(d->GrdMain, "Period"),
              (std::vector<std::string>{"期初", "1", "2", "本年累计折旧", "总累计折旧", "期初", "1", "2", "本年累计",
                                        "总累计折旧", ""}));
    EXPECT_EQ(Column(d->GrdMain, "Amount")[3], "2000");
    EXPECT_EQ(Column(d->GrdMain, "Amount")[4], "14000");
    EXPECT_EQ(Column(d->GrdMain, "Amount")[9], "10222.22");
    delete d;

    TfrmCapitalQuery* l = OpenQuery('L', 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GrdMain->FindRow("PerSoncode", "GD002"), 2);
    delete l;
    ASSERT_NE(OpenQuery('W', 0), nullptr);

    // A cancelled first box closes the report before anything is loaded.
    Modal.ExpectForm("TfrmCapitalConbox", [](TForm& f) { Click(dynamic_cast<TfrmCapitalConbox&>(f).btnCancel); });
    TOpenerArgs a;
    a.Kind = 'L';
    EXPECT_FALSE(TOpenerTable::Instance().Open("OpenCapitalQuery", a));
}

TEST(AssetQueryRows, WorkTableRunsTotalsAndSubtotals)
{
    // Rows as the report delivers them: an asset with two periods of work
    // and one without any.
    TSClientDataSet ds;
    ds.FieldDefs().Add("ID", TFieldType::ftString, 10);
    ds.FieldDefs().Add("PerSonCode", TFieldType::ftString, 10);
    ds.FieldDefs().Add("FullName", TFieldType::ftString, 20);
    ds.FieldDefs().Add("INum", TFieldType::ftFloat);
    ds.FieldDefs().Add("Period", TFieldType::ftInteger);
    ds.FieldDefs().Add("Num", TFieldType::ftFloat);
    ds.CreateDataSet();
    auto row = [&](const char* id, const char* name, double inum, int period, double num) {
        ds.AppendRecord({Variant(id), Variant(id), Variant(name), Variant(inum), Variant(period), Variant(num)});
    };
    row("1", "挖掘机", 1000, 1, 200);
    row("1", "挖掘机", 1000, 2, 300);
    row("2", "吊车", 50, 0, 0);
    TVibGrid g(nullptr);
    for (const char* f : {"FIX", "PerSoncode", "FullName", "PreMonth", "Period", "Num", "NumTotal", "ID"})
        g.Columns->AddColumn(f, f, colkind::Text, 0, 0, true);
    g.ApplyColumns();
    karst::assets::FillWorkTable(&ds, &g);
    ASSERT_EQ(g.RowCount, 7);
    auto cells = [&](const char* name) {
        std::vector<std::string> out;
        for (int r = 1; r < g.RowCount; ++r)
            out.push_back(Trim(g.GetCellByName(name, r)));
        return out;
    };
    EXPECT_EQ(cells("Period"), (std::vector<std::string>{"期初", "1", "2", "", "期初", ""}));
    EXPECT_EQ(cells("FullName"), (std::vector<std::string>{"挖掘机", "", "", "小计", "吊车", "小计"}));
    std::string q1200, q1500, a500, a0;
    QtyToStr(q1200, 1200);
    QtyToStr(q1500, 1500);
    AmountToStr(a500, 500);
    AmountToStr(a0, 0);
    EXPECT_EQ(cells("NumTotal")[1], q1200);
    EXPECT_EQ(cells("NumTotal")[2], q1500);
    EXPECT_EQ(cells("Num")[3], a500);
    EXPECT_EQ(cells("Num")[5], a0);
}

TEST_F(AssetWindowTest, CardIsCheckedBeforeItIsSavedAndBooksItsVoucher)
{
    TfrmCapitalList* f = OpenList('A');
    ASSERT_NE(f, nullptr);
    const auto cards = [this] { return Scalar("select count(*) from d_GD_Captial").toInt(); };
    const int before = cards();
    Modal.ExpectForm("TfrmInputCapital", [&](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        EXPECT_EQ(c.Title, "增加固定资产");
        EXPECT_FALSE(c.edtLessFix->Enabled);
        auto fill = [&] {
            FillCard(c, "GD301", "货架", "24000", "0", "48", "0");
            c.edtPreRate->Text = "5";
            c.RecalcValues('P');
            c.RecalcDepreciation();
        };
        fill();
        // Net value, residual value and the month follow the figures.
        EXPECT_EQ(Trim(std::string(c.edtNetValue->Text)), "24000");
        EXPECT_EQ(Trim(std::string(c.edtPreValue->Text)), "1200");
        EXPECT_EQ(Trim(std::string(c.edtMonthAmount->Text)), "475");

        // Each check of the card, with the card otherwise whole.
        struct Check {
            std::function<void()> spoil;
            const char* message;
        } checks[] = {
            {[&] { c.edtFullName->Text = " "; }, "不能没有固定资产名称！"},
            {[&] { c.edtFixType->Text = ""; }, "请选择固定资产类别！"},
            {[&] { c.edtPerSonCode->Text = ""; }, "不能没有固定资产编号！"},
            {[&] { c.edtAddDec->Typeid = ""; }, "必须填写增减方式信息。"},
            {[&] { c.edtDid->Typeid = ""; }, "请选择正确的部门！"},
            {[&] { c.edtState->Text = ""; }, "使用状况不能为空"},
            {[&] { c.edtOrgAmount->Text = "0"; }, "不能没有入账原值或入账原值无效！"},
            {[&] { c.cobDisKind->ItemIndex = -1; }, "折旧方法不能为空"},
            {[&] { c.edtPreMonth->Text = ""; }, "不能没有预计使用月份或工作总量！"},
            {[&] { c.edtBid->Text = ""; }, "折旧科目不能为空"},
            {[&] { c.edtBid->Typeid = "0000400001"; }, "对应折旧科目只能选择"},
            {[&] { c.edtNetValue->Text = "-1"; }, "净值不能小于零！"},
            {[&] { c.AddUpAmount->Text = "-1"; }, "累计折旧不能小于零！"},
            {[&] { c.edtMonthAmount->Text = "-1"; }, "月折旧额不能小于零！"},
            {[&] { c.edtPreValue->Text = "-1"; }, "预计净残值不能小于零！"},
            {[&] { c.AddUpAmount->Text = "23500"; }, "固定资产净值减预计净残值必须大于0！"},
            {[&] { c.edtEverMonth->Text = "48"; }, "能使用的月分必须大于0！"},
        };
        for (const Check& k : checks) {
            fill();
            k.spoil();
            ExpectMsg(k.message);
            Click(c.btnOk);
            EXPECT_EQ(cards(), before) << k.message;
        }
        fill();
        // Two accessory lines of one name, typed on their page: found
        // before anything is written.
        c.PageControl->ActivePageIndex = 1;
        karst::uitest::ProcessEvents();
        const auto type = [&c](const char* field, int row, const std::string& text) {
            return TypeAccessory(c, field, row, text);
        };
        ASSERT_TRUE(type("FullName", 1, "货架隔板"));
        ASSERT_TRUE(type("Num", 1, "4"));
        ASSERT_TRUE(type("Memo", 1, "备用"));
        ASSERT_TRUE(type("FullName", 2, "货架隔板"));
        EXPECT_EQ(c.grdRelate->GetCellByName("FullName", 1), "货架隔板");
        EXPECT_EQ(c.grdRelate->GetCellByName("Num", 1), "4");
        ExpectMsg("附属设备名称重复！");
        Click(c.btnOk);
        EXPECT_EQ(cards(), before);
        EXPECT_EQ(c.grdRelate->Row, 2);
        ASSERT_TRUE(type("FullName", 2, "货架挂钩"));
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(f->btnAdd);
    EXPECT_EQ(cards(), before + 1);
    const long long id = CardId("GD301");
    EXPECT_GT(f->GrdMain->FindRow("PerSoncode", "GD301"), 0);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + std::to_string(id)), 2);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + std::to_string(id) +
                  " and FullName = '货架隔板' and Num = 4 and Memo = '备用'"),
              1);
    EXPECT_NEAR(Card(id, "MonthAmount"), 475, 1e-9);
    EXPECT_EQ(VoucherLines(static_cast<long long>(Card(id, "BilId"))).size(), 2u);
    ExpectBooksHold("card through the window");
}

TEST_F(AssetWindowTest, AccessoryLineOutOfRangeFailsTheSaveBeforeAnythingIsWritten)
{
    TfrmCapitalList* f = OpenList('A');
    ASSERT_NE(f, nullptr);
    const auto cards = [this] { return Scalar("select count(*) from d_GD_Captial").toInt(); };
    const int before = cards();
    Modal.ExpectForm("TfrmInputCapital", [&](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        FillCard(c, "GD302", "叉车", "24000", "0", "48", "0");
        c.RecalcValues('P');
        c.RecalcDepreciation();
        c.PageControl->ActivePageIndex = 1;
        karst::uitest::ProcessEvents();
        const auto type = [&c](const char* field, int row, const std::string& text) {
            return TypeAccessory(c, field, row, text);
        };
        ASSERT_TRUE(type("FullName", 1, "充电器"));
        ASSERT_TRUE(type("Amount", 1, "800"));
        // The second line's figure is past what the store keeps.
        struct Case {
            const char* field;
            const char* text;
        } cases[] = {{"Amount", "10000000000"}, {"Num", "-10000000000"}};
        ASSERT_TRUE(type("FullName", 2, "备用电池"));
        for (const Case& k : cases) {
            ASSERT_TRUE(type("Amount", 2, "1200"));
            ASSERT_TRUE(type("Num", 2, "1"));
            ASSERT_TRUE(type(k.field, 2, k.text));
            c.grdRelate->Row = 1;
            ExpectMsg("运算结果太大, 超出系统允许范围!");
            Click(c.btnOk);
            EXPECT_EQ(cards(), before) << k.field;
            EXPECT_EQ(c.grdRelate->Row, 2) << k.field;
        }
        ASSERT_TRUE(type("Num", 2, "1"));
        ASSERT_TRUE(type("Amount", 2, "1200"));
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(f->btnAdd);
    ASSERT_EQ(cards(), before + 1);
    const std::string id = std::to_string(CardId("GD302"));
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + id), 2);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + id + " and FullName = '备用电池' and Amount = 1200"),
              1);
    ExpectBooksHold("card with accessory lines");
}

TEST_F(AssetWindowTest, RunAndReversalThroughTheDepreciationList)
{
    TfrmCapitalList* f = OpenList('Z');
    ASSERT_NE(f, nullptr);
    ExpectMsg("请双击选择计提折旧商品！");
    Click(f->btnDepreciate);
    for (int r = 1; r <= 2; ++r) {
        f->GrdMain->Row = r;
        f->GridDblClick();
    }
    EXPECT_EQ(f->GrdMain->GetCellByName("SEL", 1), "√");
    ExpectMsg("折旧成功");
    Click(f->btnDepreciate);
    EXPECT_EQ(Trim(f->GrdMain->GetCellByName("IsZj", 1)), "1");
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);
    ExpectBooksHold("run through the window");
    // Run again: the period's depreciation is there already, and says so.
    ExpectMsg("本期固定资产已计提折旧，不能重复计提！");
    Click(f->btnDepreciate);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);

    // The reversal asks first: cancelled, nothing goes back.
    ExpectMsgDlg("确实要取消本期计提的全部折旧", "Cancel");
    Click(f->btnReverse);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);
    ExpectMsgDlg("确实要取消本期计提的全部折旧", "OK");
    ExpectMsg("反折旧成功");
    Click(f->btnReverse);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 0);
    ExpectBooksHold("reversal through the window");
}

// The month close asks about depreciation only while a card of the run is
// left: a card entered in March is first depreciated in April and does not
// count.
TEST_F(AssetWindowTest, MonthCloseAsksAboutDepreciationOnlyForCardsOfTheRun)
{
    CardInput c;
    c.code = "GD-NEW";
    c.name = "三月购入";
    const auto added = SaveCard(c);
    ASSERT_EQ(added.rc, 0) << added.msg;
    {
        karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
        ExpectMsgDlg("计提折旧", "No");
        EXPECT_FALSE(f.Run());
        Modal.Verify();
    }
    TfrmCapitalList* list = OpenList('Z');
    ASSERT_NE(list, nullptr);
    for (int r = 1; r < list->GrdMain->RowCount; ++r)
        if (!Trim(list->GrdMain->GetCellByName("ID", r)).empty()) {
            list->GrdMain->Row = r;
            list->GridDblClick();
        }
    ExpectMsg("折旧成功");
    Click(list->btnDepreciate);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);
    // Straight to the server's answer (March's vouchers are not posted
    // yet), no question first.
    karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
    ExpectMsgDlg("本期还有未记账的凭证");
    EXPECT_FALSE(f.Run());
    Modal.Verify();
    EXPECT_EQ(Period(), 3);
}

// A card decreased in the month is still depreciated for it: while its
// month is not run the close asks, as for the cards still in the books.
TEST_F(AssetWindowTest, MonthCloseAsksAboutACardDecreasedInTheMonthAndNotRun)
{
    ASSERT_EQ(Decrease('A', CardId("GD002"), 10, "报废").rc, 0);
    ASSERT_EQ(Run({CardId("GD001")}).rc, 0);
    {
        karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
        ExpectMsgDlg("计提折旧", "No");
        EXPECT_FALSE(f.Run());
        Modal.Verify();
    }
    ASSERT_EQ(Run({CardId("GD002")}).rc, 0);
    ExpectBooksHold("decreased card run");
    // Every card of the month run: straight to the server's answer.
    karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
    ExpectMsgDlg("本期还有未记账的凭证");
    EXPECT_FALSE(f.Run());
    Modal.Verify();
    EXPECT_EQ(Period(), 3);
}

// March reopened after April's run: a card not run in March but run in
// April cannot be run in March any more, so closing March again does not
// ask about it.
TEST_F(AssetWindowTest, MonthCloseOfAReopenedMonthDoesNotAskAboutCardsRunLater)
{
    ASSERT_EQ(Run({CardId("GD001")}).rc, 0);
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    ASSERT_EQ(Run({CardId("GD001"), CardId("GD002")}).rc, 0);
    TParams out;
    ASSERT_EQ(DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(1), Variant("")}, &out), 0);
    ASSERT_EQ(Period(), 3);
    LoadCurrentPeriod();
    karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
    ExpectMsgDlg("月结存成功");
    EXPECT_TRUE(f.Run());
    Modal.Verify();
    EXPECT_EQ(Period(), 4);
}

// A card written down to its residual value has nothing left to
// depreciate though months of its life remain: the run does not list it and
// the month close does not ask about it.
TEST_F(AssetWindowTest, MonthCloseDoesNotAskAboutACardImpairedDownToItsResidualValue)
{
    const long long gd2 = CardId("GD002");
    const double left = std::round(Card(gd2, "OriAmount - AddupAmount - ReduceAmount - PreValue") * 100) / 100;
    ASSERT_GT(left, 0);
    ASSERT_LT(Card(gd2, "UsedMonths"), Card(gd2, "Life"));
    CardInput c;
    const auto impaired = Change('J', gd2, c, left);
    ASSERT_EQ(impaired.rc, 0) << impaired.msg;
    ASSERT_EQ(Run({CardId("GD001")}).rc, 0);
    TSClientDataSet list;
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("Z"), Variant(3)}, &list);
    for (list.First(); !list.Eof(); list.Next())
        EXPECT_NE(list.FieldByName("ID")->AsInteger(), gd2);
    karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
    ExpectMsgDlg("本期还有未记账的凭证");
    EXPECT_FALSE(f.Run());
    Modal.Verify();
    ExpectBooksHold("impaired down to the residual value");
}

TEST_F(AssetWindowTest, MonthCloseDoesNotAskAboutCardsDepreciatedToTheEndOfTheirLife)
{
    // A card in its last month of life (entered in February), and a work
    // card whose work is all done: after March's run neither has anything
    // left to depreciate, though both keep a residual value.
    CardInput c;
    c.code = "GD-LAST";
    c.name = "旧车床";
    c.life = 12;
    c.used = 11;
    c.rate = 5;
    c.preValue = 600;
    c.addup = 10450;
    const auto last = SaveCard(c);
    ASSERT_EQ(last.rc, 0) << last.msg;
    c.code = "GD-WORK";
    c.name = "旧冲床";
    c.method = "工作量法";
    c.life = 1000;
    c.used = 900;
    c.addup = 10260;
    const auto work = SaveCard(c);
    ASSERT_EQ(work.rc, 0) << work.msg;
    Exec("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where Id in (" + std::to_string(last.id) + ", " +
         std::to_string(work.id) + ")");
    ASSERT_EQ(Work(work.id, 100), 0);
    ASSERT_EQ(Run({CardId("GD001"), CardId("GD002"), last.id, work.id}).rc, 0);
    EXPECT_NEAR(Card(last.id, "OriAmount - AddupAmount"), 600, 1e-9);
    EXPECT_NEAR(Card(work.id, "OriAmount - AddupAmount"), 600, 1e-9);
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    LoadCurrentPeriod();

    // April: the cards still in their life are run; the month closes
    // without asking about the two whose life is over.
    ASSERT_EQ(Run({CardId("GD001"), CardId("GD002")}).rc, 0);
    TParams carried;
    DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                  {Variant(1), Variant(""), Variant(OperatorID), Variant(0), Variant("")}, &carried);
    Exec("update d_CW_Bilndx set Checke = '00003', Accounter = '00003' where period = 4");
    karst::ledger::TfrmSetMonthOver f(nullptr, 'C');
    ExpectMsgDlg("月结存成功");
    EXPECT_TRUE(f.Run());
    Modal.Verify();
    EXPECT_EQ(Period(), 5);
}

TEST_F(AssetWindowTest, HistoryWorksUnderTheListsRights)
{
    const long long gd1 = CardId("GD001");
    assettest::CardInput c;
    ASSERT_EQ(Change('J', gd1, c, 300).rc, 0);
    TfrmCapitalList* list = OpenList('J');
    ASSERT_NE(list, nullptr);
    list->GrdMain->Row = list->GrdMain->FindRow("PerSoncode", "GD001");

    // An operator without the list's delete right (right 2) cannot delete
    // a record from the history either.
    list->ModuleCaption = "固定资产减值准备";
    list->RightString = "0100000000111";
    Click(list->btnHistory);
    auto* h = Child<TfrmchangHistory>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GrdMain->RowCount, 2);
    EXPECT_FALSE(h->btnDelete->Visible);
    delete h;

    list->RightString = "0110000000111";
    Click(list->btnHistory);
    h = Child<TfrmchangHistory>();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->btnDelete->Visible);
    h->GrdMain->Row = 1;
    // 调阅凭证 opens the voucher the record booked.
    int opened = 0;
    ReplaceOpener("OpenBilCount", [&opened](const TOpenerArgs& a) {
        opened = a.BilId;
        return true;
    });
    Click(h->btnVoucher);
    EXPECT_EQ(opened, Scalar("select BilId from d_GD_Change where Kind = 'J'").toInt());
    EXPECT_GT(opened, 0);
    ExpectMsgDlg("确实要删除当前记录", "Cancel");
    Click(h->btnDelete);
    EXPECT_NEAR(Card(gd1, "ReduceAmount"), 300, 1e-9);
    ExpectMsgDlg("确实要删除当前记录", "OK");
    ExpectMsg("删除成功！");
    Click(h->btnDelete);
    EXPECT_NEAR(Card(gd1, "ReduceAmount"), 0, 1e-9);
    ExpectBooksHold("history delete");
}

// A change or impairment deleted from its history is gone from the asset
// lists open behind it too: the changes list kept showing the raised
// original value, the impairment list the provision, until opened again.
TEST_F(AssetWindowTest, RecordDeletedFromTheHistoryLeavesTheOpenListsAsTheCardsStand)
{
    const long long gd1 = CardId("GD001");
    const double ori = Card(gd1, "OriAmount");
    assettest::CardInput c;
    c.ori = ori + 12000;
    c.did = "00004";
    c.state = 13;
    c.life = 72;
    ASSERT_EQ(Change('B', gd1, c, 0).rc, 0);
    ASSERT_EQ(Change('J', gd1, c, 300).rc, 0);
    TfrmCapitalList* b = OpenList('B');
    TfrmCapitalList* j = OpenList('J');
    ASSERT_NE(b, nullptr);
    ASSERT_NE(j, nullptr);
    auto cell = [](TfrmCapitalList* l, const char* field) {
        return StrToAmount(l->GrdMain->GetCellByName(field, l->GrdMain->FindRow("PerSoncode", "GD001")));
    };
    ASSERT_NEAR(cell(b, "OriAmount"), ori + 12000, 1e-9);
    ASSERT_NEAR(cell(j, "LessFix"), 300, 1e-9);

    struct Step {
        TfrmCapitalList* list;
        double ori, lessFix;
    } steps[] = {{j, ori + 12000, 0}, {b, ori, 0}};
    for (const Step& st : steps) {
        st.list->GrdMain->Row = st.list->GrdMain->FindRow("PerSoncode", "GD001");
        Click(st.list->btnHistory);
        auto* h = Child<TfrmchangHistory>();
        ASSERT_NE(h, nullptr);
        h->GrdMain->Row = 1;
        ExpectMsgDlg("确实要删除当前记录", "OK");
        ExpectMsg("删除成功！");
        Click(h->btnDelete);
        delete h;
        EXPECT_NEAR(Card(gd1, "OriAmount"), st.ori, 1e-9);
        EXPECT_NEAR(cell(b, "OriAmount"), st.ori, 1e-9) << st.list->Title;
        EXPECT_NEAR(cell(b, "Netvalue"), st.ori - Card(gd1, "AddupAmount"), 1e-9) << st.list->Title;
        EXPECT_NEAR(cell(j, "LessFix"), st.lessFix, 1e-9) << st.list->Title;
    }
    ExpectBooksHold("history deletes");
}

TEST_F(AssetWindowTest, WorkIsEnteredSentOnlyAboveZeroAndLockedOnceRun)
{
    auto* w = OpenWorkOfTwoDrills("GD401", "GD402");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GrdMain->RowCount, 2 + 2);
    const int r1 = w->GrdMain->FindRow("PerSoncode", "GD401");
    const int r2 = w->GrdMain->FindRow("PerSoncode", "GD402");
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    // The work amounts are typed; the asset's own columns take no typing.
    const int num = w->GrdMain->Columns->ColumnIndex("Num");
    for (const char* field : {"PerSoncode", "FullName", "preMonth", "Evermonth"})
        EXPECT_FALSE(karst::testing::TypeIntoCell(w->GrdMain, w->GrdMain->Columns->ColumnIndex(field), r1, "5")) << field;
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r1, "120"));
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r2, "0"));
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Num", r1)), "120");
    ExpectMsg("保存成功！");
    Click(w->btnSave);
    EXPECT_EQ(Num("select count(*) from d_GD_Work"), 1);
    EXPECT_NEAR(Num("select Work from d_GD_Work where Cid = " + std::to_string(CardId("GD401"))), 120, 1e-9);

    ASSERT_EQ(Run({CardId("GD401")}).rc, 0);
    // (12000 - 0) / (8000 - 2000) * 120
    EXPECT_NEAR(Card(CardId("GD401"), "AddupAmount"), 240, 1e-9);
    w->LoadWork();
    const int locked = w->GrdMain->FindRow("PerSoncode", "GD401");
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("draft", locked)), "2");
    EXPECT_FALSE(w->GrdMain->GetEditCell(w->GrdMain->Columns->ColumnIndex("Num"), locked));
    EXPECT_FALSE(karst::testing::TypeIntoCell(w->GrdMain, w->GrdMain->Columns->ColumnIndex("Num"), locked, "9"));
    w->GrdMain->SetCellByName("Num", locked, "999");
    EXPECT_EQ(w->SaveWork(), 0);
    EXPECT_NEAR(Num("select Work from d_GD_Work where Cid = " + std::to_string(CardId("GD401"))), 120, 1e-9);
    ExpectBooksHold("work run");
}

// The work window stays open while the month is run elsewhere: a work
// amount typed afterwards for a card the run has taken is refused by the
// server, and the window says so instead of 保存成功 and shows again what
// the run took.
TEST_F(AssetWindowTest, WorkTypedAfterTheRunIsToldRefusedAndShownAsTheServerHoldsIt)
{
    auto* w = OpenWorkOfTwoDrills("GD411", "GD412");
    ASSERT_NE(w, nullptr);
    const int num = w->GrdMain->Columns->ColumnIndex("Num");
    const int r1 = w->GrdMain->FindRow("PerSoncode", "GD411");
    ASSERT_GT(r1, 0);
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r1, "120"));
    ExpectMsg("保存成功！");
    Click(w->btnSave);
    ASSERT_EQ(Run({CardId("GD411")}).rc, 0);
    // (12000 - 0) / (8000 - 2000) * 120
    EXPECT_NEAR(Card(CardId("GD411"), "AddupAmount"), 240, 1e-9);

    // The window was not loaded again: the row still takes typing.
    const int r2 = w->GrdMain->FindRow("PerSoncode", "GD412");
    ASSERT_GT(r2, 0);
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r1, "150"));
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r2, "80"));
    ExpectMsg("固定资产「钻机GD411」本期已计提折旧，不能再修改工作量！");
    Click(w->btnSave);
    EXPECT_NEAR(Num("select Work from d_GD_Work where Cid = " + std::to_string(CardId("GD411"))), 120, 1e-9);
    EXPECT_NEAR(Num("select Work from d_GD_Work where Cid = " + std::to_string(CardId("GD412"))), 80, 1e-9);
    EXPECT_NEAR(Card(CardId("GD411"), "AddupAmount"), 240, 1e-9);
    const int locked = w->GrdMain->FindRow("PerSoncode", "GD411");
    ASSERT_GT(locked, 0);
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Num", locked)), "120");
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("draft", locked)), "2");
    EXPECT_FALSE(w->GrdMain->GetEditCell(num, locked));
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Num", w->GrdMain->FindRow("PerSoncode", "GD412"))), "80");
    ExpectBooksHold("work typed after the run");
}

// A work amount typed for a machine that did not work in the month is
// taken back by emptying it (or typing 0): the run then refuses the card
// for want of work instead of depreciating it by the amount typed first.
TEST_F(AssetWindowTest, WorkEmptiedAgainIsTakenBackBeforeTheRun)
{
    auto* w = OpenWorkOfTwoDrills("GD421", "GD422");
    ASSERT_NE(w, nullptr);
    const int num = w->GrdMain->Columns->ColumnIndex("Num");
    const long long gd1 = CardId("GD421"), gd2 = CardId("GD422");
    int r1 = w->GrdMain->FindRow("PerSoncode", "GD421");
    int r2 = w->GrdMain->FindRow("PerSoncode", "GD422");
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r1, "500"));
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r2, "80"));
    ExpectMsg("保存成功！");
    Click(w->btnSave);
    ASSERT_NEAR(Num("select Work from d_GD_Work where Cid = " + std::to_string(gd1)), 500, 1e-9);

    // The first machine stood still: its amount is emptied, the second's
    // is typed over with 0, in the same window and after opening it again.
    w->GrdMain->SetCellByName("Num", r1, "");
    ExpectMsg("保存成功！");
    Click(w->btnSave);
    w->LoadWork();
    r1 = w->GrdMain->FindRow("PerSoncode", "GD421");
    r2 = w->GrdMain->FindRow("PerSoncode", "GD422");
    EXPECT_EQ(Trim(w->GrdMain->GetCellByName("Num", r1)), "");
    ASSERT_TRUE(karst::testing::TypeIntoCell(w->GrdMain, num, r2, "0"));
    ExpectMsg("保存成功！");
    Click(w->btnSave);
    EXPECT_EQ(Num("select count(*) from d_GD_Work"), 0);

    // The list shows no month for them and the run takes nothing.
    TfrmCapitalList* z = OpenList('Z');
    ASSERT_NE(z, nullptr);
    for (const char* code : {"GD421", "GD422"})
        EXPECT_EQ(StrToAmount(z->GrdMain->GetCellByName("MonthAmount", z->GrdMain->FindRow("PerSoncode", code))), 0)
            << code;
    EXPECT_LT(Run({gd1}).rc, 0);
    EXPECT_NEAR(Card(gd1, "AddupAmount"), 0, 1e-9);
    EXPECT_NEAR(Card(gd2, "AddupAmount"), 0, 1e-9);
    ExpectBooksHold("work taken back");
}

TEST_F(AssetWindowTest, ChangeThroughTheCardKeepsTheCardsOwnIdAndIsRefusedOnceRun)
{
    const long long gd1 = CardId("GD001");
    // Another operator entered the card: the change's voucher is still made
    // by the operator making the change.
    Exec("update d_GD_Captial set InputId = '00001' where Id = " + std::to_string(gd1));
    TfrmCapitalList* f = OpenList('B');
    ASSERT_NE(f, nullptr);
    f->GrdMain->Row = f->GrdMain->FindRow("PerSoncode", "GD001");
    Modal.ExpectForm("TfrmInputCapital", [&](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        EXPECT_EQ(c.Title, "固定资产变更");
        EXPECT_EQ(c.CardId, gd1);
        EXPECT_FALSE(c.edtFullName->Enabled);
        EXPECT_FALSE(c.AddUpAmount->Enabled);
        EXPECT_FALSE(c.edtLessFix->Enabled);
        EXPECT_TRUE(c.edtOrgAmount->Enabled);
        EXPECT_EQ(std::string(c.edtDid->Typeid), "00004");
        c.edtOrgAmount->Text = "66000";
        c.grdRelate->SetCellByName("FullName", 1, "车载冷机");
        ExpectMsg("保存成功！");
        Click(c.btnOk);
    });
    Click(f->btnChange);
    EXPECT_NEAR(Card(gd1, "OriAmount"), 66000, 1e-9);
    // The accessory line went to the card, not to the change record's id.
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + std::to_string(gd1)), 1);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate"), 1);
    EXPECT_EQ(Scalar("select b.InPutId from d_GD_Change x join d_CW_Bilndx b on b.BilId = x.BilId where x.Cid = " +
                     std::to_string(gd1))
                  .toString(),
              OperatorID);
    ExpectBooksHold("change through the card");

    ASSERT_EQ(Run({gd1}).rc, 0);
    ExpectMsg("本期已计提折旧,不能进行变更或减值！");
    Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        EXPECT_EQ(c.Title, "查看固定资产");
        EXPECT_FALSE(c.btnOk->Enabled);
        Click(c.btnCancel);
    });
    Click(f->btnChange);
    EXPECT_NEAR(Card(gd1, "OriAmount"), 66000, 1e-9);
}

TEST_F(AssetWindowTest, NewDecreaseNeedsCardAndWayAndBooksItsVoucher)
{
    const long long gd2 = CardId("GD002");
    // The picker answers with the asset or the way asked for.
    ReplaceOpener("SelectBase", [gd2](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        TCRecord r;
        if (request->PickKind == 17) {
            r.ID = std::to_string(gd2);
            r.PersonCode = "GD002";
            r.FullName = "服务器";
        } else {
            r.ID = "10";
            r.FullName = "报废";
        }
        request->Result.push_back(r);
        return true;
    });
    TfrmCapitalList* f = OpenList('D');
    ASSERT_NE(f, nullptr);
    Modal.ExpectForm("TfrmCapitalDec", [this](TForm& form) {
        auto& d = dynamic_cast<TfrmCapitalDec&>(form);
        ExpectMsg("请选择固定资产！");
        Click(d.btnOk);
        d.PickAsset();
        EXPECT_EQ(std::string(d.edtFullNAME->Text), "服务器");
        ExpectMsg("请选择减少方式！");
        Click(d.btnOk);
        d.PickWay();
        d.edtMemo->Text = "到期报废";
        ExpectMsg("保存成功！");
        Click(d.btnOk);
    });
    Click(f->btnAdd);
    EXPECT_EQ(Card(gd2, "kind"), 1);
    EXPECT_EQ(f->GrdMain->GetCellByName("Memo", 1), "到期报废");
    EXPECT_EQ(Num("select count(*) from d_cw_Account where BilId = (select BilId from d_GD_Change where Kind = 'D')"), 3);
    ExpectBooksHold("decrease through the dialog");
}

// A decrease opened from the decreases list is that card's decrease: the
// asset cannot be exchanged there, so saving it changes the record and
// decreases no second card.
TEST_F(AssetWindowTest, EditedDecreaseKeepsItsCard)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
    ReplaceOpener("SelectBase", [gd1](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        TCRecord r;
        r.ID = std::to_string(gd1);
        r.PersonCode = "GD001";
        r.FullName = "办公楼";
        request->Result.push_back(r);
        return true;
    });
    TfrmCapitalList* f = OpenList('D');
    ASSERT_NE(f, nullptr);
    f->GrdMain->Row = 1;
    Modal.ExpectForm("TfrmCapitalDec", [this](TForm& form) {
        auto& d = dynamic_cast<TfrmCapitalDec&>(form);
        EXPECT_FALSE(d.edtPerSonCode->BtnVisible);
        d.PickAsset();
        EXPECT_EQ(std::string(d.edtPerSonCode->Text), "GD002");
        d.edtMemo->Text = "损坏报废";
        ExpectMsg("保存成功！");
        Click(d.btnOk);
    });
    f->btnEditClick();
    EXPECT_EQ(Num("select count(*) from d_GD_Change where Kind = 'D'"), 1);
    EXPECT_EQ(Num("select Cid from d_GD_Change where Kind = 'D'"), gd2);
    EXPECT_EQ(Scalar("select Memo from d_GD_Change where Kind = 'D'").toString(), "损坏报废");
    EXPECT_EQ(Card(gd1, "kind"), 2);
    EXPECT_EQ(Card(gd2, "kind"), 1);
    ExpectBooksHold("an edited decrease");
    // A new decrease still picks its card.
    Modal.ExpectForm("TfrmCapitalDec", [](TForm& form) {
        auto& d = dynamic_cast<TfrmCapitalDec&>(form);
        EXPECT_TRUE(d.edtPerSonCode->BtnVisible);
        d.PickAsset();
        EXPECT_EQ(std::string(d.edtPerSonCode->Text), "GD001");
        Click(d.btnCancel);
    });
    Click(f->btnAdd);
}

TEST_F(AssetWindowTest, CardFiguresFollowTheFields)
{
    TfrmInputCapital c(Application, 'A');
    c.CardId = -1;
    c.SetupByKind();
    auto text = [](TSLabelBtnEdit* e) { return Trim(std::string(e->Text)); };
    c.edtOrgAmount->Text = "12000";
    c.AddUpAmount->Text = "";
    c.edtPreRate->Text = "5";
    ASSERT_TRUE(c.RecalcValues('P'));
    EXPECT_EQ(text(c.edtNetValue), "12000");
    EXPECT_EQ(text(c.edtPreValue), "600");
    c.edtPreMonth->Text = "60";
    c.edtEverMonth->Text = "0";
    c.RecalcDepreciation();
    EXPECT_EQ(text(c.edtMonthAmount), "190");
    EXPECT_EQ(text(c.edtMonthRate), "1.58");

    // The net value typed: the accumulated depreciation and the rate follow.
    c.edtNetValue->Text = "9000";
    c.edtPreValue->Text = "900";
    ASSERT_TRUE(c.RecalcValues('I'));
    EXPECT_EQ(text(c.AddUpAmount), "3000");
    EXPECT_EQ(text(c.edtPreRate), "7.5");

    // 工作量法 shows no monthly figures on the card.
    c.cobDisKind->ItemIndex = 1;
    c.MethodChanged();
    EXPECT_TRUE(c.edtWorkUnit->Visible);
    EXPECT_EQ(c.edtPreMonth->Caption, "预计工作量:");
    EXPECT_EQ(text(c.edtMonthAmount), "0");
    EXPECT_EQ(text(c.edtMonthRate), "0");

    // Lives of the declining and sum-of-years methods.
    struct Life {
        int method;
        const char* months;
        const char* message; // nullptr: kept
    } lives[] = {{2, "18", "应大于等于24"}, {3, "30", "应能被12整除"}, {2, "36", nullptr}, {0, "18", nullptr}};
    for (const Life& l : lives) {
        c.cobDisKind->ItemIndex = l.method;
        c.edtPreMonth->Text = l.months;
        if (l.message)
            ExpectMsg(l.message);
        c.CheckLifeMonths();
        EXPECT_EQ(text(c.edtPreMonth), l.message ? "" : l.months) << l.months;
    }

    // A figure out of range is emptied with its message.
    c.edtOrgAmount->Text = "99999999999";
    ExpectMsg("运算结果太大, 超出系统允许范围!");
    EXPECT_FALSE(c.RecalcValues('P'));
    EXPECT_EQ(text(c.edtOrgAmount), "");
}

// A used machine bought at exactly its residual value (nothing left to
// depreciate) is taken by the card as by the server, which compare the
// amounts in cents: 1000.10 - 950.09 - 50.01 leaves a binary remainder below
// zero that refused the card; a cent below the residual value is refused.
TEST_F(AssetWindowTest, ACardAtItsResidualValueIsTakenWhateverTheBinaryRemainder)
{
    TfrmCapitalList* f = OpenList('A');
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* code;
        const char* ori;
        const char* addup;
        const char* residual;
        bool taken;
    } cases[] = {
        {"GD311", "1000.10", "950.09", "50.01", true},
        {"GD312", "0.30", "0.10", "0.20", true},
        {"GD313", "40000", "10222.22", "29777.78", true},
        {"GD314", "1000.10", "950.10", "50.01", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Modal.ExpectForm("TfrmInputCapital", [&](TForm& form) {
            auto& c = dynamic_cast<TfrmInputCapital&>(form);
            FillCard(c, k.code, std::string("旧车床") + k.code, k.ori, k.addup, "60", "59");
            c.edtPreValue->Text = k.residual;
            c.RecalcValues('P');
            ExpectMsg(k.taken ? "保存成功！" : "固定资产净值减预计净残值必须大于0！");
            Click(c.btnOk);
            if (!k.taken)
                Click(c.btnCancel);
        });
        Click(f->btnAdd);
        Modal.Verify();
        EXPECT_EQ(CardId(k.code) > 0, k.taken);
    }
    // Nothing above the residual value: none of them is in the run.
    const long long taken = CardId("GD311");
    Exec("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where PersonCode in ('GD311', 'GD312', 'GD313')");
    EXPECT_EQ(Dis('A', taken).rc, -1);
    ExpectBooksHold("cards at their residual value");
}

TEST_F(AssetWindowTest, ChangedAdditionOpensReadOnlyAndIsNotDeleted)
{
    assettest::CardInput c;
    c.code = "GD501";
    c.name = "展柜";
    const auto a = SaveCard(c);
    ASSERT_EQ(a.rc, 0);
    ASSERT_EQ(Change('J', a.id, c, 100).rc, 0);
    TfrmCapitalList* f = OpenList('A');
    ASSERT_NE(f, nullptr);
    f->GrdMain->Row = f->GrdMain->FindRow("PerSoncode", "GD501");
    ExpectMsg("该固定资产已变更或减少，不能再修改或删除！");
    Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
        auto& card = dynamic_cast<TfrmInputCapital&>(form);
        EXPECT_EQ(card.Title, "查看固定资产");
        EXPECT_FALSE(card.btnOk->Enabled);
        Click(card.btnCancel);
    });
    Click(f->btnEdit);
    ExpectMsg("该固定资产已变更或减少，不能再修改或删除！");
    Click(f->btnDelete);
    EXPECT_EQ(Num("select count(*) from d_GD_Captial where Id = " + std::to_string(a.id)), 1);
}

TEST_F(AssetWindowTest, AuditedDecreaseOpensLocked)
{
    const long long gd2 = CardId("GD002");
    ASSERT_EQ(Decrease('A', gd2, 10).rc, 0);
    const long long rec = Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64();
    Exec("update d_CW_Bilndx set Checke = '00003' where BilId = (select BilId from d_GD_Change where Rec = " +
         std::to_string(rec) + ")");
    TfrmCapitalList* f = OpenList('D');
    ASSERT_NE(f, nullptr);
    f->GrdMain->Row = 1;
    Modal.ExpectForm("TfrmCapitalDec", [](TForm& form) {
        auto& d = dynamic_cast<TfrmCapitalDec&>(form);
        EXPECT_EQ(std::string(d.edtPerSonCode->Text), "GD002");
        EXPECT_FALSE(d.btnOk->Enabled);
        EXPECT_FALSE(d.edtAddDec->Enabled);
        Click(d.btnCancel);
    });
    f->btnEditClick();
    // Deleting it is refused with the database's reason.
    ExpectMsgDlg("确实要删除当前记录", "OK");
    ExpectMsg("不能删除");
    Click(f->btnDelete);
    EXPECT_EQ(Num("select count(*) from d_GD_Change where Kind = 'D'"), 1);
}

} // namespace

TEST_F(AssetWindowTest, EscClosesTheAssetDialogsWithoutSaving)
{
    const long long cards = static_cast<long long>(Num("select count(*) from d_GD_Captial"));
    const long long changes = static_cast<long long>(Num("select count(*) from d_GD_Change"));
    struct Case {
        const char* form;
        std::function<TControl*(TForm&)> typeInto;   // types something, returns the control focused
        std::function<void()> open;
    };
    TfrmCapitalList* additions = OpenList('A');
    TfrmCapitalList* decreases = OpenList('D');
    ASSERT_NE(additions, nullptr);
    ASSERT_NE(decreases, nullptr);
    const Case cases[] = {
        {"TfrmInputCapital",
         [](TForm& f) -> TControl* {
             auto& card = dynamic_cast<TfrmInputCapital&>(f);
             card.edtFullName->Text = "未保存的卡片";
             return card.edtFullName;
         },
         [&] { Click(additions->btnAdd); }},
        {"TfrmCapitalDec",
         [](TForm& f) -> TControl* {
             auto& d = dynamic_cast<TfrmCapitalDec&>(f);
             d.edtMemo->Text = "未保存";
             return d.edtMemo;
         },
         [&] { Click(decreases->btnAdd); }},
        {"TfrmCapitalConbox", [](TForm& f) -> TControl* { return dynamic_cast<TfrmCapitalConbox&>(f).cobPeriod; },
         [this] { OpenFunctionByCaption(0, 0, "固定资产清单"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        int answer = mrNone;
        Modal.ExpectForm(c.form, [&](TForm& f) {
            karst::uitest::PressKey(c.typeInto(f), VK_ESCAPE);
            answer = f.ModalResult();
        });
        c.open();
        Modal.Verify();
        EXPECT_EQ(answer, mrCancel);
    }
    EXPECT_EQ(Num("select count(*) from d_GD_Captial"), cards);
    EXPECT_EQ(Num("select count(*) from d_GD_Change"), changes);
    EXPECT_EQ(Child<TfrmCapitalQuery>(), nullptr);
}

TEST_F(AssetWindowTest, WorkUnitIsShownOnlyForTheWorkMethod)
{
    TfrmCapitalList* additions = OpenList('A');
    ASSERT_NE(additions, nullptr);
    Modal.ExpectForm("TfrmInputCapital", [](TForm& form) {
        auto& c = dynamic_cast<TfrmInputCapital&>(form);
        // A new card: 平均年限法, no work unit.
        EXPECT_EQ(c.cobDisKind->ItemIndex, 0);
        EXPECT_FALSE(c.edtWorkUnit->Visible);
        EXPECT_EQ(std::string(c.edtPreMonth->Caption), "预计使用月份:");
        const struct {
            int method;
            bool shown;
            const char* life;
        } steps[] = {{1, true, "预计工作量:"}, {2, false, "预计使用月份:"}};
        for (const auto& s : steps) {
            c.cobDisKind->ItemIndex = s.method;
            c.MethodChanged();
            EXPECT_EQ(c.edtWorkUnit->Visible, s.shown) << s.method;
            EXPECT_EQ(std::string(c.edtPreMonth->Caption), s.life) << s.method;
        }
        form.ModalResult = mrCancel;
    });
    Click(additions->btnAdd);
    Modal.Verify();
}

// Over the year close the opening list becomes the list of the cards the new
// year opened with, and the additions list starts afresh: a card bought last
// March is part of this year's opening (the ledger opens 固定资产 and 累计折旧
// on it), a card sold last year is in neither list, and only the new year's
// purchase is an addition.
TEST_F(AssetWindowTest, TheNewYearsOpeningListIsWhatTheYearOpenedWith)
{
    const auto codes = [this](char kind) {
        TfrmCapitalList* f = OpenList(kind);
        EXPECT_NE(f, nullptr);
        std::vector<std::string> out = f ? Column(f->GrdMain, "PerSoncode") : std::vector<std::string>();
        out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
        delete f;
        return out;
    };
    assettest::CardInput c;
    c.code = "GD101";
    c.name = "货车";
    c.ori = 120000;
    c.addup = 20000;
    c.preValue = 6000;
    c.used = 10;
    ASSERT_EQ(SaveCard(c).rc, 0);
    c.code = "GD102";
    c.name = "打印机";
    c.ori = 3000;
    c.addup = 0;
    c.preValue = 0;
    c.used = 0;
    ASSERT_EQ(SaveCard(c).rc, 0);
    ASSERT_EQ(Decrease('A', CardId("GD102"), 10, "报废").rc, 0);
    EXPECT_EQ(codes('I'), (std::vector<std::string>{"GD001", "GD002"}));
    EXPECT_EQ(codes('A'), (std::vector<std::string>{"GD101", "GD102"}));

    while (Period() <= 12)
        CloseMonth();
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    LoadCurrentPeriod();
    ExpectBooksHold("the new year's opening");

    const std::vector<std::string> opening = codes('I');
    EXPECT_EQ(opening, (std::vector<std::string>{"GD001", "GD002", "GD101"}));
    EXPECT_TRUE(codes('A').empty());
    // The opening list adds up to what the ledger opened the year with.
    TfrmCapitalList* f = OpenList('I');
    ASSERT_NE(f, nullptr);
    double ori = 0, addup = 0;
    for (const std::string& v : Column(f->GrdMain, "OriAmount"))
        ori += StrToFloatDef(v, 0);
    for (const std::string& v : Column(f->GrdMain, "AddUpAmount"))
        addup += StrToFloatDef(v, 0);
    delete f;
    EXPECT_NEAR(ori, Num(std::string("select DebitYe0 - LendYe0 from d_Bursary where Id = '") + assettest::kFixedAccount + "'"),
                0.005);
    EXPECT_NEAR(addup, Num(std::string("select LendYe0 - DebitYe0 from d_Bursary where Id = '") + assettest::kDeprAccount + "'"),
                0.005);
    EXPECT_NEAR(ori, 60000 + 40000 + 120000, 0.005);

    // A purchase of the new year is its one addition.
    c.code = "GD201";
    c.name = "叉车";
    c.ori = 12000;
    c.date = PeriodDate(1);
    const assettest::ProcAnswer added = SaveCard(c);
    ASSERT_EQ(added.rc, 0) << added.msg;
    EXPECT_EQ(codes('A'), (std::vector<std::string>{"GD201"}));
    EXPECT_EQ(codes('I'), opening);
    ExpectBooksHold("an addition of the new year");
}
