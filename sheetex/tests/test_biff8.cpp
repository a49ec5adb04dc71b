#include "BiffReader.h"
#include "CompoundFile.h"
#include "platform/core/Exceptions.h"
#include "tvk_wawBIFF8.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>

using namespace wawfmt;

namespace {
std::vector<BiffRecord> Build(TwawXLSWorkbook& b)
{
    TwawExcelWriter w;
    return SplitRecords(w.BuildStream(b));
}
std::vector<std::uint16_t> Ids(const std::vector<BiffRecord>& r, std::size_t from, std::size_t n)
{
    std::vector<std::uint16_t> o;
    for (std::size_t i = from; i < from + n && i < r.size(); ++i) o.push_back(r[i].id);
    return o;
}
} // namespace

TEST(Biff8Writer, GlobalsComeInTheFixedOrder)
{
    TwawXLSWorkbook b;
    b.AddSheet()->GetRange(0, 0, 0, 0)->SetFloat(1);
    auto r = Build(b);
    std::vector<std::uint16_t> head = {rec::BOF, rec::INTERFACEHDR, rec::MMS, rec::INTERFACEEND, rec::WRITEACCESS,
                                       rec::CODEPAGE, rec::DSF, rec::EXCEL9FILE, rec::TABID, rec::FNGROUPCOUNT,
                                       rec::WINDOWPROTECT, rec::PROTECT, rec::PASSWORD, rec::PROT4REV,
                                       rec::PROT4REVPASS, rec::WINDOW1, rec::BACKUP, rec::HIDEOBJ, rec::DATEMODE,
                                       rec::PRECISION, rec::REFRESHALL, rec::BOOKBOOL};
    EXPECT_EQ(Ids(r, 0, head.size()), head);
    // 4 default fonts plus the range font, 8 formats, 15 style XFs, 6 preset + 1 cell XF, 6 styles
    EXPECT_EQ(OfId(r, rec::FONT).size(), 5u);
    EXPECT_EQ(OfId(r, rec::FORMAT).size(), 8u);
    EXPECT_EQ(OfId(r, rec::XF).size(), 15u + 6u + 1u);
    EXPECT_EQ(OfId(r, rec::STYLE).size(), 6u);
    EXPECT_EQ(r[0].data, std::string("\x00\x06\x05\x00\xBB\x0D\xCD\x07\x00\x00\x00\x00\x00\x06\x00\x00", 16));
    // WRITEACCESS: the title as a counted string, blanks up to 112 bytes.
    const std::string& wa = r[4].data;
    ASSERT_EQ(wa.size(), 112u);
    EXPECT_EQ(U16(wa, 0), 9u);
    EXPECT_EQ(wa[2], 1);
    EXPECT_EQ(wa.substr(3, 4), std::string("w\0a\0", 4));
    EXPECT_EQ(wa.back(), ' ');
    // Only numbers: no string table.
    EXPECT_TRUE(OfId(r, rec::SST).empty());
    EXPECT_TRUE(OfId(r, rec::EXTSST).empty());
    // The BOUNDSHEET points at the sheet's BOF.
    auto bs = OfId(r, rec::BOUNDSHEET);
    ASSERT_EQ(bs.size(), 1u);
    std::uint32_t pos = U32(bs[0].data, 0);
    auto bofs = OfId(r, rec::BOF);
    ASSERT_EQ(bofs.size(), 2u);
    EXPECT_EQ(pos, bofs[1].pos);
    EXPECT_EQ(U16(bofs[1].data, 2), 0x0010u);
    // The range XF: font 5 (the first after the four defaults), general format.
    auto xfs = OfId(r, rec::XF);
    EXPECT_EQ(U16(xfs.back().data, 0), 5u);
    EXPECT_EQ(U16(xfs.back().data, 2), 0u);
    auto num = OfId(r, rec::RK);
    ASSERT_EQ(num.size(), 1u);
    EXPECT_EQ(U16(num[0].data, 4), 15u + 6u);
    EXPECT_EQ(U32(num[0].data, 6), (1u << 2) | 2u);     // the integer 1
}

