// The voucher window's small windows: the voucher locate dialog (凭证定位),
// the latest balance of an account (最新余额一览表) and the bills behind a
// voucher (调阅单据).
#pragma once

#include "uBaseClass.h"

#include <string>
#include <utility>
#include <vector>

class TVibGrid;

namespace karst::ledger {

class TfrmCountView : public TForm {
public:
    explicit TfrmCountView(TComponent* AOwner);
    TComboBox* cbType;
    TEdit* edtNumber;
    TButton* btnOk;
    TButton* btnCancel;
    // FullName shown, Id kept.
    std::vector<std::pair<std::string, std::string>> Types;
    std::string TypeId;
    void LoadTypes();
};

// The chosen voucher type id and number; true only for OK.
bool ShowVoucherLocate(std::string& typeId, int& number);

class TfrmYEBrowse : public TForm {
public:
    explicit TfrmYEBrowse(TComponent* AOwner);
    TLabel* lblAccount;
    TLabel* lblDate;
    TVibGrid* Grid;
    TButton* btnClose;
    std::string AccountId;
    void LoadData();
};

void ShowLatestBalance(const std::string& accountId);

class TfrmLoadCiteBil : public TfrmBaseClass {
public:
    explicit TfrmLoadCiteBil(TComponent* AOwner);
    TVibGrid* Grid;
    int VoucherId = 0;
    void LoadData();
    // The bill of the grid's current row.
    int SelectedBill() const;
    void OpenSelected();
};

// The bills behind a voucher: -1 deleted (or the look-up failed), 0 not made
// from bills, 1 made from one bill (its window is opened), 2 several.
int CheckLoadBil(int voucherId);
void OpenLoadCiteBil(int voucherId);

} // namespace karst::ledger
