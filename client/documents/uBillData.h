// The header and the lines of a bill as the two SQL texts that the server's
// SaveBil runs in one transaction: the header text (an insert into d_Bilndx
// or d_Order, or the update of a stored draft) and the line text (one insert
// per line into d_BakDly or d_OrderDetail, "#Bilid#" standing for the new
// bill id). The objects hold no connection; they only render text.
//
// Every text value is written between single quotes with its inner quotes
// doubled, so a value stays one literal whatever the operator typed.
#pragma once

#include "uBillInterfaces.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karst::documents {

// SQL value pieces with their comma.
std::string SqlAssignStr(std::string_view x);   // 'x',
std::string SqlValueStr(std::string_view x);    // ,'x'
std::string SqlValueInt(long long n);           // ,n
std::string SqlValueFloat(double x);            // ,x in the general decimal form

class TTitleData : public ::TTitleData {
public:
    TTitleData() { Clear(); }

    std::string Date, Number;
    int BilType = 0;
    int BillType = 0;
    std::string Summary, Uid, Eid, Sid, Sid2;
    int Period = 0;
    std::string InputId, InputId1, InputId2, InputId3, InputId4;
    int Draft = 3;
    std::string GatheringDate, todate, Did;
    std::string Custom1, Custom2, Custom3, Custom4, Custom5;
    int SourceBilid = 0;
    int SourceBilType = 0;
    double amount = 0, InvoceAmount = 0, BilAmount = 0;
    std::string MEMO;

    // Everything back to a new header (Draft 3); CopyFlag stays.
    void Clear();
    // A header value by the upper-case field name of the edit holding it.
    void SetFieldValue(std::string_view name, const std::string& value);
    void GetStrTitle(char mode, std::string& out) const override;
    std::string StrTitle(char mode) const
    {
        std::string s;
        GetStrTitle(mode, s);
        return s;
    }
};

struct TDetailData {
    int BilId = 0;
    int BilType = 0;
    std::string Date;
    int Period = 0;
    std::string Bid, Uid, Eid, Sid, Sid2, Gid, Red, Did;
    std::string Custom1, Custom2, Custom3, Custom4, Custom5;
    std::string Block;
    int BlockNo = 0;
    std::string ProDate;
    int CostKind = 0;
    int unit = 0;
    double Num = 0, Price = 0, Amount = 0, Discount = 0, DiscountPrice = 0, DiscountAmount = 0;
    double CostAmount = 0, CostPrice = 0, Tax = 0, TaxPrice = 0, TaxAmount = 0, taxtotal = 0, InvoceAmount = 0;
    std::string Memo;
    int Kind = 1;
    int SourceBilCode = 0;
    double toNum = 0, debit = 0, Lend = 0;
    int largess = 0;
};

class TBilColumns : public ::TBilColumns {
public:
    bool CopyFlag = false;

    TDetailData* AddRow();
    void Clear() { rows_.clear(); }
    int Count() const { return static_cast<int>(rows_.size()); }
    TDetailData* GetRow(int index) const { return rows_.at(static_cast<std::size_t>(index)).get(); }
    // A value into the last line by the grid's upper-case column name.
    void SetFieldValue(std::string_view name, const std::string& value);
    void GetStrDetail(char mode, std::string& out) const override;
    std::string StrDetail(char mode) const
    {
        std::string s;
        GetStrDetail(mode, s);
        return s;
    }

private:
    std::vector<std::unique_ptr<TDetailData>> rows_;
};

// The gift flag of a LARGESS cell: a gift only when it reads 是, True or 1.
int LargessOfText(std::string_view text);

} // namespace karst::documents
