/*
 * Shows one kind of fixed-asset record in a grid and starts the work that belongs to it, the
 * one-letter Kind deciding title, columns, buttons and what a click does. OpenCapitalList builds
 * the window, has LoadList fill the grid through a stored procedure, and then shows it. The
 * handlers take the record's id from a hidden cell of the current row, pass it to a dialog or an
 * asset call, and load the list again when something changed. The depreciation run works from
 * marks in the grid instead: ToggleMark sets them and btnDepreciateClick reads them back before
 * posting card by card.
 */
#include "uCapitalList.h"

#include "AssetCommon.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uCapitalDec.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInputCapital.h"
#include "uPrintData.h"
#include "uSysComn.h"
#include "uchangHistory.h"

#include "platform/core/StrUtils.h"

using namespace karst::assets;

namespace {

// The default answers for 'Z' and for a letter not listed, so a new kind needs its own case or it
// will carry the depreciation title.
const char* capitalListTitle(char kind)
{
    switch (kind) {
    case 'I': return "固定资产期初";
    case 'A': return "固定资产增加";
    case 'D': return "固定资产减少";
    case 'B': return "固定资产变更";
    case 'J': return "固定资产减值准备";
    default: return "计提折旧";
    }
}

// ToggleMark writes this text into the SEL cell and btnDepreciateClick compares with it, so both
// have to use the same constant or marked rows would be passed over.
const char* const kCapitalMark = "√";

} // namespace

