/*
 * Asks for query conditions, lists the bills that the procedure d_SelectBil returns for them and
 * hands one chosen bill back to the caller. SelectSourceBill creates the form, runs Setup and
 * shows the dialog only if the condition box was confirmed. LoadHeaders and LoadLines call the
 * same procedure with different arguments, each filling a data set first and then the grid from
 * it. CurrentBilId links the two grids: it follows the upper grid's row and decides whose lines
 * are loaded below. The choice is kept as filters on the two data sets, which must be set before
 * ModalResult becomes mrOk, because SelectSourceBill copies data and filters afterwards.
 */
#include "uSelectBill.h"

#include "uBillHelperCommon.h"
#include "uBillParent.h"

#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using karst::documents::CheckMark;

namespace {

// A condition's value as the procedure takes it: "00000" (all) is none.
std::string sbCondition(const std::string& v) { return Trim(v) == "00000" ? std::string() : Trim(v); }

// Returns the last row whose key cell is not blank, not the number of such rows: with keys in rows
// 1 and 3 the result is 3, and with none it is 0. Row 0 holds the titles and is skipped. Callers
// looping up to the result can therefore meet a blank row in between.
int sbDataRows(TVibGrid* g, const char* key)
{
    int n = 0;
    for (int r = 1; r < g->RowCount; ++r)
        if (!Trim(g->GetCellByName(key, r)).empty())
            n = r;
    return n;
}

} // namespace

// Builds the controls and handlers only. Columns and data come later in Setup, since the condition
// box must be answered first and one column title depends on the bill type.
TfrmSelectBill::TfrmSelectBill(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmDialogParent(AOwner, AKind, AList)
{
    Name = "frmSelectBill";
    ShowSubToolBar = true;
    SetClientSize(760, 520);
    tbSelect = karst::documents::HelperToolButton(SubToolBar, this, "tbSelect", "选中");
    TbCond = karst::documents::HelperToolButton(SubToolBar, this, "TbCond", "查询条件");
    tbRefresh = karst::documents::HelperToolButton(SubToolBar, this, "tbRefresh", "刷新");
    tbClose = karst::documents::HelperToolButton(SubToolBar, this, "tbClose", "关闭");
    tbSelect->OnClick = [this](TObject*) { tbSelectClick(); };
    TbCond->OnClick = [this](TObject*) { TbCondClick(); };
    tbRefresh->OnClick = [this](TObject*) { LoadHeaders(); };
    tbClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };

    auto* conditions = new TKarstkPanel(this);
    conditions->Name = "pnlConditions";
    conditions->Parent = MainPanle;
    conditions->Align = alTop;
    conditions->Height = 52;
    const std::pair<TPararType, const char*> labels[] = {
        {bUtype, "往来单位"}, {bStype, "仓库"}, {bEType, "职员"}, {bDateBegin, "开始时间"}, {bDateEnd, "结束时间"}};
    int i = 0;
    for (const auto& [kind, caption] : labels) {
        auto* l = new TSLabelLabel(this);
        l->Name = std::string("lbl") + std::to_string(static_cast<int>(kind));
        l->Parent = conditions;
        // The kind ties the label to its condition, so that BindParamControls can write the
        // condition's text into it.
        l->Paratype = kind;
        l->CaptionName = caption;
        // Three labels to a row: the fifth (i = 4) lands in column 1 of row 1, at x = 258, y = 26.
        // The check box below takes the free sixth cell at x = 508, y = 26.
        l->SetBounds(8 + (i % 3) * 250, 4 + (i / 3) * 22, 240, 18);
        ++i;
    }
    SCheckBox1 = new TSCheckBox(this);
    SCheckBox1->Name = "SCheckBox1";
    SCheckBox1->Parent = conditions;
    SCheckBox1->Caption = "包含已完成单据";
    SCheckBox1->SetBounds(508, 26, 200, 20);
    SCheckBox1->OnClick = [this](TObject*) { SCheckBox1Click(); };

    GrdBottom = new TVibGrid(this);
    GrdBottom->Name = "GrdBottom";
    GrdBottom->Parent = MainPanle;
    GrdBottom->Align = alBottom;
    GrdBottom->Height = 200;
    // A double click flips the line's tick. The title row and rows without a BilCode are passed
    // over, as they stand for no line.
    GrdBottom->OnDblClick = [this](TObject*) {
        const int r = GrdBottom->Row;
        if (r >= 1 && !Trim(GrdBottom->GetCellByName("BilCode", r)).empty())
            GrdBottom->SetCellByName("SELECT", r, Trim(GrdBottom->GetCellByName("SELECT", r)) == CheckMark ? "" : CheckMark);
    };
    Splitter1 = new TSplitter(this);
    Splitter1->Name = "Splitter1";
    Splitter1->Parent = MainPanle;
    Splitter1->Align = alBottom;
    // A thin bar: the list of bills above keeps the rest of the height.
    Splitter1->Height = 4;
    GrdTop = new TVibGrid(this);
    GrdTop->Name = "GrdTop";
    GrdTop->Parent = MainPanle;
    GrdTop->Align = alClient;
    GrdTop->OnSelectCell = [this](TObject*, int, int r, bool&) { GrdTopSelect(r); };
    // The click loads the lines of the bill whose id GrdTopSelect has stored. An id of 0 means no
    // bill, and mode 'L' shows no lines.
    GrdTop->OnClick = [this](TObject*) {
        if (CurrentBilId > 0 && Kind == 'S')
            LoadLines(CurrentBilId);
    };
    GrdTop->OnDblClick = [this](TObject*) { GrdTopDblClick(); };
    // Enter on a bill takes it as a double click does; Esc leaves the picker
    // as 关闭 does.
    const auto keys = [this](TObject* sender, WORD& key, TShiftState shift) {
        // Combinations with Shift, Ctrl or Alt are left to the grid.
        if (!shift.Empty())
            return;
        if (key == VK_ESCAPE) {
            // Zeroing the key marks it as handled, so the grid does not act on it as well.
            key = 0;
            ModalResult = mrCancel;
        } else if (key == VK_RETURN && sender == GrdTop) {
            key = 0;
            GrdTopDblClick();
        }
    };
    // Both grids share the handler, but the sender test lets Enter take a bill from the upper grid
    // only; Esc works in both.
    GrdTop->OnKeyDown = keys;
    GrdBottom->OnKeyDown = keys;
    // The data sets are created without an owner, so the destructor has to delete them.
    cdsGetRecordSet = new TSClientDataSet();
    CdsDetial = new TSClientDataSet();
}

