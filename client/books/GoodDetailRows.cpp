/*
 * Turns the movement records of one goods into text rows with totals and balances.
 * ReadDetailRecords copies the data set into records, FillDetailRows lays them out with running
 * sums, and FillDetailBalances then goes over the finished rows from the bottom. That last step
 * reads back the Num and Amount cells the layout step wrote, so renaming those cells or filling
 * them on other rows changes the balances.
 */
#include "GoodDetailRows.h"

#include "KarstOther.h"

#include "platform/data/ClientDataSet.h"

namespace karst::books {
namespace {

std::string gdQty(double x)
{
    std::string s;
    QtyToStr(s, x);
    return s;
}
std::string gdAmount(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string gdField(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsString() : std::string();
}
double gdFloat(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// Appends the period row and the year row. Neither gets a Num or Amount cell, which is why
// FillDetailBalances passes them without moving the balance. The second row number is taken after
// the first push, so the numbering stays consecutive.
void totalRows(std::vector<TDetailRow>& rows, double pin, double pinA, double pout, double poutA, double yin,
               double yinA, double yout, double youtA)
{
    TDetailRow p;
    p.Cells["FIX"] = std::to_string(rows.size() + 1);
    p.Cells["summary"] = "本期合计";
    p.Cells["aNum"] = gdQty(pin);
    p.Cells["aAmount"] = gdAmount(pinA);
    p.Cells["dNum"] = gdQty(pout);
    p.Cells["dAmount"] = gdAmount(poutA);
    rows.push_back(std::move(p));
    TDetailRow y;
    y.Cells["FIX"] = std::to_string(rows.size() + 1);
    y.Cells["summary"] = "本年累计";
    y.Cells["aNum"] = gdQty(yin);
    y.Cells["aAmount"] = gdAmount(yinA);
    y.Cells["dNum"] = gdQty(yout);
    y.Cells["dAmount"] = gdAmount(youtA);
    rows.push_back(std::move(y));
}

} // namespace

std::string TDetailRow::Cell(const std::string& field) const
{
    auto it = Cells.find(field);
    return it == Cells.end() ? std::string() : it->second;
}

std::vector<TDetailRecord> ReadDetailRecords(TClientDataSet* ds)
{
    std::vector<TDetailRecord> out;
    if (!ds->Active())
        return out;
    // The walk moves the data set's own cursor and leaves it at the end.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TDetailRecord r;
        r.Period = static_cast<int>(gdFloat(ds, "period"));
        r.Date = gdField(ds, "date");
        r.Number = gdField(ds, "number");
        r.Summary = gdField(ds, "summary");
        r.BfullName = gdField(ds, "BfullName");
        r.Red = gdField(ds, "Red");
        r.RedOld = gdField(ds, "RedOld");
        r.BilId = static_cast<long long>(gdFloat(ds, "BilID"));
        r.Num = gdFloat(ds, "Num");
        r.Amount = gdFloat(ds, "Amount");
        out.push_back(std::move(r));
    }
    return out;
}

std::string DetailPriceText(double qty, double amount)
{
    if (qty == 0)
        return {};
    std::string s;
    PriceToStr(s, amount / qty);
    return s;
}

std::vector<TDetailRow> FillDetailRows(const TBeginData& b, const std::vector<TDetailRecord>& records)
{
    std::vector<TDetailRow> rows;
    TDetailRow first;
    first.Cells["summary"] = "上期结存";
    first.Cells["FIX"] = "1";
    first.Cells["aNum"] = gdQty(b.InNum);
    first.Cells["aPrice"] = DetailPriceText(b.InNum, b.InAmount);
    first.Cells["aAmount"] = gdAmount(b.InAmount);
    first.Cells["dNum"] = gdQty(b.OutNum);
    first.Cells["dPrice"] = DetailPriceText(b.OutNum, b.OutAmount);
    first.Cells["dAmount"] = gdAmount(b.OutAmount);
    first.Cells["JNum"] = gdQty(b.InNum - b.OutNum);
    first.Cells["JAmount"] = gdAmount(b.InAmount - b.OutAmount);
    rows.push_back(std::move(first));

    // The year sums start from the opening figures, the period sums from zero. With an opening
    // InNum of 10 and receipts of 5, the first 本期合计 shows 5 and 本年累计 shows 15.
    double yin = b.InNum, yinA = b.InAmount, yout = b.OutNum, youtA = b.OutAmount;
    double pin = 0, pinA = 0, pout = 0, poutA = 0;
    int current = records.empty() ? 0 : records.front().Period;
    for (const TDetailRecord& r : records) {
        // Totals are written when the period changes, so the records have to arrive grouped by
        // period; a period that came up again later would get a second pair of totals.
        if (r.Period != current) {
            totalRows(rows, pin, pinA, pout, poutA, yin, yinA, yout, youtA);
            current = r.Period;
            pin = pinA = pout = poutA = 0;
        }
        TDetailRow row;
        row.Cells["FIX"] = std::to_string(rows.size() + 1);
        row.Cells["Date"] = r.Date;
        row.Cells["NUMBER"] = r.Number;
        row.Cells["summary"] = r.Summary;
        row.Cells["BfullName"] = r.BfullName;
        // A line without quantity still counts as a receipt when it adds value. Issues are stored
        // negative and shown positive: Num -3 and Amount -30 give dNum 3 and dAmount 30, while the
        // price needs no sign change because -30 / -3 is already 10.
        if (r.Amount > 0 || r.Num > 0) {
            row.Cells["aNum"] = gdQty(r.Num);
            row.Cells["aPrice"] = DetailPriceText(r.Num, r.Amount);
            row.Cells["aAmount"] = gdAmount(r.Amount);
            pin += r.Num;
            pinA += r.Amount;
            yin += r.Num;
            yinA += r.Amount;
        } else {
            row.Cells["dNum"] = gdQty(-r.Num);
            row.Cells["dPrice"] = DetailPriceText(r.Num, r.Amount);
            row.Cells["dAmount"] = gdAmount(-r.Amount);
            pout -= r.Num;
            poutA -= r.Amount;
            yout -= r.Num;
            youtA -= r.Amount;
        }
        row.Cells["Red"] = r.Red;
        row.Cells["RedOld"] = r.RedOld;
        row.Cells["BilID"] = std::to_string(r.BilId);
        row.Cells["Num"] = gdQty(r.Num);
        row.Cells["Amount"] = gdAmount(r.Amount);
        rows.push_back(std::move(row));
    }
    // No change of period follows the last run, so its totals are written here. With no records
    // this still adds both rows, and the table has three.
    totalRows(rows, pin, pinA, pout, poutA, yin, yinA, yout, youtA);
    return rows;
}

void FillDetailBalances(std::vector<TDetailRow>& rows, double q, double a)
{
    // Each row shows the balance before its own movement is taken back. With 12 at the end and a
    // last movement of -3, that row shows 12 and the rows above it go on from 15.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        it->Cells["JNum"] = gdQty(q);
        it->Cells["JAmount"] = gdAmount(a);
        it->Cells["JPrice"] = DetailPriceText(q, a);
        const std::string n = it->Cell("Num"), m = it->Cell("Amount");
        q -= n.empty() ? 0 : StrToQty(n);
        a -= m.empty() ? 0 : StrToAmount(m);
    }
}

} // namespace karst::books
