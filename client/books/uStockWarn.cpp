/*
 * Lets the operator keep upper and lower stock limits per goods and warehouse, lists the goods
 * that break them, and turns the adjustment quantities into a draft bill. The settings dialog
 * walks the goods tree, takes a pair of limits from EditGoodsWarn and saves it at once by stored
 * procedure. The alarm window loads one kind of alarm, 'U' or 'D', and has the difference to the
 * limit calculated in ANum, which the operator may overwrite before DraftClick reads it from the
 * grid. Both windows reload when another warehouse is picked, and SetClick passes the warehouse to
 * the settings dialog and takes back the one chosen there.
 */
#include "uStockWarn.h"

#include "BookDrafts.h"
#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// Used by both windows, so that they offer the same choice: a single warehouse, a class of them or
// all. The owner frees the box, while the parent is the strip it is shown on.
TSLabelBtnEdit* warnStockEdit(TForm* owner, TControl* parent)
{
    auto* e = new TSLabelBtnEdit(owner);
    e->Name = "edtStock";
    e->Parent = parent;
    e->Caption = "仓库";
    e->ParaType = TPararType(TermStock);
    e->SelectOptions = TBaseSelectOptions{pSelectClass, pAllSelect};
    e->SetBounds(70, 4, 260, 21);
    return e;
}

void declareGoodsColumns(TColumns& c)
{
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
}

// Call it after declareGoodsColumns, which adds the FIX column that is fixed here. The hidden ID
// and SONNUM cells are what the click handlers read back.
void hideTreeColumns(TColumns& c)
{
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
}

std::string qtyText(double x)
{
    std::string s;
    QtyToStr(s, x);
    return s;
}

} // namespace

// ---- limit settings ----------------------------------------------------------------------------

