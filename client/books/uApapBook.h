// The receivable (kind '1') and payable (kind '0') book: per trading unit
// or unit class its opening, raises, lowers and closing balance in the
// period, with the credit limit and what exceeds it, as a tree of unit
// classes; a class row walks down, a unit row opens its detail. 列表 opens
// TfrmApapBOOKList, the same columns for every unit of one class or of the
// whole tree.
#pragma once
#include "TradeBookGrid.h"

class TfrmApapBOOK : public karst::books::TfrmTradeGrid {
public:
    TfrmApapBOOK(TComponent* AOwner, char kind);
    char Kind = '1';
    std::string BeginDate, EndDate;
    // One level of the unit tree under ParentId (0), or every unit under
    // ParentId (1, the list).
    int IsList = 0;
    std::string ParentId;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* btnList = nullptr;
    TKarstTButton* btnDetail = nullptr;
    // The list window opened last by 列表 (not owned).
    TfrmTradeGrid* LastList = nullptr;
    void Refresh() override;
    void ReadConditions() override;
    // A class row walks down one level, a unit row opens its detail.
    void GridDblClick();
    // 明细账 of the current row, class or not.
    bool DetailClick();
    void GoUp();
    // 部分列表 (the current class) or 全部列表; false when cancelled or refused.
    bool ListClick();
};

class TfrmApapBOOKList : public TfrmApapBOOK {
public:
    TfrmApapBOOKList(TComponent* AOwner, char kind, const std::string& classId, const std::string& title);
};

TfrmApapBOOK* OpenApapBook(char kind);
