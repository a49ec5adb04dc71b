#include "uMain.h"

#include "KarstHelp.h"
#include "KarstOther.h"
#include "uAbout.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uLogin.h"
#include "uMsgDlg.h"
#include "SystemMessage.h"
#include "uNavigator.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <QApplication>

TfrmMain* frmMain = nullptr;

namespace {

// The dispatch number of the server's heartbeat method Refresh.
constexpr int DispIdRefresh = 20;

TMenuItem* item(TComponent* owner, const std::string& caption, TShortCut shortCut = 0)
{
    auto* m = new TMenuItem(owner);
    m->Caption = caption;
    if (shortCut)
        m->ShortCut = shortCut;
    return m;
}

std::string systemValue(std::string_view name)
{
    std::string v;
    GetSystemData(name, v);
    return v;
}

// The books count as started when "Iniover" is "1"; blanks around the value
// are ignored here as they are at login, so the state never flips between
// the two readings.
bool booksStarted() { return Trim(systemValue("Iniover")) == "1"; }

} // namespace

void InstallProgramMessages()
{
    InstallShellMessageBox();
    auto systemBox = karst::shell::SetSystemMessageHandler({});
    karst::shell::SetSystemMessageHandler([systemBox](const karst::shell::SystemMessage& m) {
        if (m.Caption.empty() && m.Icon == karst::shell::MessageIcon::Information)
            ShowMsgDlg(m.Text, "", mkInformation, {mbOK});
        else if (systemBox)
            systemBox(m);
    });
}

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner)
{
    if (!frmMain)
        frmMain = this;
    Name = "frmMain";
    Caption = "云杉标准版";
    FormStyle = fsMDIForm;
    Position = poDefault;

    mmMainSystemMenu = new TMainMenu(this);
    mmMainSystemMenu->Name = "mmMainSystemMenu";
    mmMainUserMenu = new TMainMenu(this);
    mmMainUserMenu->Name = "mmMainUserMenu";

    mmSystem = item(this, "系统");
    mmSystem->Add(item(this, "更换操作员", ShortCut('U', TShiftState{ssCtrl})));
    mmSystem->Add(item(this, "更换账套", ShortCut('R', TShiftState{ssCtrl})));
    mmSystem->Add(item(this, "-"));
    mmSystem->Add(item(this, "退出", ShortCut('Q', TShiftState{ssCtrl})));
    mmTools = item(this, "工具");
    mmTools->Add(item(this, "计算器", ShortCut(VK_F9, TShiftState{})));
    mmTools->Add(item(this, "日历"));

    mmWindowView = item(this, "窗口");
    mmWindowView->Name = "mmWindowView";
    mniMainCloseMDI = item(this, "退出系统");
    mniMainCloseMDI->Name = "mniMainCloseMDI";
    mniMainCloseMDI->OnClick = [this](TObject*) {
        // The program closes as its window does, asking once: a window
        // holding unsaved work (a bill with lines) first, then the automatic
        // backup. Hidden, the window is not closed (and asked) again as the
        // program ends.
        if (DmClient && DmClient->scTillane.Connected() && CloseQuery()) {
            Hide();
            terminate();
        }
    };
    mmWindowView->Add(mniMainCloseMDI);

    mmHelp = item(this, "帮助");
    mmHelp->Name = "mmHelp";
    mniMainHelp = item(this, "在线帮助", ShortCut(VK_F1, TShiftState{}));
    mniMainHelp->OnClick = [](TObject*) { ShowHelpTopic(""); };
    mniMainVersion = item(this, "版本信息");
    mniMainVersion->OnClick = [](TObject*) { ShowAboutBox(); };
    mniMainNetTarvik = item(this, "网上《云杉》");
    mniMainNetTarvik->OnClick = [](TObject*) { OpenWebPage(ProductWebPage); };
    mmHelp->Add(mniMainHelp);
    mmHelp->Add(mniMainVersion);
    mmHelp->Add(mniMainNetTarvik);

    mmCurrentFunc = item(this, "常用功能");
    mmCurrentFunc->Name = "mmCurrentFunc";

    for (TMenuItem* m : {mmSystem, mmTools, mmWindowView, mmHelp, mmCurrentFunc})
        mmMainSystemMenu->Items->Add(m);
    Menu = mmMainSystemMenu;
    WindowMenu = mmWindowView;

    StatusBar1 = new TStatusBar(this);
    StatusBar1->Name = "StatusBar1";
    StatusBar1->Align = alBottom;
    for (int w : {350, 250, 200, 50})
        StatusBar1->Panels->Add()->Width = w;
    StatusBar1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int) { StatusBarClick(x); };

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->Interval = 60000;
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2 = new TTimer(this);
    Timer2->Name = "Timer2";
    Timer2->Interval = 500;
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };

    SetNavigatorOpenFunction([](int billId, int billType, const std::string& caption) {
        return OpenFunctionByCaption(billId, billType, caption, nullptr);
    });
    OnShow = [this](TObject* s) {
        if (!Shown)
            FormShow(s);
    };
    OnCloseQuery = [](TObject*, bool& CanClose) {
        // The automatic backup on exit runs when the backup functions are
        // built, for a session that is still on (not one ended because its
        // login or its server has gone, or its set was restored).
        if (!OperatorID.empty() && TOpenerTable::Instance().Built("AutoBackupOnExit"))
            TOpenerTable::Instance().Open("AutoBackupOnExit");
        CanClose = true;
    };
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::terminate()
{
    if (OnTerminate) {
        OnTerminate();
        return;
    }
    if (Application)
        Application->Terminate();
}

