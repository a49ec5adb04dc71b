/*
 * Gives application windows a common base: font and palette, an F1 help entry, enter and leave log
 * records, right checks, Enter-key movement, printing and picking base records. Conditions live in
 * Params; AddParamTerms creates them, BindParamControls copies them into the controls and
 * ReadParamControls copies the controls back, with a kind number linking each control to its
 * condition. Module name, rights and conditions must therefore be in place before
 * BindParamControls runs, because it fills the controls and decides button visibility in one pass.
 * StyleGrids applies the palette and the saved grid layout, and picker edits end in
 * PickBaseRecords, which goes through the opener table.
 */
#include "uBaseClass.h"

#include "KarstHelp.h"
#include "ParamsList.h"
#include "KarstCommon.h"
#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "Gbk.h"
#include "StrUtils.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "uPrintData.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

TfrmBaseClass::TfrmBaseClass(TComponent* AOwner) : TForm(AOwner) { init(); }

// The list is copied with Assign into a list the window owns. With a null list Params stays null,
// which BindParamControls and ReadParamControls both test for.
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

// Defined where ParamsList.h is included, because the unique_ptr in Params needs the complete
// TParamsList type to delete it.
TfrmBaseClass::~TfrmBaseClass() = default;

void TfrmBaseClass::init()
{
    Font->Name = "宋体";
    Font->Charset = GB2312_CHARSET;
    Font->Height = -12;
    // The menu is owned by the window and the item by the menu, so neither is deleted by hand.
    PopupHelp = new TPopupMenu(this);
    PopupHelp->Name = "PopupHelp";
    MenuHelp = new TMenuItem(PopupHelp);
    MenuHelp->Name = "MenuHelp";
    MenuHelp->Caption = "帮助";
    MenuHelp->ShortCut = ShortCut(VK_F1, {});
    MenuHelp->Visible = false;
    MenuHelp->OnClick = [this](TObject* s) { MenuHelpClick(s); };
    PopupHelp->Items->Add(MenuHelp);
    // A window that later assigns its own OnShow or OnClose replaces these handlers, and must call
    // FormShow or FormClose itself to keep the log records.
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
    // BindParamControls uses EditFocusColor for a focused edit and FaceColor for the rest, so the
    // two look alike until a window changes one of them.
    EditFocusColor = FaceColor;
}

void TfrmBaseClass::FormShow(TObject*)
{
    // Windows of style fsNormal leave no record, neither here nor in FormClose.
    if (FormStyle == fsNormal) return;
    std::string caption = Caption;
    // A caption that still contains "frm" is taken for a form name and not a title, so the module
    // name is logged instead: caption "frmStock" with ModuleCaption "库存" gives "进入[库存模块]".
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
    // Width and height change one at a time with a realignment after each, so aligned controls are
    // already placed for the new width when the height changes.
    Realign();
    ClientWidthProp = w;
    Realign();
    ClientHeightProp = h;
    Realign();
}

// init() does not hook this up, so OnKeyPress stays empty unless a window sets it; BindEnterKeys
// reads a set OnKeyPress as a window that handles Enter itself.
void TfrmBaseClass::FormKeyPress(TObject*, char32_t&) {}

void TfrmBaseClass::MenuHelpClick(TObject*) { ShowModuleHelp(); }

// Needs ModuleCaption to be set first, and has to run before BindParamControls, which asks
// HasRight once for its buttons and does not follow later changes.
void TfrmBaseClass::LoadRights()
{
    if (!ModuleCaption.empty()) GetRightString(ModuleCaption, RightString);
}

