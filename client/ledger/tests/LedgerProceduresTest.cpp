// The voucher procedures through the client's calls on the demo books:
// storing, the refusals of a save (each leaving nothing behind), a changed
// voucher taking its links along, the state changes and what they refuse,
// red reversal and deletion undoing a voucher's balances, loading, the latest
// balance and the bills behind a voucher. The books' check runs after each
// test (fixture).
#include "CiteBills.h"
#include "LedgerFixture.h"

#include "uClientDataSet.h"

namespace ledgertest {
namespace {

class LedgerProcedures : public LedgerFixture {};

TEST_F(LedgerProcedures, DemoBooksHoldBeforeAnything)
{
    ExpectBooksHold();
    EXPECT_GT(Count("select count(*) from d_CW_Bilndx where draft = 2"), 0);
}

TEST_F(LedgerProcedures, NewVoucherIsStoredWithItsBalances)
{
    const double cash3 = Real("select Debit3 from d_Bursary where Id = '0000100003'");
    const double assets3 = Real("select Debit3 from d_Bursary where Id = '00001'");
    const double income3 = Real("select Lend3 from d_Bursary where Id = '0000300001'");
    const double cashClose = Real("select DebitYe3 from d_Bursary where Id = '0000100003'");
    const double cashClose12 = Real("select DebitYe12 from d_Bursary where Id = '0000100003'");
    const long long next = Count("select max(No) from d_CW_Bilndx where draft = 2 and period = 3 and counttype = 1") + 1;

    VHead h;
    h.summary = "O'Brien 付款";
    ASSERT_EQ(Save(h, CashSale(1234.56, "O'Brien")), 0);
    const long long id = LastVoucher();
    EXPECT_EQ(Count("select draft from d_CW_Bilndx where BilId = " + std::to_string(id)), 2);
    // Number 0 takes the next free number of the type in the period.
    EXPECT_EQ(Count("select No from d_CW_Bilndx where BilId = " + std::to_string(id)), next);
    EXPECT_EQ(this->Scalar("select summary from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "O'Brien 付款");
    EXPECT_EQ(this->Scalar("select memo from d_cw_Account where BilId = " + std::to_string(id) + " and debit > 0").toString(),
              "O'Brien");
    EXPECT_EQ(Count("select count(*) from d_cw_Account where BilId = " + std::to_string(id)), 2);
    EXPECT_NEAR(Real("select Debit3 from d_Bursary where Id = '0000100003'"), cash3 + 1234.56, 0.001);
    EXPECT_NEAR(Real("select Debit3 from d_Bursary where Id = '00001'"), assets3 + 1234.56, 0.001);
    EXPECT_NEAR(Real("select Lend3 from d_Bursary where Id = '0000300001'"), income3 + 1234.56, 0.001);
    EXPECT_NEAR(Real("select DebitYe3 from d_Bursary where Id = '0000100003'"), cashClose + 1234.56, 0.001);
    EXPECT_NEAR(Real("select DebitYe12 from d_Bursary where Id = '0000100003'"), cashClose12 + 1234.56, 0.001);
}

TEST_F(LedgerProcedures, RefusedSavesLeaveNothingBehind)
{
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, deleted) values ('0000100099', '00001', 0, '1999', 'gone', 1)");
    Exec("insert into d_Department (Id, ParId, SonNum, PersonCode, FullName) values ('DX', '00000', 2, 'DX', 'class')");
    Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, deleted) values ('UX', '00000', 0, 'UX', 'gone', 1)");
    Exec("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName, deleted) values ('EX', '00000', 0, 'EX', 'gone', 1)");
    VHead taken;
    ASSERT_EQ(Save(taken, CashSale(10)), 0);
    const int takenNo = static_cast<int>(Count("select No from d_CW_Bilndx where BilId = " + std::to_string(LastVoucher())));

    struct Case {
        const char* what;
        std::string date;
        std::vector<VLine> lines;
        int no;
        int code;
        const char* setup;
    };
    const Case cases[] = {
        {"books not started", Day("03-05"), CashSale(5), 0, -201, "update d_SystemData set SValue = '0' where SName = 'Iniover'"},
        {"next year", std::to_string(karst::database::DemoYear + 1) + "-03-05", CashSale(5), 0, -203, ""},
        {"not a date", Day("02-30"), CashSale(5), 0, -203, ""},
        {"closed year", std::to_string(karst::database::DemoYear - 1) + "-12-05", CashSale(5), 0, -1012, ""},
        {"period 13", Day("03-05"), CashSale(5), 0, -1011, "update d_SystemData set SValue = '13' where SName = 'Period'"},
        {"before the period", Day("02-10"), CashSale(5), 0, -202, ""},
        {"after the period", Day("04-10"), CashSale(5), 0, -1013, ""},
        {"deleted account", Day("03-05"), {{"0000100099", 5, 0}, {"0000300001", 0, 5}}, 0, -1020, ""},
        {"class account", Day("03-05"), {{"00001", 5, 0}, {"0000300001", 0, 5}}, 0, -1020, ""},
        {"class department", Day("03-05"), {{"0000100003", 5, 0, "", "", "", "DX"}, {"0000300001", 0, 5}}, 0, -1021, ""},
        {"deleted unit", Day("03-05"), {{"0000100003", 5, 0, "", "UX"}, {"0000300001", 0, 5}}, 0, -1022, ""},
        {"deleted employee", Day("03-05"), {{"0000100003", 5, 0, "", "", "EX"}, {"0000300001", 0, 5}}, 0, -1023, ""},
        {"number taken", Day("03-05"), CashSale(5), takenNo, -1040, ""},
        {"both sides", Day("03-05"), {{"0000100003", 5, 5}, {"0000300001", 0, 0.01}}, 0, -1031, ""},
        {"neither side", Day("03-05"), {{"0000100003", 5, 0}, {"0000300001", 0, 5}, {"0000300002", 0, 0}}, 0, -1031, ""},
        {"unbalanced", Day("03-05"), {{"0000100003", 5, 0}, {"0000300001", 0, 4}}, 0, -1032, ""},
        // Stored at cents, the lines would read 100.00 + 100.00 against 200.01.
        {"balanced only before the cents", Day("03-05"),
         {{"0000100003", 100.004, 0}, {"0000100004", 100.004, 0}, {"0000300001", 0, 200.008}}, 0, -1032, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.setup)
            Exec(c.setup);
        const auto before = BalanceSnapshot(Q());
        const long long headers = Count("select count(*) from d_CW_Bilndx");
        const long long lines = Count("select count(*) from d_cw_Account");
        VHead h;
        h.date = c.date;
        h.no = c.no;
        EXPECT_EQ(Save(h, c.lines), c.code);
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), headers);
        EXPECT_EQ(Count("select count(*) from d_cw_Account"), lines);
        EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
        EXPECT_EQ(BalanceSnapshot(Q()), before);
        Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
        Exec("update d_SystemData set SValue = '3' where SName = 'Period'");
    }
    // A voucher with no line at all never reaches the books either.
    std::string err;
    karst::ledger::TTitleCount t;
    t.Biltype = 81;
    t.Date = Day("03-05");
    t.counttype = 1;
    t.draft = 3;
    std::string title;
    t.GetStrTitle(title);
    const long long headers = Count("select count(*) from d_CW_Bilndx");
    EXPECT_NE(DmSaveCount(title, "", 0, err), 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), headers);
}

