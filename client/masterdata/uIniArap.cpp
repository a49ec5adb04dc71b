/*
 * Shows one level of a tree in a grid and lets the user go down into a class, back up, or type the
 * opening amount of a leaf. CurrentLevel holds the id of the class shown and LevelNames the names
 * on the way to it; LoadLevel turns them into grid rows, path text and the state of the return
 * button. Reads and writes share one stored procedure, reached through call(), which keeps its
 * result in LastResult. OpenIniArap declares the columns before the first load.
 */
#include "uIniArap.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <QFontMetrics>

namespace {

void info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

const char* titleOf(char kind)
{
    switch (kind) {
    case 'R': return "期初应收账款";
    case 'P': return "期初应付账款";
    default: return "期初科目数据";
    }
}

} // namespace

Tfrminiarap::Tfrminiarap(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind, nullptr)
{
    Name = "frminiarap";
    SetTitle(titleOf(Kind));
    edtCondition->Visible = false;
    btnEdit = AddToolButton(this, "btnEdit", "修改", TBtnType::tbtEdit);
    btnReturn = AddToolButton(this, "btnReturn", "上一级", TBtnType::tbtReturn);
    tbList = AddToolButton(this, "tbList", "列表", TBtnType::tbtList);
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnreFresh = AddToolButton(this, "btnreFresh", "刷新", TBtnType::tbtRefresh);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    btnClose = AddToolButton(this, "btnClose", "关闭", TBtnType::tbtClose);
    btnEdit->OnClick = [this](TObject*) { EditClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    tbList->OnClick = [this](TObject*) { ListClick(); };
    btnreFresh->OnClick = [this](TObject*) { RefreshClick(); };
    btnClose->OnClick = [this](TObject*) { Close(); };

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
    lblKaiZhang = new TLabel(this);
    lblKaiZhang->Name = "lblKaiZhang";
    lblKaiZhang->Parent = strip;
    lblKaiZhang->Caption = "已经开账，不能修改期初！";
    lblKaiZhang->SetBounds(420, 5, 200, 15);
    lblKaiZhang->Visible = false;

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
}

// The field names given here are the ones RowCell looks up later. ID and SONNUM are hidden but
// must stay: EditClick, ReturnClick and ListClick use them to tell classes from leaves and to find
// rows again.
void Tfrminiarap::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    if (Kind == 'A') {
        c.AddColumn("PersonCode", "科目编号", colkind::Text, -1, 0, true);
        c.AddColumn("FullName", "科目名称", colkind::Text, -1, 0, true);
        c.AddColumn("DC", "方向", colkind::Text, -1, 0, true);
        c.AddColumn("amount", "金额", colkind::Text, -1, 0, true);
    } else {
        const bool r = Kind == 'R';
        c.AddColumn("PersonCode", r ? "客户编号" : "供应商编号", colkind::Text, -1, 0, true);
        c.AddColumn("FullName", r ? "客户全名" : "供应商全名", colkind::Text, -1, 0, true);
        c.AddColumn("amount", r ? "期初应收" : "期初应付", colkind::Amount, AmountDecimals, 0, true);
        c.AddColumn("telephone", "联系电话", colkind::Text, -1, 0, true);
        c.AddColumn("address", "联系地址", colkind::Text, -1, 0, true);
    }
    c.AddColumn("ID", "Id", colkind::Text, -1, 0, false);
    c.AddColumn("ParId", "ParId", colkind::Text, -1, 0, false);
    c.AddColumn("SONNUM", "儿子数", colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = Kind != 'A';
    GrdMain->BlankRowCount = 1;
    GrdMain->ApplyColumns();
}

// Gives the trimmed text of the selected row, or an empty string when no row is selected, so
// callers test for empty instead of checking the row themselves.
std::string Tfrminiarap::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    if (row < 1)
        return {};
    return Trim(GrdMain->GetCellByName(field, row));
}

// Runs the procedure for one id. rw "W" executes it for its result alone; any other value opens it
// and puts the rows into cdsGetRecordSet, which the caller then loads into the grid. Kind travels
// as a one-character text.
int Tfrminiarap::call(const std::string& id, const char* rw, const char* expand, const char* direction,
                      const Variant& amount)
{
    const TProcNames names{"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"};
    const TProcValues values{Variant(id), Variant(std::string(rw)), Variant(std::string(1, Kind)),
                             Variant(std::string(expand)), Variant(std::string(direction)), amount};
    if (std::string(rw) == "W")
        LastResult = DmExecuteProc("d_iniModifyAccount;1", names, values);
    else
        LastResult = DmOpenProc("d_iniModifyAccount;1", names, values, cdsGetRecordSet);
    return LastResult;
}

// Turns a failure code into a message. Zero and codes not listed stay silent, so it can be called
// after a success too.
void Tfrminiarap::report(int rc)
{
    switch (rc) {
    case -5: info("基本信息已分类!"); break;
    case -2: info("已经开账!"); break;
    case -1: info("数据库操作失败!"); break;
    default: break;
    }
}

void Tfrminiarap::LoadLevel()
{
    const int rc = call(CurrentLevel, "R", "T", "D", Variant(0));
    if (rc == 0)
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
    else
        report(rc);
    ShowPath();
    // Ids grow by five characters a level, so "00001" can go up. An empty id and "00000" both
    // stand for the root, which has no parent.
    btnReturn->Enabled = CurrentLevel.size() >= 5 && CurrentLevel != "00000";
}

