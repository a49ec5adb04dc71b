// Goods selling prices: the price list of every goods item (with its latest
// purchase price, average cost and stock), the change of one goods item's
// seven prices, and the generator that rewrites price columns by a formula
// over another price. Prices are parsed on the client and written as
// numbers by "D_SetGoodsPrice" in one transaction per 确定.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <array>
#include <string>

class TVibGrid;
class TKarstTButton;
class TSBitbtn;
class TSLabelBtnEdit;
class TSLabelComboBox;

class TfrmSetGoodsPrice : public TfrmMDIParent {
public:
    explicit TfrmSetGoodsPrice(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnPriceGenerate = nullptr;
    TKarstTButton* btnModifyPrice = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void LoadList();
    std::string RowCell(const char* field) const;
    void ModifyPriceClick();
    void PriceGenerateClick();
};

class TfrmModifyGoodsPrice : public TfrmDialogParent {
public:
    explicit TfrmModifyGoodsPrice(TComponent* AOwner);

    std::string GoodsId;
    TLabel* LabelLabel1 = nullptr;
    TSLabelBtnEdit* edtPrice1 = nullptr;
    TSLabelBtnEdit* edtPrice2 = nullptr;
    TSLabelBtnEdit* edtPrice3 = nullptr;
    TSLabelBtnEdit* edtPrice4 = nullptr;
    TSLabelBtnEdit* edtPrice5 = nullptr;
    TSLabelBtnEdit* edtRetailPrice = nullptr;
    TSLabelBtnEdit* edtLowSalePrice = nullptr;
    TSBitbtn* btnOK = nullptr;
    TSBitbtn* btnCancel = nullptr;

    void btnOKClick(TObject* Sender);
};

class TfrmPriceGenerate : public TfrmDialogParent {
public:
    TfrmPriceGenerate(TComponent* AOwner, TVibGrid* list);

    // Row i (0..6): source list, operator list and operand edit.
    std::array<TSLabelComboBox*, 7> Sources{};
    std::array<TSLabelComboBox*, 7> Operators{};
    std::array<TSLabelBtnEdit*, 7> Operands{};
    TSBitbtn* btnOK = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // Whether the last 确定 sent any price.
    bool Applied = false;

    void SourceChange(int row);
    void btnOKClick(TObject* Sender);

private:
    TVibGrid* list_;
};

TfrmSetGoodsPrice* OpenSetGoodsPrice();
bool OpenModifyGoodsPrice(double price1, double price2, double price3, double price4, double price5,
                          double retailPrice, double lowestPrice, const std::string& goodsId,
                          const std::string& goodsName);
void OpenPriceGenerator(TVibGrid* list);

// A price as typed: blank is 0; false for a text that is no plain number.
bool ParsePriceText(const std::string& text, double& value);
// The generator's result for one goods item: false when the goods item keeps
// its price (× or ÷ on a source of 0, or a result below 0).
bool GeneratedPrice(double source, int op, double operand, double& result);
