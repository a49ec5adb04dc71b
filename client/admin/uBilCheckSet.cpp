/*
 * Edits, for each bill type, how many approval levels it has, what they are called and which
 * employees approve at levels 2 to 5. The main dialog keeps the bill types in BilTypes and a tree
 * in the same order, and the current record of BilTypes decides what the right side shows and what
 * the two smaller dialogs edit. Those dialogs write to the database themselves and answer true
 * after OK, upon which the main dialog reads its data again. Level n sits at array index n - 2 in
 * the main dialog, but at n - 1 in the dialog for the level names.
 */
#include "uBilCheckSet.h"

#include "uAdminServer.h"
#include "uAdminUi.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"

#include "KarstOther.h"
#include "platform/core/StrUtils.h"

#include <memory>

using namespace karst::admin;
using namespace karst::admin::Internal;

namespace {

// Indexed by level - 1, for the captions and the default names in TfrmSetLevel.
const char* const LevelNumerals[] = {"一", "二", "三", "四", "五"};

// A column that is absent and one that is null both come back as an empty string, so callers need
// just one test for "no value".
std::string field(TClientDataSet& ds, const std::string& name)
{
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
}

// The statements here are put together as text, so level names and employee ids pass through this
// before they are joined in.
std::string sqlQuoted(std::string_view s)
{
    std::string out;
    QuotedSQL(s, out);
    return out;
}

void info(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

} // namespace

// ---- settings of the bill types -----------------------------------------------------------

TfrmBilCheckSet::TfrmBilCheckSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmBilCheckSet";
    Caption = "单据审核设置";
    SetDialogTitle("单据审核设置");
    tvBilType = Make<TTreeView>(this, MainPanle, "tvBilType", 8, 8, 170, 260);
    lblLevel1 = MakeLabel(this, MainPanle, "lblLevel1", "1：一级审核人默认当前制单人", 190, 12, 260);
    const char* captions[] = {"二级审核", "三级审核", "四级审核", "五级审核"};
    for (int i = 0; i < 4; ++i) {
        // Control i serves level i + 2: i = 0 gives level 2 at top 45, i = 3 gives level 5 at top
        // 165.
        const int level = i + 2;
        const int top = 45 + i * 40;
        MakeLabel(this, MainPanle, "lblNo" + std::to_string(level), std::to_string(level) + "：", 190, top + 3, 20);
        lblLevel[i] = MakeLabel(this, MainPanle, "lblLevel" + std::to_string(level), captions[i], 212, top + 3, 70);
        edtLevel[i] = Make<TEdit>(this, MainPanle, "edtLevel" + std::to_string(level), 285, top, 150, 21);
        edtLevel[i]->ReadOnly = true;
        btnLevel[i] = MakeBtn(this, MainPanle, "btnLevel" + std::to_string(level), "...", 437, top - 1, 26);
        btnLevel[i]->Tag = level;
        // The level is captured by value because the loop variable is gone by the time the button
        // is clicked.
        btnLevel[i]->OnClick = [this, level](TObject*) { LevelButtonClick(level); };
    }
    btnLevels = MakeBtn(this, BottomPanle, "btnLevels", "审核级数", 220, 8, 80);
    btnHelp = MakeBtn(this, BottomPanle, "btnHelp", "帮助", 305, 8);
    btnClose = MakeBtn(this, BottomPanle, "btnClose", "关闭", 385, 8);
    btnClose->ModalResult = mrCancel;
    btnClose->Cancel = true;
    SetClientSize(475, 380);
    tvBilType->OnChange = [this](TObject*, TTreeNode* n) {
        if (n)
            ShowBilType(n->Index());
    };
    btnLevels->OnClick = [this](TObject*) { LevelsClick(); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
}

// Fills BilTypes and the tree in one pass order, so tree node i belongs to record i + 1.
// ShowBilType relies on this, so the tree must not be sorted or filtered on its own.
void TfrmBilCheckSet::LoadBilTypes()
{
    DmOpenSQL("select * from  D_Biltype   where Biltype<60 and Biltype<>0  and Biltype<>1 and Biltype<>11 order by  "
              "Biltype",
              &BilTypes);
    // The handler is taken off while the nodes are cleared and added, so a selection change during
    // the rebuild cannot call ShowBilType on a half-filled tree.
    const auto keep = tvBilType->OnChange;
    tvBilType->OnChange = nullptr;
    tvBilType->Items->Clear();
    for (BilTypes.First(); !BilTypes.Eof(); BilTypes.Next())
        tvBilType->Items->Add(nullptr, field(BilTypes, "Name"));
    tvBilType->OnChange = keep;
    // The first type is shown by a direct call, so the right side gets filled whether or not
    // setting Selected raises OnChange.
    if (tvBilType->Items->Count() > 0) {
        tvBilType->Selected = tvBilType->Items->Item(0);
        ShowBilType(0);
    }
}

// Follows the current record of BilTypes, which ShowBilType positions. The result is 0 when
// nothing is loaded; the query in LoadBilTypes leaves out type 0, so it cannot be mistaken for a
// listed type.
int TfrmBilCheckSet::CurrentBilType() const { return BilTypes.Active() && !BilTypes.IsEmpty() ? StrToIntLoose(BilTypes.FieldByName("Biltype")->AsString()) : 0; }

// Makes the chosen type the current record first, since both the fields read here and the query in
// LoadApprovers depend on it. An index outside the list changes nothing.
void TfrmBilCheckSet::ShowBilType(int index)
{
    if (index < 0 || index >= BilTypes.RecordCount())
        return;
    // Tree indexes count from 0, record numbers from 1.
    BilTypes.SetRecNo(index + 1);
    const int n = StrToIntLoose(field(BilTypes, "Inputn"));
    const char* fallback[] = {"审核人二", "审核人三", "审核人四", "审核人五"};
    for (int i = 0; i < 4; ++i) {
        const int level = i + 2;
        // With Inputn = 3 the levels 2 and 3 are enabled and 4 and 5 are not; with 1 or less all
        // four are disabled.
        const bool used = n >= level;
        edtLevel[i]->Enabled = used;
        btnLevel[i]->Enabled = used;
        const std::string name = field(BilTypes, "Inputname" + std::to_string(level));
        lblLevel[i]->Caption = name.empty() ? std::string(fallback[i]) : name;
    }
    LoadApprovers();
}

// Collects the approvers of all four levels with one query and joins the names of each level with
// commas. The boxes are set from a fresh array, so a level without approvers is cleared rather
// than left with the names of the type shown before.
void TfrmBilCheckSet::LoadApprovers()
{
    TClientDataSet ds;
    DmOpenSQL("select e.FullName,e.Id,b.Level from  d_Bilcheck b, d_Employee e  where e.Id=b.Eid and b.Biltype=" +
                  std::to_string(CurrentBilType()),
              &ds);
    std::array<std::string, 4> names;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int level = StrToIntLoose(field(ds, "Level"));
        // Level 2 goes to slot 0 and level 5 to slot 3; any other level would index outside the
        // array.
        if (level < 2 || level > 5)
            continue;
        std::string& text = names[static_cast<std::size_t>(level - 2)];
        if (!text.empty())
            text += ",";
        text += field(ds, "FullName");
    }
    for (int i = 0; i < 4; ++i)
        edtLevel[i]->Text = names[static_cast<std::size_t>(i)];
}

