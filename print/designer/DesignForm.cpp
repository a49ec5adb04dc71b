// The report designer window and its commands.
#include "DesignForm.h"
#include "print/ERScrollBox.h"
#include "print/PrintEntry.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <tuple>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace Print {

namespace {

// The one open designer, or null when there is none. RunDesigner sets it once the form exists and
// refuses to start a second designer while it is set.
TdesignForm* gDesigner = nullptr;

// Passes the mouse position over the report control to the rulers.
class RulerTracker : public QObject {
public:
    // The form is also the QObject parent, so Qt deletes the filter together with the form and
    // form_ stays valid for the filter's whole life.
    RulerTracker(TdesignForm* f) : QObject(f), form_(f) {}
    // Only watches: the result comes from QObject::eventFilter, which returns false, so the report
    // control still handles every event itself.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ContextMenu) {
            // The control selects the cell under the mouse first; the menu
            // follows once it has.
            const QPoint at = static_cast<QContextMenuEvent*>(e)->globalPos();
            TdesignForm* f = form_;
            // A zero delay runs the lambda from the event loop, after the control has handled the
            // current event. Passing the form as the context object makes Qt drop the call if the
            // form is destroyed first.
            QTimer::singleShot(0, f, [f, at] {
                // Tested when the timer fires, not when the click came. SetMode disables the
                // control in any mode but 1, and then no menu appears.
                if (f->Main_RPT->isEnabled()) f->PopupMenu1->Popup(at.x(), at.y());
            });
        }
        // The filter is installed in the constructor, but the rulers are only created in
        // Initialise, so a mouse move may arrive before there is a marker to move.
        if (e->type() == QEvent::MouseMove && form_->HRuler && form_->VRuler) {
            const auto* m = static_cast<QMouseEvent*>(e);
            form_->HRuler->MoveMarker(static_cast<int>(m->position().x()));
            form_->VRuler->MoveMarker(static_cast<int>(m->position().y()));
        }
        return QObject::eventFilter(o, e);
    }

private:
    TdesignForm* form_;
};

// Places one button on a tool bar and advances `left` for the next: buttons are 28 wide at a step
// of 30, so from 4 they stand at 4, 34, 64. Buttons sharing a non-zero group release each other,
// and AllowAllUp lets the pressed one be released too.
TSpeedButton* ToolButton(TdesignForm* f, TPanel* parent, const char* name, const std::string& caption, int& left,
                         int group = 0)
{
    auto* b = new TSpeedButton(f);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    b->SetBounds(left, 4, 28, 24);
    b->Flat = true;
    b->GroupIndex = group;
    b->AllowAllUp = true;
    left += 30;
    return b;
}

// The four fixed faces come first and the installed families follow, without repeating a name
// already there. Index 0 is therefore the same on every machine, and Initialise selects it.
std::vector<std::string> FontFamilies()
{
    std::vector<std::string> names = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"};
    for (const QString& f : QFontDatabase::families()) {
        const std::string s = f.toStdString();
        if (std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
    }
    return names;
}

// Whether the table can be fitted between the side margins: a cell is
// never narrower than 10 pixels, so the widest line needs 10 per cell.
bool ColumnsFit(const TReportModel& m)
{
    // The narrower of the pixel width and the width converted from tenths of a millimetre is used,
    // whenever the latter is set. With 794 pixels and margins of 38 on each side, 718 remain: 71
    // cells need 710 and fit, 72 need 720 and do not.
    long long page = m.PageWidth();
    if (m.PageWidthMM > 0) page = std::min<long long>(page, TenthMMToPixels(m.PageWidthMM));
    const long long room = page - m.LeftMarginPx - m.RightMarginPx;
    // Starting at 1 means that even a table without lines needs 10 pixels, so margins that use up
    // the whole page, or more, are refused.
    long long cells = 1;
    for (const auto& line : m.Lines) cells = std::max<long long>(cells, line->CellCount());
    return room >= 10 * cells;
}

// A template is only written when it reads back: a row height, font size,
// paper or margin beyond what a template may hold would otherwise be stored
// and the style refused as damaged at the next opening and every print.
// `why` names the setting that is out of range.
bool TemplateReadsBack(TMemoryStream& s, std::string& why)
{
    // The trial load goes into a throwaway model, so the table being edited is not touched. Every
    // way out leaves the stream at position 0, ready for the caller to store.
    TReportModel probe;
    s.SetPosition(0);
    try {
        if (probe.LoadFromStream(s)) {
            s.SetPosition(0);
            return true;
        }
        // The reader can refuse a template by returning false as well as by throwing. In the first
        // case there is no setting to name, and `why` stays empty.
        why.clear();
    } catch (const std::exception& e) {
        why = e.what();
        // The reader's words are for a file: keep the setting and its value.
        if (const auto colon = why.find("："); colon != std::string::npos) why.erase(0, colon + std::string("：").size());
        // After both cuts a message of the form "a：b（位置 9）" is reduced to "b". A message without
        // either mark is kept whole.
        if (const auto at = why.find("（位置"); at != std::string::npos) why.erase(at);
    }
    s.SetPosition(0);
    return false;
}

} // namespace

TdesignForm* CurrentDesigner() { return gDesigner; }

// The callback is a function-local static, so it is shared by successive designers and outlives
// each form. It may be empty, so callers test it before calling it with a style number.
std::function<void(int)>& TdesignForm::OnStylesChanged()
{
    static std::function<void(int)> f;
    return f;
}

