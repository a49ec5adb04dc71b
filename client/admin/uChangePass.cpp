/*
 * Changes the current operator's password, and switches the running program to another operator
 * without a restart. Both dialogs leave the password check to a stored procedure, but read its
 * result differently: 0 means success for the change, 1 for the login check. The switch dialog
 * first loads the users, matches the typed name against them, and replaces the global operator
 * data only once the password is accepted. A cancelled or refused switch therefore leaves the
 * session with the operator it had.
 */
#include "uChangePass.h"

#include "uAdminServer.h"
#include "uAdminUi.h"
#include "uClientDM.h"
#include "uSessionLoads.h"
#include "uPasswordLimit.h"
#include "uSysComn.h"

#include "KarstOther.h"
#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::admin;
using namespace karst::admin::Internal;

namespace {

// Absent and null columns both give an empty string, so LoadUsers needs no null checks.
std::string field(TClientDataSet& ds, const char* name)
{
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

// Enter in a field that is not the last goes on to the next one, as at the
// login, instead of pressing the dialog's 确定 with the fields after it empty.
void EnterGoesOnTo(TControl* field, TControl* next)
{
    field->OnKeyDown = [next](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            // Clearing the key marks it as handled, which keeps Enter from going on to the default
            // button.
            key = 0;
            next->SetFocus();
        }
    };
}

} // namespace

TfrmChangePass::TfrmChangePass(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmChangePass";
    Caption = "修改口令";
    SetDialogTitle("修改口令");
    MakeLabel(this, MainPanle, "Label1", "原密码：", 30, 20, 70);
    edtOldPassWord = Make<TEdit>(this, MainPanle, "edtOldPassWord", 110, 17, 170, 21);
    MakeLabel(this, MainPanle, "Label2", "新密码：", 30, 50, 70);
    edtNewPassWord = Make<TEdit>(this, MainPanle, "edtNewPassWord", 110, 47, 170, 21);
    MakeLabel(this, MainPanle, "Label3", "确认密码：", 30, 80, 70);
    edtReply = Make<TEdit>(this, MainPanle, "edtReply", 110, 77, 170, 21);
    for (TEdit* e : {edtOldPassWord, edtNewPassWord, edtReply})
        e->PasswordChar = '*';
    // The old password keeps no limit: one set longer before still changes.
    edtNewPassWord->MaxLength = PasswordMaxLength;
    // Same limit as the new password, as a shorter one would make a password of full length
    // impossible to confirm.
    edtReply->MaxLength = PasswordMaxLength;
    EnterGoesOnTo(edtOldPassWord, edtNewPassWord);
    EnterGoesOnTo(edtNewPassWord, edtReply);
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 130, 8);
    btnExit = MakeBtn(this, BottomPanle, "btnExit", "退出", 215, 8);
    btnOk->Default = true;
    btnExit->ModalResult = mrCancel;
    btnExit->Cancel = true;
    SetClientSize(310, 220);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

