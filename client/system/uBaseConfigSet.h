// 基本信息规则设置: for each of seven base-record kinds, whether records may
// share a code or a full name; read and written through "d_GetBasicConfig".
#pragma once
#include "uDialogParent.h"

#include <array>

class TSBitbtn;

class TfrmBaseConfigSet : public TfrmDialogParent {
public:
    explicit TfrmBaseConfigSet(TComponent* AOwner);

    static constexpr int KindCount = 7;
    TTreeView* tvKinds = nullptr;
    TRadioGroup* rgRule = nullptr;
    TSBitbtn* btnSave = nullptr;
    TSBitbtn* btnQuit = nullptr;
    TSBitbtn* btnHelp = nullptr;

    // Rule per kind: 0 nothing repeats, 1 codes may repeat, 2 full names may repeat.
    std::array<int, KindCount> Rules{};
    int CurrentKind = 0;
    bool RowsLoaded = false;

    void LoadRules();
    void SelectKind(int kind);
    void RuleClick();
    // Writes the seven rules in one transaction; shows "保存成功!" or "保存失败!".
    bool SaveRules();

private:
    bool selecting_ = false;
};

void OpenBaseConfigSet();
