/*
 * Shows purchase prices per supplier and, in a second window, purchase by purchase as a grid and a
 * chart. Both windows send the same goods and date conditions through ppQuery and differ in the
 * stored procedure they name. Each LoadData declares the columns, runs the query and fills the
 * grid, in that order; the curve then plots from the grid's cells. The Open functions create, load
 * and show the windows, and the curve starts from a copy of the analysis window's conditions.
 */
#include "uPricePrepare.h"

#include "BookRecipe.h"
#include "Chart.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "SummaryTerms.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

void ppQuery(TSClientDataSet* ds, const char* proc, const TParamsList& p)
{
    DmOpenProc(proc, {"@szGid", "@szBeginDate", "@szEndDate"},
               {Variant(p.GetParamValue(TermGoods)), Variant(p.GetParamValue(TermDateBegin)),
                Variant(p.GetParamValue(TermDateEnd))},
               ds);
}

// The grid fills PanelMain. In the curve window the chart is aligned to fill the same panel, so
// only one of the two should be visible at a time.
TVibGrid* ppGrid(TfrmMDIParent* f)
{
    auto* g = new TVibGrid(f);
    g->Name = "GrdMain";
    g->Parent = f->PanelMain;
    g->Align = alClient;
    return g;
}

// A price cell read as a number; an empty or unreadable cell is 0.
double ppPrice(const std::string& cell)
{
    // The thousands commas are removed before the conversion: "1,234.50" is read as 1234.5.
    return StrToFloatDef(Trim(StringReplace(cell, ",", "")), 0);
}

} // namespace

// Construction already asks for the conditions, so the terms and their editors must be in place
// before the last call. A cancel is not handled here; OpenPricePrepare checks ConditionAccepted
// and deletes the window.
TfrmPricePrepare::TfrmPricePrepare(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmPricePrepare";
    SetTitle("进价分析");
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtCurve = ToolButton(this, "tbtCurve", "进价曲线", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtCurve->OnClick = [this](TObject*) { CurveClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = ppGrid(this);
    GrdMain->DispTotal = false;
    AddParamTerms({TermGoods, TermDateBegin, TermDateEnd});
    UseConditionEditors(*Params);
    ShowConditionDialog();
}

// Runs before every load and therefore starts with Clear, or the columns would be added again each
// time. A new price column must also be named in CostColumns to be masked like the others.
void TfrmPricePrepare::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, bool shown = true) { c.AddColumn(f, cap, colkind::Text, 0, 0, shown); };
    col("FIX", "行号");
    col("PersonCode", "供货商编号");
    col("FullName", "供货商全名");
    col("minprice", "最低进价(折前)");
    col("avgprice", "平均进价(折前)");
    col("newprice", "最近进价(折前)");
    col("Dminprice", "最低进价(折后)");
    col("Davgprice", "平均进价(折后)");
    col("Dnewprice", "最近进价(折后)");
    col("Tminprice", "最低进价(税后)");
    col("Tavgprice", "平均进价(税后)");
    col("Tnewprice", "最近进价(税后)");
    col("Red", "Red", false);
    col("RedOld", "RedOld", false);
    col("Biltype", "Biltype", false);
    c.SetFixed("FIX", true);
    GrdMain->RedDisplay = true;
    // Purchase prices are cost figures: masked without the cost-view right.
    GrdMain->CostColumns.Clear();
    for (const char* f : {"minprice", "avgprice", "newprice", "Dminprice", "Davgprice", "Dnewprice", "Tminprice",
                          "Tavgprice", "Tnewprice"})
        GrdMain->CostColumns.Add(f);
    GrdMain->ApplyColumns();
}

