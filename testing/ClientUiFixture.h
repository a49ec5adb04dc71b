// Test support for window suites: ClientTest (ClientFixture.h) on the
// offscreen window harness, with the answers to the program's message
// dialog. Header only: the suite links karst_forms and karst_ui_testing.
//
//   ClientUiTest              ClientTest<karst::uitest::UiTest>: `Modal`,
//                             `dm`, `dbName` and the helpers of both
//     ExpectMsgDlg(part, button)  the next modal window is the program's
//                             message dialog with a text holding `part`;
//                             it is answered by a click on that button
//     ExpectMsg(part)         the same, answered with the Enter key
//     ExpectBox(part, answer) the next modal window is a message box
//
//   ClientMdiTest             ClientUiTest with an MDI main window made for
//                             the test: `Main` is shown as the application's
//                             main form after PrepareClient() (override it to
//                             register openers and load switches); at
//                             tear-down its children are deleted, the previous
//                             main form comes back, the openers replaced by
//                             ReplaceOpener are unregistered, and then
//                             AfterMainClosed() runs (override it for checks
//                             of the books that every test ends with)
//     ReplaceOpener(name, fn) registers fn in place of the program's opener
//                             for this test only
#pragma once

#include "testing/ClientFixture.h"

#include "KarstToolBar.h"
#include "UiTesting.h"

#include "uOpeners.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace karst::testing {

class ClientUiTest : public ClientTest<karst::uitest::UiTest> {
protected:
    void ExpectMsgDlg(const std::string& part, const std::string& button = "OK")
    {
        ExpectMessageDialog(part, [button](TForm& f) {
            auto* b = f.Find<TSBitbtn>(button);
            ASSERT_NE(b, nullptr) << button;
            karst::uitest::Click(b);
        });
    }
    void ExpectMsg(const std::string& part)
    {
        ExpectMessageDialog(part, [](TForm& f) { karst::uitest::PressKey(&f, VK_RETURN); });
    }
    void ExpectBox(const std::string& part, int answer = IDOK) { Modal.ExpectMessage(part, answer); }

private:
    void ExpectMessageDialog(const std::string& part, std::function<void(TForm&)> answer)
    {
        Modal.ExpectForm("TfrmMessageBox", [part, answer](TForm& f) {
            auto* label = f.Find<TLabel>("Message");
            ASSERT_NE(label, nullptr);
            const std::string text = label->Caption;
            EXPECT_NE(text.find(part), std::string::npos) << "message: " << text << " expected: " << part;
            answer(f);
        });
    }
};

class ClientMdiTest : public ClientUiTest {
protected:
    void SetUp() override
    {
        ClientUiTest::SetUp();
        if (HasFatalFailure())
            return;
        PrepareClient();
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
        for (const auto& name : replacedOpeners_)
            TOpenerTable::Instance().Unregister(name);
        replacedOpeners_.clear();
        AfterMainClosed();
        ClientUiTest::TearDown();
    }
    // Runs after the session is up, before the main window is made.
    virtual void PrepareClient() {}
    // Runs after the main window is gone, before the session ends.
    virtual void AfterMainClosed() {}

    void ReplaceOpener(const std::string& name, TOpener handler)
    {
        TOpenerTable::Instance().Register(name, std::move(handler));
        replacedOpeners_.push_back(name);
    }

    std::unique_ptr<TForm> Main;

private:
    TForm* previousMain_ = nullptr;
    std::vector<std::string> replacedOpeners_;
};

} // namespace karst::testing
