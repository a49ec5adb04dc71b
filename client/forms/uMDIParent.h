// The base of the client's list and report windows, which open as MDI
// children of the main window: a title on a shadow plate, a tool bar, the
// text of the current query conditions, the grid buttons 筛选, 定位 and
// 列配置, a main panel for the grid and a status bar. Its condition box
// builds one input control per query condition of the window's list, lets
// the operator edit them, and writes them back.
#pragma once
#include "uDialogParent.h"

#include "KarstLabelCtrls.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TSClientDataSet;
class TVibGrid;

class TfrmMDIParent : public TfrmBaseClass {
public:
    explicit TfrmMDIParent(TComponent* AOwner);
    TfrmMDIParent(TComponent* AOwner, char AKind, const TParamsList* AList);
    // CreateTitled and CreateTitledWithParams: the constructors, then SetTitle.
    TfrmMDIParent(const std::string& title, TComponent* AOwner);
    TfrmMDIParent(const std::string& title, TComponent* AOwner, char AKind, const TParamsList* AList);
    ~TfrmMDIParent() override;

    TKarstToolBar* ToolBar = nullptr;
    TKarstkPanel* PanleTop = nullptr;
    TKarstShadowPanel* ShadowPanel = nullptr;
    TLabel* lblTitle = nullptr;
    TSLabelBtnEdit* edtCondition = nullptr;
    TSpeedButton* sbtnFilter = nullptr;
    TSpeedButton* sbtnLocate = nullptr;
    TSpeedButton* sbtnColumnSet = nullptr;
    TKarstkPanel* PanelMain = nullptr;
    TKarstkPanel* BottomPanle = nullptr;
    TStatusBar* sbStatus = nullptr;
    TSClientDataSet* cdsGetRecordSet = nullptr;

    // The tool button of kind tbtReturn and the grid the keys act on (the
    // last list grid); found when the window is shown, not owned.
    TKarstTButton* ReturnButton = nullptr;
    TVibGrid* DefaultGrid = nullptr;
    std::string Title;

    // The window's labelled controls are bound to its condition list when it
    // is first shown, unless the descendant bound them itself before
    // (BindParamControls at the end of its constructor).
    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void FormResize(TObject* Sender);
    void FormKeyPress(TObject* Sender, char32_t& Key);
    void SetTitle(const std::string& title);
    // The filter, locate and column-set dialogs of ListGrid, when there is one.
    void sbtnFilterClick(TObject* Sender);
    void sbtnLocateClick(TObject* Sender);
    void sbtnColumnSetClick(TObject* Sender);
    // The condition box over Params (created when absent); the result goes
    // to ConditionAccepted, and when accepted the condition text is shown.
    // The caption does not reach the box.
    bool ShowConditionDialog(const std::string& caption = "查询条件");
    // A window's own refusal of the conditions, checked at 确定 of its box
    // (a text to tell the operator, the box staying open; empty to accept).
    std::function<std::string(const TParamsList&)> ConditionRefusal;
    void ShowConditionText();
    void FindDefaultControls();
    // A bill was posted, saved, deleted or reversed in another window: lists
    // of stored bills read them again (nothing here).
    virtual void BillsChanged() {}

private:
    void build();
    void placeGridButtons();
    // The window's tool button or grid button holding the keyboard, if one is.
    TControl* focusedButton() const;
};

// Tells every open list window that stored bills changed (BillsChanged).
void NotifyBillsChanged();

// A tool button of the program's kinds on `bar`, owned by `owner` (the
// window, which finds its buttons among its components): named, with its own
// caption rather than the kind's standard one, the right number `tag` that
// shows or hides it, and the kind `type` (tbtNone leaves the kind unset).
TKarstTButton* AddToolButton(TComponent* owner, TControl* bar, const char* name, const char* caption,
                             TBtnType type = tbtNone, int tag = 0);
// The same on the tool bar of the list window `f`.
TKarstTButton* AddToolButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type = tbtNone,
                             int tag = 0);
// The list window's main grid: a list grid filling its main panel.
TVibGrid* AddMainGrid(TfrmMDIParent* f, const char* name = "GrdMain");

class TfrmCondBox : public TfrmDialogParent {
public:
    TfrmCondBox(TComponent* AOwner, const TParamsList* AList);

    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btCancle = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;
    TSBitbtn* tbtAdvance = nullptr;
    TImage* imgTitle = nullptr;

    struct Editor {
        std::string Flag;  // "1" for an advanced condition, "0" otherwise
        TControl* Control = nullptr;
    };
    // In condition order.
    std::vector<Editor> Editors;
    TSGroupBox* BillTypeGroup = nullptr;
    bool AdvancedMode = false;

    // One editor per visible condition of the box's copy, then the layout
    // of the basic mode.
    void BuildEditors();
    // Basic mode shows the editors with flag "0", advanced mode all.
    void LayoutEditors();
    // The bill types' boxes in that many columns, the group sized to them.
    void FlowBillTypes(int columns);
    void tbtAdvanceClick(TObject* Sender);
    // The checks of 确定; false (after telling the operator) keeps the box open.
    bool CheckEditors();
    void btnOkClick(TObject* Sender);
    // The caller's refusal of the conditions as edited, after the editors'
    // own checks: a text told to the operator keeps the box open.
    std::function<std::string(const TParamsList&)> Refusal;
    // The editors' values into the box's copy of the list.
    void ReadEditors();

private:
    TControl* building_ = nullptr;
    // The record each picker edit holds (id, name): the condition's at
    // first, then each one picked. A name typed over it is no record.
    struct Picked {
        std::string Id, Name;
    };
    std::map<const TControl*, Picked> picked_;
};

// The condition box over a copy of `list`; on OK the copy, with the edited
// values, replaces the list's conditions. True on OK.
bool ShowConditionBox(const std::string& caption, TParamsList& list,
                      std::function<std::string(const TParamsList&)> refusal = {});
