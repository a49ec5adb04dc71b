// The standard controls: labels, edits, memos, buttons, check boxes, radio
// buttons and groups, group boxes, combo and list boxes, panels, scroll
// boxes, spin edits, date pickers, progress bars, timers, splitters,
// shapes and images.
//
// Event rules kept from the class library: setting Text of an edit fires
// OnChange; setting Checked of a check box fires OnClick; setting ItemIndex
// of a combo or list box fires nothing; a user's choice in a combo box
// fires OnClick and then OnSelect (or OnChange when OnSelect is not set).
#pragma once
#include "Controls.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

class TForm;
class QButtonGroup;

// Qt holds horizontal and vertical alignment in one flag set. This class keeps Alignment and
// Layout in separate fields, so each getter answers from its own value without taking Qt's flags
// apart.
class TLabel : public TControlT<QLabel> {
public:
    explicit TLabel(TComponent* AOwner);
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v);
    TTextLayout GetLayout() const { return layout_; }
    void SetLayout(const TTextLayout& v);
    bool GetWordWrap() const { return wordWrap(); }
    void SetWordWrap(const bool& v) { setWordWrap(v); }
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(const bool& v);
    // The reverse of Qt's flag: with autoFillBackground off, Qt does not fill the label's
    // rectangle before painting, so the parent shows through behind the text.
    bool GetTransparent() const { return !autoFillBackground(); }
    void SetTransparent(const bool& v) { setAutoFillBackground(!v); }
    TControl* GetFocusControl() const { return focusControl_; }
    // The parameter is a const reference to a pointer, which gives it the same "const T&" form as
    // the other setters bound through TProperty. A new property's setter should keep to that form.
    void SetFocusControl(TControl* const& c);

    TProperty<&TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
    TProperty<&TLabel::GetAlignment, &TLabel::SetAlignment> Alignment{this};
    TProperty<&TLabel::GetLayout, &TLabel::SetLayout> Layout{this};
    TProperty<&TLabel::GetWordWrap, &TLabel::SetWordWrap> WordWrap{this};
    TProperty<&TLabel::GetAutoSize, &TLabel::SetAutoSize> AutoSize{this};
    TProperty<&TLabel::GetTransparent, &TLabel::SetTransparent> Transparent{this};
    TProperty<&TLabel::GetFocusControl, &TLabel::SetFocusControl> FocusControl{this};

private:
    void applyAlignment();
    void showCaption();
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool autoSize_ = true;
    TControl* focusControl_ = nullptr;
    std::string caption_;
};

class TEdit : public TControlT<QLineEdit> {
public:
    explicit TEdit(TComponent* AOwner);
    // Virtual, and the Text property still honours overrides: a call through a pointer to a
    // virtual member is dispatched on the object's real class, so a subclass that overrides
    // GetText or SetText changes Text as well.
    virtual std::string GetText() const;
    virtual void SetText(const std::string& v);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(const int& v);
    char GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(const char& c);
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(const bool& v) { setReadOnly(v); }
    // QLineEdit knows only frame or no frame, so the styles fall into two groups. Setting bsDialog
    // turns the frame on and reads back as bsSingle; only bsNone reads back as bsNone.
    TFormBorderStyle GetBorderStyle() const { return hasFrame() ? bsSingle : bsNone; }
    void SetBorderStyle(const TFormBorderStyle& v) { setFrame(v != bsNone); }
    int GetSelStart() const;
    void SetSelStart(const int& v);
    int GetSelLength() const;
    void SetSelLength(const int& v);
    std::string GetSelText() const;
    void SetSelText(const std::string& v);

    TProperty<&TEdit::GetText, &TEdit::SetText> Text{this};
    // Counted in GBK bytes; limits typing and pasting, not assignments.
    TProperty<&TEdit::GetMaxLength, &TEdit::SetMaxLength> MaxLength{this};
    TProperty<&TEdit::GetPasswordChar, &TEdit::SetPasswordChar> PasswordChar{this};
    TProperty<&TEdit::GetReadOnly, &TEdit::SetReadOnly> ReadOnly{this};
    TProperty<&TEdit::GetBorderStyle, &TEdit::SetBorderStyle> BorderStyle{this};
    TProperty<&TEdit::GetSelStart, &TEdit::SetSelStart> SelStart{this};
    TProperty<&TEdit::GetSelLength, &TEdit::SetSelLength> SelLength{this};
    TProperty<&TEdit::GetSelText, &TEdit::SetSelText> SelText{this};
    void SelectAll() { selectAll(); }
    // Goes through the virtual SetText rather than QLineEdit::clear, so a subclass that overrides
    // SetText also sees the text being emptied.
    void Clear() { SetText({}); }
    TNotifyEvent OnChange;

private:
    // Held here because QLineEdit's own maxLength counts UTF-16 units, not GBK bytes. Two Chinese
    // characters are 2 units for Qt but 4 bytes in GBK, so a limit of 4 must stop at two of them
    // while still letting four Latin letters in.
    int maxLength_ = 0;
    char passwordChar_ = 0;
};

