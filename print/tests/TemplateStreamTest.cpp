/*
 * Exercises the report model's binary formats end to end: the current template stream, the legacy
 * template layouts and the page file. Most tests build a model with OneCell or Rich, turn it into
 * bytes with Save, patch or truncate those bytes, load them and compare. Save doubles as a
 * snapshot, since equal bytes before and after a refused load show that the target model was left
 * alone. Refusals surface in two ways, as an EReportStreamError or as false with a message, and
 * Messages captures the latter. The layout also depends on a shared wrap switch that Rich turns
 * on, so many tests end by turning it off.
 */
#include "print/core/TemplateStream.h"
#include "print/core/PrintUtils.h"
#include "StreamBuilder.h"
#include "TestData.h"
#include <gtest/gtest.h>
#include <limits>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PrintTest;

namespace {

// Collects the message boxes shown while it lives.
struct Messages {
    // Texts in the order shown, so back() is the latest one. Tests that need to know whether a
    // call showed something compare the size before and after it.
    std::vector<std::string> texts;
    Messages() {
        // The handler captures this, so the object has to stay where it was constructed for as
        // long as the handler is installed. Returning idOk answers each box at once and keeps the
        // tests from waiting for a user.
        SetMessageHandler([this](const std::string& t, const std::string&, int) {
            texts.push_back(t);
            return idOk;
        });
    }
    // Removes the handler before texts dies; a later message would otherwise be appended to a
    // destroyed vector.
    ~Messages() { SetMessageHandler(nullptr); }
};

// The smallest useful model. The cell is 616 wide, which is the page width of 768 less the two
// side margins of 76, so it fills the printable width exactly. Several tests patch its saved bytes
// at fixed offsets, so a change of the text or of the cell count here moves those offsets.
std::unique_ptr<TReportModel> OneCell() {
    auto m = std::make_unique<TReportModel>();
    m->AddLine()->CreateCells(m->LeftMarginPx, 1, 616);
    m->Line(0)->Cell(0)->SetCellText("金额");
    m->UpdateLayout();
    return m;
}

// A richer template: three lines of three cells, a merged block over the
// first column, Chinese texts, a font, borders, settings and expressions.
std::unique_ptr<TReportModel> Rich() {
    // Gives many fields a value unlike the one OneCell writes, so that a field skipped or swapped
    // on the way through a stream changes the bytes or fails a check. A field added to the format
    // needs a distinctive value here to be covered by the round trip.
    auto m = std::make_unique<TReportModel>();
    for (int i = 0; i < 3; ++i) m->AddLine()->CreateCells(m->LeftMarginPx, 3, 600);
    TReportCell* owner = m->Line(0)->Cell(0);
    owner->SetCellText("#qxv.品名");
    // Makes a block of three cells, one owner and two slaves. The round-trip tests later expect
    // SlaveCells to hold two entries, in the order they are added here.
    owner->AddSlave(m->Line(1)->Cell(0));
    owner->AddSlave(m->Line(2)->Cell(0));
    TReportCell* c = m->Line(1)->Cell(2);
    c->SetCellText("合计：\r\n");
    TLogFont f = c->LogFont();
    f.lfHeight = -16;
    f.lfWeight = 700;
    f.lfFaceName = "黑体";
    c->SetLogFont(f);
    c->SetBottomLineStyle(2);
    c->SetRightLine(false);
    c->DisplayFormat = 2;
    c->AccountFormat = true;
    c->MoneyFlag = "￥";
    c->CellExpression = "*32/56";
    c->PictureFile = "logo.bmp";
    c->Diagonals = 0x101;
    c->BackColor = 0x00C0C0C0;
    c->HorzAlign = 2;
    c->CellWrap = true;
    c->CharacterExtra = 2;
    m->Line(2)->SetLineHeight(40);
    m->FixRow = true;
    m->Wrap = true;
    m->FenField = "单号";
    m->FenDan = 1;
    m->PrintOptions = 5;
    m->PaperName = "自定义纸张";
    m->PageWidthMM = 2410;
    m->PageHeightMM = 1400;
    m->PrinterName = "打印机1";
    m->PaperSource = 7;
    m->PrintOffsetTop = -3;
    m->PrintOffsetLeft = 4;
    m->Expressions = {{"金额", "数量*单价", 6}, {"说明", "'a'+名称", 1}};
    // Measured as it would be once loaded: the wrap switch follows the
    // template's Wrap.
    SetReportWrapSwitch(m->Wrap);
    // Must come after every change of text, font, wrap and line height above, since the rectangles
    // it computes are written to the stream and compared with those of the loaded model.
    m->UpdateLayout();
    return m;
}

// A failed write is reported but does not stop the test; whatever bytes were produced are still
// returned. Comparing two results compares all that the template format stores, but tells nothing
// about fields it leaves out.
Bytes Save(TReportModel& m) {
    TMemoryStream s;
    EXPECT_TRUE(m.SaveToStream(s, kTemplateVersion));
    return s.Data();
}

} // namespace

