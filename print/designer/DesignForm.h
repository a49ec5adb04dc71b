// The report designer: the window in which an operator edits the print
// templates (styles) of one report on the report control, saves them into
// the template store, exports and imports single templates as files, and
// previews and prints them filled with the caller's data.
#pragma once
#include "DesignDialogs.h"
#include "UnRuler.h"
#include "print/C_RPTStream.h"
#include "print/PrintApi.h"
#include "print/ReportRun.h"
#include "print/control/ReportControl.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TERScrollBox;

namespace Print {

inline constexpr const char* NoColumnFitsMessage = "打印样式的纸张太小或边距太大，页面放不下表格的各列，请重新设置报表页面！";
inline constexpr const char* SettingOutOfRangeMessage = "样式中有超出范围的设置，没有保存：";
// An inserted or deleted cell would move one line of a merged block and not
// the others.
inline constexpr const char* MergedBlockWouldMoveMessage = "插入或删除这些单元格会使跨行合并的单元格错位，请先拆分合并的单元格！";
// A merge, or a line added to a merged block, past the cells a template holds.
inline constexpr const char* MergedBlockTooLargeMessage = "一个合并单元格最多跨1001行，不能再合并或添加行！";

class TdesignForm : public TForm {
public:
    explicit TdesignForm(TComponent* AOwner);
    ~TdesignForm() override;
    std::string ClassName() const override { return "TdesignForm"; }

    TPanel* MainPanel;
    TPanel* Leftpanel;
    TERScrollBox* ScrollBox2;
    TPanel* PnlHruler;
    TPanel* pnlVruler;
    TReportControl* Main_RPT;
    TStatusBar* StatusBar;
    TMainMenu* MainMenu1;
    // The report control's popup: a title item, then the cell commands.
    TPopupMenu* PopupMenu1;
    TComboBox* Cmb_printMod;
    TComboBox* cmb_scan;
    TComboBox* fontbox;
    TComboBox* fontsize;
    TSpeedButton* btnBold;
    TSpeedButton* btnItalic;
    TSpeedButton* btnUnderline;
    TSpeedButton* btnLeft;
    TSpeedButton* btnCenter;
    TSpeedButton* btnRight;
    TSpeedButton* btnTop;
    TSpeedButton* btnMiddle;
    TSpeedButton* btnBottom;
    TSpeedButton* btnWrap;
    TSpeedButton* btnSave;
    TSpeedButton* btnPreview;
    std::unique_ptr<TReportRun> Main_run;

    int StyleIndex = 0;
    TMemoryStream TemplateBuffer;
    std::unique_ptr<TRptModeFile> ModeFile;
    std::string ReportName;
    int DesignResult = -1001;
    TCRDesignerRuler* HRuler = nullptr;
    TCRDesignerRuler* VRuler = nullptr;
    std::optional<TDataPacket> Header, Body;

    // Commands by their menu captions (the tool buttons call the same).
    TMenuItem* Command(const std::string& caption) const;
    // Mode 1 enables the commands that change the template; other modes
    // only view, preview and print.
    void SetMode(int mode);
    bool Initialise(const TDataPacket* header, const TDataPacket* body);
    void SwitchStyle(int index);
    void Save();
    void SaveAs();
    void OpenFile();
    void ExportFile();
    void ReportProperties();
    void PageSetupCommand();
    void Preview();
    void Print();
    void NewTable();
    void SplitRows();
    void SplitColumns();
    void UserFields();
    void Undo();
    void ApplyZoomText();
    void UpdateStatusBar();
    void CellClicked();
    void FontFromButtons();
    void AlignFromButtons();
    // The style number of the style box's item (read from its text).
    int SelectedStyle() const;
    void ReloadStyleList();

    // Called after a style was saved, with the style number (the launcher
    // refreshes its list).
    static std::function<void(int)>& OnStylesChanged();

private:
    bool NameCheck();
    bool SelectionCheck();
    TMenuItem* AddCommand(TMenuItem* parent, const std::string& caption, std::function<void()> run, bool tagged,
                          TShortCut key = 0);
    void StoreCurrent(int style, const std::string& name, const std::string& memo, bool& ok);
    // The current template into `s`, or a message and false when it would
    // not read back.
    bool WriteTemplate(TMemoryStream& s);
    std::vector<TMenuItem*> tagged_;
    std::vector<TMenuItem*> commands_;
    int mode_ = 1;
};

// Imports the old template files once, with the progress window up while
// there are files to bring over.
void ImportWithProgress();

// The designer on a report (Run_DesignFrm).
int RunDesigner(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, int mode);
// The designer being shown, or nullptr.
TdesignForm* CurrentDesigner();

// Builds a template from a description and stores it as the basic style.
int DesignFromDescription(const TReportDescription* description);

} // namespace Print
