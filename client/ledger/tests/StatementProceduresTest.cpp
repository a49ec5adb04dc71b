// The statements on the demo books through the client's calls: the default
// balance sheet and profit statement worked out by the formula engine over
// the accounts the window loads, each account term checked against a model
// summed from the voucher lines and the openings; the cash-flow allocation
// and its sums; the formula sets saved, restored and archived; the items and
// the opening data with their refusals.
#include "LedgerFixture.h"
#include "StatementSums.h"

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "UiTesting.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uReportSum.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>
#include <memory>

namespace ledgertest {
namespace {

class Statements : public LedgerFixture {
protected:
    Statements() { karst::uitest::TestApplication(); }
    std::vector<std::vector<std::string>> Lines(char kind, int mid = 0) { return StatementLines(kind, mid); }
    std::unique_ptr<TStringKarstGrid> Compute(char kind, TClientDataSet& balances, int period, int months)
    {
        return ComputeStatement(kind, balances, period, months);
    }
    static double Cell(TStringKarstGrid& g, char col, int line) { return StatementCell(g, col, line); }

    // Closing balance of an account (and its sub-accounts) at the end of a
    // period, on its side, from the openings and the stored voucher lines.
    double ModelClosing(const std::string& id, const std::string& dc, int period)
    {
        const double open = Real("select coalesce(sum(DebitYe0 - LendYe0), 0) from d_Bursary where Id = '" + id + "'");
        const double moved = Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx b on"
                                  " b.BilId = a.BilId where b.draft = 2 and a.BId like '" + id + "%' and a.period <= " +
                                  std::to_string(period));
        return dc == "D" ? open + moved : -(open + moved);
    }
    double ModelMoved(const std::string& idLike, const char* column, int fromPeriod, int toPeriod)
    {
        return Real(std::string("select coalesce(sum(a.") + column + "), 0) from d_cw_Account a join d_CW_Bilndx b on"
                    " b.BilId = a.BilId where b.draft = 2 and a.BId like '" + idLike + "' and a.period between " +
                    std::to_string(fromPeriod) + " and " + std::to_string(toPeriod));
    }
    // Movement of the money accounts (货币资金 of the balance sheet: cash,
    // bank and other monetary funds) by the stored vouchers of a period.
    double CashChange(int period)
    {
        return ModelMoved("0000100003%", "debit - a.lend", period, period) +
               ModelMoved("0000100004%", "debit - a.lend", period, period) +
               ModelMoved("0000100021%", "debit - a.lend", period, period);
    }
    int Flux(long long bil, const std::string& typeId, double in, double out)
    {
        return Proc("d_cn_CashDataFlux;1", {"@szBilId", "@szDate", "@InAmount", "@OutAmount", "@szTypeId", "@szMode"},
                    {Variant(std::to_string(bil)), Variant(""), Variant(in), Variant(out), Variant(typeId), Variant("R")});
    }
    int Item(const std::string& mode, const std::string& id, const std::string& code, const std::string& name,
             const std::string& dir = "+")
    {
        return Proc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
                    {Variant(mode), Variant(id), Variant(code), Variant(name), Variant(dir)});
    }
    // Allocates what is left of every voucher of the period: inflow to item
    // 3, outflow to item 7 (both read by the default formulas).
    void AllocateAll(int period)
    {
        TClientDataSet cred;
        DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"},
                   {Variant(std::to_string(period)), Variant(std::to_string(period)), Variant("0")}, &cred);
        std::map<long long, double> left;
        for (cred.First(); !cred.Eof(); cred.Next()) {
            const long long bil = cred.FieldByName("BilID")->AsInteger();
            EXPECT_EQ(cred.FieldByName("IsOver")->AsString(), "1");
            left[bil] = cred.FieldByName("subtract")->AsFloat() -
                        Real("select coalesce(sum(InAmount - OutAmount), 0) from D_cn_MoneyData where BilId = " +
                             std::to_string(bil));
        }
        for (const auto& [bil, r] : left) {
            const std::string b = std::to_string(bil);
            const double in3 = Real("select coalesce(sum(InAmount), 0) from D_cn_MoneyData where TypeID = 3 and BilId = " + b);
            const double out7 = Real("select coalesce(sum(OutAmount), 0) from D_cn_MoneyData where TypeID = 7 and BilId = " + b);
            if (r > 0)
                EXPECT_EQ(Flux(bil, "3", in3 + r, 0), 0);
            else
                EXPECT_EQ(Flux(bil, "7", 0, out7 - r), 0);
        }
    }
    int CashSum(int period)
    {
        return Proc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                    {Variant(""), Variant(""), Variant(period)});
    }
    // What item `id` took in less what it paid out in March, summed afresh.
    double MarchNet(int id)
    {
        EXPECT_EQ(CashSum(3), 0);
        return Real("select InAmount3 - OutAmount3 from d_CN_MoneyType where ID = " + std::to_string(id));
    }
    // The balance sheet of a period balances, and every account's closing
    // term the formulas can name equals the model's sum.
    void ExpectBalanceSheetHolds(int period)
    {
        TClientDataSet accounts;
        ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
        auto bs = Compute('B', accounts, period, period);
        EXPECT_GT(Cell(*bs, 'D', 19), 0.0);
        EXPECT_NEAR(Cell(*bs, 'D', 19), Cell(*bs, 'H', 19), Cent);
        EXPECT_NEAR(Cell(*bs, 'C', 19), Cell(*bs, 'G', 19), Cent);
        TReportSum sum;
        sum.Balances = &accounts;
        sum.StatementKind = 'B';
        sum.ReportPeriod = period;
        int checked = 0;
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
            const std::string code = accounts.FieldByName("PerSonCode")->AsString();
            const std::string id = accounts.FieldByName("ID")->AsString();
            const std::string dc = accounts.FieldByName("DC")->AsString();
            const double model = ModelClosing(id, dc, period);
            const std::string word = dc == "D" ? "期末借方" : "期末贷方";
            const int rec = accounts.RecNo();
            EXPECT_NEAR(StrToAmount(sum.EvaluateCellFormula("=(" + code + "," + word + ")")), model, Cent) << code;
            accounts.SetRecNo(rec);
            ++checked;
        }
        EXPECT_GT(checked, 30);
    }
    // Income less expense of the stored lines of the periods; the
    // carry-forward's own lines (debits of income, credits of expense) fall
    // outside both sums.
    double ModelProfit(int from, int to)
    {
        double income = ModelMoved("00003%", "lend", from, to);
        double expense = 0;
        for (const char* id : {"0000400001", "0000400002", "0000400005", "0000400006", "0000400007", "0000400008",
                               "0000400009", "0000400010"})
            expense += ModelMoved(id, "debit", from, to);
        return income - expense;
    }
};

