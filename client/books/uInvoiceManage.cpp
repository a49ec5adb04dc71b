/*
 * Lists bills, or their single lines, with the invoice recorded against each, and lets an operator
 * change that invoice. ReadConditions copies the condition terms into members, and Refresh queries
 * with them and then narrows the result by bill type on the client. ModifyClick copies the current
 * row into a TInvoiceEntry, EditInvoice runs the dialog on it, and SaveInvoice writes the result
 * and reloads the list. Rows decides the columns, the procedure's mode and which cell keys a row,
 * so it has to stay the same between a load and the save that follows.
 */
#include "uInvoiceManage.h"

#include "BookRecipe.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "TradeDialogs.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uSysComn.h"
#include "SummaryTerms.h"
#include "KarstTypes.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cctype>

using namespace karst::books;

namespace {
constexpr int InvoiceUnitTerm = 4;
constexpr const char* MaskedAmountText = "***";
} // namespace

// Makes one test per number and joins them with or: "2, 3" gives "BilType=2 or  BilType=3". Empty
// parts, as in "2,,3", are skipped, while one part such as "2a" or "-3" drops the whole filter, so
// nothing but digits enters the expression from the list.
std::string InvoiceBillTypeFilter(const std::string& types)
{
    std::string filter;
    for (const std::string& part : SplitString(types, ',')) {
        const std::string t = Trim(part);
        if (t.empty())
            continue;
        // The cast matters because isdigit is undefined for a negative char, which a byte of a
        // non-ASCII character can be.
        for (char ch : t)
            if (!std::isdigit(static_cast<unsigned char>(ch)))
                return {};
        filter += (filter.empty() ? "BilType=" : " or  BilType=") + t;
    }
    return filter;
}

TfrmInvoiceManage::TfrmInvoiceManage(TComponent* AOwner) : TfrmTradeGrid("发票管理", AOwner)
{
    Name = "frmInvoiceManage";
    ReportName = "发票管理";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    // Read once here; Refresh, ModifyClick and SaveInvoice all follow this one value.
    Rows = !SystemSwitch(91);
    btnModify = ToolButton(this, "btnModify", "修改", 1, tbtNone);
    btnOpenBill = ToolButton(this, "btnOpenBill", "调阅单据", 0, tbtNone);
    btnModify->OnClick = [this](TObject*) { ModifyClick(); };
    btnOpenBill->OnClick = [this](TObject*) {
        const std::string id = RowCell(GrdMain, "BILID");
        if (!id.empty())
            OpenBillOfRow(std::stoi(id));
    };
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The uninvoiced balance is not a field of its own but an expression: a bill of 1000 with 300
    // invoiced shows 700. It is added here and not in Refresh, which runs again after each save
    // and would add it once more each time.
    cdsGetRecordSet->CalcExprList.Add("Noinvocetotal;TaxAmount-invoceAmount");
    DeclareConditions({InvoiceUnitTerm, TermDateBegin, TermDateEnd});
    // The four types to choose from, all chosen at first, in the box's
    // advanced part.
    AddBillTypeTerm(*Params, "选择单据", "2,3,12,13");
}

// The period and unit are kept in members because SaveInvoice passes the same values to the
// procedure as the last Refresh did.
void TfrmInvoiceManage::ReadConditions()
{
    Uid = Term(InvoiceUnitTerm);
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
    BillTypes = Term(bBilType);
}

