// The preview window over page files: paging, zoom, editing, printing and
// a page file that cannot be read.
#include "PrintTestSupport.h"
#include "PrinterFixture.h"
#include "print/control/ReportControl.h"
#include "print/measure/FontMeasurer.h"
#include "print/preview/Preview.h"
#include "print/dialogs/DialogRunner.h"
#include <QMouseEvent>
#include <QScrollArea>
#include "UiTesting.h"
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>
#include <fstream>

using namespace Print;

namespace {
// Each test writes small page files to its own temporary folder, opens a preview form on them and
// calls the form's methods directly. What the form did is read from its buttons, its labels and
// the model of the page it holds.
class PreviewTest : public PrintTest::PrinterFixture {
protected:
    // The first cell of page i reads "第i页", which is how Shown and the PDF checks tell the pages
    // apart.
    void Pages(const std::filesystem::path& dir, int n)
    {
        for (int i = 1; i <= n; ++i) PrintTest::WritePage(dir, i, {"第" + std::to_string(i) + "页", "内容"});
    }
    // The flags go in the order first, prior, next, last, and all four buttons must match.
    static bool Nav(const TPreviewForm& f, bool first, bool prior, bool next, bool last)
    {
        return f.Tbtn_first->isEnabled() == first && f.TBtn_prior->isEnabled() == prior &&
               f.TBtn_Next->isEnabled() == next && f.Tbtn_End->isEnabled() == last;
    }
    // Reads the loaded model rather than the page label, so a test notices when the number moves
    // on but the content does not.
    static std::string Shown(TPreviewForm& f) { return f.preview_rpt->Model().Line(0)->Cell(0)->CellText(); }
};
} // namespace

TEST_F(PreviewTest, OnePageDisablesNavigation)
{
    PrintTest::TempFolder dir("one");
    Pages(dir.Path, 1);
    TPreviewForm f;
    f.Open("销售单", 1, dir.Path);
    EXPECT_TRUE(Nav(f, false, false, false, false));
    EXPECT_EQ(f.LbPageCount->text().toStdString(), "1页中的第1页");
    EXPECT_EQ(Shown(f), "第1页");
    EXPECT_EQ(f.ScaleComboBox->currentText().toStdString(), "100%");
    EXPECT_EQ(f.preview_rpt->Model().PaintMode, 1);
    EXPECT_TRUE(f.preview_rpt->ReadOnly());
}

TEST_F(PreviewTest, PagingStopsAtBothEnds)
{
    PrintTest::TempFolder dir("paging");
    Pages(dir.Path, 3);
    TPreviewForm f;
    f.Open("销售单", 3, dir.Path);
    EXPECT_TRUE(Nav(f, false, false, true, true));
    // At the first page this must change nothing; Next on the last page is tried the same way
    // below.
    f.Prior();
    EXPECT_EQ(f.CurrentPage, 1);
    f.Next();
    EXPECT_EQ(Shown(f), "第2页");
    EXPECT_TRUE(Nav(f, true, true, true, true));
    EXPECT_EQ(f.LbPageCount->text().toStdString(), "3页中的第2页");
    f.Last();
    EXPECT_TRUE(Nav(f, true, true, false, false));
    f.Next();
    EXPECT_EQ(f.CurrentPage, 3);
    EXPECT_EQ(Shown(f), "第3页");
    f.First();
    EXPECT_EQ(Shown(f), "第1页");
}

TEST_F(PreviewTest, ZoomListEmptyAreaAndPaging)
{
    PrintTest::TempFolder dir("zoom");
    Pages(dir.Path, 2);
    TPreviewForm f;
    f.Open("销售单", 2, dir.Path);
    // The order is that of the zoom list, so index 3 is 100% and index 5 is 75% less a step, 50%.
    const int zooms[] = {200, 150, 125, 100, 75, 50, 20};
    for (int i = 0; i < 7; ++i) {
        f.ChooseZoom(i);
        EXPECT_EQ(f.preview_rpt->Zoom(), zooms[i]) << f.ScaleComboBox->itemText(i).toStdString();
    }
    // The zoom in force survives paging.
    f.ChooseZoom(2);
    f.Next();
    EXPECT_EQ(f.preview_rpt->Zoom(), 125);
    // Adding 50 before the division rounds to the nearest pixel: a page 802 wide gives 100300 /
    // 100 = 1003, where plain division would give 1002.
    EXPECT_EQ(f.preview_rpt->width(), (f.preview_rpt->Model().PageWidth() * 125 + 50) / 100);
    // A click beside the page: 50 from 100, else 100; the list keeps its item.
    f.ChooseZoom(3);
    f.ClickEmptyArea();
    EXPECT_EQ(f.preview_rpt->Zoom(), 50);
    f.ClickEmptyArea();
    EXPECT_EQ(f.preview_rpt->Zoom(), 100);
    f.ChooseZoom(0);
    f.ClickEmptyArea();
    EXPECT_EQ(f.preview_rpt->Zoom(), 100);
    // The list still stands on its 200% item although the page is now shown at 100%.
    EXPECT_EQ(f.ScaleComboBox->currentIndex(), 0);
}

