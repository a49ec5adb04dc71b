/*
 * Runs the list windows of the client and the condition box that asks for their query conditions.
 * A list window builds its bars, panels and data set in the constructor, and on showing binds its
 * conditions, styles its grids and looks up the return button and grid that Esc and Enter act on.
 * The condition box works on its own copy of the condition list: BuildEditors turns terms into
 * controls, LayoutEditors places them, CheckEditors and the opener's refusal test them, and
 * ReadEditors writes them back. The caller's list changes only after the box was accepted.
 */
#include "uMDIParent.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <memory>

// ---- the list window ------------------------------------------------------------------------

TfrmMDIParent::TfrmMDIParent(TComponent* AOwner) : TfrmBaseClass(AOwner) { build(); }

TfrmMDIParent::TfrmMDIParent(TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmBaseClass(AOwner, AKind, AList)
{
    build();
}

TfrmMDIParent::TfrmMDIParent(const std::string& title, TComponent* AOwner) : TfrmMDIParent(AOwner)
{
    // The delegated constructor has already run build, so the label and the shadow panel exist
    // when SetTitle measures them.
    SetTitle(title);
}

TfrmMDIParent::TfrmMDIParent(const std::string& title, TComponent* AOwner, char AKind, const TParamsList* AList)
    : TfrmMDIParent(AOwner, AKind, AList)
{
    SetTitle(title);
}

void NotifyBillsChanged()
{
    // Collected first: a window that reloads may open or close none, but
    // the list of forms is not walked while it runs.
    std::vector<TfrmMDIParent*> windows;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<TfrmMDIParent*>(Screen->Forms(i)))
            windows.push_back(f);
    // The collected pointers are plain ones, so a BillsChanged must not destroy another window of
    // this list.
    for (TfrmMDIParent* f : windows)
        f->BillsChanged();
}

TfrmMDIParent::~TfrmMDIParent()
{
    // The data set has no owner among the window's components: it goes with
    // the window (list windows are opened and closed all day).
    delete cdsGetRecordSet;
}

void TfrmMDIParent::build()
{
    // The function name the dispatcher opened this window under; the
    // session's value is consumed.
    ModuleCaption = CurrentModuleCaption;
    // Cleared so that a window opened later without a function name does not take over this one's
    // rights. TfrmDialogParent reads the same value but leaves it in place.
    CurrentModuleCaption.clear();

    KeyPreview = true;
    SetBounds(Left, Top, 723, 530);

    ToolBar = new TKarstToolBar(this);
    ToolBar->Name = "ToolBar";
    ToolBar->Align = alTop;
    ToolBar->Flat = true;
    ToolBar->List = true;
    ToolBar->ShowCaptions = true;
    ToolBar->Color = ToolBarColor;

    PanleTop = new TKarstkPanel(this);
    PanleTop->Name = "PanleTop";
    PanleTop->Align = alTop;
    PanleTop->Height = 80;
    PanleTop->Caption = "";
    PanleTop->Color = FaceColor;

    ShadowPanel = new TKarstShadowPanel(this);
    ShadowPanel->Name = "ShadowPanel";
    ShadowPanel->Parent = PanleTop;
    ShadowPanel->Shape = stRoundRect;
    ShadowPanel->FaceColor = FaceColor;
    ShadowPanel->ShadowColor = FaceColor;
    ShadowPanel->ShadowOffset = 0;
    ShadowPanel->Caption = "";
    ShadowPanel->SetBounds(0, 13, 100, 36);

    lblTitle = new TLabel(this);
    lblTitle->Name = "lblTitle";
    lblTitle->Parent = ShadowPanel;
    lblTitle->AutoSize = true;
    lblTitle->Font->Name = "宋体";
    lblTitle->Font->Size = 18;
    lblTitle->Font->Style = TFontStyles(fsBold);
    lblTitle->SetBounds(10, 6, lblTitle->Width, lblTitle->Height);

    edtCondition = new TSLabelBtnEdit(this);
    edtCondition->Name = "edtCondition";
    edtCondition->Parent = PanleTop;
    edtCondition->ReadOnly = true;
    edtCondition->BorderStyle = bsNone;
    edtCondition->Caption = "";
    edtCondition->LabelVisible = false;
    edtCondition->BtnVisible = false;
    edtCondition->Color = FaceColor;
    edtCondition->FocusColor = TColor(0xF0F0F0);
    edtCondition->SetBounds(20, 57, 480, 20);
    edtCondition->SendToBack();

    // The buttons start at left 0; placeGridButtons gives them their real place from the panel's
    // width.
    auto speed = [this](const char* name, const char* caption, int width) {
        auto* b = new TSpeedButton(this);
        b->Name = name;
        b->Parent = PanleTop;
        b->Caption = caption;
        b->Flat = true;
        b->SetBounds(0, 57, width, 22);
        return b;
    };
    sbtnLocate = speed("sbtnLocate", "定位", 30);
    sbtnFilter = speed("sbtnFilter", "筛选", 30);
    sbtnColumnSet = speed("sbtnColumnSet", "列配置", 40);
    sbtnFilter->OnClick = [this](TObject* s) { sbtnFilterClick(s); };
    sbtnLocate->OnClick = [this](TObject* s) { sbtnLocateClick(s); };
    sbtnColumnSet->OnClick = [this](TObject* s) { sbtnColumnSetClick(s); };

    BottomPanle = new TKarstkPanel(this);
    BottomPanle->Name = "BottomPanle";
    BottomPanle->Align = alBottom;
    BottomPanle->Height = 47;
    BottomPanle->Caption = "";
    BottomPanle->Visible = false;

    sbStatus = new TStatusBar(this);
    sbStatus->Name = "sbStatus";
    sbStatus->Align = alBottom;
    sbStatus->SimplePanel = true;

    PanelMain = new TKarstkPanel(this);
    PanelMain->Name = "PanelMain";
    PanelMain->Align = alClient;
    PanelMain->Caption = "";
    PanelMain->Color = FaceColor;

    // Created without an owner, so no component list frees it; the destructor does.
    cdsGetRecordSet = new TSClientDataSet();

    OnResize = [this](TObject* s) { FormResize(s); };
    // The base's FormKeyPress is not virtual, so the name here means this class's own handler for
    // Esc and Enter.
    OnKeyPress = [this](TObject* s, char32_t& k) { FormKeyPress(s, k); };

    // The rights are looked up under ModuleCaption, set at the top of build, and must be known
    // before the binding, which takes the window's print right from them.
    LoadRights();
    BindParamControls(0);
    // Descendants add their controls after this constructor: the binding
    // runs again when the window is first shown unless they bind them
    // themselves.
    ParamsBound = false;
    placeGridButtons();
    // An MDI child of the main window; its opener shows it once built.
    FormStyle = fsMDIChild;
}