void TfrmBilCheckSet::LevelButtonClick(int level)
{
    if (OpenSetEmployee(level, CurrentBilType()))
        LoadApprovers();
}

// Edits the levels of the current type, then reloads the list and returns to the same place in it.
void TfrmBilCheckSet::LevelsClick()
{
    if (!BilTypes.Active() || BilTypes.IsEmpty())
        return;
    TTreeNode* node = tvBilType->Selected;
    // The index is kept, not the node, because LoadBilTypes clears the nodes and selects the first
    // one.
    const int index = node ? node->Index() : 0;
    if (!OpenSetLevel(BilTypes))
        return;
    LoadBilTypes();
    if (index < tvBilType->Items->Count()) {
        tvBilType->Selected = tvBilType->Items->Item(index);
        ShowBilType(index);
    }
}

void OpenBilCheckSet()
{
    auto dlg = std::make_unique<TfrmBilCheckSet>(nullptr);
    dlg->LoadBilTypes();
    dlg->ShowModal();
}

// ---- number and names of the levels ---------------------------------------------------------

TfrmSetLevel::TfrmSetLevel(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSetLevel";
    Caption = "审核级数设置";
    SetDialogTitle("审核级数设置");
    MakeLabel(this, MainPanle, "Label1", "审查级数", 30, 15, 70);
    cbLevels = Make<TComboBox>(this, MainPanle, "cbLevels", 110, 12, 80, 21);
    // The operator can only pick from the list, so ItemIndex + 1 is the number of levels.
    cbLevels->Style = csDropDownList;
    for (int i = 1; i <= 5; ++i)
        cbLevels->Items->Add(std::to_string(i));
    for (int i = 0; i < 5; ++i) {
        const int top = 50 + i * 30;
        lblName[i] = MakeLabel(this, MainPanle, "lblName" + std::to_string(i + 1),
                               std::string("级别名称") + LevelNumerals[i], 30, top + 3, 75);
        edtName[i] = Make<TEdit>(this, MainPanle, "edtName" + std::to_string(i + 1), 110, top, 170, 21);
        edtName[i]->MaxLength = 20;
    }
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 130, 8);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 215, 8);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(310, 310);
    cbLevels->OnChange = [this](TObject*) { ApplyLevels(); };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

