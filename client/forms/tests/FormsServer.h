// Forms driven end to end: a temporary server home with the demo account
// set, the real server object behind the in-process connection and the
// real data module, with the offscreen window layer of the UI tests.
#pragma once

#include "UiTesting.h"
#include "uClientDM.h"

#include "platform/core/Variant.h"

#include <memory>
#include <string>

namespace formstest {

class FormsServerTest : public karst::uitest::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A scalar read straight from the account set (outside the client).
    Variant Scalar(const std::string& sql);
    std::unique_ptr<TDmClient> dm;
    std::string dbName;
};

} // namespace formstest