void TfrmMDIParent::placeGridButtons()
{
    // Works from the right edge inwards, each button placed from the one before, so the order
    // matters. With a panel 723 wide and buttons of 40, 30 and 30, the column button lands at 673,
    // the filter at 642 and the locate button at 610; the condition text, starting at 20, gets
    // 582. On a very narrow panel its width stops at 0.
    const int right = PanleTop->Width;
    sbtnColumnSet->Left = right - 10 - sbtnColumnSet->Width;
    sbtnFilter->Left = sbtnColumnSet->Left - 1 - sbtnFilter->Width;
    sbtnLocate->Left = sbtnFilter->Left - 2 - sbtnLocate->Width;
    // The condition text takes the width up to the buttons, so that a long
    // condition shows as far as the window lets it.
    edtCondition->Width = std::max(0, sbtnLocate->Left - 8 - edtCondition->Left);
}

void TfrmMDIParent::FormShow(TObject* Sender)
{
    // build leaves ParamsBound false, so the first show binds again and catches the controls that
    // descendants added; a descendant that has bound them itself is skipped.
    if (!ParamsBound) BindParamControls(0);
    TfrmBaseClass::FormShow(Sender);
    // Finds ListGrid, which the three grid buttons need, and comes before FindDefaultControls,
    // which may hand the grid the keyboard. Unlike in the dialogs, this runs on each show.
    StyleGrids();
    FindDefaultControls();
}

void TfrmMDIParent::FormClose(TObject* Sender, TCloseAction& Action)
{
    TfrmBaseClass::FormClose(Sender, Action);
    // Set after the inherited handler so that it has the last word: closing destroys the window,
    // and a pointer kept to it is dead afterwards.
    Action = caFree;
}

void TfrmMDIParent::FormResize(TObject*)
{
    // Centres the title plate; SetTitle calls this too, because a new title changes the plate's
    // width without the window being resized.
    ShadowPanel->Left = (PanleTop->Width - ShadowPanel->Width) / 2;
    placeGridButtons();
}

