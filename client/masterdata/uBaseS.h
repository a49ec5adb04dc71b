// The warehouse record dialog (仓库), with its short name.
#pragma once
#include "uBaseSmall.h"

class TfrmBaseS : public TfrmBaseSmall {
public:
    TfrmBaseS(TComponent* AOwner, char mode);

protected:
    int SaveCall(const std::string& py, std::string& msg) override;
};

void OpenBaseS(const std::string& recordId, const std::string& parentId, char mode);
