/*
 * Holds the period-end dialogs of the ledger: carrying profit and loss over, closing or reopening
 * a month, the posting wizard and the year close. Each gathers a few settings and hands the work
 * to a stored procedure, whose negative return code means refusal. The three plain dialogs set
 * mrOk only when their Run succeeds, so a failure leaves the dialog open. After a month or year
 * close the current period is loaded again, since other windows take their dates from it.
 * RegisterLedgerCloseOpeners ties the dialogs to opener names and registers the openers of the
 * audit lists and the period setting as well.
 */
#include "uLedgerClose.h"

#include "KarstOther.h"
#include "uBilCount.h"
#include "uLedgerChecke.h"
#include "uSetPeriod.h"
#include "uClientDM.h"
#include "uAdminServer.h"
#include "uAdminRules.h"
#include "uIniOver.h"
#include "uInterface.h"
#include "KarstVibGrid.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"

#include <algorithm>

namespace karst::ledger {
namespace {

void closeInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// Reads an output parameter as text. One that is not in the list gives an empty string, so callers
// can fall back to their own wording.
std::string closeOut(const TParams& out, const char* name)
{
    const TParam* p = out.FindParam(name);
    return p ? p->AsString() : std::string();
}

// The parent is a template type because the helpers place controls on panels and on group boxes
// alike. It serves as owner and as parent, so the control belongs to the place it is shown in.
template <class P>
TLabel* closeLabel(P* parent, const std::string& text, int x, int y, int w)
{
    auto* l = new TLabel(parent);
    l->Parent = parent;
    l->Caption = text;
    l->SetBounds(x, y, w, 20);
    return l;
}

// The size is fixed at 80 by 26. The dialogs set their buttons 90 apart, which leaves a gap of 10.
template <class P>
TButton* closeButton(P* parent, const std::string& text, int x, int y)
{
    auto* b = new TButton(parent);
    b->Parent = parent;
    b->Caption = text;
    b->SetBounds(x, y, 80, 26);
    return b;
}

template <class P>
TEdit* closeEdit(P* parent, int x, int y, int w)
{
    auto* e = new TEdit(parent);
    e->Parent = parent;
    e->SetBounds(x, y, w, 22);
    return e;
}

} // namespace

// ---- 结转损益 ------------------------------------------------------------------------

TfrmJZSY::TfrmJZSY(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmJZSY";
    SetBounds(0, 0, 420, 240);
    SetDialogTitle("结转损益");
    closeLabel(MainPanle, "结转损益前应将本月凭证审核记账，本功能会自动生成", 16, 16, 380);
    closeLabel(MainPanle, "一张凭证将损益类科目余额转到本年利润科目中。", 16, 40, 380);
    SCheckBox1 = new TCheckBox(MainPanle);
    SCheckBox1->Parent = MainPanle;
    SCheckBox1->Caption = "结转损益凭证立即记账";
    SCheckBox1->SetBounds(16, 72, 240, 22);
    btnOK = closeButton(BottomPanle, "确定", 220, 8);
    btnOK->Default = true;
    // ModalResult is set only on success; after a failure the dialog stays open and the user can
    // try again or cancel.
    btnOK->OnClick = [this](TObject*) {
        if (Run())
            ModalResult = mrOk;
    };
    BtnCancel = closeButton(BottomPanle, "取消", 310, 8);
    BtnCancel->ModalResult = mrCancel;
}

// Makes the carry-over voucher and, if the box is ticked, starts the posting of the period. The
// return value speaks of the voucher alone, not of the posting.
bool TfrmJZSY::Run()
{
    // Read once at the start: the same answer decides the mode of the first procedure and whether
    // the second one runs.
    const bool postNow = SCheckBox1->Checked;
    TParams out;
    const int rc = DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                                 {Variant(postNow ? 1 : 0), Variant(LoginDateText.substr(0, 10)), Variant(OperatorID),
                                  Variant(0), Variant("")},
                                 &out);
    // The server's own text is preferred; the fixed one is used only when it sent none.
    if (rc < 0) {
        const std::string message = closeOut(out, "@ErrorMessage");
        closeInfo(message.empty() ? "结转损益失败!" : message);
        return false;
    }
    // Kept in the dialog for the opener, which reads it after ShowModal has returned.
    NewBilID = StrToIntLoose(closeOut(out, "@NewBilID"));
    closeInfo("结转损益成功,按确定查看凭证！");
    if (postNow) {
        std::string start, end;
        // The posting covers the whole current period, from its first to its last day, and not
        // just the voucher made above.
        GetPeriodDates(CurrentPeriod, start, end);
        // The voucher is made whatever the posting does: a refused posting
        // (an operator who may audit but not post) is told, and the voucher
        // still opens, unposted.
        try {
            DmExecuteProc("D_CW_Accounts;1",
                          {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType",
                           "@VchRow", "@ErrorMessage"},
                          {Variant(1), Variant(OperatorID), Variant(start), Variant(end), Variant("0"), Variant(0),
                           Variant(0), Variant(0), Variant("")});
        } catch (const std::exception& e) {
            // Swallowing the exception here keeps the return value true, and with it the way to
            // the new voucher.
            closeInfo(e.what());
        }
    }
    // The opener shows the voucher once the dialog has closed.
    return true;
}