void TfrmMDIParent::FormKeyPress(TObject*, char32_t& Key)
{
    // A key used here is spent: the focused control does not act on it too.
    if (Key == 27) {
        // Esc presses the return button so that its own handler runs; with that button absent or
        // disabled the window closes directly.
        if (ReturnButton && ReturnButton->Enabled)
            ReturnButton->Click();
        else
            Close();
        Key = 0;
    } else if (Key == 13) {
        // A button reached with Tab takes Enter as Space: the operator meant
        // it, not the row under it.
        if (TControl* button = focusedButton()) {
            // The key is spent before the click and the method returns right after it, so no
            // member is touched once the button's handler has run.
            Key = 0;
            button->Click();
            return;
        }
        // Enter stands for a double click on the current row. Without a grid or a handler the key
        // is not spent and goes on to the focused control.
        if (DefaultGrid && DefaultGrid->OnDblClick) {
            DefaultGrid->OnDblClick(DefaultGrid);
            // The window the row opened (a bill) stays in front; the grid
            // takes the keyboard back only when nothing came over the list.
            TForm* main = Application ? Application->MainForm() : nullptr;
            // Focus returns to the grid when there is no main form, when it has no MDI area, or
            // when this window is still the active child.
            if (!main || !main->MdiArea() || main->ActiveMDIChild() == this)
                DefaultGrid->FocusGrid();
            Key = 0;
        }
    }
}

TKarstTButton* AddToolButton(TComponent* owner, TControl* bar, const char* name, const char* caption, TBtnType type,
                             int tag)
{
    // The owner decides more than lifetime: FindDefaultControls walks the window's own components
    // and focusedButton compares the owner, so a button owned by something else is not found by
    // either.
    auto* b = new TKarstTButton(owner);
    b->Name = name;
    b->Parent = bar;
    if (type != tbtNone)
        b->BtnType = type;
    // Switched off before the caption is assigned, so that the given text stands instead of a
    // default one.
    b->DefaultCaption = false;
    b->Caption = caption;
    b->Tag = tag;
    return b;
}

TKarstTButton* AddToolButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type, int tag)
{
    return AddToolButton(f, f->ToolBar, name, caption, type, tag);
}

TVibGrid* AddMainGrid(TfrmMDIParent* f, const char* name)
{
    // Owned by the window and placed in PanelMain, so that FindDefaultControls meets it by class
    // name. With several such grids the last one created becomes the default.
    auto* g = new TVibGrid(f);
    g->Name = name;
    g->Parent = f->PanelMain;
    g->Align = alClient;
    return g;
}

void TfrmMDIParent::SetTitle(const std::string& title)
{
    // An unchanged title returns early and leaves the plate's width as it was.
    if (title == Title) return;
    Caption = title;
    lblTitle->Caption = title;
    // Measured after the label has its new caption: a label at 10 that is 90 wide gives a plate of
    // 108, which FormResize then centres at 307 in a panel 723 wide.
    ShadowPanel->Width = lblTitle->Left + lblTitle->Width + 8;
    Title = title;
    FormResize(this);
}

// After each of the grid's dialogs the grid holds the keys again (they were
// on the button when it was reached with Tab): the row found or kept is the
// one the next Enter opens.
void TfrmMDIParent::sbtnFilterClick(TObject*)
{
    // ListGrid is null until StyleGrids has run, and stays so in a window without a list grid; the
    // button then does nothing.
    if (!ListGrid) return;
    ListGrid->ShowFilter();
    if (ListGrid->Visible) ListGrid->FocusGrid();
}

void TfrmMDIParent::sbtnLocateClick(TObject*)
{
    if (!ListGrid) return;
    ListGrid->ShowLocate();
    if (ListGrid->Visible) ListGrid->FocusGrid();
}

void TfrmMDIParent::sbtnColumnSetClick(TObject*)
{
    if (!ListGrid) return;
    ListGrid->ShowColumnSet();
    if (ListGrid->Visible) ListGrid->FocusGrid();
}

bool TfrmMDIParent::ShowConditionDialog(const std::string& caption)
{
    // The box needs a list to write to, so a window without one gets an empty list here, which it
    // keeps even when the box is cancelled. A cancelled box changes neither the conditions nor the
    // text shown for them.
    if (!Params) Params = std::make_unique<TParamsList>();
    ConditionAccepted = ShowConditionBox(caption, *Params, ConditionRefusal);
    if (ConditionAccepted) ShowConditionText();
    return ConditionAccepted;
}

