// The bill interchange file: the exact bytes written, the reader's refusals
// of malformed files, the checks and refusals before anything is written,
// and bills carried from one demo set into another that lacks one goods
// record, whose posting there gives the same stock and balances.
#include "BillHelperTestSupport.h"
#include "uBillInterchange.h"
#include "uSysComn.h"

#include "platform/core/Gbk.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace karst::documents {
namespace {

using billhelpertest::Account;
using billhelpertest::Line;

std::string Record(const std::vector<std::string>& fields)
{
    std::string s;
    for (const auto& f : fields)
        s += f + "\t";
    return s + "\r\n";
}

std::vector<std::string> HeaderFields(const std::string& seq, const std::string& type, const std::string& number)
{
    return {seq, "B", type, "01001", "华东电子科技有限公司", "002", "李娜", "01", "总仓", "", "", "", "", number,
            "2026-03-31", "1500", "summary", "memo", ""};
}
std::vector<std::string> GoodsFields(const std::string& seq, const std::string& num = "10")
{
    return {seq, "B1", "0302", "复印纸", num, "150", "1500", "1", "150", "1500", "0", "150", "1500", "1", "", "", "",
            "0", "0", "0", "02", "门市部仓库"};
}
std::vector<std::string> AccountFields(const std::string& seq, const std::string& amount)
{
    return {seq, "B2", "", "现金", amount, "0"};
}

std::string FileOf(const std::vector<std::vector<std::string>>& records)
{
    std::string text = "业务单据\r\n";
    for (const auto& r : records)
        text += Record(r);
    return gbk::fromUtf8(text);
}

TEST(BillInterchangeFile, WriterGivesGbkLinesWithATabAfterEveryFieldAndBlanksForBreaks)
{
    BillInterchangeWriter w;
    w.AddRecord({"1", "B2", "101", "现金", "12.5", "0"});
    w.AddRecord({"1", "B", "进货单", "a\tb", "c\r\nd", "e\nf"});
    const std::string bytes = w.Bytes();
    const std::string expected = std::string("\xD2\xB5\xCE\xF1\xB5\xA5\xBE\xDD\r\n") + "1\tB2\t101\t\xCF\xD6\xBD\xF0\t12.5\t0\t\r\n" +
                                 "1\tB\t\xBD\xF8\xBB\xF5\xB5\xA5\ta b\tc  d\te f\t\r\n";
    EXPECT_EQ(bytes, expected);
    // The blanks keep a record in one piece: it reads back whole.
    BillInterchangeWriter bill;
    auto header = HeaderFields("1", "进货单", "JH-1");
    header[15] = "tab\there";
    header[16] = "two\r\nlines";
    bill.AddRecord(header);
    std::vector<TInterchangeRow> rows;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(bill.Bytes(), rows, message)) << message;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Byte(15), "tab here");
    EXPECT_EQ(rows[0].Byte(16), "two  lines");
    EXPECT_EQ(rows[0].Byte(17), "memo");
    const std::vector<std::pair<std::string, std::string>> values = {
        {"a\tb", "a b"}, {"line\r\nbreak", "line  break"}, {"lf\nonly", "lf only"}, {"plain", "plain"}, {"", ""}};
    for (const auto& [in, out] : values)
        EXPECT_EQ(InterchangeValue(in), out);
}

TEST(BillInterchangeFile, ReaderPlacesFieldsInFixAndBytesTrimmed)
{
    std::vector<TInterchangeRow> rows;
    std::string message;
    auto header = HeaderFields("1", "进货单", " JH-1 ");
    ASSERT_TRUE(ReadBillInterchange("xx" + FileOf({header, GoodsFields("1"), AccountFields("1", "100")}), rows, message))
        << message;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Byte(0), "1");
    EXPECT_EQ(rows[0].Kind(), "B");
    EXPECT_EQ(rows[0].Byte(2), "进货单");
    EXPECT_EQ(rows[0].Byte(13), "JH-1");
    EXPECT_EQ(rows[1].Byte(21), "门市部仓库");
    EXPECT_EQ(rows[2].Byte(4), "100");
    EXPECT_EQ(rows[2].Byte(40), "");
}

// A file an editor saved again as UTF-8 (with or without the byte-order
// mark) is read as the same rows; the heading tells the two apart.
TEST(BillInterchangeFile, AFileSavedAgainAsUtf8ReadsTheSameRows)
{
    const std::vector<std::vector<std::string>> records = {HeaderFields("1", "进货单", "JH-1"), GoodsFields("1"),
                                                           AccountFields("1", "100")};
    std::string utf8 = "业务单据\r\n";
    for (const auto& r : records)
        utf8 += Record(r);
    std::vector<TInterchangeRow> want, rows;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(FileOf(records), want, message)) << message;
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8}) {
        ASSERT_TRUE(ReadBillInterchange(bytes, rows, message)) << message;
        ASSERT_EQ(rows.size(), want.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Fields, want[i].Fields) << i;
    }
    // A UTF-8 file still needs the heading.
    EXPECT_FALSE(ReadBillInterchange("单据\r\n" + Record(GoodsFields("1")), rows, message));
    EXPECT_EQ(message, "该文件不是软件使用的业务单据文件!");
}

TEST(BillInterchangeFile, MalformedFilesAreRefusedWithAClearMessageAndNoRows)
{
    const std::string good = FileOf({HeaderFields("1", "进货单", "JH-1"), GoodsFields("1")});
    const std::string goodsLine = gbk::fromUtf8(Record(GoodsFields("1")));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no heading", gbk::fromUtf8("单据\r\n") + goodsLine, "该文件不是软件使用的业务单据文件!"},
        {"an empty file", "", "该文件不是软件使用的业务单据文件!"},
        {"a truncated line", good.substr(0, good.size() - 30) + "\t\r\n", "第2行应有22个字段"},
        {"bad GBK bytes", good + "1\tB2\t\x81\x20\t\xFF\t5\t0\t\r\n", "第3行含有不是GBK编码的字符"},
        {"a missing last TAB", good.substr(0, good.size() - 3) + "\r\n", "第2行的最后一个字段后没有TAB"},
        {"a goods line of another bill", good + gbk::fromUtf8(Record(GoodsFields("2"))), "第3行不属于它前面的单据"},
        {"a goods line before any bill", gbk::fromUtf8("业务单据\r\n") + goodsLine, "第1行不属于它前面的单据"},
    };
    for (const Case& c : cases) {
        std::vector<TInterchangeRow> rows;
        std::string message;
        EXPECT_FALSE(ReadBillInterchange(c.bytes, rows, message)) << c.what;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_TRUE(rows.empty()) << c.what;
    }
    std::vector<TInterchangeRow> rows;
    std::string message;
    EXPECT_FALSE(ReadBillInterchangeFile("/nonexistent/ExportBil.txt", rows, message));
    EXPECT_EQ(message, "文件不存在!");
}

