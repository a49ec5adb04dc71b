/*
 * Lists consigned goods per partner from a stored procedure, under conditions for partner, goods
 * and period, and opens the detail ledger behind a chosen row. KindChar picks the titles, the
 * partner term, the captions and the procedure's @cKind. The opener declares the columns, asks for
 * conditions and then loads; after that, each confirmed condition box loads again. The hidden UId
 * and GId columns carry the keys from the loaded rows to the drill-down.
 */
#include "uCommissionUGoods.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uCommissionDetail.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

// Any kind other than 'W' becomes 'S', so later code has just two cases to tell apart. The terms
// are set up here because the opener may show the condition box, and reads the values, straight
// after construction.
TfrmCommissionUGoodsQuery::TfrmCommissionUGoodsQuery(TComponent* AOwner, char AKind)
    : TfrmMDIParent(AOwner), KindChar(AKind == 'W' ? 'W' : 'S')
{
    Name = "frmCommissionUGoodsQuery";
    SetTitle(KindChar == 'S' ? "受托供应商商品查询" : "委托客户商品查询");
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件");
    tbtDetail = AddToolButton(this, "tbtDetail", "明细账");
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    // A cancelled box leaves the loaded rows as they are.
    tbtCondition->OnClick = [this](TObject*) {
        if (ShowConditionDialog())
            LoadData();
    };
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    if (!Params)
        Params = std::make_unique<TParamsList>();
    if (KindChar == 'S')
        Params->AddTerm(bPtype, "供应商", "", "");
    else
        Params->AddTerm(bCType, "客户", "", "");
    Params->AddTerm(bGtype, "商品", "", "");
    // The year so far unless the operator says otherwise.
    const std::string today = FormatDateTime("yyyy-mm-dd", LoginDate);
    const std::string yearStart = CommissionYearStart(today);
    Params->AddTerm(bDateBegin, "开始时间", yearStart, yearStart);
    Params->AddTerm(bDateEnd, "结束时间", today, today);
    // The partner and the goods are picked, the period is two dates.
    Params->SetEditKind(KindChar == 'S' ? bPtype : bCType, 2);
    Params->SetSelectOptions(KindChar == 'S' ? bPtype : bCType, TBaseSelectOptions{pInsert, pSelectClass, pAllSelect});
    Params->SetEditKind(bGtype, 2);
    Params->SetSelectOptions(bGtype, TBaseSelectOptions{pInsert, pSelectClass, pAllSelect});
    Params->SetEditKind(bDateBegin, 6);
    Params->SetEditKind(bDateEnd, 6);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { DetailClick(); };
}

void TfrmCommissionUGoodsQuery::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.AmountDigits = AmountDecimals;
    GrdMain->CostColumns.Clear();
    const bool s = KindChar == 'S';
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("uPersonCode", "单位编号", colkind::Text, 0, 0, true);
    c.AddColumn("uFullName", "单位全名", colkind::Text, 0, 0, true);
    c.AddColumn("Telephone", "联系电话", colkind::Text, 0, 0, true);
    c.AddColumn("gPersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("gFullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Unit1", "单位", colkind::Text, 0, 0, true);
    // Going by the captions, NumNow and AmountNow are the period's figures, while NumBefore and
    // AmountBefore are those at its end, whatever the field names suggest.
    c.AddColumn("NumNow", s ? "本期受托库存数量" : "本期委托库存数量", s ? colkind::Qty : colkind::Text, QtyDecimals, 0, true);
    c.AddColumn("AmountNow", s ? "本期受托库存金额" : "本期委托库存金额", s ? colkind::Amount : colkind::Text,
                AmountDecimals, 0, true);
    c.AddColumn("NumBefore", s ? "期末受托库存数量" : "期末委托库存数量", s ? colkind::Qty : colkind::Text, QtyDecimals, 0,
                true);
    c.AddColumn("AmountBefore", s ? "期末受托库存金额" : "期末委托库存金额", s ? colkind::Amount : colkind::Text,
                AmountDecimals, 0, true);
    // Hidden, but DetailClick reads both by name, so they must keep these names and stay among the
    // columns.
    c.AddColumn("UId", "UId", colkind::Text, 0, 0, false);
    c.AddColumn("GId", "GId", colkind::Text, 0, 0, false);
    // Totals are set only for 'S', where these four columns are declared as quantities and
    // amounts; for 'W' they are text columns.
    if (s) {
        for (const char* f : {"NumNow", "AmountNow", "NumBefore", "AmountBefore"})
            c.SetSum(f, true);
        GrdMain->CostColumns.Add("AmountNow");
        GrdMain->CostColumns.Add("AmountBefore");
    }
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

void TfrmCommissionUGoodsQuery::LoadData()
{
    ShowConditionText();
    // The constructor adds just one partner term, bPtype for 'S' or bCType for 'W'. A blank first
    // read therefore falls through to the second; if both are blank, the procedure gets an empty
    // @szUid.
    std::string uid = Params->GetParamValue(bPtype);
    if (Trim(uid).empty())
        uid = Params->GetParamValue(bCType);
    // Names and values pair up by position, so a new parameter goes at the same place in both
    // lists. A negative result skips the grid load. The draft window fills cdsGetRecordSet too, so
    // the rows go to the grid at once.
    if (DmOpenProc("d_jxc_CommissionUGoods;1", {"@cKind", "@szUid", "@szGid", "@szDateStart", "@szDateEnd"},
                   {Variant(std::string(1, KindChar)), Variant(uid), Variant(Params->GetParamValue(bGtype)),
                    Variant(Params->GetParamValue(bDateBegin)), Variant(Params->GetParamValue(bDateEnd))},
                   cdsGetRecordSet) >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmCommissionUGoodsQuery::DetailClick()
{
    // Data rows start at 1; a double click with the heading row current does nothing.
    if (GrdMain->Row < 1)
        return;
    const std::string gid = Trim(GrdMain->GetCellByName("GId", GrdMain->Row));
    const std::string uid = Trim(GrdMain->GetCellByName("UId", GrdMain->Row));
    // The ledger needs both keys, so a row lacking either opens nothing.
    if (gid.empty() || uid.empty())
        return;
    const std::string title = KindChar == 'S' ? "受托供应商商品明细账" : "委托客户商品明细账";
    TParamsList list;
    // The title and the query type travel as values only: no condition text.
    list.AddTerm(bCustom01, "", "", title, false);
    list.AddTerm(bCustom02, "", "", "D", false);
    list.AddTerm(bGtype, "商品", Trim(GrdMain->GetCellByName("gFullName", GrdMain->Row)), gid);
    // The partner travels as bUtype for both kinds, unlike the bPtype or bCType term it was
    // queried by.
    list.AddTerm(bUtype, "往来单位", Trim(GrdMain->GetCellByName("uFullName", GrdMain->Row)), uid);
    list.AddTerm(bDateBegin, "开始时间", Params->GetParamValue(bDateBegin), Params->GetParamValue(bDateBegin));
    list.AddTerm(bDateEnd, "结束时间", Params->GetParamValue(bDateEnd), Params->GetParamValue(bDateEnd));
    OpenCommissionDetail(KindChar, &list);
}

// With askConditions false the box is skipped and the first load uses the constructor's defaults:
// no partner or goods chosen, and the year up to the login date. A cancel deletes the window
// before anything is loaded or shown, so callers must expect nullptr.
TfrmCommissionUGoodsQuery* OpenCommissionUGoodsQuery(char kind, bool askConditions)
{
    auto* f = new TfrmCommissionUGoodsQuery(Application, kind);
    f->DeclareColumns();
    if (askConditions && !f->ShowConditionDialog()) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
