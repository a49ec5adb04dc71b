// Several workstations acting on the same bill or voucher at the same
// moment, each on a server object of its own on one account set, each on
// its own thread: their saves take turns in the account set's write queue,
// and whatever order the turns come in, a draft is posted once, a bill is
// reversed, sold from or settled once, a voucher number is taken once, and
// stock, partner balances and movements agree with each other afterwards.
// A window that still shows what another workstation has changed since
// (a draft posted or deleted, a bill reversed) does not write from it.
#include "PostingSaveFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace postingtest;

namespace {

class SameBillRace : public PostingSave {
protected:
    void SetUp() override
    {
        PostingSave::SetUp();
        // Bill numbers need not be unique (switch 48 off): what keeps a bill
        // from being posted twice must not be its number.
        db().exec("update d_SystemCon set Stats = 0 where ConId = 48");
    }

    // Another workstation on the same account set.
    std::unique_ptr<TKarstServer> workstation(int n)
    {
        auto ws = std::make_unique<TKarstServer>(context);
        ws->ConnectDB("PC-" + std::to_string(n), "10.0.0." + std::to_string(10 + n));
        ws->ChangeDB("books");
        return ws;
    }

    // Makes `n` workstations and lets each make its call (given the
    // workstation and its number) on a thread of its own, all let go at
    // once; returns their answers by workstation.
    std::vector<int> fromEach(int n, const std::function<int(TKarstServer&, int)>& call)
    {
        std::vector<std::unique_ptr<TKarstServer>> stations;
        for (int i = 0; i < n; ++i)
            stations.push_back(workstation(i));
        std::vector<int> answers(static_cast<std::size_t>(n), 0);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                try {
                    answers[static_cast<std::size_t>(i)] = call(*stations[static_cast<std::size_t>(i)], i);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "workstation " << i << " failed: " << e.what();
                    answers[static_cast<std::size_t>(i)] = -99999;
                }
            });
        while (ready.load() < n)
            std::this_thread::yield();
        go = true;
        for (auto& t : threads)
            t.join();
        return answers;
    }

    // One answer is 0 (the call went through), every other the refusal.
    static void expectOnce(const std::vector<int>& answers, int refusal)
    {
        EXPECT_EQ(zeros(answers), 1);
        for (int a : answers)
            EXPECT_TRUE(a == 0 || a == refusal) << a;
    }

    static int zeros(const std::vector<int>& answers)
    {
        int n = 0;
        for (int a : answers)
            n += a == 0 ? 1 : 0;
        return n;
    }

    // A purchase of 10 G1 at 10 from S1, saved as a stored draft; its id.
    long long purchaseDraft()
    {
        Variant out;
        EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "D",
                                  0, out),
                  1);
        return count("select max(BilId) from d_Bilndx where Draft = 3");
    }

    // A purchase of 10 G1 at 10 from S1, posted; its id.
    long long postPurchase()
    {
        Variant out;
        EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S",
                                  0, out),
                  0);
        return OutParam(out, "@nBilID").toInt64();
    }

    // A payment of 100 in cash to S1, posted by `ws`; its id.
    long long postPayment(TKarstServer& ws, const std::string& number)
    {
        Variant out;
        EXPECT_EQ(ws.SaveBil(title(4, d("01-06"), number, "S1", 100), line("#Bilid#", 4, d("01-06"), "", 1, 100, "", "0000100003"),
                             "S", 0, out),
                  0);
        return OutParam(out, "@nBilID").toInt64();
    }

    // The red reversal of bill `bil` dated `mmdd`, as the bill window asks it.
    int reverse(TKarstServer& ws, long long bil, const char* mmdd)
    {
        Variant o;
        return ws.ExecuteProc("D_CreateRedBil;1",
                              ProcParams({{"@date", Variant(d(mmdd))}, {"@nBilID", Variant(bil)}, {"@OperatorID", Variant("00000")},
                                      {"@Msg", Variant("")}}),
                              o);
    }

    // Payment `payment` settling `amount` of purchase `purchase`, as the
    // payment window records it after posting (payable side: the amount
    // sent negated, type 1).
    int settle(TKarstServer& ws, long long payment, long long purchase, double amount)
    {
        Variant g;
        return ws.ExecuteProc("d_SaveGathering;1",
                              ProcParams({{"@szUID", Variant("S1")}, {"@nBilid", Variant(payment)},
                                      {"@nGatheringBilId", Variant(purchase)}, {"@dAmount", Variant(-amount)},
                                      {"@nType", Variant(1)}, {"@nMode", Variant(0)}, {"@Memo", Variant("")}}),
                              g);
    }

    int postDraft(TKarstServer& ws, long long draft)
    {
        Variant out;
        return ws.SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S",
                          static_cast<int>(draft), out);
    }
};

} // namespace