// ---- 期末结账 / 撤销结账 ---------------------------------------------------------------

TfrmSetMonthOver::TfrmSetMonthOver(TComponent* AOwner, char kind) : TfrmDialogParent(AOwner, kind, nullptr)
{
    Name = "frmSetMonthOver";
    // The opener passes only 'U' or 'C'. Run and the title test for "U" alone, so the other value
    // means closing.
    Mode = std::string(1, kind);
    SetBounds(0, 0, 380, 200);
    SetDialogTitle(Mode == "U" ? "撤销结账" : "期末结账");
    closeLabel(MainPanle, "提示：结账后不能再录入本期间新的凭证！", 16, 16, 340);
    // The period is taken once, when the dialog is built. Run uses this copy and not
    // CurrentPeriod, so the month the user read is the month that is sent.
    ShownPeriod = CurrentPeriod;
    // With every month of the year closed the period is 13, which is no
    // month: December is shown, as on the status bar.
    Label2 = closeLabel(MainPanle, "（当前会计期间：" + std::to_string(std::min(ShownPeriod, 12)) + "月）", 16, 44, 340);
    btnOK = closeButton(BottomPanle, "确定", 180, 8);
    btnOK->Default = true;
    btnOK->OnClick = [this](TObject*) {
        if (Run())
            ModalResult = mrOk;
    };
    BtnCancel = closeButton(BottomPanle, "取消", 270, 8);
    BtnCancel->ModalResult = mrCancel;
}