// Lines of a memo or rich edit.
class TMemo : public TControlT<QPlainTextEdit> {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    std::string GetText() const;
    void SetText(const std::string& v);
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(const bool& v) { setReadOnly(v); }
    int GetMaxLength() const { return maxLength_; }
    // QPlainTextEdit has no length limit of its own, so this only records the number. Text that is
    // already in the memo is not shortened by the call.
    void SetMaxLength(const int& v) { maxLength_ = v; }
    // Any wrap mode other than NoWrap counts as wrapped. The setter uses WidgetWidth, so lines
    // break at the visible width and follow the control when it is resized; the text itself gains
    // no line breaks.
    bool GetWordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(const bool& v) { setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(const TScrollStyle& v);

    TProperty<&TMemo::GetText, &TMemo::SetText> Text{this};
    TProperty<&TMemo::GetReadOnly, &TMemo::SetReadOnly> ReadOnly{this};
    TProperty<&TMemo::GetMaxLength, &TMemo::SetMaxLength> MaxLength{this};
    TProperty<&TMemo::GetWordWrap, &TMemo::SetWordWrap> WordWrap{this};
    TProperty<&TMemo::GetScrollBars, &TMemo::SetScrollBars> ScrollBars{this};
    // A const pointer without a default, so the constructor must set it in its initialiser list
    // and it cannot be pointed elsewhere later. Callers change the lines through the object, not
    // by replacing it.
    TStrings* const Lines;
    // Qt's clear also empties the undo history, so the user cannot bring the old text back with
    // undo.
    void Clear() { clear(); }
    void SelectAll() { selectAll(); }
    TNotifyEvent OnChange;

private:
    int maxLength_ = 0;
    // QPlainTextEdit emits textChanged for changes made by code as well as by typing. Text
    // shortened inside a handler of that signal would therefore enter the handler again, which a
    // flag like this can stop.
    bool trimming_ = false;
    TScrollStyle scrollBars_ = ssNone;
};

// Read-only rich text (history panes): plain lines, optionally coloured.
class TRichEdit : public TControlT<QTextEdit> {
public:
    explicit TRichEdit(TComponent* AOwner);
    ~TRichEdit() override;
    std::string GetText() const;
    void SetText(const std::string& v);
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(const bool& v) { setReadOnly(v); }
    TProperty<&TRichEdit::GetText, &TRichEdit::SetText> Text{this};
    TProperty<&TRichEdit::GetReadOnly, &TRichEdit::SetReadOnly> ReadOnly{this};
    TStrings* const Lines;
    // The default colour is a system colour, not a fixed black, so an uncoloured line depends on
    // the application palette. Pass an RGB value only where the colour must stay the same under
    // every palette.
    void AddLine(const std::string& text, TColor color = clWindowText, bool bold = false);
    void Clear() { clear(); }
    TNotifyEvent OnChange;
};

// Default, Cancel and ModalResult are plain fields, unlike Caption. Assigning one stores a value
// and runs no code at that moment; it counts only when something reads it.
class TButton : public TControlT<QPushButton> {
public:
    explicit TButton(TComponent* AOwner);
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    TProperty<&TButton::GetCaption, &TButton::SetCaption> Caption{this};
    // Enter on the form presses the default button, Esc the cancel button.
    bool Default = false;
    bool Cancel = false;
    // Given to the form when pressed (before OnClick, which may reset it).
    int ModalResult = mrNone;
    void Click() override;
};

// The order differs from the modal results, so a kind must be mapped and never cast. bkOK and
// bkCancel happen to equal mrOk and mrCancel, but bkHelp is 3, which is mrAbort, and bkYes is 4,
// which is mrRetry, while mrYes is 6.
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    TBitBtnKind GetKind() const { return kind_; }
    void SetKind(const TBitBtnKind& k);
    TProperty<&TBitBtn::GetKind, &TBitBtn::SetKind> Kind{this};
    // The picture beside the caption; LoadFromFile raises on a missing file.
    TBitmap* const Glyph;
    void GlyphChanged();
    ~TBitBtn() override;

private:
    TBitBtnKind kind_ = bkCustom;
};

