// Invoices: the posted purchase and sales bills (or their lines) of the
// period with the invoice recorded against each; a row's invoice is
// entered or changed in TfrmInvoiceModi's values through SaveInvoice.
#pragma once
#include "TradeBookGrid.h"

class TfrmInvoiceManage : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmInvoiceManage(TComponent* AOwner);
    bool Rows = false;   // per line instead of per bill
    std::string BeginDate, EndDate, Uid;
    void Refresh() override;
    // Records the current row's invoice; false (told) when refused.
    bool SaveInvoice(double amount, const std::string& date, const std::string& number);
};

inline constexpr const char* InvoiceNegativeMessage = "发票金额不能小于零！";

TfrmInvoiceManage* OpenInvoiceManage();
