/*
 * Lists stored drafts, or for kind 'C' the bills waiting for the operator's review, and works on
 * the rows picked in the grid. The constructor settles the conditions and OpenDraft loads and
 * shows the window only if they were accepted. The buttons find their bill through hidden grid
 * columns, and deleting, copying and posting end by reading the list again. Two flags decide
 * whether a change made elsewhere also refreshes it: one is set while a batch runs, the other once
 * a list has been read.
 */
#include "uDraft.h"

#include "uBillHelperCommon.h"

#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using karst::documents::HelperInfo;

namespace {
// Every bill that can be stored as a draft: the business bills, not the
// orders (kept with the orders).
constexpr const char* DraftBillTypes = "2,3,4,12,13,14,21,22,23,24,25,27,28,29,41,42,43,44,51,52,53,54";
} // namespace

// Kind 'C' has no conditions, so it counts as accepted at once; other kinds show the condition box
// before the constructor returns. OpenDraft learns the outcome from ConditionAccepted, so it must
// be tested before the window is used.
TfrmDraft::TfrmDraft(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind, nullptr)
{
    Name = "frmDraft";
    ModuleCaption = AKind == 'C' ? "需要审核的单据" : "草稿查询";
    auto button = [this](const char* name, const char* caption, int tag) {
        TKarstTButton* b = karst::documents::HelperToolButton(ToolBar, this, name, caption);
        // For tbModify the tag is the right that tbModifyClick passes to HasRight, so changing the
        // number changes the right asked for.
        b->Tag = tag;
        return b;
    };
    tbModify = button("tbModify", "调阅单据", 4);
    btnGetCond = button("btnGetCond", "查询条件", 0);
    tbtDel = button("tbtDel", "删除", 1);
    tbtCopy = button("tbtCopy", "复制", 2);
    tbtSave = button("tbtSave", "过账", 3);
    tbtPrint = button("tbtPrint", "打印", 0);
    tbtHelp = button("tbtHelp", "帮助", 0);
    tbtClose = button("tbtClose", "关闭", 0);
    tbModify->OnClick = [this](TObject*) { tbModifyClick(); };
    btnGetCond->OnClick = [this](TObject*) { btnGetCondClick(); };
    tbtDel->OnClick = [this](TObject*) { tbtDelClick(); };
    tbtCopy->OnClick = [this](TObject*) { tbtCopyClick(); };
    tbtSave->OnClick = [this](TObject*) { tbtSaveClick(); };
    tbtPrint->OnClick = [this](TObject*) { PrintForm(1); };
    tbtHelp->OnClick = [this](TObject*) { MenuHelpClick(this); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { tbModifyClick(); };

    if (AKind == 'C') {
        SetTitle("需要审核的单据");
        ConditionAccepted = true;
        btnGetCond->Visible = false;
    } else {
        AddParamTerms({bUtype, bEType, bGtype, bDType, bDateBegin, bDateEnd, bStype, bCustom01, bBilType, bCustom02,
                       bCustom03});
        // The three custom terms have no fixed meaning of their own: these captions must agree
        // with LoadList, which sends them as @szBillNumber, @szSummary and @szComment in that
        // order.
        Params->SetParamCaption(bCustom01, "单据编号");
        Params->SetParamCaption(bCustom02, "摘要");
        Params->SetParamCaption(bCustom03, "单据备注");
        for (int k : {bCustom01, bCustom02, bCustom03})
            Params->SetEditKind(k, 8);
        // The types a draft can be of, picked in a list: a lone radio
        // button would send "1" (purchase orders, never drafts) once
        // ticked, and could not be unticked.
        karst::documents::UseBillTypeList(*Params, "单据类型", DraftBillTypes);
        SetTitle("草稿查询");
        ShowConditionDialog();
    }
}

// Rebuilt from scratch on every load. The handlers read BILID, Biltype, BilName and NUMBER by
// name, so these must stay even where hidden.
void TfrmDraft::buildColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto col = [&c](const char* f, const char* caption, TColKind kind = colkind::Text, bool visible = true,
                    int width = 0) { c.AddColumn(f, caption, kind, -1, width, visible); };
    col("FIX", "行号");
    col("Date", "日期");
    // Wide enough for a whole bill number ("XS-2026-00010").
    col("NUMBER", "单据编号", colkind::Text, true, 120);
    col("BilName", "单据类型");
    if (Kind == 'C')
        col("Level", "审核级数");
    col("Amount", "金额", colkind::Amount);
    col("summary", "摘要");
    col("eFullName", "经办人");
    col("InputName1", "制单人");
    col("UFullName", "往来单位");
    col("dFullName", "部门全名");
    col("BILID", "BILID", colkind::Text, false);
    col("Red", "Red", colkind::Text, false);
    col("RedOld", "RedOld", colkind::Text, false);
    col("Biltype", "Biltype", colkind::Text, false);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

void TfrmDraft::LoadList()
{
    // Set before the read, so later bill changes refresh the window from the first load onwards.
    listed_ = true;
    buildColumns();
    if (Kind == 'C') {
        tbtDel->Visible = false;
        tbtCopy->Visible = false;
        tbtSave->Visible = false;
        DmOpenProc("d_MyCheckBil;1", {"@EId"}, {Variant(OperatorID)}, cdsGetRecordSet);
    } else {
        auto v = [this](int k) { return Variant(Params->GetParamValue(k)); };
        // Thirteen names and thirteen values, matched by position: inserting one without the other
        // shifts every condition after it.
        DmOpenProc("D_jxc_BilQuery;1",
                   {"@cMode", "@lMode", "@szUID", "@szEID", "@szGID", "@szDID", "@szSID", "@BilType", "@szBillNumber",
                    "@szSummary", "@szComment", "@szBeginDate", "@szEndDate"},
                   {Variant(""), Variant(1), v(bUtype), v(bEType), v(bGtype), v(bDType), v(bStype), v(bBilType),
                    v(bCustom01), v(bCustom02), v(bCustom03), v(bDateBegin), v(bDateEnd)},
                   cdsGetRecordSet);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmDraft::BillsChanged()
{
    // A batch walks the grid by row number. Reading the list again halfway would put other bills
    // under the remaining numbers, so refreshes wait until the batch's own LoadList.
    if (!working_ && listed_)
        LoadList();
}

void TfrmDraft::btnGetCondClick()
{
    if (ShowConditionDialog())
        LoadList();
}

// Asks the server, not the grid, which may be out of date. A failed query also answers false, so a
// caller skips the bill. The local dataset leaves cdsGetRecordSet untouched.
bool TfrmDraft::StillDraft(int bilId)
{
    TSClientDataSet ds;
    return DmOpenSQL("select 1 from d_Bilndx where Draft = 3 and BilId = " + std::to_string(bilId), &ds) && !ds.Eof();
}

int TfrmDraft::RowBilId(int row) const
{
    // Answers 0 for the heading row, a row past the end and a cell without a number; callers treat
    // 0 as no bill.
    return row >= 1 && row < GrdMain->RowCount ? StrToIntDef(Trim(GrdMain->GetCellByName("BILID", row)), 0) : 0;
}

void TfrmDraft::SelectedRows(int& first, int& last) const
{
    const TGridRect s = GrdMain->GetSelection();
    first = s.Top;
    last = s.Bottom;
    // A range that starts in the heading or is reversed gives way to the current row: Top 0 and
    // Bottom 3 with row 2 current yields 2 to 2. If the current row is the heading itself,
    // RowBilId answers 0 and the loops skip it.
    if (first < 1 || last < first) {
        first = GrdMain->Row;
        last = first;
    }
}

void TfrmDraft::tbModifyClick()
{
    // A double click and Enter open the bill too: they ask for the
    // button's right.
    if (!HasRight(tbModify->Tag))
        return;
    const int id = RowBilId(GrdMain->Row);
    if (id > 0)
        OpenFunctionByCaption(id, 0, "");
}

// Deletes row by row and stops at the first failure; drafts already deleted stay deleted. With
// rows 2 to 4 chosen and row 3 refused, the messages name the 2nd draft as failed and report 1
// deleted, and row 4 is not tried.
void TfrmDraft::tbtDelClick()
{
    if (!karst::documents::HelperConfirm("是否确认删除选中的草稿。"))
        return;
    int first = 0, last = 0, deleted = 0;
    SelectedRows(first, last);
    working_ = true;
    for (int r = first; r <= last; ++r) {
        const int id = RowBilId(r);
        if (id <= 0)
            continue;
        // The server may refuse a draft outright (another maker's, without
        // the right to change it): that ends the deletions as a failure
        // does, with its reason, and the count and the list still follow.
        int rc = 0;
        std::string reason;
        try {
            rc = DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(id)});
        } catch (const ERemoteError& e) {
            rc = -1;
            reason = e.what();
        }
        if (rc != 0) {
            HelperInfo("选中的第" + std::to_string(deleted + 1) + "张草稿删除失败。" + reason);
            break;
        }
        ++deleted;
    }
    working_ = false;
    HelperInfo("共有" + std::to_string(deleted) + "张草稿删除成功。");
    LoadList();
    // Tells the other windows only after working_ is cleared and this list is current.
    NotifyBillsChanged();
}

// Copies the current row only, even when a range is selected.
void TfrmDraft::tbtCopyClick()
{
    const int r = GrdMain->Row;
    const int type = r >= 1 ? StrToIntDef(Trim(GrdMain->GetCellByName("Biltype", r)), 0) : 0;
    // Both types are in DraftBillTypes, so such drafts can be listed and have to be turned away
    // here.
    if (type == 4 || type == 14) {
        HelperInfo("钱流单不能复制成草稿！");
        return;
    }
    const int id = RowBilId(r);
    if (id <= 0)
        return;
    if (DmExecuteProc("d_jxc_CopyToDraft;1", {"@SourceBilId", "@SourceBilType", "@Biltype", "@szEid"},
                      {Variant(id), Variant(type), Variant(0), Variant(OperatorID)}) != 0) {
        HelperInfo("没有找到该条记录，可能已被其他用户删除！");
        return;
    }
    HelperInfo("复制成草稿成功！");
    LoadList();
}

// Posts each chosen draft by opening it with "Auto", where tbModifyClick passes an empty text; a
// true answer counts as posted. After a failure the operator chooses whether to go on.
void TfrmDraft::tbtSaveClick()
{
    int first = 0, last = 0, selected = 0, posted = 0;
    SelectedRows(first, last);
    working_ = true;
    for (int r = first; r <= last; ++r) {
        const int id = RowBilId(r);
        // A draft posted or deleted since the list was read is no longer
        // one: it is not posted again.
        if (id <= 0 || !StillDraft(id))
            continue;
        // Only rows holding a bill count as chosen drafts.
        ++selected;
        const std::string name = Trim(GrdMain->GetCellByName("BilName", r));
        const std::string number = Trim(GrdMain->GetCellByName("NUMBER", r));
        if (OpenFunctionByCaption(id, 0, "Auto")) {
            ++posted;
            continue;
        }
        // Cancelling ends the batch with the counts so far. If five drafts are chosen, the first
        // posts and the second fails, the summary says 2 chosen and 1 posted, as the other three
        // were never reached.
        if (ShowMsgDlg(name + "：" + number + "没有过账成功，按确认将继续,按取消退出！", "", mkConfirmation,
                       {mbOK, mbCancel}) != mrOk)
            break;
    }
    working_ = false;
    HelperInfo("共选中" + std::to_string(selected) + "张草稿，成功过账" + std::to_string(posted) + "张。");
    LoadList();
}

// False means the condition box was not accepted and the window is already deleted. Otherwise the
// list is loaded before the window appears.
bool OpenDraft(char kind)
{
    auto* f = new TfrmDraft(nullptr, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return false;
    }
    f->LoadList();
    f->Show();
    return true;
}
