// Limits and alarms with their drafts, the alarm book, price tracking, the
// distribution and best and slow sellers, on the demo set: what they show,
// what they write, and what they refuse.
#include "BooksFixture.h"

#include "BookDrafts.h"
#include "KarstLabelCtrls.h"
#include "database/TemplateBuilder.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uGoodsFenbu.h"
#include "uInterface.h"
#include "uGoodsStatus.h"
#include "uMsgDlg.h"
#include "uPriceTrack.h"
#include "uSalable.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uStockWarn.h"
#include "uSysComn.h"
#include "uWarnList.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <set>
#include <tuple>

using karst::uitest::Click;

namespace bookstest {
namespace {

// The overdue list counts its calls and answers as the program does.
int overdueAsked = 0;
const bool overdueCounted = karst::testing::AddTestProcedures([](karst::sql::ProcedureRegistry& r) {
    using namespace karst::sql;
    const ProcedureDef* real = r.find("D_ARAPCaoQi");
    if (!real)
        return;
    ProcedureDef counted = *real;
    counted.body = [body = real->body](ProcCall& c) {
        ++overdueAsked;
        return body(c);
    };
    r.add(std::move(counted));
});

inline constexpr const char* Monitor = "0000200001";   // 液晶显示器: 36 in 总仓
inline constexpr const char* AllInOne = "0000100003";  // 启明一体机: 5 in 总仓

class StockTools : public BooksTest {
protected:
    void Choose(int option)
    {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    }
    // The warehouse picker answers with one warehouse.
    void PickStock(const std::string& id, const std::string& name)
    {
        Record(SelectBaseOpenerName, true, [id, name](const TOpenerArgs& a) {
            auto* r = static_cast<TSelectBaseRequest*>(a.Params);
            TCRecord rec;
            rec.ID = id;
            rec.FullName = name;
            r->Result = {rec};
        });
    }
    int SetLimits(const std::string& gid, const std::string& sid, double up, double down)
    {
        return DmExecuteProc("d_jxc_StockWarnSetAdd;1", {"@szGID", "@szSid", "@dup", "@dDown"},
                             {Variant(gid), Variant(sid), Variant(up), Variant(down)});
    }
    long long Count(const std::string& sql) { return Scalar(sql).toInt64(); }
    void RemoveRight(const char* function)
    {
        Exec(std::string("delete from d_Right where GroupId = 3 and ModuleNO = (select ModuleNo from d_MenuList"
                         " where OnClick = '") +
             function + "')");
    }
};

TEST_F(StockTools, LimitsAreRefusedForAllWarehousesOrLowerAboveUpperAndNothingIsWritten)
{
    struct Case {
        const char* gid;
        const char* sid;
        double up, down;
        int rc;
    };
    const Case cases[] = {
        {Monitor, "", 10, 5, -1},       {Monitor, "00000", 10, 5, -1}, {Monitor, MainStock, 5, 10, -1},
        {"", MainStock, 10, 5, -2},     {"99999", MainStock, 10, 5, -2}, {Monitor, "99999", 10, 5, -2},
    };
    const long long limits = Count("select count(*) from d_StockWarn");
    const double total = Real("select coalesce(sum(UpLimit + DownLimit), 0) from d_StockWarn");
    for (const Case& c : cases)
        EXPECT_EQ(SetLimits(c.gid, c.sid, c.up, c.down), c.rc) << c.gid << " " << c.sid;
    EXPECT_EQ(Count("select count(*) from d_StockWarn"), limits);
    EXPECT_DOUBLE_EQ(Real("select coalesce(sum(UpLimit + DownLimit), 0) from d_StockWarn"), total);
    // Equal limits are taken; a class sets every goods under it.
    EXPECT_EQ(SetLimits(Monitor, MainStock, 7, 7), 0);
    EXPECT_EQ(SetLimits("00003", ShopStock, 50, 2), 0);
    EXPECT_EQ(Count("select count(*) from d_StockWarn where Sid = '00002' and Gid like '00003%' and UpLimit = 50"), 3);
}

TEST_F(StockTools, TheLimitDialogRefusesAllWarehousesAndALowerLimitAboveTheUpper)
{
    TfrmStockWarnSet dlg(Application);
    dlg.DeclareColumns();
    dlg.SetStock("", "");
    SelectRow(dlg.GrdMain, "ID", "00002");
    ExpectMsg("不能对全部仓库设置上、下限！");
    dlg.ModifyClick();
    EXPECT_EQ(Modal.Pending(), 0);

    dlg.SetStock(MainStock, "总仓");
    SelectRow(dlg.GrdMain, "ID", "00002");
    dlg.GridDblClick();
    EXPECT_TRUE(dlg.btnReturn->Enabled);
    SelectRow(dlg.GrdMain, "ID", Monitor);
    // 下限 above 上限: told, the entry stays open, then cancelled.
    Modal.ExpectForm("TfrmModifyGoodsWarn", [this](TForm& f) {
        auto& d = dynamic_cast<TfrmModifyGoodsWarn&>(f);
        d.edtUp->Text = "5";
        d.edtDown->Text = "9";
        ExpectMsg("库存上限不能低于库存下限!");
        Click(d.btnOk);
        EXPECT_EQ(d.ModalResult, 0);
        d.edtUp->Text = "16";
        d.edtDown->Text = "2";
        Click(d.btnOk);
    });
    dlg.ModifyClick();
    EXPECT_DOUBLE_EQ(Real("select UpLimit from d_StockWarn where Gid = '0000200001' and Sid = '00001'"), 16);
    EXPECT_NEAR(Number(dlg.GrdMain, "up", RowOf(dlg.GrdMain, "ID", Monitor)), 16, 1e-9);
}

// A limit typed over the one shown when the dialog opens replaces it, as in
// every amount field (typing 20 over an upper limit of 40 set 4020), and so
// does one typed after tabbing to the next field.
TEST_F(StockTools, ALimitTypedOverTheShownOneReplacesIt)
{
    Modal.ExpectForm("TfrmModifyGoodsWarn", [](TForm& f) {
        auto& d = dynamic_cast<TfrmModifyGoodsWarn&>(f);
        karst::uitest::ProcessEvents();
        karst::uitest::TypeText(d.edtUp, "20");
        karst::uitest::PressKey(d.edtUp, VK_TAB);
        karst::uitest::TypeText(d.edtDown, "3");
        Click(d.btnOk);
    });
    double upper = 40, lower = 5;
    ASSERT_TRUE(EditGoodsWarn(upper, lower));
    Modal.Verify();
    EXPECT_DOUBLE_EQ(upper, 20);
    EXPECT_DOUBLE_EQ(lower, 3);
}

TEST_F(StockTools, AlarmsShowTheAdjustmentAndMakeADraftOfIt)
{
    ASSERT_EQ(SetLimits(Monitor, MainStock, 16, 0), 0);     // 36 in stock: 20 too many
    ASSERT_EQ(SetLimits(AllInOne, MainStock, 100, 12), 0);  // 5 in stock: 7 too few
    PickStock(MainStock, "总仓");
    TfrmStockWarn* up = OpenStockWarn('U');
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Title, "库存上限报警");
    ASSERT_GT(RowOf(up->GrdMain, "ID", Monitor), 0);
    EXPECT_NEAR(Number(up->GrdMain, "ANum", RowOf(up->GrdMain, "ID", Monitor)), 20, 1e-9);
    EXPECT_EQ(RowOf(up->GrdMain, "ID", AllInOne), -1);

