// The order summary: purchase or sales orders of the period totalled per
// goods, unit or employee, in three groups: ordered, delivered (received)
// and outstanding, as a tree of the dimension's classes. The kind letter
// carries the side and the dimension: upper case sales, lower case
// purchases; G/g goods, U/u units, E/e employees. 列表 opens
// TfrmOrderGatherBooklist (every member of a class or of the whole tree),
// 明细账 TfrmOrderGatherDetail (the order lines behind a row).
#pragma once
#include "TradeBookGrid.h"

class TParamsList;

namespace karst::books {
// Sales kinds are upper case.
inline bool OrderKindIsSale(char kind) { return kind >= 'A' && kind <= 'Z'; }
// The kind letter of the dimension chosen (1 goods, 2 units, 3 employees).
char OrderKindOf(bool sale, int choice);
// The condition of the dimension: 3 goods, 6 customers, 5 suppliers, 8 employees.
int OrderDimensionTerm(char kind);
} // namespace karst::books

class TfrmOrderGatherBook : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderGatherBook(TComponent* AOwner, char kind);
    char Kind = 'g';
    int BuyOrSale = 0;
    // The class whose members are shown (empty: the top level).
    std::string CurrentClassId;
    // 0: one level of the tree; 1: every member under CurrentClassId.
    int IsList = 0;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* btnList = nullptr;
    TKarstTButton* btnDetail = nullptr;
    // The windows opened last by 列表 and 明细账 (not owned).
    TfrmTradeGrid* LastList = nullptr;
    TfrmTradeGrid* LastDetail = nullptr;
    void Refresh() override;
    // The procedure's parameters, the dimension's carrying `classId`.
    std::vector<Variant> CallValues(const std::string& classId) const;
    void GridDblClick();
    void GoUp();
    bool ListClick();
    // The lines behind the current row, its id as the dimension's condition.
    bool DetailClick();
};

class TfrmOrderGatherBooklist : public TfrmOrderGatherBook {
public:
    TfrmOrderGatherBooklist(TComponent* AOwner, char kind, const TParamsList* conditions, const std::string& classId,
                            const std::string& title);
};

// The order lines of one summary row ("D_Jxc_OrderDetailBook;1").
class TfrmOrderGatherDetail : public karst::books::TfrmTradeGrid {
public:
    TfrmOrderGatherDetail(TComponent* AOwner, char kind, const TParamsList* conditions);
    char Kind = 'g';
    int BuyOrSale = 0;
    void Refresh() override;
    // 调阅单据: the order of the current row.
    bool OpenBillClick();
};

// Asks the grouping, then the conditions; nullptr when either is cancelled.
TfrmOrderGatherBook* OpenOrderGatherBook(int buyOrSale);
