// Overdue receivables: sales whose payment date has passed with a balance
// left, per bill or per customer; a bill row opens the bill.
#pragma once
#include "TradeBookGrid.h"

class TfrmArapCaoqi : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmArapCaoqi(TComponent* AOwner);
    int Mode = 0;
    std::string Date;
    void Refresh() override;
    void GridDblClick();
};

TfrmArapCaoqi* OpenArapCaoqi();
