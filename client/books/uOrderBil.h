// The order query (purchase or sales orders of the period) with opening an
// order, a new order, deletion and forced completion, each after a
// confirmation; the buttons carry the module's rights 4, 1, 2 and 3, and a
// double click opens the order only with the right of 调阅单据.
#pragma once
#include "TradeBookGrid.h"

class TfrmOrderBil : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderBil(TComponent* AOwner, int buyOrSale);
    int BuyOrSale = 0;   // 0 purchase, 1 sales orders
    std::string BeginDate, EndDate, Uid, Eid, ToDate;
    TKarstTButton* btnOpenBill = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnOver = nullptr;
    void Refresh() override;
    void ReadConditions() override;
    // Deletes ('D') or completes ('O') the current order after the
    // confirmation; the procedure's answer (1 when cancelled or no row).
    int OrderDo(char kind);
    void AddClick();
    // 调阅单据: the current order; false without a row.
    bool OpenBillClick();
    // The double click: 调阅单据 only with its right.
    bool GridDblClick();
};

// The text for an answer of the order deletion ('D') or forced completion
// ('O'); empty when there is nothing to tell.
std::string OrderDoText(char kind, int result);

inline constexpr const char* OrderDeleteQuestion = "订单删除后将不可恢复，是否继续";
inline constexpr const char* OrderOverQuestion = "强制完成后将不可恢复，是否继续";

TfrmOrderBil* OpenOrderBil(int buyOrSale);