TEST(BillInterchangeFile, BillsWithoutTheirLinesOrWithWrongFiguresAreRefusedBeforeWriting)
{
    auto file = [](int type, bool goods, bool accounts) {
        std::vector<TInterchangeRow> rows(1);
        rows[0].Fields = HeaderFields("1", "某单", "N-1");
        rows[0].BilType = type;
        if (goods)
            rows.push_back({GoodsFields("1"), 0});
        if (accounts)
            rows.push_back({AccountFields("1", "1500"), 0});
        return rows;
    };
    struct Case {
        int type;
        bool goods, accounts, refused;
    };
    const std::vector<Case> cases = {
        {2, false, true, true},  {3, false, false, true}, {12, false, true, true}, {13, false, false, true},
        {4, true, true, true},   {14, true, false, true}, {2, true, true, false},  {13, true, false, false},
        {4, false, true, false}, {14, false, true, false},
    };
    for (const Case& c : cases) {
        std::string message;
        int row = 0;
        EXPECT_EQ(!CheckInterchangeValues(file(c.type, c.goods, c.accounts), message, row), c.refused) << c.type << c.goods;
        if (c.refused) {
            EXPECT_EQ(message, "某单:【N-1】不是合法单据！") << c.type;
        }
    }
    // Figures: a malformed number names its row and field; a negative account amount is refused.
    struct Bad {
        int row, byte;
        std::string value;
        const char* message;
    };
    const std::vector<Bad> bad = {
        {2, 4, "1O", "第2行的“数量”（字段5）不是数字：1O"},
        {2, 9, "12,5", "第2行的“折后金额”（字段10）不是数字：12,5"},
        {1, 15, "abc", "第1行的“总金额”（字段16）不是数字：abc"},
        {3, 4, "-5", "第3行的账户金额不能小于0！"},
        {1, 14, "2026/03/31", "第1行的单据日期不是“yyyy-mm-dd”形式的日期：2026/03/31"},
        {3, 1, "B9", "当前数据中存在不合法数据！"},
    };
    for (const Bad& b : bad) {
        auto rows = file(2, true, true);
        rows[static_cast<std::size_t>(b.row - 1)].SetByte(b.byte, b.value);
        std::string message;
        int row = 0;
        EXPECT_FALSE(CheckInterchangeValues(rows, message, row)) << b.message;
        EXPECT_EQ(message, b.message);
        EXPECT_EQ(row, b.row);
    }
}

TEST(BillInterchangeFile, ImportParametersComeFromTheirBytes)
{
    auto byteOf = [](const std::vector<TImportParam>& params, const char* name) {
        for (const auto& p : params)
            if (std::string(p.Name) == name)
                return p.Byte;
        return -1;
    };
    const std::vector<std::pair<const char*, int>> header = {
        {"@szBilName", 2},       {"@szUPersonCode", 3}, {"@szUFullName", 4},  {"@szEPersonCode", 5},
        {"@szEFullName", 6},     {"@szSOPersonCode", 7}, {"@szSOFullName", 8}, {"@szSIPersonCode", 9},
        {"@szSIFullName", 10},   {"@szDPersonCode", 11}, {"@szDFullName", 12}, {"@szNumber", 13},
        {"@szDate", 14},         {"@szAmount", 15},      {"@szSummary", 16},   {"@szmemo", 17},
        {"@GatheringDate", 18}};
    for (const auto& [n, b] : header)
        EXPECT_EQ(byteOf(ImportBilParams(), n), b) << n;
    const std::vector<std::pair<const char*, int>> detail = {
        {"@szGPersonCode", 2}, {"@szGFullName", 3},      {"@szsum", 4},          {"@szPrice", 5},
        {"@szAmount", 6},      {"@szDiscount", 7},       {"@szDiscountPrice", 8}, {"@szDiscountAmount", 9},
        {"@szTax", 10},        {"@szTaxPrice", 11},      {"@szTaxAmount", 12},   {"@szkind", 13},
        {"@szmemo", 14},       {"@szProDate", 15},       {"@szBlock", 16},       {"@sztaxtotal", 17},
        {"@szInvoceAmount", 18}, {"@szlargess", 19},     {"@szgSPersonCode", 20}, {"@szgSFullname", 21}};
    for (const auto& [n, b] : detail)
        EXPECT_EQ(byteOf(ImportDetailParams(), n), b) << n;
    EXPECT_EQ(byteOf(ImportAccountParams(), "@szBPersonCode"), 2);
    EXPECT_EQ(byteOf(ImportAccountParams(), "@szBFullName"), 3);
    EXPECT_EQ(byteOf(ImportAccountParams(), "@szAmount"), 4);
}

