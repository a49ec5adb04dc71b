// The graphical navigator: which click opens which function, the pictures
// from the picture folder (and a navigator without them), page switching,
// re-centring on resize and the side-panel widths.
#include "uNavigator.h"

#include "KarstPanels.h"
#include "UiTesting.h"

#include <QImage>
#include <QMdiArea>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karst::uitest;

namespace {

// Drives the navigator form through simulated clicks, resizes and different picture folders, and
// checks which functions it asks for and where it puts things. Make builds the form with a hook
// that only notes the request in calls_, so a test clicks and then reads calls_ without a real
// function window opening. The fixture owns the form and sets the application's main form aside
// for the length of a test. A test that needs a main window must show one before it calls Make.
// Two tests without the fixture check the plain functions behind the clicks and the layout.
struct Call {
    int BillId;
    int BillType;
    std::string Caption;
};

std::string sourcePictures()
{
    // A variable that is set but empty counts as unset. The fallback climbs from tests to its
    // parent directory by way of __FILE__, so if the compiler was given a relative path it holds
    // only from the same working directory.
    const char* src = std::getenv("KARST_SOURCE_DIR");
    const fs::path beside = fs::path(__FILE__).parent_path().parent_path() / "pictures";
    if (src && *src) return (fs::path(src) / "client/main/pictures").string();
    return beside.string();
}

class NavigatorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        savedMain_ = Application->MainForm();
        // With no main form set, the navigator stands alone even though its style is that of an
        // MDI child.
        Application->SetMainForm(nullptr);
    }
    void TearDown() override
    {
        // The form goes first, because its hook captures this fixture and writes to calls_, and
        // because it should be gone before the main form changes again.
        form_.reset();
        Application->SetMainForm(savedMain_);
        // This hook is program-wide. ProgramHookIsUsedWithoutOwnHook installs one that refers to a
        // local variable, which must not outlive that test.
        SetNavigatorOpenFunction({});
        UiTest::TearDown();
    }
    // A main window of 1000 by 700 with its area for child windows, shown
    // as the application's main form.
    static std::unique_ptr<TForm> ShowMainWindow()
    {
        auto main = std::make_unique<TForm>(nullptr);
        main->FormStyle = fsMDIForm;
        main->SetBounds(0, 0, 1000, 700);
        // The application is handed a raw pointer while the caller owns the window, so each caller
        // sets the main form back to null before its unique_ptr runs out of scope.
        Application->SetMainForm(main.get());
        main->Show();
        return main;
    }
    TFrmGraphFace* Make(std::string picturesDir, int screenWidth = 1024)
    {
        TGraphFaceOptions o;
        o.PicturesDir = std::move(picturesDir);
        o.ScreenWidth = screenWidth;
        // Requests are kept in the order they arrive, and the hook opens nothing itself.
        o.OpenFunction = [this](int id, int type, const std::string& caption) {
            calls_.push_back({id, type, caption});
            return false;
        };
        // The new form is built before the assignment destroys the previous one. A pointer from an
        // earlier Make is therefore dangling once a test calls Make again.
        form_ = std::make_unique<TFrmGraphFace>(nullptr, o);
        form_->Show();
        // Lets pending show and layout events run, so that callers see settled sizes.
        ProcessEvents();
        return form_.get();
    }
    // The centre of every re-centred picture sits at its recorded place
    // (within the half pixel of rounding).
    void ExpectCentred(TFrmGraphFace* f, int page)
    {
        const auto& imgs = f->FlowImages();
        int checked = 0;
        // FlowImages, RelativeX and RelativeY run in parallel: the same index means the same
        // picture in all three.
        for (std::size_t i = 0; i < imgs.size(); ++i) {
            TKarstImage* img = imgs[i];
            if (img->GetParent() != f->FlowPanels[std::size_t(page)]) continue;
            const double pw = img->GetParent()->Width, ph = img->GetParent()->Height;
            // Whole-pixel positions can miss the true centre by exactly half a pixel: a parent of
            // 101 with share 0.5 and size 0 gives 50 instead of 50.5. The extra 0.01 absorbs
            // floating-point error.
            EXPECT_NEAR(img->Left + img->Width / 2.0, pw * f->RelativeX()[i], 0.51) << img->Name;
            EXPECT_NEAR(img->Top + img->Height / 2.0, ph * f->RelativeY()[i], 0.51) << img->Name;
            ++checked;
        }
        // Without this, a page whose panel holds no pictures would pass with nothing compared.
        EXPECT_GT(checked, 0);
    }
    std::vector<Call> calls_;
    std::unique_ptr<TFrmGraphFace> form_;
    TForm* savedMain_ = nullptr;
};

