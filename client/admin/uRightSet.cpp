/*
 * Lets an administrator see and change which functions a group may use and which groups an
 * operator belongs to, with two small dialogs for naming a group and ticking memberships. The left
 * tree picks whose rights are shown and the right tree picks a module, whose functions fill the
 * upper grid. Clicking a function loads its details into the lower grid, where ticks stay in the
 * cells until focus leaves it. LeftRec() gives the handlers the current group or operator.
 * SetupTrees() has to run before the loaders, because they hang their nodes under the roots it
 * creates.
 */
#include "uRightSet.h"

#include "uAdminRules.h"
#include "uAdminServer.h"
#include "uAdminUi.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "KarstOther.h"
#include "platform/core/StrUtils.h"

#include <functional>
#include <map>
#include <memory>

using namespace karst::admin;
using namespace karst::admin::Internal;

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

// Turns the out parameter of QuotedSQL into a return value, so that a quoted text can stand inside
// a concatenated statement.
std::string sqlQuoted(std::string_view s)
{
    std::string out;
    QuotedSQL(s, out);
    return out;
}

// A missing column and a NULL both come back as empty text, so callers cannot tell either from a
// value that is really empty.
std::string field(TClientDataSet& ds, const char* name)
{
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

// Goes by the exact name shown in the tree, not by the group's Id. TrvLeftChange uses it to switch
// off the two bulk buttons, and AddGroupClick to refuse a change.
bool protectedGroupName(const std::string& name) { return name == "会计组" || name == "系统组"; }

// The item is created with the menu as its owner. The action is copied into the click handler, so
// whatever it captures by pointer, here the form, has to live as long as the menu.
TMenuItem* addItem(TPopupMenu* menu, const std::string& name, const std::string& caption, std::function<void()> action)
{
    auto* item = new TMenuItem(menu);
    item->Name = name;
    item->Caption = caption;
    item->OnClick = [action](TObject*) { action(); };
    menu->Items->Add(item);
    return item;
}

} // namespace

