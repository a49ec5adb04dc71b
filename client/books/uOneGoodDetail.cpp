/*
 * Shows the movements of one goods item as a ledger with receipts, issues and balance side by
 * side. The constructor asks for the conditions, and the openers load the window only if they were
 * accepted. LoadData declares the columns, fetches the movements into records_, lets FillRows turn
 * them into rows_ together with the opening figures, lets FillBalances complete those rows, and
 * finally writes them to the grid. This order is required, since each step works on what the one
 * before left in records_ or rows_.
 */
#include "uOneGoodDetail.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// Each name serves twice, as the grid column to write and as the key for the row's Cell, so the
// list has to match the columns added in DeclareColumns. A column missing here would stay empty.
const char* const DetailFields[] = {"FIX", "Date", "NUMBER", "summary", "BfullName", "aNum", "aPrice",
                                    "aAmount", "dNum", "dPrice", "dAmount", "JNum", "JPrice", "JAmount",
                                    "Num", "Amount", "BilID", "Red", "RedOld"};

} // namespace

// Builds the window and shows the condition dialog before returning. It loads no data itself: the
// caller has to test ConditionAccepted first, and may still set CanPrint before the first load.
TfrmOneGoodDetail::TfrmOneGoodDetail(TComponent* AOwner, const TParamsList* AList)
    : TfrmMDIParent(AOwner, ' ', AList)
{
    Name = "frmOneGoodDetail";
    SetTitle(AList ? "商品明细账" : "库存明细表");
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { BillClick(); };

    AddParamTerms({TermGoods, TermStock, TermDateBegin, TermDateEnd});
    // A single goods: no class, no "all"; it must be given.
    Params->SetSelectOptions(TermGoods, TBaseSelectOptions{});
    Params->SetCheckSpace(TermGoods, true);
    // The result is not needed here, as the openers look at ConditionAccepted instead.
    ShowConditionDialog();
}

