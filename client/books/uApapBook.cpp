#include "uApapBook.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uArapDetail.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmApapBOOK::TfrmApapBOOK(TComponent* AOwner, char kind)
    : TfrmTradeGrid(kind == '0' ? "应付款" : "应收款", AOwner), Kind(kind == '0' ? '0' : '1')
{
    Name = "frmApapBOOK";
    ReportName = Kind == '1' ? "应收款" : "应付款";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    // Payables are what the goods cost: shown only with the right to see costs.
    const bool amounts = Kind == '1' || CanViewCost;
    SetColumns({{"PerSonCode", "单位编号", colkind::Text},
                {"FullName", "单位全名", colkind::Text},
                {"QC", "期初余额", colkind::Amount, true, amounts},
                {"debit", Kind == '1' ? "增加" : "减少", colkind::Amount, true, amounts},
                {"credit", Kind == '1' ? "减少" : "增加", colkind::Amount, true, amounts},
                {"QM", "期末余额", colkind::Amount, true, amounts},
                {"YSlimit", "信用额度", colkind::Amount, false, Kind == '1'},
                {"CaoEr", "超额", colkind::Amount, true, Kind == '1'},
                {"ID", "ID", colkind::Text, false, false},
                {"SONNUM", "SONNUM", colkind::Text, false, false}});
    btnReturn = ToolButton(this, "btnReturn", "上一级", 0, tbtNone);
    btnReturn->OnClick = [this](TObject*) { GoUp(); };
    btnReturn->Enabled = false;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

void TfrmApapBOOK::Refresh()
{
    Load("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
         {Variant(std::string(1, Kind)), Variant(IsList), Variant(IsList == 1 ? std::string() : ParentId),
          Variant(BeginDate), Variant(EndDate)});
    btnReturn->Enabled = IsList == 0 && CanGoUp(ParentId);
}

void TfrmApapBOOK::GoUp()
{
    if (IsList != 0 || !CanGoUp(ParentId))
        return;
    ParentId = ParentOf(ParentId);
    Refresh();
}

void TfrmApapBOOK::GridDblClick()
{
    const std::string id = RowCell(GrdMain, "ID");
    if (IsList == 0 && !id.empty() && RowCell(GrdMain, "SONNUM") != "0" && !RowCell(GrdMain, "SONNUM").empty()) {
        ParentId = id;
        Refresh();
        return;
    }
    if (!id.empty())
        OpenArapDetail(Kind == '1', id, RowCell(GrdMain, "FullName"), BeginDate, EndDate);
}

TfrmApapBOOK* OpenApapBook(char kind)
{
    auto* f = new TfrmApapBOOK(Application, kind);
    f->Refresh();
    f->Show();
    return f;
}