class BillInterchangeImportTest : public billhelpertest::HelperTest<karst::testing::ClientTest<>> {
protected:
    std::string CashCode() { return Trim(Scalar("select PersonCode from d_Bursary where Id = '0000100003'").toString()); }
    std::vector<TInterchangeRow> Rows(const std::vector<std::vector<std::string>>& records)
    {
        std::vector<TInterchangeRow> rows;
        std::string message;
        EXPECT_TRUE(ReadBillInterchange(FileOf(records), rows, message)) << message;
        return rows;
    }
    int Drafts() { return Scalar("select count(*) from d_Bilndx where Draft = 3").toInt(); }
    // The bills of the export list of one day (drafts too when asked) that
    // are among `ids`, as the export window takes them from its rows.
    std::vector<TExportBill> Listed(const char* date, const char* drafts, const std::set<int>& ids)
    {
        TSClientDataSet list;
        EXPECT_EQ(DmOpenProc("d_DispExport;1", {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szDraft"},
                             {Variant(date), Variant(date), Variant(""), Variant(drafts)}, &list),
                  0);
        std::vector<TExportBill> bills;
        for (list.First(); !list.Eof(); list.Next())
            if (ids.count(list.FieldByName("BilId")->AsInteger()))
                bills.push_back(ExportBillOf([&](const char* f) { return InterchangeFieldText(list.FindField(f)); }));
        return bills;
    }
    // What an import may write: bill headers and staged lines.
    std::string Fingerprint()
    {
        std::string f;
        for (const char* q : {"select count(*), coalesce(sum(Amount), 0), coalesce(max(BilId), 0) from d_Bilndx",
                              "select count(*), coalesce(sum(Num), 0), coalesce(sum(Amount), 0) from d_BakDly",
                              "select count(*), coalesce(sum(Amount), 0) from d_BilDetail"}) {
            const auto r = Query(q);
            for (const auto& v : r.rows.at(0))
                f += v.toString() + "|";
        }
        return f;
    }
};

TEST_F(BillInterchangeImportTest, BillTypeNamesAreBoundAndUnknownRecordsMarked)
{
    auto rows = Rows({HeaderFields("1", "x' or '1'='1", "N-1"), GoodsFields("1")});
    rows[0].SetByte(4, "无此单位");
    const auto checks = CheckInterchangeRows(rows);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].Cells[1], "x' or '1'='1:不合法");
    EXPECT_TRUE(checks[0].Missing[1]);
    EXPECT_EQ(rows[0].BilType, 0);
    EXPECT_EQ(checks[0].Cells[2], "无此单位:不存在");
    EXPECT_EQ(checks[0].Cells[3], "李娜:存在");
    EXPECT_FALSE(checks[0].Missing[3]);
    EXPECT_EQ(checks[0].Verdict(), "存在非法数据");
    EXPECT_EQ(checks[1].Cells[7], "复印纸:存在");
    EXPECT_EQ(checks[1].Cells[4], "门市部仓库:存在");
    EXPECT_EQ(checks[1].Verdict(), "通过检查");
    EXPECT_GT(Scalar("select count(*) from d_Biltype").toInt(), 1) << "the name reached no SQL text";
}

TEST_F(BillInterchangeImportTest, AFailingRowRemovesItsBillAndCountsWholeBills)
{
    const std::string cash = CashCode();
    auto account = AccountFields("1", "300");
    account[2] = cash;
    auto account2 = AccountFields("2", "300");
    account2[2] = cash;
    auto rows = Rows({HeaderFields("1", "进货单", "IM-A"), GoodsFields("1"), account, HeaderFields("2", "进货单", "IM-B"),
                      GoodsFields("2"), account2});
    const auto checks = CheckInterchangeRows(rows);
    for (const auto& c : checks)
        ASSERT_TRUE(c.Passed);
    // Between the check and the import, another workstation takes the
    // cash account out of use: the second bill's account line fails.
    const int drafts = Drafts();
    std::vector<TInterchangeRow> failing = rows;
    failing[5].SetByte(3, "不存在的科目");
    const TInterchangeImport r = ImportInterchangeRows(failing, OperatorID);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Bills, 1);
    EXPECT_EQ(r.BadRow, 6);
    EXPECT_EQ(r.Message, "数据写入失败,已引入1张单据！");
    EXPECT_EQ(Drafts(), drafts + 1);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'IM-B'").toInt(), 0) << "no half-written bill";
    EXPECT_EQ(Scalar("select count(*) from d_BakDly l join d_Bilndx b on b.BilId = l.Bilid where b.Number = 'IM-A'").toInt(),
              2);
    // A malformed figure writes nothing at all.
    std::vector<TInterchangeRow> malformed = rows;
    malformed[4].SetByte(4, "1O");
    const TInterchangeImport m = ImportInterchangeRows(malformed, OperatorID);
    EXPECT_FALSE(m.Ok);
    EXPECT_EQ(m.Bills, 0);
    EXPECT_EQ(m.Message, "第5行的“数量”（字段5）不是数字：1O");
    EXPECT_EQ(Drafts(), drafts + 1);
}

// A bill's lines go to the server together; every value arrives as the
// file had it, and a refused line in the middle still names its own row
// and leaves nothing of its bill, neither header nor the lines before and
// after it.
TEST_F(BillInterchangeImportTest, ABillsLinesGoTogetherAndARefusedOneLeavesNothingOfTheBill)
{
    const std::string cash = CashCode();
    auto account = AccountFields("1", "250.5");
    account[2] = cash;
    std::vector<std::vector<std::string>> records = {HeaderFields("1", "进货单", "IM-C")};
    records[0][15] = "6000";   // four lines of 1500
    const char* memos[] = {"O'Neil; 备注 -- 'x'", "", "EXEC d_Jxc_DelDraft 1", "末行"};
    for (int k = 0; k < 4; ++k) {
        auto g = GoodsFields("1", std::to_string(k + 1));
        g[14] = memos[k];
        records.push_back(g);
    }
    records.push_back(account);
    auto rows = Rows(records);
    for (const auto& c : CheckInterchangeRows(rows))
        ASSERT_TRUE(c.Passed);
    const int lines = Scalar("select count(*) from d_BakDly").toInt();
    const TInterchangeImport done = ImportInterchangeRows(rows, OperatorID);
    ASSERT_TRUE(done.Ok) << done.Message;
    EXPECT_EQ(done.Bills, 1);
    const auto stored = Query("select l.Num, l.Memo, l.Amount, l.Bid from d_BakDly l join d_Bilndx b on b.BilId = l.Bilid"
                              " where b.Number = 'IM-C' and b.Draft = 3 order by l.Rec");
    ASSERT_EQ(stored.rows.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(stored.rows[k][0].toDouble(), k + 1.0);
        EXPECT_EQ(stored.rows[k][1].toString(), memos[k]);
    }
    EXPECT_DOUBLE_EQ(stored.rows[4][2].toDouble(), 250.5);
    EXPECT_EQ(Scalar("select count(*) from d_BakDly").toInt(), lines + 5);

    // The same bill again with its third goods line naming goods that do
    // not exist (taken away after the check).
    auto failing = rows;
    failing[0].SetByte(13, "IM-D");
    failing[3].SetByte(2, "9999");
    failing[3].SetByte(3, "无此商品");
    const int drafts = Drafts();
    const TInterchangeImport r = ImportInterchangeRows(failing, OperatorID);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.BadRow, 4);
    EXPECT_EQ(r.Bills, 0);
    EXPECT_EQ(r.Message, "数据写入失败,已引入0张单据！");
    EXPECT_EQ(Drafts(), drafts);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'IM-D'").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_BakDly").toInt(), lines + 5) << "no line of the refused bill stays";
}

