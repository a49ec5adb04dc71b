// The labelled input controls of the client's forms: an edit with a picker
// button for base records and numbers, a date picker, a date field that may
// stay empty, a combo box and a memo, each with a caption label that travels
// with it; a label showing a name, a separator and a value; and check
// boxes, radio buttons, radio groups and group boxes.
//
// Each carries a parameter kind (Paratype) so that the form root can fill it
// from the form's condition set and read it back. The controls never open
// the picker themselves: the button edit raises OnSelectBasic and whoever
// handles it writes the chosen record back into the control.
#pragma once
#include "KarstTypes.h"
#include "Ui.h"

#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>

class TSBtnEdit;

// Sender, mode ("BTNCLICK", "DBLCLICK", "KEYDOWN"), in/out Modifyed: a
// handler that dealt with the request sets Modifyed to true.
using TSelectBasicEvent = std::function<void(TObject* Sender, const std::string& szMode, bool& Modifyed)>;

// The edit that filters typed characters by what it accepts. Pasted text
// is not filtered: the check on leaving of the button edit reads it.
class TSEdit : public TEdit {
public:
    explicit TSEdit(TComponent* AOwner);
    TDataType GetDataType() const { return dataType_; }
    void SetDataType(const TDataType& v) { dataType_ = v; }
    TProperty<&TSEdit::GetDataType, &TSEdit::SetDataType> DataType{this};
    // Whether a typed character is taken into an edit of this kind holding
    // `text`.
    static bool AcceptsChar(TDataType kind, const std::string& text, char32_t ch);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDataType dataType_ = dtString;
};

// The caption label of the labelled controls: created with its control,
// owned by it and placed only by it.
class TSBoundLabel : public TLabel {
public:
    explicit TSBoundLabel(TControl* AOwner);
    // Set by the owner: called when the label resized itself to its text.
    std::function<void()> OnPlaceRequest;
};

namespace karst::controls::Internal {
// Where the label goes for a control at (l, t, w, h) and a label of
// (lw, lh): the label's left and top.
TPoint LabelPlace(TLabelPosition pos, int spacing, int l, int t, int w, int h, int lw, int lh);

// The label of one labelled control: follows its parent, visibility and
// enabled state, and keeps its side and spacing when the control moves.
class LabelLink {
public:
    // Takes the label, created with the control as its owner.
    LabelLink(TControl* control, TSBoundLabel* label, bool enabledFollows);
    ~LabelLink();
    LabelLink(const LabelLink&) = delete;
    LabelLink& operator=(const LabelLink&) = delete;
    TSBoundLabel* Label() const { return label_.data(); }
    void Place();
    void ParentChanged();
    void ControlVisible(bool v);
    void ControlEnabled(bool v);
    void SetPosition(TLabelPosition p);
    void SetSpacing(int s);
    void SetVisibleFlag(bool v);
    TLabelPosition Position() const { return pos_; }
    int Spacing() const { return spacing_; }
    bool VisibleFlag() const { return visible_; }
    std::string Caption() const;
    void SetCaption(const std::string& c);

private:
    void applyVisible();
    TControl* control_;
    QPointer<TSBoundLabel> label_;
    TLabelPosition pos_ = lpLeft;
    int spacing_ = 3;
    bool visible_ = true;
    bool controlVisible_ = true;
    bool enabledFollows_;
};

// Adds the caption label and its properties to a control class.
template <class Base, class LabelT = TSBoundLabel>
class TSLabelled : public Base {
public:
    explicit TSLabelled(TComponent* AOwner, bool enabledFollows = true)
        : Base(AOwner), link_(this, new LabelT(this), enabledFollows)
    {
        link_.ParentChanged();
    }
    std::string GetCaption() const { return link_.Caption(); }
    void SetCaption(const std::string& v) { link_.SetCaption(v); }
    TLabelPosition GetLabelPosition() const { return link_.Position(); }
    void SetLabelPosition(const TLabelPosition& v) { link_.SetPosition(v); }
    int GetLabelSpacing() const { return link_.Spacing(); }
    void SetLabelSpacing(const int& v) { link_.SetSpacing(v); }
    bool GetLabelVisible() const { return link_.VisibleFlag(); }
    void SetLabelVisible(const bool& v) { link_.SetVisibleFlag(v); }

    TProperty<&TSLabelled::GetCaption, &TSLabelled::SetCaption> Caption{this};
    TProperty<&TSLabelled::GetLabelPosition, &TSLabelled::SetLabelPosition> LabelPosition{this};
    TProperty<&TSLabelled::GetLabelSpacing, &TSLabelled::SetLabelSpacing> LabelSpacing{this};
    TProperty<&TSLabelled::GetLabelVisible, &TSLabelled::SetLabelVisible> LabelVisible{this};
    TSBoundLabel* BoundLabel() const { return link_.Label(); }

