// The print launcher window and its actions.
#include "Unit_main.h"
#include "PrintEntry.h"
#include "print/designer/DesignForm.h"
#include "print/core/PrintUtils.h"
#include "platform/core/Host.h"
#include "platform/core/StrUtils.h"
#include "platform/core/DateTime.h"
#include "Dialogs.h"

#include <QWindow>
#include <cerrno>
#include <dlfcn.h>

namespace Print {

namespace {
TfrmMain* gCurrent = nullptr;

TBitBtn* MakeButton(TfrmMain* f, TPanel* parent, const char* name, const char* caption, int top) {
    auto* b = new TBitBtn(f);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    b->SetBounds(20, top, 130, 28);
    return b;
}

using SheetExport = bool (*)(int, const TDataPacket*, const TDataPacket*, bool, const char*);

// The folder the operator last wrote a workbook to in this session.
std::string gExcelFolder;
} // namespace

TfrmMain* TfrmMain::Current() { return gCurrent; }

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmMain";
    BorderStyle = bsNone;
    Position = poScreenCenter;
    SetClientWidth(170);
    SetClientHeight(248);
    KeyPreview = true;

    pnlPicture = new TPanel(this);
    pnlPicture->Name = "pnlPicture";
    pnlPicture->Parent = this;
    pnlPicture->SetBounds(0, 0, 170, 24);
    pnlPicture->Caption = PrintResourceText(rsPrintManagerTitle);

    CWBackPanel1 = new TPanel(this);
    CWBackPanel1->Name = "CWBackPanel1";
    CWBackPanel1->Parent = this;
    CWBackPanel1->SetBounds(0, 24, 170, 224);
    CWBackPanel1->Color = static_cast<TColor>(14609391);
    CWBackPanel1->Hint = "双击窗体边缘显示应用程序当前版本详细信息";
    CWBackPanel1->ShowHint = true;

    BitBtn6 = MakeButton(this, CWBackPanel1, "BitBtn6", "开始打印", 10);
    BitBtn6->Default = true;
    BitBtn1 = MakeButton(this, CWBackPanel1, "BitBtn1", "打印预览", 44);
    BitBtn2 = MakeButton(this, CWBackPanel1, "BitBtn2", "自定义编辑", 78);
    btnexcel = MakeButton(this, CWBackPanel1, "btnexcel", "EXCEL表格", 112);
    Cmb_PrintType = new TComboBox(this);
    Cmb_PrintType->Name = "Cmb_PrintType";
    Cmb_PrintType->Parent = CWBackPanel1;
    Cmb_PrintType->Style = csDropDownList;
    Cmb_PrintType->SetBounds(20, 148, 130, 22);
    BitBtn3 = MakeButton(this, CWBackPanel1, "BitBtn3", "退出打印", 180);
    BitBtn3->Cancel = true;
    BitBtn3->ModalResult = mrCancel;

    BitBtn6->OnClick = [this](TObject*) { StartPrint(); };
    BitBtn1->OnClick = [this](TObject*) { Preview(); };
    BitBtn2->OnClick = [this](TObject*) { CustomEdit(); };
    btnexcel->OnClick = [this](TObject*) { ExportExcel(); };
    BitBtn3->OnClick = [this](TObject*) { Close(); };
    Cmb_PrintType->OnChange = [this](TObject*) {
        // The style is read from the item's text, so that a gap in the
        // stored style numbers never records the wrong one.
        const int style = SelectedStyle();
        if (style >= 0 && ModeFile) ModeFile->SetStyleChoice(ReportName, style);
    };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        switch (key) {
        case VK_F7: StartPrint(); key = 0; break;
        case VK_F8: Preview(); key = 0; break;
        case VK_F9:
            if (customEnabled_) CustomEdit();
            key = 0;
            break;
        default: break;
        }
    };
    // The picture strip and the panel drag the window.
    auto drag = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        if (button == mbLeft && windowHandle()) windowHandle()->startSystemMove();
    };
    pnlPicture->OnMouseDown = drag;
    CWBackPanel1->OnMouseDown = drag;
    CWBackPanel1->OnDblClick = [](TObject*) { ShowInfoBox(PrintResourceText(rsPrintManagerTitle) + "\n版本 1.0"); };
    gCurrent = this;
}

TfrmMain::~TfrmMain() {
    if (gCurrent == this) gCurrent = nullptr;
}

void TfrmMain::SetCustomEditEnabled(bool on) {
    customEnabled_ = on;
    BitBtn2->Enabled = on;
}

