// The sales and purchase trend: the bills of the accounting year in three
// views — a row per period (Y), a row per day of a period (M), a row per
// bill of a day (D). The bills are read once; the year and month views are
// totalled here, each cell the exact sum of its bills.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;

class TfrmYearMonthDay : public TfrmMDIParent {
public:
    TfrmYearMonthDay(TComponent* AOwner, char AKind);
    ~TfrmYearMonthDay() override;
    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* cdsMonth = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtBill = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    char View = 'Y';
    std::string Period;   // the period of the month view

    bool Sales() const { return Kind == 'S'; }
    void LoadData();
    void QueryClick();
    void ShowYear();
    void ShowMonth(const std::string& period);
    void ShowDay(const std::string& date);
    // Double-click, Enter, 调阅单据: down one view, or the row's bill.
    void GridDblClick();
    void ReturnClick();

private:
    void declareColumns(char view);
};

TfrmYearMonthDay* OpenYearMonthDay(char kind);
