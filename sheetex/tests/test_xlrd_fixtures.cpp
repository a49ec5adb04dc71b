// Writes the workbooks that check_workbooks.py reads back with an
// independent reader. Keep the two files in step.
#include "TestDir.h"
#include "tvk_wawBIFF8.h"

#include <gtest/gtest.h>

namespace {
void SaveTo(TwawXLSWorkbook& b, const char* name)
{
    TwawExcelWriter w;
    auto path = FixtureDir() / name;
    w.Save(b, path.string());
    EXPECT_TRUE(std::filesystem::exists(path));
}
} // namespace

TEST(XlrdFixtures, Basic)
{
    TwawXLSWorkbook b;
    b.SetTitle("收支报表");
    TwawXLSWorksheet* s = b.AddSheet();
    s->SetName("数据");
    TwawXLSRange* a1 = s->GetRange(0, 0, 0, 0);
    a1->SetText("名称");
    a1->Font().Bold = true;
    a1->Font().Color = 0x0000FF;
    TwawXLSRange* b1 = s->GetRange(1, 0, 1, 0);
    b1->SetFloat(12.5);
    b1->Style().Format = "0.00";
    TwawXLSRange* c1 = s->GetRange(2, 0, 2, 0);
    c1->SetInteger(-3);
    for (int k : {wawfmt::wawEdgeLeft, wawfmt::wawEdgeRight, wawfmt::wawEdgeTop, wawfmt::wawEdgeBottom})
        c1->Borders()[k].LineStyle = 1;
    TwawXLSRange* a2 = s->GetRange(0, 1, 0, 1);
    a2->SetText("a\r\nb");
    a2->Style().FillPattern = wawfmt::kFillSolid;
    a2->Style().PatternColor = 0x00FFFF;
    a2->Style().HorizontalAlignment = 2;
    a2->Style().WrapText = true;
    s->GetRange(1, 1, 3, 2)->SetText("合并");
    s->GetRange(0, 3, 0, 3)->SetText("007");
    s->Cols(0)->Width = 5000;
    s->Rows(3)->Height = 600;
    TwawXLSWorksheet* s2 = b.AddSheet();
    for (int i = 0; i < 9; ++i) s2->GetRange(0, i, 0, i)->SetText("第" + std::to_string(i) + "行");
    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "汉";
    s2->GetRange(1, 0, 1, 0)->SetText(longText);
    s2->GetRange(2, 0, 2, 0)->SetFormula("SUM(数据!B1:C1)*2");
    SaveTo(b, "basic.xls");
}

TEST(XlrdFixtures, TinyWorkbookUsesTheMiniStream)
{
    TwawXLSWorkbook b;
    b.AddSheet()->GetRange(0, 0, 0, 0)->SetText("小");
    TwawExcelWriter w;
    EXPECT_LT(w.BuildStream(b).size(), 4096u);
    SaveTo(b, "tiny.xls");
}

TEST(XlrdFixtures, ManyStrings)
{
    // 40,000 rows of three texts: a string table over many CONTINUE records.
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int r = 0; r < 40000; ++r) {
        s->GetRange(0, r, 0, r)->SetText("行" + std::to_string(r));
        s->GetRange(1, r, 1, r)->SetText(std::string(static_cast<std::size_t>(r % 50), 'x') + "|");
        s->GetRange(2, r, 2, r)->SetFloat(r * 0.5);
    }
    SaveTo(b, "strings.xls");
}

TEST(XlrdFixtures, FullSheetOverSevenMegabytes)
{
    // 65,536 rows x 7 numbers that need all 8 bytes (no RK form): a stream
    // of about 9.5 MB, so the container needs more allocation-table sectors
    // than its header holds.
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int r = 0; r < 65536; ++r)
        for (int c = 0; c < 7; ++c) s->GetRange(c, r, c, r)->SetFloat(r * 10 + c + 0.001);
    SaveTo(b, "full.xls");
    EXPECT_GT(std::filesystem::file_size(FixtureDir() / "full.xls"), 7u * 1024 * 1024);
}

