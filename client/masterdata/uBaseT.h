// The common summary record dialog (摘要): stock phrases of the summary
// picker. Its save procedure has a code table of its own.
#pragma once
#include "uBaseSmall.h"

class TfrmBaseT : public TfrmBaseSmall {
public:
    TfrmBaseT(TComponent* AOwner, char mode);

protected:
    int SaveCall(const std::string& py, std::string& msg) override;
    bool Report(int code, const std::string& msg) override;
};

void OpenBaseT(const std::string& recordId, const std::string& parentId, char mode);