TEST_F(Statements, BalanceSheetBalancesAndItsTermsFollowTheVoucherLines)
{
    // February is closed: its carry-forward moved the profit into equity.
    ExpectBalanceSheetHolds(2);
}

TEST_F(Statements, ProfitStatementIsIncomeLessExpenseOfTheLines)
{
    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    const auto model = [&](int from, int to) { return ModelProfit(from, to); };
    // January and February, closed: the profit the carry-forwards moved.
    auto twoMonths = Compute('G', accounts, 2, 2);
    EXPECT_NEAR(Cell(*twoMonths, 'D', 16), model(1, 2), Cent);
    EXPECT_NEAR(Cell(*twoMonths, 'D', 16), Real("select LendYe2 - DebitYe2 from d_Bursary where Id = '0000500004'"), Cent);
    EXPECT_NEAR(Cell(*twoMonths, 'C', 16), model(2, 2), Cent);
    // The year: every month, no current-period column.
    auto year = Compute('G', accounts, 0, 12);
    EXPECT_NEAR(Cell(*year, 'D', 16), model(1, 12), Cent);
    EXPECT_NE(Cell(*year, 'D', 1), 0.0);
    EXPECT_EQ(Cell(*year, 'C', 1), 0.0);
}

TEST_F(Statements, MarchAfterItsCarryForward)
{
    // March's profit and loss carried into 本年利润 by the closing procedure.
    const double profitBefore = Real("select LendYe3 - DebitYe3 from d_Bursary where Id = '0000500004'");
    TParams out;
    ASSERT_EQ(Proc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                   {Variant(0), Variant(Day("03-31")), Variant("00000"), Variant(0), Variant("")}, &out),
              0);
    const long long carry = out.FindParam("@NewBilID")->AsInteger();
    ASSERT_GT(carry, 0);
    ASSERT_EQ(Count("select draft from d_CW_Bilndx where BilId = " + std::to_string(carry)), 2);
    const double carried = Real("select coalesce(sum(lend - debit), 0) from d_cw_Account where BId = '0000500004' and"
                                " BilId = " + std::to_string(carry));
    ASSERT_GT(std::fabs(carried), 0.005);
    // Every income and expense leaf is now empty.
    EXPECT_EQ(Count("select count(*) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%') and"
                    " (abs(DebitYe3) >= 0.005 or abs(LendYe3) >= 0.005)"),
              0);

    ExpectBalanceSheetHolds(3);

    TClientDataSet accounts;
    ASSERT_TRUE(DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts));
    auto march = Compute('G', accounts, 3, 3);
    // The month: what this carry-forward moved; the year to date: the
    // three months' income less expense, which is the balance of 本年利润.
    EXPECT_NEAR(Cell(*march, 'C', 16), ModelProfit(3, 3), Cent);
    EXPECT_NEAR(Cell(*march, 'C', 16), carried, Cent);
    EXPECT_NEAR(Cell(*march, 'D', 16), ModelProfit(1, 3), Cent);
    EXPECT_NEAR(Cell(*march, 'D', 16), profitBefore + carried, Cent);
    EXPECT_NEAR(Cell(*march, 'D', 16), Real("select LendYe3 - DebitYe3 from d_Bursary where Id = '0000500004'"), Cent);
    // 主营业务收入: the credits of the month and of the quarter, the
    // carry-forward's debit left out.
    EXPECT_NEAR(Cell(*march, 'C', 1), ModelMoved("0000300001%", "lend", 3, 3), Cent);
    EXPECT_NEAR(Cell(*march, 'D', 1), ModelMoved("0000300001%", "lend", 1, 3), Cent);
    EXPECT_GT(Cell(*march, 'C', 1), 0.0);
}

