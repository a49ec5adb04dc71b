// The printer list, the paper tables and the printer object, over a fake
// printing system.
#include "PrinterFake.h"
#include "print/core/ReportModel.h"
#include "print/printer/ResourceManager.h"
#include "UiTesting.h"
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Print;
using PrintTest::InstallFakePrinters;

namespace {
// Feeds printers with made-up capabilities and states to the printing code, then reads the
// resulting paper lists, bin lists and page settings. A test fills a FakePrinterSource, hands it
// over with SetPrinterSource and looks at it through crPrinters() and crPrinter(). Codes and Tail
// reduce a printer's paper list to its codes, so that content and order are compared in one step.
// The tests of the plain tables, of TcrPageSetting and of the resource manager install no
// printers.
std::vector<int> Codes(const TcrPrinterInfo& info)
{
    std::vector<int> v;
    for (int i = 0; i < info.PaperCount(); ++i) v.push_back(info.PaperCode(i));
    return v;
}
// Needs n no larger than v.size(), otherwise the range would begin before the vector. The callers
// pass 8, the length of kOwnAndCustom.
std::vector<int> Tail(const std::vector<int>& v, std::size_t n) { return {v.end() - static_cast<std::ptrdiff_t>(n), v.end()}; }
// The seven program papers, then the custom paper. The vectors are compared in order, so 256 has
// to come last.
const std::vector<int> kOwnAndCustom = {800, 801, 802, 803, 804, 805, 806, 256};

// The source is shared by the whole process, so TearDown takes it away again and the next test
// does not see these printers.
class PrinterLayer : public ::testing::Test {
protected:
    void SetUp() override { karst::uitest::TestApplication(); }
    void TearDown() override { SetPrinterSource(nullptr); }
};
} // namespace

TEST(PaperTable, BuiltInTableAndNames)
{
    const auto& t = BuiltInPapers();
    // 47 codes from 1 to 47, 19 from 50 to 68 and the custom paper make 67.
    ASSERT_EQ(t.size(), 67u);
    // Sizes are in tenths of a millimetre. Letter is 8.5 x 25.4 = 215.9 mm wide, so 2159; Letter
    // Extra is 9.275 x 25.4 = 235.585 mm and is cut to 2355, not rounded up. The custom paper has
    // no size of its own.
    struct Row {
        int code;
        const char* name;
        int w, h;
    } rows[] = {
        {1, "Letter, 8 1/2 x 11\"", 2159, 2794}, {8, "A3 297 x 420 mm", 2970, 4200}, {9, "A4 210 x 297 mm", 2100, 2970},
        {11, "A5 148 x 210 mm", 1480, 2100}, {13, "B5 (JIS) 182 x 257 mm", 1820, 2570},
        {47, "Envelope Invite 220 x 220 mm", 2200, 2200}, {50, "Letter Extra 9/275 x 12\"", 2355, 3048},
        {68, "A3 Extra Transverse 322 x 445 mm", 3220, 4450}, {256, "自定义", 0, 0},
    };
    for (const auto& r : rows) {
        auto it = std::find_if(t.begin(), t.end(), [&](const TPaperEntry& e) { return e.Code == r.code; });
        // Stops the test here, because the next lines would read through the end iterator.
        ASSERT_NE(it, t.end()) << r.code;
        EXPECT_EQ(it->Name, r.name);
        EXPECT_EQ(it->Width, r.w) << r.code;
        EXPECT_EQ(it->Height, r.h) << r.code;
    }
    // Codes 1..47 and 50..68, then 256.
    std::vector<int> expect;
    for (int c = 1; c <= 47; ++c) expect.push_back(c);
    for (int c = 50; c <= 68; ++c) expect.push_back(c);
    expect.push_back(256);
    std::vector<int> got;
    for (const auto& e : t) got.push_back(e.Code);
    // Comparing whole vectors also catches a doubled or misplaced code, which the count of 67
    // could miss.
    EXPECT_EQ(got, expect);

    EXPECT_EQ(StandardPaperName(9), "A4 210 x 297 mm");
    // Every name reads as the size list shows it: no escape left standing
    // in it (code 22 showed "Envelope #12 4 \\276 x 11").
    EXPECT_EQ(StandardPaperName(22), "Envelope #12 4 3/4 x 11");
    for (const auto& e : t) EXPECT_EQ(e.Name.find('\\'), std::string::npos) << e.Code << " " << e.Name;
    // The table calls this entry 自定义, but the lookup by code gives the longer name, the one that
    // also ends a printer's paper list.
    EXPECT_EQ(StandardPaperName(256), "自定义纸张");
    EXPECT_EQ(StandardPaperName(1000), "Unknown");
    // Both start without a value, so the call has to write them for an unknown code too.
    int w, h;
    StandardPaperSize(1000, w, h);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(PaperSizeName(2000, 3000), "200 x 300 mm");
    EXPECT_EQ(ProgramPapers()[6].Name, "933/2400");
}