// Right n is the character at index n of RightString, with '1' for granted. With "0110" rights 1
// and 2 are held, 3 is not, and 4 lies past the end and is refused. Index 0 is not used. A number
// outside 1 to 100 stands for no right and gives true, so a button with Tag 0 is not hidden; a
// window with no module name or no loaded string gets true as well.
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
    QWidget* current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current)) {
        // A picker opened by the same key (Enter in a picker edit) has just
        // closed and this window is not active again yet: the control the
        // key was pressed in is still this window's own focus.
        QWidget* own = focusWidget();
        current = own && isAncestorOf(own) ? own : this;
    }
    // The next control, not a part of this one: the focus may rest on a
    // part of a control built of several widgets (the text of a date).
    TControl* c = current != this ? GetActiveControl() : nullptr;
    if (c && (c->Widget() == current || c->Widget()->isAncestorOf(current))) {
        QWidget* whole = c->Widget();
        current = whole;
        // Moves to the last widget of the run that belongs to the same control, so the search for
        // the next control starts behind all its parts. With a focus chain of date, day, month,
        // OK, current ends on month and OK is next. The chain is a ring, hence the stop when it
        // comes back to whole.
        for (QWidget* w = whole->nextInFocusChain(); w != whole && whole->isAncestorOf(w); w = w->nextInFocusChain())
            current = w;
    }
    SelectNextControl(current);
}

namespace {
// A stored system value, trimmed; empty when not set.
std::string SystemValue(std::string_view name)
{
    std::string v;
    GetSystemData(name, v);
    return Trim(v);
}

// The default text of a date condition whose text is empty.
std::string DefaultDateText(int kind)
{
    // The stored setting of the same name wins for bDateBegin and bDateEnd; when it is blank they
    // fall through to the period's bounds below. bPeriodBegin, bPeriodEnd and bDate do not consult
    // a setting, and any other kind gives an empty text.
    if (kind == bDateBegin) {
        std::string v = SystemValue("bDateBegin");
        if (!v.empty()) return v;
    }
    if (kind == bDateEnd) {
        std::string v = SystemValue("bDateEnd");
        if (!v.empty()) return v;
    }
    if (kind == bPeriodBegin || kind == bDateBegin) return PeriodStartDate;
    if (kind == bPeriodEnd || kind == bDateEnd || kind == bDate) return PeriodEndDate;
    return {};
}

} // namespace

namespace {
// Parameter kinds whose bound edits open the base-record picker.
bool PickerBound(int kind)
{
    return (kind >= 1 && kind <= 10) || kind == 13 || kind == 20 || kind == 24 || (kind >= 79 && kind <= 82)
           || kind == 152;
}

// Enter on the window presses one of its buttons, its default one.
bool PressesDefault(const TComponent& window)
{
    // Looks only at components the window owns at the time of the call, so a default button
    // created afterwards does not count.
    for (int i = 0; i < window.ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(window.Components(i)); b && b->Default) return true;
    return false;
}
} // namespace