// Built on QToolButton and not on TButton, so it has no Default, Cancel or ModalResult. Code that
// walks a form's buttons as TButton will not meet this class.
class TSpeedButton : public TControlT<QToolButton> {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    // Down is Qt's checked state, which lasts after the mouse is released and which only a
    // checkable button can take on. It is not QAbstractButton::isDown, which is true just while
    // the button is being pressed.
    bool GetDown() const { return isChecked(); }
    void SetDown(const bool& v);
    bool GetFlat() const { return autoRaise(); }
    void SetFlat(const bool& v) { setAutoRaise(v); }
    TProperty<&TSpeedButton::GetCaption, &TSpeedButton::SetCaption> Caption{this};
    TProperty<&TSpeedButton::GetDown, &TSpeedButton::SetDown> Down{this};
    TProperty<&TSpeedButton::GetFlat, &TSpeedButton::SetFlat> Flat{this};
    // Buttons of one parent with the same GroupIndex (> 0) stay down one at a time.
    int GroupIndex = 0;
    bool AllowAllUp = false;
    TBitmap* const Glyph;
    void GlyphChanged();
    void Click() override;
};

class TCheckBox : public TControlT<QCheckBox> {
public:
    explicit TCheckBox(TComponent* AOwner);
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    // A grayed box reads as not checked. Code that must tell grayed from unchecked has to read
    // State.
    bool GetChecked() const { return checkState() == Qt::Checked; }
    // Setting false on a grayed box is a real change of state, from partially checked to
    // unchecked, although Checked reads false both before and after.
    void SetChecked(const bool& v) { setCheckState(v ? Qt::Checked : Qt::Unchecked); }
    TCheckBoxState GetState() const;
    // The two enums order their values differently, so a state has to be mapped and not cast:
    // cbChecked is 1 and cbGrayed 2, while Qt::PartiallyChecked is 1 and Qt::Checked is 2. A cast
    // would swap checked and grayed.
    void SetState(const TCheckBoxState& s);
    bool GetAllowGrayed() const { return isTristate(); }
    // With three states on, a click steps from unchecked to partially checked to checked and round
    // again. With it off, a click goes between unchecked and checked only.
    void SetAllowGrayed(const bool& v) { setTristate(v); }
    TProperty<&TCheckBox::GetCaption, &TCheckBox::SetCaption> Caption{this};
    // Setting it fires OnClick when the state changes.
    TProperty<&TCheckBox::GetChecked, &TCheckBox::SetChecked> Checked{this};
    TProperty<&TCheckBox::GetState, &TCheckBox::SetState> State{this};
    TProperty<&TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed> AllowGrayed{this};
    // A user's click: toggles, which fires OnClick.
    void Click() override { click(); }
};

class TRadioButton : public TControlT<QRadioButton> {
public:
    explicit TRadioButton(TComponent* AOwner);
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    bool GetChecked() const { return isChecked(); }
    void SetChecked(const bool& v);
    TProperty<&TRadioButton::GetCaption, &TRadioButton::SetCaption> Caption{this};
    // Becoming checked fires OnClick; the other buttons of the parent go off.
    TProperty<&TRadioButton::GetChecked, &TRadioButton::SetChecked> Checked{this};
    // Qt's click does nothing on a disabled button. A click on a button that is already checked
    // leaves it checked, since an exclusive button can be turned off only by checking another.
    void Click() override { click(); }
};

class TGroupBox : public TControlT<QGroupBox> {
public:
    explicit TGroupBox(TComponent* AOwner);
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    TProperty<&TGroupBox::GetCaption, &TGroupBox::SetCaption> Caption{this};
    QRect AlignRect() const override;
};