    TfrmStockWarn* down = OpenStockWarn('D');
    ASSERT_NE(down, nullptr);
    const int row = RowOf(down->GrdMain, "ID", AllInOne);
    ASSERT_GT(row, 0);
    EXPECT_NEAR(Number(down->GrdMain, "ANum", row), 7, 1e-9);
    // The adjustment may be changed before the draft.
    down->GrdMain->Row = row;
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& b = dynamic_cast<TfrmInputBox&>(f);
        b.edtInput->Text = "9";
        Click(b.btnOk);
    });
    down->ModifyClick();
    const long long drafts = Count("select count(*) from d_Bilndx where Draft = 3");
    Choose(2);   // 进货单
    ExpectMsg(karst::books::DraftMadeMessage);
    down->DraftClick();
    EXPECT_EQ(Count("select count(*) from d_Bilndx where Draft = 3"), drafts + 1);
    const std::string bil = Scalar("select max(BilId) from d_Bilndx where Draft = 3 and BilType = 2").toString();
    EXPECT_DOUBLE_EQ(Real("select Num from d_BakDly where Bilid = " + bil + " and Gid = '0000100003'"), 9);
    EXPECT_EQ(Scalar("select Sid from d_Bilndx where BilId = " + bil).toString(), MainStock);

    // All warehouses: no transfer draft, a purchase draft still.
    down->SetStock("", "");
    Choose(0);
    ExpectMsg("选择全部仓库，不能生成”同价调拨单”!");
    down->DraftClick();
    EXPECT_EQ(Count("select count(*) from d_Bilndx where Draft = 3"), drafts + 1);
}

// Over all warehouses an alarm adds up the warehouses that are beyond their
// own limits: stock in a warehouse without a limit, or within its limit,
// neither raises an alarm nor hides another's, and the adjustment shown is
// the sum of the warehouses' own.
TEST_F(StockTools, AlarmsOverAllWarehousesAddUpTheWarehousesBeyondTheirOwnLimits)
{
    struct Row {
        double num = 0, limit = 0;
        bool shown = false;
    };
    auto alarm = [this](const char* sid, const char* kind) {
        auto ds = Proc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(sid), Variant(kind)});
        Row r;
        if (ds->Locate("ID", Variant(Monitor))) {
            r.shown = true;
            r.num = ds->FieldByName("Num")->AsFloat();
            r.limit = ds->FieldByName(std::string(kind) == "U" ? "up" : "down")->AsFloat();
        }
        return r;
    };
    struct Case {
        const char* sid;
        const char* kind;
        Row expected;
    };
    auto check = [&](const char* stage, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const Row r = alarm(c.sid, c.kind);
            EXPECT_EQ(r.shown, c.expected.shown) << stage << " [" << c.sid << "] " << c.kind;
            EXPECT_NEAR(r.num, c.expected.num, 1e-9) << stage << " [" << c.sid << "] " << c.kind;
            EXPECT_NEAR(r.limit, c.expected.limit, 1e-9) << stage << " [" << c.sid << "] " << c.kind;
        }
    };
    // 液晶显示器: 36 in 总仓 (both limits exactly there), 3 in 门市部仓库
    // and 30 more bought into it, which has no limit.
    ASSERT_EQ(SetLimits(Monitor, MainStock, 36, 36), 0);
    ASSERT_EQ(Post(2, "03-20", ShopStock, "", Supplier, {{Monitor, 30, 700}}), 0);
    check("at the limits", {{"", "U", {}}, {"", "D", {}}, {MainStock, "U", {}}, {MainStock, "D", {}},
                            {ShopStock, "U", {}}, {ShopStock, "D", {}}});
    // 门市部仓库 gets 20 / 5: its 33 are 13 too many.
    ASSERT_EQ(SetLimits(Monitor, ShopStock, 20, 5), 0);
    // 10 sold from 总仓: 26 there, 10 too few.
    ASSERT_EQ(Post(12, "03-21", MainStock, "", Client, {{Monitor, 10, 980}}), 0);
    check("each beyond one limit", {{"", "U", {33, 20, true}}, {"", "D", {26, 36, true}}, {MainStock, "U", {}},
                                    {MainStock, "D", {26, 36, true}}, {ShopStock, "U", {33, 20, true}},
                                    {ShopStock, "D", {}}});
    // The alarm book (all warehouses) shows the same adjustments.
    TfrmWarnList* book = OpenWarnList();
    ASSERT_NE(book, nullptr);
    book->trvListChange(1);
    ASSERT_GT(RowOf(book->GrdMain, "ID", Monitor), 0);
    EXPECT_NEAR(Number(book->GrdMain, "ANum", RowOf(book->GrdMain, "ID", Monitor)), 13, 1e-9);
    book->trvListChange(2);
    ASSERT_GT(RowOf(book->GrdMain, "ID", Monitor), 0);
    EXPECT_NEAR(Number(book->GrdMain, "ANum", RowOf(book->GrdMain, "ID", Monitor)), 10, 1e-9);
    // The stock the alarms read is the sum of the movements.
    for (const char* sid : {MainStock, ShopStock})
        EXPECT_NEAR(Real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + std::string(Monitor) +
                         "' and Sid = '" + sid + "'"),
                    Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '" + std::string(Monitor) +
                         "' and Sid = '" + sid + "'"),
                    1e-9)
            << sid;
    EXPECT_NEAR(Real("select sum(Num) from d_stockGoods where Gid = '" + std::string(Monitor) + "'"), 36 + 3 + 30 - 10, 1e-9);
}

// A stopped goods is bought, sold and moved no more: it raises no alarm,
// and no draft made from an alarm carries it (posting would refuse it).
TEST_F(StockTools, AStoppedGoodsRaisesNoAlarm)
{
    const char* toner = "0000300003";   // 硒鼓: 33 in 总仓
    auto rows = [this](const char* sid, const char* kind) {
        auto ds = Proc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(sid), Variant(kind)});
        return ds->Locate("ID", Variant("0000300003"));
    };
    // Above 30 and below 40 in turn; then stopped, neither.
    for (const auto& [up, down, kind] : {std::tuple{30.0, 10.0, "U"}, std::tuple{50.0, 40.0, "D"}}) {
        ASSERT_EQ(SetLimits(toner, MainStock, up, down), 0);
        EXPECT_TRUE(rows(MainStock, kind)) << kind;
        EXPECT_TRUE(rows("", kind)) << kind;
        Exec("update d_Goods set deleted = 1 where Id = '0000300003'");
        for (const char* sid : {MainStock, ""})
            for (const char* k : {"U", "D"})
                EXPECT_FALSE(rows(sid, k)) << "[" << sid << "] " << k;
        Exec("update d_Goods set deleted = 0 where Id = '0000300003'");
    }
}

