#include "KarstHelp.h"
#include "KarstOther.h"
#include "ShellTestSupport.h"
#include "uAbout.h"

#include "UiTesting.h"

#include <fstream>

using karst::uitest::Click;
using karst::uitest::UiTest;

// A stand-in for the base tree list window, with the class name that the
// refresh looks for.
class TfrmBaseList : public TForm, public TBaseListRefresh {
public:
    TfrmBaseList(TComponent* owner, char kind) : TForm(owner), kind_(kind)
    {
        FormStyle = fsMDIChild;
    }
    char BaseListKind() const override { return kind_; }
    void ReloadCurrentLevel() override { ++reloads; }
    int reloads = 0;

private:
    char kind_;
};

// Has the same interface and kind 'G' as the goods lists and differs only in its class name, which
// shows that the refresh goes by the name as well.
class TfrmOtherList : public TForm, public TBaseListRefresh {
public:
    explicit TfrmOtherList(TComponent* owner) : TForm(owner) { FormStyle = fsMDIChild; }
    char BaseListKind() const override { return 'G'; }
    void ReloadCurrentLevel() override { ++reloads; }
    int reloads = 0;
};

using ShellUi = UiTest;

TEST_F(ShellUi, VersionBox)
{
    Modal.ExpectForm("TfrmAbout", [](TForm& form) {
        EXPECT_EQ(form.Caption.get(), "版本信息：20060822(客户端)");
        EXPECT_EQ(form.Color.get(), RGB(245, 254, 253));
        auto* web = form.Find<TLabel>("lblWeb");
        ASSERT_NE(web, nullptr);
        Click(web);
        auto* ok = form.Find<TButton>("btnOk");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->Caption.get(), "确认");
        // Ends the dialog with mrOk, which lets ShowAboutBox return to the checks below.
        Click(ok);
        EXPECT_EQ(form.ModalResult.get(), mrOk);
    });
    ShowAboutBox();
    ASSERT_EQ(Modal.OpenedDocuments().size(), 1u);
    EXPECT_EQ(Modal.OpenedDocuments()[0], TfrmAbout::WebAddress);
}

TEST_F(ShellUi, HelpTopicsComeFromTheHelpFolder)
{
    // Has to exist before the first help call, because the pages are looked up under this folder.
    TempHome home;
    std::filesystem::create_directories(home.dir() / "help");
    std::ofstream(home.dir() / "help" / "index.htm") << "<html><title>目录</title>index</html>";
    std::ofstream(home.dir() / "help" / "商品信息.htm") << "<html>goods</html>";

    // An empty topic opens the index page.
    ShowHelpTopic("");
    EXPECT_EQ(karst::ui::HelpViewerSource(), (home.dir() / "help" / "index.htm").string());
    ShowHelpTopic("商品信息");
    EXPECT_EQ(karst::ui::HelpViewerSource(), (home.dir() / "help" / "商品信息.htm").string());
    // No help.chm exists here: the page named after "::/" is found in the help folder instead.
    EXPECT_NE(HtmlHelpShow((home.dir() / "help.chm::/index.htm").string()), nullptr);

    Modal.ExpectMessage("没有");
    ShowHelpTopic("没有的主题");
    Modal.ExpectMessage("");
    // A path that leaves the help folder through ".." gives null and a message.
    EXPECT_EQ(HtmlHelpShow((home.dir() / "help.chm::/../CONFIG.INI").string()), nullptr);
}

TEST_F(ShellUi, RefreshReloadsOpenListsOfOneKind)
{
    RefreshBaseLists('G');   // no main window, nothing to do

    auto* main = new TForm(nullptr);
    main->FormStyle = fsMDIForm;
    // Kept because the application holds a single main form that outlives this test.
    TForm* previousMain = Application->MainForm();
    Application->SetMainForm(main);
    RefreshBaseLists('G');   // no list open

    // The main form owns the lists, so deleting it frees them; their counters must be read before
    // that.
    auto* goods = new TfrmBaseList(main, 'G');
    auto* areas = new TfrmBaseList(main, 'A');
    auto* goods2 = new TfrmBaseList(main, 'G');
    auto* other = new TfrmOtherList(main);
    goods->Show();
    areas->Show();
    goods2->Show();
    other->Show();
    RefreshBaseLists('G');
    EXPECT_EQ(goods->reloads, 1);
    EXPECT_EQ(goods2->reloads, 1);
    EXPECT_EQ(areas->reloads, 0);
    EXPECT_EQ(other->reloads, 0);   // another class name
    // The kind is case-sensitive: 'g' reloads nothing, and the count stays at 1.
    RefreshBaseLists('g');
    EXPECT_EQ(goods->reloads, 1);

    // Done before the delete, so the application does not hold a pointer to a destroyed form.
    Application->SetMainForm(previousMain);
    delete main;
}

TEST_F(ShellUi, ShellMessagesReachTheMessageBox)
{
    // Sends shell messages to the real message box from here on, so the call below meets the
    // expectation.
    InstallShellMessageBox();
    Modal.ExpectMessage("日期输入错误", [](const karst::ui::TMessageBoxRequest& r) {
        EXPECT_EQ(r.Caption, "错误");
        return IDOK;
    });
    EXPECT_TRUE(CheckDateText("2004-13-01", true));
    // The handler is shared by the whole process and is removed so that later tests don't open
    // boxes.
    karst::shell::SetSystemMessageHandler(nullptr);
}
