// The area record dialog (地区).
#pragma once
#include "uBaseSmall.h"

// Adds just the titles and the save call; the edit boxes are inherited from TfrmBaseSmall.
class TfrmuBaseA : public TfrmBaseSmall {
public:
    TfrmuBaseA(TComponent* AOwner, char mode);

protected:
    int SaveCall(const std::string& py, std::string& msg) override;
};

void OpenBaseA(const std::string& recordId, const std::string& parentId, char mode);
