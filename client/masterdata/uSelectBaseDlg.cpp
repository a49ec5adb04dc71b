/*
 * Lets the operator pick one or more base records, such as accounts, goods or warehouses, from a
 * modal list that shows one tree level or the hits of a search. SelectBase prepares the window,
 * and a typed text with a single hit may be answered without showing it. A table gives each kind
 * its procedure, title and columns; Reload then calls LoadLevel or Search, as TreeMode says, and
 * fills the grid. Clicks, keys and buttons end in descend, which opens a class, or in Choose,
 * which fills Chosen and closes. The level reached and the last choice are kept per kind outside
 * the window, for the next picker.
 */
#include "uSelectBaseDlg.h"

#include "BaseListOpeners.h"
#include "Gbk.h"
#include "KarstOther.h"
#include "LiteralCaption.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"

#include "platform/core/StrUtils.h"

#include <QFontMetrics>
#include <set>

// Both arrays are indexed by picker kind and outlive the window. An empty level stands for the
// top, "00000".
std::array<std::string, PickerKindCount> PickerLevels;
std::array<std::string, PickerKindCount> PickerLastChoices;

namespace {

// The account filter each kept level was reached under: another filter's
// picker starts at its own top (the folder kept may hold nothing of it).
std::array<int, PickerKindCount> PickerLevelFilters{};

// Level and filter are written together, so that levelOf can tell which filter the level belongs
// to. Setting PickerLevels alone would leave the filter of an earlier picker beside it.
void keepPickerLevel(int kind, const std::string& level, TSubjectType filter)
{
    PickerLevels[static_cast<std::size_t>(kind)] = level;
    PickerLevelFilters[static_cast<std::size_t>(kind)] = static_cast<int>(filter);
}

struct PickerColumn {
    const char* field;
    const char* caption;
};

// What sets one kind apart from the others. Hidden columns are still loaded into the grid, because
// RowCell and rowRecord take ids and child counts from grid cells by field name.
struct PickerKindInfo {
    const char* procedure;
    const char* title;   // nullptr: none
    bool sel;            // has the SEL column with pMultiSelect
    std::vector<PickerColumn> visible;
    std::vector<PickerColumn> hidden;
};

// The position in the table is the kind number, so entries cannot be moved or dropped: the empty
// one holds place 8. A kind out of range or without a procedure gives nullptr. The table is
// static, so the pointer stays valid after the call.
const PickerKindInfo* pickerKindInfo(int kind)
{
    static const std::vector<PickerColumn> unitHidden{{"ID", "Id"}, {"SONNUM", "儿子数"}};
    static const PickerKindInfo kinds[PickerKindCount] = {
        {"d_Tc_bursary;1", "科目选择", true,
         {{"PersonCode", "科目编号"}, {"FullName", "科目全名"}, {"Name", "简名"}, {"PY", "助记码"}, {"Memo", "备注"}},
         unitHidden},
        {"d_Tc_Goods;1", "商品", true,
         {{"PersonCode", "商品编号"}, {"FullName", "商品全名"}, {"Num", "数量"}, {"Amount", "金额"},
          {"Standard", "规格"}, {"Type", "型号"}, {"Area", "产地"}, {"Unit1", "单位"}, {"Unit2", "辅助单位"},
          {"UnitRate1", "单位关系"}, {"safeday", "有效期"}, {"BarCode", "条码"}},
         {{"ID", "Id"}, {"ParId", "ParId"}, {"SONNUM", "儿子数"}, {"costKind", "CostKind"}}},
        {"d_Tc_Utype;1", "往来单位", true,
         {{"PersonCode", "单位编号"}, {"FullName", "单位全名"}, {"PY", "助记码"}, {"Address", "地址"},
          {"Telephone", "联系电话"}, {"fax", "传真"}, {"PostCode", "邮编"}, {"relation", "联系人"},
          {"TaxCode", "税号"}, {"YSamount", "应收余额"}, {"YFamount", "应付余额"}, {"AId", "地区"}, {"Memo", "备注"}},
         unitHidden},
        {"d_Tc_Utype;1", "客户", true,
         {{"PersonCode", "客户编号"}, {"FullName", "客户全名"}, {"YSamount", "应收余额"}, {"PY", "助记码"},
          {"Address", "地址"}, {"Telephone", "联系电话"}, {"fax", "传真"}, {"PostCode", "邮编"},
          {"relation", "联系人"}, {"TaxCode", "税号"}, {"BankAcount", "银行帐号"}, {"Memo", "备注"}},
         unitHidden},
        {"d_Tc_Utype;1", "供应商", true,
         {{"PersonCode", "供应商编号"}, {"FullName", "供应商全名"}, {"YFamount", "应付余额"}, {"PY", "助记码"},
          {"Address", "地址"}, {"Telephone", "联系电话"}, {"fax", "传真"}, {"PostCode", "邮编"},
          {"relation", "联系人"}, {"TaxCode", "税号"}, {"BankAcount", "银行帐号"}, {"Memo", "备注"}},
         unitHidden},
        {"d_Tc_Stock;1", "仓库", true,
         {{"PersonCode", "仓库编号"}, {"FullName", "仓库全名"}, {"Name", "简名"}, {"PY", "助记码"}, {"Memo", "备注"}},
         unitHidden},
        {"d_Tc_Employee;1", "职员", false,
         {{"PersonCode", "职员编号"}, {"FullName", "职员全名"}, {"PY", "助记码"}, {"Telephone", "联系电话"},
          {"Address", "单位地址"}, {"birthday", "出生日期"}, {"OnDutyDate", "就职日期"}, {"dFullName", "所在部门"},
          {"dPerSonCode", "部门编号"}},
         {{"ID", "Id"}, {"SONNUM", "儿子数"}, {"DId", "DId"}}},
        {"d_Tc_department;1", "选择部门", true,
         {{"PersonCode", "部门编号"}, {"FullName", "部门全名"}, {"PY", "助记码"}}, unitHidden},
        {nullptr, nullptr, false, {}, {}},
        {"d_Tc_BilType;1", "单据类型", false, {{"fullName", "单据名称"}, {"numberhead", "单据字头"}},
         {{"Biltype", "单据类型编码"}, {"DD", "单据类型编码"}, {"Id", "Id"}, {"SONNUM", "儿子数"}}},
        {"d_Tc_Area;1", "地区", true, {{"PersonCode", "地区编号"}, {"FullName", "地区全名"}}, unitHidden},
        {"d_Tc_Abstract;1", "摘要选择", false,
         {{"PersonCode", "摘要编号"}, {"FullName", "摘要内容"}, {"NamePy", "助记码"}}, unitHidden},
        {"d_Tc_Brand;1", "品牌", false, {{"PersonCode", "品牌编号"}, {"FullName", "全名"}, {"NamePy", "助记码"}},
         unitHidden},
        {"d_Tc_FixKind;1", nullptr, false, {{"FullName", "类别名称"}}, {{"ID", "Id"}}},
        {"d_Tc_FixKind;1", nullptr, false, {{"FullName", "类别名称"}, {"KName", "方式"}, {"BName", "科目"}},
         {{"ID", "Id"}}},
        {"d_Tc_FixKind;1", nullptr, false, {{"FullName", "类别名称"}, {"KName", "方式"}, {"BName", "科目"}},
         {{"ID", "Id"}}},
        {"d_Tc_FixKind;1", nullptr, false, {{"FullName", "名称"}}, {{"ID", "Id"}}},
        {"d_Tc_Captial;1", nullptr, false,
         {{"FullName", "固定资产名称"}, {"PersonCode", "固定资产编号"}, {"OriAmount", "入账原值"},
          {"AddUpAmount", "累计折旧"}},
         {{"ID", "Id"}}},
        {"d_Tc_FootKind;1", "结算方式", false, {{"fullName", "结算方式"}, {"PerSonCode", "结算方式编号"}},
         {{"Id", "Id"}, {"SONNUM", "儿子数"}}},
    };
    if (kind < 0 || kind >= PickerKindCount || !kinds[kind].procedure)
        return nullptr;
    return &kinds[kind];
}

// Kinds 13 to 17 have no SONNUM column, so their rows cannot be classes.
bool pickerFlatKind(int kind) { return kind >= 13 && kind <= 17; }

// The function whose list offers 增加 for the records of a picker kind.
const char* pickerListFunction(int kind)
{
    switch (kind) {
    case 0: return "会计科目";
    case 1: return "商品";
    case 3: return "客户";
    case 4: return "供应商";
    case 5: return "仓库";
    case 6: return "职员";
    case 7: return "部门";
    case 10: return "地区";
    case 11: return "常用摘要";
    case 12: return "品牌";
    default: return nullptr;
    }
}

// Right 1 (增加) of the list that adds records of the kind.
bool pickerMayAdd(int kind)
{
    const char* function = pickerListFunction(kind);
    if (!function)
        return false;
    std::string rights;
    GetRightString(function, rights);
    // Positions count from 0, so "01" grants the right while "10" does not. The size test comes
    // first because the text may be shorter than two characters.
    return rights.size() > 1 && rights[1] == '1';
}

TSBitbtn* pickerButton(TfrmSelectBase* f, const char* name, const char* caption, int left)
{
    auto* b = new TSBitbtn(f);
    b->Name = name;
    b->Parent = f->BottomPanle;
    b->Caption = caption;
    b->SetBounds(left, 10, 70, 25);
    return b;
}

// The limit counts bytes, not characters. Trimming comes first, so that leading blanks do not use
// it up.
std::string pickerCut(const std::string& s, int bytes) { return gbk::leftBytes(Trim(s), static_cast<std::size_t>(bytes)); }

// These six classes of accounts are opened by Choose, not taken, when it is called with "CLASS".
bool pickerTopAccountClass(const std::string& id)
{
    return id == "00001" || id == "00002" || id == "00003" || id == "00004" || id == "00005" || id == "00006";
}

} // namespace