void TfrmMain::FormShow(TObject*)
{
    WindowState = wsMaximized;
    RunLogin();
    Caption = MainWindowCaption;
    Shown = true;
}

void TfrmMain::RunLogin()
{
    LoggingIn = true;
    if (RunLoginWizard()) {
        LoggingIn = false;
        ReloadMenu();
        LoadSessionSettings();
        return;
    }
    if (OperatorID.empty()) {
        terminate();
        return;
    }
    // The running session goes on (the wizard switched the server back to
    // its database), and so does its new-message poll; the bar and the cost
    // right follow its operator, who may be another now.
    LoggingIn = false;
    if (DmClient && DmClient->scTillane.Connected()) {
        RefreshStatusBar();
        CanViewCost = CheckRight("成本查看");
    }
}

void TfrmMain::ReloadMenu()
{
    Screen->Cursor = crHourGlass;
    Menu = mmMainUserMenu;
    BooksOpened = booksStarted();
    try {
        DmOpenProc("D_SysTemMenu", {"@isInit"}, {Variant(systemValue("Iniover"))}, &cdsExecSQL);
        std::vector<TMenuRow> rows;
        for (cdsExecSQL.First(); !cdsExecSQL.Eof(); cdsExecSQL.Next()) {
            TMenuRow r;
            r.FunctionNo = cdsExecSQL.FieldByName("FUNCTIONNO")->AsInteger();
            r.ParentNo = cdsExecSQL.FieldByName("PARENTNO")->AsInteger();
            r.Caption = cdsExecSQL.FieldByName("CAPTION")->AsString();
            r.SonNum = cdsExecSQL.FieldByName("SONNUM")->AsString();
            r.OnClick = cdsExecSQL.FieldByName("OnClick")->AsString();
            rows.push_back(std::move(r));
        }
        BuildMenu(rows);
    } catch (...) {
        Screen->Cursor = crDefault;
        throw;
    }
    Screen->Cursor = crDefault;
    RefreshStatusBar();

    if (BooksOpened) {
        // The navigator stays behind the other windows: brought to the front
        // when it is made (the books just started or logged in to), not over
        // the window the operator works in when the menu is rebuilt after a
        // month close, its undo or the periods set.
        if (!Navigator) {
            Navigator = new TFrmGraphFace(this);
            Navigator->Show();
            Navigator->BringToFront();
        }
    } else if (Navigator) {
        // Freed once the current event is done: it is a child window of the
        // frame, which must let go of it first.
        Navigator->Release();
        Navigator = nullptr;
    }

    if (systemValue("LoginWarn") == "1")
        OpenFunctionByCaption(0, 0, "报警簿", nullptr);
}