void TfrmMDIParent::ShowConditionText()
{
    std::string text;
    if (Params)
        for (int i = 0; i < Params->Count(); ++i) {
            const ToneTerm* t = Params->TermAt(i);
            // Terms with blank text are left out. Terms A with text x, B with only spaces and C
            // with text y give "A:x  C:y  ", two spaces after each.
            if (!Trim(t->Text).empty()) text += t->Caption + ":" + t->Text + "  ";
        }
    edtCondition->Text = text;
    sbStatus->SimpleText = text;
}

// Looks the controls up by exact class name, which is also what makes the static_cast valid. A
// later match replaces an earlier one, so the last return button and the last grid in component
// order count, and a member with no match keeps its value.
void TfrmMDIParent::FindDefaultControls()
{
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string cls = c->ClassName();
        if (cls == "TKarstTButton" && static_cast<TKarstTButton*>(c)->BtnType == tbtReturn)
            ReturnButton = static_cast<TKarstTButton*>(c);
        else if (cls == "TVibGrid")
            DefaultGrid = dynamic_cast<TVibGrid*>(c);
    }
    // A list window is worked from the keyboard as well: Tab reaches its
    // tool buttons and the grid's 定位, 筛选 and 列配置 (a click still leaves
    // the keyboard where it was).
    if (DefaultGrid) {
        for (int i = 0; i < ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TToolButton*>(Components(i)); b && b->Style != tbsSeparator && b->Style != tbsDivider)
                b->setFocusPolicy(Qt::TabFocus);
        for (TSpeedButton* b : {sbtnLocate, sbtnFilter, sbtnColumnSet})
            b->setFocusPolicy(Qt::TabFocus);
    }
    // Focus goes to the grid only when both it and the window are visible.
    if (DefaultGrid && DefaultGrid->Visible && Visible) DefaultGrid->FocusGrid();
}

// Returns the focused button if Enter may press it, else null, and Enter then goes to the grid.
// The focus widget is application-wide, hence the ancestor test. Disabled buttons and tool buttons
// that belong to another owner do not count.
TControl* TfrmMDIParent::focusedButton() const
{
    QWidget* w = QApplication::focusWidget();
    auto* button = qobject_cast<QToolButton*>(w);
    if (!button || !isAncestorOf(button) || !button->isEnabled())
        return nullptr;
    if (auto* tool = dynamic_cast<TToolButton*>(button); tool && tool->Owner() == this)
        return tool;
    if (button == sbtnLocate || button == sbtnFilter || button == sbtnColumnSet)
        return dynamic_cast<TSpeedButton*>(button);
    return nullptr;
}

// ---- the condition box -----------------------------------------------------------------------

TfrmCondBox::TfrmCondBox(TComponent* AOwner, const TParamsList* AList) : TfrmDialogParent(AOwner, 0, AList)
{
    // Params is the box's own deep copy of the opener's list, so edits made here stay out of the
    // opener's list until ShowConditionBox copies them back. A null list becomes an empty one.
    if (!Params) Params = std::make_unique<TParamsList>();
    TopPanle->Visible = false;

    imgTitle = new TImage(this);
    imgTitle->Name = "imgTitle";
    imgTitle->Parent = MainPanle;
    imgTitle->SetBounds(24, 30, 32, 32);

    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Btntype = tbtOk;
    btnOk->Caption = "确定";
    // No ModalResult is set on this button: btnOkClick sets it on the form once the entries pass.
    // The cancel button has one and closes the box without any check.
    btnOk->Default = true;
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };

    btCancle = new TSBitbtn(this);
    btCancle->Name = "btCancle";
    btCancle->Parent = BottomPanle;
    btCancle->Btntype = tbtCancel;
    btCancle->Caption = "取消";
    btCancle->ModalResult = mrCancel;
    btCancle->Cancel = true;

    SCheckBox1 = new TSCheckBox(this);
    SCheckBox1->Name = "SCheckBox1";
    SCheckBox1->Parent = BottomPanle;
    SCheckBox1->Caption = "保存查询时间";
    SCheckBox1->SetBounds(10, 12, 100, 17);
    SCheckBox1->Visible = false;

    tbtAdvance = new TSBitbtn(this);
    tbtAdvance->Name = "tbtAdvance";
    tbtAdvance->Parent = BottomPanle;
    tbtAdvance->Caption = "高级";
    tbtAdvance->Visible = false;
    tbtAdvance->OnClick = [this](TObject* s) { tbtAdvanceClick(s); };

    SetClientSize(351, ClientHeight());
    // The box opens on its first condition: the buttons stand first in tab
    // order, and a box left to the window's first control took Enter as
    // 确定 before anything was filled in.
    OnShow = [this](TObject* s) {
        // The editors must have been built by now, since the binding in FormShow works on the
        // controls it finds at that moment.
        FormShow(s);
        for (const Editor& e : Editors)
            if (e.Control && e.Control->Visible && e.Control->Enabled) {
                e.Control->SetFocus();
                break;
            }
    };
    const std::string title = Params->Title.empty() ? std::string("查询条件") : Params->Title;
    Caption = title;
    Title = title;
}

