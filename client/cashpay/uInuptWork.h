// The work of the period of the assets depreciated by work done
// (固定资产工作量录入).
#pragma once
#include "uMDIParent.h"

#include <set>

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
    // Sends every line with a work amount above 0, and 0 for a line whose
    // stored amount was emptied (the amount is taken back); the count
    // saved, or -1 when the server refused a line (told, and the window
    // loaded again).
    int SaveWork();

private:
    // The cards whose work of the period the server holds, as loaded.
    std::set<long long> stored_;
};

TfrmInuptWork* OpenInuptWork();
