#include "uInvoiceManage.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmInvoiceManage::TfrmInvoiceManage(TComponent* AOwner) : TfrmTradeGrid("发票管理", AOwner)
{
    Name = "frmInvoiceManage";
    ReportName = "发票管理";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    SetColumns({{"Date", "日期", colkind::Text},
                {"NUMBER", "单据编号", colkind::Text},
                {"pFullName", "单位", colkind::Text},
                {"bFullname", "商品", colkind::Text},
                {"Num", "数量", colkind::Qty},
                {"TaxAmount", "价税合计", colkind::Amount, true},
                {"invoceAmount", "发票金额", colkind::Amount, true},
                {"InvoceDate", "开票日期", colkind::Text},
                {"InvoceNumber", "发票号", colkind::Text},
                {"BILID", "BILID", colkind::Text, false, false},
                {"BilCode", "BilCode", colkind::Text, false, false}});
}

void TfrmInvoiceManage::Refresh()
{
    Load("D_ARAP_InvoiceManage;1",
         {"@szBeginDate", "@szEndDate", "@szUID", "@cMode", "@BilID", "@dAmount", "@lMode", "@szEID", "@InvoceDate",
          "@InvoceNumber"},
         {Variant(BeginDate), Variant(EndDate), Variant(Uid), Variant(Rows ? "ROW" : "BILL"), Variant(0), Variant(0.0),
          Variant("ALLOK"), Variant(""), Variant(""), Variant("")});
}

bool TfrmInvoiceManage::SaveInvoice(double amount, const std::string& date, const std::string& number)
{
    const std::string key = RowCell(GrdMain, Rows ? "BilCode" : "BILID");
    if (key.empty())
        return false;
    if (amount < 0) {
        BookInfo(InvoiceNegativeMessage);
        return false;
    }
    TParams outs;
    const int rc = DmExecuteProc(
        "D_ARAP_InvoiceManage;1",
        {"@szBeginDate", "@szEndDate", "@szUID", "@cMode", "@BilID", "@dAmount", "@lMode", "@szEID", "@InvoceDate",
         "@InvoceNumber"},
        {Variant(BeginDate), Variant(EndDate), Variant(Uid), Variant(Rows ? "UROW" : "UBILL"), Variant(std::stoi(key)),
         Variant(amount), Variant(""), Variant(OperatorID), Variant(date), Variant(number)},
        &outs);
    if (rc < 0) {
        BookInfo(rc == -1 ? InvoiceNegativeMessage : "发票保存失败！");
        return false;
    }
    Refresh();
    return true;
}

TfrmInvoiceManage* OpenInvoiceManage()
{
    auto* f = new TfrmInvoiceManage(Application);
    f->Refresh();
    f->Show();
    return f;
}