TEST(XlrdFixtures, TextsInEveryForm)
{
    // Column A: texts shown once (in the cell: one byte or two per
    // character); column B: texts shown twice, or longer than 100
    // characters (the string table, one record or over CONTINUE).
    const std::vector<std::string> once = {"abc", "café ©", "商品", "商品A1", "😀x", std::string(100, 'y')};
    std::vector<std::string> shared = {"甲", "ok", std::string(101, 'z'), std::string(9000, 'x') + "é"};
    std::string han;
    for (int i = 0; i < 5000; ++i) han += "汉";
    shared.push_back(han);
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (std::size_t i = 0; i < once.size(); ++i) s->GetRange(0, static_cast<int>(i), 0, static_cast<int>(i))->SetText(once[i]);
    for (std::size_t i = 0; i < shared.size(); ++i) {
        s->GetRange(1, static_cast<int>(i), 1, static_cast<int>(i))->SetText(shared[i]);
        s->GetRange(2, static_cast<int>(i), 2, static_cast<int>(i))->SetText(shared[i]);
    }
    SaveTo(b, "texts.xls");
}

// A statement of formulas over a ledger sheet and a stock sheet: check_workbooks.py
// has a spreadsheet program compute every formula and compares the results
// with the figures worked out by hand there. Keep the two lists in step.
TEST(XlrdFixtures, StatementWithFormulas)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* ledger = b.AddSheet();
    ledger->SetName("明细账");
    const char* titles[] = {"摘要", "借方", "贷方"};
    for (int c = 0; c < 3; ++c) ledger->GetRange(c, 0, c, 0)->SetText(titles[c]);
    struct Line {
        const char* memo;
        double debit, credit;
    } lines[] = {{"期初余额", 1000.5, 0}, {"销售", 0, 2345.67}, {"进货", 1234.56, -10.25}};
    for (int r = 0; r < 3; ++r) {
        ledger->GetRange(0, r + 1, 0, r + 1)->SetText(lines[r].memo);
        ledger->GetRange(1, r + 1, 1, r + 1)->SetFloat(lines[r].debit);
        ledger->GetRange(2, r + 1, 2, r + 1)->SetFloat(lines[r].credit);
    }
    TwawXLSWorksheet* stock = b.AddSheet();
    stock->SetName("Stock");
    stock->GetRange(0, 0, 0, 0)->SetInteger(12);
    stock->GetRange(1, 0, 1, 0)->SetFloat(3.5);
    TwawXLSWorksheet* s = b.AddSheet();
    s->SetName("试算平衡表");
    const char* formulas[] = {
        "SUM(明细账!B2:B4)",
        "SUM('明细账'!C2:C4)",
        "SUM(明细账!B2:B4)-SUM(明细账!C2:C4)",
        "stock!A1*Stock!B1",
        "1* -2",
        "100 - -2.5",
        "ROUND(明细账!C3/3;2)",
        "IF(明细账!C4<0;\"红字\";\"蓝字\")",
        "\"合计：\"&明细账!B2",
        "'明细账'!$B$2+明细账!B4",
        "-明细账!B2^2",
        "2+3*4^2",
        "(2+3)*4",
        "明细账!B2*10%",
        "MAX(明细账!B2:B4;Stock!A1)-MIN(明细账!C2:C4)",
        "AVERAGE(明细账!B2:B4)",
        "10-4-3",
        "-(-3)",
        "LEN(\"试算平衡\")",
        "--明细账!B2+1",
        "IF(明细账!C4>0;1;)+5",
        "明细账!B2>= -1",
    };
    int r = 0;
    for (const char* f : formulas) {
        s->GetRange(0, r, 0, r)->SetText(f);
        s->GetRange(1, r, 1, r)->SetFormula(f);
        ++r;
    }
    SaveTo(b, "formulas.xls");
}

TEST(XlrdFixtures, ManyPagesOnOneSheet)
{
    // 1,100 pages of 40 rows stacked on one sheet, a break after each.
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int p = 0; p < 1100; ++p) {
        for (int r = 0; r < 40; ++r) s->GetRange(0, p * 40 + r, 0, p * 40 + r)->SetInteger(p + 1);
        s->AddPageBreak((p + 1) * 40);
    }
    SaveTo(b, "pages.xls");
}
