#pragma once

// The one check of the values a bill brings to the server, run on every way
// a bill is written: posting, drafts, orders and the import. Numbers must be
// finite and within what the money columns can hold, dates real calendar
// dates (stored in their normal form "yyyy-mm-dd" whatever the client
// typed), the reserved consignment and loan warehouses only on the bill
// types that settle through them, and texts within their declared widths
// (GBK bytes). A refusal answers its code and a message naming the field.

#include "platform/sql/Session.h"

#include <string>

namespace karst::database {

// Amounts, quantities and prices: |x| below this, and finite.
inline constexpr double kBillValueLimit = 1e12;

// Refusal codes of the value check.
inline constexpr int kBillValueNumber = -1210;   // not a number, not finite, or out of range
inline constexpr int kBillValueDate = -1211;     // not a calendar date
inline constexpr int kBillValueStock = -1212;    // a reserved warehouse on a bill type that does not use it
inline constexpr int kBillValueText = -1213;     // a text longer than its column
inline constexpr int kBillPaidOverTotal = -1214; // money paid with the bill above its total
inline constexpr int kBillReturnOverSource = -1215; // a return above what is left of the line it is made from
inline constexpr int kBillReturnOtherPartner = -1216; // a return or bill made from another partner's bill or order
inline constexpr int kBillReturnBeforeSource = -1217; // a return dated before the bill it is made from
inline constexpr int kBillPaidNotMoney = -1218;  // money paid with the bill through an account that is no cash or bank
inline constexpr int kBillTotalNotLines = -1219; // a purchase's, sale's or consignment settlement's total other than its lines come to

// Whether x may stand in a bill: finite and |x| < kBillValueLimit.
bool BillNumberFits(double x);

// A date typed as y-m-d (with '-' or '/', one or two digits for month and
// day, optionally followed by a time) in its normal form "yyyy-mm-dd";
// empty when it is no calendar date.
std::string NormalBillDate(const std::string& text);

// Where the bill is held: a draft or a bill about to be posted (d_Bilndx
// with its staged lines d_BakDly), or an order (d_Order, d_OrderDetail).
enum class BillStore { Staged, Order };

// Checks the header and lines of bill `bilId` and rewrites their dates in
// the normal form. 0 when every value holds, else one of the codes above
// with `message` naming the line and field.
int CheckBillValues(karst::sql::Session& s, BillStore store, long long bilId, std::string& message);

// A bill posted with money paid through accounts (purchases, sales, their
// returns, consignment settlements) takes no more than its total: 0, or
// kBillPaidOverTotal with `message` giving both amounts; a receipt or a
// payment is held to its amount by the posting. The discount line
// (the account of 销售优惠 or one below it) is no payment; every other
// account line must name a cash or bank account, as the bill windows offer
// (kBillPaidNotMoney, `message` naming the account): paid through any other
// account, the partner's balance and the bill's voucher would move that
// account as money.
int CheckBillPaid(karst::sql::Session& s, long long bilId, std::string& message);

// A purchase or sales return made from a bill's lines takes back no more
// than is left of each line (its quantity less what earlier returns took,
// nothing once the bill is reversed):
// 0, or kBillReturnOverSource with `message` naming the first line above
// it and what was left. A line made from another partner's bill or order
// (a purchase or sale made from an order) is refused with
// kBillReturnOtherPartner, a return dated before its bill with
// kBillReturnBeforeSource.
int CheckBillSources(karst::sql::Session& s, long long bilId, std::string& message);

// The discount line of a bill is an account line on the account of the
// relation 销售优惠 or on an account below it: the bill windows store the
// first leaf under the relation's account, which is the account itself
// only while it has no sub-accounts. This gives the LIKE pattern of those
// account ids, or "" (no account line matches) without the relation.
std::string DiscountAccountPattern(karst::sql::Session& s);

// Whether an account line's account matches DiscountAccountPattern.
bool IsDiscountAccount(const std::string& bid, const std::string& pattern);

// The same test as an SQL condition on the account id in `column` (true or
// false, never Null), for a statement or trigger that reads the relation
// itself; `schema` prefixes the table ("main." in a temporary trigger).
std::string DiscountAccountSql(const std::string& column, const std::string& schema = "");

} // namespace karst::database
