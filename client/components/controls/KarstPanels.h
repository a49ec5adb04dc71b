// Small visual classes: the bevel-less panel that lays out nearly every
// form, a panel drawing a coloured shape over a drop shadow, an image that
// swaps to a second picture under the mouse and tells its parent, and a
// check list box keeping a value per item and filling itself from a data
// set.
#pragma once
#include "Ui.h"

#include <string>
#include <vector>

class TClientDataSet;

// The panel of the forms: created with no bevel at all.
class TKarstkPanel : public TPanel {
public:
    explicit TKarstkPanel(TComponent* AOwner);
};

class TKarstShadowPanel : public TPanel {
public:
    explicit TKarstShadowPanel(TComponent* AOwner);
    TColor GetFaceColor() const { return faceColor_; }
    void SetFaceColor(const TColor& v);
    TColor GetShadowColor() const { return shadowColor_; }
    void SetShadowColor(const TColor& v);
    TShapeType GetShape() const { return face_->Shape; }
    void SetShape(const TShapeType& v);
    int GetShadowOffset() const { return offset_; }
    void SetShadowOffset(const int& v);
    bool GetShapeVisible() const { return !face_->isHidden(); }
    void SetShapeVisible(const bool& v);
    TProperty<&TKarstShadowPanel::GetFaceColor, &TKarstShadowPanel::SetFaceColor> FaceColor{this};
    TProperty<&TKarstShadowPanel::GetShadowColor, &TKarstShadowPanel::SetShadowColor> ShadowColor{this};
    TProperty<&TKarstShadowPanel::GetShape, &TKarstShadowPanel::SetShape> Shape{this};
    TProperty<&TKarstShadowPanel::GetShadowOffset, &TKarstShadowPanel::SetShadowOffset> ShadowOffset{this};
    TProperty<&TKarstShadowPanel::GetShapeVisible, &TKarstShadowPanel::SetShapeVisible> ShapeVisible{this};
    TShape* Face() const { return face_; }
    TShape* ShadowShape() const { return shadow_; }
    // Face at (0, 0) sized to the panel less the offset; the shadow the
    // same size, moved by the offset.
    void LayoutShapes();
    void SetBounds(int l, int t, int w, int h) override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyColors();
    TShape* shadow_;
    TShape* face_;
    TColor faceColor_ = TColor(0xF4C664);
    TColor shadowColor_ = clBlack;
    int offset_ = 2;
};

// A control that wants to know when the mouse enters or leaves one of its
// child images (the navigator's pictures).
class TMouseNoticeTarget {
public:
    virtual ~TMouseNoticeTarget() = default;
    virtual void ChildMouseEnter(TControl* child) = 0;
    virtual void ChildMouseLeave(TControl* child) = 0;
};

class TKarstImage : public TImage {
public:
    explicit TKarstImage(TComponent* AOwner);
    ~TKarstImage() override;
    // Writing copies the given picture.
    TPicture* DynamicPicture() const { return dynamic_; }
    void SetDynamicPicture(const TPicture* p);
    // What the mouse entering and leaving do: swap the pictures and notify
    // the parent.
    void MouseEnter();
    void MouseLeave();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void notifyParent(bool enter);
    TPicture* dynamic_;
    TPicture* saved_;
};

class TSCheckListBox : public TCheckListBox {
public:
    explicit TSCheckListBox(TComponent* AOwner) : TCheckListBox(AOwner) {}
    // The new item's index, or -1 when nothing was added (the items and
    // the values are no longer of equal length).
    int AddItem(const std::string& text, const std::string& value);
    // Empty text outside the items.
    std::string GetValue(int index) const;
    // From the data set's current record to its end; an empty field name
    // means "not given".
    void LoadFromDataSet(TClientDataSet* DataSet, const std::string& TextField, const std::string& ValueField,
                         const std::string& CheckField);
    // The value list (cleared separately from the items, as forms do).
    std::vector<std::string>& Values() { return values_; }

private:
    std::vector<std::string> values_;
};
