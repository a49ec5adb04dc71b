// The page setup and print dialogs over a fake printing system.
#include "PrintTestSupport.h"
#include "print/control/ReportControl.h"
#include "print/dialogs/DialogRunner.h"
#include "print/dialogs/unPageSetup.h"
#include "print/dialogs/unPrintDlg.h"
#include "print/printer/BSpinEdit.h"
#include "UiTesting.h"
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Print;

namespace {
// The printer source and the dialog driver are set through global functions, so each test builds
// its fake printers in SetUp and both settings are put back in TearDown. A test that fills
// PrintDialogs() empties it again itself.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is constructed, so this comes
        // before anything else.
        karst::uitest::TestApplication();
        fake = PrintTest::InstallFakePrinters();
        fake->Names.push_back("laser");
        fake->Names.push_back("office");
        // The three lists run in parallel, with sizes in tenths of a millimetre: code 9 is 2100 x
        // 2970, code 8 is 2970 x 4200 and code 11 is 1480 x 2100. Position 2 is therefore A5,
        // which PaperChosen(2) relies on. Adding a paper means adding to all three lists.
        TPrinterCapabilities caps{{}, {9, 8, 11}, {2100, 2970, 1480}, {2970, 4200, 2100}, {"Tray 1"}, {7}};
        for (int k = 0; k < 4; ++k) caps.UnprintableMM[k] = 5;
        fake->Caps["laser"] = caps;
        fake->Caps["office"] = caps;
        // The two waiting jobs and the model name come back as the status and type labels in
        // PrintDialogListsStatusAndChecks.
        fake->States["office"] = {true, 0, 2, "HP LaserJet", "ipp://office", "二楼"};
        SetPrinterSource(fake);
    }
    void TearDown() override
    {
        SetDialogDriver(nullptr);
        SetPrinterSource(nullptr);
    }
    std::shared_ptr<PrintTest::FakePrinterSource> fake;
};
} // namespace

TEST_F(DialogTest, PageSetupFindsThePaperAndLocksNamedSizes)
{
    TCRPageSetupForm f;
    // The setting holds the sides as the page lies. 2970 x 2100 in landscape has to be matched
    // with its sides swapped to find the 2100 x 2970 entry, code 9.
    f.Setting.Width = 2970;
    f.Setting.Height = 2100;
    f.Setting.Landscape = true;
    crPrinter().SetPrinterIndex(3);   // laser
    f.Prepare();
    EXPECT_EQ(f.Setting.PaperCode, 9);
    EXPECT_EQ(f.cmbPaperNames->currentText().toStdString(), "A4 210 x 297 mm");
    EXPECT_TRUE(f.rdbLandscape->isChecked());
    EXPECT_FALSE(f.spnWidth->isEnabled());
    // The boxes show centimetres with two decimals while the setting holds tenths of a millimetre,
    // so 2970 reads 29.70.
    EXPECT_EQ(f.spnWidth->text().toStdString(), "29.70");
    // A named paper shows its size and keeps the sizes locked.
    f.PaperChosen(2);   // A5, lying
    EXPECT_EQ(f.Setting.Width, 2100);
    EXPECT_EQ(f.Setting.Height, 1480);
    EXPECT_EQ(f.spnHeight->text().toStdString(), "14.80");
    EXPECT_FALSE(f.spnHeight->isEnabled());
    // The last paper (custom) opens them, and typed sizes go into the setting.
    f.PaperChosen(f.cmbPaperNames->count() - 1);
    EXPECT_TRUE(f.spnWidth->isEnabled());
    f.spnWidth->SetValue(12.34);
    EXPECT_EQ(f.Setting.Width, 1234);
    // Portrait swaps the sides.
    f.OrientationClicked(false);
    // The height was still 1480 from the A5 sheet, so 1234 x 1480 turns into 1480 x 1234.
    EXPECT_EQ(f.Setting.Width, 1480);
    // An unmatched size selects the custom paper.
    TCRPageSetupForm g;
    // 100 x 100 mm fits none of the three papers of the fake printer, in either orientation.
    g.Setting.Width = 1000;
    g.Setting.Height = 1000;
    g.Prepare();
    EXPECT_EQ(g.Setting.PaperCode, 256);
    EXPECT_EQ(g.lstBinNames->count(), 2);
}

