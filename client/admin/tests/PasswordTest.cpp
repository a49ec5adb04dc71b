// Password change and operator switch end to end: the new password works at
// the next login and the old one no longer does; the stored value is a hash.
#include "testing/ClientUiFixture.h"

#include "uAdminServer.h"
#include "uChangePass.h"
#include "uSysComn.h"

#include "KarstOther.h"
#include "platform/core/StrUtils.h"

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

// A new password is typed as the operator types it at the login, whose
// password field takes 30 GBK bytes: a longer one typed into the dialog is
// cut there as well, so the next login with it still gets in.
TEST_F(PasswordTest, ANewPasswordTooLongForTheLoginFieldIsCutAsThatFieldCutsIt)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string atLogin;   // what the login field keeps of it
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";   // 40 characters
    const std::string hanzi = "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉";   // 20 characters, 40 bytes
    const Case cases[] = {
        {"forty letters", letters, letters.substr(0, 30)},
        {"twenty hanzi", hanzi, hanzi.substr(0, 15 * 3)},   // 15 hanzi of 2 GBK bytes (3 in UTF-8)
        {"thirty letters", letters.substr(0, 30), letters.substr(0, 30)},
    };
    std::string current;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperatorID = "00003";
        Modal.ExpectForm("TfrmChangePass", [&](TForm& f) {
            auto& dlg = static_cast<TfrmChangePass&>(f);
            dlg.edtOldPassWord->Text = current;
            Focus(dlg.edtNewPassWord);
            TypeText(dlg.edtNewPassWord, c.typed);
            Focus(dlg.edtReply);
            TypeText(dlg.edtReply, c.typed);
            Click(dlg.btnOk);
        });
        ExpectBox("密码修改成功!");
        OpenChangePass();
        EXPECT_EQ(Login("00003", c.atLogin), 1);
        current = c.atLogin;
    }
}

// Typed with the keyboard alone: Enter after the old or the new password goes
// on to the next field, as at the login; only Enter after the confirmation
// changes the password. Enter after the old one used to press 确定 and set an
// empty password with "密码修改成功!".
TEST_F(PasswordTest, EnterGoesFromFieldToFieldAndChangesOnlyAfterTheConfirmation)
{
    DmExecuteProc("d_ChangePassword", {"@szOperatorID", "@szOldPassword", "@szNewPassword"},
                  {Variant("00003"), Variant(""), Variant("alt9")});
    OperatorID = "00003";
    Modal.ExpectForm("TfrmChangePass", [](TForm& f) {
        auto& dlg = static_cast<TfrmChangePass&>(f);
        Focus(dlg.edtOldPassWord);
        TypeText(dlg.edtOldPassWord, "alt9");
        PressKey(dlg.edtOldPassWord, VK_RETURN);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        EXPECT_TRUE(dlg.edtNewPassWord->Focused());
        TypeText(dlg.edtNewPassWord, "neu7");
        PressKey(dlg.edtNewPassWord, VK_RETURN);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        EXPECT_TRUE(dlg.edtReply->Focused());
        TypeText(dlg.edtReply, "neu7");
        PressKey(dlg.edtReply, VK_RETURN);
        if (dlg.ModalResult == mrNone)
            Click(dlg.btnExit);
    });
    ExpectBox("密码修改成功!");
    OpenChangePass();
    EXPECT_EQ(Login("00003", "neu7"), 1);
    EXPECT_NE(Login("00003", ""), 1);

    // At the switch, Enter after the name goes on to the password.
    Modal.ExpectForm("TfrChangOperator", [](TForm& f) {
        auto& dlg = static_cast<TfrChangOperator&>(f);
        Focus(dlg.cbUser);
        dlg.cbUser->Text = "王芳";
        PressKey(dlg.cbUser, VK_RETURN);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        EXPECT_TRUE(dlg.edtPassWord->Focused());
        TypeText(dlg.edtPassWord, "neu7");
        PressKey(dlg.edtPassWord, VK_RETURN);
        if (dlg.ModalResult == mrNone)
            Click(dlg.btnCancel);
    });
    EXPECT_TRUE(OpenChangOperator());
    EXPECT_EQ(OperatorID, "00003");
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

// The operator who takes over a workstation works in the period and the
// books' state the set has now: another workstation closed the month and
// restarted the books while the previous operator sat here.
TEST_F(PasswordTest, TheSwitchLoadsThePeriodAndTheBooksStateAsTheyAreNow)
{
    // The session as the previous operator's login loaded it.
    ASSERT_TRUE(LoadCurrentPeriod());
    const int before = CurrentPeriod;
    ASSERT_GT(before, 0);
    const std::string wasOpened = Trim(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString());
    const int next = before + 1;
    Exec("update d_SystemData set SValue = '" + std::to_string(next) + "' where SName = 'Period'");
    Exec("update d_SystemData set SValue = '" + std::string(wasOpened == "1" ? "0" : "1") + "' where SName = 'Iniover'");
    BooksOpened = wasOpened == "1";
    Modal.ExpectForm("TfrChangOperator", [](TForm& f) {
        auto& dlg = static_cast<TfrChangOperator&>(f);
        dlg.cbUser->Text = "李娜";
        Click(dlg.btnOk);
    });
    ASSERT_TRUE(OpenChangOperator());
    EXPECT_EQ(OperatorID, "00002");
    EXPECT_EQ(CurrentPeriod, next);
    EXPECT_EQ(PeriodStartDate, Trim(Scalar("select StartDate from d_MonthProc where period = " + std::to_string(next)).toString()).substr(0, 10));
    EXPECT_EQ(PeriodEndDate, Trim(Scalar("select EndDate from d_MonthProc where period = " + std::to_string(next)).toString()).substr(0, 10));
    EXPECT_EQ(BooksOpened, wasOpened != "1");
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
