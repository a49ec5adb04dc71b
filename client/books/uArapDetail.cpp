/*
 * Shows one unit's account in the period as a running ledger, with totals at the end of each
 * month. OpenArapDetail sets the unit, opening text, period and print right, and only then calls
 * Fill. Fill reads the rows, has ArapDetailLines turn them into ledger lines, keeps these in Shown
 * and writes them to the grid. The closing balance is later taken from the same lines.
 */
#include "uArapDetail.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

TfrmArapDetail::TfrmArapDetail(TComponent* AOwner, char kind)
    : TfrmTradeGrid(kind == '0' ? "应付账款明细账" : "应收账款明细账", AOwner), Kind(kind == '0' ? '0' : '1'),
      Receivable(kind != '0')
{
    Name = "frmArapDetail";
    ReportName = Receivable ? "应收账款明细账" : "应付账款明细账";
    // The detail is filled once at opening: it has no reload.
    btnRefresh->Visible = false;
    btnOpenBill = ToolButton(this, "btnOpenBill", "调单", 0, tbtNone);
    btnHelp = ToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnOpenBill->OnClick = [this](TObject*) { OpenBillClick(); };
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
}

// Called from Fill and not from the constructor, because CanPrint is assigned after construction.
void TfrmArapDetail::DeclareColumns()
{
    // Payables are what the goods cost: shown only with the right to see
    // costs, as in their book.
    const bool amounts = Receivable || CanViewCost;
    SetColumns({{"Date", "日 期", colkind::Text},
                {"Number", "单据编号", colkind::Text},
                {"Summary", "摘    要", colkind::Text},
                {"BilName", "单据类型", colkind::Text},
                {"UFullName", "单位全名", colkind::Text},
                {"Debit", "增加金额", colkind::Amount, false, amounts},
                {"Credit", "减少金额", colkind::Amount, false, amounts},
                {"QM", "余额", colkind::Text, false, amounts},
                {"BilID", "BilId", colkind::Text, false, false},
                {"Period", "Period", colkind::Text, false, false},
                {"Red", "Red", colkind::Text, false, false},
                {"RedOld", "RedOld", colkind::Text, false, false}});
    // The month and year lines already carry totals, so a column sum would count the same amounts
    // again.
    GrdMain->DispTotal = false;
    GrdMain->RedDisplay = true;
    GrdMain->Columns->SetRedColumn("Debit", true);
    GrdMain->Columns->SetRedColumn("Credit", true);
    GrdMain->ApplyColumns();
    btnPrint->Visible = CanPrint;
}

// Opening and total lines have no BilID written, so they pass 0 as the bill number.
bool TfrmArapDetail::OpenBillClick() { return OpenBillOfRow(StrToIntDef(RowCell(GrdMain, "BilID"), 0)); }

// Walks the rows once, carrying the balance and both sets of totals, and adds a month line and a
// year line wherever the period changes. Rows of one period must stand together, or that period is
// closed more than once. Example for a receivable opening at 100: period 1 has debit 50 and credit
// 30, period 2 debit 20. The balances run 150, 120, 140; the first month closes with 50 and 30,
// the second with 20 and 0, and the last year line shows 70 and 30.
std::vector<TArapLine> ArapDetailLines(bool receivable, double opening, double yearDebit, double yearCredit,
                                       const std::vector<TArapRow>& rows)
{
    std::vector<TArapLine> out;
    double balance = opening, monthDebit = 0, monthCredit = 0;
    auto close = [&](int period) {
        TArapRow month;
        month.Period = period;
        month.Summary = "本月合计";
        month.Debit = monthDebit;
        month.Credit = monthCredit;
        out.push_back({1, month, balance});
        // The year line starts as a copy of the month line to keep its period; text and both sums
        // are then replaced.
        TArapRow year = month;
        year.Summary = "本年累计";
        year.Debit = yearDebit;
        year.Credit = yearCredit;
        out.push_back({2, year, balance});
        // Only the month sums restart; the year sums and the balance run on into the next period.
        monthDebit = monthCredit = 0;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TArapRow& r = rows[i];
        // A credit of 30 lowers a receivable by 30 but raises a payable by 30.
        balance += receivable ? r.Debit - r.Credit : r.Credit - r.Debit;
        monthDebit += r.Debit;
        monthCredit += r.Credit;
        yearDebit += r.Debit;
        yearCredit += r.Credit;
        out.push_back({0, r, balance});
        // The size test comes first, so the row after the last one is never read.
        if (i + 1 == rows.size() || rows[i + 1].Period != r.Period)
            close(r.Period);
    }
    // Without rows the ledger still ends with one month and one year line, at zero movement and
    // the opening balance.
    if (rows.empty())
        close(0);
    return out;
}