TEST_F(PreviewTest, EditingSurvivesPaging)
{
    PrintTest::TempFolder dir("edit");
    Pages(dir.Path, 2);
    TPreviewForm f;
    f.Open("销售单", 2, dir.Path);
    f.ToggleEdit(true);
    EXPECT_FALSE(f.preview_rpt->ReadOnly());
    // Paging loads another page into the same control, so the form has to carry the editing state
    // over. The way back with editing off checks the opposite state.
    f.Next();
    EXPECT_FALSE(f.preview_rpt->ReadOnly());
    f.ToggleEdit(false);
    f.Prior();
    EXPECT_TRUE(f.preview_rpt->ReadOnly());
}

TEST_F(PreviewTest, PrintCurrentReturnsToFullSizeFirst)
{
    PrintTest::TempFolder dir("printcur");
    Pages(dir.Path, 2);
    TPreviewForm f;
    f.Open("销售单", 2, dir.Path);
    // With a file name set the control prints to that PDF, which can then be read back as text.
    f.preview_rpt->PrintFileName = (dir.Path / "cur.pdf").string();
    f.ChooseZoom(5);
    f.Next();
    ASSERT_TRUE(f.PrintCurrent());
    EXPECT_EQ(f.preview_rpt->Zoom(), 100);
    // Printing puts both the zoom and the list item back to 100%, unlike a click beside the page,
    // which leaves the list alone.
    EXPECT_EQ(f.ScaleComboBox->currentIndex(), 3);
    const auto pages = PrintTest::PdfPages(f.preview_rpt->PrintFileName);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("第2页"), std::string::npos);
}

TEST_F(PreviewTest, PrintAllThroughTheDialog)
{
    PrintTest::TempFolder dir("printall");
    Pages(dir.Path, 3);
    TPreviewForm f;
    f.Open("销售单", 3, dir.Path);
    f.preview_rpt->PrintFileName = (dir.Path / "all.pdf").string();
    // Stands in for the print dialog: the answers go back through the reference parameters, and
    // true means the operator confirmed. With three pages the range becomes "1-3".
    PrintDialogs().Print = [](TReportControl& c, std::string& range, int& copies, bool& collate, int& filter) {
        range = "1-" + std::to_string(c.Model().PageCount);
        copies = 1;
        collate = true;
        filter = 0;
        return true;
    };
    EXPECT_TRUE(f.PrintAll());
    // The dialog hooks are shared by the whole program, so this one is removed before another test
    // can meet it.
    PrintDialogs().Print = nullptr;
    EXPECT_EQ(PrintTest::PdfPages(f.preview_rpt->PrintFileName).size(), 3u);
    // The page shown is still the preview's.
    EXPECT_EQ(Shown(f), "第1页");
}

TEST_F(PreviewTest, UnreadablePageKeepsThePreviewOpenWithItsMessage)
{
    PrintTest::TempFolder dir("broken");
    Pages(dir.Path, 2);
    {
        // The inner block closes the stream, so the damaged page is on disk before the preview
        // reads it.
        std::ofstream bad(dir.Path / "2.tmp", std::ios::binary | std::ios::trunc);
        bad << "\x62\xAA\x00\x00garbage";
    }
    PrintTest::MessageLog log;
    TPreviewForm f;
    f.Open("销售单", 2, dir.Path);
    f.show();
    f.Next();
    EXPECT_TRUE(log.Has("LoadTempFile 出错："));
    EXPECT_TRUE(f.isVisible());
    // The page number has moved to 2 although page 1 is still displayed, so Prior below goes from
    // 2 to 1 and loads a readable page again.
    EXPECT_EQ(f.CurrentPage, 2);
    // The page shown before stays.
    EXPECT_EQ(Shown(f), "第1页");
    f.Prior();
    EXPECT_EQ(Shown(f), "第1页");
}

