/*
 * Builds two modal dialogs in code and wraps each in one call that creates it, runs it and reads
 * the answer before the dialog is freed. The constructors create the controls first and place OK
 * and Cancel last, since those places are worked out from the client width and the bottom panel's
 * height. The radio dialog hands its answer over in Chosen, the input dialog in the text of its
 * edit once CheckInput has let OK through.
 */
#include "uSmallDialogs.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "uMsgDlg.h"

#include <memory>

namespace {
using TLabelledInput = karst::controls::Internal::TSLabelled<TSEdit>;
} // namespace

// Both buttons are owned by the form and close it through their ModalResult. They get no bounds
// here, so PlaceOkCancel has to follow.
void AddOkCancel(TfrmDialogParent* f, TSBitbtn*& ok, TSBitbtn*& cancel)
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
}

void PlaceOkCancel(TfrmDialogParent* f, TSBitbtn* ok, TSBitbtn* cancel)
{
    const int w = 75, h = 25, top = (f->BottomPanle->Height - h) / 2;
    const int right = f->ClientWidth() - 10;
    // Worked from the right edge: at a client width of 400, right is 390, Cancel starts at 315 and
    // OK at 232, ending 8 pixels before Cancel.
    cancel->SetBounds(right - w, top, w, h);
    ok->SetBounds(right - 2 * w - 8, top, w, h);
}

TfrmMultiRadioBox::TfrmMultiRadioBox(TComponent* AOwner, const std::string& title,
                                     const std::vector<std::string>& options, int defaultOption)
    : TfrmDialogParent(AOwner)
{
    SetDialogTitle(title);
    TopPanle->Visible = false;
    imgTitle = new TImage(this);
    imgTitle->Name = "imgTitle";
    imgTitle->Parent = MainPanle;
    imgTitle->SetBounds(24, 30, 32, 32);
    AddOkCancel(this, btnOk, btnCancel);

    int top = 30;
    int sum = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        auto* r = new TRadioButton(this);
        r->Name = "Radio" + std::to_string(i + 1);
        r->Parent = MainPanle;
        r->Caption = options[i];
        // Tags count from 1, so that 0 in Chosen can stand for no recorded click.
        r->Tag = int(i + 1);
        r->SetBounds(80, top, 180, r->Height);
        r->OnClick = [this, r](TObject*) { Chosen = r->Tag; };
        top += r->Height + 10;
        sum += r->Height + 10;
        Radios.push_back(r);
    }
    if (defaultOption >= 1 && defaultOption <= int(Radios.size())) Radios[size_t(defaultOption - 1)]->Checked = true;
    // The keyboard starts on the options, at the one checked: the arrows
    // move among them and Enter takes the one reached. Left on the buttons,
    // Down went on to 取消.
    if (!Radios.empty())
        ActiveControl = Radios[defaultOption >= 1 && defaultOption <= int(Radios.size()) ? size_t(defaultOption - 1) : 0];
    // The height grows with the radio rows. PlaceOkCancel reads the client width, so the size has
    // to be set before it.
    SetClientSize(MainPanle->Left + 290, 30 + sum + BottomPanle->Height + MainPanle->Top + 15);
    PlaceOkCancel(this, btnOk, btnCancel);
}

int ChooseOneOf(const std::string& title, const std::vector<std::string>& options, int defaultOption)
{
    auto dlg = std::make_unique<TfrmMultiRadioBox>(nullptr, title, options, defaultOption);
    if (dlg->ShowModal() != mrOk) return -1;
    return dlg->Chosen;
}

TfrmInputBox::TfrmInputBox(TComponent* AOwner, const std::string& title, const std::string& label,
                           const std::string& value, TDataType dataType)
    : TfrmDialogParent(AOwner), dataType_(dataType)
{
    SetDialogTitle(title);
    auto* edit = new TLabelledInput(this);
    edit->Name = "edtInput";
    edit->Parent = MainPanle;
    edit->LabelPosition = lpAbove;
    edit->Caption = label;
    edit->DataType = dataType;
    edit->SetBounds(40, 40, 300, 21);
    edit->Text = value;
    SelectTextOnEntry(edit);
    edtInput = edit;
    AddOkCancel(this, btnOk, btnCancel);
    PlaceOkCancel(this, btnOk, btnCancel);
    // The button's mrOk would close the dialog; setting the form's ModalResult back to mrNone
    // keeps it open for another try.
    btnOk->OnClick = [this](TObject*) {
        if (!CheckInput()) ModalResult = mrNone;
    };
}

bool TfrmInputBox::CheckInput()
{
    // Other data types pass unchecked, even with an empty text.
    if (dataType_ != dtPrice && dataType_ != dtNum) return true;
    const bool price = dataType_ == dtPrice;
    std::string text = edtInput->Text;
    if (text.empty()) {
        ShowMsgDlg(price ? "请输入单价。" : "请输入数量。", "提示", mkInformation, {mbOK});
        return false;
    }
    double v = 0;
    try {
        v = StrToFloatMask(text, "0.0000");
    } catch (const std::exception&) {
        v = 0;  // no number at all: refused like a zero
    }
    // The bound refuses negative amounts along with zero, so 0.00 and -5 get the same message.
    if (v < 1e-9) {
        ShowMsgDlg(price ? "单价必须大于0!" : "数量必须大于0!", "提示", mkInformation, {mbOK});
        return false;
    }
    return true;
}

// Replaces an OnEnter handler that the edit already had.
void SelectTextOnEntry(TEdit* edit)
{
    edit->SelectAll();
    edit->OnEnter = [edit](TObject*) { edit->SelectAll(); };
}

void SelectTextOnEntry(TSBtnEdit* edit)
{
    edit->InnerEdit()->SelectAll();
    edit->OnEnter = [edit](TObject*) { edit->InnerEdit()->SelectAll(); };
}

bool InputOneValue(const std::string& title, const std::string& label, std::string& value, TDataType dataType)
{
    auto dlg = std::make_unique<TfrmInputBox>(nullptr, title, label, value, dataType);
    if (dlg->ShowModal() != mrOk) return false;
    // CheckInput tests a price or quantity without reformatting it, so the caller gets the edit's
    // text and parses it itself.
    value = dlg->edtInput->Text;
    return true;
}
