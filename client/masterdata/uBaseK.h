// The client record dialog (客户), the receivable twin of the supplier
// dialog (uBaseU.h), with the collection term (收款期限).
#pragma once
#include "uBaseU.h"

class TfrmBaseK : public TfrmBaseUnit {
public:
    TfrmBaseK(TComponent* AOwner, char mode) : TfrmBaseUnit(AOwner, mode, true) {}
};

void OpenBaseK(const std::string& recordId, const std::string& parentId, char mode);