// A stopped warehouse takes no bill any more: its limits raise no alarm,
// alone or among all warehouses, and come back when it is used again.
TEST_F(StockTools, AStoppedWarehouseRaisesNoAlarm)
{
    const char* toner = "0000300003";   // 硒鼓: 33 in 总仓
    auto shown = [this, toner](const char* sid, const char* kind) {
        auto ds = Proc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(sid), Variant(kind)});
        return ds->Locate("ID", Variant(toner));
    };
    for (const auto& [up, down, kind] : {std::tuple{30.0, 10.0, "U"}, std::tuple{50.0, 40.0, "D"}}) {
        ASSERT_EQ(SetLimits(toner, MainStock, up, down), 0);
        Exec(std::string("update d_Stock set deleted = 1 where Id = '") + MainStock + "'");
        for (const char* sid : {MainStock, ""})
            EXPECT_FALSE(shown(sid, kind)) << "[" << sid << "] " << kind;
        Exec(std::string("update d_Stock set deleted = 0 where Id = '") + MainStock + "'");
        for (const char* sid : {MainStock, ""})
            EXPECT_TRUE(shown(sid, kind)) << "[" << sid << "] " << kind;
    }
}

// Limits cleared to 0 are no limits: nothing of them is kept, so a goods
// or warehouse given limits by mistake and cleared again may still be
// deleted. A class cleared clears each goods under it.
TEST_F(StockTools, ClearedLimitsLeaveNothingThatKeepsARecordInUse)
{
    Exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values ('00009', '00000', 900, 2, '09',"
         " '样品')");
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName) values"
         " ('0000900001', '00009', 901, 900, 0, '0901', '样品甲'), ('0000900002', '00009', 902, 900, 0, '0902', '样品乙')");
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('00099', '00000', 0, 'W99', '临时仓')");
    auto listed = [this](const char* kind) {
        auto ds = Proc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant("00099"), Variant(kind)});
        return ds->RecordCount();
    };
    ASSERT_EQ(SetLimits("00009", "00099", 20, 5), 0);
    EXPECT_EQ(listed("D"), 2);   // nothing in stock there: every goods of the class lies below 5
    ASSERT_EQ(SetLimits("00009", "00099", 0, 0), 0);
    EXPECT_EQ(listed("D"), 0);
    EXPECT_EQ(listed("U"), 0);
    EXPECT_EQ(Count("select count(*) from d_StockWarn where Sid = '00099'"), 0);
    auto set = Proc("d_jxc_StockWarnSet;1", {"@szParID", "@szSid"}, {Variant("00009"), Variant("00099")});
    ASSERT_TRUE(set->Locate("ID", Variant("0000900001")));
    EXPECT_DOUBLE_EQ(set->FieldByName("up")->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(set->FieldByName("down")->AsFloat(), 0);
    // One limit left keeps the row; clearing it too removes it.
    ASSERT_EQ(SetLimits("0000900002", "00099", 8, 0), 0);
    EXPECT_EQ(Count("select count(*) from d_StockWarn where Gid = '0000900002' and UpLimit = 8"), 1);
    ASSERT_EQ(SetLimits("0000900002", "00099", 0, 0), 0);
    for (const auto& [mode, id] : {std::pair{"G", "0000900001"}, std::pair{"G", "0000900002"}, std::pair{"S", "00099"}})
        EXPECT_EQ(DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"}, {Variant(mode), Variant(id), Variant("")}), 0)
            << id;
    EXPECT_EQ(Count("select count(*) from d_Goods where Id in ('0000900001', '0000900002')"), 0);
}

// A limit set on a warehouse class is each warehouse's under it (a class
// holds no stock of its own), as a limit on a goods class is each goods':
// the alarms of each warehouse, of the class and of all warehouses then
// count them. A stopped warehouse under the class is left as it was.
TEST_F(StockTools, ALimitOnAWarehouseClassIsEachWarehousesUnderIt)
{
    const char* east = "0000300001";
    const char* west = "0000300002";
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('00003', '00000', 3, '03', '分仓'),"
         " ('0000300001', '00003', 0, '0301', '东区仓'), ('0000300002', '00003', 0, '0302', '西区仓')");
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, deleted) values"
         " ('0000300003', '00003', 0, '0303', '旧区仓', 1)");
    // 液晶显示器: 30 bought into 东区仓, 2 into 西区仓; 总仓's 36 have no limit.
    ASSERT_EQ(Post(2, "03-20", east, "", Supplier, {{Monitor, 30, 700}}), 0);
    ASSERT_EQ(Post(2, "03-20", west, "", Supplier, {{Monitor, 2, 700}}), 0);
    ASSERT_EQ(SetLimits(Monitor, "00003", 20, 5), 0);
    EXPECT_EQ(Count("select count(*) from d_StockWarn where Gid = '0000200001' and Sid like '00003%'"), 2);
    for (const char* sid : {east, west}) {
        EXPECT_DOUBLE_EQ(Real(std::string("select UpLimit from d_StockWarn where Gid = '0000200001' and Sid = '") + sid + "'"),
                         20) << sid;
        EXPECT_DOUBLE_EQ(
            Real(std::string("select DownLimit from d_StockWarn where Gid = '0000200001' and Sid = '") + sid + "'"), 5)
            << sid;
    }
    // 东区仓 10 above its 20, 西区仓 3 below its 5; over the class and over
    // all warehouses each alarm counts the one warehouse beyond its limit.
    struct Case {
        const char* sid;
        const char* kind;
        bool shown;
        double num, limit, adjust;
    };
    const Case cases[] = {
        {east, "U", true, 30, 20, 10}, {east, "D", false, 0, 0, 0},   {west, "U", false, 0, 0, 0},
        {west, "D", true, 2, 5, 3},    {"00003", "U", true, 30, 20, 10}, {"00003", "D", true, 2, 5, 3},
        {"", "U", true, 30, 20, 10},   {"", "D", true, 2, 5, 3},      {MainStock, "U", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto ds = Proc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(c.sid), Variant(c.kind)});
        const bool shown = ds->Locate("ID", Variant(Monitor));
        EXPECT_EQ(shown, c.shown) << "[" << c.sid << "] " << c.kind;
        if (!shown || !c.shown)
            continue;
        const bool up = std::string(c.kind) == "U";
        const double num = ds->FieldByName("Num")->AsFloat(), limit = ds->FieldByName(up ? "up" : "down")->AsFloat();
        EXPECT_NEAR(num, c.num, 1e-9) << "[" << c.sid << "] " << c.kind;
        EXPECT_NEAR(limit, c.limit, 1e-9) << "[" << c.sid << "] " << c.kind;
        EXPECT_NEAR(up ? num - limit : limit - num, c.adjust, 1e-9) << "[" << c.sid << "] " << c.kind;
    }
    // The stock the alarms read is the sum of the movements.
    for (const char* sid : {east, west, MainStock})
        EXPECT_NEAR(Real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '0000200001' and Sid = '" +
                         std::string(sid) + "'"),
                    Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '0000200001' and Sid = '" +
                         std::string(sid) + "'"),
                    1e-9)
            << sid;
    EXPECT_NEAR(Real("select sum(Num) from d_stockGoods where Gid = '0000200001' and Sid like '00003%'"), 30 + 2, 1e-9);
}