// The two entries of the new password are compared before the server is asked, and a mismatch
// keeps the dialog open for another try. The old password is judged by the procedure alone.
void TfrmChangePass::btnOkClick(TObject*)
{
    const auto tell = [this](const std::string& text, unsigned icon) { MessageBox(this, text, "提示", MB_OK | icon); };
    if (std::string(edtNewPassWord->Text) != std::string(edtReply->Text)) {
        tell("新密码与确认密码不符!", MB_ICONWARNING);
        edtNewPassWord->SetFocus();
        return;
    }
    try {
        const int r = DmExecuteProc("d_ChangePassword", {"@szOperatorID", "@szOldPassword", "@szNewPassword"},
                                    {Variant(OperatorID), Variant(std::string(edtOldPassWord->Text)),
                                     Variant(std::string(edtNewPassWord->Text))});
        // The procedure refuses only an old password that does not match.
        if (r != 0)
            tell("密码修改失败!原密码不正确。", MB_ICONERROR);
        else
            tell("密码修改成功!", MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        tell(std::string("密码修改失败!") + e.what(), MB_ICONERROR);
    }
    // Reached after success, refusal and exception alike, so mrOk only says that the attempt is
    // over. OpenChangePass does not read it.
    ModalResult = mrOk;
}

void OpenChangePass()
{
    auto dlg = std::make_unique<TfrmChangePass>(nullptr);
    dlg->ShowModal();
}

TfrChangOperator::TfrChangOperator(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frChangOperator";
    Caption = "更换操作员";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 300, 160);
    MakeLabel(this, nullptr, "Label1", "用户名称:", 20, 20, 70);
    cbUser = Make<TComboBox>(this, nullptr, "cbUser", 100, 17, 170, 21);
    // Tag holds the number of tries left; refused() counts it down.
    cbUser->Tag = 3;
    MakeLabel(this, nullptr, "Label2", "登录密码:", 20, 55, 70);
    edtPassWord = Make<TEdit>(this, nullptr, "edtPassWord", 100, 52, 170, 21);
    edtPassWord->PasswordChar = '*';
    EnterGoesOnTo(cbUser, edtPassWord);
    btnOk = Make<TButton>(this, nullptr, "btnOk", 110, 95, 75, 25);
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnCancel = Make<TButton>(this, nullptr, "btnCancel", 195, 95, 75, 25);
    btnCancel->Caption = "取消";
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

// Fills the combo box and Users from the same rows. btnOkClick searches Users by the text typed,
// so this must run before the dialog is shown.
void TfrChangOperator::LoadUsers()
{
    Users.clear();
    cbUser->Items->Clear();
    TClientDataSet ds;
    DmOpenProcNoParams("d_LoadLoginUser;1", &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TUserLogin u;
        u.EID = Trim(field(ds, "EID"));
        u.UserCode = field(ds, "eUserCode");
        // The user with EID 00000 is listed under this fixed name whatever the row holds, and the
        // same name then becomes OperatorName.
        u.FullName = u.EID == "00000" ? std::string("系统管理员") : field(ds, "EFULLNAME");
        const std::string m = field(ds, "IsManager");
        // The flag is read as text, and both 1 and True count as manager; null or anything else
        // does not.
        u.IsManager = m == "1" || m == "True";
        cbUser->Items->Add(u.FullName);
        Users.push_back(u);
    }
}

// Every refusal costs a try, an empty name as well as a wrong password. Tag goes 3, 2, 1, 0, so
// the third refusal closes the dialog as cancelled.
void TfrChangOperator::refused(const std::string& text)
{
    MessageBox(text, "系统提示", MB_OK);
    cbUser->Tag = cbUser->Tag - 1;
    if (cbUser->Tag <= 0)
        ModalResult = mrCancel;
}

// Goes through name, user and password in that order and stops at the first that fails; nothing of
// the session is touched until all three have passed.
void TfrChangOperator::btnOkClick(TObject*)
{
    const std::string name = Trim(std::string(cbUser->Text));
    if (name.empty()) {
        refused("用户名称不能为空！");
        return;
    }
    // Points into Users, which must not change while this method runs. Either the code or the full
    // name matches, and the first match in list order wins.
    const TUserLogin* user = nullptr;
    for (const auto& u : Users)
        if (u.UserCode == name || u.FullName == name) {
            user = &u;
            break;
        }
    if (!user) {
        refused("用户名称或编码录入错误！");
        return;
    }
    if (DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"},
                      {Variant(user->EID), Variant(std::string(edtPassWord->Text))}) != 1) {
        refused("用户密码录入错误！");
        return;
    }
    // The name is stored as it was typed, so it may be the code or the full name.
    WriteServerConfig(CurrentDBName, name);
    OperatorID = user->EID;
    OperatorName = user->FullName;
    OperatorCode = user->UserCode;
    OperatorIsManager = user->IsManager;
    // From here on the operator globals already hold the new user, so the steps that bring the
    // session up to date come after them.
    LoadSessionSwitches();
    if (Hooks().RefreshStatusBar)
        Hooks().RefreshStatusBar();
    // Asked again so that the previous operator's answer does not stay in force.
    CanViewCost = CheckRight("成本查看");
    ModalResult = mrOk;
}

bool OpenChangOperator()
{
    auto dlg = std::make_unique<TfrChangOperator>(nullptr);
    dlg->LoadUsers();
    return dlg->ShowModal() == mrOk;
}
