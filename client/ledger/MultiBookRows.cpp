#include "MultiBookRows.h"

#include <cmath>
#include <utility>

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

TMultiBookBuilder::TMultiBookBuilder(const TMultiBookInput& in, std::function<void(TMultiBookRow&)> onRow)
    : in_(in), onRow_(std::move(onRow)), debitSide_(in.sideWord == "借方")
{
    TMultiBookRow open;
    open.Memo = "上期余额";
    // The opening comes on the account's side; like every balance of the
    // book it shows as an amount under the side it stands on, so a
    // credit-side account opening in debit shows 借 and no minus sign. A
    // zero balance shows the account's side.
    firstDirection_ = debitSide_ ? "借" : "贷";
    const double b = debitSide_ ? in.opening : -in.opening;
    const double rb = std::round(b * 100.0);
    open.Direction = rb > 0 ? "借" : rb < 0 ? "贷" : firstDirection_;
    open.YE = std::fabs(b);
    open.columns = in.subOpenings;
    open.total = true;
    lastDirection_ = open.Direction;
    lastYE_ = open.YE;
    onRow_(open);
}

void TMultiBookBuilder::totals()
{
    // Both rows carry the balance of the row above.
    auto total = [this](const char* memo, std::map<std::string, double> columns, double debit, double lend) {
        TMultiBookRow t;
        t.Memo = memo;
        t.columns = std::move(columns);
        t.ADebit = debit;
        t.ALend = lend;
        t.Direction = lastDirection_;
        t.YE = lastYE_;
        t.total = true;
        onRow_(t);
    };
    total("本月合计", monthCols_, monthD_, monthL_);
    std::map<std::string, double> year = in_.subOpenings;
    for (const auto& [id, v] : yearCols_)
        year[id] += v;
    total("本年累计", std::move(year), yearD_ + in_.earlierDebit, yearL_ + in_.earlierLend);
    monthCols_.clear();
    monthD_ = monthL_ = 0;
}

std::string TMultiBookBuilder::monthOf(const std::string& date) const
{
    const int period = in_.periods.IndexOfDate(date.substr(0, 10));
    if (period >= 1 && period <= 12)
        return "P" + std::to_string(period);
    return date.size() >= 7 ? date.substr(0, 7) : date;
}

void TMultiBookBuilder::Add(TMultiBookRecord r)
{
    if (!in_.movements)
        return;
    if (!haveCurrent_ || r.BilCode != code_) {
        std::string m = monthOf(r.Date);
        if (haveCurrent_) {
            onRow_(current_);
            if (m != month_)
                totals();
        }
        month_ = std::move(m);
        code_ = r.BilCode;
        TMultiBookRow row;
        row.Date = std::move(r.Date);
        row.TypeName = std::move(r.TypeName);
        row.Memo = std::move(r.Memo);
        row.ADebit = r.ADebit;
        row.ALend = r.ALend;
        row.BilId = r.BilId;
        // The previous balance as a signed figure on the debit side, then
        // this voucher's movement.
        const double p = lastDirection_ == "借" ? lastYE_ : -lastYE_;
        const double b = p + r.ADebit - r.ALend;
        const double rb = std::round(b * 100.0);
        row.Direction = rb > 0 ? "借" : rb < 0 ? "贷" : firstDirection_;
        row.YE = std::fabs(b);
        lastDirection_ = row.Direction;
        lastYE_ = row.YE;
        monthD_ += r.ADebit;
        monthL_ += r.ALend;
        yearD_ += r.ADebit;
        yearL_ += r.ALend;
        current_ = std::move(row);
        haveCurrent_ = true;
    }
    const double amount = debitSide_ ? r.Debit - r.Lend : r.Lend - r.Debit;
    // A second line of the same sub-account in one voucher adds, so the
    // row's columns always sum to its amount.
    current_.columns[r.Id] += amount;
    monthCols_[r.Id] += amount;
    yearCols_[r.Id] += amount;
}

void TMultiBookBuilder::Finish()
{
    if (!haveCurrent_)
        return;
    onRow_(current_);
    totals();
    haveCurrent_ = false;
}

std::vector<TMultiBookRow> BuildMultiBookRows(const TMultiBookInput& in)
{
    std::vector<TMultiBookRow> rows;
    // A row per voucher at most, and two total rows a month.
    rows.reserve(in.records.size() + 32);
    TMultiBookBuilder build(in, [&rows](TMultiBookRow& row) { rows.push_back(std::move(row)); });
    for (const auto& r : in.records)
        build.Add(r);
    build.Finish();
    return rows;
}

} // namespace karst::ledger
