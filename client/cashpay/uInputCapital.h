// The fixed-asset card (固定资产卡片): entered, edited, viewed, changed and
// written down (impairment) through one modal dialog, with the grid of its
// accessory equipment. The monthly rate and amount follow the figures as
// the operator types, through the same computation the depreciation run
// uses.
#pragma once
#include "uDialogParent.h"

#include "KarstLabelCtrls.h"

#include <string>

class TVibGridsM;
class TPageControl;
class TTabSheet;

class TfrmInputCapital : public TfrmDialogParent {
public:
    TfrmInputCapital(TComponent* AOwner, char AKind);

    long long CardId = 0;

    TPageControl* PageControl = nullptr;
    TTabSheet* tsCard = nullptr;
    TTabSheet* tsRelate = nullptr;
    TSLabelBtnEdit* edtPerSonCode = nullptr;
    TSLabelBtnEdit* edtFullName = nullptr;
    TSLabelBtnEdit* edtFixType = nullptr;
    TSLabelBtnEdit* edtStand = nullptr;
    TSLabelBtnEdit* edtDid = nullptr;
    TSLabelBtnEdit* edtAddDec = nullptr;
    TSLabelBtnEdit* edtState = nullptr;
    TSLabelBtnEdit* edtOrgAmount = nullptr;
    TSLabelBtnEdit* AddUpAmount = nullptr;
    TSCheckBox* chkIsList = nullptr;
    TSLabelBtnEdit* edtLessFix = nullptr;
    TSLabelBtnEdit* edtNetValue = nullptr;
    TSLabelBtnEdit* edtPlace = nullptr;
    TSLabelBtnEdit* edtDate = nullptr;
    TSLabelBtnEdit* edtPreRate = nullptr;
    TSLabelBtnEdit* edtPreValue = nullptr;
    TSLabelComboBox* cobDisKind = nullptr;
    TSLabelBtnEdit* edtPreMonth = nullptr;
    TSLabelBtnEdit* edtEverMonth = nullptr;
    TSLabelBtnEdit* edtWorkUnit = nullptr;
    TSLabelBtnEdit* edtMonthRate = nullptr;
    TSLabelBtnEdit* edtMonthAmount = nullptr;
    TSLabelBtnEdit* edtBid = nullptr;
    TSLabelBtnEdit* edtEid = nullptr;
    TVibGridsM* grdRelate = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSBitbtn* btnPrint = nullptr;

    // The values of 入账原值, 预计净残值率 and 预计净残值 when entered.
    std::string EnteredOri, EnteredRate, EnteredValue;

    void SetupByKind();
    // A change starts at 使用状况, an impairment at 减值准备, a new or
    // edited card at 固定资产编号.
    void FormShow(TObject* Sender) override;
    void LoadCard();
    void DeclareAccessoryColumns();
    void LockAllFields();
    bool RecalcValues(char mode);
    void RecalcDepreciation();
    void CheckLifeMonths();
    void MethodChanged();
    bool ValidateCard();
    bool SaveCard();

private:
    TSLabelBtnEdit* field(const char* name, const char* caption, int col, int row, int maxLength = 0);
    void pickKind(TSLabelBtnEdit* edit, int pickKind);
    bool refuse(const std::string& message, TControl* focus);
};

// Opens the card of `cardId` (-1: a new card) as `kind`: 'A' addition, 'I'
// opening asset, 'B' change, 'J' impairment, 'R' view. True when it closed
// with OK.
bool OpenInputCapital(long long cardId, char kind);
