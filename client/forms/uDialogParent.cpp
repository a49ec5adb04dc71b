/*
 * Builds the frame shared by the modal dialogs in the constructor and completes it when the dialog
 * is shown. Both constructors end in build, so the panels exist before a descendant's constructor
 * body adds controls to them. FormShow then styles the grids, binds the condition list and hooks
 * up Enter, so descendants create their controls and set the option flags before showing.
 */
#include "uDialogParent.h"

#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "uSysComn.h"

TfrmDialogParent::TfrmDialogParent(TComponent* AOwner) : TfrmBaseClass(AOwner) { build(); }

TfrmDialogParent::TfrmDialogParent(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmBaseClass(AOwner, AKind, AList)
{
    build();
}

void TfrmDialogParent::build()
{
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    SetClientSize(394, 367);
    // The module the dispatcher is opening; the session keeps the value.
    ModuleCaption = CurrentModuleCaption;

    SubToolBar = new TKarstToolBar(this);
    SubToolBar->Name = "SubToolBar";
    SubToolBar->Height = 29;
    SubToolBar->Align = alTop;
    SubToolBar->Flat = true;
    SubToolBar->ShowCaptions = true;
    SubToolBar->Visible = false;

    TopPanle = new TKarstkPanel(this);
    TopPanle->Name = "TopPanle";
    TopPanle->Height = 54;
    TopPanle->Align = alTop;
    TopPanle->Caption = "";

    // The black plate lies two pixels right of and below Shape1, so that its edge shows as a
    // shadow.
    Shape2 = new TShape(this);
    Shape2->Name = "Shape2";
    Shape2->Parent = TopPanle;
    Shape2->Shape = stRoundRect;
    Shape2->Brush->Color = clBlack;
    Shape2->SetBounds(10, 7, 104, 27);
    Shape1 = new TShape(this);
    Shape1->Name = "Shape1";
    Shape1->Parent = TopPanle;
    Shape1->Shape = stRoundRect;
    Shape1->SetBounds(8, 5, 104, 27);
    lblTitle = new TLabel(this);
    lblTitle->Name = "lblTitle";
    lblTitle->Parent = TopPanle;
    lblTitle->Font->Name = "宋体";
    lblTitle->Font->Height = -16;
    lblTitle->Font->Style = TFontStyles(fsBold);
    lblTitle->SetBounds(13, 11, lblTitle->Width, lblTitle->Height);

    BottomPanle = new TKarstkPanel(this);
    BottomPanle->Name = "BottomPanle";
    BottomPanle->Height = 41;
    BottomPanle->Align = alBottom;
    BottomPanle->Caption = "";

    MainPanle = new TKarstkPanel(this);
    MainPanle->Name = "MainPanle";
    MainPanle->Align = alClient;
    MainPanle->Caption = "";

    TopPanle->Color = FaceColor;
    MainPanle->Color = FaceColor;
    BottomPanle->Color = FaceColor;
    SubToolBar->Color = ToolBarColor;
}

void TfrmDialogParent::FormShow(TObject* Sender)
{
    TfrmBaseClass::FormShow(Sender);
    // The grids are styled once, when the descendant has created them all.
    if (!gridsStyled_) StyleGridsBeforeShow();
    SubToolBar->Visible = ShowSubToolBar;
    if (!NoAutoBind) BindParamControls(0);
    BindEnterKeys();
}

void TfrmDialogParent::StyleGridsBeforeShow()
{
    // Returns with gridsStyled_ still false: a dialog that clears NoGridStyle later gets its grids
    // styled at its next FormShow.
    if (NoGridStyle) return;
    gridsStyled_ = true;
    StyleGrids();
}

void TfrmDialogParent::SetDialogTitle(const std::string& title)
{
    if (title == Title) return;
    Caption = title;
    lblTitle->Caption = title;
    Title = title;
    // The label must hold the new caption before it is measured: one that stands at 13 and
    // measures 100 gives a plate 121 wide.
    Shape1->Width = lblTitle->Left + lblTitle->Width + 8;
    Shape2->Width = Shape1->Width;
}
