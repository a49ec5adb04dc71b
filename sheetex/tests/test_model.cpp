/*
 * Exercises the workbook model in memory, without writing a file. Cells are reached through
 * GetRange, which returns the range with exactly that rectangle or makes a new one and removes
 * those it overlaps; the order of ranges, the greatest height and the used area follow from these
 * calls. Names, typed values and pixel sizes are checked after that.
 */
#include "tvk_wawExcel.h"

#include <gtest/gtest.h>

TEST(WorkbookModel, GetRangeFindsIdenticalRectangleAndRemovesOverlaps)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    TwawXLSRange* a = s->GetRange(1, 0, 1, 0);
    EXPECT_EQ(s->GetRange(1, 0, 1, 0), a);
    EXPECT_EQ(s->RangeCount(), 1);

    // The range behind a is removed here, so that pointer must not be used any more.
    TwawXLSRange* b = s->GetRange(0, 0, 1, 0);   // swallows the cell at column 1
    ASSERT_EQ(s->RangeCount(), 1);
    EXPECT_EQ(s->Range(0), b);
    EXPECT_EQ(b->Left(), 0);
    EXPECT_EQ(b->Right(), 1);
}

TEST(WorkbookModel, SearchReachesTallRangesThroughMaxRangeHeight)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    s->GetRange(0, 5, 0, 9);        // rows 5..9
    s->GetRange(1, 6, 1, 6);
    s->GetRange(1, 7, 1, 7);
    EXPECT_EQ(s->MaxRangeHeight(), 5);
    // The tall range starts at row 5, three rows above the one asked for. A search by top row
    // alone would miss it; the greatest height, 5, tells how far up a covering range may start.
    s->GetRange(0, 8, 0, 8);        // overlaps the tall range: it goes
    ASSERT_EQ(s->RangeCount(), 3);
    for (int i = 0; i < s->RangeCount(); ++i) EXPECT_NE(s->Range(i)->RowCount(), 5);
    // The height is brought down again when the tallest range goes, not just raised when one is
    // added.
    EXPECT_EQ(s->MaxRangeHeight(), 1);
}

TEST(WorkbookModel, RangesStaySortedByTopWithInsertionOrderForEqualTops)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    s->GetRange(0, 3, 0, 3)->SetText("c");
    s->GetRange(0, 1, 0, 1)->SetText("a");
    s->GetRange(2, 3, 2, 3)->SetText("d");
    s->GetRange(1, 3, 1, 3)->SetText("e");
    s->GetRange(0, 2, 0, 2)->SetText("b");
    // The three ranges of row 3 keep the order c, d, e in which they were made, although their
    // columns are 0, 2 and 1.
    std::string order;
    for (auto* r : s->Ranges()) order += std::string(r->TextValue());
    EXPECT_EQ(order, "abcde");
}

TEST(WorkbookModel, UsedAreaAndDefaults)
{
    TwawXLSWorkbook book;
    EXPECT_EQ(book.Title(), "wawReport");
    TwawXLSWorksheet* s = book.AddSheet();
    EXPECT_EQ(s->Name(), "Sheet1");
    EXPECT_EQ(book.AddSheet()->Name(), "Sheet2");
    EXPECT_EQ(s->FirstCol(), -1);
    EXPECT_EQ(s->FirstRow(), -1);
    EXPECT_EQ(s->LastCol(), -1);
    EXPECT_EQ(s->LastRow(), -1);
    // Asking for a column creates its record, so the call alone moves FirstCol from -1 to 4. A
    // second call returns the same record, which keeps ColCount at 1.
    s->Cols(4);
    EXPECT_EQ(s->FirstCol(), 4);
    EXPECT_EQ(s->FirstRow(), -1);     // a column record widens columns only
    s->GetRange(2, 3, 5, 7);
    EXPECT_EQ(s->FirstCol(), 2);
    EXPECT_EQ(s->FirstRow(), 3);
    EXPECT_EQ(s->LastCol(), 5);
    EXPECT_EQ(s->LastRow(), 7);
    EXPECT_EQ(s->Cols(4), s->Cols(4));
    EXPECT_EQ(s->ColCount(), 1);
}

