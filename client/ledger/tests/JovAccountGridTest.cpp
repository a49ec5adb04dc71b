// The voucher grid: the store behind the five visible rows, amounts kept as
// text, the one-amount rule of a line, balancing and swapping, inserting and
// deleting rows, the row check before leaving a line, the range errors, and the
// place names over the money columns.
#include "uJovAccountGrid.h"

#include "UiTesting.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>

namespace karst::ledger {
namespace {

class JovGrid : public karst::uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = new TForm(nullptr);
        grid = new TJovAccountGrid(form);
        grid->Parent = form;
    }
    void TearDown() override
    {
        delete form;
        UiTest::TearDown();
    }
    void Fill(const std::vector<std::tuple<const char*, const char*, double, double>>& rows)
    {
        grid->SetRowCount(static_cast<int>(rows.size()));
        int r = 0;
        for (const auto& [memo, name, d, l] : rows) {
            ++r;
            grid->SetCells_Abstract(r, memo);
            grid->SetCells_Subject(r, name);
            grid->SetCells_Debit(r, d);
            grid->SetCells_Lend(r, l);
        }
    }
    TForm* form = nullptr;
    TJovAccountGrid* grid = nullptr;
};

TEST_F(JovGrid, RowCountAndTheVisibleWindow)
{
    grid->SetRowCount(0);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_TRUE(grid->RowEditable(1));
    EXPECT_TRUE(grid->SlotEnabled(1));
    for (int k = 2; k <= 5; ++k)
        EXPECT_FALSE(grid->SlotEnabled(k)) << k;

    Fill({{"r1", "", 0, 0}, {"r2", "", 0, 0}, {"r3", "", 0, 0}, {"r4", "", 0, 0}, {"r5", "", 0, 0}, {"r6", "", 0, 0},
          {"r7", "", 0, 0}});
    grid->SetTopRow(3);
    EXPECT_EQ(std::string(grid->AbstractCell(1)->Caption), "r3");
    EXPECT_EQ(std::string(grid->AbstractCell(5)->Caption), "r7");
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(grid->SlotEnabled(k));
}

TEST_F(JovGrid, AmountsAreKeptAsText)
{
    const struct {
        double in;
        const char* stored;
        double out;
    } cases[] = {{12.346, "12.35", 12.35}, {12.5, "12.5", 12.5}, {100, "100", 100}, {-3.004, "-3", -3}, {0, "0", 0}};
    for (const auto& c : cases) {
        grid->SetCells_Debit(1, c.in);
        EXPECT_EQ(grid->Cells(3, 1), c.stored) << c.in;
        EXPECT_DOUBLE_EQ(grid->Cells_Debit(1), c.out) << c.in;
    }
    const struct {
        const char* text;
        double v;
    } parse[] = {{"", 0}, {" 1 2.5 ", 12.5}, {"abc", 0}, {"-7.25x", -7.25}, {"1e3", 1000}, {"2E-1z", 0.2}, {"1.2.3", 1.2}};
    for (const auto& p : parse)
        EXPECT_DOUBLE_EQ(TJovAccountGrid::ParseAmount(p.text), p.v) << p.text;
}

TEST_F(JovGrid, RangeErrorsAndQuietReads)
{
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Cells_Abstract(3), "");
    EXPECT_EQ(grid->Cells_Debit(0), 0);
    try {
        grid->SetCells_Abstract(3, "x");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "行数=3 不在有效范围。");
    }
    try {
        (void)grid->Cells(23, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "列数=23,行数=1 不在有效范围。");
    }
    try {
        (void)grid->RowData(5);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "列数=22,行数=5 不在有效范围。");
    }
    grid->SetRowData(5, "ignored");   // no error
    EXPECT_THROW(grid->prcInsertRow(3), Exception);
}