// Builds the controls and wires their events; the trees stay empty until SetupTrees and the
// loaders have run. The number given to AddGroupClick is its kind, and the toolbar button shares
// kind 0 with the first menu item.
TfrmRightSet::TfrmRightSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmRightSet";
    Caption = "用户权限设置";
    ShowSubToolBar = true;
    SetDialogTitle("用户权限设置");
    TrvLeft = Make<TTreeView>(this, MainPanle, "TrvLeft", 8, 8, 180, 400);
    TrvRight = Make<TTreeView>(this, MainPanle, "TrvRight", 196, 8, 160, 400);
    GrdTop = Make<TStringKarstGrid>(this, MainPanle, "GrdTop", 364, 8, 330, 240);
    GrdBottom = Make<TStringKarstGrid>(this, MainPanle, "GrdBottom", 364, 256, 330, 152);
    tbAddGroup = MakeBtn(this, SubToolBar, "tbAddGroup", "新增组", 4, 2, 80);
    tbAddOperator = MakeBtn(this, SubToolBar, "tbAddOperator", "新增操作员", 88, 2, 90);
    btnAll = MakeBtn(this, BottomPanle, "btnAll", "全选", 370, 8);
    btnClear = MakeBtn(this, BottomPanle, "btnClear", "清空", 450, 8);
    btnExit = MakeBtn(this, BottomPanle, "btnExit", "退出", 530, 8);
    btnHelp = MakeBtn(this, BottomPanle, "btnHelp", "帮助", 610, 8);
    btnExit->ModalResult = mrCancel;
    btnExit->Cancel = true;

    pmGroup = new TPopupMenu(this);
    pmGroup->Name = "pmGroup";
    miAddGroup = addItem(pmGroup, "miAddGroup", "新增组", [this] { AddGroupClick(0); });
    miEditGroup = addItem(pmGroup, "miEditGroup", "修改组", [this] { AddGroupClick(1); });
    miCopyGroup = addItem(pmGroup, "miCopyGroup", "复制新增组", [this] { AddGroupClick(2); });
    miDeleteGroup = addItem(pmGroup, "miDeleteGroup", "删除组", [this] { DeleteGroupClick(); });
    pmOperator = new TPopupMenu(this);
    pmOperator->Name = "pmOperator";
    miAddOperator = addItem(pmOperator, "miAddOperator", "新增操作员", [this] { AddOperatorClick(); });
    miDeleteOperator = addItem(pmOperator, "miDeleteOperator", "删除操作员", [this] { DeleteOperatorClick(); });
    miSetManager = addItem(pmOperator, "miSetManager", "设置会计主管", [this] { SetManagerClick(); });
    miSetRights = addItem(pmOperator, "miSetRights", "设置权限", [this] { SetRightsClick(); });
    miClearPassword = addItem(pmOperator, "miClearPassword", "清空用户密码", [this] { ClearPasswordClick(); });

    SetClientSize(702, 540);
    TrvLeft->OnChange = [this](TObject*, TTreeNode* n) { TrvLeftChange(n); };
    TrvRight->OnChange = [this](TObject*, TTreeNode* n) { TrvRightChange(n); };
    // Entering either tree empties the detail grid and forgets the function row. With DetailRow at
    // 0, LoadDetails does not mistake the next click on the same row for one already loaded.
    TrvLeft->OnEnter = [this](TObject*) { GrdBottom->RowCount = 1; DetailRow = 0; };
    TrvRight->OnEnter = [this](TObject*) { GrdBottom->RowCount = 1; DetailRow = 0; };
    GrdTop->OnClick = [this](TObject*) { LoadDetails(GrdTop->Row); };
    GrdTop->OnDblClick = [this](TObject*) { ToggleFunction(GrdTop->Row); };
    // The detail grid has no fixed column, but the grid only moves its row
    // for clicks from column 1 on: a click on a caption picks its row here,
    // so that a double click there toggles the detail under the mouse.
    GrdBottom->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        const TGridCoord cell = GrdBottom->MouseCoord(x, y);
        if (button == mbLeft && cell.X == 0 && cell.Y >= 1 && cell.Y < GrdBottom->RowCount)
            GrdBottom->Row = cell.Y;
    };
    GrdBottom->OnDblClick = [this](TObject*) { ToggleDetail(GrdBottom->Row); };
    // Leaving the grid is the moment the ticks are written: ToggleDetail changes only the cell, so
    // several details can be ticked with a single update.
    GrdBottom->OnExit = [this](TObject*) { SaveDetails(); };
    // From the keyboard, Enter or Space does what a double click does: on a
    // function it grants or revokes it, on a detail it ticks or unticks it.
    auto toggleKey = [](WORD& key, TShiftState shift, const std::function<void()>& toggle) {
        // Combinations such as Ctrl+Enter or Shift+Space are let through, and key is set to 0 so
        // that the grid does not handle the same press again.
        if ((key == VK_RETURN || key == VK_SPACE) && shift.Empty()) {
            key = 0;
            toggle();
        }
    };
    GrdTop->OnKeyDown = [this, toggleKey](TObject*, WORD& key, TShiftState shift) {
        toggleKey(key, shift, [this] { ToggleFunction(GrdTop->Row); });
    };
    GrdBottom->OnKeyDown = [this, toggleKey](TObject*, WORD& key, TShiftState shift) {
        toggleKey(key, shift, [this] { ToggleDetail(GrdBottom->Row); });
    };
    btnAll->OnClick = [this](TObject*) { SelectAll(true); };
    btnClear->OnClick = [this](TObject*) { SelectAll(false); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
    tbAddGroup->OnClick = [this](TObject*) { AddGroupClick(0); };
    tbAddOperator->OnClick = [this](TObject*) { AddOperatorClick(); };
}

// Both handlers read the record behind a node, so they are detached before teardown begins; a
// selection change raised while the form is coming apart then reaches neither of them.
TfrmRightSet::~TfrmRightSet()
{
    // The trees go before the records their nodes point to.
    TrvLeft->OnChange = nullptr;
    TrvRight->OnChange = nullptr;
}

// Nodes keep the raw pointer returned here. Each record has its own heap allocation, so growing
// the vector does not move it, and no record is dropped before the form goes: a pointer stays good
// across reloads of the trees.
TPtreeRec* TfrmRightSet::newRec(TPtreeRec rec)
{
    recs_.push_back(std::make_unique<TPtreeRec>(std::move(rec)));
    return recs_.back().get();
}

// Null when nothing is selected. The two roots do give a record, but one with an empty Id, which
// is why callers test for null and then for an empty Id or a number above 0.
TPtreeRec* TfrmRightSet::LeftRec() const
{
    TTreeNode* n = TrvLeft->Selected;
    return n ? static_cast<TPtreeRec*>(n->Data) : nullptr;
}

