// The pay-cost allocation (工资费用分配): a period's credit side (the wages
// payable with the net pay and the deductions' accounts) and debit side (by
// hand, or each employee's pay on his cost account), checked and saved as
// one payroll voucher together with the allocation mark; 重新分配 takes the
// allocation and payment vouchers back.
#pragma once
#include "uMDIParent.h"

#include <memory>
#include <string>

class TVibGrid;
class TVibGridsM;
class TSLabelBtnEdit;
class TSLabelDate;

namespace karst::ledger {
class TTitleCount;
class TAccounCols;
} // namespace karst::ledger

class TfrmPaySet : public TfrmMDIParent {
public:
    explicit TfrmPaySet(TComponent* AOwner);
    ~TfrmPaySet() override;

    TVibGrid* GrdMain = nullptr;      // credit side
    TVibGridsM* GrdDetail = nullptr;  // debit side
    TSLabelBtnEdit* edtInput = nullptr;
    TSLabelDate* edtDate = nullptr;
    TKarstTButton* btnSelect = nullptr;
    TKarstTButton* btnRePay = nullptr;
    TKarstTButton* btnView = nullptr;
    TKarstTButton* btnBilCount = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    int Period = 0;
    std::string StartDate, EndDate;
    std::string Mode = "0";
    std::unique_ptr<karst::ledger::TTitleCount> Title;
    std::unique_ptr<karst::ledger::TAccounCols> Lines;
    int DetailRow = 1;
    bool DetailRowIncomplete = true;

    void SetPeriod(int period);
    void LoadData();
    void btnBilCountClick();
    void btnRePayClick();
    void btnSelectClick();
    void btnViewClick();
    void DetailDblClick();
    void DetailRowLeft(int newRow);
    // Builds and saves the voucher with the allocation mark; true when saved.
    bool SaveVoucher();
    void OpenAllocationVoucher();

private:
    void declareColumns();
    bool detailRowComplete(int row) const;
    // Whether the month's pay and the settings still give the rows shown.
    bool rowsAsShown();
};

TfrmPaySet* OpenPaySet();