TEST_F(PreviewTest, ExportWithoutTheLibraryIsReported)
{
    PrintTest::TempFolder dir("nolib");
    Pages(dir.Path, 1);
    PrintTest::MessageLog log;
    TPreviewForm f;
    f.Open("销售单", 1, dir.Path);
    // No such file exists in the fresh folder, so the export fails at loading the library.
    SetSheetexLibraryPath(dir.Path / "libsheetex.so");
    EXPECT_FALSE(f.ExportExcel());
    EXPECT_TRUE(log.Has("出错了\\Sheetex.dll,"));
    // A library without the page export.
    for (const char* other : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"})
        if (std::filesystem::exists(other)) {
            // zlib loads but lacks the needed function, which leads to the second message. The two
            // paths cover different directory layouts; where neither exists this half is skipped.
            SetSheetexLibraryPath(other);
            EXPECT_FALSE(f.ExportExcel());
            EXPECT_TRUE(log.Has("函数装入失败！可能是\\Sheetex.dll版本太低！"));
            break;
        }
    SetSheetexLibraryPath({});
}

TEST_F(PreviewTest, PreviewedPagesExportedThroughTheDialog)
{
    PrintTest::TempFolder dir("export");
    for (int n = 1; n <= 3; ++n) {
        TReportModel m;
        TReportLine* head = m.AddLine();
        // One cell above rows of two: in the workbook the title has to span both columns, the
        // "merge 1 1 1 2" looked for below.
        head->CreateCells(m.LeftMarginPx, 1, 240);
        head->Cell(0)->SetCellText("第" + std::to_string(n) + "页标题");
        TReportLine* a = m.AddLine();
        a->CreateCells(m.LeftMarginPx, 2, 240);
        a->Cell(0)->SetCellText("12.50");
        // The leading zeros must survive, so "007" is expected as text, while "12.50" becomes the
        // number 12.5 and "1,234" the number 1234 with a thousands format.
        a->Cell(1)->SetCellText("007");
        TReportLine* b = m.AddLine();
        b->CreateCells(m.LeftMarginPx, 2, 240);
        b->Cell(0)->SetCellText("1,234");
        b->Cell(1)->SetCellText("库存");
        m.UpdateLayout();
        ASSERT_TRUE(SaveTempPage(m, n, dir.Path));
    }
    SetSheetexLibraryPath(SHEETEX_LIBRARY);
    const std::string out = (dir.Path / "pages.xls").string();
    TPreviewForm f;
    f.Open("库存报表", 3, dir.Path);
    // The dialog runs modally inside the library; drive it as an operator.
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    // ExportExcel does not return while the dialog is open, but the dialog's own event loop still
    // fires this timer. Each tick looks for the visible dialog by its object name and tries again
    // 10 ms later if it is not up yet.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("TDlgExportXls") || !w->isVisible()) continue;
            EXPECT_NE(w->findChild<QLineEdit*>(QStringLiteral("EdtFile"))->text().toStdString().find("ExcelReport.xls"),
                      std::string::npos);
            w->findChild<QLineEdit*>(QStringLiteral("EdtFile"))->setText(QString::fromStdString(out));
            w->findChild<QCheckBox*>(QStringLiteral("cbOpenExcel"))->setChecked(false);
            // With this box checked each page gets a sheet of its own, hence the three sheet names
            // expected below.
            w->findChild<QCheckBox*>(QStringLiteral("CBMultSheet"))->setChecked(true);
            w->findChild<QPushButton*>(QStringLiteral("btOk"))->click();
            driven = true;
            poll.stop();
        }
    });
    poll.start();
    EXPECT_TRUE(f.ExportExcel());
    SetSheetexLibraryPath({});
    // Without this check a dialog that never appeared would show up merely as missing workbook
    // facts.
    ASSERT_TRUE(driven);
    // Error output is joined to the normal output, so a failing reader script shows its own
    // message in the test report.
    const std::string facts = PrintTest::RunText("/usr/bin/python3 '" BOOK_READER "' '" + out + "' 2>&1");
    for (const char* fact : {"sheet 第1页", "sheet 第2页", "sheet 第3页", "cell 1 1 text 第2页标题", "merge 1 1 1 2",
                             "cell 2 1 number 12.5", "cell 2 2 text 007", "cell 3 1 number 1234.0", "format 3 1 #,##0",
                             "cell 3 2 text 库存"})
        EXPECT_NE(facts.find(fact), std::string::npos) << fact << "\n" << facts;
}

TEST_F(PreviewTest, ShowPreviewRunsModallyAndAClickBesideThePageZooms)
{
    PrintTest::TempFolder dir("modal");
    Pages(dir.Path, 2);
    std::string caption, pageText;
    int zoomAfterClick = 0;
    // The driver is handed the dialog in place of an operator and its return value serves as the
    // dialog's result. The values it collects are checked after ShowPreview returns, when the form
    // may no longer be used.
    SetDialogDriver([&](QDialog& d) {
        auto& f = static_cast<TPreviewForm&>(d);
        caption = f.windowTitle().toStdString();
        pageText = f.LbPageCount->text().toStdString();
        // A press on the scroll box beside the page.
        QWidget* inner = f.Scrbox->widget();
        // The point (1, 1) lies in the corner of the scrolled widget, outside the page, so the
        // press counts as a click on the empty area and takes the zoom from 100 to 50.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(inner, &press);
        zoomAfterClick = f.preview_rpt->Zoom();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_TRUE(ShowPreview("销售单", 2, dir.Path));
    SetDialogDriver(nullptr);
    EXPECT_EQ(caption, "打印预览");
    EXPECT_EQ(pageText, "2页中的第1页");
    EXPECT_EQ(zoomAfterClick, 50);
}
