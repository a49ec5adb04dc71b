// The price chooser of a bill line: the stored prices of one goods record
// (five wholesale prices, the retail price, the lowest sale price), one of
// which the operator takes into the line.
#pragma once

#include "uDialogParent.h"

#include <string>

class TVibGrid;
class TSClientDataSet;

class TfrmSelectPrice : public TfrmDialogParent {
public:
    explicit TfrmSelectPrice(TComponent* AOwner);
    ~TfrmSelectPrice() override;

    TVibGrid* GrdMain = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCanCle = nullptr;
    TSClientDataSet* ClientDataSet1 = nullptr;

    // Fills the seven price rows of the goods; none when it has no record.
    void LoadPrices(const std::string& goodsId);
    // The Price cell of the current row.
    std::string CurrentPrice() const;
};

// True when the chooser was closed with OK; price := the chosen row's price.
bool SelectGoodsPrice(const std::string& goodsId, std::string& price);
