// Opening receivables (R), payables (P) and account balances (A): the
// client, supplier or account tree walked level by level, the opening
// amount of a leaf typed in, all through "d_iniModifyAccount". Once the
// books are started the window only shows the balances.
#pragma once
#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <array>
#include <string>

class TVibGrid;
class TKarstTButton;

class Tfrminiarap : public TfrmMDIParent {
public:
    Tfrminiarap(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TLabel* lblPath = nullptr;
    TLabel* lblKaiZhang = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbList = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnreFresh = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;

    // The level shown (empty when the window opens: the root), the names of
    // the classes entered at the levels 1 to 9, and whether the flat list is
    // shown.
    std::string CurrentLevel;
    std::array<std::string, 10> LevelNames;
    bool ListMode = false;
    // The result of the last call of the procedure.
    int LastResult = 0;

    void DeclareColumns();
    void LoadLevel();
    void ShowPath();
    std::string RowCell(const char* field) const;

    void EditClick();
    void GridDblClick();
    void ReturnClick();
    void RefreshClick();
    void ListClick();

private:
    int call(const std::string& id, const char* rw, const char* expand, const char* direction, const Variant& amount);
    void report(int rc);
};

Tfrminiarap* OpenIniArap(char kind);
