// The fixture of the cashier suites: the demo account set (March open,
// cash 0000100003 and bank 0000100004 leaves) with helpers that call the
// cashier procedures the way the windows do and read figures straight from
// the file for the models the tests build.
#pragma once

#include "testing/ClientUiFixture.h"

#include "CashierOpeners.h"
#include "PayrollFixture.h"
#include "uOpeners.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "database/TemplateBuilder.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/data/Params.h"

#include <cmath>
#include <string>
#include <vector>

namespace cashtest {

// Save, List and SetCash fall back to this account when the caller names none for the cash book;
// the bank books fall back to kBank.
inline constexpr const char* kCash = "0000100003";
inline constexpr const char* kBank = "0000100004";

// Takes the month and day as "MM-DD" and puts the demo year in front, so the suites keep working
// if the demo set moves to another year.
inline std::string Day(const char* mmdd) { return std::to_string(karst::database::DemoYear) + "-" + mmdd; }

// One journal or statement entry as the dialogs send it.
struct Entry {
    // Debit comes before lend: {'D', Day("02-20"), 0, 200} is a statement credit of 200. The
    // fields other, footType and footNo are not arguments and must be set on the object
    // afterwards.
    Entry(char k, std::string d, double de, double le, std::string b = {}, std::string s = "entry", long long l = 0)
        : kind(k), date(std::move(d)), debit(de), lend(le), bid(std::move(b)), summary(std::move(s)), line(l)
    {
    }
    char kind = 'C';   // C cash, B bank journal, D bank statement
    std::string date;
    double debit = 0, lend = 0;
    std::string bid;
    std::string summary = "entry";
    long long line = 0;   // the picked voucher line (0 none)
    std::string other;
    std::string footType, footNo;
};

// Base has to supply Scalar, Query and Exec. They are reached through this-> because names from a
// dependent base are not found by plain lookup in a template.
template <class Base>
class CashierFixtureT : public Base {
protected:
    // A null or empty result counts as 0, which covers max(Id) over an empty table. The query runs
    // twice when there is a value, so pass only reads here; the same holds for Real.
    long long Count(const std::string& sql) { return this->Scalar(sql).isEmptyOrNull() ? 0 : this->Scalar(sql).toInt64(); }
    double Real(const std::string& sql) { return this->Scalar(sql).isEmptyOrNull() ? 0 : this->Scalar(sql).toDouble(); }
    // A missing name and a null value both come back as an empty string, so a test cannot tell
    // them apart here. Trimming lets callers compare with plain text such as "1" even if the value
    // is padded.
    std::string System(const char* name)
    {
        const Variant v = this->Scalar(std::string("select SValue from d_SystemData where SName = '") + name + "'");
        return v.isEmptyOrNull() ? std::string() : Trim(v.toString());
    }
    // Updates an existing row only; a name that is not in the table is not added. The value goes
    // into the SQL text as it is, so it must not hold a single quote.
    void SetSystem(const char* name, const std::string& value)
    {
        this->Exec(std::string("update d_SystemData set SValue = '") + value + "' where SName = '" + name + "'");
    }

