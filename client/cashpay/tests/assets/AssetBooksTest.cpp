// The register's bookings on the demo set (March): additions, the run and
// its reversal, changes and impairments and their undoing, decreases and
// their lock, and the reports; after every step the ledger holds and the
// asset accounts equal the cards.
#include "AssetFixture.h"

#include <algorithm>

namespace {

using assettest::AssetTest;
using assettest::CardInput;
using assettest::ProcAnswer;

const char* kBank = "0000100004";
const char* kDisposal = "0000100014";
const char* kNonOperating = "0000400009";

class AssetBooksTest : public AssetTest {
protected:
    long long VoucherCount() const { return Scalar("select count(*) from d_CW_Bilndx where Type = '3'").toInt64(); }
    std::vector<std::string> Balances()
    {
        return ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); });
    }
    std::string CardRow(long long id)
    {
        const auto rs = Query("select OriAmount, AddupAmount, ReduceAmount, UsedMonths, MonthRate, MonthAmount, kind,"
                              " Did, StateId, DisKind, Life, PreValue, RemainRate, BId from d_GD_Captial where Id = " +
                              std::to_string(id));
        std::string out;
        for (const auto& v : rs.rows.at(0))
            out += v.toString() + "|";
        return out;
    }
    static std::string Line(const std::string& account, double debit, double credit)
    {
        return account + ":" + FormatFloat("0.00", debit) + ":" + FormatFloat("0.00", credit);
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    void Audit(long long bil) { Exec("update d_CW_Bilndx set Checke = '00003' where BilId = " + std::to_string(bil)); }
    void Unaudit(long long bil) { Exec("update d_CW_Bilndx set Checke = '' where BilId = " + std::to_string(bil)); }
};

TEST_F(AssetBooksTest, AdditionBooksItsVoucherAndEditOrDeleteReplacesIt)
{
    const auto before = Balances();
    CardInput c;
    c.code = "GD101";
    c.name = "叉车";
    c.ori = 12000;
    c.addup = 2000;
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    // The card's own id comes back.
    ASSERT_EQ(a.id, CardId("GD101"));
    EXPECT_EQ(Card(a.id, "Period"), 3);
    EXPECT_EQ(Card(a.id, "kind"), 0);
    EXPECT_NEAR(Card(a.id, "MonthAmount"), 10000.0 / 60, 0.005);
    const long long bil = static_cast<long long>(Card(a.id, "BilId"));
    ASSERT_GT(bil, 0);
    EXPECT_EQ(Scalar("select Type || '/' || Biltype from d_CW_Bilndx where BilId = " + std::to_string(bil)).toString(), "3/81");
    EXPECT_EQ(VoucherLines(bil), Sorted({Line(assettest::kFixedAccount, 12000, 0), Line(assettest::kDeprAccount, 0, 2000),
                                         Line(kBank, 0, 10000)}));
    ExpectBooksHold("addition");

    // Not yet in the run of its own period.
    EXPECT_EQ(Dis('A', a.id).rc, -1);

    c.ori = 15000;
    const ProcAnswer e = SaveCard(c, 'E', a.id);
    ASSERT_EQ(e.rc, 0) << e.msg;
    EXPECT_EQ(e.id, a.id);
    const long long bil2 = static_cast<long long>(Card(a.id, "BilId"));
    EXPECT_NE(bil2, bil);
    EXPECT_EQ(Num("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(bil)), 0);
    EXPECT_EQ(VoucherLines(bil2), Sorted({Line(assettest::kFixedAccount, 15000, 0), Line(assettest::kDeprAccount, 0, 2000),
                                          Line(kBank, 0, 13000)}));
    ExpectBooksHold("edited addition");

    const ProcAnswer d = DeleteCard(a.id);
    ASSERT_EQ(d.rc, 0) << d.msg;
    EXPECT_EQ(Num("select count(*) from d_GD_Captial where Id = " + std::to_string(a.id)), 0);
    EXPECT_EQ(Balances(), before);
    ExpectBooksHold("deleted addition");
}

TEST_F(AssetBooksTest, OpeningCardBeforeTheBooksStartBooksNothing)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    const long long vouchers = VoucherCount();
    CardInput c;
    c.code = "GD102";
    c.name = "空调";
    c.addup = 3000;
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    EXPECT_EQ(Card(a.id, "kind"), 2);
    EXPECT_EQ(Card(a.id, "Period"), 0);
    EXPECT_EQ(VoucherCount(), vouchers);
}

TEST_F(AssetBooksTest, RunBooksOneVoucherOnceAndReversalPutsEverythingBack)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    const auto before = Balances();
    const std::string card1 = CardRow(gd1), card2 = CardRow(gd2);
    const long long vouchers = VoucherCount();

    // Nothing run yet: the reversal refuses.
    const ProcAnswer none = Dis('D');
    EXPECT_LT(none.rc, 0);
    EXPECT_FALSE(none.msg.empty());

    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    EXPECT_EQ(VoucherCount(), vouchers + 1);
    const long long bil = static_cast<long long>(Num("select max(BilId) from d_GD_CapitalDisCount where period = 3"));
    EXPECT_EQ(VoucherLines(bil), Sorted({Line("0000400006", 1000, 0), Line("0000400007", 1111.11, 0),
                                         Line(assettest::kDeprAccount, 0, 2111.11)}));
    EXPECT_NEAR(Card(gd1, "AddupAmount"), 15000, 1e-9);
    EXPECT_EQ(Card(gd1, "UsedMonths"), 27);
    ExpectBooksHold("run");

    // A second run books nothing new; the card is refused by name.
    const ProcAnswer again = Dis('A', gd1);
    EXPECT_LT(again.rc, 0);
    EXPECT_NE(again.msg.find("厢式货车"), std::string::npos) << again.msg;
    EXPECT_EQ(Dis('Z').rc, 0);
    EXPECT_EQ(VoucherCount(), vouchers + 1);

    ASSERT_EQ(Dis('D').rc, 0);
    EXPECT_EQ(Balances(), before);
    EXPECT_EQ(CardRow(gd1), card1);
    EXPECT_EQ(CardRow(gd2), card2);
    EXPECT_EQ(VoucherCount(), vouchers);
    ExpectBooksHold("reversal");

    // With the run's voucher audited the reversal refuses and keeps all.
    ASSERT_EQ(Run({gd1}).rc, 0);
    const long long bil2 = static_cast<long long>(Num("select max(BilId) from d_GD_CapitalDisCount where period = 3"));
    Audit(bil2);
    const auto audited = Balances();
    const ProcAnswer locked = Dis('D');
    EXPECT_LT(locked.rc, 0);
    EXPECT_FALSE(locked.msg.empty());
    EXPECT_EQ(Balances(), audited);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 1);
    ExpectBooksHold("refused reversal");
}

