// Bill approval levels: for each bill type the number of levels (up to
// five) with their names, and the employees who may approve at levels 2 to
// 5 (level 1 is the operator who made the bill).
#pragma once

#include "KarstAligrid.h"
#include "uDialogParent.h"

#include "platform/data/ClientDataSet.h"

#include <array>
#include <string>

class TfrmBilCheckSet : public TfrmDialogParent {
public:
    explicit TfrmBilCheckSet(TComponent* AOwner);
    TTreeView* tvBilType = nullptr;
    TLabel* lblLevel1 = nullptr;
    // Index 0 .. 3 stand for the levels 2 .. 5.
    std::array<TLabel*, 4> lblLevel{};
    std::array<TEdit*, 4> edtLevel{};
    std::array<TSBitbtn*, 4> btnLevel{};
    TSBitbtn* btnLevels = nullptr;
    TSBitbtn* btnHelp = nullptr;
    TSBitbtn* btnClose = nullptr;
    TClientDataSet BilTypes;

    void LoadBilTypes();
    void ShowBilType(int index);
    void LoadApprovers();
    int CurrentBilType() const;
    void LevelButtonClick(int level);
    void LevelsClick();
};

class TfrmSetLevel : public TfrmDialogParent {
public:
    explicit TfrmSetLevel(TComponent* AOwner);
    TComboBox* cbLevels = nullptr;
    std::array<TLabel*, 5> lblName{};
    std::array<TEdit*, 5> edtName{};
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    int BilType = 0;
    void Load(TClientDataSet& bilType);
    void ApplyLevels();
    void btnOkClick(TObject* Sender);
};

class TfrmSetEmployee : public TfrmDialogParent {
public:
    explicit TfrmSetEmployee(TComponent* AOwner);
    TStringKarstGrid* grdEmployee = nullptr;   // FIX, FullName, ID
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnDelete = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSBitbtn* btnOk = nullptr;
    int Level = 0;
    int BilType = 0;
    void Load();
    // Puts the employee into the grid (or makes his line current when he is
    // listed already).
    void AddEmployee(const std::string& fullName, const std::string& id);
    void DeleteLine();
    void btnOkClick(TObject* Sender);
};

void OpenBilCheckSet();
bool OpenSetLevel(TClientDataSet& bilType);
bool OpenSetEmployee(int level, int bilType);
