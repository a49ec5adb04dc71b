// The older generation: its vocabulary, buttons, edits and number texts.
#include "KarstOldCtrls.h"

#include "KarstOther.h"
#include "StrUtils.h"

#include <algorithm>
#include <cmath>

using karst::ui::Fire;

namespace older {

// The kind crosses to the newer enum by its ordinal, so the two numberings must stay in step; kind
// 35 is caught first because it is the one that differs.
std::string GetBtnCaption(TBtnType kind)
{
    if (kind == gbtStockList) return "库存列表";
    return ::GetBtnCaption(::TBtnType(kind));
}

int GetBtnImageIndex(TBtnType kind) { return int(kind); }

double StrToFloatOld(std::string_view text) { return StrToFloatLoose(text, "0.0000"); }

std::string FloatToStrOld(double value)
{
    std::string out;
    // Rounding comes first and the text second, so 1.23456 becomes "1.2346" while 2.5 stays "2.5"
    // with no padding zeros.
    FloatToText(out, RoundWithFormat("0.0000", value));
    return out;
}

bool IsPickerOnlyKind(TBasicType kind)
{
    // The range test relies on the enum order, 1 to 9; btNo is 0 and falls through to false.
    if (kind >= btAtype && kind <= btDtype) return true;
    switch (kind) {
    case btArea:
    case btOperator:
    case btKType2:
    case btEType2:
    case btFBType:
        return true;
    default:
        return false;
    }
}

// ---- buttons ------------------------------------------------------------------------------

TGBitbtn::TGBitbtn(TComponent* AOwner) : TBitBtn(AOwner) { setMouseTracking(true); }

void TGBitbtn::SetBtntype(const TBtnType& v)
{
    btntype_ = v;
    BtnTag = GetBtnImageIndex(v);
    // The present caption is the starting value because ApplyKindCaption leaves it untouched for
    // custom kinds; gbtNone empties it.
    std::string caption = GetCaption();
    karst::controls::Internal::ApplyKindCaption(caption, GetBtnCaption(v), v == gbtNone);
    SetCaption(caption);
}

void TGBitbtn::mouseMoveEvent(QMouseEvent* e)
{
    // The hint fires before the base handler, and mouse tracking, switched on in the constructor,
    // makes it fire even with no button held.
    Fire(OnHintEvent, this);
    TBitBtn::mouseMoveEvent(e);
}

TGSpeedBtn::TGSpeedBtn(TComponent* AOwner) : TSpeedButton(AOwner) { setMouseTracking(true); }

void TGSpeedBtn::SetBtntype(const TBtnType& v)
{
    btntype_ = v;
    BtnTag = GetBtnImageIndex(v);
    std::string caption = GetCaption();
    karst::controls::Internal::ApplyKindCaption(caption, GetBtnCaption(v), v == gbtNone);
    SetCaption(caption);
}

void TGSpeedBtn::mouseMoveEvent(QMouseEvent* e)
{
    Fire(OnHintEvent, this);
    TSpeedButton::mouseMoveEvent(e);
}

void TGCheckBox::mousePressEvent(QMouseEvent* e)
{
    // Here the hint comes with a press, not a move, so the box needs no mouse tracking.
    Fire(OnHintEvent, this);
    TCheckBox::mousePressEvent(e);
}

// ---- combo box and empty date ------------------------------------------------------------------

std::string TCustomLabelComBox::GetItemValue(int column, int index) const
{
    // An unknown column and an index with no stored value both read as empty text.
    if (column < 0 || column >= ValueColumns) return {};
    auto it = values_[std::size_t(column)].find(index);
    return it == values_[std::size_t(column)].end() ? std::string() : it->second;
}

void TCustomLabelComBox::SetItemValue(int column, int index, const std::string& value)
{
    // Bad columns and negative indexes are dropped silently, but the index is not compared with
    // the item count, so values may be set before their items exist.
    if (column < 0 || column >= ValueColumns || index < 0) return;
    values_[std::size_t(column)][index] = value;
}

TEmptyDate::TEmptyDate(TComponent* AOwner) : TSEmptyDate(AOwner)
{
    calendar_->SetTabStop(false);
    // The handler passes on this control as the sender, so users of the event do not see the inner
    // mask edit.
    mask_->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { Fire(OnKeyDown, this, key, shift); };
}

void TEmptyDate::SetTabStopAll(const bool& v) { mask_->SetTabStop(v); }

// ---- the older button edit ------------------------------------------------------------------------

void TQelBtnEdit::ExitCheck()
{
    const std::string text = GetText();
    switch (GetDataType()) {
    case dtTotal:
    case dtPrice:
    case dtTaxRate:
    case dtTaxPrice:
    case dtQty:
    case dtDouble: {
        double v = StrToFloatOld(text);
        if (v < minValue_) v = minValue_;
        // The upper limit is applied last and wins if the limits cross. With a maximum of 10,
        // "12.34567" is scanned as 12.3457 and written back as "10".
        if (v > maxValue_) v = maxValue_;
        edit_->SetText(FloatToStrOld(v));
        break;
    }
    default:
        // Integers, dates and texts are checked as the newer edit does.
        TSBtnEdit::ExitCheck();
        break;
    }
}

TCustomLabelBtnEdit::TCustomLabelBtnEdit(TComponent* AOwner) : TOldLabelled<TQelBtnEdit>(AOwner, false)
{
    Glyph()->SetImage(BtnEditGlyph());
    // The button is told of the change only after the image is in place.
    button_->GlyphChanged();
}

} // namespace older
