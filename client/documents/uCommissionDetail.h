// The consignment detail ledger: the bill lines behind one figure of a
// consignment query, with running balances (A: the holding, C: the value),
// reversed and reversing lines optionally left out.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TCheckBox;

class TfrmCommissionDetail : public TfrmMDIParent {
public:
    // The conditions: bCustom01 title, bCustom02 query type (A-D), bGtype
    // goods, bUtype partner, bDateBegin and bDateEnd.
    TfrmCommissionDetail(TComponent* AOwner, char AKind, const TParamsList* AList);

    char KindChar;
    std::string QueryType;
    TVibGrid* GrdMain = nullptr;
    TCheckBox* chkFilterRed = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TKarstTButton* tbtCondition = nullptr;
    TKarstTButton* tbtBill = nullptr;

    void DeclareColumns();
    void LoadData();
    // 过滤红冲: the filter on or off, then the grid and the running columns.
    void SetFilterRed(bool on);
    void RecomputeRunning();
    int DataRowCount() const;
    // The condition box's editors: pickers for the goods and the partner,
    // dates for the period.
    void SetConditionEditors();
    // 查询条件: the conditions with date editors; reloads on OK.
    bool ConditionClick();
    // 调阅单据 (and a double click): the bill behind the current row.
    bool OpenBillClick();
};

// Types A to C ask their conditions first (a cancel opens nothing); type D
// takes them as given.
TfrmCommissionDetail* OpenCommissionDetail(char kind, const TParamsList* list);

// The first day of the books' year up to `today` ("yyyy-mm-dd"), the start
// of the consignment books' default period: the first period's start, which
// may lie in the December before (months from the 26th to the 25th); the
// first of January of today's year when the books have no period holding it.
std::string CommissionYearStart(const std::string& today);
