#include "uLogin.h"

#include "KarstHelp.h"
#include "KarstOther.h"
#include "KarstVibGrids.h"
#include "uClientDM.h"
#include "uSessionLoads.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uPasswordLimit.h"
#include "uRegistryClient.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <memory>

namespace {

// A dotted address has digits and exactly three dots; anything else is a
// host name.
bool looksLikeAddress(const std::string& s)
{
    int dots = 0;
    for (char ch : s) {
        if (ch == '.')
            ++dots;
        else if (ch < '0' || ch > '9')
            return false;
    }
    return dots == 3;
}

TLabel* label(TComponent* owner, TControl* parent, const std::string& text, int l, int t)
{
    auto* lb = new TLabel(owner);
    lb->Parent = parent;
    lb->Caption = text;
    lb->SetBounds(l, t, 300, 18);
    return lb;
}

TPanel* page(TComponent* owner, TControl* parent, const std::string& name)
{
    auto* p = new TPanel(owner);
    p->Name = name;
    p->Parent = parent;
    p->BevelOuter = bvNone;
    p->SetBounds(0, 0, 500, 300);
    return p;
}

// How the server's stored account sets are told apart: database name of the
// row, blank when the row holds none.
std::string rowNumber(TVibGrids* g, int r) { return Trim(g->Cells(0, r).str()); }

// Tells the server which workstation the connection serves.
void ConnectWorkstation()
{
    std::string computer, ip;
    GetComputerNameText(computer);
    GetLocalIP(ip);
    DmClient->AppServerDisp.CallByName("ConnectDb", {computer, ip});
}

} // namespace

std::string ConnectFailedText(const std::string& address, int port, const std::string& why)
{
    const std::string where = address + " 端口 " + std::to_string(port);
    // A refusal means the machine answered but nothing listens on the port:
    // the server name is right, the server or the port is not.
    if (why.find("refused") != std::string::npos || why.find("拒绝") != std::string::npos)
        return "连接失败：" + where + " 拒绝连接。\n请确认服务器已经启动，并且使用这个端口！";
    return "连接失败：无法连接到 " + where + "。\n请确认输入正确的服务器名，服务器已经启动并且使用这个端口！";
}