TEST_F(Statements, CashFlowNetIncreaseIsTheChangeOfCashAndBank)
{
    AllocateAll(3);
    // Nothing of March is left to allocate.
    TClientDataSet cred;
    DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"}, {Variant("3"), Variant("3"), Variant("0")},
               &cred);
    EXPECT_EQ(cred.RecordCount(), 0);
    DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"}, {Variant("3"), Variant("3"), Variant("1")},
               &cred);
    ASSERT_GT(cred.RecordCount(), 0);
    for (cred.First(); !cred.Eof(); cred.Next())
        EXPECT_EQ(cred.FieldByName("IsOver")->AsString(), "0");

    ASSERT_EQ(CashSum(3), 0);
    TClientDataSet items;
    ASSERT_TRUE(DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", &items));
    auto march = Compute('C', items, 3, 3);
    EXPECT_NEAR(Cell(*march, 'C', 33), CashChange(3), Cent);
    EXPECT_NE(Cell(*march, 'C', 33), 0.0);

    // Books started in February: January comes from the opening data.
    Exec("update d_SystemData set SValue = '2' where SName = 'OpenPeriod'");
    std::vector<std::string> names{"@szMode", "@szID"};
    std::vector<Variant> values{Variant("R"), Variant("1")};
    for (int m = 1; m <= 12; ++m) {
        names.push_back("@szInAmount" + std::to_string(m));
        names.push_back("@szOutAmount" + std::to_string(m));
        values.push_back(Variant(m == 1 ? 1234.5 : 0.0));
        values.push_back(Variant(0.0));
    }
    ASSERT_EQ(Proc("d_cn_RCashInit;1", names, values), 0);
    ASSERT_EQ(CashSum(13), 0);
    TClientDataSet year;
    ASSERT_TRUE(DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", &year));
    const double item1After = Real("select coalesce(sum(d.InAmount), 0) from D_cn_MoneyData d join d_CW_Bilndx b on"
                                   " b.BilId = d.BilId where d.TypeID = 1 and b.draft = 2 and b.period >= 2");
    EXPECT_NEAR(Real("select InAmount1 from d_CN_MoneyType where ID = 1"), 1234.5, Cent);
    EXPECT_NEAR(Real("select InAmount from d_CN_MoneyType where ID = 1"), 1234.5 + item1After, Cent);
    auto whole = Compute('C', year, 13, 12);
    double expected = 1234.5;
    for (int p = 2; p <= 3; ++p)
        expected += Real("select coalesce(sum(case when t.Direction = '+' then d.InAmount else -d.OutAmount end), 0) from"
                         " D_cn_MoneyData d join d_CN_MoneyType t on t.ID = d.TypeID join d_CW_Bilndx b on b.BilId ="
                         " d.BilId where b.draft = 2 and b.period = " + std::to_string(p));
    EXPECT_NEAR(Cell(*whole, 'C', 33), expected, Cent);
}

// Other monetary funds (其他货币资金) are money as cash and bank are: money
// moved between them and the bank is no cash flow, money received into them
// is one, and the statement's net increase is the change of 货币资金 the
// balance sheet shows.
TEST_F(Statements, CashFlowCountsOtherMonetaryFundsAsMoney)
{
    VHead h;
    h.date = Day("03-29");
    ASSERT_EQ(Save(h, {{"0000100021", 5000, 0, "银行汇票"}, {"0000100004", 0, 5000, "银行汇票"}}), 0);
    const long long transfer = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(Save(h, {{"0000100021", 1000, 0, "收货款"}, {"0000300001", 0, 1000, "收货款"}}), 0);
    const long long received = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    TClientDataSet cred;
    DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"}, {Variant("3"), Variant("3"), Variant("0")},
               &cred);
    std::map<long long, double> toAllocate;
    for (cred.First(); !cred.Eof(); cred.Next())
        toAllocate[cred.FieldByName("BilID")->AsInteger()] = cred.FieldByName("subtract")->AsFloat();
    EXPECT_EQ(toAllocate.count(transfer), 0u);
    ASSERT_EQ(toAllocate.count(received), 1u);
    EXPECT_NEAR(toAllocate[received], 1000, Cent);
    AllocateAll(3);
    ASSERT_EQ(CashSum(3), 0);
    TClientDataSet items;
    ASSERT_TRUE(DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", &items));
    auto march = Compute('C', items, 3, 3);
    TClientDataSet accounts;
    ASSERT_TRUE(LoadStatementAccounts(accounts));
    auto sheet = Compute('B', accounts, 3, 3);
    auto february = Compute('B', accounts, 2, 2);
    const double money = Real("select DebitYe3 - DebitYe2 from d_Bursary where Id = '0000100003'") +
                         Real("select DebitYe3 - DebitYe2 from d_Bursary where Id = '0000100004'") +
                         Real("select DebitYe3 - DebitYe2 from d_Bursary where Id = '0000100021'");
    EXPECT_NEAR(CashChange(3), money, Cent);
    EXPECT_NEAR(Cell(*march, 'C', 33), money, Cent);
    EXPECT_NEAR(Cell(*sheet, 'D', 1) - Cell(*february, 'D', 1), money, Cent);
}

TEST_F(Statements, FormulaSetsSaveRestoreAndArchive)
{
    const auto before = Lines('B');
    ASSERT_EQ(before.size(), 19u);
    // Saving: the lines go to the save area, then become the formula set.
    Exec("delete from d_CW_ReportDetail where Mid = -100");
    for (size_t i = 0; i < before.size(); ++i) {
        std::string values = "-100";
        for (size_t c = 0; c < before[i].size(); ++c) {
            std::string quoted;
            QuotedSQL(i == 0 && c == 2 ? std::string("=C5+C6") : before[i][c], quoted);
            values += "," + quoted;
        }
        ASSERT_EQ(DmExecuteSQL("INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" + values + ")"), 1);
    }
    ASSERT_EQ(Proc("d_CW_SaveFormal;1", {"@Mid", "@NewMid"}, {Variant(-100), Variant("1")}), 0);
    auto after = Lines('B');
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0][2], "=C5+C6");
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(Count("select count(*) from d_CW_ReportDetail where Mid = -100"), 0);
    // A second save that finds the area already taken leaves the set whole.
    EXPECT_EQ(Proc("d_CW_SaveFormal;1", {"@Mid", "@NewMid"}, {Variant(-100), Variant("1")}), -2);
    EXPECT_EQ(Lines('B').size(), before.size());
    // The defaults come back.
    ASSERT_GE(Proc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"}, {Variant("B"), Variant(0), Variant(-1)}), 0);
    EXPECT_EQ(Lines('B'), before);
    // An archive keeps its lines under its own id.
    const int id = Proc("d_CW_ReprotMainSave;1", {"@FullName", "@Memo", "@cKind", "@period"},
                        {Variant("2月报表"), Variant("O'Neil"), Variant("G"), Variant(2)});
    ASSERT_GT(id, 3);
    ASSERT_EQ(DmExecuteSQL("INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" + std::to_string(id) +
                           ",'收入','1','100.00','200.00','','','','')"),
              1);
    const auto archived = Lines('G', id);
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0][3], "200.00");
    EXPECT_EQ(this->Scalar("select Memo from d_CW_ReportMain where Id = " + std::to_string(id)).toString(), "O'Neil");
}