TEST(TemplateStream, OneCellTemplateIsWrittenByteForByte) {
    auto m = OneCell();
    const TReportLine* l = m->Line(0);
    const TReportCell* c = l->Cell(0);
    // The expected stream is put together field by field, without the writer's help, so that a
    // change made to both reader and writer alike still shows up here.
    StreamBuilder e;
    // The header is twelve four-byte values, 48 bytes: version, zoom, page width and height, four
    // margins in pixels and four in millimetres. With the 17 bytes of the next statement the line
    // record starts at offset 65, which the corruption tests rely on.
    e.i4(0xAB65).i4(100).i4(768).i4(1058).i4(76).i4(76).i4(76).i4(76).i4(20).i4(20).i4(20).i4(20);
    e.u1(1).i4(30).i4(1).i4(1).i4(1);
    // The computed geometry is taken from the model instead of being spelled out, so this part
    // checks position and order only. The checks at the end of the test pin the cell's actual
    // numbers.
    e.i4(0).i4(l->CalcHeight).i4(0).i4(76).rect(l->LineRect.Left, l->LineRect.Top, l->LineRect.Right, l->LineRect.Bottom);
    e.i4(5).i4(0).i4(76).i4(616);
    e.rect(c->CellRect.Left, c->CellRect.Top, c->CellRect.Right, c->CellRect.Bottom);
    e.rect(c->TextRect.Left, c->TextRect.Top, c->TextRect.Right, c->TextRect.Bottom);
    e.i4(0).i4(c->RequiredHeight).i4(0);
    // Each border takes nine bytes, a flag and two integers, so the four take 36. The top border
    // comes first and the bottom one last; legacy streams begin with the left border instead.
    for (int side = 0; side < 4; ++side) e.u1(1).i4(1).i4(0);
    e.i4(-1).u1(0).str("").str("").i4(0).i4(0).i4(0xFFFFFF).i4(0).i4(1);
    // The length prefix counts encoded bytes and not characters: two characters give 4.
    e.i4(4).u1(0xBD).u1(0xF0).u1(0xB6).u1(0xEE);   // 金额 in GBK
    // After the font come the owner's position, where -1 and -1 mean that the cell has no owner,
    // then the number of slaves and the character spacing.
    e.font().i4(-1).i4(-1).i4(0).i4(0).u1(0).str("");
    e.u1(0).i4(0).u1(0).u1(0).i4(0).str("").i4(0).i4(0).i4(0).i4(0).u1(0).u1(0).i4(0).i4(0);
    e.str("A4").i4(0).i4(100).u1(0).u1(0).str("").u1(0).i4(2100).i4(2970).i4(0);
    e.i4(0).i4(0).i4(0);
    e.u1(1).i4(0).i4(0).zeros(8);
    const Bytes got = Save(*m);
    EXPECT_EQ(got, e.b);
    // Keeps the iterator arithmetic of the next check inside the buffer should the writer produce
    // too little.
    ASSERT_GE(got.size(), 17u);
    EXPECT_EQ(Bytes(got.end() - 17, got.end()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Ties the copied geometry to real numbers: the cell starts at the margins, 76 and 76, ends at
    // 76 + 616 = 692, and its lower edge is 76 + 16 = 92.
    EXPECT_EQ(c->RequiredHeight, 16);
    EXPECT_EQ(c->CellRect, (TRect{76, 76, 692, 92}));
}

TEST(TemplateStream, ModelSurvivesWriteAndRead) {
    auto a = Rich();
    const Bytes first = Save(*a);
    TMemoryStream s(first);
    s.SetPosition(first.size() / 2);   // reading starts at 0 whatever the position
    TReportModel b;
    // A value that differs from the 7 in the stream, so that the later check can only pass if
    // loading overwrites the field.
    b.PaperSource = 99;
    ASSERT_TRUE(b.LoadFromStream(s));
    // The strongest check of the test, as it covers each stored field at once. The single checks
    // after it help to locate a difference, and catch a value that the reader and the writer would
    // both get wrong in the same way.
    EXPECT_EQ(Save(b), first);
    EXPECT_EQ(b.LineCount(), 3);
    TReportCell* owner = b.Line(0)->Cell(0);
    // Stops the test before SlaveCells[1] is read from a list that is too short.
    ASSERT_EQ(owner->SlaveCells.size(), 2u);
    EXPECT_EQ(owner->SlaveCells[1], b.Line(2)->Cell(0));
    EXPECT_EQ(b.Line(2)->Cell(0)->OwnerCell, owner);
    EXPECT_EQ(owner->CellText(), "#qxv.品名");
    const TReportCell* c = b.Line(1)->Cell(2);
    EXPECT_EQ(c->LogFont().lfFaceName, "黑体");
    EXPECT_EQ(c->LogFont().lfWeight, 700);
    EXPECT_EQ(c->BottomLineStyle(), 2);
    EXPECT_FALSE(c->RightLine());
    EXPECT_EQ(c->MoneyFlag, "￥");
    EXPECT_EQ(c->CellExpression, "*32/56");
    EXPECT_EQ(c->DisplayFormat, 2);
    EXPECT_TRUE(c->AccountFormat);
    EXPECT_EQ(b.Line(2)->LineHeight(), 40);
    EXPECT_EQ(b.FenField, "单号");
    EXPECT_EQ(b.PaperName, "自定义纸张");
    EXPECT_EQ(b.PaperSource, 7);
    EXPECT_EQ(b.PrintOffsetTop, -3);
    EXPECT_EQ(b.Expressions, a->Expressions);
    EXPECT_TRUE(ReportWrapSwitch());
    // The rectangles can only agree if both models were measured with the same wrap setting, which
    // is why Rich sets the switch before its own layout.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(b.Line(i)->Cell(k)->CellRect, a->Line(i)->Cell(k)->CellRect) << i << "," << k;
            EXPECT_EQ(b.Line(i)->Cell(k)->TextRect, a->Line(i)->Cell(k)->TextRect) << i << "," << k;
        }
    // The switch outlives the models, so it is put back here; a later test would otherwise measure
    // its text with wrapping on.
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, VersionsAndTheirLayouts) {
    Messages msg;
    const Bytes good = Save(*Rich());
    // Replaces the first four bytes, the version, in little-endian order: 0x0001AB65 becomes 65 AB
    // 01 00. The rest stays in the current layout, so a case tests how the reader treats the
    // number, not a genuine older file.
    auto withVersion = [&](std::uint32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
        return b;
    };
    {
        // 0xAA70 is the current layout without the last three integers.
        TReportModel m;
        m.PaperSource = 42;
        TMemoryStream s(withVersion(0xAA70));
        ASSERT_TRUE(m.LoadFromStream(s));
        // The bytes do hold the 7 from Rich, but under this version they are not read as a paper
        // source, so the value set beforehand stays.
        EXPECT_EQ(m.PaperSource, 42);
        EXPECT_EQ(m.FenField, "单号");
    }
    {
        TReportModel m;
        TMemoryStream s(withVersion(0x0001AB65));   // only the low 16 bits count
        EXPECT_TRUE(m.LoadFromStream(s));
        EXPECT_EQ(m.PaperSource, 7);
    }
    {
        TReportModel m;
        // Gives the model something to lose: the refused load has to leave these two cells in
        // place.
        m.AddLine()->CreateCells(0, 2, 100);
        TMemoryStream s(withVersion(0xAB66));
        EXPECT_FALSE(m.LoadFromStream(s));
        // back() on an empty vector is undefined, hence the fatal check first.
        ASSERT_FALSE(msg.texts.empty());
        EXPECT_EQ(msg.texts.back(), "错误的文件格式,你所用的文件格式是:AB66,程序要求的文件格式是:AB65");
        EXPECT_EQ(m.Line(0)->CellCount(), 2);   // unchanged
    }
}

TEST(TemplateStream, NegativeTextLengthReadsEmptyAndConsumesNothing) {
    StreamBuilder b;
    // Only the length is consumed. The 7 straight after it must come back as the next integer,
    // which shows that the negative length neither moved the position back nor skipped ahead.
    b.i4(-5).i4(7);
    TMemoryStream s = b.stream();
    EXPECT_EQ(ReadStreamString(s), "");
    EXPECT_EQ(ReadStreamInt(s), 7);
}

TEST(TemplateStream, SaveToFileAndLoadFromFile) {
    Messages msg;
    auto m = Rich();
    // An empty path means the template has no file yet, so saving fails with a message and no
    // exception.
    EXPECT_FALSE(m->SaveToFile({}));
    EXPECT_EQ(msg.texts.back(), "设计文件还没有保存，请先保存！");
    // The process id keeps test runs that share a temporary directory from overwriting each
    // other's files.
    const auto path = std::filesystem::temp_directory_path() / ("tpl_" + std::to_string(::getpid()) + ".KTX");
    ASSERT_TRUE(m->SaveToFile(path));
    TReportModel b;
    EXPECT_TRUE(b.LoadFromFile(path));
    EXPECT_EQ(b.Line(0)->Cell(0)->SlaveCells.size(), 2u);
    std::filesystem::remove(path);
}

// What stands under a template's name but is no regular file is refused at
// once: a named pipe (an archive unpacks one as readily as a file) made the
// designer's 打开文件 and the old-template import wait for a writer for ever.
// The helper thread stands in for a writer, so that the fault shows as a
// wrong answer rather than a hang.
TEST(TemplateStream, APipeOrADeviceUnderATemplateNameIsRefused) {
    Messages msg;
    const auto dir = std::filesystem::temp_directory_path() / ("tplpipe_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; mkfifo fails if the name
    // already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "管道.KTX").c_str(), 0600), 0);
    // A link to a device that never reaches an end of file: a reader that simply read until the
    // end would not stop. It also checks that the link's target is judged and not the link itself.
    std::filesystem::create_symlink("/dev/zero", dir / "设备.KTX");
    for (const char* name : {"管道.KTX", "设备.KTX"}) {
        SCOPED_TRACE(name);
        auto m = Rich();
        const Bytes before = Save(*m);
        std::atomic<bool> done{false}, writerNeeded{false};
        std::thread writer([&] {
            while (!done) {
                // Opening a pipe for writing without blocking fails as long as nobody has it open
                // for reading. Success therefore proves that the load opened the pipe, and closing
                // the descriptor then gives that reader its end of file, so it can return. In the
                // round for the device nobody opens the pipe, and the thread just polls until done
                // is set.
                const int fd = ::open((dir / "管道.KTX").c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    writerNeeded = true;
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // Stays empty if the load returns without throwing, and the search for the message then
        // fails, so a quiet false does not pass.
        std::string error;
        try {
            m->LoadFromFile(dir / name);
        } catch (const EFileError& e) {
            error = e.what();
        }
        // Has to precede the join, as the thread leaves its loop only on this flag or after it has
        // opened the pipe. The flags are atomic because both threads use them.
        done = true;
        writer.join();
        EXPECT_FALSE(writerNeeded) << "the read waited for a writer";
        EXPECT_NE(error.find("不是模板文件"), std::string::npos) << error;
        EXPECT_EQ(Save(*m), before);
    }
    std::filesystem::remove_all(dir);
}

// ---- legacy layout ---------------------------------------------------------------

namespace {

// A legacy stream of version v with one line of two cells; the second cell
// is merged under nothing, the first has text and a picture.
Bytes Legacy(int v, const std::string& paperName = "A4 纸", int orientation = 0) {
    // The version conditions below accumulate: a field that came in with one version stays in the
    // later ones. The layout has no tags, so one field too many or too few shifts everything after
    // it, and the checks on the trailer would notice.
    StreamBuilder e;
    // The version takes two bytes here against four in the current layout. The header is therefore
    // 46 bytes, the line record starts at 63 and the first cell at 95, offsets which the geometry
    // test for old templates uses.
    e.u2(v).i4(123).i4(768).i4(1058).i4(76).i4(76).i4(76).i4(76).i4(20).i4(20).i4(20).i4(20);
    e.u1(0).i4(25).i4(2).i4(1).i4(2);
    e.i4(0).i4(16).i4(0).i4(76).rect(76, 76, 676, 92);
    for (int k = 0; k < 2; ++k) {
        // The cells sit side by side: the first at 76 with a width of 300, the second at 376 with
        // a width of 8.
        e.i4(3).i4(k).i4(76 + 300 * k).i4(k == 0 ? 300 : 8);   // a margin of 3 and a width of 8 stay as read
        e.rect(0, 0, 0, 0).rect(0, 0, 0, 0).i4(0).i4(16).i4(0);
        e.u1(1).i4(2).i4(0);   // left
        e.u1(0).i4(1).i4(0);   // top
        e.u1(1).i4(1).i4(0);   // right
        e.u1(1).i4(1).i4(0);   // bottom
        if (v != 0xAA55) {
            e.i4(3);
            // The filler grows from four to eight bytes with 0xAA60, so 0xAA58 and 0xAA60 differ
            // here although they yield the same values for the fields tested.
            e.zeros(v < 0xAA60 ? 4 : 8);
            e.u1(1);
        }
        if (v >= 0xAA57) e.fixed(k == 0 ? "pic.bmp" : "");
        if (v >= 0xAA58) e.fixed("$");
        e.i4(0).i4(0).i4(0xFFFFFF).i4(1).i4(1);
        e.str(k == 0 ? "旧模板" : "");
        e.font();
        e.i4(-1).i4(-1).i4(0);
        if (v >= 0xAA61) e.i4(1).u1(1);
        if (v >= 0xAA62) e.str("+1");
    }
    // A block of 10100 bytes lies between the cells and the trailer. The reader has to pass over
    // exactly that many, or the printer name and scale behind it come out wrong.
    e.u1(1).zeros(10100).i4(2).u1(1);
    if (v != 0xAA55) e.u1(0);
    if (v >= 0xAA57) e.i4(1);
    if (v >= 0xAA62) e.fixed("单号");
    if (v >= 0xAA57) e.i4(2).i4(1).i4(3).i4(0).u1(0).u1(0).i4(6).i4(77);
    if (v >= 0xAA62) e.fixed(paperName);
    if (v >= 0xAA57) e.i4(orientation).i4(90).u1(1).u1(0).fixed("旧打印机").u1(1);
    // Only this version stores the paper size and the expressions; for 0xAA62 the size has to come
    // from the paper name and the orientation.
    if (v == 0xAA63) e.i4(2410).i4(2794).i4(1).str("F").str("A+B").i4(6);
    return e.b;
}

} // namespace

// Each row of the table lists what a version can deliver; fields that the version does not yet
// store must come out as defaults, such as -1 for the display format and an empty picture name.
// 0xAA55 has no wrap flag and yields true, while the others read the stored 0.
TEST(TemplateStream, LegacyVersionsAreRead) {
    struct Case { int v; bool wrap; int displayFormat; const char* picture; const char* money; int extra; };
    const Case cases[] = {
        {0xAA55, true, -1, "", "", 0},   {0xAA56, false, 3, "", "", 0},        {0xAA57, false, 3, "pic.bmp", "", 0},
        {0xAA58, false, 3, "pic.bmp", "$", 0}, {0xAA60, false, 3, "pic.bmp", "$", 0}, {0xAA61, false, 3, "pic.bmp", "$", 1},
        {0xAA62, false, 3, "pic.bmp", "$", 1}, {0xAA63, false, 3, "pic.bmp", "$", 1},
    };
    for (const auto& c : cases) {
        TReportModel m;
        TMemoryStream s(Legacy(c.v));
        ASSERT_TRUE(m.LoadLegacyStream(s)) << std::hex << c.v;
        EXPECT_EQ(m.Wrap, c.wrap) << std::hex << c.v;
        const TReportCell* cell = m.Line(0)->Cell(0);
        EXPECT_EQ(cell->DisplayFormat, c.displayFormat) << std::hex << c.v;
        EXPECT_EQ(cell->PictureFile, c.picture) << std::hex << c.v;
        EXPECT_EQ(cell->MoneyFlag, c.money) << std::hex << c.v;
        EXPECT_EQ(cell->CharacterExtra, c.extra) << std::hex << c.v;
        EXPECT_EQ(cell->CellText(), "旧模板");
        EXPECT_EQ(cell->TextMargin(), 3);                       // stored as read
        EXPECT_EQ(m.Line(0)->Cell(1)->CellWidth(), 8);
        EXPECT_FALSE(cell->TopLine());
        EXPECT_EQ(cell->LeftLineWidth(), 2);                     // left border comes first
        // The stream holds 123 in the place where the current layout keeps the zoom, yet the model
        // has to report 100.
        EXPECT_EQ(m.Zoom, 100);
        EXPECT_EQ(m.StartPage, 2);
        EXPECT_EQ(m.PrintOptions, 0);
        if (c.v >= 0xAA57) {
            EXPECT_EQ(m.PrinterName, "旧打印机");
            EXPECT_EQ(m.Scale, 90);
            EXPECT_EQ(m.LegacyReserved, 77);
        }
    }
}

TEST(TemplateStream, LegacyPaperRules) {
    {
        TReportModel m;
        TMemoryStream s(Legacy(0xAA63, "B5"));
        ASSERT_TRUE(m.LoadLegacyStream(s));
        // The name B5 is replaced by A4, while the stored width of 2410 is kept: name and size are
        // handled separately.
        EXPECT_EQ(m.PaperName, "A4");
        EXPECT_EQ(m.PageWidthMM, 2410);
        ASSERT_EQ(m.ExpressionCount(), 1);
        EXPECT_EQ(m.Expressions[0].Expression, "A+B");
    }
    {
        TReportModel m;
        TMemoryStream s(Legacy(0xAA62, "A4 纸", 1));
        ASSERT_TRUE(m.LoadLegacyStream(s));
        // With no size in the stream, A4 in orientation 1 gives the sheet turned on its side, 2970
        // wide and 2100 high.
        EXPECT_EQ(m.PageWidthMM, 2970);
        EXPECT_EQ(m.PageHeightMM, 2100);
        EXPECT_EQ(m.FenField, "单号");
    }
    {
        // A template stream of 0xAA62 goes the legacy way only from a file.
        const auto path = std::filesystem::temp_directory_path() / ("old_" + std::to_string(::getpid()) + ".QXV");
        TMemoryStream(Legacy(0xAA62)).SaveToFile(path);
        TReportModel m;
        EXPECT_TRUE(m.LoadFromFile(path));
        EXPECT_EQ(m.Line(0)->Cell(0)->CellText(), "旧模板");
        std::filesystem::remove(path);
    }
    {
        Messages msg;
        Bytes b = Legacy(0xAA63);
        // Changes the low byte of the version only, turning 0xAA63 into 0xAA64, one past the
        // newest legacy version accepted.
        b[0] = 0x64;
        TReportModel m;
        TMemoryStream s(b);
        EXPECT_FALSE(m.LoadLegacyStream(s));
        EXPECT_EQ(msg.texts.back(), "错误的文件格式,你所用的文件格式是:AA64,程序要求的文件格式是:AA63");
    }
}

// ---- page file -----------------------------------------------------------------------

TEST(PageFile, WrittenAndReadBack) {
    auto page = Rich();
    // Set before the page is written; the load further down is then expected to pass 打印机1 to the
    // SelectPrinter hook exactly once.
    page->CanSavePrinterName = true;
    TMemoryStream s;
    // Taken before SaveTempPage, which empties the page. These bytes are the reference for the
    // file written at the end.
    page->SavePageToStream(s);
    ASSERT_GE(s.Size(), 4u);
    EXPECT_EQ(Bytes(s.Data().begin(), s.Data().begin() + 4), (Bytes{0x62, 0xAA, 0x00, 0x00}));
    const auto dir = std::filesystem::temp_directory_path() / ("pages_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(SaveTempPage(*page, 12, dir));
    EXPECT_EQ(page->LineCount(), 0);   // the page's lines are freed
    EXPECT_TRUE(std::filesystem::exists(dir / "12.tmp"));
    std::vector<std::string> selected;
    TPrinterHooks hooks;
    hooks.SelectPrinter = [&](const std::string& n) { selected.push_back(n); };
    // The hook refers to the local vector selected, so it is taken out again right after the load.
    SetPrinterHooks(hooks);
    TReportModel m;
    ASSERT_TRUE(m.LoadTempFile(dir / "12.tmp"));
    SetPrinterHooks({});
    EXPECT_EQ(selected, (std::vector<std::string>{"打印机1"}));
    const TReportCell* c = m.Line(1)->Cell(2);
    EXPECT_EQ(c->DisplayFormat, -1);   // the filled text carries the format already
    EXPECT_FALSE(c->AccountFormat);
    EXPECT_EQ(c->CellExpression, "");
    EXPECT_EQ(c->MoneyFlag, "￥");
    EXPECT_EQ(m.Line(0)->Cell(0)->SlaveCells.size(), 2u);
    EXPECT_EQ(m.PrintOptions, 5);
    EXPECT_EQ(m.PaperSource, 7);
    // The same page written again is the same file, and overwrites it.
    TMemoryStream again;
    m.SavePageToStream(again);
    // Equal bytes also show that the display format, account format and expression are not in the
    // page file at all. Had the first write stored 2 for the format, the second, made from a model
    // holding -1, would differ.
    EXPECT_EQ(again.Data(), s.Data());
    // Comes after the second stream was written, since this call frees the lines of m in turn. The
    // existing file must be replaced as a whole.
    ASSERT_TRUE(SaveTempPage(m, 12, dir));
    EXPECT_EQ(ReadFile(dir / "12.tmp"), s.Data());
    std::filesystem::remove_all(dir);
    SetReportWrapSwitch(false);
}

TEST(PageFile, VersionsAndMissingFiles) {
    Messages msg;
    auto page = Rich();
    TMemoryStream s;
    page->SavePageToStream(s);
    const auto path = std::filesystem::temp_directory_path() / ("page_" + std::to_string(::getpid()) + ".tmp");
    TReportModel m;
    // The path does not exist yet. A missing page counts as an ordinary answer, so the result is
    // false and no message appears.
    EXPECT_FALSE(m.LoadTempFile(path));
    EXPECT_TRUE(msg.texts.empty());
    // The refused version stands last so that the check after the loop finds its message at the
    // back.
    for (int v : {0xAA55, 0xAA63, 0xAA64}) {
        Bytes b = s.Data();
        b[0] = static_cast<std::uint8_t>(v);
        b[1] = static_cast<std::uint8_t>(v >> 8);
        TMemoryStream(b).SaveToFile(path);
        EXPECT_EQ(m.LoadTempFile(path), v != 0xAA64) << std::hex << v;
    }
    EXPECT_EQ(msg.texts.back(), "错误的文件格式,你所用的文件格式是:AA64,程序要求的文件格式是:AA63");
    std::filesystem::remove(path);
}

// ---- damaged input -----------------------------------------------------------------

TEST(TemplateStream, HostileStreamsAreRefused) {
    // Offsets into the one-cell template written above.
    const Bytes good = Save(*OneCell());
    // Goes through an unsigned type so that shifting a negative value is well defined: -1 is
    // written as four bytes of FF.
    auto patch = [&](std::size_t at, std::int32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
        return b;
    };
    // The line count follows the 48-byte header, one flag byte and two integers: 48 + 1 + 8 = 57.
    // The line record starts at 65 and takes 32 bytes, so the cell starts at 97.
    const std::size_t lineCount = 57, cellCount = 61, cellStart = 65 + 32;
    // Walks through the cell record: four integers, two rectangles, three integers, four borders,
    // the fields up to the text, the text of 8 bytes and the font of 60. The sum is 294, and the
    // slave count follows the owner pair at 302.
    const std::size_t ownerPair = cellStart + 4 * 4 + 32 + 12 + 4 * 9 + 4 + 1 + 4 + 4 + 5 * 4 + 8 + 60;
    struct Case { const char* name; Bytes data; };
    const Case cases[] = {
        {"huge line count", patch(lineCount, 0x7FFFFFFF)},
        {"negative line count", patch(lineCount, -1)},
        {"huge cell count", patch(cellCount, 100000000)},
        {"zero cell count", patch(cellCount, 0)},
        {"huge text length", patch(cellStart + 4 * 4 + 32 + 12 + 4 * 9 + 4 + 1, 0x40000000)},
        {"owner pair past the grid", [&] { Bytes b = patch(ownerPair, 5); for (int k = 0; k < 4; ++k) b[ownerPair + 4 + static_cast<std::size_t>(k)] = 0; return b; }()},
        {"cell owns itself", [&] { Bytes b = patch(ownerPair, 0); Bytes c = b; for (int k = 0; k < 4; ++k) c[ownerPair + 4 + static_cast<std::size_t>(k)] = 0; return c; }()},
        {"huge slave count", patch(ownerPair + 8, 0x10000000)},
        {"slave pair names itself", [&] {
             // Writes a slave count of 1 and the pair 0, 0 over the twelve bytes that start at the
             // slave count, so the only cell of the grid is listed as its own slave.
             Bytes b = good;
             StreamBuilder pairs;
             pairs.i4(1).i4(0).i4(0);
             std::copy(pairs.b.begin(), pairs.b.end(), b.begin() + static_cast<std::ptrdiff_t>(ownerPair + 8));
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(ownerPair + 20), 0);   // keep the rest aligned: pad one byte
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(ownerPair + 20));
             return b;
         }()},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 30)},
        {"truncated in the cell", Bytes(good.begin(), good.begin() + 200)},
        {"truncated in the trailer", Bytes(good.begin(), good.end() - 30)},
    };
    for (const auto& c : cases) {
        auto m = Rich();
        const Bytes before = Save(*m);
        TMemoryStream s(c.data);
        // The type matters: a count such as 0x7FFFFFFF has to be rejected as a stream error and
        // must not end in a failed allocation.
        EXPECT_THROW(m->LoadFromStream(s), EReportStreamError) << c.name;
        EXPECT_EQ(Save(*m), before) << c.name << ": the model must stay as it was";
    }
}

// A merged block of `slaves` cells under (or beside) the first cell, with a
// text taller than the block's lines; writing does not judge its size.
std::unique_ptr<TReportModel> MergedBlock(int slaves, bool oneLine) {
    auto m = std::make_unique<TReportModel>();
    // The width passed grows with the number of cells, 12 for each, so the cells keep some width
    // however large the block is.
    if (oneLine) m->AddLine()->CreateCells(m->LeftMarginPx, slaves + 1, 12 * (slaves + 1));
    else
        for (int i = 0; i <= slaves; ++i) m->AddLine()->CreateCells(m->LeftMarginPx, 1, 600);
    TReportCell* owner = m->Line(0)->Cell(0);
    for (int i = 1; i <= slaves; ++i) {
        TReportCell* s = oneLine ? m->Line(0)->Cell(i) : m->Line(i)->Cell(0);
        // A merge is recorded on both sides, as OwnerCell in the slave and as an entry in the
        // owner's SlaveCells. They are linked by hand here and have to agree, as both are written
        // to the stream.
        s->OwnerCell = owner;
        owner->SlaveCells.push_back(s);
    }
    owner->SetCellText("合并");
    return m;
}

TEST(TemplateStream, MergedBlockBeyondAnyPageIsRefused) {
    // Laying a block out costs the square of its cells (the cube where its
    // cells share a line): a style of a few hundred kilobytes, and its
    // compressed blob of some twenty, held the reader for minutes.
    Messages msg;
    // The limit counts slaves without the owner: a block with exactly this many loads, and one
    // more is refused.
    const int most = TReportModel::kMostMergedCells;
    const auto dir = std::filesystem::temp_directory_path() / ("blocks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine ? "cells of one line" : "cells of one column");
        {
            auto big = MergedBlock(most + 1, oneLine);
            auto m = Rich();
            const Bytes before = Save(*m);
            TMemoryStream s(Save(*big));
            EXPECT_THROW(m->LoadFromStream(s), EReportStreamError);
            EXPECT_EQ(Save(*m), before) << "the model must stay as it was";
            TMemoryStream page;
            big->SavePageToStream(page);
            page.SaveToFile(dir / "1.tmp");
            // The same oversized block is refused in two ways: LoadFromStream throws, while
            // LoadTempFile returns false and shows exactly one message that names the count of
            // 1001.
            const std::size_t shown = msg.texts.size();
            EXPECT_FALSE(m->LoadTempFile(dir / "1.tmp"));
            ASSERT_EQ(msg.texts.size(), shown + 1);
            EXPECT_NE(msg.texts.back().find("合并单元格数 1001 不合理"), std::string::npos) << msg.texts.back();
            EXPECT_EQ(Save(*m), before);
        }
        // The largest block allowed is read and laid out as the designer
        // laid it out.
        auto largest = MergedBlock(most, oneLine);
        // Laid out before writing, so that the stored geometry can match what the loaded model
        // writes again.
        largest->UpdateLayout();
        const Bytes written = Save(*largest);
        TReportModel m;
        TMemoryStream s(written);
        ASSERT_TRUE(m.LoadFromStream(s));
        EXPECT_EQ(m.Line(0)->Cell(0)->SlaveCells.size(), static_cast<std::size_t>(most));
        EXPECT_EQ(Save(m), written);
    }
    std::filesystem::remove_all(dir);
}

TEST(TemplateStream, GeometryBeyondAnyTemplateIsRefused) {
    // Offsets into the one-cell template: header, line record, cell record
    // and, from the end, the paper size.
    Messages msg;
    const Bytes good = Save(*OneCell());
    auto patch = [&](std::size_t at, std::int32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
        return b;
    };
    // Font is 97 + 137 = 234. The paper size is found from the end: two sizes and a count take 12
    // bytes, three more integers 12 and the closing part 17, together 41. Font + 72 skips the
    // font's 60 bytes, the owner pair and the slave count to reach the character spacing.
    const std::size_t line = 65, cell = 97, font = 234, paper = good.size() - 41;
    const std::int32_t big = 2000000000, low = -2000000000;
    struct Case { const char* name; std::size_t at; std::int32_t value; };
    // Both signs appear, as an upper bound alone would let negative sizes through. The int minimum
    // is a case of its own because negating it to get a positive height overflows. In the border
    // rows, cell + 61 is 60 bytes of geometry plus the flag, and cell + 88 is three borders of
    // nine bytes further on.
    const Case cases[] = {
        {"zoom", 4, big},
        {"negative zoom", 4, -5},
        {"page width", 8, big},
        {"negative page height", 12, -1},
        {"left margin", 16, big},
        {"top margin", 20, -1325400048},
        {"right margin", 24, low},
        {"bottom margin", 28, big},
        {"top margin in mm", 36, big},
        {"line calculated height", line + 4, big},
        {"line height", line + 8, -1325399808},
        {"line top", line + 12, big},
        {"line rectangle", line + 28, big},
        {"cell left", cell + 8, big},
        {"cell width", cell + 12, low},
        {"cell rectangle", cell + 16, low},
        {"text rectangle", cell + 44, big},
        {"owner line height", cell + 48, big},
        {"required height", cell + 52, big},
        {"merged text height", cell + 56, low},
        {"top border width", cell + 61, big},
        {"bottom border width", cell + 88, -7},
        {"font height", font, low},
        {"font height of int minimum", font, std::numeric_limits<std::int32_t>::min()},
        {"font width", font + 4, big},
        {"character spacing", font + 72, big},
        {"paper width", paper, big},
        {"paper height", paper + 4, -3},
    };
    for (const auto& c : cases) {
        auto m = Rich();
        const Bytes before = Save(*m);
        TMemoryStream s(patch(c.at, c.value));
        EXPECT_THROW(m->LoadFromStream(s), EReportStreamError) << c.name;
        EXPECT_EQ(Save(*m), before) << c.name << ": the model must stay as it was";
    }
    // The offsets hit what they name: moderate values there still load.
    for (const auto& c : cases) {
        // No single value suits each field, so zoom gets 150, the cell width 300, the font height
        // -20, the border widths 2 and the rest 40. Without this loop, a wrong offset that
        // happened to damage some other field would still pass the first one.
        const std::int32_t fine = c.at == 4 ? 150 : c.at == cell + 12 ? 300 : c.at == font ? -20 : c.at == cell + 61 || c.at == cell + 88 ? 2 : 40;
        TReportModel m;
        TMemoryStream s(patch(c.at, fine));
        EXPECT_TRUE(m.LoadFromStream(s)) << c.name;
    }
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, GeometryBeyondAnyTemplateIsRefusedInOldTemplatesAndPageFiles) {
    Messages msg;
    auto patched = [](Bytes b, std::size_t at, std::int32_t v) {
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
        return b;
    };
    // Offsets of the page width, the line height, the first cell's text
    // margin (kept as read in old templates) and its width.
    const Bytes legacy = Legacy(0xAA63);
    // 6 is the two-byte version plus one integer, 71 the third integer of the line record at 63,
    // and 95 and 107 the first and fourth integers of the cell record.
    for (std::size_t at : {std::size_t{6}, std::size_t{71}, std::size_t{95}, std::size_t{107}}) {
        for (std::int32_t v : {2000000000, -2000000000}) {
            auto m = Rich();
            const Bytes before = Save(*m);
            TMemoryStream s(patched(legacy, at, v));
            const std::size_t shown = msg.texts.size();
            // The legacy reader reports bad geometry with false and a message, where the current
            // one throws.
            EXPECT_FALSE(m->LoadLegacyStream(s)) << at << " " << v;
            EXPECT_GT(msg.texts.size(), shown);
            EXPECT_EQ(Save(*m), before) << at;
        }
        TReportModel m;
        // The margin gets a small value of its own; the other three fields take 300.
        TMemoryStream s(patched(legacy, at, at == 95 ? 7 : 300));
        EXPECT_TRUE(m.LoadLegacyStream(s)) << at;
    }
    TMemoryStream page;
    OneCell()->SavePageToStream(page);
    const auto path = std::filesystem::temp_directory_path() / ("pageg_" + std::to_string(::getpid()) + ".tmp");
    // These lie four bytes before the matching places in the template stream, which are 8, 73 and
    // 109: the page width directly follows the version here.
    for (std::size_t at : {std::size_t{4}, std::size_t{69}, std::size_t{105}}) {
        for (std::int32_t v : {2000000000, -2000000000}) {
            TMemoryStream(patched(page.Data(), at, v)).SaveToFile(path);
            auto m = Rich();
            const Bytes before = Save(*m);
            const std::size_t shown = msg.texts.size();
            EXPECT_FALSE(m->LoadTempFile(path)) << at << " " << v;
            EXPECT_GT(msg.texts.size(), shown);
            EXPECT_EQ(Save(*m), before) << at;
        }
        TMemoryStream(patched(page.Data(), at, 300)).SaveToFile(path);
        TReportModel m;
        EXPECT_TRUE(m.LoadTempFile(path)) << at;
    }
    std::filesystem::remove(path);
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, GridTooLargeToLayOutIsRefused) {
    // Every value within bounds, but the lines stacked, or the cells put side
    // by side, reach past what the layout can add up.
    auto tall = std::make_unique<TReportModel>();
    // 2200 lines of 1000000 add up to 2200000000, more than the 2147483647 a 32-bit int can hold,
    // although each height is acceptable alone. The wide grid does the same with 2200 cells in one
    // line.
    for (int i = 0; i < 2200; ++i) tall->AddLine()->CreateCells(tall->LeftMarginPx, 1, 600);
    for (auto& l : tall->Lines) l->SetLineHeight(1000000);
    auto wide = std::make_unique<TReportModel>();
    wide->AddLine()->CreateCells(wide->LeftMarginPx, 2200, 22000);
    for (auto& c : wide->Line(0)->CellList) c->SetCellWidth(1000000);
    // A wrapped text of many lines in a large font: measured one line high
    // while built, it is wrapped once loaded.
    auto words = std::make_unique<TReportModel>();
    words->AddLine()->CreateCells(words->LeftMarginPx, 1, 600);
    TReportCell* c = words->Line(0)->Cell(0);
    TLogFont f = c->LogFont();
    f.lfHeight = -16000;
    c->SetLogFont(f);
    // 200000 line breaks at a font height of 16000 come to about 3200000000, again past the range
    // of a 32-bit int. Here no stored number is suspicious; the excess appears only when the text
    // is measured.
    c->SetCellText(std::string(200000, '\n'));
    c->CellWrap = true;
    words->Wrap = true;
    for (TReportModel* m : {tall.get(), wide.get(), words.get()}) {
        const Bytes data = Save(*m);
        auto target = Rich();
        const Bytes before = Save(*target);
        TMemoryStream s(data);
        EXPECT_THROW(target->LoadFromStream(s), EReportStreamError);
        EXPECT_EQ(Save(*target), before);
    }
    // A generous but real layout loads: a long continuous form with large
    // type and wide margins.
    auto big = std::make_unique<TReportModel>();
    // The counterpart to the refusals: it keeps the bounds from being tightened until large but
    // usable forms no longer load.
    big->LeftMarginPx = big->TopMarginPx = 5000;
    big->SetPageSize(20000, 400000);
    for (int i = 0; i < 500; ++i) big->AddLine()->CreateCells(big->LeftMarginPx, 20, 10000);
    big->Line(3)->SetLineHeight(100000);
    TLogFont large = big->Line(2)->Cell(1)->LogFont();
    large.lfHeight = -960;
    big->Line(2)->Cell(1)->SetLogFont(large);
    big->Line(2)->Cell(1)->SetCellText(std::string(2000, 'x'));
    big->UpdateLayout();
    const Bytes data = Save(*big);
    TReportModel m;
    TMemoryStream s(data);
    ASSERT_TRUE(m.LoadFromStream(s));
    EXPECT_EQ(m.LineCount(), 500);
    EXPECT_EQ(m.Line(3)->LineHeight(), 100000);
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, RandomCorruptionNeverCrashes) {
    Messages msg;
    const Bytes good = Save(*Rich());
    // A fixed seed, used with plain remainders and no library distributions, gives the same
    // sequence on each run and platform, so a failing round can be reproduced.
    std::mt19937 rng(3);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes b = good;
        const int flips = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = rng() % b.size();
            // About a third of the bytes become FF, which favours negative and very large
            // integers; purely random bytes would hit those less often.
            b[at] = rng() % 3 == 0 ? static_cast<std::uint8_t>(0xFF) : static_cast<std::uint8_t>(rng());
        }
        // The new size may be anything from 0 up to one byte short of the full length, so an empty
        // stream is possible too.
        if (rng() % 5 == 0) b.resize(rng() % b.size());
        TReportModel m;
        TMemoryStream s(b);
        try {
            if (m.LoadFromStream(s)) ++loaded;
            else ++refused;
        } catch (const EReportStreamError&) {
            ++refused;
        }
        // Whatever was loaded keeps the merge invariants.
        EXPECT_EQ(m.CheckMerges(), "");
    }
    // These two guard the test itself: if all rounds went one way, either the loading path or the
    // refusing path would have gone untested.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
    SetReportWrapSwitch(false);
}

TEST(PageFile, RandomCorruptionIsRefusedWithAMessage) {
    Messages msg;
    auto page = Rich();
    TMemoryStream s;
    page->SavePageToStream(s);
    const auto path = std::filesystem::temp_directory_path() / ("pagec_" + std::to_string(::getpid()) + ".tmp");
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        Bytes b = s.Data();
        for (int f = 0; f < 3; ++f) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        if (round % 4 == 0) b.resize(rng() % b.size());
        TMemoryStream(b).SaveToFile(path);
        TReportModel m;
        const std::size_t before = msg.texts.size();
        // Damage that hits harmless bytes may still load, so success is allowed. What is not
        // allowed is a refusal without a message, or an exception, as nothing here catches one.
        if (!m.LoadTempFile(path)) {
            EXPECT_GT(msg.texts.size(), before);
        }
        EXPECT_EQ(m.CheckMerges(), "");
    }
    std::filesystem::remove(path);
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, HostileFilesBesideTheTestsAreRefused) {
    Messages msg;
    const auto dir = DataDir();
    {
        TReportModel ok;
        // Shows first that both loaders work on sound files from the same directory; otherwise the
        // refusals below could have a much simpler cause.
        ASSERT_TRUE(ok.LoadFromFile(dir / "valid.ktx"));
        ASSERT_TRUE(ok.LoadTempFile(dir / "valid.tmp"));
    }
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "hostile")) {
        const auto path = e.path();
        const std::string ext = path.extension().string();
        auto m = Rich();
        const Bytes before = Save(*m);
        bool loaded = true;
        // Page files must be refused with false and a message. Other files may be refused by an
        // EReportStreamError or by false, and both count the same.
        if (ext == ".tmp") {
            const std::size_t shown = msg.texts.size();
            loaded = m->LoadTempFile(path);
            EXPECT_GT(msg.texts.size(), shown) << path;
        } else {
            try {
                loaded = m->LoadFromFile(path);
            } catch (const EReportStreamError&) {
                loaded = false;
            }
        }
        EXPECT_FALSE(loaded) << path;
        EXPECT_EQ(Save(*m), before) << path;
        ++seen;
    }
    // Without a lower bound, an empty directory would let the test pass with nothing checked.
    EXPECT_GE(seen, 13);
    SetReportWrapSwitch(false);
}

TEST(TemplateStream, RandomCorruptionOfLegacyStreams) {
    Messages msg;
    const Bytes good = Legacy(0xAA63);
    std::mt19937 rng(23);
    for (int round = 0; round < 1000; ++round) {
        Bytes b = good;
        for (int f = 0; f < 4; ++f) {
            // Most flips land in the header and cells, not the 10100-byte skip.
            const std::size_t at = rng() % 2 ? rng() % 700 : rng() % b.size();
            // Only the first 700 positions or the whole stream are drawn from, with equal odds,
            // and a byte may be hit twice or keep its value, so a round changes four bytes at
            // most.
            b[at] = static_cast<std::uint8_t>(rng());
        }
        if (round % 5 == 0) b.resize(rng() % b.size());
        TReportModel m;
        TMemoryStream s(b);
        // The result is ignored, as either outcome is acceptable for random damage. The test
        // demands only that no exception escapes and that the merges of the model remain
        // consistent.
        m.LoadLegacyStream(s);
        EXPECT_EQ(m.CheckMerges(), "");
    }
}
