/*
 * Finds bills by the operator's conditions and lets them be opened, reversed or copied to drafts
 * from the list. LoadData is the centre: it declares the columns, runs the search and applies the
 * filter, and it runs again after a new query, a change of the check box or a successful copy. The
 * actions take the bill from the hidden BILID, Biltype and Red cells of a row. Each action first
 * asks for the right with the same number as its tool button.
 */
#include "uBilQuery.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "SummaryTerms.h"
#include "uBillParent.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// The bill types the search offers: every business bill and the orders.
constexpr const char* BqBillTypes = "1,2,3,4,11,12,13,14,21,22,23,24,25,27,28,29,41,42,43,44,51,52,53,54";

// Types 1 and 11 are the orders. They open by their type and name, and can be neither reversed nor
// copied to a draft.
bool bqIsOrder(int type) { return type == 1 || type == 11; }

// Fills in the first %d only, so "第%d行" with 3 gives "第3行"; a pattern without one comes back
// unchanged.
std::string bqFormat(const char* pattern, int n)
{
    std::string text = pattern;
    const auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}

} // namespace

TfrmBilQuery::TfrmBilQuery(TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    Name = "frmBilQuery";
    SetTitle("单据查找");
    tbtLoadBil = ToolButton(this, "tbtLoadBil", "调阅单据", 3);
    tbtRed = ToolButton(this, "tbtRed", "红冲", 1);
    tbtCopy = ToolButton(this, "tbtCopy", "复制", 2);
    tbtGetCond = ToolButton(this, "tbtGetCond", "查询条件", 0, TBtnType::tbtQueryCond);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 10, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtLoadBil->OnClick = [this](TObject*) { LoadBilClick(); };
    tbtRed->OnClick = [this](TObject*) { RedClick(); };
    tbtCopy->OnClick = [this](TObject*) { CopyClick(); };
    tbtGetCond->OnClick = [this](TObject*) { QueryClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = AddCheckStrip(this);
    cbpassred = AddStripCheckBox(this, strip, "cbpassred", "不显示红冲单据", 8, 200, false);
    // Runs the whole search again, so the list also picks up bills changed since the last load.
    cbpassred->OnClick = [this](TObject*) { LoadData(); };

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->DispTotal = false;
    GrdMain->OnDblClick = [this](TObject*) { LoadBilClick(); };

    AddParamTerms({bUtype, bEType, bGtype, bDType, TermDateBegin, TermDateEnd, bStype, bCustom01});
    Params->SetParamCaption(bCustom01, "单据编号");
    AddBillTypeTerm(*Params, "单据类型", BqBillTypes);
    AddParamTerms({bCustom02, bCustom03});
    Params->SetParamCaption(bCustom02, "摘要");
    Params->SetParamCaption(bCustom03, "单据备注");
    UseConditionEditors(*Params);
    // A cancelled box is noticed by OpenBilQuery through ConditionAccepted; nothing is loaded from
    // here.
    ShowConditionDialog();
}

void TfrmBilQuery::DeclareColumns()
{
    SetTitle("单据查找");
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    auto col = [&](const char* f, const char* cap, TColKind kind, bool shown = true) { c.AddColumn(f, cap, kind, 0, 0, shown); };
    col("FIX", "行号", colkind::Text);
    col("Date", "日期", colkind::Text);
    // Wide enough for a whole bill number ("XS-2026-00010").
    c.AddColumn("NUMBER", "单据编号", colkind::Text, 0, 120, true);
    col("BilName", "单据类型", colkind::Text);
    col("Num", "数量", colkind::Qty);
    col("Amount", "金额", colkind::Amount);
    col("summary", "摘要", colkind::Text);
    col("eFullName", "经办人", colkind::Text);
    col("InputName1", "制单人", colkind::Text);
    col("UFullName", "往来单位", colkind::Text);
    col("dFullName", "部门全名", colkind::Text);
    col("BILID", "Id", colkind::Text, false);
    col("Red", "Red", colkind::Text, false);
    col("RedOld", "RedOld", colkind::Text, false);
    col("Biltype", "Biltype", colkind::Text, false);
    c.SetFixed("FIX", true);
    c.SetRedColumn("Num", true);
    c.SetRedColumn("Amount", true);
    GrdMain->RedDisplay = true;
    GrdMain->RedOnReversal = true;
    // Clearing matters because this method runs at every load, and the entry would otherwise pile
    // up.
    GrdMain->CostColumns.Clear();
    GrdMain->CostColumns.Add("Amount");
    GrdMain->ApplyColumns();
}

// Declares the columns itself, so callers need no separate step before it.
void TfrmBilQuery::LoadData()
{
    DeclareColumns();
    auto v = [this](int kind) { return Variant(Params->GetParamValue(kind)); };
    // The free texts go as typed: the procedure matches them literally.
    auto text = [this](int kind) { return Variant(Params->GetParamText(kind)); };
    DmOpenProc("D_jxc_BilQuery;1",
               {"@cMode", "@lMode", "@szUID", "@szEID", "@szGID", "@szDID", "@szSID", "@BilType", "@szBillNumber",
                "@szSummary", "@szComment", "@szBeginDate", "@szEndDate"},
               {Variant("Y"), Variant(2), v(bUtype), v(bEType), v(bGtype), v(bDType), v(bStype), v(bBilType),
                text(bCustom01), text(bCustom02), text(bCustom03), v(TermDateBegin), v(TermDateEnd)},
               cdsGetRecordSet);
    // The filter works on the rows already fetched. A row must have neither flag at 'T' to stay:
    // one with only RedOld set is hidden just like one with only Red set.
    if (cbpassred->Checked) {
        cdsGetRecordSet->SetFilter("Red <>'T'and RedOld <>'T'");
        cdsGetRecordSet->SetFiltered(true);
    } else {
        // Switched off explicitly, because the data set is reused and would keep the filter of an
        // earlier load.
        cdsGetRecordSet->SetFiltered(false);
    }
    GrdMain->ClearRows();
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmBilQuery::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

bool TfrmBilQuery::LoadBilClick()
{
    // The double-click opens bills too: it asks for the same right.
    if (!HasRight(3))
        return false;
    const int id = static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0));
    if (id <= 0)
        return false;
    const int type = static_cast<int>(StrToInt64Def(RowCell(GrdMain, "Biltype"), 0));
    // An order is opened with its type and bill name; for other bills the id alone is passed, with
    // 0 and an empty name.
    if (bqIsOrder(type))
        return OpenFunctionByCaption(id, type, RowCell(GrdMain, "BilName"));
    return OpenFunctionByCaption(id, 0, "");
}

