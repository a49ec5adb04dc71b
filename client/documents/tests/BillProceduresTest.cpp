// The bill windows' procedures, called through the data module on a fresh
// demo set: who may see which bill, what a loaded bill gives back, default
// prices, review signatures, stock alarms and the account amounts of a bill.
#include "uBillData.h"

#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace karst::documents {
namespace {

// Tests build a purchase draft with SaveDraft, or take bill 1 of the demo set, and read it back
// through Load. Each test changes rights, prices or limits directly in the tables and then checks
// what the stored procedure answers, so the expected numbers depend on the demo rows named in the
// tests.
class BillProceduresTest : public karst::testing::ClientTest<> {
protected:
    static constexpr const char* Cash = "0000100003";

    // The id is looked up by the account's Chinese name, so the tests hold no fixed number for it.
    // Trim removes padding before the id is stored in a line.
    std::string DiscountId() { return Trim(Scalar("select sysid from d_cw_ralation where namecn = '销售优惠'").toString()); }

    // A purchase draft by `maker`: one goods line, a cash line of 100 and a
    // discount line of 5.
    int SaveDraft(const std::string& maker)
    {
        TTitleData t;
        t.BilType = 2;
        t.Date = "2026-03-05";
        t.Number = "JH-T-1";
        // The apostrophe is deliberate test data: the header test expects this text back
        // unchanged, so it must survive the whole way into the database and out again.
        t.Summary = "O'Brien's order";
        t.MEMO = "memo";
        t.Uid = "0000100001";
        t.Eid = "00002";
        t.Sid = "00001";
        t.Did = "00003";
        t.Period = 3;
        t.InputId = maker;
        t.Custom4 = "c4";
        t.amount = 610;
        TBilColumns lines;
        TDetailData* g = lines.AddRow();
        g->BilType = 2;
        g->Bid = "0000100001";
        g->Gid = "0000300003";
        g->Sid = "00001";
        g->Num = 2;
        // With a discount of 1 the plain, discounted and taxed prices are equal, and 2 pieces at
        // 310 give 620 for all three amounts below.
        g->Price = g->DiscountPrice = g->TaxPrice = 310;
        g->Amount = g->DiscountAmount = g->TaxAmount = 620;
        g->Discount = 1;
        g->largess = 0;
        TDetailData* a = lines.AddRow();
        a->BilType = 2;
        a->Bid = Cash;
        a->Amount = 100;
        TDetailData* d = lines.AddRow();
        d->BilType = 2;
        d->Bid = DiscountId();
        d->Amount = 5;
        // Saved by its maker, logged in.
        const std::string was = OperatorID;
        LoginAs(maker);
        // This has to be EXPECT, since ASSERT cannot be used in a function that returns a value.
        // It also lets a failed save go on to the next line, which restores the earlier operator.
        EXPECT_GT(DmSaveBilSimple(t, lines, 'D'), 0);
        LoginAs(was);
        return Scalar("select max(BilId) from d_Bilndx where Number = 'JH-T-1'").toInt();
    }
    // Returns the procedure's result code: 0 when the bill may be opened, a negative number when
    // it is refused. As used below, mode T gives the header, D the goods lines, A the account
    // lines and Y the discount line, while C is called for the code alone. Without a ds the rows
    // go into a local set that is dropped on return.
    int Load(int id, const char* mode, int type, const std::string& eid, TSClientDataSet* ds = nullptr)
    {
        TSClientDataSet own;
        return DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
                          {Variant(id), Variant(mode), Variant(type), Variant(eid)}, ds ? ds : &own);
    }
};

