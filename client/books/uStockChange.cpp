/*
 * Shows stock movements per goods and class in a grid of opening, receipt, issue and closing
 * columns. A normal window asks for its conditions while it is being constructed; OpenStockChange
 * then drops it or runs the query, which fills GridData through CalcMovements and draws the top
 * level with ShowRows. Moving through the tree and toggling the unchanged goods redraw from
 * GridData without calculating again, so the table must be filled first. ListClick hands the table
 * to a second window of the same class with kind 'L', which skips the dialog and draws in list
 * mode.
 */
#include "uStockChange.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <set>

using namespace karst::books;

namespace {

// group is an index into the top headings that DeclareColumns adds, 0 for 上期存 up to 3 for 本期存, so
// the two must change together.
struct ChangeColumn {
    SlotField field;
    const char* caption;
    int group;
};

// The order here is the order of the columns on screen. Some captions, such as 同价调拨数量, stand in
// both group 1 and group 2, so cells are addressed by the field's name and not by the caption.
const ChangeColumn ChangeColumns[] = {
    {SlotField::InitNum, "上期数量", 0}, {SlotField::InitAmount, "上期金额", 0},
    {SlotField::BuyNum, "进货数量", 1}, {SlotField::BuyAmount, "进货金额", 1},
    {SlotField::SaleBackNum, "销售退货数量", 1}, {SlotField::SaleBackAmount, "销售退货金额", 1},
    {SlotField::ProductInNum, "生产入库数量", 1}, {SlotField::ProductInAmount, "生产入库金额", 1},
    {SlotField::MoreNum, "报溢数量", 1}, {SlotField::MoreAmount, "报溢金额", 1},
    {SlotField::MoveNum, "同价调拨数量", 1}, {SlotField::MoveAmount, "同价调拨金额", 1},
    {SlotField::MovePricNum, "变价调拨数量", 1}, {SlotField::MovePriceAmount, "变价调拨金额", 1},
    {SlotField::GetNum, "获赠数量", 1}, {SlotField::GetAmount, "获赠金额", 1},
    {SlotField::AdjustNum, "调价数量", 1}, {SlotField::AdjustAmount, "调价金额", 1},
    {SlotField::CommWRNum, "委托退货数量", 1}, {SlotField::CommWRAmount, "委托退货金额", 1},
    {SlotField::CommSNum, "受托数量", 1}, {SlotField::CommSAmount, "受托金额", 1},
    {SlotField::InNum, "入库合计数量", 1}, {SlotField::InAmount, "入库合计金额", 1},
    {SlotField::SaleNum, "销售数量", 2}, {SlotField::SaleAmount, "销售金额", 2},
    {SlotField::BuyBackNum, "进货退货数量", 2}, {SlotField::BuyBackAmount, "进货退货金额", 2},
    {SlotField::ProductOutNum, "生产出库数量", 2}, {SlotField::ProductOutAmount, "生产出库金额", 2},
    {SlotField::LostNum, "报损数量", 2}, {SlotField::LostAmount, "报损金额", 2},
    {SlotField::MoveOutNum, "同价调拨数量", 2}, {SlotField::MoveOutAmount, "同价调拨金额", 2},
    {SlotField::MovePricOutNum, "变价调拨数量", 2}, {SlotField::MovePriceOutAmount, "变价调拨金额", 2},
    {SlotField::PresentNum, "赠送数量", 2}, {SlotField::PresentAmount, "赠送金额", 2},
    {SlotField::AdjustOutNum, "调价数量", 2}, {SlotField::AdjustOutAmount, "调价金额", 2},
    {SlotField::CommWNum, "委托数量", 2}, {SlotField::CommWAmount, "委托金额", 2},
    {SlotField::CommSRNum, "受托退货数量", 2}, {SlotField::CommSRAmount, "受托退货金额", 2},
    {SlotField::OutNum, "出库合计数量", 2}, {SlotField::OutAmount, "出库合计金额", 2},
    {SlotField::Num, "期末数量", 3}, {SlotField::Amount, "期末金额", 3},
};

// Tells quantities from amounts by the last three letters, case included. The length test comes
// first because size() - 3 would wrap round on a shorter name and make compare throw.
bool isNumColumn(const char* name)
{
    const std::string n = name;
    return n.size() >= 3 && n.compare(n.size() - 3, 3, "Num") == 0;
}

} // namespace

