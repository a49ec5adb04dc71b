// Tool bars and buttons whose captions come from the standard button
// kinds, the push and speed buttons of dialogs, and a small flat edit with
// a button and an optional drop-down list.
//
// Pictures: BtnTypePicture draws the program's own picture of a kind;
// LoadBtnTypeImages fills an image list with one picture per kind, at the
// kind's ordinal, for tool bars that take their images from a list.
#pragma once
#include "KarstTypes.h"
#include "Ui.h"

#include <QImage>
#include <cstdint>
#include <functional>

class TKarstToolBar : public TToolBar {
public:
    explicit TKarstToolBar(TComponent* AOwner) : TToolBar(AOwner) {}
};

class TKarstTButton : public TToolButton {
public:
    explicit TKarstTButton(TComponent* AOwner) : TToolButton(AOwner) {}
    TBtnType GetBtnType() const { return btnType_; }
    void SetBtnType(const TBtnType& v);
    bool GetDefaultCaption() const { return defaultCaption_; }
    void SetDefaultCaption(const bool& v);
    TProperty<&TKarstTButton::GetBtnType, &TKarstTButton::SetBtnType> BtnType{this};
    TProperty<&TKarstTButton::GetDefaultCaption, &TKarstTButton::SetDefaultCaption> DefaultCaption{this};
    // The caption the button had before a standard caption replaced it.
    std::string RememberedCaption() const { return remembered_; }

private:
    void applyCaption();
    TBtnType btnType_ = tbtNone;
    bool defaultCaption_ = true;
    std::string remembered_;
};

// Shows or hides the tool buttons of a bar by the operator's rights: a
// visible print button stays visible only with right 10, any other visible
// button only with the right numbered by its Tag (Tag 0 always passes).
// Returns whether printing is allowed (right 10). Hidden buttons stay hidden.
bool ApplyToolBarRights(TToolBar* bar, const std::function<bool(int)>& hasRight);

namespace karst::controls::Internal {
// Caption and tag a button takes for a kind: the caption unless it marks a
// custom kind; tbtNone empties it.
void ApplyKindCaption(std::string& caption, const std::string& standard, bool none);
} // namespace karst::controls::Internal

class TSBitbtn : public TBitBtn {
public:
    explicit TSBitbtn(TComponent* AOwner);
    TBtnType GetBtntype() const { return btntype_; }
    void SetBtntype(const TBtnType& v);
    TProperty<&TSBitbtn::GetBtntype, &TSBitbtn::SetBtntype> Btntype{this};
    int BtnTag = 0;
    bool ShowCaption = true;
    TNotifyEvent OnHintEvent;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    // Caption and image number of a kind.
    void applyKind(const std::string& standard, bool none, int tag);

private:
    TBtnType btntype_ = tbtNone;
};

class TSSpeedBtn : public TSpeedButton {
public:
    explicit TSSpeedBtn(TComponent* AOwner);
    TBtnType GetBtntype() const { return btntype_; }
    void SetBtntype(const TBtnType& v);
    TProperty<&TSSpeedBtn::GetBtntype, &TSSpeedBtn::SetBtntype> Btntype{this};
    int BtnTag = 0;
    TNotifyEvent OnHintEvent;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void applyKind(const std::string& standard, bool none, int tag);

private:
    TBtnType btntype_ = tbtNone;
};

// ---- the flat button edit and its drop-down list -----------------------------------------

// The drop-down list: a floating list with an incremental search.
class TccPopupListbox : public TListBox {
public:
    explicit TccPopupListbox(TComponent* AOwner);
    // A typed character (Backspace and Escape empty the search text);
    // true when the key was taken by the search.
    bool SearchKey(char32_t ch);
    std::string SearchText() const { return search_; }
    // Milliseconds of a monotonic clock; tests replace it.
    std::function<std::int64_t()> TickCount;
    static constexpr int MaxSearch = 32;
    static constexpr std::int64_t SearchResetMs = 2000;

private:
    std::string search_;
    std::int64_t lastKey_ = 0;
};

using TChildKeyEvent = std::function<void(TObject* Sender, TControl* Child, WORD& Key, TShiftState Shift)>;

class TKarstBtnEdit : public TControlT<QWidget> {
public:
    explicit TKarstBtnEdit(TComponent* AOwner);
    ~TKarstBtnEdit() override;

    std::string GetText() const;
    void SetText(const std::string& v);
    std::string GetBtnCaption() const;
    void SetBtnCaption(const std::string& v);
    bool GetButtonEnabled() const;
    void SetButtonEnabled(const bool& v);
    TColor GetBKColor() const;
    void SetBKColor(const TColor& v);
    TColor GetBottomLineColor() const { return bottomLineColor_; }
    void SetBottomLineColor(const TColor& v);
    TProperty<&TKarstBtnEdit::GetText, &TKarstBtnEdit::SetText> Text{this};
    TProperty<&TKarstBtnEdit::GetBtnCaption, &TKarstBtnEdit::SetBtnCaption> BtnCaption{this};
    TProperty<&TKarstBtnEdit::GetButtonEnabled, &TKarstBtnEdit::SetButtonEnabled> ButtonEnabled{this};
    TProperty<&TKarstBtnEdit::GetBKColor, &TKarstBtnEdit::SetBKColor> BKColor{this};
    TProperty<&TKarstBtnEdit::GetBottomLineColor, &TKarstBtnEdit::SetBottomLineColor> BottomLineColor{this};
    TBitmap* Glyph() const;

    // Sets the button's click and the edit's double click together.
    void SetOnButtonClick(TNotifyEvent handler);
    TNotifyEvent OnEditKeyDown;
    TChildKeyEvent OnCtrlKeyDown;

    // Drop-down mode: 0 none, 2 drop-down list; other values show no list.
    int PopupKind() const { return popupKind_; }
    void SetPopupKind(int kind);
    TccPopupListbox* PopupList() const { return list_; }
    TStrings* Items() const;
    bool Dropped() const { return dropped_; }
    void DropDown();
    void CloseUp(bool accept);

    TEdit* InnerEdit() const { return edit_; }
    TSpeedButton* Button() const { return button_; }
    void LayoutParts();
    void SetBounds(int l, int t, int w, int h) override;
    // Key handling of the drop-down; true when the key was swallowed.
    bool DropDownKey(WORD key, TShiftState shift);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TEdit* edit_;
    TSpeedButton* button_;
    TccPopupListbox* list_ = nullptr;
    TNotifyEvent buttonClick_;
    TColor bottomLineColor_ = clGray;
    int popupKind_ = 0;
    bool dropped_ = false;
};

// The program's picture of a button kind (16 x 16); kinds without a
// picture of their own share a plain one.
QImage BtnTypePicture(TBtnType kind);
// Adds one picture per kind, in ordinal order, to the list.
void LoadBtnTypeImages(TImageList* list);
