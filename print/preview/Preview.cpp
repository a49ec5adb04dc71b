// The preview window over the page files of one run.
#include "Preview.h"
#include "print/control/ReportControl.h"
#include "print/core/PrintUtils.h"
#include "print/dialogs/DialogRunner.h"
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <dlfcn.h>
#include <cstring>

namespace Print {

namespace {
// Runs the preview dialog over one page file at a time. Open stores the page count and folder, and
// the paging methods change CurrentPage and call ShowPage, which loads that page's file into
// preview_rpt and refreshes buttons and label. Zoom lives in the control, with the combo box set
// alongside, and position 3 of this table is 100 percent. Recentre must follow a change of the
// page's or viewport's size, because it places the page by hand. The export bypasses the control:
// it loads a second library and hands it the page folder.
constexpr int kZooms[] = {200, 150, 125, 100, 75, 50, 20};

// The button belongs to the bar through its Qt parent, so the returned pointer is for use only and
// must not be deleted.
QToolButton* Button(QToolBar* bar, const char* name, const char* text, const char* hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    bar->addWidget(b);
    return b;
}

// Takes the total first and the current page second, as the wording does: PageText(12, 3) gives
// "12页中的第3页".
std::string PageText(int count, int current)
{
    // "%d页中的第%d页"
    return std::to_string(count) + "页中的第" + std::to_string(current) + "页";
}
} // namespace

TPreviewForm::TPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TPreviewForm"));
    setWindowTitle(QStringLiteral("打印预览"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    v->addWidget(bar);
    Tbtn_PrintAll = Button(bar, "Tbtn_PrintAll", "打印", "打印全部内容");
    Tbtn_printCurrent = Button(bar, "Tbtn_printCurrent", "打印当前页", "打印当前页");
    Tbtn_first = Button(bar, "Tbtn_first", "第一页", "第一页");
    TBtn_prior = Button(bar, "TBtn_prior", "上一页", "上一页");
    TBtn_Next = Button(bar, "TBtn_Next", "下一页", "下一页");
    Tbtn_End = Button(bar, "Tbtn_End", "最后一页", "最后一页");
    ScaleComboBox = new QComboBox(bar);
    ScaleComboBox->setObjectName(QStringLiteral("ScaleComboBox"));
    for (const char* z : {"200%", "150%", "120%", "100%", "75%", "50%", "20%"}) ScaleComboBox->addItem(QString::fromLatin1(z));
    bar->addWidget(ScaleComboBox);
    LbPageCount = new QLabel(bar);
    LbPageCount->setObjectName(QStringLiteral("LbPageCount"));
    bar->addWidget(LbPageCount);
    cmb_printStyle = new QComboBox(bar);
    cmb_printStyle->setObjectName(QStringLiteral("cmb_printStyle"));
    // A tool bar shows or hides its widgets through their actions, so visibility is set on the
    // action addWidget returns, not on the combo box.
    bar->addWidget(cmb_printStyle)->setVisible(false);
    Tbtn_save = Button(bar, "Tbtn_save", "编辑当前样式", "编辑当前样式");
    // Button does not hand back its action, so it is fetched as the bar's last one; this line has
    // to stay directly behind the Tbtn_save line.
    bar->actions().back()->setVisible(false);
    // Go by the connections below, not the member names: Tbtn_Close runs the export and Tbtn_Excel
    // closes the window.
    Tbtn_Close = Button(bar, "Tbtn_Close", "导出到Excel", "将所有的打印页面，按预览效果导出到Excel。");
    Tbtn_CanEdit = Button(bar, "Tbtn_CanEdit", "调整", "允许调整当前预览表格内容");
    Tbtn_CanEdit->setCheckable(true);
    Tbtn_Excel = Button(bar, "Tbtn_Excel", "退出", "退出");

    Scrbox = new QScrollArea(this);
    Scrbox->setObjectName(QStringLiteral("Scrbox"));
    Scrbox->setBackgroundRole(QPalette::Dark);
    Scrbox->verticalScrollBar()->setSingleStep(37);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("ScrboxInner"));
    // The filter reads Scrbox, so Scrbox has to be assigned before it is installed here.
    inner->installEventFilter(this);
    Scrbox->setWidget(inner);
    preview_rpt = new TReportControl(inner);
    preview_rpt->setObjectName(QStringLiteral("preview_rpt"));
    v->addWidget(Scrbox, 1);
    StatusBar = new QStatusBar(this);
    v->addWidget(StatusBar);

    QObject::connect(Tbtn_first, &QToolButton::clicked, this, [this] { First(); });
    QObject::connect(TBtn_prior, &QToolButton::clicked, this, [this] { Prior(); });
    QObject::connect(TBtn_Next, &QToolButton::clicked, this, [this] { Next(); });
    QObject::connect(Tbtn_End, &QToolButton::clicked, this, [this] { Last(); });
    // activated fires only when the user picks an item, so the setCurrentIndex calls elsewhere
    // never come back into ChooseZoom.
    QObject::connect(ScaleComboBox, &QComboBox::activated, this, [this](int i) { ChooseZoom(i); });
    QObject::connect(Tbtn_CanEdit, &QToolButton::toggled, this, [this](bool d) { ToggleEdit(d); });
    QObject::connect(Tbtn_printCurrent, &QToolButton::clicked, this, [this] { PrintCurrent(); });
    QObject::connect(Tbtn_PrintAll, &QToolButton::clicked, this, [this] { PrintAll(); });
    QObject::connect(Tbtn_Close, &QToolButton::clicked, this, [this] { ExportExcel(); });
    QObject::connect(Tbtn_Excel, &QToolButton::clicked, this, [this] { close(); });
}

void TPreviewForm::Open(const std::string& reportName, int pageCount, const std::filesystem::path& pageFolder)
{
    ReportName = reportName;
    // With no folder given, the pages are taken from "temp" under the module's data folder;
    // ExportExcel later uses the same stored path.
    PageFolder = pageFolder.empty() ? ModuleDataDir() / "temp" : pageFolder;
    preview_rpt->PageFolder = PageFolder;
    preview_rpt->Model().ReportName = reportName;
    PageCount = pageCount;
    CurrentPage = 1;
    ScaleComboBox->setCurrentIndex(3);
    preview_rpt->Model().PaintMode = 1;
    preview_rpt->SetReadOnly(true);
    ShowPage();
}

void TPreviewForm::ShowPage()
{
    Tbtn_first->setEnabled(CurrentPage > 1);
    TBtn_prior->setEnabled(CurrentPage > 1);
    TBtn_Next->setEnabled(CurrentPage < PageCount);
    Tbtn_End->setEnabled(CurrentPage < PageCount);
    LbPageCount->setText(QString::fromStdString(PageText(PageCount, CurrentPage)));
    // Painting is held back until page, zoom and edit state are all set, so the half-prepared page
    // is not drawn.
    setUpdatesEnabled(false);
    // The zoom is read before the load and applied again after it, as are page count, paint mode
    // and edit state, so paging keeps the user's settings whatever the page file brings.
    const int zoom = preview_rpt->Zoom();
    preview_rpt->LoadTempFile(preview_rpt->PageFile(CurrentPage));
    preview_rpt->Model().PageCount = PageCount;
    preview_rpt->Model().PaintMode = 1;
    preview_rpt->SetZoom(zoom);
    preview_rpt->SetReadOnly(!EditAllowed);
    setUpdatesEnabled(true);
    Recentre();
}

void TPreviewForm::First()
{
    if (CurrentPage == 1) return;
    CurrentPage = 1;
    ShowPage();
}
void TPreviewForm::Prior()
{
    if (CurrentPage <= 1) return;
    --CurrentPage;
    ShowPage();
}
void TPreviewForm::Next()
{
    if (CurrentPage >= PageCount) return;
    ++CurrentPage;
    ShowPage();
}
void TPreviewForm::Last()
{
    // Without the second test a report of 0 pages would move from page 1 to page 0.
    if (CurrentPage == PageCount || PageCount < 1) return;
    CurrentPage = PageCount;
    ShowPage();
}

void TPreviewForm::ChooseZoom(int itemIndex)
{
    if (itemIndex < 0 || itemIndex >= static_cast<int>(std::size(kZooms))) return;
    ScaleComboBox->setCurrentIndex(itemIndex);
    preview_rpt->SetZoom(kZooms[itemIndex]);
    Recentre();
}

void TPreviewForm::ClickEmptyArea()
{
    preview_rpt->SetZoom(preview_rpt->Zoom() == 100 ? 50 : 100);
    Recentre();
}

void TPreviewForm::ToggleEdit(bool down)
{
    EditAllowed = down;
    // setChecked emits toggled and so enters this method again; the second pass finds the button
    // already matching and stops there.
    if (Tbtn_CanEdit->isChecked() != down) Tbtn_CanEdit->setChecked(down);
    preview_rpt->SetReadOnly(!down);
}

// Centres the page when the viewport has room, otherwise keeps a margin of 10 and lets the inner
// widget grow so that it scrolls. A viewport of 1000 and a page of 794 give left 93 and inner
// width 1000; a viewport of 800 gives left 10 and inner width 814.
void TPreviewForm::Recentre()
{
    QWidget* inner = Scrbox->widget();
    const int cw = Scrbox->viewport()->width();
    const int w = preview_rpt->width();
    const int left = cw > w + 10 ? (cw - w - 20) / 2 : 10;
    preview_rpt->move(left, 10);
    inner->resize(std::max(cw, left + w + 10), preview_rpt->height() + 20);
}

bool TPreviewForm::PrintCurrent()
{
    // The page is printed from the control at 100 percent, and the view stays at that zoom
    // afterwards.
    if (preview_rpt->Zoom() != 100) {
        preview_rpt->SetZoom(100);
        ScaleComboBox->setCurrentIndex(3);
        Recentre();
    }
    return preview_rpt->PrintCurrent();
}

bool TPreviewForm::PrintAll()
{
    setUpdatesEnabled(false);
    preview_rpt->Model().PageCount = PageCount;
    const bool ok = preview_rpt->PrintWithDialog();
    // The zoom is reset before ShowPage, which carries the control's current zoom over the reload
    // and brings back the page the user was on.
    preview_rpt->SetZoom(100);
    ScaleComboBox->setCurrentIndex(3);
    setUpdatesEnabled(true);
    ShowPage();
    return ok;
}

namespace {
std::filesystem::path& LibraryOverride()
{
    static std::filesystem::path p;
    return p;
}
} // namespace

void SetSheetexLibraryPath(const std::filesystem::path& file) { LibraryOverride() = file; }

// An override wins; otherwise dladdr names the file this function was loaded from. With that file
// in /build/print, the candidates are /build/print/libsheetex.so and /build/sheetex/libsheetex.so.
std::filesystem::path SheetexLibraryPath()
{
    if (!LibraryOverride().empty()) return LibraryOverride();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SheetexLibraryPath), &info) && info.dli_fname) {
        const std::filesystem::path own = std::filesystem::absolute(info.dli_fname).parent_path();
        // Installed, both libraries share a folder; in the build tree the
        // spreadsheet library sits in its own folder beside this one's.
        const std::filesystem::path beside = own / "libsheetex.so", built = own.parent_path() / "sheetex" / "libsheetex.so";
        std::error_code ec;
        // The build tree's file is taken only when it exists and the neighbour does not; if both
        // are absent, the neighbour's path is returned and the load reports it. The error_code
        // overloads keep a failed lookup from throwing.
        return !std::filesystem::exists(beside, ec) && std::filesystem::exists(built, ec) ? built : beside;
    }
    return ModuleDir() / "libsheetex.so";
}

