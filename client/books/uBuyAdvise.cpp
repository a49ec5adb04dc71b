/*
 * Turns the advice lines of d_getadvise into purchase orders or drafts. Conditions go from the
 * dialog into the members through ReadConditions, and Refresh passes them to the procedure. From
 * then on the grid itself is the source: typed quantities and changed suppliers live in its cells,
 * and MakeBills reads them back through LineAt. It groups lines by supplier id, with UidList
 * rebuilt on each run and one StockId for the whole run. AskPrice must be set before MakeBills if
 * lines without a price are to be billed.
 */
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
#include "uSelectBase.h"
#include "uSmallDialogs.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include "uSysComn.h"

using namespace karst::books;

TfrmBuyAdvise::TfrmBuyAdvise(TComponent* AOwner) : TfrmTradeGrid("进货建议表", AOwner)
{
    Name = "frmBuyAdvise";
    btnSupplier = ToolButton(this, "btnSupplier", "修改供应商", 0, tbtNone);
    auto* drafts = ToolButton(this, "btnDraft", "生成进货单草稿", 0, tbtNone);
    auto* orders = ToolButton(this, "btnOrder", "生成进货订单", 0, tbtNone);
    btnSupplier->OnClick = [this](TObject*) { ChangeSupplier(); };
    // The number is the bill type MakeBills saves: 1 for an order, 2 for a draft.
    orders->OnClick = [this](TObject*) { MakeBills(1); };
    drafts->OnClick = [this](TObject*) { MakeBills(2); };
    ReportName = "进货建议表";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    // uid and id are not for the operator, yet must stay in the grid: LineAt, CollectUids and
    // ChangeSupplier find them by these names. The price column depends on the right to see costs.
    SetColumns({{"ufullname", "供应商全名", colkind::Text},
                {"personcode", "商品编号", colkind::Text},
                {"fullname", "商品全名", colkind::Text},
                {"saleNum", "销售数量", colkind::Qty},
                {"daySale", "日销售量", colkind::Qty},
                {"safeDay", "安全库存天数", colkind::Qty},
                {"safeNum", "安全库存数量", colkind::Qty},
                {"stockNum", "库存数量", colkind::Qty},
                {"orderNum", "目前订单数量", colkind::Qty},
                {"adviseNum", "建议订货数量", colkind::Qty},
                {"Price", "最近进价", colkind::Price, false, CanViewCost},
                {"confirmNum", "确认数量", colkind::Qty},
                {"uid", "供应商id", colkind::Text, false, false},
                {"id", "商品id", colkind::Text, false, false}});
    // The confirmed quantity is the operator's entry, the only column typed in.
    GrdMain->Columns->SetReadOnly("confirmNum", false);
    GrdMain->ApplyColumns();
    // The lines are the bills' source: no filter, locate or column set here.
    sbtnFilter->Visible = false;
    sbtnLocate->Visible = false;
    sbtnColumnSet->Visible = false;
    // A double click on the supplier of a line changes it.
    GrdMain->OnDblClick = [this](TObject*) {
        if (GrdMain->Col() == GrdMain->Columns->ColumnIndex("ufullname"))
            ChangeSupplier();
    };
    DeclareConditions({TermGoods, 5, TermDateBegin, TermDateEnd});
}

void TfrmBuyAdvise::ReadConditions()
{
    GoodsId = Term(TermGoods);
    SupplierId = Term(5);
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

// Counts both ends, so the 1st to the 31st of one month gives 31, and equal dates give 1.
int TfrmBuyAdvise::PeriodDays() const
{
    // Reads year, month and day from fixed positions of a year-month-day text and ignores what
    // follows the tenth character. The result is days since 1970, with -1 for a short text or an
    // impossible day such as February 30.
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
    // The procedure's lines as they come; confirmed quantities start empty.
    Load("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
         {Variant(GoodsId), Variant(SupplierId), Variant(BeginDate), Variant(EndDate)});
    // The day count is appended to the text edtCondition holds after the load, so this has to stay
    // behind Load.
    edtCondition->Text = std::string(edtCondition->Text) + " 天   数：" + std::to_string(PeriodDays()) + "天";
}

// Row 0 is not a data line; the lower bound keeps an empty grid from giving -1.
int TfrmBuyAdvise::LineCount() const { return std::max(0, GrdMain->RowCount - 1); }

// Ids are trimmed because MakeBills compares them for equality with the trimmed ids in UidList.
TAdviseLine TfrmBuyAdvise::LineAt(int row) const
{
    TAdviseLine l;
    l.Row = row;
    l.Gid = Trim(GrdMain->GetCellByName("id", row));
    l.PersonCode = Trim(GrdMain->GetCellByName("personcode", row));
    l.FullName = Trim(GrdMain->GetCellByName("fullname", row));
    l.Uid = Trim(GrdMain->GetCellByName("uid", row));
    l.UFullName = Trim(GrdMain->GetCellByName("ufullname", row));
    l.Price = StrToPrice(Trim(GrdMain->GetCellByName("Price", row)));
    l.Confirm = StrToQty(Trim(GrdMain->GetCellByName("confirmNum", row)));
    return l;
}

int TfrmBuyAdvise::RowOfGoods(const std::string& gid) const
{
    const int row = GrdMain->FindRow("id", gid);
    return row > 0 ? row : 0;
}

// The order of first appearance becomes the order of the bills: suppliers A, B, A and a blank give
// A, B. Lines without a supplier are passed over and so end up in no bill.
bool TfrmBuyAdvise::CollectUids()
{
    UidList.clear();
    for (int r = 1; r <= LineCount(); ++r) {
        const std::string uid = Trim(GrdMain->GetCellByName("uid", r));
        if (!uid.empty() && std::find(UidList.begin(), UidList.end(), uid) == UidList.end())
            UidList.push_back(uid);
    }
    return !UidList.empty();
}

// Looks at the quantity alone, not at the supplier, so a true answer does not promise that a bill
// results.
bool TfrmBuyAdvise::HasConfirmedQty() const
{
    for (int r = 1; r <= LineCount(); ++r)
        if (StrToQty(Trim(GrdMain->GetCellByName("confirmNum", r))) > 0)
            return true;
    return false;
}

// Changes just the two cells of the line. The next MakeBills collects the suppliers again and so
// groups the line under its new one.
void TfrmBuyAdvise::ChangeSupplier()
{
    const int row = GrdMain->Row;
    if (row < 1 || row > LineCount() || Trim(GrdMain->GetCellByName("id", row)).empty())
        return;
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(4, "", "", stAll, TBaseSelectOptions{}, chosen) || chosen.empty())
        return;
    GrdMain->SetCellByName("uid", row, Trim(chosen.front().ID));
    GrdMain->SetCellByName("ufullname", row, Trim(chosen.front().FullName));
}

