/*
 * Maintains the opening quantities and amounts of goods on consignment, received (kind S) or given
 * out (kind W). The list shows one level of the goods tree for one partner or for the total of all
 * of them, and a double-click either goes down a level or edits the row. Editing passes the
 * figures to a modal dialog that keeps quantity, prices and amounts in step, then stores them
 * through a procedure and reloads the list. Once BooksOpened is set, the same path only displays
 * the figures. Columns must be declared before the first load, as OpenIniCommission does.
 */
#include "uIniCommission.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSmallDialogs.h"

#include <vector>
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <memory>

namespace {

void icInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// Text that cannot be converted counts as 0 instead of raising an error, so a half-typed edit does
// not interrupt the calculations. CheckOk then judges it as a zero.
double icNumber(const std::string& text)
{
    try {
        return StrToFloatMask(Trim(text), "0.0000");
    } catch (const std::exception&) {
        return 0;
    }
}

std::string icAmountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string icPriceText(double x)
{
    std::string s;
    PriceToStr(s, x);
    return s;
}

// Gives an empty string when no data row is selected. Callers rely on this by reading ID first and
// leaving when it is empty.
std::string icCell(const TVibGrid* g, const char* field)
{
    return g->Row < 1 ? std::string() : Trim(g->GetCellByName(field, g->Row));
}

} // namespace

// ---- the list --------------------------------------------------------------------------------