// An account a statement's formula names is not deleted: the next account
// added under the same parent takes its id, and the statement would read
// that account's balance in its place.
TEST_F(Statements, AnAccountNamedByAStatementFormulaIsNotDeleted)
{
    const auto add = [&](const char* name, const char* code) {
        return Proc("d_BAS_InsertB;1",
                    {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Name", "@DC",
                     "@CashWater", "@Msg"},
                    {Variant("A"), Variant(""), Variant("00001"), Variant(name), Variant(code), Variant(""), Variant(""),
                     Variant(0), Variant(name), Variant(0), Variant(0), Variant("")});
    };
    ASSERT_EQ(add("应收股利", "1121"), 0);
    const std::string id = Scalar("select Id from d_Bursary where PersonCode = '1121'").toString();
    ASSERT_EQ(id.size(), 10u);
    TParams out;
    const auto remove = [&] {
        return Proc("d_BaseDelete;1", {"@cMode", "@szID", "@Msg"}, {Variant("B"), Variant(id), Variant("")}, &out);
    };
    // 其他应收款 at the year's start (balance sheet) and a profit line take it.
    for (const char* set : {"update d_CW_ReportDetail set C = C || '+(ID, 期初借方)' where Mid = 1 and RowNo = 6",
                            "update d_CW_ReportDetail set D = D || '-(ID,本年借方累计)' where Mid = 2 and RowNo = 5"}) {
        Exec(StringReplace(set, "ID", id, true, false));
        EXPECT_EQ(remove(), -2) << set;
        EXPECT_EQ(out.FindParam("@Msg")->AsString(), "应收股利");
        Exec("update d_CW_ReportDetail set C = (select C from d_CW_ReportDetail d where d.Mid = -1 and d.RowNo = 6)"
             " where Mid = 1 and RowNo = 6");
        Exec("update d_CW_ReportDetail set D = (select D from d_CW_ReportDetail d where d.Mid = -2 and d.RowNo = 5)"
             " where Mid = 2 and RowNo = 5");
    }
    EXPECT_EQ(Count("select count(*) from d_Bursary where Id = '" + id + "'"), 1);
    // Named by no formula, it goes.
    EXPECT_EQ(remove(), 0);
    EXPECT_EQ(Count("select count(*) from d_Bursary where Id = '" + id + "'"), 0);
}

// A voucher changed after its allocation: while it still moves money its
// allocation follows it (finished again only when the amount still agrees);
// changed so that it moves no money at all, it takes its allocation out of
// the items' sums, which would otherwise count cash that never moved, with
// no voucher left in the allocation list to correct it.
TEST_F(Statements, AChangedVoucherKeepsItsAllocationOnlyWhileItMovesMoney)
{
    const auto last = [this] { return Count("select max(BilId) from d_CW_Bilndx where draft = 2"); };
    const auto inMarch = [this](int item) {
        EXPECT_EQ(CashSum(3), 0);
        return Real("select InAmount3 from d_CN_MoneyType where ID = " + std::to_string(item));
    };
    const auto isOver = [](long long bil) {
        TClientDataSet cred;
        DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"},
                   {Variant("3"), Variant("3"), Variant("1")}, &cred);
        for (cred.First(); !cred.Eof(); cred.Next())
            if (cred.FieldByName("BilID")->AsInteger() == bil)
                return cred.FieldByName("IsOver")->AsString();
        return std::string("not listed");
    };
    const double item3 = inMarch(3);
    VHead h;
    h.date = Day("03-26");
    ASSERT_EQ(Save(h, CashSale(1000, "收押金")), 0);
    long long id = last();
    ASSERT_EQ(Flux(id, "3", 1000, 0), 0);
    EXPECT_NEAR(inMarch(3), item3 + 1000, Cent);
    EXPECT_EQ(isOver(id), "0");

    // The memo changed: the allocation stays, still finished.
    ASSERT_EQ(Save(h, CashSale(1000, "收押金（更正摘要）"), static_cast<int>(id)), 0);
    id = last();
    EXPECT_NEAR(inMarch(3), item3 + 1000, Cent);
    EXPECT_EQ(isOver(id), "0");
    // The amount changed: the allocation stays and the voucher is open again.
    ASSERT_EQ(Save(h, CashSale(800, "收押金"), static_cast<int>(id)), 0);
    id = last();
    EXPECT_EQ(isOver(id), "1");
    // The cash replaced by a receivable: no money moved, nothing counted.
    ASSERT_EQ(Save(h, {{"0000100006", 800, 0, "押金挂账"}, {"0000300001", 0, 800, "押金挂账"}}, static_cast<int>(id)), 0);
    id = last();
    EXPECT_EQ(isOver(id), "not listed");
    EXPECT_NEAR(inMarch(3), item3, Cent);
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + std::to_string(id)), 0);
}

// Only a stored voucher takes an allocation: the old id of a voucher
// changed since it was listed (stored again under a new id), a deleted
// voucher and a header never stored are refused with their own code (the
// dialog says so once instead of a database failure per item), nothing is
// stored and March's items stay as they were.
TEST_F(Statements, OnlyAStoredVoucherIsAllocated)
{
    const auto last = [this] { return Count("select max(BilId) from d_CW_Bilndx"); };
    const auto march = [this] {
        EXPECT_EQ(CashSum(3), 0);
        return Real("select sum(InAmount3 - OutAmount3) from d_CN_MoneyType");
    };
    const double before = march();
    VHead h;
    h.date = Day("03-26");
    ASSERT_EQ(Save(h, CashSale(500, "收押金")), 0);
    const long long changed = last();
    ASSERT_EQ(Save(h, CashSale(600, "收押金"), static_cast<int>(changed)), 0);
    const long long changedTo = last();
    ASSERT_NE(changedTo, changed);
    ASSERT_EQ(Save(h, CashSale(300, "收押金")), 0);
    const long long deleted = last();
    ASSERT_EQ(Delete(deleted), 0);
    // A header as the client writes it before the store makes it a voucher.
    Exec("insert into d_CW_Bilndx (Biltype, Type, Date, summary, counttype, No, period, InPutId, draft)"
         " values (81, '1', '" + Day("03-26") + "', '未保存', 1, 999, 3, '00000', 3)");
    const long long unsaved = last();
    ASSERT_EQ(Count("select draft from d_CW_Bilndx where BilId = " + std::to_string(unsaved)), 3);
    const long long rows = Count("select count(*) from D_cn_MoneyData");
    for (long long bil : {changed, deleted, unsaved}) {
        SCOPED_TRACE(bil);
        EXPECT_EQ(Flux(bil, "1", 500, 0), -3);
    }
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData"), rows);
    EXPECT_NEAR(march(), before, Cent);
    // The voucher as it is now is allocated.
    EXPECT_EQ(Flux(changedTo, "1", 600, 0), 0);
    EXPECT_NEAR(march(), before + 600, Cent);
    Exec("delete from d_CW_Bilndx where BilId = " + std::to_string(unsaved));
}