// Malformed files: each is refused whole, before anything is written, with
// a message that names its row and field; the database stays as it was.
TEST_F(BillInterchangeImportTest, MalformedFilesAreRefusedWholeBeforeAnythingIsWritten)
{
    const std::string cash = CashCode();
    using Records = std::vector<std::vector<std::string>>;
    auto good = [&] {
        auto account = AccountFields("1", "300");
        account[2] = cash;
        return Records{HeaderFields("1", "进货单", "MF-1"), GoodsFields("1"), account, HeaderFields("2", "进货单", "MF-2"),
                       GoodsFields("2")};
    };
    struct Case {
        const char* what;
        std::function<void(Records&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a date of the right shape but no day", [](Records& r) { r[0][14] = "2026-13-45"; },
         "第1行的单据日期不是有效的日期：2026-13-45"},
        {"the 30th of February", [](Records& r) { r[3][14] = "2026-02-30"; }, "第4行的单据日期不是有效的日期：2026-02-30"},
        {"a date of another year", [](Records& r) { r[3][14] = "2031-03-31"; },
         "第4行的单据日期不在本账套的会计年度内：2031-03-31"},
        {"a huge total", [](Records& r) { r[0][15] = "1e26"; }, "第1行的“总金额”（字段16）超出范围：1e26"},
        {"a total at the limit", [](Records& r) { r[0][15] = "1000000000000"; },
         "第1行的“总金额”（字段16）超出范围：1000000000000"},
        {"a huge quantity", [](Records& r) { r[1][4] = "1e20"; }, "第2行的“数量”（字段5）超出范围：1e20"},
        {"a negative quantity", [](Records& r) { r[4][4] = "-5"; }, "第5行的“数量”（字段5）必须大于0：-5"},
        {"a quantity of nought", [](Records& r) { r[1][4] = "0"; }, "第2行的“数量”（字段5）必须大于0：0"},
        {"a price that is no number", [](Records& r) { r[1][5] = "inf"; }, "第2行的“单价”（字段6）不是数字：inf"},
        {"a total unlike its lines", [](Records& r) { r[0][15] = "1400"; },
         "第1行的“总金额”（字段16）1400与单据明细的合计1500不符！"},
        {"the same bill twice", [](Records& r) { r[3][13] = "MF-1"; },
         "第4行的进货单【MF-1】与第1行重复，同一张单据不能导入两次！"},
        {"a sequence number twice", [](Records& r) { r[3][0] = r[4][0] = "1"; },
         "第4行的单据序号1与第1行重复，同一张单据不能导入两次！"},
        {"a sequence field x", [](Records& r) { r[3][0] = r[4][0] = "x"; }, "第4行的序号（字段1）不是正整数：x"},
        {"an over-long summary", [](Records& r) { r[0][16] = std::string(255, 'a') + "汉"; },   // 257 GBK bytes
         "第1行的“摘要”（字段17）超过256个字节！"},
        {"an over-long bill number", [](Records& r) { r[3][13] = std::string(51, '9'); },
         "第4行的“单据编号”（字段14）超过50个字节！"},
        {"a production date that is no day", [](Records& r) { r[1][15] = "2026-02-30"; },
         "第2行的“生产日期”（字段16）不是有效的日期：2026-02-30"},
    };
    const std::string before = Fingerprint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Records records = good();
        c.edit(records);
        std::vector<TInterchangeRow> rows;
        std::string message;
        ASSERT_TRUE(ReadBillInterchange(FileOf(records), rows, message)) << message;
        CheckInterchangeRows(rows);
        const TInterchangeImport r = ImportInterchangeRows(rows, OperatorID);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Bills, 0);
        EXPECT_EQ(Fingerprint(), before);
    }
    // The good file itself goes in whole, a summary of 256 bytes too.
    Records records = good();
    records[0][16] = std::string(254, 'a') + "汉";
    auto rows = Rows(records);
    CheckInterchangeRows(rows);
    const TInterchangeImport done = ImportInterchangeRows(rows, OperatorID);
    EXPECT_TRUE(done.Ok) << done.Message;
    EXPECT_EQ(done.Bills, 2);
}

// CR LF, LF and CR line ends read alike.
TEST_F(BillInterchangeImportTest, AnyLineEndsReadTheSameRows)
{
    const std::string crlf = FileOf({HeaderFields("1", "进货单", "LE-1"), GoodsFields("1"), HeaderFields("2", "进货单", "LE-2"),
                                     GoodsFields("2", "3")});
    std::vector<TInterchangeRow> expected;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(crlf, expected, message)) << message;
    ASSERT_EQ(expected.size(), 4u);
    auto replaced = [&](const std::string& end) {
        std::string out;
        for (std::size_t i = 0; i < crlf.size(); ++i) {
            if (crlf.compare(i, 2, "\r\n") == 0) {
                out += end;
                ++i;
            } else {
                out += crlf[i];
            }
        }
        return out;
    };
    for (const std::string& end : {std::string("\n"), std::string("\r"), std::string("\r\n")}) {
        std::vector<TInterchangeRow> rows;
        ASSERT_TRUE(ReadBillInterchange(replaced(end), rows, message)) << message;
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Fields, expected[i].Fields) << i;
    }
    // A blank line between records is skipped whatever its line end.
    std::vector<TInterchangeRow> rows;
    ASSERT_TRUE(ReadBillInterchange(replaced("\r\r"), rows, message)) << message;
    EXPECT_EQ(rows.size(), 4u);
}