// Builds the controls, menus and handlers only. ReportName, the mode, the data packets, the
// template and the rulers come afterwards, from RunDesigner, SetMode and Initialise.
TdesignForm::TdesignForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "designForm";
    Position = poScreenCenter;
    SetClientWidth(1024);
    SetClientHeight(700);
    Font->Name = "宋体";
    Font->Height = -12;
    KeyPreview = true;
    Main_run = std::make_unique<TReportRun>();
    ModeFile = std::make_unique<TRptModeFile>();

    MainPanel = new TPanel(this);
    MainPanel->Name = "MainPanel";
    MainPanel->Parent = this;
    MainPanel->Align = alTop;
    MainPanel->Height = 32;
    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->Parent = this;
    StatusBar->Align = alBottom;
    // UpdateStatusBar writes to these four panels by index, so their number and order must agree
    // with it.
    for (int w : {150, 200, 80, 120}) StatusBar->Panels->Add()->Width = w;
    Leftpanel = new TPanel(this);
    Leftpanel->Name = "Leftpanel";
    Leftpanel->Parent = this;
    Leftpanel->Align = alLeft;
    Leftpanel->Width = 34;
    ScrollBox2 = new TERScrollBox(this);
    ScrollBox2->Name = "ScrollBox2";
    ScrollBox2->Parent = this;
    ScrollBox2->Align = alClient;
    PnlHruler = new TPanel(this);
    PnlHruler->Name = "PnlHruler";
    PnlHruler->Parent = ScrollBox2;
    PnlHruler->SetBounds(0, 0, 1100, 16);
    pnlVruler = new TPanel(this);
    pnlVruler->Name = "pnlVruler";
    pnlVruler->Parent = ScrollBox2;
    pnlVruler->SetBounds(0, 16, 14, 1100);
    Main_RPT = new TReportControl(ScrollBox2->ClientWidget());
    // Offset by the width of the vertical ruler panel (14) and the height of the horizontal one
    // (16), so that the grid starts where the rulers end.
    Main_RPT->move(14, 16);
    Main_RPT->installEventFilter(new RulerTracker(this));
    // Without tracking, Qt reports mouse moves only while a button is held, and the ruler markers
    // would not follow the pointer.
    Main_RPT->setMouseTracking(true);
    Main_RPT->OnMouseDown = [this](int, int) { CellClicked(); };

    int left = 4;
    auto* open = ToolButton(this, MainPanel, "btnOpen", "开", left);
    btnSave = ToolButton(this, MainPanel, "btnSave", "存", left);
    auto* saveAs = ToolButton(this, MainPanel, "btnNew", "另", left);
    auto* exportB = ToolButton(this, MainPanel, "btnExport", "导", left);
    btnPreview = ToolButton(this, MainPanel, "btnPreview", "览", left);
    auto* print = ToolButton(this, MainPanel, "btnPrint", "印", left);
    auto* undo = ToolButton(this, MainPanel, "btnUndo", "撤", left);
    undo->Hint = "撤消操作";
    left += 6;
    Cmb_printMod = new TComboBox(this);
    Cmb_printMod->Name = "Cmb_printMod";
    Cmb_printMod->Parent = MainPanel;
    Cmb_printMod->Style = csDropDownList;
    Cmb_printMod->SetBounds(left, 5, 120, 22);
    left += 124;
    cmb_scan = new TComboBox(this);
    cmb_scan->Name = "cmb_scan";
    cmb_scan->Parent = MainPanel;
    cmb_scan->SetBounds(left, 5, 60, 22);
    // Unlike the style and font boxes, this one is not set to a plain drop-down list, so other
    // values can be typed. ApplyZoomText checks them and takes 1 to 200.
    for (const char* z : {"200", "175", "150", "125", "100", "75", "50", "25"}) cmb_scan->Items->Add(z);
    left += 64;
    fontbox = new TComboBox(this);
    fontbox->Name = "fontbox";
    fontbox->Parent = MainPanel;
    fontbox->Style = csDropDownList;
    fontbox->SetBounds(left, 5, 120, 22);
    left += 124;
    fontsize = new TComboBox(this);
    fontsize->Name = "fontsize";
    fontsize->Parent = MainPanel;
    fontsize->SetBounds(left, 5, 50, 22);
    for (int s = 4; s <= 12; ++s) fontsize->Items->Add(std::to_string(s));
    for (int s = 14; s <= 28; s += 2) fontsize->Items->Add(std::to_string(s));
    for (int s : {36, 48, 72}) fontsize->Items->Add(std::to_string(s));
    left += 54;
    btnBold = ToolButton(this, MainPanel, "btnBold", "B", left);
    btnItalic = ToolButton(this, MainPanel, "btnItalic", "I", left);
    btnUnderline = ToolButton(this, MainPanel, "btnUnderline", "U", left);
    // Groups 1 and 2 are the horizontal and the vertical alignment: at most one button is down in
    // each, and having none down is a state of its own, which AlignFromButtons passes on as 3.
    btnLeft = ToolButton(this, MainPanel, "btnLeft", "左", left, 1);
    btnCenter = ToolButton(this, MainPanel, "btnCenter", "中", left, 1);
    btnRight = ToolButton(this, MainPanel, "btnRight", "右", left, 1);
    btnTop = ToolButton(this, MainPanel, "btnTop", "上", left, 2);
    btnMiddle = ToolButton(this, MainPanel, "btnMiddle", "间", left, 2);
    btnBottom = ToolButton(this, MainPanel, "btnBottom", "下", left, 2);
    btnWrap = ToolButton(this, MainPanel, "btnWrap", "折", left);
    btnWrap->Hint = "单元格是否允许折行";
    // A button needs a non-zero group to stay down. Taking it from the button's position gives
    // each of the four its own, clear of groups 1 and 2: btnBold at 586 gets 596, btnItalic at 616
    // gets 626, so they toggle independently.
    for (TSpeedButton* b : {btnBold, btnItalic, btnUnderline, btnWrap}) b->GroupIndex = 10 + b->Left;

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    Menu = MainMenu1;
    auto sub = [&](const char* caption) {
        auto* m = new TMenuItem(this);
        m->Caption = caption;
        MainMenu1->Items->Add(m);
        return m;
    };
    TMenuItem* file = sub("文件(&F)");
    TMenuItem* edit = sub("编辑(&E)");
    TMenuItem* cell = sub("单元格(&C)");
    TMenuItem* view = sub("查看(&V)");
    TMenuItem* help = sub("帮助(&H)");
    AddCommand(file, "打开文件", [this] { OpenFile(); }, true, ShortCut('O', {ssCtrl}));
    AddCommand(file, "保存", [this] { Save(); }, true, ShortCut('S', {ssCtrl}));
    AddCommand(file, "另存为样式", [this] { SaveAs(); }, true);
    AddCommand(file, "导出文件", [this] { ExportFile(); }, false);
    AddCommand(file, "报表属性设置", [this] { ReportProperties(); }, true, ShortCut('U', {ssCtrl}));
    AddCommand(file, "报表页面设置(&U)", [this] { PageSetupCommand(); }, true, ShortCut('G', {ssCtrl}));
    AddCommand(file, "打印预览(&V)", [this] { Preview(); }, false);
    AddCommand(file, "打印(&P)", [this] { Print(); }, false, ShortCut('P', {ssCtrl}));
    AddCommand(file, "打印报表格式", [this] { Main_RPT->PrintCurrent(); }, false);
    // Setting ModalResult ends ShowModal. DesignResult is left alone, so a style saved earlier in
    // the session is still reported to the caller of RunDesigner.
    AddCommand(file, "退出", [this] {
        if (AskOkCancel("确定要退出打印管理器的编辑状态吗？")) ModalResult = mrCancel;
    }, false, VK_ESCAPE);
    AddCommand(edit, "新建表格", [this] { NewTable(); }, false);
    // CanInsertLine is asked first, because a new line may enlarge a merged block beyond what is
    // allowed. The same pattern of asking, acting or explaining is used by the other commands that
    // change the grid's structure.
    AddCommand(edit, "插入行", [this] {
        if (!NameCheck()) return;
        if (Main_RPT->CanInsertLine()) Main_RPT->InsertLine();
        else ShowInfoBox(MergedBlockTooLargeMessage);
    }, true, ShortCut(VK_INSERT, {ssAlt}));
    AddCommand(edit, "添加行", [this] {
        if (!NameCheck()) return;
        if (Main_RPT->CanAddLine()) Main_RPT->AddLine();
        else ShowInfoBox(MergedBlockTooLargeMessage);
    }, true, ShortCut(VK_INSERT, {ssCtrl}));
    AddCommand(edit, "删除行", [this] { if (NameCheck()) Main_RPT->DeleteLines(); }, true, ShortCut(VK_DELETE, {ssCtrl}));
    // Hidden in the menu bar but still registered in commands_, so the popup item with the same
    // caption finds and runs it.
    AddCommand(cell, "插入单元格", [this] {
        if (!NameCheck() || !SelectionCheck()) return;
        if (Main_RPT->CanInsertCell()) Main_RPT->InsertCell();
        else ShowInfoBox(MergedBlockWouldMoveMessage);
    }, false)->Visible = false;
    AddCommand(cell, "添加单元格", [this] { if (NameCheck()) Main_RPT->AddCell(); }, false);
    AddCommand(cell, "删除单元格", [this] {
        if (!NameCheck()) return;
        if (Main_RPT->CanDeleteCells()) Main_RPT->DeleteCells();
        else ShowInfoBox(MergedBlockWouldMoveMessage);
    }, false);
    AddCommand(cell, "合并单元格(&C)", [this] {
        if (!NameCheck() || !SelectionCheck()) return;
        if (Main_RPT->CanCombineCells()) Main_RPT->CombineCells();
        else ShowInfoBox(MergedBlockTooLargeMessage);
    }, false);
    AddCommand(cell, "纵向拆分单元格", [this] { SplitColumns(); }, false);
    AddCommand(cell, "横向拆分单元格", [this] { SplitRows(); }, false);
    AddCommand(cell, "边框线", [this] { if (SelectionCheck()) ShowBorderDialog(*Main_RPT); }, false);
    AddCommand(cell, "字体...", [this] {
        if (!NameCheck() || !SelectionCheck()) return;
        // The dialog starts from the cell selected last, or from the first selected one.
        // SelectionCheck has made sure that front() exists.
        const TLogFont& lf = Main_RPT->Model().LastSelectedCell ? Main_RPT->Model().LastSelectedCell->LogFont()
                                                                 : Main_RPT->Model().SelectedCells.front()->LogFont();
        QFont start(QString::fromStdString(lf.lfFaceName));
        // lfHeight is negative when it gives the character height, while Qt accepts only a
        // positive pixel size, hence the absolute value and the minimum of 1.
        start.setPixelSize(std::max(1, std::abs(lf.lfHeight)));
        start.setItalic(lf.lfItalic);
        start.setUnderline(lf.lfUnderline);
        start.setStrikeOut(lf.lfStrikeOut);
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, start, this);
        if (!ok) return;
        // Starting from the old font keeps the fields that the Qt dialog does not return.
        TLogFont out = lf;
        out.lfFaceName = f.family().toStdString();
        // pixelSize() is -1 for a font chosen in points, so the size is then converted at 96 dots
        // per inch and rounded: 9 points give 12 pixels, stored as -12; 10.5 points give 14.
        out.lfHeight = -std::max(1, f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(f.pointSizeF() * 96 / 72 + 0.5));
        out.lfItalic = f.italic();
        out.lfUnderline = f.underline();
        out.lfStrikeOut = f.strikeOut();
        // Bold has to be exactly 700, because CellClicked compares the weight with that value to
        // set the bold button.
        out.lfWeight = f.bold() ? 700 : 400;
        Main_RPT->SetCellFont(out);
    }, false);
    AddCommand(cell, "颜色...", [this] { if (NameCheck() && SelectionCheck()) ShowColorDialog(*Main_RPT); }, false);
    AddCommand(cell, "对齐...", [this] { if (NameCheck() && SelectionCheck()) ShowAlignDialog(*Main_RPT); }, false);
    AddCommand(cell, "单元格属性", [this] { if (NameCheck() && SelectionCheck()) ShowCellProperties(*Main_RPT); }, false);
    AddCommand(cell, "选择字段", [this] {
        if (!NameCheck() || !SelectionCheck()) return;
        // The lists are refreshed just before the picker opens, because the fields depend on the
        // data and user fields Main_run holds at that moment. An empty answer leaves the cell's
        // text as it is.
        PickerFields() = {Main_run->FieldsOf(false), Main_run->FieldsOf(true)};
        const std::string f = ShowFieldPicker(1);
        if (!f.empty()) Main_RPT->SetCellText(f);
    }, true, ShortCut('F', {ssCtrl}));
    AddCommand(cell, "设置行高", [this] {
        if (!SelectionCheck()) return;
        int h = Main_RPT->FirstSelectedLineHeight();
        // Both the dialog and the change of height are inside the try, so a refused value ends in
        // a message instead of leaving the event handler as an exception.
        try {
            if (ShowRowHeightDialog(h)) Main_RPT->SetLineHeight(h);
        } catch (const std::exception& e) {
            ShowInfoBox(e.what());
        }
    }, false);
    AddCommand(cell, "自动调整单元格", [this] {
        Main_RPT->FitToPaper(true);
        Main_RPT->SetZoom(100);
    }, false);
    AddCommand(cell, "添加公式", [this] { UserFields(); }, false);
    AddCommand(cell, "单元格中的图片", [this] {
        if (!NameCheck() || !SelectionCheck()) return;
        TOpenDialog dlg(nullptr);
        dlg.InitialDir = ModuleDir().string();
        dlg.Filter = "All (*.bmp;*.png;*.ico;*.jpg;*.gif)|*.bmp;*.png;*.ico;*.jpg;*.gif|Bitmaps (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg|"
                     "Portable Network Graphics (*.png)|*.png|图标文件 (*.ico)|*.ico|Gif文件 (*.GIF)|*.gif";
        if (!dlg.Execute()) return;
        const std::filesystem::path from = dlg.FileName, to = ModuleDir() / from.filename();
        std::error_code ec;
        // A picture already in the module folder is not copied onto itself. If the target does not
        // exist, equivalent() returns false and the copy goes ahead; the error it leaves in `ec`
        // is replaced by copy_file's own result.
        if (!std::filesystem::equivalent(from, to, ec)) {
            if (std::filesystem::exists(to) && !AskOkCancel("文件" + to.string() + "已存在，是否覆盖？")) return;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                ShowInfoBox("复制图片文件出错：" + ec.message());
                return;
            }
        }
        TReportCell* c = Main_RPT->Model().LastSelectedCell;
        // Only the bare file name is stored, which matches the copy in the module folder, so the
        // template carries no path of this computer. Of several selected cells only the last one
        // gets the picture.
        if (c) c->PictureFile = from.filename().string();
        Main_RPT->update();
    }, false);
    AddCommand(cell, "增加行间距", [this] { Main_RPT->ChangeLineHeight(+1); }, false);
    AddCommand(cell, "减少行间距", [this] { Main_RPT->ChangeLineHeight(-1); }, false);
    AddCommand(cell, "平均分配各列的宽度", [this] { Main_RPT->SetCellsWidthEqual(); }, false);
    AddCommand(cell, "平均分配各行的宽度", [this] { Main_RPT->SetLinesHeightEqual(); }, false);
    AddCommand(view, "工具栏", [this] {
        // The item is looked up by caption when clicked, because it does not exist yet when this
        // lambda is created. The check mark starts as true to agree with the panels, which start
        // visible.
        TMenuItem* m = Command("工具栏");
        m->Checked = !m->Checked;
        MainPanel->Visible = m->Checked;
    }, false)->Checked = true;
    AddCommand(view, "状态条", [this] {
        TMenuItem* m = Command("状态条");
        m->Checked = !m->Checked;
        StatusBar->Visible = m->Checked;
    }, false)->Checked = true;
    AddCommand(view, "标尺", [this] {
        TMenuItem* m = Command("标尺");
        m->Checked = !m->Checked;
        PnlHruler->Visible = m->Checked;
        pnlVruler->Visible = m->Checked;
    }, false)->Checked = true;
    AddCommand(view, "注册特殊符号", [] { ShowFillerDialog(); }, false);
    AddCommand(help, "帮助(&H)", [] { ShowHelp("Designer"); }, false, VK_F1);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    auto* title = new TMenuItem(this);
    title->Caption = "云杉打印管理器";
    title->Enabled = false;
    PopupMenu1->Items->Add(title);
    for (const char* caption : {"插入单元格", "添加单元格", "删除单元格", "合并单元格(&C)", "纵向拆分单元格", "横向拆分单元格",
                                "单元格属性", "边框线", "字体...", "颜色...", "对齐...", "选择字段", "设置行高"}) {
        auto* item = new TMenuItem(this);
        item->Caption = caption;
        const std::string name = caption;
        // The popup has no logic of its own: it runs the menu command with the same caption,
        // including its checks and its enabled state. A caption here must match the one given to
        // AddCommand exactly, with its "(&C)" part, or the click does nothing.
        item->OnClick = [this, name](TObject*) {
            TMenuItem* c = Command(name);
            if (c && c->Enabled) c->OnClick(c);
        };
        PopupMenu1->Items->Add(item);
    }

    // The tool panel beside the grid: page setup, the cell's properties,
    // the line height, the cell's picture, the user fields and leaving. Each
    // button runs its command, so that it makes the same checks and is
    // refused in the same modes.
    int sideTop = 4;
    for (const auto& [name, caption, hint, command] :
         {std::tuple{"btnPageSetup", "页", "报表页面设置", "报表页面设置(&U)"},
          std::tuple{"btnCellProp", "属", "单元格属性", "单元格属性"},
          std::tuple{"btnLineHeight", "高", "设置行高", "设置行高"},
          std::tuple{"btnPicture", "图", "单元格插入图片", "单元格中的图片"},
          std::tuple{"btnUserField", "式", "添加报表自定义字段", "添加公式"},
          std::tuple{"btnExit", "退", "退出", "退出"}}) {
        auto* b = new TSpeedButton(this);
        b->Name = name;
        b->Parent = Leftpanel;
        b->Caption = caption;
        b->Hint = hint;
        b->ShowHint = true;
        b->Flat = true;
        b->SetBounds(3, sideTop, 28, 24);
        sideTop += 30;
        // C++17 does not let a lambda capture a structured binding, so the command's caption is
        // copied into a string that the handler can own.
        const std::string cmd = command;
        b->OnClick = [this, cmd](TObject*) {
            TMenuItem* c = Command(cmd);
            if (c && c->Enabled) c->OnClick(c);
        };
    }

    // The handlers for opening, saving and saving as ask the menu command whether the current mode
    // allows them. The caption must be the one registered with AddCommand, since the result is
    // used directly. Export, preview, print and undo work in every mode.
    open->OnClick = [this](TObject*) { if (Command("打开文件")->Enabled) OpenFile(); };
    btnSave->OnClick = [this](TObject*) { if (Command("保存")->Enabled) Save(); };
    saveAs->OnClick = [this](TObject*) { if (Command("另存为样式")->Enabled) SaveAs(); };
    exportB->OnClick = [this](TObject*) { ExportFile(); };
    btnPreview->OnClick = [this](TObject*) { Preview(); };
    print->OnClick = [this](TObject*) { Print(); };
    undo->OnClick = [this](TObject*) { Undo(); };
    // Switching the style reloads the grid; the zoom shown in the box is then applied again, so
    // that the display and the box agree.
    Cmb_printMod->OnChange = [this](TObject*) {
        SwitchStyle(Cmb_printMod->ItemIndex);
        ApplyZoomText();
    };
    cmb_scan->OnChange = [this](TObject*) { ApplyZoomText(); };
    for (TSpeedButton* b : {btnBold, btnItalic, btnUnderline}) b->OnClick = [this](TObject*) { FontFromButtons(); };
    fontbox->OnChange = [this](TObject*) { FontFromButtons(); };
    fontsize->OnChange = [this](TObject*) { FontFromButtons(); };
    for (TSpeedButton* b : {btnLeft, btnCenter, btnRight, btnTop, btnMiddle, btnBottom})
        b->OnClick = [this](TObject*) { AlignFromButtons(); };
    btnWrap->OnClick = [this](TObject*) { Main_RPT->SetCellsWrap(btnWrap->Down); };
    // KeyPreview gives the form the keys before the focused control. Commands without a shortcut
    // hold 0, which is why a zero `sc` must not match.
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        const TShortCut sc = ShortCut(key, shift);
        for (TMenuItem* m : commands_)
            if (m->ShortCut == sc && sc != 0) {
                // A disabled command does not run but still uses up its key, so the same keystroke
                // does not reach the focused control with another meaning.
                if (m->Enabled) m->Click();
                key = 0;
                return;
            }
    };
}

