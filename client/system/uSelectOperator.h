// The operator multi-choice dialog of the short messages: the operators of
// the account set in a check list, "全部" ticks them all.
#pragma once
#include "uDialogParent.h"

#include <string>
#include <vector>

class TSCheckListBox;
class TSBitbtn;

class TfrmSelectOperator : public TfrmDialogParent {
public:
    explicit TfrmSelectOperator(TComponent* AOwner, const std::string& caption);
    TSCheckListBox* cbOperator = nullptr;
    TSBitbtn* btnAll = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    // Filled by OK: the ticked items' names and ids in list order.
    std::vector<std::string> Names;
    std::vector<std::string> Ids;
    // Reads the operators from the server.
    void LoadOperators();
};

// The operators chosen with OK (names and ids appended to the lists);
// false when cancelled. An empty caption shows "操作员".
bool SelectOperators(std::vector<std::string>& names, std::vector<std::string>& ids, const std::string& caption);