TEST_F(AssetBooksTest, TwoOperatorsRunningTheSameCardBookItOnce)
{
    const long long gd1 = CardId("GD001");
    const long long vouchers = VoucherCount();
    // Each operator at a workstation of his own, each in his own name.
    auto chief = OpenWorkstation("00003");
    const auto asChief = [&](char kind) {
        const auto active = chief->Activate();
        return Dis(kind, gd1, "00003");
    };
    ASSERT_EQ(Dis('A', gd1, "00000").rc, 0);
    ASSERT_EQ(asChief('A').rc, 0);
    ASSERT_EQ(Dis('Z', gd1, "00000").rc, 0);
    ASSERT_EQ(asChief('Z').rc, 0);
    EXPECT_EQ(VoucherCount(), vouchers + 1);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3 and Cid = " + std::to_string(gd1)), 1);
    EXPECT_NEAR(Card(gd1, "AddupAmount"), 15000, 1e-9);
    ExpectBooksHold("two operators");
}

TEST_F(AssetBooksTest, WorkCardWithoutThePeriodsWorkIsRefusedByName)
{
    CardInput c;
    c.code = "GD103";
    c.name = "挖掘机";
    c.method = "工作量法";
    c.life = 5000;
    c.used = 1000;
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    // Entered in February: it belongs to March's run.
    Exec("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where Id = " + std::to_string(a.id));
    const ProcAnswer r = Dis('A', a.id);
    EXPECT_LT(r.rc, 0);
    EXPECT_NE(r.msg.find("挖掘机"), std::string::npos) << r.msg;
    EXPECT_LT(Work(a.id, -5), 0);
    ASSERT_EQ(Work(a.id, 250), 0);
    ASSERT_EQ(Run({a.id}).rc, 0);
    // (12000 - 0) / (5000 - 1000) * 250
    EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where Cid = " + std::to_string(a.id)), 750, 1e-9);
    EXPECT_NEAR(Card(a.id, "WorkAddup"), 1250, 1e-9);
    // Once run, the period's work is locked.
    EXPECT_LT(Work(a.id, 300), 0);
    ExpectBooksHold("work run");
}

TEST_F(AssetBooksTest, WorkOfTheYearBeforeIsNotTheNewYearsWork)
{
    CardInput c;
    c.code = "GD105";
    c.name = "冲床";
    c.method = "工作量法";
    c.life = 10000;
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    ASSERT_EQ(Work(a.id, 300), 0);
    ASSERT_EQ(Run({a.id}).rc, 0);
    while (Period() <= 12)
        CloseMonth();
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    ASSERT_EQ(Period(), 1);
    while (Period() < 4)
        CloseMonth();

    // April of the new year, before its work is typed: nothing to run on,
    // and the work window and the work report show no work of the period.
    TSClientDataSet work;
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("G"), Variant(4)}, &work);
    ASSERT_EQ(work.RecordCount(), 1);
    EXPECT_EQ(Trim(work.FieldByName("Num")->AsString()), "");
    const ProcAnswer refused = Dis('A', a.id);
    EXPECT_LT(refused.rc, 0);
    EXPECT_NE(refused.msg.find("本期没有录入工作量"), std::string::npos) << refused.msg;
    TSClientDataSet report;
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("W"), Variant(4), Variant("")}, &report);
    for (report.First(); !report.Eof(); report.Next())
        EXPECT_EQ(report.FieldByName("Period")->AsInteger(), 0) << report.FieldByName("Num")->AsString();

    // The new year's own work is what the run takes.
    ASSERT_EQ(Work(a.id, 200), 0);
    const ProcAnswer run = Run({a.id});
    ASSERT_EQ(run.rc, 0) << run.msg;
    // (12000 - 360) / (10000 - 300) * 200
    EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where Cid = " + std::to_string(a.id)), 240, 1e-9);
    EXPECT_NEAR(Card(a.id, "WorkAddup"), 500, 1e-9);
    ExpectBooksHold("new year's work run");
}

// The work report keeps, after a work card is sold, the months of the year
// it worked and was depreciated by; a card still in the books is as before.
TEST_F(AssetBooksTest, WorkReportKeepsTheYearOfACardDecreasedBefore)
{
    const auto workCard = [this](const char* code, const char* name) {
        CardInput c;
        c.code = code;
        c.name = name;
        c.method = "工作量法";
        c.life = 10000;
        const ProcAnswer a = SaveCard(c);
        EXPECT_EQ(a.rc, 0) << a.msg;
        return a.id;
    };
    const long long sold = workCard("GD105", "冲床"), kept = workCard("GD106", "铣床");
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    ASSERT_EQ(Work(sold, 300), 0);
    ASSERT_EQ(Work(kept, 120), 0);
    ASSERT_EQ(Run({sold, kept}).rc, 0);
    ASSERT_EQ(Decrease('A', sold, 9, "出售").rc, 0);
    CloseMonth();
    ASSERT_EQ(Period(), 5);
    ExpectBooksHold("May after a work card was sold in April");

    TSClientDataSet report;
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("W"), Variant(5), Variant("")}, &report);
    std::vector<std::string> rows;
    for (report.First(); !report.Eof(); report.Next())
        if (report.FieldByName("Period")->AsInteger() > 0)
            rows.push_back(Trim(report.FieldByName("PerSonCode")->AsString()) + ":" +
                           std::to_string(report.FieldByName("Period")->AsInteger()) + ":" +
                           FormatFloat("0.##", report.FieldByName("Num")->AsFloat()));
    EXPECT_EQ(rows, (std::vector<std::string>{"GD105:4:300", "GD106:4:120"}));
}