void TfrmMain::RefreshStyles(int index) {
    std::vector<std::string> items;
    if (ModeFile) ModeFile->GetBriefList(ReportName, items);
    else items.push_back("1:基本样式");
    Cmb_PrintType->Items->Clear();
    for (const auto& i : items) Cmb_PrintType->Items->Add(i);
    int select = index;
    if (select < 0) {
        const int style = ModeFile ? ModeFile->CurrentStyle : 0;
        select = 0;
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (StyleOfListText(items[static_cast<std::size_t>(i)]) == style) select = i;
    }
    if (select >= static_cast<int>(items.size())) select = 0;
    Cmb_PrintType->ItemIndex = select;
}

int TfrmMain::SelectedStyle() const {
    const int i = Cmb_PrintType->ItemIndex;
    if (i < 0 || i >= Cmb_PrintType->Items->Count()) return -1;
    return StyleOfListText(Cmb_PrintType->Items->Strings(i));
}

void TfrmMain::StartPrint() {
    if (running_) return;
    running_ = true;
    BitBtn6->Enabled = false;
    RunPreviewOrPrint(Header(), Body(), ReportName, 1);
    BitBtn6->Enabled = true;
    running_ = false;
}

void TfrmMain::Preview() {
    if (running_) return;
    running_ = true;
    BitBtn1->Enabled = false;
    RunPreviewOrPrint(Header(), Body(), ReportName, 0);
    BitBtn1->Enabled = true;
    running_ = false;
    RefreshStyles();
}

void TfrmMain::CustomEdit() {
    if (!customEnabled_ || running_) return;
    running_ = true;
    // The designer tells the launcher of every saved or chosen style, so
    // that its list shows it at once.
    auto& refresh = TdesignForm::OnStylesChanged();
    refresh = [this](int style) {
        RefreshStyles();
        for (int i = 0; i < Cmb_PrintType->Items->Count(); ++i)
            if (StyleOfListText(Cmb_PrintType->Items->Strings(i)) == style) Cmb_PrintType->ItemIndex = i;
    };
    RunDesigner(Header(), Body(), ReportName, 1);
    refresh = nullptr;
    running_ = false;
    RefreshStyles();
}

void TfrmMain::ExportExcel() {
    // Our own spreadsheet library, by its full path beside this library:
    // never a library of that name found elsewhere.
    const std::string file = (LibraryFolder() / "libsheetex.so").string();
    // The operator chooses where the workbook goes: his home folder (or the
    // folder he chose last) is proposed, never the program's own folder.
    TSaveDialog dlg(this);
    dlg.Title = "导出到EXCEL表格";
    dlg.Filter = "EXCEL表格(*.xls)|*.xls";
    dlg.DefaultExt = "xls";
    dlg.Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist;
    const std::filesystem::path folder =
        gExcelFolder.empty() || !std::filesystem::is_directory(gExcelFolder) ? karst::UserHome()
                                                                          : std::filesystem::path(gExcelFolder);
    dlg.InitialDir = folder.string();
    dlg.FileName = (folder / ("Report" + FormatDateTime("hhnnss", Now()) + ".xls")).string();
    if (!dlg.Execute()) return;
    // Every workbook ends in ".xls", also a name with a dot in it, which
    // opens in no spreadsheet program.
    const std::string workbook = karst::ui::ChosenFileOfType(dlg.FileName, ".xls");
    if (workbook.empty()) return;
    const std::filesystem::path out = std::filesystem::path(workbook).parent_path();
    gExcelFolder = out.string();
    std::string help = PrintResourceText(rsExcelHelp);
    if (const auto p = help.find("%s"); p != std::string::npos) help.replace(p, 2, out.string());
    ShowInfoBox(help);
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        ShowInfoBox("导出Excel时出现错误" + file + ",代码是：" + std::to_string(errno));
        return;
    }
    const bool old = SameText(GetConfig("EnableOldExcel"), "true");
    auto fn = reinterpret_cast<SheetExport>(::dlsym(lib, old ? "Export_Excel" : "WAWExportExcel"));
    if (!fn) {
        ShowInfoBox("函数装入失败！");
    } else {
        if (Application) Application->ProcessMessages();
        // The message names the workbook's folder; no spreadsheet program is
        // started on the operator's behalf.
        fn(0, Header(), Body(), false, workbook.c_str());
        if (Application) Application->ProcessMessages();
    }
    ::dlclose(lib);
}

} // namespace Print
