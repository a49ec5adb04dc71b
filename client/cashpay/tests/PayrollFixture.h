// The fixture of the payroll suites: a fresh demo account set per test with
// the administrator logged in, the payroll openers registered and an MDI
// main window.
#pragma once

#include "testing/ClientUiFixture.h"

#include "PayrollOpeners.h"
#include "uClientDM.h"

#include <memory>

namespace paytest {

class PayrollTest : public karst::testing::ClientUiTest {
protected:
    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterPayrollOpeners();
        LoadNumberDigits();
        previousMain_ = Application->MainForm();
        Main = std::make_unique<TForm>(nullptr);
        Main->FormStyle = fsMDIForm;
        Application->SetMainForm(Main.get());
        Main->Show();
    }
    void TearDown() override
    {
        if (Main) {
            while (Main->MDIChildCount() > 0)
                delete Main->MDIChildren(0);
            karst::uitest::ProcessEvents();
            Application->SetMainForm(previousMain_);
            Main.reset();
        }
        ClientUiTest::TearDown();
    }
    template <class F> F* Child()
    {
        for (int i = 0; i < Main->MDIChildCount(); ++i)
            if (auto* f = dynamic_cast<F*>(Main->MDIChildren(i)))
                return f;
        return nullptr;
    }
    std::unique_ptr<TForm> Main;

private:
    TForm* previousMain_ = nullptr;
};

} // namespace paytest
