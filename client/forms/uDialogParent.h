// The base of the client's modal dialogs: an optional sub tool bar, the
// title plate (two rounded shapes and the title), the main panel and the
// bottom panel for the buttons.
#pragma once
#include "uBaseClass.h"

#include "KarstPanels.h"
#include "KarstToolBar.h"

class TfrmDialogParent : public TfrmBaseClass {
public:
    explicit TfrmDialogParent(TComponent* AOwner);
    TfrmDialogParent(TComponent* AOwner, char AKind, const TParamsList* AList);

    TKarstToolBar* SubToolBar = nullptr;
    TKarstkPanel* TopPanle = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape1 = nullptr;
    TLabel* lblTitle = nullptr;
    TKarstkPanel* MainPanle = nullptr;
    TKarstkPanel* BottomPanle = nullptr;

    std::string Title;
    // Set by descendants and openers before the form is shown: no grid
    // styling (the grids are otherwise styled when it is first shown), the
    // sub tool bar shown, no binding of the condition list.
    bool NoGridStyle = false;
    bool ShowSubToolBar = false;
    bool NoAutoBind = false;

    void FormShow(TObject* Sender) override;
    void SetDialogTitle(const std::string& title);
    // Styles the grids now, for a dialog that applies its list grid's
    // columns before it is shown: the layout is then read under the key it
    // is saved under when the operator changes it.
    void StyleGridsBeforeShow();

private:
    void build();
    bool gridsStyled_ = false;
};
