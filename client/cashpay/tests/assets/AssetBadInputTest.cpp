// Refused input of the register: each refusal of the card's save (code and
// text), of a change, a decrease and the period's work, and in each case
// nothing written: no card, no record, no voucher, the same balances.
#include "AssetFixture.h"

#include <functional>

namespace {

using assettest::AssetTest;
using assettest::CardInput;
using assettest::ProcAnswer;

class AssetBadInputTest : public AssetTest {
protected:
    std::string Footprint()
    {
        std::string out;
        for (const auto& b : ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); }))
            out += b + ";";
        for (const char* t : {"d_GD_Captial", "d_GD_Change", "d_GD_ChangeSnap", "d_GD_CapitalDisCount", "d_GD_Work",
                              "d_CW_Bilndx", "d_GD_FixRelate"})
            out += std::string(t) + "=" + Scalar(std::string("select count(*) from ") + t).toString() + ";";
        for (const auto& r : Query("select OriAmount, ReduceAmount, kind from d_GD_Captial order by Id").rows)
            out += r[0].toString() + "/" + r[1].toString() + "/" + r[2].toString() + ";";
        return out;
    }
};

CardInput goodCard()
{
    CardInput c;
    c.code = "GD201";
    c.name = "投影仪";
    return c;
}

TEST_F(AssetBadInputTest, CardSaveRefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void(CardInput&)> change;
        int rc;
        const char* msg; // a part of @Msg
    } cases[] = {
        {"employee gone", [](CardInput& c) { c.eid = "99999"; }, -1, "使用人已被删除"},
        {"department gone", [](CardInput& c) { c.did = "99999"; }, -2, "所属部门已被删除"},
        {"account gone", [](CardInput& c) { c.bid = "9999999999"; }, -3, "折旧科目已被删除"},
        {"account of no expense", [](CardInput& c) { c.bid = "0000100004"; }, -11, "对应折旧科目只能选择"},
        {"state gone", [](CardInput& c) { c.state = 99; }, -4, "使用状况已被删除"},
        {"decrease way as addition", [](CardInput& c) { c.way = 9; }, -5, "增减方式已被删除"},
        {"category gone", [](CardInput& c) { c.fixType = 99; }, -6, "类别已被删除"},
        {"code taken", [](CardInput& c) { c.code = "GD001"; }, -7, "编号重复，新增失败"},
        {"no name", [](CardInput& c) { c.name = "  "; }, -11, "不能没有固定资产名称"},
        {"no code", [](CardInput& c) { c.code = ""; }, -11, "不能没有固定资产编号"},
        {"no method", [](CardInput& c) { c.method = ""; }, -11, "折旧方法不能为空"},
        {"no account", [](CardInput& c) { c.bid = ""; }, -11, "折旧科目不能为空"},
        {"zero original", [](CardInput& c) { c.ori = 0; }, -11, "入账原值"},
        {"original too large", [](CardInput& c) { c.ori = 1e10; }, -11, "超出系统允许范围"},
        {"accumulated too small", [](CardInput& c) { c.addup = -2e10; }, -11, "超出系统允许范围"},
        {"negative accumulated", [](CardInput& c) { c.addup = -1; }, -11, "累计折旧不能小于零"},
        {"residual rate over 100", [](CardInput& c) { c.rate = 101; }, -11, "预计净残值率不能大于100"},
        {"net below residual", [](CardInput& c) { c.addup = 11000; c.preValue = 2000; }, -11, "净值减预计净残值"},
        {"accumulated over original", [](CardInput& c) { c.addup = 13000; }, -11, "净值不能小于零"},
        {"declining with 12 months", [](CardInput& c) { c.method = "双倍余额递减法"; c.life = 12; }, -11, "应大于等于24"},
        {"sum of years with 30 months", [](CardInput& c) { c.method = "年数总和法"; c.life = 30; }, -11, "应能被12整除"},
        {"life used up", [](CardInput& c) { c.life = 24; c.used = 24; }, -11, "能使用的月分必须大于0"},
        {"work used up", [](CardInput& c) { c.method = "工作量法"; c.life = 100; c.used = 100; }, -11, "能使用的工作量必须大于0"},
        {"no life", [](CardInput& c) { c.life = 0; }, -11, "预计使用月份"},
        {"no such day", [](CardInput& c) { c.date = "2026-02-30"; }, -11, "输入日期错误"},
        {"date not a date", [](CardInput& c) { c.date = "3月5日"; }, -11, "输入日期错误"},
    };
    const std::string before = Footprint();
    for (const Case& k : cases) {
        CardInput c = goodCard();
        k.change(c);
        const ProcAnswer a = SaveCard(c);
        EXPECT_EQ(a.rc, k.rc) << k.what;
        if (k.rc == -11) {
            EXPECT_NE(a.msg.find(k.msg), std::string::npos) << k.what << ": " << a.msg;
        }
        EXPECT_EQ(Footprint(), before) << k.what;
    }
    // A good card passes, and an edit may not take another card's code.
    const ProcAnswer ok = SaveCard(goodCard());
    ASSERT_EQ(ok.rc, 0) << ok.msg;
    const std::string saved = Footprint();
    CardInput taken = goodCard();
    taken.code = "GD002";
    EXPECT_EQ(SaveCard(taken, 'E', ok.id).rc, -8);
    EXPECT_EQ(Footprint(), saved);

    // Without the role accounts no addition can be booked.
    for (auto [role, code] : {std::pair{"固定资产", -9}, {"累计折旧", -10}}) {
        Exec(std::string("update d_cw_ralation set namecn = namecn || 'x' where namecn = '") + role + "'");
        CardInput c = goodCard();
        c.code = std::string("GD3") + std::to_string(-code);
        EXPECT_EQ(SaveCard(c).rc, code) << role;
        EXPECT_EQ(Footprint(), saved) << role;
        Exec(std::string("update d_cw_ralation set namecn = '") + role + "' where namecn = '" + role + "x'");
    }
}

