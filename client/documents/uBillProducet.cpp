#include "uBillProducet.h"

#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uProductAssemble.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <QWidget>

#include <cmath>

namespace {

void bpInfo(TfrmBillParent* f, const std::string& text)
{
    if (!f->Silent)
        ShowMsgDlg(text, "", mkInformation, {mbOK});
}

double bpNumber(const std::string& text)
{
    try {
        return StrToFloatMask(Trim(text), "0.0000");
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

std::function<bool(int&, double&)> PickProductTemplate = PickProductTemplateFromList;

TfrmBillProducet::TfrmBillProducet(TComponent* AOwner, int ABilType, int ABilId)
    : TfrmBillParent(AOwner, ABilType, ABilId)
{
    Name = "frmBillProducet";
    GrdBottom = new TVibGridsM(this);
    GrdBottom->Name = "GrdBottom";
    GrdBottom->Parent = PnlBottom;
    GrdBottom->Align = alClient;
    GrdBottom->OnBeforeEdit = [this](TObject*, int c, int r) { bottomRemembered_ = Trim(GrdBottom->GetCells(c, r)); };
    GrdBottom->OnAfterEdit = [this](TObject*, int c, int r) { BottomAfterEdit(c, r); };
    GrdBottom->OnKeyPress = [this](TObject*, char32_t& key) {
        if (key == U'\r' && GrdBottom->Row < GrdBottom->RowCount - 1)
            PickInGoods(Trim(GrdBottom->GetCells(GrdBottom->Col, GrdBottom->Row)));
    };
    GrdBottom->OnDblClick = [this](TObject*) { PickInGoods(""); };
    GrdBottom->PopupMenu = PopGrd;
    NDel->OnClick = [this](TObject*) { NDelClick(); };
    NGoods->OnClick = [this](TObject*) { NGoodsClick(); };
    // Tab walks the cells of a grid and never leaves it: F6 goes over to the
    // other grid, as between the panes of a split window, so that the goods
    // made are reached from the keyboard as the goods taken out are.
    NOtherGrid = new TMenuItem(PopGrd);
    NOtherGrid->Name = "NOtherGrid";
    NOtherGrid->Caption = "出库/入库商品";
    NOtherGrid->ShortCut = ShortCut(VK_F6, {});
    NOtherGrid->OnClick = [this](TObject*) { OtherGridClick(); };
    PopGrd->Items->Add(NOtherGrid);
    auto* inTotals = new TKarstkPanel(this);
    inTotals->Name = "pnlInTotals";
    inTotals->Parent = PnlBottom;
    inTotals->Align = alBottom;
    inTotals->Height = 20;
    inTotals->Caption = "";
    lblInNum = new TLabel(this);
    lblInNum->Name = "lblInNum";
    lblInNum->Parent = inTotals;
    lblInNum->SetBounds(8, 3, 200, 15);
    lblInAmount = new TLabel(this);
    lblInAmount->Name = "lblInAmount";
    lblInAmount->Parent = inTotals;
    lblInAmount->SetBounds(220, 3, 200, 15);
    // 调用模板 is the framework's button, shown by KSelAssemble.
    tbtSelAssemble->OnClick = [this](TObject*) { SelAssembleClick(); };
    SetToolBtn(TTootBarKinds{KFirst, KNext, KPrev, KLast, KRed, KPrint, KCount, KSaveAs, KSave, KNew, KSelAssemble});
    Construct(ABilId);
    // Both totals lines stand from the start, a new bill's at 0.
    ShowBillTotals();
    ShowInTotals();
}

void TfrmBillProducet::SetupForBillType()
{
    TfrmBillParent::SetupForBillType();
    PnlBottom->Visible = true;
    PnlBottom->Height = 160;
    edtAccount->Visible = false;
    edtAmount->Visible = false;
    edtYF->Visible = false;
    lblYF->Visible = false;
    GrdBottom->Columns->AssignColumns(*GrdMain->Columns);
    // Its prices and amounts are costs as well (the cost of the goods taken
    // out shared, or a goods' cost brought in): hidden alike from whom may
    // not see costs.
    GrdBottom->CostColumns.Clear();
    for (int i = 0; i < GrdMain->CostColumns.Count(); ++i)
        GrdBottom->CostColumns.Add(GrdMain->CostColumns.Strings(i));
    // The goods made are valued by the operator.
    GrdBottom->Columns->SetReadOnly("PRICE", false);
    GrdBottom->DispTotal = true;
    ApplyGridCaptions();
}

bool TfrmBillProducet::FillOutCostPrice(int row)
{
    const std::string gid = Trim(GrdMain->GetCellByName("GID", row));
    if (gid.empty())
        return false;
    TSLabelBtnEdit* out = HeaderEdit("SID");
    if (out && Trim(std::string(out->Typeid)).empty()) {
        bpInfo(this, "请选仓库否则得不到第\"" + std::to_string(row) + "\"商品的单价");
        if (!Silent && out->CanFocus())
            out->SetFocus();
        return false;
    }
    const std::string stock = out ? Trim(std::string(out->Typeid)) : Trim(GrdMain->GetCellByName("SID", row));
    const double qty = StrToQty(GrdMain->GetCellByName("NUM", row));
    const int costKind = StrToIntLoose(Trim(GrdMain->GetCellByName("COSTKIND", row)));
    const double price = std::fabs(GetCostPrice(gid, stock, costKind, qty));
    std::string priceText, amountText;
    PriceToStr(priceText, price);
    AmountToStr(amountText, StrToPrice(priceText) * qty);
    GrdMain->SetCellByName("PRICE", row, priceText);
    GrdMain->SetCellByName("AMOUNT", row, amountText);
    GrdMain->CalcTotals();
    ShowBillTotals();
    return true;
}

void TfrmBillProducet::GridAfterEdit(int col, int row)
{
    TGridColumn* c = GrdMain->Columns->GetGridColumn(col);
    if (c && c->FieldName == "NUM" && row >= 1 && row < GrdMain->RowCount - 1)
        FillOutCostPrice(row);
    TfrmBillParent::GridAfterEdit(col, row);
}

void TfrmBillProducet::GridDblClick()
{
    TfrmBillParent::GridDblClick();
    const int row = GrdMain->Row;
    TGridColumn* c = GrdMain->Columns->GetGridColumn(GrdMain->Col);
    if (c && c->FieldName == "PRICE" && nDraft != 2 && row >= 1 && row < GrdMain->RowCount - 1)
        FillOutCostPrice(row);
}

void TfrmBillProducet::PickInGoods(const std::string& searchText)
{
    if (nDraft == 2 || GrdBottom->Row < 1 || GrdBottom->Row >= GrdBottom->RowCount - 1)
        return;
    TGridColumn* c = GrdBottom->Columns->GetGridColumn(GrdBottom->Col);
    if (!c || (c->FieldName != "GPERSONCODE" && c->FieldName != "GFULLNAME"))
        return;
    TSLabelBtnEdit* in = HeaderEdit("SID2");
    TCArray chosen;
    TBaseSelectOptions options;
    options << pInsert << pMultiSelect;
    if (!karst::forms::Internal::PickBaseRecords(1, searchText, in ? Trim(std::string(in->Typeid)) : std::string(), stAll,
                                                 options, chosen))
        return;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const TCRecord& g = chosen[i];
        const int row = GrdBottom->Row;
        if (row >= GrdBottom->RowCount - 2) {
            // The last line above the totals: one more line first.
            GrdBottom->InsertRow(GrdBottom->RowCount - 1);
            GrdBottom->ResetRow(GrdBottom->RowCount - 2);
        }
        GrdBottom->SetCellByName("GID", row, g.ID);
        GrdBottom->SetCellByName("GPERSONCODE", row, g.PersonCode);
        GrdBottom->SetCellByName("GFULLNAME", row, g.FullName);
        GrdBottom->SetCellByName("STANDARD", row, g.Standard);
        GrdBottom->SetCellByName("AREA", row, g.Area);
        GrdBottom->SetCellByName("UNIT1", row, g.Unit1);
        GrdBottom->SetCellByName("UNIT2", row, g.Unit2);
        GrdBottom->SetCellByName("COSTKIND", row, std::to_string(g.costKind));
        if (i + 1 < chosen.size())
            GrdBottom->Row = row + 1;
    }
    GrdBottom->CalcTotals();
    ShowInTotals();
}

void TfrmBillProducet::BottomAfterEdit(int col, int row)
{
    TGridColumn* c = GrdBottom->Columns->GetGridColumn(col);
    const std::string name = c ? c->FieldName : std::string();
    if ((name == "NUM" || name == "PRICE") && row >= 1 && row < GrdBottom->RowCount - 1) {
        const std::string gid = Trim(GrdBottom->GetCellByName("GID", row));
        const double qty = StrToQty(GrdBottom->GetCellByName("NUM", row));
        double price = bpNumber(GrdBottom->GetCellByName("PRICE", row));
        if (price == 0 && !gid.empty()) {
            // No price: the goods' cost in the in warehouse.
            const std::string in = Trim(GetTitleValue("SID2", false));
            price = std::fabs(GetCostPrice(gid, in, StrToIntLoose(Trim(GrdBottom->GetCellByName("COSTKIND", row))), qty));
        }
        std::string priceText, amountText;
        PriceToStr(priceText, price);
        AmountToStr(amountText, StrToPrice(priceText) * qty);
        GrdBottom->SetCellByName("PRICE", row, priceText);
        GrdBottom->SetCellByName("AMOUNT", row, amountText);
        GrdBottom->CalcRow(col, row);
    }
    GrdBottom->CalcTotals();
    ShowBillTotals();
    ShowInTotals();
}

void TfrmBillProducet::ShowBillTotals()
{
    TfrmBillParent::ShowBillTotals();
    // The labels speak of the goods taken out; the goods made have their own
    // below, and an amount before discount means nothing here.
    auto retitle = [](TLabel* l, const std::string& from, const std::string& to) {
        const std::string text = l->Caption;
        if (text.rfind(from, 0) == 0)
            l->Caption = to + text.substr(from.size());
    };
    retitle(lblNum, "数量合计", "出库数量合计");
    retitle(lblAmountZF, "折后金额合计", "出库金额合计");
    lblAmountZQ->Visible = false;
    if (lblInAmount)
        ShowInTotals();
}

void TfrmBillProducet::ShowInTotals()
{
    std::string num, amount;
    QtyToStr(num, GrdBottom->Num);
    // The goods made go into stock at the cost of the goods taken out (their
    // prices only share that cost among them): that is their amount.
    bool made = false;
    for (int r = 1; r < GrdBottom->RowCount - 1 && !made; ++r)
        made = !Trim(GrdBottom->GetCellByName("GID", r)).empty();
    AmountToStr(amount, made ? GrdMain->Amount : 0.0);
    // That cost is hidden from whom may not see costs, as the total of the
    // goods taken out is.
    if (!CanViewCost)
        amount = "***";
    lblInNum->Caption = "入库数量合计：" + num;
    lblInAmount->Caption = "入库金额合计：" + amount;
}

bool TfrmBillProducet::BottomHasFocus() const
{
    // The window's focus widget stays while the grid menu is open.
    QWidget* grid = GrdBottom->Widget();
    QWidget* f = grid->window()->focusWidget();
    return f && (f == grid || grid->isAncestorOf(f));
}

void TfrmBillProducet::NDelClick()
{
    if (!BottomHasFocus()) {
        DeleteCurrentLine();
        return;
    }
    const int r = GrdBottom->Row;
    if (nDraft == 2 || r < 1 || r > GrdBottom->RowCount - 2)
        return;
    for (int c = 1; c < GrdBottom->ColCount; ++c)
        GrdBottom->SetCells(c, r, "");
    GrdBottom->CalcTotals();
    ShowInTotals();
}

void TfrmBillProducet::NGoodsClick()
{
    OpenLineGoods(BottomHasFocus() ? GrdBottom : GrdMain);
}

void TfrmBillProducet::OtherGridClick()
{
    TVibGridsM* to = BottomHasFocus() ? GrdMain : GrdBottom;
    if (to->Row < 1 || to->Row > to->RowCount - 2)
        to->Row = 1;
    if (to->CanFocus())
        to->SetFocus();
}

void TfrmBillProducet::ApplyGridCaptions()
{
    GrdMain->Columns->SetCaption("GFULLNAME", "出库商品全名");
    GrdBottom->Columns->SetCaption("GFULLNAME", "入库商品全名");
    GrdMain->ApplyColumns();
    GrdBottom->ApplyColumns();
}

void TfrmBillProducet::FormShow(TObject* Sender)
{
    // Showing styles the grids from the stored layout; the two goods
    // columns keep their own captions.
    TfrmBillParent::FormShow(Sender);
    ApplyGridCaptions();
}

void TfrmBillProducet::ShowBillRows()
{
    TSClientDataSet lines;
    lines.CalcExprList.Add("FZNUM;Num/UnitRate1");
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(BilId), Variant("D"), Variant(BilType), Variant(OperatorID)}, &lines);
    if (!lines.Active())
        return;
    lines.SetFilter("Kind=1");
    lines.SetFiltered(true);
    lines.First();
    GrdMain->LoadFromDataSet(&lines);
    GrdMain->CalcTotals();
    lines.SetFilter("Kind=2");
    lines.First();
    GrdBottom->LoadFromDataSet(&lines);
    GrdBottom->CalcTotals();
    ShowInTotals();
    ShowBillTotals();
    if (nDraft == 3) {
        // A draft takes more lines in both grids: an empty one under each.
        for (TVibGridsM* g : {GrdMain, GrdBottom}) {
            g->InsertRow(g->RowCount - 1);
            g->ResetRow(g->RowCount - 2);
        }
    }
    SetBottomEditable(nDraft != 2);
    RefreshCostPrices();
}

