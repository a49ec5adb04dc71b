// The rebuild of the account set and the asset register: after a March of
// changes, impairments, a run, a decrease and an addition, the rebuild puts
// every card back as it stood at the opening of the year, and a new start
// depreciates January exactly as the books did the first time.
#include "AssetFixture.h"

#include <map>
#include <set>

namespace {

using assettest::AssetTest;
using assettest::CardInput;
using assettest::ProcAnswer;

class AssetRebuildTest : public AssetTest {
protected:
    // Every column of every card, by card code.
    std::map<std::string, std::map<std::string, std::string>> Cards()
    {
        std::map<std::string, std::map<std::string, std::string>> out;
        const auto rs = Query("select * from d_GD_Captial");
        for (const auto& row : rs.rows) {
            auto& card = out[row[1].toString()];
            for (std::size_t i = 0; i < rs.columns.size(); ++i)
                card[rs.columns[i].name] = row[i].isEmptyOrNull() ? "" : row[i].toString();
        }
        return out;
    }
    static std::string Money(double v) { return FormatFloat("0.00", v); }
    void Rebuild()
    {
        ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                                {Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)}),
                  0);
        for (const char* t : {"d_GD_CapitalDisCount", "d_GD_Work"})
            EXPECT_EQ(Num(std::string("select count(*) from ") + t), 0) << t;
        // The year's changes go with their snapshots; earlier years' stay.
        EXPECT_EQ(Num("select count(*) from d_GD_Change where substr(Date, 1, 10) >="
                      " (select substr(StartDate, 1, 10) from d_MonthProc where period = 1)"),
                  0);
        EXPECT_EQ(Num("select count(*) from d_GD_ChangeSnap where Rec not in (select Rec from d_GD_Change)"), 0);
    }
    // Compares each card with its expected row; amounts compared as money.
    void ExpectCards(const std::map<std::string, std::map<std::string, std::string>>& expected)
    {
        const auto now = Cards();
        std::set<std::string> codes, want;
        for (const auto& [code, card] : now)
            codes.insert(code);
        for (const auto& [code, card] : expected)
            want.insert(code);
        EXPECT_EQ(codes, want);
        for (const auto& [code, card] : expected) {
            if (!now.count(code))
                continue;
            for (const auto& [column, value] : card) {
                const std::string got = now.at(code).at(column);
                if (column == "AddupAmount" || column == "MonthAmount" || column == "OriAmount" ||
                    column == "ReduceAmount" || column == "WorkAddup")
                    EXPECT_EQ(Money(StrToFloat(got)), Money(StrToFloat(value))) << code << " " << column;
                else
                    EXPECT_EQ(got, value) << code << " " << column;
            }
        }
    }
};

TEST_F(AssetRebuildTest, EveryCardGoesBackToItsOpeningAndANewStartRunsJanuaryAgain)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    // The openings worked out by hand: the demo cards carry January and
    // February (1000 and 1111.11 a month) on top of them.
    auto expected = Cards();
    expected["GD001"]["AddupAmount"] = "12000";
    expected["GD001"]["UsedMonths"] = "24";
    expected["GD002"]["AddupAmount"] = "8000";
    expected["GD002"]["UsedMonths"] = "14";
    Exec("insert into d_GD_FixRelate (Cid, FullName, Num, Amount) values (" + std::to_string(gd1) + ", '备胎', 1, 800)");

    // March: a change, an impairment, the run, a decrease and an addition.
    CardInput c;
    c.ori = 66000;
    c.did = "00001";
    c.bid = "0000400006";
    c.life = 84;
    ASSERT_EQ(Change('B', gd1, c, 0).rc, 0);
    CardInput j;
    ASSERT_EQ(Change('J', gd2, j, 500).rc, 0);
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
    CardInput added;
    added.code = "GD900";
    added.name = "叉车";
    const ProcAnswer a = SaveCard(added);
    ASSERT_EQ(a.rc, 0) << a.msg;
    Exec("insert into d_GD_FixRelate (Cid, FullName, Num, Amount) values (" + std::to_string(a.id) + ", '货叉', 1, 300)");
    ExpectBooksHold("March");
    ASSERT_NE(Money(Card(gd1, "OriAmount")), Money(60000));
    ASSERT_EQ(Card(gd2, "kind"), 1);

    Rebuild();
    ExpectCards(expected);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + std::to_string(gd1)), 1);
    EXPECT_EQ(Num("select count(*) from d_GD_FixRelate where Cid = " + std::to_string(a.id)), 0);

    // A new start: January depreciates as the demo's books did, and the
    // asset accounts equal the cards again.
    ASSERT_EQ(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("")}), 0);
    ASSERT_EQ(Period(), 1);
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    EXPECT_EQ(Money(Num("select Amount from d_GD_CapitalDisCount where period = 1 and Cid = " + std::to_string(gd1))),
              Money(1000));
    EXPECT_EQ(Money(Num("select Amount from d_GD_CapitalDisCount where period = 1 and Cid = " + std::to_string(gd2))),
              Money(1111.11));
    EXPECT_EQ(Money(Card(gd1, "AddupAmount")), Money(13000));
    EXPECT_EQ(Money(Card(gd2, "AddupAmount")), Money(9111.11));
    EXPECT_EQ(Card(gd1, "UsedMonths"), 25);
    ExpectBooksHold("January after the rebuild");
}

