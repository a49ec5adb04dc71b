// The department record dialog (部门), with the department's attachments.
#pragma once
#include "uBaseSmall.h"

class TfrmBaseD : public TfrmBaseSmall {
public:
    TfrmBaseD(TComponent* AOwner, char mode);
    void btnAnnexClick(TObject* Sender);

protected:
    int SaveCall(const std::string& py, std::string& msg) override;
};

void OpenBaseD(const std::string& recordId, const std::string& parentId, char mode);
