// The payroll over the in-process server on the demo set grown to 2,000
// employees with 8 pay items, paid in every period of the year.
//
// BM_PayDataLoad2000: the pay-data window of March declared and loaded, every
// employee's income tax computed and stored (the taxes are cleared before
// each run, so that all 2,000 are written).
// BM_Allocation2000: March's allocation: the credit rows, the debit rows by
// account, the check and the voucher saved with its mark (undone between
// runs by the re-allocation).
// BM_EmployeePay12Periods: the employee pay report over the year: items,
// amounts pivoted per employee and the totals.
#include "BenchClient.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "PayGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPayData.h"
#include "uSysComn.h"
#include "uVoucherTexts.h"

#include "testing/ClientFixture.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Times three payroll jobs through the client's code against one shared environment. PayEnv
// prepares the session and the staff once, on the first Get, so data changed by one benchmark
// stays for the others. The load clears March's taxes before each run, and the allocation takes
// itself back after each. Pay rows are dated with the start date of their period, which is why
// statements about March's pay name 2026-03-01. The row checks compare against the count below.
constexpr int Employees = 2000;

struct PayEnv : karst::bench::BenchClient {

    PayEnv()
    {
        session.SetLoginDate(2026, 3, 31);
        LoadSystemSwitches();
        LoadCurrentPeriod();
        LoadNumberDigits();
        // Three more items: eight in all.
        session.Exec("insert into d_GZ_PayItem (ID, name, kind, deleted, tax, bid, ShowOrder, SysItem) values "
                     "('0005', '交通补贴', 'I', 0, 1, '0000200005', 6, 0), ('0006', '餐费补贴', 'I', 0, 0, '0000200005', 7, 0), "
                     "('0007', '工会会费', 'D', 0, 1, '0000200009', 8, 0)");
        // Grows into a single insert with 2,000 value rows, so the staff takes one call to the
        // server instead of one per employee.
        std::string staff = "insert into d_Employee (Id, ParId, PersonCode, FullName, Did) values ";
        for (int i = 1; i <= Employees; ++i) {
            char row[96];
            // Departments take turns from 00001 to 00005: employee 1 goes to 00002 and employee 5
            // to 00001, which gives each 400 people. The B in front of the number marks the added
            // staff, and the statements below select them by it. A row stays well under the 96
            // bytes of the buffer.
            std::snprintf(row, sizeof row, "%s('B%05d', '00000', 'B%05d', '职员%05d', '%05d')", i > 1 ? ", " : "", i, i,
                          i, 1 + i % 5);
            staff += row;
        }
        session.Exec(staff);
        // Department 00004 alone is charged to 0000400006, which is 400 people; the other 1,600 go
        // to 0000400007.
        session.Exec("insert into d_GZ_EmployeeFee (Eid, BId) select Id, case when Did = '00004' then '0000400006' "
                     "else '0000400007' end from d_Employee where Id like 'B%'");
        // Every employee paid in every period: basic, piece-rate row,
        // allowances, pension, union fee and the tax.
        session.Exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) "
                     "select e.Id, i.ID, m.StartDate, case i.ID when '0001' then 4000 + (cast(substr(e.Id, 2) as integer) * 37 % 8000) "
                     "when '0003' then 500 when '0004' then 400 when '0005' then 300 when '0006' then 200 "
                     "when '0007' then 20 else 0 end "
                     "from d_Employee e cross join d_GZ_PayItem i cross join d_MonthProc m "
                     "where e.Id like 'B%' and m.period between 1 and 12");
    }
    static PayEnv& Get()
    {
        static PayEnv e;
        return e;
    }
};

