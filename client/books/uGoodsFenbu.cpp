/*
 * Shows how the stock of goods is spread over warehouses, in a tree book with a pair of columns
 * per chosen warehouse and in a dialog for a single goods. The table d_stockfenbu drives the book:
 * the constructor counts its rows and fills it when empty, DeclareColumns turns them into columns
 * and calculated totals, and LoadData fetches one level of the tree under ParentId. Columns must
 * be declared before data is loaded, and again whenever the chosen warehouses change. The
 * selection dialog rewrites that table. The goods dialog stands apart from it and calls one
 * procedure twice, for stock and for sales.
 */
#include "uGoodsFenbu.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// One chosen warehouse. The sid becomes part of two column names, and the name is the heading
// above that pair.
struct FenbuStock {
    std::string sid, name;
};

// Reads the setting in whatever order the server returns it, as the query has no order by. The
// left join keeps a sid with no match in d_stock, which then has an empty name but still gets its
// columns. A query that doesn't open gives an empty vector.
std::vector<FenbuStock> chosenStocks()
{
    TSClientDataSet ds;
    DmOpenSQL("select T1.sid,T2.fullname from  d_stockfenbu T1 left join d_stock T2 on T1.sid = T2.id", &ds);
    std::vector<FenbuStock> out;
    if (!ds.Active())
        return out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back({Trim(ds.FieldByName("sid")->AsString()), ds.FieldByName("fullname")->AsString()});
    return out;
}

// Gives 0 both for an empty setting and for a query that did not open, so the result alone does
// not tell the two apart.
int countChosen()
{
    TSClientDataSet ds;
    DmOpenSQL("select count(*)  as number from d_stockfenbu", &ds);
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName("number")->AsInteger() : 0;
}

} // namespace

// ---- the book and the list --------------------------------------------------------------------

TfrmGoodsFenbu::TfrmGoodsFenbu(TComponent* AOwner, const std::string& listFlag)
    : TfrmMDIParent(listFlag == "T" ? "库存分布列表" : "库存分布表", AOwner), ListFlag(listFlag)
{
    Name = listFlag == "T" ? "frmGoodsFenbulie" : "frmGoodsFenbu";
    edtCondition->Visible = listFlag == "T";
    tbtDetail = ToolButton(this, "tbtDetail", "明细账", 0);
    // These three buttons exist only when the flag is not "T". Otherwise their pointers stay null,
    // which is why LoadData tests btnReturn before using it.
    if (listFlag != "T") {
        tbtSelect = ToolButton(this, "tbtSelect", "选择仓库", 0);
        tbtList = ToolButton(this, "tbtList", "列表", 0, TBtnType::tbtList);
        btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
        tbtSelect->OnClick = [this](TObject*) { SelectClick(); };
        tbtList->OnClick = [this](TObject*) { ListClick(); };
        btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    }
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // Runs in the constructor so that StockCount is known before an opener asks
    // WithinOpeningLimit.
    inidata();
}

void TfrmGoodsFenbu::inidata()
{
    // Without the "T" flag the window starts at the top of the tree. Any other starting class has
    // to be set after construction, or it is wiped here.
    if (ListFlag != "T")
        ParentId.clear();
    StockCount = countChosen();
    // The result of the insert is taken as the new count. A failed insert, or one that adds
    // nothing, leaves it below 1, and the openers then skip declaring and loading.
    if (StockCount == 0)
        StockCount = DmExecuteSQL("insert into d_stockfenbu (sid) select top 20 id from d_stock where sonnum = 0"
                                  " order by personcode");
}

