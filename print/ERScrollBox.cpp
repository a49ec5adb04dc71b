/*
 * Lets the base class scroll first, then calls each moved axis's handler, if set.
 */
#include "ERScrollBox.h"

TERScrollBox::TERScrollBox(TComponent* AOwner) : TScrollBox(AOwner) {}

void TERScrollBox::scrollContentsBy(int dx, int dy) {
    TScrollBox::scrollContentsBy(dx, dy);
    if (dx != 0 && OnHScroll) OnHScroll(this);
    if (dy != 0 && OnVScroll) OnVScroll(this);
}