TdesignForm::~TdesignForm()
{
    if (gDesigner == this) gDesigner = nullptr;
}

// The caption doubles as the key by which Command finds the item again, so it must be unique and
// changing it means changing every lookup. `tagged` marks the commands that SetMode enables only
// in mode 1.
TMenuItem* TdesignForm::AddCommand(TMenuItem* parent, const std::string& caption, std::function<void()> run, bool tagged,
                                   TShortCut key)
{
    auto* m = new TMenuItem(this);
    m->Caption = caption;
    m->ShortCut = key;
    m->OnClick = [run](TObject*) { run(); };
    parent->Add(m);
    commands_.push_back(m);
    if (tagged) tagged_.push_back(m);
    return m;
}

// Returns null for an unknown caption. With equal captions the one added first wins.
TMenuItem* TdesignForm::Command(const std::string& caption) const
{
    for (TMenuItem* m : commands_)
        if (m->Caption == caption) return m;
    return nullptr;
}

// Mode 1 is the editing mode. Any other mode disables the tagged commands, the grid and the side
// panel, while commands such as preview and print remain available. It needs the menus, so it can
// only run after the constructor has filled tagged_.
void TdesignForm::SetMode(int mode)
{
    mode_ = mode;
    const bool on = mode == 1;
    for (TMenuItem* m : tagged_) m->Enabled = on;
    Main_RPT->setEnabled(on);
    Leftpanel->Enabled = on;
}