TfrmStockChange::TfrmStockChange(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmMDIParent(AOwner, AKind, AList)
{
    Name = "frmStockChange";
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtList = ToolButton(this, "tbtList", "列表", 0, TBtnType::tbtList);
    tbtDetail = ToolButton(this, "tbtDetail", "明细账", 0);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtList->OnClick = [this](TObject*) { ListClick(); };
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    cbUnchanged = new TCheckBox(this);
    cbUnchanged->Name = "cbUnchanged";
    cbUnchanged->Parent = PanleTop;
    cbUnchanged->Caption = "包含没变化的商品";
    // Set before OnClick is attached, so this cannot reach UnchangedClick while the grid and the
    // table do not exist yet.
    cbUnchanged->Checked = true;
    cbUnchanged->SetBounds(520, 57, 140, 18);
    cbUnchanged->OnClick = [this](TObject*) { UnchangedClick(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    GridData = std::make_shared<TStockChangeTable>();

    DeclareColumns();
    // A list window gets its conditions through AList and its rows from OpenStockChangeList, so it
    // leaves before the condition dialog.
    if (Kind == 'L') {
        SetTitle("全能进销存变动表列表");
        return;
    }
    SetTitle("全能进销存变动表");
    AddParamTerms({TermStock, TermDateBegin, TermDateEnd});
    ShowConditionDialog();
}

void TfrmStockChange::FormShow(TObject* Sender)
{
    TfrmMDIParent::FormShow(Sender);
    // Cleared after the inherited call, so that a button set there does not stay.
    ReturnButton = nullptr;
}

void TfrmStockChange::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    GrdMain->CostColumns.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Unit1", "单位", colkind::Text, 0, 0, true);
    for (const auto& col : ChangeColumns) {
        const char* name = SlotFieldName(col.field);
        const bool num = isNumColumn(name);
        c.AddColumn(name, col.caption, num ? colkind::Qty : colkind::Amount, 0, 0, true);
        c.SetGroup(name, col.group);
        c.SetSum(name, true);
        // Amounts are entered in CostColumns as well; the Clear above keeps a repeated call from
        // entering them twice.
        if (!num)
            GrdMain->CostColumns.Add(name);
    }
    // Hidden but needed: the click handlers read ID and SONNUM of the current row from these
    // cells.
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    TStringList head;
    head.Add("上期存");
    head.Add("本期入");
    head.Add("本期出");
    head.Add("本期存");
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->ApplyColumns();
}

void TfrmStockChange::RunQuery()
{
    // A new query starts at the root again, since the class shown before may have no rows under
    // the new conditions.
    ParentId = "00000";
    CalcMovements();
    ShowRows(ParentId, false);
}

void TfrmStockChange::CalcMovements()
{
    TStockChangeTable& t = *GridData;
    t.QtyDigits = QtyDecimals;
    // A bill type the table does not know is told once per type, not once
    // per line or tree level.
    auto told = std::make_shared<std::set<int>>();
    // The set is held by shared_ptr so that copies of the handler share one memory.
    // insert().second is true at the first sight of a type, so three lines of one unknown type
    // give one message.
    t.OnUnknownType = [told](int type) {
        if (told->insert(type).second)
            BookInfo("这种单据没有处理," + std::to_string(type) + "!");
    };
    CalcStockMovements(t, Params->GetParamValue(TermStock), Params->GetParamValue(TermDateBegin),
                       Params->GetParamValue(TermDateEnd));
    // Dropped after the run, so the copy made for a list window does not carry the handler along.
    t.OnUnknownType = nullptr;
}

void TfrmStockChange::ShowRows(const std::string& id, bool listMode)
{
    GrdMain->ClearRows();
    const auto rows = GridData->Rows(id, listMode, !IncludeUnchanged);
    // Two rows more than the data: row 0 is not written here, and one row stays free below. Three
    // goods give RowCount 5 with rows 1 to 3 filled; no goods give 2.
    GrdMain->RowCount = static_cast<int>(rows.size()) + 2;
    int n = 0;
    for (const TStockChangeRow* r : rows) {
        ++n;
        // A class with sons is marked by two dots: the third row reads "3.." for a class and "3"
        // for single goods.
        GrdMain->SetCellByName("FIX", n, std::to_string(n) + (r->SonNum > 0 ? ".." : ""));
        GrdMain->SetCellByName("PersonCode", n, r->PersonCode);
        GrdMain->SetCellByName("FullName", n, r->FullName);
        GrdMain->SetCellByName("Standard", n, r->Standard);
        GrdMain->SetCellByName("Type", n, r->Type);
        GrdMain->SetCellByName("Area", n, r->Area);
        GrdMain->SetCellByName("Unit1", n, r->Unit1);
        GrdMain->SetCellByName("ID", n, r->Id);
        GrdMain->SetCellByName("ParId", n, r->ParId);
        GrdMain->SetCellByName("SONNUM", n, std::to_string(r->SonNum));
        for (const auto& col : ChangeColumns) {
            std::string text;
            FloatToText(text, (*r)[col.field]);
            GrdMain->SetCellByName(SlotFieldName(col.field), n, text);
        }
    }
    GrdMain->CalcTotals();
    // There is a level to go back to only in tree mode below the root.
    btnReturn->Enabled = !listMode && id != "00000" && !id.empty();
}

void TfrmStockChange::QueryClick()
{
    // Cancelling the dialog leaves the rows and the tree level as they are.
    if (ShowConditionDialog())
        RunQuery();
}

void TfrmStockChange::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A row without sons opens its detail ledger instead of an empty level; a count that is not a
    // number falls back to 0 and goes the same way.
    if (StrToIntDef(RowCell(GrdMain, "SONNUM"), 0) < 1) {
        DetailClick();
        return;
    }
    ParentId = id;
    ShowRows(ParentId, false);
}

void TfrmStockChange::ReturnClick()
{
    if (ParentId == "00000" || ParentId.empty())
        return;
    ParentId = ParentOf(ParentId);
    ShowRows(ParentId, false);
}

void TfrmStockChange::UnchangedClick()
{
    // Should setting the box in OpenStockChangeList raise a click, going on would replace the list
    // by a tree level drawn at ParentId.
    if (Kind == 'L')
        return;
    IncludeUnchanged = cbUnchanged->Checked;
    ShowRows(ParentId, false);
}

void TfrmStockChange::ListClick()
{
    const ListScope scope = ChooseListScope("请选择列表方式", "部份列表", "全部列表");
    if (scope == ListScope::Cancelled)
        return;
    std::string id = "00000";
    if (scope == ListScope::Part) {
        // Empty means that no goods row is selected, "0" is what ShowRows writes for goods without
        // sons; neither has anything to list.
        const std::string sons = RowCell(GrdMain, "SONNUM");
        if (sons.empty() || sons == "0") {
            BookInfo(OnlyClassListMessage);
            return;
        }
        id = RowCell(GrdMain, "ID");
    }
    OpenStockChangeList(GridData, id, CanPrint, Params.get(), IncludeUnchanged);
}

void TfrmStockChange::DetailClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // The goods term is added to a separate list, so the conditions of this window stay as the
    // operator entered them.
    TParamsList list;
    if (Params)
        list.Assign(*Params);
    AddHiddenTerm(list, TermGoods, "商品全名", RowCell(GrdMain, "FullName"), id);
    list.SetParamVisible(TermStock, false);
    OpenDetailLedgerByCaption(&list);
}

TfrmStockChange* OpenStockChange()
{
    auto* f = new TfrmStockChange(Application);
    // The constructor has already shown the dialog, so a refusal is known here, before anything is
    // calculated or shown.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->IncludeUnchanged = true;
    f->RunQuery();
    f->Show();
    return f;
}

TfrmStockChange* OpenStockChangeList(std::shared_ptr<TStockChangeTable> table, const std::string& id, bool canPrint,
                                     const TParamsList* conditions, bool includeUnchanged)
{
    auto* f = new TfrmStockChange(Application, 'L', conditions);
    // The list keeps its own copy of the rows it was opened with.
    f->GridData = std::make_shared<TStockChangeTable>(*table);
    // ShowRows reads this member and not the check box, so it must be set before the rows are
    // drawn.
    f->IncludeUnchanged = includeUnchanged;
    f->ShowRows(id, true);
    f->btnReturn->Visible = false;
    f->tbtList->Visible = false;
    f->tbtQuery->Visible = false;
    f->cbUnchanged->Checked = includeUnchanged;
    f->cbUnchanged->Enabled = false;
    f->CanPrint = canPrint;
    f->Show();
    return f;
}
