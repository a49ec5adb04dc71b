// The print launcher: a small borderless panel with five buttons and the
// report's style list, from which the operator starts printing, previewing,
// designing or a spreadsheet export. RunPrint shows it modally.
#pragma once
#include "print/C_RPTStream.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <memory>
#include <optional>
#include <string>

namespace Print {

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* AOwner);
    ~TfrmMain() override;
    std::string ClassName() const override { return "TfrmMain"; }

    TPanel* pnlPicture;
    TPanel* CWBackPanel1;
    TBitBtn* BitBtn6;   // 开始打印 (F7)
    TBitBtn* BitBtn1;   // 打印预览 (F8)
    TBitBtn* BitBtn2;   // 自定义编辑 (F9)
    TBitBtn* btnexcel;  // EXCEL表格
    TComboBox* Cmb_PrintType;
    TBitBtn* BitBtn3;   // 退出打印 (Esc)

    std::optional<TDataPacket> HeaderData;
    std::optional<TDataPacket> BodyData;
    std::string ReportName;
    std::unique_ptr<TRptModeFile> ModeFile;

    // The custom-edit action (F9 and its button).
    bool CustomEditEnabled() const { return customEnabled_; }
    void SetCustomEditEnabled(bool on);

    // Fills the style list from the store and selects the report's
    // printing style (or the item `index` when it is 0 or more).
    void RefreshStyles(int index = -1);
    // The style number of the selected item, read from its text.
    int SelectedStyle() const;

    // The actions behind the buttons.
    void StartPrint();
    void Preview();
    void CustomEdit();
    void ExportExcel();

    // The launcher being shown, for the designer to refresh its style list
    // after saving a style; nullptr when none is shown.
    static TfrmMain* Current();

private:
    const TDataPacket* Header() const { return HeaderData ? &*HeaderData : nullptr; }
    const TDataPacket* Body() const { return BodyData ? &*BodyData : nullptr; }
    bool customEnabled_ = true;
    bool running_ = false;
};

} // namespace Print
