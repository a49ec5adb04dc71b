#include "uArapCaoqi.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmArapCaoqi::TfrmArapCaoqi(TComponent* AOwner) : TfrmTradeGrid("超期应收款", AOwner)
{
    Name = "frmArapCaoqi";
    ReportName = "超期应收款查询";
    Date = LoginDateText;
    SetColumns({{"Number", "单据编号", colkind::Text},
                {"UFullName", "客户全名", colkind::Text},
                {"eFullName", "经办人", colkind::Text},
                {"date", "业务发生时间", colkind::Text},
                {"gatheringdate", "货款到期时间", colkind::Text},
                {"Amount", "销售金额", colkind::Amount, true},
                {"BalanceAmount", "欠款金额", colkind::Amount, true},
                {"BilID", "BilID", colkind::Text, false, false}});
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

void TfrmArapCaoqi::Refresh()
{
    Load("D_ARAPCaoQi;1", {"@nMode", "@szUid", "@Date"}, {Variant(Mode), Variant(""), Variant(Date)});
}

void TfrmArapCaoqi::GridDblClick()
{
    // Opening the bill needs the right of the overdue list itself.
    if (!CheckRight("超期应收款")) {
        BookInfo("你没有超期应收款这个功能的权限,不能打开！");
        return;
    }
    const std::string id = RowCell(GrdMain, "BilID");
    if (!id.empty() && id != "0")
        OpenBillOfRow(std::stoi(id));
}

TfrmArapCaoqi* OpenArapCaoqi()
{
    auto* f = new TfrmArapCaoqi(Application);
    f->Refresh();
    f->Show();
    return f;
}
