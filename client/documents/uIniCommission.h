// The opening consigned stock (期初受托商品 'S', 期初委托商品 'W'): one level of
// the goods tree with a partner's opening consigned quantity, amount and
// cost (all partners summed when none is chosen), edited goods by goods
// before the books are started and shown read-only after.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TSBitbtn;
class TSEdit;
class TComboBox;

class TfrmIniCommission : public TfrmMDIParent {
public:
    TfrmIniCommission(TComponent* AOwner, char AKind);

    char KindChar;
    int TypeNo;   // 1 received ('S'), 2 sent ('W')
    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* edtUtype = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TLabel* lblStarted = nullptr;
    // 过滤: 显示所有, 显示等于0, 显示大于0 (quantities).
    TComboBox* cbxFilter = nullptr;

    std::string ParentId = "00000";
    std::string PartnerId;

    void DeclareColumns();
    void LoadData();
    void SetPartner(const std::string& id, const std::string& name);
    void GridDblClick();
    void ReturnClick();
    // The filter box's filter on the loaded rows.
    void ApplyFilter();
    // 修改: the dialog over the current goods, then its figures stored.
    void EditClick();
};

class TfrmInputIniCommission : public TfrmDialogParent {
public:
    TfrmInputIniCommission(TComponent* AOwner, char AKind);

    char KindChar;
    TSEdit* edtNum = nullptr;
    TSEdit* edtPrice = nullptr;
    TSEdit* edtAmount = nullptr;
    TSEdit* edtCostPrice = nullptr;
    TSEdit* edtCostAmount = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    void SetValues(double num, double amount, double cost);
    // Amounts from the prices (after a quantity), prices from the amounts.
    void NumOrPriceLeft();
    // A price changed: its amount is the price times the quantity.
    void PriceLeft(TSEdit* price, TSEdit* amount);
    void DerivePrices();
    // The checks of 确定; false (after telling the operator) keeps it open.
    bool CheckOk();
    double Num() const;
    double Amount() const;
    double CostAmount() const;

private:
    // The prices as the dialog last wrote them: a price edit left as it was
    // shown moves no amount.
    std::string ShownPrice, ShownCostPrice;
};

TfrmIniCommission* OpenIniCommission(char kind);
// The input dialog; true when the operator confirmed (the values written back).
bool EditOpeningConsignment(double& num, double& amount, double& costAmount, char kind);

void RegisterIniCommissionOpeners();
