/*
 * Runs a voucher search window: a condition box, a server query and a grid of voucher lines that
 * lead back to their vouchers. Dates, type and number range go to the procedure; audit, posting,
 * red state and records are filtered here on the returned rows. The conditions live in Params, and
 * the columns must be set up before rows are loaded, since cells are written by column name.
 * Opening and red reversal both work from the voucher id hidden in the row.
 */
#include "uAccountSearch.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uBilCount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uLedgerConBox.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <functional>
#include <vector>

namespace karst::ledger {
namespace {

TKarstTButton* searchButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type = tbtNone)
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

// A tree id condition: the record itself and every record below it.
bool searchUnder(const std::string& field, const std::string& id)
{
    // Tree ids carry the parent's id as a prefix: id "00001" accepts "00001" and "0000100002" but
    // not "00002". An empty id accepts everything, while an empty field fails against a set id, so
    // a line without that record drops out.
    return id.empty() || field.compare(0, id.size(), id) == 0;
}

// A picked record id; a blank picker reads back as "", "0" or the root.
// The operators (maker, auditor, poster) are typed as their ids, and there
// "00000" (or the name 系统管理员) is the administrator, no root.
std::string searchPicked(const TParamsList& p, int kind)
{
    std::string v = Trim(p.GetParamValue(kind));
    const bool operatorKind = kind >= kSearchMaker;
    if (v.empty() && operatorKind)
        v = Trim(p.GetParamText(kind));
    if (operatorKind && (v == "00000" || v == "系统管理员" || Trim(p.GetParamText(kind)) == "系统管理员"))
        return "00000";
    // Anything shorter than five characters counts as no choice, and so does the root of a tree;
    // the empty result makes searchUnder accept the line. The administrator has to return earlier,
    // or "00000" would be blanked here and that filter lost.
    return v.size() < 5 || v == "00000" ? std::string() : v;
}

} // namespace