TEST(Biff8Writer, LongTextIsSplitOverContinueWithOptionByte)
{
    TwawXLSWorkbook b;
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "汉";
    b.AddSheet()->GetRange(0, 0, 0, 0)->SetText(text);
    auto r = Build(b);
    std::size_t at = 0;
    for (; at < r.size(); ++at)
        if (r[at].id == rec::SST) break;
    ASSERT_LT(at + 2, r.size());
    EXPECT_EQ(r[at].data.size(), 8223u);   // 8 + 3 + 8212: characters split at an even count
    EXPECT_EQ(U32(r[at].data, 0), 1u);
    EXPECT_EQ(U16(r[at].data, 8), 5000u);
    EXPECT_EQ(r[at].data[10], 1);
    ASSERT_EQ(r[at + 1].id, rec::CONTINUE);
    EXPECT_EQ(r[at + 1].data[0], 1);
    // 8224 - 8 - 3 = 8213 bytes left: 8212 bytes (even) of characters in the SST
    EXPECT_EQ(r[at + 1].data.size(), 1u + 10000u - 8212u);
    EXPECT_EQ(r[at + 2].id, rec::EXTSST);
}

TEST(Biff8Writer, NineStringsGiveTwoExtsstEntriesAndEmptyTextIsBlank)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    // each text in two cells, so that all nine go into the shared table
    for (int i = 0; i < 9; ++i) {
        s->GetRange(0, i, 0, i)->SetText("t" + std::to_string(i));
        s->GetRange(1, i, 1, i)->SetText("t" + std::to_string(i));
    }
    s->GetRange(0, 9, 0, 9)->SetText("");
    auto r = Build(b);
    auto sst = OfId(r, rec::SST);
    ASSERT_EQ(sst.size(), 1u);
    auto ext = OfId(r, rec::EXTSST);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(U16(ext[0].data, 0), 8u);
    ASSERT_EQ(ext[0].data.size(), 2u + 2 * 8u);
    EXPECT_EQ(U32(ext[0].data, 2), sst[0].pos + 4 + 8);     // first string header
    EXPECT_EQ(U16(ext[0].data, 6), 12u);                    // from the record start, header counted
    // string 8: 8 strings of 2 one-byte chars before it, 3+2 bytes each
    EXPECT_EQ(U32(ext[0].data, 10), sst[0].pos + 4 + 8 + 8 * 5);
    EXPECT_EQ(OfId(r, rec::LABELSST).size(), 18u);
    auto blanks = OfId(r, rec::BLANK);
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(U16(blanks[0].data, 0), 9u);
}

TEST(Biff8Writer, MergedRangeWritesMulblankAndMergecells)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    s->GetRange(1, 2, 3, 3)->SetFloat(5);      // 2 rows x 3 columns
    auto r = Build(b);
    auto mul = OfId(r, rec::MULBLANK);
    ASSERT_EQ(mul.size(), 2u);
    EXPECT_EQ(U16(mul[0].data, 0), 2u);
    EXPECT_EQ(U16(mul[0].data, 2), 2u);       // after the value cell
    EXPECT_EQ(mul[0].data.size(), 6u + 2 * 2u);
    EXPECT_EQ(U16(mul[1].data, 0), 3u);
    EXPECT_EQ(U16(mul[1].data, 2), 1u);
    EXPECT_EQ(mul[1].data.size(), 6u + 2 * 3u);
    EXPECT_EQ(U16(mul[1].data, mul[1].data.size() - 2), 3u);
    auto mc = OfId(r, rec::MERGECELLS);
    ASSERT_EQ(mc.size(), 1u);
    EXPECT_EQ(mc[0].data, std::string("\x01\x00\x02\x00\x03\x00\x01\x00\x03\x00", 10));
    // The merged XF carries the merge flag.
    auto xfs = OfId(r, rec::XF);
    EXPECT_EQ(U16(xfs.back().data, 8) & 0x0020u, 0x0020u);
}

