/*
 * Drives the client for the book tests: it posts bills through the same save and procedure calls
 * as the client, then reads the outcome back both by SQL and from grid cells. A test compares the
 * two sides, so Real and MovedSums give the expected figure and Number the shown one. Grid reads
 * go through Cell, which trims, and rows are found by a column's text instead of a fixed position.
 * PrepareClient has to run first, because the books depend on the openers, switches and digits it
 * loads.
 */
#include "BooksFixture.h"

#include "BookDrafts.h"
#include "BookOpeners.h"
#include "KarstOther.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

namespace bookstest {

void BooksTest::PrepareClient()
{
    RegisterBookOpeners();
    LoadSystemSwitches();
    LoadNumberDigits();
    // A global that a test may turn off to check masked costs, so it is set here explicitly.
    CanViewCost = true;
}

std::string BooksTest::Date(const std::string& mmdd) const
{
    return std::to_string(karst::database::DemoYear) + "-" + mmdd;
}

int BooksTest::Post(int type, const std::string& mmdd, const std::string& sid, const std::string& sid2,
                    const std::string& uid, const std::vector<Line>& lines, int* id)
{
    karst::books::TBookTitle t;
    t.BilType = type;
    t.Date = Date(mmdd);
    // One counter for every bill type, kept for the whole process, so numbers never repeat: T-2-1,
    // T-2-2, T-12-3.
    static int serial = 0;
    t.Number = "T-" + std::to_string(type) + "-" + std::to_string(++serial);
    t.Uid = uid;
    t.Sid = sid;
    t.Sid2 = sid2;
    // The period is fixed, so mmdd should be a day in March.
    t.Period = 3;
    t.InputId = "00000";
    karst::books::TBookLines l;
    double total = 0;
    for (const Line& x : lines) {
        auto& r = l.AddRow();
        r.BilType = type;
        r.Date = t.Date;
        r.Period = 3;
        r.Bid = "0000100001";
        r.Uid = uid;
        r.Sid = x.sid.empty() ? sid : x.sid;
        r.Sid2 = sid2;
        r.Gid = x.gid;
        r.Num = x.num;
        r.Price = x.price;
        // For 15 at 340 with discount 0.9: Amount 5100, DiscountPrice 306, DiscountAmount 4590.
        // The tax fields repeat the discounted figures, meaning no tax, and the title's total sums
        // the discounted amounts.
        r.Amount = x.num * x.price;
        r.Discount = x.discount;
        r.DiscountPrice = x.price * x.discount;
        r.DiscountAmount = x.num * x.price * x.discount;
        r.TaxPrice = r.DiscountPrice;
        r.TaxAmount = r.DiscountAmount;
        r.SourceBilCode = x.source;
        r.Kind = x.kind;
        total += r.DiscountAmount;
    }
    t.Amount = total;
    std::string g, u, b, s;
    int newId = 0;
    const int rc = DmSaveBil(t, l, g, u, b, s, newId, 'S');
    if (id)
        *id = newId;
    return rc;
}

// The shop's quantity of Ram changes by +10, +10, -15, +2, -3, -1, -2 and +2, a net 3. A failed
// ASSERT leaves only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void BooksTest::PostScriptedBills()
{
    ASSERT_EQ(Post(2, "03-27", ShopStock, "", Supplier, {{Ram, 10, 260}}), 0);
    ASSERT_EQ(Post(2, "03-27", ShopStock, "", Supplier, {{Ram, 10, 280}}), 0);
    ASSERT_EQ(Post(12, "03-28", ShopStock, "", Client, {{Ram, 15, 340, 0.9}}), 0);
    ASSERT_EQ(Post(13, "03-29", ShopStock, "", Client, {{Ram, 2, 306}}), 0);
    ASSERT_EQ(Post(21, "03-29", ShopStock, MainStock, "", {{Ram, 3, 0}}), 0);
    ASSERT_EQ(Post(28, "03-30", ShopStock, "", "", {{Ram, 1, 0}}), 0);
    int sale = 0;
    ASSERT_EQ(Post(12, "03-30", ShopStock, "", Client, {{Ram, 2, 340}}, &sale), 0);
    ASSERT_GT(sale, 0);
    ASSERT_EQ(Red(sale, "03-31"), 0);
}

int BooksTest::Red(long long id, const std::string& mmdd)
{
    TParams outs;
    return DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                         {Variant(Date(mmdd)), Variant(id), Variant("00000"), Variant("")}, &outs);
}

