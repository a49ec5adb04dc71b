/*
 * Shows what has been paid or received against one bill, under that bill's header.
 * OpenMoneyProcess builds the window, lets LoadHistory fill it and then shows it. Header and lines
 * come from the same procedure, called with @cKind "T" and then "D", and both land in the shared
 * data set cdsGetRecordSet, so the header must be copied out before the second call. The bill type
 * in the header decides whether the captions speak of paying or of receiving.
 */
#include "uMoneyProcess.h"

#include "uBillHelperCommon.h"

#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

// The title and captions given here are starting values. LoadHistory sets the ones that depend on
// the direction once it knows the bill type.
TfrmMoneyProcess::TfrmMoneyProcess(TComponent* AOwner, int bilId) : TfrmMDIParent("收款过程", AOwner), BilId(bilId)
{
    Name = "frmMoneyProcess";
    tbtLoadBil = karst::documents::HelperToolButton(ToolBar, this, "tbtLoadBil", "调阅单据");
    tbtPrint = karst::documents::HelperToolButton(ToolBar, this, "tbtPrint", "打印");
    tbtClose = karst::documents::HelperToolButton(ToolBar, this, "tbtClose", "关闭");
    tbtLoadBil->OnClick = [this](TObject*) { tbtLoadBilClick(); };
    tbtPrint->OnClick = [this](TObject*) { PrintForm(1); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GroupBox1 = new TSGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Parent = PanelMain;
    GroupBox1->Align = alTop;
    GroupBox1->Height = 70;
    auto label = [this](const char* name, const char* caption, int left, int top) {
        auto* l = new TSLabelLabel(this);
        l->Name = name;
        l->Parent = GroupBox1;
        l->CaptionName = caption;
        l->SetBounds(left, top, 230, 18);
        return l;
    };
    lblUtype = label("lblUtype", "供应商", 10, 18);
    lblNumber = label("lblNumber", "单据号", 250, 18);
    lblDate = label("lblDate", "日  期", 490, 18);
    lblAmount = label("lblAmount", "单据金额", 10, 42);
    lblGatherAmount = label("lblGatherAmount", "已付金额", 250, 42);
    lblSummary = label("lblSummary", "摘    要", 490, 42);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { tbtLoadBilClick(); };
}

void TfrmMoneyProcess::LoadHistory()
{
    DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("T"), Variant(BilId)}, cdsGetRecordSet);
    // Without a header row nothing more is loaded: the labels stay blank and the grid gets no
    // columns.
    if (!cdsGetRecordSet->Active() || cdsGetRecordSet->IsEmpty())
        return;
    lblUtype->CaptionValue = Trim(cdsGetRecordSet->FieldByName("UFullName")->AsString());
    lblNumber->CaptionValue = Trim(cdsGetRecordSet->FieldByName("NUMBER")->AsString());
    lblDate->CaptionValue = Trim(cdsGetRecordSet->FieldByName("Date")->AsString());
    lblAmount->CaptionValue = FormatFloat("0.00", cdsGetRecordSet->FieldByName("Amount")->AsFloat());
    // FindField gives null for a missing column, so a result without a summary leaves that label
    // blank.
    if (TField* s = cdsGetRecordSet->FindField("summary"))
        lblSummary->CaptionValue = Trim(s->AsString());
    lblGatherAmount->CaptionValue = "";
    const int type = cdsGetRecordSet->FieldByName("Biltype")->AsInteger();
    // Types 2, 3 and 4 count as paying and every other type as receiving. Type 3 gives 付款日期 and
    // 供应商, while type 1 gives 收款日期 and 客户.
    const bool paying = type == 2 || type == 3 || type == 4;
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    c.AddColumn("Date", paying ? "付款日期" : "收款日期", colkind::Text, -1, 0, true);
    // Wide enough for a whole bill number ("XS-2026-00010").
    c.AddColumn("NUMBER", "单据编号", colkind::Text, -1, 120, true);
    c.AddColumn("summary", "摘要", colkind::Text, -1, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, -1, 0, true);
    c.AddColumn("GatherAmount", paying ? "本次付款额" : "本次收款额", colkind::Amount, -1, 0, true);
    // Hidden, but tbtLoadBilClick reads it to know which bill a row stands for.
    c.AddColumn("BILID", "BILID", colkind::Text, -1, 0, false);
    c.AddColumn("Red", "Red", colkind::Text, -1, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    for (const char* f : {"Amount", "GatherAmount"}) {
        TGridColumn* col = c.GetGridColumn(c.ColumnIndex(f));
        col->RedColumn = true;
        col->SetSum(true);
    }
    lblUtype->CaptionName = paying ? "供应商" : "客户";
    lblGatherAmount->CaptionName = paying ? "已付金额" : "已收金额";
    SetTitle(paying ? "付款过程" : "收款过程");
    GrdMain->RedDisplay = true;
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
    // This replaces the header rows in the data set, so no header field may be read from here on.
    DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("D"), Variant(BilId)}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // The paid total is taken from the grid's last row, the total row, so it can be read only
    // after the lines are loaded and summed.
    lblGatherAmount->CaptionValue = GrdMain->GetCellByName("GatherAmount", GrdMain->RowCount - 1);
}

void TfrmMoneyProcess::tbtLoadBilClick()
{
    const int r = GrdMain->Row;
    // Row 0 is the heading. A row with a blank BILID, such as the total, gives 0 and opens
    // nothing.
    const int id = r >= 1 ? StrToIntDef(Trim(GrdMain->GetCellByName("BILID", r)), 0) : 0;
    if (id > 0)
        OpenFunctionByCaption(id, 0, "");
}

void OpenMoneyProcess(int bilId)
{
    auto* f = new TfrmMoneyProcess(nullptr, bilId);
    f->LoadHistory();
    f->Show();
}