namespace {
// In pixels. EditorWidth is also the distance from one column of bill types to the next in
// FlowBillTypes.
constexpr int EditorLeft = 135, EditorWidth = 150;
// The first bill-type box of the group stands below the group's title line.
constexpr int BillTypeTop = 22;
// Room kept below a dialog's client area for its title bar and borders.
constexpr int FrameAllowance = 40;

} // namespace

// Makes one editor per visible term, chosen by EditKind. The term's kind goes into the control's
// parameter type, and that is how ReadEditors finds the term again. An invisible term gets no
// editor and so keeps its text and value. Call it once, before the box is shown: a second call
// would add a second set.
void TfrmCondBox::BuildEditors()
{
    for (int i = 0; i < Params->Count(); ++i) {
        const ToneTerm* t = Params->TermAt(i);
        if (!t->Visible) continue;
        if (t->Advanced == 1) tbtAdvance->Visible = true;
        // Reset for each term, so that one that ends up without a control does not enter the
        // previous control in Editors again.
        building_ = nullptr;
        switch (t->EditKind) {
        case 0: {
            auto* r = new TSRadioButton(this);
            r->Parent = MainPanle;
            r->Paratype = TPararType(t->Kind);
            r->SetBounds(EditorLeft, 0, EditorWidth, r->Height);
            building_ = r;
            break;
        }
        case 1: {
            auto* x = new TSCheckBox(this);
            x->Parent = MainPanle;
            x->Paratype = TPararType(t->Kind);
            x->SetBounds(EditorLeft, 0, EditorWidth, x->Height);
            building_ = x;
            break;
        }
        // Both kinds use the same edit, but only kind 2 has the picker button. With the button the
        // record id in Typeid is the value; without it the typed text serves as both text and
        // value.
        case 2:
        case 8: {
            auto* e = new TSLabelBtnEdit(this);
            e->Parent = MainPanle;
            e->ParaType = TPararType(t->Kind);
            e->RunSelectBasic = true;
            e->SelectOptions = t->SelectOptions;
            e->SubjectType = t->SubjectType;
            e->LabelSpacing = 5;
            e->DataType = dtString;
            e->Text = t->Text;
            e->Caption = t->Caption;
            e->Typeid = gbk::leftBytes(t->Value, 255);
            e->CheckSpace = t->CheckSpace;
            e->BtnVisible = t->EditKind == 2;
            e->SetBounds(EditorLeft, 0, EditorWidth, e->Height);
            if (e->BtnVisible) {
                // A pick writes the record's name as the text it left the
                // edit with (LastText); typing never does.
                picked_[e] = {t->Value, t->Text};
                // Hooked up after the text, the id and the picked_ entry are filled, so filling
                // them does not run it. The entry remembers which name belongs to which id for
                // ReadEditors.
                e->OnChange = [this, e](TObject*) {
                    const std::string id = e->Typeid, text = e->Text;
                    if (!id.empty() && text == std::string(e->LastText)) picked_[e] = {id, text};
                };
            }
            building_ = e;
            break;
        }
        case 6: {
            auto* d = new TSLabelDate(this);
            d->Parent = MainPanle;
            d->Paratype = TPararType(t->Kind);
            d->Caption = t->Caption;
            d->SetBounds(EditorLeft, 0, EditorWidth, d->Height);
            building_ = d;
            break;
        }
        case 9: {
            TSClientDataSet rows;
            bool opened = false;
            try {
                opened = DmOpenSQL("SELECT Name,Biltype  FROM  d_Biltype  where Biltype in (" + t->ExtraText + ")",
                                   &rows);
            } catch (const std::exception&) {
                opened = false;
            }
            // When the query fails or finds nothing, building_ stays null: the term gets no group,
            // keeps its old value, and the other editors are still built.
            if (!opened || !rows.Active() || rows.RecordCount() == 0) break;
            auto* g = new TSGroupBox(this);
            g->Parent = MainPanle;
            g->Caption = t->Caption;
            g->Paratype = TPararType(t->Kind);
            // The types the condition holds stay ticked, the others not; a
            // condition of no types (every type) ticks them all.
            std::vector<std::string> chosen;
            // Blank parts and "0" do not count as types: "3, 5" gives 3 and 5, while "0" or an
            // empty value leaves the list empty and ticks every box.
            for (const std::string& part : SplitString(t->Value, ','))
                if (const std::string type = Trim(part); !type.empty() && type != "0")
                    chosen.push_back(type);
            int top = BillTypeTop, bottom = BillTypeTop;
            for (rows.First(); !rows.Eof(); rows.Next()) {
                auto* x = new TSCheckBox(this);
                x->Parent = g;
                x->Caption = rows.FieldByName("Name")->AsString();
                x->DataValue = rows.FieldByName("Biltype")->AsString();
                x->IsMutBill = true;
                x->Checked = chosen.empty() ||
                             std::find(chosen.begin(), chosen.end(), Trim(std::string(x->DataValue))) != chosen.end();
                x->SetBounds(60, top, EditorWidth, x->Height);
                // The boxes stand 10 apart: with a height of 17 they start at 22, 49 and 76.
                bottom = top + x->Height;
                top = bottom + 10;
            }
            g->SetBounds(75, 0, 230, bottom + 10);
            // Only the group goes into Editors; its boxes are found through their parent when they
            // are laid out and read.
            BillTypeGroup = g;
            building_ = g;
            break;
        }
        default:
            break;
        }
        // The flag is "1" for a term shown in advanced mode only. List order becomes the order of
        // layout, checking and first focus.
        if (building_) Editors.push_back({t->Advanced == 1 ? "1" : "0", building_});
    }
    building_ = nullptr;
    LayoutEditors();
}