TfmLogin::TfmLogin(TComponent* AOwner) : TForm(AOwner)
{
    Name = "fmLogin";
    Caption = "登录向导";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 500, 360);

    pnlServer = page(this, this, "pnlServer");
    label(this, pnlServer, "选择服务器", 20, 10);
    label(this, pnlServer, "服务器名称或地址：", 20, 60);
    ServerName_Edit = new TEdit(this);
    ServerName_Edit->Name = "ServerName_Edit";
    ServerName_Edit->Parent = pnlServer;
    ServerName_Edit->SetBounds(150, 56, 200, 22);
    ServerName_Edit->Text = "127.0.0.1";
    ServerName_Edit->Hint = "指网络中作为数据服务器的机器名称，本机地址：127.0.0.1";
    ServerName_Edit->ShowHint = true;
    cbRemote = new TCheckBox(this);
    cbRemote->Name = "cbRemote";
    cbRemote->Parent = pnlServer;
    cbRemote->Caption = "远程服务器";
    cbRemote->SetBounds(150, 90, 120, 20);
    cbRemote->Visible = false;
    cbRemote->OnClick = [this](TObject* s) { cbRemoteClick(s); };
    pnlRemote = new TPanel(this);
    pnlRemote->Name = "pnlRemote";
    pnlRemote->Parent = pnlServer;
    pnlRemote->BevelOuter = bvNone;
    pnlRemote->SetBounds(20, 120, 400, 70);
    pnlRemote->Visible = false;
    label(this, pnlRemote, "远程服务器别名", 0, 4);
    Edit1 = new TEdit(this);
    Edit1->Name = "Edit1";
    Edit1->Parent = pnlRemote;
    Edit1->SetBounds(130, 0, 200, 22);
    Edit1->Enabled = false;
    label(this, pnlRemote, "注册密码", 0, 36);
    EpassWord = new TEdit(this);
    EpassWord->Name = "EpassWord";
    EpassWord->Parent = pnlRemote;
    EpassWord->SetBounds(130, 32, 200, 22);
    EpassWord->PasswordChar = '*';
    EpassWord->Enabled = false;

    pnlAccount = page(this, this, "pnlAccount");
    label(this, pnlAccount, "登录成功，选择账套", 20, 10);
    memHowTo = new TMemo(this);
    memHowTo->Name = "memHowTo";
    memHowTo->Parent = pnlAccount;
    memHowTo->SetBounds(20, 34, 440, 90);
    memHowTo->ReadOnly = true;
    memHowTo->Text = "服务器上还没有账套。请按“创建”建立一个新账套。";
    memChoose = new TMemo(this);
    memChoose->Name = "memChoose";
    memChoose->Parent = pnlAccount;
    memChoose->SetBounds(20, 34, 440, 40);
    memChoose->ReadOnly = true;
    memChoose->Text = "已经成功登录服务器，请选择要打开的账套。";
    MainGrid = new TVibGrids(this);
    MainGrid->Name = "MainGrid";
    MainGrid->Parent = pnlAccount;
    MainGrid->SetBounds(20, 80, 300, 170);
    MainGrid->ColCount = 4;
    MainGrid->RowCount = 6;
    MainGrid->FixedRows = 1;
    MainGrid->SetColWidths(0, 35);
    MainGrid->SetColWidths(1, 127);
    MainGrid->SetColWidths(2, 101);
    MainGrid->SetColWidths(3, 0);   // the id: kept, not shown
    TGridOptions options = MainGrid->Options;
    MainGrid->Options = options << goRowSelect;
    MainGrid->FixedColor = TColor(0x00F7EBE5);   // red 229, green 235, blue 247
    MainGrid->Cells(0, 0) = "编号";
    MainGrid->Cells(1, 0) = "账套名称";
    MainGrid->Cells(2, 0) = "数据库名称";
    MainGrid->OnDblClick = [this](TObject* s) { btnNextClick(s); };
    MainGrid->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN)
            btnNext->SetFocus();
    };
    btnCreate = new TButton(this);
    btnCreate->Name = "btnCreate";
    btnCreate->Parent = pnlAccount;
    btnCreate->Caption = "创建&C";
    btnCreate->SetBounds(340, 80, 80, 26);
    btnCreate->OnClick = [this](TObject* s) { btnCreateClick(s); };
    btnDelete = new TButton(this);
    btnDelete->Name = "btnDelete";
    btnDelete->Parent = pnlAccount;
    btnDelete->Caption = "删除";
    btnDelete->SetBounds(340, 112, 80, 26);
    btnDelete->OnClick = [this](TObject* s) { btnDeleteClick(s); };
    btnRename = new TButton(this);
    btnRename->Name = "btnRename";
    btnRename->Parent = pnlAccount;
    btnRename->Caption = "修改";
    btnRename->SetBounds(340, 144, 80, 26);
    btnRename->OnClick = [this](TObject* s) { btnRenameClick(s); };

    pnlDate = page(this, this, "pnlDate");
    label(this, pnlDate, "选择做账日期", 20, 10);
    DateTimePicker1 = new TDateTimePicker(this);
    DateTimePicker1->Name = "DateTimePicker1";
    DateTimePicker1->Parent = pnlDate;
    DateTimePicker1->SetBounds(150, 60, 160, 22);
    DateTimePicker1->Date = double(Date());

    pnlPassword = page(this, this, "pnlPassword");
    label(this, pnlPassword, "选择登录账户", 20, 10);
    label(this, pnlPassword, "操作员：", 60, 60);
    cbUser = new TComboBox(this);
    cbUser->Name = "cbUser";
    cbUser->Parent = pnlPassword;
    cbUser->SetBounds(150, 56, 180, 22);
    label(this, pnlPassword, "密码：", 60, 96);
    PSW_Edit = new TEdit(this);
    PSW_Edit->Name = "PSW_Edit";
    PSW_Edit->Parent = pnlPassword;
    PSW_Edit->SetBounds(150, 92, 180, 22);
    PSW_Edit->PasswordChar = '*';
    PSW_Edit->MaxLength = PasswordMaxLength;
    // Enter after the password logs in, as 完成 does.
    PSW_Edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            btnNext->SetFocus();
            if (btnNext->Enabled)
                btnNextClick(btnNext);
        }
    };

    lblErrMsg = new TLabel(this);
    lblErrMsg->Name = "lblErrMsg";
    lblErrMsg->SetBounds(20, 270, 440, 18);
    lblErrMsg->Font->Color = clRed;
    lblErrMsg->Caption = "登录服务器出错，请检查网络";
    lblErrMsg->Visible = false;

    btnHelp = new TButton(this);
    btnHelp->Name = "btnHelp";
    btnHelp->Caption = "帮助";
    btnHelp->SetBounds(20, 310, 80, 26);
    btnHelp->OnClick = [](TObject*) { ShowHelpTopic(""); };
    btnNext = new TButton(this);
    btnNext->Name = "btnNext";
    btnNext->Caption = "下一步&N >";
    btnNext->Tag = 3;
    btnNext->Default = true;
    btnNext->SetBounds(300, 310, 90, 26);
    btnNext->OnClick = [this](TObject* s) { btnNextClick(s); };
    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetBounds(400, 310, 80, 26);

    showPage(3);
    // A dialog opened from the wizard before anybody has logged in (the
    // first account set's creation) reopens the connection as a step does.
    if (DmClient)
        DmClient->ReopenBeforeLogin = [this] { return reopenConnection(); };
}

