// The production assembly bill (生产组装单 23): goods consumed (out, the
// main grid, Kind 1) and goods made (in, the bottom grid, Kind 2), entered by
// hand or made from a production template as a draft the operator
// completes with the warehouses.
#pragma once

#include "uBillParent.h"

#include <functional>

class TfrmBillProducet : public TfrmBillParent {
public:
    TfrmBillProducet(TComponent* AOwner, int ABilType, int ABilId);

    TVibGridsM* GrdBottom = nullptr;
    // 入库数量合计 and 入库金额合计 of the goods made.
    TLabel* lblInNum = nullptr;
    TLabel* lblInAmount = nullptr;

    void SetupForBillType() override;
    void ShowBillRows() override;
    void GatherRows() override;
    bool PostCurrentBill() override;
    int SaveCurrentBill(char mode) override;
    void ClearForNewBill() override;
    void SetBillEditable(bool editable) override;
    void FormShow(TObject* Sender) override;
    void GridAfterEdit(int col, int row) override;
    void GridDblClick() override;
    // The framework's totals of the goods taken, captioned as such.
    void ShowBillTotals() override;

    // The price of a goods taken is its current cost in the out warehouse;
    // false (the operator told) when no out warehouse is chosen.
    bool FillOutCostPrice(int row);
    // The goods made: picked into the bottom grid (several at once), their
    // quantity and price edited (a zero price is the goods' cost in the in
    // warehouse), their totals shown.
    void PickInGoods(const std::string& searchText);
    void BottomAfterEdit(int col, int row);
    void ShowInTotals();
    // The goods made of a new bill: empty lines, totals at 0.
    void ClearGoodsMade();

    // 出库商品全名 over the goods taken, 入库商品全名 over the goods made.
    void ApplyGridCaptions();

    // The in-goods lines: at least one, each with a price and a quantity
    // above zero.
    bool CheckInGoods();
    void SetBottomEditable(bool editable);
    // The grid menu (shared by both grids) acts on the grid that has the
    // focus: 删除一行 empties its current line, 商品 shows the goods of it.
    bool BottomHasFocus() const;
    void NDelClick();
    void NGoodsClick();
    // 出库/入库商品 (F6): the keyboard goes over to the other grid.
    TMenuItem* NOtherGrid = nullptr;
    void OtherGridClick();
    void FinishGoodsMadeEdit();
    // Makes a draft from template `templateId` for `quantity` and loads it.
    bool MakeFromTemplate(int templateId, double quantity);
    // 调用模板: the template and the quantity chosen, then the draft.
    void SelAssembleClick();

private:
    std::string bottomRemembered_;
};

TfrmBillProducet* OpenBillProducet(int billType, int bilId);
bool AutoPostBillProducet(int billType, int bilId);

// The template chooser: a template and a quantity; false when cancelled.
// Replaceable (tests answer it).
extern std::function<bool(int& templateId, double& quantity)> PickProductTemplate;

void RegisterProducetOpeners();