    // Saves an entry (mode A, or E with the entry's id); the procedure's result.
    int Save(const Entry& e, char mode = 'A', long long id = 0)
    {
        const std::string bid = e.bid.empty() ? (e.kind == 'C' ? kCash : kBank) : e.bid;
        // The parameter names and values pair up by position, so a change to one list needs the
        // same change in the other. footType and footNo are not sent for cash.
        if (e.kind == 'C')
            return DmExecuteProc("d_cn_SaveCashDaily;1",
                                 {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                                 {Variant(std::string(1, mode)), Variant(id), Variant(e.date), Variant(e.line), Variant(bid),
                                  Variant(e.other), Variant("00001"), Variant(e.summary), Variant(e.debit), Variant(e.lend)});
        // Every kind other than 'C' lands here, and only 'D' sets @Kind to 1.
        return DmExecuteProc("d_cn_SaveBankDaily;1",
                             {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                              "@Lend", "@FootType", "@FootNo"},
                             {Variant(std::string(1, mode)), Variant(e.kind == 'D' ? 1 : 0), Variant(id), Variant(e.date),
                              Variant(e.line), Variant(bid), Variant(e.other), Variant("00001"), Variant(e.summary),
                              Variant(e.debit), Variant(e.lend), Variant(e.footType), Variant(e.footNo)});
    }
    // Mode "D" with the id does the work and the other values are fillers. The kind only picks the
    // cash or the bank procedure: @Kind goes as 0 for journal and statement alike. The mode letter
    // D is unrelated to the kind letter D.
    int Delete(char kind, long long id)
    {
        if (kind == 'C')
            return DmExecuteProc("d_cn_SaveCashDaily;1",
                                 {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                                 {Variant("D"), Variant(id), Variant(""), Variant(0), Variant(""), Variant(""), Variant(""),
                                  Variant(""), Variant(0), Variant(0)});
        return DmExecuteProc("d_cn_SaveBankDaily;1",
                             {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit",
                              "@Lend", "@FootType", "@FootNo"},
                             {Variant("D"), Variant(0), Variant(id), Variant(""), Variant(0), Variant(""), Variant(""),
                              Variant(""), Variant(""), Variant(0), Variant(0), Variant(""), Variant("")});
    }
    // The highest id over all books and accounts, or 0 when the table is empty. Read it straight
    // after a Save, before another entry is added.
    long long LastEntry() { return Count("select max(Id) from d_cn_BankAccount"); }
    long long Entries() { return Count("select count(*) from d_cn_BankAccount"); }
    // Every entry's id, date, amounts, number and link, for before/after
    // comparisons.
    std::vector<std::string> Snapshot(const std::string& where = "1 = 1")
    {
        // Ordering by Id makes two snapshots comparable element by element. The condition is
        // pasted in after "where", so it must be a complete SQL expression.
        std::vector<std::string> out;
        for (const auto& r : this->Query("select Id, Kind, Date, Debit, Lend, No, Period, BilId from d_cn_BankAccount where " +
                                         where + " order by Id")
                                 .rows) {
            std::string line;
            // The bar keeps neighbouring fields apart: without it, amounts 1 and 23 would read the
            // same as 12 and 3.
            for (const auto& v : r)
                line += v.toString() + "|";
            out.push_back(line);
        }
        return out;
    }

    // The list of a book over a range; `before` gets "@BeforYE".
    void List(char kind, const std::string& start, const std::string& end, TClientDataSet* ds, double* before = nullptr,
              const std::string& bid = {})
    {
        TParams out;
        const std::string account = bid.empty() ? (kind == 'C' ? kCash : kBank) : bid;
        if (kind == 'C')
            DmOpenProc("d_cn_GetCashDaily;1",
                       {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@AmountStart",
                        "@AmountEnd", "@Direction", "@BeforYE"},
                       {Variant("A"), Variant(0), Variant(account), Variant(start), Variant(end), Variant(1), Variant(12),
                        Variant(0.0), Variant(0.0), Variant(0), Variant(0)},
                       ds, &out);
        else
            DmOpenProc("d_cn_GetBankDaily;1",
                       {"@cMode", "@Id", "@Kind", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
                       {Variant("A"), Variant(0), Variant(kind == 'D' ? 1 : 0), Variant(account), Variant(start), Variant(end),
                        Variant(""), Variant(0), Variant(0)},
                       ds, &out);
        // When the procedure hands back no such parameter, *before keeps its old value, so callers
        // should initialise it.
        if (before)
            if (const TParam* p = out.FindParam("@BeforYE"))
                *before = p->AsFloat();
    }

    // The ledger balance of an account at the start of a period, summed
    // here from the opening and the stored voucher lines.
    double LedgerAt(const std::string& bid, int period)
    {
        // The opening comes from the account's own row, while the lines match by prefix and so
        // include accounts below it. Only vouchers with draft = 2 count. The result is debit minus
        // lend, so a credit balance is negative.
        double x = Real("select DebitYe0 - LendYe0 from d_Bursary where Id = '" + bid + "'");
        const auto r = this->Query("select a.debit, a.lend, a.period from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId "
                                   "where b.draft = 2 and a.BId like '" + bid + "%'");
        // Strictly earlier periods only: with an opening of 1000, a debit of 200 in period 1 and a
        // lend of 50 in period 3, LedgerAt(bid, 3) gives 1200.
        for (const auto& row : r.rows)
            if (row[2].toInt64() < period)
                x += row[0].toDouble() - row[1].toDouble();
        // Sums of doubles drift (0.1 + 0.2 is not exactly 0.3), so the balance is rounded to cents
        // before tests compare it.
        return std::round(x * 100) / 100;
    }

    // Type 1 is the journal's opening and type 2 the statement's. Deleting both first lets a test
    // call this again without doubling rows, and the type 0 rows stay. Amounts go into Debit with
    // Lend 0, so a negative opening is a negative debit.
    void SetBankOpenings(double journal, double statement)
    {
        DmExecuteSQL(std::string("Delete  from  d_cn_CashInit where type<>0  and  Bid='") + kBank +
                     "' Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'" + kBank + "'," + FormatFloat("0.00", journal) +
                     ",0) Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(2,'" + kBank + "'," +
                     FormatFloat("0.00", statement) + ",0)");
    }
    int SetStart(int period)
    {
        return DmExecuteProc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"}, {Variant("S"), Variant(period)});
    }
    int SetCash(const std::string& text, const std::string& bid = kCash)
    {
        return DmExecuteProc("d_cn_SetIniCash;1", {"@cMode", "@Bid", "@Debit", "@Lend"},
                             {Variant("S"), Variant(bid), Variant(text), Variant(0)});
    }
    int StartBooks() { return DmExecuteProcNoParams("d_cn_StartCN;1"); }

    // The demo's books started in period 3 with the ledger's openings, a
    // statement item credit 200 and a journal item debit 50 keyed before
    // the start (so the statement opens 150 above the journal).
    void StartInMarch()
    {
        // The steps go from start period to openings, early items and then the start itself. A
        // failed ASSERT only leaves this function, so a caller that must stop as well has to check
        // HasFatalFailure.
        ASSERT_EQ(SetStart(3), 0);
        ASSERT_EQ(SetCash(FormatFloat("0.00", LedgerAt(kCash, 3))), 0);
        const double bank = LedgerAt(kBank, 3);
        // The 150 is 200 less 50. With a journal opening of 1000 the statement opens at 1150;
        // adding the statement's 200 to the journal and the journal's 50 to the statement brings
        // both to 1200.
        SetBankOpenings(bank, bank + 150);
        ASSERT_EQ(Save({'D', Day("02-20"), 0, 200}), 0);
        ASSERT_EQ(Save({'B', Day("02-25"), 50, 0}), 0);
        ASSERT_EQ(StartBooks(), 0);
        ASSERT_EQ(System("CNStart"), "1");
    }

    // The ids travel as one string with a comma after each, so 12 and 15 become "12,15," and an
    // empty vector sends an empty string. The date goes in @DateBegin; @DateEnd and @Bid stay
    // blank in this mode.
    int Pair(const std::vector<long long>& ids, bool automatic, const std::string& date = Day("03-31"))
    {
        std::string list;
        for (long long id : ids)
            list += std::to_string(id) + ",";
        return DmExecuteProc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                             {Variant("C"), Variant(list), Variant(date), Variant(""), Variant(""), Variant(automatic ? 1 : 0)});
    }
    // Works by date range on kBank and sends no ids, so it cannot name a single pair to undo.
    int Unpair(const std::string& from, const std::string& to)
    {
        return DmExecuteProc("d_cn_ToCheckBank;1", {"@cMode", "@Id", "@DateBegin", "@DateEnd", "@Bid", "@IsAutoCheck"},
                             {Variant("D"), Variant(""), Variant(from), Variant(to), Variant(kBank), Variant(0)});
    }
};

class CashierProcTest : public CashierFixtureT<karst::testing::ClientTest<>> {};

class CashierWindowTest : public CashierFixtureT<paytest::PayrollTest> {
protected:
    void PrepareClient() override
    {
        // This override replaces the payroll fixture's own preparation, so that has to be called
        // explicitly before the cashier openers are added for OpenBy.
        paytest::PayrollTest::PrepareClient();
        RegisterCashierOpeners();
    }
    // Opens a cashier window as its menu item does (`kind` the book, for
    // the windows that serve several).
    static bool OpenBy(const char* name, char kind = ' ')
    {
        // Only Kind is filled in and the other arguments keep their defaults. The result of Open
        // is passed back for the test to check.
        TOpenerArgs a;
        a.Kind = kind;
        return TOpenerTable::Instance().Open(name, a);
    }
};

} // namespace cashtest