TEST_F(StockTools, ADraftSaveThatIsRefusedSaysSo)
{
    struct Case {
        int rc;
        const char* text;
    };
    for (const Case& c : {Case{1, "草稿生成成功!"}, Case{1000, "草稿生成成功!"}, Case{-201, "生成草稿失败，不能过账!"},
                          Case{-1001, " 未知错误，请与开发商联系"}, Case{-132, "商品已被删除或停用!"},
                          Case{-11, "没有开帐!"}, Case{0, "生成草稿失败！(0)"}, Case{1001, "生成草稿失败！(1001)"},
                          Case{-1, "生成草稿失败！(-1)"}})
        EXPECT_EQ(karst::books::DraftResultText(c.rc), c.text) << c.rc;
    // A name with a quote stands in the draft as it was typed.
    karst::books::TBookTitle t;
    t.BilType = 2;
    t.Date = Date("03-10");
    t.Summary = "O'Brien'); delete from d_Goods; --";
    t.Sid = MainStock;
    karst::books::TBookLines l;
    auto& line = l.AddRow();
    line.BilType = 2;
    line.Gid = Monitor;
    line.Num = 1;
    line.Memo = "it's";
    EXPECT_EQ(DmSaveBilSimple(t, l, 'D'), 1);
    EXPECT_EQ(Scalar("select Summary from d_Bilndx where Summary like 'O''Brien%'").toString(), t.Summary);
    EXPECT_EQ(Count("select count(*) from d_Goods"), 13);
}

// Typing over the warehouse picks none: the alarm window and the limit
// settings go on showing the picked warehouse, and say so in the box when
// the operator leaves it, so that a draft is not made for another
// warehouse than the one named on screen.
TEST_F(StockTools, AWarehouseNameTypedOverThePickedOneComesBackOnLeavingTheBox)
{
    ASSERT_EQ(SetLimits(Monitor, MainStock, 16, 0), 0);   // 36 in stock: 20 too many
    PickStock(MainStock, "总仓");
    TfrmStockWarn* up = OpenStockWarn('U');
    ASSERT_NE(up, nullptr);
    TfrmStockWarnSet set(Application);
    set.DeclareColumns();
    set.SetStock(MainStock, "总仓");
    const int setRows = set.GrdMain->RowCount;
    for (const char* typed : {"门市部仓库", "abc"}) {
        karst::uitest::Focus(up->edtStock->InnerEdit());
        up->edtStock->Text = typed;
        karst::uitest::Focus(up->GrdMain);
        EXPECT_EQ(std::string(up->edtStock->Text), "总仓") << typed;
        EXPECT_EQ(up->StockId(), MainStock) << typed;
        EXPECT_EQ(up->StockName(), "总仓") << typed;
        EXPECT_NEAR(Number(up->GrdMain, "ANum", RowOf(up->GrdMain, "ID", Monitor)), 20, 1e-9) << typed;

        karst::uitest::Focus(set.edtStock->InnerEdit());
        set.edtStock->Text = typed;
        EXPECT_EQ(set.StockName(), "总仓") << typed;   // what the dialog hands back, focus or not
        karst::uitest::Focus(set.GrdMain);
        EXPECT_EQ(std::string(set.edtStock->Text), "总仓") << typed;
        EXPECT_EQ(set.StockId(), MainStock) << typed;
        EXPECT_EQ(set.GrdMain->RowCount, setRows) << typed;
    }
    // The full name of another warehouse typed and picked with Enter: the
    // list follows the pick, though the text did not change with it.
    karst::uitest::Focus(up->edtStock->InnerEdit());
    up->edtStock->Text = "门市部仓库";
    PickStock(ShopStock, "门市部仓库");
    karst::uitest::PressKeyOn(up->edtStock->InnerEdit(), VK_RETURN);
    karst::uitest::Focus(up->GrdMain);
    EXPECT_EQ(up->StockId(), ShopStock);
    EXPECT_EQ(std::string(up->edtStock->Text), "门市部仓库");
    EXPECT_EQ(RowOf(up->GrdMain, "ID", Monitor), -1);
    // Picked, another warehouse is taken and named.
    up->SetStock(MainStock, "总仓");
    EXPECT_EQ(std::string(up->edtStock->Text), "总仓");
    up->SetStock(ShopStock, "门市部仓库");
    karst::uitest::Focus(up->GrdMain);
    EXPECT_EQ(std::string(up->edtStock->Text), "门市部仓库");
    EXPECT_EQ(up->StockName(), "门市部仓库");
    EXPECT_EQ(RowOf(up->GrdMain, "ID", Monitor), -1);
}

TEST_F(StockTools, TheLimitSettingsFromAnAlarmNeedTheirOwnRight)
{
    RemoveRight("库存报警设置");
    LoginAs("00001");
    ASSERT_FALSE(CheckRight("库存报警设置"));
    PickStock(MainStock, "总仓");
    TfrmStockWarn* w = OpenStockWarn('U');
    ASSERT_NE(w, nullptr);
    ExpectMsg("库存报警设置");
    w->SetClick();
    EXPECT_EQ(Modal.Pending(), 0);   // no limit dialog
}

TEST_F(StockTools, TheAlarmBookListsAndItsRights)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    ASSERT_EQ(SetLimits(Monitor, MainStock, 16, 0), 0);
    // Two sales on credit fall due by the login date, a third after it.
    Exec("update d_Bilndx set GatheringDate = '2026-03-10' where BilId = 16");
    Exec("update d_Bilndx set GatheringDate = '2026-03-31' where BilId = 24");
    Exec("update d_Bilndx set GatheringDate = '2026-04-30' where BilId = 19");
    overdueAsked = 0;
    TfrmWarnList* book = OpenWarnList();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(overdueAsked, 2);   // at opening and on the first node
    ASSERT_GT(RowOf(book->GrdMain, "BilID", "16"), 0);
    ASSERT_GT(RowOf(book->GrdMain, "BilID", "24"), 0);
    EXPECT_EQ(RowOf(book->GrdMain, "BilID", "19"), -1);
    const int due = RowOf(book->GrdMain, "BilID", "16");
    EXPECT_NEAR(Number(book->GrdMain, "BalanceAmount", due), 12486.5, 0.005) << Cell(book->GrdMain, "BalanceAmount", due);
    EXPECT_NEAR(Number(book->GrdMain, "JsAmount", due), 0, 0.005);
    EXPECT_NE(std::string(book->edtCondition->Text).find("共有[2]条"), std::string::npos);
    book->trvListChange(1);
    EXPECT_GT(RowOf(book->GrdMain, "ID", Monitor), 0);
    EXPECT_NE(std::string(book->edtCondition->Text).find("库存商品上限"), std::string::npos);
    book->trvListChange(4);
    // The open sales order due on 03-26.
    EXPECT_GT(RowOf(book->GrdMain, "NUMBER", "XD-2026-00001"), 0);
    book->trvListChange(3);
    EXPECT_EQ(RowOf(book->GrdMain, "NUMBER", "XD-2026-00001"), -1);
    // The login setting is written on a click.
    book->SCheckBox1->Checked = true;
    Click(book->SCheckBox1);
    std::string warn;
    GetSystemData("LoginWarn", warn);
    EXPECT_EQ(warn, book->SCheckBox1->Checked ? "1" : "0");
}

TEST_F(StockTools, WithoutTheOverdueRightTheAlarmBookAsksNothingForIt)
{
    RemoveRight("超期应收款");
    LoginAs("00001");
    ASSERT_FALSE(CheckRight("超期应收款"));
    // The only message is the refusal on selecting the first list; the
    // list itself is never read.
    overdueAsked = 0;
    ExpectMsg("你没有超期应收款这个功能的权限,不能打开！");
    TfrmWarnList* book = OpenWarnList();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(Modal.Pending(), 0);
    int rows = 0;
    for (int r = 1; r < book->GrdMain->RowCount; ++r)
        if (!Cell(book->GrdMain, "Number", r).empty())
            ++rows;
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(overdueAsked, 0);
    ExpectMsg("你没有超期应收款这个功能的权限,不能打开！");
    book->trvListChange(0);   // refused again, still not read
    EXPECT_EQ(overdueAsked, 0);
    // Orders need no right.
    SetLoginDate(karst::database::DemoYear, 3, 31);
    book->trvListChange(4);
    EXPECT_GT(RowOf(book->GrdMain, "NUMBER", "XD-2026-00001"), 0);
}