    void SetBounds(int l, int t, int w, int h) override
    {
        Base::SetBounds(l, t, w, h);
        link_.Place();
    }
    void SetParent(TControl* const& p) override
    {
        Base::SetParent(p);
        link_.ParentChanged();
    }
    void SetVisible(const bool& v) override
    {
        Base::SetVisible(v);
        link_.ControlVisible(v);
    }
    void SetEnabled(const bool& v) override
    {
        Base::SetEnabled(v);
        link_.ControlEnabled(v);
    }

protected:
    void moveEvent(QMoveEvent* e) override
    {
        Base::moveEvent(e);
        link_.Place();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        Base::resizeEvent(e);
        link_.Place();
    }
    LabelLink link_;
};
} // namespace karst::controls::Internal

// ---- the button edit ----------------------------------------------------------

class TSBtnEdit : public TControlT<QWidget> {
public:
    explicit TSBtnEdit(TComponent* AOwner);
    ~TSBtnEdit() override;

    std::string GetText() const;
    void SetText(const std::string& v);
    std::string GetTypeid() const { return typeid_; }
    void SetTypeid(const std::string& v);
    std::string GetLastText() const { return lastText_; }
    void SetLastText(const std::string& v) { lastText_ = v; }
    TPararType GetParaType() const { return paraType_; }
    void SetParaType(const TPararType& v) { paraType_ = v; }
    TDataType GetDataType() const;
    void SetDataType(const TDataType& v);
    double GetMinValue() const { return minValue_; }
    void SetMinValue(const double& v) { minValue_ = v; }
    double GetMaxValue() const { return maxValue_; }
    void SetMaxValue(const double& v) { maxValue_ = v; }
    bool GetBtnVisible() const { return btnVisible_; }
    void SetBtnVisible(const bool& v);
    bool GetBtnEnabled() const;
    void SetBtnEnabled(const bool& v);
    std::string GetBtnCaption() const;
    void SetBtnCaption(const std::string& v);
    bool GetFlat() const { return flat_; }
    void SetFlat(const bool& v);
    TColor GetColor() const override;
    void SetColor(const TColor& v) override;
    TColor GetFocusColor() const { return focusColor_; }
    void SetFocusColor(const TColor& v) { focusColor_ = v; }
    TFormBorderStyle GetBorderStyle() const;
    void SetBorderStyle(const TFormBorderStyle& v);
    bool GetEnabled() const override;
    void SetEnabled(const bool& v) override;
    bool GetReadOnly() const;
    void SetReadOnly(const bool& v);
    int GetMaxLength() const;
    void SetMaxLength(const int& v);

    TProperty<&TSBtnEdit::GetText, &TSBtnEdit::SetText> Text{this};
    TProperty<&TSBtnEdit::GetTypeid, &TSBtnEdit::SetTypeid> Typeid{this};
    TProperty<&TSBtnEdit::GetLastText, &TSBtnEdit::SetLastText> LastText{this};
    TProperty<&TSBtnEdit::GetParaType, &TSBtnEdit::SetParaType> ParaType{this};
    TProperty<&TSBtnEdit::GetDataType, &TSBtnEdit::SetDataType> DataType{this};
    TProperty<&TSBtnEdit::GetMinValue, &TSBtnEdit::SetMinValue> MinValue{this};
    TProperty<&TSBtnEdit::GetMaxValue, &TSBtnEdit::SetMaxValue> MaxValue{this};
    TProperty<&TSBtnEdit::GetBtnVisible, &TSBtnEdit::SetBtnVisible> BtnVisible{this};
    TProperty<&TSBtnEdit::GetBtnEnabled, &TSBtnEdit::SetBtnEnabled> BtnEnabled{this};
    TProperty<&TSBtnEdit::GetBtnCaption, &TSBtnEdit::SetBtnCaption> BtnCaption{this};
    TProperty<&TSBtnEdit::GetFlat, &TSBtnEdit::SetFlat> Flat{this};
    TProperty<&TSBtnEdit::GetFocusColor, &TSBtnEdit::SetFocusColor> FocusColor{this};
    TProperty<&TSBtnEdit::GetBorderStyle, &TSBtnEdit::SetBorderStyle> BorderStyle{this};
    TProperty<&TSBtnEdit::GetReadOnly, &TSBtnEdit::SetReadOnly> ReadOnly{this};
    // Counted in GBK bytes.
    TProperty<&TSBtnEdit::GetMaxLength, &TSBtnEdit::SetMaxLength> MaxLength{this};

    bool CheckNegative = false;
    bool RunSelectBasic = true;
    bool SelectNextC = true;
    TBaseSelectOptions SelectOptions{pInsert};
    int DepAttr = 0;
    bool IsConditionType = false;
    TFrameWork FrameWork = fwNo;