TEST_F(AssetBooksTest, TheDecreasePickerOffersOnlyCardsStillInTheBooks)
{
    // A card decreased is offered no more for a new decrease (which would
    // rewrite its decrease instead); taking the decrease back offers it again.
    const auto offered = [] {
        TSClientDataSet ds;
        DmOpenProc("d_Tc_Captial;1", {"@szStr"}, {Variant("")}, &ds);
        std::vector<std::string> codes;
        for (ds.First(); !ds.Eof(); ds.Next())
            codes.push_back(Trim(ds.FieldByName("PersonCode")->AsString()));
        return codes;
    };
    EXPECT_EQ(offered(), (std::vector<std::string>{"GD001", "GD002"}));
    const long long gd2 = CardId("GD002");
    ASSERT_EQ(Decrease('A', gd2, 9, "出售").rc, 0);
    EXPECT_EQ(offered(), (std::vector<std::string>{"GD001"}));
    ASSERT_EQ(Decrease('D', Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64(), 0).rc, 0);
    EXPECT_EQ(offered(), (std::vector<std::string>{"GD001", "GD002"}));
    ExpectBooksHold("decrease taken back");
}

TEST_F(AssetBooksTest, ChangeAndImpairmentBookTheirDifferencesAndDeletingUndoesThem)
{
    const long long gd1 = CardId("GD001");
    const auto before = Balances();
    const std::string card = CardRow(gd1);
    CardInput c;
    c.ori = 65000;
    c.did = "00004";
    c.bid = "0000400006";
    c.life = 72;
    const ProcAnswer b = Change('B', gd1, c, 0);
    ASSERT_EQ(b.rc, 0) << b.msg;
    EXPECT_EQ(b.id, gd1);
    const long long bRec = Scalar("select max(Rec) from d_GD_Change where Kind = 'B'").toInt64();
    const long long bBil = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(bRec)).toInt64();
    EXPECT_EQ(VoucherLines(bBil), Sorted({Line(assettest::kFixedAccount, 5000, 0), Line(kBank, 0, 5000)}));
    // The monthly amount follows the new value: (65000 - 14000) / (72 - 26).
    EXPECT_NEAR(Card(gd1, "MonthAmount"), 51000.0 / 46, 0.005);
    ExpectBooksHold("change");

    const ProcAnswer j = Change('J', gd1, c, 800);
    ASSERT_EQ(j.rc, 0) << j.msg;
    const long long jRec = Scalar("select max(Rec) from d_GD_Change where Kind = 'J'").toInt64();
    const long long jBil = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(jRec)).toInt64();
    EXPECT_EQ(VoucherLines(jBil), Sorted({Line(kNonOperating, 800, 0), Line(assettest::kImpairAccount, 0, 800)}));
    ExpectBooksHold("impairment");
    // Lowered to 300: the expense is taken back in red on its own side, so
    // the profit statement's expense is the net of the month.
    const ProcAnswer lower = Change('J', gd1, c, 300);
    ASSERT_EQ(lower.rc, 0) << lower.msg;
    const long long lowerRec = Scalar("select max(Rec) from d_GD_Change where Kind = 'J'").toInt64();
    const long long lowerBil = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(lowerRec)).toInt64();
    EXPECT_EQ(VoucherLines(lowerBil), Sorted({Line(kNonOperating, -500, 0), Line(assettest::kImpairAccount, 500, 0)}));
    ASSERT_EQ(DeleteChange('J', lowerRec).rc, 0);

    // The history shows what each record set.
    TSClientDataSet ds;
    DmOpenProc("d_GD_ChangeHiosty;1", {"@cKind", "@CId"}, {Variant("B"), Variant(gd1)}, &ds);
    ds.First();
    ASSERT_FALSE(ds.Eof());
    EXPECT_NEAR(ds.FieldByName("OriAmount")->AsFloat(), 65000, 1e-9);
    EXPECT_EQ(Trim(ds.FieldByName("BilId")->AsString()), std::to_string(bBil));

    // Only the latest record may go.
    const ProcAnswer early = DeleteChange('B', bRec);
    EXPECT_EQ(early.rc, -1);
    EXPECT_FALSE(early.msg.empty());
    ASSERT_EQ(DeleteChange('J', jRec).rc, 0);
    ASSERT_EQ(DeleteChange('B', bRec).rc, 0);
    EXPECT_EQ(Balances(), before);
    EXPECT_EQ(CardRow(gd1), card);
    ExpectBooksHold("changes undone");

    // A card depreciated in the period cannot change.
    ASSERT_EQ(Run({gd1}).rc, 0);
    const auto run = Balances();
    const ProcAnswer refused = Change('B', gd1, c, 0);
    EXPECT_EQ(refused.rc, -1);
    EXPECT_NE(refused.msg.find("本期已计提折旧"), std::string::npos) << refused.msg;
    EXPECT_EQ(Balances(), run);
    EXPECT_EQ(Num("select count(*) from d_GD_Change"), 0);
}