void TfrmMain::BuildMenu(const std::vector<TMenuRow>& rows)
{
    MenuRows = rows;
    TMenuItem* top = mmMainUserMenu->Items;
    // Take the window list, help and favourites out; free every other item.
    for (int i = top->Count() - 1; i >= 0; --i) {
        TMenuItem* m = top->Items(i);
        if (m == mmWindowView || m == mmHelp || m == mmCurrentFunc)
            top->Remove(m);
        else
            top->Delete(i);
    }
    std::vector<TMenuItem*> modules;
    for (const TMenuRow& r : rows) {
        if (r.ParentNo != 1000)
            continue;
        TMenuItem* m = item(this, r.Caption);
        m->Tag = r.FunctionNo;
        top->Add(m);
        modules.push_back(m);
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (!fillSubMenu(*it, rows, 0))
            top->Delete(top->IndexOf(*it));
    }
    if (mmWindowView->Parent() == mmMainSystemMenu->Items) {
        mmMainSystemMenu->Items->Remove(mmWindowView);
        mmMainSystemMenu->Items->Remove(mmHelp);
        mmMainSystemMenu->Items->Remove(mmCurrentFunc);
    }
    top->Add(mmWindowView);
    top->Add(mmHelp);
    mmCurrentFunc->Visible = false;
}

bool TfrmMain::fillSubMenu(TMenuItem* parent, const std::vector<TMenuRow>& rows, int depth)
{
    // A table whose rows point at one another never recurses without end.
    if (depth > 16)
        return false;
    std::vector<const TMenuRow*> children;
    for (const TMenuRow& r : rows)
        if (r.ParentNo == parent->Tag)
            children.push_back(&r);
    if (children.empty())
        return false;
    bool onlyLines = true;
    for (const TMenuRow* r : children)
        if (r->Caption != "-")
            onlyLines = false;
    if (onlyLines)
        return false;
    for (const TMenuRow* r : children) {
        TMenuItem* m = item(this, r->Caption);
        m->Tag = r->FunctionNo;
        m->OnClick = [this](TObject* s) { MenuItemClick(s); };
        parent->Add(m);
        parent->OnClick = nullptr;
        if (r->SonNum > "0" && !fillSubMenu(m, rows, depth + 1))
            parent->Delete(parent->IndexOf(m));
    }
    return true;
}

void TfrmMain::MenuItemClick(TObject* Sender)
{
    const auto* m = dynamic_cast<TMenuItem*>(Sender);
    if (!m)
        return;
    for (const TMenuRow& r : MenuRows) {
        if (r.FunctionNo == m->Tag) {
            OpenFunctionByCaption(0, 0, r.OnClick, nullptr);
            return;
        }
    }
}

void TfrmMain::RefreshStatusBar()
{
    CurrentPeriod = GetCurrentPeriod();
    CashierStartPeriod = systemValue("CNStart") == "1" ? StrToIntLoose(systemValue("CNperiod")) : 0;
    const int p = CurrentPeriod > 12 ? 12 : CurrentPeriod;
    GetPeriodDates(p, PeriodStartDate, PeriodEndDate);
    StatusBar1->Panels->Items(0)->Text = "当前账套：" + CurrentZtName;
    StatusBar1->Panels->Items(1)->Text = "操作员：" + OperatorName;
    StatusBar1->Panels->Items(2)->Text =
        BooksOpened ? "会计期间: " + IntToStr(p) + "月" : std::string("会计期间: 未开账");
    // The new-message count is the logged-in operator's own: after a change
    // of operator nothing of the previous one stays on the bar.
    NewMessageCount = 0;
    if (!OperatorID.empty()) {
        try {
            NewMessageCount = PollNewMessages();
        } catch (const std::exception&) {
            NewMessageCount = 0;   // the heartbeat reports a lost server
        }
    }
    blinkOn_ = false;
    StatusBar1->Panels->Items(3)->Text = "";
}