// Joins the non-blank class names from level 1 down, as in "\A\B\" for A and B. The text is
// measured in the label's own font before a name is accepted; the first name that would pass the
// limit is replaced by "..." and the rest are dropped.
void Tfrminiarap::ShowPath()
{
    const QFontMetrics fm(lblPath->font());
    const int limit = PanleTop->Width - 120;
    std::string path = "\\";
    for (int i = 1; i <= 9; ++i) {
        const std::string& name = LevelNames[static_cast<std::size_t>(i)];
        if (Trim(name).empty())
            continue;
        const std::string next = path + name + "\\";
        if (lblPath->Left + fm.horizontalAdvance(QString::fromStdString(next)) < limit) {
            path = next;
        } else {
            path += "...";
            break;
        }
    }
    // A lone backslash means no class has been entered, so the root shows an empty path.
    lblPath->Caption = path == "\\" ? std::string() : path;
}

void Tfrminiarap::EditClick()
{
    if (GrdMain->Row < 1)
        return;
    // A row with children is opened, not edited. This comes before the BooksOpened test so that a
    // double click can still walk the tree once amounts are locked.
    if (StrToIntLooseSigned(RowCell("SONNUM")) > 0) {
        const std::string id = RowCell("ID");
        CurrentLevel = id;
        // The length gives the depth: "0000100002" has ten characters and so is level 2. The name
        // must be taken before LoadLevel replaces the rows.
        const std::size_t level = id.size() / 5;
        if (level >= 1 && level <= 9)
            LevelNames[level] = RowCell("FullName");
        LoadLevel();
        GrdMain->Row = 1;
        return;
    }
    if (BooksOpened)
        return;
    const std::string id = RowCell("ID");
    if (id.empty())
        return;
    std::string value = RowCell("amount");
    const std::string name = RowCell("FullName");
    const char* direction = "D";
    bool confirmed = false;
    if (Kind == 'A') {
        // These three accounts are refused because their opening figures are entered in other
        // windows, which the messages name.
        if (id == "0000100001") {
            info("库存商品不能在此修改，请在期初库存商品中修改!");
            return;
        }
        if (id == "0000100005") {
            info("应收账款不能在此修改，请在期初应收账款中修改!");
            return;
        }
        if (id == "0000200001") {
            info("应付账款不能在此修改，请在期初应付款中修改!");
            return;
        }
        const std::string dc = RowCell("DC");
        // Credit is sent as "L"; any other text in the direction column keeps the default "D".
        if (dc == "贷")
            direction = "L";
        confirmed = InputOneValue("期初科目数据", name + "期初:    方向：" + dc + "方", value, dtAmount);
    } else {
        const char* what = Kind == 'R' ? "期初应收" : "期初应付";
        confirmed = InputOneValue(what, name + what + "：", value, dtAmount);
    }
    if (!confirmed) {
        report(LastResult);
        return;
    }
    const int rc = call(id, "W", "F", direction, Variant(StrToFloatLoose(value, "0.0000")));
    report(rc);
    if (rc == 0) {
        // The row number is saved because LoadLevel refills the grid, and it is restored only if
        // it is still below the new row count.
        const int row = GrdMain->Row;
        LoadLevel();
        if (row < GrdMain->RowCount)
            GrdMain->Row = row;
    }
}

void Tfrminiarap::GridDblClick() { EditClick(); }

// Goes up one level. Leaving "0000100002" clears LevelNames[2], so the path loses that name, and
// after the load the cursor is put back on the class just left.
void Tfrminiarap::ReturnClick()
{
    if (!btnReturn->Enabled)
        return;
    const std::string left = CurrentLevel;
    const std::size_t level = left.size() / 5;
    if (level >= 1 && level <= 9)
        LevelNames[level].clear();
    std::string parent;
    ParentTreeId(left, parent);
    CurrentLevel = parent;
    LoadLevel();
    GrdMain->LocateRow("ID", left);
}

void Tfrminiarap::RefreshClick() { LoadLevel(); }

void Tfrminiarap::ListClick()
{
    // A second click leaves the flat list. CurrentLevel was not touched by the listing, so
    // LoadLevel brings back the same class and also resets the return button.
    if (ListMode) {
        LoadLevel();
        ListMode = false;
        tbList->BtnType = TBtnType::tbtList;
        tbList->Caption = "列表";
        btnEdit->Enabled = !BooksOpened;
        return;
    }
    const int choice = ChooseOneOf("列表选择", {"部分列表", "全部列表"}, 1);
    if (choice < 0)
        return;
    std::string id = "00000";
    // Choice 2 lists everything below the root "00000". Otherwise the selected row must be a
    // class, as a leaf has nothing beneath it to list.
    if (choice != 2) {
        if (StrToIntLooseSigned(RowCell("SONNUM")) <= 0 || RowCell("ID").empty()) {
            info("只能对一类进行部分列表！");
            return;
        }
        id = RowCell("ID");
    }
    const int rc = call(id, "R", "L", "D", Variant(0));
    // A failed listing returns before any button or ListMode changes, so the window stays in tree
    // mode.
    if (rc != 0) {
        report(rc);
        return;
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    ListMode = true;
    tbList->BtnType = TBtnType::tbtClass;
    tbList->Caption = "分类";
    btnReturn->Enabled = false;
    btnEdit->Enabled = false;
}

Tfrminiarap* OpenIniArap(char kind)
{
    auto* f = new Tfrminiarap(Application, kind);
    f->CurrentLevel.clear();
    f->DeclareColumns();
    f->LoadLevel();
    if (BooksOpened) {
        f->btnEdit->BtnType = TBtnType::tbtView;
        f->btnEdit->Caption = "查看";
        f->btnEdit->Enabled = false;
        f->lblKaiZhang->Visible = true;
    }
    f->Show();
    return f;
}
