/*
 * Shows a modal message box whose margins, button sizes and text wrapping follow the metrics of
 * the message font. CreateMessageDialog measures first (letter size, button captions, wrapped
 * text, window title), sets the client size from the results, and only then places the icon, the
 * label and the buttons. ShowMsgDlg owns the form it gets back, runs it and returns the modal
 * result of the button pressed. The button table and the cache of caption widths are both indexed
 * by TMsgBoxButton, so their order must agree with the enum.
 */
#include "uMsgDlg.h"

#include "KarstHelp.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "QtText.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <array>
#include <memory>

namespace {
struct ButtonInfo {
    const char* Name;
    TBtnType Kind;
    int Result;
};

// An entry's place is its TMsgBoxButton value, so a new button goes to the same place here and in
// the enum, and raises MsgBoxButtonCount. Help carries mrNone because its click must not end the
// dialog.
constexpr std::array<ButtonInfo, MsgBoxButtonCount> Buttons{{
    {"Save", tbtSave, mrSave},
    {"SaveToDraft", tbtSaveToDraft, mrSaveToDraft},
    {"Yes", tbtYes, mrYes},
    {"No", tbtNo, mrNo},
    {"OK", tbtOk, mrOk},
    {"Cancel", tbtCancel, mrCancel},
    {"Abort", tbtAbort, mrAbort},
    {"Retry", tbtRetry, mrRetry},
    {"Ignore", tbtIgnore, mrIgnore},
    {"All", tbtAll, mrAll},
    {"Help", tbtHelp, mrNone},
    {"Close", tbtClose, mrCloseBtn},
}};

// Caption widths, measured once per run (0 = not yet measured).
std::array<int, MsgBoxButtonCount> ButtonWidths{};

// The product is taken in 64 bits and the quotient is cut, not rounded: 55 units at a letter width
// of 7 give 385 / 4 = 96 pixels.
int MulDiv(int a, int b, int c) { return c == 0 ? 0 : int((long long)a * b / c); }

QStyle::StandardPixmap IconOf(int kind)
{
    switch (kind) {
    case mkWarning: return QStyle::SP_MessageBoxWarning;
    case mkError: return QStyle::SP_MessageBoxCritical;
    case mkInformation: return QStyle::SP_MessageBoxInformation;
    case mkConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_CustomBase;
    }
}
} // namespace

// The size set here is provisional; CreateMessageDialog replaces it once the text has been
// measured.
TfrmMessageBox::TfrmMessageBox(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Font->FromQFont(QApplication::font("QMessageBox"));
    Caption = "";
    TopPanle->Visible = false;
    SetClientSize(348, 165);
}

void AverageCharSize(TCanvas* canvas, TSize& size)
{
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters += c;
    for (char c = 'a'; c <= 'z'; ++c) letters += c;
    TSize ext = canvas->TextExtent(letters);
    // 52 letters were measured in one string; the division cuts, so 380 pixels give an average of
    // 7.
    size.cx = ext.cx / 52;
    size.cy = ext.cy;
}