class TRadioGroup : public TControlT<QGroupBox> {
public:
    explicit TRadioGroup(TComponent* AOwner);
    ~TRadioGroup() override;
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    int GetItemIndex() const;
    void SetItemIndex(const int& v);
    int GetColumns() const { return columns_; }
    void SetColumns(const int& v);
    TProperty<&TRadioGroup::GetCaption, &TRadioGroup::SetCaption> Caption{this};
    TProperty<&TRadioGroup::GetItemIndex, &TRadioGroup::SetItemIndex> ItemIndex{this};
    TProperty<&TRadioGroup::GetColumns, &TRadioGroup::SetColumns> Columns{this};
    TStrings* const Items;
    // The entries are plain QRadioButton objects, not TRadioButton, so they have no Caption,
    // Checked or OnClick of this layer. Use the Qt calls on them.
    QRadioButton* Buttons(int i) const;
    void Rebuild();
    void ArrangeButtons();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Has no default value here, so the constructor must set it before any method uses the group.
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int columns_ = 1;
    bool settingIndex_ = false;
};

// Handed to the draw handler by value, as is the rectangle. A handler may change its copies while
// painting without any effect on the control.
struct TOwnerDrawState {
    bool Selected = false;
    bool Focused = false;
};
using TDrawItemEvent = std::function<void(TObject* Control, int Index, TRect Rect, TOwnerDrawState State)>;

class TComboBox : public TControlT<QComboBox> {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TComboBoxStyle GetStyle() const { return style_; }
    void SetStyle(const TComboBoxStyle& v);
    // Qt gives -1 when no item is chosen, so check for that before using the result as an index
    // into Items.
    int GetItemIndex() const { return currentIndex(); }
    void SetItemIndex(const int& v);
    virtual std::string GetText() const;
    virtual void SetText(const std::string& v);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(const int& v);
    int GetDropDownCount() const { return maxVisibleItems(); }
    // Sets how many rows the open list shows before it scrolls, not how many items it may hold.
    void SetDropDownCount(const int& v) { setMaxVisibleItems(v); }
    bool GetSorted() const { return sorted_; }
    void SetSorted(const bool& v);

    TProperty<&TComboBox::GetStyle, &TComboBox::SetStyle> Style{this};
    TProperty<&TComboBox::GetItemIndex, &TComboBox::SetItemIndex> ItemIndex{this};
    TProperty<&TComboBox::GetText, &TComboBox::SetText> Text{this};
    TProperty<&TComboBox::GetMaxLength, &TComboBox::SetMaxLength> MaxLength{this};
    TProperty<&TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount> DropDownCount{this};
    TProperty<&TComboBox::GetSorted, &TComboBox::SetSorted> Sorted{this};
    TStrings* const Items;
    void Clear();
    // What a user's choice of item `i` does (the harness uses it).
    void SelectByUser(int i);
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    // csOwnerDrawFixed: paints each item on a canvas.
    TDrawItemEvent OnDrawItem;
    // A const pointer that the constructor must set. The draw event has no canvas parameter, so an
    // OnDrawItem handler reaches its drawing surface through this member.
    TCanvas* const Canvas;
    // QComboBox has no sorting switch, so the flag is kept here. Change it through the Sorted
    // property: writing the field directly skips SetSorted.
    bool sorted_ = false;

private:
    // Qt can only tell whether a combo box is editable, which is too little to recover five
    // styles, so the style asked for is remembered and GetStyle answers from here.
    TComboBoxStyle style_ = csDropDown;
    int maxLength_ = 0;
    // Qt makes a new line edit each time a combo box goes from fixed to editable, so a connection
    // to the old one does not carry over. Keeping the handle lets a single connection be cut
    // without touching the others.
    QMetaObject::Connection editConn_;
};

