/*
 * Analyses the sales of one goods record over the twelve months of a year. The window asks for the
 * goods, then calls one procedure three times: for the goods, for its class and for all goods.
 * GoodsAssayTable turns the three sets of months into a text table of 13 rows, with the year in
 * column 0 and the months in columns 1 to 12. The calculation touches neither the grid nor the
 * database. LoadData copies its cells into the grid that DeclareColumns has prepared, so the
 * columns must be declared first.
 */
#include "uGoodsAssay.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>

using namespace karst::books;

namespace {

// The order is fixed by the row numbers in assayFigures and by the masked rows in GoodsAssayTable;
// moving a caption means moving its figures too.
const char* const AssayItems[13] = {"销售数量", "销售金额", "销售毛利", "销售毛利率",
                                    "销售数量占本类商品的百分比", "销售金额占本类商品的百分比",
                                    "销售利润占本类商品的百分比", "销售数量占全部商品的百分比",
                                    "销售金额占全部商品的百分比", "销售利润占全部商品的百分比",
                                    "当月销售量占全年销售量的百分比", "当月销售额占全年销售额的百分比",
                                    "当月销售毛利占全年销售毛利的百分比"};

// Rounds half away from zero by working on the magnitude. The small addend lifts halves that
// binary storage puts just below: 1.005 at two digits becomes 100.49999999999999, is pushed over
// 100.5 and gives 1.01.
double assayRound(double x, int digits)
{
    const double f = std::pow(10.0, digits);
    const double r = std::round(std::abs(x) * f + 1e-9) / f;
    return x < 0 ? -r : r;
}

// Returns the first row of a period, or null when the goods had no row in that month.
const TAssayMonth* assayMonth(const std::vector<TAssayMonth>& rows, int p)
{
    for (const auto& m : rows)
        if (m.period == p)
            return &m;
    return nullptr;
}

std::vector<TAssayMonth> assayRows(TSClientDataSet* ds)
{
    // Keeps each figure both as a number for sums and shares and as the dataset's own text for the
    // month cells. An inactive dataset gives an empty list, which later yields zeros.
    std::vector<TAssayMonth> out;
    if (!ds->Active())
        return out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TAssayMonth m;
        m.period = ds->FieldByName("Period")->AsInteger();
        m.num = ds->FieldByName("Num")->AsFloat();
        m.amount = ds->FieldByName("DiscountAmount")->AsFloat();
        m.ml = ds->FieldByName("Ml")->AsFloat();
        m.numText = ds->FieldByName("Num")->AsString();
        m.amountText = ds->FieldByName("DiscountAmount")->AsString();
        m.mlText = ds->FieldByName("Ml")->AsString();
        out.push_back(m);
    }
    return out;
}

TAssayTable assayFigures(const std::vector<TAssayMonth>& goods, const std::vector<TAssayMonth>& cls,
                         const std::vector<TAssayMonth>& all, int qtyDigits, int amountDigits, int taxDigits);

} // namespace

std::string AssayPercent(double x, double y, int digits)
{
    // Also keeps the division from meeting a zero base. The result is then a plain "0" without a
    // percent sign; otherwise 1 of 3 at two digits gives "33.33%".
    if (x == 0 || y == 0)
        return "0";
    return FloatToStr(assayRound(x * 100.0 / y, digits)) + "%";
}

TAssayTable GoodsAssayTable(const std::vector<TAssayMonth>& goods, const std::vector<TAssayMonth>& cls,
                            const std::vector<TAssayMonth>& all, int qtyDigits, int amountDigits, int taxDigits,
                            bool showCost)
{
    // Masking comes after the full calculation and fills whole rows, so the year column is covered
    // as well.
    TAssayTable t = assayFigures(goods, cls, all, qtyDigits, amountDigits, taxDigits);
    // The gross profit is the sales less their cost: its row, the margin,
    // its shares of the class and of all goods, and each month's share of
    // the year's.
    if (!showCost)
        for (std::size_t row : {2u, 3u, 6u, 9u, 12u})
            t[row].fill("***");
    return t;
}