// An error of the server while writing reaches the operator as the row and
// the bills already in, never as the database's own text, and leaves no
// part of its bill.
TEST_F(BillInterchangeImportTest, AnErrorWhileWritingIsAClearMessage)
{
    auto rows = Rows({HeaderFields("1", "进货单", "ER-1"), GoodsFields("1"), HeaderFields("2", "进货单", "ER-2"),
                      GoodsFields("2")});
    CheckInterchangeRows(rows);
    Exec("create trigger stop_second before insert on d_BakDly when (select Number from d_Bilndx where BilId = new.Bilid)"
         " = 'ER-2' begin select raise(abort, 'NOT NULL constraint failed: d_BakDly.Date'); end");
    const std::string lines = Scalar("select count(*) from d_BakDly").toString();
    const TInterchangeImport r = ImportInterchangeRows(rows, OperatorID);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "数据写入失败,已引入1张单据！");
    EXPECT_EQ(r.BadRow, 4);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'ER-2'").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'ER-1'").toInt(), 1);
    Exec("drop trigger stop_second");
}

// Every bill of the demo quarter that the file carries passes the checks
// as exported and goes into another set whole.
TEST_F(BillInterchangeImportTest, TheWholeDemoExportPassesTheChecksAndImports)
{
    TSClientDataSet list;
    ASSERT_EQ(DmOpenProc("d_DispExport;1", {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szDraft"},
                         {Variant("2026-01-01"), Variant("2026-12-31"), Variant(""), Variant("0")}, &list),
              0);
    std::vector<TExportBill> bills;
    for (list.First(); !list.Eof(); list.Next())
        bills.push_back(ExportBillOf([&](const char* f) { return InterchangeFieldText(list.FindField(f)); }));
    ASSERT_GE(bills.size(), 20u);
    BillInterchangeWriter w;
    AddInterchangeBills(w, bills);
    // Another set, whose own bills are numbered apart from the demo's (it
    // holds the demo's bills too, which it would not take twice).
    const std::string target = dbName + "_all";
    Connect(target);
    dbName = target;
    Exec("update d_Bilndx set Number = Number || '-本'");
    std::vector<TInterchangeRow> rows;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(w.Bytes(), rows, message)) << message;
    for (const auto& c : CheckInterchangeRows(rows))
        EXPECT_TRUE(c.Passed);
    int badRow = 0;
    EXPECT_TRUE(CheckInterchangeValues(rows, message, badRow)) << message << " row " << badRow;
    const int drafts = Drafts();
    const TInterchangeImport done = ImportInterchangeRows(rows, "00000");
    ASSERT_TRUE(done.Ok) << done.Message;
    EXPECT_EQ(done.Bills, static_cast<int>(bills.size()));
    EXPECT_EQ(Drafts(), drafts + static_cast<int>(bills.size()));
}

TEST_F(BillInterchangeImportTest, BillsCarriedToAnotherSetPostToTheSameStockAndBalances)
{
    const std::string source = dbName;
    const char* date = "2026-03-31";
    const int purchase = SaveBill('S', 2, "JH-X-1", Supplier, {{Paper, 10, 110, 0, "00002"}, {Desktop, 2, 3000}},
                                  {{Cash, 300}}, 0, 0, "carried\tover", "two\r\nlines", -1, date);
    const int sale = SaveBill('S', 12, "XS-X-1", Client, {{Monitor, 3, 990}}, {}, 0, 0, "", "", -1, date);
    const int receipt = SaveBill('S', 14, "SK-X-1", Client, {}, {{Cash, 500}}, 0, 0, "", "", 500, date);
    ASSERT_TRUE(purchase > 0 && sale > 0 && receipt > 0);

    const std::vector<TExportBill> bills = Listed(date, "0", {purchase, sale, receipt});
    ASSERT_EQ(bills.size(), 3u);
    BillInterchangeWriter w;
    AddInterchangeBills(w, bills);
    const std::string bytes = w.Bytes();
    EXPECT_EQ(bytes.substr(0, 10), "\xD2\xB5\xCE\xF1\xB5\xA5\xBE\xDD\r\n");
    const std::string text = gbk::toUtf8(bytes);
    int lines = 0, seq[4] = {};
    for (std::size_t at = text.find("\r\n") + 2; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.back(), '\t') << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        ++lines;
        ++seq[std::stoi(line.substr(0, line.find('\t')))];
        at = end + 2;
    }
    EXPECT_EQ(lines, 1 + 2 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(seq[1], 4);
    EXPECT_EQ(seq[2], 2);
    EXPECT_EQ(seq[3], 2);
    EXPECT_NE(text.find("1\tB\t进货单\t01001\t华东电子科技有限公司\t002\t李娜\t01\t总仓\t\t\t"), std::string::npos);
    EXPECT_NE(text.find("\tcarried over\ttwo  lines\t"), std::string::npos);
    EXPECT_NE(text.find("1\tB1\t0302\t复印纸\t10\t110\t1100\t1\t110\t1100\t0\t110\t1100\t1\t\t\t\t0\t0\t0\t02\t门市部仓库\t\r\n"),
              std::string::npos);

    auto figures = [&](const std::string& db) {
        std::map<std::string, double> f;
        for (const char* g : {Paper, Desktop, Monitor})
            for (const char* s : {"00001", "00002"})
                f[std::string(g) + "@" + s] =
                    Scalar("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + std::string(g) + "' and SId = '" +
                               s + "'",
                           db)
                        .toDouble();
        for (const char* u : {Supplier, Client})
            f[u] = Scalar("select coalesce(sum(YSAmount - YFAmount), 0) from d_ArapMove where Uid = '" + std::string(u) + "'",
                          db)
                       .toDouble();
        return f;
    };
    const auto expected = figures(source);

    // A second demo set where the paper has another code and name.
    const std::string target = source + "_b";
    Connect(target);
    dbName = target;
    Exec("update d_Goods set PersonCode = '0399', FullName = '打印纸' where Id = '" + std::string(Paper) + "'");
    std::vector<TInterchangeRow> rows;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(bytes, rows, message)) << message;
    auto checks = CheckInterchangeRows(rows);
    ASSERT_EQ(checks.size(), 8u);
    EXPECT_TRUE(checks[1].Missing[7]);
    EXPECT_EQ(checks[1].Cells[7], "复印纸:不存在");
    EXPECT_EQ(checks[1].Verdict(), "存在非法数据");
    const TInterchangeImport refused = ImportInterchangeRows(rows, "00000");
    EXPECT_FALSE(refused.Ok);
    // Repaired as the goods picker does: code and name of the chosen record.
    rows[1].SetByte(2, "0399");
    rows[1].SetByte(3, "打印纸");
    checks = CheckInterchangeRows(rows);
    for (const auto& c : checks)
        EXPECT_TRUE(c.Passed);
    const int drafts = Drafts();
    const TInterchangeImport done = ImportInterchangeRows(rows, "00000");
    ASSERT_TRUE(done.Ok) << done.Message;
    EXPECT_EQ(done.Message, "数据写入成功，共引入3张单据！");
    ASSERT_EQ(Drafts(), drafts + 3);
    const auto imported = Query("select BilId from d_Bilndx where Draft = 3 and Number in ('JH-X-1', 'XS-X-1', 'SK-X-1')"
                                " order by BilId");
    ASSERT_EQ(imported.rows.size(), 3u);
    for (const auto& r : imported.rows)
        EXPECT_EQ(PostDraftAsIs(r[0].toInt()), 0) << r[0].toInt();
    const auto got = figures(target);
    for (const auto& [k, v] : expected)
        EXPECT_NEAR(got.at(k), v, 0.005) << k;
}

