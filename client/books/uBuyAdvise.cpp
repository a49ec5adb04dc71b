#include "uBuyAdvise.h"

#include "KarstVibGrid.h"
#include "uSysComn.h"

using namespace karst::books;

TfrmBuyAdvise::TfrmBuyAdvise(TComponent* AOwner) : TfrmTradeGrid("进货建议", AOwner)
{
    Name = "frmBuyAdvise";
    ReportName = "进货建议";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    SetColumns({{"ufullname", "供应商", colkind::Text},
                {"personcode", "商品编号", colkind::Text},
                {"fullname", "商品全名", colkind::Text},
                {"saleNum", "销售数量", colkind::Qty, true},
                {"daySale", "日均销量", colkind::Qty},
                {"safeDay", "安全天数", colkind::Qty},
                {"safeNum", "安全库存", colkind::Qty},
                {"stockNum", "库存数量", colkind::Qty},
                {"orderNum", "在途订单", colkind::Qty},
                {"adviseNum", "建议进货", colkind::Qty, true},
                {"Price", "最近进价", colkind::Price, false, CanViewCost},
                {"uid", "uid", colkind::Text, false, false},
                {"id", "id", colkind::Text, false, false}});
}

void TfrmBuyAdvise::Refresh()
{
    Load("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
         {Variant(GoodsId), Variant(SupplierId), Variant(BeginDate), Variant(EndDate)});
}

TfrmBuyAdvise* OpenBuyAdvise()
{
    auto* f = new TfrmBuyAdvise(Application);
    f->Refresh();
    f->Show();
    return f;
}
