// The navigator window: its controls are built in a fixed creation order
// (the order the picture loader and the re-centring walk), at a design size
// of 800 x 600; the pictures are loaded and the relative centres taken at
// that size, and only then are the panels aligned and the window maximised.
#include "uNavigator.h"

#include "NavigatorFlows.h"

#include "KarstHelp.h"
#include "KarstOther.h"
#include "KarstPanels.h"

#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// A function-local static is built on first use, so the hook can be set or read during start-up
// without depending on the order in which static objects of different sources are constructed. The
// reference lets SetNavigatorOpenFunction assign straight into it.
TOpenFunctionHook& globalOpenFunction()
{
    static TOpenFunctionHook hook;
    return hook;
}

// The design of one page: pictures and arrows on a grid of cells, summary
// labels under some cells, and the report links of the side panel.
struct FlowCell {
    // One number ties a picture to its name, its files and its function: tag 11 becomes the
    // component imgFlow11 with the hint Flow11, which loads Flow11.jpg and Flow11HOT.jpg, and a
    // click looks up 11 in NavigatorFlows.
    int Tag;
    int Col;
    int Row;
};
// The cell is the one the arrow leaves from. On the first page {1, 0, false} leads from the
// picture in column 1, row 0 down to the one in column 1, row 1.
struct ArrowCell {
    int Col;
    int Row;
    bool Right;   // to the next column; else down to the next row
};
struct SummaryLabel {
    int Tag;
    const char* Caption;
};
struct PageDesign {
    std::vector<FlowCell> Pictures;
    std::vector<ArrowCell> Arrows;
    std::vector<SummaryLabel> Labels;
    std::vector<const char*> Reports;
};

// The position in this array pairs a design with PageNames at the same index, so the two must be
// reordered together. The tens digit of a picture's tag follows the same order: 11 to 15 belong to
// the first page, 81 to 85 to the last. An empty list just leaves that kind of control off the
// page.
const std::array<PageDesign, TFrmGraphFace::PageCount>& pageDesigns()
{
    static const std::array<PageDesign, TFrmGraphFace::PageCount> pages = {{
        {{{11, 0, 0}, {12, 1, 0}, {15, 2, 0}, {13, 1, 1}},
         {{0, 0, true}, {1, 0, true}, {1, 0, false}},
         {{111, "采购订货"}, {112, "验收入库"}, {113, "退货出库"}, {114, "付款结算"}},
         {"进货订单汇总表", "进货订单明细表", "商品进货汇总表", "商品进货明细表", "供应商进货汇总表",
          "供应商进货明细表", "仓库进货汇总表", "仓库进货明细表"}},
        {{{21, 0, 0}, {22, 1, 0}, {24, 2, 0}, {23, 1, 1}},
         {{0, 0, true}, {1, 0, true}, {1, 0, false}},
         {},
         {"职员销售明细表", "职员销售汇总表", "客户销售汇总表", "客户销售明细表", "商品销售明细表",
          "商品销售汇总表", "销售订单明细表", "销售订单汇总表"}},
        {{{31, 0, 0}, {34, 1, 0}, {32, 2, 0}, {35, 0, 1}, {36, 1, 1}, {33, 2, 1}},
         {},
         {{331, "库内调拨"}, {332, "价格调整"}, {333, "报溢入库"}, {334, "报损出库"}},
         {"库存状况表", "库存盘点", "全能进销存变动表", "库存上限报警", "库存明细表", "库存下限报警",
          "库存分布表", "库存报警设置"}},
        {{{41, 0, 0}, {42, 1, 0}, {43, 2, 0}, {44, 2, 1}, {45, 2, 2}},
         {{0, 0, true}, {1, 0, true}, {2, 0, false}, {2, 1, false}},
         {{441, "填制凭证"}, {442, "审核凭证"}, {443, "登记账簿"}, {444, "损益结转"},
          {445, "月末结账"}},
         {"凭证查找", "现金流量表", "明细分类账", "科目日记账", "科目余额表", "总分类账", "利润表",
          "资产负债表"}},
        {{{51, 0, 0}, {52, 0, 1}, {53, 1, 1}, {54, 2, 0}},
         {{0, 1, true}},
         {{551, "现金日记"}, {552, "银行日记"}, {553, "银行对账"}, {554, "账账核对"}},
         {"出纳轧账", "支票管理", "银行票据管理", "银行对账", "余额调节表", "现金期初录入", "银行期初录入",
          "设置启用期间"}},
        {{{61, 0, 0}, {62, 1, 0}, {63, 2, 0}, {64, 3, 0}},
         {{0, 0, true}, {1, 0, true}, {2, 0, true}},
         {},
         {"计件工资查询", "工种工序统计表", "工资发放表", "职员工资报表", "打印工资条"}},
        {{{71, 0, 0}, {72, 0, 1}, {74, 1, 0}, {73, 1, 1}, {75, 2, 0}},
         {{0, 0, true}, {1, 0, true}},
         {},
         {"固定资产类别", "固定资产增减方式", "固定资产使用状况", "固定资产折旧表", "累计工作量查询",
          "固定资产清单"}},
        {{{81, 0, 0}, {82, 1, 0}, {83, 0, 1}, {84, 1, 1}, {85, 2, 0}},
         {},
         {},
         {"单据格式配置", "单据编号设置", "单据审核设置", "账套修复", "升级补丁", "短消息", "短消息管理", "地区",
          "客户", "商品", "仓库", "部门", "供应商"}},
    }};
    return pages;
}

