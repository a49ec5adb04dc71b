// Checking, gathering and saving a bill, the messages of the save results,
// copying a posted bill as a draft, the question before leaving an unsaved
// bill, review signatures and the payment recorded against a bill.
#include "uBillParent.h"

#include "KarstOther.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

void info(const std::string& text, const std::string& caption = "") { ShowMsgDlg(text, caption, mkInformation, {mbOK}); }
// True on Yes alone. No, or any other result of the box, counts as a refusal, so a check that asks
// through this stops the post unless the operator agrees outright.
bool askYesNo(const std::string& text) { return ShowMsgDlg(text, "提示", mkConfirmation, {mbYes, mbNo}) == mrYes; }

std::string amountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}
std::string priceText(double x)
{
    std::string s;
    PriceToStr(s, x);
    return s;
}
std::string noBlanks(const std::string& text)
{
    std::string s;
    RemoveSpaces(text, s);
    return s;
}
bool oneOf(int v, std::initializer_list<int> set)
{
    for (int x : set)
        if (x == v)
            return true;
    return false;
}
// Reads a cell with eight decimals, so the row check does not round a very small quantity to 0 as
// a coarser format would.
double eight(const std::string& text) { return StrToFloatLoose(text, "0.00000000"); }
std::string twoDecimals(double x) { return FormatFloat("0.00", x); }
// Cost as it may be put into a message: the price text for an operator with CanViewCost, otherwise
// "***". It produces display text, so its result must not be parsed back into a number.
std::string costShown(double cost) { return CanViewCost ? priceText(cost) : std::string("***"); }

} // namespace

// Turns a save or post result into the text shown to the operator. `prefix` names the goods of the
// failing line and may be empty, in which case the sentence starts without it. An empty return
// means the code needs no message.
std::string TfrmBillParent::ResultMessage(int result, int billType, const std::string& prefix)
{
    switch (result) {
    case -1: return "商品变化数量大于库存数量，系统不允许负库存操作失败!";
    case -8: return "收付款金额不等!";
    case -11: return "没有开帐!";
    case -12: return "日期不能在月结存日期之前!";
    case -13: return prefix + "只有在成本和数量都为正数的情况才能做同价或变价调拨单!";
    case -16: return "日期没在当前会计期间内，不能过账!";
    case -17: return "此日期之后有已生成凭证的单据，成本将改变，不能过账！";
    case -29: return prefix + "的调价数量必须等于库存数量!";
    case -40: return "系统不允许负库存，操作失败!";
    case -73: return "该单的赠品是零成本，系统不允许以零成本出库，操作失败!";
    case -74: return prefix + "库存成本为为零请调价!";
    case -110: return prefix + "的库存数量与金额数值反号，现在只能进行调价，不能作任何出库类单据！";
    // The subject of the sentence depends on the kind of bill: 42/43, 52/53, 62/63 and 72/73 name
    // the stock concerned, while other bill types keep the goods prefix.
    case -111: {
        std::string who = prefix;
        if (billType == 42 || billType == 43)
            who = "受托";
        else if (billType == 52 || billType == 53)
            who = "委托";
        else if (billType == 62 || billType == 63)
            who = "借进";
        else if (billType == 72 || billType == 73)
            who = "借出";
        return who + "的数量小于商品变化的数量，操作失败！";
    }
    case -132: return "商品已被删除或停用!";
    case -133: return "单位已被删除或停用!";
    case -134: return "职员已被删除或停用!";
    case -135: return "仓库已被删除或停用!";
    case -136: return "部门已被删除或停用!";
    case -137: return prefix + "发货仓库和收货仓库不能相同！";
    case -138: return "科目已被删除或停用!";
    case -201: return "生成草稿失败，不能过账!";
    case -202: return "制单日期在当前会计期间之前，不能过账!";
    case -203: return "制单日期不在当前会计年内，不能过账!";
    case -1001: return " 未知错误，请与开发商联系";
    case -1003: return " 过账时生成的凭证中存在借贷方向同时为0的行生成凭证失败";
    case -1101: return "四舍五入造成凭证生成时借贷不平,不能过账，建议你改一下单价小数点最后一位再过账!";
    // The server's value check; its own message names the line and field.
    case -1210: return "单据中有无效或超出范围的数值，不能保存！";
    case -1211: return "单据中有无效的日期，不能保存！";
    case -1212: return "系统保留仓库只能用于代销或借进借出的结算单据！";
    case -1213: return "单据中的文字超出长度，不能保存！";
    case -1214: return "收付款金额大于单据金额，不能过账！";
    case -1215: return "退货数量大于原单可退数量，不能过账！";
    case -1216: return "原单不是该往来单位的单据，不能过账！";
    case -1217: return "原单日期晚于退货日期，不能过账！";
    case -1218: return "收付款账户不是现金银行科目，不能过账！";
    case -1219: return "单据金额与明细金额不符，不能过账！";
    default:
        // 0, 1 to 1000 and -5 are handled by SaveCurrentBill itself and give no text. A code such
        // as 57 therefore returns an empty string, while 1001 or -9 returns the unknown-error text
        // with the number in it.
        if (result == 0 || (result >= 1 && result <= 1000) || result == -5)
            return {};
        return " 未知错误，请与开发商联系,错误代码:\"" + std::to_string(result) + "\"";
    }
}