// Creates the three roots and the grid layouts. A root's record has an empty Id, which marks it as
// no real group, operator or module; its IsGroup flag still decides which popup menu the left tree
// offers there.
void TfrmRightSet::SetupTrees()
{
    TrvLeft->Items->Clear();
    GroupRoot = TrvLeft->Items->AddObject(nullptr, "组", newRec({"", "", true, 0}));
    OperatorRoot = TrvLeft->Items->AddObject(nullptr, "操作员", newRec({"", "", false, 0}));
    TrvRight->Items->Clear();
    ModuleRoot = TrvRight->Items->AddObject(nullptr, "所有模块", newRec({"", "", false, 0}));

    GrdTop->ColCount = 5;
    GrdTop->RowCount = 2;
    GrdTop->FixedRows = 1;
    GrdTop->FixedCols = 1;
    GrdTop->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    const char* titles[] = {"行号", "模块名称", "是否有权限", "ID", "Detail"};
    // A width of -1 hides a column. The last two columns hold the module number and the detail
    // text, which the later steps read back from the cells, so they must stay in the grid although
    // nobody sees them.
    const int widths[] = {40, 160, 80, -1, -1};
    for (int c = 0; c < 5; ++c) {
        GrdTop->Cells(c, 0) = titles[c];
        GrdTop->SetColWidths(c, widths[c]);
    }
    GrdBottom->ColCount = 3;
    GrdBottom->FixedCols = 0;
    // The grid shrinks to its title row when no details are shown, and a fixed row needs a further
    // row below it. The titles are therefore an ordinary row 0, and the handlers have to turn away
    // rows below 1 themselves.
    GrdBottom->FixedRows = 0;
    GrdBottom->RowCount = 1;
    GrdBottom->Options = TGridOptions{goVertLine, goHorzLine, goRowSelect};
    GrdBottom->Cells(0, 0) = "功能说明";
    GrdBottom->Cells(1, 0) = "是否有权限";
    GrdBottom->SetColWidths(0, 140);
    GrdBottom->SetColWidths(1, 80);
    GrdBottom->SetColWidths(2, -1);
}

// Removes the old group nodes and reads the groups again. Only children of the root are deleted,
// so GroupRoot itself stays valid.
void TfrmRightSet::LoadGroups()
{
    while (GroupRoot->Count() > 0)
        GroupRoot->Item(0)->Delete();
    TClientDataSet ds;
    DmOpenSQL("select Id,Name,SysId,Memo from  d_Group", &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TPtreeRec rec{Trim(field(ds, "Id")), field(ds, "Memo"), true, StrToIntLoose(field(ds, "SysId"))};
        // SysId is accepted as a number or as the text True. Either way a system group ends with
        // Mark 1, which ShowRights takes as holding every function and ToggleFunction as not
        // changeable.
        if (field(ds, "SysId") == "True")
            rec.Mark = 1;
        TrvLeft->Items->AddChildObject(GroupRoot, field(ds, "Name"), newRec(rec));
    }
    GroupRoot->Expand(false);
}

// Reads the operators again under their root. IsManager, like SysId, may come as a number or as
// the text True, and its value is kept in Mark.
void TfrmRightSet::LoadOperators()
{
    while (OperatorRoot->Count() > 0)
        OperatorRoot->Item(0)->Delete();
    TClientDataSet ds;
    DmOpenProcNoParams("d_LoadLoginUser;1", &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const std::string id = Trim(field(ds, "EID"));
        // This operator gets no node, so none of the operator commands can be pointed at it from
        // the tree.
        if (id == "00000")
            continue;
        const int manager = field(ds, "IsManager") == "True" ? 1 : StrToIntLoose(field(ds, "IsManager"));
        std::string text = field(ds, "EFULLNAME");
        // The suffix is for display only; the checks on chief accountants read Mark and not the
        // text.
        if (manager == 1)
            text += "(会计主管)";
        TrvLeft->Items->AddChildObject(OperatorRoot, text, newRec({id, "", false, manager}));
    }
    OperatorRoot->Expand(false);
}

// Lists the menu entries directly under entry 1000. Their ModuleNo becomes the node's Id, which
// TrvRightChange later passes on as the parent number to fetch the functions below.
void TfrmRightSet::LoadModules()
{
    while (ModuleRoot->Count() > 0)
        ModuleRoot->Item(0)->Delete();
    TClientDataSet ds;
    DmOpenSQL("select ModuleNo, ParentNo, Caption from d_MenuList where ParentNo = 1000 ", &ds);
    for (ds.First(); !ds.Eof(); ds.Next())
        TrvRight->Items->AddChildObject(ModuleRoot, field(ds, "Caption"),
                                        newRec({Trim(field(ds, "ModuleNo")), "", false, 0}));
    ModuleRoot->Expand(false);
}