// The design size: a window of 800 x 600 whose side panels are 170 wide.
constexpr int DesignWidth = 800;
constexpr int DesignHeight = 600;
constexpr int TopHeight = 60;
constexpr int SideWidth = 170;
constexpr int FlowWidth = DesignWidth - SideWidth;
constexpr int FlowHeight = DesignHeight - TopHeight;
// The widest page uses four columns and ends at 15 + 4 * 150 = 615, inside the flow width of 630.
// The tallest uses three rows and ends at 40 + 3 * 140 = 460, inside the flow height of 540. A
// fifth column would run under the side panel.
constexpr int CellWidth = 150;
constexpr int CellHeight = 140;
constexpr int GridLeft = 15;
constexpr int GridTop = 40;
constexpr int PictureWidth = 88;
constexpr int PictureHeight = 64;

// Both count from zero in design pixels: column 0 is centred at 15 + 75 = 90 and column 2 at 390;
// row 0 is centred at 40 + 70 - 10 = 100 and row 1 at 240.
int cellCentreX(int col) { return GridLeft + col * CellWidth + CellWidth / 2; }
int cellCentreY(int row) { return GridTop + row * CellHeight + CellHeight / 2 - 10; }

// Hints are picture names, not texts for the operator: no tool tip.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event before the widget sees it; events other than the tool tip
    // request pass through untouched.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ToolTip; }
};

// The picture folder of the program: "Glyphpack" in the program folder,
// else the pictures kept beside these sources.
std::string findPicturesDir(const std::string& given)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder given explicitly is final: if it does not exist the result is empty, and the two
    // default places are not tried. The error_code overload makes a failed check answer false
    // instead of throwing.
    if (!given.empty()) return fs::is_directory(given, ec) ? given : std::string();
    std::string exeDir;
    GetExeDir(exeDir);
    const fs::path own = fs::path(exeDir) / "Glyphpack";
    if (fs::is_directory(own, ec)) return own.string();
    // __FILE__ may be a relative path, depending on how the compiler was called. It would then be
    // resolved against the working directory, so the folder counts only when the path is absolute.
    const fs::path beside = fs::path(__FILE__).parent_path() / "pictures";
    if (beside.is_absolute() && fs::is_directory(beside, ec)) return beside.string();
    return {};
}

} // namespace

void SetNavigatorOpenFunction(TOpenFunctionHook hook) { globalOpenFunction() = std::move(hook); }

// The first entry with the tag wins. An empty result tells the caller that the tag opens nothing.
std::string NavigatorFunctionOfTag(int tag)
{
    for (const TNavigatorFlow& f : NavigatorFlows)
        if (f.Tag == tag)
            return f.Function;
    return {};
}

