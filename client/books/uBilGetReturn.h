// Settlement by bill: the sales (kind 'S') or purchase (kind 'B') bills of
// the period with their amount, settled and returned amounts and what is
// left; a row shows its settlements or its returns below.
#pragma once
#include "TradeBookGrid.h"
#include "uClientDataSet.h"

#include <memory>

class TfrmBilGetReturn : public karst::books::TfrmTradeGrid {
public:
    TfrmBilGetReturn(TComponent* AOwner, char kind);
    char Kind = 'S';
    std::string BeginDate, EndDate, Uid;
    TVibGrid* GrdDetail = nullptr;
    std::unique_ptr<TSClientDataSet> cdsDetail;
    void Refresh() override;
    void ReadConditions() override;
    // The current bill's settlements (0) or returns (1) into the lower grid.
    void ShowDetail(int kind);
};

TfrmBilGetReturn* OpenBilGetReturn(char kind);
