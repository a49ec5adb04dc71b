/*
 * Shows one kind of master data as a tree browsed level by level, or as a flat list, and starts
 * the add, edit, view and delete actions on it. OpenBaseList declares the columns and calls
 * LoadLevel, which queries the children of CurrentLevel and fills the grid; double click and the
 * return button change CurrentLevel and load again. While ListedUnder is not empty, LoadLevel
 * shows the flat list instead. Ids grow by five characters per level, which gives the depth, and
 * SavedLevel tells AddSonClick whether a reload took place.
 */
#include "uBaseList.h"
#include "uBaseRecord.h"

#include "BaseListOpeners.h"
#include "KarstOther.h"
#include "LiteralCaption.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uGDAddDec.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <QFontMetrics>

namespace {

// Pairs a kind letter with its window title. The same letter goes to the stored procedures as
// @cMode, so it is more than a local code.
struct ListTitle {
    char kind;
    const char* title;
};

const ListTitle ListTitles[] = {
    {'G', "商     品"},   {'A', "地     区"},       {'D', "部     门"},         {'E', "职     员"},
    {'U', "供 应 商"},     {'C', "客    户"},        {'S', "仓    库"},         {'T', "常用摘要"},
    {'B', "会计科目"},     {'P', "品    牌"},        {'1', "固定资产类别"},     {'2', "固定资产增减方式"},
    {'3', "固定资产使用状况"},
};

// Returns null for a letter not in the table; the constructor then leaves the title alone.
const char* listTitleOf(char kind)
{
    for (const auto& t : ListTitles)
        if (t.kind == kind)
            return t.title;
    return nullptr;
}

void listInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// Case-sensitive search of a zero-terminated set. The loop stops at the terminator, so a zero
// character is never found.
bool listKindIn(char c, const char* set)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

// Creates the toolbar, the path strip with the 包含停用 box, and the grid, but loads nothing: columns
// and rows come from the later calls in OpenBaseList.
TfrmBaseList::TfrmBaseList(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind, nullptr)
{
    Name = "frmBaseList";
    if (const char* t = listTitleOf(Kind))
        SetTitle(t);
    edtCondition->Visible = false;

    tbtLook = AddToolButton(this, "tbtLook", "查看", TBtnType::tbtView);
    tbnAdd = AddToolButton(this, "tbnAdd", "增加同级", TBtnType::tbtNew, 1);
    tbtEdit = AddToolButton(this, "tbtEdit", "修改", TBtnType::tbtEdit, 2);
    tbtDel = AddToolButton(this, "tbtDel", "删除", TBtnType::tbtDelete, 3);
    tbtAddSon = AddToolButton(this, "tbtAddSon", "增加下级", TBtnType::tbtClass, 4);
    tbtList = AddToolButton(this, "tbtList", "列表", TBtnType::tbtList);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnReturn = AddToolButton(this, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtLook->OnClick = [this](TObject*) { LookClick(); };
    tbnAdd->OnClick = [this](TObject*) { AddClick(); };
    tbtEdit->OnClick = [this](TObject*) { EditClick(); };
    tbtDel->OnClick = [this](TObject*) { DeleteClick(); };
    tbtAddSon->OnClick = [this](TObject*) { AddSonClick(); };
    tbtList->OnClick = [this](TObject*) { ListClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* strip = new TKarstkPanel(this);
    strip->Name = "pnlPath";
    strip->Parent = PanelMain;
    strip->Align = alTop;
    strip->Height = 24;
    strip->Caption = "";
    lblPath = new TLabel(this);
    lblPath->Name = "lblPath";
    lblPath->Parent = strip;
    lblPath->Caption = "";
    lblPath->SetBounds(8, 5, 400, 15);
    cbDelete = new TCheckBox(this);
    cbDelete->Name = "cbDelete";
    cbDelete->Parent = strip;
    cbDelete->Caption = "包含停用";
    cbDelete->SetBounds(420, 3, 90, 18);
    // Ticking the box needs no new query, because the rows already fetched are filtered again.
    cbDelete->OnClick = [this](TObject*) { ApplyDeletedFilter(); };

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

// Rebuilds the columns from Kind alone. The names are those by which RowCell later reads the
// selected row, so renaming or dropping one can break an action as well as the display.
void TfrmBaseList::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto col = [&c](const char* name, const char* caption, bool visible = true) {
        c.AddColumn(name, caption, colkind::Text, -1, 0, visible);
    };
    col("FIX", "行号");
    switch (Kind) {
    case 'G':
        col("PersonCode", "商品编号");
        col("FullName", "商品全名");
        col("Standard", "规格");
        col("Type", "型号");
        col("Area", "产地");
        col("Unit1", "单位");
        col("Unit2", "辅助单位");
        col("UnitRate1", "单位关系");
        col("costtype", "成本模式");
        col("safeday", "安全库存天数");
        col("BarCode", "条码");
        col("Memo", "备注");
        col("DeletedCN", "停用");
        col("ParId", "ParId", false);
        break;
    // These three kinds share one layout; only the word in the captions differs, for example 地区编号
    // or 品牌编号.
    case 'A':
    case 'D':
    case 'P': {
        const char* what = Kind == 'A' ? "地区" : Kind == 'D' ? "部门" : "品牌";
        c.AddColumn("PersonCode", std::string(what) + "编号", colkind::Text, -1, 0, true);
        c.AddColumn("FullName", std::string(what) + "全名", colkind::Text, -1, 0, true);
        col("PY", "助记码");
        col("Memo", "备注");
        col("DeletedCN", "停用");
        break;
    }
    case 'E':
        col("PersonCode", "职员编号");
        col("FullName", "职员全名");
        col("PY", "助记码");
        col("Telephone", "联系电话");
        col("Address", "住址");
        col("birthday", "出生日期");
        col("OnDutyDate", "就职日期");
        col("DFullName", "所在部门");
        col("Memo", "备注");
        col("DeletedCN", "停用");
        break;
    case 'U':
    case 'C':
        col("PersonCode", Kind == 'U' ? "供应商编号" : "客户编号");
        col("FullName", Kind == 'U' ? "供应商全名" : "客户全名");
        col("PY", "助记码");
        col("Address", "地址");
        col("Telephone", "联系电话");
        col("fax", "传真");
        col("PostCode", "邮编");
        col("relation", "联系人");
        col("TaxCode", "税号");
        col("BankAcount", "银行帐号");
        col("AFullName", "地区");
        col("checkDay", "对账日期");
        col("Gather", "最佳收款时间");
        col("Memo", "备注");
        col("checkBillCN", "是否对账");
        col("DeletedCN", "停用");
        break;
    case 'S':
        col("PersonCode", "仓库编号");
        col("FullName", "仓库全名");
        col("Name", "简名");
        col("PY", "助记码");
        col("Memo", "备注");
        col("DeletedCN", "停用");
        break;
    case 'T':
        col("PersonCode", "摘要编号");
        col("FullName", "摘要内容");
        col("NamePY", "助记码");
        col("DeletedCN", "停用");
        break;
    case 'B':
        col("PersonCode", "科目编号");
        col("FullName", "科目全名");
        col("DCCN", "方向");
        col("Name", "简名");
        col("PY", "助记码");
        col("Memo", "备注");
        col("DeletedCN", "停用");
        break;
    case '1':
        col("FullName", "类别名称");
        break;
    case '2':
        col("FullName", "类别名称");
        col("KName", "方式");
        col("BName", "科目");
        // Read from the selected row by the entry (never by record number).
        col("Kind", "Kind", false);
        col("Bid", "Bid", false);
        break;
    case '3':
        col("FullName", "名称");
        break;
    default:
        break;
    }
    // Hidden but required: the actions read the selected record's id from this column, and
    // LocateRow finds a row by it after a reload.
    col("ID", "Id", false);
    if (!isFixedAssetKind())
        col("SONNUM", "儿子数", false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->BlankRowCount = isFixedAssetKind() ? 0 : 1;
    GrdMain->ApplyColumns();
}

// Gives the trimmed cell of the selected row, or an empty string when no data row is selected.
// Callers use an empty ID as the sign that there is nothing to act on.
std::string TfrmBaseList::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return {};
    return Trim(GrdMain->GetCellByName(field, row));
}

void TfrmBaseList::fillGrid() { GrdMain->LoadFromDataSet(cdsGetRecordSet); }

// The common reload after navigation, edits and deletions. It keeps no selection itself, so
// callers that want the same row back call LocateRow afterwards.
void TfrmBaseList::LoadLevel()
{
    // Cleared on each load, in list mode too. AddSonClick sets it before opening its dialog and
    // takes the empty value afterwards as proof that a reload happened.
    SavedLevel.clear();
    // While the 列表 is shown a reload (after a save, an edit or a
    // deletion) shows the list again, and the tree's buttons stay off.
    if (!ListedUnder.empty()) {
        loadList();
        btnReturn->Enabled = false;
        return;
    }
    DmOpenProc("d_BaseGroup;1", {"@cMode", "@szParID"}, {Variant(std::string(1, Kind)), Variant(CurrentLevel)},
               cdsGetRecordSet);
    // Only these kinds are filtered on the deleted field. The others, such as 'T' and 'B', lose
    // the check box and show all rows returned.
    if (listKindIn(Kind, "GADEUCSP")) {
        ApplyDeletedFilter();
    } else {
        cbDelete->Visible = false;
        fillGrid();
    }
    ShowPath();
    // The root is "00000", which has no parent to go to; a first-level class such as "00001" turns
    // the button on.
    btnReturn->Enabled = CurrentLevel.size() >= 5 && CurrentLevel != "00000";
}

// Hides stopped records unless the box is ticked, then refills the grid. The refill runs in both
// cases, as the grid shows what was last copied from the data set.
void TfrmBaseList::ApplyDeletedFilter()
{
    if (cdsGetRecordSet->Active()) {
        cdsGetRecordSet->SetFilter("deleted=0");
        cdsGetRecordSet->SetFiltered(!cbDelete->Checked);
    }
    fillGrid();
}

// Joins the names of the opened classes, so two levels A and B give \A\B\. Each longer path is
// measured in the label's font before it is accepted; the first one that would pass the limit is
// replaced by "..." and deeper names are dropped. Empty levels are skipped.
void TfrmBaseList::ShowPath()
{
    const QFontMetrics fm(lblPath->font());
    const int limit = PanleTop->Width - 120;
    std::string path = "\\";
    for (int i = 1; i <= 9; ++i) {
        if (Trim(LevelNames[static_cast<std::size_t>(i)]).empty())
            continue;
        const std::string next = path + LevelNames[static_cast<std::size_t>(i)] + "\\";
        if (lblPath->Left + fm.horizontalAdvance(QString::fromStdString(next)) < limit) {
            path = next;
        } else {
            path += "...";
            break;
        }
    }
    // Class names are shown as they are called, "&" and all.
    lblPath->Caption = path == "\\" ? std::string() : LiteralCaption(path);
}

// A row with children is opened as the new level; a leaf goes to the edit or the view dialog.
void TfrmBaseList::GridDblClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    if (GrdMain->SonNum() != 0) {
        CurrentLevel = id;
        // Five characters per level: an id of 10 gives 12 / 5 = 2. LevelNames is used for levels 1
        // to 9, so the range test keeps a 50 character id, level 10, from being stored.
        const std::size_t level = (id.size() + 2) / 5;
        if (level >= 1 && level <= 9)
            LevelNames[level] = RowCell("FullName");
        LoadLevel();
        GrdMain->Row = 1;
        return;
    }
    const bool editable = tbtEdit->Enabled && tbtEdit->Visible;
    // 'T' is in neither set, so a double click on a 常用摘要 leaf views it. The fixed asset kinds are
    // edited this way only when BaseListSecondBuild is false.
    const char* editKinds = BaseListSecondBuild ? "ABCDEGPSU" : "123ABCDEGPSU";
    if (editable && listKindIn(Kind, editKinds))
        EditClick();
    else
        LookClick();
}

// Goes up one level. The name of the level being left is cleared before the load, because
// LoadLevel redraws the path from LevelNames; the class just left is then selected again in its
// parent.
void TfrmBaseList::ReturnClick()
{
    if (!btnReturn->Enabled)
        return;
    const std::string left = CurrentLevel;
    const std::size_t level = (left.size() + 2) / 5;
    if (level >= 1 && level <= 9)
        LevelNames[level].clear();
    std::string parent;
    ParentTreeId(left, parent);
    // A class without a parent id returns to the root.
    CurrentLevel = parent.empty() ? std::string("00000") : parent;
    LoadLevel();
    GrdMain->LocateRow("ID", left);
}

// Adds a sibling within CurrentLevel. The selected row's id goes along as the record id, so a
// dialog can use it as a template for the new record.
void TfrmBaseList::AddClick()
{
    if (isFixedAssetKind()) {
        BuiltInEntry('A');
        return;
    }
    // Accounts can be added only below an existing one, so the root is refused. Here the current
    // class itself, not the selected row, is passed as the record.
    if (Kind == 'B') {
        if (!CurrentLevel.empty() && CurrentLevel != "00000")
            OpenBaseDialog("OpenBaseB", CurrentLevel, CurrentLevel, 'A');
        else
            listInfo("不能增加系统会计科目!");
        return;
    }
    if (const char* opener = BaseDialogOpener(Kind))
        OpenBaseDialog(opener, RowCell("ID"), CurrentLevel, 'A');
}

// Adds a record below the selected row. CurrentLevel is switched to that row while the dialog is
// open, and is either kept or restored depending on whether a save reloaded the list.
void TfrmBaseList::AddSonClick()
{
    SavedLevel = CurrentLevel;
    const std::string id = RowCell("ID");
    const std::string name = RowCell("FullName");
    if (id.empty()) {
        CurrentLevel = SavedLevel;
        return;
    }
    // The limit is on the parent's id: 20 characters is level 4 and may still get a child at level
    // 5, while 25 is refused. Accounts go to ten levels, so their parent may have at most 45
    // characters.
    if ((id.size() >= 25 && listKindIn(Kind, "ACDEGPSTU")) || (id.size() >= 50 && Kind == 'B')) {
        listInfo(Kind == 'B' ? "会计科目分类不能超过十级！" : "除会计科目外分类不能超过五级！");
        CurrentLevel = SavedLevel;
        return;
    }
    const char* opener = BaseDialogOpener(Kind);
    if (!opener) {
        CurrentLevel = SavedLevel;
        return;
    }
    if (!rowStillHolds(id, name, RowCell("PersonCode"), "增加下级"))
        return;   // the level stays, read again
    // The dialog's save reloads the list with the row's children as the
    // level (which clears the saved level); a cancelled dialog leaves the
    // saved level in place.
    const std::string kept = SavedLevel;
    CurrentLevel = id;
    OpenBaseDialog(opener, "", id, 'A');
    // The reload drew the path before this level had a name, so the name is stored now and the
    // path drawn again.
    if (SavedLevel.empty()) {
        const std::size_t level = (id.size() + 2) / 5;
        if (level >= 1 && level <= 9)
            LevelNames[level] = name;
        ShowPath();
    } else {
        CurrentLevel = kept;
        SavedLevel.clear();
    }
}

// The id is taken before the dialog opens, since the reload replaces the rows. The list is read
// again even after a cancelled edit.
void TfrmBaseList::EditClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    if (isFixedAssetKind()) {
        BuiltInEntry('E');
    } else if (const char* opener = BaseDialogOpener(Kind)) {
        OpenBaseDialog(opener, id, CurrentLevel, 'E');
    }
    if (isFixedAssetKind() || Kind == 'T')
        tbtLook->Visible = false;
    LoadLevel();
    GrdMain->LocateRow("ID", id);
}

// Mode 'R' opens the same entry for reading, so no reload follows.
void TfrmBaseList::LookClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    if (isFixedAssetKind())
        BuiltInEntry('R');
    else if (const char* opener = BaseDialogOpener(Kind))
        OpenBaseDialog(opener, id, CurrentLevel, 'R');
}

