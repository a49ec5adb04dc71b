/*
 * Turns a bill held in memory into the SQL text that stores it; nothing is executed here.
 * TTitleData holds the header and TBilColumns the lines, and both can be filled field by field
 * through SetFieldValue, using upper-case column names. GetStrTitle and GetStrDetail then pick the
 * statement from the bill type, the mode, the stored id and the shared CopyFlag. Types 1 and 11
 * have order tables of their own, while other types go to d_Bilndx and d_BakDly. Lines of a bill
 * without a stored id carry a marker in place of it.
 */
#include "uBillData.h"

#include "KarstOther.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace karst::documents {

namespace {

std::string quoted(std::string_view x)
{
    std::string s;
    QuotedSQL(x, s);
    return s;
}

std::string floatText(double x)
{
    std::string s;
    FloatToText(s, x);
    return s;
}


} // namespace

// The comma trails, so assignments in an UPDATE can be strung together directly. The last
// assignment before the Where must therefore not be built with this helper.
std::string SqlAssignStr(std::string_view x) { return quoted(x) + ","; }
// Here and in the two helpers below the comma leads, so the first value of a VALUES list has to be
// written without them, as GetStrTitle does with BilType.
std::string SqlValueStr(std::string_view x) { return "," + quoted(x); }
std::string SqlValueInt(long long n) { return "," + std::to_string(n); }
std::string SqlValueFloat(double x) { return "," + floatText(x); }

int LargessOfText(std::string_view text)
{
    // The comparison is exact after trimming: \"True\" gives 1, but \"true\", blank text and
    // anything else give 0.
    const std::string t = Trim(std::string(text));
    return t == "是" || t == "True" || t == "1" ? 1 : 0;
}

// ---- header ------------------------------------------------------------------------

void TTitleData::Clear()
{
    BilId = BilType = BillType = Period = SourceBilid = SourceBilType = 0;
    amount = InvoceAmount = BilAmount = 0;
    // The one field that is not reset to zero or empty. The d_Bilndx insert writes Draft as it
    // stands, so a caller that needs another state must set it after Clear.
    Draft = 3;
    Date.clear(), Number.clear(), Summary.clear(), Uid.clear(), Eid.clear(), Sid.clear(), Sid2.clear();
    InputId.clear(), InputId1.clear(), InputId2.clear(), InputId3.clear(), InputId4.clear();
    GatheringDate.clear(), todate.clear(), Did.clear();
    Custom1.clear(), Custom2.clear(), Custom3.clear(), Custom4.clear(), Custom5.clear();
    MEMO.clear();
}

void TTitleData::SetFieldValue(std::string_view name, const std::string& value)
{
    // Names are matched exactly and in upper case; an unlisted name is ignored without notice. The
    // date, the number and the amounts are not in the list, so callers have to set those members
    // directly.
    if (name == "UID")
        Uid = value;
    else if (name == "SID")
        Sid = value;
    else if (name == "EID")
        Eid = value;
    else if (name == "DID")
        Did = value;
    else if (name == "MEMO")
        MEMO = value;
    else if (name == "CUSTOM1")
        Custom1 = value;
    else if (name == "CUSTOM2")
        Custom2 = value;
    else if (name == "CUSTOM3")
        Custom3 = value;
    else if (name == "CUSTOM4")
        Custom4 = value;
    else if (name == "CUSTOM5")
        Custom5 = value;
    else if (name == "SUMMARY")
        Summary = value;
    else if (name == "TODATE")
        todate = value;
    else if (name == "SID2")
        Sid2 = value;
}