TEST_F(StockTools, APriceIsAddedChangedAndDeletedAndDuplicatesAreRefused)
{
    CanViewCost = false;
    ExpectMsg("没成本权限，不能使用价格跟踪！");
    EXPECT_EQ(OpenPriceTrack(), nullptr);
    CanViewCost = true;
    TfrmPriceTrack* p = OpenPriceTrack();
    ASSERT_NE(p, nullptr);
    p->SelectUnit("", 1);
    EXPECT_TRUE(p->ShownIsClient());
    ExpectMsg("请选择具体客户或供应商然后再增加！");
    p->AddClick();

    p->SelectUnit(Supplier);
    EXPECT_FALSE(p->ShownIsClient());
    const long long before = Count("select count(*) from d_Price where Uid = '0000100003'");
    auto add = [this](const char* gid, const char* price) {
        Modal.ExpectForm("TfrmModifyPrice", [gid, price](TForm& f) {
            auto& d = dynamic_cast<TfrmModifyPrice&>(f);
            d.edtGId->Typeid = gid;
            d.edtGId->Text = gid;
            d.edtPrice->Text = price;
            d.edtDiscount->Text = "0.9";
            Click(d.btnOk);
        });
    };
    add(Monitor, "12.5");
    p->AddClick();
    EXPECT_EQ(Count("select count(*) from d_Price where Uid = '0000100003'"), before + 1);
    EXPECT_DOUBLE_EQ(Real("select Price from d_Price where Uid = '0000100003' and Gid = '0000200001'"), 12.5);
    // The same goods again is refused.
    add(Monitor, "13");
    ExpectMsg("已经存在相同的记录！");
    p->AddClick();
    EXPECT_DOUBLE_EQ(Real("select Price from d_Price where Uid = '0000100003' and Gid = '0000200001'"), 12.5);

    // Change keeps the goods and replaces price and discount.
    SelectRow(p->GrdMain, "GId", Monitor);
    Modal.ExpectForm("TfrmModifyPrice", [](TForm& f) {
        auto& d = dynamic_cast<TfrmModifyPrice&>(f);
        EXPECT_FALSE(d.edtGId->BtnEnabled);
        d.edtPrice->Text = "14";
        Click(d.btnOk);
    });
    p->ModifyClick();
    EXPECT_DOUBLE_EQ(Real("select Price from d_Price where Uid = '0000100003' and Gid = '0000200001'"), 14);
    EXPECT_EQ(Count("select count(*) from d_Price where Uid = '0000100003'"), before + 1);

    // Without right 2 a double click changes nothing.
    p->ModuleCaption = "价格跟踪";
    p->RightString = std::string(101, '1');
    p->RightString[2] = '0';
    SelectRow(p->GrdMain, "GId", Monitor);
    p->GridDblClick();
    EXPECT_EQ(Modal.Pending(), 0);

    // Delete after the confirmation.
    ExpectMsgDlg("请确认删除选中的记录！");
    p->DeleteClick();
    EXPECT_EQ(Count("select count(*) from d_Price where Uid = '0000100003'"), before);
    // 删除全部 acts only from the tree.
    p->DeleteAllClick(false);
    EXPECT_EQ(Count("select count(*) from d_Price where Uid = '0000100003'"), before);
}

// A price typed into the price tracking stands as of the day it was typed:
// a bill dated before that day, entered late, leaves it as it leaves the
// price of a later bill. 硒鼓 bought from the supplier on 03-20 at 110, the
// tracked price then changed by hand to 105 (and another goods' price added
// at 60): a purchase of 03-06 at 90 posted afterwards made both the price of
// that purchase, older than either; a purchase of the login day itself still
// sets its price.
TEST_F(StockTools, APriceTypedByHandIsNotOverwrittenByAnOlderBill)
{
    SetLoginDate(karst::database::DemoYear, 3, 31);
    const std::string toner = "0000300003", printer = "0000300001";
    auto tracked = [&](const std::string& gid) {
        return Real("select Price from d_Price where Gid = '" + gid + "' and Uid = '" + Supplier + "'");
    };
    ASSERT_EQ(Post(2, "03-20", MainStock, "", Supplier, {{toner, 5, 110}}), 0);
    ASSERT_DOUBLE_EQ(tracked(toner), 110);
    TfrmPriceTrack* p = OpenPriceTrack();
    ASSERT_NE(p, nullptr);
    p->SelectUnit(Supplier);
    SelectRow(p->GrdMain, "GId", toner);
    Modal.ExpectForm("TfrmModifyPrice", [](TForm& f) {
        dynamic_cast<TfrmModifyPrice&>(f).edtPrice->Text = "105";
        Click(dynamic_cast<TfrmModifyPrice&>(f).btnOk);
    });
    p->ModifyClick();
    ASSERT_DOUBLE_EQ(tracked(toner), 105);
    ASSERT_EQ(Count("select count(*) from d_Price where Gid = '" + printer + "' and Uid = '" + Supplier + "'"), 0);
    Modal.ExpectForm("TfrmModifyPrice", [&printer](TForm& f) {
        auto& d = dynamic_cast<TfrmModifyPrice&>(f);
        d.edtGId->Typeid = printer;
        d.edtGId->Text = printer;
        d.edtPrice->Text = "60";
        Click(d.btnOk);
    });
    p->AddClick();
    ASSERT_DOUBLE_EQ(tracked(printer), 60);

    ASSERT_EQ(Post(2, "03-06", MainStock, "", Supplier, {{toner, 1, 90}, {printer, 1, 50}}), 0);
    EXPECT_DOUBLE_EQ(tracked(toner), 105);
    EXPECT_DOUBLE_EQ(tracked(printer), 60);
    ASSERT_EQ(Post(2, "03-31", MainStock, "", Supplier, {{toner, 1, 95}}), 0);
    EXPECT_DOUBLE_EQ(tracked(toner), 95);
    EXPECT_DOUBLE_EQ(tracked(printer), 60);
    // The window shows them.
    p->SelectUnit(Supplier);
    EXPECT_EQ(Cell(p->GrdMain, "Price", RowOf(p->GrdMain, "GId", toner)), "95");
    EXPECT_EQ(Cell(p->GrdMain, "Price", RowOf(p->GrdMain, "GId", printer)), "60");
}