// The id of a deleted record goes to the next record added in its class:
// another workstation may have deleted the row's record since the list was
// read and added one that now holds the id.
bool TfrmBaseList::rowStillHolds(const std::string& id, const std::string& fullName, const std::string& code,
                                 const char* then)
{
    if (!listKindIn(Kind, "GUCEDASPBT") || BaseRecordStillHolds(Kind, id, fullName, code))
        return true;
    listInfo(std::string("该记录已被其他操作员修改或删除，请查看后再") + then + "！");
    LoadLevel();
    return false;
}

// Deletes a leaf after confirmation. The id, name and code are read before the question, and the
// check against the stored record comes after the answer, so time spent on the prompt is covered
// too.
void TfrmBaseList::DeleteClick()
{
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    if (GrdMain->SonNum() > 0) {
        listInfo("不能对一类资料进行删除！");
        return;
    }
    const std::string fullName = RowCell("FullName");
    const std::string code = RowCell("PersonCode");
    // One click must not remove a record: the operator confirms first.
    if (ShowMsgDlg("是否要删除此记录？", "", mkConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    if (!rowStillHolds(id, fullName, code, "删除"))
        return;
    TParams out;
    const int rc = DmExecuteProc("d_BaseDelete", {"@cMode", "@szID", "@Msg"},
                                 {Variant(std::string(1, Kind)), Variant(id), Variant("")}, &out);
    // For these two codes the procedure's @Msg supplies the start of the sentence. A code not
    // handled here shows no message, but the list is still reloaded.
    if (rc == -5 || rc == -2) {
        const TParam* msg = out.FindParam("@Msg");
        listInfo((msg ? msg->AsString() : std::string()) + "不能被删除！");
    } else if (rc == -3) {
        // Records were added under it since the list was read.
        listInfo("不能对一类资料进行删除！");
    } else if (rc == 0) {
        listInfo("删除操作成功！");
    }
    LoadLevel();
}

void TfrmBaseList::ListClick()
{
    // The button's caption is the state: 列表 means the tree is showing, 分组 means the flat list is.
    // Changing the caption text means changing this test too.
    if (std::string(tbtList->Caption) == "列表") {
        const int choice = ChooseOneOf("列表选择", {"部分列表", "全部列表"}, 1);
        if (choice < 0)
            return;
        std::string under = "00000";
        // Choice 2 lists everything from the root; a partial list takes the selected row as its
        // top and so needs one with children.
        if (choice != 2) {
            if (GrdMain->SonNum() <= 0 || RowCell("ID").empty()) {
                listInfo("只能对一类进行部分列表！");
                return;
            }
            under = RowCell("ID");
        }
        ListedUnder = under;
        loadList();
        tbtList->Caption = "分组";
        tbtAddSon->Enabled = false;
        tbnAdd->Enabled = false;
        btnReturn->Enabled = false;
    } else {
        // Must be cleared before LoadLevel, which would otherwise load the flat list again.
        // CurrentLevel was not touched, so the tree comes back where it was.
        ListedUnder.clear();
        LoadLevel();
        tbtAddSon->Enabled = true;
        tbnAdd->Enabled = true;
        tbtList->Caption = "列表";
    }
}

// Fetches the records under ListedUnder. A negative result returns false without refilling the
// grid.
bool TfrmBaseList::loadList()
{
    const int rc = DmOpenProc("d_BaseList;1", {"@cMode", "@szParID"}, {Variant(std::string(1, Kind)), Variant(ListedUnder)},
                              cdsGetRecordSet);
    if (rc < 0)
        return false;
    if (listKindIn(Kind, "GADEUCSP"))
        ApplyDeletedFilter();
    else
        fillGrid();
    return true;
}

// Adds ('A'), edits ('E') or views ('R') a fixed asset entry, which uses a small input box instead
// of a record dialog. Kind '2' also carries a direction and an account, so it has its own dialog.
void TfrmBaseList::BuiltInEntry(char mode)
{
    std::string name, accountId, accountName;
    int id = 0;
    int kind = 0;
    if (mode == 'E' || mode == 'R') {
        // Every value comes from the selected row of the grid, so a sorted
        // list edits the row the operator sees.
        name = RowCell("FullName");
        id = StrToIntLoose(RowCell("ID"));
        // An id of 0 means no usable row is selected. An add skips this block and sends 0 itself.
        if (id == 0)
            return;
        if (Kind == '2') {
            kind = StrToIntLoose(RowCell("Kind"));
            accountId = RowCell("Bid");
            accountName = RowCell("BName");
        }
    }
    const char* label = Kind == '1' ? "固定资产类别" : Kind == '3' ? "固定资产使用状况" : "固定资产增减方式";
    if (mode == 'R') {
        // A view shows the entry and saves nothing.
        std::string shown = name;
        if (Kind == '2')
            shown += "  " + RowCell("KName") + "  " + accountName;
        TfrmInputBox box(nullptr, "请输入", label, shown, dtString);
        box.edtInput->ReadOnly = true;
        box.btnCancel->Visible = false;
        box.ShowModal();
        return;
    }
    if (Kind == '2') {
        if (!OpenGDAddDec(name, accountName, accountId, kind))
            return;
    } else if (!InputOneValue("请输入", label, name, dtString)) {
        return;
    }
    // A blank name ends the entry without saving or a message.
    if (Trim(name).empty())
        return;
    const int rc = DmExecuteProc(
        "d_GD_AddFixKind;1", {"@ID", "@Mode", "@szFullname", "@szMemo", "@Kind", "@szBId"},
        {Variant(mode == 'A' ? 0 : id), Variant(std::string(1, Kind)), Variant(Trim(name)), Variant(""),
         Variant(kind), Variant(accountId)});
    // A duplicate name or a deleted account is reported and the list stays as it is; the operator
    // has to start the entry again. Only 0 reloads the list here.
    if (rc == -3 || rc == -2) {
        listInfo("全名重复，保存失败！");
    } else if (rc == -1) {
        listInfo("\"" + accountName + "\"该会计科目已被删除，保存失败！");
    } else if (rc == 0) {
        listInfo("保存成功！");
        LoadLevel();
    }
}

// Opens the list window for a kind and returns it without waiting. Application is its owner. The
// columns are declared before the first load fills the grid.
TfrmBaseList* OpenBaseList(char kind)
{
    auto* f = new TfrmBaseList(Application, kind);
    f->DeclareColumns();
    f->LoadLevel();
    // Fixed asset entries have no tree, so adding below, the flat list and the view button are
    // hidden.
    if (kind == '1' || kind == '2' || kind == '3') {
        f->tbtAddSon->Visible = false;
        f->tbtList->Visible = false;
        f->tbtLook->Visible = false;
    }
    f->Show();
    return f;
}
