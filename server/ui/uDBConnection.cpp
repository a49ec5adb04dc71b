// The server's settings dialogs.
#include "uDBConnection.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Database.h"
#include "uRegisterClient.h"

namespace {

TLabel* label(TComponent* owner, TControl* parent, const std::string& text, int l, int t)
{
    auto* lb = new TLabel(owner);
    if (parent)
        lb->Parent = parent;
    lb->Caption = text;
    lb->SetBounds(l, t, 120, 17);
    return lb;
}

TButton* button(TForm* owner, const std::string& name, const std::string& text, int l, int t, int result)
{
    auto* b = new TButton(owner);
    b->Name = name;
    b->Caption = text;
    b->ModalResult = result;
    b->SetBounds(l, t, 75, 25);
    return b;
}

} // namespace

// --- database connection ------------------------------------------------------

TfrmDBConnection::TfrmDBConnection(TComponent* AOwner, std::filesystem::path home) : TForm(AOwner), home_(std::move(home))
{
    Name = "frmDBConnection";
    Caption = "数据库连接参数设置";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 380, 250);
    auto* serverLabel = label(this, nullptr, "账套服务器(&S)", 16, 18);
    edtServer = new TEdit(this);
    edtServer->Name = "edtServer";
    edtServer->SetBounds(120, 14, 200, 21);
    // Empty: the account sets in this server's own home.
    edtServer->setPlaceholderText(QString::fromUtf8("本机"));
    serverLabel->FocusControl = edtServer;
    btnBrowse = new TButton(this);
    btnBrowse->Name = "btnBrowse";
    btnBrowse->Caption = "...";
    btnBrowse->SetBounds(324, 14, 28, 21);
    grpUse = new TGroupBox(this);
    grpUse->Name = "grpUse";
    grpUse->Caption = "账套文件的使用";
    grpUse->SetBounds(16, 44, 340, 130);
    rbWindows = new TRadioButton(this);
    rbWindows->Name = "rbWindows";
    rbWindows->Parent = grpUse;
    rbWindows->Caption = "本机账套文件，不用登录(&W)";
    rbWindows->SetBounds(12, 20, 310, 19);
    rbSqlServer = new TRadioButton(this);
    rbSqlServer->Name = "rbSqlServer";
    rbSqlServer->Parent = grpUse;
    rbSqlServer->Caption = "用户名和密码登录(&Q)";
    rbSqlServer->SetBounds(12, 44, 310, 19);
    auto* loginLabel = label(this, grpUse, "用户名(&L)", 30, 72);
    edtLogin = new TEdit(this);
    edtLogin->Name = "edtLogin";
    edtLogin->Parent = grpUse;
    edtLogin->SetBounds(110, 68, 200, 21);
    loginLabel->FocusControl = edtLogin;
    auto* passwordLabel = label(this, grpUse, "密  码(&P)", 30, 100);
    edtPassword = new TEdit(this);
    edtPassword->Name = "edtPassword";
    edtPassword->Parent = grpUse;
    edtPassword->PasswordChar = '*';
    edtPassword->SetBounds(110, 96, 200, 21);
    passwordLabel->FocusControl = edtPassword;
    btnOk = button(this, "btnOk", "确定", 190, 186, mrNone);
    btnOk->Default = true;
    btnCancel = button(this, "btnCancel", "取消", 276, 186, mrCancel);
    btnCancel->Cancel = true;

    rbWindows->OnClick = [this](TObject*) {
        if (rbWindows->Checked)
            useWindows(true, false);
    };
    rbSqlServer->OnClick = [this](TObject*) {
        if (rbSqlServer->Checked)
            useWindows(false, true);
    };
    btnBrowse->OnClick = [this](TObject*) { edtServer->Text = SelectSqlServer(this, home_); };
    btnOk->OnClick = [this](TObject*) {
        save();
        ModalResult = mrOk;
    };
    OnShow = [this](TObject*) { load(); };
    load();
}