// Controls are recognised by their exact class name, which is what makes the static_casts valid: a
// new control class needs its own branch, even if it derives from one listed here. A kind of 0
// means the control is bound to no condition.
void TfrmBaseClass::BindParamControls(int style)
{
    ParamsBound = true;
    const bool hasConditions = Params && Params->Count() > 0;
    // Enter moves on from lists, check boxes and radio buttons too, on
    // windows where it does not press a default button.
    const bool pressesDefault = PressesDefault(*this);
    // A window under a function prints by the function's print right; one
    // of no function of its own as its opener set it.
    auto printAllowed = [this] {
        if (!ModuleCaption.empty()) CanPrint = HasRight(10);
        return CanPrint;
    };
    auto enterMovesOn = [this, pressesDefault](TControl* c) {
        // A handler the control already has is kept. The label and date branches below assign
        // theirs regardless, so a window that wants its own handler on those must set it after
        // this call.
        if (!pressesDefault && !c->OnKeyDown)
            c->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ControlKeyDown(s, k, sh); };
    };
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string cls = c->ClassName();
        if (cls == "TSLabelBtnEdit") {
            auto* e = static_cast<TSLabelBtnEdit*>(c);
            e->OnSelectNextC = [this](TObject*) { FocusNextControl(); };
            if (style == 0) {
                e->FocusColor = EditFocusColor;
                e->Color = FaceColor;
            }
            const int kind = e->ParaType;
            if (kind != 0) {
                // Once the list holds any condition, an edit whose kind has no term is cleared,
                // both text and id. With no list or an empty one the edit keeps what the window
                // gave it.
                if (hasConditions) {
                    ToneTerm* t = Params->FindTerm(kind);
                    if (t && !t->Caption.empty()) e->Caption = t->Caption;
                    e->Text = t ? t->Text : std::string();
                    e->Typeid = t ? gbk::leftBytes(t->Value, 255) : std::string();
                }
                // For other kinds OnSelectBasic stays as the window set it.
                if (e->RunSelectBasic && PickerBound(kind))
                    e->OnSelectBasic = [this](TObject* s, const std::string& mode, bool& m) {
                        SelectBaseForEdit(s, mode, m);
                    };
            }
        } else if (cls == "TKarstTButton") {
            auto* b = static_cast<TKarstTButton*>(c);
            b->ImageIndex = BtnTypeImageIndex(b->BtnType);
            if (b->BtnType == tbtPrint) {
                const bool allowed = printAllowed();
                // The right can only hide the button: one the window has already hidden stays
                // hidden. A print button with Tag 14 keeps its own click handler, as does a help
                // button with Tag 24.
                if (b->Visible) b->Visible = allowed;
                if (b->Tag != 14) b->OnClick = [this](TObject* s) { PrintButtonClick(s); };
            } else {
                // Tag doubles as the number of the right the button needs, so changing a Tag also
                // changes who sees the button.
                if (b->Visible) b->Visible = HasRight(b->Tag);
                if (b->BtnType == tbtHelp && b->Tag != 24) b->OnClick = [this](TObject*) { ShowModuleHelp(); };
            }
        } else if (cls == "TSLabelLabel") {
            auto* l = static_cast<TSLabelLabel*>(c);
            // Enter moves on from the bound control itself; the window's own
            // key handler stays free (with KeyPreview it would see every
            // Enter of the window, a grid's cell editor's too).
            l->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ControlKeyDown(s, k, sh); };
            if (l->Paratype != 0 && hasConditions)
                if (ToneTerm* t = Params->FindTerm(l->Paratype)) {
                    l->CaptionValue = t->Text;
                    l->CaptionName = t->Caption;
                }
        } else if (cls == "TSLabelDate") {
            auto* d = static_cast<TSLabelDate*>(c);
            d->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ControlKeyDown(s, k, sh); };
            if (d->Paratype != 0 && hasConditions)
                if (ToneTerm* t = Params->FindTerm(d->Paratype)) {
                    if (!t->Caption.empty()) d->Caption = t->Caption;
                    std::string text = t->Text;
                    // Only the control receives the default; the term's own text stays empty until
                    // ReadParamControls stores the date. LoginDate is the fallback when the text
                    // does not give a date.
                    if (text.empty()) text = DefaultDateText(d->Paratype);
                    d->Date = StrToDateDefault(text, LoginDate);
                }
        } else if (cls == "TSLabelComboBox") {
            auto* b = static_cast<TSLabelComboBox*>(c);
            enterMovesOn(b);
            if (b->Paratype != 0 && Params)
                if (ToneTerm* t = Params->FindTerm(b->Paratype)) {
                    if (!t->Caption.empty()) b->Caption = t->Caption;
                    int index = StrToIntLoose(t->Value);
                    // A negative value means nothing was chosen and leaves the list's own
                    // selection alone: "2" selects the third entry, "-1" changes nothing.
                    if (index >= 0) b->ItemIndex = index;
                }
        } else if (cls == "TSRadioButton" || cls == "TSCheckBox") {
            auto* r = dynamic_cast<TSRadioButton*>(c);
            auto* x = dynamic_cast<TSCheckBox*>(c);
            enterMovesOn(r ? static_cast<TControl*>(r) : static_cast<TControl*>(x));
            const int kind = r ? r->Paratype : x->Paratype;
            // Check boxes marked IsMutBill keep the state the window gave them, though
            // ReadParamControls still writes that state to their term.
            if (kind == 0 || !Params || (x && x->IsMutBill)) continue;
            if (ToneTerm* t = Params->FindTerm(kind)) {
                const bool on = t->Value == "1";
                if (r) {
                    if (!t->Caption.empty()) r->Caption = t->Caption;
                    r->Checked = on;
                } else {
                    if (!t->Caption.empty()) x->Caption = t->Caption;
                    x->Checked = on;
                }
            }
        } else if (cls == "TSBitbtn") {
            auto* b = static_cast<TSBitbtn*>(c);
            if (b->Btntype == tbtPrint) {
                // Visible is assigned outright, unlike for TKarstTButton, so a print button of
                // this class hidden beforehand appears again when printing is allowed.
                b->Visible = printAllowed();
                b->OnClick = [this](TObject* s) { PrintButtonClick(s); };
            } else if (b->Btntype == tbtHelp && b->Tag != 24) {
                b->OnClick = [this](TObject*) { ShowModuleHelp(); };
            }
        } else if (cls == "TSLabelEmptyDate") {
            static_cast<TSLabelEmptyDate*>(c)->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) {
                ControlKeyDown(s, k, sh);
            };
        }
    }
}