// Shows the rights of the newly selected group or operator, and chooses the popup menu and the
// bulk buttons to match.
void TfrmRightSet::TrvLeftChange(TTreeNode* node)
{
    if (!node)
        return;
    auto* rec = static_cast<TPtreeRec*>(node->Data);
    // Going back to the root module makes TrvRightChange empty both grids, so functions listed for
    // the previous selection do not linger. ModuleRoot is still null while SetupTrees is building
    // the left tree, hence the first test.
    if (ModuleRoot && TrvRight->Selected != ModuleRoot)
        TrvRight->Selected = ModuleRoot;
    if (rec->IsGroup) {
        TrvLeft->PopupMenu = pmGroup;
        CurrentGroupId = StrToIntLoose(rec->Id);
        ShowRights(true);
        // The bulk buttons stay off for the two protected groups and for the root node, whose Id
        // is empty.
        const bool changeable = !protectedGroupName(node->Text) && !rec->Id.empty();
        btnAll->Enabled = changeable;
        btnClear->Enabled = changeable;
    } else {
        TrvLeft->PopupMenu = pmOperator;
        // No group is current while an operator is shown, so that nothing
        // ticked here is written into the group selected before.
        CurrentGroupId = 0;
        ShowRights(false);
        btnAll->Enabled = false;
        btnClear->Enabled = false;
    }
}

// Empties both grids first, so that every early return leaves them blank, then lists the functions
// of the chosen module and marks those held by the left selection.
void TfrmRightSet::TrvRightChange(TTreeNode* node)
{
    GrdTop->RowCount = 2;
    for (int c = 0; c < 5; ++c)
        GrdTop->Cells(c, 1) = "";
    GrdBottom->RowCount = 1;
    DetailRow = 0;
    if (!node)
        return;
    auto* rec = static_cast<TPtreeRec*>(node->Data);
    if (!rec || rec->Id.empty())
        return;
    TClientDataSet ds;
    DmOpenProc("d_GetMenuListClass;1", {"@ParentNo", "@kind"}, {Variant(StrToIntLoose(rec->Id)), Variant("M")}, &ds);
    int row = 1;
    // The title row is fixed and needs one row below it, so the count never drops under 2: 12
    // functions give 13 rows, while none give 2. The blank row left then has no ModuleNo, and the
    // loops over the functions skip it for that reason.
    GrdTop->RowCount = std::max(2, ds.RecordCount() + 1);
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        GrdTop->Cells(0, row) = std::to_string(row);
        GrdTop->Cells(ColCaption, row) = field(ds, "Caption");
        GrdTop->Cells(ColCheck, row) = "";
        GrdTop->Cells(ColModule, row) = field(ds, "ModuleNo");
        GrdTop->Cells(ColDetail, row) = "";
    }
    TPtreeRec* left = LeftRec();
    // With nothing selected on the left the flag has no effect, since ShowRights then only empties
    // the checks.
    ShowRights(left ? left->IsGroup : true);
}

// Fills the check and detail columns of the functions already listed; it adds no rows. The flag
// tells the server procedure whether the Id belongs to a group or to an operator.
void TfrmRightSet::ShowRights(bool isGroup)
{
    TPtreeRec* rec = LeftRec();
    const int rows = GrdTop->RowCount;
    if (!rec || rec->Id.empty()) {
        for (int r = 1; r < rows; ++r)
            GrdTop->Cells(ColCheck, r) = "";
        return;
    }
    TClientDataSet ds;
    // The procedure's return value counts as well as its rows: 1 means that every function is
    // held, just as Mark 1 does, and the rows are then not consulted.
    const int all = DmOpenProc("d_DispRight;1", {"@IsGroup", "@szId"}, {Variant(isGroup), Variant(rec->Id)}, &ds);
    std::map<int, std::string> held;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int module = StrToIntLoose(field(ds, "ModuleNo"));
        held.emplace(module, field(ds, "Detail"));   // the first row of a module counts
    }
    for (int r = 1; r < rows; ++r) {
        if (GrdTop->Cells(ColModule, r).str().empty())
            continue;
        if (rec->Mark == 1 || all == 1) {
            GrdTop->Cells(ColCheck, r) = "√";
            GrdTop->Cells(ColDetail, r) = FullDetailText();
            continue;
        }
        // Both sides are compared as numbers, so a difference in how the module number is written
        // does not hide a right.
        auto it = held.find(StrToIntLoose(GrdTop->Cells(ColModule, r).str()));
        GrdTop->Cells(ColCheck, r) = it != held.end() ? "√" : "";
        GrdTop->Cells(ColDetail, r) = it != held.end() ? it->second : "";
    }
    // The detail texts may just have changed, for instance after an operator's groups were edited,
    // so the ticks below are drawn again from them.
    if (DetailRow > 0)
        ShowDetails();
}