TfmLogin::~TfmLogin()
{
    if (DmClient)
        DmClient->ReopenBeforeLogin = nullptr;
}

void TfmLogin::showPage(int tag)
{
    btnNext->Tag = tag;
    pnlServer->Visible = tag == 3;
    pnlAccount->Visible = tag == 2;
    pnlDate->Visible = tag == 1;
    pnlPassword->Visible = tag == 0;
    btnCreate->Visible = tag == 2;
    if (tag == 0)
        btnNext->Caption = "完成&F";
}

void TfmLogin::btnNextClick(TObject*)
{
    switch (btnNext->Tag) {
    case 3: serverStep(); break;   // opens the connection itself
    case 2: runStep(&TfmLogin::accountStep); break;
    case 1: runStep(&TfmLogin::dateStep); break;
    default: runStep(&TfmLogin::finishStep); break;
    }
}

void TfmLogin::runStep(void (TfmLogin::*step)())
{
    // What a step changes before its server calls, put back before it runs
    // again: a password try lost to the connection is not counted.
    const int triesLeft = TriesLeft;
    const std::string ztName = CurrentZtName;
    try {
        (this->*step)();
    } catch (const ESocketError&) {
        // Only a connection that broke under the step (it is closed now) is
        // opened again; errors of the server's own are the step's answer.
        if (DmClient->scTillane.Connected() || !reopenConnection())
            throw;
        TriesLeft = triesLeft;
        CurrentZtName = ztName;
        (this->*step)();
    }
}

bool TfmLogin::reopenConnection()
{
    TSocketConnection& conn = DmClient->scTillane;
    Screen->Cursor = crHourGlass;
    try {
        conn.Open();
        if (conn.Connected()) {
            Reconnected = true;
            ConnectWorkstation();
            DmClient->AppServerDisp.CallByName("ChangeDb", {wizardDb_});
        }
    } catch (const std::exception&) {
        // The server is not there (or refuses again): the step's own error
        // is reported.
        conn.Close();
    }
    Screen->Cursor = crDefault;
    return conn.Connected();
}

void TfmLogin::serverStep()
{
    std::string address;
    if (cbRemote->Checked) {
        if (Trim(Edit1->Text.get()).empty()) {
            ::MessageBox("如果使用Internet远程服务器，必须录入远程服务器别名！", "提示", MB_OK | MB_ICONWARNING);
            return;
        }
        GetServerIPByAlias(Trim(ServerName_Edit->Text.get()), Trim(Edit1->Text.get()),
                           Trim(EpassWord->Text.get()), address);
        if (address.empty()) {
            ::MessageBox("没有找到远程服务器，请让公司服务器先到岚舟服务器上注册！", "提示", MB_OK | MB_ICONWARNING);
            return;
        }
    } else {
        address = Trim(ServerName_Edit->Text.get());
    }
    if (ConnectServer(address)) {
        showPage(2);
        lblErrMsg->Caption = "打开账套出错，请同管理员联系。";
        lblErrMsg->Visible = false;
        MainGrid->SetFocus();
    } else {
        lblErrMsg->Visible = true;
    }
}