TfrmSelectBill::~TfrmSelectBill()
{
    delete cdsGetRecordSet;
    delete CdsDetial;
}

std::string TfrmSelectBill::term(int kind) const
{
    // Without a parameter list each condition reads as empty.
    return Params ? Params->GetParamValue(kind) : std::string();
}

// The order matters: the bill type must be read before buildColumns, which titles a column by it,
// and the columns must exist before LoadHeaders fills the grids.
bool TfrmSelectBill::Setup()
{
    // A date condition the caller has already supplied is kept, since AddParamTerms adds only
    // kinds that are not yet in the list.
    AddParamTerms({bDateBegin, bDateEnd});
    const std::string caption = Params->GetParamCaption(bBilType);
    SetDialogTitle((Kind == 'L' ? "单据查找：" : "单据选择：") + caption);
    for (int k : {bUtype, bStype, bEType}) {
        if (!Params->FindTerm(k))
            continue;
        // Edit kind 2 gives the condition a record picker.
        Params->SetEditKind(k, 2);
        // The options are read, extended and written back, so those the caller set stay in force.
        TBaseSelectOptions o = Params->GetSelectOptions(k);
        o << pSelectClass << pAllSelect;
        Params->SetSelectOptions(k, o);
    }
    // The bill type is fixed by the caller, so the operator does not get to see it among the
    // conditions. Its caption supplies the dialog title and its text the type number; text that is
    // not a number gives 0.
    Params->SetParamVisible(bBilType, false);
    ListedBilType = StrToIntDef(Trim(Params->GetParamText(bBilType)), 0);
    if (Kind == 'L') {
        SCheckBox1->Visible = false;
        GrdBottom->Visible = false;
        Splitter1->Visible = false;
    } else if (ListedBilType == 1 || ListedBilType == 11) {
        SCheckBox1->Caption = "显示已完成单据";
    } else {
        SCheckBox1->Caption = "显示已退货完成的单据";
    }
    // Cancelling here ends Setup before any query has run, and SelectSourceBill then never shows
    // the form.
    if (!ShowConditionBox("查询条件", *Params))
        return false;
    buildColumns();
    LoadHeaders();
    return true;
}

