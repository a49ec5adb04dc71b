// Invoices: the posted purchase and sales bills (or, with system switch 91
// off, their lines) of the period with the invoice recorded against each;
// 修改 (and a double click, with the same right) enters or changes a row's
// invoice in TfrmInvoiceModi.
#pragma once
#include "TradeBookGrid.h"

#include "uDialogParent.h"

#include <optional>

class TSEdit;

class TfrmInvoiceManage : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmInvoiceManage(TComponent* AOwner);
    bool Rows = false;   // per line ("ROW") instead of per bill ("BILL")
    std::string BeginDate, EndDate, Uid;
    // The bill types shown, separated by ","; empty shows every type.
    std::string BillTypes = "2,3,12,13";
    TKarstTButton* btnModify = nullptr;
    TKarstTButton* btnOpenBill = nullptr;
    void Refresh() override;
    void ReadConditions() override;
    // 修改: the current row's invoice through the dialog; false when there
    // is no row, the dialog is cancelled or the save refused.
    bool ModifyClick();
    // A double click edits only with the right of 修改.
    bool GridDblClick();
    // Records the current row's invoice; false (told) when refused. No
    // amount keeps the one recorded.
    bool SaveInvoice(std::optional<double> amount, const std::string& date, const std::string& number,
                     const std::string& issuerId = {});
};

// 修改发票: the bill number and amount shown, the issuer, the invoice
// amount (never below 0), date and number entered.
class TfrmInvoiceModi : public TfrmDialogParent {
public:
    explicit TfrmInvoiceModi(TComponent* AOwner);
    TSEdit* edtNumber = nullptr;
    TSEdit* edtAmount = nullptr;
    TSEdit* edtIssuer = nullptr;
    TSEdit* edtInvoiceAmount = nullptr;
    TSEdit* edtInvoiceDate = nullptr;
    TSEdit* edtInvoiceNumber = nullptr;
    TSBitbtn* btnIssuer = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    std::string IssuerId;
    // The checks of 确定: false (told, focus on the amount) keeps it open.
    bool CheckInput();
};

struct TInvoiceEntry {
    std::string Number, IssuerId, Date;
    double Amount = 0;
    // The amounts are not shown to an operator without 成本查看: left as
    // shown, the recorded amount stays.
    bool KeepAmount = false;
};
// True on OK with the entry filled from the dialog.
bool EditInvoice(const std::string& billNumber, const std::string& amountText, const std::string& issuerName,
                 TInvoiceEntry& entry);

inline constexpr const char* InvoiceNegativeMessage = "开票金额不能小于0";
// The server refuses an invoice above the bill (or line) it is for.
inline constexpr const char* InvoiceBeyondMessage = "开票金额不能大于单据金额！";

// The filter of the shown bill types ("BilType=2 or  BilType=3 ..."); empty
// (no filter) for an empty list or one that holds anything but numbers.
std::string InvoiceBillTypeFilter(const std::string& types);

TfrmInvoiceManage* OpenInvoiceManage();
