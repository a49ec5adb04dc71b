// 计件工种 (kind 'C') and 计件工序 (kind 'O'): the work classes and the work
// orders with their unit price, in one list window; records are added and
// changed in TfrmWorkEdit, which reloads every open list after a save.
#pragma once
#include "uMDIParent.h"

class TVibGrid;

class TfrmWorkList : public TfrmMDIParent {
public:
    TfrmWorkList(TComponent* AOwner, char kind);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    char ListKind = 'C';

    std::string CurrentId() const;
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
};

// Declares the columns of the window's kind and loads its list.
void LoadWorkList(TfrmWorkList* f);
TfrmWorkList* OpenWorkList(char kind);