TEST_F(AssetBooksTest, DeletingTheLatestOfTwoChangesOfAWorkCardKeepsTheFirstChangesWork)
{
    CardInput c;
    c.code = "GD105";
    c.name = "装载机";
    c.method = "工作量法";
    c.life = 5000;
    c.used = 1000;
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    // Two changes of the expected work: 5000, then 6000, then 8000.
    c.life = 6000;
    ASSERT_EQ(Change('B', a.id, c, 0).rc, 0);
    const std::string first = CardRow(a.id) + std::to_string(Card(a.id, "WorkTotal"));
    c.life = 8000;
    ASSERT_EQ(Change('B', a.id, c, 0).rc, 0);
    EXPECT_NEAR(Card(a.id, "WorkTotal"), 8000, 1e-9);
    const long long latest = Scalar("select max(Rec) from d_GD_Change").toInt64();
    ASSERT_EQ(DeleteChange('B', latest).rc, 0);
    EXPECT_NEAR(Card(a.id, "WorkTotal"), 6000, 1e-9);
    EXPECT_EQ(CardRow(a.id) + std::to_string(Card(a.id, "WorkTotal")), first);
    ExpectBooksHold("second change deleted");
}

TEST_F(AssetBooksTest, DecreaseBooksFourLinesAndIsLockedOnceAudited)
{
    const long long gd2 = CardId("GD002");
    CardInput c;
    ASSERT_EQ(Change('J', gd2, c, 500).rc, 0);
    const auto impaired = Balances();
    const std::string card = CardRow(gd2);

    const ProcAnswer d = Decrease('A', gd2, 10, "报废");
    ASSERT_EQ(d.rc, 0) << d.msg;
    const long long rec = Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64();
    const long long bil = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(rec)).toInt64();
    // 40000 original, 10222.22 accumulated, 500 impairment.
    EXPECT_EQ(VoucherLines(bil), Sorted({Line(assettest::kDeprAccount, 10222.22, 0), Line(assettest::kImpairAccount, 500, 0),
                                         Line(kDisposal, 29277.78, 0), Line(assettest::kFixedAccount, 0, 40000)}));
    EXPECT_EQ(Card(gd2, "kind"), 1);
    EXPECT_EQ(Decrease('C', gd2, 0).rc, 0);
    ExpectBooksHold("decrease");

    // Decreased in the period: still run, and the decrease follows. The
    // impairment lowers the month: (40000 - 10222.22 - 500 - 888.92) / 26.
    ASSERT_EQ(Run({gd2}).rc, 0);
    const long long bil2 = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(rec)).toInt64();
    EXPECT_NEAR(Num("select debit from d_cw_Account where BId = '" + std::string(assettest::kDeprAccount) +
                    "' and BilId = " + std::to_string(bil2)),
                10222.22 + 1091.88, 1e-6);
    ExpectBooksHold("decreased card run");
    ASSERT_EQ(Dis('D').rc, 0);
    ExpectBooksHold("decreased card reversed");

    const long long bil3 = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(rec)).toInt64();
    Audit(bil3);
    const auto audited = Balances();
    EXPECT_EQ(Decrease('C', gd2, 0).rc, -1);
    const ProcAnswer edit = Decrease('A', gd2, 9);
    EXPECT_EQ(edit.rc, -1);
    EXPECT_FALSE(edit.msg.empty());
    const ProcAnswer del = Decrease('D', rec, 0);
    EXPECT_EQ(del.rc, -1);
    EXPECT_EQ(Balances(), audited);
    EXPECT_EQ(Card(gd2, "kind"), 1);

    Unaudit(bil3);
    ASSERT_EQ(Decrease('D', rec, 0).rc, 0);
    EXPECT_EQ(Balances(), impaired);
    EXPECT_EQ(CardRow(gd2), card);
    ExpectBooksHold("decrease deleted");
}

TEST_F(AssetBooksTest, RecordsOfAnEarlierYearAreToldApartByTheirDates)
{
    // An addition of last year's March: its period number is this one's,
    // yet it is an old card: in this March's run, not editable.
    CardInput c;
    c.code = "GD104";
    c.name = "旧叉车";
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    Exec("update d_GD_Captial set InDate = '2025-03-10' where Id = " + std::to_string(a.id));
    EXPECT_EQ(DmExecuteProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("C"), Variant(a.id)}), -1);
    ASSERT_EQ(Run({a.id}).rc, 0);
    EXPECT_NEAR(Card(a.id, "AddupAmount"), 200, 1e-9);
    ASSERT_EQ(Dis('D').rc, 0);

    // Change and decrease records dated last March stay.
    const long long gd2 = CardId("GD002");
    const auto balances = [this] { return ledgertest::BalanceSnapshot([this](const std::string& sql) { return Query(sql); }); };
    ASSERT_EQ(Change('J', gd2, c, 100).rc, 0);
    const long long imp = Scalar("select Rec from d_GD_Change where Kind = 'J'").toInt64();
    Exec("update d_GD_Change set Date = '2025-03-10' where Rec = " + std::to_string(imp));
    auto before = balances();
    EXPECT_EQ(DeleteChange('J', imp).rc, -1);
    EXPECT_EQ(balances(), before);

    ASSERT_EQ(Decrease('A', gd2, 10).rc, 0);
    const long long dec = Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64();
    Exec("update d_GD_Change set Date = '2025-03-10' where Rec = " + std::to_string(dec));
    before = balances();
    EXPECT_EQ(Decrease('D', dec, 0).rc, -1);
    EXPECT_EQ(Decrease('A', gd2, 11).rc, -1);
    EXPECT_EQ(Dis('A', gd2).rc, -1);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(Card(gd2, "kind"), 1);
}

