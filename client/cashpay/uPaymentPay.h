// Paying out wages (支付工资): a payroll voucher that debits the wages
// payable and credits the account paid from, for the whole or a part of
// what an allocated month has left to pay; the payment mark is saved with
// the voucher.
#pragma once
#include "uDialogParent.h"

#include <memory>
#include <string>

class TSLabelBtnEdit;
class TSLabelDate;
class TSLabelComboBox;
class TSEdit;
class TSBitbtn;
class TUpDown;

namespace karst::ledger {
class TTitleCount;
class TAccounCols;
} // namespace karst::ledger

class TfrmPaymentPay : public TfrmDialogParent {
public:
    explicit TfrmPaymentPay(TComponent* AOwner);
    ~TfrmPaymentPay() override;

    TSLabelDate* LbDate = nullptr;
    TSEdit* year = nullptr;
    TUpDown* UpDown1 = nullptr;
    TSLabelComboBox* month = nullptr;
    TSLabelBtnEdit* EdtAccount = nullptr;
    TSLabelBtnEdit* EdtBrusary = nullptr;
    TSLabelBtnEdit* EdtEname = nullptr;
    TSLabelBtnEdit* EdtAmount = nullptr;
    TSBitbtn* btnVoucher = nullptr;
    TSBitbtn* btnClose = nullptr;
    TSBitbtn* btnHelp = nullptr;

    std::string StartDate, EndDate;
    double Payable = 0;
    std::unique_ptr<karst::ledger::TTitleCount> Title;
    std::unique_ptr<karst::ledger::TAccounCols> Lines;

    void LoadData();
    void MonthChosen();
    void btnVoucherClick();
    // Saves the voucher with its payment mark; the new voucher's id, 0 when
    // the save failed.
    int SaveVoucher(double amount);
    // 账户名称 takes the focus: the account paid from is asked first.
    void FormShow(TObject* Sender) override;

private:
    int newestPayment() const;
};

bool OpenPaymentPay();