// A picture 88 wide with its centre at 1/7 starts at 90 - 44 = 46 in a parent of 630 and at 180 -
// 44 = 136 in one of 1260. A start of 2.5 becomes 2, one of 3.5 becomes 4. The result can be
// negative when the parent is too small.
int CentredPosition(int parentSize, double relative, int size)
{
    // nearbyint rounds halves to the even neighbour in the default mode.
    return int(std::nearbyint(double(parentSize) * relative - double(size) / 2.0));
}

// ---- notebook -------------------------------------------------------------------------

TNotebook::TNotebook(TComponent* AOwner) : TPanel(AOwner)
{
    BevelOuter = bvNone;
}

// The page belongs to the notebook's own owner where there is one, so in the navigator it joins
// the form's components beside the pictures. The notebook keeps plain pointers in order of adding,
// and that order is the page index.
TPanel* TNotebook::AddPage(const std::string& name)
{
    auto* page = new TPanel(Owner() ? Owner() : this);
    page->Name = name;
    page->BevelOuter = bvNone;
    page->Parent = this;
    page->SetBounds(0, 0, Width, Height);
    // Tested before the page is stored, so the first page alone starts visible, in step with
    // active_ moving from -1 to 0 below.
    page->Visible = pages_.empty();
    page->Align = alClient;
    pages_.push_back(page);
    if (active_ < 0) active_ = 0;
    return page;
}

TPanel* TNotebook::Pages(int i) const
{
    // Out-of-range indexes give nullptr, which also covers active_ being -1 while the notebook is
    // empty.
    return i >= 0 && i < int(pages_.size()) ? pages_[std::size_t(i)] : nullptr;
}

std::string TNotebook::GetActivePage() const
{
    const TPanel* p = Pages(active_);
    return p ? p->Name : std::string();
}

// Takes the first page with the name, hides the others and then aligns again, so that the page
// just shown gets the current client area. With an unknown name the loop runs out and the shown
// page stays.
void TNotebook::SetActivePage(const std::string& name)
{
    for (int i = 0; i < int(pages_.size()); ++i) {
        if (pages_[std::size_t(i)]->Name != name) continue;
        active_ = i;
        for (int j = 0; j < int(pages_.size()); ++j) pages_[std::size_t(j)]->Visible = (j == i);
        Realign();
        return;
    }
}

// ---- the navigator --------------------------------------------------------------------

const std::array<const char*, TFrmGraphFace::PageCount> TFrmGraphFace::PageNames = {
    "BuyMenu", "SaleMenu", "StockMenu", "CWMenu", "CNMenu", "PayMenu", "GDMenu", "SystemMenu"};

// The tool tip filter is created in the initialiser list because buildPages already installs it on
// the pictures. Aligning after loadPictures is what lets the panels' resize handlers move
// pictures: until the centres are recorded, RecentrePictures has nothing to walk.
TFrmGraphFace::TFrmGraphFace(TComponent* AOwner, TGraphFaceOptions options)
    : TForm(AOwner), options_(std::move(options)), noToolTips_(new NoToolTips(this))
{
    Name = "FrmGraphFace";
    Caption = "主界面";
    BorderStyle = bsNone;
    FormStyle = fsMDIChild;
    SetBounds(0, 0, DesignWidth, DesignHeight);
    buildPages();
    loadPictures();
    pnlTop->Align = alTop;
    nbNavigator->Align = alClient;
    for (int i = 0; i < PageCount; ++i) {
        SidePanels[std::size_t(i)]->Align = alRight;
        FlowPanels[std::size_t(i)]->Align = alClient;
    }
    OnResize = [this](TObject*) { RecentrePictures(); };
    WindowState = wsMaximized;
}

TFrmGraphFace::~TFrmGraphFace() = default;