// The file is GBK: a text holding a character GBK lacks (a bullet, a trade
// mark, a rare character of a name) is not written as "?" under a message
// of success, which would carry another summary, partner or goods name than
// the bill's; the export names the bill and field and writes no file.
// Texts GBK holds (full-width signs, circled numbers) go out as they are.
TEST_F(BillInterchangeImportTest, TextsGbkCannotHoldRefuseTheExportNamingTheField)
{
    const char* date = "2026-03-29";
    const std::string supplierName = Scalar("select FullName from d_Utype where Id = '" + std::string(Supplier) + "'").toString();
    const std::string paperName = Scalar("select FullName from d_Goods where Id = '" + std::string(Paper) + "'").toString();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / (dbName + "_gbk.txt");
    const struct {
        const char* what;
        std::string summary, memo, partner, goods;
        const char* refusal;   // empty: written
    } cases[] = {
        {"a bullet in the summary", "货款•三月", "", supplierName, paperName, "的“摘要”（字段17）含有GBK编码不能表示的字符：货款•三月"},
        {"a trade mark in the memo", "", "商标™", supplierName, paperName, "的“备注”（字段18）含有GBK编码不能表示的字符：商标™"},
        {"a rare character in the partner's name", "", "", "王䶮商行", paperName,
         "的“单位全名”（字段5）含有GBK编码不能表示的字符：王䶮商行"},
        {"a rare character in a goods name", "", "", supplierName, "䶮纸",
         "的“商品全名”（字段4）含有GBK编码不能表示的字符：䶮纸"},
        {"full-width signs and circled numbers", "货款（含税）①", "№ 3", supplierName, paperName, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = "JH-GBK-" + std::to_string(++n);
        Exec("update d_Utype set FullName = '" + supplierName + "' where Id = '" + std::string(Supplier) + "'");
        Exec("update d_Goods set FullName = '" + paperName + "' where Id = '" + std::string(Paper) + "'");
        const int id = SaveBill('S', 2, number, Supplier, {{Paper, 10, 110}}, {}, 0, 0, c.summary, c.memo, -1, date);
        ASSERT_GT(id, 0);
        Exec("update d_Utype set FullName = '" + c.partner + "' where Id = '" + std::string(Supplier) + "'");
        Exec("update d_Goods set FullName = '" + c.goods + "' where Id = '" + std::string(Paper) + "'");
        const std::vector<TExportBill> bills = Listed(date, "0", {id});
        ASSERT_EQ(bills.size(), 1u);
        std::filesystem::remove(file);
        BillInterchangeWriter w;
        EXPECT_EQ(AddInterchangeBills(w, bills), 1);
        std::string message;
        if (*c.refusal) {
            EXPECT_FALSE(w.Save(file, message));
            EXPECT_EQ(message, "单据导出出错，操作失败！进货单【" + number + "】" + c.refusal);
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            ASSERT_TRUE(w.Save(file, message)) << message;
            std::vector<TInterchangeRow> rows;
            ASSERT_TRUE(ReadBillInterchangeFile(file, rows, message)) << message;
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].Byte(16), c.summary);
            EXPECT_EQ(rows[0].Byte(17), c.memo);
        }
    }
    std::filesystem::remove(file);
}

// A draft that another workstation deletes after the list was read is left
// out of the file and not counted: its header alone, without its lines,
// was written and counted, and made the whole file refused where it was read.
// One it changes goes with its header as it is now.
TEST_F(BillInterchangeImportTest, ABillGoneSinceTheListIsLeftOutAndNotCounted)
{
    const char* date = "2026-03-30";
    const int kept = SaveBill('D', 12, "XS-G-1", Client, {{Monitor, 1, 990}}, {}, 0, 0, "", "", -1, date);
    const int gone = SaveBill('D', 12, "XS-G-2", Client, {{Monitor, 2, 990}}, {}, 0, 0, "", "", -1, date);
    ASSERT_TRUE(kept > 0 && gone > 0);
    const std::vector<TExportBill> bills = Listed(date, "1", {kept, gone});
    ASSERT_EQ(bills.size(), 2u);
    ASSERT_EQ(DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(gone)}), 0);
    Exec("update d_Bilndx set Uid = '0000200002' where BilId = " + std::to_string(kept));
    BillInterchangeWriter w;
    EXPECT_EQ(AddInterchangeBills(w, bills), 1);
    const std::string text = gbk::toUtf8(w.Bytes());
    EXPECT_NE(text.find("1\tB\t销售单\t02002\t新城中学\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tXS-G-1\t"), std::string::npos);
    EXPECT_EQ(text.find("XS-G-2"), std::string::npos) << text;
    std::vector<TInterchangeRow> rows;
    std::string message;
    ASSERT_TRUE(ReadBillInterchange(w.Bytes(), rows, message)) << message;
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& c : CheckInterchangeRows(rows))
        EXPECT_TRUE(c.Passed);
    int badRow = 0;
    EXPECT_TRUE(CheckInterchangeValues(rows, message, badRow)) << message;
}

