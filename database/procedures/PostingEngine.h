// The posting engine of business bills: what "D_createbill" (post a staged
// bill), "D_CreateRedBil" (red reversal), "D_GetOneCostPrice" (cost of an
// issue now) and "d_SaveGathering" (settlements) do to the books.
//
// A post runs inside the caller's transaction and either writes everything
// or returns a refusal code with nothing written by it (the caller rolls
// back). The effects, bill type by bill type, are listed in
// database/README.md ("Bills: what posting changes").
//
// Stock is kept per stream (goods x warehouse): d_StockMove rows in (Date,
// BilId) order with the balance after each row, d_stockGoods the balance,
// and for goods costed by layers (FIFO, LIFO, specific batch) the layers in
// d_StockBatch, whose Num left is always the sum of the movements that name
// them (BatchRec). A bill dated before later movements of its goods replays
// the later bills of those goods from its date, so every cost downstream is
// worked out again in order.
#pragma once
#include "platform/sql/Session.h"

#include <string>

namespace karst::database::posting {

// What a refusal names (the outputs @szGIDo, @szUIDo, @szBIDo, @szSIDo).
struct Named {
    std::string gid, uid, bid, sid;
};

// Posts the bill whose header is in d_Bilndx and whose lines are staged in
// d_BakDly under `bilId`. 0 = posted; otherwise a refusal code.
int PostBill(karst::sql::Session& s, long long bilId, Named& named);

// Makes and posts the red reversal of posted bill `bilId` dated `date`;
// `redId` receives the new bill's id. 0 = reversed; otherwise a code with
// `msg` telling why.
int ReverseBill(karst::sql::Session& s, long long bilId, const std::string& date, long long& redId,
                std::string& msg, Named& named);

// The unit cost of issuing `num` of goods `gid` from warehouse `sid` now,
// without writing anything. Returns false when the stock cannot give it
// (beyond stock with negative stock refused, or no cost known).
struct IssueQuote {
    double unitCost = 0;     // cost of the issue / num
    double stockNum = 0;     // the stream's quantity now
    bool beyondStock = false;
};
IssueQuote QuoteIssue(karst::sql::Session& s, const std::string& gid, const std::string& sid, double num);

} // namespace karst::database::posting