namespace {

TAssayTable assayFigures(const std::vector<TAssayMonth>& goods, const std::vector<TAssayMonth>& cls,
                         const std::vector<TAssayMonth>& all, int qtyDigits, int amountDigits, int taxDigits)
{
    TAssayTable t;
    // Cells that no row reaches keep this "0", so a month without sales needs no handling of its
    // own.
    for (auto& row : t)
        row.fill("0");
    if (goods.empty())
        return t;
    double gn = 0, ga = 0, gm = 0;
    for (const auto& m : goods) {
        // The period becomes the column index, and column 0 belongs to the year, so anything
        // outside 1 to 12 must be skipped here and in the loops below.
        if (m.period < 1 || m.period > 12)
            continue;
        // One row per period is expected: a second row for the same month would add to the totals
        // but replace the text in its cell.
        gn += m.num;
        ga += m.amount;
        gm += m.ml;
        const auto c = static_cast<std::size_t>(m.period);
        t[0][c] = m.numText;
        t[1][c] = m.amountText;
        t[2][c] = m.mlText;
        t[3][c] = AssayPercent(m.ml, m.amount, taxDigits);
    }
    t[0][0] = FloatToStr(assayRound(gn, qtyDigits));
    t[1][0] = FloatToStr(assayRound(ga, amountDigits));
    t[2][0] = FloatToStr(assayRound(gm, amountDigits));
    // The yearly margin comes from the yearly totals and is not an average of the monthly margins.
    t[3][0] = AssayPercent(gm, ga, taxDigits);
    // Fills three rows starting at firstRow with the goods' share of quantity, amount and profit
    // in base. If the goods sold 10 in a month and the class 50, the cell reads "20%". The year
    // column divides the two yearly sums.
    auto shares = [&](const std::vector<TAssayMonth>& base, std::size_t firstRow) {
        double bn = 0, ba = 0, bm = 0;
        for (const auto& m : base) {
            if (m.period < 1 || m.period > 12)
                continue;
            bn += m.num;
            ba += m.amount;
            bm += m.ml;
            // The loop follows the months of base, so a month in which only other goods sold is
            // looked up without success and compared through a default row.
            const TAssayMonth* g = assayMonth(goods, m.period);
            const TAssayMonth zero;
            if (!g)
                g = &zero;
            const auto c = static_cast<std::size_t>(m.period);
            t[firstRow][c] = AssayPercent(g->num, m.num, taxDigits);
            t[firstRow + 1][c] = AssayPercent(g->amount, m.amount, taxDigits);
            t[firstRow + 2][c] = AssayPercent(g->ml, m.ml, taxDigits);
        }
        t[firstRow][0] = AssayPercent(gn, bn, taxDigits);
        t[firstRow + 1][0] = AssayPercent(ga, ba, taxDigits);
        t[firstRow + 2][0] = AssayPercent(gm, bm, taxDigits);
    };
    shares(cls, 4);
    shares(all, 7);
    // A second pass is needed because the yearly totals are complete only now. Quantities of 10 in
    // January and 30 in February make gn 40 and the shares "25%" and "75%".
    for (const auto& m : goods) {
        if (m.period < 1 || m.period > 12)
            continue;
        const auto c = static_cast<std::size_t>(m.period);
        t[10][c] = AssayPercent(m.num, gn, taxDigits);
        t[11][c] = AssayPercent(m.amount, ga, taxDigits);
        t[12][c] = AssayPercent(m.ml, gm, taxDigits);
    }
    // Set as fixed text, since adding up rounded monthly shares could miss 100.
    t[10][0] = t[11][0] = t[12][0] = "100%";
    return t;
}

} // namespace

TfrmGoodsAssay::TfrmGoodsAssay(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmGoodsAssay";
    // The goods are asked for before the toolbar and grid are built; OpenGoodsAssay discards the
    // window if this fails.
    ConditionAccepted = ChooseGoods();
    SetTitle("单品分析");
    tbtGoods = ToolButton(this, "tbtGoods", "选择商品", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    // A cancelled choice leaves GoodsId and the figures on screen untouched.
    tbtGoods->OnClick = [this](TObject*) {
        if (ChooseGoods())
            LoadData();
    };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

bool TfrmGoodsAssay::ChooseGoods()
{
    TCArray chosen;
    // Only the first chosen record counts. GoodsId and GoodsName change only after the choice has
    // succeeded.
    if (!karst::forms::Internal::PickBaseRecords(1, "", "", stAll, TBaseSelectOptions{}, chosen) || chosen.empty())
        return false;
    GoodsId = Trim(chosen.front().ID);
    GoodsName = Trim(chosen.front().FullName);
    if (edtCondition)
        edtCondition->Text = "商品：" + GoodsName;
    return true;
}

void TfrmGoodsAssay::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Item", "分析项目", colkind::Text, 0, 140, true);
    c.AddColumn("YearTotal", "全年合计", colkind::Text, 0, 50, true);
    const char* months[12] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
    for (int m = 1; m <= 12; ++m)
        c.AddColumn("M" + std::to_string(m), months[m - 1], colkind::Text, 0, 50, true);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
    // One row more than the 13 items, because the items start at row 1.
    GrdMain->RowCount = 14;
    for (int r = 1; r <= 13; ++r) {
        GrdMain->SetCellByName("FIX", r, std::to_string(r));
        GrdMain->SetCellByName("Item", r, AssayItems[r - 1]);
    }
}

void TfrmGoodsAssay::LoadData()
{
    // The class and overall figures are needed only for the calculation, so their datasets are
    // local; the goods' own rows stay in the window's dataset.
    TSClientDataSet kind, all;
    const std::vector<std::string> names = {"@cKind", "@szId"};
    DmOpenProc("d_Jxc_GoodsAssay;1", names, {Variant(" "), Variant(GoodsId)}, cdsGetRecordSet);
    DmOpenProc("d_Jxc_GoodsAssay;1", names, {Variant("C"), Variant(GoodsId)}, &kind);
    DmOpenProc("d_Jxc_GoodsAssay;1", names, {Variant("A"), Variant(GoodsId)}, &all);
    const TAssayTable t = GoodsAssayTable(assayRows(cdsGetRecordSet), assayRows(&kind), assayRows(&all), QtyDecimals,
                                          AmountDecimals, TaxDecimals, CanViewCost);
    // Table rows count from 0 and grid rows from 1, hence r - 1; the month number is the table
    // column as it stands.
    for (int r = 1; r <= 13; ++r) {
        const auto& row = t[static_cast<std::size_t>(r - 1)];
        GrdMain->SetCellByName("YearTotal", r, row[0]);
        for (int m = 1; m <= 12; ++m)
            GrdMain->SetCellByName("M" + std::to_string(m), r, row[static_cast<std::size_t>(m)]);
    }
}

TfrmGoodsAssay* OpenGoodsAssay()
{
    auto* f = new TfrmGoodsAssay(Application);
    f->DeclareColumns();
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
