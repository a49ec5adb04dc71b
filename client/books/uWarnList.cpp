/*
 * Shows one of five alarm lists in a grid beside a tree, with a line giving the record count. A
 * tree node's index is the list number, and that number picks the right to check, the columns, the
 * stored procedure and the printed title. For a tree selection, trvListChange checks range and
 * right, LoadList rebuilds grid and data, and ShowCount then reads the row count, so it must come
 * last. The lists share one grid and one dataset, which is why LoadList clears the columns and
 * calculated expressions first.
 */
#include "uWarnList.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

using namespace karst::books;

namespace {

// Both arrays are indexed by the list number, and the tree nodes are added in this order. An entry
// must keep the same place in both arrays, in ListRight and in LoadList.
const char* const WarnListNames[5] = {"超期应收款", "库存商品上限", "库存商品下限", "进货订单报警", "销售订单报警"};
const char* const WarnReportNames[5] = {"超期应收款查询", "库存上限报警", "库存下限报警", "进货订单报警", "销售订单报警"};

} // namespace

const char* TfrmWarnList::ListRight(int list)
{
    switch (list) {
    case 0: return "超期应收款";
    case 1: return "库存上限报警";
    case 2: return "库存下限报警";
    // The two order lists need no right: the empty text makes trvListChange skip its check.
    default: return "";
    }
}