// The kind goes to the parent form, and the other methods read it back as Kind. Every button is
// created for every kind, and those that don't apply are hidden, so handlers and LoadList can
// touch a button without testing it for null.
TfrmCapitalList::TfrmCapitalList(TComponent* AOwner, char AKind)
    : TfrmMDIParent(capitalListTitle(AKind), AOwner, AKind, nullptr)
{
    Name = "frmCapitalList";
    btnAdd = AssetToolButton(this, "btnAdd", "新增", 1);
    btnChange = AssetToolButton(this, "btnChange", AKind == 'J' ? "减值" : "变更", 1);
    btnHistory = AssetToolButton(this, "btnHistory", AKind == 'J' ? "减值历史" : "变更历史", 0);
    btnEdit = AssetToolButton(this, "btnEdit", "修改", 1);
    btnDelete = AssetToolButton(this, "btnDelete", "删除", 2);
    btnDepreciate = AssetToolButton(this, "btnDepreciate", "折旧", 1);
    btnReverse = AssetToolButton(this, "btnReverse", "反折旧", 2);
    btnView = AssetToolButton(this, "btnView", "查看", 0);
    btnPrint = AssetToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = AssetToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnExit = AssetToolButton(this, "btnExit", "关闭", 0, TBtnType::tbtClose);
    const bool ia = AKind == 'I' || AKind == 'A';
    btnAdd->Visible = ia || AKind == 'D';
    btnEdit->Visible = ia || AKind == 'B';
    btnDelete->Visible = ia || AKind == 'D';
    btnChange->Visible = AKind == 'B' || AKind == 'J';
    btnHistory->Visible = AKind == 'B' || AKind == 'J';
    btnDepreciate->Visible = AKind == 'Z';
    btnReverse->Visible = AKind == 'Z';
    // The opening list 'I' starts without the view button; LoadList shows it once the books are
    // opened and editing is withdrawn.
    btnView->Visible = AKind == 'B' || AKind == 'D' || AKind == 'Z';
    btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
    btnEdit->OnClick = [this](TObject*) { btnEditClick(); };
    btnDelete->OnClick = [this](TObject*) { btnDeleteClick(); };
    btnView->OnClick = [this](TObject*) { btnViewClick(); };
    btnChange->OnClick = [this](TObject*) { btnChangeClick(); };
    btnHistory->OnClick = [this](TObject*) { btnHistoryClick(); };
    btnDepreciate->OnClick = [this](TObject*) { btnDepreciateClick(); };
    btnReverse->OnClick = [this](TObject*) { btnReverseClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    DeclareColumns();
}

// Cells are read back elsewhere by these column names (ID, CID, SEL, IsZj), so renaming one here
// breaks the handlers that ask for it.
void TfrmCapitalList::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto add = [&](const char* f, const char* cap, bool visible = true) { c.AddColumn(f, cap, colkind::Text, 0, 0, visible); };
    add("FIX", "行号");
    switch (Kind) {
    case 'D':
        for (auto [f, cap] : {std::pair{"PerSoncode", "设备编号"}, {"FullName", "设备名称"}, {"Stand", "规格型号"},
                              {"AddDecName", "减少方式"}, {"Date", "清理日期"}, {"Memo", "清理原因"}})
            add(f, cap);
        // Two hidden ids: ID names the decrease and goes to the decrease dialog and to deletion,
        // while CID names the asset card that btnViewClick opens.
        add("ID", "Id", false);
        add("CID", "CID", false);
        break;
    case 'J':
        for (auto [f, cap] : {std::pair{"PerSoncode", "编号"}, {"FullName", "固定资产名称"}, {"Stand", "规格型号"},
                              {"dFullName", "所属部门"}, {"LessFix", "减值准备"}, {"Memo", "备注"}})
            add(f, cap);
        add("ID", "Id", false);
        break;
    case 'Z':
        add("SEL", "选择");
        for (auto [f, cap] : {std::pair{"PerSoncode", "设备编号"}, {"FullName", "设备名称"}, {"Stand", "规格型号"},
                              {"Date", "入账日期"}, {"PreMonth", "预计使用月份(工作量)"}, {"OriAmount", "入账原值"},
                              {"AddUpAmount", "累计折旧"}, {"PreRate", "预计净残值率%"}, {"preValue", "残值额"},
                              {"Netvalue", "净值额"}, {"MonthAmount", "本期折旧额"}})
            add(f, cap);
        add("ID", "Id", false);
        // Hidden flag of the run: btnDepreciateClick takes a row only when it reads "0".
        add("IsZj", "折旧", false);
        break;
    default:
        for (auto [f, cap] :
             {std::pair{"PerSoncode", "设备编号"}, {"FullName", "设备名称"}, {"Stand", "规格型号"}, {"Date", "入账日期"},
              {"OriAmount", "入账原值"}, {"AddUpAmount", "累计折旧"}, {"FixTypeName", "固定资产类别"},
              {"dFullName", "所属部门"}, {"AddDecName", "增减方式"}, {"StateName", "使用状况"}, {"Netvalue", "净值"},
              {"Place", "存放位置"}, {"PreRate", "预计净残值率"}, {"preValue", "预计净残值"}, {"DisKind", "折旧方法"},
              {"PreMonth", "预计使用月份(工作量)"}, {"Evermonth", "已提月份"}, {"MonthRate", "月折旧率"},
              {"MonthAmount", "月折旧额"}, {"BFullName", "对应折旧科目"}})
            add(f, cap);
        add("ID", "Id", false);
        break;
    }
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Called after construction and again after each successful change. Marks set in the grid don't
// outlast it, because the rows are cleared first.
void TfrmCapitalList::LoadList()
{
    GrdMain->ClearRows();
    // The second parameter is used only by the depreciation list, which sends the current period
    // in it; the other kinds send 0.
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"},
               {Variant(std::string(1, Kind)), Variant(Kind == 'Z' ? CurrentPeriod : 0)}, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // With the books opened the opening assets become view-only: the three changing buttons go and
    // the view button takes their place.
    if (Kind == 'I' && BooksOpened) {
        btnAdd->Visible = false;
        btnEdit->Visible = false;
        btnDelete->Visible = false;
        btnView->Visible = true;
    }
}

// Returns 0 when no data row is current. Row 0 is the header, so with RowCount 4 the rows 1 to 3
// are accepted. Callers treat an id of 0 or less as nothing to do.
long long TfrmCapitalList::RowId() const
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return 0;
    return StrToIntLoose(Trim(GrdMain->GetCellByName("ID", row)));
}

