/*
 * Lists business bills in a grid, lets the operator mark them, and turns the marks into vouchers
 * through stored procedures. The conditions come first, because the chosen bill type decides
 * whether marks may be edited; the list is then loaded with each bill marked by its own row
 * number. Equal marks become one voucher, so the text in the Select column is the state that
 * selecting, clearing, merging and citing share. Citing checks the period and the voucher date,
 * asks for confirmation, calls the database once per group and reloads the list.
 */
#include "uAccountCite.h"

#include "KarstToolBar.h"
#include "KarstVibGridsM.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "KarstOther.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/data/Params.h"

#include <map>

namespace karst::ledger {
namespace {

void citeInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

TKarstTButton* citeButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type = tbtNone)
{
    auto* b = new TKarstTButton(f);
    b->Name = name;
    b->Parent = f->ToolBar;
    if (type != tbtNone)
        b->BtnType = type;
    b->DefaultCaption = false;
    b->Caption = caption;
    return b;
}

// The message of a refused voucher; `number` names the bill concerned.
std::string citeRefusal(int result, const std::string& number)
{
    // Only three of the messages use the number. CiteVouchers passes the grid's number for a
    // single bill, and for a merged group the number the procedure gave back, which stays empty if
    // there was none.
    switch (result) {
    case -1023: return "职员删除或分类!";
    case -1022: return "往来单位删除或分类!";
    case -1021: return "部门删除或分类!";
    case -1020: return "科目删除或分类!";
    case -1005: return "单据【" + number + "】合并引入凭证时会导致凭证无分录，请重新设置！";
    case -4: return "单据【" + number + "】已经引入至凭证，不能再次引入！";
    case -1007: return "红冲单据【" + number + "】的原单据还没有引入凭证，不能单独引入！";
    default: return "数据操作失败!(错误编码：" + std::to_string(result) + ")";
    }
}

} // namespace

// The results are indexes into marks, not grid rows, so the caller has to map them back. Marks
// "1", "", "2", " 1 " give the groups {0, 3} and {2}: blank marks are left out and spaces around a
// mark do not count.
std::vector<std::vector<int>> CiteGroups(const std::vector<std::string>& marks)
{
    // Every group is kept, however many there are.
    std::vector<std::vector<int>> groups;
    // Leads from a mark to its place in groups. The map sorts by text, so "10" would come before
    // "2"; the order of first appearance is kept by the vector alone.
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < marks.size(); ++i) {
        const std::string m = Trim(marks[i]);
        if (m.empty())
            continue;
        auto it = index.find(m);
        if (it == index.end()) {
            index[m] = groups.size();
            groups.push_back({static_cast<int>(i)});
        } else {
            groups[it->second].push_back(static_cast<int>(i));
        }
    }
    return groups;
}

