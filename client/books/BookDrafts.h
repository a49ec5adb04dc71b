// Bills made outside the bill windows: the header and the lines of a draft
// (the stock alarms' transfer and purchase drafts), rendered as the texts of
// the server's bill save, and the text that tells the operator how a draft
// save ended. Texts are quoted with inner quotes doubled.
#pragma once

#include "uBillInterfaces.h"

#include <string>
#include <vector>

namespace karst::books {

struct TBookLine {
    int BilType = 0;
    std::string Date;
    int Period = 0;
    std::string Bid, Uid, Eid, Sid, Sid2, Gid, DID, Memo;
    double Num = 0, Price = 0, Amount = 0, Discount = 1, DiscountPrice = 0, DiscountAmount = 0;
    double TaxPrice = 0, TaxAmount = 0, CostPrice = 0;
    int Kind = 1;
    long long SourceBilCode = 0;
};

// A bill header; a new header holds the defaults (bill id 0, Draft 3).
class TBookTitle : public TTitleData {
public:
    std::string Date, Number, Summary, Uid, Eid, Sid, Sid2, DID, Memo, InputId;
    int BilType = 0;
    int Period = 0;
    int Draft = 3;
    int SourceBilType = 0;
    double Amount = 0;
    void GetStrTitle(char mode, std::string& out) const override;
};

class TBookLines : public TBilColumns {
public:
    std::vector<TBookLine> Rows;
    // A line with all numbers 0, texts empty and kind 1.
    TBookLine& AddRow();
    void GetStrDetail(char mode, std::string& out) const override;
};

// The number of a new bill of the type made outside the bill windows: the
// bill-number builder's next number of the type for the date (its prefix
// and pattern from the bill type), made unique among the stored bills of
// the type (orders when `order`), as several are made at once.
std::string NewDraftNumber(int billType, const std::string& date, bool order = false);

// After such a bill is saved, its number is counted as a bill window counts
// one: an order's always, a draft's when numbers are taken by drafts too
// (option 单据编号存为草稿时有效), so that a window opened next does not
// propose it again.
void CountDraftNumber(int billType, const std::string& date, bool order = false);

// The text for the result of a draft save (`DmSaveBil` in mode 'D'): the
// line count 1..1000 is success, every other answer is a refusal with its
// reason (the codes the bill save answers), or with its code when it has
// no text of its own.
std::string DraftResultText(int result);
inline constexpr const char* DraftMadeMessage = "草稿生成成功!";

} // namespace karst::books
