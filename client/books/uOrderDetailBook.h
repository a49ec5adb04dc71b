// The order detail book: every order line of the period grouped per goods,
// unit or employee (the kind letter of the order summary), each group under
// a heading row and closed by its 小计, with the 合计 at the end; quantities
// and amounts in the three groups ordered, delivered (received) and
// outstanding.
#pragma once
#include "TradeBookGrid.h"

class TfrmOrderDetailBook : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderDetailBook(TComponent* AOwner, char kind);
    char Kind = 'g';
    int BuyOrSale = 0;
    void Refresh() override;
    // 调阅单据: the order of the current row; heading and total rows have none.
    bool OpenBillClick();
};

// Asks the grouping, then the conditions; nullptr when either is cancelled.
TfrmOrderDetailBook* OpenOrderDetailBook(int buyOrSale);