void TFrmGraphFace::buildPages()
{
    pnlTop = new TPanel(this);
    pnlTop->Name = "pnlTop";
    pnlTop->BevelOuter = bvNone;
    pnlTop->Color = clWhite;
    pnlTop->SetBounds(0, 0, DesignWidth, TopHeight);

    // These are TImage and not TKarstImage, so recordCentres passes them over and they keep their
    // place in the top strip. The hint doubles as the base name of the JPEG file.
    auto plainPicture = [this](const std::string& name, const std::string& hint, int left, int width) {
        auto* img = new TImage(this);
        img->Name = name;
        img->Parent = pnlTop;
        img->SetBounds(left, 8, width, 44);
        img->Hint = hint;
        img->Transparent = true;
        img->Widget()->installEventFilter(noToolTips_);
        return img;
    };
    for (int i = 0; i < PageCount; ++i) {
        const std::string hint = PageNames[std::size_t(i)];
        // Tabs are 80 wide with a gap of 4: the first starts at 8, the eighth at 8 + 7 * 84 = 596
        // and ends at 676, clear of the Home picture at 690.
        TImage* tab = plainPicture("img" + hint, hint, 8 + i * 84, 80);
        tab->Stretch = true;
        // The tag is not a function number here, since the click goes to TabPictureClick. Being
        // non-zero, it earns the tab the hand cursor in loadPictures.
        tab->Tag = 1;
        tab->OnClick = [this](TObject* s) { TabPictureClick(s); };
        TabPictures[std::size_t(i)] = tab;
    }
    imgHome = plainPicture("imgHome", "Home", DesignWidth - 110, 48);
    imgHome->OnClick = [this](TObject* s) { HomeClick(s); };
    imgHelp = plainPicture("imgHelp", "Help", DesignWidth - 56, 48);
    imgHelp->OnClick = [this](TObject* s) { HelpClick(s); };

    nbNavigator = new TNotebook(this);
    nbNavigator->Name = "nbNavigator";
    nbNavigator->SetBounds(0, TopHeight, DesignWidth, FlowHeight);

    const auto& designs = pageDesigns();
    for (int i = 0; i < PageCount; ++i) {
        const PageDesign& design = designs[std::size_t(i)];
        TPanel* page = nbNavigator->AddPage(PageNames[std::size_t(i)]);
        page->SetBounds(0, 0, DesignWidth, FlowHeight);

        auto* side = new TPanel(this);
        side->Name = "Panel" + std::to_string(i + 1);
        side->Parent = page;
        side->BevelOuter = bvNone;
        side->Color = TColor(0xF7EFE6);
        side->SetBounds(FlowWidth, 0, SideWidth, FlowHeight);
        SidePanels[std::size_t(i)] = side;

        auto* flow = new TPanel(this);
        flow->Name = "pnlFlow" + std::to_string(i + 1);
        flow->Parent = page;
        flow->BevelOuter = bvNone;
        flow->Color = clWhite;
        flow->SetBounds(0, 0, FlowWidth, FlowHeight);
        // Aligning or resizing the window changes this panel's size, and the pictures are placed
        // relative to it. The handler recentres the pictures of all pages, not just those on this
        // panel.
        flow->OnResize = [this](TObject*) { RecentrePictures(); };
        FlowPanels[std::size_t(i)] = flow;

        // The cell gives the centre, so half the picture size is taken off: tag 11 in cell 0, 0
        // starts at 90 - 44 = 46 and 100 - 32 = 68.
        for (const FlowCell& cell : design.Pictures) {
            auto* img = new TKarstImage(this);
            img->Name = "imgFlow" + std::to_string(cell.Tag);
            img->Parent = flow;
            img->SetBounds(cellCentreX(cell.Col) - PictureWidth / 2, cellCentreY(cell.Row) - PictureHeight / 2,
                           PictureWidth, PictureHeight);
            img->Hint = "Flow" + std::to_string(cell.Tag);
            img->Tag = cell.Tag;
            img->Widget()->installEventFilter(noToolTips_);
            img->OnClick = [this](TObject* s) { FlowPictureClick(s); };
        }
        int arrowNo = 0;
        // Arrows get neither a tag nor a click handler, so loadPictures looks for no highlighted
        // form of them. They are still TKarstImage, so they move along with the pictures they
        // join.
        for (const ArrowCell& a : design.Arrows) {
            auto* img = new TKarstImage(this);
            img->Name = "imgArrow" + std::to_string(i + 1) + "_" + std::to_string(++arrowNo);
            img->Parent = flow;
            // From cell 0, 0 a right arrow spans 145 to 185, within the gap between pictures
            // ending at 134 and starting at 196. A down arrow spans 146 to 186, between pictures
            // ending at 132 and starting at 208.
            if (a.Right)
                img->SetBounds(GridLeft + (a.Col + 1) * CellWidth - 20, cellCentreY(a.Row) - 10, 40, 20);
            else
                img->SetBounds(cellCentreX(a.Col) - 10, GridTop + (a.Row + 1) * CellHeight - 10 - 20 - 4, 20, 40);
            img->Hint = a.Right ? "ArrowRight" : "ArrowDown";
            img->Widget()->installEventFilter(noToolTips_);
        }
        // The summary of the page's steps: one line along the top, which
        // stays where it is when the pictures move with the window.
        int step = 0;
        // Labels share the pictures' click handler, so one opens something just when its tag is
        // listed in NavigatorFlows. Their spacing is 100 for a width of 96; the fifth starts at 15
        // + 400 = 415.
        for (const SummaryLabel& l : design.Labels) {
            auto* label = new TLabel(this);
            label->Name = "lblSum" + std::to_string(l.Tag);
            label->Parent = flow;
            label->AutoSize = false;
            label->Transparent = true;
            label->Caption = std::to_string(step + 1) + ". " + l.Caption;
            label->Font->Color = TColor(0x606060);
            label->SetBounds(GridLeft + step * 100, 12, 96, 18);
            label->Tag = l.Tag;
            label->OnClick = [this](TObject* s) { FlowPictureClick(s); };
            ++step;
        }
        int linkNo = 0;
        // The caption is more than text: ReportLinkClick sends it, without spaces, to the
        // dispatcher as the function name. Rewording a link therefore changes what it opens. The
        // longest column has 13 links and ends at 24 + 12 * 28 + 20 = 380.
        for (const char* report : design.Reports) {
            auto* link = new TLabel(this);
            link->Name = "lblReport" + std::to_string(i + 1) + "_" + std::to_string(linkNo + 1);
            link->Parent = side;
            link->Transparent = true;
            link->Caption = report;
            link->Font->Color = TColor(0x8B3A1E);
            link->SetBounds(18, 24 + linkNo * 28, 140, 20);
            link->OnClick = [this](TObject* s) { ReportLinkClick(s); };
            ++linkNo;
        }
    }
}