TEST(Biff8Writer, FontColoursUseThePaletteOrReplaceAFreeEntry)
{
    {
        TwawXLSWorkbook b;
        b.AddSheet()->GetRange(0, 0, 0, 0)->Font().Color = 0x0000FF;   // red
        auto r = Build(b);
        auto fonts = OfId(r, rec::FONT);
        EXPECT_EQ(U16(fonts.back().data, 4), 10u);
        EXPECT_TRUE(OfId(r, rec::PALETTE).empty());
        EXPECT_EQ(U16(fonts.back().data, 6), 400u);       // weight of a normal font
    }
    {
        TwawXLSWorkbook b;
        TwawXLSRange* rg = b.AddSheet()->GetRange(0, 0, 0, 0);
        rg->Font().Color = 0x123456;
        rg->Font().Bold = true;
        auto r = Build(b);
        auto fonts = OfId(r, rec::FONT);
        EXPECT_EQ(U16(fonts.back().data, 4), 24u);
        EXPECT_EQ(U16(fonts.back().data, 6), 700u);
        auto pal = OfId(r, rec::PALETTE);
        ASSERT_EQ(pal.size(), 1u);
        EXPECT_EQ(U16(pal[0].data, 0), 56u);
        EXPECT_EQ(pal[0].data.substr(2 + 16 * 4, 4), std::string("\x56\x34\x12\x00", 4));
    }
}

TEST(Biff8Writer, RowBlocksOf32WithDbcellAndIndex)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int i = 0; i < 33; ++i) s->GetRange(0, i, 1, i)->SetFloat(i);
    TwawExcelWriter w;
    std::string stream = w.BuildStream(b);
    auto r = SplitRecords(stream);
    auto db = OfId(r, rec::DBCELL);
    ASSERT_EQ(db.size(), 2u);
    auto ix = OfId(r, rec::INDEX);
    ASSERT_EQ(ix.size(), 1u);
    EXPECT_EQ(U32(ix[0].data, 4), 0u);
    EXPECT_EQ(U32(ix[0].data, 8), 33u);
    EXPECT_EQ(U32(ix[0].data, 16), db[0].pos);
    EXPECT_EQ(U32(ix[0].data, 20), db[1].pos);
    // DBCELL: back to the first ROW record of the block
    auto rows = OfId(r, rec::ROW);
    ASSERT_EQ(rows.size(), 33u);
    EXPECT_EQ(db[0].pos - U32(db[0].data, 0), rows[0].pos);
    EXPECT_EQ(db[1].pos - U32(db[1].data, 0), rows[32].pos);
    // first offset: from the second ROW record to the first cell of row 0
    std::size_t firstCell = rows[31].pos + 20;
    EXPECT_EQ(rows[1].pos + U16(db[0].data, 4), firstCell);
    // each RK (14 bytes) + BLANK (10 bytes) = 24 per row
    EXPECT_EQ(U16(db[0].data, 6), 24u);
    EXPECT_EQ(U16(rows[0].data, 2), 0u);
    EXPECT_EQ(U16(rows[0].data, 4), 2u);
}

namespace {
// The double an RK value stands for, decoded as a reader does.
double DecodeRk(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}
} // namespace

// A number is written as RK only where the reader gets exactly the same
// double back; anything else stays an 8-byte NUMBER.
TEST(Biff8Writer, NumbersUseRkOnlyWhenTheValueComesBackExactly)
{
    struct Case {
        double value;
        bool rk;
    };
    const Case cases[] = {
        {0, true}, {1, true}, {-7, true}, {536870911, true}, {-536870912, true},
        {536870912, true},          // too big for 30 bits, but a round double
        {12.5, true}, {0.01, true}, {-123.45, true}, {1234567.89, true},
        {0.1 + 0.2, false},         // 0.30000000000000004
        {1.0 / 3, false}, {3.14159265358979, false}, {1e300, false}, {1e-300, false},
        {1099511627776.0, true},    // 2^40: only the upper bits of the double are set
        {-0.0, false},              // keeps its sign
        {5368709.12, true},         // the largest hundredths that fit
        {5368709.13, false},
    };
    for (const Case& c : cases) {
        TwawXLSWorkbook b;
        b.AddSheet()->GetRange(0, 0, 0, 0)->SetFloat(c.value);
        auto r = Build(b);
        auto rk = OfId(r, rec::RK);
        auto num = OfId(r, rec::NUMBER);
        ASSERT_EQ(rk.size() + num.size(), 1u) << c.value;
        EXPECT_EQ(rk.size(), c.rk ? 1u : 0u) << c.value;
        if (c.rk) {
            const double back = DecodeRk(U32(rk[0].data, 6));
            EXPECT_EQ(std::memcmp(&back, &c.value, 8), 0) << c.value << " came back as " << back;
        } else {
            EXPECT_EQ(std::memcmp(num[0].data.data() + 6, &c.value, 8), 0) << c.value;
        }
    }
}