TEST_F(BillProceduresTest, WhoMaySeeWhichBill)
{
    const int draft = SaveDraft("00002");
    ASSERT_GT(draft, 0);
    // Posted purchase 1 of the demo; the business group (3) holds 进货单.
    struct Case {
        const char* what;
        int bilId;
        const char* eid;
        int expected;
    };
    // These rows rely on the demo rights as they stand, so they must run before the changes
    // further down. The refused clerk 00001 in the third row is the baseline: each later change is
    // tried on that same operator and draft.
    const std::vector<Case> before = {
        {"the maker sees his draft", draft, "00002", 0},
        {"the administrator sees every draft", draft, "00000", 0},
        {"another clerk may not see the draft", draft, "00001", -2},
        {"a supervisor holds every right", draft, "00003", 0},
        {"a clerk sees a posted purchase", 1, "00001", 0},
    };
    for (const Case& c : before)
        EXPECT_EQ(Load(c.bilId, "C", 2, c.eid), c.expected) << c.what;
    // An approver of purchases may open other makers' purchase drafts.
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00001')");
    // The same call answered -2 above, so the approver row just inserted is what turns it to 0.
    EXPECT_EQ(Load(draft, "C", 2, "00001"), 0);
    // Removed at once, so that the next success can come only from right 9903.
    Exec("delete from d_Bilcheck");
    // So may whoever holds the right to change others' drafts.
    Exec("insert into d_Right (GroupId, ModuleNO, Detail) values (3, 9903, '1')");
    EXPECT_EQ(Load(draft, "C", 2, "00001"), 0);
    // The last check of this test expects -2 for the draft again, which would fail if this right
    // stayed.
    Exec("delete from d_Right where ModuleNO = 9903");
    // Without the function 进货单 a posted purchase stays closed, and every mode answers so.
    Exec("delete from d_Right where GroupId = 3 and ModuleNO = (select ModuleNo from d_MenuList where OnClick = '进货单')");
    for (const char* mode : {"C", "T", "D", "A"})
        EXPECT_EQ(Load(1, mode, 2, "00001"), -1) << mode;
    // With the function gone as well, the draft still answers -2 and not the -1 of the posted
    // bill, so callers can tell the two refusals apart.
    EXPECT_EQ(Load(draft, "T", 2, "00001"), -2);
}

TEST_F(BillProceduresTest, LoadedDraftGivesHeaderLinesAccountsAndDiscount)
{
    const int draft = SaveDraft("00002");
    TSClientDataSet ds;
    ASSERT_EQ(Load(draft, "T", 2, "00002", &ds), 0);
    ASSERT_EQ(ds.RecordCount(), 1);
    // Only ids were saved for partner and warehouse; UFullName, SFullName and SPersonCode show
    // that the load adds their names and code. A draft reports 3 in the draft field, where a
    // posted bill reports 2.
    const std::map<std::string, std::string> header = {
        {"SUMMARY", "O'Brien's order"}, {"MEMO", "memo"},         {"CUSTOM4", "c4"},
        {"UID", "0000100001"},          {"UFullName", "华东电子科技有限公司"},
        {"SID", "00001"},               {"SFullName", "总仓"},   {"SPersonCode", "01"},
        {"Number", "JH-T-1"},           {"draft", "3"},          {"InputId", "00002"},
        {"Red", "F"},                   {"RedOld", "F"},         {"Date", "2026-03-05"},
    };
    for (const auto& [field, value] : header) {
        TField* f = ds.FindField(field);
        ASSERT_NE(f, nullptr) << field;
        EXPECT_EQ(Trim(f->AsString()), value) << field;
    }
    // The same ds is filled again by each Load, so the header fields must be checked before this
    // point.
    ASSERT_EQ(Load(draft, "D", 2, "00002", &ds), 0);
    ASSERT_EQ(ds.RecordCount(), 1);   // the account and discount lines are no goods lines
    EXPECT_EQ(Trim(ds.FieldByName("GID")->AsString()), "0000300003");
    EXPECT_EQ(Trim(ds.FieldByName("GFULLNAME")->AsString()), "硒鼓");
    EXPECT_DOUBLE_EQ(ds.FieldByName("NUM")->AsFloat(), 2);
    // Saved as 0, the flag comes back as display text.
    EXPECT_EQ(Trim(ds.FieldByName("LARGESS")->AsString()), "否");
    // The cash line alone is expected here; the discount line of 5 is left out and comes through
    // mode Y below.
    ASSERT_EQ(Load(draft, "A", 2, "00002", &ds), 0);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(Trim(ds.FieldByName("Bid")->AsString()), Cash);
    EXPECT_EQ(Trim(ds.FieldByName("bFullName")->AsString()), "现金");
    EXPECT_DOUBLE_EQ(ds.FieldByName("Amount")->AsFloat(), 100);
    ASSERT_EQ(Load(draft, "Y", 2, "00002", &ds), 0);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Amount")->AsFloat(), 5);
    // The account detail of the bill names both accounts.
    ASSERT_EQ(DmOpenProc("d_AccountDetati;1", {"@BilId"}, {Variant(draft)}, &ds), 0);
    std::map<std::string, double> amounts;
    for (ds.First(); !ds.Eof(); ds.Next())
        amounts[Trim(ds.FieldByName("FullName")->AsString())] += ds.FieldByName("Amount")->AsFloat();
    // The size is checked before the lookup by name, because operator[] would add a missing
    // account with 0 and change the count.
    EXPECT_EQ(amounts.size(), 2u);
    EXPECT_DOUBLE_EQ(amounts["现金"], 100);
}