// The base step tests preconditions and saves nothing; true means the post may go on. Bill windows
// override it to add their own steps.
bool TfrmBillParent::PostCurrentBill()
{
    // Types 1 and 11 are orders and are let through; other bills are held back once the period has
    // run past 12, until the year is closed.
    if (BilType != 1 && BilType != 11 && GetCurrentPeriod() > 12) {
        info("请年结存后再做业务单据！");
        return false;
    }
    // The save right is read from the visibility of the save button, so hiding that button for
    // another reason also blocks posting.
    if (!tbtnSave->Visible) {
        info("你没有保存权限，过账失败！");
        return false;
    }
    return true;
}

// The checks go from cheap to costly and stop at the first failure: the header, then whether there
// are rows, then the content of the rows. The row check can ask questions and change prices, so it
// comes last.
bool TfrmBillParent::CheckBill()
{
    if (!CheckBillHeader())
        return false;
    if (!BillHasRows()) {
        ShowMsgDlg("表格内没数据，不能保存！", "", mkWarning, {mbOK});
        return false;
    }
    return CheckBillRows();
}

// Stops at the first problem, tells the operator and returns false. In most cases the keyboard is
// also moved to the field at fault.
bool TfrmBillParent::CheckBillHeader()
{
    if (Trim(std::string(edtNumber->Text)).empty()) {
        info("单据编号不能为空！");
        edtNumber->SetFocus();
        return false;
    }
    for (auto* e : HeaderEdits) {
        if (!e->CheckSpace)
            continue;
        // An edit with a button needs a chosen record, not just typed text: with "ABC" typed but
        // no Typeid it takes the "请选择" branch below. An edit without a button needs text alone.
        const bool hasId = !std::string(e->Typeid).empty();
        if (hasId || !e->BtnVisible) {
            if (std::string(e->Text).empty()) {
                e->SetFocus();
                info("\"" + noBlanks(e->Caption) + "\"不能为空！");
                return false;
            }
        } else {
            e->SetFocus();
            info("请选择\"" + noBlanks(e->Caption) + "\"");
            return false;
        }
    }
    if (!PeriodStartDate.empty() && GetBillDate() < PeriodStartDate) {
        info("你录入的日期在本期间开始日期之前，不能过账！");
        dtpBillDate->SetFocus();
        return false;
    }
    // With graded review on, each level from 2 up to Inputn must be signed before the post. Inputn
    // = 3 tests InputIdLabel[1] and InputIdLabel[2]; Inputn = 1 tests none. Level 1 is the maker
    // and is not tested here.
    if (SystemSwitch(40))
        for (int n = 2; n <= 5; ++n)
            if (BillTypeInfo.Inputn >= n && InputIdLabel[n - 1]->Typeid.empty()) {
                info(BillTypeInfo.Name +
                     "采用的分级审核，分级审核还没完成不能过账，只能存为草稿，进行审核后再过帐！");
                return false;
            }
    // Money entered needs an account to go to. The multi-account text is let through without a
    // Typeid because no single account stands behind it.
    if (edtAmount->Visible && StrToAmount(std::string(edtAmount->Text)) > 0 && std::string(edtAccount->Typeid).empty() &&
        std::string(edtAccount->Text) != "现金银行多账户") {
        info(std::string(edtAccount->Caption) + "不能为空");
        return false;
    }
    if ((BilType == 21 || BilType == 22) && GetTitleValue("SID", false) == GetTitleValue("SID2", false)) {
        info("\"" + BillTypeInfo.Name + "\"发货仓库和收货仓库不能相同！");
        return false;
    }
    if (edtYF->Visible && StrToAmount(std::string(edtYF->Text)) < 0) {
        info(std::string(edtYF->Caption) + "不能小于零！");
        edtYF->SetFocus();
        return false;
    }
    return true;
}

