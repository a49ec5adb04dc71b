// Purchase advice: per goods its sales, daily sales, safety stock, stock,
// open purchase orders and the quantity advised, at the last purchase
// price, for the goods' default supplier.
#pragma once
#include "TradeBookGrid.h"

#include <functional>

struct TAdviseLine {
    std::string Gid, PersonCode, FullName, Uid, UFullName;
    double Price = 0, Advise = 0, Confirm = 0;
};

class TfrmBuyAdvise : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmBuyAdvise(TComponent* AOwner);
    std::string BeginDate, EndDate, GoodsId, SupplierId, StockId;
    std::vector<TAdviseLine> Lines;   // confirmed = advised when loaded
    // Asks for the price of a line without one; false leaves the line out.
    std::function<bool(const TAdviseLine&, double&)> AskPrice;
    void Refresh() override;
    void ReadConditions() override;
    // The days of the period, both ends counted (0 for a date that is not one).
    int PeriodDays() const;
    TAdviseLine* Line(const std::string& gid);
    // One purchase order (type 1) or purchase draft (type 2) per supplier of
    // the confirmed lines; the texts told, in order.
    std::vector<std::string> MakeBills(int type);
};

TfrmBuyAdvise* OpenBuyAdvise();
