// A page written by print's page writer reads back in this library.
#include "MessageCapture.h"
#include "TestDir.h"
#include "crModel.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

// Declared here instead of through a header, so a change to its parameters shows up only at link
// time.
bool WritePageWithPrint(const std::filesystem::path& folder, int pageNumber);

TEST(PageRoundTrip, PrintsPageWriterAndThisReaderAgree)
{
    MessageCapture msgs;
    auto dir = FreshDir("roundtrip");
    ASSERT_TRUE(WritePageWithPrint(dir, 3));
    sheetex::TReportControl control;
    control.LoadFile((dir / "3.tmp").string());
    auto& m = control.Model();
    ASSERT_EQ(m.Lines.size(), 3u);
    ASSERT_EQ(m.Lines[0]->Cells.size(), 2u);
    EXPECT_EQ(m.Lines[0]->Cells[0]->Text, "品名");
    EXPECT_EQ(m.Lines[0]->Cells[1]->Text, "12.50");
    EXPECT_EQ(m.Lines[1]->Cells[1]->Text, "007");
    EXPECT_EQ(m.Lines[2]->Cells[1]->Text, "1,234");
    EXPECT_EQ(m.Lines[2]->Cells[1]->BottomLine.Style, 2);
    EXPECT_EQ(m.Lines[2]->Cells[1]->HorzAlign, 2);
    EXPECT_EQ(m.Lines[0]->Cells[0]->Width, 200);
    EXPECT_EQ(m.Lines[0]->Cells[1]->Left, m.Lines[0]->Cells[0]->Left + 200);
    ASSERT_EQ(m.Lines[0]->Cells[0]->Slaves.size(), 1u);
    EXPECT_EQ(m.Lines[0]->Cells[0]->Slaves[0], m.Lines[1]->Cells[0].get());
    EXPECT_EQ(m.Lines[1]->Cells[0]->Owner, m.Lines[0]->Cells[0].get());
    EXPECT_EQ(m.Lines[0]->Cells[0]->LogFont.FaceName(), "宋体");
    EXPECT_GE(m.Lines[2]->Height(), 40);
    EXPECT_EQ(m.PaperName, "A4");
    EXPECT_EQ(m.Lines[1]->Top, m.Lines[0]->Top + m.Lines[0]->Height());
    EXPECT_TRUE(msgs.shown.empty());
    // A failed ASSERT returns before this, so the page file then stays on disk.
    std::filesystem::remove_all(dir);
}

// Returns the heights print measured; the test reads entries 0 to 2, one for each line's first
// cell.
std::vector<int> WriteWrappedPageWithPrint(const std::filesystem::path& folder, int pageNumber);

TEST(PageRoundTrip, WrappedChineseTextMeasuresAlikeInBothLibraries)
{
    // Measuring text with Qt fonts needs a QGuiApplication. The 0 keeps a platform that is already
    // set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "sheetex_tests";
    // Qt keeps references to argc and argv, so they must outlive the application object.
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    MessageCapture msgs;
    auto dir = FreshDir("wrapped");
    const std::vector<int> printed = WriteWrappedPageWithPrint(dir, 1);
    sheetex::TReportControl control;
    control.LoadFile((dir / "1.tmp").string());
    auto& m = control.Model();
    ASSERT_EQ(m.Lines.size(), 3u);
    EXPECT_GT(printed[0], printed[2]);   // the long text really wraps
    // Heights must match exactly: a line wrapped differently in one library would change its
    // cell's height.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m.Lines[i]->Cells[0]->RequiredHeight, printed[i]) << m.Lines[i]->Cells[0]->Text;
    std::filesystem::remove_all(dir);
}