TEST_F(AssetBooksTest, ReportsEqualTheModel)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    struct Expect {
        int period;
        const char* did;
        const char* code;
        double opening, year, month, net;
    } cases[] = {
        {3, "", "GD001", 12000, 3000, 1000, 45000},
        {3, "", "GD002", 8000, 3333.33, 1111.11, 28666.67},
        {2, "", "GD001", 12000, 2000, 1000, 46000},
        {1, "", "GD002", 8000, 1111.11, 1111.11, 30888.89},
        {3, "00004", "GD001", 12000, 3000, 1000, 45000},
    };
    for (const Expect& e : cases) {
        TSClientDataSet ds;
        DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(e.period), Variant(e.did)}, &ds);
        bool found = false;
        int rows = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ++rows;
            if (Trim(ds.FieldByName("PerSoncode")->AsString()) != e.code)
                continue;
            found = true;
            EXPECT_NEAR(ds.FieldByName("IiniAmount")->AsFloat(), e.opening, 0.001) << e.code << " " << e.period;
            EXPECT_NEAR(ds.FieldByName("AddUpAmount")->AsFloat(), e.year, 0.001) << e.code << " " << e.period;
            EXPECT_NEAR(ds.FieldByName("Amount")->AsFloat(), e.month, 0.001) << e.code << " " << e.period;
            EXPECT_NEAR(ds.FieldByName("Netvalue")->AsFloat(), e.net, 0.001) << e.code << " " << e.period;
            EXPECT_NEAR(ds.FieldByName("Total")->AsFloat(), e.opening + e.year, 0.001) << e.code;
        }
        EXPECT_TRUE(found) << e.code;
        EXPECT_EQ(rows, std::string(e.did).empty() ? 2 : 1);
    }
    // The depreciation table: per asset its opening and each period run.
    TSClientDataSet d;
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("D"), Variant(3), Variant("")}, &d);
    std::vector<std::string> rows;
    for (d.First(); !d.Eof(); d.Next())
        rows.push_back(Trim(d.FieldByName("PerSonCode")->AsString()) + ":" + Trim(d.FieldByName("Period")->AsString()) + ":" +
                       FormatFloat("0.00", d.FieldByName("Amount")->AsFloat()) + ":" +
                       FormatFloat("0.00", d.FieldByName("AddUpAmount")->AsFloat()));
    EXPECT_EQ(rows, (std::vector<std::string>{"GD001:1:1000.00:12000.00", "GD001:2:1000.00:12000.00",
                                              "GD001:3:1000.00:12000.00", "GD002:1:1111.11:8000.00",
                                              "GD002:2:1111.11:8000.00", "GD002:3:1111.11:8000.00"}));
}

// The register's vouchers stand for what the cards hold: the voucher window
// may neither delete, change nor red-reverse one (the register takes them
// back itself: the reversal of the run, the delete of a card, a change or a
// decrease), so the asset accounts never part from the cards.
TEST_F(AssetBooksTest, RegisterVouchersAreNotDeletedChangedOrReversedFromTheLedger)
{
    const long long gd1 = CardId("GD001");
    ASSERT_EQ(Run({gd1}).rc, 0);
    const long long run = static_cast<long long>(Num("select max(BilId) from d_GD_CapitalDisCount where period = 3"));
    CardInput c;
    c.code = "GD103";
    c.name = "投影仪";
    const ProcAnswer a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    const long long added = static_cast<long long>(Card(a.id, "BilId"));
    ASSERT_GT(added, 0);
    const auto booked = Balances();
    const long long vouchers = VoucherCount();

    // Each attempt is refused and leaves the voucher and the books as they
    // were, so the next one meets the same voucher.
    const auto kept = [&](long long bil, const std::string& what) {
        EXPECT_EQ(Num("select count(*) from d_CW_Bilndx where draft = 2 and RedOld <> 'T' and BilId = " +
                      std::to_string(bil)),
                  1)
            << what;
        EXPECT_EQ(VoucherCount(), vouchers) << what;
        EXPECT_EQ(Balances(), booked) << what;
    };
    for (const long long bil : {run, added}) {
        const std::string which = " of voucher " + std::to_string(bil);
        // A voucher staged to take its place (the same amounts on other
        // accounts), as the voucher window saves a change.
        Exec("insert into d_CW_Bilndx (Biltype, Type, SourceBilId, Date, summary, counttype, No, period, InPutId, draft,"
             " sheet) values (81, '1', 0, '" + PeriodDate(3) + "', '改', 1, 0, 3, '00000', 3, 1)");
        const long long staged = Scalar("select max(BilId) from d_CW_Bilndx").toInt64();
        Exec("insert into d_cw_BakDly (BilId, Bid, Biltype, DATE, period, debit, lend, memo, Amount) values (" +
             std::to_string(staged) + ", '0000400006', 81, '" + PeriodDate(3) + "', 3, 10, 0, '改', 10), (" +
             std::to_string(staged) + ", '" + kBank + "', 81, '" + PeriodDate(3) + "', 3, 0, 10, '改', 10)");
        TParams changed;
        EXPECT_LT(DmExecuteProc("D_CW_ModifyAccount;1", {"@nBilID", "@nNewBilID", "@ErrorMessage"},
                                {Variant(bil), Variant(staged), Variant("")}, &changed),
                  0)
            << "change" << which;
        EXPECT_FALSE(changed.FindParam("@ErrorMessage")->AsString().empty()) << "change" << which;
        Exec("delete from d_cw_BakDly where BilId = " + std::to_string(staged));
        Exec("delete from d_CW_Bilndx where BilId = " + std::to_string(staged));
        kept(bil, "change" + which);

        TParams red;
        EXPECT_LT(DmExecuteProc("D_CW_CreateAccountAginRed;1", {"@nBilID", "@NewDate", "@InPutID", "@ErrorMessage"},
                                {Variant(bil), Variant(PeriodDate(3)), Variant("00000"), Variant("")}, &red),
                  0)
            << "red reversal" << which;
        EXPECT_FALSE(red.FindParam("@ErrorMessage")->AsString().empty()) << "red reversal" << which;
        kept(bil, "red reversal" + which);

        TParams out;
        EXPECT_LT(DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {Variant(bil), Variant("")}, &out), 0)
            << "delete" << which;
        EXPECT_FALSE(out.FindParam("@Msg")->AsString().empty()) << "delete" << which;
        kept(bil, "delete" + which);
    }
    EXPECT_EQ(VoucherCount(), vouchers);
    EXPECT_EQ(Balances(), booked);
    ExpectBooksHold("register vouchers kept");

    // The register itself still takes them back.
    ASSERT_EQ(Dis('D').rc, 0);
    ASSERT_EQ(DeleteCard(a.id).rc, 0);
    ExpectBooksHold("register undid its vouchers");
}