namespace {
// A single-line input control of the platform's own kinds: an edit, a date,
// a list, a check box or a radio button.
TControl* PlainInputControl(TComponent* c)
{
    if (auto* e = dynamic_cast<TEdit*>(c)) return e;
    if (auto* d = dynamic_cast<TDateTimePicker*>(c)) return d;
    if (auto* b = dynamic_cast<TComboBox*>(c)) return b;
    if (auto* x = dynamic_cast<TCheckBox*>(c)) return x;
    if (auto* r = dynamic_cast<TRadioButton*>(c)) return r;
    return nullptr;
}
} // namespace

// Gives Enter movement to a window without touching its conditions. It fills only empty handlers,
// so it can run after BindParamControls and leaves what that has set. It tests types by
// dynamic_cast, so derived control classes are covered too.
void TfrmBaseClass::BindEnterKeys()
{
    if (OnKeyDown || PressesDefault(*this)) return;
    // Enter in a plain control presses the button that confirms with OK:
    // such a dialog keeps it.
    bool plainControls = true;
    // One such button anywhere on the window switches the plain controls off as a whole; the
    // labelled controls still move on with Enter.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(Components(i)); b && b->ModalResult == mrOk) plainControls = false;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (auto* e = dynamic_cast<TSLabelBtnEdit*>(c)) {
            if (!e->OnSelectNextC) e->OnSelectNextC = [this](TObject*) { FocusNextControl(); };
            continue;
        }
        TControl* control = nullptr;
        if (auto* b = dynamic_cast<TSLabelComboBox*>(c)) control = b;
        else if (auto* r = dynamic_cast<TSRadioButton*>(c)) control = r;
        else if (auto* x = dynamic_cast<TSCheckBox*>(c)) control = x;
        else if (auto* d = dynamic_cast<TSLabelDate*>(c)) control = d;
        else if (auto* d = dynamic_cast<TSLabelEmptyDate*>(c)) control = d;
        // The plain edits, dates, lists and boxes of a dialog too, unless
        // the window takes Enter in its key-press handler or the control
        // reads its keys itself.
        else if (plainControls && !OnKeyPress) control = PlainInputControl(c);
        if (control && !control->OnKeyDown && !control->OnKeyPress)
            control->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ControlKeyDown(s, k, sh); };
    }
}