void TfrmBillProducet::GatherRows()
{
    TfrmBillParent::GatherRows();
    for (int i = 0; i < Lines.Count(); ++i) {
        karst::documents::TDetailData* d = Lines.GetRow(i);
        d->Kind = 1;
        d->Discount = 1;
        d->DiscountPrice = d->Price;
        d->DiscountAmount = d->Amount;
        d->TaxPrice = d->Price;
        d->TaxAmount = d->Amount;
    }
    // The goods made enter the in warehouse.
    TColumns& cols = *GrdBottom->Columns;
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        if (Trim(GrdBottom->GetCellByName("GID", r)).empty())
            continue;
        karst::documents::TDetailData* d = Lines.AddRow();
        d->Bid = "00001000001";
        d->BilId = Header.BilId;
        d->BilType = Header.BilType;
        d->Did = Header.Did;
        d->Eid = Header.Eid;
        d->Uid = Header.Uid;
        d->Date = Header.Date;
        d->Sid2 = Header.Sid2;
        d->Period = GetCurrentPeriod();
        for (int c = 1; c < cols.Count(); ++c) {
            TGridColumn* col = cols.GetGridColumn(c);
            if (col && col->InDataSet)
                Lines.SetFieldValue(col->FieldName, GrdBottom->GetCells(c, r));
        }
        d->Sid = Header.Sid2.empty() ? Header.Sid : Header.Sid2;
        d->Kind = 2;
        d->Discount = 1;
        d->DiscountPrice = d->Price;
        d->DiscountAmount = d->Amount;
        d->TaxPrice = d->Price;
        d->TaxAmount = d->Amount;
    }
}

