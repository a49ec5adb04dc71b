#include "uCheckCountList.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uCheckCount.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmCheckCount::TfrmCheckCount(TComponent* AOwner) : TfrmTradeGrid("库存盘点", AOwner)
{
    Name = "frmCheckCount";
    ReportName = "库存盘点";
    auto* add = ToolButton(this, "btnAdd", "新增", 0, tbtNone);
    auto* modify = ToolButton(this, "btnModify", "修改", 0, tbtNone);
    auto* del = ToolButton(this, "btnDelete", "删除", 0, tbtNone);
    add->OnClick = [this](TObject*) { AddClick(); };
    modify->OnClick = [this](TObject*) { ModifyClick(); };
    del->OnClick = [this](TObject*) { DeleteClick(); };
    GrdMain->OnDblClick = [this](TObject*) { ModifyClick(); };
    SetColumns({{"FullName", "盘点名称", colkind::Text},
                {"sFullName", "仓库", colkind::Text},
                {"Date", "盘点日期", colkind::Text},
                {"eFullName", "制单人", colkind::Text},
                {"ModiDate", "修改日期", colkind::Text},
                {"Memo", "备注", colkind::Text},
                {"Mid", "Mid", colkind::Text, false, false},
                {"Sid", "Sid", colkind::Text, false, false}});
}

void TfrmCheckCount::Refresh()
{
    DmOpenSQL("select c.Mid, c.FullName, c.Sid, coalesce(s.FullName, '') as sFullName, c.Date,"
              " coalesce(e.FullName, '') as eFullName, c.ModiDate, c.Memo from d_CheckCount c"
              " left join d_Stock s on s.Id = c.Sid left join d_Employee e on e.Id = c.EId order by c.Date, c.Mid",
              cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
}

TfrmCheckCountDetail* TfrmCheckCount::AddClick() { return OpenCheckCount(); }

TfrmCheckCountDetail* TfrmCheckCount::ModifyClick()
{
    const std::string mid = RowCell(GrdMain, "Mid");
    if (mid.empty())
        return nullptr;
    auto* f = OpenCheckCount();
    f->Sid = RowCell(GrdMain, "Sid");
    f->CountDate = RowCell(GrdMain, "Date");
    f->FullName = RowCell(GrdMain, "FullName");
    if (!f->OpenCount(std::stoi(mid))) {
        f->Close();
        return nullptr;
    }
    return f;
}

int TfrmCheckCount::DeleteClick()
{
    const std::string mid = RowCell(GrdMain, "Mid");
    if (mid.empty())
        return 0;
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                                 {Variant(std::stoi(mid)), Variant(OperatorID), Variant(OperatorID), Variant("D")}, &outs);
    if (rc == -1)
        BookInfo(CountHeldMessage);
    else if (rc < 0)
        BookInfo("盘点单删除失败！");
    Refresh();
    return rc;
}

TfrmCheckCount* OpenCheckCountList()
{
    auto* f = new TfrmCheckCount(Application);
    f->Refresh();
    f->Show();
    return f;
}