TEST(PaperTable, TenthMillimetresAndPixels)
{
    // At 96 pixels to the inch, 20 mm is 75.6 pixels, rounded to 76. Going back gives 20.1 mm, so
    // a round trip can shift a value by a tenth.
    EXPECT_EQ(TenthMMToPixels(200), 76);
    EXPECT_EQ(PixelsToTenthMM(76), 201);
    EXPECT_EQ(TenthMMToPixels(2100), 794);
}

TEST_F(PrinterLayer, OnlyTheTwoBuiltInEntriesWithoutPrinters)
{
    // Leaves both the names and the default printer empty.
    InstallFakePrinters(false);
    TcrPrinterList& list = crPrinters();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Printers[0], "默认打印机");
    EXPECT_EQ(list.Printers[1], "虚拟打印机");
    EXPECT_EQ(list.DefaultIndex, 1);
    TcrPrinterInfo* v = list.GetPrinterInfo(1);
    ASSERT_EQ(v->PaperCount(), 67 + 7);
    EXPECT_EQ(Tail(Codes(*v), 8), kOwnAndCustom);
    // The 66 standard papers take indexes 0 to 65. The table's custom entry is not among them: it
    // moves behind the seven program papers, to index 73.
    EXPECT_EQ(v->FirstOwnPaper, 66);
    // Index 0 stands for the default entry: the virtual printer here.
    EXPECT_EQ(list.GetPrinterInfo(0), v);
    // No printing system: always ready.
    EXPECT_TRUE(crPrinter().Ready());
}

