// A statement of the demo books worked out as the statement window does:
// the lines of a formula set into a grid (row r = line r; columns 3, 4, 7,
// 8 = C, D, G, H), each formula computed by the formula engine over the
// account (or cash-flow item) rows given.
#pragma once

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uReportSum.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ledgertest {

// Half a cent: two amounts closer than this are the same money.
inline constexpr double Cent = 0.005;

// The lines (A..H) of a formula set: the kind's own set (mid 0) or an archive.
inline std::vector<std::vector<std::string>> StatementLines(char kind, int mid = 0)
{
    TClientDataSet ds;
    DmOpenProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"},
               {Variant(std::string(1, kind)), Variant(mid), Variant(0)}, &ds);
    std::vector<std::vector<std::string>> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::vector<std::string> line;
        for (const char* f : {"A", "B", "C", "D", "E", "F", "G", "H"})
            line.push_back(ds.FieldByName(f)->AsString());
        out.push_back(line);
    }
    return out;
}

inline std::unique_ptr<TStringKarstGrid> ComputeStatement(char kind, TClientDataSet& balances, int period, int months)
{
    const auto lines = StatementLines(kind);
    auto grid = std::make_unique<TStringKarstGrid>(nullptr);
    grid->ColCount = 9;
    grid->RowCount = static_cast<int>(lines.size()) + 1;
    TReportSum sum;
    sum.StatementKind = kind;
    sum.Balances = &balances;
    sum.ResultGrid = grid.get();
    sum.ReportPeriod = period;
    sum.MonthCount = months;
    for (size_t r = 0; r < lines.size(); ++r)
        for (int c : {3, 4, 7, 8}) {
            const int field = c == 3 ? 2 : c == 4 ? 3 : c == 7 ? 6 : 7;
            // Stored formulas name accounts by id; the window shows codes.
            bool all = false;
            const std::string shown = sum.ConvertFormulaAccounts(lines[r][size_t(field)], "ID", all);
            EXPECT_TRUE(all) << lines[r][size_t(field)];
            grid->SetCells(c, static_cast<int>(r) + 1, sum.EvaluateCellFormula(shown));
        }
    return grid;
}

// The accounts as the statement window loads them.
inline bool LoadStatementAccounts(TClientDataSet& accounts)
{
    return DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", &accounts);
}

inline double StatementCell(TStringKarstGrid& g, char col, int line)
{
    const int c = col == 'C' ? 3 : col == 'D' ? 4 : col == 'G' ? 7 : 8;
    return StrToAmount(g.GetCells(c, line));
}

} // namespace ledgertest