// Loads the details of one function into the lower grid. A row already shown is left alone, so the
// second click of a double click does not query the server again.
void TfrmRightSet::LoadDetails(int row)
{
    if (row < 1 || row >= GrdTop->RowCount || row == DetailRow)
        return;
    GrdBottom->RowCount = 1;
    // DetailRow and CurrentModuleNo are set together: ShowDetails reads the text of this row, and
    // SaveDetails writes to this module and then updates this row. Letting them differ would store
    // the ticks under the wrong function.
    DetailRow = row;
    const std::string number = Trim(GrdTop->Cells(ColModule, row).str());
    CurrentModuleNo = StrToIntLoose(number);
    if (!number.empty()) {
        TClientDataSet ds;
        DmOpenSQL("select DetailNo,Caption from d_MenuDetail  where ModuleNo=" + number, &ds);
        if (ds.RecordCount() > 0)
            GrdBottom->RowCount = ds.RecordCount() + 1;
        int r = 1;
        for (ds.First(); !ds.Eof(); ds.Next(), ++r) {
            GrdBottom->Cells(0, r) = field(ds, "Caption");
            GrdBottom->Cells(1, r) = "";
            GrdBottom->Cells(2, r) = field(ds, "DetailNo");
        }
    }
    ShowDetails();
}

// Redraws the ticks from the detail text kept in the upper grid, using each row's DetailNo as the
// number to look up. It overwrites the check column, so ticks not yet stored by SaveDetails are
// replaced. Rows without a positive DetailNo are left as they are.
void TfrmRightSet::ShowDetails()
{
    if (DetailRow < 1 || DetailRow >= GrdTop->RowCount)
        return;
    const std::string detail = GrdTop->Cells(ColDetail, DetailRow);
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        const int k = StrToIntLoose(GrdBottom->Cells(2, r).str());
        if (k > 0)
            GrdBottom->Cells(1, r) = DetailTicked(detail, k) ? "√" : "";
    }
}

// Grants or revokes one function for the selected group. The present check decides the direction,
// A to grant and D to revoke, and the check itself changes only when the server returns 0.
void TfrmRightSet::ToggleFunction(int row)
{
    // A system group holds every function whatever d_Right says: a revoke
    // there would only empty the check while the group keeps the right.
    TPtreeRec* rec = LeftRec();
    if (!rec || !rec->IsGroup || rec->Mark == 1 || StrToIntLoose(rec->Id) <= 0 || row < 1 || row >= GrdTop->RowCount)
        return;
    const int group = StrToIntLoose(rec->Id);
    const std::string module = GrdTop->Cells(ColModule, row);
    if (module.empty())
        return;
    const bool granted = GrdTop->Cells(ColCheck, row).str() == "√";
    const int r = DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"},
                                {Variant(group), Variant(StrToIntLoose(module)), Variant(granted ? "D" : "A")});
    if (!granted) {
        if (r == 0) {
            GrdTop->Cells(ColCheck, row) = "√";
            // A newly granted function starts with the full detail text, the same one ShowRights
            // gives to a group that holds everything.
            GrdTop->Cells(ColDetail, row) = FullDetailText();
        }
    } else {
        if (r == 0)
            GrdTop->Cells(ColCheck, row) = "";
        GrdTop->Cells(ColDetail, row) = "";
    }
    if (row == DetailRow)
        ShowDetails();
}

// A function the group does not hold has no d_Right row, so none of its
// details can be granted.
bool TfrmRightSet::FunctionShownHeld() const
{
    return DetailRow >= 1 && DetailRow < GrdTop->RowCount && GrdTop->Cells(ColCheck, DetailRow).str() == "√";
}

// Flips the tick in the cell and nothing else. Operators, system groups and functions the group
// does not hold are refused, because SaveDetails would have no row to store the tick in or no
// effect to show for it.
void TfrmRightSet::ToggleDetail(int row)
{
    TPtreeRec* rec = LeftRec();
    if (!rec || !rec->IsGroup || rec->Mark == 1 || CurrentGroupId <= 0)
        return;
    if (row < 1 || row >= GrdBottom->RowCount || !FunctionShownHeld())
        return;
    GrdBottom->Cells(1, row) = GrdBottom->Cells(1, row).str() == "√" ? "" : "√";
}

