// The base-record picker: one level of a kind's tree at a time, a search
// over the whole kind, descending into classes and climbing back, choosing
// one row, several marked rows, a class or "all", and adding a record
// through the record dialogs. OpenBaseRecord opens the record dialog of one
// base record by picker kind.
#pragma once
#include "uDialogParent.h"

#include "KarstToolBar.h"
#include "uSysComn.h"

#include <array>
#include <string>

class TVibGrid;
class TSClientDataSet;

// Per picker kind, shared by every picker of the running client: the level
// shown last and the id chosen last.
inline constexpr int PickerKindCount = 19;
extern std::array<std::string, PickerKindCount> PickerLevels;
extern std::array<std::string, PickerKindCount> PickerLastChoices;

class TfrmSelectBase : public TfrmDialogParent {
public:
    TfrmSelectBase(TComponent* AOwner, char callerKind);
    ~TfrmSelectBase() override;

    int PickKind = 0;
    TSubjectType SubjectType = stAll;
    TBaseSelectOptions Options;
    std::string StockId;
    bool TreeMode = true;
    // The last Reload searched a text that no record holds.
    bool SearchMissed = false;
    bool Opening = false;
    bool AutoChoose = false;
    TCArray Chosen;
    std::array<std::string, 10> LevelNames;
    WORD LastKey = 0;

    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* cdsGetRecordSet = nullptr;
    TLabel* lblQuery = nullptr;
    TEdit* edtQueryStr = nullptr;
    TSBitbtn* btnLooK = nullptr;
    TLabel* lblPath = nullptr;
    TSBitbtn* btnSelect = nullptr;
    TSBitbtn* btnSelectClass = nullptr;
    TSBitbtn* btnSelectAll = nullptr;
    TSBitbtn* btnNew = nullptr;
    TSBitbtn* btnReturn = nullptr;
    TSBitbtn* btnClose = nullptr;

    void FormShow(TObject* Sender) override;
    // The columns and title of the kind.
    void SetupColumns();
    // A search when `text` is not empty (falling back to the level when it
    // finds nothing), else the level; then the grid.
    void Reload(const std::string& text);
    void LoadLevel();
    bool Search(const std::string& text);
    void SetButtons();
    void GoToLastChoice();
    // The search hit whose code, else whose full name, is `text` (letter
    // case aside): its row, 0 when none is.
    int TypedRecordRow(const std::string& text) const;
    // Makes that row current, when there is one.
    void GoToTypedRecord(const std::string& text);
    void ShowPath();

    // The current row's cells.
    std::string RowCell(const char* field) const;
    bool RowIsClass() const;
    bool HasMultiSelect() const;   // pMultiSelect on a kind with a SEL column

    void GridDblClick();
    void SelectClick();
    void ReturnClick();
    void SearchClick();
    void NewClick();
    // Mode "", "CLASS" or "ALL".
    void Choose(const std::string& mode);
    // Space or a click on the SEL cell: marks or unmarks the current leaf.
    void ToggleMark();
    void GridKeyDown(WORD& key);
    // Makes a row current without it counting as a click.
    void SetRow(int row);

private:
    bool movingRow_ = false;
    void descend();
    TCRecord rowRecord(int row) const;
    std::string levelOf() const;
};

// The picker over the kind's records; true when rows were chosen.
bool SelectBase(int kind, char spare, const std::string& searchText, const std::string& stockId,
                const std::string& spare2, const std::string& spare3, TSubjectType accountFilter,
                TBaseSelectOptions options, TCArray& result, char callerKind);

// Opens the record dialog of the picker kind with (id, parent id, mode).
void OpenBaseRecord(int kind, const std::string& id, const std::string& parentId, char mode);