// A card decreased in the period is run with the others and its decrease
// voucher booked again with the month in it; once that voucher is audited
// the reversal of the run would have to book it once more, so it refuses
// and keeps the audited voucher as it stands.
TEST_F(AssetBooksTest, ReversalKeepsAnAuditedDecreaseOfThePeriod)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    const long long rec = Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64();
    const long long bil = Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(rec)).toInt64();
    ASSERT_GT(bil, 0);
    Audit(bil);
    const auto audited = Balances();
    const std::string card1 = CardRow(gd1), card2 = CardRow(gd2);

    const ProcAnswer d = Dis('D');
    EXPECT_LT(d.rc, 0);
    EXPECT_FALSE(d.msg.empty());
    EXPECT_EQ(Scalar("select BilId from d_GD_Change where Rec = " + std::to_string(rec)).toInt64(), bil);
    EXPECT_EQ(Scalar("select Checke from d_CW_Bilndx where BilId = " + std::to_string(bil)).toString(), "00003");
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);
    EXPECT_EQ(CardRow(gd1), card1);
    EXPECT_EQ(CardRow(gd2), card2);
    EXPECT_EQ(Balances(), audited);
    ExpectBooksHold("reversal refused");

    Unaudit(bil);
    ASSERT_EQ(Dis('D').rc, 0);
    ExpectBooksHold("reversal after the audit was taken back");
}

// A voucher the register books again keeps its number: an edited
// addition's, and a decrease's of the month that the run and its reversal
// book again. With the numbers kept in the order of the dates (switch 102)
// such a voucher, dated before the vouchers entered after it, is booked
// again where it stood, and the edit, the run and the reversal go through.
TEST_F(AssetBooksTest, VouchersBookedAgainKeepTheirNumbers)
{
    Exec("update d_SystemCon set Stats = 1 where ConId = 102");
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    const auto call = [this](const char* proc, const TProcNames& names, const TProcValues& values) {
        TParams out;
        const int rc = DmExecuteProc(proc, names, values, &out);
        const TParam* m = out.FindParam("@Msg");
        return std::make_pair(rc, m ? m->AsString() : std::string());
    };
    const auto numberOf = [this](long long bil) {
        return Scalar("select No from d_CW_Bilndx where BilId = " + std::to_string(bil)).toInt64();
    };

    // An addition of the 26th, another of the 28th; the first one edited.
    CardInput c;
    c.code = "GD106";
    c.name = "打印机";
    c.date = "2026-03-26";
    const ProcAnswer first = SaveCard(c);
    ASSERT_EQ(first.rc, 0) << first.msg;
    const long long firstNo = numberOf(static_cast<long long>(Card(first.id, "BilId")));
    CardInput later = c;
    later.code = "GD107";
    later.name = "扫描仪";
    later.date = "2026-03-28";
    ASSERT_EQ(SaveCard(later).rc, 0);
    c.ori = 13000;
    const ProcAnswer edited = SaveCard(c, 'E', first.id);
    ASSERT_EQ(edited.rc, 0) << edited.msg;
    EXPECT_EQ(numberOf(static_cast<long long>(Card(first.id, "BilId"))), firstNo);
    ExpectBooksHold("edited addition");

    // A decrease of the 28th.
    const auto decrease = [&](long long way, const char* memo) {
        return call("D_GD_CaptialDecDo;1",
                    {"@cKind", "@Cid", "@Date", "@ClearIn", "@AddDec", "@ClearOut", "@Memo", "@period", "@Eid", "@Msg"},
                    {Variant("A"), Variant(gd2), Variant("2026-03-28"), Variant(0), Variant(way), Variant(0),
                     Variant(memo), Variant(3), Variant("00000"), Variant("")});
    };
    const auto decreased = decrease(10, "报废");
    ASSERT_EQ(decreased.first, 0) << decreased.second;
    const std::string numberOfDecrease =
        "select b.No from d_GD_Change x join d_CW_Bilndx b on b.BilId = x.BilId where x.Kind = 'D' and x.Cid = " +
        std::to_string(gd2);
    const long long no = Scalar(numberOfDecrease).toInt64();
    ASSERT_GT(no, 0);

    // The run and its reversal on the 30th.
    const auto dis = [&](const char* kind, long long id) {
        return call("d_GD_CapitalDisDo;1", {"@ckind", "@Period", "@Id", "@Eid", "@Date", "@Msg"},
                    {Variant(kind), Variant(3), Variant(id), Variant("00000"), Variant("2026-03-30"), Variant("")});
    };
    for (const long long id : {gd1, gd2}) {
        const auto a = dis("A", id);
        ASSERT_EQ(a.first, 0) << a.second;
    }
    const auto run = dis("Z", 0);
    ASSERT_EQ(run.first, 0) << run.second;
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 2);
    EXPECT_EQ(Scalar(numberOfDecrease).toInt64(), no);
    ExpectBooksHold("run after a decrease of the month");

    const auto reversed = dis("D", 0);
    ASSERT_EQ(reversed.first, 0) << reversed.second;
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 0);
    EXPECT_EQ(Scalar(numberOfDecrease).toInt64(), no);
    ExpectBooksHold("reversal after a decrease of the month");

    // The decrease edited (another way): its voucher keeps its number too.
    const auto redone = decrease(9, "出售");
    ASSERT_EQ(redone.first, 0) << redone.second;
    EXPECT_EQ(Scalar(numberOfDecrease).toInt64(), no);
    ExpectBooksHold("edited decrease");
}