void TfrmRightSet::SaveDetails()
{
    // Only the details of a group's function are written, and only into
    // the group that is selected now.
    TPtreeRec* rec = LeftRec();
    if (!rec || !rec->IsGroup || StrToIntLoose(rec->Id) != CurrentGroupId)
        return;
    // The blank row of an empty module gives module number 0 and ends here, as does the state
    // after DetailRow was reset to 0.
    if (CurrentGroupId <= 0 || CurrentModuleNo <= 0 || !FunctionShownHeld())
        return;
    // Each detail goes in as its number and whether it is ticked: detail 1 ticked and detail 2 not
    // gives (1, true) and (2, false). DetailTextOfTicks makes the stored text from these pairs, so
    // the order of the rows on screen need not match the numbers.
    std::vector<std::pair<int, bool>> ticks;
    for (int r = 1; r < GrdBottom->RowCount; ++r) {
        const int k = StrToIntLoose(GrdBottom->Cells(2, r).str());
        if (k > 0)
            ticks.emplace_back(k, GrdBottom->Cells(1, r).str() == "√");
    }
    const std::string text = DetailTextOfTicks(ticks);
    DmExecuteSQL("UPDATE d_Right SET  Detail=" + sqlQuoted(text) + " WHERE  GroupId=" + std::to_string(CurrentGroupId) +
                 " And ModuleNO=" + std::to_string(CurrentModuleNo));
    // The upper grid keeps the text just written; without this the next ShowDetails would bring
    // back the old ticks.
    GrdTop->Cells(ColDetail, DetailRow) = text;
}

// Grants or revokes every function listed, which means those of the module on show and not those
// of other modules. There is one server call per function, and a row whose call does not return 0
// keeps its former check and details.
void TfrmRightSet::SelectAll(bool grant)
{
    TPtreeRec* rec = LeftRec();
    if (!rec || !rec->IsGroup || StrToIntLoose(rec->Id) <= 0)
        return;
    Screen->Cursor = crHourGlass;
    const int group = StrToIntLoose(rec->Id);
    for (int r = 1; r < GrdTop->RowCount; ++r) {
        const std::string module = GrdTop->Cells(ColModule, r);
        if (module.empty())
            continue;
        if (DmExecuteProc("d_AddRight;1", {"@GroupId", "@ModuleNo", "@cKind"},
                          {Variant(group), Variant(StrToIntLoose(module)), Variant(grant ? "A" : "D")}) != 0)
            continue;
        GrdTop->Cells(ColDetail, r) = grant ? FullDetailText() : "";
        GrdTop->Cells(ColCheck, r) = grant ? "√" : "";
    }
    Screen->Cursor = crDefault;
    ShowDetails();
}

// Only kind 0 works without a selected group. The other two start from the selected group's name
// and memo, which the dialog then replaces with what was entered.
void TfrmRightSet::AddGroupClick(int kind)
{
    TTreeNode* node = TrvLeft->Selected;
    TPtreeRec* rec = LeftRec();
    std::string name, memo;
    if (kind != 0) {
        if (!rec || !rec->IsGroup || rec->Id.empty())
            return;
        if (kind == 1 && protectedGroupName(node->Text)) {
            info("系统组和会计组不能被修改！");
            return;
        }
        name = node->Text;
        memo = rec->Memo;
    }
    if (!OpenAddGroup(name, memo))
        return;
    // Indexed by kind: 0 sends an empty text, 1 sends E and 2 sends C. A copy of group 7 thus
    // sends Id 7 with C, while a new group sends Id 0. rec may be null for kind 0, so its Id is
    // read only for the others.
    const char* kinds[] = {"", "E", "C"};
    const int id = kind == 0 ? 0 : StrToIntLoose(rec->Id);
    const int result = DmExecuteProc("d_AddGroup;1", {"@Name", "@Id", "@Memo", "@Kind"},
                                     {Variant(name), Variant(id), Variant(memo), Variant(kinds[kind])});
    // A name another group has is refused by the server: said, so that a
    // copy confirmed under the name it was offered is not taken for made.
    if (result == -2)
        info("组名【" + name + "】已经存在，请换一个组名！");
    LoadGroups();
}

// Deletion goes through the same server procedure as adding, told apart by the kind D. The root
// node has an empty Id and is turned away.
void TfrmRightSet::DeleteGroupClick()
{
    TPtreeRec* rec = LeftRec();
    if (!rec || !rec->IsGroup || rec->Id.empty())
        return;
    DmExecuteProc("d_AddGroup;1", {"@Name", "@Id", "@Memo", "@Kind"},
                  {Variant(""), Variant(StrToIntLoose(rec->Id)), Variant(""), Variant("D")});
    LoadGroups();
}