// The data set comes back even when the call fails; pass rc to tell an empty result from an error.
std::unique_ptr<TSClientDataSet> BooksTest::Proc(const std::string& name, const std::vector<std::string>& names,
                                                 const std::vector<Variant>& values, int* rc)
{
    auto ds = std::make_unique<TSClientDataSet>();
    const int r = DmOpenProc(name, names, values, ds.get());
    if (rc)
        *rc = r;
    return ds;
}

double BooksTest::Real(const std::string& sql)
{
    const Variant v = Scalar(sql);
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}

// Both bounds are inclusive of upTo, and an empty sid sums over all warehouses.
std::pair<double, double> BooksTest::MovedSums(const std::string& gid, const std::string& sid, const std::string& upTo)
{
    std::string where = " where Gid = '" + gid + "' and Date <= '" + upTo + "'";
    if (!sid.empty())
        where += " and Sid = '" + sid + "'";
    return {Real("select coalesce(sum(Num), 0) from d_StockMove" + where),
            Real("select coalesce(sum(Amount), 0) from d_StockMove" + where)};
}

int BooksTest::RowOf(TVibGrid* grid, const char* column, const std::string& value)
{
    // Row 0 is the header. The first match wins, and -1 means none.
    for (int r = 1; r < grid->RowCount; ++r)
        if (Trim(grid->GetCellByName(column, r)) == value)
            return r;
    return -1;
}

void BooksTest::SelectRow(TVibGrid* grid, const char* column, const std::string& value)
{
    const int r = RowOf(grid, column, value);
    ASSERT_GT(r, 0) << column << " = " << value;
    grid->Row = r;
}

bool BooksTest::DoubleClickHeader(TVibGrid* grid, const char* column)
{
    const int col = grid->Columns->ColumnIndex(column);
    if (col < 0)
        return false;
    // Scrolls the column into view, since a column out of sight has no rectangle to click; fixed
    // columns cannot be the left scrolling one.
    grid->Grid()->LeftCol = std::max(int(grid->Grid()->FixedCols), col);
    const TRect r = grid->Grid()->CellRect(col, 0);
    if (r.Width() <= 0)
        return false;
    karst::uitest::DoubleClick(grid->Grid(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return true;
}

std::vector<std::string> BooksTest::RowTexts(TVibGrid* grid, const std::vector<const char*>& columns)
{
    std::vector<std::string> out;
    for (int r = 1; r < grid->RowCount; ++r) {
        std::string line;
        for (const char* c : columns)
            line += Cell(grid, c, r) + "|";
        out.push_back(line);
    }
    return out;
}

std::string BooksTest::Cell(TVibGrid* grid, const char* column, int row)
{
    return Trim(grid->GetCellByName(column, row));
}

double BooksTest::Number(TVibGrid* grid, const char* column, int row)
{
    std::string t = Cell(grid, column, row);
    // Drops thousands separators, so "9,876.54" reads as 9876.54; blank or unreadable text gives
    // 0.
    std::erase(t, ',');
    return t.empty() ? 0.0 : StrToFloatDef(t, 0.0);
}

void BooksTest::Record(const std::string& opener, bool answer, std::function<void(const TOpenerArgs&)> inspect)
{
    ReplaceOpener(opener, [this, opener, answer, inspect](const TOpenerArgs& a) {
        // Inspect runs during the call because Params is a bare pointer, which the copy kept in
        // Calls does not keep alive.
        if (inspect)
            inspect(a);
        Calls.push_back({opener, a});
        return answer;
    });
}

} // namespace bookstest