// Reads the current record of the caller's dataset and does not move it. BilType is kept for the
// where clause in btnOkClick.
void TfrmSetLevel::Load(TClientDataSet& bilType)
{
    BilType = StrToIntLoose(field(bilType, "Biltype"));
    for (int i = 0; i < 5; ++i) {
        std::string name = field(bilType, "Inputname" + std::to_string(i + 1));
        // Blanks alone count as empty only for the first name: they become 审核人一 there, while in
        // the other four they are shown as stored.
        const bool empty = i == 0 ? Trim(name).empty() : name.empty();
        edtName[i]->Text = empty ? std::string("审核人") + LevelNumerals[i] : name;
    }
    const int n = StrToIntLoose(field(bilType, "Inputn"));
    // The count is brought into 1 to 5 before it becomes an index: 0 gives index 0, 3 gives 2, and
    // 9 gives 4.
    cbLevels->ItemIndex = n <= 0 ? 0 : std::min(n, 5) - 1;
    ApplyLevels();
}

// The first name always stays open for editing. With 3 levels chosen, indexes 1 and 2 are enabled
// and 3 and 4 disabled; disabled boxes keep their text.
void TfrmSetLevel::ApplyLevels()
{
    const int n = cbLevels->ItemIndex + 1;
    for (int i = 1; i < 5; ++i)
        edtName[i]->Enabled = n >= i + 1;
}

// Only the names of the levels in use must be filled; the first empty one is reported by its label
// and the dialog stays open.
void TfrmSetLevel::btnOkClick(TObject*)
{
    const int n = cbLevels->ItemIndex + 1;
    for (int i = 0; i < n; ++i)
        if (std::string(edtName[i]->Text).empty()) {
            info(std::string(lblName[i]->Caption) + "不能为空！");
            return;
        }
    // All five names are written, including those of disabled levels, so a name is still there
    // when the number of levels is raised again.
    std::string sql = "Update d_Biltype set Inputn=" + std::to_string(n);
    for (int i = 0; i < 5; ++i)
        sql += ",Inputname" + std::to_string(i + 1) + "=" + sqlQuoted(std::string(edtName[i]->Text));
    sql += " where Biltype=" + std::to_string(BilType);
    DmExecuteSQL(sql);
    info("保存成功！");
    ModalResult = mrOk;
}

// The caller has to place bilType on the wanted record beforehand, and has to reload it after
// true, since the change goes to the database and not into this dataset.
bool OpenSetLevel(TClientDataSet& bilType)
{
    auto dlg = std::make_unique<TfrmSetLevel>(nullptr);
    dlg->Load(bilType);
    return dlg->ShowModal() == mrOk;
}

// ---- approvers of one level -------------------------------------------------------------------

TfrmSetEmployee::TfrmSetEmployee(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmSetEmployee";
    Caption = "设置审核人";
    SetDialogTitle("设置审核人");
    grdEmployee = Make<TStringKarstGrid>(this, MainPanle, "grdEmployee", 10, 8, 260, 200);
    grdEmployee->ColCount = 3;
    grdEmployee->RowCount = 2;
    grdEmployee->FixedRows = 1;
    grdEmployee->FixedCols = 1;
    grdEmployee->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect};
    grdEmployee->Cells(0, 0) = "行号";
    grdEmployee->Cells(1, 0) = "全名";
    grdEmployee->Cells(2, 0) = "ID";
    grdEmployee->SetColWidths(0, 40);
    grdEmployee->SetColWidths(1, 130);
    // The ID column is the key of each line: AddEmployee compares it to find duplicates and
    // btnOkClick saves it.
    grdEmployee->SetColWidths(2, -1);
    btnAdd = MakeBtn(this, BottomPanle, "btnAdd", "新增", 10, 8, 60);
    btnDelete = MakeBtn(this, BottomPanle, "btnDelete", "删除", 75, 8, 60);
    btnCancel = MakeBtn(this, BottomPanle, "btnCancel", "取消", 140, 8, 60);
    btnOk = MakeBtn(this, BottomPanle, "btnOk", "确定", 205, 8, 60);
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    SetClientSize(280, 300);
    btnAdd->OnClick = [this](TObject*) {
        TCArray chosen;
        // The employee picker is a hook that may be unset, so it is tested before the call.
        if (!Hooks().SelectEmployees) {
            info(NotBuiltMessage);
            return;
        }
        if (Hooks().SelectEmployees(false, chosen) && !chosen.empty())
            AddEmployee(chosen[0].FullName, chosen[0].ID);
    };
    btnDelete->OnClick = [this](TObject*) { DeleteLine(); };
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

