// What the password dialog tells the operator: why a change failed, and a
// success as information (never as a question).
#include "testing/ClientUiFixture.h"

#include "uChangePass.h"
#include "uSysComn.h"

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

TEST_F(AdminTest, PasswordChangeSaysWhyItFailedAndReportsSuccessAsInformation)
{
    OperatorID = "00001";
    // The order matters: the first two attempts must fail and leave the empty password in force,
    // because the third gives it as the old one.
    const struct {
        std::string oldPw, newPw, reply;
        std::string text;
        unsigned icon;
    } cases[] = {
        {"", "Abc123", "Abc124", "新密码与确认密码不符!", MB_ICONWARNING},
        {"wrong", "x", "x", "密码修改失败!原密码不正确。", MB_ICONERROR},
        {"", "Abc123", "Abc123", "密码修改成功!", MB_ICONINFORMATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Modal.ExpectForm("TfrmChangePass", [&c](TForm& f) {
            auto& dlg = static_cast<TfrmChangePass&>(f);
            dlg.edtOldPassWord->Text = c.oldPw;
            dlg.edtNewPassWord->Text = c.newPw;
            dlg.edtReply->Text = c.reply;
            Click(dlg.btnOk);
            // A refused change leaves the dialog open, so the handler has to close it for
            // OpenChangePass to return.
            if (dlg.ModalResult == mrNone)
                Click(dlg.btnExit);
        });
        Modal.ExpectMessage(c.text, [&c](const karst::ui::TMessageBoxRequest& r) {
            EXPECT_EQ(r.Text, c.text);
            // The mask drops the button bits of Flags, leaving just the icon to compare.
            EXPECT_EQ(r.Flags & MB_ICONMASK, c.icon);
            return IDOK;
        });
        OpenChangePass();
    }
}
