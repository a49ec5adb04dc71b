/*
 * Builds a table of stock movements per goods and per class, indexed by record number. LoadGoods
 * sizes the table and sets the parent links; AddMovements, SubtractLater and AddCurrent then add
 * their figures to a row and its ancestors through walkUp, and Finish derives the totals and the
 * opening stock. Rows picks what to show from the result. Goods have to be loaded first, since
 * figures for a record outside the table are dropped, and Finish has to come after the last
 * figure.
 */
#include "StockChangeTable.h"

#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/data/ClientDataSet.h"

#include <cmath>
#include <vector>

namespace karst::books {
namespace {

// The position is the link to SlotField, so both lists have to change together. An entry left out
// here would shift the names after it and leave a null pointer at the end.
const char* const SlotNames[SlotCount] = {
    "InitNum", "InitAmount", "BuyNum", "BuyAmount", "SaleBackNum", "SaleBackAmount", "ProductInNum",
    "ProductInAmount", "MoreNum", "MoreAmount", "MoveNum", "MoveAmount", "MovePricNum", "MovePriceAmount", "GetNum",
    "GetAmount", "AdjustNum", "AdjustAmount", "CommWRNum", "CommWRAmount", "CommSNum", "CommSAmount", "InNum",
    "InAmount", "SaleNum", "SaleAmount", "BuyBackNum", "BuyBackAmount", "ProductOutNum", "ProductOutAmount",
    "LostNum", "LostAmount", "MoveOutNum", "MoveOutAmount", "MovePricOutNum", "MovePriceOutAmount", "PresentNum",
    "PresentAmount", "AdjustOutNum", "AdjustOutAmount", "CommWNum", "CommWAmount", "CommSRNum", "CommSRAmount",
    "OutNum", "OutAmount", "Num", "Amount"};

// The work table keeps figures rounded to 4 decimals at each addition.
double round4(double x) { return std::round(x * 10000.0) / 10000.0; }

std::string scText(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsString() : std::string();
}
double scFloat(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}
long long scInt(TClientDataSet* ds, const char* name)
{
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

using S = SlotField;
// These two lists decide what counts towards InNum and OutNum. A column filled by SlotsOfBillType
// but absent here would be missing from the totals and would throw off the opening that Finish
// works out.
const SlotField ReceiptNums[] = {S::BuyNum, S::SaleBackNum, S::ProductInNum, S::MoreNum, S::MoveNum,
                                 S::MovePricNum, S::GetNum, S::AdjustNum, S::CommWRNum, S::CommSNum};
const SlotField IssueNums[] = {S::SaleNum, S::BuyBackNum, S::ProductOutNum, S::LostNum, S::MoveOutNum,
                               S::MovePricOutNum, S::PresentNum, S::AdjustOutNum, S::CommWNum, S::CommSRNum};

// Relies on the enum placing each amount directly after its quantity; valid for quantity slots
// only.
SlotField amountOf(SlotField numSlot) { return static_cast<SlotField>(static_cast<int>(numSlot) + 1); }

} // namespace

const char* SlotFieldName(SlotField f) { return SlotNames[static_cast<int>(f)]; }

bool SlotsOfBillType(int billType, double num, double amount, SlotField& numSlot, SlotField& amountSlot, int& sign)
{
    // A line of value alone (a price adjustment at the moving average) is
    // a receipt when it adds value and an issue when it takes value away.
    const bool in = num > 0 || (num == 0 && amount > 0);
    // Types with one fixed column keep it whatever the line's direction, so a reversed line
    // reduces the column: a sale of -3 adds 3 to SaleNum, and a line of +2 of the same type takes
    // 2 off. Types with two columns choose by direction: type 21 with -5 adds 5 to MoveOutNum.
    switch (billType) {
    case 2: numSlot = S::BuyNum; sign = 1; break;
    case 3: numSlot = S::BuyBackNum; sign = -1; break;
    case 12: numSlot = S::SaleNum; sign = -1; break;
    case 13: numSlot = S::SaleBackNum; sign = 1; break;
    case 21: numSlot = in ? S::MoveNum : S::MoveOutNum; sign = in ? 1 : -1; break;
    case 22: numSlot = in ? S::MovePricNum : S::MovePricOutNum; sign = in ? 1 : -1; break;
    case 23: numSlot = in ? S::ProductInNum : S::ProductOutNum; sign = in ? 1 : -1; break;
    case 24: numSlot = S::GetNum; sign = 1; break;
    case 25: numSlot = S::PresentNum; sign = -1; break;
    case 27: numSlot = S::MoreNum; sign = 1; break;
    case 28: numSlot = S::LostNum; sign = -1; break;
    case 29: numSlot = in ? S::AdjustNum : S::AdjustOutNum; sign = in ? 1 : -1; break;
    case 41: numSlot = S::CommSNum; sign = 1; break;
    case 42: numSlot = S::CommSRNum; sign = -1; break;
    case 51: numSlot = S::CommWNum; sign = -1; break;
    case 52: numSlot = S::CommWRNum; sign = 1; break;
    // The output arguments stay untouched here, so a caller may use them only after true.
    default: return false;
    }
    amountSlot = amountOf(numSlot);
    return true;
}

// A number inside the range that no goods record has gives a blank row, not nullptr, so check
// Used(). The pointer holds until the next LoadGoods.
const TStockChangeRow* TStockChangeTable::ByRec(long long rec) const
{
    if (rec < 0 || rec >= static_cast<long long>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(rec)];
}

template <class F> void TStockChangeTable::walkUp(long long rec, F f)
{
    // Each record is visited once at most: a PARREC chain that loops (a
    // damaged tree) stops instead of running for ever.
    std::vector<bool> seen(rows_.size(), false);
    // The walk starts with the record's own row and ends at parent 0 or at a number outside the
    // table; row 0 never receives figures.
    while (rec > 0 && rec < static_cast<long long>(rows_.size()) && !seen[static_cast<std::size_t>(rec)]) {
        seen[static_cast<std::size_t>(rec)] = true;
        TStockChangeRow& r = rows_[static_cast<std::size_t>(rec)];
        f(r);
        rec = r.ParRec;
    }
}

void TStockChangeTable::LoadGoods(TClientDataSet* goods)
{
    rows_.clear();
    long long maxRec = 0;
    std::vector<TStockChangeRow> read;
    std::vector<long long> recs;
    for (goods->First(); !goods->Eof(); goods->Next()) {
        TStockChangeRow r;
        r.PersonCode = scText(goods, "PerSonCode");
        r.FullName = scText(goods, "FULLNAME");
        r.Area = scText(goods, "AREA");
        r.Unit1 = scText(goods, "UNIT1");
        r.Standard = scText(goods, "STANDARD");
        r.Type = scText(goods, "TYPE");
        r.Id = scText(goods, "ID");
        r.ParId = scText(goods, "PARID");
        r.SonNum = static_cast<int>(scInt(goods, "SONNUM"));
        r.ParRec = scInt(goods, "PARREC");
        const long long rec = scInt(goods, "REC");
        // Row 0 is where walkUp stops, so a record numbered below 1 could not take part in the
        // roll-up.
        if (rec < 1)
            continue;
        maxRec = std::max(maxRec, rec);
        recs.push_back(rec);
        read.push_back(std::move(r));
    }
    // The size is known only after the last record, hence the two parallel lists. A highest REC of
    // 7 gives 9 rows, numbered 0 to 8; gaps stay blank, and of two records with the same REC the
    // later one wins.
    rows_.resize(static_cast<std::size_t>(maxRec + 2));
    for (std::size_t i = 0; i < read.size(); ++i)
        rows_[static_cast<std::size_t>(recs[i])] = std::move(read[i]);
}

void TStockChangeTable::AddMovements(TClientDataSet* lines)
{
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const int type = static_cast<int>(scInt(lines, "Biltype"));
        const double num = scFloat(lines, "Num"), amount = scFloat(lines, "Amount");
        SlotField ns, as;
        int sign = 0;
        if (!SlotsOfBillType(type, num, amount, ns, as, sign)) {
            // Told once per line, not once per level walked.
            if (OnUnknownType)
                OnUnknownType(type);
            continue;
        }
        walkUp(scInt(lines, "REC"), [&](TStockChangeRow& r) {
            // The sign turns issue quantities, which are negative in the lines, into positive
            // column figures.
            r[ns] = round4(r[ns] + sign * num);
            r[as] = round4(r[as] + sign * amount);
        });
    }
}

void TStockChangeTable::SubtractLater(TClientDataSet* lines)
{
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const double num = scFloat(lines, "Num"), amount = scFloat(lines, "AMount");
        walkUp(scInt(lines, "REC"), [&](TStockChangeRow& r) {
            // Taking off a later issue raises the closing stock: with 100 in stock now and a later
            // line of -20, the range ended at 100 - (-20) = 120.
            r[S::Num] = round4(r[S::Num] - num);
            r[S::Amount] = round4(r[S::Amount] - amount);
        });
    }
}