TfrmSelectBase::TfrmSelectBase(TComponent* AOwner, char callerKind) : TfrmDialogParent(AOwner, callerKind, nullptr)
{
    Name = "frmSelectBase";
    NoAutoBind = true;
    SetClientSize(640, 420);
    KeyPreview = true;

    auto* top = new TKarstkPanel(this);
    top->Name = "pnlQuery";
    top->Parent = MainPanle;
    top->Align = alTop;
    top->Height = 28;
    top->Caption = "";
    lblQuery = new TLabel(this);
    lblQuery->Name = "lblQuery";
    lblQuery->Parent = top;
    lblQuery->Caption = "查找(&F)";
    lblQuery->SetBounds(8, 7, 50, 15);
    edtQueryStr = new TEdit(this);
    edtQueryStr->Name = "edtQueryStr";
    edtQueryStr->Parent = top;
    edtQueryStr->SetBounds(62, 3, 150, 21);
    // Alt+F, as the label shows, goes to the search box.
    lblQuery->FocusControl = edtQueryStr;
    btnLooK = new TSBitbtn(this);
    btnLooK->Name = "btnLooK";
    btnLooK->Parent = top;
    btnLooK->Caption = "查找";
    btnLooK->SetBounds(216, 3, 50, 22);
    btnLooK->OnClick = [this](TObject*) { SearchClick(); };
    // Enter in the search box searches and hands the keys to the list, where
    // the next Enter takes the record found.
    edtQueryStr->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
        if (k != VK_RETURN)
            return;
        // Zero marks the key as used, so the Enter that starts the search is not handled a second
        // time.
        k = 0;
        SearchClick();
        GrdMain->FocusGrid();
    };
    lblPath = new TLabel(this);
    lblPath->Name = "lblPath";
    lblPath->Parent = top;
    lblPath->Caption = "";
    lblPath->SetBounds(276, 7, 350, 15);

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    GrdMain->OnKeyDown = [this](TObject*, WORD& k, TShiftState) { GridKeyDown(k); };
    GrdMain->OnClick = [this](TObject*) {
        // A click on the SEL cell marks the row, unless the row was reached
        // with the arrow keys.
        if (LastKey == VK_UP || LastKey == VK_DOWN) {
            // The note of the arrow key serves for one click. Without clearing it, the next real
            // click on a mark would be ignored too.
            LastKey = 0;
            return;
        }
        // Set by SetRow while the picker itself changes the row.
        if (movingRow_)
            return;
        const int sel = GrdMain->Columns->ColumnIndex("SEL");
        if (sel > 0 && GrdMain->Col() == sel)
            ToggleMark();
    };
    // Where classes may be chosen, the button follows the current row: enabled on a row with
    // children, disabled on one without. This replaces the state SetButtons gave it.
    GrdMain->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (Options.Contains(pSelectClass) && row > 0)
            btnSelectClass->Enabled = StrToIntLoose(GrdMain->GetCellByName("SONNUM", row)) > 0;
    };
    cdsGetRecordSet = new TSClientDataSet();

    btnSelect = pickerButton(this, "btnSelect", "选中", 10);
    btnSelectClass = pickerButton(this, "btnSelectClass", "选中类", 85);
    btnSelectAll = pickerButton(this, "btnSelectAll", "全部", 160);
    btnNew = pickerButton(this, "btnNew", "新增", 235);
    btnReturn = pickerButton(this, "btnReturn", "上一级", 310);
    btnClose = pickerButton(this, "btnClose", "退出", 385);
    btnSelectClass->Enabled = false;
    btnSelect->OnClick = [this](TObject*) { SelectClick(); };
    btnSelectClass->OnClick = [this](TObject*) { Choose("CLASS"); };
    btnSelectAll->OnClick = [this](TObject*) { Choose("ALL"); };
    btnNew->OnClick = [this](TObject*) { NewClick(); };
    btnReturn->OnClick = [this](TObject*) { ReturnClick(); };
    btnClose->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // Escape climbs one level while 上一级 is enabled and closes the window otherwise. Search
    // disables that button, so Escape in a list of hits closes.
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_ESCAPE) {
            key = 0;
            if (btnReturn->Enabled)
                ReturnClick();
            else
                ModalResult = mrCancel;
        }
    };
}