// Spreads the bill-type boxes over at most the given number of columns, filled from top to bottom.
// It needs an existing group and at least one column.
void TfrmCondBox::FlowBillTypes(int columns)
{
    std::vector<TControl*> boxes;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* x = dynamic_cast<TSCheckBox*>(Components(i)); x && x->Parent == BillTypeGroup)
            boxes.push_back(x);
    if (boxes.empty()) return;
    // Rounded up so that no box is left over: 10 boxes in 4 columns give 3 per column, and box
    // index 7 stands in column 2, row 1.
    const int perColumn = (int(boxes.size()) + columns - 1) / columns;
    int bottom = BillTypeTop;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        TControl* x = boxes[i];
        const int column = int(i) / perColumn, row = int(i) % perColumn;
        x->SetBounds(60 + column * EditorWidth, BillTypeTop + row * (x->Height + 10), EditorWidth, x->Height);
        bottom = std::max(bottom, x->Top + x->Height);
    }
    // Rounding up can leave columns empty: 5 boxes asked into 4 columns go 2 to a column and fill
    // 3, so the group is made 530 wide, not 680.
    const int columnsUsed = (int(boxes.size()) + perColumn - 1) / perColumn;
    BillTypeGroup->SetBounds(BillTypeGroup->Left, BillTypeGroup->Top, 230 + (columnsUsed - 1) * EditorWidth,
                             bottom + 10);
}

