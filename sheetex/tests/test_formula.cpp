/*
 * Compiles formula texts and compares the resulting BIFF8 tokens byte by byte in hex, then
 * compares the messages of the exceptions thrown for malformed formulas. The later tests follow
 * references to other sheets, first in the compiler's own table, which lasts from one Compile to
 * the next until Clear, and then through TwawExcelWriter into the SUPBOOK, EXTERNSHEET and FORMULA
 * records of a workbook stream.
 */
#include "BiffReader.h"
#include "platform/core/Exceptions.h"
#include "tvk_wawBIFF8.h"
#include "tvk_wawFormula.h"

#include <gtest/gtest.h>

namespace {
std::string Hex(const std::string& s)
{
    static const char* d = "0123456789ABCDEF";
    std::string o;
    // The loop variable is unsigned so that a byte such as 0xC0 stays 192 and c >> 4 gives 12; as
    // a negative char it would index before the table.
    for (unsigned char c : s) {
        if (!o.empty()) o += ' ';
        o += d[c >> 4];
        o += d[c & 15];
    }
    return o;
}
} // namespace

// Operands come before their operator: 1+2*3 pushes 1, 2 and 3, then multiplies (05), then adds
// (03). Equal powers group from the left, so 2^3^2 is (2^3)^2. Words are little-endian and rows
// and columns count from 0: BA is column 2*26+1 = 53, stored as 34 hex, with C0 in the high byte
// while row and column are relative. An omitted argument leaves a 16 token and still counts, so
// IF(A1;;2) calls with 3 arguments.
TEST(FormulaCompiler, TokenBytes)
{
    struct Case {
        const char* formula;
        const char* tokens;
    } cases[] = {
        {"SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
        {"1+2*3", "1E 01 00 1E 02 00 1E 03 00 05 03"},
        {"2^3^2", "1E 02 00 1E 03 00 07 1E 02 00 07"},
        {"-5", "1E 05 00 13"},
        {"3-5", "1E 03 00 1E 05 00 04"},
        {"65534", "1E FE FF"},
        {"AA1", "44 00 00 1A C0"},
        {"BA1", "44 00 00 34 C0"},
        {"$B$3", "44 02 00 01 00"},
        {"IF(A1;;2)", "44 00 00 00 C0 16 1E 02 00 42 03 01 00"},
        {"PI()", "42 00 13 00"},
        {"(1+2)*3", "1E 01 00 1E 02 00 03 15 1E 03 00 05"},
        {"50%", "1E 32 00 14"},
        {"\"ab\"&\"c\"", "17 02 01 61 00 62 00 17 01 01 63 00 08"},
        {"2*-3", "1E 02 00 1E 03 00 13 05"},
        {"1>=2", "1E 01 00 1E 02 00 0C"},
        // a sign set apart from the operator before it is that operand's sign
        {"1* -2", "1E 01 00 1E 02 00 13 05"},
        {"1 - -2", "1E 01 00 1E 02 00 13 04"},
        {"A1>= +1", "44 00 00 00 C0 1E 01 00 12 0C"},
        {"50% -1", "1E 32 00 14 1E 01 00 04"},
        {"(1) -2", "1E 01 00 15 1E 02 00 04"},
        {"--5", "1E 05 00 13 13"},
        {"IF(A1;1;)", "44 00 00 00 C0 1E 01 00 16 42 03 01 00"},
        {"IF(A1;;)", "44 00 00 00 C0 16 16 42 03 01 00"},
        {"1* --2", "1E 01 00 1E 02 00 13 13 05"},
        {"1*--2", "1E 01 00 1E 02 00 13 13 05"},
    };
    for (const Case& c : cases) {
        TwawExcelFormulaCompiler comp;
        EXPECT_EQ(Hex(comp.Compile(c.formula)), c.tokens) << c.formula;
    }
    TwawExcelFormulaCompiler comp;
    // 65534 above still fits the three-byte integer token, but 70000 is beyond 16 bits and becomes
    // 1F followed by an eight-byte double, 9 bytes in all.
    std::string t = comp.Compile("70000");
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(static_cast<unsigned char>(t[0]), 0x1F);
    EXPECT_EQ(F64(t, 1), 70000.0);
}

TEST(FormulaCompiler, Errors)
{
    struct Case {
        const char* formula;
        const char* message;
    } cases[] = {
        {"FOO(1)", "Unknown function [FOO]"},
        {"1=<2", "Unknown operator [=<]"},
        {"(1", "Invalid brackets"},
        {"1)", "Invalid brackets"},
        {"1;2", "Parameter without function"},
        {"\"abc", "Invalid string"},
        {"1.2.3", "Invalid number [1.2.3]"},
        {"1#", "Invalid symbol [#]"},
        {"A0", "Invalid cell reference [A0]"},
        {"ABC1", "Invalid cell reference [ABC1]"},
        {"A1:B", "Invalid range reference [A1:B]"},
    };
    for (const Case& c : cases) {
        TwawExcelFormulaCompiler comp;
        try {
            comp.Compile(c.formula);
            // Reached only when Compile returns, so a bad formula that is accepted fails the test
            // instead of slipping through.
            ADD_FAILURE() << c.formula << " compiled";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.formula;
        }
    }
}

TEST(FormulaCompiler, SheetReferencesAreRegisteredOnce)
{
    // One compiler serves the three formulas because the numbering carries over: Sheet2 gets index
    // 0, Sheet3 gets 1, Sheet2 is found again as 0, and Data in the other file gets 2. The two
    // workbooks are the current one and Other.xls.
    TwawExcelFormulaCompiler comp;
    EXPECT_EQ(Hex(comp.Compile("Sheet2!B1")), "5A 00 00 00 00 01 C0");
    EXPECT_EQ(Hex(comp.Compile("'Sheet3'!A1:A2+Sheet2!A1")),
              "3B 01 00 00 00 01 00 00 C0 00 C0 5A 00 00 00 00 00 C0 03");
    EXPECT_EQ(Hex(comp.Compile("[Other.xls]Data!A1")), "5A 02 00 00 00 00 C0");
    ASSERT_EQ(comp.ExtRefs().Sheets.size(), 3u);
    EXPECT_EQ(comp.ExtRefs().Workbooks.size(), 2u);
    comp.Clear();
    EXPECT_TRUE(comp.ExtRefs().Empty());
}

TEST(FormulaCompiler, WriterDeclaresExternalSheets)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s1 = b.AddSheet();
    b.AddSheet();
    s1->GetRange(0, 0, 0, 0)->SetFormula("SUM(Sheet2!A1:A3)");
    TwawExcelWriter w;
    auto r = SplitRecords(w.BuildStream(b));
    auto sup = OfId(r, wawfmt::rec::SUPBOOK);
    ASSERT_EQ(sup.size(), 1u);
    // The length is passed because the bytes contain zeros, at which a plain literal would end.
    // They hold the sheet count 2 and the mark for the workbook's own sheets.
    EXPECT_EQ(sup[0].data, std::string("\x02\x00\x01\x04", 4));
    auto ext = OfId(r, wawfmt::rec::EXTERNSHEET);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(ext[0].data, std::string("\x01\x00\x00\x00\x01\x00\x01\x00", 8));
    auto f = OfId(r, wawfmt::rec::FORMULA);
    ASSERT_EQ(f.size(), 1u);
    // Offset 14 follows row, column and format index (2 bytes each) and the 8-byte result; bit 0
    // there asks for recalculation on load.
    EXPECT_EQ(U16(f[0].data, 14), 0x0001u);
    // a bad formula stops the save
    s1->GetRange(1, 0, 1, 0)->SetFormula("SUM(");
    EXPECT_THROW(w.BuildStream(b), Exception);
}

