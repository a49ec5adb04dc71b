/*
 * Checks how column layouts are stored in one binary file shared by several keys. Blocks start at
 * multiples of 10240 bytes and hold a length byte and the GBK key, a count at offset 256, and
 * records of 256 bytes from offset 260. Small helpers build and read these bytes by hand, so the
 * tests do not depend on the save code to judge the load code. The fixture supplies an empty
 * directory and declares models, which the tests save, damage or reload and then compare.
 */
#include "uGridCommType.h"

#include "Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes with the lowest first, starting from the highest: 0C 00 00 00 gives 12. The
// cast to unsigned char keeps a byte above 7F from spilling its sign into the others. The four
// bytes must lie inside the string.
std::int32_t Int32At(const std::string& f, std::size_t at)
{
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(f[at + std::size_t(i)]);
    return static_cast<std::int32_t>(u);
}

// A block as the earlier program wrote it: records one after the other,
// however many there are.
std::string OldBlock(const std::string& keyUtf8, const std::vector<std::string>& records)
{
    // The zero fill leaves the unused part of the key and of each record clean of other data.
    // Lengths are stored in one byte, so a key or record may have at most 255 bytes in GBK.
    std::string b(260 + 256 * records.size(), '\0');
    const std::string key = gbk::fromUtf8(keyUtf8);
    b[0] = static_cast<char>(key.size());
    std::copy(key.begin(), key.end(), b.begin() + 1);
    const auto n = static_cast<std::uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) b[256 + std::size_t(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string r = gbk::fromUtf8(records[i]);
        b[260 + 256 * i] = static_cast<char>(r.size());
        // The text starts at 261, behind the record's own length byte at 260; the second record
        // starts 256 bytes later.
        std::copy(r.begin(), r.end(), b.begin() + std::ptrdiff_t(261 + 256 * i));
    }
    return b;
}

// Pads a block to a full slot so that another can follow on the next boundary. The block must fit:
// 38 records take 9988 bytes, while a 39th would bring it to 10244 and be cut.
std::string Slot(const std::string& block)
{
    std::string slot = block;
    slot.resize(static_cast<std::size_t>(ktxcfg::SlotSize), '\0');
    return slot;
}