void TTitleData::GetStrTitle(char mode, std::string& out) const
{
    out.clear();
    // A stored draft saved again is updated in place; anything else (a new
    // bill, a post, an order, a copy, an id that is no stored bill) inserts.
    const bool rewrite = BilId > 0 && mode == 'D' && !CopyFlag;
    // Mode 'O' never makes rewrite true, so an order saved with it gets a new d_Order row even
    // when BilId is already set.
    if (!rewrite && (BilType == 1 || BilType == 11)) {
        out = "Insert InTo  d_Order([BilType], [Date], [Number],  [summary],   [MEMO], [Uid], [Eid], [Sid], [Sid2],   "
              "[period],  [InputId], [draft], [orderover], [userover], [todate], [Custom1], [Custom2], [Custom3], "
              "[Custom4], [Custom5], [Did], [Amount]) Values(";
        // Values are matched to columns by position alone, so a column added to the list above
        // needs its value at the same place in this sequence.
        out += std::to_string(BilType);
        out += SqlValueStr(Date) + SqlValueStr(Number) + SqlValueStr(Summary) + SqlValueStr(MEMO) + SqlValueStr(Uid) +
               SqlValueStr(Eid) + SqlValueStr(Sid) + SqlValueStr(Sid2);
        out += SqlValueInt(Period);
        out += SqlValueStr(InputId);
        // These constants fill draft, orderover and userover; the Draft member plays no part for
        // an order.
        out += SqlValueStr("2") + SqlValueStr("0") + SqlValueStr("0");
        out += SqlValueStr(todate) + SqlValueStr(Custom1) + SqlValueStr(Custom2) + SqlValueStr(Custom3) +
               SqlValueStr(Custom4) + SqlValueStr(Custom5) + SqlValueStr(Did);
        out += SqlValueFloat(amount);
        out += ")";
        return;
    }
    if (!rewrite) {
        // The column order is not that of the members: Custom1 stands before MEMO and the InputId
        // group, Custom2 to Custom5 after it. The values below follow the same order and must be
        // moved together with the columns.
        out = "Insert  d_Bilndx  (BilType,Date,Number,Summary, ";
        out += "Uid,Eid,Sid,Sid2,Period,SourceBilid,SourceBilType,";
        out += "Did,GatheringDate,Custom1,MEMO,InputId,";
        out += "InputId1, InputId2,InputId3,InputId4,";
        out += "Custom2,Custom3,Custom4,Custom5,BillType,InvoceAmount,Draft,amount)";
        out += "Values(";
        out += std::to_string(BilType);
        out += SqlValueStr(Date) + SqlValueStr(Number) + SqlValueStr(Summary) + SqlValueStr(Uid) + SqlValueStr(Eid) +
               SqlValueStr(Sid) + SqlValueStr(Sid2);
        out += SqlValueInt(Period) + SqlValueInt(SourceBilid) + SqlValueInt(SourceBilType);
        out += SqlValueStr(Did) + SqlValueStr(GatheringDate) + SqlValueStr(Custom1) + SqlValueStr(MEMO) +
               SqlValueStr(InputId) + SqlValueStr(InputId1) + SqlValueStr(InputId2) + SqlValueStr(InputId3) +
               SqlValueStr(InputId4) + SqlValueStr(Custom2) + SqlValueStr(Custom3) + SqlValueStr(Custom4) +
               SqlValueStr(Custom5);
        out += SqlValueInt(BillType);
        out += SqlValueFloat(InvoceAmount);
        out += "," + std::to_string(Draft);
        out += "," + floatText(amount);
        out += ")";
        return;
    }
    // With graded review on and a higher level already signed, the stored
    // maker stays.
    std::string maker;
    // Either branch yields a piece that starts and ends with a comma, because InvoceAmount before
    // it has none and InputId1 follows directly. With InputId 7 the piece is ,InputId='7', and
    // with the maker kept it is a single comma.
    if (SystemSwitch(40) && (!IsBlank(Trim(InputId1)) || !IsBlank(Trim(InputId2)) || !IsBlank(Trim(InputId3)) ||
                             !IsBlank(Trim(InputId4))))
        maker = ",";
    else
        maker = ",InputId=" + SqlAssignStr(InputId);
    // BilType and Draft are not among the assignments, so the stored row keeps its own.
    // SourceBilid comes last and is written with to_string, because SqlAssignStr would leave a
    // comma in front of Where.
    out = "UPDATE  d_Bilndx  Set  Period= " + std::to_string(Period) + ", Date=" + SqlAssignStr(Date) +
          "Number=" + SqlAssignStr(Number) + "Summary=" + SqlAssignStr(Summary) + "Uid=" + SqlAssignStr(Uid) +
          "Eid=" + SqlAssignStr(Eid) + "Sid=" + SqlAssignStr(Sid) + "Sid2=" + SqlAssignStr(Sid2) +
          "Did=" + SqlAssignStr(Did) + "GatheringDate=" + SqlAssignStr(GatheringDate) +
          "Custom1=" + SqlAssignStr(Custom1) + "Custom2 = " + SqlAssignStr(Custom2) + "Custom3=" + SqlAssignStr(Custom3) +
          "Custom4=" + SqlAssignStr(Custom4) + "Custom5=" + SqlAssignStr(Custom5) + "MEMO=" + SqlAssignStr(MEMO) +
          "BillType=" + std::to_string(BillType) + "," +
          "amount=" + floatText(amount) + " ,BilAmount=" + floatText(BilAmount) +
          ",InvoceAmount=" + floatText(InvoceAmount) + maker + " InputId1=" + SqlAssignStr(InputId1) +
          " InputId2=" + SqlAssignStr(InputId2) + " InputId3 =" + SqlAssignStr(InputId3) +
          " InputId4=" + SqlAssignStr(InputId4) + " SourceBilid=" + std::to_string(SourceBilid) +
          " Where BilId=" + std::to_string(BilId);
}

