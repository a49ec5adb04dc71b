// Price analysis: for one customer the goods sold to it, or for one goods
// the customers who bought it, each with the lowest and the highest selling
// price of the period and the period's quantity, amount and average price.
#pragma once
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

// One row's figures from its sales lines in ascending price (quantities as
// the procedure gives them: sold negative).
struct TSaleAnalyseLine {
    double num = 0;
    double price = 0;
    std::string date;
};
struct TSaleAnalyseRow {
    bool any = false;
    double lowPrice = 0, lowNum = 0, highPrice = 0, highNum = 0;
    std::string lowDate, highDate;
    double num = 0, amount = 0, price = 0;
    bool hasPrice = false;
};
TSaleAnalyseRow AnalyseSaleLines(const std::vector<TSaleAnalyseLine>& lines);

class TfrmSaleAnalyse : public TfrmMDIParent {
public:
    TfrmSaleAnalyse(TComponent* AOwner, char AKind);
    ~TfrmSaleAnalyse() override;

    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* cdsDlySale = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    void QueryClick();
};

TfrmSaleAnalyse* OpenSaleAnalyse(char kind);
