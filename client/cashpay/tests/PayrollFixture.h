// The fixture of the payroll suites: a fresh demo account set per test with
// the administrator logged in, the payroll openers registered and an MDI
// main window.
#pragma once

#include "testing/ClientUiFixture.h"

#include "PayrollOpeners.h"
#include "uClientDM.h"

#include <memory>

namespace paytest {

class PayrollTest : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterPayrollOpeners();
        LoadNumberDigits();
    }
    template <class F> F* Child()
    {
        for (int i = 0; i < Main->MDIChildCount(); ++i)
            if (auto* f = dynamic_cast<F*>(Main->MDIChildren(i)))
                return f;
        return nullptr;
    }
};

} // namespace paytest