// A guard that explains itself: on false the message has already been shown, and the caller just
// returns. SelectionCheck works the same way, and callers use front() of the selection only after
// it.
bool TdesignForm::NameCheck()
{
    if (!Main_RPT->Model().ReportName.empty()) return true;
    ShowInfoBox("请新建一个表格，请将其保存，然后再执行这个操作!");
    return false;
}

bool TdesignForm::SelectionCheck()
{
    if (!Main_RPT->Model().SelectedCells.empty()) return true;
    ShowInfoBox("请选择单元格!!!");
    return false;
}

// -1 means that nothing is selected. Callers that need a number to store under turn it into 0 with
// std::max, while Save does nothing with it.
int TdesignForm::SelectedStyle() const
{
    const int i = Cmb_printMod->ItemIndex;
    if (i < 0 || i >= Cmb_printMod->Items->Count()) return -1;
    return StyleOfListText(Cmb_printMod->Items->Strings(i));
}

void TdesignForm::ReloadStyleList()
{
    std::vector<std::string> items;
    ModeFile->GetBriefList(ReportName, items);
    // The box is never left empty, so SelectedStyle has an item to read even for a report with no
    // stored style.
    if (items.empty()) items.push_back("1:基本样式");
    Cmb_printMod->Items->Clear();
    for (const auto& i : items) Cmb_printMod->Items->Add(i);
    // Falls back to the first item when no entry carries StyleIndex. The comparison uses the
    // number in the text and not the position, because the stored numbers may have gaps.
    int select = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (StyleOfListText(items[static_cast<std::size_t>(i)]) == StyleIndex) select = i;
    Cmb_printMod->ItemIndex = select;
}