TfrmSelectBase::~TfrmSelectBase() { delete cdsGetRecordSet; }

// The base class shows the form first; then the list takes the focus, so that arrow keys, Space
// and Enter work at once.
void TfrmSelectBase::FormShow(TObject* Sender)
{
    TfrmDialogParent::FormShow(Sender);
    GrdMain->FocusGrid();
}

// Both the caller's option and the kind must allow marks. Kind 6, for example, has no SEL column
// even when pMultiSelect is set.
bool TfrmSelectBase::HasMultiSelect() const
{
    const PickerKindInfo* k = pickerKindInfo(PickKind);
    return Options.Contains(pMultiSelect) && k && k->sel;
}

void TfrmSelectBase::SetupColumns()
{
    const PickerKindInfo* k = pickerKindInfo(PickKind);
    if (!k)
        return;
    // The kind is the grid key, which keeps the column layout of one kind apart from the others.
    SetGridKey(std::to_string(PickKind));
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    if (HasMultiSelect())
        c.AddColumn("SEL", "选择", colkind::Text, -1, 0, true);
    for (const PickerColumn& v : k->visible) {
        // A switch that is off hides a column but still adds it, so its cells can be read by name.
        // With switch 9 on and 17 off, goods show code, name, Num and Amount; the first test
        // catches the last two before switch 17 is asked. Code and name stay visible in goods and
        // units whatever the switches say.
        bool shown = true;
        const std::string f = v.field;
        if (PickKind == 1 && (f == "Num" || f == "Amount"))
            shown = SystemSwitch(9);
        else if (PickKind == 1 && f != "PersonCode" && f != "FullName")
            shown = SystemSwitch(17);
        else if (PickKind >= 2 && PickKind <= 4 && f != "PersonCode" && f != "FullName")
            shown = SystemSwitch(26);
        c.AddColumn(v.field, v.caption, colkind::Text, -1, 0, shown);
    }
    for (const PickerColumn& h : k->hidden)
        c.AddColumn(h.field, h.caption, colkind::Text, -1, 0, false);
    c.SetFixed("FIX", true);
    if (PickKind == 1)
        GrdMain->CostColumns.Add("Amount");
    if (k->title)
        SetDialogTitle(k->title);
    GrdMain->DispTotal = false;
    // The layout is read under the key that width changes save it under.
    StyleGridsBeforeShow();
    // Set before ApplyColumns, so that the right to see costs is known when the columns are
    // applied.
    GrdMain->ShowCost = CanViewCost;
    GrdMain->ApplyColumns();
}

