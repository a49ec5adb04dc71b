// The brand record dialog (品牌).
#pragma once
#include "uBaseSmall.h"

class TfrmBaseP : public TfrmBaseSmall {
public:
    TfrmBaseP(TComponent* AOwner, char mode);

protected:
    // SaveRecord calls this once CheckInput has passed; an edit may return BaseChangedElsewhere
    // without reaching the procedure.
    int SaveCall(const std::string& py, std::string& msg) override;
};

void OpenBaseP(const std::string& recordId, const std::string& parentId, char mode);
