// 多支付方式: the amount of a bill spread over several cash and bank
// accounts. The bill window owns the account list, one column per account
// (FieldName the account id, Caption its full name, Title its code,
// ColValue the amount as text, empty for none).
#pragma once

#include "uDialogParent.h"

class TColumns;
class TVibGridsM;

class TfrmMoreAccountIO : public TfrmDialogParent {
public:
    TfrmMoreAccountIO(TComponent* AOwner, TColumns& accounts, bool editable);

    TVibGridsM* GrdMain = nullptr;
    TSBitbtn* btnReturn = nullptr;
    TSBitbtn* btnClose = nullptr;

    // OK unless an amount is below zero (then the message, and the dialog stays).
    void btnReturnClick();
    // The amounts back into the list (eight decimals, general decimal text).
    void WriteBack();

private:
    TColumns& accounts_;
};

// True when closed with OK, after the amounts have been written back.
bool OpenMoreAccountIO(TColumns& accounts, bool editable);
