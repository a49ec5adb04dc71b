// Settlement by bill: the sales (kind 'S') or purchase (kind 'B') bills of
// the period, one per line followed by a spacer line, with their amount,
// returns, amount received or paid and what is left. Two check boxes
// unfold, under every bill, the receipts or payments that settled it or the
// returns made from it.
#pragma once
#include "uMDIParent.h"

#include <memory>
#include <string>

class TVibGridsM;
class TSCheckBox;
class TKarstTButton;

class TfrmBilGetReturn : public TfrmMDIParent {
public:
    // Declares the conditions of the kind and sets the title.
    TfrmBilGetReturn(TComponent* AOwner, char kind);
    ~TfrmBilGetReturn() override;
    char Kind = 'S';
    TVibGridsM* GrdMain = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnOpenBill = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* cbGathering = nullptr;   // 显示收款过程 / 显示付款过程
    TSCheckBox* cbReturn = nullptr;      // 显示退货过程
    // The values the load sends, read from the conditions.
    std::string BeginDate, EndDate, Uid;
    std::unique_ptr<TSClientDataSet> cdsDetail;

    // Line roles in the hidden Root column.
    static constexpr const char* BillLine = "Y";
    static constexpr const char* SettlementLine = "N";

    // The condition box; on OK the values are read and true returned.
    bool AskConditions();
    void ReadConditions();
    void DeclareColumns();
    // The bills onto lines 1, 3, 5, ... each followed by a spacer line; an
    // empty answer leaves the grid as it is.
    void LoadData();
    // 查询条件: asks the conditions, and on OK clears the lines and both
    // boxes and loads again.
    void QueryClick();
    // Deletes every settlement line.
    void RemoveSettlementLines();
    // Unfolds under every bill its receipts or payments (0) or its
    // returns (1).
    void UnfoldSettlements(int kind);
    void GatheringClick();
    void ReturnClick();
    // 调阅单据 and the double click: the bill of the current line.
    void OpenBillClick();
    int DataLines() const;
};

TfrmBilGetReturn* OpenBilGetReturn(char kind);