TEST_F(StockTools, DistributionColumnsPerChosenWarehouseAndTheirTotals)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    Exec("delete from d_stockfenbu");
    TfrmGoodsFenbu* book = OpenGoodsFenbu();
    // The first opening chose the two leaf warehouses.
    EXPECT_EQ(book->StockCount, 2);
    EXPECT_EQ(Count("select count(*) from d_stockfenbu"), 2);
    ASSERT_NE(book->GrdMain->Columns->ByName("Num00001"), nullptr);
    ASSERT_NE(book->GrdMain->Columns->ByName("Amount00002"), nullptr);
    EXPECT_EQ(book->GrdMain->TopHead.Count(), 3);
    // SumT is the status book's quantity, per class.
    auto* status = OpenGoodsStatus();
    for (const char* cls : {"00001", "00002", "00003"}) {
        const int r = RowOf(book->GrdMain, "ID", cls), s = RowOf(status->GrdMain, "ID", cls);
        ASSERT_GT(r, 0);
        EXPECT_NEAR(Number(book->GrdMain, "SumT", r), Number(status->GrdMain, "Num", s), 0.001) << cls;
        EXPECT_NEAR(Number(book->GrdMain, "AmountT", r), Number(status->GrdMain, "Amount", s), 0.01) << cls;
    }
    // 选择仓库 replaces the setting in one batch.
    Modal.ExpectForm("TfrmuGoodsFenbSelect", [](TForm& f) {
        auto& d = dynamic_cast<TfrmuGoodsFenbSelect&>(f);
        for (int i = 0; i < d.lstStock->Items->Count(); ++i)
            d.lstStock->SetChecked(i, d.lstStock->GetValue(i) == "00002");
        Click(d.btnOk);
    });
    book->SelectClick();
    EXPECT_EQ(Count("select count(*) from d_stockfenbu"), 1);
    EXPECT_EQ(book->GrdMain->Columns->ByName("Num00001"), nullptr);
    EXPECT_NEAR(Number(book->GrdMain, "SumT", RowOf(book->GrdMain, "ID", "00002")),
                Real("select sum(Num) from d_stockGoods where SId = '00002' and Gid like '00002%'"), 0.001);

    // The goods distribution dialog.
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ram, "内存条"));
    EXPECT_NEAR(Number(d->GrdMain, "Num", RowOf(d->GrdMain, "PersonCode", "02")), 3, 0.001);
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    EXPECT_EQ(d->lstSale->Items->Get(0).rfind("本周销售数量：", 0), 0u);
}

// The goods distribution's week is the login date's, Sunday to Saturday:
// logged in on Tuesday 03-31 it sends the Saturday before (03-28) and the
// Saturday ending the week (04-04), and the sale of 15 on 03-28 belongs to
// the week before. The week holds the return of 2 at 306 on 03-29 and the
// sale of 2 on 03-30 with its reversal on 03-31.
TEST_F(StockTools, TheGoodsDistributionWeekRunsFromSundayToSaturday)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ram, "内存条"));
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    EXPECT_EQ(d->lstSale->Items->Get(0), "本周销售数量：-2");
    EXPECT_EQ(d->lstSale->Items->Get(1), "本周销售金额：-612");
}

// A 停用 warehouse that still holds the goods stays in the goods'
// distribution, so that its rows add up to the goods' stock; one that holds
// none of it is left out.
TEST_F(StockTools, TheGoodsDistributionKeepsStoppedWarehousesThatHoldTheGoods)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const std::string gid = Ram;
    ASSERT_GT(Real("select Num from d_stockGoods where SId = '00002' and Gid = '" + gid + "'"), 0);
    Exec("update d_Stock set deleted = 1 where Id = '00002'");
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, deleted) values ('00009', '00000', 0, '09', '旧仓', 1)");
    auto ds = Proc("d_Jxc_GoodsFB;1", {"@cKind", "@szGid", "@period", "@StartDate", "@EndDate"},
                   {Variant("G"), Variant(gid), Variant(3), Variant(""), Variant("")});
    std::set<std::string> names;
    double num = 0, amount = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        names.insert(ds->FieldByName("PersonCode")->AsString());
        num += ds->FieldByName("Num")->AsFloat();
        amount += ds->FieldByName("Amount")->AsFloat();
    }
    EXPECT_TRUE(names.count("02"));
    EXPECT_FALSE(names.count("09"));
    EXPECT_NEAR(num, Real("select sum(Num) from d_stockGoods where Gid = '" + gid + "'"), 0.001);
    EXPECT_NEAR(amount, Real("select sum(Amount) from d_stockGoods where Gid = '" + gid + "'"), 0.005);
}

// The stock status book opens the goods distribution with its 商品分布
// button, which needs no right of its own: a clerk with the status book and
// without 库存分布表 reads the goods' stock per warehouse and its sales there.
TEST_F(StockTools, TheGoodsDistributionOfTheStatusBookNeedsNoDistributionRight)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    RemoveRight("库存分布表");
    LoginAs("00001");
    ASSERT_TRUE(CheckRight("库存状况表"));
    ASSERT_FALSE(CheckRight("库存分布表"));
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ram, "内存条"));
    EXPECT_EQ(Modal.Pending(), 0);
    EXPECT_NEAR(Number(d->GrdMain, "Num", RowOf(d->GrdMain, "PersonCode", "02")),
                Real(std::string("select Num from d_stockGoods where SId = '00002' and Gid = '") + Ram + "'"), 0.001);
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    EXPECT_EQ(d->lstSale->Items->Get(0), "本周销售数量：-2");
    // The book itself stays his to open only with its right.
    ExpectMsg("没有这个功能的权限");
    OpenFunctionByCaption(0, 0, "库存分布表");
    EXPECT_EQ(Child<TfrmGoodsFenbu>(), nullptr);
}

// The stock status book opens the distribution on a class row as well: the
// class 电脑配件 shows the stock of its goods in each warehouse and their
// sales, where it showed none of either.
TEST_F(StockTools, TheGoodsDistributionOfAClassAddsUpItsGoods)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing("00002", "电脑配件"));
    for (const char* sid : {"00001", "00002"}) {
        SCOPED_TRACE(sid);
        const int r = RowOf(d->GrdMain, "PersonCode", std::string(sid).substr(3));
        ASSERT_GT(r, 0);
        const std::string where = std::string(" from d_stockGoods where SId = '") + sid + "' and Gid like '00002%'";
        EXPECT_NEAR(Number(d->GrdMain, "Num", r), Real("select sum(Num)" + where), 0.001);
        EXPECT_NEAR(Number(d->GrdMain, "Amount", r), Real("select sum(Amount)" + where), 0.005);
        EXPECT_GT(Number(d->GrdMain, "Num", r), 0);
    }
    // The year's sales of the class: sales less returns of its goods.
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    const double sold = Real("select sum(case BilType when 12 then Num else -Num end) from d_BilDetail"
                             " where BilType in (12, 13) and Gid like '00002%'");
    EXPECT_GT(sold, 0);
    EXPECT_EQ(d->lstSale->Items->Get(4), "本年销售数量：" + FloatToStr(sold));
    // The week of the goods alone is the class's: 内存条 is all it sold.
    EXPECT_EQ(d->lstSale->Items->Get(0), "本周销售数量：-2");
}

