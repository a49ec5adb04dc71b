// Stock counting. TfrmCheckCountDetail holds one count of a warehouse on a
// date: the book quantity of every goods on that date (current stock less
// what moved after it), the counted quantity the operator types, and the
// overage and loss drafts made from the difference. The count is locked
// for its operator while the window holds it, so that two operators never
// count the same stock at once.
#pragma once
#include "CheckCountDrafts.h"
#include "TradeBookGrid.h"

class TfrmCheckCountDetail : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmCheckCountDetail(TComponent* AOwner);
    ~TfrmCheckCountDetail() override;
    int Mid = 0;
    std::string Sid, CountDate, FullName, OperatorId;
    std::vector<karst::books::TCountLine> Lines;

    // Every goods of the warehouse (under `gid`, empty = all) with its book
    // quantity on the count date and its cost price; counted = book.
    bool LoadGoods(const std::string& gid = {});
    // Loads a saved count and takes its lock; false (told) when another
    // operator holds it.
    bool OpenCount(int mid);
    // Sets the counted quantity of a goods.
    void SetCounted(const std::string& gid, double counted);
    // Saves the count and its lines (a new count when Mid is 0) and takes
    // the lock; false (told) on any refusal, nothing kept of a new count.
    bool Save();
    // Makes the overage and loss drafts; the texts told, in order.
    std::vector<std::string> MakeDrafts();
    void ShowLines();
    void Release();
};

inline constexpr const char* CountHeldMessage = "不能二个人同时进行盘点！";
inline constexpr const char* CountNoStockMessage = "请先选择盘点仓库！";

TfrmCheckCountDetail* OpenCheckCount();