void TfrmSelectBill::FormShow(TObject* Sender)
{
    // The base class goes first, so that the focus set here is the one that remains.
    TfrmDialogParent::FormShow(Sender);
    GrdTop->FocusGrid();
}

// The first argument of each column is the name by which cells are read and written elsewhere in
// the form, so renaming one means changing those calls too.
void TfrmSelectBill::buildColumns()
{
    TColumns& t = *GrdTop->Columns;
    auto top = [&t](const char* f, const char* caption, TColKind kind = colkind::Text, bool visible = true,
                    int width = 0) { t.AddColumn(f, caption, kind, -1, width, visible); };
    top("FIX", "行号");
    top("Date", "日期");
    // Wide enough for a whole bill number ("XS-2026-00010").
    top("NUMBER", "单据编号", colkind::Text, true, 120);
    top("UFullName", "往来单位");
    top("sFullName", "仓库");
    top("summary", "摘要");
    top("Amount", "金额", colkind::Amount);
    top("eFullName", "经办人");
    top("BilName", "单据类型");
    // Hidden, but needed: GrdTopSelect and GrdTopDblClick read the bill's id from this column.
    top("BILID", "Id", colkind::Text, false);
    t.SetFixed("FIX", true);
    GrdTop->ApplyColumns();
    TColumns& b = *GrdBottom->Columns;
    auto bottom = [&b](const char* f, const char* caption, TColKind kind = colkind::Text, bool visible = true) {
        b.AddColumn(f, caption, kind, -1, 0, visible);
    };
    bottom("FIX", "行号");
    // Holds CheckMark for a ticked line; LoadLines sets it and tbSelectClick collects by it.
    bottom("SELECT", "选择");
    bottom("GPersonCode", "商品编号");
    bottom("Gfullname", "商品全名");
    bottom("Memo", "单据备注");
    bottom("Num", "数量", colkind::Qty);
    bottom("discountprice", "折后单价", colkind::Price);
    bottom("discountamount", "折后金额", colkind::Amount);
    bottom("discount", "折扣", colkind::Discount);
    bottom("Tax", "税率", colkind::TaxRate);
    bottom("taxamount", "价税合计", colkind::Amount);
    bottom("ToNum", ListedBilType == 1 || ListedBilType == 11 ? "完成数量" : "退货数量", colkind::Qty);
    // The hidden key of a line. It tells filled rows from blank ones and goes into the line
    // filter.
    bottom("BilCode", "Id", colkind::Text, false);
    b.SetFixed("FIX", true);
    GrdBottom->ApplyColumns();
}

// Queries with cMode "T" and bill id 0 for the headers, whereas LoadLines passes an empty mode and
// a real id. Record conditions pass through sbCondition, so "00000" is sent as an empty string.
void TfrmSelectBill::LoadHeaders()
{
    const int rc = DmOpenProc("d_SelectBil;1",
                              {"@Biltype", "@SID", "@EID", "@UID", "@szBeginDate", "@szEndDate", "@cMode", "@BilID",
                               "@cKind", "@DispAll"},
                              {Variant(ListedBilType), Variant(sbCondition(term(bStype))),
                               Variant(sbCondition(term(bEType))), Variant(sbCondition(term(bUtype))),
                               Variant(term(bDateBegin)), Variant(term(bDateEnd)), Variant("T"), Variant(0),
                               Variant(std::string(1, Kind)), Variant(SCheckBox1->Checked ? 1 : 0)},
                              cdsGetRecordSet);
    // Reset first, so that a failed or empty query does not leave the previous list's bill
    // current.
    CurrentBilId = 0;
    if (rc == 0 && cdsGetRecordSet->Active() && cdsGetRecordSet->RecordCount() > 0) {
        cdsGetRecordSet->First();
        CurrentBilId = cdsGetRecordSet->FieldByName("BILID")->AsInteger();
    }
    GrdTop->LoadFromDataSet(cdsGetRecordSet);
    // Runs for id 0 as well, so that the lower grid does not go on showing lines of a bill no
    // longer listed.
    if (Kind == 'S')
        LoadLines(CurrentBilId);
}

