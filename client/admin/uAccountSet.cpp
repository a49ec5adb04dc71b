#include "uAccountSet.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::admin;

namespace {

TButton* makeButton(TForm* f, const char* name, const char* caption, int left, int top)
{
    auto* b = new TButton(f);
    b->Name = name;
    b->Caption = caption;
    b->SetBounds(left, top, 75, 25);
    return b;
}

TEdit* makeEdit(TForm* f, const char* name, int left, int top, int width)
{
    auto* e = new TEdit(f);
    e->Name = name;
    e->SetBounds(left, top, width, 21);
    return e;
}

TLabel* makeLabel(TForm* f, const char* name, const std::string& caption, int left, int top)
{
    auto* l = new TLabel(f);
    l->Name = name;
    l->Caption = caption;
    l->SetBounds(left, top, 100, 17);
    return l;
}

// Message boxes of these dialogs; the cursor goes back to normal first.
void tell(const TAdminMessage& m, unsigned icon = MB_ICONERROR)
{
    Screen->Cursor = crDefault;
    MessageBox(m.Text, m.Title, MB_OK | icon);
}

} // namespace

TfrmCreateAccount::TfrmCreateAccount(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmCreateAccount";
    Caption = "创建账套";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 330, 140);
    Label1 = makeLabel(this, "Label1", "账套名称", 20, 30);
    edtName = makeEdit(this, "edtName", 100, 27, 200);
    edtName->MaxLength = AccountNameMaxLength;
    btnOk = makeButton(this, "btnOk", "确定", 60, 75);
    btnOk->Default = true;
    btnCancel = makeButton(this, "btnCancel", "取消", 145, 75);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    btnHelp = makeButton(this, "btnHelp", "帮助", 230, 75);
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

void TfrmCreateAccount::btnOkClick(TObject*)
{
    const std::string name = Trim(std::string(edtName->Text));
    const TAdminMessage check = CheckAccountName(name);
    if (!check.Empty()) {
        tell(check, check.Title == "警告" ? MB_ICONWARNING : MB_ICONERROR);
        if (name.empty())
            edtName->SetFocus();
        return;
    }
    Screen->Cursor = crHourGlass;
    int result = 0;
    // The login wizard's connection is closed by the server when nobody has
    // logged in on it for a while, and the name may take longer to type: it
    // is opened again as the wizard had it, and the set asked for over the
    // new one. A server that cannot be reached again is reported.
    const auto reopened = [] {
        return DmClient && !DmClient->scTillane.Connected() && DmClient->ReopenBeforeLogin &&
               DmClient->ReopenBeforeLogin();
    };
    try {
        reopened();   // closed at an earlier try
        try {
            result = CallCreateZT(name, "0");
        } catch (const ESocketError&) {
            if (!reopened())
                throw;
            result = CallCreateZT(name, "0");
        }
    } catch (const std::exception& e) {
        // A name the server cannot take comes back as a result code; what
        // is raised is its refusal (no login, no system-group operator) or
        // a failure of the connection, shown as it comes: it is never the
        // name's fault.
        tell({std::string("创建账套失败：") + e.what(), "错误"});
        return;
    }
    const TAdminMessage m = CreateResultMessage(result, std::string(edtName->Text));
    tell(m, result >= 0 ? MB_ICONINFORMATION : MB_ICONERROR);
    if (result == -1)
        btnCancel->SetFocus();
    if (result >= 0)
        ModalResult = mrOk;
}

bool OpenCreateAccount()
{
    auto dlg = std::make_unique<TfrmCreateAccount>(nullptr);
    return dlg->ShowModal() == mrOk;
}

TfrmDelZt::TfrmDelZt(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmDelZt";
    Caption = "删除帐套";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    SetBounds(0, 0, 360, 300);
    lblTip = makeLabel(this, "lblTip", "", 20, 15);
    lblTip->SetBounds(20, 15, 320, 150);
    lblTip->WordWrap = true;
    // The operator who confirms is the one logged in; only his password is typed.
    Label1 = makeLabel(this, "Label1", "操作员", 20, 180);
    UserName_Edit = makeEdit(this, "UserName_Edit", 130, 177, 200);
    UserName_Edit->ReadOnly = true;
    Label2 = makeLabel(this, "Label2", "登录密码", 20, 210);
    Pass_Edit = makeEdit(this, "Pass_Edit", 130, 207, 200);
    Pass_Edit->PasswordChar = '*';
    btnOk = makeButton(this, "btnOk", "确定", 170, 245);
    btnCancel = makeButton(this, "btnCancel", "取消", 255, 245);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    Pass_Edit->OnEnter = [this](TObject*) { Pass_Edit->Color = clAqua; };
    Pass_Edit->OnExit = [this](TObject*) { Pass_Edit->Color = clWindow; };
    Pass_Edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            btnOk->SetFocus();
        }
    };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

void TfrmDelZt::btnOkClick(TObject*)
{
    try {
        const TAdminMessage m = DeleteResultMessage(CallDeleteZT(ZtId, CurrentDBName, Pass_Edit->Text));
        if (!m.Empty())
            tell(m, m.Title == "提示" ? MB_ICONINFORMATION : MB_ICONERROR);
    } catch (const std::exception& e) {
        tell({std::string("删除账套出错：") + e.what(), "错误"});
    }
    ModalResult = mrOk;
}

void OpenDelZt(const std::string& ztName, const std::string& ztId)
{
    // The server decides as well; without a login there is nothing to confirm.
    if (CurrentDBName.empty() || OperatorID.empty()) {
        tell(DeleteResultMessage(DeleteNeedsSystemLogin));
        return;
    }
    auto dlg = std::make_unique<TfrmDelZt>(nullptr);
    dlg->ZtName = ztName;
    dlg->ZtId = ztId;
    dlg->UserName_Edit->Text = OperatorName;
    dlg->lblTip->Caption = "删除账套：" + ztName +
                           "\r\n\r\n账套被删除之后不能再恢复，您确定要删除吗？\r\n\r\n只有系统管理员组的操作员"
                           "才能删除账套。\r\n请输入您的登录密码确认：";
    dlg->ActiveControl = dlg->Pass_Edit;
    dlg->ShowModal();
}