TfrmAccountCite::TfrmAccountCite(TComponent* AOwner) : TfrmMDIParent("凭证引入", AOwner)
{
    Name = "frmAccountCite";
    tbtQuery = citeButton(this, "tbtQuery", "查询条件");
    tbtOpenBill = citeButton(this, "tbtOpenBill", "调阅单据");
    tbtSelectAll = citeButton(this, "tbtSelectAll", "全选");
    tbtSelectNone = citeButton(this, "tbtSelectNone", "全消");
    tbtMerge = citeButton(this, "tbtMerge", "合并");
    tbtCite = citeButton(this, "tbtCite", "引入");
    tbtClose = citeButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) {
        if (AskConditions())
            LoadBills();
    };
    tbtOpenBill->OnClick = [this](TObject*) { OpenBillOfRow(); };
    tbtSelectAll->OnClick = [this](TObject*) { SelectAll(); };
    tbtSelectNone->OnClick = [this](TObject*) { SelectNone(); };
    tbtMerge->OnClick = [this](TObject*) { MergeAll(); };
    tbtCite->OnClick = [this](TObject*) { CiteVouchers(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    // The voucher date, the display switches and the count under the list
    // (the list windows' bottom strip is hidden until a window uses it).
    BottomPanle->Height = 32;
    BottomPanle->Visible = true;
    auto* dateLabel = new TLabel(this);
    dateLabel->Parent = BottomPanle;
    dateLabel->Caption = "制单日期";
    dateLabel->SetBounds(8, 8, 60, 20);
    LbDate = new TEdit(this);
    LbDate->Name = "LbDate";
    LbDate->Parent = BottomPanle;
    LbDate->SetBounds(72, 4, 100, 22);
    chkHideRed = new TCheckBox(this);
    chkHideRed->Name = "chkHideRed";
    chkHideRed->Parent = BottomPanle;
    chkHideRed->Caption = "不显示红冲单据";
    chkHideRed->SetBounds(190, 6, 130, 20);
    chkReturns = new TCheckBox(this);
    chkReturns->Name = "chkReturns";
    chkReturns->Parent = BottomPanle;
    chkReturns->Caption = "包含进货退货单";
    chkReturns->Checked = true;
    chkReturns->SetBounds(330, 6, 140, 20);
    lblCount = new TLabel(this);
    lblCount->Name = "lblCount";
    lblCount->Parent = BottomPanle;
    lblCount->Caption = "单据数量 0张";
    lblCount->SetBounds(480, 8, 140, 20);
    // The handlers are attached after the boxes have their starting state, so setting Checked
    // above cannot start LoadBills while GrdMain is still null.
    chkHideRed->OnClick = [this](TObject*) { LoadBills(); };
    chkReturns->OnClick = [this](TObject*) { LoadBills(); };

    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenBillOfRow(); };

    AddParamTerms({bBilType, bDateBegin, bDateEnd, bUtype, bEType, bDType});
    for (int k : {bBilType, bUtype, bEType, bDType})
        Params->SetEditKind(k, 2);
    // Text and value are both set, since LoadBills reads the text of a date term first and falls
    // back to its value only when the text is empty.
    Params->SetParamText(bDateBegin, PeriodStartDate);
    Params->SetParamValue(bDateBegin, PeriodStartDate);
    Params->SetParamText(bDateEnd, PeriodEndDate);
    Params->SetParamValue(bDateEnd, PeriodEndDate);
    // Needs GrdMain, so it comes last. MergeOffered is still false here and the marks start
    // read-only; LoadBills declares the columns again once the bill type is known.
    SetupColumns();
}

// An empty result means that no single type was chosen; "0" and "00000" count as that too.
// CheckBillType and LoadBills both go through here, so they agree on the type.
std::string TfrmAccountCite::BillType() const
{
    // The picker gives the type's id in the bill-type tree ("00002"); the
    // number of the type is what the checks and the list use.
    const std::string v = Trim(Params->GetParamValue(bBilType));
    if (v.empty() || v == "0" || v == "00000")
        return std::string();
    // Five characters are taken as a tree id and looked up. A shorter value such as "12" skips the
    // query and is returned as it stands, as is an id that the query does not find.
    if (v.size() == 5) {
        TSClientDataSet ds;
        if (DmOpenSQL("select Biltype from d_Biltype where DD = '" + StringReplace(v, "'", "''", true, false) + "'", &ds) &&
            ds.Active() && !ds.Eof())
            return ds.FieldByName("Biltype")->AsString();
    }
    return v;
}

bool TfrmAccountCite::AskConditions()
{
    if (!ShowConditionDialog())
        return false;
    // The voucher date goes back to the login date after each accepted box, replacing what the
    // operator typed before.
    LbDate->Text = LoginDateText;
    return CheckBillType();
}

// Runs after the box and before LoadBills, which reads both the visibility of chkReturns and
// MergeOffered. On the refusal of orders it returns before MergeOffered is set, so the flag keeps
// its former value.
bool TfrmAccountCite::CheckBillType()
{
    const std::string type = BillType();
    chkReturns->Visible = type == "2" || type == "12";
    chkReturns->Caption = type == "12" ? "包含销售退货单" : "包含进货退货单";
    if (type == "1" || type == "11") {
        citeInfo("订单不生成凭证，不能引入！");
        return false;
    }
    MergeOffered = !type.empty() && type != "0";
    return true;
}

