// Test helper: records the message boxes Sheetex shows and answers them.
#pragma once
#include "SheetexCommon.h"

#include <string>
#include <vector>

struct ShownMessage {
    std::string text, caption;
    unsigned flags;
};

class MessageCapture {
public:
    explicit MessageCapture(int answer = sheetex::IDOK)
    {
        sheetex::SetMessageBoxHandler([this, answer](const std::string& t, const std::string& c, unsigned f) {
            shown.push_back({t, c, f});
            return answer;
        });
    }
    ~MessageCapture() { sheetex::SetMessageBoxHandler({}); }
    std::vector<ShownMessage> shown;
};