void TfrmDBConnection::useWindows(bool windows, bool focusLogin)
{
    edtLogin->Enabled = !windows;
    edtPassword->Enabled = !windows;
    edtLogin->Color = windows ? clBtnFace : clWindow;
    edtPassword->Color = windows ? clBtnFace : clWindow;
    if (windows) {
        edtLogin->Text = "";
        edtPassword->Text = "";
    } else if (focusLogin && edtLogin->GetVisible()) {
        ActiveControl = edtLogin;
    }
}

void TfrmDBConnection::load()
{
    const TConnectionString cs = LoadConnectionString(home_);
    edtServer->Text = cs.ServerName;
    const bool windows = UpperCase(cs.WindowsSecurity) == "TRUE";
    if (windows) {
        rbWindows->Checked = true;
        useWindows(true, false);
    } else {
        rbSqlServer->Checked = true;
        useWindows(false, false);
        edtLogin->Text = cs.LoginName;
        edtPassword->Text = cs.Password;
    }
}

void TfrmDBConnection::save()
{
    // Nothing typed on a server that has no settings yet: it keeps running
    // on its own account-set files, and no empty settings are written.
    if (ReadServerConfig(home_, "FirstUser") != "NO" && Trim(edtServer->Text()).empty() &&
        Trim(edtLogin->Text()).empty() && Trim(edtPassword->Text()).empty())
        return;
    TConnectionString cs;
    cs.ServerName = Trim(edtServer->Text());
    cs.DatabaseName = "";
    if (rbWindows->Checked) {
        cs.WindowsSecurity = "True";
    } else {
        cs.WindowsSecurity = "False";
        cs.LoginName = Trim(edtLogin->Text());
        cs.Password = Trim(edtPassword->Text());
    }
    SaveConnectionString(home_, cs);
}

int ShowDBConnectionDialog(TComponent* owner, const std::filesystem::path& home)
{
    TfrmDBConnection f(owner, home);
    return f.ShowModal();
}

// --- list of account sets ------------------------------------------------------

std::vector<std::string> ServerListNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const auto& n : names) {
        if (n.empty() || UpperCase(n).find("(LOCAL)") != std::string::npos)
            continue;
        bool taken = false;
        for (const auto& o : out)
            taken = taken || o == n;
        if (!taken)
            out.push_back(n);
    }
    return out;
}

TfrmServerList::TfrmServerList(TComponent* AOwner, const std::filesystem::path& home) : TForm(AOwner)
{
    Name = "frmServerList";
    Caption = "选择服务器";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 330, 300);
    auto* text = label(this, nullptr, "下列账套文件在本服务器上。", 12, 10);
    text->SetBounds(12, 10, 300, 34);
    label(this, nullptr, "账套(&S):", 12, 48);
    lstServers = new TListBox(this);
    lstServers->Name = "lstServers";
    lstServers->SetBounds(12, 68, 300, 150);
    btnOk = button(this, "btnOk", "确定", 150, 230, mrNone);
    btnOk->Default = true;
    btnCancel = button(this, "btnCancel", "取消", 236, 230, mrCancel);
    btnCancel->Cancel = true;

    std::vector<std::string> names;
    try {
        names = karst::sql::ServerHome(home).list();
    } catch (const std::exception&) {
    }
    for (const auto& n : ServerListNames(names))
        lstServers->Items->Add(n);
    btnOk->Enabled = lstServers->Items->Count() > 0;
    btnOk->OnClick = [this](TObject*) {
        const int i = lstServers->ItemIndex;
        if (i < 0) {
            MessageBox(Widget(), "请选择一个账套！", "提示", MB_OK | MB_ICONINFORMATION);
            return;
        }
        Selected = lstServers->Items->Get(i);
        ModalResult = mrOk;
    };
}

std::string SelectSqlServer(TComponent* owner, const std::filesystem::path& home)
{
    TfrmServerList f(owner, home);
    return f.ShowModal() == mrOk ? f.Selected : std::string();
}

// --- remote registration ----------------------------------------------------------