// Adjacent RK numbers of a row share one MULRK (each with its own XF); a
// text, a NUMBER, a gap or a merged range ends the run.
TEST(Biff8Writer, AdjacentRkNumbersShareOneMulrk)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int c = 0; c < 4; ++c) s->GetRange(c, 0, c, 0)->SetFloat(c + 0.25);   // A..D: run of 4
    s->GetRange(4, 0, 4, 0)->SetText("x");
    s->GetRange(5, 0, 5, 0)->SetFloat(7);                                     // alone: NUMBER follows
    s->GetRange(6, 0, 6, 0)->SetFloat(1.0 / 3);
    s->GetRange(8, 0, 8, 0)->SetFloat(1);                                     // gap before, merged after
    s->GetRange(9, 0, 10, 0)->SetFloat(3);                                    // merged: RK + BLANK
    s->GetRange(12, 0, 12, 0)->Font().Bold = true;
    s->GetRange(12, 0, 12, 0)->SetFloat(4);
    s->GetRange(13, 0, 13, 0)->SetFloat(5);
    auto r = Build(b);
    auto mul = OfId(r, rec::MULRK);
    ASSERT_EQ(mul.size(), 2u);
    const std::string& m = mul[0].data;
    ASSERT_EQ(m.size(), 6u + 6u * 4u);
    EXPECT_EQ(U16(m, 0), 0u);
    EXPECT_EQ(U16(m, 2), 0u);
    EXPECT_EQ(U16(m, m.size() - 2), 3u);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(DecodeRk(U32(m, 4 + 6 * c + 2)), c + 0.25);
    const std::string& m2 = mul[1].data;
    ASSERT_EQ(m2.size(), 6u + 6u * 2u);
    EXPECT_EQ(U16(m2, 2), 12u);
    EXPECT_EQ(U16(m2, m2.size() - 2), 13u);
    EXPECT_EQ(DecodeRk(U32(m2, 6)), 4.0);
    EXPECT_EQ(DecodeRk(U32(m2, 12)), 5.0);
    EXPECT_NE(U16(m2, 4), U16(m2, 10));        // the bold number keeps its own XF
    auto rk = OfId(r, rec::RK);
    ASSERT_EQ(rk.size(), 3u);
    const unsigned cols[] = {5, 8, 9};
    const double vals[] = {7, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(U16(rk[i].data, 2), cols[i]);
        EXPECT_EQ(DecodeRk(U32(rk[i].data, 6)), vals[i]);
    }
    EXPECT_EQ(OfId(r, rec::NUMBER).size(), 1u);
    auto blank = OfId(r, rec::BLANK);
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(U16(blank[0].data, 2), 10u);
}

// A text shown in several cells is stored once; the counts say how many
// cells refer to the table and how many texts it holds. A text shown in
// one cell only is written in that cell. Many strings make larger EXTSST
// buckets, never more than 128 entries.
TEST(Biff8Writer, SharedStringsAreStoredOnceAndTheIndexStaysSmall)
{
    {
        TwawXLSWorkbook b;
        TwawXLSWorksheet* s = b.AddSheet();
        const char* texts[] = {"甲", "乙", "甲", "甲", "丙", "乙"};
        for (int i = 0; i < 6; ++i) s->GetRange(0, i, 0, i)->SetText(texts[i]);
        auto r = Build(b);
        auto sst = OfId(r, rec::SST);
        ASSERT_EQ(sst.size(), 1u);
        EXPECT_EQ(U32(sst[0].data, 0), 5u);
        EXPECT_EQ(U32(sst[0].data, 4), 2u);
        auto labels = OfId(r, rec::LABELSST);
        ASSERT_EQ(labels.size(), 5u);
        const std::uint32_t want[] = {0, 1, 0, 0, 1};
        const unsigned rows[] = {0, 1, 2, 3, 5};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(U32(labels[i].data, 6), want[i]) << i;
            EXPECT_EQ(U16(labels[i].data, 0), rows[i]) << i;
        }
        // 丙 only in row 4: in the cell, one UTF-16 character
        auto own = OfId(r, rec::LABEL);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].data, std::string("\x04\x00\x00\x00", 4) + own[0].data.substr(4, 2) +
                                   std::string("\x01\x00\x01\x19\x4E", 5));
    }
    {
        TwawXLSWorkbook b;
        TwawXLSWorksheet* s = b.AddSheet();
        const int n = 5000;
        for (int i = 0; i < n; ++i) {
            s->GetRange(0, i, 0, i)->SetText("s" + std::to_string(i));
            s->GetRange(1, i, 1, i)->SetText("s" + std::to_string(i));
        }
        auto r = Build(b);
        auto ext = OfId(r, rec::EXTSST);
        ASSERT_EQ(ext.size(), 1u);
        const unsigned bucket = U16(ext[0].data, 0);
        EXPECT_EQ(bucket, (n + 127u) / 128u);
        const std::size_t entries = (ext[0].data.size() - 2) / 8;
        EXPECT_EQ(entries, (n + bucket - 1) / bucket);
        EXPECT_LE(entries, 128u);
        // the first entry points at the first string's header
        auto sst = OfId(r, rec::SST);
        EXPECT_EQ(U32(ext[0].data, 2), sst[0].pos + 4 + 8);
    }
}