// Asks the list procedure in its 'C' mode whether the card may still be changed, and tells the
// operator why when it may not. Only a result of 0 permits the change.
bool TfrmCapitalList::CanModifyCard(long long id)
{
    const int rc = DmExecuteProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("C"), Variant(id)});
    static const char* const messages[] = {"只能修改或删除本会计期间的固定资产！", "增加固定资产时生成的凭证已审核，不能再修改或删除！",
                                           "该固定资产已经计提折旧，不能再修改或删除，只能变更！",
                                           "该固定资产已变更或减少，不能再修改或删除！"};
    // Codes -1 to -4 pick messages 0 to 3, for example -3 gives index 2, the text about
    // depreciation already taken. Another nonzero code refuses without a message, and the range
    // test keeps the index inside the array.
    if (rc <= -1 && rc >= -4)
        AssetInfo(messages[-rc - 1]);
    return rc == 0;
}

void TfrmCapitalList::btnAddClick()
{
    // There is no record yet, so -1 goes where the row's id would stand. The list is loaded again
    // only if the dialog returns true.
    const bool ok = Kind == 'D' ? OpenCapitalDec(-1, 'A') : OpenInputCapital(-1, 'A');
    if (ok)
        LoadList();
}

void TfrmCapitalList::btnEditClick()
{
    const long long id = RowId();
    if (id <= 0)
        return;
    bool ok = false;
    // A refused card isn't kept closed: CanModifyCard gives the reason, then the card opens in
    // 'R', the mode the view button uses.
    if (Kind == 'A')
        ok = OpenInputCapital(id, CanModifyCard(id) ? 'A' : 'R');
    else if (Kind == 'I')
        ok = OpenInputCapital(id, BooksOpened ? 'R' : 'I');
    else if (Kind == 'D')
        ok = OpenCapitalDec(id, 'D');
    else if (Kind == 'B') {
        // The changes list shows 修改 too: changing an asset there is its
        // change, with the same check of the period.
        btnChangeClick();
        // btnChangeClick loads the list itself, so going on to the reload below would do it twice.
        return;
    } else
        return;
    if (ok)
        LoadList();
}

// The period and voucher check applies to additions only, and it comes before the question so that
// the operator isn't asked about a deletion that would be refused.
void TfrmCapitalList::btnDeleteClick()
{
    const long long id = RowId();
    if (id <= 0)
        return;
    if (Kind == 'A' && !CanModifyCard(id))
        return;
    // Deleting cannot be undone: the operator confirms first.
    if (!AssetConfirm("    确实要删除当前记录吗？  请确认！"))
        return;
    // In the decreases list the decrease record is deleted, not the asset card; the other kinds
    // delete the card itself.
    const AssetCallResult r = Kind == 'D' ? AssetDecDo('D', id, "", 0, "") : AssetDeleteCard(id);
    if (r.rc == 0) {
        AssetInfo("删除成功！");
        LoadList();
    } else {
        // The call's own message is preferred, and the general text stands in when that message is
        // blank.
        AssetInfo(Trim(r.msg).empty() ? std::string("删除失败！") : r.msg);
    }
}

void TfrmCapitalList::btnViewClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    // A decrease row has its card's id in CID, so RowId, which reads ID, can't be used here.
    const long long id = StrToIntLoose(Trim(GrdMain->GetCellByName(Kind == 'D' ? "CID" : "ID", row)));
    if (id > 0)
        OpenInputCapital(id, 'R');
}