namespace karst::forms::Internal {
TfrmMessageBox* CreateMessageDialog(const std::string& text, const std::string& caption, int kind,
                                    TMsgBoxButtons buttons)
{
    // The unique_ptr frees the half-built form if a later step throws; release() at the end passes
    // ownership to the caller.
    auto form = std::make_unique<TfrmMessageBox>(nullptr);
    TfrmMessageBox* f = form.get();
    f->Name = "MessageBox";
    f->Caption = (kind == mkCustom && !caption.empty()) ? caption : std::string();
    // All measuring below goes through this canvas, so it must have the form's font before the
    // first measurement.
    f->Canvas->Font->Assign(*f->Font);

    TSize unit;
    AverageCharSize(f->Canvas, unit);
    // A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the
    // letter height. Letters of 7 by 16 pixels give margins of 17 and 14 and buttons of 96 by 26.
    const int hMargin = MulDiv(10, unit.cx, 4);
    const int vMargin = MulDiv(7, unit.cy, 8);
    const int hSpacing = MulDiv(10, unit.cx, 4);
    const int vSpacing = MulDiv(10, unit.cy, 8);
    const int btnHeight = MulDiv(13, unit.cy, 8);
    const int btnSpacing = MulDiv(4, unit.cx, 4);
    int btnWidth = MulDiv(55, unit.cx, 4);

    int count = 0;
    for (int b = 0; b < MsgBoxButtonCount; ++b) {
        if (!buttons.Contains(TMsgBoxButton(b))) continue;
        ++count;
        if (ButtonWidths[size_t(b)] == 0)
            ButtonWidths[size_t(b)] = f->Canvas->TextWidth(GetBtnCaption(Buttons[size_t(b)].Kind));
        // All buttons share one width: the widest caption shown plus 8 pixels, but not less than
        // 55 units.
        btnWidth = std::max(btnWidth, ButtonWidths[size_t(b)] + 8);
    }

    // The text, wrapped within half the screen, with a character's margin.
    TRect textRect = Rect(0, 0, Screen->Width / 2, 0);
    // DT_CALCRECT draws nothing and sets the rectangle to the size the wrapped text needs;
    // DT_NOPREFIX keeps an & in the message as it is.
    f->Canvas->TextRect(textRect, text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    textRect.Right += unit.cx;
    textRect.Bottom += unit.cy;

    // Relies on the four kinds with an icon being consecutive, 0 to 3; mkCustom has none.
    const bool hasIcon = kind >= mkWarning && kind <= mkConfirmation;
    int iconTextWidth = textRect.Width() + (hasIcon ? hSpacing + 32 : 0);
    int iconTextHeight = hasIcon ? std::max(textRect.Height(), 32) : textRect.Height();
    int groupWidth = count > 0 ? count * btnWidth + (count - 1) * btnSpacing : 0;

    int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
    // Wide enough for the window title too (the program's name when the
    // box has no caption of its own), with room for the title bar's
    // buttons; the title font of the desktop is taken a third wider.
    const std::string title = std::string(f->Caption).empty() && Application ? std::string(Application->Title)
                                                                              : std::string(f->Caption);
    clientWidth = std::max(clientWidth, f->Canvas->TextWidth(title) * 4 / 3 + 96);
    f->SetClientSize(clientWidth, 2 * vMargin + iconTextHeight + vSpacing + f->BottomPanle->Height);

    if (hasIcon) {
        auto* image = new TImage(f);
        image->Name = "Image";
        image->Parent = f->MainPanle;
        image->SetBounds(hMargin, vMargin, 32, 32);
        QIcon icon = QApplication::style()->standardIcon(IconOf(kind));
        TBitmap bmp;
        bmp.SetImage(icon.pixmap(32, 32).toImage());
        image->Picture->Assign(&bmp);
    }
    auto* message = new TLabel(f);
    message->Name = "Message";
    message->Parent = f->MainPanle;
    message->AutoSize = false;
    message->WordWrap = true;
    message->Caption = text;
    int x = iconTextWidth - textRect.Width() + hMargin;
    if (QApplication::isRightToLeft()) x = clientWidth - x - textRect.Width();
    message->SetBounds(x, vMargin + f->Canvas->TextHeight("W") / 2, textRect.Width(), textRect.Height());

    int left = (clientWidth - groupWidth) / 2;
    const int top = (f->BottomPanle->Height - btnHeight) / 2;
    std::array<TSBitbtn*, MsgBoxButtonCount> made{};
    // The buttons stand in enum order, whatever order the caller listed them in.
    for (int b = 0; b < MsgBoxButtonCount; ++b) {
        if (!buttons.Contains(TMsgBoxButton(b))) continue;
        const ButtonInfo& info = Buttons[size_t(b)];
        auto* btn = new TSBitbtn(f);
        btn->Name = info.Name;
        btn->Parent = f->BottomPanle;
        btn->Btntype = info.Kind;
        btn->ModalResult = info.Result;
        btn->SetBounds(left, top, btnWidth, btnHeight);
        left += btnWidth + btnSpacing;
        made[size_t(b)] = btn;
    }
    if (made[mbHelp])
        made[mbHelp]->OnClick = [](TObject*) { ShowHelpTopic(""); };  // the help index; the dialog stays open

    // The first button present in each list wins, and one button may take both roles. Yes and No
    // give Enter to Yes and Esc to No; OK alone answers to both keys.
    for (TMsgBoxButton b : {mbSave, mbOK, mbYes, mbRetry})
        if (made[b]) {
            made[b]->Default = true;
            break;
        }
    for (TMsgBoxButton b : {mbCancel, mbNo, mbOK})
        if (made[b]) {
            made[b]->Cancel = true;
            break;
        }
    f->Position = poScreenCenter;
    return form.release();
}
} // namespace karst::forms::Internal

int ShowMsgDlg(const std::string& text, const std::string& caption, int kind, TMsgBoxButtons buttons)
{
    // The box has no owner component, so this pointer is what frees it, also when ShowModal
    // throws.
    std::unique_ptr<TfrmMessageBox> dlg(karst::forms::Internal::CreateMessageDialog(text, caption, kind, buttons));
    int result = dlg->ShowModal();
    return result == mrNone ? mrCancel : result;
}
