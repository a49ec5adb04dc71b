// The stock counts: every saved count with its warehouse, date, who kept
// and who last changed it; 新增 asks the warehouse and the date and starts
// a count, 修改明细 (and a double click) opens the chosen one (refused while
// another operator holds it), 修改 renames it in TfrmModifyCheckCount,
// 删除 removes it and its lines unless it is held.
#pragma once
#include "TradeBookGrid.h"

#include "uDialogParent.h"

class TfrmCheckCountDetail;
class TSEdit;

class TfrmCheckCount : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmCheckCount(TComponent* AOwner);
    void Refresh() override;
    // The condition box (warehouse, never blank, and 盘点时间); on OK a new
    // count of that warehouse on that date.
    TfrmCheckCountDetail* AddClick();
    TfrmCheckCountDetail* ModifyClick();
    // The new name and memo of the chosen count; the procedure's answer
    // (1 when nothing was chosen or the dialog cancelled).
    int RenameClick();
    // The procedure's answer after the confirmation (1 when cancelled or
    // nothing chosen); a held count is told.
    int DeleteClick();
};

// 修改盘点索引: a count's name and memo.
class TfrmModifyCheckCount : public TfrmDialogParent {
public:
    explicit TfrmModifyCheckCount(TComponent* AOwner);
    TSEdit* edtFullName = nullptr;
    TSEdit* edtMemo = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
};

// True on OK, with the edited name and memo written back.
bool EditCheckCountIndex(std::string& name, std::string& memo);

inline constexpr const char* CountDeleteQuestion = "删除后将不能恢复,请确定是否继续？";
inline constexpr int CountStockTerm = 9;
inline constexpr int CountDateTerm = 19;

TfrmCheckCount* OpenCheckCountList();