void TfrmCapitalList::btnChangeClick()
{
    const long long id = RowId();
    if (id <= 0)
        return;
    // The change is allowed only when the 'C' call returns 0. Otherwise the operator is told that
    // the period is already depreciated and gets the card to read, and the list stays as it is.
    if (AssetDisDo('C', CurrentPeriod, id, "", "").rc != 0) {
        AssetInfo("本期已计提折旧,不能进行变更或减值！");
        OpenInputCapital(id, 'R');
        return;
    }
    // Kind goes on as the card's mode, so one handler serves both changes ('B') and impairments
    // ('J').
    if (OpenInputCapital(id, Kind))
        LoadList();
}

void TfrmCapitalList::btnHistoryClick()
{
    const long long id = RowId();
    if (id > 0)
        OpenChangHistory(Kind, id, this);
}

// Flips the mark of one row. A SEL cell holding any text other than the mark is left alone, so
// such a row can't be marked.
void TfrmCapitalList::ToggleMark(int row)
{
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const std::string mark = GrdMain->GetCellByName("SEL", row);
    if (mark == kCapitalMark)
        GrdMain->SetCellByName("SEL", row, "");
    else if (mark.empty())
        GrdMain->SetCellByName("SEL", row, kCapitalMark);
}

// The opening list falls to the default, so a double click does nothing there.
void TfrmCapitalList::GridDblClick()
{
    switch (Kind) {
    case 'A': btnEditClick(); break;
    case 'B':
    case 'J': btnChangeClick(); break;
    case 'D': btnViewClick(); break;
    case 'Z': ToggleMark(GrdMain->Row); break;
    default: break;
    }
}

// Posts the marked cards one at a time with 'A', stopping at the first refusal, and then makes one
// 'Z' call for the period if at least one card was posted.
void TfrmCapitalList::btnDepreciateClick()
{
    // Read once, so each call of the run carries the same date.
    const std::string date = LoginDateText;
    int count = 0;
    long long lastId = 0;
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const long long id = StrToIntLoose(Trim(GrdMain->GetCellByName("ID", row)));
        lastId = id;
        // A card is posted only if it has an id, has no depreciation for the period yet, and
        // carries the mark.
        if (id > 0 && Trim(GrdMain->GetCellByName("IsZj", row)) == "0" && GrdMain->GetCellByName("SEL", row) == kCapitalMark) {
            const AssetCallResult r = AssetDisDo('A', CurrentPeriod, id, OperatorID, date);
            if (r.rc < 0) {
                AssetInfo(r.msg);
                break;
            }
            ++count;
        }
    }
    if (count == 0) {
        // Nothing marked: either every listed card has had its depreciation
        // for the period already, or none was chosen.
        bool open = false;
        // One row still open is enough to choose the message that asks for a mark, so the search
        // ends there.
        for (int row = 1; row < GrdMain->RowCount && !open; ++row)
            open = StrToIntLoose(Trim(GrdMain->GetCellByName("ID", row))) > 0 &&
                   Trim(GrdMain->GetCellByName("IsZj", row)) == "0";
        AssetInfo(open ? "请双击选择计提折旧商品！" : "本期固定资产已计提折旧，不能重复计提！");
        return;
    }
    const AssetCallResult z = AssetDisDo('Z', CurrentPeriod, lastId, OperatorID, date);
    if (z.rc < 0) {
        AssetInfo(z.msg);
        return;
    }
    AssetInfo("折旧成功");
    LoadList();
}

void TfrmCapitalList::btnReverseClick()
{
    // The whole period's depreciation goes back: the operator confirms first.
    if (!AssetConfirm("    确实要取消本期计提的全部折旧吗？  请确认！"))
        return;
    // The card id is 0 because the call concerns the period and not one asset.
    const AssetCallResult r = AssetDisDo('D', CurrentPeriod, 0, OperatorID, LoginDateText);
    if (r.rc < 0) {
        AssetInfo(r.msg);
        return;
    }
    AssetInfo("反折旧成功");
    LoadList();
}

// The rows are loaded before Show, so the window appears already filled. Application is its owner.
TfrmCapitalList* OpenCapitalList(char kind)
{
    auto* f = new TfrmCapitalList(Application, kind);
    f->LoadList();
    f->Show();
    return f;
}
