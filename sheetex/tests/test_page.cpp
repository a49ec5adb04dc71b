#include "MessageCapture.h"
#include "PipeWriterStandIn.h"
#include "PageFileBuilder.h"
#include "TestDir.h"
#include "crModel.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <random>

using namespace sheetex;

namespace {

// Every text is one line 14 pixels high per started 50 pixels of width
// it needs (10 pixels a character), so heights are easy to predict.
class FakeMeasurer : public TcrTextMeasurer {
public:
    std::vector<std::string>* seen;
    explicit FakeMeasurer(std::vector<std::string>* s) : seen(s) {}
    int TextHeight(const TLogFont&, const std::string& text, int width, int, bool wordWrap, int) override
    {
        seen->push_back(text);
        int chars = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++chars;
        int lines = wordWrap ? std::max(1, (chars * 10 + width - 1) / std::max(width, 1)) : 1;
        return lines * 14;
    }
};

void Write(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream f(p, std::ios::binary);
    f << s;
}

struct PageTest : ::testing::Test {
    std::filesystem::path dir = FreshDir("page");
    std::vector<std::string> measured;
    TReportControl control{std::make_unique<FakeMeasurer>(&measured)};
    ~PageTest() override { std::filesystem::remove_all(dir); }
    std::string Save(const PageFileBuilder& b, const std::string& name = "1.tmp")
    {
        auto p = dir / name;
        Write(p, b.Build());
        return p.string();
    }
};

PageFileBuilder TwoLines()
{
    PageFileBuilder b;
    PfLine l1;
    l1.top = 500;      // stale: laid out again
    l1.cells.push_back({.left = 76, .width = 100, .text = "名称"});
    l1.cells.push_back({.left = 999, .width = 9, .text = "x"});
    l1.cells.push_back({.left = 0, .width = 60, .text = ""});
    PfLine l2;
    l2.cells.push_back({.left = 76, .width = 200, .text = "12.50"});
    b.lines = {l1, l2};
    return b;
}

} // namespace

TEST_F(PageTest, LoadsAndLaysOutAgain)
{
    MessageCapture msgs;
    control.LoadFile(Save(TwoLines()));
    TcrModel& m = control.Model();
    ASSERT_EQ(m.Lines.size(), 2u);
    auto& l1 = *m.Lines[0];
    ASSERT_EQ(l1.Cells.size(), 3u);
    EXPECT_EQ(l1.Cells[0]->Text, "名称");
    EXPECT_EQ(l1.Cells[1]->Width, 10);                      // 9 becomes 10
    EXPECT_EQ(l1.Cells[1]->Left, 76 + 100);                 // side by side, whatever was stored
    EXPECT_EQ(l1.Cells[2]->Left, 76 + 100 + 10);
    EXPECT_EQ(l1.Cells[1]->RequiredHeight, 1 + 1 + 18);     // too narrow: the minimum
    EXPECT_EQ(l1.Cells[0]->RequiredHeight, 14 + 1 + 1 + 2);
    EXPECT_EQ(l1.Top, 76);                                   // the top margin
    EXPECT_EQ(m.Lines[1]->Top, 76 + l1.Height());
    EXPECT_EQ(l1.Height(), 20);                              // the line's minimum height wins
    // the empty cell is measured as one line of 汉
    EXPECT_NE(std::find(measured.begin(), measured.end(), "汉"), measured.end());
    EXPECT_EQ(m.PaperName, "A4");
    EXPECT_EQ(m.AllowWrap, 1);
    EXPECT_EQ(control.Width, 768);
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(PageTest, VersionWindow)
{
    for (std::uint32_t v : {0xAA55u, 0xAA62u, 0xAA63u}) {
        PageFileBuilder b = TwoLines();
        b.version = v;
        TReportControl c(std::make_unique<FakeMeasurer>(&measured));
        c.LoadFile(Save(b));
        EXPECT_EQ(c.Model().Lines.size(), 2u) << std::hex << v;
    }
    control.LoadFile(Save(TwoLines()));
    MessageCapture msgs;
    PageFileBuilder b;
    b.version = 0xAA64;
    EXPECT_FALSE(control.Model().LoadTempFile(Save(b, "2.tmp")));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "错误的文件格式,你所用的文件格式是:aa64,程序要求的文件格式是:aa63");
    EXPECT_EQ(control.Model().Lines.size(), 2u);           // the previous page stays
    EXPECT_FALSE(control.Model().LoadTempFile((dir / "none.tmp").string()));
    EXPECT_EQ(control.Model().Lines.size(), 2u);
}