void TfrmAccountCite::SetupColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Select", "选择标志", colkind::Integer, 0, 60, true);
    c.AddColumn("Date", "单据日期", colkind::Text, 0, 80, true);
    c.AddColumn("Number", "单据编号", colkind::Text, 0, 120, true);
    c.AddColumn("Summary", "摘要", colkind::Text, 0, 120, true);
    c.AddColumn("UName", "往来单位", colkind::Text, 0, 120, true);
    c.AddColumn("EName", "经办人", colkind::Text, 0, 80, true);
    c.AddColumn("DName", "部门", colkind::Text, 0, 80, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 2, 90, true);
    // These columns carry data for the code and are not shown: BilID tells data rows from blank
    // ones and opens or cites the bill, and period gives CiteVouchers the accounting period.
    for (const char* hidden : {"Red", "RedOld", "BilID", "BilType", "period"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // The mark is typed only when one bill type is listed.
    if (TGridColumn* select = c.ByName("Select"))
        select->ReadOnly = !MergeOffered;
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Counts by BilID and not by RowCount, because an empty list still keeps one blank row under the
// header.
int TfrmAccountCite::DataRows() const
{
    int n = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!GrdMain->GetCellByName("BilID", r).empty())
            ++n;
    return n;
}

void TfrmAccountCite::LoadBills()
{
    // Declared anew on each load so that the ReadOnly state of the Select column follows the
    // current MergeOffered.
    SetupColumns();
    TClientDataSet ds;
    const auto dateOf = [this](int kind) {
        const std::string t = Params->GetParamText(kind);
        return t.empty() ? Params->GetParamValue(kind) : t;
    };
    // The return value is kept, since CiteVouchers later refuses to work when it is 2 or more. The
    // display filter below does not change it.
    ListReturn = DmOpenProc("d_Cw_GetCiteBil;1",
                            {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szEID", "@szUID", "@szDID", "@szBilNum"},
                            {Variant(dateOf(bDateBegin)), Variant(dateOf(bDateEnd)), Variant(BillType()),
                             Variant(Params->GetParamValue(bEType)), Variant(Params->GetParamValue(bUtype)),
                             Variant(Params->GetParamValue(bDType)), Variant("0")},
                            &ds);
    // The display filter: red-reversed bills and returns.
    const bool hideRed = chkHideRed->Checked;
    // An unticked box counts only while it is visible; after a change to a type without returns
    // its old state must not hide rows.
    const bool noReturns = chkReturns->Visible && !chkReturns->Checked;
    GrdMain->ClearRows();
    int row = 0;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int type = ds.FieldByName("BilType")->AsInteger();
            if (hideRed && (ds.FieldByName("Red")->AsString() == "T" || ds.FieldByName("RedOld")->AsString() == "T"))
                continue;
            if (noReturns && (type == 3 || type == 13))
                continue;
            // Counts only the rows that pass the filter, so row numbers have no gaps and the label
            // shows the bills listed, not those fetched.
            ++row;
            if (GrdMain->RowCount <= row)
                GrdMain->RowCount = row + 1;
            for (const char* f : {"Date", "Number", "Summary", "UName", "EName", "DName", "Amount", "Red", "RedOld", "BilID",
                                  "BilType", "period"})
                GrdMain->SetCellByName(f, row, ds.FieldByName(f)->AsString());
            GrdMain->SetCellByName("FIX", row, std::to_string(row));
        }
    // Row 0 is the header: three bills give RowCount 4, and no bills give 2, which leaves one
    // blank row.
    GrdMain->RowCount = row + 1 < 2 ? 2 : row + 1;
    lblCount->Caption = "单据数量 " + std::to_string(row) + "张";
    tbtSelectNone->Enabled = MergeOffered;
    tbtMerge->Enabled = MergeOffered;
    // A fresh list starts with one voucher per bill, and marks typed earlier are lost on reload,
    // including a click on either display box.
    SelectAll();
}

// Row numbers differ, so each bill forms a group of its own: rows 1, 2 and 3 become three
// vouchers. Blank rows get an empty mark, which CiteGroups ignores.
void TfrmAccountCite::SelectAll()
{
    for (int r = 1; r < GrdMain->RowCount; ++r)
        GrdMain->SetCellByName("Select", r, GrdMain->GetCellByName("BilID", r).empty() ? "" : std::to_string(r));
}

void TfrmAccountCite::SelectNone()
{
    for (int r = 1; r < GrdMain->RowCount; ++r)
        GrdMain->SetCellByName("Select", r, "");
}

void TfrmAccountCite::MergeAll()
{
    if (!MergeOffered || DataRows() == 0)
        return;
    // The same mark on all bills makes CiteGroups return a single group, and so one voucher for
    // the whole list.
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!GrdMain->GetCellByName("BilID", r).empty())
            GrdMain->SetCellByName("Select", r, "1");
}