// A month closed again after a later month was run: the cards keep the
// later month's depreciation, so the reopened month may neither change,
// impair nor decrease a card depreciated after it, nor run or reverse its
// own depreciation; once the later month is the current one again it goes
// on as before.
TEST_F(AssetBooksTest, AReopenedMonthLeavesCardsDepreciatedAfterItAlone)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Run({gd1}).rc, 0);
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    TParams out;
    ASSERT_EQ(DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(1), Variant("")}, &out), 0);
    ASSERT_EQ(Period(), 3);
    LoadCurrentPeriod();
    // March's own run taken back to the books' last step (not posted,
    // not audited), as a reversal would need it.
    Exec("update d_CW_Bilndx set Checke = '', Accounter = '' where BilId in"
         " (select BilId from d_GD_CapitalDisCount where period = 3)");
    const auto books = Balances();
    const std::string card1 = CardRow(gd1), card2 = CardRow(gd2);

    // GD002, not run in March, was run in April.
    CardInput c;
    c.ori = 45000;
    c.method = "年数总和法";
    c.life = 60;
    c.rate = 2.2223;
    c.preValue = 888.92;
    const ProcAnswer refused[] = {Change('B', gd2, c, 0), Change('J', gd2, c, 500), Decrease('A', gd2, 10, "报废"),
                                  Dis('A', gd2), Dis('D')};
    for (const ProcAnswer& r : refused) {
        EXPECT_LT(r.rc, 0);
        EXPECT_NE(r.msg.find("以后的会计期间已计提折旧"), std::string::npos) << r.msg;
    }
    EXPECT_EQ(Dis('Z').rc, 0);
    EXPECT_EQ(Balances(), books);
    EXPECT_EQ(CardRow(gd1), card1);
    EXPECT_EQ(CardRow(gd2), card2);
    EXPECT_EQ(Num("select count(*) from d_GD_Change"), 0);
    EXPECT_EQ(Num("select count(*) from d_GD_CapitalDisCount where period = 3"), 1);

    CloseMonth();
    ASSERT_EQ(Period(), 4);
    LoadCurrentPeriod();
    ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
    ExpectBooksHold("decreased in the month after");
}

// A card moved to another department (its life and residual value changed
// with it) in March: the asset list of February shows it as it stood then,
// under the department it was in, and that department's list holds it.
TEST_F(AssetBooksTest, AssetListOfAnEarlierPeriodShowsTheCardWhereItStoodThen)
{
    const long long gd1 = CardId("GD001");
    const std::string sales = Scalar("select FullName from d_Department where Id = '00004'").toString();
    const std::string finance = Scalar("select FullName from d_Department where Id = '00002'").toString();
    ASSERT_EQ(Scalar("select Did from d_GD_Captial where Id = " + std::to_string(gd1)).toString(), "00004");
    CardInput c;
    c.did = "00002";
    c.ori = 60000;
    c.life = 84;
    c.rate = 1;
    c.preValue = 600;
    c.bid = "0000400006";
    const ProcAnswer moved = Change('B', gd1, c, 0);
    ASSERT_EQ(moved.rc, 0) << moved.msg;

    struct Expect {
        int period;
        const char* did;
        bool listed;
        std::string department;
        double life, residual;
    } cases[] = {
        {2, "", true, sales, 72, 0},         {2, "00004", true, sales, 72, 0},       {2, "00002", false, "", 0, 0},
        {3, "", true, finance, 84, 600},     {3, "00002", true, finance, 84, 600},   {3, "00004", false, "", 0, 0},
    };
    for (const Expect& e : cases) {
        const std::string where = "period " + std::to_string(e.period) + " department '" + e.did + "'";
        TSClientDataSet ds;
        DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(e.period), Variant(e.did)}, &ds);
        bool found = false;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (Trim(ds.FieldByName("PerSoncode")->AsString()) != "GD001")
                continue;
            found = true;
            EXPECT_EQ(Trim(ds.FieldByName("dFullName")->AsString()), e.department) << where;
            EXPECT_NEAR(ds.FieldByName("PreMonth")->AsFloat(), e.life, 1e-9) << where;
            EXPECT_NEAR(ds.FieldByName("preValue")->AsFloat(), e.residual, 1e-9) << where;
        }
        EXPECT_EQ(found, e.listed) << where;
    }
}

// A change is the period's by its date as well: the lists place it by its
// date. One dated outside the current period (the working date of a login
// outside the period) is refused, even where it books no voucher whose date
// the ledger would check; dated in the period it is taken, and the list of
// March shows the card where it went, February's where it stood.
TEST_F(AssetBooksTest, ChangeDatedOutsideThePeriodIsRefused)
{
    const long long gd1 = CardId("GD001");
    const std::string sales = Scalar("select FullName from d_Department where Id = '00004'").toString();
    const std::string finance = Scalar("select FullName from d_Department where Id = '00002'").toString();
    ASSERT_EQ(Scalar("select Did from d_GD_Captial where Id = " + std::to_string(gd1)).toString(), "00004");
    const std::string card = CardRow(gd1);
    const auto before = Balances();
    // Only the department moves: no voucher.
    CardInput c;
    c.did = "00002";
    c.ori = Card(gd1, "OriAmount");
    c.rate = Card(gd1, "RemainRate");
    c.preValue = Card(gd1, "PreValue");
    c.life = Card(gd1, "Life");
    c.bid = Scalar("select BId from d_GD_Captial where Id = " + std::to_string(gd1)).toString();
    c.state = Scalar("select StateId from d_GD_Captial where Id = " + std::to_string(gd1)).toInt64();
    for (const std::string date : {"2026-04-02", "2026-02-27", "2025-03-10", ""}) {
        for (char kind : {'B', 'J'}) {
            const ProcAnswer refused = Change(kind, gd1, c, kind == 'J' ? 500 : 0, &date);
            EXPECT_EQ(refused.rc, -1) << kind << " dated '" << date << "'";
            EXPECT_NE(refused.msg.find("只能在当前会计期间"), std::string::npos) << refused.msg;
        }
        EXPECT_EQ(Num("select count(*) from d_GD_Change where Cid = " + std::to_string(gd1)), 0) << date;
        EXPECT_EQ(CardRow(gd1), card) << date;
        EXPECT_EQ(Balances(), before) << date;
    }

    const std::string march = "2026-03-31";
    const ProcAnswer moved = Change('B', gd1, c, 0, &march);
    ASSERT_EQ(moved.rc, 0) << moved.msg;
    EXPECT_EQ(Balances(), before);
    for (const auto& [period, department] : {std::pair{2, sales}, {3, finance}}) {
        TSClientDataSet ds;
        DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(period), Variant("")}, &ds);
        bool found = false;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("PerSoncode")->AsString()) == "GD001") {
                found = true;
                EXPECT_EQ(Trim(ds.FieldByName("dFullName")->AsString()), department) << "period " << period;
            }
        EXPECT_TRUE(found) << "period " << period;
    }
    ExpectBooksHold("a change dated in the period");
}

} // namespace

