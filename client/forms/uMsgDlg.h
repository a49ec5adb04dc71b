// The program's own message dialog: an icon for the kind, the word-wrapped
// message, and a row of buttons from a set of twelve, laid out in dialog
// units of the message font; the Enter and Esc buttons follow fixed rules.
#pragma once
#include "uDialogParent.h"

#include <initializer_list>
#include <string>

// Bit number = place of the button from left to right.
enum TMsgBoxButton : unsigned {
    mbSave = 0, mbSaveToDraft, mbYes, mbNo, mbOK, mbCancel,
    mbAbort, mbRetry, mbIgnore, mbAll, mbHelp, mbClose
};
constexpr int MsgBoxButtonCount = 12;

class TMsgBoxButtons {
public:
    constexpr TMsgBoxButtons() = default;
    constexpr TMsgBoxButtons(std::initializer_list<TMsgBoxButton> buttons)
    {
        for (auto b : buttons) bits_ |= 1u << b;
    }
    constexpr bool Contains(TMsgBoxButton b) const { return (bits_ >> b) & 1u; }
    constexpr unsigned Bits() const { return bits_; }
    constexpr bool Empty() const { return bits_ == 0; }

private:
    unsigned bits_ = 0;
};

// Modal results of the buttons that have none in the class library.
constexpr int mrSave = 101, mrSaveToDraft = 102, mrCloseBtn = 103;

// Message kinds.
constexpr int mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3, mkCustom = 4;

class TfrmMessageBox : public TfrmDialogParent {
public:
    explicit TfrmMessageBox(TComponent* AOwner);
};

// Shows the message modally; the modal result of the button that closed it,
// mrCancel when the window was closed otherwise. The caption is shown only
// for kind 4.
int ShowMsgDlg(const std::string& text, const std::string& caption, int kind, TMsgBoxButtons buttons);

// Average letter width (over "A".."Z" and "a".."z") and the letter height.
void AverageCharSize(TCanvas* canvas, TSize& size);

namespace karst::forms::Internal {
// Builds the message dialog without showing it (the layout is tested on it).
TfrmMessageBox* CreateMessageDialog(const std::string& text, const std::string& caption, int kind,
                                    TMsgBoxButtons buttons);
} // namespace karst::forms::Internal