// Level and BilType must be set before this call, as OpenSetEmployee does, because they select the
// rows.
void TfrmSetEmployee::Load()
{
    TClientDataSet ds;
    DmOpenSQL("select e.FullName,e.Id from  d_Bilcheck b, d_Employee e  where e.Id=b.Eid and b.Biltype=" +
                  std::to_string(BilType) + " and  b.level=" + std::to_string(Level),
              &ds);
    // The grid starts with the heading and one blank line, and AddEmployee fills that line before
    // it adds another.
    grdEmployee->RowCount = 2;
    for (int c = 0; c < 3; ++c)
        grdEmployee->Cells(c, 1) = "";
    for (ds.First(); !ds.Eof(); ds.Next())
        AddEmployee(field(ds, "FullName"), field(ds, "Id"));
}

// Keeps each employee id once in the grid. The ids are compared trimmed, and an employee without
// an id is ignored.
void TfrmSetEmployee::AddEmployee(const std::string& fullName, const std::string& id)
{
    const std::string key = Trim(id);
    if (key.empty())
        return;
    int empty = -1;
    for (int r = 1; r < grdEmployee->RowCount; ++r) {
        const std::string have = Trim(grdEmployee->Cells(2, r).str());
        if (have == key) {
            grdEmployee->Row = r;
            return;
        }
        // Only the first blank line is remembered and the search goes on, since the same id may
        // still stand further down.
        if (have.empty() && empty < 0)
            empty = r;
    }
    if (empty < 0) {
        empty = grdEmployee->RowCount;
        grdEmployee->RowCount = empty + 1;
    }
    grdEmployee->Cells(0, empty) = std::to_string(empty);
    grdEmployee->Cells(1, empty) = fullName;
    grdEmployee->Cells(2, empty) = key;
}

// Removes the current line by moving the lines below it up by one; the heading row is never
// deleted.
void TfrmSetEmployee::DeleteLine()
{
    const int row = grdEmployee->Row;
    const int rows = grdEmployee->RowCount;
    if (row < 1 || row >= rows)
        return;
    for (int r = row; r + 1 < rows; ++r)
        for (int c = 1; c < 3; ++c)
            grdEmployee->Cells(c, r) = grdEmployee->Cells(c, r + 1).str();
    if (rows > 2) {
        // A heading with a single line keeps both rows and the line is only blanked, which is the
        // same empty state that Load starts from.
        grdEmployee->RowCount = rows - 1;
    } else {
        grdEmployee->Cells(1, 1) = "";
        grdEmployee->Cells(2, 1) = "";
    }
    for (int r = 1; r < grdEmployee->RowCount; ++r)
        grdEmployee->Cells(0, r) = std::to_string(r);
}

// Saves by replacement: the delete for this level and type comes first, followed by one insert for
// each line with an id, all sent as one text. A grid without ids sends only the delete and so
// leaves the level without approvers.
void TfrmSetEmployee::btnOkClick(TObject*)
{
    std::string sql = "Delete from  d_Bilcheck  where level=" + std::to_string(Level) +
                      "  and Biltype=" + std::to_string(BilType);
    for (int r = 1; r < grdEmployee->RowCount; ++r) {
        const std::string id = Trim(grdEmployee->Cells(2, r).str());
        if (!id.empty())
            sql += " Insert Into d_Bilcheck  (Biltype,Level,Eid) values(" + std::to_string(BilType) + "," +
                   std::to_string(Level) + "," + sqlQuoted(id) + ")";
    }
    DmExecuteSQL(sql);
    info("保存成功！");
    ModalResult = mrOk;
}

bool OpenSetEmployee(int level, int bilType)
{
    auto dlg = std::make_unique<TfrmSetEmployee>(nullptr);
    dlg->Level = level;
    dlg->BilType = bilType;
    dlg->Load();
    return dlg->ShowModal() == mrOk;
}