void TfrmInvoiceManage::Refresh()
{
    std::vector<TTradeColumn> cols{{"Date", "日期", colkind::Text},
                                   {"NUMBER", "单据编号", colkind::Text},
                                   {"summary", "摘要", colkind::Text}};
    if (Rows)
        cols.push_back({"pFullName", "商品全名", colkind::Text});
    cols.push_back({"bFullname", "单位全名", colkind::Text});
    if (Rows) {
        cols.push_back({"Standard", "规格", colkind::Text});
        cols.push_back({"Type", "型号", colkind::Text});
        cols.push_back({"Area", "产地", colkind::Text});
        cols.push_back({"Num", "数量", colkind::Qty});
    }
    cols.push_back({"TaxAmount", "金额", colkind::Amount, true});
    cols.push_back({"invoceAmount", "开票金额", colkind::Amount, true});
    cols.push_back({"InvoceDate", "开票时间", colkind::Text});
    cols.push_back({"InvoceNumber", "票号", colkind::Text});
    cols.push_back({"eFullName", "开票人", colkind::Text});
    cols.push_back({"Noinvocetotal", "未开票余额", colkind::Amount, true});
    // The columns from here on are not for display; they carry the ids and the bill type that
    // RowCell reads when a bill is opened or an invoice is edited.
    cols.push_back({"BILID", "Id", colkind::Text, false, false});
    if (Rows)
        cols.push_back({"BilCode", "BilCode", colkind::Text, false, false});
    cols.push_back({"InvoceeId", "Id", colkind::Text, false, false});
    cols.push_back({"BilType", "Type", colkind::Text, false, false});
    SetColumns(cols);
    GrdMain->CostColumns.Clear();
    for (const char* f : {"TaxAmount", "invoceAmount", "Noinvocetotal"})
        GrdMain->CostColumns.Add(f);
    // Switches off the filter of the previous load. Without this an empty choice of types, which
    // sets no new filter, would still show the old selection.
    cdsGetRecordSet->SetFiltered(false);
    // The reading call: "ROW" or "BILL" picks the level, and the arguments that describe an
    // invoice are filled with neutral values. SaveInvoice calls the same procedure with the same
    // argument list, so a change to its parameters has to be made in both places.
    DmOpenProc("D_ARAP_InvoiceManage;1",
               {"@szBeginDate", "@szEndDate", "@szUID", "@cMode", "@BilID", "@dAmount", "@lMode", "@szEID",
                "@InvoceDate", "@InvoceNumber"},
               {Variant(BeginDate), Variant(EndDate), Variant(Uid), Variant(Rows ? "ROW" : "BILL"), Variant(0),
                Variant(0.0), Variant("ALLOK"), Variant(""), Variant(""), Variant("")},
               cdsGetRecordSet);
    // An empty choice of bill types filters nothing.
    const std::string filter = InvoiceBillTypeFilter(BillTypes);
    if (cdsGetRecordSet->Active() && !filter.empty()) {
        cdsGetRecordSet->SetFilter(filter);
        cdsGetRecordSet->SetFiltered(true);
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    edtCondition->Text = "共有[" + std::to_string(RowCountOfData()) + "]条满足条件的记录";
}

bool TfrmInvoiceManage::GridDblClick()
{
    if (!HasRight(btnModify->Tag))
        return false;
    return ModifyClick();
}

// The key tested first is the one SaveInvoice will use, so the dialog does not open on a row that
// could not be saved. The result is true only after the save went through; a cancelled dialog
// changes nothing.
bool TfrmInvoiceManage::ModifyClick()
{
    if (RowCell(GrdMain, Rows ? "BilCode" : "BILID").empty())
        return false;
    TInvoiceEntry e;
    e.Number = RowCell(GrdMain, "InvoceNumber");
    e.IssuerId = RowCell(GrdMain, "InvoceeId");
    e.Date = RowCell(GrdMain, "InvoceDate");
    e.Amount = StrToAmount(RowCell(GrdMain, "invoceAmount"));
    if (!EditInvoice(RowCell(GrdMain, "NUMBER"), RowCell(GrdMain, "TaxAmount"), RowCell(GrdMain, "eFullName"), e))
        return false;
    // An untouched masked amount travels as "no amount" instead of as 0, which would overwrite the
    // recorded figure.
    return SaveInvoice(e.KeepAmount ? std::nullopt : std::optional<double>(e.Amount), e.Date, e.Number, e.IssuerId);
}

// Works on the grid's current row, so the row must not change between the dialog and this call.
// The check for a negative amount repeats the dialog's, because this method is public and can be
// called without the dialog.
bool TfrmInvoiceManage::SaveInvoice(std::optional<double> amount, const std::string& date, const std::string& number,
                                    const std::string& issuerId)
{
    const std::string key = RowCell(GrdMain, Rows ? "BilCode" : "BILID");
    if (key.empty())
        return false;
    if (amount && *amount < 0) {
        BookInfo(InvoiceNegativeMessage);
        return false;
    }
    TParams outs;
    // "UROW" or "UBILL" selects saving. The key is the line's BilCode or the bill's BILID to
    // match, a missing amount goes as null, and an empty issuer is replaced by the logged-in
    // operator.
    const int rc = DmExecuteProc(
        "D_ARAP_InvoiceManage;1",
        {"@szBeginDate", "@szEndDate", "@szUID", "@cMode", "@BilID", "@dAmount", "@lMode", "@szEID", "@InvoceDate",
         "@InvoceNumber"},
        {Variant(BeginDate), Variant(EndDate), Variant(Uid), Variant(Rows ? "UROW" : "UBILL"), Variant(std::stoi(key)),
         amount ? Variant(*amount) : Variant::null(), Variant(RowCell(GrdMain, "BilType")), Variant(issuerId.empty() ? OperatorID : issuerId),
         Variant(date), Variant(number)},
        &outs);
    // Answers -1 and -3 have their own texts, any other negative answer gets the general one. The
    // list is not reloaded then and keeps its rows.
    if (rc < 0) {
        BookInfo(rc == -1 ? InvoiceNegativeMessage : rc == -3 ? InvoiceBeyondMessage : "发票保存失败！");
        return false;
    }
    // Reloading brings in the new invoice values and with them the recalculated balance.
    Refresh();
    return true;
}

TfrmInvoiceModi::TfrmInvoiceModi(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmInvoiceModi";
    SetDialogTitle("修改发票");
    edtNumber = TradeDialogEdit(this, "edtNumber", "单据编号", 10);
    edtAmount = TradeDialogEdit(this, "edtAmount", "金额", 38);
    edtIssuer = TradeDialogEdit(this, "edtIssuer", "开票人", 66);
    edtInvoiceAmount = TradeDialogEdit(this, "edtInvoiceAmount", "开票金额", 94);
    edtInvoiceDate = TradeDialogEdit(this, "edtInvoiceDate", "开票时间", 122);
    edtInvoiceNumber = TradeDialogEdit(this, "edtInvoiceNumber", "票号", 150);
    edtNumber->ReadOnly = true;
    edtAmount->ReadOnly = true;
    // The issuer cannot be typed, because the name alone would leave IssuerId pointing at the
    // former person; the button below sets both together.
    edtIssuer->ReadOnly = true;
    btnIssuer = new TSBitbtn(this);
    btnIssuer->Name = "btnIssuer";
    btnIssuer->Parent = MainPanle;
    btnIssuer->Caption = "...";
    btnIssuer->SetBounds(322, 66, 24, 21);
    btnIssuer->OnClick = [this](TObject*) {
        TCArray chosen;
        // A cancelled or empty choice leaves the id and the name as they were.
        if (karst::forms::Internal::PickBaseRecords(6, "", "", stAll, TBaseSelectOptions{}, chosen) && !chosen.empty()) {
            IssuerId = chosen[0].ID;
            edtIssuer->Text = chosen[0].FullName;
        }
    };
    TradeDialogButtons(this, btnOk, btnCancel);
    SetClientSize(380, ClientHeight() + 40);
    // Resetting ModalResult to mrNone cancels the closing that OK has started, so the operator can
    // correct the amount.
    btnOk->OnClick = [this](TObject*) {
        if (!CheckInput())
            ModalResult = mrNone;
    };
}

// Zero passes; an amount such as -5 is stopped.
bool TfrmInvoiceModi::CheckInput()
{
    if (StrToAmount(std::string(edtInvoiceAmount->Text)) < 0) {
        BookInfo(InvoiceNegativeMessage);
        edtInvoiceAmount->SetFocus();
        return false;
    }
    return true;
}

// Fills the dialog from the entry and writes back only after OK, so on cancel the caller's entry
// is unchanged. The dialog is owned by the unique_ptr and freed on each way out.
bool EditInvoice(const std::string& billNumber, const std::string& amountText, const std::string& issuerName,
                 TInvoiceEntry& entry)
{
    auto dlg = std::make_unique<TfrmInvoiceModi>(nullptr);
    dlg->edtNumber->Text = billNumber;
    // The list masks both amounts to an operator without 成本查看, and so
    // does the dialog.
    const bool masked = !CanViewCost;
    dlg->edtAmount->Text = masked ? std::string(MaskedAmountText) : amountText;
    dlg->edtIssuer->Text = issuerName;
    dlg->IssuerId = entry.IssuerId;
    dlg->edtInvoiceAmount->Text = masked ? std::string(MaskedAmountText) : FormatFloat(AmountFormat, entry.Amount);
    dlg->edtInvoiceDate->Text = entry.Date;
    dlg->edtInvoiceNumber->Text = entry.Number;
    if (dlg->ShowModal() != mrOk)
        return false;
    entry.Number = dlg->edtInvoiceNumber->Text;
    entry.IssuerId = dlg->IssuerId;
    entry.Date = dlg->edtInvoiceDate->Text;
    const std::string typed = Trim(std::string(dlg->edtInvoiceAmount->Text));
    // With masked amounts, text still reading "***" means the operator left the amount alone, and
    // KeepAmount is set. If 500 was typed over it, KeepAmount stays false and 500 is saved. Amount
    // is 0 in the first case and must not be used.
    entry.KeepAmount = masked && typed == MaskedAmountText;
    entry.Amount = entry.KeepAmount ? 0 : StrToAmount(typed);
    return true;
}

TfrmInvoiceManage* OpenInvoiceManage() { return OpenAskingConditions(new TfrmInvoiceManage(Application)); }