void TfrmBaseClass::ReadParamControls()
{
    if (!Params) return;
    auto put = [this](int kind, const std::string& caption, const std::string& text, const std::string& value) {
        // Only terms already in the list are updated, none are added. If two controls share a
        // kind, the one later in component order has the last word.
        ToneTerm* t = kind ? Params->FindTerm(kind) : nullptr;
        if (!t) return;
        t->Caption = caption;
        t->Text = text;
        t->Value = value;
    };
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string cls = c->ClassName();
        if (cls == "TSLabelBtnEdit") {
            auto* e = static_cast<TSLabelBtnEdit*>(c);
            put(e->ParaType, e->Caption, e->Text, e->Typeid);
        } else if (cls == "TSLabelDate") {
            auto* d = static_cast<TSLabelDate*>(c);
            std::string date = FormatDateTime("yyyy-mm-dd", d->Date);
            // The date goes into both text and value in the same form, so it reads back the same
            // whichever of the two is used.
            put(d->Paratype, d->Caption, date, date);
        } else if (cls == "TSLabelComboBox") {
            auto* b = static_cast<TSLabelComboBox*>(c);
            // Stores the index, which BindParamControls turns back into a selection; with nothing
            // selected it is "-1", which is skipped there.
            put(b->Paratype, b->Caption, b->Text, std::to_string(int(b->ItemIndex)));
        } else if (cls == "TSRadioButton") {
            auto* r = static_cast<TSRadioButton*>(c);
            put(r->Paratype, r->Caption, r->Checked ? "是" : "否", r->Checked ? "1" : "0");
        } else if (cls == "TSCheckBox") {
            auto* x = static_cast<TSCheckBox*>(c);
            put(x->Paratype, x->Caption, x->Checked ? "是" : "否", x->Checked ? "1" : "0");
        }
    }
}

void TfrmBaseClass::AddParamTerms(const std::vector<int>& kinds)
{
    if (!Params) Params = std::make_unique<TParamsList>();
    const TBaseSelectOptions classOnly{pSelectClass};
    const TBaseSelectOptions classAll{pSelectClass, pAllSelect};
    for (int kind : kinds) {
        // A kind already in the list keeps its text and value, so calling this again does not
        // reset conditions.
        if (Params->FindTerm(kind)) continue;
        auto t = std::make_unique<ToneTerm>();
        // Comes before the other fields, so the values assigned below stand over any that SetKind
        // fills in.
        t->SetKind(kind);
        t->Visible = true;
        t->CheckSpace = false;
        switch (kind) {
        // Conditions on a base record are chosen in the picker: a new
        // condition's own editor, a radio button, would hand "0" or "1" to
        // the query in place of the record's id.
        case bBtype: t->Caption = "会计科目"; t->EditKind = 2; t->SelectOptions = classOnly; break;
        case bGtype: t->Caption = "商品"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bUtype: t->Caption = "往来单位"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bPtype: t->Caption = "供应商"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bCType: t->Caption = "客户"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bEType: t->Caption = "职员"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bStype: t->Caption = "仓库"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bDType: t->Caption = "部门"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bBilType: t->Caption = "单据类型"; break;
        case bPeriodBegin:
        case bDateBegin: t->Caption = "开始时间"; t->EditKind = 6; t->Text = DefaultDateText(kind); break;
        case bPeriodEnd:
        case bDateEnd:
        case bDate: t->Caption = "结束时间"; t->EditKind = 6; t->Text = DefaultDateText(kind); break;
        case bArea: t->Caption = "地区"; break;
        case bSType2: t->Caption = "入库仓库"; t->EditKind = 2; t->SelectOptions = classAll; break;
        case bSummary: t->Caption = "摘要"; break;
        default: break;
        }
        Params->AddItem(t);
    }
}

namespace {
// Fixed and data lines both ways, column sizing and row select.
constexpr unsigned ListGridOptions = 4239;
} // namespace

