/*
 * Judges the goods of a warehouse and date range by their sold quantity. OpenSalable builds the
 * window, whose constructor already asks for the conditions, and loads it only when they were
 * accepted. StatMode and StatNumber steer each load: a base letter picks the columns, goes to the
 * procedure and turns on the row filter, while a kind letter means a plain quantity limit. The
 * setup dialog edits these two values by reference, and an accepted setup is loaded at once.
 */
#include "uSalable.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

#include <cmath>

using namespace karst::books;

namespace {

// The letters of the four percentage bases. A quantity mode holds the window kind, 'C' or 'Z',
// instead, so neither of those may be used as a base letter.
bool salablePercentMode(char m) { return m == 'B' || m == 'N' || m == 'E' || m == 'O'; }

} // namespace

bool SalableKeeps(char kind, double baseSaleNum, double outNum, double number)
{
    // With a base of -50 and a number of 20, t is 10: kind 'C' keeps sales of 10 and more, the
    // other kind sales of 10 and less. A row exactly on the limit stays in both. Base and sales
    // count by magnitude, so their signs do not matter.
    const double t = std::abs(baseSaleNum) * number / 100.0;
    return kind == 'C' ? !(std::abs(outNum) < t) : !(std::abs(outNum) > t);
}

// A kind other than 'Z' becomes 'C'. The condition dialog is shown from here, after the terms it
// asks for were added; OpenSalable then reads the outcome from ConditionAccepted.
Tfrmsalable::Tfrmsalable(TComponent* AOwner, char AKind)
    : TfrmMDIParent(AOwner, AKind == 'Z' ? 'Z' : 'C', nullptr)
{
    Name = "frmsalable";
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtSet = ToolButton(this, "tbtSet", "统计配置", 0, TBtnType::tbtConfig);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtSet->OnClick = [this](TObject*) { SetClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    AddParamTerms({TermStock, TermDateBegin, TermDateEnd});
    ShowConditionDialog();
    StatMode = 'B';
    SetTitle(Kind == 'C' ? "畅销商品查询" : "滞销商品查询");
}

// Rebuilds the columns from nothing at each load, since the setup dialog can change StatMode in
// between.
void Tfrmsalable::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    if (salablePercentMode(StatMode)) {
        // Each percentage mode shows its own figure beside the base, so a further mode needs its
        // field and caption here as well as its letter in salablePercentMode.
        const char* field = StatMode == 'N' || StatMode == 'E' ? "NowStockNum" : StatMode == 'O' ? "OtherStockNum" : "InNum";
        const char* caption = StatMode == 'B' ? "进货数量" : StatMode == 'N' ? "上期库存" : StatMode == 'E' ? "本期库存" : "其他入库";
        c.AddColumn(field, caption, colkind::Qty, 0, 0, true);
        c.AddColumn("BaseSaleNum", "销售基数", colkind::Qty, 0, 0, true);
        c.AddColumn("OutNum", " 销售数量", colkind::Qty, 0, 0, true);
        c.AddColumn("SalePreCent", "销售百分比", colkind::Rate, 2, 0, true);
    } else {
        c.AddColumn("OutNum", "销售数量", colkind::Qty, 0, 0, true);
    }
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
    // Cleared first, or each load would add the expression once more. With 30 sold on a base of
    // 120 it gives 25.
    cdsGetRecordSet->CalcExprList.Clear();
    cdsGetRecordSet->CalcExprList.Add("SalePreCent;OutNum*100/BaseSaleNum");
}