// Walks the lines in order and stops at the first one refused, with the cursor on it where the
// fault is a cell. It is more than a test: CheckCostChange may rewrite prices on the way, and
// questions already answered for earlier lines are asked again on the next attempt.
bool TfrmBillParent::CheckBillRows()
{
    // These two types skip the line rules below, which are about quantities, prices and stock.
    if (BilType == 4 || BilType == 14)
        return true;
    TColumns& cols = *GrdMain->Columns;
    std::string key = "GID";
    // The column that marks a line as filled differs between grids: GID where it exists, else BID,
    // else BILID. Lines with this cell blank are skipped and not counted.
    if (cols.ColumnIndex("GID") < 0)
        key = cols.ColumnIndex("BID") >= 0 ? "BID" : "BILID";
    const bool zeroOk24 = BilType == 24 && SystemSwitch(72);
    const bool zeroOk25 = BilType == 25 && SystemSwitch(73);
    int counted = 0;
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (Trim(GrdMain->GetCellByName(key, r)).empty())
            continue;
        ++counted;
        const bool gift = Trim(GrdMain->GetCellByName("LARGESS", r)) == "是";
        // To every place a quantity may keep: 0.00004 t is a quantity.
        if (const double qty = eight(GrdMain->GetCellByName("NUM", r)); !(qty > 0)) {
            GrdMain->Row = r;
            // Without a NUM column the cursor stays in its current column and only the row moves.
            GrdMain->Col = cols.ColumnIndex("NUM") > 0 ? cols.ColumnIndex("NUM") : GrdMain->Col;
            // A quantity left at 0 is named as such, with its line, before
            // the amounts it leaves at 0.
            info(qty == 0 ? "第" + std::to_string(r) + "行【" + Trim(GrdMain->GetCellByName("GFULLNAME", r)) +
                                "】的数量为0，请录入数量！"
                          : std::string("商品数量不能小于零！"));
            return false;
        }
        for (int c = 1; c < cols.Count(); ++c) {
            TGridColumn* col = cols.GetGridColumn(c);
            if (!col || !col->Required)
                continue;
            const std::string& name = col->FieldName;
            const std::string cell = GrdMain->GetCells(c, r);
            // Puts the cursor on the offending cell, shows the text and yields false, so that
            // `return fail(...)` leaves the whole check.
            auto fail = [&](const std::string& text) {
                GrdMain->Row = r;
                GrdMain->Col = c;
                info(text);
                return false;
            };
            if (col->Kind == colkind::Text) {
                if (Trim(cell).empty()) {
                    std::string what = name;
                    if (name == "GID" || name == "GFULLNAME" || name == "GPERSONCODE")
                        what = "商品";
                    else if (name == "SID" || name == "SFULLNAME" || name == "SPERSONCODE")
                        what = "仓库";
                    return fail("请选择" + what);
                }
            } else if (oneOf(col->Kind, {colkind::Qty, colkind::Amount, colkind::Price, colkind::Float8})) {
                // NUM was already tested above. A gift line may have zero amounts except in types
                // 24 and 25, where zeros need switch 72 or 73 respectively. So a gift in type 25
                // with switch 73 off is still refused for a required price of 0.
                const bool exempt = name == "NUM" || (gift && BilType != 24 && BilType != 25) || zeroOk24 || zeroOk25;
                if (!exempt && eight(cell) == 0)
                    return fail(noBlanks(col->Caption) + "不能为零");
            }
        }
        // Lines allowed to be worth nothing must not reach the price and cost checks below, which
        // would question or replace their zero price.
        if (gift || zeroOk24 || zeroOk25)
            continue;
        if ((BilType == 44 || BilType == 54) && StrToPrice(GrdMain->GetCellByName("PRICE", r)) < 0) {
            GrdMain->Row = r;
            info("商品单价不能小于零！");
            return false;
        }
        // The result is not needed: CheckCostChange returns true in every case and works by
        // correcting the line itself.
        if (oneOf(BilType, {21, 23, 25, 28}))
            CheckCostChange(r);
        // The cost check comes first; if it refuses, the sale price questions for the line are not
        // asked.
        if (BilType == 12 && (!CheckSaleCost(r) || !CheckSalePrice(r)))
            return false;
        if (BilType == 2 && !CheckPurchasePrice(r))
            return false;
    }
    if (counted == 0) {
        info("表格里没有录入数据，不能保存！");
        return false;
    }
    return true;
}

// Asks the server for the cost of `qty` of the goods in a warehouse (kind "G"). The answer comes
// back in the @Price output parameter; 0 is returned when that parameter is absent.
double TfrmBillParent::GetCostPrice(const std::string& goodsId, const std::string& stockId, int costMode, double qty)
{
    TParams out;
    DmExecuteProc("D_GetOneCostPrice;1", {"@ckind", "@Gid", "@Sid", "@Num", "@costmode", "@Price"},
                  {Variant("G"), Variant(goodsId), Variant(stockId), Variant(qty), Variant(costMode), Variant(0)}, &out);
    TParam* p = out.FindParam("@Price");
    return p ? p->AsFloat() : 0.0;
}

// Brings the line's price up to the current stock cost. The warehouse is the one in the bill
// header, not one on the line, and the cost is taken as an absolute value before it is compared.
bool TfrmBillParent::CheckCostChange(int row)
{
    const double cost = std::fabs(GetCostPrice(GrdMain->GetCellByName("GID", row), GetTitleValue("SID", false), 0,
                                               StrToQty(GrdMain->GetCellByName("NUM", row))));
    const double price = StrToPrice(GrdMain->GetCellByName("PRICE", row));
    // Compared as shown: a cost that rounds to the typed price is no change.
    if (priceText(cost) != priceText(price)) {
        ShowMsgDlg("商品库存成本发生了变化,系统将把商品单价更新为最新的成本?\r商品编号：" +
                       GrdMain->GetCellByName("GPERSONCODE", row) + "\r商品全名：" +
                       GrdMain->GetCellByName("GFULLNAME", row) + "\r当前库存成本：" + costShown(cost) +
                       "当前商品单价：" + priceText(price),
                   "提示", mkInformation, {mbOK});
        GrdMain->SetCellByName("PRICE", row, priceText(cost));
        // A price set by code needs the line worked out again from the PRICE column, so that the
        // amounts depending on it follow.
        RecalcLineFrom(GrdMain->Columns->ColumnIndex("PRICE"), row);
    }
    return true;
}