// The kept level counts only when it was reached under the same account filter. While the picker
// is opening, switch 22 must be on as well; once it is open, descend and ReturnClick rely on the
// kept level regardless. With stCost the level is held inside class 00006: "0000600002" stays,
// "00000" becomes "00006".
std::string TfrmSelectBase::levelOf() const
{
    std::string level = "00000";
    const std::string& kept = PickerLevels[static_cast<std::size_t>(PickKind)];
    if (!kept.empty() && (!Opening || SystemSwitch(22)) &&
        PickerLevelFilters[static_cast<std::size_t>(PickKind)] == static_cast<int>(SubjectType))
        level = kept;
    if (SubjectType == stCost && level.substr(0, 5) != "00006")
        level = "00006";
    return level;
}

// Loads the records of the level levelOf gives. "T" asks for one tree level where Search sends
// "L"; the kinds differ in the parameters their procedures take. It also sets TreeMode, so after a
// search without hits the window is back in the tree.
void TfrmSelectBase::LoadLevel()
{
    TreeMode = true;
    const std::string level = levelOf();
    const PickerKindInfo* k = pickerKindInfo(PickKind);
    if (!k)
        return;
    const Variant T("T"), empty("");
    switch (PickKind) {
    case 0:
        DmOpenProc(k->procedure, {"@cKind", "@cMode", "@szParID", "@szStr"},
                   {T, Variant(int(SubjectType)), Variant(level), empty}, cdsGetRecordSet);
        break;
    case 1:
        // A Kind of 0 is sent as a blank, since otherwise the text would hold a NUL character.
        DmOpenProc(k->procedure, {"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"},
                   {Variant(std::string(1, Kind ? Kind : ' ')), T, Variant(level), empty, Variant(StockId)},
                   cdsGetRecordSet);
        break;
    case 2:
    case 3:
    case 4:
        DmOpenProc(k->procedure, {"@cKind", "@szParID", "@szStr", "@isClient"},
                   {T, Variant(level), empty, Variant(PickKind == 2 ? 2 : PickKind == 3 ? 1 : 0)}, cdsGetRecordSet);
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        DmOpenProc(k->procedure, {"@cKind", "@szStr"},
                   {Variant(PickKind == 13 ? "1" : PickKind == 16 ? "3" : "2"), empty}, cdsGetRecordSet);
        break;
    case 17:
        DmOpenProc(k->procedure, {"@szStr"}, {empty}, cdsGetRecordSet);
        break;
    default:
        DmOpenProc(k->procedure, {"@cKind", "@szParID", "@szStr"}, {T, Variant(level), empty}, cdsGetRecordSet);
        break;
    }
    // Kinds 14 and 15 make the same call with "2", and this filter separates their rows. Search
    // has to repeat it. The kind stays the same for the life of the window, so the filter need not
    // be taken off again.
    if (PickKind == 14 || PickKind == 15) {
        cdsGetRecordSet->SetFilter(PickKind == 14 ? "Kind=1" : "Kind=0");
        cdsGetRecordSet->SetFiltered(true);
    }
    // There is a way up from every level below the top. The level "411" of kind 9 has three
    // characters, too few for the first test, and so has its own.
    btnReturn->Enabled = (level.size() >= 5 && level != "00000") || (PickKind == 9 && level == "411");
    ShowPath();
}

