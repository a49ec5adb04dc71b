// The all-round stock movement table: per goods and class the opening
// stock, the receipts and issues of a date range by kind of bill, and the
// closing stock, for one warehouse or all; shown one tree level at a time,
// or (kind 'L') as the flat list of the goods under a class.
#pragma once
#include "uMDIParent.h"

#include "StockChangeTable.h"

#include <memory>
#include <string>

class TVibGrid;

class TfrmStockChange : public TfrmMDIParent {
public:
    TfrmStockChange(TComponent* AOwner, char AKind = ' ', const TParamsList* AList = nullptr);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtQuery = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TCheckBox* cbUnchanged = nullptr;

    std::string ParentId = "00000";
    bool IncludeUnchanged = true;
    // The work table; the list window shares its caller's.
    std::shared_ptr<karst::books::TStockChangeTable> GridData;

    // Esc closes this window; 上一级 answers only its button.
    void FormShow(TObject* Sender) override;
    void DeclareColumns();
    void RunQuery();
    void CalcMovements();
    void ShowRows(const std::string& id, bool listMode);
    void QueryClick();
    void GridDblClick();
    void ReturnClick();
    void UnchangedClick();
    void ListClick();
    void DetailClick();
};

TfrmStockChange* OpenStockChange();
TfrmStockChange* OpenStockChangeList(std::shared_ptr<karst::books::TStockChangeTable> table, const std::string& id,
                                     bool canPrint, const TParamsList* conditions, bool includeUnchanged);