// The checks run from right to row to type, and the reversal itself comes last. When it reports
// failure, no window is refreshed and no list is told to reload.
bool TfrmBilQuery::RedClick()
{
    if (!HasRight(1))
        return false;
    const int id = static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0));
    if (id <= 0)
        return false;
    const int type = static_cast<int>(StrToInt64Def(RowCell(GrdMain, "Biltype"), 0));
    if (bqIsOrder(type)) {
        BookInfo("订单不能红冲！");
        return false;
    }
    if (!RedReverseBill(id))
        return false;
    // The bill's own window, when open, shows its mark at once, and every
    // list of bills (this one among them) reads the bills again.
    ShowReversedBill(id, type);
    NotifyBillsChanged();
    return true;
}

// Copies each row from `first` to `last` by itself and returns how many succeeded. A refused row
// gets its message and the loop goes on: for rows 2 to 5 with a reversed bill on 3 and an order on
// 5, the result is 2.
int TfrmBilQuery::CopyRows(int first, int last)
{
    if (!HasRight(2))
        return 0;
    int copied = 0;
    for (int r = first; r <= last; ++r) {
        // Skips the header and anything past the end, so a caller may pass a range wider than the
        // list.
        if (r < 1 || r >= GrdMain->RowCount)
            continue;
        const int id = static_cast<int>(StrToInt64Def(Trim(GrdMain->GetCellByName("BILID", r)), 0));
        const int type = static_cast<int>(StrToInt64Def(Trim(GrdMain->GetCellByName("Biltype", r)), 0));
        // Only the Red flag stops a row here; RedOld is not looked at.
        if (Trim(GrdMain->GetCellByName("Red", r)) == "T") {
            BookInfo(bqFormat("第%d行是红冲单据单不能复制成草稿！", r));
            continue;
        }
        if (bqIsOrder(type)) {
            BookInfo(bqFormat("第%d行是订单不能复制成草稿！", r));
            continue;
        }
        if (id <= 0)
            continue;
        int rc = 0;
        try {
            rc = DmExecuteProc("d_jxc_CopyToDraft;1", {"@SourceBilId", "@SourceBilType", "@Biltype", "@szEid"},
                               {Variant(id), Variant(type), Variant(0), Variant(OperatorID)});
        } catch (const ERemoteError& e) {
            // The server refuses this one bill (its type is not the
            // operator's to make): said with its row, and the copy goes on,
            // so that the count and the list show what was copied.
            BookInfo(bqFormat("第%d行：", r) + e.what());
            continue;
        }
        // Zero means the draft was made. Another code is reported as a bill no longer found and is
        // not counted.
        if (rc != 0) {
            BookInfo(bqFormat("没有找到第%d行记录，可能已被其他用户删除！", r));
            continue;
        }
        ++copied;
    }
    // Reloads once after the loop, not per row: a reload in between could move the rows that are
    // still to be visited by index. With nothing copied the list stays as it is.
    if (copied > 0) {
        BookInfo(bqFormat("共有%d行记录复制成草稿成功！", copied));
        LoadData();
    }
    return copied;
}

int TfrmBilQuery::CopyClick()
{
    const TGridRect s = GrdMain->GetSelection();
    int first = s.Top, last = s.Bottom;
    // Without a usable selection the current row is taken. This also covers a selection that
    // touches the header: 0 to 4 copies just the current row, while 2 to 4 copies three.
    if (first < 1 || last < first)
        first = last = GrdMain->Row;
    return CopyRows(first, last);
}

// Returns null on a cancelled condition box, after deleting the window. Otherwise the first search
// runs before the window appears.
TfrmBilQuery* OpenBilQuery()
{
    auto* f = new TfrmBilQuery(Application);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->LoadData();
    f->Show();
    return f;
}