class TListBox : public TControlT<QListWidget> {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    // This is Qt's current row, or -1 when there is none. In a multi-select list the current row
    // and the selected rows are separate things, and the current row may itself be unselected; use
    // Selected to test a row.
    int GetItemIndex() const { return currentRow(); }
    void SetItemIndex(const int& v);
    bool GetMultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(const bool& v);
    // While sorting is on, QListWidget puts a new item at its sorted place, so the position at
    // which an item was added may not be the row where it is found afterwards.
    bool GetSorted() const { return isSortingEnabled(); }
    void SetSorted(const bool& v);
    TProperty<&TListBox::GetItemIndex, &TListBox::SetItemIndex> ItemIndex{this};
    TProperty<&TListBox::GetMultiSelect, &TListBox::SetMultiSelect> MultiSelect{this};
    TProperty<&TListBox::GetSorted, &TListBox::SetSorted> Sorted{this};
    TStrings* const Items;
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    int SelCount() const;
    int TopIndex() const;
    // QListWidget deletes its items here. A QListWidgetItem pointer kept from earlier, for example
    // one seen in PrepareItem, must not be used after this call.
    void Clear() { clear(); }
    // What a user's click on item `i` does.
    void ClickItem(int i);
    // A hook for subclasses that need more on an item than its text. It is empty because a plain
    // list needs nothing extra; TCheckListBox overrides it.
    virtual void PrepareItem(QListWidgetItem*) {}

private:
    // QListWidget signals a change of current row whether the user or the code made it, while
    // setting ItemIndex must fire nothing. A flag held during the assignment lets a signal handler
    // tell the two apart.
    bool programmatic_ = false;
};

class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* AOwner);
    // Separate from Selected: a row can be ticked without being selected, and selected without
    // being ticked.
    bool Checked(int i) const;
    void SetChecked(int i, bool v);
    // Qt draws a check box beside an item only once the item holds a check state, and a newly made
    // item has none.
    void PrepareItem(QListWidgetItem* item) override;
    TNotifyEvent OnClickCheck;

private:
    // Qt reports an item change for a check state set by code as well as for one set by a click,
    // so the source of the change has to be remembered if only the click is to count.
    bool settingCheck_ = false;
};

class TPanel : public TControlT<QFrame> {
public:
    explicit TPanel(TComponent* AOwner);
    std::string GetCaption() const { return caption_; }
    // The caption is not handed to a Qt label; it is stored and a repaint is asked for. update()
    // only schedules the paint, so several properties set in a row normally cost one repaint, and
    // the new look appears when control returns to the event loop.
    void SetCaption(const std::string& v) { caption_ = v; update(); }
    TBevelCut GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(const TBevelCut& v) { bevelOuter_ = v; update(); }
    TBevelCut GetBevelInner() const { return bevelInner_; }
    void SetBevelInner(const TBevelCut& v) { bevelInner_ = v; update(); }
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(const TAlignment& v) { alignment_ = v; update(); }
    TProperty<&TPanel::GetCaption, &TPanel::SetCaption> Caption{this};
    TProperty<&TPanel::GetBevelOuter, &TPanel::SetBevelOuter> BevelOuter{this};
    TProperty<&TPanel::GetBevelInner, &TPanel::SetBevelInner> BevelInner{this};
    TProperty<&TPanel::GetAlignment, &TPanel::SetAlignment> Alignment{this};
    // A plain field, unlike the bevel styles beside it: writing it asks for no repaint. Set it
    // before a property that does, or call update() afterwards.
    int BevelWidth = 1;
    QRect AlignRect() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::string caption_;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    TAlignment alignment_ = taCenter;
};

// Children go on an inner widget that grows to hold them; the box scrolls.
class TScrollBox : public TControlT<QScrollArea> {
public:
    explicit TScrollBox(TComponent* AOwner);
    // Scrolling moves this inner widget within the viewport and leaves the children where they are
    // on it. Their positions therefore count from the top left of the whole content, not of the
    // visible part.
    QWidget* ClientWidget() const override { return inner_; }
    QRect AlignRect() const override;
    void Realign() override;
    // Sizes the inner widget to the children (done on every change).
    void UpdateScrollRange();
    void ChildGeometryChanged() override { UpdateScrollRange(); }
    void ScrollInView(TControl* c);
    int HorzPosition() const;
    int VertPosition() const;

private:
    // Returned by ClientWidget and given no default here, so the constructor must set it before
    // any child is placed in the box.
    QWidget* inner_;
};