// Closing first warns about assets not yet depreciated; reopening skips that question. A refusal
// by the server leaves the dialog open, while a "no" to the warning closes it.
bool TfrmSetMonthOver::Run()
{
    const bool undo = Mode == "U";
    // Nothing is left to depreciate once every month is closed: the server
    // answers that the year is to be closed.
    if (!undo && ShownPeriod <= 12) {
        // Cards the period's run depreciates and that it has not: a card
        // entered in the period is first depreciated in the next one, one
        // decreased in the period is still depreciated in it, one whose
        // life (or work) is used up, or whose net value is down to its
        // residual value, is depreciated no more, and one already run in a
        // later period (the period was reopened) is not run in it any more.
        const std::string period = std::to_string(ShownPeriod);
        // The first ten characters are the date without a time. Both sides of the comparisons are
        // cut this way, so year-month-day text sorts as dates do.
        const std::string periodStart = "(select substr(StartDate, 1, 10) from d_MonthProc where period = " + period + ")";
        TClientDataSet ds;
        // A card is listed only if something is left to write off. With an original value of
        // 10000, 9400 written off, no reduction and a residual of 500, 100 remains and the card
        // counts; with 9500 written off nothing remains. If the query itself fails, the condition
        // ends there and the closing goes on without the question.
        if (DmOpenSQL(" select  Id  from  d_GD_Captial   where  round(OriAmount - AddupAmount - ReduceAmount - PreValue, 2) > 0"
                      " and (kind <> 1 or exists (select 1 from d_GD_Change x where x.Cid = d_GD_Captial.Id"
                      " and x.Kind = 'D' and substr(x.Date, 1, 10) >= " + periodStart + "))"
                      " and deleted = 0 and IsList = 1 and (Period = 0 or substr(InDate, 1, 10) < " + periodStart + ")"
                      " and case when DisKind = '工作量法' then WorkAddup < WorkTotal else UsedMonths < Life end"
                      "  and Id not in(select Cid  from  d_GD_CapitalDisCount  where period>=" + period + ")",
                      &ds) &&
            ds.RecordCount() > 0 &&
            ShowMsgDlg("本期固定资产还没计提折旧，请问是否继续月结存，是则继续，否则不月结存", "确认", mkInformation,
                       {mbYes, mbNo}) != mrYes) {
            // The user chose not to go on, so the dialog is closed as cancelled instead of waiting
            // for another try.
            ModalResult = mrCancel;
            return false;
        }
    }
    TParams out;
    // Only the period the dialog shows is closed or reopened.
    const int rc = DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage", "@Period"},
                                 {Variant(undo ? 1 : 0), Variant(""), Variant(ShownPeriod)}, &out);
    if (rc < 0) {
        const std::string message = closeOut(out, "@ErrorMessage");
        closeInfo(!message.empty() ? message : undo ? "撤销月结存失败!" : "月结存失败!");
        return false;
    }
    closeInfo(undo ? "撤销月结存成功！" : "月结存成功！");
    // The server has just moved the period, so the client's copy is out of date until it is loaded
    // again.
    LoadCurrentPeriod();
    return true;
}

// ---- 会计记账 wizard ----------------------------------------------------------------------