// Tests a sale line against stock and cost, asking or refusing according to the system switches.
// False stops the post.
bool TfrmBillParent::CheckSaleCost(int row)
{
    const std::string gid = GrdMain->GetCellByName("GID", row), sid = GrdMain->GetCellByName("SID", row);
    const std::string code = GrdMain->GetCellByName("GPERSONCODE", row), name = GrdMain->GetCellByName("GFULLNAME", row);
    const double num = StrToQty(GrdMain->GetCellByName("NUM", row));
    const double price = StrToPrice(GrdMain->GetCellByName("PRICE", row));
    double cost = 0;
    // Switch 10 asks when the cost is above the price: cost 12 against price 10 asks, while equal
    // values pass without a question.
    if (SystemSwitch(10)) {
        cost = GetCostPrice(gid, sid, 0, num);
        if (cost > price && !askYesNo("售价低于库存成本，请确定是否要继续过账?\r商品编号：" + code + "\r商品全名：" +
                                      name + "\r当前库存成本：" + costShown(cost) + "当前商品售价：" + priceText(price)))
            return false;
    }
    TParams out;
    // Kind "C" is a check, and here the return code matters: -1 is negative stock, -2 an abnormal
    // cost. Other codes fall through and the line passes.
    const int r = DmExecuteProc("D_GetOneCostPrice;1", {"@ckind", "@Gid", "@Sid", "@Num", "@costmode", "@Price"},
                                {Variant("C"), Variant(gid), Variant(sid), Variant(num), Variant(0), Variant(0)}, &out);
    TParam* pp = out.FindParam("@Price");
    // One output value serves two questions: after -1 it is shown as the current stock, after -2
    // as the latest purchase price. Without the right to see costs it reads "***" in both.
    const std::string p = pp ? costShown(pp->AsFloat()) : std::string();
    // Switch 14 off refuses negative stock outright. With 14 on, switch 83 decides whether the
    // operator is asked; with 83 off the line passes silently.
    if (r == -1 && !SystemSwitch(14)) {
        info("第" + std::to_string(row) + "行商品全名：\"" + name + "\"出现负库存，系统配置不允许负库存，过账失败!");
        return false;
    }
    if (r == -1 && SystemSwitch(83) &&
        !askYesNo("商品出现负库存，请确定是否要继续过账?\r商品编号：" + code + "\r商品全名：" + name + "\r当前库存：" + p))
        return false;
    if (r == -2 && SystemSwitch(84)) {
        // The question shows what the goods would leave at: without the
        // check of the sale price against the cost (switch 10) that cost
        // was not asked for yet, and 0 would read as a cost of nothing.
        if (!SystemSwitch(10))
            cost = GetCostPrice(gid, sid, 0, num);
        if (!askYesNo("商品成本异常,请确定是否要继续过账?\r商品编号：" + code + "\r商品全名：" + name +
                      "\r当前出库存成本：" + costShown(cost) + "\r最近进价:" + p))
            return false;
    }
    return true;
}