bool TPreviewForm::ExportExcel()
{
    const std::filesystem::path lib = SheetexLibraryPath();
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here with a
    // message instead of in the middle of the export.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = dlerror();
        ShowInfoBox("出错了" + std::string("\\Sheetex.dll") + "," + (err ? err : ""));
        return false;
    }
    using PageExport = bool (*)(int, int, const char*, const char*);
    // dlsym checks no types: PageExport has to match the exported function's parameters and
    // calling convention exactly.
    auto fn = reinterpret_cast<PageExport>(dlsym(h, "ExportFormatExcelFrom"));
    if (!fn) {
        ShowInfoBox("函数装入失败！可能是\\Sheetex.dll版本太低！");
        dlclose(h);
        return false;
    }
    QApplication::processEvents();
    // Named strings keep the buffers behind c_str() alive for the whole call.
    const std::string pages = PageFolder.string(), data = ModuleDataDir().string();
    const bool ok = fn(0, PageCount, pages.c_str(), data.c_str());
    QApplication::processEvents();
    // fn points into the library and must not be called after this.
    dlclose(h);
    return ok;
}

void TPreviewForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Recentre();
}

bool TPreviewForm::eventFilter(QObject* o, QEvent* e)
{
    // Scrbox's inner widget is the area around the page; returning true ends the press here.
    if (o == Scrbox->widget() && e->type() == QEvent::MouseButtonPress) {
        ClickEmptyArea();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

bool ShowPreview(const std::string& reportName, int pageCount, const std::filesystem::path& pageFolder)
{
    TPreviewForm form(QApplication::activeWindow());
    form.Open(reportName, pageCount, pageFolder);
    form.setWindowState(Qt::WindowMaximized);
    return RunDialog(form) == QDialog::Accepted;
}

} // namespace Print
