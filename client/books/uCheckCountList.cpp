/*
 * Lists the stored stock counts and leads from each to its count window. One query fills the grid,
 * and the row actions read the current row back from the grid cells, with the hidden Mid as the
 * key. Adding and opening hand over to OpenCheckCountDetail, while renaming and deleting call
 * d_Jxc_SaveCheckCount directly and then reload the list. A count window that saves finds this
 * form among the screen's forms and calls Refresh itself.
 */
#include "uCheckCountList.h"

#include "BookRecipe.h"
#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "TradeDialogs.h"
#include "uCheckCount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmCheckCount::TfrmCheckCount(TComponent* AOwner) : TfrmTradeGrid("库存盘点", AOwner)
{
    Name = "frmCheckCount";
    ReportName = "库存盘点";
    auto* add = ToolButton(this, "btnAdd", "新增", 0, tbtNone);
    auto* detail = ToolButton(this, "btnDetail", "修改明细", 0, tbtNone);
    auto* modify = ToolButton(this, "btnModify", "修改", 0, tbtNone);
    auto* del = ToolButton(this, "btnDelete", "删除", 0, tbtNone);
    add->OnClick = [this](TObject*) { AddClick(); };
    detail->OnClick = [this](TObject*) { ModifyClick(); };
    modify->OnClick = [this](TObject*) { RenameClick(); };
    del->OnClick = [this](TObject*) { DeleteClick(); };
    GrdMain->OnDblClick = [this](TObject*) { ModifyClick(); };
    // The handlers read cells by these names, so a renamed column must be changed there too. Mid
    // and Sid are hidden but needed: ModifyClick passes both to the count window.
    SetColumns({{"FullName", "盘点全名", colkind::Text},
                {"sFullName", "仓库全名", colkind::Text},
                {"Date", "盘点日期", colkind::Text},
                {"ModiDate", "修改日期", colkind::Text},
                {"EName", "存档人", colkind::Text},
                {"MName", "修改人", colkind::Text},
                {"Memo", "备注", colkind::Text},
                {"Mid", "Id", colkind::Text, false, false},
                {"Sid", "Sid", colkind::Text, false, false}});
    // The conditions of a new count: one warehouse, never blank, and the day.
    AddParamTerms({CountStockTerm, CountDateTerm});
    Params->SetCheckSpace(CountStockTerm, true);
    // Without pSelectClass, which the goods picker of the count window does pass, since a count
    // belongs to a single warehouse.
    Params->SetSelectOptions(CountStockTerm, TBaseSelectOptions{});
    Params->SetParamCaption(CountDateTerm, "盘点时间");
}

