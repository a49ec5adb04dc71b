// The designer's ruler.
#include "UnRuler.h"
#include <cmath>

namespace Print {

namespace {
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

TCRDesignerRuler::TCRDesignerRuler(TComponent* AOwner) : TCustomControl(AOwner)
{
    Color = clBtnFace;
    Font->Color = clBtnText;
    setMouseTracking(true);
    OnMouseMove = [this](TObject*, TShiftState, int x, int y) { MoveMarker(orientation_ == 0 ? x : y); };
    SetUnits(0);
    Repaints = 0;
}

void TCRDesignerRuler::TakeUnitSettings()
{
    const double perCm = Ppi / 2.54;
    switch (units_) {
    case 0:
        TicksPerLabel = Nearest(Ppi / 10.0);
        PixelsPerTick = static_cast<double>(Ppi) / TicksPerLabel;
        ValuePerTick = static_cast<float>(PixelsPerTick);
        HalfTicks = true;
        break;
    case 1:
        TicksPerLabel = 8;
        PixelsPerTick = Ppi / 8.0;
        ValuePerTick = 0.125f;
        HalfTicks = true;
        break;
    case 2:
        TicksPerLabel = 5;
        PixelsPerTick = perCm / 5;
        ValuePerTick = 2;
        HalfTicks = false;
        break;
    default:
        TicksPerLabel = 5;
        PixelsPerTick = perCm / 5;
        ValuePerTick = 2000;
        HalfTicks = false;
        break;
    }
}

void TCRDesignerRuler::Changed()
{
    ++Repaints;
    update();
}

void TCRDesignerRuler::SetUnits(int u)
{
    if (u == units_) return;
    units_ = u;
    TakeUnitSettings();
    Changed();
}

void TCRDesignerRuler::SetOrientation(int o)
{
    if (o == orientation_) return;
    orientation_ = o;
    Changed();
}

void TCRDesignerRuler::Metrics()
{
    const int l = Nearest(Ppi * 0.1354);
    if (orientation_ == 0) {
        BandOffset = (Height - l) / 2;
        MarkerLength = l;
        BandRect = {0, BandOffset, Width, Height - BandOffset};
    } else {
        BandOffset = (Width - l) / 2;
        MarkerLength = Nearest(Ppi * 0.1458);
        BandRect = {BandOffset, 0, Width - BandOffset, Height};
    }
}

std::string TCRDesignerRuler::LabelText(double v)
{
    std::string t = v < 10000 ? std::to_string(Nearest(v)) : std::to_string(Nearest(v / 1000)) + "k";
    if (t.size() > 10) t.resize(10);
    return t;
}

std::vector<TCRDesignerRuler::TTick> TCRDesignerRuler::Ticks() const
{
    std::vector<TTick> ticks;
    const int length = orientation_ == 0 ? Width : Height;
    const int thick = orientation_ == 0 ? BandRect.Bottom - BandRect.Top : BandRect.Right - BandRect.Left;
    double sum = 0;
    int p = 0;
    for (int i = 0; p < length; ++i) {
        TTick t{p, thick / 4, {}};
        if (i % TicksPerLabel == 0) {
            t.Length = thick;
            t.Label = LabelText(i * static_cast<double>(ValuePerTick));
        } else if (HalfTicks && TicksPerLabel >= 2 && i % (TicksPerLabel / 2) == 0) {
            t.Length = thick / 2;
        }
        ticks.push_back(t);
        sum += PixelsPerTick;
        p = Nearest(sum);
    }
    return ticks;
}

void TCRDesignerRuler::MoveMarker(int pos)
{
    if (!Visible || !Enabled) return;
    Metrics();
    if (orientation_ == 0) MarkerX = std::max(pos, BandRect.Left);
    else MarkerY = std::min(pos, BandRect.Bottom);
    update();
}

void TCRDesignerRuler::Paint()
{
    if (!Visible || !Enabled) return;
    Metrics();
    Canvas->Brush->Color = Color;
    Canvas->FillRect({0, 0, Width, Height});
    Canvas->Brush->Color = clWindow;
    Canvas->FillRect(BandRect);
    Canvas->Font->Name = "Small Fonts";
    Canvas->Font->Size = 6;
    Canvas->Font->Color = Font->Color;
    Canvas->Pen->Color = Font->Color;
    Canvas->Pen->Width = 1;
    const int w0 = Canvas->TextWidth("0"), h0 = Canvas->TextHeight("0");
    int i = 0;
    for (const TTick& t : Ticks()) {
        if (!t.Label.empty()) {
            if (orientation_ == 0) {
                Canvas->TextOut(t.Pos + 2, BandRect.Bottom - h0, t.Label);
            } else {
                int y = t.Pos + 2;
                const int x = BandRect.Right - w0 - 2;
                for (char ch : t.Label) {
                    Canvas->TextRect({x, y, x + w0, y + h0}, x, y, std::string(1, ch));
                    y += h0 - 2;
                }
            }
        }
        if (i >= 1) {
            if (orientation_ == 0) {
                Canvas->MoveTo(t.Pos, BandOffset);
                Canvas->LineTo(t.Pos, BandOffset + t.Length);
            } else {
                Canvas->MoveTo(BandOffset, t.Pos);
                Canvas->LineTo(BandOffset + t.Length, t.Pos);
            }
        }
        ++i;
    }
    // The marker is drawn over the scale; each paint draws the whole ruler,
    // so one marker is ever visible.
    if (orientation_ == 0 && MarkerX >= 0) {
        Canvas->MoveTo(MarkerX, BandOffset);
        Canvas->LineTo(MarkerX, BandOffset + MarkerLength);
    } else if (orientation_ == 1 && MarkerY >= 0) {
        Canvas->MoveTo(BandOffset, MarkerY);
        Canvas->LineTo(BandOffset + MarkerLength, MarkerY);
    }
}

} // namespace Print