// QImage compares by content, so two pictures loaded separately are equal when their pixels are.
QImage pixels(const TPicture* p) { return p->Graphic()->Image(); }

} // namespace

TEST(NavigatorTags, FunctionNamesOfTheFlowPictures)
{
    const std::map<int, std::string> expected = {
        {11, "进货订单"}, {12, "进货单"}, {13, "进货退货单"}, {15, "付款单"}, {21, "销售订单"}, {22, "销售单"},
        {23, "销售退货单"}, {24, "收款单"}, {31, "同价调拨单"}, {32, "调价单"}, {33, "报损单"},
        {34, "变价调拨单"}, {35, "生产组装单"}, {36, "报溢单"}, {41, "凭证录入"}, {42, "审核"}, {43, "记账"},
        {44, "结转损益"}, {45, "期末结账"}, {51, "现金流水账"}, {52, "银行流水账"}, {53, "银行对账单"},
        {54, "会计对账"}, {61, "工资项目设置"}, {62, "工资发放明细表"}, {63, "工资费用分配"}, {64, "支付工资"},
        {71, "固定资产增加"}, {72, "固定资产减少"}, {73, "固定资产减值准备"}, {74, "固定资产变更"},
        {75, "计提折旧"}, {81, "备份"}, {82, "恢复"}, {83, "权限管理"}, {84, "用户配置"}, {85, "系统日志"}};
    for (const auto& [tag, name] : expected) EXPECT_EQ(NavigatorFunctionOfTag(tag), name) << tag;
    // Gaps between valid tags, such as 14 and 16, and the three-digit numbers must give an empty
    // name, not that of a neighbour.
    for (int inert : {0, 1, 14, 16, 86, 111, 112, 114, 331, 334, 441, 445, 551, 554})
        EXPECT_EQ(NavigatorFunctionOfTag(inert), "") << inert;
}

TEST(NavigatorTags, CentringRoundsHalvesToEven)
{
    // The expected position is parent * rel - size / 2, with ties going to the even number. 630 *
    // 0.5 - 44 is 271 exactly, while 50.5 becomes 50, where rounding halves away from zero would
    // give 51. The last row shows that a negative position is kept and not clamped to 0.
    const struct {
        int parent;
        double rel;
        int size;
        int pos;
    } cases[] = {
        {101, 0.5, 0, 50},     // 50.5 -> 50
        {103, 0.5, 0, 52},     // 51.5 -> 52
        {100, 0.5, 1, 50},     // 49.5 -> 50
        {100, 0.5, 3, 48},     // 48.5 -> 48
        {200, 0.25, 40, 30},
        {630, 0.5, 88, 271},
        {10, 0.1, 3, 0},       // -0.5 -> 0
        {10, 0.1, 5, -2},      // -1.5 -> -2
    };
    for (const auto& c : cases) EXPECT_EQ(CentredPosition(c.parent, c.rel, c.size), c.pos) << c.parent << " " << c.rel;
}