TfrmAccountSearch::TfrmAccountSearch(TComponent* AOwner, char kind) : TfrmMDIParent("凭证查找", AOwner)
{
    Name = "frmAccountSearch";
    Kind = kind;
    tbtQuery = searchButton(this, "tbtQuery", "查询条件");
    tbtVoucher = searchButton(this, "tbtVoucher", "调阅凭证");
    tbtRed = searchButton(this, "tbtRed", "红冲");
    btnPrint = searchButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnHelp = searchButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = searchButton(this, "tbtClose", "退出", TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) {
        if (AskConditions()) {
            SetupColumns();
            LoadVouchers();
        }
    };
    tbtVoucher->OnClick = [this](TObject*) { OpenVoucherOfRow(); };
    tbtRed->OnClick = [this](TObject*) { RedReverseCurrent(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenVoucherOfRow(); };
    RedVoucher = std::make_unique<TTitleCount>();
}

void TfrmAccountSearch::AddDefaultConditions()
{
    // Existing conditions are kept, so asking again starts from the last answers and a reload does
    // not reset them.
    if (Params && Params->Count() > 0)
        return;
    Params = std::make_unique<TParamsList>();
    Params->AddTerm(kSearchBegin, "开始时间", PeriodStartDate, PeriodStartDate);
    Params->AddTerm(kSearchType, "", "所有凭证", "0");
    Params->AddTerm(kSearchEnd, "结束时间", PeriodEndDate, PeriodEndDate);
    // Each state starts at value "0", which matches neither "1" nor "2" in the filter of
    // LoadVouchers and so lets both states through.
    Params->AddTerm(kSearchAudit, "是否审核", "所有凭证", "0");
    Params->AddTerm(kSearchPosted, "是否记账", "所有凭证", "0");
    Params->AddTerm(kSearchRed, "红字凭证", "所有凭证", "0");
    Params->AddTerm(kSearchNoFrom, "开始凭证号", "", "");
    Params->AddTerm(kSearchNoTo, "结束凭证号", "", "");
    Params->AddTerm(kSearchAccount, "会计科目", "", "");
    Params->AddTerm(kSearchUnit, "往来单位", "", "");
    Params->AddTerm(kSearchEmployee, "职员", "", "");
    Params->AddTerm(kSearchDepartment, "部门", "", "");
    Params->AddTerm(kSearchMaker, "制单人", "", "");
    Params->AddTerm(kSearchAuditor, "审核人", "", "");
    Params->AddTerm(kSearchPoster, "记账人", "", "");
    for (int k : {kSearchBegin, kSearchEnd})
        Params->SetEditKind(k, 6);
}

bool TfrmAccountSearch::AskConditions()
{
    AddDefaultConditions();
    if (!AskSearchCondition(*Params))
        return false;
    ShowConditionText();
    return true;
}

void TfrmAccountSearch::SetupColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("TypeName", "凭证编号", colkind::Text, 0, 0, true);
    c.AddColumn("Memo", "凭证摘要", colkind::Text, 0, 0, true);
    c.AddColumn("bPersoncode", "科目编号", colkind::Text, 0, 0, true);
    c.AddColumn("fullnamecn", "科目全名", colkind::Text, 0, 200, true);
    c.AddColumn("Assistant", "辅助核算", colkind::Text, 0, 0, true);
    c.AddColumn("Debit", "借方", colkind::Amount, 2, 0, true);
    c.AddColumn("Lend", "贷方", colkind::Amount, 2, 0, true);
    c.AddColumn("Checke", "审核", colkind::Text, 0, 0, true);
    c.AddColumn("Accounter", "记账", colkind::Text, 0, 0, true);
    c.AddColumn("Summary", "凭证说明", colkind::Text, 0, 0, true);
    c.AddColumn("Sheet", "附件", colkind::Text, 0, 0, true);
    // Not shown, but read back by name: BilID by opening and reversal. Red and RedOld are filled
    // for each row before RefreshRedRows runs.
    for (const char* hidden : {"BilID", "Red", "RedOld"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    c.SetRedColumn("Debit", true);
    c.SetRedColumn("Lend", true);
    GrdMain->RedDisplay = true;
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

void TfrmAccountSearch::LoadVouchers()
{
    AddDefaultConditions();
    const TParamsList& p = *Params;
    const auto date = [&p](int k) {
        const std::string t = p.GetParamText(k);
        return t.empty() ? p.GetParamValue(k) : t;
    };
    TClientDataSet ds;
    // The number limits come from the text of their conditions but the type from its value,
    // because the type's text is a caption such as 所有凭证. Each is turned into a number and back, so
    // the procedure does not get the raw input.
    DmOpenProc("D_CW_Search;1", {"@szBeginDate", "@szEndDate", "@szCountType", "@szBeginNO", "@szEndNO"},
               {Variant(date(kSearchBegin)), Variant(date(kSearchEnd)),
                Variant(std::to_string(StrToIntLoose(p.GetParamValue(kSearchType)))),
                Variant(std::to_string(StrToIntLoose(p.GetParamText(kSearchNoFrom)))),
                Variant(std::to_string(StrToIntLoose(p.GetParamText(kSearchNoTo))))},
               &ds);
    // The window's own filter over the server's rows.
    const std::string audit = p.GetParamValue(kSearchAudit), posted = p.GetParamValue(kSearchPosted),
                      red = p.GetParamValue(kSearchRed);
    // Pairs each record condition with the row field it is tested against. "checke" and
    // "Accounter" serve twice: as the operator's id here, and as the audited and posted marks in
    // the filter below.
    const struct {
        int kind;
        const char* field;
    } records[] = {{kSearchAccount, "BId"},  {kSearchUnit, "UId"},      {kSearchEmployee, "EId"},  {kSearchDepartment, "DId"},
                   {kSearchMaker, "InPutId"}, {kSearchAuditor, "checke"}, {kSearchPoster, "Accounter"}};
    // Runs in both passes below and must give the same answer each time, since the first pass
    // sizes the grid for the second.
    const auto keep = [&](TClientDataSet& d) {
        if (d.FieldByName("BIlId")->AsInteger() <= 0)
            return false;
        const bool checked = !d.FieldByName("checke")->AsString().empty();
        const bool booked = !d.FieldByName("Accounter")->AsString().empty();
        const bool redOld = d.FieldByName("RedOld")->AsString() == "T";
        // For audit and posting, "1" asks for the mark and "2" for its absence. The red condition
        // differs: "1" hides lines marked RedOld and "2" keeps those alone.
        if ((audit == "1" && !checked) || (audit == "2" && checked))
            return false;
        if ((posted == "1" && !booked) || (posted == "2" && booked))
            return false;
        if ((red == "1" && redOld) || (red == "2" && !redOld))
            return false;
        for (const auto& r : records)
            if (!searchUnder(d.FieldByName(r.field)->AsString(), searchPicked(p, r.kind)))
                return false;
        return true;
    };
    GrdMain->ClearRows();
    int count = 0;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            if (keep(ds))
                ++count;
    // Row 0 is the header, so 5 lines need 6 rows. With no line kept, the grid still has one blank
    // row under the header.
    GrdMain->RowCount = count == 0 ? 2 : count + 1;
    int row = 0;
    std::string last;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (!keep(ds))
                continue;
            ++row;
            const std::string id = ds.FieldByName("BIlId")->AsString();
            // Date and number appear only on the first line of a run with the same id: ids 7, 7, 9
            // fill them on rows 1 and 3. As last changes only for kept rows, a voucher whose first
            // line was filtered out shows them on its next kept line.
            const bool first = id != last;
            last = id;
            auto set = [&](const char* col, const std::string& v) { GrdMain->SetCellByName(col, row, v); };
            set("FIX", std::to_string(row));
            if (first) {
                set("Date", ds.FieldByName("Date")->AsString());
                set("TypeName", ds.FieldByName("TypeName")->AsString());
            }
            set("Memo", ds.FieldByName("Memo")->AsString());
            set("bPersoncode", ds.FieldByName("bPersoncode")->AsString());
            set("fullnamecn", ds.FieldByName("FullNameCN")->AsString());
            set("Assistant", ds.FieldByName("Assistant")->AsString());
            set("Debit", ds.FieldByName("Debit")->AsString());
            set("Lend", ds.FieldByName("Lend")->AsString());
            set("Checke", ds.FieldByName("checke")->AsString().empty() ? "" : "√");
            set("Accounter", ds.FieldByName("Accounter")->AsString().empty() ? "" : "√");
            set("Sheet", ds.FieldByName("Sheet")->AsString());
            set("BilID", id);
            set("Red", ds.FieldByName("Red")->AsString());
            set("RedOld", ds.FieldByName("RedOld")->AsString());
        }
    GrdMain->RefreshRedRows();
}

bool TfrmAccountSearch::RedReverseCurrent()
{
    const int id = static_cast<int>(StrToIntLoose(GrdMain->GetCellByName("BilID", GrdMain->Row)));
    if (id <= 0)
        return false;
    // Red reversal is right 3 of the voucher entry, here as in the voucher
    // window.
    std::string rights;
    GetRightString("凭证录入", rights);
    // The length is tested first, so a short rights string counts as a refusal instead of being
    // indexed past its end.
    if (rights.size() <= 3 || rights[3] != '1') {
        ShowMsgDlg("你没有红冲凭证的权限，不能红冲！", "", mkInformation, {mbOK});
        return false;
    }
    // The same object serves each reversal, so it is cleared before new values go in. The reversal
    // gets the login date, the current period and the current operator rather than anything read
    // from the row.
    RedVoucher->Clear();
    RedVoucher->BilId = id;
    RedVoucher->Date = LoginDateText;
    RedVoucher->period = CurrentPeriod;
    RedVoucher->InPutId = OperatorID;
    if (!RedVoucher->RedReverse())
        return false;
    LoadVouchers();
    return true;
}

void TfrmAccountSearch::OpenVoucherOfRow()
{
    OpenFunctionByCaption(static_cast<int>(StrToIntLoose(GrdMain->GetCellByName("BilID", GrdMain->Row))), 0, "凭证录入");
}

void RefreshVoucherSearchWindows()
{
    // The windows are collected first, so the screen's form list is not being walked while the
    // reloads run. Those without conditions or a grid are passed over.
    std::vector<TfrmAccountSearch*> windows;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<TfrmAccountSearch*>(Screen->Forms(i)); f && f->Params && f->GrdMain)
            windows.push_back(f);
    for (TfrmAccountSearch* f : windows)
        f->LoadVouchers();
}

TfrmAccountSearch* OpenAccountSearch(char kind)
{
    auto* f = new TfrmAccountSearch(Application->MainForm(), kind);
    // A cancelled box deletes the form before it was ever shown, and the registered opener turns
    // the nullptr into false.
    if (!f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->SetupColumns();
    f->LoadVouchers();
    f->Show();
    return f;
}

void RegisterAccountSearchOpener()
{
    TOpenerTable::Instance().Register("OpenAccountSearch", [](const TOpenerArgs& a) { return OpenAccountSearch(a.Kind) != nullptr; });
}

} // namespace karst::ledger