void TfrmSelectBill::LoadLines(int bilId)
{
    DmOpenProc("d_SelectBil;1",
               {"@Biltype", "@SID", "@EID", "@UID", "@szBeginDate", "@szEndDate", "@cMode", "@BilID", "@cKind",
                "@DispAll"},
               {Variant(ListedBilType), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                Variant(bilId), Variant(std::string(1, Kind)), Variant(SCheckBox1->Checked ? 1 : 0)},
               CdsDetial);
    GrdBottom->LoadFromDataSet(CdsDetial);
    // Every line starts ticked: the operator removes what is not wanted. Reloading the lines
    // therefore discards earlier changes to the ticks.
    const int rows = sbDataRows(GrdBottom, "BilCode");
    for (int r = 1; r <= rows; ++r)
        GrdBottom->SetCellByName("SELECT", r, CheckMark);
}

void TfrmSelectBill::GrdTopSelect(int row)
{
    // Row 0 is the title row and leaves the current bill alone; a row without an id sets it to 0.
    if (row >= 1)
        CurrentBilId = StrToIntDef(Trim(GrdTop->GetCellByName("BILID", row)), 0);
}

void TfrmSelectBill::GrdTopDblClick()
{
    // The id comes from the grid's current row. On a blank row it is 0 and the dialog stays open.
    const int id = StrToIntDef(Trim(GrdTop->GetCellByName("BILID", GrdTop->Row)), 0);
    if (id <= 0)
        return;
    // Narrows the headers to the chosen one, for example "BilId=57". SelectSourceBill passes this
    // filter on, so it has to be in place before the dialog closes.
    cdsGetRecordSet->SetFilter("BilId=" + std::to_string(id));
    cdsGetRecordSet->SetFiltered(true);
    ModalResult = mrOk;
}

// Turns the ticks into a filter on the lines, then leaves the closing to GrdTopDblClick, which
// also filters the header.
void TfrmSelectBill::tbSelectClick()
{
    if (Kind == 'S') {
        std::string list;
        const int rows = sbDataRows(GrdBottom, "BilCode");
        for (int r = 1; r <= rows; ++r)
            if (Trim(GrdBottom->GetCellByName("SELECT", r)) == CheckMark) {
                const std::string code = Trim(GrdBottom->GetCellByName("BilCode", r));
                // A blank code would leave a gap between two commas and spoil the expression.
                if (code.empty())
                    continue;
                list += (list.empty() ? "" : ",") + code;
            }
        // Ticked codes 12 and 14 give "BilCode  in (12,14)". With nothing ticked the filter asks
        // for code -1, because an empty "in ()" is no valid expression.
        CdsDetial->SetFilter(list.empty() ? std::string("BilCode=-1") : "BilCode  in (" + list + ")");
        CdsDetial->SetFiltered(true);
    }
    GrdTopDblClick();
}

void TfrmSelectBill::TbCondClick()
{
    if (!ShowConditionBox("查询条件", *Params))
        return;
    // Brings the condition labels up to date with the new values before the list is queried again.
    // A cancelled box changes neither.
    BindParamControls(0);
    LoadHeaders();
}

void TfrmSelectBill::SCheckBox1Click()
{
    // Before Setup has built the columns there is nothing to fill, so a change of the box at that
    // stage is ignored.
    if (!GrdTop->Columns->Count())
        return;
    LoadHeaders();
    // LoadHeaders made the first bill current, so the grid's row has to go back to it.
    GrdTop->Row = 1;
}

bool SelectSourceBill(TSourceBillRequest& request)
{
    TfrmSelectBill f(nullptr, request.Mode, request.Conditions);
    if (!f.Setup())
        return false;
    if (f.ShowModal() != mrOk)
        return false;
    // The data and its filter are handed over separately, and both must be copied here, since the
    // form and its data sets are destroyed on return. Either target may be null and is then
    // skipped.
    if (request.Header) {
        request.Header->SetData(f.cdsGetRecordSet->Data());
        request.Header->SetFilter(f.cdsGetRecordSet->Filter());
        request.Header->SetFiltered(true);
    }
    if (request.Mode == 'S' && request.Lines) {
        request.Lines->SetData(f.CdsDetial->Data());
        request.Lines->SetFilter(f.CdsDetial->Filter());
        request.Lines->SetFiltered(true);
    }
    return true;
}
