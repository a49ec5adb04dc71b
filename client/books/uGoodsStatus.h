// The stock status book: the stock quantity and value of one level of the
// goods tree for a warehouse (or all), the value priced by one of eight
// price modes; and its list window, the goods under one class flat.
#pragma once
#include "uMDIParent.h"

#include <functional>
#include <string>

class TVibGrid;

class TfrmGoodsStatus : public TfrmMDIParent {
public:
    explicit TfrmGoodsStatus(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* edtSid = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* tbtFenbu = nullptr;
    TKarstTButton* tbtPriceMode = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;

    std::string StockId;
    // The name of that warehouse, as picked.
    std::function<std::string()> StockName;
    std::string ParentId;
    int PriceMode = 0;
    int ListMode = 0;

    void DeclareColumns();
    void LoadData();
    // The warehouse box's choice (id and shown name); reloads.
    void SetStock(const std::string& id, const std::string& name);
    void PriceModeClick();
    void GridDblClick();
    void ReturnClick();
    void DetailClick();
    void ListClick();
    void FenbuClick();
};

class TfrmGoodsStatuslie : public TfrmMDIParent {
public:
    TfrmGoodsStatuslie(TComponent* AOwner, char AKind, const TParamsList* AList);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtStock = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TCheckBox* cbBatch = nullptr;

    std::string GoodsId;

    void DeclareColumns();
    void LoadData();
    void StockClick();
    void GridDblClick();
    void DetailClick();
};

// The column captions and choice texts of the eight price modes.
const char* PriceModeCaption(int mode);
const char* PriceModeChoice(int mode);
// Modes 0 (stock cost) and 7 (last purchase price) are cost figures.
inline bool PriceModeIsCost(int mode) { return mode == 0 || mode == 7; }

TfrmGoodsStatus* OpenGoodsStatus();
TfrmGoodsStatuslie* OpenGoodsStatusList(const TParamsList* list, char kind, bool canPrint);
