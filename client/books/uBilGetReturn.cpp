/*
 * Lists a period's bills with what was settled and returned on them, and unfolds the detail
 * beneath each bill on request. The opener asks the conditions, declares the columns and loads; a
 * later query clears the grid and runs the same load again. The hidden Root, BilID and UID cells
 * carry the state between the steps: loading writes them, unfolding and removing lines go by Root,
 * and opening a bill goes by BilID. Both check boxes mark their lines with the same Root value and
 * use the same place in the grid, so just one of them may be unfolded at a time.
 */
#include "uBilGetReturn.h"

#include "BookRecipe.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "ParamsList.h"
#include "TradeBookGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

namespace {

// The partner condition: 供应商 for payables, 客户 for receivables.
int bilGetReturnUnitTerm(char kind) { return kind == 'B' ? 5 : 6; }

// The columns are declared as text, so amounts are formatted here before they go into a cell.
std::string bilGetReturnAmount(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

// Bill types whose amount is a sale or purchase of the partner (the
// consignment settlements 43 and 53 among them): the amount stands under
// 应收/应付金额 and the returns made from it are subtracted.
bool bilGetReturnIsTradeBill(int biltype)
{
    return biltype == 0 || biltype == 2 || biltype == 12 || biltype == 43 || biltype == 53;
}

// Scope guard for the busy cursor: the destructor also runs when a server call throws, so the
// hourglass can't stay behind. It sets the default cursor, not the one that stood before.
struct TBilGetReturnCursor {
    TBilGetReturnCursor() { Screen->Cursor = crHourGlass; }
    ~TBilGetReturnCursor() { Screen->Cursor = crDefault; }
};

} // namespace

// A kind other than 'B' becomes 'S', so the rest of the class can test for either letter and treat
// the other as its opposite.
TfrmBilGetReturn::TfrmBilGetReturn(TComponent* AOwner, char kind)
    : TfrmMDIParent(AOwner), Kind(kind == 'B' ? 'B' : 'S')
{
    Name = "frmBilGetReturn";
    btnCondition = ToolButton(this, "bbtnCondit", "查询条件", 0, TBtnType::tbtQueryCond);
    btnOpenBill = ToolButton(this, "btnOpenBill", "调阅单据", 0, tbtNone);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnPrint = ToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    btnCondition->OnClick = [this](TObject*) { QueryClick(); };
    btnOpenBill->OnClick = [this](TObject*) { OpenBillClick(); };
    btnPrint->OnClick = [this](TObject*) {
        PrintFormData(this, Kind == 'S' ? "应收按单结算查询" : "应付按单结算查询", 'P', 0);
    };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    // The grid's own tools do not fit a grid of bills and their unfolded
    // settlement lines.
    sbtnFilter->Visible = false;
    sbtnLocate->Visible = false;
    sbtnColumnSet->Visible = false;

    auto* strip = AddCheckStrip(this);
    cbGathering = AddStripCheckBox(this, strip, "cbGathering", "显示收款过程", 8, 120, false);
    cbReturn = AddStripCheckBox(this, strip, "cbReturn", "显示退货过程", 140, 120, false);
    cbGathering->OnClick = [this](TObject*) { GatheringClick(); };
    cbReturn->OnClick = [this](TObject*) { ReturnClick(); };

    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->Sort = false;
    GrdMain->DispTotal = false;
    GrdMain->isSum = false;
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
    // A data set of its own for the unfolded lines, so that reading them does not overwrite the
    // bills held in cdsGetRecordSet.
    cdsDetail = std::make_unique<TSClientDataSet>();

    // The partner term depends on Kind; ReadConditions must ask for it through the same function
    // or it would read a term that was not declared.
    AddParamTerms({bilGetReturnUnitTerm(Kind), TermDateBegin, TermDateEnd});
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    SetTitle(Kind == 'B' ? "应付按单结算" : "应收按单结算");
}

// Defined here, where uClientDataSet.h is included, because the unique_ptr needs the complete data
// set type to delete it.
TfrmBilGetReturn::~TfrmBilGetReturn() = default;

// On cancel nothing is read, so Uid and both dates keep the values of the last accepted query.
bool TfrmBilGetReturn::AskConditions()
{
    if (!ShowConditionDialog())
        return false;
    ReadConditions();
    return true;
}

void TfrmBilGetReturn::ReadConditions()
{
    auto term = [this](int kind) {
        std::string value = Params->GetParamValue(kind);
        // A date term holds its default as its text until the box writes it.
        if (value.empty() && (kind == TermDateBegin || kind == TermDateEnd))
            value = Params->GetParamText(kind);
        return value;
    };
    Uid = term(bilGetReturnUnitTerm(Kind));
    BeginDate = term(TermDateBegin);
    EndDate = term(TermDateEnd);
}

void TfrmBilGetReturn::DeclareColumns()
{
    const bool s = Kind == 'S';
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    struct Col {
        const char* field;
        const char* caption;
        bool visible;
    };
    const Col cols[] = {{"FIX", "行号", true},
                        {"BilName", "单据类型", true},
                        {"NUMBER", "单据编号", true},
                        {"UFullName", s ? "客户" : "供应商", true},
                        {"eFullName", "制单人", true},
                        {"Date", "制单日期", true},
                        {"summary", "摘要", true},
                        {"Amount", s ? "应收金额" : "应付金额", true},
                        {"BackAmount", s ? "销售退回" : "进货退回", true},
                        {"YFAmount", s ? "已收金额" : "已付金额", true},
                        {"Ye", "余额", true},
                        {"Root", "Root", false},
                        {"BilID", "Id", false},
                        {"UID", "UID", false}};
    for (const Col& col : cols)
        c.AddColumn(col.field, col.caption, colkind::Text, 0, 0, col.visible);
    // Only the payables kind registers its amounts as cost columns. Clearing first keeps a
    // repeated call from adding them twice.
    GrdMain->CostColumns.Clear();
    if (!s)
        for (const char* f : {"Amount", "BackAmount", "YFAmount", "Ye"})
            GrdMain->CostColumns.Add(f);
    GrdMain->ApplyColumns();
}

// Counts the lines below the header, spacers and unfolded lines included: three folded bills give
// 6, not 3.
int TfrmBilGetReturn::DataLines() const { return GrdMain->RowCount - 1; }

void TfrmBilGetReturn::LoadData()
{
    // A unit of "00000" is sent as an empty @Uid; other values go out unchanged.
    DmOpenProc("d_Jxc_BalanceQuery;1", {"@Uid", "@StartDate", "@EndDate", "@ckind"},
               {Variant(Uid == "00000" ? std::string() : Uid), Variant(BeginDate), Variant(EndDate),
                Variant(std::string(1, Kind))},
               cdsGetRecordSet);
    const int count = cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0;
    edtCondition->Text = "共有[" + std::to_string(count) + "]条满足条件的记录";
    if (count == 0)
        return;
    // One header line plus two lines per bill: 3 bills need 7 lines, with the bills on 1, 3 and 5
    // and empty spacers on 2, 4 and 6. The spacers keep an empty Root, which is how
    // UnfoldSettlements passes over them.
    GrdMain->RowCount = 2 * count + 1;
    int row = 1;
    TSClientDataSet& ds = *cdsGetRecordSet;
    for (ds.First(); !ds.Eof(); ds.Next(), row += 2) {
        auto text = [&ds](const char* f) { return ds.FieldByName(f)->AsString(); };
        auto set = [this, row](const char* f, const std::string& v) { GrdMain->SetCellByName(f, row, v); };
        set("FIX", std::to_string(row));
        for (const char* f : {"BilName", "NUMBER", "eFullName", "UFullName", "Date", "summary"})
            set(f, text(f));
        const double amount = ds.FieldByName("Amount")->AsFloat();
        const double paid = ds.FieldByName("YFAmount")->AsFloat();
        set("YFAmount", bilGetReturnAmount(paid));
        if (bilGetReturnIsTradeBill(ds.FieldByName("Biltype")->AsInteger())) {
            // The returned amount is shown but does not enter the balance: a bill of 1000 with 300
            // settled and 200 returned shows 700.
            const double back = ds.FieldByName("BackAmount")->AsFloat();
            set("Amount", bilGetReturnAmount(amount));
            set("BackAmount", bilGetReturnAmount(back));
            // What is left open of the bill itself: a return made from it
            // stands on its own line with what is left of it, so taking it
            // off here too counted it twice.
            set("Ye", bilGetReturnAmount(amount - paid));
        } else {
            // A return bill: its own amount stands under the returns. The
            // amount and what was settled on it come with one sign (both
            // count against the partner), so what is left is their
            // difference.
            set("Amount", "");
            set("BackAmount", bilGetReturnAmount(amount));
            set("Ye", bilGetReturnAmount(amount - paid));
        }
        set("Root", BillLine);
        set("BilID", text("BilID"));
        set("UID", text("UID"));
    }
}

void TfrmBilGetReturn::QueryClick()
{
    if (!AskConditions())
        return;
    for (int r = GrdMain->RowCount - 1; r >= 2; --r)
        GrdMain->DeleteRow(r);
    GrdMain->ResetRow(1);
    // Both boxes are cleared while the grid holds no settlement lines. Should this fire their
    // click handlers, they find nothing to remove and stop at the unchecked box.
    cbGathering->Checked = false;
    cbReturn->Checked = false;
    LoadData();
}

// Runs upwards because each deletion shifts the lines below it. Bill and spacer lines don't carry
// the settlement mark, so the grid falls back to bill, spacer, bill, spacer.
void TfrmBilGetReturn::RemoveSettlementLines()
{
    for (int r = GrdMain->RowCount - 1; r >= 1; --r)
        if (GrdMain->GetCellByName("Root", r) == SettlementLine)
            GrdMain->DeleteRow(r);
}

void TfrmBilGetReturn::UnfoldSettlements(int kind)
{
    TBilGetReturnCursor hourglass;
    const bool payables = Kind == 'B';
    int row = 1;
    // The line count grows as lines go in.
    while (row < GrdMain->RowCount) {
        const std::string root = GrdMain->GetCellByName("Root", row);
        const std::string bil = Trim(GrdMain->GetCellByName("BilID", row));
        // Spacers, lines already unfolded and bills without an id are stepped over. A bill id of
        // "0" is still asked for its receipts or payments (kind 0) but not for returns.
        if (root != BillLine || bil.empty() || (kind == 1 && bil == "0")) {
            ++row;
            continue;
        }
        DmOpenProc("d_Jxc_BalanceDetail;1", {"@kind", "@uid", "@BilId"},
                   {Variant(std::to_string(kind)), Variant(GrdMain->GetCellByName("UID", row)),
                    Variant(StrToIntDef(bil, 0))},
                   cdsDetail.get());
        int last = row;
        TSClientDataSet& ds = *cdsDetail;
        if (ds.Active())
            for (ds.First(); !ds.Eof(); ds.Next()) {
                // The line after the last one filled takes the record; a new
                // empty line behind it keeps the spacer line last.
                const int line = last + 1;
                if (line >= GrdMain->RowCount)
                    GrdMain->RowCount = line + 1;
                GrdMain->InsertRow(line + 1);
                auto text = [&ds](const char* f) { return ds.FieldByName(f)->AsString(); };
                auto set = [this, line](const char* f, const std::string& v) { GrdMain->SetCellByName(f, line, v); };
                set("BilName", "  ─ " + text("BilName"));
                for (const char* f : {"NUMBER", "eFullName", "UFullName", "Date", "summary"})
                    set(f, text(f));
                set("Amount", "");
                set("Ye", "");
                // Settlements go under the paid column, returns under the returned column, and the
                // other cell is blanked. Payables turn the sign, so a record of -500 shows as 500;
                // receivables show it as it comes.
                if (kind == 0) {
                    const double x = ds.FieldByName("GatheringAmount")->AsFloat();
                    set("BackAmount", "");
                    set("YFAmount", bilGetReturnAmount(payables ? -x : x));
                } else {
                    const double x = ds.FieldByName("Amount")->AsFloat();
                    set("BackAmount", bilGetReturnAmount(payables ? -x : x));
                    set("YFAmount", "");
                }
                set("Root", SettlementLine);
                set("BilID", text("BilID"));
                set("UID", text("UID"));
                last = line;
            }
        // Continues behind the filled lines so they are not visited again; without records this is
        // simply the line after the bill.
        row = last + 1;
    }
}

void TfrmBilGetReturn::GatheringClick()
{
    RemoveSettlementLines();
    if (!cbGathering->Checked)
        return;
    // Cleared before unfolding, not after: if this fires ReturnClick, that handler removes the
    // settlement lines, which would take away freshly unfolded ones.
    cbReturn->Checked = false;
    UnfoldSettlements(0);
}

void TfrmBilGetReturn::ReturnClick()
{
    RemoveSettlementLines();
    if (!cbReturn->Checked)
        return;
    cbGathering->Checked = false;
    UnfoldSettlements(1);
}

// The header is refused by its row number, and a spacer by its empty BilID, which turns into 0. An
// unfolded line carries its own BilID, so it opens the receipt, payment or return and not the bill
// above it.
void TfrmBilGetReturn::OpenBillClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const int id = StrToIntDef(Trim(GrdMain->GetCellByName("BilID", row)), 0);
    if (id > 0)
        OpenBillOfRow(id);
}

// Returns null when the condition box is cancelled, after deleting the window that was never
// shown. The columns must be declared before the load, since LoadData writes its cells by column
// name.
TfrmBilGetReturn* OpenBilGetReturn(char kind)
{
    auto* f = new TfrmBilGetReturn(Application, kind);
    if (!f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
