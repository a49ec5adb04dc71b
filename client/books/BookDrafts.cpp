#include "BookDrafts.h"

#include "KarstOther.h"

#include "platform/core/Format.h"

namespace karst::books {
namespace {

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

TBookLine& TBookLines::AddRow()
{
    Rows.emplace_back();
    return Rows.back();
}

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

std::string DraftResultText(int result)
{
    if (result >= 1 && result <= 1000)
        return DraftMadeMessage;
    switch (result) {
    case -201: return "生成草稿失败！";
    case -1: return "单据编号已经存在，生成草稿失败！";
    default: return "生成草稿失败！(" + std::to_string(result) + ")";
    }
}

} // namespace karst::books