TfrmStockWarnSet::TfrmStockWarnSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmStockWarnSet";
    ShowSubToolBar = true;
    SetDialogTitle("库存报警设置");
    tbtModify = AddToolButton(this, SubToolBar, "tbtModify", "修改", TBtnType::tbtEdit);
    btnHelp = AddToolButton(this, SubToolBar, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnPrint = AddToolButton(this, SubToolBar, "btnPrint", "打印", TBtnType::tbtPrint);
    tbtClose = AddToolButton(this, SubToolBar, "tbtClose", "退出", TBtnType::tbtClose);
    btnReturn = AddToolButton(this, SubToolBar, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbtModify->OnClick = [this](TObject*) { ModifyClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    // Closing counts as mrOk, which makes OpenStockWarnSet hand the chosen warehouse back to its
    // caller.
    tbtClose->OnClick = [this](TObject*) { ModalResult = mrOk; };
    // Wide enough to show both limits beside the goods' names; the
    // warehouse box stands on its own strip below the dialog's title.
    SetClientSize(640, 420);
    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlStock";
    strip->Parent = MainPanle;
    strip->Align = alTop;
    strip->Height = 30;
    strip->Caption = "";
    edtStock = warnStockEdit(this, strip);
    // The box reloads the list as it changes, as the list always did.
    StockName = FollowPickedRecord(edtStock, [this](const std::string&) { LoadData(); });
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // Created without an owner, so the destructor has to delete it.
    cdsWarn = new TSClientDataSet();
}

TfrmStockWarnSet::~TfrmStockWarnSet() { delete cdsWarn; }

std::string TfrmStockWarnSet::StockId() const { return Trim(std::string(edtStock->Typeid)); }

void TfrmStockWarnSet::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    declareGoodsColumns(c);
    // ModifyClick reads the current limits from the grid by the names up and down.
    c.AddColumn("up", "库存上限", colkind::Qty, 0, 0, true);
    c.AddColumn("down", "库存下限", colkind::Qty, 0, 0, true);
    hideTreeColumns(c);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmStockWarnSet::LoadData()
{
    // Fetches one tree level for one warehouse. ParentId is still empty on the first load, and the
    // handlers treat empty and "00000" alike as the top.
    DmOpenProc("d_jxc_StockWarnSet;1", {"@szParID", "@szSid"}, {Variant(ParentId), Variant(StockId())}, cdsWarn);
    GrdMain->LoadFromDataSet(cdsWarn);
    btnReturn->Enabled = !ParentId.empty() && ParentId != "00000";
}

void TfrmStockWarnSet::SetStock(const std::string& id, const std::string& name)
{
    // The id goes in before LoadData, which reads it back through StockId.
    edtStock->Typeid = id;
    edtStock->Text = name;
    LoadData();
}

void TfrmStockWarnSet::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // Goods without sons go straight to limit entry; a class opens its next level.
    if (StrToIntDef(RowCell(GrdMain, "SONNUM"), 0) < 1) {
        ModifyClick();
        return;
    }
    ParentId = id;
    LoadData();
}

void TfrmStockWarnSet::ReturnClick()
{
    if (ParentId.empty() || ParentId == "00000")
        return;
    ParentId = ParentOf(ParentId);
    LoadData();
}

void TfrmStockWarnSet::ModifyClick()
{
    const std::string sid = StockId();
    // Limits are saved under a goods id and a warehouse id, so a single warehouse must be chosen;
    // an empty id counts as all, like "00000".
    if (sid.empty() || sid == "00000") {
        BookInfo("不能对全部仓库设置上、下限！");
        return;
    }
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // Both values go in as the text first shown and come back changed only if the entry was
    // confirmed.
    double up = StrToQty(RowCell(GrdMain, "up")), down = StrToQty(RowCell(GrdMain, "down"));
    if (!EditGoodsWarn(up, down))
        return;
    DmExecuteProc("d_jxc_StockWarnSetAdd;1", {"@szGID", "@szSid", "@dup", "@dDown"},
                  {Variant(id), Variant(sid), Variant(up), Variant(down)});
    // Reads the level again so that the grid shows what is now stored; ParentId is unchanged and
    // the operator stays in the same class.
    LoadData();
}

// Both arguments go in as the warehouse to show and come back as the one last picked. They stay
// untouched on a false result, but limits saved meanwhile remain, because ModifyClick stores them
// at once.
bool OpenStockWarnSet(std::string& stockId, std::string& stockName)
{
    TfrmStockWarnSet f(Application);
    // The constructor declares no columns, so this must come before LoadData.
    f.DeclareColumns();
    f.edtStock->Typeid = stockId;
    f.edtStock->Text = stockName;
    f.LoadData();
    if (f.ShowModal() != mrOk)
        return false;
    stockId = f.StockId();
    stockName = f.StockName();
    return true;
}

// ---- limit entry -------------------------------------------------------------------------------

TfrmModifyGoodsWarn::TfrmModifyGoodsWarn(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmModifyGoodsWarn";
    SetDialogTitle("报警限量设置");
    auto label = [this](const char* caption, int top) {
        auto* l = new TLabel(this);
        l->Parent = MainPanle;
        l->Caption = caption;
        l->SetBounds(10, top + 3, 65, 15);
    };
    label("上限报警", 10);
    label("下限报警", 40);
    edtUp = new TSEdit(this);
    edtUp->Name = "edtUp";
    edtUp->Parent = MainPanle;
    edtUp->DataType = dtNum;
    edtUp->SetBounds(80, 10, 120, 21);
    edtDown = new TSEdit(this);
    edtDown->Name = "edtDown";
    edtDown->Parent = MainPanle;
    edtDown->DataType = dtNum;
    edtDown->SetBounds(80, 40, 120, 21);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(60, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    // Esc works like this button, and EditGoodsWarn then leaves its arguments alone.
    btnCancel->Cancel = true;
    btnCancel->SetBounds(150, 8, 75, 25);
    // The dialog stays open when the check fails, so EditGoodsWarn gets mrOk only for limits in
    // the right order.
    btnOk->OnClick = [this](TObject*) {
        if (CheckLimits())
            ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

bool TfrmModifyGoodsWarn::CheckLimits()
{
    // Equal limits pass. An upper limit of 5 with a lower limit of 8 is refused, as 8 > 5.
    if (StrToQty(std::string(edtDown->Text)) > StrToQty(std::string(edtUp->Text))) {
        BookInfo("库存上限不能低于库存下限!");
        return false;
    }
    return true;
}

// Shows the two limits as text and reads them back on 确定. On a cancel it returns false before
// either argument is written, so the caller's values hold.
bool EditGoodsWarn(double& upper, double& lower)
{
    TfrmModifyGoodsWarn f(Application);
    f.edtUp->Text = qtyText(upper);
    f.edtDown->Text = qtyText(lower);
    // A limit typed over the one shown replaces it.
    SelectTextOnEntry(f.edtUp);
    SelectTextOnEntry(f.edtDown);
    if (f.ShowModal() != mrOk)
        return false;
    upper = StrToQty(std::string(f.edtUp->Text));
    lower = StrToQty(std::string(f.edtDown->Text));
    return true;
}

// ---- alarms ------------------------------------------------------------------------------------

TfrmStockWarn::TfrmStockWarn(TComponent* AOwner, char AKind)
    : TfrmMDIParent(AKind == 'U' ? "库存上限报警" : "库存下限报警", AOwner, AKind, nullptr)
{
    Name = "frmStockWarn";
    edtCondition->Visible = false;
    tbtSet = ToolButton(this, "tbtSet", "报警设置", 0);
    tbtModify = ToolButton(this, "tbtModify", "修改", 0, TBtnType::tbtEdit);
    tbtDraft = ToolButton(this, "tbtDraft", "生成草稿", 0);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    tbtSet->OnClick = [this](TObject*) { SetClick(); };
    tbtModify->OnClick = [this](TObject*) { ModifyClick(); };
    tbtDraft->OnClick = [this](TObject*) { DraftClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlStock";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 28;
    strip->Caption = "";
    edtStock = warnStockEdit(this, strip);
    // The box reloads the list as it changes, as the list always did.
    StockName = FollowPickedRecord(edtStock, [this](const std::string&) { LoadData(); });
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    // A double-click here changes the adjustment quantity, not the limit; limits are reached
    // through 报警设置.
    GrdMain->OnDblClick = [this](TObject*) { ModifyClick(); };
}

std::string TfrmStockWarn::StockId() const { return Trim(std::string(edtStock->Typeid)); }

void TfrmStockWarn::SetStock(const std::string& id, const std::string& name)
{
    edtStock->Typeid = id;
    edtStock->Text = name;
    LoadData();
}

void TfrmStockWarn::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    declareGoodsColumns(c);
    c.AddColumn("Num", "库存数量", colkind::Qty, 0, 0, true);
    if (Kind == 'U')
        c.AddColumn("up", "库存上限", colkind::Qty, 0, 0, true);
    else
        c.AddColumn("down", "库存下限", colkind::Qty, 0, 0, true);
    c.AddColumn("ANum", "调整数量", colkind::Qty, 0, 0, true);
    hideTreeColumns(c);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    cdsGetRecordSet->CalcExprList.Clear();
    // ANum is the distance back to the limit. For 'U', a stock of 120 with an upper limit of 100
    // gives 20 to move out; for 'D', a stock of 5 with a lower limit of 30 gives 25 to bring in.
    cdsGetRecordSet->CalcExprList.Add(Kind == 'U' ? "ANum;Num-up" : "ANum;down-Num");
}

void TfrmStockWarn::LoadData()
{
    // Declared on each load and before the data set is opened, because this also sets the
    // expression for ANum. Callers need not declare the columns themselves.
    DeclareColumns();
    DmOpenProc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(StockId()), Variant(std::string(1, Kind))},
               cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmStockWarn::ModifyClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || RowCell(GrdMain, "ID").empty())
        return;
    std::string value = RowCell(GrdMain, "ANum");
    // The new quantity is kept in the grid cell alone: DraftClick picks it up there, and the next
    // LoadData replaces it.
    if (InputOneValue("请输入调整数量", "调整数量", value, dtNum))
        GrdMain->SetCellByName("ANum", row, value);
}

void TfrmStockWarn::SetClick()
{
    // Changing limits needs the right for the limit settings, whichever
    // window the dialog is opened from.
    if (!CheckRight(StockWarnSetRight)) {
        BookInfo("你没有" + std::string(StockWarnSetRight) + "这个功能的权限,不能打开！");
        return;
    }
    std::string id = StockId(), name = StockName();
    if (!OpenStockWarnSet(id, name))
        return;
    // Compared before the box takes the new id; afterwards StockId would return that id and the
    // two would be equal.
    const bool changed = id != StockId();
    edtStock->Typeid = id;
    edtStock->Text = name;
    if (changed)
        LoadData();
}

bool TfrmStockWarn::HasRows() const
{
    // RowCount alone does not prove that there are goods, since the first row may be blank, so its
    // ID is looked at too.
    return GrdMain->RowCount > 1 && !Trim(GrdMain->GetCellByName("ID", 1)).empty();
}

void TfrmStockWarn::DraftClick()
{
    if (!HasRows())
        return;
    std::vector<std::string> options = {"同价调拨", "变价调拨"};
    // A purchase can fill a shortage but not reduce an excess, so it is offered for the lower
    // limit alone.
    if (Kind == 'D')
        options.emplace_back("进货单");
    const int choice = ChooseOneOf("请选择生成草稿方式", options, 1);
    if (choice < 1)
        return;
    // The choice counts from 1 in the order of options: 1 gives type 21, 2 gives 22 and 3 gives 2.
    // The third can come up only for kind 'D'.
    const int type = choice == 1 ? 21 : choice == 2 ? 22 : 2;
    const std::string sid = StockId();
    // A transfer draft needs one definite warehouse, while a purchase draft goes on even with all
    // warehouses selected.
    if ((sid.empty() || sid == "00000") && type != 2) {
        BookInfo(type == 21 ? "选择全部仓库，不能生成”同价调拨单”!" : "选择全部仓库，不能生成”变价调拨单”!");
        return;
    }
    TBookTitle title;
    title.BilType = type;
    DateToText(title.Date, Now());
    title.Period = CurrentPeriod;
    title.Sid = sid;
    title.InputId = OperatorID;
    TBookLines lines;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string gid = Trim(GrdMain->GetCellByName("ID", r));
        // Blank rows give no line. HasRows has found an ID in row 1, so the draft has at least one
        // line.
        if (gid.empty())
            continue;
        TBookLine& l = lines.AddRow();
        l.BilType = type;
        // Date and period are taken from the title, so the lines agree with it even if midnight
        // passes during the loop.
        l.Date = title.Date;
        l.Period = title.Period;
        l.Bid = "00001000001";
        l.Gid = gid;
        l.Sid = sid;
        // Read from the grid and not from the data set, so that quantities typed in ModifyClick
        // count.
        l.Num = StrToQty(Trim(GrdMain->GetCellByName("ANum", r)));
    }
    const int rc = DmSaveBilSimple(title, lines, 'D');
    // A refused draft says why instead of saying nothing.
    BookInfo(DraftResultText(rc));
}

// Asks for the warehouse before a window is made, so a cancelled or empty choice returns nullptr
// with nothing to free. A kind other than 'D' opens the upper limit alarm.
TfrmStockWarn* OpenStockWarn(char kind)
{
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(5, "", "", stAll, TBaseSelectOptions{pSelectClass, pAllSelect}, chosen) ||
        chosen.empty())
        return nullptr;
    auto* f = new TfrmStockWarn(Application, kind == 'D' ? 'D' : 'U');
    f->edtStock->Typeid = Trim(chosen.front().ID);
    // SetStock also loads the list, so the window has its rows before it is shown.
    f->SetStock(Trim(chosen.front().ID), Trim(chosen.front().FullName));
    f->Show();
    return f;
}