// A custom paper size is typed key by key: each key took the size into the
// setting and wrote it back into the box, so "40" became "4.00" and then
// 4 cm, whatever was typed after the first digit.
TEST_F(DialogTest, ACustomPaperSizeIsTypedAsTyped)
{
    crPrinter().SetPrinterIndex(3);   // laser
    struct Case {
        const char* typed;
        int tenthMM;
    };
    // Typed centimetres become tenths of a millimetre, times 100: 24.5 gives 2450. The rows with a
    // point also pass through unfinished text such as "24.", which must survive until the next
    // key.
    const Case cases[] = {{"40", 4000}, {"24.5", 2450}, {"8", 800}, {"12.34", 1234}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        TCRPageSetupForm f;
        // A size that matches no named paper makes Prepare select the custom one, without which
        // the boxes stay locked.
        f.Setting.Width = 1000;
        f.Setting.Height = 1000;
        f.Prepare();
        ASSERT_TRUE(f.spnWidth->isEnabled());   // the custom paper
        for (TCRSpinEdit* box : {f.spnWidth, f.spnHeight}) {
            // With everything selected, the first key replaces the old size instead of being added
            // to it.
            box->selectAll();
            for (QChar c : QString::fromLatin1(k.typed)) {
                // The key code is 0 because the line edit inserts the event's text. sendEvent
                // delivers at once and does not take ownership, so the event can live on the
                // stack.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
            // The text has to stay exactly as typed, "40" and not "40.00", because reformatting
            // between keys would move the cursor and change what the next key means.
            EXPECT_EQ(box->text().toStdString(), k.typed);
        }
        EXPECT_EQ(f.Setting.Width, k.tenthMM);
        EXPECT_EQ(f.Setting.Height, k.tenthMM);
    }
}

// A custom paper of width or height 0 was stored, and the preview and the
// print then took the printer's own paper without a word.
TEST_F(DialogTest, ACustomPaperWithoutAWidthOrHeightIsRefused)
{
    PrintTest::MessageLog log;
    SetMessageHandler([&](const std::string& t, const std::string&, int) {
        log.Texts.push_back(t);
        return idOk;
    });
    crPrinter().SetPrinterIndex(3);   // laser
    // The pointer to member lets the same steps run once with the width emptied and once with the
    // height, so a check of only one side would fail.
    for (TCRSpinEdit* TCRPageSetupForm::*emptied : {&TCRPageSetupForm::spnWidth, &TCRPageSetupForm::spnHeight}) {
        log.Texts.clear();
        TCRPageSetupForm f;
        f.Setting.Width = 1000;
        f.Setting.Height = 1000;
        f.Prepare();
        ASSERT_TRUE(f.spnWidth->isEnabled());   // the custom paper
        (f.*emptied)->SetValue(0);
        f.btnOk->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
        ASSERT_EQ(log.Texts.size(), 1u);
        EXPECT_EQ(log.Texts[0], "纸张的宽度和高度必须大于0！");
        (f.*emptied)->SetValue(12.5);
        f.btnOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // The sum holds whichever box was emptied: 1250 for the retyped side plus 1000 for the
        // untouched one.
        EXPECT_EQ(f.Setting.Width + f.Setting.Height, 2250);
        // The count is still the one from the refusal, so the second OK raised no message.
        EXPECT_EQ(log.Texts.size(), 1u);
    }
    // The handler refers to the local log, so it must be gone before the log is.
    SetMessageHandler(nullptr);
}

TEST_F(DialogTest, MarginsOutsideThePrintableAreaAreRaisedOnRequest)
{
    PrintTest::MessageLog log;
    SetMessageHandler([&](const std::string& t, const std::string&, int) {
        log.Texts.push_back(t);
        return idOk;
    });
    crPrinter().SetPrinterIndex(3);
    TCRPageSetupForm f;
    f.Prepare();
    f.spnLeft->SetValue(0.2);   // 2 mm against a 5 mm border
    f.Accept();
    ASSERT_EQ(log.Texts.size(), 1u);
    EXPECT_EQ(log.Texts[0], "有一处或多处页边距设置了页面的可打印区域之外，是否自动调整页边距？");
    // Margins are kept in millimetres though the boxes take centimetres. The 2 mm typed is lifted
    // to half a millimetre above the 5 mm border, while the top-level neighbour at 20 is already
    // inside and stays.
    EXPECT_DOUBLE_EQ(f.Setting.Margins[0], 5.5);
    EXPECT_DOUBLE_EQ(f.Setting.Margins[1], 20);
    EXPECT_EQ(f.Setting.PrinterName, "laser");
    // No: the margin stays as typed.
    SetMessageHandler([](const std::string&, const std::string&, int) { return idCancel; });
    // The first Accept left the setting at 5.5, so the low margin is entered again before the
    // question is answered with no.
    f.spnLeft->SetValue(0.2);
    f.Accept();
    EXPECT_DOUBLE_EQ(f.Setting.Margins[0], 2);
}

TEST_F(DialogTest, PageSetupOfAControlAndCancel)
{
    TReportControl c;
    c.Model().PageWidthMM = 2100;
    c.Model().PageHeightMM = 2970;
    InstallPrintDialogs();
    const int before = crPrinter().PrinterIndex();
    // The driver stands in for the user: it gets the dialog, works its controls and returns the
    // result the dialog is to end with. The cast holds because PageSetup is what opens the dialog
    // here.
    SetDialogDriver([](QDialog& d) {
        auto& f = static_cast<TCRPageSetupForm&>(d);
        f.cmbPrinters->setCurrentIndex(4);
        f.PrinterChanged();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(c.PageSetup());
    EXPECT_EQ(crPrinter().PrinterIndex(), before);
    EXPECT_EQ(c.Model().PageWidthMM, 2100);
    SetDialogDriver([](QDialog& d) {
        auto& f = static_cast<TCRPageSetupForm&>(d);
        f.PaperChosen(f.cmbPaperNames->findText(QStringLiteral("A3 297 x 420 mm")));
        f.spnTop->SetValue(1.5);
        f.Accept();
        return static_cast<int>(QDialog::Accepted);
    });
    SetMessageHandler([](const std::string&, const std::string&, int) { return idOk; });
    EXPECT_TRUE(c.PageSetup());
    SetMessageHandler(nullptr);
    EXPECT_EQ(c.Model().PageWidthMM, 2970);
    EXPECT_EQ(c.Model().PageHeightMM, 4200);
    EXPECT_EQ(c.Model().PaperName, "A3 297 x 420 mm");
    EXPECT_EQ(c.Model().TopMarginMM, 15);
    // 15 mm is 150 tenths, but the expected value converts 15 tenths and multiplies by ten. If the
    // conversion rounds, converting 150 directly could give another number, so keep this form.
    EXPECT_EQ(c.Model().TopMarginPx, 10 * TenthMMToPixels(15));
    PrintDialogs() = {};
}

TEST_F(DialogTest, PrintDialogListsStatusAndChecks)
{
    // The print dialog's list leaves out printer 1, so positions after the first are one lower
    // than the printer index: 3 in the list is printer 4. Asked for printer 1 itself, the reverse
    // mapping falls back to 0.
    EXPECT_EQ(TCRPrintDialogForm::PrinterOfListIndex(0), 0);
    EXPECT_EQ(TCRPrintDialogForm::PrinterOfListIndex(1), 2);
    EXPECT_EQ(TCRPrintDialogForm::PrinterOfListIndex(3), 4);
    EXPECT_EQ(TCRPrintDialogForm::ListIndexOfPrinter(1), 0);
    EXPECT_EQ(TCRPrintDialogForm::ListIndexOfPrinter(4), 3);
    // A single status flag gives its own text, with waiting jobs added after a colon. Two flags
    // together match no text and read as idle, so the status is compared as a whole value, not bit
    // by bit.
    struct Status {
        TPrinterState s;
        const char* text;
    } statuses[] = {
        {{true, 0, 0, "", "", ""}, "空闲"},
        {{true, 0, 2, "", "", ""}, "打印:有2篇文档正在等待打印"},
        {{true, PRINTER_STATUS_PAPER_OUT, 0, "", "", ""}, "缺纸"},
        {{true, PRINTER_STATUS_OFFLINE, 1, "", "", ""}, "没有联机:有1篇文档正在等待打印"},
        {{true, PRINTER_STATUS_OFFLINE | PRINTER_STATUS_ERROR, 0, "", "", ""}, "空闲"},
    };
    for (const auto& k : statuses) EXPECT_EQ(TCRPrintDialogForm::StatusText(k.s), k.text) << k.text;

    PrintTest::MessageLog log;
    TCRPrintDialogForm f;
    f.SetPageCount(12);
    f.Prepare();
    EXPECT_EQ(f.cmbPrinters->count(), 4);   // the virtual printer is not listed
    EXPECT_EQ(f.FromPage(), 1);
    EXPECT_EQ(f.ToPage(), 12);
    f.spnTo->SetValue(20);
    // A last page beyond the report is cut to the page count: 20 becomes 12.
    EXPECT_EQ(f.ToPage(), 12);
    f.cmbPrinters->setCurrentIndex(3);   // office = printer 4
    f.PrinterChanged();
    EXPECT_EQ(crPrinter().PrinterIndex(), 4);
    EXPECT_EQ(f.lblStatus->text().toStdString(), "打印:有2篇文档正在等待打印");
    EXPECT_EQ(f.lblType->text().toStdString(), "HP LaserJet");
    EXPECT_EQ(f.cmbScalePapers->itemText(0).toStdString(), "无缩放");
    EXPECT_EQ(f.cmbScalePapers->count(), 1 + 3 + 7);   // no custom paper
    // There are three outcomes: accepted, refused without this message, and refused with it.
    // Spaces around the list are accepted, but a space or semicolon between numbers brings the
    // message, while page 0 or a leading comma is refused without it.
    struct Pages {
        const char* text;
        bool ok;
        bool message;
    } pages[] = {{"1,3,5-12", true, false}, {"", true, false}, {"0,2", false, false}, {",2", false, false},
                 {"1 3", false, true},      {"1;3", false, true}, {"  2-4  ", true, false}};
    for (const auto& p : pages) {
        log.Texts.clear();
        f.edtPages->setText(QString::fromUtf8(p.text));
        EXPECT_EQ(f.CheckOk(), p.ok) << p.text;
        EXPECT_EQ(log.Has("Page Number Setting Error!"), p.message) << p.text;
    }
    // Cancel brings back the printer current when the dialog opened.
    f.Cancel();
    EXPECT_EQ(crPrinter().PrinterIndex(), 0);
}

TEST_F(DialogTest, PrintDialogOfAControl)
{
    PrintTest::TempFolder dir("dialogprint");
    for (int i = 1; i <= 4; ++i) PrintTest::WritePage(dir.Path, i, {"第" + std::to_string(i) + "页"});
    TReportControl c;
    c.PageFolder = dir.Path;
    c.Model().PageCount = 4;
    c.PrintFileName = (dir.Path / "dlg.pdf").string();
    InstallPrintDialogs();
    SetDialogDriver([](QDialog& d) {
        auto& f = static_cast<TCRPrintDialogForm&>(d);
        EXPECT_EQ(f.ToPage(), 4);
        f.rbdPrintPapges->setChecked(true);
        f.edtPages->setText(QStringLiteral("2-4"));
        // The even-page choice filters the typed range, so 2-4 leaves pages 2 and 4.
        f.cmbPrintAll->setCurrentIndex(2);   // even pages
        f.SetCopies(2);
        f.chkCollate->setChecked(false);
        return f.CheckOk() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(c.PrintWithDialog());
    std::vector<std::string> shown;
    // Seven is a length in UTF-8 bytes: three for each of the two Chinese characters and one for
    // the digit. Page numbers of two digits would need eight.
    for (const auto& p : PrintTest::PdfPages(c.PrintFileName)) shown.push_back(p.substr(p.find("第"), 7));
    // Uncollated copies repeat each page before the next one; collated they would come as 2, 4, 2,
    // 4.
    EXPECT_EQ(shown, (std::vector<std::string>{"第2页", "第2页", "第4页", "第4页"}));
    EXPECT_FALSE(c.Model().Collate);
    PrintDialogs() = {};
}

// The copies box went up to 2,147,483,647: a count typed with a few digits
// too many printed, collated or into a file, one pass over the pages per
// copy, for days. It holds at most kMostCopies, read as typed even when OK
// is pressed before leaving the box, and printing takes no more.
TEST_F(DialogTest, CopiesStopAtTheMostAPrintTakes)
{
    TCRPrintDialogForm f;
    f.SetPageCount(1);
    f.Prepare();
    const int most = TReportControl::kMostCopies;
    // The rows for 999 and 1000 hold only while kMostCopies is 999 or 1000, so a new limit means
    // new rows. The longest number does not fit a 32-bit int and must still end at the limit
    // rather than wrap.
    struct Case {
        const char* typed;
        int copies;
    } cases[] = {{"3", 3}, {"999", 999}, {"1000", most}, {"2147483647", most}, {"99999999999", most}, {"0", 1}, {"-5", 1}};
    for (const auto& k : cases) {
        f.spnCopies->setText(QString::fromLatin1(k.typed));
        EXPECT_EQ(f.Copies(), k.copies) << k.typed;
    }
    // Unlike setText, SetValue limits the number before it is shown, so the text itself already
    // reads as the maximum.
    f.spnCopies->SetValue(2147483647);
    EXPECT_EQ(f.spnCopies->text().toStdString(), std::to_string(most));
    f.spnCopies->UpClick();
    EXPECT_EQ(f.Copies(), most);
}
