// Panels, the hover image and the check list box with values.
#include "KarstPanels.h"

#include "ClientDataSet.h"
#include "StrUtils.h"

#include <algorithm>

// ---- panels ----------------------------------------------------------------------------

TKarstkPanel::TKarstkPanel(TComponent* AOwner) : TPanel(AOwner)
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
}

TKarstShadowPanel::TKarstShadowPanel(TComponent* AOwner) : TPanel(AOwner)
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    // The face is created after the shadow so that it lies above it.
    shadow_ = new TShape(this);
    face_ = new TShape(this);
    // Both shapes must exist before this call and the next, which use them without a null check. A
    // SetBounds made while TPanel is being constructed cannot reach this class's override, so the
    // first layout is done here.
    applyColors();
    LayoutShapes();
}

void TKarstShadowPanel::applyColors()
{
    shadow_->Brush->Color = shadowColor_;
    shadow_->Pen->Color = shadowColor_;
    face_->Brush->Color = faceColor_;
    // The face is outlined in the shadow colour, so changing that colour also changes the face's
    // border.
    face_->Pen->Color = shadowColor_;
    shadow_->update();
    face_->update();
}

void TKarstShadowPanel::SetFaceColor(const TColor& v)
{
    faceColor_ = v;
    applyColors();
}

void TKarstShadowPanel::SetShadowColor(const TColor& v)
{
    shadowColor_ = v;
    applyColors();
}

void TKarstShadowPanel::SetShape(const TShapeType& v)
{
    // Face and shadow take the same shape, otherwise the shadow would not match the outline above
    // it; GetShape reads the face alone.
    shadow_->Shape = v;
    face_->Shape = v;
    shadow_->update();
    face_->update();
}

void TKarstShadowPanel::SetShadowOffset(const int& v)
{
    offset_ = v;
    LayoutShapes();
}

void TKarstShadowPanel::SetShapeVisible(const bool& v)
{
    // The two are shown and hidden together, since GetShapeVisible asks only the face.
    shadow_->SetVisible(v);
    face_->SetVisible(v);
}

void TKarstShadowPanel::LayoutShapes()
{
    // A panel of 100 by 40 with offset 2 gives a face of 98 by 38 at (0, 0) and a shadow of that
    // size at (2, 2), ending at the panel's edges. A panel smaller than the offset gives size 0,
    // not a negative one.
    const int w = std::max(0, GetWidth() - offset_), h = std::max(0, GetHeight() - offset_);
    face_->SetBounds(0, 0, w, h);
    shadow_->SetBounds(face_->GetLeft() + offset_, face_->GetTop() + offset_, w, h);
}

void TKarstShadowPanel::SetBounds(int l, int t, int w, int h)
{
    TPanel::SetBounds(l, t, w, h);
    LayoutShapes();
}

void TKarstShadowPanel::paintEvent(QPaintEvent* e)
{
    // A resize that does not pass through SetBounds, such as one by a Qt layout, is caught up with
    // here.
    LayoutShapes();
    TPanel::paintEvent(e);
}

// ---- hover image ----------------------------------------------------------------------------

TKarstImage::TKarstImage(TComponent* AOwner) : TImage(AOwner), dynamic_(new TPicture), saved_(new TPicture) {}

TKarstImage::~TKarstImage()
{
    // Both pictures are owned by this image and have no other owner to free them.
    delete dynamic_;
    delete saved_;
}

void TKarstImage::SetDynamicPicture(const TPicture* p)
{
    // A null picture switches the swapping off, because MouseEnter and MouseLeave test for an
    // empty one.
    if (!p) {
        dynamic_->Clear();
        return;
    }
    dynamic_->Assign(p->Graphic());
}

void TKarstImage::MouseEnter()
{
    if (!dynamic_->Empty()) {
        // The shown picture must be saved before it is replaced, as MouseLeave restores from this
        // copy.
        saved_->Assign(Picture->Graphic());
        Picture->Assign(dynamic_->Graphic());
        update();
    }
    // The parent is told even when there is no second picture to show.
    notifyParent(true);
}

void TKarstImage::MouseLeave()
{
    if (!dynamic_->Empty()) {
        // A leave without an earlier enter has nothing saved, so the current picture is stored and
        // put back, and the display stays as it was.
        if (saved_->Empty()) saved_->Assign(Picture->Graphic());
        Picture->Assign(saved_->Graphic());
        update();
    }
    notifyParent(false);
}

void TKarstImage::notifyParent(bool enter)
{
    // The parent need not be a notice target; for any other parent, or none, the cast gives null
    // and nothing is sent.
    auto* target = dynamic_cast<TMouseNoticeTarget*>(GetParent());
    if (!target) return;
    // This runs inside Qt event handlers, and exceptions must not travel through Qt's event loop.
    try {
        if (enter) target->ChildMouseEnter(this);
        else target->ChildMouseLeave(this);
    } catch (...) {
        karst::ui::HandleCurrentException();
    }
}

void TKarstImage::enterEvent(QEnterEvent* e)
{
    TImage::enterEvent(e);
    MouseEnter();
}

void TKarstImage::leaveEvent(QEvent* e)
{
    TImage::leaveEvent(e);
    MouseLeave();
}

// ---- check list box --------------------------------------------------------------------------

int TSCheckListBox::AddItem(const std::string& text, const std::string& value)
{
    // Texts and values are matched by position alone, so an add is refused once the lengths
    // differ, for example after only one of the two was cleared.
    if (Items->Count() != int(values_.size())) return -1;
    const int i = Items->Add(text);
    values_.push_back(value);
    const int j = int(values_.size()) - 1;
    if (i != j) {
        // The two lists disagree (a sorted list placed the text elsewhere):
        // the value, added last, is taken back out.
        values_.pop_back();
        return -1;
    }
    return i;
}

std::string TSCheckListBox::GetValue(int index) const
{
    // Both lengths are checked because Values() lets callers clear the values while the items
    // remain.
    if (index < 0 || index >= Items->Count() || index >= int(values_.size())) return {};
    return values_[std::size_t(index)];
}

void TSCheckListBox::LoadFromDataSet(TClientDataSet* DataSet, const std::string& TextField,
                                     const std::string& ValueField, const std::string& CheckField)
{
    if (!DataSet || !DataSet->Active()) return;
    // Records are appended to what the box already holds, and the data set is left at its end.
    while (!DataSet->Eof()) {
        if (!TextField.empty()) {
            const std::string text = DataSet->FieldByName(TextField)->AsString();
            const std::string value = ValueField.empty() ? std::string(" ") : DataSet->FieldByName(ValueField)->AsString();
            AddItem(text, value);
        }
        if (!CheckField.empty() && !ValueField.empty() && Items->Count() > 0) {
            // The match is exact after trimming: "1" and "True" check the item, while "true" or
            // "Y" uncheck it.
            const std::string c = Trim(DataSet->FieldByName(CheckField)->AsString());
            SetChecked(Items->Count() - 1, c == "1" || c == "True");
        }
        DataSet->Next();
    }
}
