// The fixed-asset list window: one window for the opening assets ('I'),
// additions ('A'), decreases ('D'), changes ('B'), impairments ('J') and
// the depreciation run of the current period ('Z'). Its tool bar opens the
// card, the decrease dialog and the change history, and runs and reverses
// the depreciation.
#pragma once
#include "uMDIParent.h"

#include <string>

class TVibGrid;

class TfrmCapitalList : public TfrmMDIParent {
public:
    TfrmCapitalList(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnChange = nullptr;
    TKarstTButton* btnHistory = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnDepreciate = nullptr;
    TKarstTButton* btnReverse = nullptr;
    TKarstTButton* btnView = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnExit = nullptr;

    void DeclareColumns();
    void LoadList();
    bool CanModifyCard(long long id);
    long long RowId() const;

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnViewClick();
    void btnChangeClick();
    void btnHistoryClick();
    void btnDepreciateClick();
    void btnReverseClick();
    void GridDblClick();
    void ToggleMark(int row);
};

TfrmCapitalList* OpenCapitalList(char kind);