TEST(Biff8Writer, Window2SelectsTheFirstSheetOnly)
{
    TwawXLSWorkbook b;
    b.AddSheet();
    b.AddSheet();
    auto w = OfId(Build(b), rec::WINDOW2);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(U16(w[0].data, 0), 0x06B6u);
    EXPECT_EQ(U16(w[1].data, 0), 0x04B6u);
    EXPECT_EQ(w[0].data.size(), 18u);
}

TEST(Biff8Writer, PageSetupRecords)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    s->PageSetup().CenterHeader = "页眉";
    s->PageSetup().LeftMargin = 0.5;
    s->PageSetup().Orientation = 1;
    s->PageSetup().PrintGridLines = true;
    s->AddPageBreak(10);
    s->AddPageBreak(10);
    s->Cols(2)->Width = 0;
    s->Rows(1)->Height = 400;
    s->GetRange(0, 1, 0, 1)->SetFloat(1);
    auto r = Build(b);
    auto h = OfId(r, rec::HEADER);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(U16(h[0].data, 0), 4u);     // "&C页眉"
    EXPECT_TRUE(OfId(r, rec::FOOTER)[0].data.empty());
    EXPECT_EQ(F64(OfId(r, rec::LEFTMARGIN)[0].data, 0), 0.5);
    EXPECT_EQ(U16(OfId(r, rec::SETUP)[0].data, 10) & 0x02u, 0u);     // landscape
    EXPECT_EQ(U16(OfId(r, rec::PRINTGRIDLINES)[0].data, 0), 1u);
    auto pb = OfId(r, rec::HORIZONTALPAGEBREAKS);
    ASSERT_EQ(pb.size(), 1u);
    EXPECT_EQ(U16(pb[0].data, 0), 1u);
    auto ci = OfId(r, rec::COLINFO);
    ASSERT_EQ(ci.size(), 1u);
    EXPECT_EQ(U16(ci[0].data, 8), 3u);     // hidden
    auto rows = OfId(r, rec::ROW);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(U16(rows[0].data, 6), 400u);
    EXPECT_EQ(U16(rows[0].data, 12), 0x0140u);
}

TEST(Biff8Writer, RefusesSheetsBeyondTheFormatLimits)
{
    for (auto [c, r] : {std::pair{0, 65536}, std::pair{256, 0}}) {
        TwawXLSWorkbook b;
        b.AddSheet()->GetRange(c, r, c, r)->SetFloat(1);
        TwawExcelWriter w;
        EXPECT_THROW(w.BuildStream(b), Exception);
    }
    TwawXLSWorkbook ok;
    ok.AddSheet()->GetRange(255, 65535, 255, 65535)->SetFloat(1);
    TwawExcelWriter w;
    EXPECT_NO_THROW(w.BuildStream(ok));
}

// A row is at most 8,192 twips (409.6 points) high in the format. A page
// line of a long wrapped note (700 pixels: 10,500 twips) asked for more, and
// the file broke the format's rule; such a row is as high as a row can be.
TEST(Biff8Writer, RowsAreNoHigherThanTheFormatAllows)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    struct Case {
        int row, height, written;
    } cases[] = {{0, 285, 285}, {1, 8192, 8192}, {2, 8193, 8192}, {3, 10500, 8192}, {4, 16560, 8192}, {5, 40000, 8192}};
    for (const Case& c : cases) {
        s->Rows(c.row)->Height = c.height;
        s->GetRange(0, c.row, 0, c.row)->SetText("很长的备注");
    }
    std::map<unsigned, unsigned> heights;
    for (const BiffRecord& r : OfId(Build(b), 0x0208)) heights[U16(r.data, 0)] = U16(r.data, 6);
    for (const Case& c : cases) EXPECT_EQ(heights[static_cast<unsigned>(c.row)], static_cast<unsigned>(c.written)) << c.height;
}

