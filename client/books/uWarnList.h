// The alarm book: five alarm lists in one window (overdue receivables,
// goods above and below their limits, purchase and sales orders due), one
// chosen in a tree, and the setting that opens the book after login.
#pragma once
#include "uMDIParent.h"

class TVibGrid;
class TTreeView;

class TfrmWarnList : public TfrmMDIParent {
public:
    explicit TfrmWarnList(TComponent* AOwner);

    TTreeView* trvList = nullptr;
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;
    int CurrentList = 0;

    void LoadList(int list);
    void ShowCount(const std::string& name);
    // Selecting list n (the tree's n-th node).
    void trvListChange(int list);
    void btnPrintClick();
    void SCheckBox1Click();
    // The right a list needs; empty when none.
    static const char* ListRight(int list);
};

TfrmWarnList* OpenWarnList();
