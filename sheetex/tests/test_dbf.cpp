/*
 * Checks that DATABASEFILE reads good DBF tables correctly and refuses bad ones with a definite
 * result. Tables come from the test data folder or are built as bytes by MakeTable, written to a
 * fresh folder and opened through f_open. Later calls work on the current record, which Next and
 * GotoTop move. In these tests f_open gives 0 on success, -2 for a missing file and -5 for other
 * refusals, while ErrorNo holds the finer reason. MessageCapture has to exist before the call that
 * reports, since the tests read the message texts from it.
 */
#include "MessageCapture.h"
#include "PipeWriterStandIn.h"
#include "TestDir.h"
#include "DbfBuilder.h"
#include "dbf_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <random>

namespace {
const std::string kData = SHEETEX_TEST_DATA;

// Gives an empty string when the file can't be opened, so a caller has to check for that itself.
std::string ReadFile(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
// Replaces what the file held before. The stream closes on return, so the bytes are written out
// before a reader opens the same path.
void WriteFile(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream f(p, std::ios::binary);
    f << s;
}

} // namespace

TEST(DbfReader, ReadsTablesWrittenByAnIndependentWriter)
{
    MessageCapture msgs;
    DATABASEFILE t;
    ASSERT_EQ(t.f_open(kData, "table_m1.dbf", "ReadOnly"), 0);
    EXPECT_TRUE(t.IsOpen());
    EXPECT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.RecCount(), 4);
    EXPECT_EQ(t.Recno(), 1);
    EXPECT_EQ(t.FieldNoName(1), "NAME");
    EXPECT_EQ(t.FieldNoName(4), "OK");
    EXPECT_EQ(t.FieldNoName(5), "");
    EXPECT_EQ(t.FieldNoType(2), "N");
    EXPECT_EQ(t.FieldNoLength(1), 20);
    EXPECT_EQ(t.FieldNoLength(9), -1);
    // Offsets count from the start of the record, whose first byte is the deletion flag: 1 + 20
    // bytes of field 1 + 10 bytes of field 2 = 31.
    EXPECT_EQ(t.FieldNoOffset(3), 1 + 20 + 10);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < t.RecCount(); ++i) {
        rows.emplace_back(t.FieldNoString(1), t.FieldNoString(3));
        t.Next();
    }
    std::vector<std::pair<std::string, std::string>> want = {
        {"苹果", "007"}, {"香蕉", "A"}, {"ABC", ""}, {"删除的行", "X"}};   // the deleted row is read too
    EXPECT_EQ(rows, want);
    EXPECT_TRUE(msgs.shown.empty());

    // The loop above stepped past the last record, so go back to a real one. Field 2 is numeric,
    // and FieldNoString answers only for character fields: it returns an empty text and sets 402.
    // A field number out of range sets 401 instead.
    t.GotoTop();
    EXPECT_EQ(t.FieldNoString(2), "");
    EXPECT_EQ(t.ErrorNo(), 402);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "文件" + kData + "/table_m1.dbf字段类型不匹配2!");
    EXPECT_EQ(msgs.shown[0].caption, "数据库提示信息！");
    EXPECT_EQ(t.FieldNoString(0), "");
    EXPECT_EQ(t.ErrorNo(), 401);
    EXPECT_TRUE(t.f_Close());

    DATABASEFILE b;
    // The folder may end in a slash or not, and the mode is accepted in either spelling,
    // "ReadOnly" above or "READONLY" here.
    ASSERT_EQ(b.f_open(kData + "/", "Table_b1.dbf", "READONLY"), 0);
    EXPECT_EQ(b.FieldNoString(1), "销售报表");
    EXPECT_EQ(b.FieldNoString(2), "财务部");
    EXPECT_TRUE(b.f_Close());

    DATABASEFILE e;
    ASSERT_EQ(e.f_open(kData, "empty.dbf", "READONLY"), 0);
    EXPECT_EQ(e.RecCount(), 0);
    EXPECT_EQ(e.FieldNoString(1), "");
    EXPECT_TRUE(e.f_Close());
}

