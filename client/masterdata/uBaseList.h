// The base tree list: one kind's tree walked level by level, with adding
// beside and below the current row, editing, viewing and deleting records,
// a flat list of a class or of the whole kind, and the built-in entry of
// the three fixed-asset lists.
#pragma once
#include "uMDIParent.h"

#include "KarstHelp.h"

#include <array>
#include <string>

class TVibGrid;

class TfrmBaseList : public TfrmMDIParent, public TBaseListRefresh {
public:
    TfrmBaseList(TComponent* AOwner, char AKind);

    TVibGrid* GrdMain = nullptr;
    TLabel* lblPath = nullptr;
    TCheckBox* cbDelete = nullptr;
    TKarstTButton* tbtLook = nullptr;
    TKarstTButton* tbnAdd = nullptr;
    TKarstTButton* tbtEdit = nullptr;
    TKarstTButton* tbtDel = nullptr;
    TKarstTButton* tbtAddSon = nullptr;
    TKarstTButton* tbtList = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnReturn = nullptr;
    TKarstTButton* tbtClose = nullptr;

    // The level whose children are shown ("00000" at creation), the level
    // kept by 增加下级 while its dialog is open, and the names of the
    // classes entered at the levels 1 to 9.
    std::string CurrentLevel = "00000";
    std::string SavedLevel;
    std::array<std::string, 10> LevelNames;
    // The class whose leaves the 列表 shows ("00000" for the whole kind);
    // empty while the tree is shown.
    std::string ListedUnder;

    char BaseListKind() const override { return Kind; }
    void ReloadCurrentLevel() override { LoadLevel(); }

    void DeclareColumns();
    void LoadLevel();
    void ApplyDeletedFilter();
    void ShowPath();
    // Cells of the current row.
    std::string RowCell(const char* field) const;

    void GridDblClick();
    void ReturnClick();
    void AddClick();
    void AddSonClick();
    void EditClick();
    void LookClick();
    void DeleteClick();
    void ListClick();
    // The entry of the fixed-asset lists: 'A' add, 'E' edit, 'R' view.
    void BuiltInEntry(char mode);

private:
    bool isFixedAssetKind() const { return Kind == '1' || Kind == '2' || Kind == '3'; }
    // False, after saying so and reading the level again, when the record
    // under the row's id no longer has the row's full name and code.
    bool rowStillHolds(const std::string& id, const std::string& fullName, const std::string& code, const char* then);
    void fillGrid();
    // Fills the grid with the leaves under ListedUnder; false when the
    // server refused the list.
    bool loadList();
};

// Opens the list of a kind as an MDI child of the main window.
TfrmBaseList* OpenBaseList(char kind);