void TfrmRightSet::AddOperatorClick()
{
    TCArray chosen;
    // The employee picker is plugged in through a hook that may not be set, so it is tested before
    // the call.
    if (!Hooks().SelectEmployees) {
        info(NotBuiltMessage);
        return;
    }
    if (!Hooks().SelectEmployees(true, chosen))
        return;
    for (const TCRecord& e : chosen) {
        // Both Ids are trimmed before they are compared, so padding blanks do not make a known
        // operator look new.
        const std::string id = Trim(e.ID);
        bool known = false;
        for (int i = 0; i < TrvLeft->Items->Count() && !known; ++i) {
            auto* r = static_cast<TPtreeRec*>(TrvLeft->Items->Item(i)->Data);
            known = r && Trim(r->Id) == id;
        }
        if (known) {
            info("用户[" + e.FullName + "]已经存在。");
            break;
        }
        DmExecuteProc("d_AddLoginUser;1", {"@cMode", "@szID"}, {Variant("A"), Variant(id)});
    }
    LoadOperators();
}

// A chief accountant is refused here, going by the Mark read when the list was last loaded.
void TfrmRightSet::DeleteOperatorClick()
{
    TPtreeRec* rec = LeftRec();
    if (!rec || rec->IsGroup || rec->Id.empty())
        return;
    if (rec->Mark > 0) {
        info("会计主管不能被删除！");
        return;
    }
    DmExecuteProc("d_AddLoginUser;1", {"@cMode", "@szID"}, {Variant("D"), Variant(rec->Id)});
    LoadOperators();
}

// The logged-in operator must be a chief accountant. The list is read again afterwards, so that
// the suffix and Mark follow what the server has stored.
void TfrmRightSet::SetManagerClick()
{
    TPtreeRec* rec = LeftRec();
    if (!OperatorIsManager) {
        info("只有会计主管才能把会计主管授予其它人！");
        return;
    }
    if (!rec || rec->IsGroup || rec->Id.empty())
        return;
    DmExecuteProc("d_AddLoginUser;1", {"@cMode", "@szID"}, {Variant("S"), Variant(rec->Id)});
    LoadOperators();
}

// Edits the group memberships of the selected operator. After an OK only the rights are read
// again, since the tree shows nothing that depends on memberships.
void TfrmRightSet::SetRightsClick()
{
    TPtreeRec* rec = LeftRec();
    if (!rec || rec->IsGroup || rec->Id.empty())
        return;
    if (OpenSetGroup(rec->Id, rec->Mark))
        ShowRights(false);
}

// Sets the stored password to null. The result of DmExecuteSQL is taken as the number of rows
// changed, so anything below 1 means that no operator had this Id.
void TfrmRightSet::ClearPasswordClick()
{
    TPtreeRec* rec = LeftRec();
    if (!rec || rec->IsGroup || rec->Id.empty())
        return;
    // An operator deleted on another workstation meanwhile has no password
    // to clear: the list is read again instead of telling of a success.
    if (DmExecuteSQL("UPDATE d_LoginUser  SET Password=null  where eid=" + sqlQuoted(rec->Id)) < 1) {
        info("没有找到该条记录，可能已被其他用户删除！");
        LoadOperators();
        return;
    }
    info("清除密码成功！");
}

void OpenRightSet()
{
    auto dlg = std::make_unique<TfrmRightSet>(nullptr);
    // The roots come first, as each loader clears and refills the children of its own root.
    dlg->SetupTrees();
    dlg->LoadGroups();
    dlg->LoadOperators();
    dlg->LoadModules();
    // The password command is offered only to a chief accountant; unlike SetManagerClick, its
    // handler does not test this itself.
    dlg->miClearPassword->Enabled = OperatorIsManager;
    dlg->ShowModal();
}

// ---- group dialog ----------------------------------------------------------------------

TfrmAddGroup::TfrmAddGroup(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmAddGroup";
    MakeLabel(this, MainPanle, "Label1", "组名", 20, 20, 50);
    edtName = Make<TEdit>(this, MainPanle, "edtName", 80, 17, 220, 21);
    MakeLabel(this, MainPanle, "Label2", "备注", 20, 50, 50);
    edtMemo = Make<TEdit>(this, MainPanle, "edtMemo", 80, 47, 220, 21);
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 140, 8);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 225, 8);
    btnOk->Default = true;
    btnOk->ModalResult = mrOk;
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(320, 190);
    btnOk->OnClick = [this](TObject*) {
        if (Trim(std::string(edtName->Text)).empty()) {
            info("组名不能为空！");
            // The OK button has already set mrOk when its click handler runs. Setting the result
            // back to mrNone keeps the dialog open for another try.
            ModalResult = mrNone;
        }
    };
}