    // The button's picture.
    TBitmap* Glyph() const;

    TSelectBasicEvent OnSelectBasic;
    TNotifyEvent OnSelectNextC;
    TNotifyEvent OnBtnClick;
    TNotifyEvent OnChange;
    TNotifyEvent OnHintEvent;
    TNotifyEvent OnAfterChange;   // published, never raised

    // Focuses the control and then its inner edit.
    void SetFocus();

    TSEdit* InnerEdit() const { return edit_; }
    TSpeedButton* Button() const { return button_; }
    // The underline of the flat look.
    QWidget* Underline() const { return underline_; }
    // Lays the parts out again (after a resize, BtnVisible or Flat).
    void LayoutParts();

    // The check on leaving, by DataType: numbers are read and held in the
    // range, dates checked, picker-only texts put back. Runs when the inner
    // edit loses the focus.
    virtual void ExitCheck();
    void SetBounds(int l, int t, int w, int h) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Kinds whose text may only come from the picker.
    virtual bool PickerOnly() const;
    void buttonClicked();
    void editEnter();
    void editExit();
    void editKeyDown(WORD& key, TShiftState shift);
    void editDblClick();
    void textChanged();

    TSEdit* edit_;
    TSpeedButton* button_;
    QWidget* topLine_;
    QWidget* bottomLine_;
    QWidget* underline_;
    std::string typeid_;
    std::string lastText_;
    TPararType paraType_ = bNo;
    double minValue_ = -100000000.0;
    double maxValue_ = 100000000.0;
    bool btnVisible_ = true;
    bool flat_ = false;
    bool focused_ = false;
    TColor color_ = clWindow;
    TColor focusColor_ = clWhite;
    TColor savedColor_ = clWindow;
};

namespace karst::controls::Internal {
// The chosen record's metadata of a labelled picker edit.
class TSBtnEditRecord : public TSLabelled<TSBtnEdit> {
public:
    explicit TSBtnEditRecord(TComponent* AOwner);
    int Sonnum = 0;
    int Rec = 0;
    std::string PerSonCode;
    TSubjectType SubjectType = stAll;
    bool CheckSpace = false;
    std::string FieldName;
    bool ParamIsID = false;
    bool ImmeEvaluate = false;
};
} // namespace karst::controls::Internal

class TSCustomLabelBtnEdit : public karst::controls::Internal::TSBtnEditRecord {
public:
    explicit TSCustomLabelBtnEdit(TComponent* AOwner) : TSBtnEditRecord(AOwner) {}
};

// The button edit that forms place.
class TSLabelBtnEdit : public TSCustomLabelBtnEdit {
public:
    explicit TSLabelBtnEdit(TComponent* AOwner) : TSCustomLabelBtnEdit(AOwner) {}
};

// ---- dates ----------------------------------------------------------------------

class TSLabelDate : public karst::controls::Internal::TSLabelled<TDateTimePicker> {
public:
    explicit TSLabelDate(TComponent* AOwner) : TSLabelled(AOwner) {}
    TPararType Paratype = bNo;
    bool IsConditionType = false;
    TFrameWork FrameWork = fwNo;
};

// A date field that may be left empty: a mask edit for yyyy-mm-dd, a
// calendar drop-down and a clear button "清".
class TSEmptyDate : public TControlT<QWidget> {
public:
    explicit TSEmptyDate(TComponent* AOwner);
    // Empty text when nothing is entered (not the blank mask).
    std::string GetDateStr() const;
    void SetDateStr(const std::string& v);
    bool GetTabStopAll() const;
    virtual void SetTabStopAll(const bool& v);
    TProperty<&TSEmptyDate::GetDateStr, &TSEmptyDate::SetDateStr> DateStr{this};
    TProperty<&TSEmptyDate::GetTabStopAll, &TSEmptyDate::SetTabStopAll> TabStop{this};
    TNotifyEvent OnChange;
    // A date chosen in the calendar, written as yyyy-mm-dd.
    void ChooseDate(double date);
    // What the clear button does.
    void ClearDate();
    TEdit* MaskEdit() const { return mask_; }
    TDateTimePicker* Calendar() const { return calendar_; }
    TSpeedButton* ClearButton() const { return clear_; }
    void LayoutParts();
    void SetBounds(int l, int t, int w, int h) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    virtual void maskExit();
    TEdit* mask_;
    TDateTimePicker* calendar_;
    TSpeedButton* clear_;
    QWidget* topLine_;
    QWidget* bottomLine_;
    QWidget* rightLine_;
};

