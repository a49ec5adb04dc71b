// Overdue receivables: sales whose payment date has passed with a balance
// left, per bill or per customer; a bill row opens the bill, also from
// the grouped list by a double click.
#pragma once
#include "TradeBookGrid.h"

class TSCheckBox;

class TfrmArapCaoqi : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmArapCaoqi(TComponent* AOwner);
    int Mode = 0;
    std::string Date, Uid;
    void Refresh() override;
    void ReadConditions() override;
    TKarstTButton* btnCancelAlarm = nullptr;
    TKarstTButton* btnOpenBill = nullptr;
    TKarstTButton* btnHelp = nullptr;
    // 按客户分组: the group mode.
    TSCheckBox* cbGroup = nullptr;
    void GridDblClick();
    // Clears the current bill's due date after a confirmation; true when done.
    bool CancelAlarm();
    // 1 groups the rows per customer (bill buttons off), 0 per bill.
    void SetGroupMode(int mode);
};

inline constexpr const char* CancelAlarmQuestion = "取消报警后不能恢复报警,请再次确认!";

TfrmArapCaoqi* OpenArapCaoqi();