// Both parameters go in as the offered values and come out as the entered ones, the name trimmed
// and the memo as typed. On cancel they are left untouched and the result is false.
bool OpenAddGroup(std::string& name, std::string& memo)
{
    auto dlg = std::make_unique<TfrmAddGroup>(nullptr);
    const std::string caption = name.empty() ? "新增权限组" : "修改权限组";
    dlg->Caption = caption;
    dlg->SetDialogTitle(caption);
    dlg->edtName->Text = name;
    dlg->edtMemo->Text = memo;
    if (dlg->ShowModal() != mrOk)
        return false;
    name = Trim(std::string(dlg->edtName->Text));
    memo = dlg->edtMemo->Text;
    return true;
}

// ---- membership dialog -----------------------------------------------------------------

TfrmSetGroup::TfrmSetGroup(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSetGroup";
    Caption = "设置用户权限";
    SetDialogTitle("设置用户权限");
    GroupBox1 = Make<TGroupBox>(this, MainPanle, "GroupBox1", 10, 8, 280, 200);
    GroupBox1->Caption = "请选择权限组";
    lstGroups = Make<TCheckListBox>(this, GroupBox1, "lstGroups", 10, 20, 260, 170);
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 130, 8);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 215, 8);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(300, 320);
    // This button has no ModalResult of its own: btnOkClick sets it after the statement has run,
    // so an exception there leaves the dialog open.
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
    // The chief accountant's system-group item stays as it was loaded, ticked
    // or not.
    lstGroups->OnClickCheck = [this](TObject*) {
        if (LockedItem >= 0 && lstGroups->Checked(LockedItem) != LockedChecked)
            lstGroups->SetChecked(LockedItem, LockedChecked);
    };
}

// Lists every group, ticked where the operator has a membership row; the left join is what keeps
// the groups without one in the list.
void TfrmSetGroup::Load(const std::string& operatorId, int mark)
{
    OperatorId = operatorId;
    lstGroups->Items->Clear();
    GroupIds.clear();
    LockedItem = -1;
    // The operator's id is a text: compared as a quoted text, so that ids
    // such as "00001" find their rows.
    TClientDataSet ds;
    DmOpenSQL("select Name,Id , case when u.Eid  Is Null then  0 else 1 end as sel"
              " from d_Group as g Left Join (select * from d_UserGroup where Eid=" +
                  sqlQuoted(operatorId) + ") as u on g.Id = u.GroupId ",
              &ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int i = lstGroups->Items->Add(field(ds, "Name"));
        // GroupIds runs parallel to the list box, so item i has its Id at index i. Sorting the
        // list or adding an item without an Id would make btnOkClick store the wrong groups.
        GroupIds.push_back(Trim(field(ds, "Id")));
        lstGroups->SetChecked(i, StrToIntLoose(field(ds, "sel")) == 1);
        // For a chief accountant the group with Id 1 is remembered with its loaded state, and the
        // click handler above puts it back.
        if (mark == 1 && GroupIds.back() == "1") {
            LockedItem = i;
            LockedChecked = lstGroups->Checked(i);
        }
    }
}

// Replaces the memberships as a whole: with groups 2 and 5 ticked the text holds one delete and
// two inserts, all sent in a single call. With nothing ticked only the delete remains, and the
// operator ends up in no group.
void TfrmSetGroup::btnOkClick(TObject*)
{
    std::string sql = "Delete from d_UserGroup  where Eid= " + sqlQuoted(OperatorId);
    for (int i = 0; i < lstGroups->Items->Count(); ++i)
        if (lstGroups->Checked(i))
            sql += " Insert Into d_UserGroup(Eid,GroupId) values(" + sqlQuoted(OperatorId) + "," +
                   std::to_string(StrToIntLoose(GroupIds[static_cast<std::size_t>(i)])) + ")";
    DmExecuteSQL(sql);
    ModalResult = mrOk;
}

// True only after the memberships were sent, which tells SetRightsClick to read the rights again.
bool OpenSetGroup(const std::string& operatorId, int mark)
{
    auto dlg = std::make_unique<TfrmSetGroup>(nullptr);
    dlg->Load(operatorId, mark);
    return dlg->ShowModal() == mrOk;
}