// Needs ReportName, the key to the store, to be set before. Picks a style, loads it into the grid
// and into Main_run, then attaches the data. False means that the data was refused, and
// RunDesigner then does not show the window.
bool TdesignForm::Initialise(const TDataPacket* header, const TDataPacket* body)
{
    // Stays like this until a save succeeds and sets it to 0, which RunDesigner turns into 1001
    // plus the style number.
    DesignResult = -1001;
    Caption = "云杉打印管理器,当前报表名称:[" + ReportName + "]";
    cmb_scan->Text = "100";
    fontbox->Items->Clear();
    for (const auto& f : FontFamilies()) fontbox->Items->Add(f);
    fontbox->ItemIndex = 0;
    fontsize->ItemIndex = 1;
    // The packets are copied, because Preview, Print and UserFields hand them to Main_run again
    // later. A missing packet leaves the member empty and is passed on as null.
    if (!MissingPacket(header)) Header = *header;
    if (!MissingPacket(body)) Body = *body;

    TReportModel& m = Main_RPT->Model();
    StyleIndex = ModeFile->ReadPTmodeID(ReportName);
    bool loaded = false;
    bool notStored = false;
    if (StyleIndex < 0) {
        // Not stored, or the store could not be read (it said why).
        int probe = 0;
        TMemoryStream s;
        // A negative style number alone does not tell a report that was never stored from a store
        // that failed. Only the first may lead to a new template being written, or a failed read
        // could replace a good style.
        notStored = !ModeFile->ReadRPTMode(probe, ReportName, s, nullptr) && ModeFile->NotStored();
    }
    if (StyleIndex < 0 && notStored) {
        // A report without any style gets the basic style a first print
        // would make from the packets, stored the same way.
        TReportModel made;
        BuildDefaultTemplate(header, body, ReportName, made);
        TMemoryStream s;
        made.SaveToStream(s, kTemplateVersion);
        // If the write fails, StyleIndex stays negative, the loading below is skipped and the
        // blank table is shown.
        if (ModeFile->WriteRPTMode(0, ReportName, "默认样式", s)) StyleIndex = 0;
    }
    if (StyleIndex >= 0) {
        int style = StyleIndex;
        std::vector<std::string> styles;
        TMemoryStream s;
        if (ModeFile->ReadRPTMode(style, ReportName, s, &styles)) {
            s.SetPosition(0);
            try {
                loaded = m.LoadFromStream(s);
            } catch (const std::exception& e) {
                ShowMsgBox(std::string("读取模板文件出错！") + e.what(), mbIconError);
            }
            if (loaded) {
                // TemplateBuffer holds the template last loaded from the store or written to it.
                // Undo, Preview and Print all read it, so changes in the grid that are not yet
                // saved do not show up in them.
                TemplateBuffer = std::move(s);
                // Taken over only after the template has loaded, so StyleIndex does not name a
                // style that could not be shown.
                StyleIndex = style;
            }
        }
    }
    if (!loaded) {
        // The style could not be read (the store said why): an empty table
        // to look at, never stored, so that no style is overwritten.
        m.ClearLines();
        Main_RPT->NewTable(5, 5);
        TemplateBuffer = TMemoryStream();
        // The blank table goes into the buffer as well, so that Undo, Preview and Print have a
        // template to read.
        m.SaveToStream(TemplateBuffer, kTemplateVersion);
        StyleIndex = 0;
    }
    // Set again after loading, because a load or a new table may have changed it and NameCheck and
    // Save depend on it.
    m.ReportName = ReportName;
    // The faces the template names are offered even when not installed.
    for (const auto& line : m.Lines)
        for (const auto& c : line->CellList)
            if (fontbox->Items->IndexOf(c->LogFont().lfFaceName) < 0) fontbox->Items->Add(c->LogFont().lfFaceName);
    // Must follow the choice of StyleIndex, which decides the item that is selected.
    ReloadStyleList();
    TemplateBuffer.SetPosition(0);
    Main_run->ReportFile = ReportName;
    // If Main_run refuses the template, it is given an empty one, so that the data can still be
    // attached and its fields offered in the pickers.
    if (!Main_run->LoadTemplate(TemplateBuffer)) {
        TReportModel empty;
        TMemoryStream s;
        empty.SaveToStream(s, kTemplateVersion);
        Main_run->LoadTemplate(s);
    }
    if (!Main_run->SetData(header, body)) return false;
    PickerFields() = {Main_run->FieldsOf(false), Main_run->FieldsOf(true)};
    Main_RPT->UpdatePageSize();
    Main_RPT->SetZoom(100);
    VRuler = new TCRDesignerRuler(pnlVruler);
    VRuler->Parent = pnlVruler;
    VRuler->SetBounds(0, 0, pnlVruler->Width, pnlVruler->Height);
    VRuler->SetUnits(2);
    VRuler->SetOrientation(1);
    HRuler = new TCRDesignerRuler(PnlHruler);
    HRuler->Parent = PnlHruler;
    HRuler->SetBounds(PnlHruler->Height, 0, PnlHruler->Width, PnlHruler->Height);
    HRuler->SetUnits(2);
    HRuler->SetOrientation(0);
    UpdateStatusBar();
    return true;
}

// The page size is kept in tenths of a millimetre and the division drops the fraction: 2970 is
// shown as 297 and 2159 as 215. Call it after any change of page, margins or style; it can run
// before the rulers exist.
void TdesignForm::UpdateStatusBar()
{
    const TReportModel& m = Main_RPT->Model();
    // The page's width and height are kept as the page lies (a landscape
    // A4 is 297 wide): swapped for landscape, they showed it 210 wide.
    const int w = m.PageWidthMM / 10, h = m.PageHeightMM / 10;
    StatusBar->Panels->Items(0)->Text = "纸张名称：" + m.PaperName;
    StatusBar->Panels->Items(1)->Text = " 宽:【" + std::to_string(w) + "毫米】高:【" + std::to_string(h) + "毫米】";
    StatusBar->Panels->Items(2)->Text = m.Borientation != 0 ? "【横向】" : "【纵向】";
    StatusBar->Panels->Items(3)->Text = "左边距：" + std::to_string(m.LeftMarginMM) + "毫米 右边距：" + std::to_string(m.RightMarginMM) +
                                        "毫米 上边距:" + std::to_string(m.TopMarginMM) + "毫米 下边距:" +
                                        std::to_string(m.BottomMarginMM) + "毫米";
    if (HRuler) HRuler->SetBounds(PnlHruler->Height, 0, PnlHruler->Width, PnlHruler->Height);
    if (VRuler) VRuler->SetBounds(0, 0, pnlVruler->Width, pnlVruler->Height);
}

// Text that is not a number, or lies outside 1 to 200, gives 100 and not the nearest limit: "75"
// gives 75, "250" gives 100.
void TdesignForm::ApplyZoomText()
{
    int z = 100;
    if (!TryStrToInt(Trim(cmb_scan->GetText()), z) || z < 1 || z > 200) z = 100;
    Main_RPT->SetZoom(z);
}