TEST_F(AssetRebuildTest, WorkIsTakenOffAndRecordsOfEarlierYearsStay)
{
    // An opening card depreciated by work (January: 100 of 1000 units), and
    // a card added last May with a change of last June: both part of this
    // year's opening.
    Exec("insert into d_GD_Captial (PersonCode, FullName, KindId, WayId, StateId, Did, InDate, Life, DepMethod,"
         " OriAmount, AddupAmount, WorkTotal, WorkAddup, BId, kind, DisKind, IsList, Period)"
         " values ('GD050', '数控机床', 2, 5, 13, '00002', '2025-12-01', 1000, 1, 50000, 16312.5, 1000, 300,"
         " '0000400007', 2, '工作量法', 1, 0)");
    const long long work = CardId("GD050");
    Exec("insert into d_GD_CapitalDisCount (Cid, period, Amount, Work, BilId) values (" + std::to_string(work) +
         ", 1, 4812.5, 100, 0)");
    Exec("insert into d_GD_Captial (PersonCode, FullName, KindId, WayId, StateId, Did, InDate, Life, UsedMonths,"
         " OriAmount, AddupAmount, BId, kind, DisKind, IsList, Period, MonthRate, MonthAmount)"
         " values ('GD060', '旧叉车', 2, 5, 13, '00002', '2025-05-10', 60, 10, 12000, 2000, '0000400007', 0,"
         " '平均年限法', 1, 5, 1.6667, 200)");
    const long long old = CardId("GD060");
    Exec("insert into d_GD_Change (Cid, Kind, Date, period) values (" + std::to_string(old) + ", 'B', '2025-06-10', 6)");
    Exec("insert into d_GD_ChangeSnap (Rec, Did, OriAmount, Life, DisKind, MonthAmount) select max(Rec), '00001', 1,"
         " 12, '平均年限法', 7 from d_GD_Change");

    auto expected = Cards();
    expected["GD001"]["AddupAmount"] = "12000";
    expected["GD001"]["UsedMonths"] = "24";
    expected["GD002"]["AddupAmount"] = "8000";
    expected["GD002"]["UsedMonths"] = "14";
    expected["GD050"]["AddupAmount"] = "11500";
    expected["GD050"]["WorkAddup"] = "200";

    // March: the old card is impaired first and then run, so the monthly
    // amount it comes back with is the one before the impairment (200),
    // not the one the run found (194).
    ASSERT_EQ(Work(work, 50), 0);
    CardInput j;
    ASSERT_EQ(Change('J', old, j, 300).rc, 0);
    ASSERT_EQ(Run({work, old}).rc, 0);
    EXPECT_EQ(Money(Num("select OldAmount from d_GD_CapitalDisCount where period = 3 and Cid = " + std::to_string(old))),
              Money(194));
    EXPECT_EQ(Money(Card(work, "AddupAmount")), Money(16312.5 + (50000 - 16312.5) / 700 * 50));
    EXPECT_EQ(Card(work, "WorkAddup"), 350);

    Rebuild();
    ExpectCards(expected);
    // Last June's change stays with its snapshot.
    EXPECT_EQ(Num("select count(*) from d_GD_Change x join d_GD_ChangeSnap n on n.Rec = x.Rec where x.Cid = " +
                  std::to_string(old)),
              1);
}

// A card sold last year stays out of the books when this year is rebuilt:
// its decrease record is last year's, not one of the year thrown away, so
// the asset list, the depreciation table and the decreases list read as
// before the rebuild, and the new start books the cards still held.
TEST_F(AssetRebuildTest, ACardSoldLastYearStaysSoldWhenTheNextYearIsRebuilt)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
    while (Period() <= 12)
        CloseMonth();
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    LoadCurrentPeriod();
    const auto listed = [this](const char* proc, const char* kind, int period) {
        TSClientDataSet ds;
        if (std::string(proc) == "d_GD_QueryTotal;1")
            DmOpenProc(proc, {"@cKind", "@Period", "@Did"}, {Variant(kind), Variant(period), Variant("")}, &ds);
        else
            DmOpenProc(proc, {"@cKind", "@nId"}, {Variant(kind), Variant(0)}, &ds);
        std::set<std::string> codes;
        for (ds.First(); !ds.Eof(); ds.Next())
            codes.insert(Trim(ds.FieldByName("PerSonCode")->AsString()));
        return codes;
    };
    const std::set<std::string> held{"GD001"}, sold{"GD002"};
    ASSERT_EQ(listed("d_GD_QueryTotal;1", "L", 1), held);
    ASSERT_EQ(listed("d_GD_CapitalList;1", "D", 0), sold);

    Rebuild();
    EXPECT_EQ(Card(gd2, "kind"), 1);
    EXPECT_EQ(listed("d_GD_QueryTotal;1", "L", 1), held);
    EXPECT_EQ(listed("d_GD_QueryTotal;1", "D", 1), held);
    EXPECT_EQ(listed("d_GD_CapitalList;1", "D", 0), sold);

    ASSERT_EQ(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("")}), 0);
    ASSERT_EQ(Run({gd1}).rc, 0);
    EXPECT_EQ(listed("d_GD_QueryTotal;1", "L", 1), held);
    ExpectBooksHold("January after rebuilding the year");
}

} // namespace