TEST(Biff8Writer, WriteFailureIsReported)
{
    TwawXLSWorkbook b;
    b.AddSheet();
    TwawExcelWriter w;
    EXPECT_THROW(w.Save(b, "/nonexistent-folder/x.xls"), EFileError);
    // A full disk: the data cannot be written, which is an error too.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(w.Save(b, "/dev/full"), EFileError);
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

namespace {
std::u16string U16Text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}
void Put16Test(std::string& s, std::size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
} // namespace

// Every cell written comes back as it was set when the stream is decoded
// record by record: numbers bit for bit (RK, MULRK or NUMBER), texts from
// the cell or the shared table in whichever character form, merged cells
// as blanks, over two sheets and several row blocks whose DBCELL offsets
// must still lead to each row's first cell.
TEST(Biff8Writer, EveryCellReadsBackAsWritten)
{
    const double numbers[] = {0, 1, -7, 12.5, 0.1 + 0.2, 1.0 / 3, 1e300, -0.0, 536870912, 5368709.12,
                              5368709.13, 1e-300, -123.45, 1099511627776.0, 3.14159265358979};
    const std::string texts[] = {
        "abc", "café ©", "商品", "商品A1", "😀x", "007", "a\nb", Repeat("汉", 100), Repeat("汉", 101),
        Repeat("y", 100), Repeat("z", 101), Repeat("é", 300),
    };
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s1 = b.AddSheet();
    TwawXLSWorksheet* s2 = b.AddSheet();
    std::map<BiffCellKey, BiffCell> want;
    auto number = [&](TwawXLSWorksheet* s, int sheet, int col, int row, double v) {
        s->GetRange(col, row, col, row)->SetFloat(v);
        want[{sheet, row, col}] = {BiffCell::Number, v, {}, 0};
    };
    auto text = [&](TwawXLSWorksheet* s, int sheet, int col, int row, const std::string& t) {
        s->GetRange(col, row, col, row)->SetText(t);
        want[{sheet, row, col}] = {BiffCell::Text, 0, U16Text(t), 0};
    };
    const int n = static_cast<int>(std::size(numbers));
    // row 0: all numbers side by side (runs of RK broken by NUMBERs);
    // column 0 from row 1: each number alone in its row
    for (int c = 0; c < n; ++c) number(s1, 0, c, 0, numbers[c]);
    for (int i = 0; i < n; ++i) number(s1, 0, 0, 1 + i, numbers[i]);
    // texts once each (rows 20..), then each again on the second sheet or
    // in the same sheet, rows spread over three blocks with empty rows
    for (std::size_t i = 0; i < std::size(texts); ++i) text(s1, 0, 1, 20 + 7 * static_cast<int>(i), texts[i]);
    text(s2, 1, 0, 0, texts[0]);                 // "abc" shown twice: shared table, across sheets
    text(s1, 0, 2, 20, texts[1]);                // "café ©" twice in one row
    text(s1, 0, 2, 21, Repeat("x", 9000));       // a one-byte text longer than one record
    text(s2, 1, 1, 0, Repeat("汉", 5000));        // a two-byte text longer than one record
    // a merged range: its text, then blanks
    s2->GetRange(2, 3, 4, 5)->SetText("合并");
    for (int r = 3; r <= 5; ++r)
        for (int c = 2; c <= 4; ++c)
            want[{1, r, c}] = r == 3 && c == 2 ? BiffCell{BiffCell::Text, 0, U16Text("合并"), 0} : BiffCell{};
    // an empty text is a blank cell
    s2->GetRange(0, 7, 0, 7)->SetText("");
    want[{1, 7, 0}] = {};

    TwawExcelWriter w;
    const std::string stream = w.BuildStream(b);
    std::map<BiffCellKey, BiffCell> got;
    ASSERT_NO_THROW(got = ReadBiffCells(stream));
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [key, cell] : want) {
        auto [sheet, row, col] = key;
        const std::string where = std::to_string(sheet) + ":" + std::to_string(row) + "," + std::to_string(col);
        auto it = got.find(key);
        if (it == got.end()) {
            ADD_FAILURE() << "no cell at " << where;
            continue;
        }
        EXPECT_EQ(it->second.kind, cell.kind) << where;
        if (cell.kind == BiffCell::Number) {
            EXPECT_EQ(std::memcmp(&it->second.number, &cell.number, 8), 0)
                << where << ": " << cell.number << " came back as " << it->second.number;
        }
        if (cell.kind == BiffCell::Text) {
            EXPECT_TRUE(it->second.text == cell.text) << where;
        }
    }
    EXPECT_EQ(CheckRowBlocks(stream), std::vector<std::string>{});

    // texts shown more than once or longer than 100 characters are in the
    // table once each; the others are in their cells
    auto r = SplitRecords(stream);
    auto sst = OfId(r, rec::SST);
    ASSERT_EQ(sst.size(), 1u);
    // shared: "abc", "café ©", 101 汉, 101 z, 300 é, 9000 x, 5000 汉
    EXPECT_EQ(U32(sst[0].data, 4), 7u);
    EXPECT_EQ(U32(sst[0].data, 0), 9u);
    EXPECT_EQ(OfId(r, rec::LABELSST).size(), 9u);
    EXPECT_EQ(OfId(r, rec::LABEL).size(), std::size(texts) - 5 + 1);     // + 合并
    // one byte per character where every character is below U+0100
    const std::size_t secondSheet = OfId(r, rec::BOF)[2].pos;
    for (const BiffRecord& l : OfId(r, rec::LABEL)) {
        const std::u16string& t = want[{l.pos < secondSheet ? 0 : 1, U16(l.data, 0), U16(l.data, 2)}].text;
        const bool narrow = std::all_of(t.begin(), t.end(), [](char16_t c) { return c < 0x100; });
        EXPECT_EQ(l.data[8], narrow ? 0 : 1) << U16(l.data, 0);
    }
}