// An account kept by partner (应收账款, 应付账款: AssistKind U), employee
// (E) or department (D) takes no line without one, new or changed: such a
// line is in the account's ledger and in none of its auxiliary books, so
// the partners' balances of 应收账款 would no longer add up to the account.
// Each refusal leaves nothing behind; with the partner the client's book
// moves with the account.
TEST_F(LedgerProcedures, AnAccountKeptByPartnerTakesNoLineWithoutOne)
{
    const std::string ar = "0000100005", income = "0000300001", client = kClient1;
    // The partners' book of 应收账款 (every partner, the quarter) less the
    // account's March closing; the scenario may not move it.
    auto gap = [&] {
        double book = 0;
        for (const auto& r : Open("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                                  {Variant("C"), Variant(ar), Variant(""), Variant(""), Variant(""), Variant(Day("01-01")),
                                   Variant(Day("03-31")), Variant("1")}))
            book += r.at("Amount").toDouble() + r.at("Debit").toDouble() - r.at("Credit").toDouble();
        return book - Real("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + ar + "'");
    };
    auto clientClosing = [&] {
        return Real("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                    " where h.draft = 2 and a.BId = '" + ar + "' and a.Uid = '" + client + "'");
    };
    const double gap0 = gap(), client0 = clientClosing();
    Exec("update d_Bursary set AssistKind = 'E' where Id = '0000100006'");   // 其他应收款 by employee
    Exec("update d_Bursary set AssistKind = 'D' where Id = '0000400007'");   // 管理费用 by department

    struct Case {
        const char* what;
        std::vector<VLine> lines;
        int code;
    };
    const Case refused[] = {
        {"receivable without a partner", {{ar, 500, 0, "赊销"}, {income, 0, 500, "赊销"}}, -1024},
        {"payable without a partner", {{"0000400007", 300, 0, "", "", "", "00001"}, {"0000200001", 0, 300}}, -1024},
        {"receivable named, one line left without", {{ar, 200, 0, "", client}, {ar, 100, 0}, {income, 0, 300, "", client}}, -1024},
        {"employee account without an employee", {{"0000100006", 80, 0, "借支"}, {"0000100003", 0, 80}}, -1025},
        {"department account without a department", {{"0000400007", 60, 0, "办公费"}, {"0000100003", 0, 60}}, -1026},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const auto before = BalanceSnapshot(Q());
        const long long headers = Count("select count(*) from d_CW_Bilndx");
        EXPECT_EQ(Save(VHead{}, c.lines), c.code);
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), headers);
        EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
        EXPECT_EQ(BalanceSnapshot(Q()), before);
        EXPECT_NEAR(gap(), gap0, 0.005);
    }
    EXPECT_EQ(karst::ledger::SaveCountMessage(-1024), "凭证中有按往来单位辅助核算的科目，请选择往来单位后再保存!");

    // With the partner (the window puts it on every line) the sale is
    // stored and the client's book moves by its 500 with the account.
    VHead h;
    h.no = 71;
    ASSERT_EQ(Save(h, {{ar, 500, 0, "赊销", client}, {income, 0, 500, "赊销", client}}), 0);
    long long id = LastVoucher();
    EXPECT_NEAR(clientClosing(), client0 + 500, 0.005);
    EXPECT_NEAR(gap(), gap0, 0.005);
    ASSERT_EQ(Save(VHead{}, {{"0000100006", 80, 0, "借支", "", "00001"}, {"0000100003", 0, 80}}), 0);
    ASSERT_EQ(Save(VHead{}, {{"0000400007", 60, 0, "办公费", "", "", "00001"}, {"0000100003", 0, 60}}), 0);

    // A change that drops the partner is refused with its text; the voucher
    // stays as it was.
    std::string err;
    EXPECT_EQ(Save(h, {{ar, 650, 0, "赊销"}, {income, 0, 650, "赊销"}}, static_cast<int>(id), &err), -1024);
    EXPECT_EQ(err, "凭证中有按往来单位辅助核算的科目，请选择往来单位后再保存!");
    EXPECT_EQ(Count("select count(*) from d_cw_Account where BilId = " + std::to_string(id) + " and Uid = '" + client + "'"), 2);
    EXPECT_NEAR(clientClosing(), client0 + 500, 0.005);
    EXPECT_EQ(Save(h, {{ar, 650, 0, "赊销", client}, {income, 0, 650, "赊销", client}}, static_cast<int>(id), &err), 0) << err;
    EXPECT_NEAR(clientClosing(), client0 + 650, 0.005);
    EXPECT_NEAR(gap(), gap0, 0.005);
}

