// The decrease of a fixed asset (固定资产减少): which asset leaves the
// books, when, by which way of decrease and why.
#pragma once
#include "uDialogParent.h"

#include "KarstLabelCtrls.h"

class TfrmCapitalDec : public TfrmDialogParent {
public:
    TfrmCapitalDec(TComponent* AOwner, char AKind);

    TSLabelBtnEdit* edtPerSonCode = nullptr;
    TSLabelBtnEdit* edtFullNAME = nullptr;
    TSLabelBtnEdit* edtDate = nullptr;
    TSLabelBtnEdit* edtAddDec = nullptr;
    TSLabelBtnEdit* edtMemo = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // The decrease record shown, 0 for a new one.
    long long DecreaseId = 0;

    // True when the decrease voucher of the card is audited or posted.
    static bool IsDecreaseLocked(long long cardId);
    void LoadDecrease(long long id);
    void PickAsset();
    void PickWay();
    bool SaveDecrease();
};

// (-1, 'A') a new decrease, (record id, 'D') an existing one; true when it
// closed with OK.
bool OpenCapitalDec(long long id, char kind);