TfrmWarnList::TfrmWarnList(TComponent* AOwner) : TfrmMDIParent("报警簿", AOwner)
{
    Name = "frmWarnList";
    btnPrint = ToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    btnPrint->OnClick = [this](TObject*) { btnPrintClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    trvList = new TTreeView(this);
    trvList->Name = "trvList";
    trvList->Parent = PanelMain;
    trvList->Align = alLeft;
    trvList->Width = 140;
    for (int i = 0; i < 5; ++i)
        trvList->Items->Add(nullptr, WarnListNames[i]);
    trvList->OnChange = [this](TObject*, TTreeNode* n) {
        if (n)
            trvListChange(n->Index());
    };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    SCheckBox1 = new TSCheckBox(this);
    SCheckBox1->Name = "SCheckBox1";
    SCheckBox1->Parent = PanleTop;
    SCheckBox1->Caption = "登录系统时弹出报警窗口";
    SCheckBox1->SetBounds(520, 57, 170, 18);
}

void TfrmWarnList::LoadList(int list)
{
    // Remembered for btnPrintClick, which uses it as an array index without a test, so the number
    // must be 0 to 4.
    CurrentList = list;
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    SetGridKey(std::to_string(list));
    cdsGetRecordSet->CalcExprList.Clear();
    auto text = [&c](const char* f, const char* cap, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, 0, visible);
    };
    text("FIX", "行号");
    if (list == 0) {
        text("Number", "单据编号");
        text("UFullName", "客户全名");
        text("eFullName", "经办人");
        text("dFullName", "部  门");
        text("date", "业务发生时间");
        text("gatheringdate", "货款到期时间");
        for (auto [f, cap] : {std::pair{"Amount", "销售金额"}, {"JsAmount", "已结算金额"}, {"BalanceAmount", "欠款金额"}}) {
            c.AddColumn(f, cap, colkind::Amount, 0, 0, true);
            c.SetSum(f, true);
        }
        text("BilID", "BilID", false);
        GrdMain->DispTotal = true;
        // The settled amount is worked out from the other two: a sale of 1000 with 300 still owed
        // shows 700.
        cdsGetRecordSet->CalcExprList.Add("JsAmount;Amount-BalanceAmount");
    } else if (list == 1 || list == 2) {
        text("PersonCode", "商品编号");
        text("FullName", "商品全名");
        text("Standard", "规格");
        text("Type", "型号");
        text("Area", "产地");
        c.AddColumn("Num", "库存数量", colkind::Qty, 0, 0, true);
        if (list == 1)
            c.AddColumn("up", "库存上限", colkind::Qty, 0, 0, true);
        else
            c.AddColumn("down", "库存下限", colkind::Qty, 0, 0, true);
        c.AddColumn("ANum", "调整数量", colkind::Qty, 0, 0, true);
        text("ID", "Id", false);
        text("ParId", "ParId", false);
        text("SONNUM", "儿子数", false);
        GrdMain->DispTotal = false;
        // The quantity by which stock misses its limit, positive in both lists: stock 120 over a
        // limit of 100 gives 20, and stock 30 under a limit of 50 also gives 20.
        cdsGetRecordSet->CalcExprList.Add(list == 1 ? "ANum;Num-up" : "ANum;down-Num");
    } else {
        const bool buy = list == 3;
        text("Date", "制单日期");
        text("NUMBER", "单据编号");
        text("uFullName", buy ? "供应商全名" : "客户全名");
        text("uPerSonCode", buy ? "供应商编号" : "客户编号");
        text("eFullName", "经办人全名");
        text("ToDate", "交货日期");
        text("summary", "摘要");
        text("BilID", "Id", false);
        GrdMain->DispTotal = false;
    }
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
    switch (list) {
    case 0:
        DmOpenProc("D_ARAPCaoQi;1", {"@nMode", "@szUid", "@Date"}, {Variant(0), Variant(""), Variant(LoginDateText)},
                   cdsGetRecordSet);
        break;
    case 1:
    case 2:
        DmOpenProc("d_jxc_StockWarn;1", {"@szSid", "@cKind"}, {Variant(""), Variant(list == 1 ? "U" : "D")},
                   cdsGetRecordSet);
        break;
    default:
        // List 3 asks for kind B and list 4 for kind S; both pass the login date.
        DmOpenProc("d_OrderDateWarn;1", {"@szDate", "@cKind"}, {Variant(LoginDateText), Variant(list == 3 ? "B" : "S")},
                   cdsGetRecordSet);
        break;
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmWarnList::ShowCount(const std::string& name)
{
    // A dataset that is not open counts as 0, so the line can be written even when OpenWarnList
    // skipped the first load.
    const int count = cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0;
    edtCondition->Text = "当前是[" + name + "]列表,共有[" + std::to_string(count) + "]条满足条件的记录";
}

void TfrmWarnList::trvListChange(int list)
{
    if (list < 0 || list > 4)
        return;
    const std::string right = ListRight(list);
    if (!right.empty() && !CheckRight(right)) {
        // A refused list leaves the grid, the count and CurrentList on the previous list, so
        // printing still matches what is shown.
        BookInfo("你没有" + right + "这个功能的权限,不能打开！");
        return;
    }
    LoadList(list);
    ShowCount(WarnListNames[list]);
}

void TfrmWarnList::btnPrintClick() { PrintFormData(this, WarnReportNames[CurrentList], 'P', 0); }

void TfrmWarnList::SCheckBox1Click() { SetSystemData("LoginWarn", SCheckBox1->Checked ? "1" : "0"); }

TfrmWarnList* OpenWarnList()
{
    auto* f = new TfrmWarnList(Application);
    // Without the right for overdue receivables their list is not even
    // asked for: the grid starts empty.
    if (CheckRight(TfrmWarnList::ListRight(0))) {
        f->LoadList(0);
    } else {
        f->CurrentList = 0;
        f->GrdMain->ClearRows();
    }
    f->ShowCount("超期应收款");
    std::string warn;
    GetSystemData("LoginWarn", warn);
    f->SCheckBox1->Checked = warn == "1";
    // Hooked up only after the box is set, so showing the stored value cannot write it back.
    f->SCheckBox1->OnClick = [f](TObject*) { f->SCheckBox1Click(); };
    f->Show();
    f->BringToFront();
    if (TTreeNode* first = f->trvList->Items->GetFirstNode()) {
        // Selected once, answered once.
        auto change = f->trvList->OnChange;
        f->trvList->OnChange = nullptr;
        f->trvList->Selected = first;
        f->trvList->OnChange = change;
        // The selection above was silent, so the list is opened here by hand. Without the right,
        // this is the call that shows the refusal message.
        f->trvListChange(0);
    }
    return f;
}