TEST_F(JovGrid, OneAmountPerLine)
{
    Fill({{"a", "现金", 0, 50}});
    Modal.ExpectMessage("贷方栏已经录有金额数据", IDOK);
    char32_t k = U'7';
    grid->DebitCell(1)->KeyPress(k);
    EXPECT_EQ(grid->Cells_Debit(1), 0);
    EXPECT_EQ(grid->DebitCell(1)->GetValue(), 0);
    Fill({{"a", "现金", 20, 0}});
    Modal.ExpectMessage("借方栏已经录有金额数据", IDOK);
    k = U'1';
    grid->LendCell(1)->KeyPress(k);
    EXPECT_EQ(grid->Cells_Lend(1), 0);
    // Typing is stored and totals follow.
    grid->DebitCell(1)->Model.SetCursor(3);
    k = U'3';
    grid->DebitCell(1)->KeyPress(k);
    EXPECT_EQ(grid->Cells_Debit(1), 203);
    EXPECT_EQ(grid->DebitTotal(), 203);
    EXPECT_EQ(grid->TotalDebitCell()->GetValue(), 203);
}

// The total row holds ten integer digits, as every line does: an amount
// that would take its column's total past 9,999,999,999.99 is refused, so
// the total row always shows the column's total (it would keep showing the
// last total it could hold). Negative amounts count against the others.
TEST_F(JovGrid, TheTotalRowAlwaysShowsTheTotal)
{
    Fill({{"a", "现金", 6000000000, 0}, {"b", "银行存款", 0, 0}, {"c", "应收账款", 0, 0}, {"d", "应付账款", 0, 0}});
    const char* total = "合计金额超出凭证的最大金额";
    const struct {
        int row, column;
        const char* typed;
        const char* refusal;   // nullptr: taken
        double stored;
    } cases[] = {
        {2, 3, "3999999999.99", nullptr, 3999999999.99},   // 9,999,999,999.99 in all: the most the row holds
        {3, 3, "0.01", total, 0},
        {2, 3, "4000000000", total, 3999999999.99},
        {3, 3, "-5000000000", nullptr, -5000000000},         // a red line lowers the total
        {3, 4, "1", "借方栏已经录有金额数据", 0},
        {3, 3, "0", nullptr, 0},
        {3, 4, "-9999999999.99", nullptr, -9999999999.99},  // credits likewise, by size
        {4, 4, "-0.01", total, 0},
        {4, 4, "0.01", nullptr, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column) + " " + c.typed);
        if (c.refusal)
            Modal.ExpectMessage(c.refusal, IDOK);
        TJovVoucherEdit* cell = c.column == 3 ? grid->DebitCell(c.row) : grid->LendCell(c.row);
        cell->SetCaption(c.typed);
        Modal.Verify();
        EXPECT_DOUBLE_EQ(c.column == 3 ? grid->Cells_Debit(c.row) : grid->Cells_Lend(c.row), c.stored);
        EXPECT_DOUBLE_EQ(cell->GetValue(), c.stored);
        EXPECT_DOUBLE_EQ(grid->TotalDebitCell()->GetValue(), grid->DebitTotal());
        EXPECT_DOUBLE_EQ(grid->TotalLendCell()->GetValue(), grid->LendTotal());
    }
    EXPECT_DOUBLE_EQ(grid->DebitTotal(), 9999999999.99);
    EXPECT_DOUBLE_EQ(grid->LendTotal(), -9999999999.98);
}

TEST_F(JovGrid, BalanceAndSwap)
{
    Fill({{"a", "x", 300, 0}, {"b", "y", 0, 100}, {"c", "", 0, 0}, {"d", "", 0, 0}});
    char32_t eq = U'=';
    grid->LendCell(3)->KeyPress(eq);
    EXPECT_EQ(grid->Cells_Lend(3), 200);
    grid->SetCells_Lend(3, 0);
    EXPECT_EQ(grid->LendTotal(), 100);
    EXPECT_FALSE(grid->DebitCell(4)->ReadOnly);
    eq = U'=';   // a handled key comes back as 0
    grid->DebitCell(4)->KeyPress(eq);
    EXPECT_EQ(grid->Cells_Debit(4), -200);
    EXPECT_TRUE(grid->DebitCell(4)->GetRedWord());
    EXPECT_EQ(grid->DebitTotal(), 100);

    // Space: the amount moves to the other side, which becomes current.
    WORD space = VK_SPACE;
    grid->DebitCell(1)->KeyDown(space, {});
    EXPECT_EQ(grid->Cells_Debit(1), 0);
    EXPECT_EQ(grid->Cells_Lend(1), 300);
    EXPECT_EQ(grid->Col(), 4);
    EXPECT_EQ(grid->Row(), 1);

    // "-" turns an amount red.
    char32_t minus = U'-';
    grid->LendCell(2)->KeyPress(minus);
    EXPECT_EQ(grid->Cells_Lend(2), -100);

    // Read-only: nothing changes.
    grid->SetReadOnly(true);
    eq = U'=';
    grid->LendCell(3)->KeyPress(eq);
    EXPECT_EQ(grid->Cells_Lend(3), 0);
}