TfrmAccounter::TfrmAccounter(TComponent* AOwner, char kind) : TfrmDialogParent(AOwner, kind, nullptr)
{
    Name = "frmAccounter";
    Caption = "会计记账";
    SetBounds(0, 0, 560, 400);
    // All four pages are created at once and fill the same panel, one over the other; ShowPage
    // makes one of them visible.
    const auto page = [this](const char* name) {
        auto* p = new TPanel(this);
        p->Name = name;
        p->Parent = MainPanle;
        p->Align = alClient;
        p->Caption = "";
        p->BevelOuter = bvNone;
        return p;
    };
    const auto group = [this](TPanel* parent, const char* caption, int x, int y, int w, int h) {
        auto* g = new TGroupBox(this);
        g->Parent = parent;
        g->Caption = caption;
        g->SetBounds(x, y, w, h);
        return g;
    };
    // Returns the label it was given, so it can be wrapped round closeLabel in one expression.
    const auto blue = [](TLabel* l) {
        l->Font->Color = clBlue;
        return l;
    };

    Panel1 = page("Panel1");
    auto* info = group(Panel1, "模块信息", 12, 8, 520, 170);
    RecordLabel1 = closeLabel(info, "", 16, 24, 490);
    RecordLabel2 = closeLabel(info, "", 16, 48, 490);
    RecordLabel3 = blue(closeLabel(info, "（重要提示：凭证记账后不能进行删除和修改，只能", 16, 80, 490));
    RecordLabel4 = blue(closeLabel(info, "使用红字冲账和补充凭证的方法进行更正。因此请您", 16, 104, 490));
    RecordLabel5 = blue(closeLabel(info, "在记账前确认是否都完全正确无误。）", 16, 128, 490));

    Panel2 = page("Panel2");
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = Panel2;
    GrdMain->Align = alClient;
    GrdMain->DispTotal = false;
    {
        TColumns& c = *GrdMain->Columns;
        c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
        c.AddColumn("Date", "日期", colkind::Text, 0, 70, true);
        c.AddColumn("Name", "凭证编号", colkind::Text, 0, 64, true);
        c.AddColumn("checkeName", "审核", colkind::Text, 0, 30, true);
        c.AddColumn("accounterName", "记账", colkind::Text, 0, 30, true);
        c.AddColumn("Summary", "凭证摘要", colkind::Text, 0, 100, true);
        // BilId is what OpenCurrentVoucher opens and ListedVouchers counts; the user does not see
        // it.
        for (const char* hidden : {"BilId", "checkId", "CheckError"})
            c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
        c.SetFixed("FIX", true);
        GrdMain->ApplyColumns();
    }
    GrdMain->OnDblClick = [this](TObject*) { OpenCurrentVoucher(); };

    Panel3 = page("Panel3");
    auto* dates = group(Panel3, "选择日期范围", 12, 8, 520, 62);
    StartDate_Edit = new TDateTimePicker(this);
    StartDate_Edit->Name = "StartDate_Edit";
    StartDate_Edit->Parent = dates;
    StartDate_Edit->SetBounds(60, 26, 130, 24);
    closeLabel(dates, "至", 210, 28, 20);
    EndDate_Edit = new TDateTimePicker(this);
    EndDate_Edit->Name = "EndDate_Edit";
    EndDate_Edit->Parent = dates;
    EndDate_Edit->SetBounds(240, 26, 130, 24);
    auto* numbers = group(Panel3, "选择凭证编号范围", 12, 78, 520, 96);
    StartNumber_Edit = closeEdit(numbers, 60, 26, 130);
    StartNumber_Edit->Name = "StartNumber_Edit";
    closeLabel(numbers, "至", 210, 28, 20);
    EndNumber_Edit = closeEdit(numbers, 240, 26, 130);
    EndNumber_Edit->Name = "EndNumber_Edit";
    closeLabel(numbers, "凭证类型", 60, 62, 70);
    cbCountType = new TComboBox(this);
    cbCountType->Name = "cbCountType";
    cbCountType->Parent = numbers;
    cbCountType->Style = csDropDownList;
    cbCountType->SetBounds(140, 60, 230, 24);
    Info_Label1 = blue(closeLabel(Panel3, "（提示信息：如果您不进行选择，默认是对所有符合", 24, 186, 490));
    Info_Label2 = blue(closeLabel(Panel3, "条件凭证进行操作。）", 24, 208, 490));

    Panel4 = page("Panel4");
    auto* result = group(Panel4, "返回信息", 12, 8, 520, 110);
    Return_Label1 = closeLabel(result, "本期共有凭证：", 16, 30, 490);
    Return_Label2 = closeLabel(result, "其中成功记账：", 16, 62, 490);

    Load_Button = closeButton(BottomPanle, "调阅凭证(&L)", 110, 8);
    Load_Button->Name = "Load_Button";
    Load_Button->OnClick = [this](TObject*) { OpenCurrentVoucher(); };
    Up_Button = closeButton(BottomPanle, "上一步(&B)", 200, 8);
    Up_Button->Name = "Up_Button";
    Up_Button->OnClick = [this](TObject*) { PreviousPage(); };
    Next_Button = closeButton(BottomPanle, "下一步(&N)", 290, 8);
    Next_Button->Name = "Next_Button";
    Next_Button->Default = true;
    Next_Button->OnClick = [this](TObject*) { NextPage(); };
    Cancel_Button = closeButton(BottomPanle, "退出(&X)", 380, 8);
    Cancel_Button->Name = "Cancel_Button";
    Cancel_Button->Cancel = true;
    Cancel_Button->ModalResult = mrCancel;
    // Both calls need the finished controls, so they stand at the end: the first fills the type
    // box, the second sets dates, texts and buttons and shows page 1.
    LoadVoucherTypes();
    PrepareForKind();
}

// Sets only the page number and what is visible. The state of the buttons is left to the callers,
// as it depends on the direction of the move.
void TfrmAccounter::ShowPage(int page)
{
    Page = page;
    Panel1->Visible = page == 1;
    Panel2->Visible = page == 2;
    Panel3->Visible = page == 3;
    Panel4->Visible = page == 4;
}