TEST(DbfReader, OnlyTrailingBlanksAreRemoved)
{
    auto dir = FreshDir("dbftrim");
    // Each record is 11 bytes, the deletion flag and then the 10 of field A. In the third, the
    // first of the three leading blanks is the flag, so the field starts with two blanks and reads
    // as "  A".
    WriteFile(dir / "t.dbf", MakeTable({{"A", 'C', 10}}, {" ABC       ", "           ", "   A       "}));
    DATABASEFILE t;
    ASSERT_EQ(t.f_open(dir.string(), "t.dbf", "READONLY"), 0);
    EXPECT_EQ(t.FieldNoString(1), "ABC");
    t.Next();
    EXPECT_EQ(t.FieldNoString(1), "");
    t.Next();
    EXPECT_EQ(t.FieldNoString(1), "  A");
    t.f_Close();
    std::filesystem::remove_all(dir);
}

TEST(DbfReader, OpenAndCloseErrors)
{
    MessageCapture msgs;
    DATABASEFILE t;
    // With no table open, the message carries NOT OPEN in place of a path.
    EXPECT_FALSE(t.f_Close());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "文件NOT OPEN没有打开f_Close!");
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_EQ(t.ErrorNo(), 102);
    EXPECT_EQ(t.FieldCount(), -1);

    EXPECT_EQ(t.f_open(kData, "missing.dbf", "READONLY"), -2);
    EXPECT_EQ(t.ErrorNo(), 103);
    EXPECT_EQ(msgs.shown.back().caption, "提示信息");
    EXPECT_EQ(msgs.shown.back().text, "文件" + kData + "/missing.dbf不存在!");

    // The same object can open a table after a failed attempt.
    ASSERT_EQ(t.f_open(kData, "table_m1.dbf", "READONLY"), 0);
    // A second open on an object in use is refused and leaves the first table as it was, still
    // open on its first record.
    EXPECT_EQ(t.f_open(kData, "Table_b1.dbf", "READONLY"), -5);
    EXPECT_EQ(t.ErrorNo(), 101);
    EXPECT_TRUE(t.IsOpen());
    EXPECT_EQ(t.FieldNoString(1), "苹果");
    EXPECT_TRUE(t.f_Close());
}

TEST(DbfReader, MalformedTablesAreRefused)
{
    auto dir = FreshDir("dbf");
    // The name serves as the file name too, and detail need only occur somewhere in the first
    // message. 0x83 is reported as 131. In "short_head" the first byte is a valid 3, but the file
    // ends after three bytes. In "reclen" the field needs 1 + 10 = 11 bytes. In "truncated" only 4
    // of the 11 record bytes exist, hence read_4.
    struct Case {
        const char* name;
        std::string bytes;
        int error;
        std::string detail;
    } cases[] = {
        {"memo83", MakeTable({{"A", 'C', 4}}, {" abcd"}, 0x83), 105, "f_readhead,line_393,the 03 is 131"},
        {"short_head", std::string("\x03\x01\x02", 3), 105, "f_readhead,line_393,the 03 is 3"},
        {"date", MakeTable({{"A", 'C', 4}, {"D", 'D', 8}}, {}), 404, "字段类型无效"},
        {"memo", MakeTable({{"M", 'm', 10}}, {}), 404, "字段类型无效"},
        // record length 3 cannot hold a field of 10 bytes
        {"reclen", MakeTable({{"A", 'C', 10}}, {"   "}, 3, 3), 105, "f_readfieldinfo,record length 3 < 11"},
        // the first record is cut short by the end of the file
        {"truncated", MakeTable({{"A", 'C', 10}}, {" abc"}), 105, "f_loadcurrentrecnobuffer,line_543,read_4"},
    };
    for (auto& c : cases) {
        MessageCapture msgs;
        WriteFile(dir / c.name, c.bytes);
        DATABASEFILE t;
        EXPECT_EQ(t.f_open(dir.string(), c.name, "READONLY"), -5) << c.name;
        EXPECT_EQ(t.ErrorNo(), c.error) << c.name;
        ASSERT_FALSE(msgs.shown.empty()) << c.name;
        EXPECT_NE(msgs.shown[0].text.find(c.detail), std::string::npos) << c.name << ": " << msgs.shown[0].text;
    }
    // A field list longer than the file is refused, not read past the end.
    std::string big = MakeTable({{"A", 'C', 4}}, {});
    // The length is stored low byte first: 0x00 + 0x40 * 256.
    big[8] = '\x00';
    big[9] = '\x40';       // header length 16384
    WriteFile(dir / "longhead", big);
    MessageCapture msgs;
    DATABASEFILE t;
    EXPECT_EQ(t.f_open(dir.string(), "longhead", "READONLY"), -5);
    EXPECT_EQ(t.ErrorNo(), 105);
    EXPECT_FALSE(t.IsOpen());
    std::filesystem::remove_all(dir);
}