// Returns false and leaves the target picture untouched when there is no folder, no target, no
// such file or no readable image. Callers rely on this to keep the old picture without checking
// first.
bool TFrmGraphFace::loadJpeg(const std::string& name, TPicture* into) const
{
    if (picturesDir_.empty() || !into) return false;
    const std::string path = (std::filesystem::path(picturesDir_) / (name + ".jpg")).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    QImage image;
    std::string error;
    if (!karst::ui::ReadJpeg(path, image, error) || image.isNull()) return false;
    TBitmap bitmap;
    bitmap.SetImage(image);
    into->Assign(&bitmap);
    return true;
}

// The three vectors run in parallel: index i is the same image in each. A centre is stored as a
// fraction of the parent, for example (46 + 44) / 630 = 0.143 across. A parent without a size yet
// falls back to the design size, which also avoids dividing by zero.
void TFrmGraphFace::recordCentres()
{
    karstImages_.clear();
    relX_.clear();
    relY_.clear();
    for (TComponent* c : ComponentList()) {
        auto* img = dynamic_cast<TKarstImage*>(c);
        if (!img) continue;
        const TControl* parent = img->GetParent();
        const int pw = parent && parent->Width > 0 ? int(parent->Width) : FlowWidth;
        const int ph = parent && parent->Height > 0 ? int(parent->Height) : FlowHeight;
        karstImages_.push_back(img);
        relX_.push_back((double(img->Left) + double(img->Width) / 2.0) / double(pw));
        relY_.push_back((double(img->Top) + double(img->Height) / 2.0) / double(ph));
    }
}

