// Stock limits and alarms: the limit settings dialog over one warehouse's
// goods tree, the limit entry dialog, and the upper and lower limit alarm
// windows, from which a transfer or purchase draft of the adjustment
// quantities is made.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <functional>
#include <string>

class TVibGrid;

class TfrmStockWarnSet : public TfrmDialogParent {
public:
    explicit TfrmStockWarnSet(TComponent* AOwner);

    TSLabelBtnEdit* edtStock = nullptr;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtModify = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TSClientDataSet* cdsWarn = nullptr;
    ~TfrmStockWarnSet() override;

    std::string ParentId;
    std::string StockId() const;
    // The name of the warehouse the list shows, whatever is typed over it.
    std::function<std::string()> StockName;

    void DeclareColumns();
    void LoadData();
    void SetStock(const std::string& id, const std::string& name);
    void GridDblClick();
    void ReturnClick();
    void ModifyClick();
};

class TfrmModifyGoodsWarn : public TfrmDialogParent {
public:
    explicit TfrmModifyGoodsWarn(TComponent* AOwner);
    TSEdit* edtUp = nullptr;
    TSEdit* edtDown = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // The check of 确定: false (after telling the operator) keeps it open.
    bool CheckLimits();
};

class TfrmStockWarn : public TfrmMDIParent {
public:
    TfrmStockWarn(TComponent* AOwner, char AKind);

    TSLabelBtnEdit* edtStock = nullptr;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtSet = nullptr;
    TKarstTButton* tbtModify = nullptr;
    TKarstTButton* tbtDraft = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    std::string StockId() const;
    std::function<std::string()> StockName;
    void SetStock(const std::string& id, const std::string& name);
    void DeclareColumns();
    void LoadData();
    void ModifyClick();
    void SetClick();
    bool HasRows() const;
    void DraftClick();
};

bool OpenStockWarnSet(std::string& stockId, std::string& stockName);
bool EditGoodsWarn(double& upper, double& lower);
TfrmStockWarn* OpenStockWarn(char kind);
// The right that guards the limit settings (also from an alarm window).
inline constexpr const char* StockWarnSetRight = "库存报警设置";
