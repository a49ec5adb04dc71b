#include "uArapDetail.h"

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
                {"debit", receivable ? "增加" : "减少", colkind::Amount, true},
                {"credit", receivable ? "减少" : "增加", colkind::Amount, true},
                {"Ye", "余额", colkind::Amount},
                {"BilID", "BilID", colkind::Text, false, false}});
}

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
    Load("D_APAPDetail;1", {"@mode", "@UID", "@szBeginDate", "@szEndDate"},
         {Variant(Receivable ? 1 : 0), Variant(Uid), Variant(BeginDate), Variant(EndDate)});
    double balance = Opening;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string d = Trim(GrdMain->GetCellByName("debit", r)), c = Trim(GrdMain->GetCellByName("credit", r));
        if (Trim(GrdMain->GetCellByName("BilID", r)).empty())
            continue;
        auto num = [](std::string t) {
            std::erase(t, ',');
            return t.empty() ? 0.0 : StrToFloatDef(t, 0.0);
        };
        balance += Receivable ? num(d) - num(c) : num(c) - num(d);
        GrdMain->SetCellByName("Ye", r, FormatFloat("0.00", balance));
    }
}

double TfrmArapDetail::Closing() const
{
    double balance = Opening;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (Trim(GrdMain->GetCellByName("BilID", r)).empty())
            continue;
        std::string t = Trim(GrdMain->GetCellByName("Ye", r));
        std::erase(t, ',');
        balance = StrToFloatDef(t, balance);
    }
    return balance;
}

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
