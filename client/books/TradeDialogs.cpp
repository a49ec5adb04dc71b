#include "TradeDialogs.h"

#include "KarstLabelCtrls.h"

namespace karst::books {

TSEdit* TradeDialogEdit(TfrmDialogParent* f, const char* name, const std::string& caption, int top)
{
    auto* label = new TLabel(f);
    label->Name = std::string("lbl") + name;
    label->Parent = f->MainPanle;
    label->Caption = caption;
    label->SetBounds(24, top + 3, 70, 18);
    auto* edit = new TSEdit(f);
    edit->Name = name;
    edit->Parent = f->MainPanle;
    edit->SetBounds(100, top, 220, 21);
    return edit;
}

void TradeDialogButtons(TfrmDialogParent* f, TSBitbtn*& ok, TSBitbtn*& cancel)
{
    ok = new TSBitbtn(f);
    ok->Name = "btnOk";
    ok->Parent = f->BottomPanle;
    ok->Btntype = tbtOk;
    ok->ModalResult = mrOk;
    ok->Default = true;
    cancel = new TSBitbtn(f);
    cancel->Name = "btnCancel";
    cancel->Parent = f->BottomPanle;
    cancel->Btntype = tbtCancel;
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    f->SetClientSize(360, 40 + f->MainPanle->Top + 150 + f->BottomPanle->Height);
    const int w = 75, h = 25, top = (f->BottomPanle->Height - h) / 2;
    const int right = f->ClientWidth() - 10;
    cancel->SetBounds(right - w, top, w, h);
    ok->SetBounds(right - 2 * w - 8, top, w, h);
}

} // namespace karst::books