// Runs at the start of each load, so it clears the columns and the cost list first; otherwise the
// names would be added again with every query.
void TfrmOneGoodDetail::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    GrdMain->CostColumns.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("NUMBER", "单据编号", colkind::Text, 0, 0, true);
    c.AddColumn("summary", "摘要", colkind::Text, 0, 0, true);
    c.AddColumn("BfullName", "单据名称", colkind::Text, 0, 0, true);
    c.AddColumn("aNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("aPrice", "单价", colkind::Price, 0, 0, true);
    c.AddColumn("aAmount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("dNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("dPrice", "单价", colkind::Price, 0, 0, true);
    c.AddColumn("dAmount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("JNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("JPrice", "单价", colkind::Price, 0, 0, true);
    c.AddColumn("JAmount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, 0, 0, false);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, false);
    c.AddColumn("BilID", "BilId", colkind::Text, 0, 0, false);
    c.AddColumn("Red", "Red", colkind::Text, 0, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, 0, 0, false);
    // The group numbers are positions in the top heading set below: 0 is 收入, 1 is 发出 and 2 is 结存.
    // The captions 数量, 单价 and 金额 repeat in all three groups, so only the group tells them apart.
    for (const char* f : {"aNum", "aPrice", "aAmount"})
        c.SetGroup(f, 0);
    for (const char* f : {"dNum", "dPrice", "dAmount"})
        c.SetGroup(f, 1);
    for (const char* f : {"JNum", "JPrice", "JAmount"})
        c.SetGroup(f, 2);
    for (const char* f : {"aNum", "aAmount", "dNum", "dAmount"}) {
        c.SetRedColumn(f, true);
        c.SetSum(f, true);
    }
    c.SetFixed("FIX", true);
    // Prices and amounts of all three groups are listed as cost figures, while the quantities are
    // not.
    for (const char* f : {"dPrice", "aPrice", "aAmount", "dAmount", "JPrice", "JAmount"})
        GrdMain->CostColumns.Add(f);
    TStringList head;
    head.Add("收入");
    head.Add("发出");
    head.Add("结存");
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->RedDisplay = true;
    GrdMain->RedOnReversal = true;
    // The rows from FillDetailRows already include period and year totals, so a grid total over
    // them would count the same movements more than once.
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    // CanPrint is read here, during the load, so it has to be set before LoadData is called.
    btnPrint->Visible = CanPrint;
}

void TfrmOneGoodDetail::LoadData()
{
    DeclareColumns();
    const int rc = DmOpenProc("d_getOneGoodDetal;1", {"@szGId", "@szSId", "@szbeginDate", "@szendDate"},
                              {Variant(Params->GetParamValue(TermGoods)), Variant(Params->GetParamValue(TermStock)),
                               Variant(Params->GetParamValue(TermDateBegin)), Variant(Params->GetParamValue(TermDateEnd))},
                              cdsGetRecordSet);
    // On a negative answer records_ and rows_ keep the previous result and nothing is written to
    // the grid.
    if (rc < 0)
        return;
    records_ = ReadDetailRecords(cdsGetRecordSet);
    FillRows();
    FillBalances();
    writeRows();
    GrdMain->RefreshRedRows();
}

// Gets the quantities and amounts received and issued before the begin date and builds the rows
// from them and records_. The zeros passed for the last four parameters are only places for the
// procedure's output.
void TfrmOneGoodDetail::FillRows()
{
    TParams outs;
    DmExecuteProc("d_GetGoodBeginData;1",
                  {"@szGId", "@szSId", "@szbeginDate", "@inNum", "@inAmount", "@outNum", "@outAmount"},
                  {Variant(Params->GetParamValue(TermGoods)), Variant(Params->GetParamValue(TermStock)),
                   Variant(Params->GetParamValue(TermDateBegin)), Variant(0), Variant(0), Variant(0), Variant(0)},
                  &outs);
    // An output that is missing or null counts as 0.0, so a failed lookup by name and a true zero
    // look the same here.
    auto out = [&outs](const char* n) {
        const TParam* p = outs.FindParam(n);
        return p && !p->IsNull() ? p->AsFloat() : 0.0;
    };
    TBeginData b{out("@inNum"), out("@inAmount"), out("@outNum"), out("@outAmount")};
    rows_ = FillDetailRows(b, records_);
}

// Fetches the quantity and value for the end date and hands them to FillDetailBalances, which
// works on rows_ in place. It must therefore follow FillRows, which replaces rows_ as a whole.
void TfrmOneGoodDetail::FillBalances()
{
    TParams outs;
    DmExecuteProc("d_GetOneGoodCurrent;1", {"@szGId", "@szSId", "@szEndDate", "@dNum", "@dAmount"},
                  {Variant(Params->GetParamValue(TermGoods)), Variant(Params->GetParamValue(TermStock)),
                   Variant(Params->GetParamValue(TermDateEnd)), Variant(0), Variant(0)},
                  &outs);
    auto out = [&outs](const char* n) {
        const TParam* p = outs.FindParam(n);
        return p && !p->IsNull() ? p->AsFloat() : 0.0;
    };
    FillDetailBalances(rows_, out("@dNum"), out("@dAmount"));
}

// Data starts at grid row 1, with row 0 left alone, hence the extra row in the count: three ledger
// rows give a RowCount of 4 and fill rows 1 to 3.
void TfrmOneGoodDetail::writeRows()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = static_cast<int>(rows_.size()) + 1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        for (const char* f : DetailFields)
            GrdMain->SetCellByName(f, static_cast<int>(i) + 1, rows_[i].Cell(f));
}

// A cancelled dialog skips the reload, so the ledger on screen stays.
void TfrmOneGoodDetail::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

// Serves the button and the double click. An id that is empty or not a number is passed on as 0
// instead of raising an error.
void TfrmOneGoodDetail::BillClick()
{
    const std::string id = RowCell(GrdMain, "BilID");
    OpenBillOfRow(id.empty() ? 0 : StrToIntDef(id, 0));
}

TfrmOneGoodDetail* OpenOneGoodDetail(const TParamsList* list)
{
    auto* f = new TfrmOneGoodDetail(Application, list);
    // A refused condition dialog leaves a window that was never loaded or shown, so it is deleted
    // and the caller gets null.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}

// Differs from OpenOneGoodDetail in taking the print right from the caller, which is set before
// the load because DeclareColumns uses it.
TfrmOneGoodDetail* OpenOneGoodDetailFrom(const TParamsList* list, bool canPrint)
{
    auto* f = new TfrmOneGoodDetail(Application, list);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->CanPrint = canPrint;
    f->LoadData();
    f->Show();
    return f;
}