namespace {

std::vector<TArapRow> arapDetailRows(bool receivable, const std::string& uid, const std::string& from,
                                     const std::string& to)
{
    TSClientDataSet ds;
    DmOpenProc("D_APAPDetail;1", {"@mode", "@UID", "@szBeginDate", "@szEndDate"},
               {Variant(receivable ? 1 : 0), Variant(uid), Variant(from), Variant(to)}, &ds);
    std::vector<TArapRow> rows;
    // A dataset that did not open gives the same empty result as a period without movements.
    if (!ds.Active())
        return rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName("Period")->AsInteger(), ds.FieldByName("Date")->AsString(),
                        ds.FieldByName("Number")->AsString(), ds.FieldByName("BilName")->AsString(),
                        ds.FieldByName("Summary")->AsString(), ds.FieldByName("debit")->AsFloat(),
                        ds.FieldByName("credit")->AsFloat(), ds.FieldByName("BilID")->AsInteger(),
                        ds.FieldByName("UFullName")->AsString(), ds.FieldByName("Red")->AsString(),
                        ds.FieldByName("RedOld")->AsString()});
    return rows;
}

std::string arapDetailAmount(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

} // namespace

void TfrmArapDetail::Fill()
{
    // The columns must exist before the cells below are set by their field names.
    DeclareColumns();
    Opening = StrToAmount(OpeningText);
    // The month and year totals both start at the period's first day.
    Shown = ArapDetailLines(Receivable, Opening, 0, 0, arapDetailRows(Receivable, Uid, BeginDate, EndDate));
    GrdMain->ClearRows();
    // Two rows come on top of the lines: row 0 above the data and row 1 for the opening balance.
    // Seven lines therefore need 9 rows, and the last one lands in row 8.
    GrdMain->RowCount = static_cast<int>(Shown.size()) + 2;
    GrdMain->SetCellByName("FIX", 1, "1");
    GrdMain->SetCellByName("Date", 1, BeginDate);
    GrdMain->SetCellByName("Summary", 1, "期  初");
    GrdMain->SetCellByName("QM", 1, OpeningText);
    int row = 2;
    auto set = [this, &row](const char* f, const std::string& v) { GrdMain->SetCellByName(f, row, v); };
    // The row number runs two ahead of the index. With seven lines and months closing at indexes 2
    // and 5, the first month line stays blank in FIX, while the second shows 7 because 5 + 2
    // equals the line count.
    for (std::size_t i = 0; i < Shown.size(); ++i, ++row) {
        const TArapLine& l = Shown[i];
        // The increase is the debit of a receivable, the credit of a payable.
        const double increase = Receivable ? l.Row.Debit : l.Row.Credit;
        // Mirrors the sign rule of the balance, so the increase column always holds what raised
        // it.
        const double decrease = Receivable ? l.Row.Credit : l.Row.Debit;
        set("Summary", l.Row.Summary);
        set("QM", arapDetailAmount(l.Balance));
        // Only movement lines get bill fields and plain numbers; total lines go through the amount
        // formatter instead.
        if (l.Kind == 0) {
            set("Date", l.Row.Date);
            set("Number", l.Row.Number);
            set("UFullName", l.Row.UFullName);
            set("BilName", l.Row.BilName);
            set("Red", l.Row.Red);
            set("RedOld", l.Row.RedOld);
            set("BilID", std::to_string(l.Row.BilId));
            set("Period", std::to_string(l.Row.Period));
            set("Debit", FloatToStr(increase));
            set("Credit", FloatToStr(decrease));
        } else {
            set("Debit", arapDetailAmount(increase));
            set("Credit", arapDetailAmount(decrease));
        }
        // A month line is numbered only where it closes the last month.
        const bool numbered = l.Kind != 1 || i + 2 == Shown.size();
        set("FIX", numbered ? std::to_string(row) : std::string());
    }
    // Runs after the loop, when the Red and RedOld cells have been written.
    GrdMain->RefreshRedRows();
    // The count includes month and year lines but not the opening row, so three movements in two
    // periods give 7.
    edtCondition->Text = "共有[" + std::to_string(Shown.size()) + "]条记录";
}

// The last line is a year total carrying the final balance; before Fill has run, Opening is
// returned.
double TfrmArapDetail::Closing() const { return Shown.empty() ? Opening : Shown.back().Balance; }

TfrmArapDetail* OpenArapDetail(const std::string& uid, const std::string& openingText, const TParamsList* terms,
                               char kind, bool canPrint)
{
    auto* f = new TfrmArapDetail(Application, kind);
    f->Uid = uid;
    f->OpeningText = openingText;
    f->CanPrint = canPrint;
    // The stored value wins and the text is the fallback; without a parameter list both dates stay
    // empty.
    auto date = [terms](int k) {
        if (!terms)
            return std::string();
        const std::string value = terms->GetParamValue(k);
        return value.empty() ? terms->GetParamText(k) : value;
    };
    f->BeginDate = date(TermDateBegin);
    f->EndDate = date(TermDateEnd);
    // Fill reads all the fields set above, so it must come after them and before the window is
    // shown.
    f->Fill();
    f->Show();
    return f;
}