void TStockChangeTable::AddCurrent(TClientDataSet* stock)
{
    for (stock->First(); !stock->Eof(); stock->Next()) {
        const double num = scFloat(stock, "Num"), amount = scFloat(stock, "Amount");
        walkUp(scInt(stock, "REC"), [&](TStockChangeRow& r) {
            r[S::Num] = round4(r[S::Num] + num);
            r[S::Amount] = round4(r[S::Amount] + amount);
        });
    }
}

// Works backwards from the closing stock: 120 at the end, 50 received and 30 issued give an
// opening of 120 - 50 + 30 = 100. The results are assigned, not added, so calling it again without
// new figures changes nothing.
void TStockChangeTable::Finish()
{
    for (TStockChangeRow& r : rows_) {
        double inN = 0, inA = 0, outN = 0, outA = 0;
        for (SlotField s : ReceiptNums) {
            inN += r[s];
            inA += r[amountOf(s)];
        }
        for (SlotField s : IssueNums) {
            outN += r[s];
            outA += r[amountOf(s)];
        }
        r[S::InNum] = round4(inN);
        r[S::InAmount] = round4(inA);
        r[S::OutNum] = round4(outN);
        r[S::OutAmount] = round4(outA);
        r[S::InitNum] = round4(r[S::Num] - inN + outN);
        r[S::InitAmount] = round4(r[S::Amount] - inA + outA);
    }
}