// Checks suppliers, then quantities, then asks the warehouse, and gives up at the first that
// fails, before anything is saved. Each text shown is also returned, so a caller can see how the
// run went.
std::vector<std::string> TfrmBuyAdvise::MakeBills(int type)
{
    std::vector<std::string> told;
    auto tell = [&told](const std::string& t) {
        told.push_back(t);
        BookInfo(t);
    };
    const bool order = type == 1;
    if (!CollectUids()) {
        tell("所有的商品都无默认的供应商，不能生成进货订单!");
        return told;
    }
    // Counts the suppliers in the grid, confirmed or not; fewer bills may follow, since a supplier
    // without usable lines is skipped.
    const std::string n = std::to_string(UidList.size());
    tell("表格中有" + n + "家供应商，系统将尝试生成" + n + (order ? "张进货订单" : "张进货单草稿"));
    if (!HasConfirmedQty()) {
        tell(order ? "没有确认数量，不能生成！" : "没有确认数量，不能生成草稿！");
        return told;
    }
    TCArray stock;
    if (!karst::forms::Internal::PickBaseRecords(5, "", "", stAll, TBaseSelectOptions{}, stock) || stock.empty())
        return told;
    StockId = Trim(stock.front().ID);
    for (const std::string& uid : UidList) {
        karst::documents::TTitleData t;
        t.InputId = OperatorID;
        t.Date = LoginDateText;
        t.BilType = type;
        t.Number = NewDraftNumber(type, LoginDateText, order);
        t.Summary = order ? " 进货建议表生成的进货订单" : " 进货建议表生成的进货单草稿";
        t.Sid = StockId;
        t.Eid = OperatorID;
        t.Period = CurrentPeriod;
        t.Uid = uid;
        karst::documents::TBilColumns lines;
        double total = 0;
        int count = 0;
        for (int row = 1; row <= LineCount(); ++row) {
            const TAdviseLine l = LineAt(row);
            if (l.Uid != uid || l.Confirm <= 0)
                continue;
            double price = l.Price;
            // A price this close to 0 counts as missing. AskPrice fills it through the reference;
            // without the callback, or when it answers false, the line is dropped and the rest of
            // the bill goes on.
            if (std::abs(price) < 1e-12) {
                if (!AskPrice || !AskPrice(l, price))
                    continue;
            }
            karst::documents::TDetailData* r = lines.AddRow();
            r->Gid = l.Gid;
            r->Num = l.Confirm;
            r->Sid = StockId;
            r->Price = price;
            // A quantity of 12 at 2.5 gives 30. With a discount of 1 the discounted and taxed
            // prices and amounts below are equal to the plain ones.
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
        // Results from 1 to 1000 mean saved; others are told as text. A failure does not stop the
        // loop, so bills of other suppliers are still saved. The draft number is counted after a
        // successful save only.
        const int rc = DmSaveBil(t, lines, g, u, b, s, id, order ? 'O' : 'D');
        if (rc <= 0 || rc > 1000)
            tell(karst::books::DraftResultText(rc));
        else
            karst::books::CountDraftNumber(type, t.Date, order);
    }
    return told;
}

TfrmBuyAdvise* OpenBuyAdvise()
{
    auto* f = new TfrmBuyAdvise(Application);
    // Refusing the input, or entering 0 or less, leaves the line out of the bill.
    f->AskPrice = [](const TAdviseLine& l, double& price) {
        std::string value;
        if (!InputOneValue("请录入进价",
                           "(商品：" + l.FullName + ",编号：" + l.PersonCode + "的商品无最近进价，请录入进价", value,
                           dtPrice))
            return false;
        price = StrToPrice(value);
        return price > 0;
    };
    // AskPrice is in place before the form is handed on to ask its conditions.
    return OpenAskingConditions(f);
}
