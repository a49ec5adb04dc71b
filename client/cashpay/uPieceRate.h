// 计件工资录入: the piece-rate records of one period in a list, added and
// changed one by one in TfrmPieceRateAdd or several at once from a template
// (TfrmPieceAddM). The period is locked, and the four entry buttons
// disabled, when its pay is allocated or it lies before the current period;
// the first build of the client also locks it when the list read returns 1.
#pragma once
#include "uDialogParent.h"
#include "uClientDataSet.h"
#include "uMDIParent.h"

#include <memory>
#include <string>

class TVibGrid;
class TSLabelBtnEdit;
class TSLabelComboBox;
class TSLabelDate;
class TSBitbtn;
class TSGroupBox;

// The lock rule of the list: PaySet of the last row "1", a period before
// the current one, or (first build only) the list read returning 1.
bool PieceRatePeriodLocked(const std::string& paySet, int period, int currentPeriod, int listResult, bool secondBuild);

class TfrmPieceRate : public TfrmMDIParent {
public:
    explicit TfrmPieceRate(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnSelect = nullptr;
    TKarstTButton* btnAddM = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDeleted = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;
    TSClientDataSet* cdsGetWorkData = nullptr;

    int Period = 0;
    std::string DateBegin, DateEnd;
    int ListResult = 0;

    // Asks for the period (ConditionAccepted tells whether one was chosen).
    void ChooseOnOpen();
    void SetPeriod(const std::string& period);
    void DeclareColumns();
    void LoadList();
    // The entry check before 'A' add, 'R' modify and 'M' template entry.
    bool CanEnter(char kind);
    bool EntryEnabled() const;

    void btnSelectClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeletedClick();
    void btnAddMClick();
    void GridDblClick();

private:
    std::string currentId() const;
    std::unique_ptr<TSClientDataSet> workData_;
};

class TfrmPieceRateAdd : public TfrmDialogParent {
public:
    explicit TfrmPieceRateAdd(TComponent* AOwner);

    TSLabelBtnEdit* EdtEName = nullptr;
    TSGroupBox* GroupWork = nullptr;
    TSLabelComboBox* BoxWorkClass = nullptr;
    TSLabelComboBox* BoxWorkOrder = nullptr;
    TSLabelBtnEdit* EdtPrice = nullptr;
    TSLabelBtnEdit* EdtNum = nullptr;
    TSLabelDate* LabDate = nullptr;
    TSLabelBtnEdit* EdtAmount = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    char Mode = 'A';
    int RecordId = 0;
    std::string DateBegin, DateEnd;

    void Init(char mode, int period, int id);
    void ClassChosen();
    void OrderChosen();
    void NumChanged();
    void AmountChanged();
    bool Save();

private:
    bool exchanging_ = false;
};

TfrmPieceRate* OpenPieceRate();
bool OpenPieceRateAdd(char mode, int period, int id);