// The result points into rows_, so it must not be kept across another LoadGoods.
std::vector<const TStockChangeRow*> TStockChangeTable::Rows(const std::string& id, bool listMode,
                                                            bool hideUnchanged) const
{
    std::vector<const TStockChangeRow*> out;
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        const TStockChangeRow& r = rows_[i];
        if (!r.Used())
            continue;
        if (!listMode) {
            if (r.ParId != id)
                continue;
        } else {
            // List mode leaves out classes, whose rolled-up figures would repeat those of the
            // goods listed.
            if (r.SonNum > 0)
                continue;
            // An id begins with the ids of its ancestors, so a prefix test covers every depth.
            // "00000" is handled apart because it stands for the whole tree and is not used as a
            // prefix.
            if (id != "00000" && r.Id.compare(0, id.size(), id) != 0)
                continue;
        }
        // Quantities are compared at the quantity digits, not at the
        // amount's.
        if (hideUnchanged && std::abs(r[S::Num] - r[S::InitNum]) < 0.5 * std::pow(10.0, -QtyDigits))
            continue;
        out.push_back(&r);
    }
    return out;
}

void CalcStockMovements(TStockChangeTable& table, const std::string& sid, const std::string& begin,
                        const std::string& end)
{
    TSClientDataSet ds;
    DmOpenSQL("select * from  d_Goods  order by Rec,PersonCode", &ds);
    table.LoadGoods(&ds);
    TSClientDataSet lines;
    // One procedure serves both line sets: @lMode "1" fetches the lines of the range, "2" those
    // after it.
    DmOpenProc("d_jxc_StockChangeBil;1", {"@lMode", "@szBeginDate", "@enddate", "@szSId"},
               {Variant("1"), Variant(begin), Variant(end), Variant(sid)}, &lines);
    table.AddMovements(&lines);
    TSClientDataSet later;
    DmOpenProc("d_jxc_StockChangeBil;1", {"@lMode", "@szBeginDate", "@enddate", "@szSId"},
               {Variant("2"), Variant(begin), Variant(end), Variant(sid)}, &later);
    table.SubtractLater(&later);
    TSClientDataSet stock;
    DmOpenProc("d_jxc_StockChangeStock;1", {"@szSId"}, {Variant(sid)}, &stock);
    table.AddCurrent(&stock);
    table.Finish();
}

} // namespace karst::books