// VoucherTypes and the items of the box are filled in the same order, because RunOperation uses
// the box's index to find the id in VoucherTypes.
void TfrmAccounter::LoadVoucherTypes()
{
    std::string g;
    GetSystemData("counttype", g);
    int group = StrToIntLoose(g);
    // Only groups 1 to 9 are accepted. A setting of 3 stays 3, while 12, 0 or a negative number
    // falls back to group 1.
    if (group > 9 || group <= 0)
        group = 1;
    VoucherTypes.clear();
    cbCountType->Items->Clear();
    TClientDataSet ds;
    // If the query fails or finds no type, both lists stay empty, without the entry for all
    // vouchers; RunOperation then sends type 0.
    if (!DmOpenSQL("select Id,FullName,Name,GroupNo,MaxNo from d_cw_CountType  where GroupNo=" + std::to_string(group), &ds) ||
        ds.RecordCount() == 0)
        return;
    VoucherTypes.emplace_back("全部凭证", "");
    for (ds.First(); !ds.Eof(); ds.Next())
        VoucherTypes.emplace_back(ds.FieldByName("FullName")->AsString(), ds.FieldByName("Id")->AsString());
    for (const auto& t : VoucherTypes)
        cbCountType->Items->Add(t.first);
    cbCountType->ItemIndex = 0;
}

void TfrmAccounter::PrepareForKind()
{
    ShowPage(1);
    std::string start, end;
    GetPeriodDates(CurrentPeriod, start, end);
    // A date that cannot be read leaves its picker as it was, since the picker is written only
    // after a successful conversion.
    TDateTime d{};
    if (TryStrToDate(start, d))
        StartDate_Edit->Date = d;
    if (TryStrToDate(end, d))
        EndDate_Edit->Date = d;
    Load_Button->Enabled = false;
    Up_Button->Enabled = false;
    Next_Button->Enabled = true;
    // The three blue lines form one warning, that posted vouchers can no longer be edited or
    // deleted. It is shown for posting only.
    const auto notes = [this](bool shown) {
        RecordLabel3->Visible = shown;
        RecordLabel4->Visible = shown;
        RecordLabel5->Visible = shown;
    };
    // 'W' posts, 'U' takes posting back and 'C' takes audits back. Only texts are chosen here;
    // RunOperation reads Kind again to choose the procedure.
    switch (Kind) {
    case 'W':
        SetDialogTitle("凭证记账");
        RecordLabel1->Caption = "本模块根据用户的定义进行记账，包括总账和各明细";
        RecordLabel2->Caption = "分类账。便于查询账簿和输出报表。";
        notes(true);
        break;
    case 'U':
        SetDialogTitle("撤销记账");
        RecordLabel1->Caption = "本模块根据用户的定义进行撤销记账，包括总账和明细";
        RecordLabel2->Caption = "账,撤销记账后系统将自动删除未记账的结转损益凭证！";
        notes(false);
        break;
    case 'C':
        SetDialogTitle("撤销审核");
        RecordLabel1->Caption = "本模块根据用户的定义进行撤销审核，包括所有的凭";
        RecordLabel2->Caption = "证！";
        notes(false);
        break;
    default:
        break;
    }
}

// Writes one row per record from row 1, so 20 records need a RowCount of 21. The two mark columns
// turn a name into a tick, while checkId keeps the name itself.
void TfrmAccounter::FillVoucherList(TClientDataSet& ds)
{
    GrdMain->ClearRows();
    GrdMain->RowCount = ds.RecordCount() + 1;
    int row = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++row;
        const auto set = [&](const char* col, const std::string& v) { GrdMain->SetCellByName(col, row, v); };
        set("FIX", std::to_string(row));
        set("Date", ds.FieldByName("Date")->AsString());
        set("Name", ds.FieldByName("TypeName")->AsString());
        set("checkeName", ds.FieldByName("checkeName")->AsString().empty() ? "" : "√");
        set("accounterName", ds.FieldByName("accounterName")->AsString().empty() ? "" : "√");
        set("Summary", ds.FieldByName("Summary")->AsString());
        set("BilId", ds.FieldByName("BilId")->AsString());
        set("checkId", ds.FieldByName("checkeName")->AsString());
        set("CheckError", ds.FieldByName("CheckError")->AsString());
    }
}