// An option or switch row that is not stored at all reads as 0: without
// "Iniover" the books are not started; without switch 102 neighbours'
// dates are not compared.
TEST_F(LedgerProcedures, MissingOptionRowsReadAsZero)
{
    Exec("delete from d_SystemCon where ConId = 102");
    VHead a;
    a.no = 70;
    a.date = Day("03-20");
    ASSERT_EQ(Save(a, CashSale(1)), 0);
    VHead earlier;
    earlier.no = 75;
    earlier.date = Day("03-05");
    EXPECT_EQ(Save(earlier, CashSale(1)), 0);

    Exec("delete from d_SystemData where SName = 'Iniover'");
    const long long headers = Count("select count(*) from d_CW_Bilndx");
    const long long lines = Count("select count(*) from d_cw_Account");
    VHead h;
    h.date = Day("03-05");
    EXPECT_EQ(Save(h, CashSale(5)), -201);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), headers);
    EXPECT_EQ(Count("select count(*) from d_cw_Account"), lines);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
}

TEST_F(LedgerProcedures, DateOrderOfNeighboursUnderSwitch102)
{
    Exec("update d_SystemCon set Stats = 1 where ConId = 102");
    VHead a;
    a.no = 50;
    a.date = Day("03-10");
    ASSERT_EQ(Save(a, CashSale(1)), 0);
    VHead b;
    b.no = 60;
    b.date = Day("03-20");
    ASSERT_EQ(Save(b, CashSale(1)), 0);
    VHead early;
    early.no = 55;
    early.date = Day("03-05");
    EXPECT_EQ(Save(early, CashSale(1)), -1041);
    VHead late;
    late.no = 55;
    late.date = Day("03-25");
    EXPECT_EQ(Save(late, CashSale(1)), -1042);
    VHead fits;
    fits.no = 55;
    fits.date = Day("03-15");
    EXPECT_EQ(Save(fits, CashSale(1)), 0);
    // A reversal takes the next number, so it is not dated before the last
    // voucher of its type either.
    const long long reversed = LastVoucher();
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    std::string msg;
    EXPECT_EQ(Red(reversed, Day("03-12"), &msg), -7);
    EXPECT_EQ(msg, "凭证日期不能小于上张凭证的日期！");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
    EXPECT_EQ(Red(reversed, Day("03-20"), &msg), 0) << msg;
    EXPECT_EQ(Count("select No from d_CW_Bilndx where RedBilId = " + std::to_string(reversed) + " and Red = 'T'"), 61);
}