bool TfmLogin::ConnectServer(const std::string& addressIn)
{
    const std::string address = Trim(addressIn);
    TSocketConnection& conn = DmClient->scTillane;
    const bool isAddress = looksLikeAddress(address);
    // The running session's connection is kept when the same server is
    // chosen again: closing it would lose the server's login of that
    // session, which a cancelled wizard must leave as it was.
    const bool same = conn.Connected() && (isAddress ? conn.Address() == address : conn.Host() == address);
    if (!same) {
        conn.Close();
        if (isAddress)
            conn.SetAddress(address);
        else
            conn.SetHost(address);
        Screen->Cursor = crHourGlass;
        bool opened = false;
        std::string why;
        bool untrusted = false;
        try {
            conn.Open();
            opened = conn.Connected();
        } catch (const EServerTrustError& e) {
            opened = false;
            untrusted = true;
            why = e.what();
        } catch (const std::exception& e) {
            opened = false;
            why = e.what();
        }
        Screen->Cursor = crDefault;
        if (!opened) {
            // A server that is not the trusted one is named with the reason.
            ::MessageBox(untrusted ? why : ConnectFailedText(address, conn.Port(), why), "提示",
                         MB_OK | MB_ICONERROR);
            return false;
        }
        Reconnected = true;
    }
    WriteServerConfig("REMOTESERVER", address);
    try {
        ConnectWorkstation();
    } catch (const std::exception& e) {
        ::MessageBox(std::string("连接数据库失败！\n错误信息： ") + e.what() + " ", "提示", MB_OK | MB_ICONWARNING);
        return false;
    }
    DmClient->AppServerDisp.CallByName("ChangeDb", {std::string("master")});
    wizardDb_ = "master";
    ListAccountSets();
    return true;
}

void TfmLogin::ListAccountSets()
{
    DmClient->AppServerDisp.CallByName("Getzt", {});
    TSClientDataSet ds;
    DmOpenProcNoParams("Karst_GetCS;1", &ds);
    const int rows = ds.RecordCount();
    MainGrid->RowCount = std::max(rows + 1, 6);
    int r = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++r) {
        MainGrid->Cells(0, r) = IntToStr(r);
        MainGrid->Cells(1, r) = ds.FieldByName("FULLNAME")->AsString();
        MainGrid->Cells(2, r) = ds.FieldByName("DBNAME")->AsString();
        MainGrid->Cells(3, r) = ds.FieldByName("ID")->AsString();
    }
    for (; r < MainGrid->RowCount; ++r)
        for (int c = 0; c < 4; ++c)
            MainGrid->Cells(c, r) = "";
    if (rows > 0) {
        memHowTo->Visible = false;
        memChoose->Visible = true;
        MainGrid->SetBounds(20, 80, 300, 170);
    } else {
        memHowTo->Visible = true;
        memChoose->Visible = false;
        MainGrid->SetBounds(20, 140, 300, 100);
    }
}

void TfmLogin::accountStep()
{
    const int r = MainGrid->Row;
    if (r < 1 || r >= MainGrid->RowCount || rowNumber(MainGrid, r).empty())
        return;
    const std::string fullName = MainGrid->Cells(1, r).str();
    const std::string previousZt = CurrentZtName;
    CurrentZtName = fullName;
    if (OpenAccountSet(MainGrid->Cells(2, r).str())) {
        showPage(1);
        btnNext->SetFocus();
    } else {
        // A refused set never becomes the session's name.
        CurrentZtName = previousZt;
    }
}

bool TfmLogin::OpenAccountSet(const std::string& dbName)
{
    DmClient->AppServerDisp.CallByName("ChangeDb", {dbName});
    wizardDb_ = dbName;
    std::string version;
    GetSystemData("DataVerison", version);
    if (version != "ST") {
        ShowMsgDlg("你连接的不是标准版账套!", "", mkInformation, {mbOK});
        // The wizard stays on the catalog page, which lives in "master": the
        // catalog reload and the rename must run there, not in the refused set.
        DmClient->AppServerDisp.CallByName("ChangeDb", {std::string("master")});
        wizardDb_ = "master";
        return false;
    }
    CurrentDBName = dbName;
    return true;
}

void TfmLogin::dateStep()
{
    LoadOperators();
    showPage(0);
    PSW_Edit->SetFocus();
}

void TfmLogin::LoadOperators()
{
    cbUser->Items->Clear();
    Users.clear();
    TSClientDataSet ds;
    DmOpenProcNoParams("d_LoadLoginUser;1", &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TUserLogin u;
        u.EID = ds.FieldByName("EID")->AsString();
        if (TField* f = ds.FindField("eUserCode"))
            u.UserCode = f->AsString();
        if (TField* f = ds.FindField("ECOMMENT"))
            u.Unused = f->AsString();
        if (u.EID == "00000")
            u.FullName = "系统管理员";
        else
            u.FullName = ds.FieldByName("EFULLNAME")->AsString();
        u.IsManager = ds.FieldByName("IsManager")->AsInteger() == 1;
        cbUser->Items->Add(u.FullName);
        Users.push_back(std::move(u));
    }
    Caption = "用户密码输入";
    std::string last;
    ReadServerConfig(CurrentDBName, "", last);
    cbUser->Text = last;
}