void TfrmBillProducet::SetBottomEditable(bool editable)
{
    TGridOptions o = GrdBottom->GetOptions();
    if (editable)
        o << goEditing;
    else
        o >> goEditing;
    GrdBottom->SetOptions(o);
}

bool TfrmBillProducet::CheckInGoods()
{
    bool any = false;
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        if (Trim(GrdBottom->GetCellByName("GID", r)).empty())
            continue;
        any = true;
        if (bpNumber(GrdBottom->GetCellByName("PRICE", r)) <= 0) {
            bpInfo(this, "入库仓库单价不能小于0！");
            return false;
        }
        // To every place a quantity may keep: 0.00004 t made is made.
        if (StrToFloatLoose(GrdBottom->GetCellByName("NUM", r), "0.00000000") <= 0) {
            bpInfo(this, "入库仓库数量不能小于0！");
            return false;
        }
    }
    if (!any) {
        bpInfo(this, "生产组装单无入库商品，保存失败！");
        return false;
    }
    return true;
}

bool TfrmBillProducet::PostCurrentBill()
{
    FinishGoodsMadeEdit();
    // A draft made from a template names no warehouses: the lines take the
    // header's out warehouse the operator chose.
    const std::string out = Trim(GetTitleValue("SID", false));
    if (!out.empty())
        for (int r = 1; r < GrdMain->RowCount; ++r)
            if (!Trim(GrdMain->GetCellByName("GID", r)).empty() && Trim(GrdMain->GetCellByName("SID", r)).empty())
                GrdMain->SetCellByName("SID", r, out);
    if (!TfrmBillParent::PostCurrentBill())
        return false;
    if (!CheckInGoods() || !CheckBill())
        return false;
    const int rc = SaveCurrentBill('S');
    ClosePostResult = rc == 0 ? 1 : 0;
    return rc == 0;
}