TEST_F(LedgerProcedures, ChangedVoucherTakesItsLinksAlong)
{
    VHead h;
    h.no = 70;
    ASSERT_EQ(Save(h, CashSale(100)), 0);
    const std::string oldId = std::to_string(LastVoucher());
    const long long bill = Count("select min(BilId) from d_Bilndx where Draft = 2 and VchBilId = 0");
    ASSERT_GT(bill, 0);
    Exec("update d_Bilndx set VchBilId = " + oldId + " where BilId = " + std::to_string(bill));
    Exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount) values (1, " + oldId + ", 3, 100)");
    // One cashier entry names the voucher alone, one was taken from its cash line.
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, BilId) values (2, '0000100003', '" + Day("03-05") + "', 3, " + oldId + ")");
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, BilId, BilCode) select 2, '0000100003', '" + Day("03-05") +
         "', 3, BilId, Rec from d_cw_Account where BilId = " + oldId + " and BId = '0000100003'");
    Exec("update d_CW_Bilndx set FlowLock = 1, MoneyflowId = '00002' where BilId = " + oldId);
    const double cash3 = Real("select Debit3 from d_Bursary where Id = '0000100003'");

    std::string err;
    ASSERT_EQ(Save(VHead{}, CashSale(80)), 0);    // a second voucher to push the id on
    const std::string other = std::to_string(LastVoucher());
    h.no = 70;
    EXPECT_EQ(Save(h, CashSale(250), std::stoi(oldId), &err), 0) << err;
    const std::string newId = std::to_string(LastVoucher());
    EXPECT_NE(newId, other);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + oldId), 0);
    EXPECT_EQ(Count("select count(*) from d_cw_Account where BilId = " + oldId), 0);
    EXPECT_EQ(Count("select No from d_CW_Bilndx where BilId = " + newId), 70);
    EXPECT_EQ(Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)), std::stoll(newId));
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + newId), 1);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where BilId = " + newId), 2);
    // The line taken follows to the new voucher's cash line, which the line
    // picker then no longer offers.
    const long long newCashLine = Count("select Rec from d_cw_Account where BilId = " + newId + " and BId = '0000100003'");
    ASSERT_GT(newCashLine, 0);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where BilId = " + newId + " and BilCode = " + std::to_string(newCashLine)), 1);
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where BilId = " + newId + " and BilCode = 0"), 1);
    EXPECT_NE(Count("select FlowLock from d_CW_Bilndx where BilId = " + newId), 0);
    EXPECT_EQ(this->Scalar("select MoneyflowId from d_CW_Bilndx where BilId = " + newId).toString(), "00002");
    EXPECT_NEAR(Real("select Debit3 from d_Bursary where Id = '0000100003'"), cash3 + 80 - 100 + 250, 0.001);

    // A change made to the voucher as it stood before (another operator's
    // change stored it anew meanwhile) or to an unknown one: refused with
    // what may have happened, nothing stored.
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    for (const int stale : {std::stoi(oldId), 999999}) {
        EXPECT_EQ(Save(h, CashSale(5), stale, &err), -1) << stale;
        EXPECT_EQ(err, "该凭证已被其他操作员修改或删除，请重新调出后再修改！") << stale;
    }
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
    // A change to a number another voucher holds.
    VHead clash;
    clash.no = static_cast<int>(Count("select No from d_CW_Bilndx where BilId = " + other));
    EXPECT_EQ(Save(clash, CashSale(5), std::stoi(newId), &err), -1040);
    EXPECT_EQ(err, "凭证遍号重复，保存失败!");
    EXPECT_EQ(Count("select count(*) from d_cw_Account where BilId = " + newId), 2);
}