TEST_F(JovGrid, InsertDeleteAndDisplay)
{
    grid->SetRowCount(1);
    grid->prcDeleteRow(1);
    EXPECT_EQ(grid->RowCount(), 1);

    Fill({{"A", "", 0, 0}, {"B", "", 0, 0}, {"C", "", 0, 0}});
    grid->SetRowEditable(2, false);
    grid->prcInsertRow(2);
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells_Abstract(1), "A");
    EXPECT_EQ(grid->Cells_Abstract(2), "");
    EXPECT_TRUE(grid->RowEditable(2));
    EXPECT_EQ(grid->Cells_Abstract(3), "B");
    EXPECT_FALSE(grid->RowEditable(3));
    EXPECT_EQ(grid->Cells_Abstract(4), "C");
    grid->prcDeleteRow(3);
    EXPECT_EQ(grid->Cells_Abstract(3), "C");

    grid->SetCells_SubjectCode(1, "1001");
    grid->SetCells_Subject(1, "现金");
    EXPECT_EQ(std::string(grid->SubjectCell(1)->Caption), "1001 现金");
    grid->SetCells_Dept(1, "华东公司");
    EXPECT_EQ(std::string(grid->SubjectCell(1)->Caption), "1001 现金→华东公司");
}

TEST_F(JovGrid, AnInvalidLineIsNotLeftByAppending)
{
    for (int rows : {1, 3, 5, 6}) {
        SCOPED_TRACE(rows);
        grid->SetRowCount(rows);
        for (int r = 1; r < rows; ++r) {
            grid->SetCells_Subject(r, "x");
            grid->SetCells_Debit(r, 1);
        }
        grid->SetRow(rows);
        grid->SetCells_Subject(rows, "现金");   // account, no amount
        Modal.ExpectMessage("本行的数据无效", IDOK);
        grid->AppendRow();
        EXPECT_EQ(grid->RowCount(), rows);
        grid->SetCells_Subject(rows, "");
        grid->SetCells_Debit(rows, 5);          // amount, no account
        Modal.ExpectMessage("本行的数据无效", IDOK);
        grid->MoveDown();
        EXPECT_EQ(grid->RowCount(), rows);
        grid->SetCells_Subject(rows, "现金");
        grid->AppendRow();
        EXPECT_EQ(grid->RowCount(), rows + 1);
        EXPECT_EQ(grid->Row(), rows + 1);
        EXPECT_EQ(grid->Col(), 1);
        EXPECT_GE(grid->FocusedSlot(), 1);
        EXPECT_LE(grid->FocusedSlot(), 5);
        grid->SetRowCount(1);
        grid->SetCells_Subject(1, "");
        grid->SetCells_Debit(1, 0);
        grid->SetTopRow(1);
    }
}

TEST_F(JovGrid, MovesKeepTheCurrentRowVisible)
{
    Fill({{"1", "a", 1, 0}, {"2", "a", 1, 0}, {"3", "a", 1, 0}, {"4", "a", 1, 0}, {"5", "a", 1, 0}, {"6", "a", 0, 5}});
    grid->SetRow(1);
    grid->SetCol(4);
    for (int i = 0; i < 4; ++i)
        grid->MoveNext();   // col 4 → next row, col 1, then across
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 4);
    for (int i = 0; i < 4; ++i)
        grid->MoveDown();
    EXPECT_EQ(grid->Row(), 6);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->FocusedSlot(), 5);
    for (int i = 0; i < 5; ++i)
        grid->MoveUp();
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->TopRow(), 1);
    grid->MoveUp();
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(JovGrid, FocusOnTheGridFallsBackToTheSummaryOfAMoneyColumn)
{
    Fill({{"a", "现金", 5, 0}, {"b", "现金", 0, 5}});
    form->Show();
    for (int col : {3, 4, 2}) {
        SCOPED_TRACE(col);
        grid->SetRow(2);
        grid->SetCol(col);
        form->SetFocus();
        karst::uitest::ProcessEvents();
        karst::uitest::Focus(grid);
        karst::uitest::ProcessEvents();
        EXPECT_EQ(grid->Row(), 2);
        EXPECT_EQ(grid->Col(), col == 2 ? 2 : 1);
        EXPECT_TRUE(grid->Editor()->Visible);
        EXPECT_EQ(grid->EditText(), col == 2 ? "" : "b");
    }
}