// A red reversal takes back the cash flow of the voucher it reverses: the
// red voucher's money lines are the negated ones, so is its allocation, and
// it is finished as it is made. Sale of 1000 in cash reversed in the same
// month: item 1 of March back where it was, and cash changed by nothing.
TEST_F(Statements, ARedReversalTakesBackTheCashFlow)
{
    const auto inMarch = [this](int item) { return MarchNet(item); };
    const double item1 = inMarch(1), item7 = inMarch(7);
    VHead h;
    h.date = Day("03-27");
    ASSERT_EQ(Save(h, CashSale(1000, "现销")), 0);
    const long long sale = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(Flux(sale, "1", 1000, 0), 0);
    // A receipt less the bank's fee, split over two items.
    ASSERT_EQ(Save(h, {{"0000100004", 970, 0, "收款扣手续费"}, {"0000400007", 30, 0, "手续费"}, {"0000300001", 0, 1000, "收款"}}), 0);
    const long long net = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(Flux(net, "1", 1000, 0), 0);
    ASSERT_EQ(Flux(net, "7", 0, 30), 0);
    EXPECT_NEAR(inMarch(1), item1 + 2000, Cent);
    EXPECT_NEAR(inMarch(7), item7 - 30, Cent);

    for (long long id : {sale, net}) {
        std::string msg;
        ASSERT_EQ(Red(id, Day("03-28"), &msg), 0) << msg;
        const long long red = Count("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(id));
        ASSERT_GT(red, id);
        // Finished: its allocation is its money, negated with it.
        EXPECT_NEAR(Real("select sum(InAmount - OutAmount) from D_cn_MoneyData where BilId = " + std::to_string(red)),
                    -Real("select sum(InAmount - OutAmount) from D_cn_MoneyData where BilId = " + std::to_string(id)), Cent);
        TClientDataSet cred;
        DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"},
                   {Variant("3"), Variant("3"), Variant("0")}, &cred);
        for (cred.First(); !cred.Eof(); cred.Next())
            EXPECT_NE(cred.FieldByName("BilID")->AsInteger(), red);
    }
    EXPECT_NEAR(inMarch(1), item1, Cent);
    EXPECT_NEAR(inMarch(7), item7, Cent);
    // Deleting a red voucher takes its allocation with it.
    const long long red = Count("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(sale));
    ASSERT_EQ(Delete(red), 0);
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + std::to_string(red)), 0);
    EXPECT_NEAR(inMarch(1), item1 + 1000, Cent);
}

// What no allocation may change. A reversed voucher and its reversal keep
// the allocation the reversal copied (negated), whether they were allocated
// before the reversal or not: a change on one of them would move the split
// over the items while the pair's money nets to nothing. A voucher moving
// no money (no cash or bank line, or a transfer between them) has no cash
// flow. Each refusal stores nothing; March's items stay where the hand
// figures put them, and the list shows the pairs as finished.
TEST_F(Statements, AReversedPairAndAVoucherMovingNoMoneyTakeNoAllocation)
{
    const auto item = [this](int id) { return MarchNet(id); };
    const auto last = [this] { return Count("select max(BilId) from d_CW_Bilndx where draft = 2"); };
    const double item1 = item(1), item2 = item(2);
    VHead h;
    h.date = Day("03-27");
    // Sold 700 in cash and reversed before any allocation.
    ASSERT_EQ(Save(h, CashSale(700, "现销")), 0);
    const long long early = last();
    std::string msg;
    ASSERT_EQ(Red(early, Day("03-28"), &msg), 0) << msg;
    const long long earlyRed = last();
    // Sold 1000, allocated to item 1, then reversed.
    ASSERT_EQ(Save(h, CashSale(1000, "现销")), 0);
    const long long late = last();
    ASSERT_EQ(Flux(late, "1", 1000, 0), 0);
    ASSERT_EQ(Red(late, Day("03-28"), &msg), 0) << msg;
    const long long lateRed = last();
    EXPECT_NEAR(item(1), item1, Cent);
    // 5000 from the bank to the till; an accrual touching no money.
    ASSERT_EQ(Save(h, {{"0000100003", 5000, 0, "提现"}, {"0000100004", 0, 5000, "提现"}}), 0);
    const long long transfer = last();
    ASSERT_EQ(Save(h, {{"0000400007", 300, 0, "预提"}, {"0000200010", 0, 300, "预提"}}), 0);
    const long long accrual = last();

    const long long rows = Count("select count(*) from D_cn_MoneyData");
    struct Case {
        const char* what;
        long long bil;
        const char* type;
        double in, out;
        int code;
    };
    const Case cases[] = {
        {"reversed before allocation", early, "1", 700, 0, -10},
        {"its reversal", earlyRed, "2", 0, 700, -10},
        {"reversed after allocation, moved to another item", late, "2", 1000, 0, -10},
        {"its reversal's allocation cleared", lateRed, "1", 0, 0, -10},
        {"a transfer between bank and till", transfer, "1", 5000, 0, -11},
        {"a voucher with no money line", accrual, "2", 0, 300, -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flux(c.bil, c.type, c.in, c.out), c.code);
        EXPECT_EQ(Count("select count(*) from D_cn_MoneyData"), rows);
    }
    EXPECT_NEAR(item(1), item1, Cent);
    EXPECT_NEAR(item(2), item2, Cent);
    // Clearing an item of a voucher moving no money is allowed.
    EXPECT_EQ(Flux(transfer, "1", 0, 0), 0);
    // A sale of 400 allocated to item 1, then changed into a transfer from
    // the bank: its allocation goes with the money it no longer moves.
    ASSERT_EQ(Save(h, CashSale(400, "现销")), 0);
    const long long changed = last();
    ASSERT_EQ(Flux(changed, "1", 400, 0), 0);
    EXPECT_NEAR(item(1), item1 + 400, Cent);
    ASSERT_EQ(Save(h, {{"0000100003", 400, 0, "提现"}, {"0000100004", 0, 400, "提现"}}, static_cast<int>(changed)), 0);
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + std::to_string(last())), 0);
    EXPECT_NEAR(item(1), item1, Cent);

    // The list: none of the pairs left to allocate; with the finished ones,
    // each finished and marked reversed.
    std::map<long long, std::pair<std::string, std::string>> shown;
    for (const char* mode : {"0", "1"}) {
        TClientDataSet cred;
        DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"}, {Variant("3"), Variant("3"), Variant(mode)},
                   &cred);
        for (cred.First(); !cred.Eof(); cred.Next()) {
            const long long bil = cred.FieldByName("BilID")->AsInteger();
            if (*mode == '0')
                EXPECT_TRUE(bil != early && bil != earlyRed && bil != late && bil != lateRed) << bil;
            else
                shown[bil] = {cred.FieldByName("IsOver")->AsString(), cred.FieldByName("RedOld")->AsString()};
        }
    }
    for (long long bil : {early, earlyRed, late, lateRed})
        EXPECT_EQ(shown[bil], std::make_pair(std::string("0"), std::string("T"))) << bil;
}

