#include "BiffReader.h"
#include "CompoundReader.h"
#include "DbfBuilder.h"
#include "MessageCapture.h"
#include "SheetexExports.h"
#include "TestDir.h"
#include "platform/core/Gbk.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string Times(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
std::u16string Utf16Of(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }

std::string Slurp(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TDataPacket Packet(std::vector<std::string> names, std::vector<std::vector<Variant>> rows)
{
    TDataPacket p;
    for (auto& n : names) p.Columns.push_back({n, TFieldType::ftString, 50});
    p.Rows = std::move(rows);
    return p;
}

// Points the library's folder and the operator's home at a fresh temporary
// folder for one test.
struct ExportTest : ::testing::Test {
    std::filesystem::path dir = FreshDir("export");
    std::vector<std::string> opened;
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ExportTest()
    {
        ::setenv("HOME", dir.c_str(), 1);
        sheetex::SetModuleDir(dir);
        sheetex::SetShellOpenHandler([this](const std::string& f) { opened.push_back(f); });
    }
    ~ExportTest() override
    {
        if (home.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", home.c_str(), 1);
        sheetex::SetModuleDir({});
        sheetex::SetShellOpenHandler({});
        std::filesystem::remove_all(dir);
    }
};

} // namespace

TEST_F(ExportTest, TabSeparatedTextBytes)
{
    MessageCapture msgs;
    TDataPacket head = Packet({"单位", "备注"}, {{Variant("云杉"), Variant("a\tb")}});
    TDataPacket body = Packet({"编号", "数量", "说明"},
                              {{Variant("0123"), Variant("0.5"), Variant("x\t\ty")},
                               {Variant("0"), Variant("12"), Variant("第一行\r\n第二行")}});
    ASSERT_TRUE(sheetex::ExportExcelText(&head, &body, true));
    // Without a file name the report goes to the operator's home folder,
    // never to the program's own.
    std::string file = sheetex::LastExportFile();
    EXPECT_EQ(std::filesystem::path(file).parent_path(), dir);
    EXPECT_EQ(file.substr(file.size() - 4), ".xls");
    std::string want = gbk::fromUtf8(
        "单位:云杉\r\n备注:ab\r\n编号\t数量\t说明\r\n\x7F" "0123\t0.5\txy\r\n0\t12\t第一行  第二行\r\n");
    EXPECT_EQ(Slurp(file), want);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_TRUE(msgs.shown.empty());

    // Empty packets become the placeholder data sets; a second export in the
    // same second gets a file of its own.
    ASSERT_TRUE(sheetex::ExportExcelText(nullptr, nullptr, false));
    EXPECT_NE(sheetex::LastExportFile(), file);
    EXPECT_EQ(Slurp(sheetex::LastExportFile()), gbk::fromUtf8("无表头数据: \r\n无表体数据\r\n \r\n"));

    // A file the operator chose is written where he chose, in either form.
    std::filesystem::create_directories(dir / "chosen");
    const std::string chosen = (dir / "chosen" / "销售.xls").string();
    ASSERT_TRUE(sheetex::ExportExcelText(&head, &body, false, chosen));
    EXPECT_EQ(sheetex::LastExportFile(), chosen);
    EXPECT_EQ(Slurp(chosen), want);
    const std::string workbook = (dir / "chosen" / "workbook.xls").string();
    ASSERT_TRUE(sheetex::WAWExportExcel(&head, &body, false, workbook));
    EXPECT_EQ(sheetex::LastExportFile(), workbook);
    EXPECT_TRUE(std::filesystem::file_size(workbook) > 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

// Names and texts typed by anyone (a customer's name, a summary) that a
// spreadsheet program would run as formulas stay texts in the text export:
// they get the mark a code with a leading zero gets. Numbers keep their sign.
// The text exports hold every name: a customer 刘䶮 or an emoji in a memo,
// which GBK lacks, came out as "刘?" under a report of success. Such a file
// is Unicode text (UTF-16 with its byte-order mark) that spreadsheets read
// whole; a report GBK holds stays GBK.
TEST_F(ExportTest, TextExportsKeepCharactersGbkLacks)
{
    MessageCapture msgs;
    auto utf16Bytes = [](const std::string& utf8) {
        std::string b = "\xFF\xFE";
        for (char16_t u : Utf16Of(utf8)) {
            b += static_cast<char>(u & 0xFF);
            b += static_cast<char>(u >> 8);
        }
        return b;
    };
    TDataPacket head = Packet({"客户"}, {{Variant("刘䶮")}});
    TDataPacket body = Packet({"客户", "备注"}, {{Variant("刘䶮"), Variant("好评😀")}, {Variant("0401"), Variant("12.5")}});
    ASSERT_TRUE(sheetex::ExportExcelText(&head, &body, false));
    EXPECT_EQ(Slurp(sheetex::LastExportFile()),
              utf16Bytes("客户:刘䶮\r\n客户\t备注\r\n刘䶮\t好评😀\r\n\x7F" "0401\t12.5\r\n"));

    std::vector<std::vector<std::string>> cells = {{"", "客户", "备注"}, {"1", "刘䶮", "007"}};
    sheetex::TStringGridSource grid{2, 1, [&](int c, int r) { return cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }};
    ASSERT_TRUE(sheetex::GExportExcel(grid, false, "", false));
    EXPECT_EQ(Slurp(sheetex::LastExportFile()), utf16Bytes("客户\t备注\r\n刘䶮\t\x1B" "007\r\n"));

    cells[1][1] = "刘岩";
    ASSERT_TRUE(sheetex::GExportExcel(grid, false, "", false));
    EXPECT_EQ(Slurp(sheetex::LastExportFile()), gbk::fromUtf8("客户\t备注\r\n刘岩\t\x1B" "007\r\n"));
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(ExportTest, TextsThatReadAsFormulasStayTexts)
{
    MessageCapture msgs;
    TDataPacket body = Packet({"名称", "金额"}, {{Variant("=HYPERLINK(\"x\")"), Variant("-5")},
                                                 {Variant("@SUM(A1)"), Variant("+12.5")},
                                                 {Variant("+86 138"), Variant("-")},
                                                 {Variant("-退货"), Variant("a=b")}});
    ASSERT_TRUE(sheetex::ExportExcelText(nullptr, &body, false));
    const std::string lines = gbk::toUtf8(Slurp(sheetex::LastExportFile()));
    EXPECT_NE(lines.find("名称\t金额\r\n\x7F=HYPERLINK(\"x\")\t-5\r\n\x7F@SUM(A1)\t+12.5\r\n\x7F+86 138\t-\r\n"
                         "\x7F-退货\ta=b\r\n"),
              std::string::npos)
        << lines;
    EXPECT_TRUE(msgs.shown.empty());
}

// A customer list with bank accounts and identity numbers: a spreadsheet
// reading the text export keeps 15 digits of a number, so a 19-digit
// account 6222021234567890123 came back as 6222021234567890000 (shown
// 6.22202E+18). Such values get the mark that keeps them text, in both
// text exports; a 15-digit tax number and an amount keep their value as
// numbers and stay unmarked.
TEST_F(ExportTest, NumbersOfMoreDigitsThanASpreadsheetKeepsStayTexts)
{
    MessageCapture msgs;
    TDataPacket body = Packet({"客户", "银行帐号", "税号", "余额"},
                              {{Variant("甲"), Variant("6222021234567890123"), Variant("440301123456789"), Variant("-12345678901.25")},
                               {Variant("乙"), Variant("110101199003077777"), Variant("1234567890123456"), Variant("1e400")}});
    ASSERT_TRUE(sheetex::ExportExcelText(nullptr, &body, false));
    EXPECT_EQ(gbk::toUtf8(Slurp(sheetex::LastExportFile())),
              "无表头数据: \r\n客户\t银行帐号\t税号\t余额\r\n"
              "甲\t\x7F" "6222021234567890123\t440301123456789\t-12345678901.25\r\n"
              "乙\t\x7F" "110101199003077777\t\x7F" "1234567890123456\t\x7F" "1e400\r\n");

    std::vector<std::vector<std::string>> cells = {
        {"", "帐号", "金额"}, {"1", "6222021234567890123", "-12345678901.25"}, {"2", "-1234567890123456.5", "100"}};
    sheetex::TStringGridSource grid{2, 2, [&](int c, int r) { return cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }};
    ASSERT_TRUE(sheetex::GExportExcel(grid, false, "", false));
    EXPECT_EQ(Slurp(sheetex::LastExportFile()), gbk::fromUtf8("帐号\t金额\r\n\x1B" "6222021234567890123\t-12345678901.25\r\n"
                                                             "\x1B" "-1234567890123456.5\t100\r\n"));
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(ExportTest, WriteFailureWhenTheChosenFolderIsAFile)
{
    MessageCapture msgs;
    std::ofstream(dir / "data") << "x";
    const std::string file = (dir / "data" / "Report.xls").string();
    TDataPacket body = Packet({"a"}, {{Variant("1")}});
    EXPECT_FALSE(sheetex::ExportExcelText(nullptr, &body, false, file));
    EXPECT_FALSE(sheetex::WAWExportExcel(nullptr, &body, false, file));
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[0].text, "保存文件时失败，可能是数据已导出，请关闭Excel后再执行导出操作");
    EXPECT_EQ(msgs.shown[1].text.rfind("保存文件时失败", 0), 0u);
    EXPECT_TRUE(opened.empty());
}

// EXCEL表格 of a book with rates and amounts (a sales detail's 毛利率, a
// goods share): the rates the window shows as percentages are numbers
// shown as percentages, and the amounts keep the decimals the window
// showed, so the sheet reads as the window did and every figure sums.
// Texts that only look like figures stay texts.
TEST_F(ExportTest, WorkbookFiguresAreNumbersShownAsTheWindowShowedThem)
{
    MessageCapture msgs;
    TDataPacket body = Packet({"商品", "毛利率", "金额"}, {{Variant("电脑整机"), Variant("82.83%"), Variant("25.00")},
                                                        {Variant("电脑配件"), Variant("-1.5%"), Variant("-1234.50")},
                                                        {Variant("合计"), Variant("50%"), Variant("12.5")},
                                                        {Variant("完成率100%"), Variant("%"), Variant("7")},
                                                        {Variant("0401"), Variant("1,250.5%"), Variant("12%%")}});
    const std::string file = (dir / "rates.xls").string();
    ASSERT_TRUE(sheetex::WAWExportExcel(nullptr, &body, false, file));
    const std::string stream = compound::StreamOfFile(file, "Workbook");
    const auto cells = ReadBiffCells(stream);
    const BiffFormats formats = ReadBiffFormats(stream);
    struct Case {
        int row, col;
        double number;          // the value of a number cell
        const char16_t* shown;  // its format; nullptr: a text cell holding `text`
        const char* text;
    } cases[] = {
        {2, 1, 0.8283, u"0.00%", nullptr},   {2, 2, 25, u"0.00", nullptr},
        {3, 1, -0.015, u"0.0%", nullptr},    {3, 2, -1234.5, u"0.00", nullptr},
        {4, 1, 0.5, u"0%", nullptr},         {4, 2, 12.5, u"0.0", nullptr},
        {5, 0, 0, nullptr, "完成率100%"},    {5, 1, 0, nullptr, "%"},
        {5, 2, 7, u"General", nullptr},      {6, 0, 0, nullptr, "0401"},
        {6, 1, 0, nullptr, "1,250.5%"},      {6, 2, 0, nullptr, "12%%"},
    };
    for (const Case& c : cases) {
        const BiffCell& cell = cells.at({0, c.row, c.col});
        if (!c.shown) {
            EXPECT_EQ(cell.kind, BiffCell::Text) << c.row << "," << c.col;
            EXPECT_TRUE(cell.text == Utf16Of(c.text)) << c.row << "," << c.col;
            continue;
        }
        ASSERT_EQ(cell.kind, BiffCell::Number) << c.row << "," << c.col;
        EXPECT_NEAR(cell.number, c.number, 1e-12) << c.row << "," << c.col;
        EXPECT_TRUE(formats.Of(cell) == c.shown)
            << c.row << "," << c.col << " " << QString::fromStdU16String(formats.Of(cell)).toStdString();
    }
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(ExportTest, WorkbookBeyondOneSheetIsRefusedWithItsReason)
{
    // The placeholder header takes row 0 and the titles row 1: 65,534
    // records still fit, 65,535 do not.
    MessageCapture msgs;
    std::vector<std::vector<Variant>> rows(65534, std::vector<Variant>{Variant("1")});
    TDataPacket body = Packet({"a"}, rows);
    EXPECT_TRUE(sheetex::WAWExportExcel(nullptr, &body, false));
    body.Rows.push_back({Variant("2")});
    EXPECT_FALSE(sheetex::WAWExportExcel(nullptr, &body, false));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_NE(msgs.shown[0].text.find("65536行"), std::string::npos) << msgs.shown[0].text;
}

TEST_F(ExportTest, StringGridExport)
{
    MessageCapture msgs(sheetex::IDNO);
    std::vector<std::vector<std::string>> cells = {
        {"", "编号", "名称"}, {"1", "007", "0.5"}, {"2", "8", "a\tb"}};
    sheetex::TStringGridSource grid{2, 2, [&](int c, int r) { return cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }};
    ASSERT_TRUE(sheetex::GExportExcel(grid, false, "", true));
    EXPECT_EQ(sheetex::LastExportFile(), (dir / "data" / "ExportExcel.xls").string());
    EXPECT_EQ(Slurp(sheetex::LastExportFile()), gbk::fromUtf8("编号\t名称\r\n\x1B" "007\t\x1B" "0.5\r\n8\tab\r\n"));

    auto chosen = (dir / "out.txt").string();
    ASSERT_TRUE(sheetex::GExportExcel(grid, true, chosen, false));
    EXPECT_EQ(sheetex::LastExportFile(), chosen + ".xls");
    EXPECT_FALSE(sheetex::GExportExcel(grid, true, chosen, false));     // exists, answered No
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "文件已存在是否需要覆盖？");
    EXPECT_FALSE(sheetex::GExportExcel(grid, true, "", false));
    // a file that cannot be written is a failure
    EXPECT_FALSE(sheetex::GExportExcel(grid, true, (dir / "missing" / "g.xls").string(), false));
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[1].text, "保存文件时失败，可能是数据已导出，请关闭Excel后再执行导出操作");
    sheetex::TStringGridSource oneRow{2, 0, grid.Cells};
    EXPECT_FALSE(sheetex::GExportExcel(oneRow, false, "", false));
}

// Workbooks for check_workbooks.py (see check_exports.py).
TEST(ExportFixtures, DataSetAndDbaseWorkbooks)
{
    auto dir = FreshDir("exportfix");
    sheetex::SetModuleDir(dir);
    sheetex::SetShellOpenHandler([](const std::string&) {});
    MessageCapture msgs;
    TDataPacket head = Packet({"标题", "日期", "制表"}, {{Variant("销售明细"), Variant("2024-03-01"), Variant("张三")}});
    TDataPacket body = Packet({"编号", "金额", "名称"},
                              {{Variant("007"), Variant("12.5"), Variant("abc")},
                               {Variant("1,234.5"), Variant(""), Variant("多行\r\n文本")},
                               {Variant("6901234567890"), Variant("-12345678901.25"), Variant("123456789012")}});
    ASSERT_TRUE(sheetex::WAWExportExcel(&head, &body, false, (dir / "waw.xls").string()));
    std::filesystem::copy_file(sheetex::LastExportFile(), FixtureDir() / "waw.xls",
                               std::filesystem::copy_options::overwrite_existing);

    std::filesystem::create_directories(dir / "data");
    for (const char* f : {"table_m1.dbf", "Table_b1.dbf"})
        std::filesystem::copy_file(std::filesystem::path(SHEETEX_TEST_DATA) / f, dir / "data" / f);
    ASSERT_TRUE(sheetex::DBFExportExcel());
    EXPECT_TRUE(msgs.shown.empty());
    std::filesystem::copy_file(dir / "data" / "ExportExcel.xls", FixtureDir() / "dbf.xls",
                               std::filesystem::copy_options::overwrite_existing);
    sheetex::SetModuleDir({});
    sheetex::SetShellOpenHandler({});
    std::filesystem::remove_all(dir);
}

TEST_F(ExportTest, DbaseExportNeedsBothTables)
{
    MessageCapture msgs;
    std::filesystem::create_directories(dir / "data");
    std::filesystem::copy_file(std::filesystem::path(SHEETEX_TEST_DATA) / "table_m1.dbf", dir / "data" / "table_m1.dbf");
    EXPECT_FALSE(sheetex::DBFExportExcel());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_NE(msgs.shown[0].text.find("Table_b1.dbf不存在"), std::string::npos);
}

// A dBASE table whose header counts 100,000 records where the file holds
// four (a copy cut short) is exported up to the last record there is,
// with the reader's one message: it asked the operator for every missing
// record, 99,997 message boxes, and then refused the oversized sheet.
TEST_F(ExportTest, DbaseExportEndsAtTheFirstUnreadableRecord)
{
    std::filesystem::create_directories(dir / "data");
    for (const char* f : {"table_m1.dbf", "Table_b1.dbf"})
        std::filesystem::copy_file(std::filesystem::path(SHEETEX_TEST_DATA) / f, dir / "data" / f);
    {
        std::fstream t(dir / "data" / "table_m1.dbf", std::ios::binary | std::ios::in | std::ios::out);
        t.seekp(4);
        t.write("\xA0\x86\x01\x00", 4);     // 100000
    }
    MessageCapture msgs;
    EXPECT_TRUE(sheetex::DBFExportExcel());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_NE(msgs.shown[0].text.find("f_loadcurrentrecnobuffer"), std::string::npos) << msgs.shown[0].text;
    const auto cells = ReadBiffCells(compound::StreamOfFile((dir / "data" / "ExportExcel.xls").string(), "Workbook"));
    int lastRow = -1;
    for (const auto& [key, cell] : cells) lastRow = std::max(lastRow, std::get<1>(key));
    // two header lines, the titles, the four records
    EXPECT_EQ(lastRow, 6);
    EXPECT_TRUE(cells.at({0, 6, 0}).text == u"删除的行");
    EXPECT_EQ(cells.at({0, 3, 1}).number, 12.5);
}

// A table beyond the rows or columns of a sheet is refused with the
// sheet's limits before its records are read (the reader is never asked
// for a record past the sheet, so a header that lies about the records or
// a file cut short there shows no message of its own), and no workbook is
// written. Two thousand fields of length 0 over a few hundred kilobytes of
// one-byte records made the export fill cells for many minutes and
// gigabytes before the save refused the sheet. A table that just fits is
// exported whole.
TEST_F(ExportTest, DbaseTableBeyondASheetIsRefusedBeforeItsRecordsAreRead)
{
    std::filesystem::create_directories(dir / "data");
    auto put = [&](const char* name, const std::string& bytes) {
        std::ofstream f(dir / "data" / name, std::ios::binary | std::ios::trunc);
        f << bytes;
    };
    put("Table_b1.dbf", MakeTable({{"TITLE", 'C', 4}}, {" 月报"}));      // one header line
    auto fields = [](int n, int len) {
        std::vector<std::tuple<std::string, char, int>> f;
        for (int i = 0; i < n; ++i) f.emplace_back("F" + std::to_string(i), 'C', len);
        return f;
    };
    const std::string limits = "超出了Excel 97-2003工作表的范围（最多65536行、256列），无法保存。";
    const auto book = dir / "data" / "ExportExcel.xls";
    struct Case {
        const char* name;
        std::string table;
        bool fits;
    } cases[] = {
        // 2,046 fields of length 0; the header counts a million records, three are there
        {"2046 columns", MakeTable(fields(2046, 0), {" ", " ", " "}, 3, 1, 1000000), false},
        {"257 columns", MakeTable(fields(257, 1), std::vector<std::string>(3, std::string(258, 'x')), 3, -1, 10), false},
        {"256 columns", MakeTable(fields(256, 1), std::vector<std::string>(3, std::string(257, '7'))), true},
        // one header line and the titles above: 65,534 records reach the last row
        {"65,534 records", MakeTable(fields(1, 1), std::vector<std::string>(65534, " 5")), true},
        {"65,535 records of 65,540 counted", MakeTable(fields(1, 1), std::vector<std::string>(65535, " 5"), 3, -1, 65540), false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(book);
        put("table_m1.dbf", c.table);
        MessageCapture msgs;
        EXPECT_EQ(sheetex::DBFExportExcel(), c.fits) << c.name;
        if (c.fits) {
            EXPECT_TRUE(msgs.shown.empty()) << c.name << ": " << (msgs.shown.empty() ? "" : msgs.shown[0].text);
            const auto cells = ReadBiffCells(compound::StreamOfFile(book.string(), "Workbook"));
            int lastRow = 0, lastCol = 0;
            for (const auto& [key, cell] : cells) {
                lastRow = std::max(lastRow, std::get<1>(key));
                lastCol = std::max(lastCol, std::get<2>(key));
            }
            EXPECT_TRUE(lastRow == 65535 || lastCol == 255) << c.name << ": " << lastRow << ", " << lastCol;
            EXPECT_EQ(cells.at({0, lastRow, lastCol}).number, lastCol == 255 ? 7 : 5) << c.name;
        } else {
            ASSERT_EQ(msgs.shown.size(), 1u) << c.name << ": " << msgs.shown.back().text;
            EXPECT_NE(msgs.shown[0].text.find(limits), std::string::npos) << c.name << ": " << msgs.shown[0].text;
            EXPECT_FALSE(std::filesystem::exists(book)) << c.name;
        }
    }
}

// A stock book as full as a sheet holds (65,534 records under the header
// line and the titles), read back from the file by readers written apart
// from the library: the container (large enough to need DIFAT sectors),
// the shared strings over many CONTINUE records, every figure exactly,
// codes with a leading zero as text, zero and negative amounts as numbers.
TEST_F(ExportTest, AFullStockBookReadsBackFromTheFile)
{
    MessageCapture msgs;
    TDataPacket body;
    body.Columns = {{"编号", TFieldType::ftString, 20}, {"名称", TFieldType::ftString, 60},
                    {"规格", TFieldType::ftString, 20}, {"数量", TFieldType::ftFloat, 0},
                    {"金额", TFieldType::ftFloat, 0},   {"备注", TFieldType::ftString, 400}};
    struct Want {
        std::string code, name, standard, memo;
        double qty, amount;
    };
    std::vector<Want> want;
    const int n = 65534;
    for (int i = 0; i < n; ++i) {
        char code[16], qty[32], amount[32];
        std::snprintf(code, sizeof code, "%06d", i);
        std::snprintf(qty, sizeof qty, "%d.%d", i / 2 - 300, i % 2 * 5);              // -300.0, -300.5, ...
        const long long cents = (i % 3 == 0 ? -1LL : 1LL) * (i * 104729LL % 100000000000LL);
        std::snprintf(amount, sizeof amount, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100, std::llabs(cents) % 100);
        Want w{code, "商品" + std::to_string(i) + "号（长白山）", "规格" + std::to_string(i % 13), "",
               std::strtod(qty, nullptr), std::strtod(amount, nullptr)};
        if (i % 10 == 0) w.memo = Times("备注很长", 30) + std::to_string(i);
        body.Rows.push_back({Variant(w.code), Variant(w.name), Variant(w.standard), Variant(w.qty), Variant(w.amount),
                             w.memo.empty() ? Variant() : Variant(w.memo)});
        want.push_back(std::move(w));
    }
    const auto file = dir / "库存 台账" / "库存状况表.xls";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(sheetex::WAWExportExcel(nullptr, &body, false, file.string()));
    EXPECT_TRUE(msgs.shown.empty());
    std::string stream;
    ASSERT_NO_THROW(stream = compound::StreamOfFile(file.string(), "Workbook"));
    std::map<BiffCellKey, BiffCell> cells;
    ASSERT_NO_THROW(cells = ReadBiffCells(stream));
    EXPECT_EQ(CheckRowBlocks(stream), std::vector<std::string>{});
    auto text = [&](int row, int col) {
        auto it = cells.find({0, row, col});
        return it == cells.end() || it->second.kind != BiffCell::Text ? std::u16string(u"<none>") : it->second.text;
    };
    auto number = [&](int row, int col, double& v) {
        auto it = cells.find({0, row, col});
        if (it == cells.end() || it->second.kind != BiffCell::Number) return false;
        v = it->second.number;
        return true;
    };
    EXPECT_TRUE(text(1, 5) == u"备注");
    int wrong = 0;
    for (int i = 0; i < n && wrong < 5; ++i) {
        const Want& w = want[static_cast<std::size_t>(i)];
        const int r = 2 + i;
        double q = 0, a = 0;
        const bool ok = text(r, 0) == Utf16Of(w.code) && text(r, 1) == Utf16Of(w.name) && text(r, 2) == Utf16Of(w.standard) &&
                        text(r, 5) == Utf16Of(w.memo.empty() ? " " : w.memo) && number(r, 3, q) && q == w.qty &&
                        number(r, 4, a) && a == w.amount;
        if (!ok) ADD_FAILURE() << "record " << i << " reads back wrong";
        wrong += !ok;
    }
    EXPECT_EQ(cells.size(), 1u + 6u + 6u * static_cast<std::size_t>(n));     // placeholder header, titles, records
}
