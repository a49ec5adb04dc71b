// The work of the period of the assets depreciated by work done
// (固定资产工作量录入).
#pragma once
#include "uMDIParent.h"

class TVibGridsM;

class TfrmInuptWork : public TfrmMDIParent {
public:
    explicit TfrmInuptWork(TComponent* AOwner);

    TVibGridsM* GrdMain = nullptr;
    TKarstTButton* btnSave = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void LoadWork();
    // Sends every line with a work amount above 0; the count saved, or -1
    // when the server refused a line (told, and the window loaded again).
    int SaveWork();
};

TfrmInuptWork* OpenInuptWork();
