// The fixture of the fixed-asset suites: the demo account set (books started
// on 1 January, current period March, January and February depreciated),
// the asset procedures called as the windows call them, and the checks of
// the books every scenario ends with: the ledger holds, and the asset
// accounts equal the cards (固定资产 = Σ original values, 累计折旧 = Σ
// accumulated depreciation, 减值准备 = Σ impairment of the cards in the
// books).
#pragma once

#include "PayrollFixture.h"

#include "AssetOpeners.h"
#include "LedgerChecker.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <string>
#include <vector>

namespace assettest {

// Accounts whose balances ExpectBooksHold compares with the card sums. The first carries a debit
// balance; the depreciation and impairment accounts carry credit balances, so Balance gives them
// as negative figures.
inline const char* kFixedAccount = "0000100011";
inline const char* kDeprAccount = "0000100012";
inline const char* kImpairAccount = "0000100013";

// A card as the card window sends it.
struct CardInput {
    // The defaults make a straight-line card of 12000 over 60 months with nothing depreciated and
    // no residual value, which is 200 a month. With the method 工作量法, life and used count units of
    // work instead of months: the rig in the operator tests has 8000 and 2000 hours.
    std::string code, name;
    std::string method = "平均年限法";
    double ori = 12000, addup = 0, rate = 0, preValue = 0, lessFix = 0;
    double life = 60, used = 0;
    long long fixType = 2, way = 5, state = 13;
    std::string did = "00002", bid = "0000400007", eid, date;
    int isList = 1;
};

// What a procedure answered. Run takes a negative rc as a refusal; id and msg keep their defaults
// when the procedure hands back no such parameter.
struct ProcAnswer {
    int rc = 0;
    long long id = 0;
    std::string msg;
};

class AssetTest : public paytest::PayrollTest {
protected:
    // The base client must be prepared first, since the openers, the period and the Iniover flag
    // build on it. BooksOpened is read here once, so a scenario that changes Iniover later does
    // not alter it through this method.
    void PrepareClient() override
    {
        PayrollTest::PrepareClient();
        RegisterAssetOpeners();
        LoadCurrentPeriod();
        std::string started;
        GetSystemData("Iniover", started);
        BooksOpened = Trim(started) == "1";
    }


    // Type 'A' with id -1 adds a new card.
    ProcAnswer SaveCard(const CardInput& c, char type = 'A', long long id = -1)
    {
        // Names and values are paired by position, so a parameter added to one list needs its
        // value at the same place in the other.
        const TProcNames names = {"@szType", "@ID", "@PerSoncode", "@Date", "@Fullname", "@FixType", "@Stand",
                                  "@DID", "@AddDec", "@State", "@OriAmount", "@AddUPAMount", "@Netvalue",
                                  "@Prerate", "@Prevalue", "@DisKind", "@Premonth", "@Evermonth", "@WorkUnite",
                                  "@MonthRate", "@MonthAmount", "@Bid", "@place", "@IsList", "@LessFix", "@EID",
                                  "@Operator", "@Msg"};
        // An undated card gets a fixed day in March 2026, not a day of the current period as in
        // Change or Decrease. A scenario working in another period has to set the date itself.
        const std::string date = c.date.empty() ? "2026-03-05" : c.date;
        // The net value is worked out here, not taken from the input: 12000 with 3000 depreciated
        // and 800 impaired is sent as 8200. The monthly rate and amount go as 0.
        const TProcValues values = {Variant(std::string(1, type)), Variant(id), Variant(c.code), Variant(date),
                                    Variant(c.name), Variant(c.fixType), Variant(""), Variant(c.did), Variant(c.way),
                                    Variant(c.state), Variant(c.ori), Variant(c.addup),
                                    Variant(c.ori - c.addup - c.lessFix), Variant(c.rate), Variant(c.preValue),
                                    Variant(c.method), Variant(c.life), Variant(c.used), Variant(""), Variant(0.0),
                                    Variant(0.0), Variant(c.bid), Variant(""), Variant(c.isList), Variant(c.lessFix),
                                    Variant(c.eid), Variant("00000"), Variant("")};
        return Call("d_GD_AddCaptial;1", names, values);
    }