void Tfrmsalable::LoadData()
{
    DeclareColumns();
    DmOpenProc("d_jxc_salable;1", {"@szSid", "@cMode", "@dNum", "@szBeginDate", "@szEndDate"},
               {Variant(Params->GetParamValue(TermStock)), Variant(std::string(1, StatMode)), Variant(StatNumber),
                Variant(Params->GetParamValue(TermDateBegin)), Variant(Params->GetParamValue(TermDateEnd))},
               cdsGetRecordSet);
    // Only the percentage modes are filtered here. A quantity mode shows the rows as the procedure
    // returns them, which was given StatNumber as @dNum.
    if (salablePercentMode(StatMode) && cdsGetRecordSet->Active()) {
        cdsGetRecordSet->First();
        while (!cdsGetRecordSet->Eof()) {
            const double base = cdsGetRecordSet->FieldByName("BaseSaleNum")->AsFloat();
            const double out = cdsGetRecordSet->FieldByName("OutNum")->AsFloat();
            // The loop counts on Delete leaving the cursor on the following row, so only a kept
            // row calls Next; calling it in both cases would skip the row behind each deleted one.
            if (SalableKeeps(Kind, base, out, StatNumber))
                cdsGetRecordSet->Next();
            else
                cdsGetRecordSet->Delete();
        }
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void Tfrmsalable::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

void Tfrmsalable::SetClick()
{
    if (EditSalableSet(StatMode, StatNumber, Kind))
        LoadData();
}

// ---- the setup dialog -------------------------------------------------------------------------

TfrmSalableSet::TfrmSalableSet(TComponent* AOwner, char windowKind) : TfrmDialogParent(AOwner)
{
    Name = "frmSalableSet";
    SetDialogTitle("查询配置");
    cbPercent = new TSCheckBox(this);
    cbPercent->Name = "cbPercent";
    cbPercent->Parent = MainPanle;
    cbPercent->Caption = "按销售百分比统计";
    cbPercent->SetBounds(10, 8, 200, 18);
    cbPercent->Checked = true;
    cbQuantity = new TSCheckBox(this);
    cbQuantity->Name = "cbQuantity";
    cbQuantity->Parent = MainPanle;
    cbQuantity->Caption = windowKind == 'Z' ? "按销售数量统计（小于等于）" : "按销售数量统计（大于等于）";
    cbQuantity->SetBounds(10, 30, 220, 18);
    rgBase = new TSRadioGroup(this);
    rgBase->Name = "rgBase";
    rgBase->Parent = MainPanle;
    rgBase->SetBounds(10, 52, 220, 100);
    // The order must match the letters "BNEO" in EditSalableSet, which turns the item index into
    // the mode.
    for (const char* t : {"本期进货为基数", "上期库存+本期进货", "本期库存为基数", "其它入库+本期进货"})
        rgBase->Items->Add(t);
    lblNumber = new TLabel(this);
    lblNumber->Parent = MainPanle;
    lblNumber->Caption = "请输入百分比";
    lblNumber->SetBounds(10, 163, 80, 15);
    seNumber = new TSpinEdit(this);
    seNumber->Name = "seNumber";
    seNumber->Parent = MainPanle;
    seNumber->MinValue = 0;
    seNumber->MaxValue = 100000;
    seNumber->Increment = 10;
    seNumber->SetBounds(100, 160, 100, 21);
    lblPercent = new TLabel(this);
    lblPercent->Parent = MainPanle;
    lblPercent->Caption = "%";
    lblPercent->SetBounds(205, 163, 15, 15);
    cbPercent->OnClick = [this](TObject*) { PercentClick(); };
    cbQuantity->OnClick = [this](TObject*) { QuantityClick(); };
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(60, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(150, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

// Ticking this box clears the other one. The base group and the percent sign have a meaning only
// for a percentage, so they are hidden with it.
void TfrmSalableSet::PercentClick()
{
    const bool on = cbPercent->Checked;
    if (on)
        cbQuantity->Checked = false;
    rgBase->Visible = on;
    lblPercent->Visible = on;
    lblNumber->Caption = on ? "请输入百分比" : "请输入数量";
}

void TfrmSalableSet::QuantityClick()
{
    const bool on = cbQuantity->Checked;
    if (on)
        cbPercent->Checked = false;
    rgBase->Visible = !on;
    lblPercent->Visible = !on;
    lblNumber->Caption = on ? "请输入数量" : "请输入百分比";
}

// Edits mode and number in place. Unless the dialog ends with OK, both stay as they were and the
// result is false.
bool EditSalableSet(char& mode, double& number, char windowKind)
{
    TfrmSalableSet f(Application, windowKind);
    const std::string bases = "BNEO";
    // Mode 'E' is found at index 2 and selects the third base. 'C' and 'Z' are not in the string,
    // so a quantity mode takes the other branch.
    if (const auto p = bases.find(mode); p != std::string::npos) {
        f.rgBase->ItemIndex = static_cast<int>(p);
    } else {
        f.cbQuantity->Checked = true;
        // Called directly so that the base group and the labels fit the box before the dialog
        // appears, whether or not setting Checked fires OnClick.
        f.QuantityClick();
    }
    // The spin edit gets a whole number: 12.5 comes up as 12, and accepting the dialog then stores
    // 12.
    f.seNumber->Value = static_cast<int>(number);
    if (f.ShowModal() != mrOk)
        return false;
    if (f.cbPercent->Checked) {
        const int i = f.rgBase->ItemIndex;
        // With no base selected the index is -1 and the mode falls back to 'B'.
        mode = i >= 0 && i < 4 ? bases[static_cast<std::size_t>(i)] : 'B';
    } else {
        mode = windowKind;
    }
    number = StrToQty(std::to_string(f.seNumber->Value.get()));
    return true;
}

// Returns nullptr when the conditions were not accepted, so callers have to test the result.
// LoadData runs before Show, so the window appears already filled.
Tfrmsalable* OpenSalable(char kind)
{
    auto* f = new Tfrmsalable(Application, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
