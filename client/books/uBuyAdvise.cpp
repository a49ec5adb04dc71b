#include "uBuyAdvise.h"

#include <chrono>
#include <cstdlib>

#include "BookDrafts.h"
#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uBillData.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSmallDialogs.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <cmath>
#include "uSysComn.h"

using namespace karst::books;

TfrmBuyAdvise::TfrmBuyAdvise(TComponent* AOwner) : TfrmTradeGrid("进货建议", AOwner)
{
    Name = "frmBuyAdvise";
    auto* orders = ToolButton(this, "btnOrder", "生成进货订单", 0, tbtNone);
    auto* drafts = ToolButton(this, "btnDraft", "生成进货单草稿", 0, tbtNone);
    orders->OnClick = [this](TObject*) { MakeBills(1); };
    drafts->OnClick = [this](TObject*) { MakeBills(2); };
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
    DeclareConditions({TermGoods, 5, TermDateBegin, TermDateEnd});
}

void TfrmBuyAdvise::ReadConditions()
{
    GoodsId = Term(TermGoods);
    SupplierId = Term(5);
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

int TfrmBuyAdvise::PeriodDays() const
{
    auto day = [](const std::string& d) -> long long {
        if (d.size() < 10)
            return -1;
        const std::chrono::year_month_day ymd{std::chrono::year(std::atoi(d.substr(0, 4).c_str())),
                                              std::chrono::month(unsigned(std::atoi(d.substr(5, 2).c_str()))),
                                              std::chrono::day(unsigned(std::atoi(d.substr(8, 2).c_str())))};
        return ymd.ok() ? std::chrono::sys_days(ymd).time_since_epoch().count() : -1;
    };
    const long long from = day(BeginDate), to = day(EndDate);
    return from < 0 || to < 0 ? 0 : static_cast<int>(to - from + 1);
}

void TfrmBuyAdvise::Refresh()
{
    Load("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
         {Variant(GoodsId), Variant(SupplierId), Variant(BeginDate), Variant(EndDate)});
    Lines.clear();
    if (!cdsGetRecordSet->Active())
        return;
    for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof(); cdsGetRecordSet->Next()) {
        TAdviseLine l;
        l.Gid = cdsGetRecordSet->FieldByName("id")->AsString();
        l.PersonCode = cdsGetRecordSet->FieldByName("personcode")->AsString();
        l.FullName = cdsGetRecordSet->FieldByName("fullname")->AsString();
        l.Uid = cdsGetRecordSet->FieldByName("uid")->AsString();
        l.UFullName = cdsGetRecordSet->FieldByName("ufullname")->AsString();
        l.Price = cdsGetRecordSet->FieldByName("Price")->AsFloat();
        l.Advise = cdsGetRecordSet->FieldByName("adviseNum")->AsFloat();
        l.Confirm = l.Advise;
        Lines.push_back(l);
    }
    edtCondition->Text = std::string(edtCondition->Text) + " 天   数：" + std::to_string(PeriodDays()) + "天";
}

TAdviseLine* TfrmBuyAdvise::Line(const std::string& gid)
{
    for (TAdviseLine& l : Lines)
        if (l.Gid == gid)
            return &l;
    return nullptr;
}

std::vector<std::string> TfrmBuyAdvise::MakeBills(int type)
{
    std::vector<std::string> told;
    auto tell = [&told](const std::string& t) {
        told.push_back(t);
        BookInfo(t);
    };
    const bool order = type == 1;
    std::vector<std::string> uids;
    for (const TAdviseLine& l : Lines)
        if (!l.Uid.empty() && std::find(uids.begin(), uids.end(), l.Uid) == uids.end())
            uids.push_back(l.Uid);
    if (uids.empty()) {
        tell("所有的商品都无默认的供应商，不能生成进货订单!");
        return told;
    }
    const std::string n = std::to_string(uids.size());
    tell("表格中有" + n + "家供应商，系统将尝试生成" + n + (order ? "张进货订单" : "张进货单草稿"));
    bool any = false;
    for (const TAdviseLine& l : Lines)
        any = any || (!l.Uid.empty() && l.Confirm > 0);
    if (!any) {
        tell(order ? "没有确认数量，不能生成！" : "没有确认数量，不能生成草稿！");
        return told;
    }
    TBills bills;
    bills.BilType = type;
    TSClientDataSet ds;
    if (DmOpenSQL("select numberhead, FormatStr from d_Biltype where Biltype = " + std::to_string(type), &ds) &&
        !ds.Eof()) {
        bills.numberhead = ds.FieldByName("numberhead")->AsString();
        bills.FormatStr = ds.FieldByName("FormatStr")->AsString();
    }
    for (const std::string& uid : uids) {
        karst::documents::TTitleData t;
        t.InputId = OperatorID;
        t.Date = LoginDateText;
        t.BilType = type;
        FormatBillNumber(bills, t.Number, StrToDateDef(LoginDateText, Now()));
        // Several bills are made at once: each gets a number of its own.
        const std::string base = t.Number;
        for (int k = 1; k < 1000; ++k) {
            std::string quoted;
            QuotedSQL(t.Number, quoted);
            TSClientDataSet taken;
            DmOpenSQL(std::string("select 1 from ") + (order ? "d_Order" : "d_Bilndx") + " where BilType = " +
                          std::to_string(type) + " and Number = " + quoted,
                      &taken);
            if (!taken.Active() || taken.Eof())
                break;
            t.Number = base + "-" + std::to_string(k);
        }
        t.Summary = order ? " 进货建议表生成的进货订单" : " 进货建议表生成的进货单草稿";
        t.Sid = StockId;
        t.Eid = OperatorID;
        t.Period = CurrentPeriod;
        t.Uid = uid;
        karst::documents::TBilColumns lines;
        double total = 0;
        int count = 0;
        for (const TAdviseLine& l : Lines) {
            if (l.Uid != uid || l.Confirm <= 0)
                continue;
            double price = l.Price;
            if (std::abs(price) < 1e-12) {
                if (!AskPrice || !AskPrice(l, price))
                    continue;
            }
            karst::documents::TDetailData* r = lines.AddRow();
            r->Gid = l.Gid;
            r->Num = l.Confirm;
            r->Sid = StockId;
            r->Price = price;
            r->Amount = price * l.Confirm;
            r->Period = CurrentPeriod;
            r->BilType = type;
            r->Uid = uid;
            r->Date = LoginDateText;
            r->Eid = OperatorID;
            r->Discount = 1;
            r->DiscountPrice = price;
            r->DiscountAmount = r->Amount;
            r->TaxPrice = price;
            r->TaxAmount = r->Amount;
            total += r->Amount;
            ++count;
        }
        // A supplier none of whose lines is left gets no empty bill.
        if (count == 0)
            continue;
        t.amount = total;
        std::string g, u, b, s;
        int id = 0;
        const int rc = DmSaveBil(t, lines, g, u, b, s, id, order ? 'O' : 'D');
        if (rc <= 0)
            tell(karst::books::DraftResultText(rc));
    }
    return told;
}

TfrmBuyAdvise* OpenBuyAdvise()
{
    auto* f = new TfrmBuyAdvise(Application);
    f->AskPrice = [](const TAdviseLine& l, double& price) {
        std::string value;
        if (!InputOneValue("请录入进价",
                           "(商品：" + l.FullName + ",编号：" + l.PersonCode + "的商品无最近进价，请录入进价", value,
                           dtPrice))
            return false;
        price = StrToFloatDef(value, 0.0);
        return price > 0;
    };
    return OpenAskingConditions(f);
}
