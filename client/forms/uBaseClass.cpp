#include "uBaseClass.h"

#include "KarstHelp.h"
#include "ParamsList.h"
#include "uClientDM.h"

#include <QApplication>
#include <QWidget>

TfrmBaseClass::TfrmBaseClass(TComponent* AOwner) : TForm(AOwner) { init(); }

TfrmBaseClass::TfrmBaseClass(TComponent* AOwner, char AKind, const TParamsList* AList) : TForm(AOwner)
{
    Kind = AKind;
    if (AList) {
        Params = std::make_unique<TParamsList>();
        Params->Assign(*AList);
    }
    init();
}

TfrmBaseClass::TfrmBaseClass(TComponent* AOwner, const TParamsList* AList) : TfrmBaseClass(AOwner, 0, AList) {}

TfrmBaseClass::~TfrmBaseClass() = default;

void TfrmBaseClass::init()
{
    Font->Name = "宋体";
    Font->Charset = GB2312_CHARSET;
    Font->Height = -12;
    PopupHelp = new TPopupMenu(this);
    PopupHelp->Name = "PopupHelp";
    MenuHelp = new TMenuItem(PopupHelp);
    MenuHelp->Name = "MenuHelp";
    MenuHelp->Caption = "帮助";
    MenuHelp->ShortCut = ShortCut(VK_F1, {});
    MenuHelp->Visible = false;
    MenuHelp->OnClick = [this](TObject* s) { MenuHelpClick(s); };
    PopupHelp->Items->Add(MenuHelp);
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

void TfrmBaseClass::FormCreate(TObject*)
{
    FaceColor = RGB(250, 254, 253);
    FixedColor = RGB(207, 227, 226);
    ToolBarColor = RGB(218, 233, 228);
    RowColor1 = RGB(246, 254, 255);
    RowColor2 = RGB(239, 248, 253);
    EditFocusColor = FaceColor;
}

void TfrmBaseClass::FormShow(TObject*)
{
    if (FormStyle == fsNormal) return;
    std::string caption = Caption;
    std::string name = caption.find("frm") != std::string::npos ? ModuleCaption : caption;
    WriteEventLog('I', "进入[" + name + "模块]");
}

void TfrmBaseClass::FormClose(TObject*, TCloseAction&)
{
    if (FormStyle == fsNormal) return;
    WriteEventLog('I', "退出[" + std::string(Caption) + "模块]");
}

void TfrmBaseClass::SetClientSize(int w, int h)
{
    Realign();
    ClientWidthProp = w;
    Realign();
    ClientHeightProp = h;
    Realign();
}

void TfrmBaseClass::FormKeyPress(TObject*, char32_t&) {}

void TfrmBaseClass::MenuHelpClick(TObject*) { ShowModuleHelp(); }

void TfrmBaseClass::LoadRights()
{
    if (!ModuleCaption.empty()) GetRightString(ModuleCaption, RightString);
}

bool TfrmBaseClass::HasRight(int n) const
{
    if (n <= 0 || n >= 101 || ModuleCaption.empty() || RightString.empty()) return true;
    return size_t(n) < RightString.size() && RightString[size_t(n)] == '1';
}

void TfrmBaseClass::ShowModuleHelp()
{
    std::string topic;
    GetHelpTopic(ModuleCaption, topic);
    ShowHelpTopic(topic);
}

void TfrmBaseClass::ControlKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_RETURN) FocusNextControl();
}

void TfrmBaseClass::FocusNextControl()
{
    // Qt's focus chain is the tab order; it skips widgets that take no
    // focus from the Tab key.
    QWidget* current = QApplication::focusWidget();
    if (!current || current->window() != window()) current = this;
    QWidget* next = current->nextInFocusChain();
    while (next && next != current) {
        if (next->window() == window() && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        next = next->nextInFocusChain();
    }
}
