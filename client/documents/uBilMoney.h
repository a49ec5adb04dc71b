// The payment (付款单 4) and receipt (收款单 14) window. When the account set
// settles bill by bill, the grid lists the partner's open bills and the
// operator enters how much of the money settles each; the money goes
// through one or several cash and bank accounts and a discount amount,
// which travel as the lines of the bill.
#pragma once

#include "uBillParent.h"

#include "uGridCommType.h"

#include <map>

class TfrmBilMoney : public TfrmBillParent {
public:
    TfrmBilMoney(TComponent* AOwner, int ABilType, int ABilId);

    TSLabelComboBox* cmbKind = nullptr;
    TSBitbtn* btnAuto = nullptr;
    TSBitbtn* btnRGathering = nullptr;
    bool SettleByBill = false;
    TColumns AccountList;

    bool GatherTitle() override;
    void GatherRows() override;
    bool BillHasRows() override;
    void ReadBill() override;
    bool ShowBillTitle() override;
    void ShowBillRows() override;
    // The one figure under the grid is the amount left to settle.
    void ShowBillTotals() override;
    void SetupForBillType() override;
    void AfterPosting(int newBilId) override;
    bool PostCurrentBill() override;
    void tbtnNewClick() override;

    void LoadOpenBills();
    bool CheckSettlement();
    void btnAutoClick();
    void btnRGatheringClick();
    void OpenAccounts();
    void AmountOrAccountChanged();
    void UpdateAvailable();
    void MoneyCloseQuery(bool& canClose);

    double AmountValue() const;
    // While re-settling: this payment's stored settlements, by settled bill,
    // counted as unsettled again (nothing is deleted until 保存结算).
    std::map<int, double> Reopened;
};

TfrmBilMoney* OpenBilMoney(int billType, int bilId);
bool AutoPostBilMoney(int billType, int bilId);