void TFrmGraphFace::loadPictures()
{
    // The centres are taken whether or not there are pictures, so that a
    // navigator without its picture folder still lays itself out on resize.
    recordCentres();
    picturesDir_ = findPicturesDir(options_.PicturesDir);
    if (picturesDir_.empty()) return;

    const auto& all = ComponentList();
    // The top panel, created first in buildPages, has neither picture nor tag, so starting at 1
    // passes nothing that needs work. Besides loading pictures, the loop gives tagged controls the
    // hand cursor.
    for (std::size_t i = 1; i < all.size(); ++i) {
        TComponent* c = all[i];
        if (auto* k = dynamic_cast<TKarstImage*>(c)) {
            const std::string hint = k->Hint;
            if (!hint.empty()) {
                // The normal picture also serves as the dynamic one at first, so an image whose
                // HOT file is missing still has one. The HOT picture must come after it.
                TPicture normal;
                if (loadJpeg(hint, &normal)) {
                    k->Picture->Assign(normal.Graphic());
                    k->SetDynamicPicture(&normal);
                }
                if (k->Tag != 0) {
                    TPicture hot;
                    if (loadJpeg(hint + "HOT", &hot)) {
                        k->Transparent = true;
                        k->SetDynamicPicture(&hot);
                    }
                }
            }
        } else if (auto* img = dynamic_cast<TImage*>(c)) {
            // A missing picture leaves the image as it was.
            if (loadJpeg(img->Hint, img->Picture)) img->Transparent = true;
        }
        // (Panels need nothing more: every widget here is double-buffered.)
        if (c->Tag != 0)
            if (auto* control = dynamic_cast<TControl*>(c)) control->Cursor = crHand;
    }
    // WindowStateChanged returns at once on an 800-pixel screen, so a width set here is not
    // changed again by maximising or restoring.
    if (screenWidth() == 800)
        for (TPanel* side : SidePanels) side->Width = 150;
}

// Changes positions and keeps sizes. Each position is worked out from the recorded fraction and
// not from the present place, so rounding errors do not add up over many resizes.
void TFrmGraphFace::RecentrePictures()
{
    for (std::size_t i = 0; i < karstImages_.size() && i < relX_.size() && i < relY_.size(); ++i) {
        TKarstImage* img = karstImages_[i];
        const TControl* parent = img->GetParent();
        if (!parent) continue;
        const int w = img->Width, h = img->Height;
        img->SetBounds(CentredPosition(parent->Width, relX_[i], w), CentredPosition(parent->Height, relY_[i], h), w,
                       h);
    }
}

void TFrmGraphFace::TabPictureClick(TObject* Sender)
{
    auto* clicked = dynamic_cast<TImage*>(Sender);
    if (!clicked) return;
    // The old index must be read before ActivePage changes, so that the tab being left can get its
    // normal picture back. Clicking the tab already shown first resets it and then highlights it
    // again, so it ends highlighted.
    const int current = nbNavigator->GetPageIndex();
    if (current >= 0 && current < PageCount)
        loadJpeg(PageNames[std::size_t(current)], TabPictures[std::size_t(current)]->Picture);
    const std::string target = clicked->Hint;
    // A tab's hint equals its page's name, which is what makes this lookup work. Without a picture
    // folder the loads fail quietly and the page still changes.
    nbNavigator->ActivePage = target;
    loadJpeg(target + "HOT", clicked->Picture);
    // Alignment runs from the outside in, form, notebook, page, because RecentrePictures reads the
    // final size of the flow panels.
    Realign();
    nbNavigator->Realign();
    if (TPanel* page = nbNavigator->Pages(nbNavigator->GetPageIndex())) page->Realign();
    RecentrePictures();
}

void TFrmGraphFace::FlowPictureClick(TObject* Sender)
{
    // Cast to TComponent, where Tag lives, because both pictures and summary labels arrive here.
    auto* c = dynamic_cast<TComponent*>(Sender);
    if (!c) return;
    const std::string name = NavigatorFunctionOfTag(c->Tag);
    if (!name.empty()) openFunction(name);
}

void TFrmGraphFace::ReportLinkClick(TObject* Sender)
{
    auto* label = dynamic_cast<TLabel*>(Sender);
    if (!label) return;
    std::string name;
    RemoveSpaces(label->Caption.get(), name);
    if (!name.empty()) openFunction(name);
}

void TFrmGraphFace::HomeClick(TObject*) { OpenWebPage(NavigatorHomePage); }