class TSpinEdit : public TControlT<QSpinBox> {
public:
    explicit TSpinEdit(TComponent* AOwner);
    int GetValue() const { return value(); }
    // Qt forces the value into the range in force at the moment of the call. With a range of 0 to
    // 99, assigning 150 stores 99, and raising MaxValue later does not bring 150 back, so set the
    // limits first.
    void SetValue(const int& v) { setValue(v); }
    int GetMinValue() const { return minimum(); }
    // A minimum above the maximum pulls the maximum up with it: with a range of 0 to 10, setting
    // 20 gives 20 to 20, and the value becomes 20. Lowering MaxValue below the minimum works the
    // same way in reverse.
    void SetMinValue(const int& v) { setMinimum(v); }
    int GetMaxValue() const { return maximum(); }
    void SetMaxValue(const int& v) { setMaximum(v); }
    int GetIncrement() const { return singleStep(); }
    void SetIncrement(const int& v) { setSingleStep(v); }
    TProperty<&TSpinEdit::GetValue, &TSpinEdit::SetValue> Value{this};
    TProperty<&TSpinEdit::GetMinValue, &TSpinEdit::SetMinValue> MinValue{this};
    TProperty<&TSpinEdit::GetMaxValue, &TSpinEdit::SetMaxValue> MaxValue{this};
    TProperty<&TSpinEdit::GetIncrement, &TSpinEdit::SetIncrement> Increment{this};
    TNotifyEvent OnChange;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Up and down arrows that step Position between Min and Max; with an
// Associate edit, the edit shows the position.
class TUpDown : public TControlT<QWidget> {
public:
    explicit TUpDown(TComponent* AOwner);
    int GetPosition() const { return position_; }
    void SetPosition(const int& v);
    TEdit* GetAssociate() const { return associate_; }
    void SetAssociate(TEdit* const& e);
    TProperty<&TUpDown::GetPosition, &TUpDown::SetPosition> Position{this};
    TProperty<&TUpDown::GetAssociate, &TUpDown::SetAssociate> Associate{this};
    // Min, Max and Increment are plain fields: writing one leaves position_ and the associated
    // edit as they were.
    int Min = 0;
    int Max = 100;
    int Increment = 1;
    bool Wrap = false;
    // What a click on an arrow does.
    void Step(TUDBtnType button);
    TUDClickEvent OnClick;
    TNotifyEvent OnChanging;

private:
    void place();
    int position_ = 0;
    TEdit* associate_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };

// TDateTime values (days since 1899-12-30); dates show as yyyy-MM-dd with a
// calendar drop-down.
class TDateTimePicker : public TControlT<QDateTimeEdit> {
public:
    explicit TDateTimePicker(TComponent* AOwner);
    // In a TDateTime the whole part counts days and the fraction is the time of day. 2.25 is
    // 1900-01-01 06:00, with a date part of 2 and a time part of 0.25.
    double GetDate() const;
    void SetDate(const double& v);
    double GetTime() const;
    void SetTime(const double& v);
    double GetDateTime() const;
    void SetDateTime(const double& v);
    TDateTimeKind GetKind() const { return kind_; }
    void SetKind(const TDateTimeKind& k);
    TDTDateFormat GetDateFormat() const { return dateFormat_; }
    void SetDateFormat(const TDTDateFormat& f);
    double GetMinDate() const;
    void SetMinDate(const double& v);
    double GetMaxDate() const;
    void SetMaxDate(const double& v);
    TProperty<&TDateTimePicker::GetDate, &TDateTimePicker::SetDate> Date{this};
    TProperty<&TDateTimePicker::GetTime, &TDateTimePicker::SetTime> Time{this};
    TProperty<&TDateTimePicker::GetDateTime, &TDateTimePicker::SetDateTime> DateTime{this};
    TProperty<&TDateTimePicker::GetKind, &TDateTimePicker::SetKind> Kind{this};
    TProperty<&TDateTimePicker::GetDateFormat, &TDateTimePicker::SetDateFormat> DateFormat{this};
    TProperty<&TDateTimePicker::GetMinDate, &TDateTimePicker::SetMinDate> MinDate{this};
    TProperty<&TDateTimePicker::GetMaxDate, &TDateTimePicker::SetMaxDate> MaxDate{this};
    // Fired when the user changes the value, not on assignments.
    TNotifyEvent OnChange;
    // "yyyy-mm-dd" of the date shown.
    std::string DateText() const;

private:
    TDateTimeKind kind_ = dtkDate;
    TDTDateFormat dateFormat_ = dfShort;
    // QDateTimeEdit signals a changed value for assignments as well as for the user's input, while
    // OnChange is for the user alone, so an assignment has to be marked while it runs.
    bool programmatic_ = false;
};

namespace karst::ui {
// TDateTime <-> Qt dates.
double DateTimeFromQt(const QDateTime& dt);
// Do not compare converted times with ==. 06:00 is exactly 0.25, but one second is 1/86400 of a
// day, which a double can only approximate, so a time that has gone through the conversion may
// differ in its last digits.
QDateTime QtFromDateTime(double v);
} // namespace karst::ui

class TProgressBar : public TControlT<QProgressBar> {
public:
    explicit TProgressBar(TComponent* AOwner);
    int GetMin() const { return minimum(); }
    void SetMin(const int& v) { setMinimum(v); }
    int GetMax() const { return maximum(); }
    void SetMax(const int& v) { setMaximum(v); }
    // After Qt resets the bar, as it does when a new range leaves the value outside, this reads
    // one below the minimum: -1 for a range of 0 to 100.
    int GetPosition() const { return value(); }
    // QProgressBar ignores a value outside its range instead of going to the nearest end, hence
    // the clamp. In a range of 0 to 100, StepIt at 95 asks for 105 and gets 100; without the clamp
    // the bar would stay at 95.
    void SetPosition(const int& v) { setValue(std::clamp(v, minimum(), maximum())); }
    TProperty<&TProgressBar::GetMin, &TProgressBar::SetMin> Min{this};
    TProperty<&TProgressBar::GetMax, &TProgressBar::SetMax> Max{this};
    TProperty<&TProgressBar::GetPosition, &TProgressBar::SetPosition> Position{this};
    int Step = 10;
    void StepIt() { SetPosition(value() + Step); }
    // A negative step moves the bar back, and SetPosition stops it at the minimum.
    void StepBy(int d) { SetPosition(value() + d); }
};

// Fires OnTimer every Interval ms on the GUI thread while Enabled.
class TTimer : public QTimer, public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    int GetInterval() const { return interval_; }
    void SetInterval(const int& v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& v);
    TProperty<&TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    TProperty<&TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
    // Runs from the event loop, so a slow handler holds up painting and input, and no further tick
    // arrives until it returns. Trigger calls it without looking at Enabled.
    TNotifyEvent OnTimer;
    // Runs OnTimer now (tests do not wait for time to pass).
    void Trigger() { karst::ui::Fire(OnTimer, this); }

private:
    void restart();
    // Kept apart from QTimer's own state, so Interval and Enabled can be read back as they were
    // set even while the Qt timer is stopped.
    int interval_ = 1000;
    bool enabled_ = true;
};