int TfrmAccountCite::CiteVouchers()
{
    // marks and rows grow together: the index that CiteGroups returns for a mark finds its grid
    // row in rows.
    std::vector<std::string> marks;
    std::vector<int> rows;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (GrdMain->GetCellByName("BilID", r).empty())
            continue;
        marks.push_back(GrdMain->GetCellByName("Select", r));
        rows.push_back(r);
    }
    const auto groups = CiteGroups(marks);
    if (groups.empty()) {
        citeInfo("当前未设置任何凭证，不能引入！");
        return -1;
    }
    if (ListReturn >= 2) {
        citeInfo("所设置的单据不能跨期间引入，请检查单据！！");
        return -1;
    }
    // The first data row can stand for the rest, marked or not, because lists over several periods
    // were refused above. rows is not empty here, since there is at least one group.
    const int period = static_cast<int>(StrToIntLoose(GrdMain->GetCellByName("period", rows.front())));
    std::string start, end;
    GetPeriodDates(period, start, end);
    std::string date = StringReplace(Trim(std::string(LbDate->Text)), "/", "-", true, false);
    TDateTime parsed;
    // The order inside the condition matters: date is parsed, rewritten as yyyy-mm-dd, and only
    // then compared as text. Without the padding "2024-3-5" would sort after "2024-03-31" and be
    // refused.
    if (!TryStrToDate(date, parsed) || (date = FormatDateTime("yyyy-mm-dd", parsed)) < start || date > end) {
        citeInfo("制单日期不在单据的会计期间内，请修改！");
        return -1;
    }
    if (ShowMsgDlg("您确定要将作了标记的单据引入至凭证吗？", "提示", mkConfirmation, {mbYes, mbNo}) != mrYes)
        return -1;
    int made = 0;
    for (const auto& group : groups) {
        int rc = 0;
        std::string number;
        if (group.size() == 1) {
            const int row = rows[static_cast<size_t>(group.front())];
            TParams out;
            rc = DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo", "@InPutID"},
                               {Variant(GrdMain->GetCellByName("BilID", row)), Variant(""), Variant(OperatorID)}, &out);
            number = GrdMain->GetCellByName("Number", row);
        } else {
            // A merged group goes to the procedure as one comma-separated list of bill ids, for
            // example "12,15", in grid order.
            std::string ids;
            for (int i : group)
                ids += (ids.empty() ? "" : ",") + GrdMain->GetCellByName("BilID", rows[static_cast<size_t>(i)]);
            TParams out;
            rc = DmExecuteProc("D_Cw_CreateCiteAccount;1", {"@szBilID", "@szDate", "@szBilNumber", "@nPeriod", "@InPutID"},
                               {Variant(ids), Variant(date), Variant(""), Variant(period), Variant(OperatorID)}, &out);
            if (const TParam* p = out.FindParam("@szBilNumber"))
                number = p->AsString();
        }
        // A refused group is reported and the loop goes on, so vouchers made before or after it
        // stand and made counts only the successes. The result can therefore be 0, while -1 is
        // returned only before a procedure has run.
        if (rc == 0)
            ++made;
        else
            citeInfo(citeRefusal(rc, number));
    }
    citeInfo("已标志的单据引入凭证完成，共引入" + std::to_string(made) + "张凭证！");
    LoadBills();
    return made;
}

void TfrmAccountCite::OpenBillOfRow()
{
    // The dispatcher finds the bill's type and window from its id.
    const int id = static_cast<int>(StrToIntLoose(GrdMain->GetCellByName("BilID", GrdMain->Row)));
    if (id > 0)
        OpenFunctionByCaption(id, 0, "");
}

TfrmAccountCite* OpenAccountCite()
{
    auto* f = new TfrmAccountCite(Application->MainForm());
    // AskConditions has to come before LoadBills because it sets the bill type state. After a
    // cancel or an order type the window is deleted unshown and the caller gets nullptr.
    if (!f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->LoadBills();
    f->Show();
    return f;
}

void RegisterAccountCiteOpener()
{
    TOpenerTable::Instance().Register("OpenAccountCite", [](const TOpenerArgs&) { return OpenAccountCite() != nullptr; });
}

} // namespace karst::ledger