TEST_F(PrinterLayer, DriverPapersAreNormalised)
{
    auto fake = InstallFakePrinters();
    fake->Names.push_back("laser");
    fake->Names.push_back("labels");
    fake->Default = "laser";
    // Codes without names: standard names or the size.
    fake->Caps["laser"] = {{}, {9, 1000, 70}, {2100, 2000, 0}, {2970, 3000, 0}, {}, {}};
    // Named papers: "User defined" becomes the custom paper; 0 x 0 goes.
    fake->Caps["labels"] = {{"Label", "User defined", "Empty"}, {120, 121, 122}, {500, 0, 0}, {300, 0, 0},
                            {"Tray 1", "Tray 2", "orphan"}, {1, 2}};
    // The fake was first set while it held only the PDF printer; it is set again now that it is
    // filled. The capability lists run paper names, codes, widths, heights, bin names, bin codes,
    // matched by position.
    SetPrinterSource(fake);
    TcrPrinterList& list = crPrinters();
    ASSERT_EQ(list.Count(), 5);
    // Indexes 0 and 1 are the built-in entries and 2 is the PDF printer, which leaves 3 for laser
    // and 4 for labels.
    EXPECT_EQ(list.DefaultIndex, 3);

    TcrPrinterInfo* laser = list.GetPrinterInfo(3);
    EXPECT_EQ(laser->PaperName(0), "A4 210 x 297 mm");
    // Code 1000 is not in the standard table, so the name is made from the size, 2000 x 3000
    // tenths.
    EXPECT_EQ(laser->PaperName(1), "200 x 300 mm");
    // Code 70 has no size in the table: dropped.
    EXPECT_EQ(Codes(*laser), (std::vector<int>{9, 1000, 800, 801, 802, 803, 804, 805, 806, 256}));
    EXPECT_EQ(laser->PaperName(laser->PaperCount() - 1), "自定义纸张");
    // No bins: the single default bin.
    ASSERT_EQ(laser->BinCount(), 1);
    EXPECT_EQ(laser->BinName(0), "缺省");
    EXPECT_EQ(laser->BinCode(0), 65535);
    // An index past the end answers 0 instead of failing.
    EXPECT_EQ(laser->BinCode(5), 0);
    EXPECT_EQ(list.GetPrinterInfo(0), laser);

    TcrPrinterInfo* labels = list.GetPrinterInfo(4);
    EXPECT_EQ(Codes(*labels), (std::vector<int>{120, 800, 801, 802, 803, 804, 805, 806, 256}));
    EXPECT_EQ(labels->IndexOfPaperCode(256), labels->PaperCount() - 1);
    // An unknown paper code falls back to the last entry, the custom paper; an unknown bin code,
    // further down, falls back to index 0, the default bin.
    EXPECT_EQ(labels->IndexOfPaperCode(4711), labels->PaperCount() - 1);
    // Bins: cut to the shorter list, the default in front.
    EXPECT_EQ(labels->BinNames(), (std::vector<std::string>{"缺省", "Tray 1", "Tray 2"}));
    EXPECT_EQ(labels->IndexOfBinCode(2), 2);
    EXPECT_EQ(labels->IndexOfBinCode(9), 0);
    // The driver's own code 121 for "User defined" is not kept; the custom paper goes by 256.
    EXPECT_EQ(labels->CustomPaperCode(), 256);

    // Every printer's list ends the same way, the PDF printer's too.
    for (int i = 1; i < list.Count(); ++i) EXPECT_EQ(Tail(Codes(*list.GetPrinterInfo(i)), 8), kOwnAndCustom) << i;
}