// Counts the rows with a positive BilId and not RowCount, so that a blank row is not taken for a
// voucher.
int TfrmAccounter::ListedVouchers() const
{
    int n = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        n += StrToIntLoose(GrdMain->GetCellByName("BilId", r)) > 0 ? 1 : 0;
    return n;
}

// Moves one page forward and does the work that belongs to the page it arrives at: the list is
// loaded on the way to page 2, the operation runs on the way to page 4.
void TfrmAccounter::NextPage()
{
    if (Page == 1) {
        ShowPage(2);
        Load_Button->Enabled = true;
        Up_Button->Enabled = true;
        // The list is fetched once and then kept, so going back and forth does not query again.
        // ListLoaded is set only when rows came back; after an empty answer, the next step from
        // page 1 to page 2 asks again.
        if (!ListLoaded) {
            Screen->Cursor = crSQLWait;
            std::string start, end;
            GetPeriodDates(CurrentPeriod, start, end);
            TClientDataSet ds;
            // The list takes in the whole current period. The ranges chosen on page 3 do not
            // narrow it; they apply to the operation alone.
            const int rc = DmOpenProc("D_CW_KeepAccounts;1",
                                      {"@Mode", "@bilID", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber",
                                       "@CountType", "@VchRow", "@ErrorMessage"},
                                      {Variant(0), Variant(CurrentPeriod), Variant(""), Variant(start), Variant(end),
                                       Variant(0), Variant(0), Variant(0), Variant(0), Variant("")},
                                      &ds);
            if (rc <= 0 && ds.RecordCount() > 0) {
                FillVoucherList(ds);
                ListLoaded = true;
            }
            Screen->Cursor = crDefault;
        }
    } else if (Page == 2) {
        ShowPage(3);
        Load_Button->Enabled = false;
    } else if (Page == 3) {
        ShowPage(4);
        // Both ways out of page 4 are shut before the operation starts, so one dialog runs it once
        // at most.
        Up_Button->Enabled = false;
        Next_Button->Enabled = false;
        RunOperation();
    }
}

// Page 4 has no branch, as there is no step back from a finished operation. Each move restores the
// buttons to the state they had on the page it returns to.
void TfrmAccounter::PreviousPage()
{
    if (Page == 2) {
        ShowPage(1);
        Load_Button->Enabled = false;
        Up_Button->Enabled = false;
    } else if (Page == 3) {
        ShowPage(2);
        Load_Button->Enabled = true;
    }
}

void TfrmAccounter::OpenCurrentVoucher()
{
    // A voucher can be opened from the button and by a double click on the grid; this check binds
    // both to the list page.
    if (Page != 2)
        return;
    const int id = StrToIntLoose(GrdMain->GetCellByName("BilId", GrdMain->Row));
    if (id != 0)
        OpenFunctionByCaption(id, 1000, "凭证录入");
}