// A voucher marked as wrong (标错) takes no allocation while it carries the
// mark, as the voucher window refuses it: a cash sale of 600 marked before
// any allocation, and one of 800 allocated to item 1 then marked, keep
// their allocations as they were (March's item 1 moves by the 800 only);
// the mark cleared, the first is allocated.
TEST_F(Statements, AVoucherMarkedWrongTakesNoAllocationUntilTheMarkIsCleared)
{
    const auto item1 = [this] { return MarchNet(1); };
    const double before = item1();
    VHead h;
    h.date = Day("03-27");
    ASSERT_EQ(Save(h, CashSale(600, "现销")), 0);
    const long long unallocated = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(Save(h, CashSale(800, "现销")), 0);
    const long long allocated = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    ASSERT_EQ(Flux(allocated, "1", 800, 0), 0);
    std::string msg;
    for (long long bil : {unallocated, allocated})
        ASSERT_EQ(Check(7, bil, "00000", &msg), 0) << msg;
    const long long rows = Count("select count(*) from D_cn_MoneyData");
    const struct {
        long long bil;
        const char* type;
        double in;
    } refused[] = {{unallocated, "1", 600}, {allocated, "2", 800}, {allocated, "1", 0}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.bil);
        EXPECT_EQ(Flux(r.bil, r.type, r.in, 0), -10);
        EXPECT_EQ(Count("select count(*) from D_cn_MoneyData"), rows);
    }
    EXPECT_NEAR(item1(), before + 800, Cent);
    ASSERT_EQ(Check(8, unallocated, "00000", &msg), 0) << msg;
    EXPECT_EQ(Flux(unallocated, "1", 600, 0), 0);
    EXPECT_NEAR(item1(), before + 1400, Cent);
}

// The cash-flow statement's formulas name items by the code the wizard
// put in them. An item given a new code keeps its line: the line counted
// nothing after the change, and an item given the old code later would have
// taken the line over. A term naming another item, or the same code inside
// a longer one, stays as it was.
TEST_F(Statements, AnItemGivenANewCodeKeepsItsStatementLine)
{
    ASSERT_EQ(Item("A", "", "0301", "收到的押金"), 0);
    const std::string deposit = std::to_string(Count("select ID from d_CN_MoneyType where PerSonCode = '0301'"));
    const std::string formula = "=(0301,流入)-( 0301 ,流出)+(030101,流入)-(03,流出)";
    Exec("insert into d_CW_ReportDetail (Mid, RowNo, A, B, C) values (3, 34, '收到的押金', '34', '" + formula + "')");
    const auto line34 = [this] {
        EXPECT_EQ(CashSum(3), 0);
        TClientDataSet items;
        EXPECT_TRUE(DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", &items));
        auto march = Compute('C', items, 3, 3);
        return Cell(*march, 'C', 34);
    };
    const double others = line34();
    VHead h;
    h.date = Day("03-26");
    ASSERT_EQ(Save(h, CashSale(500, "收押金")), 0);
    ASSERT_EQ(Flux(Count("select max(BilId) from d_CW_Bilndx where draft = 2"), deposit, 500, 0), 0);
    EXPECT_NEAR(line34(), others + 500, Cent);

    ASSERT_EQ(Item("R", deposit, "0305", "收到的押金"), 0);
    EXPECT_EQ(Scalar("select C from d_CW_ReportDetail where Mid = 3 and RowNo = 34").toString(),
              "=(0305,流入)-(0305,流出)+(030101,流入)-(03,流出)");
    EXPECT_NEAR(line34(), others + 500, Cent);
    // A new item under the old code takes nothing of the line.
    ASSERT_EQ(Item("A", "", "0301", "收到的保证金"), 0);
    ASSERT_EQ(Save(h, CashSale(70, "收保证金")), 0);
    ASSERT_EQ(Flux(Count("select max(BilId) from d_CW_Bilndx where draft = 2"),
                   std::to_string(Count("select ID from d_CN_MoneyType where PerSonCode = '0301'")), 70, 0),
              0);
    EXPECT_NEAR(line34(), others + 500, Cent);
    // A change of the name alone leaves the formulas alone.
    ASSERT_EQ(Item("R", deposit, "0305", "押金"), 0);
    EXPECT_EQ(Scalar("select C from d_CW_ReportDetail where Mid = 3 and RowNo = 34").toString(),
              "=(0305,流入)-(0305,流出)+(030101,流入)-(03,流出)");
}

TEST_F(Statements, ItemsRefuseBadCodesDuplicatesAndUsedOnes)
{
    struct Case {
        const char* code;
        int expected;
    } adds[] = {{"21", 0}, {"21", -4}, {"01", -4}, {"2", -8}, {"123", -8}, {"2A", -8}, {"", -8}};
    for (const Case& c : adds)
        EXPECT_EQ(Item("A", "", c.code, "新项目"), c.expected) << c.code;
    EXPECT_EQ(Count("select count(*) from d_CN_MoneyType where PerSonCode = '21'"), 1);
    const std::string id = std::to_string(Count("select ID from d_CN_MoneyType where PerSonCode = '21'"));
    EXPECT_EQ(Item("R", id, "2122", "改名", "-"), 0);
    EXPECT_EQ(this->Scalar("select Direction from d_CN_MoneyType where ID = " + id).toString(), "-");
    EXPECT_EQ(Item("R", id, "02", "改名"), -4);
    EXPECT_EQ(Item("R", "9999", "88", "无"), -5);
    // Item 2 is named by the cash-flow formulas; item 1 holds allocations.
    EXPECT_EQ(Item("D", "2", "", ""), -7);
    // A formula names an item by its code, as the formula wizard writes it,
    // as well as by its id.
    Exec("insert into d_CW_ReportDetail (Mid, RowNo, A, B, C) values (3, 34, '新项目', '34', '=C33+(2122, 流入)')");
    EXPECT_EQ(Item("D", id, "", ""), -7);
    Exec("delete from d_CW_ReportDetail where Mid = 3 and RowNo = 34");
    // The first voucher moving money (an allocation takes no other).
    const long long bil = Count("select min(b.BilId) from d_CW_Bilndx b where b.draft = 2 and abs((select sum(x.debit - x.lend)"
                                " from d_cw_Account x where x.BilId = b.BilId and x.BId in ('0000100003', '0000100004'))) >= 0.005");
    ASSERT_EQ(Flux(bil, id, 5, 0), 0);
    EXPECT_EQ(Item("D", id, "", ""), -7);
    ASSERT_EQ(Flux(bil, id, 0, 0), 0); // an empty allocation is removed
    EXPECT_EQ(Item("D", id, "", ""), 0);
    EXPECT_EQ(Item("D", id, "", ""), -6);
    EXPECT_EQ(Flux(bil, id, 1, 0), -5);
    // The list holds what is left.
    TClientDataSet list;
    DmOpenProc("d_cn_CashFlux;1", {"@szMode", "@szID", "@szPerSonCode", "@szName", "@szDirection"},
               {Variant("S"), Variant(""), Variant(""), Variant(""), Variant("")}, &list);
    EXPECT_EQ(list.RecordCount(), 20);
}

} // namespace
} // namespace ledgertest