// The suffix is remembered even while there is no grid, and StyleGrids passes it in again once it
// finds one. Grid name "G", caption "A", module "B" and suffix "2" give the key "GAB2". The key is
// a snapshot: after a change of Caption or ModuleCaption it stays the same until this is called
// again.
void TfrmBaseClass::SetGridKey(const std::string& suffix)
{
    GridKeySuffix = suffix;
    if (ListGrid)
        ListGrid->Columns->LayoutKey = std::string(ListGrid->Name) + std::string(Caption) + ModuleCaption + GridKeySuffix;
}

void TfrmBaseClass::StyleGrids()
{
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        const std::string cls = c->ClassName();
        if (SameText(cls, "TVibGrid")) {
            auto* g = dynamic_cast<TVibGrid*>(c);
            if (!g) continue;
            // SetGridKey works on ListGrid, so the grid must be stored first, and the key must be
            // set before ApplySavedLayout below. With several grids each gets its key in turn and
            // ListGrid ends up as the last one.
            ListGrid = g;
            SetGridKey(GridKeySuffix);
            g->GridRowColor1 = RowColor1;
            g->GridRowColor2 = RowColor2;
            g->FixColor = FixedColor;
            TGridOptions options;
            options.Bits = ListGridOptions;
            g->Options = options;
            // CanViewCost is read once, so it has to be settled before StyleGrids is called.
            g->SetShowCost(CanViewCost);
            // A grid laid out before the form named it shows the layout
            // the operator saved under that name.
            g->ApplySavedLayout();
        } else if (SameText(cls, "TVibGridsM")) {
            if (auto* g = dynamic_cast<TVibGridsM*>(c)) g->SetShowCost(CanViewCost);
        } else if (SameText(cls, "TTabControl")) {
            auto* t = dynamic_cast<TTabControl*>(c);
            if (!t) continue;
            t->OwnerDraw = true;
            t->OnDrawTab = [this](TObject* s, int index, TRect r, bool active) { DrawTabControlTab(s, index, r, active); };
            t->Invalidate();
        } else if (SameText(cls, "TPageControl")) {
            // The page control's tabs are Qt's own: they take the face
            // colour behind their centred captions.
            auto* p = dynamic_cast<TPageControl*>(c);
            if (!p) continue;
            // RGB() keeps red in the lowest byte while a style sheet wants red first, so the bytes
            // are taken from the low end up: RGB(250, 254, 253) becomes #fafefd.
            const unsigned rgb = unsigned(FaceColor);
            char css[96];
            std::snprintf(css, sizeof css, "QTabBar::tab { background: #%02x%02x%02x; }", rgb & 0xFF,
                          (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
            p->tabBar()->setStyleSheet(QString::fromLatin1(css));
        }
    }
}

void TfrmBaseClass::DrawPageTab(TCanvas* canvas, const std::string& caption, TRect r)
{
    canvas->Brush->Color = FaceColor;
    canvas->FillRect(r);
    const int x = r.Left + (r.Right - r.Left - canvas->TextWidth(caption)) / 2;
    // Height is measured on "W" and not on the caption, so all tabs share one text line, set 2
    // pixels below the middle. In an 80 by 20 tab a text 40 wide and 12 high starts 20 from the
    // left and 6 from the top.
    const int y = r.Top + (r.Bottom - r.Top - canvas->TextHeight("W")) / 2 + 2;
    canvas->TextOut(x, y, caption);
}

void TfrmBaseClass::DrawTabControlTab(TObject* Control, int TabIndex, TRect Rect, bool)
{
    auto* t = dynamic_cast<TTabControl*>(Control);
    if (!t || TabIndex < 0 || TabIndex >= t->Tabs->Count()) return;
    DrawPageTab(t->Canvas, t->Tabs->Strings(TabIndex), Rect);
}

// The name is the caption up to and including its first dash, plus n when n is 1 to 3: "销售-明细"
// with 2 gives "销售-2", and "销售" with 0 stays "销售". Changing a window's caption therefore changes
// the template it prints with.
std::string TfrmBaseClass::PrintTemplateName(int n) const
{
    std::string caption = Caption;
    const auto dash = caption.find('-');
    std::string name = dash == std::string::npos ? caption : caption.substr(0, dash + 1);
    if (n >= 1 && n <= 3) name += std::to_string(n);
    return name;
}

void TfrmBaseClass::PrintForm(int n)
{
    const std::string name = PrintTemplateName(n);
    // 0 and 10 add no number to the name, so both use the same template and differ only in the
    // arguments passed on.
    if (n == 10)
        PrintFormData(this, name, 'V', 10);
    else
        PrintFormData(this, name, 'P', n);
}

void TfrmBaseClass::PrintButtonClick(TObject*) { PrintForm(0); }

void TfrmBaseClass::SelectBaseForEdit(TObject* Sender, const std::string& szMode, bool& Modifyed)
{
    Modifyed = false;
    auto* edit = dynamic_cast<karst::controls::Internal::TSBtnEditRecord*>(Sender);
    if (!edit || !edit->RunSelectBasic) return;
    const int pickKind = ParamTypeToPickKind(edit->ParaType);
    const std::string text = edit->Text;
    // The typed text is used as a search only when a key opened the picker and the text differs
    // from the last picked name; otherwise the picker opens with no search text.
    const std::string search = szMode == "KEYDOWN" && text != std::string(edit->LastText) ? text : std::string();
    if (!edit->BtnEnabled) return;
    TCArray chosen;
    const bool picked = karst::forms::Internal::PickBaseRecords(pickKind, search, "", edit->SubjectType, edit->SelectOptions, chosen, Kind ? Kind : ' ');
    // Set as soon as the picker has run, even if nothing was chosen; it stays false only on the
    // early returns above.
    Modifyed = true;
    if (!picked || chosen.empty()) return;
    const TCRecord& r = chosen.front();
    const std::string id = Trim(r.ID);
    const std::string name = Trim(r.FullName);
    // Only the first chosen record counts. Picking the record already shown changes nothing,
    // unless Rec is above 0 or the typed text no longer matches its name.
    if (id != Trim(std::string(edit->Typeid)) || edit->Rec > 0 || name != Trim(text)) {
        const bool sameText = text == r.FullName;
        edit->PerSonCode = r.PersonCode;
        edit->Typeid = r.ID;
        edit->Sonnum = r.SonNum;
        edit->Rec = 0;
        // The id and LastText are set before Text, so a change handler started by the new text
        // already finds the new record in the edit.
        edit->LastText = r.FullName;
        edit->Text = r.FullName;
        // Another record picked under the name already typed changes no
        // text, and the box is told of the change all the same.
        if (sameText && edit->OnChange)
            edit->OnChange(edit);
    }
}

// Returns true only when at least one record was chosen; otherwise result is left untouched, so
// callers must test the return value and not the array.
bool karst::forms::Internal::PickBaseRecords(int pickKind, const std::string& searchText, const std::string& stockId,
                                             TSubjectType accountFilter, TBaseSelectOptions options, TCArray& result,
                                             char callerKind)
{
    TSelectBaseRequest request;
    request.PickKind = pickKind;
    request.SearchText = searchText;
    request.StockId = stockId;
    request.AccountFilter = accountFilter;
    request.Options = options;
    request.CallerKind = callerKind;
    // A separate copy, because Text1 takes a pointer to a string that may be written and
    // searchText is const.
    std::string search = searchText;
    TOpenerArgs args;
    args.BilType = pickKind;
    args.Kind = callerKind;
    args.Text1 = &search;
    args.Params = &request;
    // args points to the local request and search, so the opener has to put its records into
    // request.Result before Open returns and must not keep either pointer.
    if (!TOpenerTable::Instance().Open(SelectBaseOpenerName, args) || request.Result.empty()) return false;
    result = std::move(request.Result);
    return true;
}