// Loads another stored style into the grid. An index beyond the end is taken as the last item.
void TdesignForm::SwitchStyle(int index)
{
    if (index < 0) return;
    if (index >= Cmb_printMod->Items->Count()) index = Cmb_printMod->Items->Count() - 1;
    // The style number is read from the item's text, so that a gap in the
    // stored styles never opens or overwrites the wrong one.
    const int style = StyleOfListText(Cmb_printMod->Items->Strings(index));
    if (style < 0) return;
    const std::string styleName = MakeTemplateFileName(ReportName, "KTX", style);
    int read = style;
    TMemoryStream s;
    TReportModel probe;
    // The style is read and tried out in a separate model before the grid is cleared, so a damaged
    // style ends in a message and the current table stays as it is.
    bool ok = ModeFile->ReadRPTMode(read, ReportName, s, nullptr);
    if (ok) {
        try {
            s.SetPosition(0);
            ok = probe.LoadFromStream(s);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok) {
        ShowInfoBox("读取模板文件出错！" + styleName);
        return;
    }
    StyleIndex = style;
    Main_RPT->ClearTable();
    TemplateBuffer = std::move(s);
    // The trial load has moved the position, so the stream is wound back before it is read a
    // second time.
    TemplateBuffer.SetPosition(0);
    Main_RPT->Model().LoadFromStream(TemplateBuffer);
    Main_RPT->Model().ReportName = ReportName;
    Main_RPT->UpdatePageSize();
    Caption = "云杉打印管理器,当前报表名称:[" + styleName + "]";
    UpdateStatusBar();
    Main_RPT->update();
    if (OnStylesChanged()) OnStylesChanged()(StyleIndex);
    // Set at the end with the adjusted index, so that the box shows the style actually loaded even
    // when the index passed in was too high.
    Cmb_printMod->ItemIndex = index;
}

bool TdesignForm::WriteTemplate(TMemoryStream& s)
{
    // Closes the cell editor first, so that text still being typed is part of the model that is
    // written.
    Main_RPT->EndEdit();
    Main_RPT->Model().SaveToStream(s, kTemplateVersion);
    std::string why;
    // On success the stream stands at its start again, and callers can store it as it is.
    if (TemplateReadsBack(s, why)) return true;
    ShowMsgBox(std::string(SettingOutOfRangeMessage) + why, mbIconError);
    return false;
}

void TdesignForm::StoreCurrent(int style, const std::string& name, const std::string& memo, bool& ok)
{
    TMemoryStream s;
    // The order matters: a template that does not read back never reaches the store. The buffer is
    // replaced only after both steps succeed, so after a failure Undo still returns to the last
    // good version.
    ok = WriteTemplate(s) && ModeFile->WriteRPTMode(style, name, memo, s);
    if (ok) {
        TemplateBuffer = std::move(s);
        TemplateBuffer.SetPosition(0);
    }
}

// Without a report name the template goes to a file; a style above 0 is stored; style 0 is stored
// only if the configuration allows it and otherwise leads to SaveAs; with no style selected
// nothing is written.
void TdesignForm::Save()
{
    if (Main_RPT->Model().ReportName.empty()) {
        // Without a report name there is no key to store under: the
        // template goes to a file of the operator's choice.
        TSaveDialog dlg(nullptr);
        dlg.Filter = "*.KTX|*.KTX";
        dlg.InitialDir = ModuleDataDir().string();
        dlg.DefaultExt = "KTX";
        TMemoryStream s;
        // WriteTemplate serves here as the check: the stream is dropped, and the file is written
        // from the model only once the template has been shown to read back.
        if (dlg.Execute() && WriteTemplate(s)) Main_RPT->Model().SaveToFile(dlg.FileName);
        return;
    }
    StyleIndex = SelectedStyle();
    // Style 0, the basic style, is replaced by updates, so it can only be overwritten when
    // CANSAVETO1 is set to YES, in upper or lower case.
    if (StyleIndex > 0 || (StyleIndex == 0 && UpperCase(GetConfig("CANSAVETO1")) == "YES")) {
        bool ok = false;
        StoreCurrent(StyleIndex, MakeTemplateFileName(ReportName, "KTX", StyleIndex), Cmb_printMod->GetText(), ok);
        if (ok) DesignResult = 0;
        UpdateStatusBar();
        if (ok && OnStylesChanged()) OnStylesChanged()(StyleIndex);
        return;
    }
    btnSave->Down = false;
    if (StyleIndex == 0) {
        ShowMsgBox("您在保存打印基本样式，这个样式不能保存。[基本样式]\r在升级安装时会被覆盖！请用【另存为样式】方式保存。",
                   mbIconError);
        SaveAs();
        UpdateStatusBar();
    }
}

void TdesignForm::SaveAs()
{
    std::string name = ReportName;
    int number = std::max(SelectedStyle(), 0);
    std::string memo;
    ShowSaveStyleDialog(name, number, memo);
    // An empty memo means that nothing is to be saved. The number offered in the dialog is the
    // selected style, or 0 if there is none.
    if (memo.empty()) return;
    bool ok = false;
    StoreCurrent(number, name, memo, ok);
    if (!ok) {
        ShowMsgBox("另存为样式出错！", mbIconError);
        return;
    }
    DesignResult = 0;
    if (name != Main_RPT->Model().ReportName) {
        ReloadStyleList();
        for (int i = 0; i < Cmb_printMod->Items->Count(); ++i)
            if (StyleOfListText(Cmb_printMod->Items->Strings(i)) == number) {
                Cmb_printMod->ItemIndex = i;
                SwitchStyle(i);
            }
        // Has to come after the loop, because SwitchStyle sets a caption of its own.
        Caption = "云杉打印管理器,当前报表名称:[" + name + "]";
    }
    if (OnStylesChanged()) OnStylesChanged()(number);
}

void TdesignForm::OpenFile()
{
    TOpenDialog dlg(nullptr);
    dlg.InitialDir = ModuleDataDir().string();
    dlg.Filter = "*.KTX|*.KTX";
    if (dlg.Execute()) {
        // The open editor and the selection refer to cells that the load is about to replace, so
        // both are given up first.
        Main_RPT->EndEdit();
        Main_RPT->ClearSelection();
        try {
            Main_RPT->Model().LoadFromFile(dlg.FileName);
        } catch (const std::exception& e) {
            ShowMsgBox(std::string("读取模板文件出错！") + e.what(), mbIconError);
        }
        // The opened template takes the name of the current report, so that Save stores it there
        // and not under the name found in the file. TemplateBuffer is unchanged, so Undo goes back
        // to the stored style.
        Main_RPT->Model().ReportName = ReportName;
    }
    UpdateStatusBar();
    Main_RPT->Model().UpdateLayout();
    Main_RPT->UpdatePageSize();
    Main_RPT->SetZoom(100);
}

void TdesignForm::ExportFile()
{
    TSaveDialog dlg(nullptr);
    dlg.Title = "导出报表文件";
    dlg.Filter = "*.KTX|*.KTX";
    // A name typed without an extension is still a template file that
    // 打开文件 lists.
    dlg.DefaultExt = "KTX";
    dlg.InitialDir = ModuleDataDir().string();
    dlg.FileName = ReportName;
    if (dlg.Execute()) {
        TMemoryStream s;
        // As in Save, the stream only proves that the template reads back. Exporting leaves
        // DesignResult and TemplateBuffer alone, so it does not count as saving the style.
        if (WriteTemplate(s)) Main_RPT->Model().SaveToFile(dlg.FileName);
    }
}

void TdesignForm::ReportProperties()
{
    if (!NameCheck()) return;
    if (!ShowMarginDialog(Main_RPT->Model())) return;
    Main_run->OnePage = Main_RPT->Model().ContinuousPaper;
    Save();
    TemplateBuffer.SetPosition(0);
    // A successful Save has put the new template into the buffer, and Main_run reads it from
    // there. If nothing was stored, this loads the earlier template again.
    if (Main_run->LoadTemplate(TemplateBuffer)) Main_run->PrepareRuns();
}

void TdesignForm::PageSetupCommand()
{
    TReportModel& m = Main_RPT->Model();
    // Copies only the TReportSettings part of the model and not its lines, so it can restore the
    // page without touching any cell.
    const TReportSettings before = m;
    if (!Main_RPT->PageSetup()) return;
    // The rows per page are worked out again for the new paper,
    // orientation and margins; a page that holds no row is refused and the
    // style keeps its page.
    Main_RPT->UpdatePageSize();
    m.UpdateLayout();
    const int fit = RowsThatFit(m);
    // A page between whose side margins the table cannot be fitted is
    // refused like one that holds no row: fitting would squeeze every cell
    // to its narrowest and push the table off the paper, and the style is
    // written at once.
    const char* refused = fit == 0 ? NoRowFitsMessage : !ColumnsFit(m) ? NoColumnFitsMessage : nullptr;
    if (refused) {
        // Assigns only the settings part, leaving the table as it is. The page size and the layout
        // were already worked out for the refused page, so both have to be done again.
        static_cast<TReportSettings&>(m) = before;
        Main_RPT->UpdatePageSize();
        m.UpdateLayout();
        ShowInfoBox(refused);
        return;
    }
    // 0 was refused above and a positive number becomes the rows per page; a negative result
    // leaves MaxDataLines as it was.
    if (fit > 0) m.MaxDataLines = fit;
    // The cells fitted to the new paper are part of the style written:
    // the style prints as the designer shows it.
    Main_RPT->FitToPaper(true);
    // Fitting the cells can change the layout, so the rows are counted again and the stored number
    // belongs to the fitted table.
    if (const int fitted = RowsThatFit(m); fitted > 0) m.MaxDataLines = fitted;
    bool ok = false;
    // The style is written at once, without waiting for Save. With nothing selected it goes to
    // style 0.
    StoreCurrent(std::max(SelectedStyle(), 0), MakeTemplateFileName(ReportName, "KTX", std::max(SelectedStyle(), 0)),
                 Cmb_printMod->GetText(), ok);
    if (ok) DesignResult = 0;
    Main_RPT->UpdatePageSize();
    Main_RPT->Model().UpdateLayout();
    Main_RPT->SetZoom(100);
    UpdateStatusBar();
}

void TdesignForm::Preview()
{
    // A preview only shows the pages: it needs no ready printer.
    if (Main_RPT->Model().ReportName.empty()) {
        ShowInfoBox("没有指定配置文件*.Qxv,不能预览，请进入自定义编辑进行预览！");
        return;
    }
    btnPreview->Down = true;
    Main_run->ReportFile = ReportName;
    // Shows the template last loaded or stored, not unsaved changes in the grid. The stream is
    // shared with Undo and Print, so each rewinds it before reading.
    TemplateBuffer.SetPosition(0);
    if (Main_run->LoadTemplate(TemplateBuffer)) {
        // The template is loaded before the data, as everywhere in this class. The outcome is read
        // from DataInvalid, and no pages are built if it is set.
        Main_run->SetData(Header ? &*Header : nullptr, Body ? &*Body : nullptr);
        if (!Main_run->DataInvalid) {
            Main_run->BuildPages();
            // The preview is optional: it opens only if at least one page was written and the host
            // has installed ShowPreview.
            if (Main_run->PagesWritten() > 0 && PrintHost().ShowPreview) PrintHost().ShowPreview(ReportName, Main_run->PageFolder(), Main_run->PageCount);
        }
    }
    btnPreview->Down = false;
}

void TdesignForm::Print()
{
    Main_run->ReportFile = ReportName;
    TemplateBuffer.SetPosition(0);
    if (!Main_run->LoadTemplate(TemplateBuffer)) return;
    // The template's own printer is selected before the readiness test, so that the test applies
    // to the printer that will be used. If selecting it throws, printing goes on with the current
    // printer.
    if (Main_run->Template().CanSavePrinterName && PrinterHooks().SelectPrinter) {
        try {
            PrinterHooks().SelectPrinter(Main_run->Template().PrinterName);
        } catch (...) {
        }
    }
    // When the host has installed no PrinterReady hook, the printer is taken as ready.
    if (PrintHost().PrinterReady && !PrintHost().PrinterReady()) {
        ShowInfoBox("当前打印机没有准备好,如果是网络打印机请检查是否有访问权限!");
        return;
    }
    Main_run->SetData(Header ? &*Header : nullptr, Body ? &*Body : nullptr);
    if (Main_run->DataInvalid) return;
    Main_run->BuildPages();
    if (Main_run->PagesWritten() > 0) Main_run->PrintAllPages();
    Main_RPT->SetZoom(100);
}

void TdesignForm::NewTable()
{
    int rows = 10, cols = 6;
    try {
        if (!ShowTableSizeDialog(rows, cols)) return;
    } catch (const std::exception& e) {
        ShowInfoBox(e.what());
        return;
    }
    // Both numbers must be at least 1. The dialog itself reports bad input by throwing, which is
    // caught above, and the old table is kept in either case.
    if (rows < 1 || cols < 1) {
        ShowInfoBox("表格的行数和列数必须大于0！");
        return;
    }
    const std::string name = Main_RPT->Model().ReportName;
    // The columns come first here, the other way round from the dialog. Each number is capped at
    // 50, so 80 rows and 6 columns give 50 rows and 6 columns. The report name is put back
    // afterwards.
    Main_RPT->NewTable(std::min(cols, 50), std::min(rows, 50));
    Main_RPT->Model().ReportName = name;
}

void TdesignForm::SplitRows()
{
    if (!NameCheck() || !SelectionCheck()) return;
    if (Main_RPT->SelectedCount() != 1) {
        ShowInfoBox("你所选择的单元格不能进行横向拆分！");
        return;
    }
    const int slaves = Main_RPT->SelectedSlaveCount();
    // A cell merged over several rows is taken apart into exactly those rows without asking: 2
    // slaves give 3 rows. Any other cell needs new lines, one fewer than the chosen number, so a
    // split into 3 is checked for 2 inserted lines.
    const int count = slaves > 0 ? slaves + 1 : ShowSplitDialog(2);
    // The lines a split inserts join the blocks merged beside the cell.
    if (slaves <= 0 && count > 1 && !Main_RPT->CanInsertLine(count - 1)) {
        ShowInfoBox(MergedBlockTooLargeMessage);
        return;
    }
    Main_RPT->SplitCellRows(count);
}

void TdesignForm::SplitColumns()
{
    if (!NameCheck() || !SelectionCheck()) return;
    Main_RPT->SplitCellColumns(ShowSplitDialog(1));
}

void TdesignForm::UserFields()
{
    // The dialog works on a copy, so cancelling leaves the model's fields as they were.
    std::vector<TExpressInfo> fields = Main_RPT->Model().Expressions;
    PickerFields() = {Main_run->FieldsOf(false), Main_run->FieldsOf(true)};
    if (!ShowUserFieldsDialog(fields)) return;
    Main_RPT->Model().Expressions = fields;
    // The number is set before the fields are filled in, so that each index exists. The data is
    // then attached again with the new fields, and the template is saved only if that succeeds.
    Main_run->SetUserFieldCount(static_cast<int>(fields.size()));
    for (int i = static_cast<int>(fields.size()) - 1; i >= 0; --i) Main_run->SetUserField(i, fields[static_cast<std::size_t>(i)]);
    Main_run->SetData(Header ? &*Header : nullptr, Body ? &*Body : nullptr);
    if (!Main_run->DataInvalid) Save();
}

// Goes back in one step to the template last loaded or stored, dropping all changes since then;
// there is no history of single steps. The report name is kept across the reload.
void TdesignForm::Undo()
{
    const std::string name = Main_RPT->Model().ReportName;
    Main_RPT->ClearTable();
    TemplateBuffer.SetPosition(0);
    try {
        Main_RPT->Model().LoadFromStream(TemplateBuffer);
    } catch (const std::exception& e) {
        ShowMsgBox(e.what(), mbIconError);
    }
    Main_RPT->Model().ReportName = name;
    Main_RPT->UpdatePageSize();
    Main_RPT->update();
}

void TdesignForm::CellClicked()
{
    const TReportModel& m = Main_RPT->Model();
    // Takes the cell selected last, or the last one in the list. With an empty selection it is
    // null, and all the buttons are simply left up.
    TReportCell* c = m.SelectedCells.empty() ? nullptr : (m.LastSelectedCell ? m.LastSelectedCell : m.SelectedCells.back());
    for (TSpeedButton* b : {btnWrap, btnBold, btnItalic, btnUnderline, btnLeft, btnCenter, btnRight, btnTop, btnMiddle, btnBottom})
        b->Down = false;
    if (c) {
        TSpeedButton* h[3] = {btnLeft, btnCenter, btnRight};
        TSpeedButton* v[3] = {btnTop, btnMiddle, btnBottom};
        // A value outside 0 to 2 leaves the whole group up, which matches the 3 that
        // AlignFromButtons passes when no button is down.
        if (c->HorzAlign >= 0 && c->HorzAlign < 3) h[c->HorzAlign]->Down = true;
        if (c->VertAlign >= 0 && c->VertAlign < 3) v[c->VertAlign]->Down = true;
        btnItalic->Down = c->LogFont().lfItalic != 0;
        btnUnderline->Down = c->LogFont().lfUnderline != 0;
        btnBold->Down = c->LogFont().lfWeight == 700;
        btnWrap->Down = c->CellWrap;
        const int fi = fontbox->Items->IndexOf(c->LogFont().lfFaceName);
        // A face that is not in the list leaves the box on its previous entry.
        if (fi >= 0) fontbox->ItemIndex = fi;
        // Turns the pixel height back into points by way of tenths: at 96 pixels per inch a height
        // of -12 gives 12 * 720 / 96 = 90 tenths, shown as 9.
        fontsize->Text = std::to_string((std::abs(c->LogFont().lfHeight) * 720 / kScreenPixelsPerInch) / 10);
    }
    cmb_scan->Text = "100";
}

void TdesignForm::FontFromButtons()
{
    if (Main_RPT->Model().SelectedCells.empty()) return;
    // The first selected cell supplies the fields that have no button, such as strike-out. The
    // result then goes to the whole selection, which levels out differences between its cells.
    TLogFont f = Main_RPT->Model().SelectedCells.front()->LogFont();
    if (fontbox->ItemIndex >= 0) f.lfFaceName = fontbox->Items->Strings(fontbox->ItemIndex);
    int size = 9;
    if (!TryStrToInt(Trim(fontsize->GetText()), size) || size < 1) size = 9;
    // Points become a negative pixel height, rounded: at 96 pixels per inch 9 points give -12 and
    // 12 points give -16. Unreadable text, or a size below 1, counts as 9.
    f.lfHeight = -static_cast<int>(size * kScreenPixelsPerInch / 72.0 + 0.5);
    f.lfCharSet = 134;
    f.lfWeight = btnBold->Down ? 700 : 400;
    f.lfItalic = btnItalic->Down;
    f.lfUnderline = btnUnderline->Down;
    Main_RPT->SetCellFont(f);
}

void TdesignForm::AlignFromButtons()
{
    // 0, 1 and 2 stand for left, centre and right, and below for top, middle and bottom; 3 means
    // that no button of the group is down. CellClicked reads the same numbers.
    const int h = btnRight->Down ? 2 : btnCenter->Down ? 1 : btnLeft->Down ? 0 : 3;
    const int v = btnBottom->Down ? 2 : btnMiddle->Down ? 1 : btnTop->Down ? 0 : 3;
    Main_RPT->SetCellAlign(h, v);
}

// ---- the exports' work -----------------------------------------------------------------

void ImportWithProgress()
{
    // The progress window is shown only when there are old templates to
    // bring over; the import itself decides whether it runs.
    const std::string key = PrintResourceText(rsUpdateQxv);
    std::vector<std::string> files;
    // The same text serves as configuration key and as folder name. A value already stored under
    // the key leaves the list empty, so no window is created.
    if (GetConfig(key).empty()) ListFiles(files, ModuleDataDir() / key, "*.QXV");
    std::unique_ptr<TfmProgressBar> progress;
    if (!files.empty()) {
        progress = std::make_unique<TfmProgressBar>(nullptr);
        progress->BarMax = static_cast<int>(files.size()) + 1;
        progress->Show();
        // Lets the window paint itself before the import takes over the thread.
        if (Application) Application->ProcessMessages();
    }
    ImportOldTemplates();
    if (progress) progress->Hide();
}

// Returns -2 for an empty name, -3 if a designer is open or the form cannot be created, -4 if the
// data is refused or an error occurs, -1001 if nothing was saved, and 1001 plus the style number
// after a save, so style 2 gives 1003.
int RunDesigner(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, int mode)
{
    if (reportName.empty()) return -2;
    if (gDesigner) return -3;   // one designer at a time
    std::unique_ptr<TdesignForm> form;
    try {
        form = std::make_unique<TdesignForm>(nullptr);
    } catch (...) {
        return -3;
    }
    gDesigner = form.get();
    int result = -4;
    try {
        form->SetMode(mode);
        // The name must be complete before Initialise uses it as the key to the store. "SALES"
        // becomes "SALES.KTX", while a name that contains a dot is taken as it is.
        form->ReportName = reportName.find('.') == std::string::npos ? reportName + ".KTX" : reportName;
        form->Main_RPT->Model().ReportName = form->ReportName;
        if (form->Initialise(header, body)) {
            ImportWithProgress();
            form->ShowModal();
            result = form->DesignResult;
            if (result == 0) result = 1001 + std::max(form->SelectedStyle(), 0);
        }
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("打印失败原因：") + e.what());
        // An error after a successful save does not hide it: the style is already stored, so its
        // number is still returned.
        result = form->DesignResult == 0 ? 1001 + std::max(form->SelectedStyle(), 0) : -4;
    }
    // Cleared before the form is destroyed, so that CurrentDesigner does not hand out a form that
    // is being taken down.
    gDesigner = nullptr;
    form.reset();
    return result;
}

// Builds a template from a description without opening the designer window and writes it as style
// 0. Returns -1 without a description, -2 if the table cannot be built from it, and 0 otherwise.
int DesignFromDescription(const TReportDescription* d)
{
    if (!d) return -1;
    TReportControl control;
    TRptModeFile store;
    TMemoryStream stream;
    control.Model().Wrap = true;
    // A std::string must not be made from a null pointer, so a missing name becomes an empty one.
    control.Model().ReportName = d->ReportName ? d->ReportName : "";
    if (!control.BuildFromDescription(*d)) return -2;
    control.Model().SaveToStream(stream, kTemplateVersion);
    store.WriteRPTMode(0, control.Model().ReportName, "基本样式1", stream);
    return 0;
}

} // namespace Print