// Searches from the top, "00000", whatever level was open. It returns false when the data set did
// not open as well as when it is empty, and Reload treats both as a miss.
bool TfrmSelectBase::Search(const std::string& text)
{
    TreeMode = false;
    const PickerKindInfo* k = pickerKindInfo(PickKind);
    if (!k)
        return false;
    // Accounts are found by what their code, name or quick code begins
    // with, other records by what they hold. The list takes a leading "%"
    // for "anything before": a typed one ("%1") is sent as the other kinds
    // send theirs, so that it stands for itself and does not list every
    // account whose code holds a 1.
    const bool prefix = PickKind == 0 && (text.empty() || text.front() != '%');
    // Typing 10 sends "10%" for accounts and "%10%" for other kinds; for an account, %1 is sent as
    // "%%1%".
    const std::string pattern = prefix ? text + "%" : "%" + text + "%";
    const Variant L("L"), root("00000"), p(pattern);
    switch (PickKind) {
    case 0:
        DmOpenProc(k->procedure, {"@cKind", "@cMode", "@szParID", "@szStr"}, {L, Variant(int(SubjectType)), root, p},
                   cdsGetRecordSet);
        break;
    case 1:
        DmOpenProc(k->procedure, {"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"},
                   {Variant(std::string(1, Kind ? Kind : ' ')), L, root, p, Variant(StockId)}, cdsGetRecordSet);
        break;
    case 2:
    case 3:
    case 4:
        DmOpenProc(k->procedure, {"@cKind", "@szParID", "@szStr", "@isClient"},
                   {L, root, p, Variant(PickKind == 2 ? 2 : PickKind == 3 ? 1 : 0)}, cdsGetRecordSet);
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        DmOpenProc(k->procedure, {"@cKind", "@szStr"}, {Variant(PickKind == 13 ? "1" : PickKind == 16 ? "3" : "2"), p},
                   cdsGetRecordSet);
        break;
    case 17:
        DmOpenProc(k->procedure, {"@szStr"}, {p}, cdsGetRecordSet);
        break;
    case 18:
        DmOpenProc(k->procedure, {"@cKind", "@szStr"}, {Variant("1"), p}, cdsGetRecordSet);
        break;
    default:
        DmOpenProc(k->procedure, {"@cKind", "@szParID", "@szStr"}, {L, root, p}, cdsGetRecordSet);
        break;
    }
    if (PickKind == 14 || PickKind == 15) {
        cdsGetRecordSet->SetFilter(PickKind == 14 ? "Kind=1" : "Kind=0");
        cdsGetRecordSet->SetFiltered(true);
    }
    // One hit is taken at once only while the picker is opening. A later search from the box lists
    // its single hit and waits for the operator.
    if (Opening && cdsGetRecordSet->Active() && cdsGetRecordSet->RecordCount() == 1)
        AutoChoose = true;
    // A list of hits may come from many levels, so there is no single level to go up to.
    btnReturn->Enabled = false;
    return cdsGetRecordSet->Active() && !cdsGetRecordSet->IsEmpty();
}

// Fills the grid from the tree or from a search; the caller sets TreeMode beforehand. A blank text
// loads the current level even with TreeMode off. A search without hits falls back to that level
// too and sets SearchMissed, which SelectBase reads to tell the operator.
void TfrmSelectBase::Reload(const std::string& text)
{
    SearchMissed = false;
    if (TreeMode || Trim(text).empty())
        LoadLevel();
    else if (!Search(Trim(text))) {
        SearchMissed = true;
        LoadLevel();
    }
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    // A new list starts at its first row: the row current in the list
    // before (the class just entered, say) is some other record here, which
    // Enter would take. A search starts at the record whose code or name is
    // the text searched, wherever the other hits sort.
    if (GrdMain->RowCount > 1)
        SetRow(1);
    if (!TreeMode && !SearchMissed)
        GoToTypedRecord(text);
}

// Gives the row whose code or name equals the text, ignoring case, or 0 when there is none. All
// codes are tried before any name, so an equal code in row 7 wins over an equal name in row 2. A
// field the kind has no column for is skipped.
int TfrmSelectBase::TypedRecordRow(const std::string& text) const
{
    const QString typed = QString::fromStdString(Trim(text));
    if (typed.isEmpty())
        return 0;
    for (const char* field : {"PersonCode", "FullName"}) {
        if (GrdMain->Columns->ColumnIndex(field) < 0)
            continue;
        for (int r = 1; r < GrdMain->RowCount; ++r)
            if (QString::fromStdString(Trim(GrdMain->GetCellByName(field, r))).compare(typed, Qt::CaseInsensitive) == 0)
                return r;
    }
    return 0;
}

void TfrmSelectBase::GoToTypedRecord(const std::string& text)
{
    if (const int row = TypedRecordRow(text))
        SetRow(row);
}