void TfmLogin::finishStep()
{
    --TriesLeft;
    if (!CheckOperator()) {
        if (TriesLeft <= 100)
            ModalResult = mrCancel;   // three refused tries
        return;
    }
    LoginDate = DateOf(TDateTime(DateTimePicker1->Date.get()));
    LoadSessionSwitches();
    // Bills are posted only in the current period: a working date outside
    // it is told, and the operator may pick another before the session starts.
    const std::string date = FormatDateTime("yyyy-mm-dd", LoginDate);
    if (!PeriodStartDate.empty() && (date < PeriodStartDate || date > PeriodEndDate) &&
        ::MessageBox("做账日期" + date + "不在当前会计期间（" + PeriodStartDate + "至" + PeriodEndDate +
                         "）内，在这个日期不能过账业务单据。\n\n"
                         "按“确定”仍用这个日期登录，按“取消”重新选择做账日期。",
                     "系统提示", MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        ++TriesLeft;   // no password was refused
        showPage(1);
        Caption = "登录向导";
        btnNext->Caption = "下一步&N >";
        DateTimePicker1->SetFocus();
        return;
    }
    ModalResult = mrOk;
}

bool TfmLogin::CheckOperator()
{
    const std::string name = Trim(cbUser->Text.get());
    if (name.empty()) {
        ::MessageBox("用户名称不能为空！", "系统提示", MB_OK);
        return false;
    }
    const TUserLogin* user = nullptr;
    for (const auto& u : Users) {
        if (u.UserCode == name || u.FullName == name) {
            user = &u;
            break;
        }
    }
    if (!user) {
        ::MessageBox("用户名称或编码录入错误！", "系统提示", MB_OK);
        return false;
    }
    if (!CheckOperatorPassword(user->EID, PSW_Edit->Text.get())) {
        ::MessageBox("用户密码录入错误！", "系统提示", MB_OK);
        return false;
    }
    AcceptedDb = CurrentDBName;
    WriteServerConfig(CurrentDBName, name);
    OperatorID = user->EID;
    OperatorName = user->FullName;
    OperatorCode = user->UserCode;
    OperatorIsManager = user->IsManager;
    return true;
}

void TfmLogin::btnCreateClick(TObject*)
{
    std::string windows;
    ReadServerConfig("WindowsSecurity", "", windows);
    if (UpperCase(windows) == "TRUE") {
        ::MessageBox("使用Sa登录中间件才可以创建账套！", "系统提示", MB_OK);
        return;
    }
    try {
        TOpenerTable::Instance().Open("OpenCreateAccount");
        // The dialog may have been open longer than the server keeps the
        // connection: the new set is listed over a new one then.
        runStep(&TfmLogin::ListAccountSets);
    } catch (const std::exception&) {
        lblErrMsg->Caption = "创建账套出错，请同管理员联系。";
        lblErrMsg->Visible = true;
    }
}

void TfmLogin::btnDeleteClick(TObject*)
{
    const int r = MainGrid->Row;
    if (r < 1 || r >= MainGrid->RowCount)
        return;
    if (!CurrentDBName.empty() && MainGrid->Cells(2, r).str() == CurrentDBName) {
        ShowMsgDlg("帐套正在使用，不能删除！", "", mkInformation, {mbOK});
        return;
    }
    if (rowNumber(MainGrid, r).empty())
        return;
    try {
        std::string name = MainGrid->Cells(1, r).str();
        std::string id = MainGrid->Cells(3, r).str();
        TOpenerArgs a;
        a.Text1 = &name;
        a.Text2 = &id;
        TOpenerTable::Instance().Open("OpenDelZt", a);
        ListAccountSets();
    } catch (const std::exception&) {
        lblErrMsg->Caption = "删除账套出错，请与管理员联系。";
        lblErrMsg->Visible = true;
    }
}

void TfmLogin::btnRenameClick(TObject*)
{
    const int r = MainGrid->Row;
    if (r < 1 || r >= MainGrid->RowCount || rowNumber(MainGrid, r).empty())
        return;
    const std::string fullName = MainGrid->Cells(1, r).str();
    std::string value;
    if (!InputOneValue("修改帐套名称", "修改帐套名【" + fullName + "】为：", value, dtString))
        return;
    const std::string name = Trim(value);
    if (name.empty())
        return;
    for (int i = 1; i < MainGrid->RowCount; ++i) {
        if (SameText(MainGrid->Cells(1, i).str(), name)) {
            ShowMsgDlg("帐套名【" + name + "】已经存在！", "", mkInformation, {mbOK});
            return;
        }
    }
    // The server renames it in its catalog, for a system-group operator of
    // that set only; its refusal is shown as it comes.
    try {
        DmClient->AppServerDisp.CallByName("RenameZT", {MainGrid->Cells(3, r).str(), name});
    } catch (const std::exception& e) {
        ShowMsgDlg(e.what(), "", mkInformation, {mbOK});
        return;
    }
    ListAccountSets();
}

void TfmLogin::cbRemoteClick(TObject*)
{
    const bool on = cbRemote->Checked;
    Edit1->Enabled = on;
    EpassWord->Enabled = on;
    pnlRemote->Visible = on;
    if (on) {
        std::string host, alias;
        ReadConfigIni("IPSPIRIT", "REMOTESERVERIP", host);
        ServerName_Edit->Text = host.empty() ? std::string(DefaultRegistryHost) : host;
        if (Trim(Edit1->Text.get()).empty()) {
            ReadConfigIni("IPSPIRIT", "REMOTESERVERALIAS", alias);
            Edit1->Text = alias;
        }
    } else {
        ServerName_Edit->Text = "127.0.0.1";
    }
}

bool CheckOperatorPassword(const std::string& operatorId, const std::string& password)
{
    return DmExecuteProc("d_CheckPassword;1", {"@szOperatorID", "@szPassword"},
                         {Variant(operatorId), Variant(password)}) == 1;
}

void EndSessionWithError(const std::string& refusal)
{
    ::MessageBox(refusal.empty() ? std::string("服务器已经退出，本系统不能再使用，系统将被强制关闭。\n\n请启动服务器后重新登录。")
                                 : refusal + "\n\n本系统不能再使用，系统将被强制关闭。",
                 "错误", MB_OK | MB_ICONERROR);
    OperatorID.clear();
}

bool RunLoginWizard()
{
    // Dates are always written and read as "yyyy-mm-dd" by this program, so
    // the workstation's own date format needs no check.
    std::unique_ptr<TfmLogin> wizard(new TfmLogin(nullptr));
    const std::string sessionDb = CurrentDBName;
    const std::string sessionZt = CurrentZtName;
    // The wizard's steps set the operator and the working date as they go
    // (a password accepted, then a date the operator turns back from).
    const std::string sessionOperatorId = OperatorID;
    const std::string sessionOperatorName = OperatorName;
    const std::string sessionOperatorCode = OperatorCode;
    const bool sessionOperatorIsManager = OperatorIsManager;
    const TDateTime sessionDate = LoginDate;
    std::string server;
    ReadServerConfig("REMOTESERVER", "127.0.0.1", server);
    wizard->ServerName_Edit->Text = server;
    if (wizard->ShowModal() == mrOk)
        return true;
    CurrentZtName = sessionZt;
    if (!sessionDb.empty()) {
        CurrentDBName = sessionDb;
        if (wizard->Reconnected) {
            // The session's connection was replaced by another one during the
            // wizard; its login on the server is gone with it, so the session
            // cannot go on.
            EndSessionWithError({});
            return false;
        }
        // The session goes on with its working date and its operator; but
        // where the server accepted another operator's password in the
        // session's own set, it holds his login there now, and he is the
        // session's operator (as after 更换操作员).
        LoginDate = sessionDate;
        if (!SameText(wizard->AcceptedDb, sessionDb)) {
            OperatorID = sessionOperatorId;
            OperatorName = sessionOperatorName;
            OperatorCode = sessionOperatorCode;
            OperatorIsManager = sessionOperatorIsManager;
        }
        if (DmClient && DmClient->scTillane.Connected()) {
            DmClient->AppServerDisp.CallByName("ChangeDb", {sessionDb});
            // The switches and period of the session's set as it is now
            // (the wizard read another set's, or the set was restored
            // meanwhile). A login the server no longer holds there (the set
            // was restored or replaced while the wizard was open) ends the
            // session: its windows were read from the books before.
            try {
                LoadSessionSwitches();
            } catch (const ERemoteError& e) {
                EndSessionWithError(e.what());
                return false;
            }
        }
    }
    return false;
}