// With the voucher types of receipts, payments and transfers in use, each
// voucher of the register takes the type its lines call for: a card bought
// through the bank is a payment, the depreciation, an impairment and a
// decrease to the disposal account move no money and are transfers, never
// receipts.
TEST_F(AssetBooksTest, RegisterVouchersTakeTheTypeTheirLinesCallFor)
{
    struct Group {
        const char* group;
        long long payment, transfer;
    } groups[] = {{"2", 3, 4}, {"3", 8, 9}, {"1", 1, 1}};
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    int n = 0;
    for (const Group& g : groups) {
        SCOPED_TRACE(g.group);
        Exec(std::string("update d_SystemData set SValue = '") + g.group + "' where SName = 'counttype'");
        const auto typeOf = [this](long long bil) {
            return Scalar("select counttype from d_CW_Bilndx where BilId = " + std::to_string(bil)).toInt64();
        };
        CardInput c;
        c.code = "GD-T" + std::to_string(++n);
        c.name = "打印机" + std::to_string(n);
        const ProcAnswer a = SaveCard(c);
        ASSERT_EQ(a.rc, 0) << a.msg;
        const long long added = static_cast<long long>(Card(a.id, "BilId"));
        EXPECT_EQ(VoucherLines(added), Sorted({Line(assettest::kFixedAccount, 12000, 0), Line(kBank, 0, 12000)}));
        EXPECT_EQ(typeOf(added), g.payment);

        ASSERT_EQ(Run({gd1, gd2}).rc, 0);
        EXPECT_EQ(typeOf(Scalar("select BilId from d_GD_CapitalDisCount where period = 3 and Cid = " + std::to_string(gd1))
                             .toInt64()),
                  g.transfer);

        ASSERT_EQ(Change('J', a.id, c, 100).rc, 0);
        EXPECT_EQ(typeOf(Scalar("select BilId from d_GD_Change where Kind = 'J' and Cid = " + std::to_string(a.id))
                             .toInt64()),
                  g.transfer);

        ASSERT_EQ(Decrease('A', gd2, 10, "报废").rc, 0);
        EXPECT_EQ(typeOf(Scalar("select BilId from d_GD_Change where Kind = 'D' and Cid = " + std::to_string(gd2))
                             .toInt64()),
                  g.transfer);
        ExpectBooksHold(std::string("voucher types of group ") + g.group);

        // Back to the month as it was, but for the card bought.
        ASSERT_EQ(Decrease('D', Scalar("select Rec from d_GD_Change where Kind = 'D'").toInt64(), 0).rc, 0);
        ASSERT_EQ(Dis('D').rc, 0);
    }
}

// A card sold in March keeps, in April's depreciation table, the months of
// the year it was depreciated: the table's year adds up to the year's runs,
// which the depreciation vouchers booked; the asset list of April no longer
// shows it.
TEST_F(AssetBooksTest, DepreciationTableKeepsTheYearOfACardDecreasedBefore)
{
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    ASSERT_EQ(Decrease('A', gd2, 9, "出售").rc, 0);
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    LoadCurrentPeriod();
    ASSERT_EQ(Run({gd1}).rc, 0);
    ExpectBooksHold("April run after a sale in March");

    TSClientDataSet d;
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("D"), Variant(4), Variant("")}, &d);
    std::vector<std::string> rows;
    double year = 0;
    for (d.First(); !d.Eof(); d.Next()) {
        rows.push_back(Trim(d.FieldByName("PerSonCode")->AsString()) + ":" + Trim(d.FieldByName("Period")->AsString()) + ":" +
                       FormatFloat("0.00", d.FieldByName("Amount")->AsFloat()));
        year += d.FieldByName("Amount")->AsFloat();
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"GD001:1:1000.00", "GD001:2:1000.00", "GD001:3:1000.00", "GD001:4:1000.00",
                                              "GD002:1:1111.11", "GD002:2:1111.11", "GD002:3:1111.11"}));
    EXPECT_NEAR(year, Num("select sum(Amount) from d_GD_CapitalDisCount where period <= 4"), 0.001);
    EXPECT_NEAR(year, Num("select sum(a.lend) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                          " where a.BId = '" + std::string(assettest::kDeprAccount) + "' and h.summary = '计提折旧'"),
                0.001);

    // The asset list of April holds the cards in the books then.
    TSClientDataSet l;
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(4), Variant("")}, &l);
    std::vector<std::string> listed;
    for (l.First(); !l.Eof(); l.Next())
        listed.push_back(Trim(l.FieldByName("PerSoncode")->AsString()));
    EXPECT_EQ(listed, std::vector<std::string>{"GD001"});
}