// Turns the caller's options into button states. The class button starts disabled when several
// rows may be marked, but OnSelectCell sets it again as rows are selected.
void TfrmSelectBase::SetButtons()
{
    btnSelectClass->Enabled = Options.Contains(pSelectClass) && !Options.Contains(pMultiSelect);
    btnSelectAll->Enabled = Options.Contains(pAllSelect);
    // Adding a record needs the right to add in the kind's own list.
    btnNew->Enabled = Options.Contains(pInsert) && PickKind != 2 && PickKind != 9 && pickerMayAdd(PickKind);
}

void TfrmSelectBase::SetRow(int row)
{
    // The grid reports a change of row as a click; a row made current by
    // the picker itself marks nothing.
    movingRow_ = true;
    GrdMain->Row = row;
    movingRow_ = false;
}

// Starts at the first row and moves to the record chosen last if switch 22 is on and this list
// holds it.
void TfrmSelectBase::GoToLastChoice()
{
    SetRow(1);
    const std::string& last = PickerLastChoices[static_cast<std::size_t>(PickKind)];
    if (last.empty() || !SystemSwitch(22))
        return;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (Trim(GrdMain->GetCellByName("ID", r)) == last)
            SetRow(r);
}

// Joins the names of the opened classes, so that 电器 and then 电视 read "\电器\电视\". The first name
// that would run past the free width is replaced by "..." and ends the path; a limit of 0 or less
// cuts nothing. At the top, with no names, the label is empty.
void TfrmSelectBase::ShowPath()
{
    const QFontMetrics fm(lblPath->font());
    const int limit = TopPanle->Width - (lblTitle->Left + lblTitle->Width);
    std::string path = "\\";
    for (int i = 1; i <= 9; ++i) {
        const std::string& name = LevelNames[static_cast<std::size_t>(i)];
        if (Trim(name).empty())
            continue;
        const std::string next = path + name + "\\";
        if (lblPath->Left + fm.horizontalAdvance(QString::fromStdString(next)) < limit || limit <= 0) {
            path = next;
        } else {
            path += "...";
            break;
        }
    }
    // Class names are shown as they are called, "&" and all.
    lblPath->Caption = path == "\\" ? std::string() : LiteralCaption(path);
}

std::string TfrmSelectBase::RowCell(const char* field) const
{
    const int row = GrdMain->Row;
    return row < 1 ? std::string() : Trim(GrdMain->GetCellByName(field, row));
}

bool TfrmSelectBase::RowIsClass() const { return !pickerFlatKind(PickKind) && StrToIntLoose(RowCell("SONNUM")) > 0; }

// Opens the class in the current row. Its id and name must be read before Reload, which replaces
// the rows they come from.
void TfrmSelectBase::descend()
{
    // Kind 9 keeps its tree key in DD, the other kinds in ID.
    const std::string id = RowCell(PickKind == 9 ? "DD" : "ID");
    if (id.empty())
        return;
    keepPickerLevel(PickKind, id, SubjectType);
    // Ids grow by five characters a level, so "00001" gives 7 / 5 = 1 and "0000100005" gives 12 /
    // 5 = 2. The 2 added makes the three characters of "411" count as level 1.
    const std::size_t level = (id.size() + 2) / 5;
    if (level >= 1 && level <= 9)
        LevelNames[level] = RowCell("FullName");
    TreeMode = true;
    Reload("");
    SetRow(1);
}

// Opens a class whatever the options are. A record without children is taken at once when one row
// is wanted.
void TfrmSelectBase::GridDblClick()
{
    const std::string id = RowCell(PickKind == 9 ? "DD" : "ID");
    if (id.empty())
        return;
    if (RowIsClass()) {
        descend();
        return;
    }
    if (!Options.Contains(pMultiSelect)) {
        Choose("");
        return;
    }
    // With several rows wanted a double-click chooses only what is marked
    // (nothing, in the kinds that have no marks).
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (GrdMain->GetCellByName("SEL", r) == "√") {
            Choose("");
            return;
        }
}

// A class is opened unless the caller accepts classes. The word "CLASS" matters to Choose for the
// top accounts alone, so it does no harm on an ordinary record.
void TfrmSelectBase::SelectClick()
{
    if (!RowIsClass() || Options.Contains(pSelectClass))
        Choose("CLASS");
    else
        descend();
}

void TfrmSelectBase::ReturnClick()
{
    // A copy taken before the kept level changes: the loop below needs the old id to find the
    // class just left.
    std::string level = levelOf();
    const std::size_t n = (level.size() + 2) / 5;
    if (n >= 1 && n <= 9)
        LevelNames[n].clear();
    std::string parent;
    ParentTreeId(level, parent);
    // Having no parent counts as the top, so the kept level does not become empty.
    keepPickerLevel(PickKind, parent.empty() ? std::string("00000") : parent, SubjectType);
    TreeMode = true;
    Reload("");
    // Back on the level above, the class just left is the current row.
    const char* key = PickKind == 9 ? "DD" : "ID";
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (Trim(GrdMain->GetCellByName(key, r)) == level) {
            SetRow(r);
            break;
        }
}

// An empty box leads back to the current level, because Reload takes a blank text as a request for
// it.
void TfrmSelectBase::SearchClick()
{
    TreeMode = false;
    Reload(Trim(std::string(edtQueryStr->Text)));
}