void BM_PayDataLoad2000(benchmark::State& state)
{
    PayEnv& env = PayEnv::Get();
    for (auto _ : state) {
        state.PauseTiming();
        env.session.Exec("update d_GZ_BaseSalary set Amount = 0 where PayItemId = '0000' and Date = '2026-03-01'");
        state.ResumeTiming();
        auto* f = new TfrmPayData(Application, "3");
        f->DeclareColumns();
        f->LoadData();
        // Checking and destroying the window stay off the clock.
        state.PauseTiming();
        if (f->GrdMain->RowCount < Employees + 2)
            state.SkipWithError("rows missing");
        delete f;
        state.ResumeTiming();
    }
    // Read back from the table and not from the grid, so it shows what was really stored. It is
    // taken once after the loop and so reflects the last run.
    state.counters["taxes_stored"] = env.session.Scalar("select count(*) from d_GZ_BaseSalary where PayItemId = '0000' "
                                                        "and Date = '2026-03-01' and Amount > 0")
                                         .toDouble();
}
BENCHMARK(BM_PayDataLoad2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Allocation2000(benchmark::State& state)
{
    PayEnv::Get();
    // The value lists below follow this order: mode, employee, first day, last day.
    const TProcNames setNames = {"@szMode", "@szEid", "@szDateBegin", "@szDateEnd"};
    for (auto _ : state) {
        TSClientDataSet credit, debit;
        DmOpenProc("d_Gz_PaySet;1", setNames, {Variant("L"), Variant(""), Variant("2026-03-01"), Variant("2026-03-31")},
                   &credit);
        DmOpenProc("d_Gz_PaySet;1", setNames, {Variant("S"), Variant(""), Variant("2026-03-01"), Variant("2026-03-31")},
                   &debit);
        credit.First();
        // The first credit row's amount is used twice: the call below receives it, and the mark
        // saved with the voucher records it.
        const double rowOne = credit.FieldByName("Amount")->AsFloat();
        if (DmExecuteProc("d_Gz_PayAssign;1", {"@szMode", "@szDate", "@szDateBegin", "@szDateEnd", "@szAmount"},
                          {Variant("D"), Variant("2026-03-31"), Variant("2026-03-01"), Variant("2026-03-31"),
                           Variant(rowOne)}) != 0) {
            state.SkipWithError("allocation refused");
            break;
        }
        karst::ledger::TTitleCount title;
        karst::ledger::TAccounCols lines;
        title.Date = "2026-03-31";
        title.summary = "2026年3月工资费用分配";
        title.Type = "2";
        title.counttype = 1;
        title.period = CurrentPeriod;
        title.InPutId = OperatorID;
        title.draft = 3;
        title.Biltype = 81;
        title.SourceBilId = -1;
        double total = 0, rest = 0;
        std::string payable;
        // The total takes in all credit rows, the rest all but the first, whose account is kept as
        // payable. Rows of 900, 60 and 40 give a total of 1000 and a rest of 100.
        for (credit.First(); !credit.Eof(); credit.Next()) {
            const double v = credit.FieldByName("Amount")->AsFloat();
            total += v;
            if (payable.empty())
                payable = credit.FieldByName("BID")->AsString();
            else
                rest += v;
        }
        bool first = true;
        for (credit.First(); !credit.Eof(); credit.Next()) {
            auto& l = lines.AddRow();
            l.Bid = credit.FieldByName("BID")->AsString();
            // The first line credits the whole total in place of its own amount, the others credit
            // their own: 1000 + 60 + 40 = 1100 in the example.
            l.lend = first ? total : credit.FieldByName("Amount")->AsFloat();
            l.Biltype = 81;
            l.DATE = title.Date;
            l.period = title.period;
            first = false;
        }
        for (debit.First(); !debit.Eof(); debit.Next()) {
            auto& l = lines.AddRow();
            l.Bid = debit.FieldByName("Bid")->AsString();
            l.debit = debit.FieldByName("Amount")->AsFloat();
            l.Biltype = 81;
            l.DATE = title.Date;
            l.period = title.period;
        }
        // Debits the rest to the payable account. With debit rows of 1000 in all, the debits come
        // to 1000 + 100 = 1100 and match the credits, and the payable account is left with a net
        // credit of 900, the amount of its own row.
        auto& last = lines.AddRow();
        last.Bid = payable;
        last.debit = rest;
        last.Biltype = 81;
        last.DATE = title.Date;
        last.period = title.period;
        std::string head, detail, error;
        title.GetStrTitle(head);
        lines.GetStrDetail(detail);
        // The mark is appended to the detail text, so it reaches the server in the same save call
        // as the voucher. The leading space keeps it apart from the statement before it.
        detail += " INSERT INTO d_GZ_BaseSalary(Eid, PayItemId, [Date], Amount) VALUES('-1', '-1', '2026-03-01'" +
                  karst::ledger::SqlValueFloat(rowOne) + ")";
        if (const int rc = DmSaveCount(head, detail, 0, error); rc != 0) {
            state.SkipWithError(("voucher refused " + std::to_string(rc)).c_str());
            break;
        }
        state.PauseTiming();
        DmExecuteProc("d_Gz_RePayAssign;1", {"@szDateBegin", "@szDateEnd", "@Msg"},
                      {Variant("2026-03-01"), Variant("2026-03-31"), Variant("")});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Allocation2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EmployeePay12Periods(benchmark::State& state)
{
    PayEnv::Get();
    const TProcNames names = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};
    for (auto _ : state) {
        // The grid and the data sets are new in each run, so building the columns is part of the
        // figure.
        TVibGrid grid(nullptr);
        TColumns& c = *grid.Columns;
        TSClientDataSet items, rows;
        DmOpenProc("D_GZ_EmployeePay;1", names,
                   {Variant("I"), Variant(""), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-12-31")},
                   &items);
        for (const char* f : {"FIX", "Dname", "personcode", "ename", "bankbill"})
            c.AddColumn(f, f, colkind::Text, 0, 0, true);
        // One column per pay item, named by the item's id. They are declared before the pivot,
        // which is given payitemid to tell the items apart.
        for (items.First(); !items.Eof(); items.Next())
            c.AddColumn(items.FieldByName("id")->AsString(), items.FieldByName("name")->AsString(), colkind::Amount, 0,
                        0, true);
        for (const char* f : {"YFtotal", "YKtotal", "HStotal", "SFtotal", "EID", "did"})
            c.AddColumn(f, f, colkind::Amount, 0, 0, true);
        grid.ApplyColumns();
        grid.RowCount = 2;
        // Employee and department stay empty, so the report covers the whole staff, as the row
        // check at the end requires.
        DmOpenProc("D_GZ_EmployeePay;1", names,
                   {Variant("E"), Variant("E"), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-12-31")},
                   &rows);
        rows.First();
        PivotPayRows("eid", "payitemid", "amount", &rows, {"eid", "Dname", "personcode", "ename", "bankbill"}, &grid);
        DmOpenProc("D_GZ_EmployeePay;1", names,
                   {Variant("F"), Variant("E"), Variant(""), Variant(""), Variant("2026-01-01"), Variant("2026-12-31")},
                   &rows);
        rows.First();
        // Follows the pivot on the same grid and is keyed by the same eid. The data set was
        // reopened in between and now holds the totals.
        FillPayTotals("eid", &rows, &grid, false, " ", " ");
        grid.CalcTotals();
        // Asks for at least 2,002 rows, two more than the added staff; employees of the demo set
        // can only raise the count.
        if (grid.RowCount < Employees + 2) {
            state.SkipWithError("rows missing");
            break;
        }
    }
}
BENCHMARK(BM_EmployeePay12Periods)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