void TfrmCondBox::LayoutEditors()
{
    // Stacks the shown editors and returns the client height they need. It must run again after
    // each reflow of the bill types, because the group's height moves what stands below it.
    auto place = [this] {
        int top = 30, sum = 0;
        for (const Editor& e : Editors) {
            const bool shown = AdvancedMode || e.Flag == "0";
            e.Control->Visible = shown;
            if (!shown) continue;
            e.Control->Top = top;
            top += e.Control->Height + 10;
            sum += e.Control->Height + 10;
        }
        int height = 30 + sum + BottomPanle->Height + MainPanle->Top;
        // Three editors 20 high, with the main panel at 0, need 30 + 90 + 41 = 161 and are cut to
        // 136; two need 131 and are left alone. A box with a bill-type group is not cut.
        if (height > 150 && !BillTypeGroup) height -= 25;
        return height;
    };
    int height = place();
    // A box taller than the screen (the advanced mode's bill types, one
    // a line) would have its buttons below the screen's edge: the bill
    // types then stand in as many columns as it takes to fit.
    if (BillTypeGroup && BillTypeGroup->Visible) {
        const int room = Screen ? Screen->WorkAreaHeight() - FrameAllowance : height;
        // Starts again from one column each time, so the group is no wider than it has to be. If
        // even six columns are too tall, the layout with six stays.
        for (int columns = 1; columns <= 6; ++columns) {
            FlowBillTypes(columns);
            height = place();
            if (height <= room) break;
        }
    }
    int width = MainPanle->Left + 355;
    // One column needs 75 + 230 + 10 = 315 and stays within the usual 355; two columns need 465
    // and widen the box.
    if (BillTypeGroup && BillTypeGroup->Visible)
        width = std::max(width, MainPanle->Left + BillTypeGroup->Left + BillTypeGroup->Width + 10);
    SetClientSize(width, height);
    // Grown while shown (by 高级), the box moves up as far as it takes to
    // keep its lower edge, and its buttons, on the screen.
    if (Visible) {
        QWidget* frame = FrameWidget();
        const QRect area = frame->screen() ? frame->screen()->availableGeometry() : QRect();
        const QRect g = frame->frameGeometry();
        // QRect's bottom is the last row inside, hence the + 1: in an area of 1040 rows from 0 a
        // frame 700 high moves to 340. A frame taller than the area stops at its top edge, so the
        // title bar stays in view.
        if (area.isValid() && g.bottom() > area.bottom())
            frame->move(g.x(), std::max(area.top(), area.bottom() + 1 - g.height()));
    }
    // The buttons keep to the right of the bottom panel.
    const int w = 75, h = 25, btop = (BottomPanle->Height - h) / 2, right = ClientWidth() - 10;
    // With a client width of 355 the buttons stand at 270, 187 and 104 from right to left, 8
    // apart.
    btCancle->SetBounds(right - w, btop, w, h);
    btnOk->SetBounds(right - 2 * w - 8, btop, w, h);
    tbtAdvance->SetBounds(right - 3 * w - 16, btop, w, h);
}

// Hiding the advanced editors does not empty them: what was entered there stays, and ReadEditors
// still reads it.
void TfrmCondBox::tbtAdvanceClick(TObject*)
{
    AdvancedMode = !AdvancedMode;
    tbtAdvance->Caption = AdvancedMode ? "返回" : "高级";
    LayoutEditors();
}

namespace {
// Period and date kinds count alike, so that CheckEditors can compare either pair with one test.
bool IsStartDateKind(int k) { return k == bPeriodBegin || k == bDateBegin; }
bool IsEndDateKind(int k) { return k == bPeriodEnd || k == bDateEnd; }
} // namespace

// Goes through the editors in order, hidden ones included, and stops at the first failure after
// telling the operator. Only edits whose term sets CheckSpace must be filled. It changes no
// condition.
bool TfrmCondBox::CheckEditors()
{
    TSLabelDate* start = nullptr;
    TSLabelDate* end = nullptr;
    for (const Editor& e : Editors) {
        if (e.Control->ClassName() == "TSLabelBtnEdit") {
            auto* edit = static_cast<TSLabelBtnEdit*>(e.Control);
            if (!edit->CheckSpace) continue;
            const std::string caption = edit->Caption;
            // A button edit needs a picked record: text typed without an id does not satisfy it.
            if (edit->BtnVisible && std::string(edit->Typeid).empty()) {
                ShowMsgDlg(caption + "不能为空，请选择！", "", mkInformation, {mbOK});
                return false;
            }
            if (std::string(edit->Text).empty()) {
                ShowMsgDlg(caption + "不能为空！", "", mkInformation, {mbOK});
                return false;
            }
        } else if (e.Control->ClassName() == "TSLabelDate") {
            auto* d = static_cast<TSLabelDate*>(e.Control);
            if (IsStartDateKind(d->Paratype)) start = d;
            if (IsEndDateKind(d->Paratype)) end = d;
        }
    }
    if (start && end) {
        // In this format text order is date order, and the time of day drops out: a start at 14:00
        // and an end at 09:00 on the same day count as equal and pass.
        const std::string from = FormatDateTime("yyyy-mm-dd", start->Date);
        const std::string to = FormatDateTime("yyyy-mm-dd", end->Date);
        if (from > to) {
            ShowMsgDlg("\"" + std::string(start->Caption) + "\"不能大于\"" + std::string(end->Caption) + "\"", "",
                       mkInformation, {mbOK});
            // The end date may be hidden as an advanced condition, and a hidden control cannot
            // take the focus.
            if (end->Visible) end->SetFocus();
            return false;
        }
    }
    return true;
}