class TSLabelEmptyDate : public karst::controls::Internal::TSLabelled<TSEmptyDate> {
public:
    explicit TSLabelEmptyDate(TComponent* AOwner) : TSLabelled(AOwner) {}
    TPararType Paratype = bNo;
    bool IsConditionType = false;
    TFrameWork FrameWork = fwNo;
};

// ---- combo box and memo ------------------------------------------------------------

class TSCustomLabelComBox : public karst::controls::Internal::TSLabelled<TComboBox> {
public:
    static constexpr int ValueColumns = 9;
    explicit TSCustomLabelComBox(TComponent* AOwner);
    // The hidden value of an item: empty for a cell never written and for a
    // column or index outside the table.
    std::string GetItemValue(int column, int index) const;
    void SetItemValue(int column, int index, const std::string& value);
    int Sonnum = 0;
    bool IsConditionType = false;
    TFrameWork FrameWork = fwNo;
    TNotifyEvent OnHintEvent;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::array<std::map<int, std::string>, ValueColumns> values_;
};

class TSLabelComboBox : public TSCustomLabelComBox {
public:
    explicit TSLabelComboBox(TComponent* AOwner) : TSCustomLabelComBox(AOwner) {}
    TPararType Paratype = bNo;
};

class TSCustomLabelMemo : public karst::controls::Internal::TSLabelled<TMemo> {
public:
    explicit TSCustomLabelMemo(TComponent* AOwner) : TSLabelled(AOwner) {}
    int Sonnum = 0;
    bool IsConditionType = false;
    TNotifyEvent ONHintEvent;
    // Always empty.
    std::string txt() const { return {}; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TSLabelMemo : public TSCustomLabelMemo {
public:
    explicit TSLabelMemo(TComponent* AOwner) : TSCustomLabelMemo(AOwner) {}
    std::string Typeid;
    TPararType Paratype = bNo;
    TSBoundLabel* EditLabel() const { return BoundLabel(); }
};

// ---- label label ----------------------------------------------------------------------

// Shows CaptionName, CaptionDevide and CaptionValue run together (only the
// value while LabelVisible is off).
class TSLabelLabel : public TLabel {
public:
    explicit TSLabelLabel(TComponent* AOwner);
    std::string GetCaptionName() const { return name_; }
    void SetCaptionName(const std::string& v);
    std::string GetCaptionDevide() const { return devide_; }
    void SetCaptionDevide(const std::string& v);
    std::string GetCaptionValue() const { return value_; }
    void SetCaptionValue(const std::string& v);
    bool GetLabelVisible() const { return labelVisible_; }
    void SetLabelVisible(const bool& v);
    TProperty<&TSLabelLabel::GetCaptionName, &TSLabelLabel::SetCaptionName> CaptionName{this};
    TProperty<&TSLabelLabel::GetCaptionDevide, &TSLabelLabel::SetCaptionDevide> CaptionDevide{this};
    TProperty<&TSLabelLabel::GetCaptionValue, &TSLabelLabel::SetCaptionValue> CaptionValue{this};
    TProperty<&TSLabelLabel::GetLabelVisible, &TSLabelLabel::SetLabelVisible> LabelVisible{this};
    bool ParamIsID = true;
    std::string Typeid;
    int Sonnum = 0;
    TBaseSelectOptions SelectOptions;
    TPararType Paratype = bNo;
    bool IsConditionType = false;
    TFrameWork FrameWork = fwNo;
    TNotifyEvent OnAfterChange;

protected:
    void recompute();
    std::string name_, devide_ = " : ", value_;
    bool labelVisible_ = true;
};

// ---- check boxes, radio buttons, groups -------------------------------------------------

class TSCheckBox : public TCheckBox {
public:
    explicit TSCheckBox(TComponent* AOwner) : TCheckBox(AOwner) {}
    TPararType Paratype = bNo;
    bool IsMutBill = false;
    std::string DataValue;
    TFrameWork FrameWork = fwNo;
    TNotifyEvent OnHintEvent;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TSRadioButton : public TRadioButton {
public:
    explicit TSRadioButton(TComponent* AOwner) : TRadioButton(AOwner) {}
    TPararType Paratype = bNo;
    TNotifyEvent OnHintEvent;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TSRadioGroup : public TRadioGroup {
public:
    explicit TSRadioGroup(TComponent* AOwner) : TRadioGroup(AOwner) {}
    TPararType Paratype = bNo;
    TNotifyEvent OnHintEvent;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TSGroupBox : public TGroupBox {
public:
    explicit TSGroupBox(TComponent* AOwner) : TGroupBox(AOwner) {}
    TPararType Paratype = bNo;
    bool ShowCaption = true;
};

// Kinds whose button-edit text may only come from the picker.
bool IsPickerOnlyKind(TPararType kind);
// The 12 x 12 picture of the labelled button edit's button.
QImage BtnEditGlyph();