void TfrmPricePrepare::LoadData()
{
    DeclareColumns();
    ppQuery(cdsGetRecordSet, "d_Priceprepare;1", *Params);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// A cancelled dialog leaves the rows on show as they are.
void TfrmPricePrepare::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

TfrmPriceCurve* TfrmPricePrepare::CurveClick()
{
    TParamsList copy;
    copy.Assign(*Params);
    return OpenPriceCurve(&copy, CanPrint);
}

TfrmPriceCurve::TfrmPriceCurve(TComponent* AOwner, const TParamsList* conditions) : TfrmMDIParent(AOwner, ' ', conditions)
{
    Name = "frmPriceCurve";
    SetTitle("进价分析曲线");
    tbtList = ToolButton(this, "tbtList", "列表", 0, TBtnType::tbtList);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtList->OnClick = [this](TObject*) { ListClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    sbtnFilter->Visible = false;
    sbtnLocate->Visible = false;
    sbtnColumnSet->Visible = false;

    auto* strip = AddCheckStrip(this);
    auto box = [&](const char* name, const char* caption, int left, bool checked) {
        return AddStripCheckBox(this, strip, name, caption, left, 100, checked);
    };
    // The tick given here must agree with SetView3D(true) below, since the handler applies the
    // box's state only when OnClick fires.
    cb3D = box("cb3D", "3D显示", 8, true);
    cbMarks = box("cbMarks", "进价金额", 112, false);
    cbSeries[0] = box("cbSeries1", "进价(折前)", 216, true);
    cbSeries[1] = box("cbSeries2", "进价(折后)", 320, true);
    cbSeries[2] = box("cbSeries3", "进价(税后)", 424, true);

    GrdMain = ppGrid(this);
    Chart1 = new TChart(this);
    Chart1->Name = "Chart1";
    Chart1->Parent = PanelMain;
    Chart1->Align = alClient;
    Chart1->SetTitle("进价分析");
    Chart1->SetBottomAxisTitle("时间");
    Chart1->SetLeftAxisTitle("金额");
    Chart1->RightAxisVisible = false;
    Chart1->TopAxisVisible = false;
    Chart1->SetLegendAlignment(laBottom);
    // The order of these calls fixes the indexes 0, 1 and 2 by which the check boxes and LoadData
    // address the series; all three places must change together.
    Chart1->AddSeries("进价(折前)", clRed);
    Chart1->AddSeries("进价(折后)", clBlue);
    Chart1->AddSeries("进价(税后)", clGreen);
    Chart1->SetView3D(true);
    cb3D->OnClick = [this](TObject*) { Chart1->SetView3D(cb3D->Checked); };
    cbMarks->OnClick = [this](TObject*) {
        for (int i = 0; i < Chart1->SeriesCount(); ++i)
            Chart1->Series(i)->SetMarksVisible(cbMarks->Checked);
    };
    for (int i = 0; i < 3; ++i)
        cbSeries[i]->OnClick = [this, i](TObject*) { Chart1->Series(i)->SetActive(cbSeries[i]->Checked); };
    ShowConditionText();
}

// The unit prices are text columns, which LoadData turns into numbers through ppPrice. Only
// quantity and amounts are summed, as a sum of unit prices from separate purchases would mean
// nothing.
void TfrmPriceCurve::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, TColKind kind, bool shown = true) { c.AddColumn(f, cap, kind, 0, 0, shown); };
    col("FIX", "行号", colkind::Text);
    col("PersonCode", "供货商编号", colkind::Text);
    col("FullName", "供货商全名", colkind::Text);
    col("date", "进货时间", colkind::Text);
    col("Num", "数量", colkind::Qty);
    col("price", "进价(折前)", colkind::Text);
    col("Amount", "总金额(折前)", colkind::Amount);
    col("DiscountPrice", "进价(折后)", colkind::Text);
    col("discountAmount", "总金额(折后)", colkind::Amount);
    col("TaxPrice", "进价(税后)", colkind::Text);
    col("TaxAmount", "总金额(税后)", colkind::Amount);
    col("Red", "Red", colkind::Text, false);
    col("RedOld", "RedOld", colkind::Text, false);
    for (const char* f : {"Num", "Amount", "discountAmount", "TaxAmount"})
        c.SetSum(f, true);
    c.SetFixed("FIX", true);
    GrdMain->RedDisplay = true;
    GrdMain->CostColumns.Clear();
    for (const char* f : {"price", "Amount", "DiscountPrice", "discountAmount", "TaxPrice", "TaxAmount"})
        GrdMain->CostColumns.Add(f);
    GrdMain->ApplyColumns();
}

void TfrmPriceCurve::LoadData()
{
    DeclareColumns();
    ppQuery(cdsGetRecordSet, "d_GetPriceprepare;1", *Params);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // Emptied before plotting, or a second load would add its points behind the first.
    Chart1->ClearSeries();
    // The points come from the data rows; the 合计 row adds none.
    const int rows = cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0;
    // Row 0 is the heading, so data starts at 1. With 3 records and a RowCount of 5, rows 1 to 3
    // are read and the total in row 4 is left out; the second test stops the loop if the grid
    // holds fewer rows than the data set.
    for (int r = 1; r <= rows && r < GrdMain->RowCount; ++r) {
        const std::string date = Trim(GrdMain->GetCellByName("date", r));
        Chart1->Series(0)->Add(ppPrice(GrdMain->GetCellByName("price", r)), date);
        Chart1->Series(1)->Add(ppPrice(GrdMain->GetCellByName("DiscountPrice", r)), date);
        Chart1->Series(2)->Add(ppPrice(GrdMain->GetCellByName("TaxPrice", r)), date);
    }
}

// The button's caption is the state: it names the view a click leads to. While it reads 图形 the
// list is showing, and a click brings the chart back. The check boxes act on the chart alone, so
// they are disabled with the list.
void TfrmPriceCurve::ListClick()
{
    const bool toList = tbtList->Caption != "图形";
    tbtList->Caption = toList ? "图形" : "列表";
    GrdMain->Visible = toList;
    Chart1->Visible = !toList;
    for (TSCheckBox* b : {cb3D, cbMarks, cbSeries[0], cbSeries[1], cbSeries[2]})
        b->Enabled = !toList;
}

// After a cancel the window is deleted unshown and the caller gets nullptr; the query runs only
// for accepted conditions.
TfrmPricePrepare* OpenPricePrepare()
{
    auto* f = new TfrmPricePrepare(Application);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}

TfrmPriceCurve* OpenPriceCurve(const TParamsList* conditions, bool canPrint)
{
    auto* f = new TfrmPriceCurve(Application, conditions);
    f->CanPrint = canPrint;
    f->LoadData();
    // The chart first: the list is a button away.
    f->GrdMain->Visible = false;
    f->Chart1->Visible = true;
    // Must fit the view made visible above, because ListClick decides by this caption.
    f->tbtList->Caption = "列表";
    f->Show();
    return f;
}