TEST_F(PageTest, VerticalMergeMakesTheLastCoveredLineTaller)
{
    PageFileBuilder b;
    PfLine l1, l2, l3;
    // owner on line 0 covers the cells below on lines 1 and 2; its text
    // needs 5 lines of 14 pixels in a 50-pixel column
    PfCell owner{.left = 76, .width = 60, .text = "一二三四五六七八九十一二三四五六七八九十一二三四五"};
    owner.wrap = true;
    owner.slaves = {{1, 0}, {2, 0}};
    l1.cells = {owner, PfCell{.width = 80, .text = "a"}};
    l2.cells = {PfCell{.left = 76, .width = 60, .owner = {0, 0}}, PfCell{.width = 80, .text = "b"}};
    l3.cells = {PfCell{.left = 76, .width = 60, .owner = {0, 0}}, PfCell{.width = 80, .text = "c"}};
    b.lines = {l1, l2, l3};
    control.LoadFile(Save(b));
    auto& m = control.Model();
    TcrCell& o = *m.Lines[0]->Cells[0];
    EXPECT_EQ(o.OwnerTotalHeight, 5 * 14 + 2 + 2);          // 74
    EXPECT_EQ(o.RequiredHeight, 20);
    EXPECT_EQ(m.Lines[0]->Height(), 20);
    EXPECT_EQ(m.Lines[1]->Height(), 20);
    // 20 + 20 + last line: 74 - 20 - 20 = 34 more than its own minimum-height share
    EXPECT_EQ(m.Lines[2]->Height(), 20 + 74 - 20 - 40);
    EXPECT_EQ(m.Lines[0]->Height() + m.Lines[1]->Height() + m.Lines[2]->Height(), 74);
    ASSERT_EQ(o.Slaves.size(), 2u);
    EXPECT_EQ(m.Lines[2]->Cells[0]->Owner, &o);
}

TEST_F(PageTest, DamagedFilesAreRefusedWithoutChangingTheModel)
{
    control.LoadFile(Save(TwoLines()));
    const std::string good = TwoLines().Build();
    std::string hugeText = good;
    // the length of the first cell's first text (the picture name) set to 2 GB
    {
        PageFileBuilder b = TwoLines();
        std::string bytes = b.Build();
        // header 57 + 2 cell counts, the line record 32, then the cell's fixed fields 96
        std::size_t at = 57 + 8 + 32 + 96;
        hugeText = bytes;
        hugeText[at] = '\xFF';
        hugeText[at + 1] = '\xFF';
        hugeText[at + 2] = '\xFF';
        hugeText[at + 3] = '\x7F';
    }
    PageFileBuilder badOwner = TwoLines();
    badOwner.lines[1].cells[0].owner = {7, 0};
    PageFileBuilder manyLines;
    std::string lines = manyLines.Build();
    lines[53] = '\xFF';
    lines[54] = '\xFF';
    lines[55] = '\xFF';
    lines[56] = '\x0F';
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 7), "LoadTempFile 出错：文件在读取"},
        {"huge text", hugeText, "LoadTempFile 出错：文本长度2147483647超出了文件的范围"},
        {"bad owner", badOwner.Build(), "LoadTempFile 出错：合并单元格引用了不存在的单元格(7,0)"},
        {"many lines", lines, "LoadTempFile 出错：行的数目"},
    };
    for (auto& c : cases) {
        try {
            control.Model().LoadTempFile(Save(PageFileBuilder(), "x.tmp"));   // empty page first
            ASSERT_TRUE(control.Model().Lines.empty());
            control.LoadFile(Save(TwoLines()));
            control.Model().LoadTempFile((dir / c.name).string() + ".none");
            Write(dir / "bad.tmp", c.bytes);
            control.Model().LoadTempFile((dir / "bad.tmp").string());
            ADD_FAILURE() << c.name << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
        }
        EXPECT_EQ(control.Model().Lines.size(), 2u) << c.name;
    }
}