// An edit of the goods made still open ends first, as Enter would end it:
// a quantity or price typed last (the cell follows the editor) is worked
// through to its price and amount before the lines are checked and
// gathered, for a post and for a draft alike.
void TfrmBillProducet::FinishGoodsMadeEdit()
{
    const int inRow = GrdBottom->Row;
    if (GrdBottom->GetEditorMode() && inRow >= 1 && inRow < GrdBottom->RowCount - 1 &&
        !Trim(GrdBottom->GetCellByName("GID", inRow)).empty())
        BottomAfterEdit(GrdBottom->Col, inRow);
}

int TfrmBillProducet::SaveCurrentBill(char mode)
{
    if (mode != 'S')
        FinishGoodsMadeEdit();
    const int rc = TfrmBillParent::SaveCurrentBill(mode);
    if (rc >= 0 && mode == 'S')
        ClearGoodsMade();
    return rc;
}

void TfrmBillProducet::ClearGoodsMade()
{
    // A new bill: 18 empty lines for the goods made and the totals.
    GrdBottom->ClearRows();
    GrdBottom->RowCount = 19;
    GrdBottom->ApplyColumns();
    GrdBottom->CalcTotals();
    SetBottomEditable(true);
    ShowInTotals();
}

void TfrmBillProducet::ClearForNewBill()
{
    TfrmBillParent::ClearForNewBill();
    if (GrdBottom)
        ClearGoodsMade();
}