// A named pipe or a folder under a table's name is refused as no table,
// at once. Opening a pipe waited for a writer for ever; the helper thread
// here stands in for one, so that the open it would release shows up as
// the wrong answer instead of a test that never ends.
TEST(DbfReader, APipeOrAFolderUnderTheNameIsNoTable)
{
    auto dir = FreshDir("dbfpipe");
    ASSERT_EQ(::mkfifo((dir / "pipe.dbf").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.dbf");
    for (const char* name : {"pipe.dbf", "folder.dbf"}) {
        // Declared before the table, so it is there during f_open and outlives t. It is given the
        // pipe in both rounds, also when the folder is opened.
        PipeWriterStandIn writer(dir / "pipe.dbf");
        MessageCapture msgs;
        DATABASEFILE t;
        EXPECT_EQ(t.f_open(dir.string(), name, "READONLY"), -5) << name;
        EXPECT_FALSE(t.IsOpen()) << name;
        EXPECT_EQ(t.ErrorNo(), 105) << name;
        ASSERT_EQ(msgs.shown.size(), 1u) << name;
        // Position 0 means the message has to begin with this text, full path included.
        EXPECT_EQ(msgs.shown[0].text.find("文件" + (dir / name).string() + "不是DBF文件"), 0u) << msgs.shown[0].text;
        EXPECT_NE(msgs.shown[0].text.find("f_open,not a file"), std::string::npos) << msgs.shown[0].text;
    }
    std::filesystem::remove_all(dir);
}

TEST(DbfReader, DamagedCopiesNeverCrash)
{
    // Random damage to a real table: every read stays inside its buffers
    // (run under AddressSanitizer with -DKARST_SANITIZE=ON to prove it).
    auto dir = FreshDir("dbffuzz");
    const std::string good = ReadFile(kData + "/table_m1.dbf");
    // An empty string would make the remainders by bad.size() below divide by zero.
    ASSERT_FALSE(good.empty());
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    MessageCapture msgs;
    for (int round = 0; round < 1500; ++round) {
        std::string bad = good;
        // One to six bytes are overwritten, possibly the same one twice. About a third of the
        // copies are then cut to a random shorter length, which may be 0.
        int flips = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (rng() % 3 == 0) bad.resize(rng() % bad.size());
        WriteFile(dir / "t.dbf", bad);
        DATABASEFILE t;
        // Whether a damaged copy opens is left open; the test expects only that nothing crashes.
        if (t.f_open(dir.string(), "t.dbf", "READONLY") == 0 || t.IsOpen()) {
            // Goes one step past the last record on purpose, with at most six rounds because a
            // damaged count may be huge. With 4 records, r runs from 0 to 4.
            for (int r = 0; r < 6 && r <= t.RecCount(); ++r) {
                // Includes the invalid numbers on both sides: with 4 fields, f runs from 0 to 5.
                for (int f = 0; f <= t.FieldCount() + 1; ++f) t.FieldNoString(f);
                t.Next();
            }
            t.f_Close();
        }
    }
    std::filesystem::remove_all(dir);
}
