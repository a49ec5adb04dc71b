// The three fixed-asset reports in one window: the asset list ('L'), the
// depreciation table ('D') and the accumulated work ('W') of a period and
// department.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmCapitalQuery : public TfrmMDIParent {
public:
    TfrmCapitalQuery(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnCard = nullptr;
    TKarstTButton* btnCondition = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void BuildConditions();
    bool AskConditions();
    void LoadQuery();
    void OpenRowCard();
};

// Asks the conditions and loads; nullptr (the window closed) when the
// first box is cancelled.
TfrmCapitalQuery* OpenCapitalQuery(char kind);