// Builds the fixed goods columns, a quantity and amount pair per chosen warehouse, and the two
// totals. It can run repeatedly on the same grid, so it clears the columns, cost columns and
// expressions left by the last run.
void TfrmGoodsFenbu::DeclareColumns()
{
    GrdMain->ClearRows();
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    GrdMain->CostColumns.Clear();
    TStringList head;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Unit1", "单位", colkind::Text, 0, 0, true);
    const auto stocks = chosenStocks();
    std::string sumT = "SumT;", amountT = "AmountT;";
    int group = 0;
    // The loop grows the column pairs, their headings and both total expressions together. For
    // sids 00001 and 00002 it ends with "SumT;Num00001+Num00002" and
    // "AmountT;Amount00001+Amount00002"; the plus sign is left out for group 0. The result set
    // needs fields with these same names for the expressions to find their operands.
    for (const auto& s : stocks) {
        head.Add(s.name);
        const std::string num = "Num" + s.sid, amount = "Amount" + s.sid;
        c.AddColumn(num, "数量", colkind::Qty, 0, 0, true);
        c.AddColumn(amount, "金额", colkind::Amount, 0, 0, true);
        c.SetGroup(num, group);
        c.SetGroup(amount, group);
        c.SetSum(num, true);
        c.SetSum(amount, true);
        // Amounts are registered as cost columns and quantities are not, so only the money is
        // subject to the cost right.
        GrdMain->CostColumns.Add(amount);
        sumT += (group ? "+" : "") + num;
        amountT += (group ? "+" : "") + amount;
        ++group;
    }
    // Added after the loop so that its position in the heading list equals the final value of
    // group. With three warehouses the headings 0 to 2 are theirs and the totals use 3.
    head.Add("合计");
    const bool list = ListFlag == "T";
    c.AddColumn("SumT", "总数量", list ? colkind::Text : colkind::Qty, 0, 0, true);
    c.AddColumn("AmountT", "总金额", list ? colkind::Text : colkind::Amount, 0, 0, true);
    c.SetGroup("SumT", group);
    c.SetGroup("AmountT", group);
    if (!list) {
        c.SetSum("SumT", true);
        c.SetSum("AmountT", true);
    }
    GrdMain->CostColumns.Add("AmountT");
    // These three columns are hidden but needed: the click handlers read ID and SONNUM from the
    // current row through RowCell.
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, 0, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    cdsGetRecordSet->CalcExprList.Clear();
    // With no warehouse the expressions would be just "SumT;" and "AmountT;" with nothing to add
    // up, so they are left out.
    if (!stocks.empty()) {
        cdsGetRecordSet->CalcExprList.Add(amountT);
        cdsGetRecordSet->CalcExprList.Add(sumT);
    }
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->ApplyColumns();
}

// Loads the rows under ParentId. The grid is cleared first, so a failed call (negative result)
// leaves it empty and not showing the previous level. The return button is updated in either case.
void TfrmGoodsFenbu::LoadData()
{
    GrdMain->ClearRows();
    const int rc = DmOpenProc("D_GoodsFenbu ;1", {"@szParID", "@szIsLiebiao"}, {Variant(ParentId), Variant(ListFlag)},
                              cdsGetRecordSet);
    if (rc >= 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
    if (btnReturn)
        btnReturn->Enabled = CanGoUp(ParentId);
}

void TfrmGoodsFenbu::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    // A row without children opens the detail ledger. An empty or non-numeric SONNUM counts as 0
    // and so is treated as having no children.
    if (StrToIntDef(RowCell(GrdMain, "SONNUM"), 0) < 1) {
        DetailClick();
        return;
    }
    // Under the "T" flag a class row does nothing, as going down a level belongs to the tree.
    if (ListFlag == "T")
        return;
    ParentId = id;
    LoadData();
}

void TfrmGoodsFenbu::ReturnClick()
{
    // Repeats the test behind the button's enabled state, so a call made at the top level changes
    // nothing.
    if (!CanGoUp(ParentId))
        return;
    ParentId = ParentOf(ParentId);
    LoadData();
}

// A row covers several warehouses while the ledger terms take just one, so the user picks it
// first. Cancelling the picker, or having no current row, ends the action.
void TfrmGoodsFenbu::DetailClick()
{
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(5, "", "", stAll, TBaseSelectOptions{}, chosen) || chosen.empty())
        return;
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return;
    auto list = GoodsStockTerms(RowCell(GrdMain, "FullName"), id, Trim(chosen.front().FullName),
                                Trim(chosen.front().ID));
    OpenDetailLedgerByCaption(list.get());
}

// The new choice changes the set of columns, so they are rebuilt before loading. ParentId is left
// alone, so the book stays on the level it was showing.
void TfrmGoodsFenbu::SelectClick()
{
    OpenGoodsFenbuSelect();
    StockCount = countChosen();
    DeclareColumns();
    LoadData();
}

void TfrmGoodsFenbu::ListClick()
{
    const std::string sons = RowCell(GrdMain, "SONNUM");
    const ListScope scope =
        ChooseListScope("请选择列表方式", "部份列表[" + RowCell(GrdMain, "FullName") + "]", "全部列表");
    // An empty SONNUM means there is no current row, and then even the full list is not opened.
    if (scope == ListScope::Cancelled || sons.empty())
        return;
    // A partial list needs a class, so a goods without children is refused with a message. The
    // full list is still allowed from such a row.
    if (sons == "0" && scope == ListScope::Part) {
        BookInfo(OnlyClassListMessage);
        return;
    }
    // The full list passes an empty class id, which starts it at the top of the tree.
    OpenGoodsFenbuList(scope == ListScope::Part ? RowCell(GrdMain, "ID") : std::string(), CanPrint);
}