struct Layout : ::testing::Test {
    fs::path Dir;
    fs::path File;
    void SetUp() override
    {
        // The test name keeps directories apart within a run. No layout file exists at the start,
        // so a test's first save creates it unless the test writes one itself.
        Dir = fs::temp_directory_path() /
              ("ktxcfg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        File = Dir / "Ktxcfg.dat";
    }
    void TearDown() override { fs::remove_all(Dir); }

    static void Declare(TColumns& m, const std::string& key, int n, const std::string& prefix = "F")
    {
        // Clearing first lets a test reuse a model: changed widths and orders are gone and each
        // column is back at width 70, from the declared 0.
        m.Clear();
        m.DefaultWidth = 70;
        m.LayoutKey = key;
        for (int i = 0; i < n; ++i) {
            // Columns 1, 4, 7 and so on are quantities and the rest text, so both alignments and
            // both sum flags occur.
            const TColKind kind = i % 3 == 1 ? colkind::Qty : colkind::Text;
            m.AddColumn(prefix + std::to_string(i), "列" + std::to_string(i), kind, -1, 0, true);
        }
    }
};

TEST_F(Layout, RecordEncodingIsExact)
{
    TColumns m;
    m.AddColumn("Name", "名称", colkind::Text, -1, 100, true);
    m.AddColumn("Qty", "数量", colkind::Qty, 3, 60, true);
    m.SetGroup("Qty", 2);
    m.SetVisible("Qty", false);
    // The fields are name, caption, title, width, fixed, visible, order, group, sum, decimals,
    // alignment, spare flag and kind. Undeclared decimals are written as 0, not -1.
    EXPECT_EQ(TColumns::EncodeColumn(*m.GetGridColumn(0)), "Name~名称~名称~100~0~1~1~-1~0~0~0~0~0");
    EXPECT_EQ(TColumns::EncodeColumn(*m.GetGridColumn(1)), "Qty~数量~数量~60~0~0~500~2~1~3~1~0~1");

    // Cut to 255 GBK bytes without splitting a character.
    TGridColumn wide;
    wide.FieldName = "W";
    wide.SetCaption(std::string(200, 'a'));
    wide.Title = "标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题标题";
    const std::string r = TColumns::EncodeColumn(wide);
    EXPECT_LE(gbk::byteLength(r), 255u);
    // Chinese characters take two bytes in GBK, so a cut at a whole character may leave one of the
    // 255 bytes unused, but no more.
    EXPECT_GE(gbk::byteLength(r), 254u);
}

TEST_F(Layout, NewKeyGoesToTheNextSlotBoundaryWithExactBytes)
{
    // The filler ends inside the third slot, so the new block must begin at 3 * 10240 = 30720 and
    // leave the filler as it is.
    WriteFile(File, std::string(25000, '\x55'));
    TColumns m;
    Declare(m, "frmSale.grid", 12);
    m.SaveColumnLayout(File.string());
    const std::string f = ReadFile(File);
    // The last block is not padded: the file ends right after its twelfth record.
    ASSERT_EQ(f.size(), 30720u + 260 + 12 * 256);
    EXPECT_EQ(f.substr(0, 25000), std::string(25000, '\x55'));
    EXPECT_EQ(static_cast<unsigned char>(f[30720]), 12u);
    EXPECT_EQ(f.substr(30721, 12), "frmSale.grid");
    EXPECT_EQ(Int32At(f, 30720 + 256), 12);
    const std::string rec0 = gbk::fromUtf8("F0~列0~列0~70~0~1~1~-1~0~0~0~0~0");
    EXPECT_EQ(static_cast<unsigned char>(f[30720 + 260]), rec0.size());
    EXPECT_EQ(f.substr(30720 + 261, rec0.size()), rec0);
    // The second record starts 256 bytes after the first, plus one for its length byte. As a
    // quantity it has sum 1, alignment 1 and kind 1.
    const std::string rec1 = gbk::fromUtf8("F1~列1~列1~70~0~1~2~-1~1~0~1~0~1");
    EXPECT_EQ(f.substr(30720 + 260 + 256 + 1, rec1.size()), rec1);
}

TEST_F(Layout, RoundTripKeepsOperatorFieldsAndProgramFields)
{
    TColumns saved;
    Declare(saved, "k1", 5);
    // The saved sequence is F4, F1, F2, F3, F0. Each edit below changes something the operator may
    // set in the dialog, so it must come back from the file.
    saved.Exchange(0, 4);
    saved.GetGridColumn(0)->Title = "改过";
    saved.GetGridColumn(1)->Width = -1;
    saved.GetGridColumn(2)->Fixed = true;
    saved.GetGridColumn(3)->Alignment = 2;
    saved.GetGridColumn(3)->SpareFlag = true;
    saved.SaveColumnLayout(File.string());

    TColumns m;
    Declare(m, "k1", 5);
    // These are set on the new model alone and contradict the file, where F4 has no group and F2
    // is visible. The load must take place, title, width, fixed mark, alignment and spare flag
    // from the file and leave these to the program.
    m.SetRedColumn("F4", true);
    m.SetGroup("F4", 3);
    m.SetBoolText("F4", "否,是");
    m.SetKind("F1", colkind::Price);  // the program's kind wins over the file
    m.SetVisible("F2", false);
    m.LoadColumnLayout(File.string());
    ASSERT_EQ(m.Count(), 5);
    EXPECT_EQ(m.Strings(0), "F4");
    EXPECT_EQ(m.Strings(4), "F0");
    const auto* c0 = m.GetGridColumn(0);
    EXPECT_EQ(c0->Title, "改过");
    EXPECT_EQ(c0->Caption, "列4");
    // Exchanging columns does not renumber them: F4 was declared fifth and keeps order 5 at index
    // 0.
    EXPECT_EQ(c0->Order, 5);
    EXPECT_TRUE(c0->RedColumn);
    EXPECT_EQ(c0->Group, 3);
    EXPECT_EQ(c0->BoolText, "否,是");
    EXPECT_EQ(m.GetGridColumn(1)->Width, -1);
    EXPECT_EQ(m.GetGridColumn(1)->Kind, colkind::Price);
    EXPECT_FALSE(m.GetGridColumn(1)->Sum);
    EXPECT_EQ(m.GetGridColumn(1)->Alignment, 1);  // alignment from the file
    EXPECT_TRUE(m.GetGridColumn(2)->Fixed);
    EXPECT_FALSE(m.GetGridColumn(2)->Visible);
    EXPECT_EQ(m.GetGridColumn(3)->Alignment, 2);
    EXPECT_TRUE(m.GetGridColumn(3)->SpareFlag);
    EXPECT_EQ(m.GetGridColumn(3)->Kind, colkind::Text);

    // Saving again under the same key rewrites the block in place.
    const auto size = fs::file_size(File);
    m.SaveColumnLayout(File.string());
    EXPECT_EQ(fs::file_size(File), size);
}

// Titles the operator gives in the column dialog are kept with the rest of
// the layout: a "~" in one, or one too long for its record, used to make the
// record unreadable, and the grid's whole saved layout was then ignored.
TEST_F(Layout, TitlesWithTheSeparatorOrTooLongStillKeepTheLayout)
{
    std::string longTitle;
    // A hundred characters are 200 bytes in GBK but 300 in UTF-8, so the length has to be judged
    // in the file's encoding.
    for (int i = 0; i < 100; ++i) longTitle += "长";
    struct Case {
        const char* why;
        std::string title;
        // Only the start is compared, which leaves room for a shortened long title. A separator in
        // a title comes back as its full-width form, so it cannot split the record.
        std::string loaded;   // the start of the title after the load
    };
    const Case cases[] = {
        {"a separator in the title", "1~30天", "1～30天"},
        {"a title of 200 bytes", longTitle, "长长长长长长长长长长"},
    };
    for (const Case& c : cases) {
        // Both cases use the same key, and removing the file keeps the second from finding the
        // first one's block.
        fs::remove(File);
        TColumns saved;
        Declare(saved, "k1", 3);
        saved.Exchange(0, 2);
        saved.GetGridColumn(0)->Title = c.title;
        saved.GetGridColumn(0)->Width = 123;
        saved.GetGridColumn(1)->Width = -1;
        saved.SaveColumnLayout(File.string());

        TColumns m;
        Declare(m, "k1", 3);
        m.LoadColumnLayout(File.string());
        ASSERT_EQ(m.Count(), 3) << c.why;
        // The swapped place and the two widths show that the whole layout was read, not just the
        // title.
        EXPECT_EQ(m.Strings(0), "F2") << c.why;
        EXPECT_EQ(m.GetGridColumn(0)->Width, 123) << c.why;
        EXPECT_EQ(m.GetGridColumn(1)->Width, -1) << c.why;
        EXPECT_EQ(m.GetGridColumn(0)->Title.rfind(c.loaded, 0), 0u) << c.why << ": " << m.GetGridColumn(0)->Title;
        EXPECT_EQ(m.GetGridColumn(0)->Caption, "列2") << c.why;
    }
}

TEST_F(Layout, SaveTrimsTheStoredKeyButLoadComparesExactly)
{
    // The stored key ends in a blank and its one record is unreadable, so the block can serve as a
    // target for the save but not for a load.
    WriteFile(File, Slot(OldBlock("k1 ", {"x"})));
    TColumns m;
    Declare(m, "k1", 2);
    m.GetGridColumn(0)->Width = 33;
    m.SaveColumnLayout(File.string());
    EXPECT_EQ(fs::file_size(File), 10240u);  // written into the block of "k1 "
    TColumns again;
    Declare(again, "k1", 2);
    again.LoadColumnLayout(File.string());
    // The save put the width 33 into this block but left its key with the blank. Loading "k1"
    // therefore finds nothing and keeps 70, while "k1 " matches.
    EXPECT_EQ(again.GetGridColumn(0)->Width, 70);
    Declare(again, "k1 ", 2);
    again.LoadColumnLayout(File.string());
    EXPECT_EQ(again.GetGridColumn(0)->Width, 33);
}

TEST_F(Layout, ABlockOfAnotherCountIsIgnoredAndRewritten)
{
    TColumns m;
    Declare(m, "k", 12);
    m.GetGridColumn(0)->Width = 11;
    m.SaveColumnLayout(File.string());
    // One more declared column makes the stored twelve records unusable, so the declared width 70
    // stays. The next save takes over the same block, as the count of 13 in the first slot shows.
    Declare(m, "k", 13);
    m.LoadColumnLayout(File.string());
    EXPECT_EQ(m.GetGridColumn(0)->Width, 70);
    m.SaveColumnLayout(File.string());
    EXPECT_EQ(Int32At(ReadFile(File), 256), 13);
}

TEST_F(Layout, ABadRecordMakesTheWholeLayoutIgnored)
{
    const std::string good0 = "F0~a~b~5~0~1~1~-1~0~0~0~0~0";
    const std::string good1 = "F1~a~b~6~1~1~2~-1~1~0~1~0~1";
    struct Case { const char* why; std::string bad; bool loads; };
    for (const Case& c : {Case{"good", good1, true},
                          Case{"alignment 3", "F1~a~b~6~1~1~2~-1~1~0~3~0~1", false},
                          Case{"fixed 2", "F1~a~b~6~2~1~2~-1~1~0~1~0~1", false},
                          Case{"visible x", "F1~a~b~6~1~x~2~-1~1~0~1~0~1", false},
                          Case{"spare 7", "F1~a~b~6~1~1~2~-1~1~0~1~7~1", false},
                          Case{"missing ~", "F1~a~b~6~1~1~2~-1~1~0~1", false},
                          Case{"tilde in title", "F1~a~b~c~6~1~1~2~-1~1~0~1~0~1", false},
                          Case{"unknown name", "F9~a~b~6~1~1~2~-1~1~0~1~0~1", false},
                          Case{"fixed with blanks", "F1~a~b~6~ 1 ~1~2~-1~1~0~ 1 ~0~1", true}}) {
        WriteFile(File, OldBlock("k", {good0, c.bad}));
        TColumns m;
        Declare(m, "k", 2);
        m.LoadColumnLayout(File.string());
        EXPECT_EQ(m.GetGridColumn(0)->Width == 5, c.loads) << c.why;
    }
}

TEST_F(Layout, WideModelsKeepTheirNeighboursIntact)
{
    TColumns a, b;
    // A slot holds 38 records, so the 58 columns need two slots: 38 records in the first and 20 in
    // the second. The narrow block then follows at 20480.
    Declare(a, "wide", 58, "A");
    Declare(b, "narrow", 12, "B");
    a.SaveColumnLayout(File.string());
    b.GetGridColumn(11)->Width = 99;
    b.SaveColumnLayout(File.string());
    for (int i = 0; i < 58; ++i) a.GetGridColumn(i)->Width = 100 + i;
    a.Exchange(0, 57);
    // Saving again after the neighbour exists must reuse both slots. If the 58 records were
    // written in one run, they would end at 15108, inside the second slot, where the continuation
    // block has its own header.
    a.SaveColumnLayout(File.string());

    TColumns la, lb;
    Declare(la, "wide", 58, "A");
    la.LoadColumnLayout(File.string());
    EXPECT_EQ(la.Strings(0), "A57");
    EXPECT_EQ(la.Strings(57), "A0");
    // The ends are left out because the exchange moved widths 100 and 157 along with their
    // columns.
    for (int i = 1; i < 57; ++i) EXPECT_EQ(la.GetGridColumn(i)->Width, 100 + i) << i;
    Declare(lb, "narrow", 12, "B");
    lb.LoadColumnLayout(File.string());
    EXPECT_EQ(lb.GetGridColumn(11)->Width, 99);

    // Every block keeps to its slot: wide's block in slot 0 reads as 38
    // records there; a block of up to 38 is exactly the plain layout.
    const std::string f = ReadFile(File);
    // The first block states the full count of 58 and not its own 38; the continuation has its own
    // key and counts the remaining 20.
    EXPECT_EQ(Int32At(f, 256), 58);
    EXPECT_EQ(static_cast<unsigned char>(f[10240]), ktxcfg::ContinuationKey("wide", 1).size());
    EXPECT_EQ(Int32At(f, 10240 + 256), 20);
    EXPECT_EQ(f.substr(20481, 6), "narrow");
}

TEST_F(Layout, AWideLayoutWrittenBeforeTheMendStillReads)
{
    std::vector<std::string> recs;
    // The names run backwards from A57 to A0 while titles and widths run forwards, so the loaded
    // sequence cannot be mistaken for the declared one.
    for (int i = 0; i < 58; ++i)
        recs.push_back("A" + std::to_string(57 - i) + "~c~t" + std::to_string(i) + "~" + std::to_string(200 + i) +
                       "~0~1~" + std::to_string(i + 1) + "~-1~0~0~0~0~0");
    // The wide block starts in the second slot and its 58 records run on past the end of that slot
    // without a second header.
    WriteFile(File, Slot(OldBlock("other", {"x~"})) + OldBlock("wide", recs));
    TColumns m;
    Declare(m, "wide", 58, "A");
    m.LoadColumnLayout(File.string());
    EXPECT_EQ(m.Strings(0), "A57");
    // Index 57 lies beyond the 38 records of one slot, so its width 257 proves that the tail was
    // read as well.
    EXPECT_EQ(m.GetGridColumn(57)->Width, 257);
    EXPECT_EQ(m.GetGridColumn(40)->Title, "t40");

    // Saving it again moves the tail into a continuation block.
    m.SaveColumnLayout(File.string());
    TColumns again;
    Declare(again, "wide", 58, "A");
    again.LoadColumnLayout(File.string());
    EXPECT_EQ(again.GetGridColumn(57)->Width, 257);
    EXPECT_EQ(again.Strings(57), "A0");
}

TEST_F(Layout, TruncatedOrCorruptedFilesNeverCrashNorHurtOtherBlocks)
{
    TColumns a, b;
    Declare(a, "first", 10, "A");
    Declare(b, "second", 10, "B");
    a.GetGridColumn(0)->Width = 1;
    b.GetGridColumn(0)->Width = 2;
    a.SaveColumnLayout(File.string());
    b.SaveColumnLayout(File.string());
    const std::string whole = ReadFile(File);

    // Cut inside the second block's records: it is ignored, the first reads.
    WriteFile(File, whole.substr(0, 10240 + 260 + 256 * 5 + 7));
    TColumns la, lb;
    Declare(la, "first", 10, "A");
    Declare(lb, "second", 10, "B");
    la.LoadColumnLayout(File.string());
    lb.LoadColumnLayout(File.string());
    EXPECT_EQ(la.GetGridColumn(0)->Width, 1);
    EXPECT_EQ(lb.GetGridColumn(0)->Width, 70);

    // Counts out of range.
    for (std::int32_t bad : {-1, 101, 0x7fffffff}) {
        std::string f = whole;
        // Overwrites the first block's count, lowest byte first; its records stay intact, so the
        // count alone must stop the load.
        for (int i = 0; i < 4; ++i) f[256 + std::size_t(i)] = static_cast<char>((std::uint32_t(bad) >> (8 * i)) & 0xFF);
        WriteFile(File, f);
        Declare(la, "first", 10, "A");
        la.LoadColumnLayout(File.string());
        EXPECT_EQ(la.GetGridColumn(0)->Width, 70) << bad;
    }

    // Random damage: never a crash, and a save never touches the other slot.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string f = whole;
        // Damage hits the first slot alone, which is what allows the second block to be compared
        // byte for byte later. Every third round also cuts the file, possibly down to nothing.
        for (int k = 0; k < 20; ++k) f[rng() % 10240] = static_cast<char>(rng());
        if (round % 3 == 0) f.resize(rng() % f.size());
        WriteFile(File, f);
        Declare(la, "first", 10, "A");
        la.LoadColumnLayout(File.string());
        Declare(lb, "second", 10, "B");
        lb.LoadColumnLayout(File.string());
        // Whether the damaged block is applied or ignored, the model must keep its ten declared
        // columns.
        EXPECT_EQ(la.Count(), 10);
        if (f.size() == whole.size()) {
            la.SaveColumnLayout(File.string());
            const std::string after = ReadFile(File);
            // If the damage hit the first key, the save may have to add a block at the end, so the
            // comparison stops at the original length.
            EXPECT_EQ(after.substr(10240, whole.size() - 10240), whole.substr(10240));
        }
    }
}

TEST_F(Layout, MissingFileOrBlockChangesNothing)
{
    TColumns m;
    Declare(m, "k", 3);
    m.LoadColumnLayout((Dir / "none.dat").string());
    EXPECT_EQ(m.GetGridColumn(0)->Width, 70);
    m.SaveColumnLayout((Dir / "sub" / "Ktxcfg.dat").string());  // folder is created
    EXPECT_TRUE(fs::exists(Dir / "sub" / "Ktxcfg.dat"));
    m.LayoutKey = "other";
    // The file exists but has no block for this key. The width must stay at 5 and not return to
    // the default 70, since a failed lookup leaves the model as it stands.
    m.GetGridColumn(0)->Width = 5;
    m.LoadColumnLayout((Dir / "sub" / "Ktxcfg.dat").string());
    EXPECT_EQ(m.GetGridColumn(0)->Width, 5);
}

}  // namespace