TEST_F(AssetBadInputTest, ChangeDecreaseAndWorkRefusalsWriteNothing)
{
    const long long gd1 = CardId("GD001");
    const std::string before = Footprint();
    CardInput c;
    c.did = "00004";
    c.bid = "0000400006";
    c.ori = 60000;
    c.life = 72;
    struct Case {
        const char* what;
        std::function<ProcAnswer()> call;
        const char* msg;
    } cases[] = {
        {"change without card", [&] { return Change('B', 0, c, 0); }, "不存在"},
        {"residual rate over 100", [&] { CardInput x = c; x.rate = 150; return Change('B', gd1, x, 0); }, "预计净残值率"},
        {"declining with 18 months", [&] { CardInput x = c; x.method = "双倍余额递减法"; x.life = 18; return Change('B', gd1, x, 0); },
         "应大于等于24"},
        {"to the work method", [&] { CardInput x = c; x.method = "工作量法"; return Change('B', gd1, x, 0); }, "工作量法"},
        {"to an account of no expense", [&] { CardInput x = c; x.bid = "0000100004"; return Change('B', gd1, x, 0); },
         "对应折旧科目只能选择"},
        {"impairment over the net value", [&] { return Change('J', gd1, c, 50000); }, "净值"},
        {"negative impairment", [&] { return Change('J', gd1, c, -5); }, "减值准备不能小于零"},
        {"impairment unchanged", [&] { return Change('J', gd1, c, 0); }, "没有变化"},
        {"decrease without card", [&] { return Decrease('A', 0, 9); }, "请选择固定资产"},
        {"decrease without way", [&] { return Decrease('A', gd1, 0); }, "请选择减少方式"},
        {"decrease by an increase way", [&] { return Decrease('A', gd1, 5); }, "请选择减少方式"},
        {"delete of no decrease", [&] { return Decrease('D', 9999, 0); }, "不存在"},
        {"delete of no change", [&] { return DeleteChange('B', 9999); }, "不存在"},
        {"run of another period", [&] { return Dis('A', gd1, "00000", 4); }, "当前会计期间"},
    };
    for (const Case& k : cases) {
        const ProcAnswer a = k.call();
        EXPECT_LT(a.rc, 0) << k.what;
        EXPECT_NE(a.msg.find(k.msg), std::string::npos) << k.what << ": " << a.msg;
        EXPECT_EQ(Footprint(), before) << k.what;
    }
    // Work for a card not depreciated by work, or not above 0.
    EXPECT_LT(Work(gd1, 10), 0);
    EXPECT_EQ(Footprint(), before);
}

} // namespace