// Adds a record through the kind's own dialog and makes it the current row. The test of the button
// repeats the right to add for callers that do not come by a click.
void TfrmSelectBase::NewClick()
{
    if (!btnNew->Enabled)
        return;
    std::string parent = PickerLevels[static_cast<std::size_t>(PickKind)];
    if (parent.empty())
        parent = "00000";
    // For these two filters a new account goes under a fixed parent, whatever level is kept.
    if (SubjectType == stYf)
        parent = "0000200001";
    else if (SubjectType == stYs)
        parent = "0000100005";
    // The level the record goes into, before and after the dialog: the
    // record just added (the last, when several were) is the one made current.
    TreeMode = true;
    Reload("");
    // The ids are collected after the reload above, not from what was shown before. Had the grid
    // held search hits, the other records of the level would all look new afterwards.
    std::set<std::string> before;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        before.insert(Trim(GrdMain->GetCellByName("ID", r)));
    OpenBaseRecord(PickKind, "", parent, 'A');
    TreeMode = true;
    Reload("");
    int added = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string id = Trim(GrdMain->GetCellByName("ID", r));
        // Among several new ids the greatest wins: of 0000100007 and 0000100008 the second.
        // Comparing texts gives number order here because ids of one level have the same length.
        if (!id.empty() && !before.count(id) && (added == 0 || id > Trim(GrdMain->GetCellByName("ID", added))))
            added = r;
    }
    if (added > 0)
        SetRow(added);
    GrdMain->FocusGrid();
}

// Copies a grid row into a record, cutting the texts to the byte limits of TCRecord. BilType is
// filled for kind 9, the goods fields for kind 1 and the department for kind 6; in other kinds
// they keep their defaults.
TCRecord TfrmSelectBase::rowRecord(int row) const
{
    auto cell = [this, row](const char* f) { return GrdMain->GetCellByName(f, row); };
    TCRecord r;
    r.ID = pickerCut(cell("ID"), TCRecord::IDBytes);
    r.FullName = pickerCut(cell("FullName"), TCRecord::FullNameBytes);
    r.PersonCode = pickerCut(cell("PersonCode"), TCRecord::PersonCodeBytes);
    r.SonNum = StrToIntLoose(cell("SONNUM"));
    if (PickKind == 9)
        r.BilType = StrToIntLoose(cell("BilType"));
    if (PickKind == 1) {
        r.Standard = pickerCut(cell("Standard"), TCRecord::StandardBytes);
        r.Type = pickerCut(cell("Type"), TCRecord::TypeBytes);
        r.Unit1 = pickerCut(cell("Unit1"), TCRecord::UnitBytes);
        r.Unit2 = pickerCut(cell("Unit2"), TCRecord::UnitBytes);
        r.Area = pickerCut(cell("Area"), TCRecord::AreaBytes);
        r.UnitRate1 = StrToFloatLoose(cell("UnitRate1"), "0.0000");
        r.BarCode = pickerCut(cell("BarCode"), TCRecord::BarCodeBytes);
        r.costKind = StrToIntLoose(cell("costKind"));
    }
    if (PickKind == 6) {
        r.dFullName = pickerCut(cell("dFullName"), TCRecord::dFullNameBytes);
        r.dPerSonCode = pickerCut(cell("dPerSonCode"), TCRecord::dPerSonCodeBytes);
    }
    return r;
}

// Fills Chosen and closes with mrOk. "ALL" takes the whole tree, "CLASS" comes from the buttons 选中
// and 选中类, and an empty mode comes from the grid.
void TfrmSelectBase::Choose(const std::string& mode)
{
    if (PickKind == 0 && mode == "CLASS" && pickerTopAccountClass(RowCell("ID"))) {
        descend();
        return;
    }
    // A made-up record with the id of the top stands for everything. No row is read, and the
    // choice remembered for the kind stays as it was.
    if (mode == "ALL") {
        TCRecord all;
        all.ID = "00000";
        all.FullName = "全部";
        all.SonNum = 100;
        Chosen = {all};
        ModalResult = mrOk;
        return;
    }
    const std::string id = RowCell("ID");
    // This runs before the test for an empty id, so choosing on an empty row forgets the last
    // choice and leaves the window open.
    PickerLastChoices[static_cast<std::size_t>(PickKind)] = id;
    if (id.empty())
        return;
    Chosen.clear();
    // Marks count only when classes cannot be chosen; with pSelectClass the current row is taken.
    // If nothing is marked, the current row is the choice here as well.
    if (HasMultiSelect() && !Options.Contains(pSelectClass)) {
        const int current = GrdMain->Row;
        for (int r = 1; r < GrdMain->RowCount; ++r)
            if (GrdMain->GetCellByName("SEL", r) == "√") {
                SetRow(r);
                Chosen.push_back(rowRecord(r));
            }
        if (Chosen.empty())
            SetRow(current);
    }
    if (Chosen.empty())
        Chosen.push_back(rowRecord(GrdMain->Row));
    ModalResult = mrOk;
}