// A merged block of more cells than a template may hold is refused, and the
// largest one allowed is laid out with its last line taking what the
// owner's text needs: each cell of a block worked the whole block out, and
// each time counted its lines one against another, so that the export of a
// page with such a block took the cube of its cells.
TEST_F(PageTest, AMergedBlockBeyondWhatATemplateHoldsIsRefused)
{
    auto block = [](int slaves) {
        PageFileBuilder b;
        PfCell owner{.left = 76, .width = 60, .text = std::string(3000, 'x')};
        owner.wrap = true;
        for (int i = 1; i <= slaves; ++i) owner.slaves.push_back({i, 0});
        PfLine first;
        first.cells = {owner};
        b.lines = {first};
        for (int i = 1; i <= slaves; ++i) {
            PfLine l;
            l.cells = {PfCell{.left = 76, .width = 60, .owner = {0, 0}}};
            b.lines.push_back(l);
        }
        return b;
    };
    control.LoadFile(Save(TwoLines()));
    try {
        control.Model().LoadTempFile(Save(block(1001), "big.tmp"));
        ADD_FAILURE() << "a block of 1001 cells loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("LoadTempFile 出错：被合并单元格的数目1001", 0), 0u) << e.what();
    }
    EXPECT_EQ(control.Model().Lines.size(), 2u);
    control.LoadFile(Save(block(1000), "largest.tmp"));
    auto& m = control.Model();
    ASSERT_EQ(m.Lines.size(), 1001u);
    const TcrCell& o = *m.Lines[0]->Cells[0];
    ASSERT_EQ(o.Slaves.size(), 1000u);
    int total = 0;
    for (const auto& l : m.Lines) total += l->Height();
    EXPECT_EQ(total, std::max(o.OwnerTotalHeight, 1001 * m.Lines[1]->Height()));
    for (std::size_t i = 1; i + 1 < m.Lines.size(); ++i) EXPECT_EQ(m.Lines[i]->Height(), m.Lines[1]->Height()) << i;
}

// What stands under a page's name but is no regular file is refused at
// once, and the page before it stays: a named pipe made the read wait for
// a writer for ever (the helper thread here stands in for one, so that the
// fault shows as a wrong answer), and a link to an endless device was read
// until memory ran out.
TEST_F(PageTest, APipeOrADeviceUnderAPageNameIsNoPage)
{
    ASSERT_EQ(::mkfifo((dir / "3.tmp").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "4.tmp");
    for (const char* name : {"3.tmp", "4.tmp"}) {
        control.LoadFile(Save(TwoLines()));
        PipeWriterStandIn writer(dir / "3.tmp");
        std::string error;
        try {
            control.Model().LoadTempFile((dir / name).string());
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "LoadTempFile 出错：" + (dir / name).string() + "不是页面文件") << name;
        EXPECT_EQ(control.Model().Lines.size(), 2u) << name;
    }
}

TEST_F(PageTest, RandomDamageNeverCrashes)
{
    const std::string good = TwoLines().Build();
    std::mt19937 rng(7);
    MessageCapture msgs;
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bad = good;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (rng() % 4 == 0) bad.resize(rng() % bad.size());
        Write(dir / "f.tmp", bad);
        try {
            control.LoadFile((dir / "f.tmp").string());
            ++loaded;
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(loaded, 0);
}

TEST_F(PageTest, LoadPageReadsTheNumberedFileOfTheDataFolder)
{
    sheetex::SetModuleDir(dir);
    std::filesystem::create_directories(dir / "data" / "temp");
    Write(dir / "data" / "temp" / "2.tmp", TwoLines().Build());
    control.PageCount = 2;
    control.LoadPage(3);     // outside the page count: nothing
    EXPECT_TRUE(control.Model().Lines.empty());
    control.LoadPage(2);
    EXPECT_EQ(control.Model().Lines.size(), 2u);
    sheetex::SetModuleDir({});
}
