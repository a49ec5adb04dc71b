// Small builders shared by the administration windows: named controls on a
// parent, placed by absolute geometry.
#pragma once

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "Ui.h"

#include <string>

namespace karst::admin::Internal {

// Works for any control type that can be built from an owner alone. The parent may be null, as in
// the automatic backup window; Parent is then left as the constructor set it.
template <class T>
T* Make(TComponent* owner, TControl* parent, const std::string& name, int left, int top, int width, int height)
{
    auto* c = new T(owner);
    c->Name = name;
    if (parent)
        c->Parent = parent;
    c->SetBounds(left, top, width, height);
    return c;
}

// The height is fixed at 17; a caption that needs more than 300 in width must pass its own.
inline TLabel* MakeLabel(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption,
                         int left, int top, int width = 300)
{
    auto* l = Make<TLabel>(owner, parent, name, left, top, width, 17);
    l->Caption = caption;
    return l;
}

// At the default width of 75, a step of 85 between left positions leaves a gap of 10.
inline TSBitbtn* MakeBtn(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption,
                         int left, int top, int width = 75)
{
    auto* b = Make<TSBitbtn>(owner, parent, name, left, top, width, 25);
    b->Caption = caption;
    return b;
}

} // namespace karst::admin::Internal