TEST_F(NavigatorTest, WindowAndPages)
{
    TFrmGraphFace* f = Make(sourcePictures());
    EXPECT_EQ(std::string(f->Caption), "主界面");
    EXPECT_EQ(f->BorderStyle, bsNone);
    EXPECT_EQ(f->FormStyle, fsMDIChild);
    EXPECT_EQ(f->WindowState, wsMaximized);
    // Fatal, because the loop below indexes eight pages.
    ASSERT_EQ(f->nbNavigator->PageCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f->nbNavigator->Pages(i)->Name, TFrmGraphFace::PageNames[std::size_t(i)]);
        EXPECT_EQ(std::string(f->TabPictures[std::size_t(i)]->Hint), TFrmGraphFace::PageNames[std::size_t(i)]);
        EXPECT_EQ(f->TabPictures[std::size_t(i)]->Tag, 1);
        EXPECT_EQ(f->SidePanels[std::size_t(i)]->Name, "Panel" + std::to_string(i + 1));
    }
    EXPECT_EQ(f->nbNavigator->ActivePage.get(), "BuyMenu");
    // Every function of the tag table has exactly one picture.
    std::set<int> tags;
    for (TKarstImage* img : f->FlowImages())
        if (img->Tag != 0) {
            // insert reports false for a tag already in the set, which is how two pictures with
            // the same function are caught.
            EXPECT_TRUE(tags.insert(img->Tag).second) << img->Tag;
            EXPECT_NE(NavigatorFunctionOfTag(img->Tag), "") << img->Tag;
        }
    // 37 is the number of entries in the table of FunctionNamesOfTheFlowPictures. Duplicates do
    // not enlarge the set, so a picture that is missing lowers this count.
    EXPECT_EQ(tags.size(), 37u);
}

TEST_F(NavigatorTest, ClicksOpenTheirFunctions)
{
    TFrmGraphFace* f = Make(sourcePictures());
    Click(f->Find<TKarstImage>("imgFlow12"));
    ASSERT_EQ(calls_.size(), 1u);
    // The navigator identifies the function by its caption alone; both numbers stay 0.
    EXPECT_EQ(calls_[0].BillId, 0);
    EXPECT_EQ(calls_[0].BillType, 0);
    EXPECT_EQ(calls_[0].Caption, "进货单");

    // Summary labels and arrows are inert.
    Click(f->Find<TLabel>("lblSum112"));
    Click(f->Find<TKarstImage>("imgArrow1_1"));
    EXPECT_EQ(calls_.size(), 1u);

    // A report link opens its caption without blanks.
    TLabel* link = f->Find<TLabel>("lblReport3_5");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Caption.get(), "库存明细表");
    // Trailing blanks here, then a leading and an inner one below: both must come down to the same
    // caption.
    link->Caption = "库存明细表   ";
    Click(link);
    link->Caption = " 库存 明细表";
    Click(link);
    ASSERT_EQ(calls_.size(), 3u);
    EXPECT_EQ(calls_[1].Caption, "库存明细表");
    EXPECT_EQ(calls_[2].Caption, "库存明细表");

    // Every picture of every page and every report link reaches the dispatcher.
    calls_.clear();
    int links = 0;
    for (int i = 0; i < 8; ++i) {
        // Brings the page to the front before its links are clicked. The tab click itself must not
        // request a function, or calls_ would outnumber links below.
        Click(f->TabPictures[std::size_t(i)]);
        for (TComponent* c : f->ComponentList()) {
            auto* l = dynamic_cast<TLabel*>(c);
            // Only labels that sit directly on this page's side panel count as links; labels
            // elsewhere on the form are passed over.
            if (l && l->GetParent() == f->SidePanels[std::size_t(i)]) {
                Click(l);
                ++links;
            }
        }
    }
    // One term for each page in tab order, 64 links together.
    EXPECT_EQ(links, 8 + 8 + 8 + 8 + 8 + 5 + 6 + 13);
    EXPECT_EQ(int(calls_.size()), links);
    // Calls the handler directly, so pictures on hidden pages are reached too. Pictures with tag 0
    // are in the list as well and must add nothing: 64 + 37 makes 101 calls.
    for (TKarstImage* img : f->FlowImages()) f->FlowPictureClick(img);
    EXPECT_EQ(int(calls_.size()), links + 37);
}