    ProcAnswer DeleteCard(long long id)
    {
        const TProcNames names = {"@szType", "@ID", "@Operator", "@Msg"};
        return Call("d_GD_AddCaptial;1", names, {Variant("D"), Variant(id), Variant("00000"), Variant("")});
    }

    // Period 0 stands for the current one. The date is derived from the same period, so the two
    // parameters agree whichever period is asked.
    ProcAnswer Dis(char kind, long long id = 0, const std::string& eid = "00000", int period = 0)
    {
        const TProcNames names = {"@ckind", "@Period", "@Id", "@Eid", "@Date", "@Msg"};
        const int p = period ? period : Period();
        return Call("d_GD_CapitalDisDo;1", names,
                    {Variant(std::string(1, kind)), Variant(p), Variant(id), Variant(eid), Variant(PeriodDate(p)),
                     Variant("")});
    }

    // 'A' for each card then 'Z'; the first refusal of an 'A' is returned.
    ProcAnswer Run(const std::vector<long long>& ids, const std::string& eid = "00000")
    {
        // Its rc starts at 0, so a negative value after the loop means that a card was refused.
        ProcAnswer refused;
        for (long long id : ids) {
            const ProcAnswer a = Dis('A', id, eid);
            if (a.rc < 0) {
                refused = a;
                break;
            }
        }
        // 'Z' is sent even after a refusal. With cards 1, 2, 3 and card 2 refused, the calls are
        // A1, A2, Z; card 3 is not tried, and the answer to A2 is returned instead of that to Z.
        const ProcAnswer z = Dis('Z', 0, eid);
        return refused.rc < 0 ? refused : z;
    }

    // Dated `date`, or a day of the current period.
    ProcAnswer Change(char kind, long long cid, const CardInput& c, double lessFix, const std::string* date = nullptr)
    {
        // The impairment comes from the lessFix argument; c.lessFix is ignored, as are the code,
        // name, way, date and the depreciation so far. It is the card's total, not an increment:
        // after an impairment of 800, a following 'B' passes 800 again to keep it.
        const TProcNames names = {"@ckind", "@ID", "@Cid", "@DID", "@EID", "@State", "@OriAmount",
                                  "@Prerate", "@Prevalue", "@DisKind", "@Premonth", "@MonthRate", "@MonthAmount",
                                  "@Bid", "@IsList", "@LessFix", "@Period", "@Date", "@Place", "@Msg"};
        return Call("d_GD_CaptialChangeDo;1", names,
                    {Variant(std::string(1, kind)), Variant(0), Variant(cid), Variant(c.did), Variant(c.eid),
                     Variant(c.state), Variant(c.ori), Variant(c.rate), Variant(c.preValue), Variant(c.method),
                     Variant(c.life), Variant(0.0), Variant(0.0), Variant(c.bid), Variant(c.isList), Variant(lessFix),
                     Variant(Period()), Variant(date ? *date : PeriodDate(Period())), Variant(""), Variant("")});
    }

    // Same procedure as Change with the two ids reversed: here @ID names the change record and
    // @Cid is 0, so passing a card's id would address the wrong thing.
    ProcAnswer DeleteChange(char kind, long long rec)
    {
        const TProcNames names = {"@ckind", "@ID", "@Cid", "@Period", "@Msg"};
        return Call("d_GD_CaptialChangeDo;1", names,
                    {Variant(std::string(1, kind)), Variant(rec), Variant(0), Variant(Period()), Variant("")});
    }

    // The way is an id such as 10, which the operator test expects for 报废. Both clearing
    // parameters go as 0.
    ProcAnswer Decrease(char kind, long long cid, long long way, const std::string& memo = "")
    {
        const TProcNames names = {"@cKind", "@Cid", "@Date", "@ClearIn", "@AddDec", "@ClearOut", "@Memo", "@period",
                                  "@Eid", "@Msg"};
        return Call("D_GD_CaptialDecDo;1", names,
                    {Variant(std::string(1, kind)), Variant(cid), Variant(PeriodDate(Period())), Variant(0),
                     Variant(way), Variant(0), Variant(memo), Variant(Period()), Variant("00000"), Variant("")});
    }