TEST_F(PrinterLayer, PageSettingsAndReadiness)
{
    auto fake = InstallFakePrinters();
    fake->Names.push_back("laser");
    fake->Caps["laser"] = {{}, {9, 8}, {2100, 2970}, {2970, 4200}, {}, {}};
    fake->States["laser"] = {true, PRINTER_STATUS_PAPER_JAM, 0, "drv", "usb", ""};
    SetPrinterSource(fake);
    TcrPrinter& p = crPrinter();
    EXPECT_EQ(p.PrinterIndex(), 0);
    EXPECT_TRUE(p.IsPdf());
    EXPECT_EQ(p.PaperCode, 9);
    EXPECT_EQ(p.GetPaperWidth(), 2100);
    EXPECT_EQ(p.GetPaperHeight(), 2970);

    // Within 3 tenths, any source: the same setting.
    EXPECT_TRUE(p.SamePageSetting(9, 2100, 2971, 65535, false));
    // 65535 and 0x7FFFFFFF both count as any source, while 7 below names a particular one and
    // differs.
    EXPECT_TRUE(p.SamePageSetting(9, 2100, 2971, 0x7FFFFFFF, false));
    EXPECT_FALSE(p.SamePageSetting(9, 2100, 2971, 7, false));
    // 2975 is 5 tenths away from 2970, beyond the tolerance of 3.
    EXPECT_FALSE(p.SamePageSetting(9, 2100, 2975, 0, false));
    EXPECT_FALSE(p.SamePageSetting(8, 2970, 4200, 0, false));

    // Landscape A4 reads 2970 x 2100.
    ASSERT_TRUE(p.SetPageSetting(9, 2970, 2100, 0, true, false));
    EXPECT_EQ(p.GetPaperWidth(), 2970);
    EXPECT_EQ(p.GetPaperHeight(), 2100);
    TPageMetrics m = p.GetPageMetrics();
    EXPECT_EQ(m.PhysicalWidth, 7016);   // 297 mm at 600 dpi
    // 210 mm / 25.4 x 600 = 4960.6, rounded up.
    EXPECT_EQ(m.PhysicalHeight, 4961);

    // The custom paper takes the size; 256 is the printer's custom code.
    ASSERT_TRUE(p.SetPageSetting(256, 2400, 933, 0, false, false));
    EXPECT_EQ(p.PaperCode, 256);
    EXPECT_EQ(p.GetPaperWidth(), 2400);
    EXPECT_EQ(p.GetPaperHeight(), 933);

    // Another printer keeps a paper of the same size, else the custom one.
    p.SetPageSetting(8, 2970, 4200, 0, false, true);
    // Laser offers code 8 at the same 2970 x 4200, so the A3 setting made just before survives the
    // change.
    p.SetPrinterIndex(3);
    EXPECT_EQ(p.PrinterName(), "laser");
    EXPECT_EQ(p.PaperCode, 8);
    EXPECT_FALSE(p.IsPdf());
    // A jammed printer is not ready; an idle or paused one is.
    EXPECT_FALSE(p.Ready());
    // The fake is changed in place without being set again: Ready() has to ask for the state anew.
    fake->States["laser"].Status = PRINTER_STATUS_PAUSED;
    EXPECT_TRUE(p.Ready());
    p.SetPrinterIndex(1);
    EXPECT_TRUE(p.Ready());
    EXPECT_TRUE(p.IsVirtual());
}

TEST(PageSettingObject, MarginsCopiesAndOrientation)
{
    TcrPageSetting s;
    s.SetMargin(0, 15);
    // A negative margin is not stored; the margin still reads 20.
    s.SetMargin(1, -1);
    s.SetMargin(4, 3);
    EXPECT_EQ(s.Margins[0], 15);
    EXPECT_EQ(s.Margins[1], 20);
    EXPECT_EQ(s.Margins[4], 3);
    // Fewer than one copy is raised to one.
    s.SetCopies(0);
    EXPECT_EQ(s.Copies, 1);
    s.SetCopies(3);
    EXPECT_EQ(s.Copies, 3);
    s.SetLandscape(true);
    EXPECT_EQ(s.Width, 2970);
    EXPECT_EQ(s.Height, 2100);
    // Asking for landscape twice must not swap the sides back.
    s.SetLandscape(true);
    EXPECT_EQ(s.Width, 2970);
}

TEST(ResourceManager, TextsCaptionsAndEnabling)
{
    karst::uitest::TestApplication();
    EXPECT_EQ(&CRResourceManager(), &CRResourceManager());
    EXPECT_EQ(LoadStr(rsDefaultBin), "缺省");
    EXPECT_EQ(LoadStr(1), "");
    QWidget form;
    // The form is declared before its children so that they are destroyed first; the other way
    // round, it would try to delete objects that live on the stack.
    QLabel label(QStringLiteral("原来"), &form);
    // Id 1 has no text, and an empty text must not wipe the caption already there.
    CRResourceManager().SetCaption(&label, "Caption", 1);
    EXPECT_EQ(label.text().toStdString(), "原来");
    CRResourceManager().SetCaption(&label, "Caption", rsWarning);
    EXPECT_EQ(label.text().toStdString(), "警告");
    QLineEdit edit(&form);
    CRResourceManager().EnableControls({&edit, &label}, false);
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(128, 128, 128));
    CRResourceManager().EnableControls({&edit, &label}, true);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::white));
}
