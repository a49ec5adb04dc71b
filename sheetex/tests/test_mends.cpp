// Faults found by opening the library's files in outside readers: sheet
// names in the HTML tab strip, the yen sign of the built-in currency
// formats, and the date text of a value.
#include "MessageCapture.h"
#include "SheetexCommon.h"
#include "SheetexExports.h"
#include "TestDir.h"
#include "tvk_wawBIFF8.h"
#include "tvk_wawWriters.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Returns what the command prints, or an empty string if it can't be started. The exit status is
// dropped, so callers add 2>&1 to get a Python error into the output and from there into the
// failure message.
std::string RunCommand(const std::string& cmd)
{
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}
} // namespace

TEST(Mends, SheetNamesAreEscapedInTheTabStripAndTitles)
{
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = book.AddSheet();
    s->SetName("A<B&C");
    s->GetRange(0, 0, 0, 0)->SetText("x<y");
    const std::string header = TwawHTMLWriter::HeaderText(book, "r");
    // The surrounding > and < tie the match to the whole text of an element, so a name that is cut
    // or only partly escaped does not pass.
    EXPECT_NE(header.find(">A&lt;B&amp;C<"), std::string::npos) << header;
    EXPECT_EQ(header.find("A<B"), std::string::npos);
    const std::string sheet = TwawHTMLWriter::SheetText(*s);
    EXPECT_NE(sheet.find("A&lt;B&amp;C"), std::string::npos);
    EXPECT_EQ(sheet.find("A<B"), std::string::npos);
    EXPECT_NE(sheet.find("x&lt;y"), std::string::npos);
}

TEST(Mends, CurrencyFormatsShowTheYenSign)
{
    auto dir = FreshDir("currency");
    TwawXLSWorkbook book;
    book.AddSheet()->GetRange(0, 0, 0, 0)->SetFloat(1.5);
    const auto file = dir / "yen.xls";
    TwawExcelWriter().Save(book, file.string());
    const std::string py = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string out =
        RunCommand(py + " -c \"import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], formatting_info=True); "
                 "[print(k, b.format_map[k].format_str) for k in (5, 6, 7, 8, 41, 42, 43, 44)]\" '" +
            file.string() + "' 2>&1");
    for (const char* k : {"5 ", "6 ", "7 ", "8 ", "41 ", "42 ", "43 ", "44 "}) {
        // The number is looked for at the start of a line first, so that "5 " is not found inside
        // a longer number. The first printed line has no line break before it, which is why a
        // plain search follows.
        const auto at = out.find(std::string("\n") + k) != std::string::npos ? out.find(std::string("\n") + k) + 1 : out.find(k);
        ASSERT_NE(at, std::string::npos) << k << out;
        // If no line break follows, the length computed from npos reaches past the end and substr
        // takes the rest of the output.
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find("¥"), std::string::npos) << line;
        EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << line;   // no replacement character
    }
    std::filesystem::remove_all(dir);
}

TEST(Mends, ADateValueReadsAsADayText)
{
    TwawXLSWorkbook book;
    TwawXLSRange* r = book.AddSheet()->GetRange(0, 0, 0, 0);
    r->SetDate(45292);   // 2024-01-01
    EXPECT_EQ(r->ValueAsText(), "2024-01-01");
}

// A code of more digits than a spreadsheet number keeps (a bank account, an
// identity number) stays text: as a number its last digits were lost. What
// a number holds exactly stays a number.
TEST(Mends, LongDigitCodesStayTextInTheDataSetWorkbook)
{
    auto dir = FreshDir("digits");
    // The module folder and the open handler are global to the library. They are set before the
    // export and reset at the end so that later tests don't inherit them; the empty handler keeps
    // the export from opening the file.
    sheetex::SetModuleDir(dir);
    sheetex::SetShellOpenHandler([](const std::string&) {});
    MessageCapture msgs;
    TDataPacket body;
    for (const char* n : {"账号", "金额"}) body.Columns.push_back({n, TFieldType::ftString, 50});
    // The fields are strings, so the digits decide the cell type. 123456789012345 has 15 digits
    // and becomes a number; 1234567890123456 has 16 and stays text, as does 1234567890.123456789
    // with 19. 1e400 has few digits but is beyond the range of a double, so it stays text too,
    // while 1e5 becomes 100000.
    body.Rows = {{Variant("6222021234567890123"), Variant("123456789012.345")},
                 {Variant("1234567890123456"), Variant("-0.5")},
                 {Variant("123456789012345"), Variant("1e400")},
                 {Variant("1234567890.123456789"), Variant("1e5")}};
    const auto file = dir / "digits.xls";
    ASSERT_TRUE(sheetex::WAWExportExcel(nullptr, &body, false, file.string()));
    EXPECT_TRUE(msgs.shown.empty());
    const std::string py = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Printing starts at row 2, where the first body row lands. Each line gives row, column, cell
    // type and value, the form the wanted strings below are written in.
    const std::string out = RunCommand(
        py + " -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
             "[print(r, c, s.cell_type(r, c), repr(s.cell_value(r, c))) for r in range(2, s.nrows) for c in range(2)]\" '" +
        file.string() + "' 2>&1");
    // xlrd: type 1 is text, 2 a number.
    for (const char* want : {"2 0 1 '6222021234567890123'", "2 1 2 123456789012.345", "3 0 1 '1234567890123456'",
                             "3 1 2 -0.5", "4 0 2 123456789012345.0", "4 1 1 '1e400'", "5 0 1 '1234567890.123456789'",
                             "5 1 2 100000.0"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    sheetex::SetModuleDir({});
    sheetex::SetShellOpenHandler({});
    std::filesystem::remove_all(dir);
}