// Sends the ranges of page 3 to the server and writes the outcome on page 4. The return value is
// not used by NextPage; the user learns the result from the message and the labels.
bool TfrmAccounter::RunOperation()
{
    const std::string start = StartDate_Edit->DateText(), end = EndDate_Edit->DateText();
    const int from = StrToIntLoose(std::string(StartNumber_Edit->Text));
    const int to = StrToIntLoose(std::string(EndNumber_Edit->Text));
    const int index = cbCountType->ItemIndex;
    // An index outside VoucherTypes, such as -1 with nothing selected, gives type 0 instead of
    // reading past the list.
    const int type = index >= 0 && index < static_cast<int>(VoucherTypes.size())
                         ? StrToIntLoose(VoucherTypes[static_cast<size_t>(index)].second)
                         : 0;
    // The same word goes into the success message and the result label. Any kind other than 'U'
    // and 'C' is treated as posting, here as well as in the calls below.
    const char* op = Kind == 'U' ? "撤销记账" : Kind == 'C' ? "撤销审核" : "记账";
    TParams out;
    int rc = 0;
    // Taking audits back belongs to the procedure that also delivers the list, under mode 20.
    // Posting and its reversal share the other one and differ only in the mode, 1 and -1. The two
    // parameter lists are not the same: the second has no @bilID, so names and values must be kept
    // in step for each call.
    if (Kind == 'C')
        rc = DmExecuteProc("D_CW_KeepAccounts;1",
                           {"@Mode", "@bilID", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType",
                            "@VchRow", "@ErrorMessage"},
                           {Variant(20), Variant(0), Variant(OperatorID), Variant(start), Variant(end), Variant(from),
                            Variant(to), Variant(type), Variant(0), Variant("")},
                           &out);
    else
        rc = DmExecuteProc("D_CW_Accounts;1",
                           {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                            "@ErrorMessage"},
                           {Variant(Kind == 'U' ? -1 : 1), Variant(OperatorID), Variant(start), Variant(end), Variant(from),
                            Variant(to), Variant(type), Variant(0), Variant("")},
                           &out);
    // By now there is nothing left to cancel, so the button reads as a confirmation, after a
    // failure too. Its modal result remains mrCancel, and the opener does not look at it.
    Cancel_Button->Caption = "确定(&X)";
    if (rc < 0) {
        closeInfo(closeOut(out, "@ErrorMessage"));
        return false;
    }
    closeInfo(std::string("本次") + op + "操作成功！");
    const std::string rows = closeOut(out, "@VchRow");
    // The period's total is the list of page 2; the server counts only the
    // vouchers it changed.
    Return_Label1->Caption = "本期共有凭证：" + std::to_string(ListedVouchers()) + " 张";
    Return_Label2->Caption = std::string("其中成功") + op + "：" + rows + " 张";
    return true;
}

// ---- 年结存 --------------------------------------------------------------------------------

std::string YearCloseBackupName(const std::string& dbName, const std::string& loginDate, const std::string& now)
{
    // Takes the time out of a 19-character date and time: eight characters from index 11, such as
    // 14:07:09. Shorter text gives an empty time instead of an exception from substr.
    std::string t = now.size() >= 19 ? now.substr(11, 8) : std::string();
    // Windows does not allow colons in file names, so 14:07:09 becomes 14-07-09.
    for (char& ch : t)
        if (ch == ':')
            ch = '-';
    return FitBackupName("JC_" + dbName, loginDate + "@" + t);
}

// Any result from 0 up is a success; the negative codes each have their reason, and one not listed
// gets the general text.
std::string YearCloseMessage(int result)
{
    if (result >= 0)
        return "年结存成功，点击确认退出！";
    switch (result) {
    case -1001: return "数据库操作失败！";
    case -1002: return "没有开帐，不需要进行年结存！";
    case -1: return "12月份还没有期末结账，请期末结账后再进行年结存！";
    case -2: return "有未记账的凭证存在，不能进行年结存！";
    default: return "未知错误，请与开发商联系！";
    }
}

TfrmYearClose::TfrmYearClose(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmYearClose";
    SetBounds(0, 0, 440, 280);
    SetDialogTitle("年结存");
    // Each of the five lines moves y down by 24, from 12 to 132 after the last. The check box
    // below is placed from y, so a line added to the list pushes it down.
    int y = 12;
    for (const char* line : {"年结存将结存所有的账本数据，将当前", "的余额作为新一年的初始值，并清除本年的", "明细数据。",
                             "注意：在作年结存前，一定要先作数据备份！", "年结存需要较长时间，请耐心等待。"}) {
        closeLabel(MainPanle, line, 16, y, 400);
        y += 24;
    }
    GCheckBox1 = new TCheckBox(MainPanle);
    GCheckBox1->Parent = MainPanle;
    GCheckBox1->Caption = "清除停用的基础资料";
    GCheckBox1->SetBounds(16, y + 8, 240, 22);
    GBitbtn1 = closeButton(BottomPanle, "开始结存", 240, 8);
    GBitbtn1->OnClick = [this](TObject*) {
        if (Run())
            ModalResult = mrOk;
    };
    GBitbtn2 = closeButton(BottomPanle, "放弃退出", 330, 8);
    GBitbtn2->ModalResult = mrCancel;
    // Run reaches the backup only through this member, which takes the account set and the file
    // name and returns 0 for success.
    BackUp = [](const std::string& zt, const std::string& name) { return karst::admin::CallBackUpDataBase(zt, name); };
}

