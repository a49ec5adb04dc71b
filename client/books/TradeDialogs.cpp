/*
 * Lays out the captioned edits and the button pair of a small dialog at fixed pixel positions.
 */
#include "TradeDialogs.h"

#include "KarstLabelCtrls.h"
#include "uSmallDialogs.h"

namespace karst::books {

TSEdit* TradeDialogEdit(TfrmDialogParent* f, const char* name, const std::string& caption, int top)
{
    auto* label = new TLabel(f);
    label->Name = std::string("lbl") + name;
    label->Parent = f->MainPanle;
    label->Caption = caption;
    // The label spans 24 to 94, which leaves 6 pixels before the edit at 100.
    label->SetBounds(24, top + 3, 70, 18);
    auto* edit = new TSEdit(f);
    edit->Name = name;
    edit->Parent = f->MainPanle;
    edit->SetBounds(100, top, 220, 21);
    return edit;
}

void TradeDialogButtons(TfrmDialogParent* f, TSBitbtn*& ok, TSBitbtn*& cancel)
{
    AddOkCancel(f, ok, cancel);
    // Sized before PlaceOkCancel, since right-aligned buttons depend on the final width.
    f->SetClientSize(360, 40 + f->MainPanle->Top + 150 + f->BottomPanle->Height);
    PlaceOkCancel(f, ok, cancel);
}

} // namespace karst::books