TEST_F(JovGrid, ScrollPageShrinksWithTheRows)
{
    // Track = bar height less two arrows; page = track / (rows + 1) / 5, at
    // least 1 so that the track and the page keys still move.
    const struct {
        int bar, arrow, rows, page;
    } cases[] = {{293, 16, 1, 26}, {293, 16, 4, 10}, {293, 16, 0, 26}, {293, 16, 25, 2}, {293, 16, 100, 1}, {20, 16, 3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TJovAccountGrid::ScrollPageFor(c.bar, c.arrow, c.rows), c.page) << c.rows;
    grid->SetRowCount(1);
    const int few = grid->ScrollPage();
    grid->SetRowCount(12);
    grid->SetRow(9);
    EXPECT_LT(grid->ScrollPage(), few);
    EXPECT_GE(grid->ScrollPage(), 1);
    EXPECT_EQ(grid->ScrollPosition(), 9);
}

TEST_F(JovGrid, MouseDownOutsideTheCellsReportsWhereItWent)
{
    // Header 0..42, slots 42..252, totals below; money columns from 354 to
    // 464 (debit) and 574 (credit); the frames of the summary and account
    // displays left of them report their column. Rows past the store, the
    // header and the totals report -1, -1.
    Fill({{"1", "a", 1, 0}, {"2", "a", 1, 0}, {"3", "a", 1, 0}, {"4", "a", 1, 0}, {"5", "a", 1, 0}, {"6", "a", 0, 5}});
    grid->SetTopRow(2);
    std::vector<std::pair<int, int>> seen;
    grid->OnMouseDownEvent = [&seen](TObject*, TMouseButton, int col, int row) { seen.emplace_back(col, row); };
    const struct {
        int x, y, col, row;
    } cases[] = {{360, 50, 3, 2},    {470, 50, 4, 2},    {573, 251, 4, 6},  {354, 130, 3, 4}, {353, 130, 2, 4},
                 {574, 130, -1, -1}, {400, 20, -1, -1},  {400, 260, -1, -1}, {50, 100, 1, 3}, {50, 20, -1, -1}};
    for (const auto& c : cases) {
        seen.clear();
        grid->BackgroundMouseDown(mbRight, c.x, c.y);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], std::make_pair(c.col, c.row)) << c.x << "," << c.y;
    }
    grid->SetRowCount(2);
    seen.clear();
    grid->BackgroundMouseDown(mbRight, 360, 200);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{-1, -1}}));
}

} // namespace
} // namespace karst::ledger

namespace karst::ledger {
namespace {

TEST_F(JovGrid, DigitPlaceNamesFitTheirColumnsUncut)
{
    // The strip over a money column as the grid makes it (110 x 21): each
    // place name is drawn inside its own column, centred, and narrow enough
    // that the column's lines do not cut it (a cut name fills its column
    // from line to line).
    auto* strip = new TJovVCHHeader(form);
    strip->Parent = form;
    strip->SetBounds(0, 0, 110, 21);
    strip->FontColor = clBlue;
    const QImage img = strip->PaintToImage();
    const int w = 110, h = 21;
    const auto ink = [&](int x) {
        for (int y = 1; y < h - 1; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 128 && c.red() < 110 && c.green() < 110)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(TJovVCHHeader::Captions[i]);
        const int left = static_cast<int>(std::lround(i * w / 12.0));
        const int right = static_cast<int>(std::lround((i + 1) * w / 12.0));
        int first = -1, last = -1;
        for (int x = left + 1; x < right; ++x)
            if (ink(x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << "no ink in column " << i;
        EXPECT_FALSE(first == left + 1 && last == right - 1) << "cut at both lines: " << first << ".." << last;
        EXPECT_LE(std::abs((first + last) - (left + right)), 3) << first << ".." << last << " in " << left << ".." << right;
    }
}

} // namespace
} // namespace karst::ledger