TfrmIniCommission::TfrmIniCommission(TComponent* AOwner, char AKind)
    : TfrmMDIParent(AOwner), KindChar(AKind == 'W' ? 'W' : 'S'), TypeNo(AKind == 'W' ? 2 : 1)
{
    Name = "frmIniCommission";
    SetTitle(KindChar == 'S' ? "期初受托商品" : "期初委托商品");
    // With the books opened the button remains, but as a view button: the dialog still opens and
    // only the saving is withheld.
    btnEdit = AddToolButton(this, "btnEdit", "修改", BooksOpened ? TBtnType::tbtView : TBtnType::tbtNone);
    if (BooksOpened)
        btnEdit->Caption = "查看";
    btnReturn = AddToolButton(this, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    btnEdit->OnClick = [this](TObject*) { EditClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlUtype";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 28;
    strip->Caption = "";
    edtUtype = new TSLabelBtnEdit(this);
    edtUtype->Name = "edtUtype";
    edtUtype->Parent = strip;
    edtUtype->Caption = "往来单位";
    // Suppliers consign to us, we consign to customers; 全部 sums them all.
    edtUtype->ParaType = TPararType(KindChar == 'S' ? bPtype : bCType);
    edtUtype->SelectOptions = TBaseSelectOptions{pInsert, pAllSelect};
    edtUtype->Text = "全部";
    // The caption stands left of the edit, inside the strip.
    int left = 8 + edtUtype->BoundLabel()->sizeHint().width() + edtUtype->LabelSpacing;
    edtUtype->SetBounds(left, 3, 260, 21);
    left += 270;
    // Reloads only when the partner's id really differs, so a change event for the partner already
    // shown costs no query.
    edtUtype->OnChange = [this](TObject*) {
        const std::string id = Trim(std::string(edtUtype->Typeid));
        if (id != PartnerId) {
            PartnerId = id;
            LoadData();
        }
    };
    lblStarted = new TLabel(this);
    lblStarted->Name = "lblStarted";
    lblStarted->Parent = strip;
    lblStarted->Caption = "已经开账，不能修改期初！";
    auto* filterLabel = new TLabel(this);
    filterLabel->Name = "lblFilter";
    filterLabel->Parent = strip;
    filterLabel->Caption = "过滤";
    filterLabel->SetBounds(left, 6, 30, 16);
    left += 34;
    cbxFilter = new TComboBox(this);
    cbxFilter->Name = "cbxFilter";
    cbxFilter->Parent = strip;
    cbxFilter->Style = csDropDownList;
    for (const char* item : {"显示所有", "显示等于0", "显示大于0"})
        cbxFilter->Items->Add(item);
    cbxFilter->ItemIndex = 0;
    cbxFilter->SetBounds(left, 3, 110, 21);
    cbxFilter->OnChange = [this](TObject*) { ApplyFilter(); };
    left += 122;
    lblStarted->SetBounds(left, 6, 220, 16);
    lblStarted->Visible = BooksOpened;

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

// Clears the columns first, so it may be called again. The decimals come from the global settings
// and are applied to the column set as well as to each number column.
void TfrmIniCommission::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.PriceDigits = PriceDecimals;
    c.AmountDigits = AmountDecimals;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Unit1", "单位", colkind::Text, 0, 0, true);
    c.AddColumn("num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("taxAmount", "金额", colkind::Amount, AmountDecimals, 0, true);
    // The cost column is shown for kind W only, but it is declared for both because EditClick
    // reads the cell whatever the kind.
    c.AddColumn("costAmount", "成本金额", colkind::Amount, AmountDecimals, 0, KindChar == 'W');
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "SONNUM", colkind::Text, 0, 0, false);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetSum("num", true);
    c.SetSum("taxAmount", true);
    c.SetSum("costAmount", true);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

// Fetches the rows below ParentId for the chosen partner and kind. A negative result skips
// ApplyFilter, so the grid keeps its former rows. The return button follows the level in either
// case and is disabled at the root, "00000".
void TfrmIniCommission::LoadData()
{
    if (DmOpenProc("d_GetIniCommission;1", {"@UId", "@type", "@parID"},
                   {Variant(PartnerId), Variant(TypeNo), Variant(ParentId)}, cdsGetRecordSet) >= 0)
        ApplyFilter();
    btnReturn->Enabled = ParentId != "00000";
}

// Narrows the rows already fetched, without a new query. A negative quantity appears only under
// the first choice, since the other two ask for num = 0 and num > 0.
void TfrmIniCommission::ApplyFilter()
{
    const int item = cbxFilter ? int(cbxFilter->ItemIndex) : 0;
    const std::string text = item == 1 ? "num = 0" : item == 2 ? "num > 0" : "";
    cdsGetRecordSet->SetFilter(text);
    cdsGetRecordSet->SetFiltered(!text.empty());
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

// Typeid is set before Text because the edit's OnChange handler reads Typeid. If the assignments
// fire that handler, it has already stored the id and loaded the data, and the comparison here
// prevents a second load.
void TfrmIniCommission::SetPartner(const std::string& id, const std::string& name)
{
    edtUtype->Typeid = id;
    edtUtype->Text = name;
    if (id != PartnerId) {
        PartnerId = id;
        LoadData();
    }
}

void TfrmIniCommission::GridDblClick()
{
    const std::string id = icCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A row with children is a class, so it is opened by making it the new parent. The filter is
    // reset before LoadData, which applies it, so the new level starts with its full list.
    if (GrdMain->SonNum() >= 1) {
        ParentId = id;
        cbxFilter->ItemIndex = 0;
        LoadData();
        return;
    }
    EditClick();
}

// Climbs one level by asking ParentTreeId for the parent of the current level. An empty answer is
// taken as the root.
void TfrmIniCommission::ReturnClick()
{
    if (ParentId == "00000")
        return;
    std::string up;
    ParentTreeId(ParentId, up);
    ParentId = up.empty() ? std::string("00000") : up;
    cbxFilter->ItemIndex = 0;
    LoadData();
}

// Edits or views the selected row. The guards run in order: cost permission once the books are
// opened, a selected row, a row that is no class, and a single partner. The list is reloaded at
// the end even after a cancel.
void TfrmIniCommission::EditClick()
{
    // CheckRight is asked only when CanViewCost does not already settle it. Before the books are
    // opened this test does not apply at all.
    if (BooksOpened && !CanViewCost && !CheckRight("成本查看")) {
        icInfo("您没有成本查看的权限，请与管理员联系！");
        return;
    }
    const std::string id = icCell(GrdMain, "ID");
    if (id.empty())
        return;
    // GridDblClick and EditClick call each other, but on opposite conditions: this call is made
    // only for rows with children, the other only for rows without. Changing one test without the
    // other could make them loop.
    if (GrdMain->SonNum() >= 1) {
        GridDblClick();
        return;
    }
    // An empty id or "00000" stands for the total over partners, which belongs to no single
    // partner and so has no record to change.
    if (PartnerId.empty() || PartnerId == "00000") {
        icInfo("现在为所有单位合计值，不能修改。请先选择某一往来单位后再修改！");
        return;
    }
    double num = icNumber(icCell(GrdMain, "num"));
    double amount = icNumber(icCell(GrdMain, "taxAmount"));
    double cost = icNumber(icCell(GrdMain, "costAmount"));
    const std::string name = icCell(GrdMain, "FullName");
    // The dialog has to come first in this condition: it also serves for viewing, and only then
    // does BooksOpened block the store. Its figures arrive in the three variables only when it was
    // confirmed.
    if (EditOpeningConsignment(num, amount, cost, KindChar) && !BooksOpened) {
        const int rc = DmExecuteProc("d_ModifyInicommission",
                                     {"@Gid", "@Uid", "@TYPE", "@Num", "@Amount", "@CostAmount", "@TaxTotal"},
                                     {Variant(id), Variant(PartnerId), Variant(TypeNo), Variant(num), Variant(amount),
                                      Variant(cost), Variant(amount)});
        // Every refusal is told: nothing was stored.
        if (rc == -99)
            icInfo(name + " 已分类或已停用，不能修改！");
        else if (rc == -11)
            icInfo("已经开账，不能修改期初！");
        else if (rc != 0)
            icInfo("保存失败！");
    }
    LoadData();
    // Reloading rebuilds the rows, so the edited goods are looked up by ID to bring the operator
    // back to them.
    GrdMain->LocateRow("ID", id);
}

// ---- the input dialog ------------------------------------------------------------------------

TfrmInputIniCommission::TfrmInputIniCommission(TComponent* AOwner, char AKind)
    : TfrmDialogParent(AOwner), KindChar(AKind == 'W' ? 'W' : 'S')
{
    Name = "frmInputIniCommission";
    SetDialogTitle(KindChar == 'S' ? "录入期初受托信息" : "录入期初委托信息 ");
    // Labels are collected in the order the edits are made, and the S branch below hides numbers 3
    // and 4 as the cost captions. An edit added above them would shift those numbers.
    std::vector<TLabel*> labels;
    const auto edit = [this, &labels](const char* name, const char* caption, int top) {
        auto* l = new TLabel(this);
        labels.push_back(l);
        l->Parent = MainPanle;
        l->Caption = caption;
        l->SetBounds(30, top + 3, 70, 16);
        auto* e = new TSEdit(this);
        e->Name = name;
        e->Parent = MainPanle;
        e->SetBounds(110, top, 160, 21);
        return e;
    };
    edtNum = edit("edtNum", "数量", 20);
    edtPrice = edit("edtPrice", "单价", 48);
    edtAmount = edit("edtAmount", "金额", 76);
    edtCostPrice = edit("edtCostPrice", "成本单价", 104);
    edtCostAmount = edit("edtCostAmount", "成本金额", 132);
    // Leaving the quantity recalculates both amounts from their prices; leaving an amount works
    // the other way and recalculates the prices.
    edtNum->OnExit = [this](TObject*) { NumOrPriceLeft(); };
    // A price passed over on the way to the next figure is no new price,
    // and a new price makes its own amount only: 300 typed with an amount
    // of 1,000 show a rounded price (3.33), which times 300 is 999.
    edtPrice->OnExit = [this](TObject*) {
        if (std::string(edtPrice->Text) != ShownPrice)
            PriceLeft(edtPrice, edtAmount);
    };
    edtCostPrice->OnExit = [this](TObject*) {
        if (std::string(edtCostPrice->Text) != ShownCostPrice)
            PriceLeft(edtCostPrice, edtCostAmount);
    };
    edtAmount->OnExit = [this](TObject*) { DerivePrices(); };
    edtCostAmount->OnExit = [this](TObject*) { DerivePrices(); };
    if (KindChar == 'S') {
        // Goods consigned to us carry no cost of ours: the cost edits go,
        // their captions with them, and the dialog is the shorter one.
        edtCostPrice->Visible = false;
        edtCostAmount->Visible = false;
        labels[3]->Visible = false;
        labels[4]->Visible = false;
        Height = 235;
    }
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Btntype = tbtOk;
    btnOk->ModalResult = mrOk;
    btnOk->Default = true;
    btnOk->SetBounds(120, 8, 75, 25);
    // The button's ModalResult is already set when this handler runs, so putting mrNone back keeps
    // the dialog open after a failed check, with the typed figures in place.
    btnOk->OnClick = [this](TObject*) {
        if (!CheckOk())
            ModalResult = mrNone;
    };
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Btntype = tbtCancel;
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    btnCancel->SetBounds(205, 8, 75, 25);
    // In view mode the edits are locked and only Cancel remains visible, so the dialog offers no
    // button that would confirm changes.
    if (BooksOpened) {
        for (TSEdit* e : {edtNum, edtPrice, edtAmount, edtCostPrice, edtCostAmount})
            e->Enabled = false;
        btnOk->Visible = false;
    }
}

// The amounts are filled in before the prices are derived from them. With a quantity of 0 the
// prices are left as they are, since there is nothing to divide by.
void TfrmInputIniCommission::SetValues(double num, double amount, double cost)
{
    edtNum->Text = icAmountText(num);
    edtAmount->Text = icAmountText(amount);
    edtCostAmount->Text = icAmountText(cost);
    DerivePrices();
}

// Keeps the prices and moves the amounts: a price of 2.5 and a new quantity of 4 give an amount of
// 10. This is also how a price typed while the quantity was still 0 takes effect, because
// DerivePrices left it standing.
void TfrmInputIniCommission::NumOrPriceLeft()
{
    const double n = Num();
    edtAmount->Text = icAmountText(icNumber(edtPrice->Text) * n);
    edtCostAmount->Text = icAmountText(icNumber(edtCostPrice->Text) * n);
    DerivePrices();
}

// Recalculates only the amount that belongs to the changed price; the other amount stays as typed.
// DerivePrices then rewrites both prices from the amounts, so the price shown may be rounded
// differently from the one entered.
void TfrmInputIniCommission::PriceLeft(TSEdit* price, TSEdit* amount)
{
    amount->Text = icAmountText(icNumber(price->Text) * Num());
    DerivePrices();
}

// Makes the prices follow from the amounts: 20 for a quantity of 8 gives 2.5. A quantity of
// practically 0 leaves prices and remembered texts alone and avoids the division.
void TfrmInputIniCommission::DerivePrices()
{
    const double n = Num();
    if (std::abs(n) < 1e-12)
        return;
    edtPrice->Text = icPriceText(Amount() / n);
    edtCostPrice->Text = icPriceText(icNumber(edtCostAmount->Text) / n);
    // The text is remembered after formatting, because the exit handlers compare texts: only a
    // price that differs from what was last shown counts as newly typed.
    ShownPrice = std::string(edtPrice->Text);
    ShownCostPrice = std::string(edtCostPrice->Text);
}

// Quantity and amount must both be 0 or both be above 0: 0 and 0 pass, while 5 and 0 or two
// negative figures are refused. Quantities are compared with a small tolerance instead of exact
// zero.
bool TfrmInputIniCommission::CheckOk()
{
    const double n = Num(), a = Amount();
    const bool zero = std::abs(n) < 1e-12 && std::abs(a) < 1e-12;
    if (!zero && !(n > 0 && a > 0)) {
        icInfo("数量 和 金额 须都为0或都大于0！");
        return false;
    }
    // For kind W with a quantity, one positive cost figure is enough; the refusal comes only when
    // cost price and cost amount are both 0 or less. A zero entry needs no cost.
    if (KindChar == 'W' && n > 0 && icNumber(edtCostPrice->Text) <= 0 && icNumber(edtCostAmount->Text) <= 0) {
        icInfo("成本单价必须大于0！");
        return false;
    }
    return true;
}

double TfrmInputIniCommission::Num() const { return icNumber(edtNum->Text); }
double TfrmInputIniCommission::Amount() const { return icNumber(edtAmount->Text); }
// For kind S the cost edits are hidden, so the plain amount is returned as the cost and EditClick
// stores the same figure for both.
double TfrmInputIniCommission::CostAmount() const
{
    return KindChar == 'S' ? Amount() : icNumber(edtCostAmount->Text);
}

// Runs the dialog on the caller's figures. The three references are inputs and outputs, written
// only after OK; on any other ending they keep their values and the result is false. The dialog
// has no owner, so the unique_ptr frees it, after the figures have been read from its edits.
bool EditOpeningConsignment(double& num, double& amount, double& costAmount, char kind)
{
    auto dlg = std::make_unique<TfrmInputIniCommission>(nullptr, kind);
    dlg->SetValues(num, amount, costAmount);
    // A figure typed over the one shown replaces it.
    for (TSEdit* e : {dlg->edtNum, dlg->edtPrice, dlg->edtAmount, dlg->edtCostPrice, dlg->edtCostAmount})
        SelectTextOnEntry(e);
    if (dlg->ShowModal() != mrOk)
        return false;
    num = dlg->Num();
    amount = dlg->Amount();
    costAmount = dlg->CostAmount();
    return true;
}

// The constructor creates the grid without columns or data, so the columns are declared and the
// rows loaded before the form is shown.
TfrmIniCommission* OpenIniCommission(char kind)
{
    auto* f = new TfrmIniCommission(Application, kind);
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

// Makes the form available by name, with the kind taken from the opener's arguments. The
// constructor treats any kind other than W as S.
void RegisterIniCommissionOpeners()
{
    TOpenerTable::Instance().Register("OpenIniCommission",
                                      [](const TOpenerArgs& a) { return OpenIniCommission(a.Kind) != nullptr; });
}