TEST_F(BillProceduresTest, PostedBillReadsFromItsPostedLinesAndOrdersFromTheirOwn)
{
    TSClientDataSet ds;
    ASSERT_EQ(Load(1, "D", 2, "00000", &ds), 0);
    // Count and sum are compared with the table itself, not with fixed numbers. The Gid filter
    // leaves out lines that carry no goods.
    EXPECT_EQ(ds.RecordCount(), Scalar("select count(*) from d_BilDetail where Bilid = 1 and Gid <> ''").toInt());
    double sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        sum += ds.FieldByName("AMOUNT")->AsFloat();
    EXPECT_NEAR(sum, Scalar("select sum(Amount) from d_BilDetail where Bilid = 1 and Gid <> ''").toDouble(), 0.005);
    ASSERT_EQ(Load(1, "T", 2, "00000", &ds), 0);
    EXPECT_EQ(Trim(ds.FieldByName("draft")->AsString()), "2");
    const int order = Scalar("select min(BilId) from d_Order where BilType = 1").toInt();
    // If the demo set has no order of type 1, this part is skipped without failing the test.
    if (order > 0) {
        ASSERT_EQ(Load(order, "D", 1, "00000", &ds), 0);
        EXPECT_EQ(ds.RecordCount(), Scalar("select count(*) from d_OrderDetail where BilId = " + std::to_string(order)).toInt());
        ASSERT_NE(ds.FindField("ToNum"), nullptr);
    }
}

TEST_F(BillProceduresTest, DefaultPriceOfGoodsForAPartner)
{
    Exec("update d_Price set disCount = 0.9 where Gid = '0000100001' and Uid = '0000200002'");
    // Stock cost of goods 0000300001 in warehouse 00001 from its movements.
    const auto moved = Query("select sum(Num), sum(Amount) from d_StockMove where Gid = '0000300001' and Sid = '00001'");
    // Average cost is amount divided by quantity: 10 pieces moved in for 1000 would give 100. A
    // quantity of zero or less gives 0, which also avoids dividing by zero.
    const double cost = moved.rows[0][0].toDouble() > 0 ? moved.rows[0][1].toDouble() / moved.rows[0][0].toDouble() : 0;
    struct Case {
        const char* what;
        int type;
        const char* uid;
        const char* gid;
        double price, discount;
    };
    // Price and discount come back separately: the second row expects the full 3950 together with
    // 0.9, not the reduced price. The stock bill has no partner, so its uid is empty.
    const std::vector<Case> cases = {
        {"the supplier's last price", 2, "0000100001", "0000100001", 3050, 1},
        {"the client's last price and discount", 12, "0000200002", "0000100001", 3950, 0.9},
        {"no partner price: the latest purchase price", 2, "0000100003", "0000100002", 4350, 1},
        {"no partner price on a sale: the first wholesale price", 12, "0000200004", "0000200001", 980, 1},
        {"a stock bill: the stock cost", 21, "", "0000300001", cost, 1},
    };
    for (const Case& c : cases) {
        TParams out;
        DmExecuteProc("D_bilgoodsprice;1", {"@biltype", "@Sid", "@Uid", "@GID", "@price"},
                      {Variant(c.type), Variant("00001"), Variant(c.uid), Variant(c.gid), Variant(0)}, &out);
        ASSERT_NE(out.FindParam("@Price"), nullptr) << c.what;
        EXPECT_NEAR(out.FindParam("@Price")->AsFloat(), c.price, 1e-6) << c.what;
        // @DisCount is not among the arguments passed, so out must also hold parameters that the
        // caller did not name.
        EXPECT_NEAR(out.FindParam("@DisCount")->AsFloat(), c.discount, 1e-9) << c.what;
    }
}