// Two independent questions: below the latest purchase price (switch 42), then below the lowest
// sale price (switch 86). With both on, a price of 8, a purchase price of 9 and a lowest price of
// 10, both are asked, and a No to the first ends the check.
bool TfrmBillParent::CheckSalePrice(int row)
{
    if (!SystemSwitch(86) && !SystemSwitch(42))
        return true;
    const double price = StrToPrice(GrdMain->GetCellByName("PRICE", row));
    if (price == 0)
        return true;
    std::string q;
    QuotedSQL(GrdMain->GetCellByName("GID", row), q);
    TSClientDataSet ds;
    // When the goods' prices cannot be read there is nothing to compare with, so the line passes
    // instead of blocking the post.
    if (!DmOpenSQL("select recSalePrice,LowSalePrice,RetailPrice,recBuyPrice from  d_Goods where ID=" + q, &ds))
        return true;
    const std::string name = GrdMain->GetCellByName("GFULLNAME", row);
    const double buy = ds.FieldByName("recBuyPrice")->AsFloat(), low = ds.FieldByName("LowSalePrice")->AsFloat();
    if (SystemSwitch(42) && price > 0 && price < buy &&
        ShowMsgDlg("第" + std::to_string(row) + "行的［" + name + "］售价［" + twoDecimals(price) + "］低于最近进价［" + twoDecimals(buy) + "］，是否继续过账？", "提示",
                   mkConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    if (SystemSwitch(86) && price > 0 && price < low)
        return ShowMsgDlg("第" + std::to_string(row) + "行的［" + name + "］售价［" + twoDecimals(price) + "］低于最低售价［" + twoDecimals(low) + "］，是否继续过账？",
                          "提示", mkConfirmation, {mbYes, mbNo}) == mrYes;
    return true;
}

// Asks when the purchase price lies outside a band around the latest one. The discounted price is
// what is compared, not the PRICE column.
bool TfrmBillParent::CheckPurchasePrice(int row)
{
    if (!SystemSwitch(44))
        return true;
    const double p = StrToPrice(GrdMain->GetCellByName("DISCOUNTPRICE", row));
    std::string q;
    QuotedSQL(GrdMain->GetCellByName("GID", row), q);
    TSClientDataSet ds;
    const double last = DmOpenSQL("select recBuyPrice from  d_Goods where ID=" + q, &ds)
                            ? ds.FieldByName("recBuyPrice")->AsFloat()
                            : 0.0;
    // A zero on either side gives no usable comparison, for instance goods with no recorded
    // purchase price yet.
    if (p == 0 || last == 0)
        return true;
    std::string rateText;
    GetSystemData("BuyPriceRate", rateText);
    // The setting is a percentage. With "10" the rate is 0.1, so around a latest price of 50 the
    // band runs from 45 to 55: 52 passes, 56 or 44 asks.
    const double rate = StrToFloatLoose(rateText, "0.00000000") / 100;
    if (p > last * (1 + rate) || p < last * (1 - rate))
        return ShowMsgDlg("第" + std::to_string(row) + "行的［" + GrdMain->GetCellByName("GFULLNAME", row) + "］进价异常（最近进价：" +
                                     priceText(last) + "；本次进价：" + priceText(p) + "），是否继续过账？",
                          "提示", mkConfirmation, {mbYes, mbNo}) == mrYes;
    return true;
}

// Fills Header from the window. It must run before GatherRows, which copies Header's ids and date
// into each line. False means a text is too long and nothing may be sent.
bool TfrmBillParent::GatherTitle()
{
    // CopyFlag is set by tbtnSaveAsClick before this point and read again further down, so the
    // copy handling relies on Clear leaving that flag as it is.
    Header.Clear();
    for (auto* e : HeaderEdits)
        Header.SetFieldValue(e->FieldName, e->BtnVisible ? std::string(e->Typeid) : std::string(e->Text));
    GrdMain->CalcTotals();
    // The bill amount is the first total that is not zero: with tax, then after discount, then
    // plain. A taxed total of 0, a discounted one of 90 and a plain one of 100 give 90.
    Header.amount = GrdMain->TaxAmount;
    if (Header.amount == 0)
        Header.amount = GrdMain->DicCountAmount;
    if (Header.amount == 0)
        Header.amount = GrdMain->Amount;
    Header.InvoceAmount = GrdMain->InvoiceAmount;
    // The maker already on the bill is kept; the current operator becomes the maker only where
    // none is set, as on a new bill or a copy.
    Header.InputId = InputIdLabel[0]->Typeid.empty() ? OperatorID : InputIdLabel[0]->Typeid;
    Header.InputId1 = InputIdLabel[1]->Typeid;
    Header.InputId2 = InputIdLabel[2]->Typeid;
    Header.InputId3 = InputIdLabel[3]->Typeid;
    Header.InputId4 = InputIdLabel[4]->Typeid;
    // A window id below 0 is no stored bill: it is saved as a new one.
    Header.BilId = BilId > 0 ? BilId : 0;
    Header.BilType = BilType;
    Header.Period = GetCurrentPeriod();
    Header.Number = edtNumber->Text;
    Header.Date = GetBillDate();
    // A summary typed by the operator was filled in by the loop over the edits and wins; the
    // pattern is used only when it is empty.
    if (Header.Summary.empty())
        Header.Summary = MakeSummary();
    Header.GatheringDate = GatheringDateText;
    // A posted bill saved again as a draft (存为草稿) is a copy, a bill of
    // its own: it is made from no order or bill, so its post executes none
    // of the order lines or returns none of the bill lines the copied bill
    // was made from.
    Header.SourceBilid = Header.CopyFlag ? 0 : SourceBilid;
    Header.SourceBilType = Header.CopyFlag ? 0 : SourceBilType;
    Header.BillType = nBillKind;
    return CheckHeaderTexts();
}

// Works on the gathered Header as well as on the edits, so GatherTitle calls it last, when the
// summary is settled.
bool TfrmBillParent::CheckHeaderTexts()
{
    // The widths (in GBK bytes) the server gives the header's columns: a text
    // typed longer is refused here, naming its field, instead of being cut.
    TSClientDataSet widths;
    // The condition matches no row: the query is made for the column definitions alone. Types 1
    // and 11 are stored as orders and have their own table.
    DmOpenSQL(std::string("select * from ") + (BilType == 1 || BilType == 11 ? "d_Order" : "d_Bilndx") + " where 1 = 0",
              &widths);
    if (!widths.Active())
        return true;
    // True when the text fits, and also when the table has no such column or gives it no size. A
    // field of 10 takes ten ASCII letters or five Chinese characters; a sixth character makes 12
    // bytes and is refused.
    auto fits = [&widths](const std::string& field, const std::string& text, const std::string& caption) {
        TField* f = widths.FindField(field);
        if (!f || f->Size() <= 0 ||
            gbk::byteLength(text) <= static_cast<std::size_t>(f->Size()))
            return true;
        info(caption + "不能超过" + std::to_string(f->Size()) + "个字节（一个汉字算两个），不能保存！", "信息");
        return false;
    };
    // Edits with a button are left out because GatherTitle sends their Typeid, not the text they
    // show.
    for (auto* e : HeaderEdits)
        if (!e->BtnVisible && !fits(e->FieldName, std::string(e->Text), noBlanks(e->Caption))) {
            e->SetFocus();
            return false;
        }
    // A summary made from the bill type's pattern has no edit of its own.
    return fits("SUMMARY", Header.Summary, "摘要");
}

// Fills the bill type's pattern: a mark such as #UID# is replaced by the text shown in the header
// edit of that field name. With switch 33 off there is no automatic summary.
std::string TfrmBillParent::MakeSummary()
{
    if (!SystemSwitch(33))
        return {};
    std::string s = BillTypeInfo.Summary;
    for (auto* e : HeaderEdits)
        s = StringReplace(s, "#" + e->FieldName + "#", std::string(e->Text), true, true);
    s = StringReplace(s, "#Amount#", amountText(GrdMain->Amount), true, true);
    std::string goods;
    // The loop ends at the first line with a goods name, so a bill of several goods is summarised
    // by the first one.
    for (int r = 1; r <= LastDataRow() && goods.empty(); ++r)
        goods = Trim(GrdMain->GetCellByName("GFULLNAME", r));
    s = StringReplace(s, "#GID#", goods, true, true);
    s = StringReplace(s, "#BID#", goods, true, true);
    // These run after the header edits, which may already have supplied both values; here a
    // leftover mark is blanked so that it does not appear in the summary.
    s = StringReplace(s, "#EID#", "", true, true);
    s = StringReplace(s, "#DID#", "", true, true);
    return Trim(s);
}

// Builds the detail lines from the grid. Header must be complete, including BilId and CopyFlag,
// before this is called.
void TfrmBillParent::GatherRows()
{
    Lines.Clear();
    TColumns& cols = *GrdMain->Columns;
    for (int r = 1; r <= LastDataRow(); ++r) {
        if (!RowHasKey(r))
            continue;
        karst::documents::TDetailData* d = Lines.AddRow();
        d->Bid = "0000100001";
        d->BilId = Header.BilId;
        d->BilType = Header.BilType;
        d->Did = Header.Did;
        d->Eid = Header.Eid;
        d->Uid = Header.Uid;
        d->Date = Header.Date;
        d->Sid2 = Header.Sid2;
        d->Period = GetCurrentPeriod();
        // Header values are set first and the grid's data columns after them, so a column with the
        // same field name overrides the header for that line. Column 0 is not data.
        for (int c = 1; c < cols.Count(); ++c) {
            TGridColumn* col = cols.GetGridColumn(c);
            if (col && col->InDataSet)
                Lines.SetFieldValue(col->FieldName, GrdMain->GetCells(c, r));
        }
        // Has to follow the column loop: the header's warehouse is only a fallback for a line that
        // names none of its own.
        if (d->Sid.empty())
            d->Sid = Header.Sid;
        // Also after the loop, since a column may have filled this in. A copy must not stay tied
        // to the source lines of the bill it was copied from.
        if (Header.CopyFlag)
            d->SourceBilCode = 0;
        if (BilType == 3) {
            d->CostPrice = StrToPrice(GrdMain->GetCellByName("DISCOUNTPRICE", r));
            d->CostAmount = StrToAmount(GrdMain->GetCellByName("DISCOUNTAMOUNT", r));
        }
    }
}

// Saves the window as a draft ('D'), a post ('S') or, with another mode, an order. Returns 0 for a
// post, 1 to 1000 for a saved draft or order, and a negative value when nothing was saved; a
// refusal made here, before the server is asked, is -1. After a success the window is emptied, so
// callers must not expect the bill to be there still.
int TfrmBillParent::SaveCurrentBill(char mode)
{
    if (mode == 'D' && !BillHasRows()) {
        info("没数据不能生成草稿!");
        return -1;
    }
    const std::string maker = InputIdLabel[0]->Typeid;
    // A bill without a maker belongs to no one yet and needs no extra right; this is also how a
    // copy, whose makers are cleared, gets past.
    if (!maker.empty() && maker != OperatorID && !CheckRight("允许修改他人草稿")) {
        info("不允许修改其它人生成的草稿!");
        return -1;
    }
    // A draft may carry a number already in use; the number is tested when the bill leaves draft
    // state.
    if (SystemSwitch(48) && mode != 'D' && BillNumberTaken(BilId, BilType, edtNumber->Text)) {
        info("单据编号【" + std::string(edtNumber->Text) + "】已经存在，不能过账，请输入新的号码！");
        edtNumber->SetFocus();
        return -1;
    }
    if (!GatherTitle())
        return -1;
    GatherRows();
    // A stored draft that is posted goes with the post, in the server's
    // transaction, unless the operator keeps it (switch 85 asked first) or
    // its lines came from a source bill. A draft kept is named by its id
    // negated: the server checks it as the draft the post was made from,
    // whose maker and approvals the post carries, and leaves it stored.
    const bool postingDraft = mode == 'S' && BilId > 0 && nDraft != 2;
    bool draftGoes = postingDraft && !FromSourceBill;
    if (draftGoes && SystemSwitch(85))
        draftGoes = ShowMsgDlg("是否要删除这张草稿？", "", mkConfirmation, {mbYes, mbNo}) == mrYes;
    // The id tells the server where the post came from. Draft 57 that goes with the post is sent
    // as 57, draft 57 that is kept as -57, and a window without a stored draft as 0.
    if (mode == 'S' && !draftGoes)
        Header.BilId = postingDraft ? -BilId : 0;
    // A save that makes a new draft: a bill not stored yet, or a copy of a
    // posted one.
    const bool newDraft = BilId <= 0 || Header.CopyFlag;
    std::string gid, uid, bid, sid;
    int newId = 0;
    std::string serverMessage;
    int result = DmSaveBil(Header, Lines, gid, uid, bid, sid, newId, mode, &serverMessage);
    // Only a post answers 0; a draft or order save that answers 0 saved nothing.
    if (result == 0 && mode != 'S')
        result = -201;
    std::string prefix;
    // On failure the server may name the goods at fault; its line is looked up to put the goods'
    // name before the message. With no match the prefix stays empty.
    const int goodsRow = result < 0 && !gid.empty() ? GrdMain->FindRow("GID", gid) : -1;
    if (goodsRow > 0)
        prefix = "商品:" + GrdMain->GetCellByName("GFULLNAME", goodsRow);
    if (result == 0) {
        LastPostedBilId = newId;
        if (BilType == 4 || BilType == 14)
            AfterPosting(newId);
        if (!Silent)
            info("［" + GetTitle() + "］【" + Header.Number + "】过账成功，确定继续！");
        // A stored draft's number counted when the draft was saved, where
        // drafts take their numbers (switch 90); counted again, the number
        // after it would never be used. One given in the window since counts.
        if (!(postingDraft && SystemSwitch(90)) || renumbered_)
            AdvanceBillCounter(BilType, GetBillDate());
        // The payment is recorded against the bill just posted, so newId is both the bill and the
        // one settled. It is a separate call after the post: if it fails, the operator is told and
        // the bill stays posted.
        if (oneOf(BilType, {2, 3, 12, 13, 43, 53}))
            SaveGathering(Header.Uid, "", newId, newId, BilType, StrToAmount(std::string(edtAmount->Text)));
        if (SystemSwitch(46) && PrintRequested) {
            PrintForm(PreviewRequested ? 10 : 0);
            PrintRequested = PreviewRequested = false;
        }
    } else if (result >= 1 && result <= 1000) {
        if (BilType == 1 || BilType == 11) {
            info("［" + GetTitle() + "］【" + Header.Number + "】保存成功，确定继续！");
            if (SystemSwitch(46) && PrintRequested)
                PrintForm(0);
            AdvanceBillCounter(BilType, GetBillDate());
        } else {
            info("［" + GetTitle() + "］【" + Header.Number + "】存为草稿成功，确定继续！");
            if (SystemSwitch(90) && (newDraft || renumbered_))
                AdvanceBillCounter(BilType, GetBillDate());
        }
    } else if (result == -5) {
        // -5 asks for a missing cost and writes it into the line: 2.5 for a quantity of 4 gives a
        // cost amount of 10. Nothing is saved by this; the result stays negative, the window keeps
        // the bill and the operator saves again.
        if (goodsRow > 0) {
            std::string value;
            if (InputOneValue("请输入成本价",
                              "商品编号:" + GrdMain->GetCellByName("GPERSONCODE", goodsRow) + "商品:" +
                                  GrdMain->GetCellByName("GFULLNAME", goodsRow),
                              value, dtAmount)) {
                const double v = StrToQty(value);
                GrdMain->SetCellByName("COSTPRICE", goodsRow, amountText(v));
                GrdMain->SetCellByName("COSTAMOUNT", goodsRow,
                                       amountText(v * StrToQty(GrdMain->GetCellByName("NUM", goodsRow))));
            }
        }
    } else {
        // The server's own text where it gives one (a value it refuses
        // names the line and field), else the code's message.
        info(serverMessage.empty() ? ResultMessage(result, BilType, prefix) : serverMessage);
        // Both codes complain about the bill date, so the keyboard goes there.
        if (result == -202 || result == -203)
            dtpBillDate->SetFocus();
    }
    // Comes last because the payment, the printing and the number counter above still read the
    // header and the edits, which clearing would empty.
    if (result >= 0) {
        NotifyBillsChanged();
        ClearForNewBill();
        cdsBilId->Close();
        if (edtTitl[0]->Visible && edtTitl[0]->Enabled)
            edtTitl[0]->SetFocus();
    }
    return result;
}

// For a posted bill this makes a new draft under a new number; for a bill that is not posted it is
// an ordinary draft save.
void TfrmBillParent::tbtnSaveAsClick()
{
    const bool copy = nDraft == 2 && BilId > 0;
    if (copy)
        MakeBillNumber();
    Header.CopyFlag = copy;
    Lines.CopyFlag = copy;
    if (BillHasRows()) {
        // A copy is a new draft: the posted bill and its makers stay as they are.
        if (copy) {
            const int keep = BilId;
            // Without makers the copy passes the check on other people's drafts, and GatherTitle
            // enters the current operator as its maker. The review signatures do not carry over
            // either.
            for (auto* l : InputIdLabel)
                l->Typeid.clear();
            SaveCurrentBill('D');
            (void)keep;
        } else {
            SaveCurrentBill('D');
        }
    }
    // Both flags must be dropped whether or not the save worked, or the next ordinary save would
    // be treated as a copy and lose its source links.
    Header.CopyFlag = Lines.CopyFlag = false;
}

// True means the window may be left: nothing to lose, the bill saved, or the operator gave it up.
// Cancel, or a save that failed, returns false and keeps the window open.
bool TfrmBillParent::ConfirmUnsavedBill()
{
    if (nDraft != 3)
        return true;
    bool any = false;
    for (int r = 1; r <= LastDataRow() && !any; ++r)
        any = RowHasKey(r) || !Trim(GrdMain->GetCellByName("BILID", r)).empty();
    if (!any)
        return true;
    // Types 1, 4, 11 and 14 are not offered the draft button.
    TMsgBoxButtons buttons = oneOf(BilType, {1, 4, 11, 14}) ? TMsgBoxButtons{mbSave, mbNo, mbCancel}
                                                             : TMsgBoxButtons{mbSave, mbSaveToDraft, mbNo, mbCancel};
    const int answer = ShowMsgDlg(
        "[" + BillTypeInfo.Name + "]数据已经发生改变，是否保存？按[取消]键将不做任何处理返回到录入窗口！", "",
        mkConfirmation, buttons);
    if (answer == mrSave) {
        const bool ok = PostCurrentBill();
        // Records the outcome of the post for the code that closes the window; it is not touched
        // when another button is chosen.
        ClosePostResult = ok ? 1 : 0;
        return ok;
    }
    // A draft save reports success with a number above 0, unlike a post, which answers 0.
    if (answer == mrSaveToDraft)
        return SaveCurrentBill('D') > 0;
    if (answer == mrNo)
        return true;
    return false;
}

// Decides the side and the sign of a payment. The window's own type counts only when no bill is
// being settled (id 0). For 100 against a stored bill: type 2 gives -100 on side 1, type 3 gives
// 100 on side 1, type 13 gives -100 on side 2, type 12 gives 100 on side 2.
void TfrmBillParent::GatheringRule(int windowBilType, int billType, int gatheringBilId, double& amount, int& type)
{
    // The payable side: purchases and their returns, consignment settlement
    // with a supplier (43) and payments (4); the amount is sent with the
    // opposite sign for purchases, sales returns and 43.
    const bool payable = ((billType == 2 || billType == 3 || billType == 43) && gatheringBilId > 0) ||
                         (gatheringBilId == 0 && windowBilType == 4);
    type = payable ? 1 : 2;
    if (((billType == 2 || billType == 13 || billType == 43) && gatheringBilId > 0) ||
        (gatheringBilId == 0 && windowBilType == 4))
        amount = -amount;
}

bool TfrmBillParent::SaveGathering(const std::string& partnerId, const std::string& memo, int bilId, int gatheringBilId,
                                   int billType, double amount)
{
    int type = 2;
    // Changes amount and type in place; amount is this method's own copy, so the caller's value
    // keeps its sign.
    GatheringRule(BilType, billType, gatheringBilId, amount, type);
    const int rc = DmExecuteProc("d_SaveGathering;1",
                                 {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode", "@Memo"},
                                 {Variant(partnerId), Variant(bilId), Variant(gatheringBilId), Variant(amount),
                                  Variant(type), Variant(0), Variant(memo)});
    if (rc != 0) {
        info("结算记录保存失败(错误号：" + std::to_string(rc) + ")，请在收付款过程中核对！");
        return false;
    }
    return true;
}

// Signs a review level, or withdraws the signature when the level is already signed. Posted bills
// are fixed, and level 1, the maker, is not signed this way.
void TfrmBillParent::InputIdClick(int level)
{
    if (nDraft == 2 || level < 2 || level > 5)
        return;
    const int rc = DmExecuteProc("d_BilCheckOne;1", {"@Biltype", "@Level", "@Eid"},
                                 {Variant(BilType), Variant(level), Variant(OperatorID)});
    if (rc == -1) {
        info("你没有[" + BillTypeInfo.Name + "]这一级的审核权限！");
        return;
    }
    TSLabelLabel* l = InputIdLabel[level - 1];
    if (!l->Typeid.empty()) {
        l->Typeid.clear();
        l->CaptionValue = "";
    } else {
        std::string s;
        ShortenText(OperatorName, s);
        l->CaptionValue = s;
        // Typeid is the signature that counts: CheckBillHeader tests it and GatherTitle sends it.
        // Until the bill is saved it exists in the window alone.
        l->Typeid = OperatorID;
    }
}

// Does nothing here. SaveCurrentBill calls it with the new id after types 4 and 14 are posted,
// before the success message and before the window is cleared.
void TfrmBillParent::AfterPosting(int) {}