// ---- lines ---------------------------------------------------------------------------

TDetailData* TBilColumns::AddRow()
{
    // The list owns the row and the caller must not delete it. Since each row is allocated
    // separately, the returned pointer stays valid while further rows are added.
    rows_.push_back(std::make_unique<TDetailData>());
    return rows_.back().get();
}

void TBilColumns::SetFieldValue(std::string_view name, const std::string& value)
{
    // Values go to the row added last, so AddRow must come before the first field of each line;
    // with no row yet the value is dropped.
    if (rows_.empty())
        return;
    TDetailData& r = *rows_.back();
    const std::string_view n = name;
    // Each number is read by the converter for its own kind, such as quantity, price or tax rate.
    // Nothing is derived here: setting NUM and PRICE leaves Amount as it was.
    if (n == "SID")
        r.Sid = value;
    else if (n == "GID")
        r.Gid = value;
    else if (n == "BILID")
        r.BilId = StrToIntLoose(value);
    else if (n == "PRODATE")
        r.ProDate = value;
    else if (n == "MEMO")
        r.Memo = value;
    else if (n == "BLOCK")
        r.Block = value;
    else if (n == "NUM")
        r.Num = StrToQty(value);
    else if (n == "PRICE")
        r.Price = StrToPrice(value);
    else if (n == "AMOUNT")
        r.Amount = StrToAmount(value);
    else if (n == "DISCOUNT")
        r.Discount = StrToDiscount(value);
    else if (n == "DISCOUNTPRICE")
        r.DiscountPrice = StrToPrice(value);
    else if (n == "TAXPRICE")
        r.TaxPrice = StrToPrice(value);
    else if (n == "DISCOUNTAMOUNT")
        r.DiscountAmount = StrToAmount(value);
    else if (n == "TAXTOTAL")
        r.taxtotal = StrToAmount(value);
    else if (n == "TAXAMOUNT")
        r.TaxAmount = StrToAmount(value);
    else if (n == "INVOCEAMOUNT")
        r.InvoceAmount = StrToAmount(value);
    else if (n == "LARGESS")
        r.largess = LargessOfText(value);
    else if (n == "TAX")
        r.Tax = StrToTaxRate(value);
    else if (n == "SOURCEBILCODE")
        r.SourceBilCode = StrToIntLoose(value);
    else if (n == "COSTPRICE")
        r.CostPrice = StrToPrice(value);
    else if (n == "COSTAMOUNT")
        r.CostAmount = StrToAmount(value);
    else if (n == "COSTKIND")
        r.CostKind = StrToIntLoose(value);
    else if (n == "SID2")
        r.Sid2 = value;
    else if (n == "KIND")
        r.Kind = StrToIntLoose(value);
}

