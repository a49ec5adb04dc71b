// Single-goods analysis: one goods' sales month by month and for the
// year, its margin, its share of its class and of all goods, and each
// month's share of the year, in a fixed table of 13 rows.
#pragma once
#include "uMDIParent.h"

#include <array>
#include <string>
#include <vector>

class TVibGrid;

// "0" when x or y is 0; else x × 100 / y rounded to `digits` decimals in
// its shortest form, followed by "%".
std::string AssayPercent(double x, double y, int digits);

// One month's sales figures (period 1..12).
struct TAssayMonth {
    int period = 0;
    double num = 0, amount = 0, ml = 0;
    std::string numText, amountText, mlText;   // as returned
};

// The 13 rows × (year, 12 months) texts of the table. Without the right
// to see costs (`showCost` false) the rows of the gross profit (its amount,
// margin and shares) read "***".
using TAssayTable = std::array<std::array<std::string, 13>, 13>;
TAssayTable GoodsAssayTable(const std::vector<TAssayMonth>& goods, const std::vector<TAssayMonth>& cls,
                            const std::vector<TAssayMonth>& all, int qtyDigits, int amountDigits, int taxDigits,
                            bool showCost = true);

class TfrmGoodsAssay : public TfrmMDIParent {
public:
    explicit TfrmGoodsAssay(TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtGoods = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    std::string GoodsId, GoodsName;

    // The goods picker; true when one was chosen.
    bool ChooseGoods();
    void DeclareColumns();
    void LoadData();
};

TfrmGoodsAssay* OpenGoodsAssay();