// The left joins keep a count in the list even when its employee or warehouse has no row; the name
// is then blank. Counts of the same day follow each other by Mid.
void TfrmCheckCount::Refresh()
{
    // The administrator ("00000") is no employee: named as everywhere else.
    DmOpenSQL("select c.Mid, c.FullName, c.Sid, coalesce(s.FullName, '') as sFullName, c.Date, c.ModiDate,"
              " coalesce(e.FullName, case when c.EId = '00000' then '系统管理员' else '' end) as EName,"
              " coalesce(m.FullName, case when c.ModiEId = '00000' then '系统管理员' else '' end) as MName,"
              " c.Memo from d_CheckCount c"
              " left join d_Employee e on e.Id = c.EId left join d_Employee m on m.Id = c.ModiEId"
              " left join d_Stock s on s.Id = c.Sid order by c.Date, c.Mid",
              cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

TfrmCheckCountDetail* TfrmCheckCount::AddClick()
{
    if (!ShowConditionDialog())
        return nullptr;
    const std::string sid = Params->GetParamValue(CountStockTerm);
    if (sid.empty()) {
        BookInfo(CountNoStockMessage);
        return nullptr;
    }
    // Mid 0 opens an unsaved count: nothing is stored or locked until its Save, which also makes
    // up the name. An empty date leaves the login day in place.
    auto* f = OpenCheckCountDetail(0, sid, Params->GetParamText(CountStockTerm), Params->GetParamValue(CountDateTerm));
    Refresh();
    return f;
}

TfrmCheckCountDetail* TfrmCheckCount::ModifyClick()
{
    const std::string mid = RowCell(GrdMain, "Mid");
    // With no count on the row there is nothing to open; std::stoi would throw on the empty text.
    if (mid.empty())
        return nullptr;
    auto* f = OpenCheckCountDetail(std::stoi(mid), RowCell(GrdMain, "Sid"), RowCell(GrdMain, "sFullName"),
                                   RowCell(GrdMain, "Date"));
    // Null means the count could not be opened. OpenCount does not read the name, so the window
    // gets it from the row.
    if (f)
        f->FullName = RowCell(GrdMain, "FullName");
    return f;
}

// Returns 1 when nothing was sent (no row, or the dialog cancelled), otherwise the procedure's
// result, where a negative value is a refusal or failure.
int TfrmCheckCount::RenameClick()
{
    const std::string mid = RowCell(GrdMain, "Mid");
    if (mid.empty())
        return 1;
    std::string name = RowCell(GrdMain, "FullName"), memo = RowCell(GrdMain, "Memo");
    if (!EditCheckCountIndex(name, memo))
        return 1;
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_SaveCheckCount",
                                 {"@MID", "@FullName", "@Sid", "@Date", "@EId", "@ModiDate", "@ModiEId", "@Memo",
                                  "@Tag", "@cKind"},
                                 {Variant(std::stoi(mid)), Variant(name), Variant(""), Variant(""), Variant(""),
                                  Variant(LoginDateText), Variant(OperatorID), Variant(memo), Variant(0), Variant("E")},
                                 &outs);
    // -1 must be tested first, as it is also below 0 and would otherwise be told as a plain
    // failure.
    if (rc == -1)
        BookInfo(CountHeldMessage);
    else if (rc < 0)
        BookInfo("盘点单保存失败！");
    Refresh();
    return rc;
}

int TfrmCheckCount::DeleteClick()
{
    const std::string mid = RowCell(GrdMain, "Mid");
    if (mid.empty())
        return 1;
    if (ShowMsgDlg(CountDeleteQuestion, "提示", mkConfirmation, TMsgBoxButtons{mbYes, mbNo}) != mrYes)
        return 1;
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                                 {Variant(std::stoi(mid)), Variant(OperatorID), Variant(OperatorID), Variant("D")}, &outs);
    if (rc == -1)
        BookInfo(CountHeldMessage);
    else if (rc < 0)
        BookInfo("盘点单删除失败！");
    // Reloaded after a refusal too, so the grid shows what is stored now.
    Refresh();
    return rc;
}

TfrmModifyCheckCount::TfrmModifyCheckCount(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmModifyCheckCount";
    SetDialogTitle("修改盘点索引");
    edtFullName = TradeDialogEdit(this, "edtFullName", "全名", 40);
    edtMemo = TradeDialogEdit(this, "edtMemo", "备注", 80);
    TradeDialogButtons(this, btnOk, btnCancel);
}

// Both arguments serve as input and output: they fill the edits and are overwritten only on OK, so
// a cancel leaves the caller's texts as they were. The dialog has no owner and is freed by the
// unique_ptr on every way out.
bool EditCheckCountIndex(std::string& name, std::string& memo)
{
    auto dlg = std::make_unique<TfrmModifyCheckCount>(nullptr);
    dlg->edtFullName->Text = name;
    dlg->edtMemo->Text = memo;
    if (dlg->ShowModal() != mrOk)
        return false;
    name = dlg->edtFullName->Text;
    memo = dlg->edtMemo->Text;
    return true;
}

TfrmCheckCount* OpenCheckCountList()
{
    auto* f = new TfrmCheckCount(Application);
    f->Refresh();
    f->Show();
    return f;
}