void TfrmMain::LoadSessionSettings()
{
    GetRelationAccountId("销售优惠", DiscountAccountId);
    GetRelationAccountId("应付账款", PayableAccountId);
    GetRelationAccountId("应收账款", ReceivableAccountId);
    GetRelationAccountId("库存商品", StockAccountId);
    BooksOpened = booksStarted();
    // The digit counts and the number formats made from them.
    LoadNumberDigits();
    CompanyName = systemValue("companyfullname");
    CompanyAddress = systemValue("address");
    CompanyPhone = systemValue("Phone");
    CompanyTaxNo = systemValue("taxno");
    CompanyAccount = systemValue("Account");
    CompanyFax = systemValue("FaxNo");
    // Dates are always written "yyyy-mm-dd" in this program.
    LoginDateText = FormatDateTime("yyyy-mm-dd", LoginDate);
    CanViewCost = CheckRight("成本查看");
}

void TfrmMain::Timer1Timer(TObject*)
{
    // The heartbeat runs once an operator has logged in: a connection that
    // broke since then is the server that has gone as much as a failing call.
    if (DmClient && (DmClient->scTillane.Connected() || !OperatorID.empty())) {
        try {
            if (!DmClient->scTillane.Connected())
                throw std::runtime_error("connection closed");
            DmClient->AppServerDisp.Call(DispIdRefresh);
        } catch (const ERemoteError& e) {
            // The server is there and refuses the session (its operator was
            // deleted): what it says is shown, and the program ends.
            Timer1->Enabled = false;
            EndSessionWithError(e.what());
            terminate();
            return;
        } catch (const std::exception&) {
            Timer1->Enabled = false;
            EndSessionWithError({});
            terminate();
            return;
        }
    }
    if (Shown)
        NewMessageCount = PollNewMessages();
}

int TfrmMain::PollNewMessages()
{
    if (LoggingIn)
        return 0;
    TParams outs;
    DmExecuteProc("d_HasNewMessages;1", {"@Eid", "@MsgNum"}, {Variant(OperatorID), Variant(0)}, &outs);
    TParam* p = outs.FindParam("@MsgNum");
    return p ? StrToIntLoose(p->AsString()) : 0;
}

void TfrmMain::Timer2Timer(TObject*)
{
    if (NewMessageCount <= 0) {
        // Nothing new (any more): the panel says nothing, whichever half of
        // the blink it was in when the last new message went.
        if (blinkOn_) {
            blinkOn_ = false;
            StatusBar1->Panels->Items(3)->Text = "";
        }
        return;
    }
    blinkOn_ = !blinkOn_;
    StatusBar1->Panels->Items(3)->Text = blinkOn_ ? "您有" + IntToStr(NewMessageCount) + "条新短消息" : std::string();
}

void TfrmMain::StatusBarClick(int x)
{
    if (NewMessageCount == 0)
        return;
    int before = 0;
    for (int i = 0; i + 1 < StatusBar1->Panels->Count(); ++i)
        before += StatusBar1->Panels->Items(i)->Width;
    if (x <= before)
        return;
    TOpenerArgs args;
    args.Kind = 'G';
    TOpenerTable::Instance().Open("OpenGetPostMsg", args);
    NewMessageCount = PollNewMessages();
    StatusBar1->Panels->Items(3)->Text = "";
}
