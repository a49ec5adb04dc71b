// The purchase and sales summary books: the purchases or sales of a period
// totalled by one kind of base record (goods, partner, employee,
// department, warehouse; for sales also brand and area), one tree level at
// a time, with drill-down, 上一级 and a flat list of the records under a
// class.
#pragma once
#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmGatherBookBase : public TfrmMDIParent {
public:
    TfrmGatherBookBase(TComponent* AOwner, char AKind, bool sales);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* bbtnCondit = nullptr;
    TKarstTButton* ListButton = nullptr;     // bbtnList / btnList
    TKarstTButton* DetailButton = nullptr;   // bbtnDetail / bbtnDetial
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;

    const bool Sales;
    std::string ClassId;   // the class shown; empty at the top level

    // The title of the kind ("商品销售汇总表", ...).
    std::string BookTitle() const;
    void DeclareColumns();
    void LoadData();
    void GridDblClick();
    void ReturnClick();
    void DetailClick();
    // 列表: the records under the current class (part) or all; opens the
    // list window. False when nothing was listed.
    bool ListClick();
    void QueryClick();

    // The procedure's parameters with the class (or list) id in the kind's
    // own place.
    std::vector<Variant> CallValues(const std::string& ownId) const;
    // The condition kind that carries the kind's own id, 0 for none.
    int OwnTerm() const;
    // The window a list or a detail opened last (for the caller and tests).
    TfrmMDIParent* LastList = nullptr;
    TfrmMDIParent* LastDetail = nullptr;

private:
    void applyNumFilter();
};

class TfrmBuyGatherBook : public TfrmGatherBookBase {
public:
    TfrmBuyGatherBook(TComponent* AOwner, char AKind) : TfrmGatherBookBase(AOwner, AKind, false) {}
};

class TfrmsaleGatherBook : public TfrmGatherBookBase {
public:
    TfrmsaleGatherBook(TComponent* AOwner, char AKind) : TfrmGatherBookBase(AOwner, AKind, true) {}
};

// The flat list of a summary book: the rows handed over, the book's
// columns; drill into a class row is left to the book.
class TfrmGatherBookListBase : public TfrmMDIParent {
public:
    TfrmGatherBookListBase(TComponent* AOwner, char AKind, const TParamsList* AList, const std::string& title,
                           TSClientDataSet* rows, const TVibGrid* bookGrid, bool canPrint);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* DetailButton = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    // 明细账: the detail account of the current row's record.
    void DetailClick();
    TfrmMDIParent* LastDetail = nullptr;
};

class TfrmBuyGatherBookList : public TfrmGatherBookListBase {
public:
    using TfrmGatherBookListBase::TfrmGatherBookListBase;
};
class TfrmsaleGatherBookList : public TfrmGatherBookListBase {
public:
    using TfrmGatherBookListBase::TfrmGatherBookListBase;
};

TfrmBuyGatherBook* OpenBuyGatherBook(char kind);
TfrmsaleGatherBook* OpenSaleGatherBook(char kind);
