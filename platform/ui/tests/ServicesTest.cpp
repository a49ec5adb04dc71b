// Message box, help viewer, clipboard, desktop opening, file dialogs and
// screen services.
#include "Exceptions.h"
#include "UiTesting.h"
#include <gtest/gtest-spi.h>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>

using namespace karst::uitest;

// Exercises the application services through the harness, whose Modal object stands in for dialogs
// and the desktop. A test first queues the dialogs it expects with their answers, then calls the
// service, and finally checks the result and what Modal recorded. Settings that reach beyond one
// test, such as the modal hook, the help window and the screen cursor, are put back before the
// test ends.
class ServicesTest : public UiTest {};

TEST_F(ServicesTest, MessageBoxCarriesFlagsAndAnswers)
{
    // Each expectation gives only a fragment of the message text and the button to answer with;
    // they are queued in the order of the calls below.
    Modal.ExpectMessage("确实要删除", IDYES).ExpectMessage("数据库连接失败", IDOK).ExpectMessage("重试", IDRETRY);
    EXPECT_EQ(Application->MessageBox("确实要删除这张单据吗？", "确认", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "数据库连接失败", "云杉系统提示！", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBox("是否重试？", "提示", MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(Modal.Seen().size(), 3u);
    EXPECT_EQ(Modal.Seen()[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Modal.Seen()[0].Caption, "确认");
    EXPECT_EQ(Modal.Seen()[1].Caption, "云杉系统提示！");
}

TEST_F(ServicesTest, HelpTopicsOpenFromTheHelpFolder)
{
    std::string dir = testing::TempDir() + "/ui_help";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir + "/凭证录入.htm") << "<html><head><title>凭证录入</title></head><body>帮助</body></html>"; }
    // The page written above is complete by now: its temporary stream closed at the end of that
    // statement.
    Application->HelpFolder = dir;

    EXPECT_TRUE(Application->HelpShow("凭证录入"));
    EXPECT_EQ(karst::ui::HelpViewerSource(), dir + "/凭证录入.htm");
    EXPECT_TRUE(karst::ui::HelpViewer()->isVisible());

    // A missing topic, and names that would leave the help folder, say so.
    for (const char* topic : {"不存在的主题", "../ui_help/凭证录入", "/etc/passwd", ""}) {
        // The second topic leads back to the page that exists in this folder, so its refusal
        // proves that the form of the name is checked and not just whether a file is there.
        Modal.ExpectMessage("没有找到帮助主题");
        EXPECT_FALSE(Application->HelpShow(topic)) << topic;
        // Verifying inside the loop ties a missing message to its own topic.
        Modal.Verify();
    }
    karst::ui::HelpViewer()->hide();
}

TEST_F(ServicesTest, ClipboardAndDesktop)
{
    Clipboard()->AsText = "复制的文本";
    EXPECT_EQ(Clipboard()->AsText(), "复制的文本");
    EXPECT_TRUE(Clipboard()->HasText());

    EXPECT_TRUE(karst::ui::OpenDocument("http://www.example.com/"));
    EXPECT_TRUE(karst::ui::OpenDocument("/tmp/导出.xls"));
    EXPECT_EQ(Modal.OpenedDocuments(), (std::vector<std::string>{"http://www.example.com/", "/tmp/导出.xls"}));
    EXPECT_FALSE(karst::ui::OpenDocument(""));

    karst::ui::SetModalHook(nullptr);   // without the harness: a missing file is refused, not opened
    EXPECT_FALSE(karst::ui::OpenDocument("/no/such/file.pdf"));
    // The hook is set through a free function and not through the fixture, so it is put back by
    // hand.
    karst::ui::SetModalHook(&Modal);
}

TEST_F(ServicesTest, FileDialogs)
{
    struct Case {
        const char* vcl;
        const char* qt;
    } cases[] = {{"文本文件|*.txt|所有文件|*.*", "文本文件 (*.txt);;所有文件 (*.*)"},
                 {"图片|*.bmp;*.jpg", "图片 (*.bmp *.jpg)"},
                 {"", ""},
                 {"dangling", ""}};
    // Each name and pattern pair becomes "name (patterns)", semicolons between patterns become
    // blanks and pairs are joined by ";;". A name without a pattern yields nothing.
    for (auto& c : cases) EXPECT_EQ(karst::ui::QtFilter(c.vcl), c.qt) << c.vcl;
    // The extension may be given with or without its dot, and a name that already has one keeps
    // it.
    EXPECT_EQ(karst::ui::WithDefaultExt("/tmp/a", "txt"), "/tmp/a.txt");
    EXPECT_EQ(karst::ui::WithDefaultExt("/tmp/a.csv", ".txt"), "/tmp/a.csv");

    TForm form(nullptr);
    auto* save = new TSaveDialog(&form);
    save->DefaultExt = "txt";
    save->Filter = "文本文件|*.txt";
    Modal.ExpectFileDialog("/tmp/凭证导出");
    ASSERT_TRUE(save->Execute());
    EXPECT_EQ(save->FileName, "/tmp/凭证导出.txt");

    auto* open = new TOpenDialog(&form);
    open->Options |= ofFileMustExist;
    Modal.ExpectFileDialog("");
    EXPECT_FALSE(open->Execute());
    Modal.ExpectFileDialog("/definitely/missing.txt");
    bool ok = true;
    // The harness itself reports a test failure when the answer breaks ofFileMustExist; this macro
    // expects that failure and turns it into a pass. Starting with ok as true shows that Execute
    // ran and returned false.
    EXPECT_NONFATAL_FAILURE(ok = open->Execute(), "requires an existing file");
    EXPECT_FALSE(ok);
}

TEST_F(ServicesTest, ScreenCursorAndForms)
{
    EXPECT_GT(Screen->Width, 0);
    EXPECT_GT(Screen->Height, 0);
    EXPECT_EQ(Screen->PixelsPerInch, 96);
    EXPECT_GT(Screen->ScrollBarWidth(), 0);
    Screen->Cursor = crHourGlass;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->Cursor = crHandPoint;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // One reset after two cursor changes must leave no override, so the second change has to
    // replace the first and not stack on Qt's cursor stack.
    Screen->Cursor = crDefault;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Other forms may already exist, so the counts are relative. New forms go to the end of the
    // list, and leaving the block takes both out again.
    int before = Screen->FormCount();
    {
        TForm a(nullptr), b(nullptr);
        EXPECT_EQ(Screen->FormCount(), before + 2);
        EXPECT_EQ(Screen->Forms(before + 1), &b);
    }
    EXPECT_EQ(Screen->FormCount(), before);
}