TEST(WorkbookModel, NamesAreCutThenTrimmed)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    // The cut at 31 characters leaves 30 x and a blank, which is then trimmed. The next name shows
    // that characters are counted, not bytes: 33 hanzi become 31.
    s->SetName(std::string(30, 'x') + " yyyyyyyyy");     // 40 characters
    EXPECT_EQ(s->Name(), std::string(30, 'x'));
    s->SetName("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三");
    EXPECT_EQ(s->Name(), "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一");
    // The two leading blanks do not use up the title's limit of 64: cutting before trimming them
    // would leave only 62 letters.
    book.SetTitle("  " + std::string(70, 't'));
    EXPECT_EQ(book.Title(), std::string(64, 't'));
    EXPECT_EQ(book.IndexOfSheet(s->Name()), 0);
    EXPECT_EQ(book.IndexOfSheet("sheet1"), -1);
}

TEST(WorkbookModel, ValuesAndCellKind)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    TwawXLSRange* r = s->GetRange(0, 0, 0, 0);
    // Only the pair CR LF is joined into LF; a CR standing alone stays in the text.
    r->SetText("a\r\nb\rc\n");
    EXPECT_EQ(r->TextValue(), "a\nb\rc\n");
    EXPECT_EQ(r->CellKind(), 1);
    r->SetFloat(1.5);
    EXPECT_EQ(r->CellKind(), 0);
    r->SetInteger(7);
    EXPECT_EQ(r->CellKind(), 0);
    // A date is of kind 1 like text, not 0 like the numbers. Its fraction is the part of the day,
    // so .75 adds 18:00:00, and a whole value shows no time.
    r->SetDate(38000);
    EXPECT_EQ(r->CellKind(), 1);
    EXPECT_EQ(r->ValueAsText(), "2004-01-14");
    r->SetDate(38000.75);
    EXPECT_EQ(r->ValueAsText(), "2004-01-14 18:00:00");
    r->SetFloat(12.5);
    EXPECT_EQ(r->ValueAsText(), "12.5");
    // The sum is 0.30000000000000004 as a double; with 15 significant digits it reads 0.3.
    r->SetFloat(0.1 + 0.2);
    EXPECT_EQ(r->ValueAsText(), "0.3");
    // Numbers below 0.0001 in scientific form, all 15 digits kept.
    r->SetFloat(0.00005);
    EXPECT_EQ(r->ValueAsText(), "5E-5");
    r->SetFloat(1.23456789012345e-5);
    EXPECT_EQ(r->ValueAsText(), "1.23456789012345E-5");
    r->SetBoolean(true);
    EXPECT_EQ(r->CellKind(), 1);
    r->SetEmpty();
    EXPECT_EQ(r->CellKind(), 1);
    r->SetFormula("SUM(A1)");
    EXPECT_EQ(r->CellKind(), 2);
}

TEST(WorkbookModel, PixelSizesRoundToNearest)
{
    wawmetrics::SetMetrics(7, 96);
    TwawXLSCol c;
    c.SetPixelWidth(100);
    EXPECT_EQ(c.Width, 3657);          // 100*256/7 = 3657.1
    // 3657*7/256 is 99.996, so converting back must round as well; cutting off the fraction would
    // lose a pixel on each round trip.
    EXPECT_EQ(c.PixelWidth(), 100);
    TwawXLSRow r;
    r.SetPixelHeight(20);
    EXPECT_EQ(r.Height, 300);
    EXPECT_EQ(r.PixelHeight(), 20);
    EXPECT_EQ(wawmetrics::DefaultRowPixelHeight(), 19);   // 285*96/1440 = 19
    EXPECT_EQ(wawmetrics::DefaultColPixelWidth(), 63);
    // The metrics are shared, so they go back to the 8-pixel character that the HTML page sizes
    // are based on.
    wawmetrics::SetMetrics(8, 96);
}