// A file read twice, or read again after an import that stopped midway,
// wrote the bills it had written already a second time: drafts that, once
// posted, booked the purchase twice where bill numbers may repeat. A bill
// the set holds already with its type, number, date and total is refused
// before anything is written; another office's bill that only shares the
// number goes in.
// A file edited by hand: a purchase of 1,500 paid 300 in cash whose total
// reads 1,200 (or a payment whose total is lowered the same way) is its
// lines less a payment, which no bill's total is; imported and posted, the
// supplier was owed 900 for goods of 1,500 paid 300. The
// total is the lines less the discount (销售优惠) among the account lines,
// and only such a bill is written.
TEST_F(BillInterchangeImportTest, ATotalLoweredByAPaymentIsRefusedAndOneLessTheDiscountWritten)
{
    auto account = [&](const std::string& seq, const std::string& amount, const char* id) {
        auto f = AccountFields(seq, amount);
        f[2] = Trim(Scalar("select PersonCode from d_Bursary where Id = '" + std::string(id) + "'").toString());
        f[3] = Trim(Scalar("select FullName from d_Bursary where Id = '" + std::string(id) + "'").toString());
        return f;
    };
    const std::string discountId =
        Trim(Scalar("select b.Id from d_Bursary b join d_cw_ralation r on r.namecn = '销售优惠'"
                    " where b.Id like trim(r.sysid) || '%' and b.SonNum = 0 and b.deleted = 0 order by b.Id")
                 .toString());
    ASSERT_FALSE(discountId.empty());
    auto header = [](const char* type, const char* number, const char* total) {
        auto f = HeaderFields("1", type, number);
        f[15] = total;
        return f;
    };
    struct Case {
        std::vector<std::vector<std::string>> records;
        bool written;
    } cases[] = {
        {{header("进货单", "IM-P1", "1200"), GoodsFields("1"), account("1", "300", "0000100003")}, false},
        {{header("进货单", "IM-P2", "1500"), GoodsFields("1"), account("1", "300", "0000100003")}, true},
        {{header("进货单", "IM-P3", "1400"), GoodsFields("1"), account("1", "300", "0000100003"),
          account("1", "100", discountId.c_str())},
         true},
        {{header("付款单", "IM-F1", "0"), account("1", "300", "0000100003")}, false},
    };
    for (const Case& c : cases) {
        auto rows = Rows(c.records);
        for (const auto& check : CheckInterchangeRows(rows))
            ASSERT_TRUE(check.Passed) << rows[0].Byte(13);
        const std::string before = Fingerprint();
        const TInterchangeImport r = ImportInterchangeRows(rows, OperatorID);
        EXPECT_EQ(r.Ok, c.written) << rows[0].Byte(13) << " " << r.Message;
        if (!c.written) {
            EXPECT_EQ(r.BadRow, 1);
            EXPECT_EQ(r.Message.rfind("第1行的“总金额”（字段16）" + rows[0].Byte(15) + "与单据明细的合计", 0), 0u) << r.Message;
            EXPECT_EQ(Fingerprint(), before) << rows[0].Byte(13);
        }
    }
}

TEST_F(BillInterchangeImportTest, ABillTheSetHoldsAlreadyIsNotImportedAgain)
{
    const std::string cash = CashCode();
    auto account = AccountFields("1", "300");
    account[2] = cash;
    auto rows = Rows({HeaderFields("1", "进货单", "IM-T"), GoodsFields("1"), account});
    for (const auto& c : CheckInterchangeRows(rows))
        ASSERT_TRUE(c.Passed);
    const int drafts = Drafts();
    const TInterchangeImport first = ImportInterchangeRows(rows, OperatorID);
    ASSERT_TRUE(first.Ok) << first.Message;
    ASSERT_EQ(Drafts(), drafts + 1);

    const TInterchangeImport again = ImportInterchangeRows(rows, OperatorID);
    EXPECT_FALSE(again.Ok);
    EXPECT_EQ(again.Bills, 0);
    EXPECT_EQ(again.BadRow, 1);
    EXPECT_EQ(again.Message, "第1行的进货单【IM-T】本账套中已有（日期、金额相同），同一张单据不能导入两次！");
    EXPECT_EQ(Drafts(), drafts + 1);

    // Posted, it is still the same bill.
    const int id = Scalar("select BilId from d_Bilndx where Number = 'IM-T' and Draft = 3").toInt();
    ASSERT_EQ(PostDraftAsIs(id), 0);
    EXPECT_FALSE(ImportInterchangeRows(rows, OperatorID).Ok);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'IM-T'").toInt(), 1);

    // The same number on another day, or for another total, is another bill.
    auto otherDay = rows;
    otherDay[0].SetByte(14, "2026-03-30");
    auto otherTotal = rows;
    otherTotal[0].SetByte(15, "1650");
    otherTotal[1].SetByte(4, "11");
    otherTotal[1].SetByte(6, "1650");
    otherTotal[1].SetByte(9, "1650");
    otherTotal[1].SetByte(12, "1650");
    for (const auto* other : {&otherDay, &otherTotal}) {
        const TInterchangeImport r = ImportInterchangeRows(*other, OperatorID);
        EXPECT_TRUE(r.Ok) << r.Message;
    }
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = 'IM-T'").toInt(), 3);
}