// Goods sent on consignment and settled are sold, as the sales books count
// them: 2 of the 3 内存条 sent out of 总仓 settled on 03-21 and 1 sold on
// 03-22 are 3 sold in the best sellers of 总仓, the settlement is the sale
// of the goods distribution's week, and its year agrees with the
// single-goods analysis.
TEST_F(StockTools, ConsignmentSettlementsAreSalesOfTheSellersAndTheDistribution)
{
    ASSERT_EQ(Post(51, "03-20", MainStock, "", Client, {{Ram, 3, 300}}), 0);
    ASSERT_EQ(Post(53, "03-21", MainStock, "", Client, {{Ram, 2, 400}}), 0);
    ASSERT_EQ(Post(12, "03-22", MainStock, "", Client, {{Ram, 1, 350}}), 0);
    for (const char* mode : {"B", "C"}) {
        SCOPED_TRACE(mode);
        auto ds = Proc("d_jxc_salable;1", {"@szSid", "@cMode", "@dNum", "@szBeginDate", "@szEndDate"},
                       {Variant(MainStock), Variant(mode), Variant(0.0), Variant(Date("03-20")), Variant(Date("03-22"))});
        ASSERT_TRUE(ds->Locate("PersonCode", Variant("0203")));
        EXPECT_NEAR(ds->FieldByName("OutNum")->AsFloat(), 3, 1e-9);
    }
    SetLoginDate(karst::database::DemoYear, 3, 21);   // the week from Sunday 03-15
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ram, "内存条"));
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    EXPECT_EQ(d->lstSale->Items->Get(0), "本周销售数量：2");
    EXPECT_EQ(d->lstSale->Items->Get(1), "本周销售金额：800");
    auto months = Proc("d_Jxc_GoodsAssay;1", {"@cKind", "@szId"}, {Variant(" "), Variant(Ram)});
    double num = 0, amount = 0;
    for (months->First(); !months->Eof(); months->Next()) {
        num += months->FieldByName("Num")->AsFloat();
        amount += months->FieldByName("DiscountAmount")->AsFloat();
    }
    EXPECT_EQ(d->lstSale->Items->Get(4), "本年销售数量：" + FloatToStr(num));
    EXPECT_EQ(d->lstSale->Items->Get(5), "本年销售金额：" + FloatToStr(amount));
}

TEST_F(StockTools, TwentyChosenWarehousesStillOpenTheBook)
{
    Exec("delete from d_stockfenbu");
    for (int i = 3; i <= 21; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%05d", i);
        Exec(std::string("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName) values ('") + id +
             "', '00000', 0, 'W" + id + "', '仓" + id + "')");
    }
    TfrmGoodsFenbu* book = OpenGoodsFenbu();
    EXPECT_EQ(book->StockCount, 20);
    EXPECT_TRUE(book->WithinOpeningLimit());
    EXPECT_NE(book->GrdMain->Columns->ByName("Num00020"), nullptr);
}

TEST(SalableRule, PercentThresholdsByMagnitude)
{
    struct Case {
        char kind;
        double base, out, number;
        bool kept;
    };
    const Case cases[] = {
        {'C', 20, 15, 0, true},   {'Z', 20, 15, 0, false},  {'Z', 20, 0, 0, true},
        {'C', 20, 10, 50, true},  {'C', 20, 9.99, 50, false}, {'Z', 20, 10, 50, true},
        {'Z', 20, 11, 50, false}, {'C', 0, 0, 50, true},    {'C', 0, 5, 50, true},
        {'Z', 0, 0, 50, true},    {'Z', 0, 3, 50, false},   {'C', -20, -12, 50, true},
        {'Z', 20, -11, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SalableKeeps(c.kind, c.base, c.out, c.number), c.kept)
            << c.kind << " base " << c.base << " out " << c.out << " at " << c.number;
}

TEST_F(StockTools, BestAndSlowSellersOfTheScriptedBills)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto open = [this](char kind) {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
        Tfrmsalable* w = OpenSalable(kind);
        EXPECT_NE(w, nullptr);
        w->Params->SetParamValue(9, ShopStock);
        w->Params->SetParamValue(18, Date("03-01"));
        w->Params->SetParamValue(19, Date("03-31"));
        return w;
    };
    Tfrmsalable* best = open('C');
    best->StatNumber = 50;
    best->LoadData();
    // 门市部仓库: 内存条 bought 20 and sold 15 (the reversed sale nets out).
    const int r = RowOf(best->GrdMain, "PersonCode", "0203");
    ASSERT_GT(r, 0);
    EXPECT_NEAR(Number(best->GrdMain, "InNum", r), 20, 1e-9);
    EXPECT_NEAR(Number(best->GrdMain, "OutNum", r), 13, 1e-9);   // 15 sold, 2 returned
    best->StatNumber = 70;
    best->LoadData();
    EXPECT_EQ(RowOf(best->GrdMain, "PersonCode", "0203"), -1);   // 13 of 20 is 65 %

    // Modes N and O: the mode's column is what its caption says (上期库存:
    // the stock before the range; 其他入库: the other receipts in it), the
    // base adds the period's purchases. 总仓's 启明一体机 had 4 before March.
    best->Params->SetParamValue(9, MainStock);
    auto sum = [&](const std::string& what, const std::string& where) {
        return Scalar("select coalesce(sum(" + what + "), 0) from d_StockMove where Sid = '" + std::string(MainStock) +
                      "' and Gid = (select Id from d_Goods where PersonCode = '0103') and " + where)
            .toDouble();
    };
    const std::string march = "Date between '" + Date("03-01") + "' and '" + Date("03-31") + "'";
    const double before = sum("Num", "Date < '" + Date("03-01") + "'");
    const double other = sum("Num", "Num > 0 and BilType in (21, 22, 23, 24, 27) and " + march);
    const double bought = sum("case BilType when 2 then Num when 3 then Num else 0 end", march);
    EXPECT_NEAR(before, 4, 1e-9);
    best->StatNumber = 0;
    const struct {
        char mode;
        const char* column;
        double shown;
    } modes[] = {{'N', "NowStockNum", before}, {'O', "OtherStockNum", other}};
    for (const auto& m : modes) {
        best->StatMode = m.mode;
        best->LoadData();
        const int row = RowOf(best->GrdMain, "PersonCode", "0103");
        ASSERT_GT(row, 0) << m.mode;
        EXPECT_NEAR(Number(best->GrdMain, m.column, row), m.shown, 1e-9) << m.mode;
        EXPECT_NEAR(Number(best->GrdMain, "BaseSaleNum", row), m.shown + bought, 1e-9) << m.mode;
    }
    best->StatMode = 'B';
    best->Params->SetParamValue(9, ShopStock);

    // By quantity: the columns shrink to four.
    Modal.ExpectForm("TfrmSalableSet", [](TForm& f) {
        auto& d = dynamic_cast<TfrmSalableSet&>(f);
        d.cbQuantity->Checked = true;
        d.QuantityClick();
        d.seNumber->Value = 10;
        Click(d.btnOk);
    });
    best->SetClick();
    EXPECT_EQ(best->StatMode, 'C');
    EXPECT_EQ(best->GrdMain->Columns->Count(), 4);
    EXPECT_GT(RowOf(best->GrdMain, "PersonCode", "0203"), 0);

    Tfrmsalable* slow = open('Z');
    slow->LoadData();
    // Mode B at 0: only goods that sold nothing.
    EXPECT_EQ(RowOf(slow->GrdMain, "PersonCode", "0203"), -1);
}

