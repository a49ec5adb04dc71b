/*
 * Runs the consignment stock, settlement and partner queries through one shared form, which walks
 * a tree level by level or shows a branch as a flat list. ParentId, PartnerId and the two dates
 * say what LoadData fetches; they must be set first, and DeclareColumns must have run. The filter
 * boxes only narrow the fetched record set, by way of FilterText and ApplyFilter. From a row the
 * user goes down a level, opens a list form that takes over the same state, or opens the detail
 * ledger. The open functions at the end put these steps in order and are registered by name.
 */
#include "uCommissionQuery.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uCommissionDetail.h"
#include "uCommissionUGoods.h"
#include "ParamsList.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace {

// Kind 'W' gives the 委托 titles and any other kind the 受托 ones; the default branch serves the
// partner query.
const char* cqTitle(TCommissionQueryKind q, char kind)
{
    const bool s = kind != 'W';
    switch (q) {
    case TCommissionQueryKind::Stock: return s ? "受托库存查询" : "委托库存查询";
    case TCommissionQueryKind::Settlement: return s ? "受托结算查询" : "委托结算查询";
    default: return s ? "受托供应商查询" : "委托客户查询";
    }
}

// Gives an empty text when no data row is current, which the callers take as nothing selected.
std::string cqCell(const TVibGrid* g, const char* field)
{
    return g->Row < 1 ? std::string() : Trim(g->GetCellByName(field, g->Row));
}

} // namespace

