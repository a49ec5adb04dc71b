// Purchase advice: per goods its sales, daily sales, safety stock, stock,
// open purchase orders and the quantity advised, at the last purchase
// price, for the goods' default supplier. The operator types the quantity
// to buy into 确认数量 and may move a line to another supplier; the lines
// confirmed become one purchase order or draft per supplier.
#pragma once
#include "TradeBookGrid.h"

#include <functional>

// One grid line as the bills read it.
struct TAdviseLine {
    int Row = 0;
    std::string Gid, PersonCode, FullName, Uid, UFullName;
    double Price = 0, Confirm = 0;
};

class TfrmBuyAdvise : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmBuyAdvise(TComponent* AOwner);
    std::string BeginDate, EndDate, GoodsId, SupplierId, StockId;
    // The supplier ids of the lines, in the order they first appear.
    std::vector<std::string> UidList;
    TKarstTButton* btnSupplier = nullptr;
    // Asks the price of a line without one; false leaves the line out.
    std::function<bool(const TAdviseLine&, double&)> AskPrice;
    void Refresh() override;
    void ReadConditions() override;
    // The days of the period, both ends counted (0 for a date that is not one).
    int PeriodDays() const;
    // The data lines of the grid (1 .. RowCount - 1).
    int LineCount() const;
    TAdviseLine LineAt(int row) const;
    // The grid row of a goods item; 0 when it has no line.
    int RowOfGoods(const std::string& gid) const;
    // Fills UidList; true when some line has a supplier.
    bool CollectUids();
    // True when some line's confirmed quantity is above 0.
    bool HasConfirmedQty() const;
    // 修改供应商: the supplier picker for the current line; with a choice the
    // line takes its id and full name.
    void ChangeSupplier();
    // One purchase order (type 1) or purchase draft (type 2) per supplier of
    // the lines, in a warehouse asked first; the texts told, in order.
    std::vector<std::string> MakeBills(int type);
};

TfrmBuyAdvise* OpenBuyAdvise();