TEST_F(SameBillRace, TheSameDraftPostedFromSeveralWorkstationsAtOnceIsPostedOnce)
{
    const long long draft = purchaseDraft();
    const std::vector<int> answers = fromEach(4, [&](TKarstServer& ws, int) { return postDraft(ws, draft); });
    expectOnce(answers, -201);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Draft = 2"), 1);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Draft = 3"), 0);
    EXPECT_EQ(count("select count(*) from d_BilDetail"), 1);
    EXPECT_EQ(count("select count(*) from d_StockMove"), 1);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 10, 1e-9);
    EXPECT_NEAR(real("select Amount from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 100, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(SameBillRace, ADraftPostedOrDeletedElsewhereIsNotPostedFromAWindowStillShowingIt)
{
    // Both workstations have the draft open; one acts on it first, then the
    // other posts what its window still shows.
    struct Case {
        const char* name;
        std::function<int(TKarstServer&, long long)> first;
        int postedBefore;   // bills the first action posted
    };
    const std::vector<Case> cases = {
        {"posted elsewhere", [this](TKarstServer& ws, long long draft) { return postDraft(ws, draft); }, 1},
        {"deleted elsewhere",
         [](TKarstServer& ws, long long draft) {
             Variant out;
             return ws.ExecuteProc("d_Jxc_DelDraft;1", ProcParams({{"@BilID", Variant(draft)}}), out);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long draft = purchaseDraft();
        const long long postedBefore = count("select count(*) from d_Bilndx where Draft = 2");
        auto other = workstation(1);
        ASSERT_EQ(c.first(*other, draft), 0);
        const std::string before = Fingerprint(db());
        Variant out;
        EXPECT_EQ(server->SaveBil(title(2, d("01-05"), "JH-1", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S",
                                  static_cast<int>(draft), out),
                  -201);
        EXPECT_FALSE(OutParam(out, "@szMsg").toString().empty());
        EXPECT_EQ(Fingerprint(db()), before);
        EXPECT_EQ(count("select count(*) from d_Bilndx where Draft = 2"), postedBefore + c.postedBefore);
        EXPECT_EQ(Invariants(db()), "");
    }
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 10, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
}

TEST_F(SameBillRace, ABillReversedFromSeveralWorkstationsAtOnceIsReversedOnce)
{
    const long long bil = postPurchase();
    const std::vector<int> answers = fromEach(4, [&](TKarstServer& ws, int) { return reverse(ws, bil, "01-07"); });
    expectOnce(answers, -4);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Red = 'T'"), 1);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 0, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 0, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(SameBillRace, TheLastStockSoldFromSeveralWorkstationsAtOnceIsSoldOnce)
{
    postPurchase();
    const std::vector<int> answers = fromEach(4, [&](TKarstServer& ws, int i) {
        Variant o;
        return ws.SaveBil(title(12, d("01-06"), "XS-" + std::to_string(i), "C1", 120),
                          line("#Bilid#", 12, d("01-06"), "G1", 8, 15), "S", 0, o);
    });
    EXPECT_EQ(zeros(answers), 1);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Draft = 2 and BilType = 12"), 1);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 2, 1e-9);
    EXPECT_NEAR(real("select YSamount from d_Utype where Id = 'C1'"), 120, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

namespace {

// A voucher of `amount` from cash to stock as the voucher window renders
// it, numbered `no` (0: the next number).
std::string voucherTitle(const std::string& date, int no, double amount)
{
    return " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary, counttype, No, period, Red, RedOld,"
           "  InPutId, draft, sheet, Amount, RedBilId)VALUES(0,'0',0,'" + date + "','race'," + "1," + std::to_string(no) +
           ",1,'F','F','00000',3,0," + FloatToStr(amount) + ",0)";
}

std::string voucherLines(const std::string& date, double amount)
{
    auto line = [&](const char* bid, double debit, double lend) {
        return " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did, Biltype, DATE, period, readonly, debit, lend, memo, Amount,"
               " DebitNum, LendNum, Kindtype)VALUES(#Bilid#,'" + std::string(bid) + "','','','',0,'" + date + "',1,'0'," +
               FloatToStr(debit) + "," + FloatToStr(lend) + ",'race'," + FloatToStr(amount) + ",0,0,0)";
    };
    return line("0000100001", amount, 0) + line("0000100003", 0, amount);
}

} // namespace

TEST_F(SameBillRace, VouchersSavedFromSeveralWindowsAtOnceNeverShareANumber)
{
    // Each window proposes the same number: one voucher takes it.
    const std::vector<int> same = fromEach(4, [&](TKarstServer& ws, int) {
        Variant o;
        return ws.SaveCount(voucherTitle(d("01-10"), 5, 100), voucherLines(d("01-10"), 100), 0, o);
    });
    expectOnce(same, -1040);
    // Each window leaves the number to the books: each voucher its own.
    const std::vector<int> next = fromEach(4, [&](TKarstServer& ws, int) {
        Variant o;
        return ws.SaveCount(voucherTitle(d("01-10"), 0, 50), voucherLines(d("01-10"), 50), 0, o);
    });
    EXPECT_EQ(zeros(next), 4);
    EXPECT_EQ(count("select count(*) from d_CW_Bilndx where draft = 2"), 5);
    EXPECT_EQ(count("select count(distinct No) from d_CW_Bilndx where draft = 2 and period = 1 and counttype = 1"), 5);
    EXPECT_EQ(count("select count(*) from d_cw_BakDly"), 0);
    EXPECT_NEAR(real("select sum(debit) - sum(lend) from d_cw_Account"), 0, 1e-9);
    EXPECT_NEAR(real("select sum(debit) from d_cw_Account"), 300, 1e-9);
}

TEST_F(SameBillRace, AVoucherChangedFromTwoWindowsAtOnceIsReplacedOnce)
{
    Variant o;
    ASSERT_EQ(server->SaveCount(voucherTitle(d("01-10"), 0, 100), voucherLines(d("01-10"), 100), 0, o), 0);
    const long long voucher = count("select max(BilId) from d_CW_Bilndx where draft = 2");
    const long long no = count("select No from d_CW_Bilndx where BilId = " + std::to_string(voucher));
    const std::vector<int> answers = fromEach(2, [&](TKarstServer& ws, int i) {
        Variant out;
        return ws.SaveCount(voucherTitle(d("01-10"), static_cast<int>(no), 100 + 10 * i),
                            voucherLines(d("01-10"), 100 + 10 * i), static_cast<int>(voucher), out);
    });
    EXPECT_EQ(zeros(answers), 1);
    EXPECT_EQ(count("select count(*) from d_CW_Bilndx"), 1);
    EXPECT_EQ(count("select count(*) from d_cw_Account"), 2);
    EXPECT_EQ(count("select count(*) from d_cw_BakDly"), 0);
    EXPECT_NEAR(real("select sum(debit) - sum(lend) from d_cw_Account"), 0, 1e-9);
}

TEST_F(SameBillRace, ABillSettledFromTwoPaymentWindowsAtOnceIsSettledOnce)
{
    const long long purchase = postPurchase();
    // Both payment windows list the purchase open for 100 and settle all of
    // it: each posts its payment, then records the settlement.
    std::vector<int> settled(2, -1);
    fromEach(2, [&](TKarstServer& ws, int i) {
        const long long payment = postPayment(ws, "FK-" + std::to_string(i));
        settled[static_cast<std::size_t>(i)] = settle(ws, payment, purchase, 100);
        return 0;
    });
    // Both payments stand (the partner is paid 100 in advance); the purchase
    // is settled by one of them only, and the other's settlement is refused.
    EXPECT_EQ(count("select count(*) from d_Bilndx where BilType = 4 and Draft = 2"), 2);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), -100, 1e-9);
    EXPECT_EQ(zeros(settled), 1);
    EXPECT_NEAR(real("select sum(Amount) from d_Gathering where GatherBilId = " + std::to_string(purchase)), 100, 1e-9);
    EXPECT_EQ(count("select IsFinished from d_view_VchBalance where BilId = " + std::to_string(purchase)), 1);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(SameBillRace, ABillReversedWhileAPaymentWindowListsItIsNotSettled)
{
    const long long purchase = postPurchase();
    // The payment window lists the purchase open; another workstation
    // reverses it; then the payment is posted and settles what the window
    // still lists.
    auto other = workstation(1);
    ASSERT_EQ(reverse(*other, purchase, "01-06"), 0);
    const long long payment = postPayment(*server, "FK-1");
    EXPECT_NE(settle(*server, payment, purchase, 100), 0);
    EXPECT_EQ(count("select count(*) from d_Gathering"), 0);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), -100, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(SameBillRace, ADraftEditedOnOneWorkstationWhileAnotherPostsItIsPostedOnceAndNotLeftBehind)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const long long draft = purchaseDraft();
        const std::string id = std::to_string(draft);
        const long long postedBefore = count("select count(*) from d_Bilndx where Draft = 2");
        // Workstation 0 saves the draft with 20 G1; workstation 1 posts it as
        // its window shows it (10 G1).
        const std::vector<int> answers = fromEach(2, [&](TKarstServer& ws, int i) {
            Variant o;
            if (i == 1)
                return postDraft(ws, draft);
            const std::string update = "UPDATE  d_Bilndx  Set  Period= 1, Date='" + d("01-05") +
                                       "',Number='JH-1',Uid='S1',Sid='W1',amount=200 Where BilId=" + id;
            return ws.SaveBil(update, "Delete FROM  d_BakDly  where BilId=" + id + line(id, 2, d("01-05"), "G1", 20, 10), "D",
                              static_cast<int>(draft), o);
        });
        EXPECT_EQ(answers[1], 0);
        // Saved before the post (then posted over), or refused after it:
        // either way the draft is gone and the post stands alone.
        EXPECT_TRUE(answers[0] == 1 || answers[0] == -201) << answers[0];
        EXPECT_EQ(count("select count(*) from d_Bilndx where BilId = " + id), 0);
        EXPECT_EQ(count("select count(*) from d_BakDly"), 0);
        EXPECT_EQ(count("select count(*) from d_Bilndx where Draft = 2"), postedBefore + 1);
        EXPECT_EQ(Invariants(db()), "");
    }
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 50, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 500, 1e-9);
}

TEST_F(SameBillRace, APaymentReversedBeforeItsWindowRecordsItsSettlementsSettlesNothing)
{
    const long long purchase = postPurchase();
    const long long payment = postPayment(*server, "FK-1");
    // Another workstation reverses the payment before its window has
    // recorded what it settles.
    auto other = workstation(1);
    ASSERT_EQ(reverse(*other, payment, "01-06"), 0);
    EXPECT_NE(settle(*server, payment, purchase, 100), 0);
    EXPECT_EQ(count("select count(*) from d_Gathering"), 0);
    EXPECT_NEAR(real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(purchase)), 100, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

TEST_F(SameBillRace, BillsPostedFromSeveralWorkstationsAtOnceUnderOneNumberPostOnceWhenNumbersAreUnique)
{
    db().exec("update d_SystemCon set Stats = 1 where ConId = 48");
    const std::vector<int> answers = fromEach(4, [&](TKarstServer& ws, int) {
        Variant o;
        return ws.SaveBil(title(2, d("01-05"), "JH-9", "S1", 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10), "S", 0, o);
    });
    expectOnce(answers, -1);
    EXPECT_EQ(count("select count(*) from d_Bilndx where Number = 'JH-9'"), 1);
    EXPECT_NEAR(real("select Num from d_stockGoods where Gid = 'G1' and SId = 'W1'"), 10, 1e-9);
    EXPECT_NEAR(real("select YFamount from d_Utype where Id = 'S1'"), 100, 1e-9);
    EXPECT_EQ(Invariants(db()), "");
}

namespace {

// A base record a bill window holds: how it is added, listed and deleted,
// and the bill the window posts with it.
struct HeldRecord {
    const char* what;
    const char* add;        // the record dialog's procedure
    const char* letter;     // the base list's kind
    const char* table;
    const char* parent;
    const char* code;       // code of the record; its child's code adds "01"
    std::function<std::pair<std::string, std::string>(const std::string&)> bill;   // header and lines
    int refusal;
};

} // namespace

class HeldRecordRace : public SameBillRace {
protected:
    std::vector<HeldRecord> heldRecords()
    {
        return {
            {"goods on a line", "d_BAS_insertG;1", "G", "d_Goods", "00000", "NG",
             [this](const std::string& id) {
                 return std::make_pair(title(2, d("01-05"), "JH-G", "S1", 100), line("#Bilid#", 2, d("01-05"), id, 10, 10));
             },
             -132},
            {"the partner of the bill", "d_BAS_InsertU;1", "U", "d_Utype", "00000", "NU",
             [this](const std::string& id) {
                 return std::make_pair(title(2, d("01-05"), "JH-U", id, 100), line("#Bilid#", 2, d("01-05"), "G1", 10, 10));
             },
             -133},
            {"the warehouse of a line", "D_BAS_insertS;1", "S", "d_Stock", "00000", "NS",
             [this](const std::string& id) {
                 return std::make_pair(title(2, d("01-05"), "JH-S", "S1", 100),
                                       lineText("#Bilid#", 2, d("01-05"), "G1", "10", "10", "100", "", "0000100001", id));
             },
             -135},
            {"the bank account of a receipt", "d_BAS_InsertB;1", "B", "d_Bursary", "0000100004", "1002",
             [this](const std::string& id) {
                 return std::make_pair(title(14, d("01-07"), "SK-B", "C1", 50), line("#Bilid#", 14, d("01-07"), "", 1, 50, "", id));
             },
             -138},
        };
    }

    // Adds a record under `parent` at workstation `ws`; its id.
    std::string add(TKarstServer& ws, const HeldRecord& r, const std::string& parent, const std::string& name,
                    const std::string& code)
    {
        Variant out;
        EXPECT_EQ(ws.ExecuteProc(r.add, ProcParams({{"@kind", Variant("A")}, {"@ID", Variant("")}, {"@Parid", Variant(parent)},
                                                    {"@FullName", Variant(name)}, {"@PersonCode", Variant(code)},
                                                    {"@Msg", Variant("")}}),
                                 out),
                  0);
        return db().scalar(std::string("select Id from ") + r.table + " where FullName = ?", {Variant(name)}).toString();
    }

    // The bill the window posts with the record it holds is refused and
    // writes nothing; the books agree with each other.
    void expectRefused(const HeldRecord& r, const std::string& held)
    {
        const std::string before = Fingerprint(db());
        const auto [header, lines] = r.bill(held);
        Variant out;
        EXPECT_EQ(server->SaveBil(header, lines, "S", 0, out), r.refusal);
        EXPECT_EQ(Fingerprint(db()), before);
        EXPECT_EQ(Invariants(db()), "");
    }
};

TEST_F(HeldRecordRace, ARecordDeletedElsewhereWhileABillWindowHoldsItIsNotTakenByTheNextRecordAdded)
{
    // The bill window holds a record's id; another workstation deletes the
    // record (nothing uses it yet) and adds another in the same class. The
    // bill posted then is refused for the record gone: the record added
    // has an id of its own, and takes no stock, balance or money from it.
    auto other = workstation(1);
    for (const HeldRecord& r : heldRecords()) {
        SCOPED_TRACE(r.what);
        const std::string held = add(*other, r, r.parent, std::string(r.code) + " first", std::string(r.code) + "01");
        ASSERT_FALSE(held.empty());
        Variant out;
        ASSERT_EQ(other->ExecuteProc("d_BaseDelete", ProcParams({{"@cMode", Variant(r.letter)}, {"@szID", Variant(held)},
                                                                {"@Msg", Variant("")}}),
                                     out),
                  0);
        const std::string added = add(*other, r, r.parent, std::string(r.code) + " second", std::string(r.code) + "02");
        EXPECT_NE(added, held);
        expectRefused(r, held);
    }
    EXPECT_NEAR(real("select coalesce(sum(Num), 0) from d_stockGoods"), 0, 1e-9);
    EXPECT_NEAR(real("select coalesce(sum(YSamount), 0) + coalesce(sum(YFamount), 0) from d_Utype"), 0, 1e-9);
}

TEST_F(HeldRecordRace, ARecordThatBecameAClassElsewhereWhileABillWindowHoldsItIsRefused)
{
    // Another workstation adds a record under the one the window holds (it
    // is used nowhere yet), which makes it a class: bills and vouchers use
    // leaves only, and the class's books are the sums of its records.
    auto other = workstation(1);
    for (const HeldRecord& r : heldRecords()) {
        SCOPED_TRACE(r.what);
        const std::string held = add(*other, r, r.parent, std::string(r.code) + " parent", std::string(r.code) + "05");
        ASSERT_FALSE(held.empty());
        const std::string child = add(*other, r, held, std::string(r.code) + " child", std::string(r.code) + "0501");
        ASSERT_EQ(db().scalar(std::string("select ParId from ") + r.table + " where Id = ?", {Variant(child)}).toString(), held);
        expectRefused(r, held);
    }
    EXPECT_NEAR(real("select coalesce(sum(Num), 0) from d_stockGoods"), 0, 1e-9);
    EXPECT_NEAR(real("select coalesce(sum(YSamount), 0) + coalesce(sum(YFamount), 0) from d_Utype"), 0, 1e-9);
}

TEST_F(SameBillRace, BillNumbersDrawnFromSeveralWorkstationsAtOnceAreEachDrawnOnce)
{
    // Work 2 hands out the next number (with "Brule2" 1 each number handed
    // out counts); work 3 moves the counter on after a post (with "Brule2"
    // 0, where a number counts once its bill is saved). Each kind of
    // counter (per bill type, per month, per day) counts every call of
    // every workstation once.
    auto draw = [](TKarstServer& ws, int work, std::string* number) {
        Variant out;
        const int rc = ws.ExecuteProc("d_GetBilNumber;1", ProcParams({{"@nWork", Variant(work)}, {"@nBiltype", Variant(12)},
                                                                    {"@szDate", Variant("2026-03-05")}, {"@szNumberin", Variant("")},
                                                                    {"@szNumber", Variant("")}}),
                                      out);
        if (number)
            *number = OutParam(out, "@szNumber").toString();
        return rc;
    };
    db().exec("update d_SystemData set SValue = '1' where SName = 'Brule2'");
    constexpr int stations = 4, calls = 10;
    for (const char* rule : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("Brule3 ") + rule);
        db().exec("update d_SystemData set SValue = ? where SName = 'Brule3'", {Variant(rule)});
        std::vector<std::vector<std::string>> numbers(stations);
        fromEach(stations, [&](TKarstServer& ws, int i) {
            for (int k = 0; k < calls; ++k) {
                std::string n;
                EXPECT_EQ(draw(ws, 2, &n), 0);
                numbers[static_cast<std::size_t>(i)].push_back(n);
            }
            return 0;
        });
        std::set<std::string> distinct;
        for (const auto& list : numbers)
            distinct.insert(list.begin(), list.end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(stations * calls));
        // Posts count their numbers where numbers count once saved.
        db().exec("update d_SystemData set SValue = '0' where SName = 'Brule2'");
        fromEach(stations, [&](TKarstServer& ws, int) {
            for (int k = 0; k < calls; ++k)
                EXPECT_EQ(draw(ws, 3, nullptr), 0);
            return 0;
        });
        // Read without counting: the counter stands past every number drawn
        // and every post counted.
        std::string last;
        draw(*server, 2, &last);
        db().exec("update d_SystemData set SValue = '1' where SName = 'Brule2'");
        EXPECT_EQ(last, std::to_string(2 * stations * calls));
    }
}