// A list form gets no list button, no way up, no partner edit and no condition button, so code
// shared by both forms has to test those pointers before using them. The query kind decides the
// filter items and the extra controls.
TfrmCommissionTreeBase::TfrmCommissionTreeBase(TComponent* AOwner, TCommissionQueryKind AQuery, char AKind, bool AList)
    : TfrmMDIParent(AOwner), Query(AQuery), KindChar(AKind == 'W' ? 'W' : 'S'), ListView(AList)
{
    Name = AList ? "frmCommissionQueryList" : "frmCommissionQuery";
    SetTitle(std::string(cqTitle(AQuery, KindChar)) + (AList ? "列表" : ""));
    if (!AList)
        tbtList = AddToolButton(this, "tbtList", "列表", TBtnType::tbtList);
    tbtDetail = AddToolButton(this, "tbtDetail", "明细账");
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    if (!AList)
        btnReturn = AddToolButton(this, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    if (tbtList)
        tbtList->OnClick = [this](TObject*) {
            // The answer counts from 1: 1 is the partial list, 2 the whole one, and anything lower
            // opens nothing.
            const int choice = ChooseOneOf("列表选择", {"部分列表", "全部列表"}, 0);
            if (choice >= 1)
                OpenList(choice == 2);
        };
    if (btnReturn)
        btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    if (AQuery == TCommissionQueryKind::Settlement && !AList) {
        tbtCondition = AddToolButton(this, "tbtCondition", "查询条件", TBtnType::tbtQueryCond);
        tbtCondition->OnClick = [this](TObject*) { ConditionClick(); };
    }
    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlFilter";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 28;
    strip->Caption = "";
    // Running left edge for the controls in the strip. Without the partner edit the filter box
    // starts at 8 and the next control at 188.
    int left = 8;
    if (AQuery == TCommissionQueryKind::Stock && !AList) {
        edtUid = new TSLabelBtnEdit(this);
        edtUid->Name = "edtUid";
        edtUid->Parent = strip;
        edtUid->Caption = KindChar == 'S' ? "供应商" : "客户";
        edtUid->ParaType = TPararType(KindChar == 'S' ? bPtype : bCType);
        edtUid->SelectOptions = TBaseSelectOptions{pInsert, pSelectClass, pAllSelect};
        edtUid->Text = "全部";
        // The caption stands left of the edit, inside the strip.
        left += edtUid->BoundLabel()->sizeHint().width() + edtUid->LabelSpacing;
        edtUid->SetBounds(left, 3, 260, 21);
        left += 270;
        // Attached after the initial text is set, so that text cannot start a load while the form
        // is still being built. Later, a change that leaves the same partner id does not run the
        // procedure again.
        edtUid->OnChange = [this](TObject*) {
            const std::string id = Trim(std::string(edtUid->Typeid));
            if (id != PartnerId) {
                PartnerId = id;
                LoadData();
            }
        };
    }
    cbxFilter = new TComboBox(this);
    cbxFilter->Name = "cbxFilter";
    cbxFilter->Parent = strip;
    cbxFilter->Style = csDropDownList;
    cbxFilter->SetBounds(left, 3, 170, 21);
    left += 180;
    // FilterText goes by the position of these items, not their wording: 0 shows everything, 1 and
    // 2 are the two filters. Reordering them means changing FilterText too.
    switch (AQuery) {
    case TCommissionQueryKind::Stock:
        for (const char* item : {"全部显示", "不显示数量为0的行", "只显示数量为0的行"})
            cbxFilter->Items->Add(item);
        break;
    case TCommissionQueryKind::Partner:
        for (const char* item : {"全部显示", "不显示金额为0的行", "只显示金额为0的行"})
            cbxFilter->Items->Add(item);
        break;
    case TCommissionQueryKind::Settlement:
        for (const char* item : {"全部商品", "未结算完商品", "已结算完商品"})
            cbxFilter->Items->Add(item);
        chkNoReceipt = new TCheckBox(this);
        chkNoReceipt->Name = "chkNoReceipt";
        chkNoReceipt->Parent = strip;
        chkNoReceipt->Caption = "过滤掉没有收货商品";
        chkNoReceipt->SetBounds(left, 5, 160, 18);
        chkNoReceipt->OnClick = [this](TObject*) { NoReceiptClick(); };
        break;
    }
    // Set before the handler is attached: the handler reloads GrdMain, which is only created
    // below.
    cbxFilter->ItemIndex = 0;
    cbxFilter->OnChange = [this](TObject*) { FilterChanged(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

// Lays out the columns for the query and the kind. CanPrint is read here as well, so it must be
// set before this call, as OpenList does.
void TfrmCommissionTreeBase::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.PriceDigits = PriceDecimals;
    c.AmountDigits = AmountDecimals;
    GrdMain->CostColumns.Clear();
    const bool s = KindChar == 'S';
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    if (Query == TCommissionQueryKind::Partner) {
        c.AddColumn("PersonCode", "单位编号", colkind::Text, 0, 0, true);
        c.AddColumn("FullName", "单位全名", colkind::Text, 0, 0, true);
        c.AddColumn("Amount", "未结算金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("CostAmount", "未结算成本金额", colkind::Amount, AmountDecimals, 0, true);
        c.SetSum("Amount", true);
        c.SetSum("CostAmount", true);
        GrdMain->CostColumns.Add("Amount");
        GrdMain->CostColumns.Add("CostAmount");
    } else {
        c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
        c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    }
    if (Query == TCommissionQueryKind::Stock) {
        // The field names are compared as std::string because == on two const char pointers would
        // compare addresses, not text.
        for (const char* f : {"Standard", "Type", "Area", "Unit1"})
            c.AddColumn(f, f == std::string("Standard") ? "规格" : f == std::string("Type") ? "型号"
                                                       : f == std::string("Area")   ? "产地"
                                                                                    : "单位",
                        colkind::Text, 0, 0, true);
        c.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("TaxAmount", "结算金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("CostAmount", "成本金额", colkind::Amount, AmountDecimals, 0, true);
        for (const char* f : {"Num", "TaxAmount", "CostAmount"})
            c.SetSum(f, true);
        GrdMain->CostColumns.Add("CostAmount");
        // For kind S the settlement amount counts among the cost columns too; for kind W only
        // CostAmount does.
        if (s)
            GrdMain->CostColumns.Add("TaxAmount");
    } else if (Query == TCommissionQueryKind::Settlement) {
        c.AddColumn("QcNum", "上期结余数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("QcAmount", "上期结余金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("FhNum", s ? "收货数量" : "发货数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("FhPrice", s ? "收货均价" : "发货均价", colkind::Price, PriceDecimals, 0, true);
        c.AddColumn("FhAmount", s ? "收货总金额" : "发货总金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("ThNum", "退货数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("ThAmount", "退货金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("JsNum", "结算数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("JsPrice", "结算均价", colkind::Price, PriceDecimals, 0, true);
        c.AddColumn("JsAmount", "结算总金额", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("QmNum", "期末结余数量", colkind::Qty, QtyDecimals, 0, true);
        c.AddColumn("QmAmount", "期末结余金额", colkind::Amount, AmountDecimals, 0, true);
        // Declared for both kinds, but the last argument turns it on for kind W only.
        c.AddColumn("QmCostAmount", "期末成本金额", colkind::Amount, AmountDecimals, 0, !s);
        // The average prices FhPrice and JsPrice are left out, since a sum of averages means
        // nothing.
        for (const char* f : {"QcNum", "QcAmount", "FhNum", "FhAmount", "ThNum", "ThAmount", "JsNum", "JsAmount", "QmNum",
                              "QmAmount", "QmCostAmount"})
            c.SetSum(f, true);
        if (s)
            for (const char* f : {"QcAmount", "FhPrice", "FhAmount", "ThAmount", "JsPrice", "JsAmount", "QmAmount"})
                GrdMain->CostColumns.Add(f);
        // What the goods sent out cost is hidden as the stock query hides it.
        GrdMain->CostColumns.Add("QmCostAmount");
    }
    // These two serve the code, not the reader: ID is read for going down a level and for the
    // ledger, and ReturnClick finds its row by it.
    c.AddColumn("SonNum", "SonNum", colkind::Text, 0, 0, false);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
    btnPrint->Visible = CanPrint;
}

// Fetches one level, or a flat list, for the current ParentId and then brings the filter controls
// into line with the new rows. The partner query passes neither partner nor dates. If the
// procedure fails, the grid is not reloaded, though the controls are still reset.
void TfrmCommissionTreeBase::LoadData()
{
    const std::string kind(1, KindChar);
    int rc = -1;
    switch (Query) {
    case TCommissionQueryKind::Stock:
        // The tree mode is "F" for this procedure but "C" for the other two; "L" is the list mode
        // for all three.
        rc = DmOpenProc("d_CommissionStockQuery;1", {"@cMode", "@cType", "@szUid", "@szParId"},
                        {Variant(kind), Variant(ListView ? "L" : "F"), Variant(PartnerId), Variant(ParentId)},
                        cdsGetRecordSet);
        break;
    case TCommissionQueryKind::Settlement:
        rc = DmOpenProc("d_jxc_CommissionJS;1", {"@szUid", "@szParID", "@szBeginDate", "@szEndDate", "@ckind", "@dispKind"},
                        {Variant(PartnerId), Variant(ParentId), Variant(BeginDate), Variant(EndDate), Variant(kind),
                         Variant(ListView ? "L" : "C")},
                        cdsGetRecordSet);
        break;
    case TCommissionQueryKind::Partner:
        rc = DmOpenProc("d_jxc_CommissionUtype;1", {"@ckind", "@szParID", "@dispKind"},
                        {Variant(kind), Variant(ParentId), Variant(ListView ? "L" : "C")}, cdsGetRecordSet);
        break;
    }
    // Opening the level cleared the filter. The stock and settlement queries
    // start again from their first item; the partner query keeps its box,
    // and so its filter, so that the box tells what the grid shows.
    if (Query != TCommissionQueryKind::Partner)
        cbxFilter->ItemIndex = 0;
    // The handler is taken off while the tick is removed; otherwise NoReceiptClick could run and
    // filter in the middle of the load.
    if (chkNoReceipt && chkNoReceipt->Checked) {
        chkNoReceipt->OnClick = nullptr;
        chkNoReceipt->Checked = false;
        chkNoReceipt->OnClick = [this](TObject*) { NoReceiptClick(); };
    }
    // Cleared together with the tick, so that FilterText does not go on filtering by a box that
    // now stands empty.
    ReceiptFilter.clear();
    if (rc >= 0)
        ApplyFilter();
    // An empty ParentId and "00000" both mean the top, from where there is no way up.
    if (btnReturn)
        btnReturn->Enabled = !ParentId.empty() && ParentId != "00000";
}

// Builds the filter from the chosen item; an empty text means no filter, as for the first item.
// The stock query tells rows without a quantity by Null, where the others compare with 0.
std::string TfrmCommissionTreeBase::FilterText() const
{
    const int item = cbxFilter->ItemIndex;
    switch (Query) {
    case TCommissionQueryKind::Stock:
        return item == 1 ? "Num <> Null" : item == 2 ? "Num = Null" : "";
    case TCommissionQueryKind::Partner:
        return item == 1 ? "Amount <> 0 or CostAmount <> 0" : item == 2 ? "Amount = 0 or CostAmount = 0" : "";
    case TCommissionQueryKind::Settlement: {
        // ReceiptFilter comes from the box for goods without receipts. With it ticked, item 1
        // gives "QmNum <> 0" joined by "and" to "FhNum <> 0"; with item 0 the receipt condition
        // stands alone.
        const std::string withReceipt = ReceiptFilter.empty() ? "" : " and " + ReceiptFilter;
        if (item == 1)
            return "QmNum <> 0" + withReceipt;
        if (item == 2)
            return "QmNum = 0 and FhNum <> 0" + withReceipt;
        return Trim(ReceiptFilter);
    }
    }
    return "";
}

// Filters the record set already open and copies it to the grid again; the procedure is not run.
// An empty text switches filtering off.
void TfrmCommissionTreeBase::ApplyFilter()
{
    const std::string text = FilterText();
    cdsGetRecordSet->SetFilter(text);
    cdsGetRecordSet->SetFiltered(!text.empty());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmCommissionTreeBase::FilterChanged() { ApplyFilter(); }

// Ticking or clearing the box puts the list back to its first item, so the receipt condition first
// acts alone. An item chosen afterwards is combined with it.
void TfrmCommissionTreeBase::NoReceiptClick()
{
    ReceiptFilter = chkNoReceipt && chkNoReceipt->Checked ? " FhNum <> 0" : "";
    cbxFilter->ItemIndex = 0;
    ApplyFilter();
}

// Only the settlement query has conditions. They are copied from Params into the fields because
// LoadData reads the fields. ParentId is left as it is, so the reload stays on the current level.
bool TfrmCommissionTreeBase::ConditionClick()
{
    if (Query != TCommissionQueryKind::Settlement || !Params || !ShowConditionDialog())
        return false;
    PartnerId = Trim(Params->GetParamValue(KindChar == 'S' ? bPtype : bCType));
    BeginDate = Trim(Params->GetParamValue(bDateBegin));
    EndDate = Trim(Params->GetParamValue(bDateEnd));
    LoadData();
    return true;
}

void TfrmCommissionTreeBase::GridDblClick()
{
    const std::string id = cqCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A row without children cannot be entered. In the stock query, tree or list, it opens the
    // ledger instead; the other queries do nothing.
    if (GrdMain->SonNum() < 1) {
        if (Query == TCommissionQueryKind::Stock)
            DetailClick();
        return;
    }
    // A list does not go down a level, even on a class row.
    if (ListView)
        return;
    ParentId = id;
    LoadData();
}

// Goes up one level and puts the cursor back on the branch just left. That id is kept aside first,
// because ParentId is overwritten before the load and the row can only be found after it.
void TfrmCommissionTreeBase::ReturnClick()
{
    if (ParentId.empty() || ParentId == "00000")
        return;
    const std::string left = ParentId;
    std::string up;
    ParentTreeId(left, up);
    // No parent found means the level above is the top.
    ParentId = up.empty() ? std::string("00000") : up;
    LoadData();
    GrdMain->LocateRow("ID", left);
}

// Opens the flat list of the same query, for the current class or for everything. Returns null,
// after a message, when a partial list is asked for without a class row selected.
TfrmCommissionTreeBase* TfrmCommissionTreeBase::OpenList(bool whole)
{
    // Stays empty for the whole list, so the list form starts without a parent.
    std::string branch;
    if (!whole) {
        if (cqCell(GrdMain, "ID").empty() || GrdMain->SonNum() < 1) {
            ShowMsgDlg("只能对一类进行部分列表！", "", mkInformation, {mbOK});
            return nullptr;
        }
        branch = cqCell(GrdMain, "ID");
    }
    TfrmCommissionTreeBase* f = nullptr;
    // Application owns the list form, not this one, so closing the query does not take its lists
    // along.
    switch (Query) {
    case TCommissionQueryKind::Stock: f = new TfrmCommissionStockQueryList(Application, KindChar); break;
    case TCommissionQueryKind::Settlement: f = new TfrmCommissionJSList(Application, KindChar); break;
    case TCommissionQueryKind::Partner: f = new TfrmCommissionUtypeList(Application, KindChar); break;
    }
    // The list has no partner edit or condition button of its own, so it takes these values from
    // here. All of them must be in place before the columns and the load.
    f->ParentId = branch;
    f->PartnerId = PartnerId;
    f->BeginDate = BeginDate;
    f->EndDate = EndDate;
    f->CanPrint = CanPrint;
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

// Opens the ledger for the current row, only for a single item: a class row, or no row, does
// nothing. The query decides the ledger type: stock A, settlement B, partner C.
void TfrmCommissionTreeBase::DetailClick()
{
    const std::string id = cqCell(GrdMain, "ID");
    if (id.empty() || GrdMain->SonNum() >= 1)
        return;
    const bool s = KindChar == 'S';
    // A local list, gone when this method returns; the ledger is handed its address only for the
    // length of the call.
    TParamsList list;
    std::string type, title;
    switch (Query) {
    case TCommissionQueryKind::Stock:
        type = "A";
        title = s ? "受托收货库存明细账" : "委托发货库存明细账";
        break;
    case TCommissionQueryKind::Settlement:
        type = "B";
        title = s ? "受托结算明细账" : "委托结算明细账";
        break;
    case TCommissionQueryKind::Partner:
        type = "C";
        title = s ? "受托供应商明细账" : "委托客户明细账";
        break;
    }
    // The title and the query type travel as values only: no condition text.
    list.AddTerm(bCustom01, "", "", title, false);
    list.AddTerm(bCustom02, "", "", type, false);
    // The row's id is a partner in the partner query and a piece of goods in the other two, so it
    // travels under a different term.
    if (Query == TCommissionQueryKind::Partner) {
        list.AddTerm(bUtype, "往来单位", cqCell(GrdMain, "FullName"), id);
    } else {
        list.AddTerm(bGtype, "商品", cqCell(GrdMain, "FullName"), id);
        // An empty id and "00000" both stand for every partner, so no partner term is sent.
        if (!PartnerId.empty() && PartnerId != "00000")
            list.AddTerm(bUtype, "往来单位", "", PartnerId);
    }
    // The settlement query's period is offered; the others leave the
    // ledger to ask for one.
    if (!BeginDate.empty() || !EndDate.empty()) {
        list.AddTerm(bDateBegin, "开始时间", BeginDate, BeginDate);
        list.AddTerm(bDateEnd, "结束时间", EndDate, EndDate);
    }
    OpenCommissionDetail(KindChar, &list);
}

namespace {

// Common opening for the queries that ask nothing first. T must be a tree form built from an owner
// and a kind. The start at "00000" comes before the load, which reads it.
template <class T>
TfrmCommissionTreeBase* cqOpen(char kind)
{
    auto* f = new T(Application, kind == 'W' ? 'W' : 'S');
    f->ParentId = "00000";
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

} // namespace

TfrmCommissionTreeBase* OpenCommissionStockQuery(char kind) { return cqOpen<TfrmCommissionStockQuery>(kind); }
TfrmCommissionTreeBase* OpenCommissionJS(char kind)
{
    // The partner and the period are asked first; a cancel opens nothing.
    auto* f = new TfrmCommissionJS(Application, kind == 'W' ? 'W' : 'S');
    // The terms are added through Params right away, so a list must exist.
    if (!f->Params)
        f->Params = std::make_unique<TParamsList>();
    // ConditionClick reads the partner back under the same term, chosen by kind in the same way;
    // the two must agree.
    const int partnerKind = f->KindChar == 'S' ? bPtype : bCType;
    f->Params->AddTerm(partnerKind, f->KindChar == 'S' ? "供应商" : "客户", "", "");
    // The year so far by default.
    const std::string today = FormatDateTime("yyyy-mm-dd", LoginDate);
    const std::string yearStart = CommissionYearStart(today);
    f->Params->AddTerm(bDateBegin, "开始时间", yearStart, yearStart);
    f->Params->AddTerm(bDateEnd, "结束时间", today, today);
    // The partner is picked (a class or everyone may be chosen), the period
    // is two dates.
    f->Params->SetEditKind(partnerKind, 2);
    f->Params->SetSelectOptions(partnerKind, TBaseSelectOptions{pInsert, pSelectClass, pAllSelect});
    f->Params->SetEditKind(bDateBegin, 6);
    f->Params->SetEditKind(bDateEnd, 6);
    // Application owns the form, so a cancelled one has to be deleted here.
    if (!f->ShowConditionDialog()) {
        delete f;
        return nullptr;
    }
    // The accepted values move into the fields before the load, because LoadData does not look at
    // Params.
    f->PartnerId = Trim(f->Params->GetParamValue(partnerKind));
    f->BeginDate = Trim(f->Params->GetParamValue(bDateBegin));
    f->EndDate = Trim(f->Params->GetParamValue(bDateEnd));
    f->ParentId = "00000";
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
TfrmCommissionTreeBase* OpenCommissionUtype(char kind) { return cqOpen<TfrmCommissionUtype>(kind); }

// Makes the open functions callable by name. Each entry returns true when a form was opened, so a
// cancelled condition box comes back as false.
void RegisterCommissionQueryOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenCommissionStockQuery", [](const TOpenerArgs& a) { return OpenCommissionStockQuery(a.Kind) != nullptr; });
    t.Register("OpenCommissionJS", [](const TOpenerArgs& a) { return OpenCommissionJS(a.Kind) != nullptr; });
    t.Register("OpenCommissionUtype", [](const TOpenerArgs& a) { return OpenCommissionUtype(a.Kind) != nullptr; });
    t.Register("OpenCommissionUGoodsQuery",
               [](const TOpenerArgs& a) { return OpenCommissionUGoodsQuery(a.Kind) != nullptr; });
    // The only opener here that uses Params. The cast is not checked at run time, so the caller
    // must pass a TParamsList under this name.
    t.Register("OpenCommissionDetail", [](const TOpenerArgs& a) {
        return OpenCommissionDetail(a.Kind, static_cast<const TParamsList*>(a.Params)) != nullptr;
    });
}