// Whose voucher may be changed: with switch 105 off only its maker's, as
// the window says; the server holds to it for any caller. The refused
// change leaves the voucher and its balances as they were.
TEST_F(LedgerProcedures, AVoucherIsChangedByItsMakerUnlessTheSwitchLetsOthers)
{
    const struct {
        int allowOthers;
        const char* maker;
        const char* changer;
        int code;
    } cases[] = {
        {0, "00000", "00003", -1057},
        {0, "00003", "00003", 0},
        {1, "00000", "00003", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " -> " + c.changer + " switch " + std::to_string(c.allowOthers));
        Exec("update d_SystemCon set Stats = " + std::to_string(c.allowOthers) + " where ConId = 105");
        LoginAs(c.maker);
        VHead h;
        ASSERT_EQ(Save(h, CashSale(300)), 0);
        const long long id = LastVoucher();
        const double cash3 = Real("select Debit3 from d_Bursary where Id = '0000100003'");
        const double income3 = Real("select Lend3 from d_Bursary where Id = '0000300001'");

        LoginAs(c.changer);
        std::string err;
        EXPECT_EQ(Save(h, CashSale(450), static_cast<int>(id), &err), c.code) << err;
        if (c.code != 0) {
            EXPECT_EQ(err, "不允许修改其他人制作的凭证");
            EXPECT_EQ(LastVoucher(), id);
            EXPECT_NEAR(Real("select sum(debit) from d_cw_Account where BilId = " + std::to_string(id)), 300, 0.001);
            EXPECT_EQ(this->Scalar("select InPutId from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), c.maker);
            EXPECT_NEAR(Real("select Debit3 from d_Bursary where Id = '0000100003'"), cash3, 0.001);
            EXPECT_NEAR(Real("select Lend3 from d_Bursary where Id = '0000300001'"), income3, 0.001);
        } else {
            const long long changed = LastVoucher();
            EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where BilId = " + std::to_string(id)), 0);
            EXPECT_EQ(this->Scalar("select InPutId from d_CW_Bilndx where BilId = " + std::to_string(changed)).toString(),
                      c.changer);
            EXPECT_NEAR(Real("select Debit3 from d_Bursary where Id = '0000100003'"), cash3 + 150, 0.001);
            EXPECT_NEAR(Real("select Lend3 from d_Bursary where Id = '0000300001'"), income3 + 150, 0.001);
        }
    }
    LoginAs("00000");
}

// A voucher made from a bill books what the bill moved. With switch 103 on
// (as the demo has it) the window shows its lines read-only and lets its
// header change; the server holds its maker to the same whatever he sends:
// other accounts, amounts, a partner dropped or a line split are refused
// and change nothing, a new summary, date or line text is stored, and the
// voucher stays one from a bill. With the switch off its lines change.
TEST_F(LedgerProcedures, AVoucherFromABillKeepsItsLinesWhileTheSwitchSaysSo)
{
    int bill = 0;
    ASSERT_EQ(PostCiteBill(2, "03-12", kSupplier1, {{kPc, 2, 100}}, {}, &bill), 0);
    ASSERT_EQ(CiteOneBill(bill), 0);
    long long id = Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill));
    ASSERT_GT(id, 0);
    // As cited: 库存商品 debit 200, the supplier's 应付账款 credit 200.
    const auto booked = [&](long long v) {
        std::vector<std::string> out;
        for (const auto& r : Query("select BId || '|' || Uid || '|' || debit || '|' || lend from d_cw_Account where BilId = " +
                                   std::to_string(v) + " order by BId")
                                 .rows)
            out.push_back(r[0].toString());
        return out;
    };
    const std::vector<std::string> made = {"0000100001||200.0|0.0", "0000200001|" + std::string(kSupplier1) + "|0.0|200.0"};
    ASSERT_EQ(booked(id), made);
    Exec("update d_SystemCon set Stats = 1 where ConId = 103");
    const auto before = BalanceSnapshot(Q());

    VHead h;
    h.type = "0";
    h.sourceBilId = bill;
    const struct {
        const char* what;
        std::vector<VLine> lines;
    } refused[] = {
        {"other accounts", {{"0000400007", 200, 0}, {"0000100003", 0, 200}}},
        {"other amounts", {{"0000100001", 300, 0}, {"0000200001", 0, 300, "", kSupplier1}}},
        {"the partner dropped", {{"0000100001", 200, 0}, {"0000200001", 0, 200}}},
        {"a line split", {{"0000100001", 150, 0}, {"0000100001", 50, 0}, {"0000200001", 0, 200, "", kSupplier1}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(Save(h, c.lines, static_cast<int>(id), &err), -1058);
        EXPECT_EQ(err, "不允许修改进销存生成的凭证的分录!");
        EXPECT_EQ(booked(id), made);
        EXPECT_EQ(BalanceSnapshot(Q()), before);
    }

    // The header and the line texts change; sent as a voucher entered by
    // hand, it is still the bill's.
    h.summary = "两台电脑";
    h.date = Day("03-15");
    h.type = "1";
    std::string err;
    ASSERT_EQ(Save(h, {{"0000100001", 200, 0, "电脑"}, {"0000200001", 0, 200, "欠华东", kSupplier1}}, static_cast<int>(id), &err),
              0)
        << err;
    id = LastVoucher();
    EXPECT_EQ(Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)), id);
    EXPECT_EQ(Scalar("select Type || ' ' || summary || ' ' || Date from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(),
              "0 两台电脑 " + Day("03-15"));
    EXPECT_EQ(booked(id), made);
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    EXPECT_EQ(Save(h, refused[1].lines, static_cast<int>(id), &err), -1058);

    // Switched off, the lines are the maker's to change.
    Exec("update d_SystemCon set Stats = 0 where ConId = 103");
    ASSERT_EQ(Save(h, refused[1].lines, static_cast<int>(id), &err), 0) << err;
    EXPECT_EQ(booked(LastVoucher()),
              (std::vector<std::string>{"0000100001||300.0|0.0", "0000200001|" + std::string(kSupplier1) + "|0.0|300.0"}));
}

// A pay voucher deleted in the voucher window takes the payroll's mark of
// it along, as the payroll's own saves write the mark with the voucher: the
// payment's (naming the voucher) and the allocation's (naming the month).
TEST_F(LedgerProcedures, ADeletedPayVoucherTakesItsPayrollMarkAlong)
{
    const std::string start = this->Scalar("select StartDate from d_MonthProc where period = 3").toString().substr(0, 10);
    ASSERT_EQ(Count("select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = '" + start + "'"), 0);
    // As the payroll saves them: the voucher and its mark in one save.
    auto save = [&](int source, const std::string& mark, const std::vector<VLine>& lines) {
        VHead h;
        h.date = Day("03-28");
        h.type = "2";
        h.summary = "工资";
        h.sourceBilId = source;
        return SaveTestVoucher(h, lines, 0, nullptr,
                               "INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES(" + mark + ", '" + start + "', 9000)");
    };
    ASSERT_EQ(save(-1, "'-1', '-1'", {{"0000400007", 9000, 0}, {"0000200005", 0, 9000}}), 0);
    const long long allocation = LastVoucher();
    ASSERT_EQ(save(-2, "'-4', '-#Bilid#'", {{"0000200005", 9000, 0}, {"0000100004", 0, 9000}}), 0);
    const long long payment = LastVoucher();
    const std::string marks = "select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date = '" + start + "'";
    ASSERT_EQ(Count(marks), 2);
    ASSERT_EQ(Count("select count(*) from d_GZ_BaseSalary where Eid = '-4' and PayItemId = '-" + std::to_string(payment) + "'"), 1);

    std::string msg;
    EXPECT_EQ(Delete(payment, &msg), 0) << msg;
    EXPECT_EQ(Count("select count(*) from d_GZ_BaseSalary where Eid = '-4' and Date = '" + start + "'"), 0);
    EXPECT_EQ(Count("select count(*) from d_GZ_BaseSalary where Eid = '-1' and Date = '" + start + "'"), 1);
    EXPECT_EQ(Delete(allocation, &msg), 0) << msg;
    EXPECT_EQ(Count(marks), 0);
    // February's marks stay with February's vouchers.
    EXPECT_EQ(Count("select count(*) from d_GZ_BaseSalary where Eid in ('-1', '-4') and Date < '" + start + "'"),
              Count("select count(*) from d_CW_Bilndx where Type = '2' and SourceBilId in (-1, -2) and period < 3"));
}

TEST_F(LedgerProcedures, StateTransitionsAndWhatTheyLock)
{
    ASSERT_EQ(Save(VHead{}, CashSale(10)), 0);
    const long long cash = LastVoucher();
    ASSERT_EQ(Save(VHead{}, {{"0000400007", 10, 0}, {"0000200009", 0, 10}}), 0);
    const long long plain = LastVoucher();
    std::string msg;
    struct Step {
        int mode;
        long long id;
        const char* who;
        int rc;
    };
    const Step steps[] = {
        {1, plain, "00000", -1},   // no cash or bank line: nothing to sign
        {2, cash, "00000", -1},    // not signed yet
        {12, cash, "00000", -1},   // not audited yet
        {8, cash, "", -1},         // not marked
        {7, cash, "00000", 0},     // mark
        {11, cash, "00000", -1},   // a marked voucher is not audited
        {1, cash, "00000", -1},    // nor signed
        {7, cash, "00000", -1},    // nor marked twice
        {8, cash, "", 0},          // unmark
        {11, cash, "00000", 0},    // audit
        {11, cash, "00000", -1},   // twice
        {7, cash, "00000", -1},    // an audited voucher is not marked
        {1, cash, "00000", 0},     // sign
        {12, cash, "00000", 0},    // un-audit
        {2, cash, "00000", 0},     // unsign
        {3, cash, "00000", -1},    // a mode the window never sends
        {11, 999999, "00000", -1}, // unknown voucher
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("mode " + std::to_string(s.mode));
        EXPECT_EQ(Check(s.mode, s.id, s.who, &msg), s.rc);
        EXPECT_EQ(msg.empty(), s.rc == 0) << msg;
    }
    // Audited: the server refuses to change or delete it.
    ASSERT_EQ(Check(11, cash, "00000"), 0);
    std::string err;
    const auto before = BalanceSnapshot(Q());
    EXPECT_EQ(Save(VHead{}, CashSale(99), static_cast<int>(cash), &err), -1050);
    EXPECT_EQ(err, "凭证已经审核,不能修改或删除!");
    EXPECT_EQ(Delete(cash, &err), -1050);
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    // Posted (by the month's posting): refused as well.
    Exec("update d_CW_Bilndx set Accounter = '00000' where BilId = " + std::to_string(plain));
    EXPECT_EQ(Save(VHead{}, CashSale(99), static_cast<int>(plain), &err), -1052);
    EXPECT_EQ(Delete(plain, &err), -1052);
    EXPECT_EQ(Check(12, plain, "00000"), -1);
    EXPECT_EQ(BalanceSnapshot(Q()), before);
}

TEST_F(LedgerProcedures, RedReversalAndDeleteUndoTheVoucher)
{
    const auto before = BalanceSnapshot(Q());
    ASSERT_EQ(Save(VHead{}, {{"0000100004", 500, 0}, {"0000100005", 0, 300, "", kClient1}, {"0000300001", 0, 200}}), 0);
    const long long id = LastVoucher();
    EXPECT_NE(BalanceSnapshot(Q()), before);
    std::string msg;
    EXPECT_EQ(Red(id, Day("04-01"), &msg), -5);
    EXPECT_EQ(Red(999999, Day("03-06"), &msg), -1);
    ASSERT_EQ(Red(id, Day("03-06"), &msg), 0) << msg;
    const long long red = LastVoucher();
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    // The reversal is red to every list (Red and RedOld 'T'); the original is
    // marked reversed (Red 'F', RedOld 'T').
    EXPECT_EQ(this->Scalar("select Red || RedOld from d_CW_Bilndx where BilId = " + std::to_string(red)).toString(), "TT");
    EXPECT_EQ(Count("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(red)), id);
    EXPECT_EQ(this->Scalar("select RedOld from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "T");
    EXPECT_EQ(Count("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(id)), red);
    EXPECT_NEAR(Real("select sum(debit) from d_cw_Account where BilId = " + std::to_string(red)), -500, 0.001);
    EXPECT_EQ(Red(id, Day("03-06"), &msg), -3);    // reversed already
    EXPECT_EQ(Red(red, Day("03-06"), &msg), -2);   // a reversal itself

    // While the reversal stands, neither voucher changes and the original is
    // not deleted alone: either would leave the reversal's amounts against
    // a voucher that no longer holds them.
    std::string err;
    EXPECT_EQ(Save(VHead{}, {{"0000100004", 900, 0}, {"0000300001", 0, 900}}, static_cast<int>(id), &err), -1053);
    EXPECT_EQ(err, "红冲过的凭证和红字凭证不能修改!");
    EXPECT_EQ(Save(VHead{}, {{"0000100004", -900, 0}, {"0000300001", 0, -900}}, static_cast<int>(red), &err), -1053);
    EXPECT_EQ(Delete(id, &msg), -1054);
    EXPECT_EQ(msg, "凭证已经红冲,请先删除它的红字凭证!");
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 2 and BilId in (" + std::to_string(id) + ", " +
                    std::to_string(red) + ")"),
              2);

    // Deleting the reversal brings the original back; deleting that too
    // leaves every account as before.
    EXPECT_EQ(Delete(red, &msg), 0) << msg;
    EXPECT_EQ(this->Scalar("select RedOld from d_CW_Bilndx where BilId = " + std::to_string(id)).toString(), "F");
    Exec("insert into D_cn_MoneyData (TypeID, BilId, period, InAmount) values (1, " + std::to_string(id) + ", 3, 500)");
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, BilId, BilCode) select 0, '0000100004', '" + Day("03-05") +
         "', 3, BilId, Rec from d_cw_Account where BilId = " + std::to_string(id) + " and BId = '0000100004'");
    EXPECT_EQ(Delete(id, &msg), 0) << msg;
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    EXPECT_EQ(Count("select count(*) from D_cn_MoneyData where BilId = " + std::to_string(id)), 0);
    // The cashier entry stays, no longer naming the voucher or its line.
    EXPECT_EQ(Count("select count(*) from d_cn_BankAccount where Bid = '0000100004' and Period = 3 and BilId = 0 and BilCode = 0"), 1);
    EXPECT_EQ(Delete(id, &msg), -1);

    // A marked voucher is not reversed.
    ASSERT_EQ(Save(VHead{}, CashSale(10)), 0);
    ASSERT_EQ(Check(7, LastVoucher(), "00000"), 0);
    EXPECT_EQ(Red(LastVoucher(), Day("03-06"), &msg), -4);
}

TEST_F(LedgerProcedures, LoadLatestBalanceAndBillsBehind)
{
    VHead h;
    h.summary = "借款";
    ASSERT_EQ(Save(h, {{"0000100003", 30, 0, "m1", "", "00003"}, {"0000200009", 0, 30, "m2"}}), 0);
    const long long id = LastVoucher();
    TClientDataSet head, lines;
    ASSERT_EQ(DmOpenProc("d_cw_LoadCount;1", {"@BilId", "@SourceBiLid", "@cKind"}, {Variant(id), Variant(0), Variant("T")}, &head), 0);
    ASSERT_EQ(head.RecordCount(), 1);
    EXPECT_EQ(head.FieldByName("summary")->AsString(), "借款");
    EXPECT_EQ(head.FieldByName("Type")->AsString(), "1");
    EXPECT_EQ(head.FieldByName("Biltype")->AsInteger(), 81);
    ASSERT_EQ(DmOpenProc("d_cw_LoadCount;1", {"@BilId", "@SourceBiLid", "@cKind"}, {Variant(id), Variant(0), Variant("D")}, &lines), 0);
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines.FieldByName("Bid")->AsString(), "0000100003");
    EXPECT_EQ(lines.FieldByName("bPersoncode")->AsString(), "1001");
    EXPECT_EQ(lines.FieldByName("CashWater")->AsString(), "True");
    EXPECT_EQ(lines.FieldByName("Memo")->AsString(), "m1");
    EXPECT_EQ(lines.FieldByName("Eid")->AsString(), "00003");

    // Latest balance of cash worked out from its opening and lines.
    const double open = Real("select DebitYe0 - LendYe0 from d_Bursary where Id = '0000100003'");
    const double before = Real("select sum(debit - lend) from d_cw_Account where BId = '0000100003' and period < 3");
    const double d3 = Real("select sum(debit) from d_cw_Account where BId = '0000100003' and period = 3");
    const double l3 = Real("select sum(lend) from d_cw_Account where BId = '0000100003' and period = 3");
    TClientDataSet ye;
    ASSERT_EQ(DmOpenProc("d_cw_YEBrowse;1", {"@Bid"}, {Variant("0000100003")}, &ye), 0);
    ASSERT_EQ(ye.RecordCount(), 1);
    EXPECT_NEAR(ye.FieldByName("IniYE")->AsFloat(), std::fabs(open + before), 0.001);
    EXPECT_NEAR(ye.FieldByName("CurrDebit")->AsFloat(), d3, 0.001);
    EXPECT_NEAR(ye.FieldByName("CurrLend")->AsFloat(), l3, 0.001);
    EXPECT_NEAR(ye.FieldByName("CurrYE")->AsFloat(), std::fabs(open + before + d3 - l3), 0.001);
    EXPECT_EQ(ye.FieldByName("CurrDirection")->AsString(), open + before + d3 - l3 > 0 ? "借" : "贷");
    EXPECT_EQ(ye.FieldByName("BFullName")->AsString(), "现金");

    // Bills behind: none for a hand voucher, one for a demo voucher from a
    // bill, -1 for an unknown voucher.
    TClientDataSet bills;
    EXPECT_EQ(DmOpenProc("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant("C"), Variant(id)}, &bills), 0);
    EXPECT_EQ(DmOpenProc("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant("C"), Variant(999999)}, &bills), -1);
    const long long fromBill = Count("select min(VchBilId) from d_Bilndx where VchBilId > 0");
    ASSERT_GT(fromBill, 0);
    const long long billCount = Count("select count(*) from d_Bilndx where Draft = 2 and VchBilId = " + std::to_string(fromBill));
    EXPECT_EQ(DmOpenProc("d_CheckLoadBil;1", {"@szMode", "@nBilID"}, {Variant("C"), Variant(fromBill)}, &bills),
              billCount == 1 ? 1 : 2);
    EXPECT_EQ(bills.RecordCount(), billCount);
}

TEST_F(LedgerProcedures, NumbersCountStoredVouchersOnly)
{
    // A header staged by a save that never finished holds no number.
    Exec("insert into d_CW_Bilndx (Biltype, Date, counttype, No, period, draft) values (81, '" + Day("03-05") +
         "', 1, 900, 3, 3)");
    TParams out;
    DmExecuteProc("D_CW_GetBilNumber;1", {"@nWork", "@nBilType", "@szDate", "@szNumberin", "@vtid", "@szNumber", "@szDate2"},
                  {Variant(2), Variant(81), Variant(Day("03-05")), Variant(""), Variant("1"), Variant(0), Variant("")}, &out);
    const long long next = Count("select max(No) from d_CW_Bilndx where draft = 2 and period = 3 and counttype = 1") + 1;
    EXPECT_EQ(out.ParamByName("@szNumber").AsString(), std::to_string(next));
    Exec("delete from d_CW_Bilndx where draft = 3");
}

} // namespace
} // namespace ledgertest
