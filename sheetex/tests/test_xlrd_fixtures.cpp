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