TEST(FormulaCompiler, SheetNamesMatchWhateverTheCase)
{
    // A spreadsheet finds Sheet2 for "sheet2!A1"; a name no sheet has is
    // the invalid sheet (#REF!).
    TwawXLSWorkbook b;
    b.AddSheet();
    b.AddSheet();
    b.Sheet(0)->GetRange(0, 0, 0, 0)->SetFormula("sheet2!A1+SHEET1!A2+Sheet9!A1");
    TwawExcelWriter w;
    auto ext = OfId(SplitRecords(w.BuildStream(b)), wawfmt::rec::EXTERNSHEET);
    ASSERT_EQ(ext.size(), 1u);
    ASSERT_EQ(U16(ext[0].data, 0), 3u);
    const unsigned want[3] = {1, 0, 0xFFFE};
    // After the 2-byte count, entries take 6 bytes: workbook, first sheet, last sheet. They stand
    // in the order the formula names the sheets, so Sheet2 (index 1) comes before Sheet1 (index
    // 0), and the third entry starts at byte 14.
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(U16(ext[0].data, 2 + 6 * k), 0u) << k;      // the workbook itself
        EXPECT_EQ(U16(ext[0].data, 4 + 6 * k), want[k]) << k;
        EXPECT_EQ(U16(ext[0].data, 6 + 6 * k), want[k]) << k;
    }
}
