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
    TKarstTButton* tbtSelAssemble = nullptr;

    void SetupForBillType() override;
    void ShowBillRows() override;
    void GatherRows() override;
    bool PostCurrentBill() override;
    int SaveCurrentBill(char mode) override;
    void ClearForNewBill() override;
    void SetBillEditable(bool editable) override;
    void FormShow(TObject* Sender) override;

    // 出库商品全名 over the goods taken, 入库商品全名 over the goods made.
    void ApplyGridCaptions();

    // The in-goods lines: at least one, each with a price and a quantity
    // above zero.
    bool CheckInGoods();
    void SetBottomEditable(bool editable);
    // Makes a draft from template `templateId` for `quantity` and loads it.
    bool MakeFromTemplate(int templateId, double quantity);
    // 调用模板: the template and the quantity chosen, then the draft.
    void SelAssembleClick();
};

TfrmBillProducet* OpenBillProducet(int billType, int bilId);
bool AutoPostBillProducet(int billType, int bilId);

// The template chooser: a template and a quantity; false when cancelled.
// Replaceable (tests answer it).
extern std::function<bool(int& templateId, double& quantity)> PickProductTemplate;

void RegisterProducetOpeners();
