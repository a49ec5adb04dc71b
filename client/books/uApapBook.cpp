/*
 * Builds the receivable or payable book and the flat list opened from it. One kind character picks
 * the captions, the amount columns and the mode sent to the stored procedure. Conditions fill the
 * period, Refresh loads the rows, and a row's ID and opening balance are handed on to the detail
 * window. ParentId and IsList together decide which part of the unit tree a load asks for.
 */
#include "uApapBook.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uArapDetail.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

// Every kind other than '0' is stored as '1', so later tests need to know just these two values.
TfrmApapBOOK::TfrmApapBOOK(TComponent* AOwner, char kind)
    : TfrmTradeGrid(kind == '0' ? "应付账款查询" : "应收账款查询", AOwner), Kind(kind == '0' ? '0' : '1')
{
    Name = "frmApapBOOK";
    ReportName = Kind == '1' ? "应收款" : "应付款";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    // Payables are what the goods cost: shown only with the right to see costs.
    const bool amounts = Kind == '1' || CanViewCost;
    const bool receivable = Kind == '1';
    // Increase and decrease swap fields with the kind: a receivable grows by debit, a payable by
    // credit. The captions therefore stay the same for both books.
    SetColumns({{"PerSonCode", receivable ? "客户编号" : "供应商编号", colkind::Text},
                {"FullName", receivable ? "客户全名" : "供应商全名", colkind::Text},
                {"QC", "期初余额", colkind::Amount, true, amounts},
                {receivable ? "debit" : "credit", "本期增加", colkind::Amount, true, amounts},
                {receivable ? "credit" : "debit", "本期减少", colkind::Amount, true, amounts},
                {"QM", "期末余额", colkind::Amount, true, amounts},
                {"YSlimit", "信用额", colkind::Amount, false, receivable},
                {"CaoEr", "应收超额", colkind::Amount, true, receivable},
                {"ID", "Id", colkind::Text, false, false},
                {"ParId", "ParId", colkind::Text, false, false},
                {"SONNUM", "儿子数", colkind::Text, false, false}});
    btnDetail = ToolButton(this, "btnDetail", "明细账", 0, tbtNone);
    btnList = ToolButton(this, "btnList", "列表", 0, TBtnType::tbtList);
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, TBtnType::tbtReturn);
    btnDetail->OnClick = [this](TObject*) { DetailClick(); };
    btnList->OnClick = [this](TObject*) { ListClick(); };
    btnReturn->OnClick = [this](TObject*) { GoUp(); };
    btnReturn->Enabled = false;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    DeclareConditions({TermDateBegin, TermDateEnd});
}

void TfrmApapBOOK::ReadConditions()
{
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

void TfrmApapBOOK::Refresh()
{
    Load("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
         {Variant(std::string(1, Kind)), Variant(IsList), Variant(ParentId), Variant(BeginDate), Variant(EndDate)});
    // The button follows the level just loaded, and stays off in list mode, which has no level to
    // leave.
    btnReturn->Enabled = IsList == 0 && CanGoUp(ParentId);
}

void TfrmApapBOOK::GoUp() { LeaveClass(ParentId, IsList); }

void TfrmApapBOOK::GridDblClick()
{
    // A row without an ID is ignored. When EnterClassRow reports that it handled the row, no
    // detail is opened.
    if (RowCell(GrdMain, "ID").empty() || EnterClassRow(ParentId, IsList))
        return;
    DetailClick();
}

bool TfrmApapBOOK::DetailClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (id.empty())
        return false;
    // The opening balance travels as the cell's text, so the detail shows it exactly as this row
    // does.
    return OpenArapDetail(id, RowCell(GrdMain, "QC"), Params.get(), Kind, CanPrint) != nullptr;
}

bool TfrmApapBOOK::ListClick()
{
    std::string id;
    if (!ChooseListRoot(id))
        return false;
    auto* list = new TfrmApapBOOKList(Application, Kind, id, Trim(Title) + "列表");
    // The list's constructor has set the login month, so the period must be replaced before
    // Refresh reads it.
    list->BeginDate = BeginDate;
    list->EndDate = EndDate;
    // The list keeps its own copy of the period its details read.
    for (const auto& [kind, value] : {std::pair{TermDateBegin, BeginDate}, std::pair{TermDateEnd, EndDate}}) {
        list->Params->SetParamValue(kind, value);
        list->Params->SetParamText(kind, value);
    }
    // Passed on because the list hands its own CanPrint to the details it opens.
    list->CanPrint = CanPrint;
    list->Refresh();
    list->Show();
    LastList = list;
    return true;
}

TfrmApapBOOKList::TfrmApapBOOKList(TComponent* AOwner, char kind, const std::string& classId, const std::string& title)
    : TfrmApapBOOK(AOwner, kind)
{
    Name = "frmApapBOOKList";
    SetTitle(title + "  ");
    // Set after the base constructor, which leaves 0. The first Refresh must come later, since it
    // sends IsList and ParentId.
    IsList = 1;
    ParentId = classId;
    btnList->Visible = false;
    btnReturn->Visible = false;
    btnCondition->Visible = false;
}

TfrmApapBOOK* OpenApapBook(char kind) { return OpenAskingConditions(new TfrmApapBOOK(Application, kind)); }
