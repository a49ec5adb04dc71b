// Stock counting. TfrmCheckCountDetail (盘盈盘亏) holds one count of a
// warehouse on a date: the book quantity and amount of every goods on that
// date (current stock less what moved after it), the counted quantity the
// operator types, both also in the goods' two units, the difference and its
// amount, and the overage and loss drafts made from the difference. The
// count is locked for its operator while the window holds it, so that two
// operators never count the same stock at once.
#pragma once
#include "CheckCountDrafts.h"
#include "TradeBookGrid.h"

class TfrmCheckCountDetail : public karst::books::TfrmTradeGrid {
public:
    explicit TfrmCheckCountDetail(TComponent* AOwner);
    ~TfrmCheckCountDetail() override;
    int Mid = 0;
    std::string Sid, StockName, CountDate, FullName, OperatorId;
    // Set by any change of the lines; a changed count is offered for saving
    // when the window closes.
    bool Modified = false;
    std::vector<karst::books::TCountLine> Lines;
    TKarstTButton* btnAddGoods = nullptr;
    TKarstTButton* btnAllGoods = nullptr;
    TKarstTButton* btnClear = nullptr;

    // The goods under `gid` (a goods or a class; empty = all) with their
    // book quantity and amount on the count date, from one procedure call;
    // goods already on the count keep their line and counted quantity.
    bool AddGoods(const std::string& gid = {});
    // 新增: a goods or class from the picker, then AddGoods.
    bool PickGoods();
    // Loads a saved count and takes its lock; false (told) when another
    // operator holds it.
    bool OpenCount(int mid);
    // Sets the counted quantity of a goods.
    void SetCounted(const std::string& gid, double counted);
    // 清空: a count without lines.
    void ClearLines();
    // The grid's menu 删除: the line of a grid row goes.
    void DeleteLine(int row);
    // The line a grid row shows, found by its goods (the grid may have been
    // sorted or filtered since the lines were shown); nullptr for none.
    TCountLine* LineOfRow(int row);
    TPopupMenu* GridMenu = nullptr;
    // Saves the count and its lines (a new count when Mid is 0) and takes
    // the lock; false (told) on any refusal, nothing kept of a new count.
    bool Save();
    // The book quantity, amount and cost price of every line read again
    // for the count date; the grid shows them when they changed.
    void RefreshBookFigures();
    // Makes the overage and loss drafts from the book figures as they
    // stand; the texts told, in order.
    std::vector<std::string> MakeDrafts();
    void ShowLines();
    // Writes a line into a grid row.
    void ShowLine(int row, const karst::books::TCountLine& line);
    // After an edit of a cell: a counted quantity typed into CNum (read
    // with the quantity digits) changes the line and its differences.
    void CellEdited(int col, int row);
    // The grid becomes editable in CNum alone once the window is shown.
    void FormShow(TObject* Sender) override;
    // Shows the warehouse and the date in the condition line.
    void ShowHeader();
    void Release();
    // The changed count saved when the operator wants it, then the lock
    // freed; false keeps the window open (the save failed or was cancelled).
    bool CanClose();
};

inline constexpr const char* CountHeldMessage = "不能二个人同时进行盘点！";
inline constexpr const char* CountNoStockMessage = "请先选择盘点仓库！";
inline constexpr const char* CountSaveQuestion = "是否保存当前仓库的盘点数据？";
inline constexpr const char* CountSavedMessage = "盘点数据保存成功！";
inline constexpr const char* CountDetailTitle = "盘盈盘亏";

// A count window: a new one (mid 0) of a warehouse on a date, or a saved
// one, which is locked first (nullptr, told, when another operator holds it).
TfrmCheckCountDetail* OpenCheckCountDetail(int mid, const std::string& sid, const std::string& stockName,
                                           const std::string& date);
TfrmCheckCountDetail* OpenCheckCount();