TEST_F(NavigatorTest, ProgramHookIsUsedWithoutOwnHook)
{
    std::vector<std::string> got;
    SetNavigatorOpenFunction([&](int, int, const std::string& caption) {
        got.push_back(caption);
        return true;
    });
    // The empty third option leaves the form without a hook of its own, so the request has to go
    // to the program-wide one.
    TFrmGraphFace f(nullptr, TGraphFaceOptions{sourcePictures(), 1024, {}});
    f.FlowPictureClick(f.Find<TKarstImage>("imgFlow85"));
    EXPECT_EQ(got, std::vector<std::string>{"系统日志"});
}

TEST_F(NavigatorTest, PicturesFromTheFolder)
{
    TFrmGraphFace* f = Make(sourcePictures());
    ASSERT_TRUE(f->PicturesLoaded());
    for (TImage* tab : f->TabPictures) EXPECT_FALSE(tab->Picture->Empty()) << tab->Name;
    EXPECT_FALSE(f->imgHome->Picture->Empty());
    for (TKarstImage* img : f->FlowImages()) {
        EXPECT_FALSE(img->Picture->Empty()) << img->Name;
        EXPECT_FALSE(img->DynamicPicture()->Empty()) << img->Name;
        if (img->Tag != 0) {
            // The highlighted picture is the "HOT" one, not the normal one.
            EXPECT_NE(pixels(img->Picture), pixels(img->DynamicPicture())) << img->Name;
            EXPECT_EQ(img->Cursor, crHand) << img->Name;
        } else {
            EXPECT_EQ(img->Cursor, crDefault) << img->Name;
        }
    }
    EXPECT_EQ(f->Find<TLabel>("lblSum441")->Cursor, crHand);
    // Under the mouse the picture becomes the highlighted one, and back.
    TKarstImage* img = f->Find<TKarstImage>("imgFlow41");
    // Kept as a copy, since the hover replaces what img->Picture shows.
    const QImage normal = pixels(img->Picture);
    img->MouseEnter();
    EXPECT_NE(pixels(img->Picture), normal);
    img->MouseLeave();
    EXPECT_EQ(pixels(img->Picture), normal);
}

TEST_F(NavigatorTest, TabClickSwitchesPageAndHighlights)
{
    TFrmGraphFace* f = Make(sourcePictures());
    TImage* buy = f->TabPictures[0];
    TImage* sale = f->TabPictures[1];
    // BuyMenu is already the active page, yet its tab still shows the normal picture here: the
    // highlight comes with a click, as the last check of this test relies on.
    const QImage buyNormal = pixels(buy->Picture);
    const QImage saleNormal = pixels(sale->Picture);
    Click(sale);
    EXPECT_EQ(f->nbNavigator->ActivePage.get(), "SaleMenu");
    EXPECT_TRUE(f->nbNavigator->Pages(1)->Visible);
    EXPECT_FALSE(f->nbNavigator->Pages(0)->Visible);
    EXPECT_NE(pixels(sale->Picture), saleNormal);
    ExpectCentred(f, 1);
    Click(buy);
    EXPECT_EQ(f->nbNavigator->ActivePage.get(), "BuyMenu");
    EXPECT_EQ(pixels(sale->Picture), saleNormal);
    EXPECT_NE(pixels(buy->Picture), buyNormal);
}

TEST_F(NavigatorTest, ResizeKeepsPicturesAtTheirRelativeCentres)
{
    TFrmGraphFace* f = Make(sourcePictures());
    ASSERT_EQ(f->FlowImages().size(), f->RelativeX().size());
    // Taken at the design size: the first picture of the purchase page.
    EXPECT_NEAR(f->RelativeX()[0], 90.0 / 630.0, 1e-9);
    // The form starts maximised; it has to leave that state for the bounds below to take effect.
    f->WindowState = wsNormal;
    // The odd sizes bring fractions into the centring, so rounding is exercised too.
    for (auto [w, h] : {std::pair{1000, 700}, std::pair{641, 433}, std::pair{1280, 1001}}) {
        f->SetBounds(0, 0, w, h);
        ProcessEvents();
        EXPECT_EQ(f->FlowPanels[0]->Width, w - f->SidePanels[0]->Width);
        ExpectCentred(f, 0);
    }
    // A page shown later is laid out when it is shown.
    Click(f->TabPictures[3]);
    ExpectCentred(f, 3);
}

