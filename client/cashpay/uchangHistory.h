// The change history (固定资产变更记录) or impairment history
// (固定资产减值记录) of one asset: deleting the latest record undoes it,
// and the voucher made for a record opens from its row.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmchangHistory : public TfrmMDIParent {
public:
    TfrmchangHistory(TComponent* AOwner, char AKind, long long cardId);

    long long CardId = 0;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnVoucher = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void LoadHistory();
    void btnDeleteClick();
    void btnVoucherClick();
};

// Opens the history of `kind` ('B' changes, 'J' impairments) of the card.
// The window works under the rights of the list it was opened from
// (`list`), so that an operator without the list's delete right cannot
// delete a record here either.
TfrmchangHistory* OpenChangHistory(char kind, long long cardId, TfrmBaseClass* list = nullptr);