// The order is the point of this method: backup, then the year close, then the new period, then
// the login date. Each step starts only if the one before it succeeded.
bool TfrmYearClose::Run()
{
    // The format yields exactly the 19 characters from which YearCloseBackupName cuts the time.
    const std::string now = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
    const int backup = BackUp(CurrentZtName, YearCloseBackupName(CurrentDBName, LoginDateText, now));
    // -2 gets its own message because the user can cure it, by changing how the database login is
    // set up. It must be tested before the general check, which would catch it too.
    if (backup == -2) {
        closeInfo("请设置数据库连接参数为<SQL SERVER身份验证>，目前系统不支持<Windows身份验证>下的自动备份。只有自动备份才能进行年结存！");
        return false;
    }
    // The books change only after a backup that was really made.
    if (backup != 0) {
        closeInfo("自动备份失败，不能进行年结存！");
        return false;
    }
    closeInfo("系统已进行了自动备份，如发现年结存后数据有问题，请把数据发回厂商处理");
    const int rc = DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(GCheckBox1->Checked ? 1 : 0)});
    // Success and refusal both go through the same table of messages, so the code is shown before
    // it is tested.
    closeInfo(YearCloseMessage(rc));
    if (rc < 0)
        return false;
    // Must come before the login date is moved, since that step works from the opening period.
    LoadCurrentPeriod();
    // The new year opens in its first period: a login date left in the year
    // just closed would be the default date of every new bill and voucher,
    // which the server refuses now.
    MoveLoginDateIntoOpeningPeriod();
    return true;
}

// One call registers all openers of the period-end work, including those of the audit and cashier
// lists, so these need no separate call where this one is made.
void RegisterLedgerCloseOpeners()
{
    RegisterLedgerCheckeOpeners();
    RegisterSetPeriodOpener();
    TOpenerTable::Instance().Register("OpenYearClose", [](const TOpenerArgs&) {
        // The dialog lives on the stack without an owner and is gone when the opener returns. The
        // result true says that the opener ran, not that the year was closed.
        TfrmYearClose f(nullptr);
        f.ShowModal();
        return true;
    });
    TOpenerTable::Instance().Register("OpenJZSY", [](const TOpenerArgs&) {
        TfrmJZSY f(nullptr);
        // The voucher window opens after the modal dialog is gone, with the
        // focus: otherwise the main window, active again, gave the focus
        // back to the window that had it before and that came in front.
        if (f.ShowModal() == mrOk && f.NewBilID > 0)
            if (TfrmBilCount* voucher = OpenBilCount(static_cast<int>(f.NewBilID), 0))
                voucher->SetFocus();
        return true;
    });
    TOpenerTable::Instance().Register("OpenSetMonthOver", [](const TOpenerArgs& a) {
        // Any kind other than 'U' becomes 'C', so the dialog meets only the two values it knows.
        TfrmSetMonthOver f(nullptr, a.Kind == 'U' ? 'U' : 'C');
        f.ShowModal();
        return true;
    });
    TOpenerTable::Instance().Register("OpenAccounter", [](const TOpenerArgs& a) {
        // The kind is passed on unchanged, as the wizard itself tells posting, its reversal and
        // the withdrawal of audits apart.
        TfrmAccounter f(nullptr, a.Kind);
        f.ShowModal();
        return true;
    });
}

} // namespace karst::ledger