// A transfer reversed red brought nothing into the store it went to and
// took nothing back into the one it left: the other receipts (mode O) of
// both leave it out, its goods and their sales as before.
TEST_F(StockTools, AReversedTransferIsNoOtherReceiptOfEitherStore)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto other = [this](const char* sid) {
        auto ds = Proc("d_jxc_salable;1", {"@szSid", "@cMode", "@dNum", "@szBeginDate", "@szEndDate"},
                       {Variant(sid), Variant("O"), Variant(0.0), Variant(Date("03-01")), Variant(Date("03-31"))});
        EXPECT_TRUE(ds->Locate("PersonCode", Variant("0203")));
        return std::pair{ds->FieldByName("OtherStockNum")->AsFloat(), ds->FieldByName("OutNum")->AsFloat()};
    };
    const auto mainBefore = other(MainStock), shopBefore = other(ShopStock);
    // The scripted transfer of 3 from the shop into the main store.
    EXPECT_NEAR(mainBefore.first - Real("select coalesce(sum(Num), 0) from d_StockMove where Sid = '" + std::string(MainStock) +
                                        "' and Gid = '" + Ram + "' and Num > 0 and BilType in (22, 23, 24, 27) and Date >= '" +
                                        Date("03-01") + "' and Date <= '" + Date("03-31") + "'"),
                3, 1e-9);
    EXPECT_NEAR(shopBefore.first, 0, 1e-9);
    const long long transfer = Scalar("select max(BilId) from d_Bilndx where BilType = 21 and Draft = 2").toInt64();
    ASSERT_EQ(Red(transfer, "03-31"), 0);
    const auto mainAfter = other(MainStock), shopAfter = other(ShopStock);
    EXPECT_NEAR(mainAfter.first, mainBefore.first - 3, 1e-9);
    EXPECT_NEAR(shopAfter.first, 0, 1e-9);
    EXPECT_NEAR(mainAfter.second, mainBefore.second, 1e-9);
    EXPECT_NEAR(shopAfter.second, shopBefore.second, 1e-9);
}

// Over all warehouses the scripted transfer of 3 内存条 from the shop into
// 总仓 brought nothing into the business: the other receipts (mode O) of
// all warehouses are the gift of 4 received, as are the shop's, while
// 总仓's are the 3 it took in.
TEST_F(StockTools, ATransferBetweenTheChosenWarehousesIsNoOtherReceipt)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    ASSERT_EQ(Post(24, "03-29", ShopStock, "", Supplier, {{Ram, 4, 0}}), 0);
    const struct {
        const char* sid;
        double other;
    } cases[] = {{"", 4}, {"00000", 4}, {ShopStock, 4}, {MainStock, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("warehouse '") + c.sid + "'");
        auto ds = Proc("d_jxc_salable;1", {"@szSid", "@cMode", "@dNum", "@szBeginDate", "@szEndDate"},
                       {Variant(c.sid), Variant("O"), Variant(0.0), Variant(Date("03-01")), Variant(Date("03-31"))});
        ASSERT_TRUE(ds->Locate("PersonCode", Variant("0203")));
        EXPECT_NEAR(ds->FieldByName("OtherStockNum")->AsFloat(), c.other, 1e-9);
        // The base adds the purchases of the range: the scripted 20 into
        // the shop, and any of the demo's into 总仓.
        const double bought =
            Real(std::string("select coalesce(sum(case BilType when 2 then Num else -Num end), 0) from d_BilDetail"
                             " where BilType in (2, 3) and Gid = '") + Ram + "' and Date between '" + Date("03-01") +
                 "' and '" + Date("03-31") + "'" +
                 (std::string(c.sid).empty() || std::string(c.sid) == "00000" ? std::string()
                                                                            : " and Sid = '" + std::string(c.sid) + "'"));
        EXPECT_NEAR(ds->FieldByName("BaseSaleNum")->AsFloat(), c.other + bought, 1e-9);
    }
}

// Goods sold by the part: 0.7, 0.2 and 0.1 of 内存条 out of 总仓 are 1
// sold, and 1 bought in the same days is a base of 1. Sold at least 1 and
// sold 100 % of the purchases both keep it; at most 0 drops it.
TEST_F(StockTools, PartQuantitiesAddUpToTheWholeTheyMake)
{
    ASSERT_EQ(Post(2, "03-26", MainStock, "", Supplier, {{Ram, 0.3, 260}}), 0);
    ASSERT_EQ(Post(2, "03-26", MainStock, "", Supplier, {{Ram, 0.7, 260}}), 0);
    for (const char* day : {"03-27", "03-28", "03-29"}) {
        const double n = std::string(day) == "03-27" ? 0.7 : std::string(day) == "03-28" ? 0.2 : 0.1;
        ASSERT_EQ(Post(12, day, MainStock, "", Client, {{Ram, n, 340}}), 0);
    }
    auto rows = [&](char mode, double number) {
        return Proc("d_jxc_salable;1", {"@szSid", "@cMode", "@dNum", "@szBeginDate", "@szEndDate"},
                    {Variant(MainStock), Variant(std::string(1, mode)), Variant(number), Variant(Date("03-26")),
                     Variant(Date("03-31"))});
    };
    auto best = rows('C', 1);
    ASSERT_TRUE(best->Locate("PersonCode", Variant("0203")));
    EXPECT_EQ(best->FieldByName("OutNum")->AsFloat(), 1);
    EXPECT_FALSE(rows('Z', 0)->Locate("PersonCode", Variant("0203")));
    auto base = rows('B', 0);
    ASSERT_TRUE(base->Locate("PersonCode", Variant("0203")));
    EXPECT_EQ(base->FieldByName("InNum")->AsFloat(), 1);
    EXPECT_EQ(base->FieldByName("BaseSaleNum")->AsFloat(), 1);
    EXPECT_TRUE(SalableKeeps('C', base->FieldByName("BaseSaleNum")->AsFloat(), base->FieldByName("OutNum")->AsFloat(), 100));
}

// The warehouse and goods pickers on the stock windows carry their caption
// to the left of the box: the caption must stand inside the window, not
// be pushed off its left edge.
TEST_F(StockTools, PickerCaptionsStandInsideTheirWindows)
{
    auto captionInside = [](TControl* box, const std::string& caption) {
        auto* e = dynamic_cast<TSLabelBtnEdit*>(box);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::string(e->Caption), caption);
        const QRect g = e->BoundLabel()->geometry();
        EXPECT_GE(g.left(), 0) << caption << " starts at " << g.left();
        EXPECT_LE(g.right(), e->GetLeft()) << caption << " runs into its box";
    };
    std::unique_ptr<TfrmGoodsStatus> book(new TfrmGoodsStatus(Application));
    captionInside(book->edtSid, "仓    库");

    PickStock(MainStock, "总仓");
    TfrmStockWarn* up = OpenStockWarn('U');
    ASSERT_NE(up, nullptr);
    captionInside(up->edtStock, "仓库");
    EXPECT_TRUE(karst::uitest::ControlsOutside(*up).empty());

    TfrmStockWarnSet dlg(Application);
    captionInside(dlg.edtStock, "仓库");
    // Nor does the box cover the dialog's title.
    auto onForm = [&dlg](QWidget* w) { return QRect(w->mapTo(dlg.Widget(), QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(onForm(dlg.lblTitle->Widget()).intersects(onForm(dlg.edtStock->Widget())));
    EXPECT_FALSE(onForm(dlg.lblTitle->Widget()).intersects(onForm(dlg.edtStock->BoundLabel())));

    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ram, "内存条"));
    captionInside(d->edtGoods, "商品全名");
    // The goods box shows its goods, clear of the warehouse grid and the
    // sales list.
    EXPECT_EQ(std::string(d->edtGoods->Text), "内存条");
    auto onDialog = [&d](QWidget* w) { return QRect(w->mapTo(d->Widget(), QPoint(0, 0)), w->size()); };
    const QRect goods = onDialog(d->edtGoods->Widget());
    EXPECT_FALSE(goods.intersects(onDialog(d->GrdMain->Widget())));
    EXPECT_FALSE(goods.intersects(onDialog(d->lstSale->Widget())));
}

} // namespace
} // namespace bookstest