// Drag it to resize the control aligned beside it.
class TSplitter : public TControlT<QWidget> {
public:
    explicit TSplitter(TComponent* AOwner);
    int MinSize = 30;
    // Moves the splitter by `delta` pixels (what a mouse drag does).
    void DragBy(int delta);
    TNotifyEvent OnMoved;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    // Unless mouse tracking is on, Qt sends moves only while a button is held, and sends them to
    // the widget that took the press. A drag therefore goes on after the pointer leaves the narrow
    // strip.
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TControl* neighbour() const;
    int dragStart_ = 0;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControlT<QWidget> {
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;
    // A plain field: changing it asks for no repaint, so call update() if the shape is already on
    // screen.
    TShapeType Shape = stRectangle;
    TPen* const Pen;
    TBrush* const Brush;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TCanvas* canvas_;
};

class TImage : public TControlT<QWidget> {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* const Picture;
    bool GetStretch() const { return stretch_; }
    // Stretch, Center and Proportional only store a flag and ask for a repaint. They affect how
    // the picture is shown, never the picture itself.
    void SetStretch(const bool& v) { stretch_ = v; update(); }
    bool GetCenter() const { return center_; }
    void SetCenter(const bool& v) { center_ = v; update(); }
    bool GetProportional() const { return proportional_; }
    void SetProportional(const bool& v) { proportional_ = v; update(); }
    TProperty<&TImage::GetStretch, &TImage::SetStretch> Stretch{this};
    TProperty<&TImage::GetCenter, &TImage::SetCenter> Center{this};
    TProperty<&TImage::GetProportional, &TImage::SetProportional> Proportional{this};
    // AutoSize and Transparent are plain fields, so unlike the three properties above, assigning
    // them neither repaints nor resizes at that moment.
    bool AutoSize = false;
    bool Transparent = false;
    // Drawing on the picture (it becomes a bitmap of the control's size).
    TCanvas* Canvas();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool stretch_ = false, center_ = false, proportional_ = false;
};