namespace ledgertest {
namespace {

// A month of money worked by hand: a receipt from a customer, a supplier
// paid, cash drawn and the wages paid out of it, a machine bought, a bank
// loan, cash paid in, and a receipt less the bank's fee split by hand over
// two items. Drawing and paying in cash are no flow. Each statement line
// moves by what the hand figures say and the net increase by the change of
// cash and bank; then a payment changed after its allocation (left out
// until allocated again), a purchase reversed and the wages' voucher
// deleted move the lines and the money alike.
TEST_F(Statements, AMonthOfMoneyWorkedByHand)
{
    const std::string bank = "0000100004", cash = "0000100003";
    const auto statement = [this] {
        EXPECT_EQ(CashSum(3), 0);
        TClientDataSet items;
        EXPECT_TRUE(DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", &items));
        auto g = Compute('C', items, 3, 3);
        std::map<int, double> lines;
        for (int line = 1; line <= 33; ++line)
            lines[line] = Cell(*g, 'C', line);
        return lines;
    };
    const auto money = [&] {
        return ModelMoved(cash + "%", "debit - a.lend", 3, 3) + ModelMoved(bank + "%", "debit - a.lend", 3, 3);
    };
    const auto listed = [] {
        TClientDataSet cred;
        DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"},
                   {Variant("3"), Variant("3"), Variant("1")}, &cred);
        std::map<long long, std::pair<double, std::string>> out;
        for (cred.First(); !cred.Eof(); cred.Next())
            out[cred.FieldByName("BilID")->AsInteger()] = {cred.FieldByName("subtract")->AsFloat(),
                                                           cred.FieldByName("IsOver")->AsString()};
        return out;
    };
    const std::map<int, double> before = statement();
    const double moneyBefore = money();
    VHead h;
    h.date = Day("03-28");
    const auto save = [&](const std::vector<VLine>& lines) {
        EXPECT_EQ(Save(h, lines), 0);
        return Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    };
    const long long receipt = save({{bank, 11300, 0, "收货款"}, {"0000300001", 0, 10000, "收货款"},
                                    {"000020000700002", 0, 1300, "销项税"}});
    const long long supplier = save({{"0000100010", 5000, 0, "付材料款"}, {"000020000700001", 650, 0, "进项税"},
                                     {bank, 0, 5650, "付材料款"}});
    const long long draw = save({{cash, 8000, 0, "提现"}, {bank, 0, 8000, "提现"}});
    const long long wages = save({{"0000200005", 8000, 0, "发工资"}, {cash, 0, 8000, "发工资"}});
    const long long machine = save({{"0000100011", 20000, 0, "购设备"}, {bank, 0, 20000, "购设备"}});
    const long long loan = save({{bank, 50000, 0, "短期借款"}, {"0000200002", 0, 50000, "短期借款"}});
    const long long deposit = save({{bank, 1000, 0, "存现"}, {cash, 0, 1000, "存现"}});
    const long long lessFee = save({{bank, 970, 0, "收货款扣手续费"}, {"0000400008", 30, 0, "手续费"},
                                    {"0000300001", 0, 1000, "收货款"}});
    // What the list leaves to allocate, by hand; the transfers are done.
    const std::map<long long, double> hand{{receipt, 11300}, {supplier, -5650}, {draw, 0},     {wages, -8000},
                                           {machine, -20000}, {loan, 50000},     {deposit, 0}, {lessFee, 970}};
    auto list = listed();
    for (const auto& [bil, amount] : hand) {
        ASSERT_EQ(list.count(bil), 1u) << bil;
        EXPECT_NEAR(list[bil].first, amount, Cent) << bil;
        EXPECT_EQ(list[bil].second, amount == 0 ? "0" : "1") << bil;
    }
    ASSERT_EQ(Flux(receipt, "1", 11300, 0), 0);
    ASSERT_EQ(Flux(supplier, "4", 0, 5650), 0);
    ASSERT_EQ(Flux(wages, "5", 0, 8000), 0);
    ASSERT_EQ(Flux(machine, "12", 0, 20000), 0);
    ASSERT_EQ(Flux(loan, "16", 50000, 0), 0);
    ASSERT_EQ(Flux(lessFee, "1", 1000, 0), 0);
    ASSERT_EQ(Flux(lessFee, "7", 0, 30), 0);
    list = listed();
    for (const auto& [bil, amount] : hand)
        EXPECT_EQ(list[bil].second, "0") << bil;

    // The lines' moves by hand: 2 = 11300 + 1000, 6 = 5650, 7 = 8000,
    // 9 = 30, 18 = 20000, 25 = 50000; the subtotals and nets from them.
    const auto expectMoved = [&](const std::map<int, double>& moved, double net) {
        const std::map<int, double> now = statement();
        for (int line = 1; line <= 33; ++line) {
            const auto it = moved.find(line);
            EXPECT_NEAR(now.at(line) - before.at(line), it == moved.end() ? 0.0 : it->second, Cent) << "line " << line;
        }
        EXPECT_NEAR(money() - moneyBefore, net, Cent);
        EXPECT_NEAR(now.at(33) - before.at(33), money() - moneyBefore, Cent);
    };
    expectMoved({{2, 12300}, {5, 12300}, {6, 5650}, {7, 8000}, {9, 30}, {10, 13680}, {11, -1380}, {18, 20000}, {21, 20000},
                 {22, -20000}, {25, 50000}, {27, 50000}, {32, 50000}, {33, 28620}},
                28620);

    // The supplier's payment corrected to 4000 + 520: left out at its old
    // allocation until allocated again.
    ASSERT_EQ(Save(h, {{"0000100010", 4000, 0, "付材料款"}, {"000020000700001", 520, 0, "进项税"}, {bank, 0, 4520, "付材料款"}},
                   static_cast<int>(supplier)),
              0);
    const long long corrected = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    list = listed();
    ASSERT_EQ(list.count(corrected), 1u);
    EXPECT_NEAR(list[corrected].first, -4520, Cent);
    EXPECT_EQ(list[corrected].second, "1");
    ASSERT_EQ(Flux(corrected, "4", 0, 4520), 0);
    // The machine returned (its purchase reversed) and the wages' voucher
    // deleted: 18 and 7 back, 6 down by 1130.
    std::string msg;
    ASSERT_EQ(Red(machine, Day("03-30"), &msg), 0) << msg;
    ASSERT_EQ(Delete(wages), 0);
    expectMoved({{2, 12300}, {5, 12300}, {6, 4520}, {9, 30}, {10, 4550}, {11, 7750}, {25, 50000}, {27, 50000}, {32, 50000},
                 {33, 57750}},
                57750);
}

// The money of the cash-flow data is what the chart marks 核算现金流量:
// an account opened for money held elsewhere (1012 外埠存款, marked) is
// money like the bank, so a receipt into it is a flow to allocate and money
// moved between it and the bank is none; 其他货币资金 unmarked is no longer
// money, so money moved into it from the bank leaves the bank as a flow.
// The list asks of each voucher what the voucher window's 流量 works out
// from the same mark (its lines' CashWater), and the statement's note
// counts the same vouchers.
TEST_F(Statements, TheAccountsMarkedForCashFlowAreTheMoney)
{
    ASSERT_EQ(Proc("d_BAS_InsertB;1",
                   {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted", "@Name", "@DC",
                    "@CashWater", "@Msg"},
                   {Variant("A"), Variant(""), Variant("00001"), Variant("外埠存款"), Variant("1012"), Variant(""),
                    Variant(""), Variant(0), Variant("外埠存款"), Variant(0), Variant(1), Variant("")}),
              0);
    const std::string away = Scalar("select Id from d_Bursary where PersonCode = '1012'").toString();
    ASSERT_EQ(away.size(), 10u);
    ASSERT_NE(Count("select CashWater from d_Bursary where Id = '" + away + "'"), 0);
    Exec("update d_Bursary set CashWater = 0 where Id = '0000100021'");
    VHead h;
    h.date = Day("03-28");
    const auto save = [&](const std::vector<VLine>& lines) {
        EXPECT_EQ(Save(h, lines), 0);
        return Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    };
    // Worked by hand: what each voucher leaves to allocate.
    const std::map<long long, double> hand{
        {save({{away, 2000, 0, "外地客户汇入"}, {"0000300001", 0, 2000, "外地客户汇入"}}), 2000},
        {save({{away, 3000, 0, "汇往外地"}, {"0000100004", 0, 3000, "汇往外地"}}), 0},
        {save({{"0000100021", 700, 0, "开银行汇票"}, {"0000100004", 0, 700, "开银行汇票"}}), -700},
    };
    const long long unmarked = save({{"0000100021", 500, 0, "汇票收款"}, {"0000300001", 0, 500, "汇票收款"}});

    TClientDataSet cred;
    DmOpenProc("d_cn_CashDataCred;1", {"@szPeriodBegin", "@szPeriodEnd", "@szMode"}, {Variant("3"), Variant("3"), Variant("1")},
               &cred);
    std::map<long long, double> listed;
    for (cred.First(); !cred.Eof(); cred.Next())
        listed[cred.FieldByName("BilID")->AsInteger()] = cred.FieldByName("subtract")->AsFloat();
    EXPECT_EQ(listed.count(unmarked), 0u);
    for (const auto& [bil, amount] : hand) {
        ASSERT_EQ(listed.count(bil), 1u) << bil;
        EXPECT_NEAR(listed[bil], amount, Cent) << bil;
        // The voucher window's amount from the lines it loads.
        double marked = 0;
        for (const auto& line : Open("d_cw_LoadCount;1", {"@BilId", "@SourceBiLid", "@cKind"},
                                     {Variant(bil), Variant(0), Variant("D")}))
            if (line.at("CashWater").toString() == "True")
                marked += line.at("debit").toDouble() - line.at("lend").toDouble();
        EXPECT_NEAR(marked, amount, Cent) << bil;
    }
}

} // namespace
} // namespace ledgertest
