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
#pragma once

#include "testing/ClientFixture.h"

#include "KarstToolBar.h"
#include "UiTesting.h"

#include <functional>
#include <string>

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

} // namespace karst::testing
