// 凭证引入: posted business bills made into vouchers, one per bill or one
// per group of bills the operator marks alike in the 选择标志 column.
#pragma once

#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGridsM;
class TKarstTButton;
class TCheckBox;
class TEdit;
class TLabel;

namespace karst::ledger {

class TfrmAccountCite : public TfrmMDIParent {
public:
    explicit TfrmAccountCite(TComponent* AOwner);

    TVibGridsM* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtOpenBill = nullptr;
    TKarstTButton* tbtSelectAll = nullptr;
    TKarstTButton* tbtSelectNone = nullptr;
    TKarstTButton* tbtMerge = nullptr;
    TKarstTButton* tbtCite = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TCheckBox* chkHideRed = nullptr;
    TCheckBox* chkReturns = nullptr;
    TEdit* LbDate = nullptr;
    TLabel* lblCount = nullptr;

    // The return value of the last list: 2 or more when the bills lie in
    // more than one period.
    int ListReturn = 0;
    // One bill type chosen: the marks may be edited and bills merged.
    bool MergeOffered = false;

    // The condition box; true when accepted and the bill type passes.
    bool AskConditions();
    // The check box for returns and the refusal of orders; false on orders.
    bool CheckBillType();
    std::string BillType() const;
    void SetupColumns();
    void LoadBills();
    // 全选, 全消, 合并.
    void SelectAll();
    void SelectNone();
    void MergeAll();
    // 引入: the vouchers of the marked groups; the number made, -1 when a
    // check refused or the operator declined.
    int CiteVouchers();
    void OpenBillOfRow();
    // The rows shown (the list grid's data rows).
    int DataRows() const;
};

TfrmAccountCite* OpenAccountCite();

// The marked rows as groups: rows with the same non-empty mark form one
// voucher, the groups in the order of their first row.
std::vector<std::vector<int>> CiteGroups(const std::vector<std::string>& marks);

void RegisterAccountCiteOpener();

} // namespace karst::ledger