// A one-byte text split over the string table's records is cut at any
// byte, and the continuation says its characters are one byte each.
TEST(Biff8Writer, OneByteTextOverContinueKeepsItsForm)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    const std::string t = Repeat("x", 9000) + "é";
    s->GetRange(0, 0, 0, 0)->SetText(t);
    auto r = Build(b);
    std::size_t at = 0;
    for (; at < r.size(); ++at)
        if (r[at].id == rec::SST) break;
    ASSERT_LT(at + 1, r.size());
    EXPECT_EQ(r[at].data.size(), 8224u);           // 8 + 3 + 8213 one-byte characters
    EXPECT_EQ(r[at].data[10], 0);
    ASSERT_EQ(r[at + 1].id, rec::CONTINUE);
    EXPECT_EQ(r[at + 1].data[0], 0);
    EXPECT_EQ(r[at + 1].data.size(), 1u + 9001u - 8213u);
    EXPECT_EQ(static_cast<unsigned char>(r[at + 1].data.back()), 0xE9u);
}

// The widest row of in-cell texts (256 columns of 100 two-byte characters)
// keeps the DBCELL offsets within 16 bits; the check itself finds a
// broken offset.
TEST(Biff8Writer, RowOffsetsHoldForTheWidestRowOfTexts)
{
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 256; ++c)
            s->GetRange(c, r, c, r)->SetText(QString(QChar(0x4E00 + c)).toStdString() +
                                              QString(QChar(0x4F00 + r)).toStdString() + Repeat("汉", 98));
    TwawExcelWriter w;
    std::string stream = w.BuildStream(b);
    auto r = SplitRecords(stream);
    EXPECT_EQ(OfId(r, rec::LABEL).size(), 3u * 256u);
    EXPECT_EQ(CheckRowBlocks(stream), std::vector<std::string>{});
    auto db = OfId(r, rec::DBCELL);
    ASSERT_EQ(db.size(), 1u);
    Put16Test(stream, db[0].pos + 4 + 4 + 2, U16(db[0].data, 6) + 2);     // row 1's offset
    EXPECT_EQ(CheckRowBlocks(stream).size(), 2u);     // rows 1 and 2: the offsets add up
}

