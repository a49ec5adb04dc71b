// The scale drawn along the top and the left edge of the template in the
// report designer: a white band with ticks and numbers in screen pixels,
// inches, millimetres or micrometres, and a marker line that follows the
// mouse.
#pragma once
#include "platform/ui/Controls.h"
#include <string>
#include <vector>

namespace Print {

class TCRDesignerRuler : public TCustomControl {
public:
    explicit TCRDesignerRuler(TComponent* AOwner);
    std::string ClassName() const override { return "TCRDesignerRuler"; }

    // 0 screen pixels, 1 inches, 2 millimetres, 3 micrometres.
    int Units() const { return units_; }
    void SetUnits(int u);
    // 0 horizontal, 1 vertical.
    int Orientation() const { return orientation_; }
    void SetOrientation(int o);
    void MoveMarker(int pos);

    int Ppi = 96;
    double PixelsPerTick = 9.6;
    int TicksPerLabel = 10;
    float ValuePerTick = 9.6f;
    bool HalfTicks = true;
    int BandOffset = 0;
    TRect BandRect;
    int MarkerLength = 0;
    int MarkerX = -1, MarkerY = -1;
    // Repaints asked for since the ruler was made (tests).
    int Repaints = 0;

    struct TTick {
        int Pos;
        int Length;
        std::string Label;   // empty for a tick without a number
    };
    // The band and marker sizes for the current size and orientation.
    void Metrics();
    // The ticks of the whole length, as the paint draws them.
    std::vector<TTick> Ticks() const;
    static std::string LabelText(double value);

protected:
    void Paint() override;

private:
    void TakeUnitSettings();
    void Changed();
    int units_ = -1;
    int orientation_ = 0;
};

} // namespace Print