TfrmRemoteConnection::TfrmRemoteConnection(TComponent* AOwner, std::filesystem::path home)
    : TForm(AOwner), home_(std::move(home))
{
    Name = "frmRemoteConnection";
    Caption = "远程连接参数设置";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 400, 250);
    chkUseRemote = new TCheckBox(this);
    chkUseRemote->Name = "chkUseRemote";
    chkUseRemote->Caption = "使用Internet远程服务器注册";
    chkUseRemote->SetBounds(16, 10, 250, 19);
    grpRemote = new TGroupBox(this);
    grpRemote->Name = "grpRemote";
    grpRemote->SetBounds(16, 34, 360, 110);
    label(this, grpRemote, "远程中间服务器名或IP地址", 10, 18)->SetBounds(10, 18, 160, 17);
    edtAddress = new TEdit(this);
    edtAddress->Name = "edtAddress";
    edtAddress->Parent = grpRemote;
    edtAddress->SetBounds(175, 14, 170, 21);
    label(this, grpRemote, "公司服务器别名", 10, 48);
    edtAlias = new TEdit(this);
    edtAlias->Name = "edtAlias";
    edtAlias->Parent = grpRemote;
    edtAlias->SetBounds(175, 44, 170, 21);
    label(this, grpRemote, "远程注册密码", 10, 78);
    edtPassword = new TEdit(this);
    edtPassword->Name = "edtPassword";
    edtPassword->Parent = grpRemote;
    edtPassword->PasswordChar = '*';
    edtPassword->SetBounds(175, 74, 170, 21);
    chkAutoConnect = new TCheckBox(this);
    chkAutoConnect->Name = "chkAutoConnect";
    chkAutoConnect->Caption = "服务器启动时自动连接";
    chkAutoConnect->SetBounds(16, 154, 200, 19);
    btnRegister = button(this, "btnRegister", "注册(&R)", 296, 180, mrNone);

    Register = [](const std::string& host, const std::string& alias, const std::string& password, std::string& result) {
        RegisterServerAlias(host, alias, password, result);
    };
    chkUseRemote->OnClick = [this](TObject*) { grpRemote->Enabled = chkUseRemote->Checked(); };
    chkAutoConnect->OnClick = [this](TObject*) { SaveAutoConnect(home_, chkAutoConnect->Checked()); };
    btnRegister->OnClick = [this](TObject*) { RegisterServer(2); };
    load();
}

void TfrmRemoteConnection::load()
{
    const TRemoteSettings s = LoadRemoteSettings(home_);
    edtAddress->Text = s.Address;   // no built-in registry address
    edtAlias->Text = s.Alias;
    edtPassword->Text = s.Password;
    // Set without its handler, which would write the value back.
    auto handler = std::move(chkAutoConnect->OnClick);
    chkAutoConnect->OnClick = nullptr;
    chkAutoConnect->Checked = s.AutoConnect;
    chkAutoConnect->OnClick = std::move(handler);
    grpRemote->Enabled = chkUseRemote->Checked();
}

void TfrmRemoteConnection::RegisterServer(int)
{
    const std::string address = edtAddress->Text();
    const std::string alias = edtAlias->Text();
    const std::string password = edtPassword->Text();
    if (gbk::byteLength(alias) < 12) {
        MessageBox(Widget(), "服务器别名长度太短！", "提示", MB_OK | MB_ICONERROR);
        return;
    }
    if (address.empty() || alias.empty()) {
        MessageBox(Widget(), "没有录入注册信息！", "提示", MB_OK | MB_ICONERROR);
        return;
    }
    std::string result;
    if (Register)
        Register(address, alias, password, result);
    if (!result.empty()) {
        MessageBox(Widget(), result, "提示", MB_OK | MB_ICONINFORMATION);
        Registered = true;
    } else {
        MessageBox(Widget(), "注册失败，请先连接云杉公司服务器！", "提示", MB_OK | MB_ICONERROR);
    }
    TRemoteSettings s = LoadRemoteSettings(home_);
    s.Address = address;
    s.Alias = alias;
    s.Password = password;
    SaveRemoteSettings(home_, s);
}