// A red reversal carries its bill's figures negated, which no bill of the
// file may hold, and the bill it reverses is one the books no longer hold:
// written under a message of success, the file was refused where it was
// read, or booked there a purchase that was taken back here. The export
// names the bill and writes no file; the list without red-reversed bills
// (不显示红冲单据) goes out and is read whole.
TEST_F(BillInterchangeImportTest, RedReversedBillsAndTheirReversalsAreNotExported)
{
    const char* date = "2026-03-30";
    const int kept = SaveBill('S', 2, "JH-R-1", Supplier, {{Paper, 10, 110}}, {}, 0, 0, "", "", -1, date);
    const int reversed = SaveBill('S', 2, "JH-R-2", Supplier, {{Paper, 5, 110}}, {}, 0, 0, "", "", -1, date);
    ASSERT_TRUE(kept > 0 && reversed > 0);
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant(date), Variant(reversed)}), 0);
    const int red = Scalar("select RedBilId from d_Bilndx where BilId = " + std::to_string(reversed)).toInt();
    ASSERT_GT(red, 0);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / (dbName + "_red.txt");
    const struct {
        const char* what;
        std::set<int> bills;
        const char* refusal;   // empty: written
    } cases[] = {
        {"the reversed bill", {kept, reversed}, "进货单【JH-R-2】已被红冲"},
        {"its reversal", {kept, red}, "进货单【JH-R-2】是红冲单据"},
        {"both", {kept, reversed, red}, "进货单【JH-R-2】已被红冲"},
        {"neither", {kept}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TExportBill> bills = Listed(date, "0", c.bills);
        ASSERT_EQ(bills.size(), c.bills.size());
        std::filesystem::remove(file);
        BillInterchangeWriter w;
        AddInterchangeBills(w, bills);
        std::string message;
        if (*c.refusal) {
            EXPECT_FALSE(w.Save(file, message));
            EXPECT_EQ(message, std::string("单据导出出错，操作失败！") + c.refusal +
                                   "，红冲单据与被红冲的单据不能导入其他账套，请勾选“不显示红冲单据”后再导出！");
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            ASSERT_TRUE(w.Save(file, message)) << message;
            std::vector<TInterchangeRow> rows;
            ASSERT_TRUE(ReadBillInterchangeFile(file, rows, message)) << message;
            ASSERT_EQ(rows.size(), 2u);
            for (const auto& check : CheckInterchangeRows(rows))
                EXPECT_TRUE(check.Passed);
            int badRow = 0;
            EXPECT_TRUE(CheckInterchangeValues(rows, message, badRow)) << message;
        }
    }
    std::filesystem::remove(file);
}

// Two offices that keep the same partners, employees and goods under long
// names and names with commas, quotes and other signs: what one office
// writes the other reads back to the same records. A partner or employee
// name over 100 bytes (their dialogs take any length) was refused by the
// check and cut short by the look-up, so the bill was reported "不存在".
TEST_F(BillInterchangeImportTest, AwkwardAndLongNamesFindTheSameRecordsInTheOtherOffice)
{
    const char* date = "2026-03-28";
    const std::string longPartner = "上海市浦东新区张江高科技园区" + std::string(40, 'X') + "精密机械零部件制造与进出口贸易有限责任公司第一分公司";
    const std::string longClient = std::string(60, 'C') + "中学（新城校区）,\"食堂\"";
    const std::string longEmployee = "阿卜杜热合曼·买买提艾力" + std::string(100, 'e');
    const struct {
        const char* what;
        const char* uid;
        int type;
        std::string partner;
        const char* number;
    } cases[] = {
        {"a partner of over 100 bytes", Supplier, 2, longPartner, "JH-N-1"},
        {"commas, quotes and signs in a partner's name", Supplier2, 2, "华东\"精密\",'零件' & <五金>; 有限公司%_", "JH-N-2"},
        {"a long client name with a comma and quotes", Client, 12, longClient, "XS-N-1"},
        {"a client named with a backslash and full-width signs", Client2, 14, "新城\\中学，（北校）", "SK-N-1"},
    };
    const std::string goodsName = "A4复印纸,70g \"白\" 'x'";
    auto rename = [&] {
        for (const auto& c : cases)
            Exec("update d_Utype set FullName = " + QuotedStr(c.partner) + " where Id = '" + c.uid + "'");
        Exec("update d_Employee set FullName = " + QuotedStr(longEmployee) + " where Id = '00002'");
        Exec("update d_Goods set FullName = " + QuotedStr(goodsName) + " where Id = '" + std::string(Paper) + "'");
    };
    rename();
    std::set<int> ids;
    for (const auto& c : cases) {
        const int id = c.type == 14 ? SaveBill('S', 14, c.number, c.uid, {}, {{Cash, 500}}, 0, 0, "", "", 500, date)
                                    : SaveBill('S', c.type, c.number, c.uid, {{Paper, 10, 110}}, {}, 0, 0,
                                               "货款,三月 \"甲\"", "备注'乙'", -1, date);
        ASSERT_GT(id, 0) << c.what;
        ids.insert(id);
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() / (dbName + "_names.txt");
    BillInterchangeWriter w;
    ASSERT_EQ(AddInterchangeBills(w, Listed(date, "0", ids)), 4);
    std::string message;
    ASSERT_TRUE(w.Save(file, message)) << message;

    // The other office: the same records under the same names.
    Connect(dbName + "_b");
    dbName += "_b";
    rename();
    std::vector<TInterchangeRow> rows;
    ASSERT_TRUE(ReadBillInterchangeFile(file, rows, message)) << message;
    std::filesystem::remove(file);
    const auto checks = CheckInterchangeRows(rows);
    ASSERT_EQ(checks.size(), rows.size());
    for (std::size_t i = 0; i < checks.size(); ++i)
        for (int m = 1; m <= 8; ++m)
            EXPECT_FALSE(checks[i].Missing[m]) << "row " << i + 1 << ": " << checks[i].Cells[m];
    const TInterchangeImport done = ImportInterchangeRows(rows, "00000");
    ASSERT_TRUE(done.Ok) << done.Message;
    EXPECT_EQ(done.Message, "数据写入成功，共引入4张单据！");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = Query("select Uid, Eid, Summary, MEMO from d_Bilndx where Draft = 3 and Number = '" +
                             std::string(c.number) + "'");
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].toString(), c.uid);
        EXPECT_EQ(r.rows[0][1].toString(), "00002");
        if (c.type != 14) {
            EXPECT_EQ(r.rows[0][2].toString(), "货款,三月 \"甲\"");
            EXPECT_EQ(r.rows[0][3].toString(), "备注'乙'");
            EXPECT_EQ(Scalar("select Gid from d_BakDly d join d_Bilndx b on b.BilId = d.Bilid where b.Number = '" +
                             std::string(c.number) + "' and d.Gid <> ''")
                          .toString(),
                      Paper);
        }
    }
}

} // namespace
} // namespace karst::documents
