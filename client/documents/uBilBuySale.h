// The purchase and sale window (进货单 2, 进货退货单 3, 销售单 12, 销售退货单
// 13): invoice kind, due date of a sale, payment through one or several
// cash and bank accounts, a discount amount, gift lines, a warehouse per
// line and the stock alarm when goods are picked. The accounts and the
// discount travel to the server as extra lines of the bill.
#pragma once

#include "uBillParent.h"

#include "uGridCommType.h"

// The gift flag of the grid's current line: 否 <-> 是; a new gift costs nothing.
void ToggleLargess(TVibGridsM* grid);

// The cash and bank accounts, one column each (FieldName id, Caption full
// name, Title code, ColValue the amount paid through it).
void LoadBankAccounts(TColumns& accounts);

class TfrmBilBuySale : public TfrmBillParent {
public:
    TfrmBilBuySale(TComponent* AOwner, int ABilType, int ABilId);

    TSLabelLabel* SLabelLabel1 = nullptr;
    TSLabelBtnEdit* edtBillKind = nullptr;
    TPopupMenu* popBillKind = nullptr;
    TMenuItem *MenSelfSet = nullptr, *N5 = nullptr, *MenPj = nullptr, *MenSj = nullptr;
    TSLabelEmptyDate* edtGatheringDate = nullptr;
    TMenuItem* Nlargess = nullptr;
    TColumns AccountList;
    std::string DefaultAccountId;

    void GatherRows() override;
    bool CheckPickedGoods(const std::string& goodsId, const std::string& stockId, const std::string& name,
                          char caller) override;
    void ClearForNewBill() override;
    void SetBhaveData(bool value) override;
    bool ShowBillTitle() override;
    void ShowBillRows() override;
    void ShowBillTotals() override;
    void SetupForBillType() override;
    bool PostCurrentBill() override;
    void GridAfterEdit(int col, int row) override;
    void DeleteCurrentLine() override;
    void LinesTaken() override;
    void GridKeyEnter() override;
    void GridDblClick() override;

    // The discount value of the bill (lblYF): 折后金额合计 less the discount.
    double DiscountedTotal = 0;
    void ChooseBillKind(int kind);
    void PickLineWarehouse(const std::string& search);
    void OpenAccounts();
    void AmountChanged();
    void AccountChanged();
    void AutoAmount();
    void ClearAccountAmounts();
    double AccountAmount(const std::string& accountId) const;
    // What the accounts take, each read to the account set's amount digits.
    double AccountsTotal() const;
    void SetAccountAmount(const std::string& accountId, const std::string& amount);

private:
    bool settingPayment_ = false;
};

TfrmBilBuySale* OpenBilBuySale(int billType, int bilId);
bool AutoPostBilBuySale(int billType, int bilId);
