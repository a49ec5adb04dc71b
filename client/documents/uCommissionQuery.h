// The consignment tree queries, each for goods received ('S') or sent ('W')
// on consignment: consigned stock now held (受托/委托库存查询), received or
// sent, returned and settled in a period (受托/委托结算查询), and the value
// not yet settled per partner (受托供应商查询/委托客户查询). Each tree window
// walks its class tree level by level; its list view shows a whole branch.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TComboBox;
class TCheckBox;

enum class TCommissionQueryKind { Stock, Settlement, Partner };

class TfrmCommissionTreeBase : public TfrmMDIParent {
public:
    TfrmCommissionTreeBase(TComponent* AOwner, TCommissionQueryKind AQuery, char AKind, bool AList);

    TCommissionQueryKind Query;
    char KindChar;
    bool ListView;
    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* edtUid = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* tbtDetail = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    // 查询条件 (the settlement query's tree window).
    TKarstTButton* tbtCondition = nullptr;
    // What rows the grid shows (a filter on the loaded rows), and in the
    // settlement query 过滤掉没有收货商品.
    TComboBox* cbxFilter = nullptr;
    TCheckBox* chkNoReceipt = nullptr;
    // The receipt filter while 过滤掉没有收货商品 is ticked.
    std::string ReceiptFilter;

    // The class the level shows ("00000" the top; in a list view the branch,
    // empty for everything), the partner ("" or "00000" all) and the period.
    std::string ParentId = "00000";
    std::string PartnerId;
    std::string BeginDate;
    std::string EndDate;

    void DeclareColumns();
    void LoadData();
    // The filter of the box's item (with the receipt filter in the
    // settlement query), applied to the loaded rows.
    std::string FilterText() const;
    void ApplyFilter();
    // The box's choice, and 过滤掉没有收货商品 ticked or not.
    void FilterChanged();
    void NoReceiptClick();
    // 查询条件: the settlement query's partner and period; reloads on OK.
    bool ConditionClick();
    // A class row opens its level; 上一级 goes back, the class left current.
    void GridDblClick();
    void ReturnClick();
    // 部分列表 (the current class) or 全部列表 (everything) in a list view.
    TfrmCommissionTreeBase* OpenList(bool whole);
    // 明细账: the detail ledger behind the current row (none on a class).
    void DetailClick();
};

class TfrmCommissionStockQuery : public TfrmCommissionTreeBase {
public:
    TfrmCommissionStockQuery(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Stock, k, false) {}
};
class TfrmCommissionStockQueryList : public TfrmCommissionTreeBase {
public:
    TfrmCommissionStockQueryList(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Stock, k, true) {}
};
class TfrmCommissionJS : public TfrmCommissionTreeBase {
public:
    TfrmCommissionJS(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Settlement, k, false) {}
};
class TfrmCommissionJSList : public TfrmCommissionTreeBase {
public:
    TfrmCommissionJSList(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Settlement, k, true) {}
};
class TfrmCommissionUtype : public TfrmCommissionTreeBase {
public:
    TfrmCommissionUtype(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Partner, k, false) {}
};
class TfrmCommissionUtypeList : public TfrmCommissionTreeBase {
public:
    TfrmCommissionUtypeList(TComponent* o, char k) : TfrmCommissionTreeBase(o, TCommissionQueryKind::Partner, k, true) {}
};

TfrmCommissionTreeBase* OpenCommissionStockQuery(char kind);
TfrmCommissionTreeBase* OpenCommissionJS(char kind);
TfrmCommissionTreeBase* OpenCommissionUtype(char kind);

// Registers the three queries' openers.
void RegisterCommissionQueryOpeners();