namespace {
// A browser the desktop can start: $BROWSER, the system's choice, or a
// common one on the path.
bool browserAvailable()
{
    // A non-empty BROWSER is taken at its word; whether that program exists is not checked.
    if (const char* b = std::getenv("BROWSER"); b && *b)
        return true;
    for (const char* name : {"x-www-browser", "sensible-browser", "firefox", "firefox-esr", "chromium",
                             "chromium-browser", "google-chrome", "epiphany", "konqueror", "falkon"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return true;
    return false;
}
} // namespace

// True means that OpenDocument accepted the address. Both failures show the address to the
// operator so that it can be opened by hand. The browser search is skipped when a modal hook is
// set or the program runs headless.
bool OpenWebPage(const std::string& address)
{
    // Under the test harness the document goes to its list.
    if (!karst::ui::ModalHook() && !karst::ui::Headless() && !browserAvailable()) {
        ::MessageBox("没有找到网页浏览器，无法打开网页。\n请在浏览器中打开：" + address, "提示", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (karst::ui::OpenDocument(address))
        return true;
    ::MessageBox("无法打开网页。\n请在浏览器中打开：" + address, "提示", MB_OK | MB_ICONINFORMATION);
    return false;
}

void TFrmGraphFace::HelpClick(TObject*) { ShowHelpTopic(""); }

void TFrmGraphFace::openFunction(const std::string& name)
{
    // Chosen at each click, so a program-wide hook set after this window was created still takes
    // effect. With neither hook set the click does nothing, and the dispatcher's result is
    // ignored.
    const TOpenFunctionHook& hook = options_.OpenFunction ? options_.OpenFunction : globalOpenFunction();
    if (hook) hook(0, 0, name);
}

int TFrmGraphFace::screenWidth() const
{
    return options_.ScreenWidth > 0 ? options_.ScreenWidth : int(Screen->Width);
}

// Side panels are 170 wide when maximised and 150 when restored. The pages are realigned first so
// that the flow panels take up the 20 pixels gained or lost, and then the pictures are centred on
// the new width.
void TFrmGraphFace::WindowStateChanged(bool maximised)
{
    if (screenWidth() == 800) return;
    const int width = maximised ? 170 : 150;
    for (TPanel* side : SidePanels) side->Width = width;
    for (int i = 0; i < nbNavigator->PageCount(); ++i) nbNavigator->Pages(i)->Realign();
    RecentrePictures();
}

void TFrmGraphFace::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // As an MDI child the window's state belongs to its frame: maximise and
    // restore from the frame's system menu arrive through it.
    if (!frameHooked_) {
        // A window can be shown many times, and a second connection would run the handler twice
        // per change; the flag is set once a frame is found. Until then, each show tries again.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(FrameWidget())) {
            frameHooked_ = true;
            QObject::connect(frame, &QMdiSubWindow::windowStateChanged, this,
                             [this, frame](Qt::WindowStates before, Qt::WindowStates now) {
                                 // The frame also reports changes such as activation, which leave
                                 // the maximised bit alone; comparing before and after lets just a
                                 // real maximise or restore through.
                                 if (bool(before & Qt::WindowMaximized) != bool(now & Qt::WindowMaximized))
                                     WindowStateChanged(bool(now & Qt::WindowMaximized));
                                 // The area hands the maximised state to a window opened
                                 // over the page; the page, which has no frame to be moved
                                 // or sized by, goes on filling the area behind it.
                                 if ((before & Qt::WindowMaximized) && !(now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                                     if (QMdiArea* area = frame->mdiArea())
                                         frame->setGeometry(area->viewport()->rect());
                             });
            // Puts the navigator behind the other windows of the area. This happens once, together
            // with the hooking, and not at later shows.
            frame->lower();
        }
    }
}

// Serves the window when it stands outside an MDI area. Inside one, the connection made in
// showEvent does this work, and the test for a frame keeps the two from both reacting.
void TFrmGraphFace::changeEvent(QEvent* e)
{
    TForm::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && !qobject_cast<QMdiSubWindow*>(FrameWidget()))
        WindowStateChanged(isMaximized());
}
