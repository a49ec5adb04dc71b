// A scroll box that tells its owner when it has been scrolled: OnHScroll and
// OnVScroll fire for every change of position (a dragged thumb fires at
// every step); releasing the thumb fires nothing more.
#pragma once
#include "platform/ui/StdCtrls.h"

class TERScrollBox : public TScrollBox {
public:
    explicit TERScrollBox(TComponent* AOwner);
    std::string ClassName() const override { return "TERScrollBox"; }
    TNotifyEvent OnVScroll;
    TNotifyEvent OnHScroll;

protected:
    void scrollContentsBy(int dx, int dy) override;
};