void TBilColumns::GetStrDetail(char mode, std::string& out) const
{
    out.clear();
    // Stands in for the header's id while that is unknown. It is not a valid SQL value, so it has
    // to be replaced by the real id before the text can run.
    std::string b = "#Bilid#";
    for (const auto& p : rows_) {
        const TDetailData& r = *p;
        // Order lines always take the marker as their BilId, whatever r.BilId holds. The continue
        // skips the code that sets b, so a bill made only of order lines never gets the Delete at
        // the end.
        if (r.BilType == 1 || r.BilType == 11) {
            out += " INSERT INTO [d_OrderDetail]([toNum],[Bid], [Uid], [Eid], [Sid2], [Sid],";
            out += " [Gid], [Num], [discount], [DiscountPrice], [costAmount],";
            out += " [costprice], [Blockno], [Block], [price], [Amount], ";
            out += "[ProDate], [TaxPrice], [TaxAmount], [Memo], [date],";
            out += " [Kind], [period], [tax], [discountAmount], [Biltype],";
            out += " [Did], [costkind], [red],  [unit],taxtotal,";
            out += "  [Custom1], [Custom2], [Custom3], [Custom4], [Custom5],BilId)";
            out += "VALUES(";
            out += floatText(r.toNum);
            out += SqlValueStr(r.Bid) + SqlValueStr(r.Uid) + SqlValueStr(r.Eid) + SqlValueStr(r.Sid2) +
                   SqlValueStr(r.Sid) + SqlValueStr(r.Gid);
            out += SqlValueFloat(r.Num) + SqlValueFloat(r.Discount) + SqlValueFloat(r.DiscountPrice) +
                   SqlValueFloat(r.CostAmount) + SqlValueFloat(r.CostPrice);
            out += SqlValueInt(r.BlockNo) + SqlValueStr(r.Block);
            out += SqlValueFloat(r.Price) + SqlValueFloat(r.Amount);
            out += SqlValueStr(r.ProDate);
            out += SqlValueFloat(r.TaxPrice) + SqlValueFloat(r.TaxAmount);
            out += SqlValueStr(r.Memo) + SqlValueStr(r.Date);
            out += SqlValueInt(r.Kind) + SqlValueInt(r.Period);
            out += SqlValueFloat(r.Tax) + SqlValueFloat(r.DiscountAmount);
            out += SqlValueInt(r.BilType) + SqlValueStr(r.Did) + SqlValueInt(r.CostKind) + SqlValueStr(r.Red) +
                   SqlValueInt(r.unit);
            out += SqlValueFloat(r.taxtotal);
            out += SqlValueStr(r.Custom1) + SqlValueStr(r.Custom2) + SqlValueStr(r.Custom3) + SqlValueStr(r.Custom4) +
                   SqlValueStr(r.Custom5);
            out += "," + b + ")";
            continue;
        }
        // The same three conditions as rewrite in GetStrTitle, so header and lines agree on
        // whether a stored draft is being replaced. b keeps its value from row to row: after a
        // line with BilId 57, a newly added line with BilId 0 is also written under 57. The first
        // line should carry the id, as text already built is not changed.
        if (r.BilId > 0 && mode == 'D' && !CopyFlag)
            b = std::to_string(r.BilId);
        // The leading blanks matter: statements are joined without any separator, and the first
        // one may directly follow the id that ends the Delete.
        out += "  Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,";
        out += "Uid,Eid,Sid,Sid2,Gid,Red,";
        out += "DID,Custom1,Custom2,Custom3,Block,BlockNo ,";
        out += "ProDate, CostKind, unit, Num, Price, Amount, ";
        out += "Discount, DiscountPrice, DiscountAmount, CostAmount, CostPrice, ";
        out += "Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,";
        out += "Custom4,Custom5,";
        out += " SourceBilCode,largess,taxtotal,debit,Lend)";
        out += "Values(";
        out += b;
        out += SqlValueInt(r.BilType) + SqlValueStr(r.Date) + SqlValueInt(r.Period);
        out += SqlValueStr(r.Bid) + SqlValueStr(r.Uid) + SqlValueStr(r.Eid) + SqlValueStr(r.Sid) + SqlValueStr(r.Sid2) +
               SqlValueStr(r.Gid) + SqlValueStr(r.Red) + SqlValueStr(r.Did) + SqlValueStr(r.Custom1) +
               SqlValueStr(r.Custom2) + SqlValueStr(r.Custom3) + SqlValueStr(r.Block);
        out += SqlValueInt(r.BlockNo) + SqlValueStr(r.ProDate) + SqlValueInt(r.CostKind) + SqlValueInt(r.unit);
        out += SqlValueFloat(r.Num) + SqlValueFloat(r.Price) + SqlValueFloat(r.Amount) + SqlValueFloat(r.Discount) +
               SqlValueFloat(r.DiscountPrice) + SqlValueFloat(r.DiscountAmount) + SqlValueFloat(r.CostAmount) +
               SqlValueFloat(r.CostPrice) + SqlValueFloat(r.Tax) + SqlValueFloat(r.TaxPrice) +
               SqlValueFloat(r.TaxAmount) + SqlValueFloat(r.InvoceAmount);
        out += SqlValueStr(r.Memo) + SqlValueInt(r.Kind) + SqlValueStr(r.Custom4) + SqlValueStr(r.Custom5);
        out += SqlValueInt(r.SourceBilCode) + SqlValueInt(r.largess);
        out += SqlValueFloat(r.taxtotal) + SqlValueFloat(r.debit) + SqlValueFloat(r.Lend);
        out += ")";
    }
    // b differs from the marker only when a stored draft is being rewritten. Its old lines are
    // then deleted ahead of the inserts, so they are replaced and not doubled: two lines of bill
    // 57 give one Delete for BilId=57 followed by two inserts starting with 57. Placed after the
    // inserts, the Delete would remove the new lines. With no rows the result is an empty string.
    if (b != "#Bilid#")
        out = "Delete FROM  d_BakDly  where BilId=" + b + out;
}

} // namespace karst::documents
