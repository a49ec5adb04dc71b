// The rows of one goods' stock detail ledger, apart from any window: the
// opening row, one row per movement, the period and year totals after each
// period, and the running balance worked backwards from the stock at the
// end date. Cells are the texts the grid shows, by field name.
#pragma once

#include <map>
#include <string>
#include <vector>

class TClientDataSet;

namespace karst::books {

struct TDetailRecord {
    int Period = 0;
    std::string Date, Number, Summary, BfullName, Red, RedOld;
    long long BilId = 0;
    double Num = 0, Amount = 0;
};

struct TDetailRow {
    std::map<std::string, std::string> Cells;
    std::string Cell(const std::string& field) const;
};

struct TBeginData {
    double InNum = 0, InAmount = 0, OutNum = 0, OutAmount = 0;
};

// The records of "d_getOneGoodDetal" in their order.
std::vector<TDetailRecord> ReadDetailRecords(TClientDataSet* ds);
// Amount ÷ quantity as a price text; empty when the quantity is 0.
std::string DetailPriceText(double qty, double amount);
// Rows from grid row 1: 上期结存, the movements with 本期合计 and 本年累计
// after each period's run.
std::vector<TDetailRow> FillDetailRows(const TBeginData& begin, const std::vector<TDetailRecord>& records);
// The balance columns from the last row up: each row shows the stock after
// it, starting from the stock at the end date.
void FillDetailBalances(std::vector<TDetailRow>& rows, double endNum, double endAmount);

} // namespace karst::books