void TfrmBillProducet::SetBillEditable(bool editable)
{
    TfrmBillParent::SetBillEditable(editable);
    if (GrdBottom)
        SetBottomEditable(editable);
}

bool TfrmBillProducet::MakeFromTemplate(int templateId, double quantity)
{
    TParams out;
    DmExecuteProc("d_ProductToBakDly;1", {"@Mid", "@Num", "@Date", "@NumBer", "@EId", "@period", "@BilId"},
                  {Variant(templateId), Variant(quantity), Variant(GetBillDate()),
                   Variant(GetBillNumber()), Variant(OperatorID), Variant(GetCurrentPeriod()), Variant(0)},
                  &out);
    const TParam* p = out.FindParam("@BilId");
    if (!p || p->AsInteger() <= 0) {
        // The server names what it refused the template for (a goods
        // stopped since the template was made).
        const TParam* why = out.FindParam("@szMsg");
        const std::string text = why && !why->IsNull() ? Trim(why->AsString()) : std::string();
        bpInfo(this, text.empty() ? "调用模板失败！" : text);
        return false;
    }
    SetBilId(p->AsInteger());
    return true;
}

void TfrmBillProducet::SelAssembleClick()
{
    int id = 0;
    double quantity = 0;
    if (!PickProductTemplate || !PickProductTemplate(id, quantity))
        return;
    MakeFromTemplate(id, quantity);
}

TfrmBillProducet* OpenBillProducet(int billType, int bilId)
{
    return OpenBillWindow<TfrmBillProducet>(billType > 0 ? billType : 23, bilId);
}

bool AutoPostBillProducet(int billType, int bilId)
{
    auto* f = new TfrmBillProducet(Application, billType > 0 ? billType : 23, bilId);
    if (!f->OpenedOk) {
        delete f;
        return false;
    }
    f->Silent = true;
    const bool ok = f->PostCurrentBill();
    delete f;
    return ok;
}

void RegisterProducetOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBillProducet", [](const TOpenerArgs& a) { return OpenBillProducet(a.BilType, a.BilId) != nullptr; });
    t.Register("AutoPostBillProducet", [](const TOpenerArgs& a) { return AutoPostBillProducet(a.BilType, a.BilId); });
}