TEST_F(NavigatorTest, WithoutPicturesEverythingStillWorks)
{
    TFrmGraphFace* f = Make((fs::temp_directory_path() / "no-such-glyphpack").string());
    EXPECT_FALSE(f->PicturesLoaded());
    for (TImage* tab : f->TabPictures) EXPECT_TRUE(tab->Picture->Empty());
    for (TKarstImage* img : f->FlowImages()) {
        EXPECT_TRUE(img->Picture->Empty());
        EXPECT_EQ(img->Cursor, crDefault);
    }
    Click(f->Find<TKarstImage>("imgFlow75"));
    Click(f->TabPictures[2]);
    EXPECT_EQ(f->nbNavigator->ActivePage.get(), "StockMenu");
    Click(f->Find<TLabel>("lblReport3_1"));
    // Two calls for three clicks: the tab click between them only changes the page.
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].Caption, "计提折旧");
    EXPECT_EQ(calls_[1].Caption, "库存状况表");
    // The centres are known without pictures, so resizing lays them out.
    EXPECT_EQ(f->RelativeX().size(), f->FlowImages().size());
    f->WindowState = wsNormal;
    f->SetBounds(0, 0, 1111, 777);
    ProcessEvents();
    ExpectCentred(f, 2);
}

TEST_F(NavigatorTest, MissingAndDamagedPicturesAreSkipped)
{
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an interrupted run with the same id left.
    const fs::path dir = fs::temp_directory_path() / ("glyphpack-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path src = sourcePictures();
    fs::copy_file(src / "BuyMenu.jpg", dir / "BuyMenu.jpg");
    fs::copy_file(src / "Flow11.jpg", dir / "Flow11.jpg");       // no "HOT" form
    fs::copy_file(src / "Flow12HOT.jpg", dir / "Flow12HOT.jpg"); // only the "HOT" form
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the form reads the folder.
    std::ofstream(dir / "Flow13.jpg") << "not a picture";
    // Starts like a JPEG and then breaks off. The explicit length of 8 covers the four leading
    // bytes and the four characters after them.
    std::ofstream(dir / "SaleMenu.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0 cut", 8);

    TFrmGraphFace* f = Make(dir.string());
    // Unreadable files among the pictures do not turn this false.
    EXPECT_TRUE(f->PicturesLoaded());
    EXPECT_FALSE(f->TabPictures[0]->Picture->Empty());
    EXPECT_TRUE(f->TabPictures[1]->Picture->Empty());
    TKarstImage* i11 = f->Find<TKarstImage>("imgFlow11");
    EXPECT_FALSE(i11->Picture->Empty());
    // With no "HOT" file the normal picture serves as the highlighted one too, so hovering changes
    // nothing.
    EXPECT_EQ(pixels(i11->Picture), pixels(i11->DynamicPicture()));
    TKarstImage* i12 = f->Find<TKarstImage>("imgFlow12");
    // The fallback does not work the other way: a "HOT" file alone leaves the normal picture
    // empty.
    EXPECT_TRUE(i12->Picture->Empty());
    EXPECT_FALSE(i12->DynamicPicture()->Empty());
    EXPECT_TRUE(f->Find<TKarstImage>("imgFlow13")->Picture->Empty());
    // A tab whose "HOT" picture is missing keeps the picture it has.
    Click(f->TabPictures[0]);
    EXPECT_FALSE(f->TabPictures[0]->Picture->Empty());
    fs::remove_all(dir);
}

TEST_F(NavigatorTest, SidePanelWidths)
{
    // A screen of 800: 150 from the start, and maximising does not widen them.
    TFrmGraphFace* narrow = Make(sourcePictures(), 800);
    for (TPanel* p : narrow->SidePanels) EXPECT_EQ(p->Width, 150);
    narrow->WindowStateChanged(true);
    for (TPanel* p : narrow->SidePanels) EXPECT_EQ(p->Width, 150);

    // This destroys the first form, so narrow must not be used from here on.
    TFrmGraphFace* wide = Make(sourcePictures(), 1280);
    for (TPanel* p : wide->SidePanels) EXPECT_EQ(p->Width, 170);
    wide->WindowState = wsNormal;
    ProcessEvents();
    for (TPanel* p : wide->SidePanels) EXPECT_EQ(p->Width, 150);
    // Calls the handler directly while WindowState is still wsNormal, which tests the widening on
    // its own.
    wide->WindowStateChanged(true);
    for (TPanel* p : wide->SidePanels) EXPECT_EQ(p->Width, 170);
    // Going from 150 to 170 takes 20 pixels from the flow panel, so the pictures must have been
    // centred again.
    ExpectCentred(wide, 0);
}

TEST_F(NavigatorTest, HomeOpensTheProductPage)
{
    TFrmGraphFace* f = Make(sourcePictures());
    Click(f->imgHome);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(Modal.OpenedDocuments().empty());
    EXPECT_EQ(Modal.OpenedDocuments().back(), NavigatorHomePage);
}

TEST_F(NavigatorTest, CountsAsOneChildOfTheMainWindow)
{
    auto main = ShowMainWindow();
    TFrmGraphFace* f = Make(sourcePictures());
    EXPECT_EQ(main->MDIChildCount(), 1);
    EXPECT_EQ(main->MDIChildren(0), f);
    // The child is destroyed while the main window still exists, so the count can be seen to drop;
    // TearDown then finds form_ already empty.
    form_.reset();
    ProcessEvents();
    EXPECT_EQ(main->MDIChildCount(), 0);
    Application->SetMainForm(nullptr);
}

// The navigator has no border in the main window either: no title bar
// (with buttons that minimise it to an icon or float it) above the page,
// which covers the whole area from its top left corner.
TEST_F(NavigatorTest, FillsTheAreaWithoutTitleBarOrBorder)
{
    auto main = ShowMainWindow();
    TFrmGraphFace* f = Make(sourcePictures());
    ProcessEvents();
    QWidget* viewport = main->MdiArea()->viewport();
    // A title bar or border would shift the form's own corner away from the viewport's origin.
    EXPECT_EQ(f->Widget()->mapTo(viewport, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(f->Widget()->size(), viewport->size());
    form_.reset();
    ProcessEvents();
    Application->SetMainForm(nullptr);
}

// A window opened over the page at its own size takes the maximised state
// from it; the page still fills the area behind that window, and fills the
// frame again once the window is gone.
TEST_F(NavigatorTest, StaysBehindAWindowOpenedOverItFillingTheArea)
{
    auto main = ShowMainWindow();
    TFrmGraphFace* f = Make(sourcePictures());
    ProcessEvents();
    // Taken before the second window opens, so the later checks compare against the undisturbed
    // area.
    const QRect area = main->MdiArea()->viewport()->rect();
    ASSERT_EQ(f->FrameWidget()->geometry(), area);

    auto* bill = new TForm(Application);
    bill->FormStyle = fsMDIChild;
    bill->SetBounds(0, 0, 500, 300);
    // With caFree the window is destroyed as a result of Close, so bill must not be touched after
    // that.
    bill->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    bill->Show();
    if (bill->WindowState == wsMaximized) bill->WindowState = wsNormal;   // opened at its own size
    ProcessEvents();
    EXPECT_EQ(main->ActiveMDIChild(), bill);
    EXPECT_TRUE(f->FrameWidget()->isVisible());
    EXPECT_EQ(f->FrameWidget()->geometry(), area);

    bill->Close();
    ProcessEvents();
    EXPECT_EQ(f->WindowState, wsMaximized);
    EXPECT_EQ(f->FrameWidget()->geometry(), area);
    form_.reset();
    ProcessEvents();
    Application->SetMainForm(nullptr);
}
