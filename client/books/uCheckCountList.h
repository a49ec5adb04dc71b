// The stock counts: every saved count with its warehouse, date and state
// (held while a count window has it); 新增 starts a count, 修改 opens the
// chosen one (refused while another operator holds it), 删除 removes it and
// its lines unless it is held.
#pragma once
#include "TradeBookGrid.h"

class TfrmCheckCountDetail;

class TfrmCheckCount : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmCheckCount(TComponent* AOwner);
    void Refresh() override;
    TfrmCheckCountDetail* AddClick();
    TfrmCheckCountDetail* ModifyClick();
    // The procedure's answer; a held count is told.
    int DeleteClick();
};

TfrmCheckCount* OpenCheckCountList();
