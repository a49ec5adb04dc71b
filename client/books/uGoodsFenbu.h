// Stock distribution: the book of the goods tree with one quantity and one
// amount column per chosen warehouse (the chosen warehouses are a shared
// setting kept in d_stockfenbu), its flat list, the 选择仓库 dialog, and the
// goods distribution dialog (one goods in every warehouse with a short
// sales summary).
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

// The book opens its columns for 1 to 20 chosen warehouses (the default
// fill chooses up to 20).
inline constexpr int FenbuOpeningLimit = 20;

class TfrmGoodsFenbu : public TfrmMDIParent {
public:
    // `listFlag` "F" the book (tree), "T" the list.
    TfrmGoodsFenbu(TComponent* AOwner, const std::string& listFlag = "F");

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* tbtSelect = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;

    std::string ParentId;
    std::string ListFlag;
    int StockCount = 0;

    // Counts the chosen warehouses, filling the setting with the first 20
    // leaf warehouses by code when it is empty.
    void inidata();
    void DeclareColumns();
    void LoadData();
    bool WithinOpeningLimit() const { return StockCount >= 1 && StockCount <= FenbuOpeningLimit; }
    void GridDblClick();
    void ReturnClick();
    void DetailClick();
    void SelectClick();
    void ListClick();
};

// The list window: the same class with the list flag.
using TfrmGoodsFenbulie = TfrmGoodsFenbu;

class TfrmuGoodsFenbSelect : public TfrmDialogParent {
public:
    explicit TfrmuGoodsFenbSelect(TComponent* AOwner);
    TSCheckListBox* lstStock = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // Writes the checked warehouses as the new setting, in one batch.
    bool Save();
};

class TfrmGoodSDistributing : public TfrmDialogParent {
public:
    explicit TfrmGoodSDistributing(TComponent* AOwner);
    TSLabelBtnEdit* edtGoods = nullptr;
    TVibGrid* GrdMain = nullptr;
    TListBox* lstSale = nullptr;
    TSClientDataSet* cdsStock = nullptr;
    TSClientDataSet* cdsSale = nullptr;
    ~TfrmGoodSDistributing() override;
    void DeclareColumns();
    void LoadData(const std::string& goodsId);
};

TfrmGoodsFenbu* OpenGoodsFenbu();
TfrmGoodsFenbu* OpenGoodsFenbuList(const std::string& classId, bool canPrint);
bool OpenGoodsFenbuSelect();
void OpenGoodsDistributing(const std::string& goodsId, const std::string& goodsName);
// The dialog without showing it (tests read its rows).
TfrmGoodSDistributing* MakeGoodsDistributing(const std::string& goodsId, const std::string& goodsName);
