#include "MultiBookRows.h"

#include <cmath>

namespace karst::ledger {

std::vector<std::pair<std::string, std::string>> MultiBookColumns(const std::vector<TMultiBookRecord>& records)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : records) {
        if (r.BilCode != records.front().BilCode)
            break;
        out.emplace_back(r.Id, r.FullName);
    }
    return out;
}

std::vector<TMultiBookRow> BuildMultiBookRows(const TMultiBookInput& in)
{
    const bool debitSide = in.sideWord == "借方";
    std::vector<TMultiBookRow> rows;
    // A row per voucher at most, and two total rows a month.
    rows.reserve(in.records.size() + 32);
    TMultiBookRow open;
    open.Memo = "上期余额";
    open.Direction = debitSide ? "借" : "贷";
    open.YE = in.opening;
    open.columns = in.subOpenings;
    open.total = true;
    rows.push_back(open);
    if (!in.movements)
        return rows;

    double monthD = 0, monthL = 0, yearD = 0, yearL = 0;
    std::map<std::string, double> monthCols, yearCols;
    auto totals = [&]() {
        const TMultiBookRow& above = rows.back();
        TMultiBookRow m;
        m.Memo = "本月合计";
        m.columns = monthCols;
        m.ADebit = monthD;
        m.ALend = monthL;
        m.Direction = above.Direction;
        m.YE = above.YE;
        m.total = true;
        rows.push_back(std::move(m));
        TMultiBookRow y;
        y.Memo = "本年累计";
        for (const auto& [id, v] : in.subOpenings)
            y.columns[id] = v;
        for (const auto& [id, v] : yearCols)
            y.columns[id] += v;
        y.ADebit = yearD + in.earlierDebit;
        y.ALend = yearL + in.earlierLend;
        y.Direction = rows.back().Direction;
        y.YE = rows.back().YE;
        y.total = true;
        rows.push_back(std::move(y));
        monthCols.clear();
        monthD = monthL = 0;
    };
    std::string code, month;
    TMultiBookRow* current = nullptr;
    for (const auto& r : in.records) {
        if (current == nullptr || r.BilCode != code) {
            const std::string m = r.Date.size() >= 7 ? r.Date.substr(0, 7) : r.Date;
            if (current != nullptr && m != month)
                totals();
            month = m;
            code = r.BilCode;
            const TMultiBookRow& prev = rows.back();
            TMultiBookRow row;
            row.Date = r.Date;
            row.TypeName = r.TypeName;
            row.Memo = r.Memo;
            row.ADebit = r.ADebit;
            row.ALend = r.ALend;
            row.BilId = r.BilId;
            // The previous balance as a signed figure on the debit side, then
            // this voucher's movement.
            const double p = prev.Direction == "借" ? prev.YE : -prev.YE;
            const double b = p + r.ADebit - r.ALend;
            const double rb = std::round(b * 100.0);
            row.Direction = rb > 0 ? "借" : rb < 0 ? "贷" : rows.front().Direction;
            row.YE = std::fabs(b);
            monthD += r.ADebit;
            monthL += r.ALend;
            yearD += r.ADebit;
            yearL += r.ALend;
            rows.push_back(std::move(row));
            current = &rows.back();
        }
        const double amount = debitSide ? r.Debit - r.Lend : r.Lend - r.Debit;
        // A second line of the same sub-account in one voucher adds, so the
        // row's columns always sum to its amount.
        current->columns[r.Id] += amount;
        monthCols[r.Id] += amount;
        yearCols[r.Id] += amount;
    }
    if (current != nullptr)
        totals();
    return rows;
}

} // namespace karst::ledger