// Sets or clears the mark of the current row. Rows without an id and classes, with SONNUM of 1 or
// more, cannot be marked, so a choice by marks holds single records.
void TfrmSelectBase::ToggleMark()
{
    if (!HasMultiSelect())
        return;
    const int row = GrdMain->Row;
    if (row < 1 || RowCell("ID").empty() || StrToIntLoose(RowCell("SONNUM")) >= 1)
        return;
    const bool marked = GrdMain->GetCellByName("SEL", row) == "√";
    GrdMain->SetCellByName("SEL", row, marked ? "" : "√");
}

void TfrmSelectBase::GridKeyDown(WORD& key)
{
    // Noted before anything else, because the grid's OnClick uses it to tell a move by arrow key
    // from a real click.
    LastKey = key;
    if (key == VK_SPACE) {
        key = 0;
        ToggleMark();
    } else if (key == VK_RETURN) {
        key = 0;
        // Enter opens a class just as a double-click does. On a single record it goes straight to
        // Choose, so with several rows wanted and none marked, Enter takes the current row where a
        // double-click takes nothing.
        if (RowIsClass())
            GridDblClick();
        else if (!RowCell("ID").empty())
            Choose("");
    }
}

// Runs one picker from start to end. An unknown kind returns false and leaves result untouched;
// leaving the window without a choice returns false with result emptied. The unnamed parameters
// are not used.
bool SelectBase(int kind, char, const std::string& searchText, const std::string& stockId, const std::string&,
                const std::string&, TSubjectType accountFilter, TBaseSelectOptions options, TCArray& result,
                char callerKind)
{
    if (!pickerKindInfo(kind))
        return false;
    TfrmSelectBase f(nullptr, callerKind);
    f.PickKind = kind;
    f.SubjectType = accountFilter;
    f.Options = options;
    f.StockId = stockId;
    // Set before Reload, which decides by it between level and search. The columns must be there
    // by then too, since the grid is filled by field name.
    f.TreeMode = Trim(searchText).empty();
    f.SetupColumns();
    // Opening is on for the first load only. It makes switch 22 decide about the kept level and
    // lets a single hit set AutoChoose; left on, it would hinder moving through the tree later.
    f.Opening = true;
    f.AutoChoose = false;
    f.Reload(searchText);
    f.SetButtons();
    f.GoToLastChoice();
    // The record named by the typed text comes before the one chosen last.
    if (!f.TreeMode && !f.SearchMissed)
        f.GoToTypedRecord(searchText);
    f.Opening = false;
    bool ok = false;
    if (f.AutoChoose) {
        // The mark makes the single hit count in Choose as if the operator had marked it.
        if (f.HasMultiSelect())
            f.GrdMain->SetCellByName("SEL", 1, "√");
        f.SetRow(1);
        f.SelectClick();
        // A single hit that is a class has been entered: the operator picks
        // from there.
        ok = !f.Chosen.empty();
    }
    if (!ok) {
        // A typed code or name that no record holds is said so, and stays in
        // the 查找 box of the list shown, to be corrected there.
        if (f.SearchMissed) {
            ShowMsgDlg("没有找到编号、名称或助记码含有“" + Trim(searchText) + "”的记录，请在列表中选择或重新查找！", "",
                       mkInformation, TMsgBoxButtons{mbOK});
            f.edtQueryStr->Text = Trim(searchText);
        }
        // Clears any earlier result, so that the window starts without one.
        f.ModalResult = mrNone;
        ok = f.ShowModal() == mrOk && !f.Chosen.empty();
    }
    result = ok ? f.Chosen : TCArray{};
    return ok;
}

// Opens the dialog for adding or changing one record, under the opener name that belongs to the
// kind. Kinds without such a dialog return and do nothing.
void OpenBaseRecord(int kind, const std::string& id, const std::string& parentId, char mode)
{
    const char* opener = nullptr;
    switch (kind) {
    case 0: opener = "OpenBaseB"; break;
    case 1: opener = "OpenBaseG"; break;
    case 3: opener = "OpenBaseK"; break;
    case 4: opener = "OpenBaseU"; break;
    case 5: opener = "OpenBaseS"; break;
    case 6: opener = "OpenBaseE"; break;
    case 7: opener = "OpenBaseD"; break;
    case 10: opener = "OpenBaseA"; break;
    case 11: opener = "OpenBaseT"; break;
    case 12: opener = "OpenBaseP"; break;
    // Kind 2 mixes clients and suppliers, so the record itself is asked. A row with IsClient=1
    // leads to the dialog of kind 3; no such row, or a failed query, leads to that of kind 4.
    case 2: {
        std::string quoted;
        QuotedSQL(id, quoted);
        TSClientDataSet ds;
        DmOpenSQL("select IsClient from  d_Utype  where IsClient=1  and Id=" + quoted, &ds);
        opener = ds.Active() && !ds.IsEmpty() ? "OpenBaseK" : "OpenBaseU";
        break;
    }
    default: return;
    }
    OpenBaseDialog(opener, id, parentId, mode);
}