TfrmGoodsFenbu* OpenGoodsFenbu()
{
    auto* f = new TfrmGoodsFenbu(Application, "F");
    // Outside 1 to 20 warehouses the window still opens, but without columns or rows.
    if (f->WithinOpeningLimit()) {
        f->DeclareColumns();
        f->LoadData();
    }
    f->Show();
    return f;
}

TfrmGoodsFenbulie* OpenGoodsFenbuList(const std::string& classId, bool canPrint)
{
    auto* f = new TfrmGoodsFenbulie(Application);
    // Must follow construction, because the constructor runs inidata, which may clear ParentId,
    // and must precede LoadData, which reads it.
    f->ParentId = classId;
    if (f->WithinOpeningLimit()) {
        f->DeclareColumns();
        f->LoadData();
    }
    f->CanPrint = canPrint;
    f->Show();
    return f;
}

// ---- 选择仓库 ------------------------------------------------------------------------------------

TfrmuGoodsFenbSelect::TfrmuGoodsFenbSelect(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmuGoodsFenbSelect";
    SetDialogTitle("选择仓库");
    lstStock = new TSCheckListBox(this);
    lstStock->Name = "lstStock";
    lstStock->Parent = MainPanle;
    lstStock->Align = alClient;
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(120, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(210, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) {
        Save();
        ModalResult = mrOk;
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    TSClientDataSet ds;
    // Offers only warehouses without children and marks those already in the setting with 1. A
    // chosen sid that is not in this result cannot be ticked, so the next Save drops it.
    DmOpenSQL("select T1.[id] as sid ,T1.fullname, case when exists (select sid from d_stockfenbu where sid=T1.id ) then 1 "
              " else 0 end  as selected  from d_stock T1  where T1.sonnum=0",
              &ds);
    lstStock->LoadFromDataSet(&ds, "fullname", "sid", "selected");
}

// Builds a delete followed by one insert per ticked warehouse; two ticks give three statements.
// With nothing ticked only the delete runs, and the emptied setting is filled with the default
// warehouses when a book is next constructed. Returns false when the execution result is negative.
bool TfrmuGoodsFenbSelect::Save()
{
    // One batch, so the shared setting is replaced as a whole or not at all.
    std::string sql = "delete from d_stockfenbu";
    for (int i = 0; i < lstStock->Items->Count(); ++i) {
        if (!lstStock->Checked(i))
            continue;
        // The id goes through QuotedSQL because it is pasted into the statement as a literal and
        // not passed as a parameter.
        std::string quoted;
        QuotedSQL(lstStock->GetValue(i), quoted);
        sql += "; insert into d_stockfenbu (sid)  values ( " + quoted + ")";
    }
    return DmExecuteSQL(sql) >= 0;
}

bool OpenGoodsFenbuSelect()
{
    TfrmuGoodsFenbSelect f(Application);
    return f.ShowModal() == mrOk;
}

// ---- the goods distribution dialog ------------------------------------------------------------

TfrmGoodSDistributing::TfrmGoodSDistributing(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmGoodSDistributing";
    ShowSubToolBar = true;
    SetDialogTitle("商品分布表");
    AddToolButton(this, SubToolBar, "btnHelp", "帮助", TBtnType::tbtHelp);
    AddToolButton(this, SubToolBar, "btnPrint", "打印", TBtnType::tbtPrint);
    AddToolButton(this, SubToolBar, "tbtClose", "关闭", TBtnType::tbtClose)->OnClick = [this](TObject*) {
        ModalResult = mrCancel;
    };
    // The goods box on its own strip above the warehouses and the sales.
    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlGoods";
    strip->Parent = MainPanle;
    strip->Align = alTop;
    strip->Height = 30;
    strip->Caption = "";
    edtGoods = new TSLabelBtnEdit(this);
    edtGoods->Name = "edtGoods";
    edtGoods->Parent = strip;
    edtGoods->Caption = "商品全名";
    edtGoods->ParaType = TPararType(TermGoods);
    edtGoods->SetBounds(70, 4, 300, 21);
    // Reloads for the goods now in the box. Without an id there is nothing to ask for, so the
    // previous figures stay on screen.
    edtGoods->OnChange = [this](TObject*) {
        const std::string id = Trim(std::string(edtGoods->Typeid));
        if (!id.empty())
            LoadData(id);
    };
    lstSale = new TListBox(this);
    lstSale->Name = "lstSale";
    lstSale->Parent = MainPanle;
    lstSale->Align = alRight;
    lstSale->Width = 200;
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    // Unlike the controls, the two datasets are created without an owner, so the destructor has to
    // delete them.
    cdsStock = new TSClientDataSet();
    cdsSale = new TSClientDataSet();
}

TfrmGoodSDistributing::~TfrmGoodSDistributing()
{
    delete cdsStock;
    delete cdsSale;
}

void TfrmGoodSDistributing::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "仓库编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "仓库全名", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, true);
    c.SetSum("Num", true);
    c.SetSum("Amount", true);
    c.SetFixed("FIX", true);
    GrdMain->CostColumns.Clear();
    GrdMain->CostColumns.Add("Amount");
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

// Calls the same procedure twice: kind "G" fills the warehouse grid and needs no dates, kind "W"
// returns the sales rows with a week range. The sales list is then rebuilt from scratch.
void TfrmGoodSDistributing::LoadData(const std::string& goodsId)
{
    DmOpenProc("d_Jxc_GoodsFB;1", {"@cKind", "@szGid", "@period", "@StartDate", "@EndDate"},
               {Variant("G"), Variant(goodsId), Variant(CurrentPeriod), Variant(""), Variant("")}, cdsStock);
    GrdMain->LoadFromDataSet(cdsStock);
    // The week around the login date: the Saturday before it and the
    // Saturday that ends it (the week runs from the Sunday after the first).
    const int dow = DayOfWeek(LoginDate);
    std::string start, end;
    // Sunday counts as 1. A Wednesday login has dow 4, so the start lies 4 days back and the end 3
    // days ahead. A Saturday login has dow 7, so the start is a week back and the end is the login
    // date itself.
    DateToText(start, LoginDate - dow);
    DateToText(end, LoginDate + 7 - dow);
    DmOpenProc("d_Jxc_GoodsFB;1", {"@cKind", "@szGid", "@period", "@StartDate", "@EndDate"},
               {Variant("W"), Variant(goodsId), Variant(CurrentPeriod), Variant(start), Variant(end)}, cdsSale);
    lstSale->Items->Clear();
    struct Kind {
        const char* kind;
        const char* first;
        const char* second;
    };
    // Fixes the order and labels of the list, two lines per kind. In the "P" row the Num and
    // Amount fields carry a purchase price and a sale price, not a quantity and an amount.
    const Kind kinds[] = {{"W", "本周销售数量：", "本周销售金额："},
                          {"M", "本月销售数量：", "本月销售金额："},
                          {"Y", "本年销售数量：", "本年销售金额："},
                          {"P", "最近折后进价：", "最近折后售价："}};
    for (const Kind& k : kinds) {
        // Every kind gets its two lines even when the procedure returns no row for it; they then
        // show "0". The first matching row wins.
        std::string num = "0", amount = "0";
        bool found = false;
        if (cdsSale->Active())
            for (cdsSale->First(); !cdsSale->Eof(); cdsSale->Next())
                if (Trim(cdsSale->FieldByName("Kind")->AsString()) == k.kind) {
                    num = cdsSale->FieldByName("Num")->AsString();
                    amount = cdsSale->FieldByName("Amount")->AsString();
                    found = true;
                    break;
                }
        // Only Num is masked, since in this row it is the purchase price; the sale price stays
        // visible. A missing row keeps its "0", as there is no cost to hide.
        if (std::string(k.kind) == "P" && found && !CanViewCost)
            num = "***";
        lstSale->Items->Add(k.first + num);
        lstSale->Items->Add(k.second + amount);
    }
}

TfrmGoodSDistributing* MakeGoodsDistributing(const std::string& goodsId, const std::string& goodsName)
{
    auto* f = new TfrmGoodSDistributing(Application);
    f->DeclareColumns();
    // The id is set before the text so that a change event raised by the text would already find
    // the new goods.
    f->edtGoods->Typeid = goodsId;
    f->edtGoods->Text = goodsName;
    f->LoadData(goodsId);
    return f;
}

void OpenGoodsDistributing(const std::string& goodsId, const std::string& goodsName)
{
    // The pointer owns the dialog, so it is destroyed once the modal loop ends.
    std::unique_ptr<TfrmGoodSDistributing> f(MakeGoodsDistributing(goodsId, goodsName));
    f->ShowModal();
}
