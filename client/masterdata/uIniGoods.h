// Opening stock: the goods tree of one warehouse with the opening quantity,
// average cost and value of each goods item ("d_GetIniGoodsStock"); goods
// costed by moving average take one entry per warehouse, goods costed by
// layers (first in first out, last in first out, specific batch, -1) a list
// of opening batches. Everything is saved through "d_inisavegoods". Once the
// books are started the windows only show the values.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"
#include "uClientDataSet.h"

#include <memory>
#include <string>

class TVibGrid;
class TKarstTButton;
class TSBitbtn;
class TSLabelBtnEdit;

class TfrminiGoods : public TfrmMDIParent {
public:
    explicit TfrminiGoods(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* edtDid = nullptr;
    TLabel* lblKaiZhang = nullptr;
    TKarstTButton* tbtEdit = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtRefresh = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;

    std::string WarehouseId = "00000";
    std::string CurrentLevel = "00000";

    void DeclareColumns();
    void LoadLevel();
    std::string RowCell(const char* field) const;
    // The warehouse edit changed: its id becomes the window's warehouse.
    void WarehouseChanged();
    void EditClick();
    void GridDblClick();
    void ReturnClick();
};

// The single entry of a goods item costed by moving average.
class TfrminiGoodsMoveAverage : public TfrmDialogParent {
public:
    explicit TfrminiGoodsMoveAverage(TComponent* AOwner);

    std::string StockId, GoodsId;
    TLabel* SLabelStock = nullptr;
    TLabel* SLabelGoods = nullptr;
    TSLabelBtnEdit* edtNum = nullptr;
    TSLabelBtnEdit* edtPrice = nullptr;
    TSLabelBtnEdit* edtAmount = nullptr;
    TSBitbtn* btnOK = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSBitbtn* btnSerial = nullptr;
    bool AmountChanging = false;

    void NumOrPriceChange(bool fromPrice);
    void AmountChange();
    void btnOKClick(TObject* Sender);
};

// The opening batches of one goods item in one warehouse.
class Tfrminigoodspici : public TfrmDialogParent {
public:
    explicit Tfrminigoodspici(TComponent* AOwner);

    std::string StockId, StockName, GoodsId, GoodsName;
    // The batch last entered or read.
    double Num = 0, Price = 0, Amount = 0;
    std::string OutFactoryDate, Block;
    long long BatchId = 0;

    TLabel* lblGoods = nullptr;
    TLabel* lblStock = nullptr;
    TVibGrid* GrdMain = nullptr;
    TSBitbtn* btnNew = nullptr;
    TSBitbtn* btnDelete = nullptr;
    TSBitbtn* btnEdit = nullptr;
    TSBitbtn* btnSreial = nullptr;
    TSBitbtn* btnPrint = nullptr;
    TSBitbtn* btnClose = nullptr;
    std::unique_ptr<TSClientDataSet> cdsBatches;

    void DeclareColumns();
    void LoadBatches();
    std::string RowCell(const char* field) const;
    bool OnABatch(const char* action);
    void btnNewClick(TObject* Sender);
    void btnEditClick(TObject* Sender);
    void btnDeleteClick(TObject* Sender);
    // One call of "d_inisavegoods" for a batch; the list reloads after it.
    int SaveIniGoodsBatch(long long batchId, char mode, double num, double price, double amount,
                          const std::string& block, const std::string& date);
};

// The entry of one batch.
class Tfrminigoodsinsert : public TfrmDialogParent {
public:
    explicit Tfrminigoodsinsert(TComponent* AOwner);

    TLabel* SLabelLabel1 = nullptr;
    TLabel* SLabelLabel2 = nullptr;
    TSLabelBtnEdit* edtNum = nullptr;
    TSLabelBtnEdit* edtPrice = nullptr;
    TSLabelBtnEdit* edtAmount = nullptr;
    TSLabelBtnEdit* SLabelBtnEdit2 = nullptr;   // production date
    TSLabelBtnEdit* SLabelBtnEdit4 = nullptr;   // batch number
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnClose = nullptr;
    bool Changing = false;

    void NumOrPriceChange();
    void AmountChange();
    void btnOkClick(TObject* Sender);
};

TfrminiGoods* OpenIniGoods();
void OpenIniGoodsEntry(const std::string& stockName, const std::string& goodsName, const std::string& stockId,
                       const std::string& goodsId, double num, double price, double amount);
void OpenIniGoodsBatches(const std::string& stockName, const std::string& goodsName, const std::string& stockId,
                         const std::string& goodsId);
bool EditIniGoodsBatch(const std::string& stockName, const std::string& goodsName, char mode, double& num,
                       double& price, double& amount, std::string& block, std::string& date);

// The message of a result of "d_inisavegoods" (empty for 0 and unknown codes).
std::string IniGoodsResultText(int rc);
