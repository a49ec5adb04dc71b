/*
 * Lists the bills of a period, either plain or grouped with subtotals. The kind letter picks a row
 * of WbKinds, and that row decides the title, the extra condition, the grouping fields and three
 * of the columns. The constructor asks for the conditions; OpenWestBook then keeps the form only
 * if they were accepted, declares the columns and loads. LoadData fetches the bills into a
 * temporary dataset, adds subtotals when the kind has a group, and copies the result into the
 * form's own dataset for the grid.
 */
#include "uWestBook.h"

#include "BookRecipe.h"
#include "SummaryTerms.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uCarpetAccount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

struct WbKind {
    char kind;
    const char* title;
    // Number of the condition asked besides the two dates; 0 adds none. LoadData reads the same
    // numbers back as literals, so a change here must be made there too.
    int term;
    // This field and the next go to AddGroupSubtotals. Kind T leaves both empty because it is
    // never grouped.
    const char* code;
    const char* name;
    // Field and caption of three more columns. A grouped kind leaves its own party out of them.
    const char* extra[3][2];
};

const WbKind WbKinds[] = {
    {'C', "客户流水账", 6, "Uid", "uname", {{"eFullName", "经办人"}, {"dName", "部门全名"}, {"SName", "仓库全名"}}},
    {'P', "供应商流水账", 5, "Uid", "uname", {{"eFullName", "经办人"}, {"dName", "部门全名"}, {"SName", "仓库全名"}}},
    {'E', "职员流水账", 8, "Eid", "eName", {{"dName", "部门全名"}, {"uname", "单位全名"}, {"SName", "仓库全名"}}},
    {'S', "仓库流水账", 9, "Sid", "SName", {{"eFullName", "经办人"}, {"dName", "部门全名"}, {"uname", "单位全名"}}},
    {'D', "部门流水账", 10, "Did", "dName", {{"eFullName", "经办人"}, {"SName", "仓库全名"}, {"uname", "单位全名"}}},
    {'T', "时间段流水账", 0, "", "", {{"eFullName", "经办人"}, {"dName", "部门全名"}, {"uname", "单位全名"}}},
};

const WbKind& wbKind(char k)
{
    for (const auto& w : WbKinds)
        if (w.kind == k)
            return w;
    // An unknown letter falls back to the T row, so that row must stay at index 5. The constructor
    // hands the found row's letter to the base class instead of the caller's, so title, columns
    // and query agree.
    return WbKinds[5];
}

} // namespace

TfrmWestBook::TfrmWestBook(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, wbKind(AKind).kind, nullptr)
{
    Name = "frmWestBook";
    SetTitle(wbKind(Kind).title);
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    tbtBill = ToolButton(this, "tbtBill", "调阅单据", 0);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtBill->OnClick = [this](TObject*) { BillClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { BillClick(); };
    // The grouped rows carry their own subtotals and total; a sort by a
    // header would tear them from their bills.
    GrdMain->DispTotal = false;
    GrdMain->SetSort(false);
    std::vector<int> terms = {TermDateBegin, TermDateEnd};
    if (wbKind(Kind).term)
        terms.push_back(wbKind(Kind).term);
    AddParamTerms(terms);
    UseConditionEditors(*Params);
    ShowConditionDialog();
}

void TfrmWestBook::DeclareColumns()
{
    const WbKind& k = wbKind(Kind);
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    c.AddColumn("NUMBER", "单据编号", colkind::Text, 0, 0, true);
    c.AddColumn("bilName", "单据类型", colkind::Text, 0, 0, true);
    c.AddColumn("summary", "摘要", colkind::Text, 0, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("PName", "制单人", colkind::Text, 0, 0, true);
    for (const auto& e : k.extra)
        c.AddColumn(e[0], e[1], colkind::Text, 0, 0, true);
    c.AddColumn("BILID", "Id", colkind::Text, 0, 0, false);
    c.AddColumn("Red", "Red", colkind::Text, 0, 0, false);
    c.AddColumn("RedOld", "RedOld", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // A reversed bill (RedOld) and its reversal (Red) are drawn red.
    for (const char* f : {"TaxAmount", "Amount", "Num"})
        c.SetRedColumn(f, true);
    GrdMain->RedDisplay = true;
    GrdMain->RedOnReversal = true;
    GrdMain->CostColumns.Clear();
    if (Kind != 'C')
        GrdMain->CostColumns.Add("Amount");
    GrdMain->ApplyColumns();
}

void TfrmWestBook::LoadData()
{
    auto v = [this](int kind) {
        const std::string x = Params->GetParamValue(kind);
        // A value of "0" is sent as an empty parameter, the same as a condition left blank.
        return x == "0" ? std::string() : x;
    };
    // Customer and supplier share the one parameter @szUID, so the kind decides which term fills
    // it; for the other kinds it stays empty.
    const std::string uid = Kind == 'C' ? v(6) : Kind == 'P' ? v(5) : std::string();
    TSClientDataSet rows;
    const int rc = DmOpenProc("D_Jxc_wastebook;1",
                              {"@cMode", "@szUID", "@szDID", "@szEID", "@szSID", "@szBeginDate", "@szEndDate", "@bilType"},
                              {Variant(std::string(1, Kind)), Variant(uid), Variant(v(10)), Variant(v(8)), Variant(v(9)),
                               Variant(v(TermDateBegin)), Variant(v(TermDateEnd)), Variant("")},
                              &rows);
    const WbKind& k = wbKind(Kind);
    // A failed call and kind T skip the subtotals and pass the rows on as they came. If grouping
    // yields nothing, the early return leaves the grid as it was.
    if (rc >= 0 && Kind != 'T') {
        auto grouped = AddGroupSubtotals(&rows, k.code, k.name, {"Amount"});
        if (!grouped)
            return;
        cdsGetRecordSet->SetData(grouped->Data());
    } else {
        cdsGetRecordSet->SetData(rows.Data());
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

void TfrmWestBook::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

// A row whose BILID is empty or not a number passes 0.
bool TfrmWestBook::BillClick() { return OpenBillOfRow(static_cast<int>(StrToInt64Def(RowCell(GrdMain, "BILID"), 0))); }

TfrmWestBook* OpenWestBook(char kind)
{
    auto* f = new TfrmWestBook(Application, kind);
    // A cancelled dialog means no book: the form is freed before anything is loaded and the caller
    // gets null, so the result must be tested.
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
