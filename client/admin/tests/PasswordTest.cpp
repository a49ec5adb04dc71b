// Password change and operator switch end to end: the new password works at
// the next login and the old one no longer does; the stored value is a hash.
#include "testing/ClientUiFixture.h"

#include "uAdminServer.h"
#include "uChangePass.h"
#include "uSysComn.h"

#include "KarstOther.h"

using namespace karst::testing;
using AdminTest = ClientUiTest;
using namespace karst::uitest;

namespace {

class PasswordTest : public AdminTest {
protected:
    int Login(const std::string& id, const std::string& password)
    {
        return DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"}, {Variant(id), Variant(password)});
    }
    void Change(const std::string& oldPw, const std::string& newPw, const std::string& reply, const std::string& answer)
    {
        Modal.ExpectForm("TfrmChangePass", [=](TForm& f) {
            auto& dlg = static_cast<TfrmChangePass&>(f);
            dlg.edtOldPassWord->Text = oldPw;
            dlg.edtNewPassWord->Text = newPw;
            dlg.edtReply->Text = reply;
            Click(dlg.btnOk);
            if (dlg.ModalResult == mrNone)
                Click(dlg.btnExit);
        });
        ExpectBox(answer);
        OpenChangePass();
    }
};

TEST_F(PasswordTest, ChangeTakesEffectAtTheNextLoginAndTheOldOneFails)
{
    OperatorID = "00001";
    Change("", "Abc123", "abc123", "新密码与确认密码不符!");   // differs in letter case only
    EXPECT_EQ(Login("00001", ""), 1);
    Change("", "Abc123", "Abc123", "密码修改成功!");
    const std::string stored = Scalar("select Password from d_LoginUser where eid = '00001'").toString();
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << "stored in the clear";

    Connect(dbName);   // the next login
    EXPECT_EQ(Login("00001", "Abc123"), 1);
    EXPECT_NE(Login("00001", ""), 1);
    EXPECT_NE(Login("00001", "abc123"), 1);

    OperatorID = "00001";
    Change("wrong", "x", "x", "密码修改失败!");
    EXPECT_EQ(Login("00001", "Abc123"), 1);
    EXPECT_NE(Login("00001", "x"), 1);
}

TEST_F(PasswordTest, SwitchFindsTheOperatorByCodeOrName)
{
    DmExecuteProc("d_ChangePassword", {"@szOperatorID", "@szOldPassword", "@szNewPassword"},
                  {Variant("00002"), Variant(""), Variant("pw2")});
    Modal.ExpectForm("TfrChangOperator", [](TForm& f) {
        auto& dlg = static_cast<TfrChangOperator&>(f);
        EXPECT_NE(dlg.cbUser->Items->IndexOf("系统管理员"), -1);
        dlg.cbUser->Text = " 002 ";   // the user code
        dlg.edtPassWord->Text = "pw2";
        Click(dlg.btnOk);
    });
    EXPECT_TRUE(OpenChangOperator());
    EXPECT_EQ(OperatorID, "00002");
    EXPECT_EQ(OperatorName, "李娜");
    EXPECT_EQ(OperatorCode, "002");
    std::string last;
    ReadServerConfig(CurrentDBName, "", last);
    EXPECT_EQ(last, "002");
}

TEST_F(PasswordTest, ThreeRefusalsCloseTheSwitchAndThePreviousOperatorStays)
{
    Modal.ExpectForm("TfrChangOperator", [](TForm& f) {
        auto& dlg = static_cast<TfrChangOperator&>(f);
        Click(dlg.btnOk);   // no name
        dlg.cbUser->Text = "无此人";
        Click(dlg.btnOk);
        dlg.cbUser->Text = "张伟";
        dlg.edtPassWord->Text = "wrong";
        Click(dlg.btnOk);
    });
    ExpectBox("用户名称不能为空！");
    ExpectBox("用户名称或编码录入错误！");
    ExpectBox("用户密码录入错误！");
    EXPECT_FALSE(OpenChangOperator());
    EXPECT_EQ(OperatorID, "00000");
}

} // namespace