    // Gives back the bare return code, without message or id, as it does not go through Call.
    int Work(long long cid, double num)
    {
        return DmExecuteProc("d_GD_WorkUinteDo;1", {"@Cid", "@Num", "@period", "@Eid"},
                             {Variant(cid), Variant(num), Variant(Period()), Variant("00000")});
    }

    // A day inside period p of the current year (the demo's 2026 until a
    // year close).
    std::string PeriodDate(int p) const
    {
        // The year is read on each call, so dates follow a year close; 2026 is used only when the
        // stored year is not positive. Period 3 of 2026 gives "2026-03-05", and day 5 exists in
        // every month. p must be 1 to 12.
        const long long year = Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toInt64();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04lld-%02d-05", year > 0 ? year : 2026LL, p);
        return buf;
    }

    double Num(const std::string& sql) const
    {
        // A SQL sum over no rows is null; reading it as 0 lets an empty set of cards match an
        // account with no balance.
        const Variant v = Scalar(sql);
        return v.isEmptyOrNull() ? 0.0 : v.toDouble();
    }
    double Balance(const std::string& account) const
    {
        // Debit less credit: accumulated depreciation of 14000 reads as -14000.
        return Num("select DebitYe - LendYe from d_Bursary where Id = '" + account + "'");
    }
    double Card(long long id, const std::string& field) const
    {
        // The field is pasted into the query as it stands and must yield a number, so text columns
        // need Scalar.
        return Num("select " + field + " from d_GD_Captial where Id = " + std::to_string(id));
    }
    long long CardId(const std::string& code) const
    {
        return Scalar("select Id from d_GD_Captial where PersonCode = '" + code + "'").toInt64();
    }

    // The voucher's lines as "account:debit:credit" texts, sorted.
    std::vector<std::string> VoucherLines(long long bilId) const
    {
        // The fixed order lets a test compare the whole voucher whatever order its lines were
        // stored in, and equal lines stay separate. An 800 impairment gives
        // "0000100013:0.00:800.00", then "0000400009:800.00:0.00".
        std::vector<std::string> out;
        const auto rs = Query("select BId, debit, lend from d_cw_Account where BilId = " + std::to_string(bilId) +
                              " order by BId, debit, lend");
        for (const auto& r : rs.rows)
            out.push_back(Trim(r[0].toString()) + ":" + FormatFloat("0.00", r[1].toDouble()) + ":" +
                          FormatFloat("0.00", r[2].toDouble()));
        return out;
    }

    // The ledger holds and the asset accounts equal the cards.
    void ExpectBooksHold(const std::string& where)
    {
        // Findings are added as non-fatal failures, so one run reports them all and still goes on
        // to the three account comparisons.
        for (const auto& f : ledgertest::CheckLedger([this](const std::string& sql) { return Query(sql); }, Period()))
            ADD_FAILURE() << where << ": " << f;
        // A decreased card has kind 1 and leaves the sums, so its voucher must have taken its
        // amounts off the accounts too.
        const std::string inBooks = " from d_GD_Captial where deleted = 0 and kind <> 1";
        // The tolerance is below a cent: it absorbs floating-point noise, while a difference of
        // 0.01 fails.
        EXPECT_NEAR(Balance(kFixedAccount), Num("select round(sum(OriAmount), 2)" + inBooks), 0.001) << where;
        // Negated because the account holds a credit balance while the cards store positive
        // amounts.
        EXPECT_NEAR(-Balance(kDeprAccount), Num("select round(sum(AddupAmount), 2)" + inBooks), 0.001) << where;
        EXPECT_NEAR(-Balance(kImpairAccount), Num("select round(sum(ReduceAmount), 2)" + inBooks), 0.001) << where;
    }

private:
    ProcAnswer Call(const std::string& proc, const TProcNames& names, const TProcValues& values)
    {
        TParams out;
        ProcAnswer a;
        // The output parameters are collected in out, from which the message and id are read
        // below.
        a.rc = DmExecuteProc(proc, names, values, &out);
        if (const TParam* p = out.FindParam("@Msg"))
            a.msg = p->AsString();
        // A null id is read as 0, the same as when the parameter is absent.
        if (const TParam* p = out.FindParam("@ID"))
            a.id = p->Value().isEmptyOrNull() ? 0 : p->Value().toInt64();
        return a;
    }
};

} // namespace assettest