void TfrmCondBox::btnOkClick(TObject*)
{
    if (!CheckEditors()) return;
    if (Refusal) {
        // The refusal judges the list, not the controls, so the entries go into the box's own copy
        // first. A non-empty answer is shown as the message and the box stays open for correction.
        ReadEditors();
        if (const std::string refused = Refusal(*Params); !refused.empty()) {
            ShowMsgDlg(refused, "", mkInformation, {mbOK});
            return;
        }
    }
    ModalResult = mrOk;
}

void TfrmCondBox::ReadEditors()
{
    // Text is what the operator is shown, Value what the query takes. A kind with no term in the
    // list is ignored.
    auto put = [this](int kind, const std::string& text, const std::string& value) {
        if (ToneTerm* t = Params->FindTerm(kind)) {
            t->Text = text;
            t->Value = value;
        }
    };
    for (const Editor& e : Editors) {
        const std::string cls = e.Control->ClassName();
        if (cls == "TSLabelBtnEdit") {
            auto* edit = static_cast<TSLabelBtnEdit*>(e.Control);
            if (edit->BtnVisible) {
                // The text is the name of the record the query takes: a name
                // typed over it, or typed with none picked, is not what the
                // query reads, so it is not shown as the condition either.
                const std::string id = edit->Typeid;
                std::string text = edit->Text;
                // With id 7 picked as North and "Nor" typed over it, the id is still 7, so the
                // text goes back to North. If the remembered id differs from the edit's, the
                // edit's own text is used.
                const auto it = picked_.find(edit);
                if (id.empty())
                    text.clear();
                else if (it != picked_.end() && it->second.Id == id)
                    text = it->second.Name;
                put(edit->ParaType, text, id);
            } else
                put(edit->ParaType, edit->Text, edit->Text);
        } else if (cls == "TSCheckBox") {
            auto* x = static_cast<TSCheckBox*>(e.Control);
            // Bill-type boxes are skipped: they share one term, which is written from the group
            // below.
            if (!x->IsMutBill) put(x->Paratype, x->Checked ? "1" : "0", x->Checked ? "1" : "0");
        } else if (cls == "TSRadioButton") {
            auto* r = static_cast<TSRadioButton*>(e.Control);
            put(r->Paratype, r->Checked ? "1" : "0", r->Checked ? "1" : "0");
        } else if (cls == "TSLabelDate") {
            auto* d = static_cast<TSLabelDate*>(e.Control);
            const std::string date = FormatDateTime("yyyy-mm-dd", d->Date);
            put(d->Paratype, date, date);
            // The box for this is shown only when the list has both date terms; period dates are
            // not stored.
            if (SCheckBox1->Checked) {
                if (d->Paratype == bDateBegin) SetSystemData("bDateBegin", date);
                if (d->Paratype == bDateEnd) SetSystemData("bDateEnd", date);
            }
        }
    }
    if (BillTypeGroup) {
        std::string values, texts;
        // Tells a group without boxes, whose term is left alone, from one with nothing ticked,
        // which writes an empty value. Ticking types 3 and 5 writes "3,5", with their captions
        // joined in the same way as the text.
        bool any = false;
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* x = dynamic_cast<TSCheckBox*>(Components(i));
            if (!x || x->Parent != BillTypeGroup) continue;
            any = true;
            if (!x->Checked) continue;
            if (!values.empty()) {
                values += ",";
                texts += ",";
            }
            values += x->DataValue;
            texts += std::string(x->Caption);
        }
        if (any) put(BillTypeGroup->Paratype, texts, values);
    }
}

bool ShowConditionBox(const std::string&, TParamsList& list, std::function<std::string(const TParamsList&)> refusal)
{
    // Has no owner: the pointer destroys the box on each way out, after its entries have been
    // copied.
    auto box = std::make_unique<TfrmCondBox>(nullptr, &list);
    box->Refusal = std::move(refusal);
    box->Params->Title = list.Title;
    box->Caption = list.Title.empty() ? std::string("查询条件") : list.Title;
    box->BuildEditors();
    // Saving the query dates needs both a begin and an end, so the check box is offered only when
    // the list has the two terms.
    box->SCheckBox1->Visible = box->Params->FindTerm(bDateBegin) && box->Params->FindTerm(bDateEnd);
    if (box->ShowModal() != mrOk) return false;
    // Needed even after btnOkClick, which reads the editors only when a refusal is set. The
    // caller's list is first touched in the next line, so a cancelled box leaves it as it was.
    box->ReadEditors();
    list.Assign(*box->Params);
    return true;
}
