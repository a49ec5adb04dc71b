// Price tracking: the last price and discount dealt per trading unit and
// goods (d_Price), listed for one unit chosen in a tree of suppliers and
// clients, with adding, changing and deleting.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TTreeView;
class TTreeNode;

class TfrmPriceTrack : public TfrmMDIParent {
public:
    explicit TfrmPriceTrack(TComponent* AOwner);
    ~TfrmPriceTrack() override;

    TTreeView* TrvUtype = nullptr;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* tbtModify = nullptr;
    TKarstTButton* tbtAdd = nullptr;
    TKarstTButton* tbtDelete = nullptr;
    TKarstTButton* tbtDeleteAll = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;

    struct UnitNode {
        std::string Id;
        int IsClient = 0;
    };

    void BuildTree();
    void DeclareColumns(bool client);
    void LoadData();
    bool ShownIsClient() const;
    const UnitNode* SelectedUnit() const;
    // Selects the tree node of a unit (or a root with an empty id).
    void SelectUnit(const std::string& id, int isClient = 0);
    void AddClick();
    void ModifyClick();
    void DeleteClick();
    void DeleteAllClick(bool treeHasFocus);
    void GridDblClick();
    void DeleteRecord(const std::string& gid, const std::string& uid);

private:
    std::vector<std::unique_ptr<UnitNode>> nodes_;
    std::string priceInsert(const std::string& gid, const std::string& uid, double price, double discount) const;
};

class TfrmModifyPrice : public TfrmDialogParent {
public:
    TfrmModifyPrice(TComponent* AOwner, bool client, char mode);
    TSLabelBtnEdit* edtGId = nullptr;
    TSEdit* edtPrice = nullptr;
    TSEdit* edtDiscount = nullptr;
    TLabel* lblPrice = nullptr;
    TLabel* lblDiscount = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    bool CheckGoods();
};

bool EditTrackedPrice(std::string& goodsId, const std::string& goodsName, double& discount, int isClient, char mode,
                      double& price);
TfrmPriceTrack* OpenPriceTrack();
