/*
 * Renders bill headers and lines as SQL insert text, finds numbers for such bills and turns the
 * result of a save into a message. A caller takes a number first, fills title and lines, saves
 * them, and only then counts the number. The number search asks the database afresh on each try
 * and keeps nothing between calls.
 */
#include "BookDrafts.h"

#include "KarstOther.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"

#include "platform/core/Format.h"

namespace karst::books {
namespace {

// The statements below put only commas around this result, so the enclosing quotes have to come
// from QuotedSQL.
std::string bookQuoted(const std::string& text)
{
    std::string out;
    QuotedSQL(text, out);
    return out;
}

std::string bookNumber(double x)
{
    std::string out;
    FloatToText(out, x);
    return out;
}

} // namespace

// Values are matched to columns by position alone, so a column added or moved in the first list
// needs the same change in the second. Columns without a field in the title get a fixed 0 or an
// empty text.
void TBookTitle::GetStrTitle(char, std::string& out) const
{
    out = "Insert  d_Bilndx  (BilType,Date,Number,Summary, Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,Did,"
          "GatheringDate,Custom1,MEMO,InputId,InputId1, InputId2,InputId3,InputId4,Custom2,Custom3,BillType,InvoceAmount,"
          "Draft,amount)Values(" +
          std::to_string(BilType) + "," + bookQuoted(Date) + "," + bookQuoted(Number) + "," + bookQuoted(Summary) + "," +
          bookQuoted(Uid) + "," + bookQuoted(Eid) + "," + bookQuoted(Sid) + "," + bookQuoted(Sid2) + "," +
          std::to_string(Period) + ",0," + std::to_string(SourceBilType) + "," + bookQuoted(DID) + ",'',''," +
          bookQuoted(Memo) + "," + bookQuoted(InputId) + ",'','','','','','',0,0," + std::to_string(Draft) + "," +
          bookNumber(Amount) + ")";
}

// The reference points into the vector: fill the line before adding the next one, because growth
// may move the rows and leave it dangling.
TBookLine& TBookLines::AddRow()
{
    Rows.emplace_back();
    return Rows.back();
}

// Writes one insert per row, each starting with a space that parts it from the one before; no rows
// give an empty text. The rows hold no bill id, so the marker #Bilid# stands in its place. As in
// the title, columns and values pair up by position.
void TBookLines::GetStrDetail(char, std::string& out) const
{
    out.clear();
    for (const TBookLine& l : Rows) {
        out += " Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,"
               "Block,BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, "
               "CostAmount, CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,"
               "largess,taxtotal,debit,Lend)Values(#Bilid#," +
               std::to_string(l.BilType) + "," + bookQuoted(l.Date) + "," + std::to_string(l.Period) + "," +
               bookQuoted(l.Bid) + "," + bookQuoted(l.Uid) + "," + bookQuoted(l.Eid) + "," + bookQuoted(l.Sid) + "," +
               bookQuoted(l.Sid2) + "," + bookQuoted(l.Gid) + ",''," + bookQuoted(l.DID) + ",'','','','',0,'',0,0," +
               bookNumber(l.Num) + "," + bookNumber(l.Price) + "," + bookNumber(l.Amount) + "," + bookNumber(l.Discount) +
               "," + bookNumber(l.DiscountPrice) + "," + bookNumber(l.DiscountAmount) + ",0," + bookNumber(l.CostPrice) +
               ",0," + bookNumber(l.TaxPrice) + "," + bookNumber(l.TaxAmount) + ",0," + bookQuoted(l.Memo) + "," +
               std::to_string(l.Kind) + ",'',''," + std::to_string(l.SourceBilCode) + ",0,0,0,0)";
    }
}

// Only stored bills are looked at and nothing is reserved, so save a bill before asking for the
// next number, or both may receive the same one.
std::string NewDraftNumber(int billType, const std::string& date, bool order)
{
    TBills bills;
    bills.BilType = billType;
    TSClientDataSet ds;
    if (DmOpenSQL("select numberhead, FormatStr from d_Biltype where Biltype = " + std::to_string(billType), &ds) &&
        !ds.Eof()) {
        bills.numberhead = ds.FieldByName("numberhead")->AsString();
        bills.FormatStr = ds.FieldByName("FormatStr")->AsString();
    }
    std::string number;
    // A date that cannot be read falls back to the current time.
    FormatBillNumber(bills, number, StrToDateDef(date, Now()));
    const std::string base = number;
    for (int k = 1; k < 1000; ++k) {
        TSClientDataSet taken;
        DmOpenSQL(std::string("select 1 from ") + (order ? "d_Order" : "d_Bilndx") + " where BilType = " +
                      std::to_string(billType) + " and Number = " + bookQuoted(number),
                  &taken);
        if (!taken.Active() || taken.Eof())
            break;
        // The suffix goes on the base, not on the last try: if X is taken, X-1 is tried, then X-2,
        // never X-1-2.
        number = base + "-" + std::to_string(k);
    }
    return number;
}

void CountDraftNumber(int billType, const std::string& date, bool order)
{
    if (order || SystemSwitch(90))
        AdvanceBillCounter(billType, date);
}

std::string DraftResultText(int result)
{
    // A result of 5 counts as success, while 0 misses both this range and the cases below and ends
    // as the general failure text with (0) behind it.
    if (result >= 1 && result <= 1000)
        return DraftMadeMessage;
    switch (result) {
    case -1001: return " 未知错误，请与开发商联系";
    case -202: return "制单日期不在当前会计期间，不能过账!";
    case -201: return "生成草稿失败，不能过账!";
    case -138: return "科目已被删除或停用!";
    case -136: return "部门已被删除或停用!";
    case -135: return "仓库已被删除或停用!";
    case -134: return "职员已被删除或停用!";
    case -133: return "单位已被删除或停用!";
    case -132: return "商品已被删除或停用!";
    case -16: return "日期没在当前会计期间内，不能过账!";
    case -12: return "日期不能在月结存日期之前!";
    case -11: return "没有开帐!";
    case -8: return "收付款金额不等!";
    // Any other answer is a refusal too, and says so with its code.
    default: return "生成草稿失败！(" + std::to_string(result) + ")";
    }
}

} // namespace karst::books