TEST(CompoundFile, SmallStreamGoesToTheMiniStream)
{
    std::string data(100, 'x');
    std::string f = sheetex::Internal::BuildCompoundFile("Workbook", data);
    // header + container (1 sector) + mini FAT (1) + directory (1) + FAT (1)
    EXPECT_EQ(f.size(), 512u * 5);
    EXPECT_EQ(U32(f, 60), 1u);        // first mini FAT sector
    EXPECT_EQ(f.substr(512, 100), data);
}

TEST(CompoundFile, LargeFileNeedsDifatSectors)
{
    std::string data(8u * 1024 * 1024, 'y');
    std::string f = sheetex::Internal::BuildCompoundFile("Workbook", data);
    std::uint32_t fat = U32(f, 44), difat = U32(f, 72);
    EXPECT_GT(fat, 109u);
    EXPECT_EQ(difat, 1u);
    EXPECT_EQ((f.size() - 512) / 512, 16384u + 1 + fat + difat);
}

// A cell holds at most 32,767 characters. A longer text (a note pasted in
// whole) is cut to that many, never inside a character of two units, and
// the texts after it still read as written: a count beyond 16 bits made
// every later string come from the wrong bytes.
TEST(Biff8Writer, TextsBeyondACellsLimitAreCut)
{
    struct Case {
        std::string text, kept;
    } cases[] = {
        {Repeat("abcdefghij", 7000), Repeat("abcdefghij", 3276) + "abcdefg"},      // 70,000 one-byte
        {Repeat("汉", 40000), Repeat("汉", 32767)},                                   // 40,000 two-byte
        {Repeat("a", 32766) + "😀z", Repeat("a", 32766)},                             // the pair stays whole
        {Repeat("b", 32765) + "😀z", Repeat("b", 32765) + "😀"},
        {Repeat("c", 32767), Repeat("c", 32767)},                                     // at the limit: whole
    };
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    int row = 0;
    for (const Case& c : cases) {
        s->GetRange(0, row, 0, row)->SetText(c.text);
        s->GetRange(1, row, 1, row)->SetText("后" + std::to_string(row));
        s->GetRange(2, row, 2, row)->SetText(Repeat("长", 120) + std::to_string(row));
        ++row;
    }
    TwawExcelWriter w;
    std::map<BiffCellKey, BiffCell> got;
    ASSERT_NO_THROW(got = ReadBiffCells(w.BuildStream(b)));
    for (int r = 0; r < row; ++r) {
        const Case& c = cases[r];
        const std::u16string& cut = got[BiffCellKey(0, r, 0)].text;
        EXPECT_EQ(cut.size(), U16Text(c.kept).size()) << r;
        EXPECT_TRUE(cut == U16Text(c.kept)) << r;
        EXPECT_TRUE(got[BiffCellKey(0, r, 1)].text == U16Text("后" + std::to_string(r))) << r;
        EXPECT_TRUE(got[BiffCellKey(0, r, 2)].text == U16Text(Repeat("长", 120) + std::to_string(r))) << r;
    }
}

TEST(Biff8Writer, PageBreaksInRowOrderAtMostASpreadsheetHolds)
{
    // 1,100 breaks added last to first: a spreadsheet keeps 1,026 on a
    // sheet, in row order, in one record; rows 0 and 65,536 break nothing.
    TwawXLSWorkbook b;
    TwawXLSWorksheet* s = b.AddSheet();
    s->GetRange(0, 0, 0, 0)->SetFloat(1);
    for (int p = 1100; p >= 1; --p) s->AddPageBreak(p * 40);
    s->AddPageBreak(0);
    s->AddPageBreak(65536);
    auto r = Build(b);
    auto pb = OfId(r, rec::HORIZONTALPAGEBREAKS);
    ASSERT_EQ(pb.size(), 1u);
    ASSERT_EQ(pb[0].data.size(), 2u + 6u * 1026u);
    EXPECT_EQ(U16(pb[0].data, 0), 1026u);
    for (unsigned k = 0; k < 1026; ++k) {
        ASSERT_EQ(U16(pb[0].data, 2 + 6 * k), 40 * (k + 1)) << k;
        EXPECT_EQ(U16(pb[0].data, 4 + 6 * k), 0u);
        EXPECT_EQ(U16(pb[0].data, 6 + 6 * k), 255u);
    }
    // the record after the breaks is the sheet's own, no continuation
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].id == rec::HORIZONTALPAGEBREAKS) EXPECT_EQ(r[i + 1].id, rec::WSBOOL);
}