TEST_F(BillProceduresTest, DefaultPriceFollowsThePresetOfThePartner)
{
    // Without a last price with the partner, a client gets the wholesale
    // price of the level its record presets (预设售价), and a supplier whose
    // record presets none (不使用预设进价) gets no price.
    Exec("update d_Goods set Price3 = 900, Price4 = 880, Price5 = 860 where Id = '0000200001'");
    struct Case {
        const char* what;
        int type;
        const char* uid;
        const char* gid;
        int preset;
        double price;
    };
    // For a client, presets 0 to 4 select wholesale prices 1 to 5, so preset 2 gives Price3, set
    // to 900 above. For a supplier, 0 means the latest purchase price and 2 means none, which
    // shows as price 0. A last price with the partner wins over either.
    const std::vector<Case> cases = {
        {"一级批发价", 12, "0000200004", "0000200001", 0, 980},
        {"二级批发价", 12, "0000200004", "0000200001", 1, 931},
        {"三级批发价", 12, "0000200004", "0000200001", 2, 900},
        {"四级批发价 on a sales order", 11, "0000200004", "0000200001", 3, 880},
        {"五级批发价 on a sales return", 13, "0000200004", "0000200001", 4, 860},
        {"the client's last price comes first", 12, "0000200004", "0000100001", 2, 4200},
        {"使用最新进价", 2, "0000100003", "0000100002", 0, 4350},
        {"不使用预设进价", 2, "0000100003", "0000100002", 2, 0},
        {"不使用预设进价 on a purchase order", 1, "0000100003", "0000100002", 2, 0},
        {"the supplier's last price comes first", 2, "0000100001", "0000100001", 2, 3050},
    };
    for (const Case& c : cases) {
        // Every row writes its own preset first, so rows sharing a partner do not depend on their
        // order.
        Exec("update d_Utype set PriceKind = " + std::to_string(c.preset) + " where Id = '" + c.uid + "'");
        TParams out;
        DmExecuteProc("D_bilgoodsprice;1", {"@biltype", "@Sid", "@Uid", "@GID", "@price"},
                      {Variant(c.type), Variant("00001"), Variant(c.uid), Variant(c.gid), Variant(0)}, &out);
        ASSERT_NE(out.FindParam("@Price"), nullptr) << c.what;
        EXPECT_NEAR(out.FindParam("@Price")->AsFloat(), c.price, 1e-6) << c.what;
        EXPECT_NEAR(out.FindParam("@DisCount")->AsFloat(), 1, 1e-9) << c.what;
    }
}

TEST_F(BillProceduresTest, ReviewSignatureNeedsTheTypeAndLevel)
{
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 3, '00001')");
    // Only the exact match of type, level and operator answers 0; the next three rows each change
    // one of them. The last row shows that the administrator, who may open every draft, still
    // cannot sign without an entry.
    const std::vector<std::tuple<int, int, const char*, int>> cases = {
        {2, 3, "00001", 0}, {2, 2, "00001", -1}, {12, 3, "00001", -1}, {2, 3, "00002", -1}, {2, 3, "00000", -1},
    };
    for (const auto& [type, level, eid, expected] : cases)
        EXPECT_EQ(DmExecuteProc("d_BilCheckOne;1", {"@Biltype", "@Level", "@Eid"},
                                {Variant(type), Variant(level), Variant(eid)}),
                  expected)
            << type << "/" << level << "/" << eid;
}

TEST_F(BillProceduresTest, StockAlarmAgainstTheLimits)
{
    const double stock =
        Scalar("select coalesce(sum(Num), 0) from d_StockMove where Gid = '0000300001' and Sid = '00001'").toDouble();
    struct Case {
        const char* kind;
        double up, down;
        int expected;
        double war;
    };
    // Reaching a limit already counts: stock equal to the upper limit gives -1, equal to the lower
    // one -2, and one piece of distance gives 0. The last two rows set only the opposite limit,
    // which must not raise an alarm. The stock must not be zero here, or the first and last rows
    // would be the same call with different expected results.
    const std::vector<Case> cases = {
        {"U", stock, 0, -1, stock},       {"U", stock + 1, 0, 0, 0},  {"D", 0, stock, -2, stock},
        {"D", 0, stock - 1, 0, 0},        {"D", stock, 0, 0, 0},      {"U", 0, stock, 0, 0},
    };
    for (const Case& c : cases) {
        // This changes an existing limit row only, so the demo set must have one for these goods
        // in this warehouse. to_string writes six decimals, enough for the equal cases as long as
        // the stock has no finer fraction.
        Exec("update d_StockWarn set UpLimit = " + std::to_string(c.up) + ", DownLimit = " + std::to_string(c.down) +
             " where Gid = '0000300001' and Sid = '00001'");
        TParams out;
        const int rc = DmExecuteProc("d_jxc_StockWarnOne;1", {"@ckind", "@szSid", "@szGid", "@Num", "@War"},
                                     {Variant(c.kind), Variant("00001"), Variant("0000300001"), Variant(0), Variant(0)},
                                     &out);
        EXPECT_EQ(rc, c.expected) << c.kind << " " << c.up << " " << c.down;
        EXPECT_NEAR(out.FindParam("@Num")->AsFloat(), stock, 1e-6);
        // @War returns the limit that was reached, or 0 when there is no alarm, while @Num reports
        // the stock in both cases.
        EXPECT_NEAR(out.FindParam("@War")->AsFloat(), c.war, 1e-6);
    }
}

} // namespace
} // namespace karst::documents
