// The version box.
#include "uAbout.h"

#include "Dialogs.h"
#include "StdCtrls.h"

#include <memory>

TfrmAbout::TfrmAbout(TComponent* AOwner) : TForm(AOwner)
{
    Name = "frmAbout";
    Caption = std::string("版本信息：20060822(客户端)");
    Color = RGB(245, 254, 253);
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetClientWidth(380);
    SetClientHeight(190);

    // The form is passed as owner of each label, so it frees them and the pointers kept in the
    // fields must not be deleted.
    auto label = [this](const char* name, const std::string& caption, int top) {
        auto* l = new TLabel(this);
        l->Name = name;
        l->Caption = caption;
        l->SetBounds(24, top, 330, 20);
        return l;
    };
    lblProduct = label("lblProduct", "云杉标准版", 20);
    lblProduct->Font->Size = 14;
    lblProduct->Font->Style = TFontStyles(fsBold);
    lblVersion = label("lblVersion", "版本 20060822（客户端 Tillane）", 52);
    lblMaker = label("lblMaker", "云杉软件", 80);
    lblWeb = label("lblWeb", WebAddress, 112);
    lblWeb->Font->Color = clBlue;
    lblWeb->Font->Style = TFontStyles(fsUnderline);
    lblWeb->Cursor = crHandPoint;
    // Nothing is captured: WebAddress is a static constant, so the handler does not depend on the
    // form.
    lblWeb->OnClick = [](TObject*) { karst::ui::OpenDocument(WebAddress); };

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->Caption = std::string("确认");
    btnOk->SetBounds(280, 150, 80, 26);
    // A click sets the form's modal result, which ends ShowModal without a handler. Default and
    // Cancel below let Enter and Esc do the same.
    btnOk->ModalResult = mrOk;
    btnOk->Default = true;
    btnOk->Cancel = true;
}

void ShowAboutBox()
{
    // Without an owner nothing else frees the box, so the unique_ptr does, also when ShowModal
    // throws.
    std::unique_ptr<TfrmAbout> box(new TfrmAbout(nullptr));
    box->ShowModal();
}
