#include "uArapDetail.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using namespace karst::books;

TfrmArapDetail::TfrmArapDetail(TComponent* AOwner, bool receivable, const std::string& uid, const std::string& name)
    : TfrmTradeGrid((receivable ? "应收款明细-" : "应付款明细-") + name, AOwner), Receivable(receivable), Uid(uid)
{
    Name = "frmArapDetail";
    ReportName = receivable ? "应收款明细" : "应付款明细";
    SetColumns({{"Date", "日期", colkind::Text},
                {"Number", "单据编号", colkind::Text},
                {"BilName", "单据类型", colkind::Text},
                {"Summary", "摘要", colkind::Text},
                {"debit", receivable ? "增加" : "减少", colkind::Amount},
                {"credit", receivable ? "减少" : "增加", colkind::Amount},
                {"Ye", "余额", colkind::Amount},
                {"BilID", "BilID", colkind::Text, false, false}});
    auto* open = ToolButton(this, "btnOpenBill", "调单", 0, tbtNone);
    open->OnClick = [this](TObject*) { OpenBillClick(); };
    GrdMain->OnDblClick = [this](TObject*) { OpenBillClick(); };
}

bool TfrmArapDetail::OpenBillClick() { return OpenBillOfRow(StrToIntDef(RowCell(GrdMain, "BilID"), 0)); }

std::vector<TArapLine> ArapDetailLines(bool receivable, double opening, double yearDebit, double yearCredit,
                                       const std::vector<TArapRow>& rows)
{
    std::vector<TArapLine> out;
    double balance = opening, monthDebit = 0, monthCredit = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TArapRow& r = rows[i];
        balance += receivable ? r.Debit - r.Credit : r.Credit - r.Debit;
        monthDebit += r.Debit;
        monthCredit += r.Credit;
        yearDebit += r.Debit;
        yearCredit += r.Credit;
        out.push_back({0, r, balance});
        if (i + 1 == rows.size() || rows[i + 1].Period != r.Period) {
            TArapRow month;
            month.Period = r.Period;
            month.Summary = "本月合计";
            month.Debit = monthDebit;
            month.Credit = monthCredit;
            out.push_back({1, month, balance});
            TArapRow year = month;
            year.Summary = "本年累计";
            year.Debit = yearDebit;
            year.Credit = yearCredit;
            out.push_back({2, year, balance});
            monthDebit = monthCredit = 0;
        }
    }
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
    if (!ds.Active())
        return rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName("Period")->AsInteger(), ds.FieldByName("Date")->AsString(),
                        ds.FieldByName("Number")->AsString(), ds.FieldByName("BilName")->AsString(),
                        ds.FieldByName("Summary")->AsString(), ds.FieldByName("debit")->AsFloat(),
                        ds.FieldByName("credit")->AsFloat(), ds.FieldByName("BilID")->AsInteger()});
    return rows;
}

} // namespace

void TfrmArapDetail::Refresh()
{
    TSClientDataSet book;
    DmOpenProc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
               {Variant(Receivable ? "1" : "0"), Variant(1), Variant(Uid), Variant(BeginDate), Variant(EndDate)}, &book);
    Opening = 0;
    if (book.Active())
        for (book.First(); !book.Eof(); book.Next())
            if (book.FieldByName("ID")->AsString() == Uid)
                Opening = book.FieldByName("QC")->AsFloat();
    // The year's totals start from the first day of the year.
    double yearDebit = 0, yearCredit = 0;
    const std::string yearStart = BeginDate.size() >= 4 ? BeginDate.substr(0, 4) + "-01-01" : BeginDate;
    if (yearStart < BeginDate)
        for (const TArapRow& r : arapDetailRows(Receivable, Uid, yearStart, BeginDate)) {
            if (r.Date >= BeginDate)
                continue;
            yearDebit += r.Debit;
            yearCredit += r.Credit;
        }
    Shown = ArapDetailLines(Receivable, Opening, yearDebit, yearCredit,
                            arapDetailRows(Receivable, Uid, BeginDate, EndDate));
    // The opening line first, then the movements with their month lines.
    GrdMain->RowCount = static_cast<int>(Shown.size()) + 2;
    GrdMain->SetCellByName("Date", 1, BeginDate);
    GrdMain->SetCellByName("Summary", 1, "期  初");
    GrdMain->SetCellByName("Ye", 1, FormatFloat("0.00", Opening));
    int row = 2;
    for (const TArapLine& l : Shown) {
        GrdMain->SetCellByName("Date", row, l.Row.Date);
        GrdMain->SetCellByName("Number", row, l.Row.Number);
        GrdMain->SetCellByName("BilName", row, l.Row.BilName);
        GrdMain->SetCellByName("Summary", row, l.Row.Summary);
        GrdMain->SetCellByName("debit", row, FormatFloat("0.00", l.Row.Debit));
        GrdMain->SetCellByName("credit", row, FormatFloat("0.00", l.Row.Credit));
        GrdMain->SetCellByName("Ye", row, FormatFloat("0.00", l.Balance));
        GrdMain->SetCellByName("BilID", row, l.Kind == 0 ? std::to_string(l.Row.BilId) : std::string());
        ++row;
    }
    edtCondition->Text = "共有[" + std::to_string(Shown.size()) + "]条记录";
}

double TfrmArapDetail::Closing() const { return Shown.empty() ? Opening : Shown.back().Balance; }

TfrmArapDetail* OpenArapDetail(bool receivable, const std::string& uid, const std::string& name,
                               const std::string& beginDate, const std::string& endDate)
{
    auto* f = new TfrmArapDetail(Application, receivable, uid, name);
    f->BeginDate = beginDate;
    f->EndDate = endDate;
    f->Refresh();
    f->Show();
    return f;
}
