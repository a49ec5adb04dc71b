/*
 * Maintains production templates and lets a caller pick one with a quantity. The list dialog reads
 * the templates and either opens the editor on one or, as a picker, hands back its id and the
 * quantity typed. The editor gathers goods lines in a grid, and SaveTemplate checks them, stores
 * the header through a procedure and then replaces the detail rows with the id that procedure
 * returned. In d_ProductDetail the template's own goods and its lines share one table and are told
 * apart by Type: 0 and 1 for assembly, 2 and 3 for a split.
 */
#include "uProductAssemble.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <memory>

namespace {

void paInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

// A quantity as the account set keeps it: to its quantity digits, up to
// eight places (0.00004 t is a quantity, not 0).
double paNumber(const std::string& text) { return StrToQty(Trim(text)); }

// The result already carries its quotes, so callers join it into a statement without adding any.
std::string paQuoted(const std::string& text)
{
    std::string q;
    QuotedSQL(text, q);
    return q;
}

// A quantity as SQL and editor text: plain digits, no grouping, no
// exponent, every one of the set's quantity places (12345.6789 stays
// 12345.6789 and 0.00004 stays 0.00004).
std::string paQtyText(double x) { return FormatFloat("0.########", RoundWithFormat(QtyFormat, x)); }

// A typed edit of the editor: no picker button (only the goods edit picks).
TSLabelBtnEdit* paEdit(TfrmDialogParent* f, const char* name, const char* caption, int left, int top,
                       TDataType kind = dtString)
{
    auto* e = new TSLabelBtnEdit(f);
    e->Name = name;
    e->Parent = f->MainPanle;
    e->Caption = caption;
    e->BtnVisible = false;
    e->DataType = kind;
    e->SetBounds(left, top, 160, 21);
    return e;
}

// Handlers compare field names rather than column indexes, so the column order can change freely.
// When there is no current column the name is empty and matches none of them.
std::string paColumnName(TVibGridsM* g)
{
    TGridColumn* c = g->Columns->GetGridColumn(g->Col);
    return c ? c->FieldName : std::string();
}

// The hidden GID column decides whether a line counts as filled. The search for a free line, the
// duplicate check and the saving all go by it and not by the visible text.
void paGoodsColumns(TVibGridsM* g)
{
    TColumns& c = *g->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("GFullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("GID", "GID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    // The goods and their quantity are typed; the rest follows the goods.
    for (const char* f : {"FIX", "Standard", "Type", "Area", "GID"})
        c.SetReadOnly(f, true);
    for (const char* f : {"PersonCode", "GFullName", "Num"})
        c.SetReadOnly(f, false);
    g->ApplyColumns();
}

} // namespace

// ---- the editor ------------------------------------------------------------------------------

TfrmProductAssembleDetail::TfrmProductAssembleDetail(TComponent* AOwner, char AMode, int AKind, int ATemplateId)
    : TfrmDialogParent(AOwner), Mode(AMode == 'E' ? 'E' : 'A'), KindNo(AKind == 2 ? 2 : 0), TemplateId(ATemplateId)
{
    // The initialisers have already narrowed the arguments: any mode but 'E' works as 'A', and any
    // kind but 2 works as 0.
    Name = "frmProductAssembleDetail";
    SetDialogTitle(KindNo == 2 ? "拆分模板" : "组装模板");
    edtCode = paEdit(this, "edtPerSonCode", "模版编号", 70, 10);
    edtName = paEdit(this, "edtFullName", "模版名称", 330, 10);
    edtGoods = paEdit(this, "edtGName", KindNo == 2 ? "被拆分商品" : "生成商品", 70, 38);
    edtGoods->BtnVisible = true;
    edtGoods->ParaType = TPararType(bGtype);
    edtGoods->SelectOptions = TBaseSelectOptions{pInsert};
    edtNum = paEdit(this, "edtNum", "数量", 330, 38, dtDouble);
    edtMemo = paEdit(this, "edtMemo", "备注", 70, 66);
    chkCopy = new TCheckBox(this);
    chkCopy->Name = "chkCopy";
    chkCopy->Parent = MainPanle;
    chkCopy->Caption = "复制到下一模板";
    chkCopy->SetBounds(330, 66, 160, 20);
    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->SetBounds(10, 94, 480, 200);
    GrdMain->DispTotal = false;
    GrdMain->Sort = false;
    {
        // The options are read, extended and set again, so that goEditing is added to the grid's
        // existing ones instead of replacing them.
        TGridOptions o = GrdMain->GetOptions();
        o << goEditing;
        GrdMain->SetOptions(o);
    }
    paGoodsColumns(GrdMain);
    // The heading and two blank lines to start with.
    GrdMain->RowCount = 3;
    GrdMain->OnKeyPress = [this](TObject*, char32_t& key) {
        if (key == U'\r')
            GridKeyEnter();
    };
    GrdMain->OnDblClick = [this](TObject*) {
        const std::string col = paColumnName(GrdMain);
        if (col == "PersonCode" || col == "GFullName")
            PickGoods("");
    };
    auto* lines = new TLabel(this);
    lines->Parent = MainPanle;
    lines->Caption = KindNo == 2 ? "该商品拆分成以下产品" : "该产品由以下商品组成";
    lines->SetBounds(10, 296, 200, 16);
    btnAdd = new TSBitbtn(this);
    btnAdd->Name = "BtnAdd";
    btnAdd->Parent = BottomPanle;
    btnAdd->Caption = "新增";
    btnAdd->SetBounds(120, 8, 75, 25);
    btnAdd->OnClick = [this](TObject*) { AddLineClick(); };
    btnDel = new TSBitbtn(this);
    btnDel->Name = "BtnDel";
    btnDel->Parent = BottomPanle;
    btnDel->Caption = "删除";
    btnDel->SetBounds(210, 8, 75, 25);
    btnDel->OnClick = [this](TObject*) { DeleteLineClick(); };
    btnSave = new TSBitbtn(this);
    btnSave->Name = "btnSave";
    btnSave->Parent = BottomPanle;
    btnSave->Caption = "保存";
    btnSave->SetBounds(300, 8, 75, 25);
    btnSave->OnClick = [this](TObject*) { SaveTemplate(); };
    btnClose = new TSBitbtn(this);
    btnClose->Name = "btnClose";
    btnClose->Parent = BottomPanle;
    btnClose->Caption = "退出";
    btnClose->ModalResult = mrCancel;
    // Cancel lets Esc press this button, which closes the dialog without saving.
    btnClose->Cancel = true;
    btnClose->SetBounds(385, 8, 75, 25);
    // 新增 on a chosen template starts from a copy of it.
    if (TemplateId > 0)
        LoadTemplate();
}

// Works on the grid's current row, so callers move Row to the line they want filled before
// calling. Only the first of the chosen records is used.
bool TfrmProductAssembleDetail::PickGoods(const std::string& searchText)
{
    TCArray chosen;
    TBaseSelectOptions options;
    options << pInsert;
    if (!karst::forms::Internal::PickBaseRecords(1, searchText, "", stAll, options, chosen) || chosen.empty())
        return false;
    const TCRecord& g = chosen.front();
    // A goods may stand on one line only. Picking it again moves to the line that has it and
    // changes no cell; row 0 is the heading, so a real match is above 0.
    const int listed = GrdMain->FindRow("GID", g.ID);
    if (listed > 0) {
        GrdMain->Row = listed;
        return false;
    }
    int row = GrdMain->Row < 1 ? 1 : GrdMain->Row;
    GrdMain->Row = row;
    // Filling the last row adds a blank one below it, so there is a next line to type in. With
    // RowCount 3 and row 2, RowCount becomes 4 and the new row is numbered 3.
    if (row >= GrdMain->RowCount - 1) {
        GrdMain->RowCount = GrdMain->RowCount + 1;
        GrdMain->SetCellByName("FIX", GrdMain->RowCount - 1, std::to_string(GrdMain->RowCount - 1));
    }
    // Num is not among the cells written, so a quantity already on the line stays when its goods
    // is changed.
    GrdMain->SetCellByName("GFullName", row, g.FullName);
    GrdMain->SetCellByName("PersonCode", row, g.PersonCode);
    GrdMain->SetCellByName("Standard", row, g.Standard);
    GrdMain->SetCellByName("Area", row, g.Area);
    GrdMain->SetCellByName("Type", row, g.Type);
    GrdMain->SetCellByName("GID", row, g.ID);
    return true;
}

void TfrmProductAssembleDetail::AddLineClick()
{
    int row = GrdMain->Row < 1 ? 1 : GrdMain->Row;
    while (row < GrdMain->RowCount && !Trim(GrdMain->GetCellByName("GID", row)).empty())
        ++row;
    if (row >= GrdMain->RowCount) {
        GrdMain->RowCount = row + 1;
        GrdMain->SetCellByName("FIX", row, std::to_string(row));
    }
    GrdMain->Row = row;
    PickGoods("");
}

void TfrmProductAssembleDetail::DeleteLineClick()
{
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    // The row is emptied but not taken out, so the lines below keep their numbers. SaveTemplate
    // skips it because its GID is blank.
    for (const char* f : {"PersonCode", "GFullName", "Standard", "Type", "Area", "Num", "GID"})
        GrdMain->SetCellByName(f, row, "");
    GrdMain->SetCellByName("FIX", row, std::to_string(row));
}

void TfrmProductAssembleDetail::GridKeyEnter()
{
    std::string col = paColumnName(GrdMain);
    if (col == "Num" && GrdMain->Row >= 1) {
        // The next line must exist before Row can move there. On row 2 of a grid with RowCount 3,
        // the count becomes 4 and row 3 gets its number.
        if (GrdMain->Row + 1 >= GrdMain->RowCount) {
            GrdMain->RowCount = GrdMain->Row + 2;
            GrdMain->SetCellByName("FIX", GrdMain->Row + 1, std::to_string(GrdMain->Row + 1));
        }
        GrdMain->Row = GrdMain->Row + 1;
        GrdMain->Col = GrdMain->Columns->ColumnIndex("PersonCode");
        // Setting col as well makes the test below succeed, so one Enter in 数量 moves to the next
        // line and opens the picker there.
        col = "PersonCode";
    }
    // The text already in the cell becomes the search text, so a typed code or part of a name
    // narrows the choice.
    if (col == "PersonCode" || col == "GFullName")
        PickGoods(Trim(GrdMain->GetCells(GrdMain->Col, GrdMain->Row)));
}

// Lines ("D") and header ("M") are read separately. A negative result from either call leaves that
// part of the editor as it was.
void TfrmProductAssembleDetail::LoadTemplate()
{
    TSClientDataSet lines;
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("D"), Variant(TemplateId)}, &lines) >= 0) {
        GrdMain->LoadFromDataSet(&lines);
        // One blank line after the loaded ones, ready for another goods.
        GrdMain->RowCount = GrdMain->RowCount + 1;
    }
    TSClientDataSet head;
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(TemplateId)}, &head) >= 0 &&
        head.RecordCount() > 0) {
        head.First();
        edtCode->Text = Trim(head.FieldByName("PersonCode")->AsString());
        edtName->Text = Trim(head.FieldByName("FullName")->AsString());
        edtGoods->Text = Trim(head.FieldByName("GFullName")->AsString());
        // The goods is saved by this id; the text beside it is only its name.
        edtGoods->Typeid = Trim(head.FieldByName("GId")->AsString());
        edtNum->Text = paQtyText(head.FieldByName("Num")->AsFloat());
        edtMemo->Text = Trim(head.FieldByName("Memo")->AsString());
    }
}

bool TfrmProductAssembleDetail::SaveTemplate()
{
    // In adding mode every save makes a new template, even when the editor was filled from an
    // existing one or has just saved another. An old id left here would make the save change that
    // template instead.
    if (Mode == 'A')
        TemplateId = 0;
    bool anyLine = false;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!Trim(GrdMain->GetCellByName("GID", r)).empty())
            anyLine = true;
    if (!anyLine) {
        paInfo("请在表格中至少选择一种商品！");
        GrdMain->Row = 1;
        return false;
    }
    if (Trim(std::string(edtName->Text)).empty()) {
        paInfo("请输入模板名称！");
        return false;
    }
    // The id decides whether a goods was chosen, so a name without one is refused.
    const std::string goods = Trim(std::string(edtGoods->Typeid));
    if (goods.empty()) {
        paInfo("请选择" + std::string(edtGoods->Caption) + "！");
        return false;
    }
    // A template scales its lines by the quantity called over its own: a
    // quantity of 0 (or none) makes no bill, and a line of 0 no movement.
    if (!(paNumber(edtNum->Text) > 0)) {
        paInfo(std::string(edtGoods->Caption) + "的数量必须大于0！");
        if (edtNum->CanFocus())
            edtNum->SetFocus();
        return false;
    }
    // Blank lines are allowed and skipped. The first filled line without a quantity above 0 is
    // named in the message and made current.
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (Trim(GrdMain->GetCellByName("GID", r)).empty() || paNumber(GrdMain->GetCellByName("Num", r)) > 0)
            continue;
        paInfo("第" + std::to_string(r) + "行【" + Trim(GrdMain->GetCellByName("GFullName", r)) + "】的数量必须大于0！");
        GrdMain->Row = r;
        return false;
    }
    // The header is stored first because the detail rows need its id. @Mid carries the template id
    // in, 0 for a new one, and the stored id out.
    TParams out;
    DmExecuteProc("d_Jxc_ProductAdd;1", {"@Mid", "@Memo", "@Kind", "@PerSonCode", "@FullName"},
                  {Variant(TemplateId), Variant(std::string(edtMemo->Text)), Variant(KindNo),
                   Variant(std::string(edtCode->Text)), Variant(std::string(edtName->Text))},
                  &out);
    const TParam* p = out.FindParam("@Mid");
    const int id = p ? p->AsInteger() : 0;
    if (id <= 0) {
        // No id: nothing was stored, and the operator is told so.
        paInfo("保存失败！");
        return false;
    }
    // Must be worked out before TemplateId takes the new id below, as it decides whether a failed
    // save may remove the header.
    const bool isNew = TemplateId <= 0;
    const std::string mid = std::to_string(id);
    // The old detail rows are deleted and all rows inserted again, so an edit needs no comparison
    // of lines. For split template 7 with two parts, the text holds one delete for MID=7, one
    // insert with Type 2 for the goods split and two with Type 3.
    std::string sql = "Delete d_ProductDetail   WHERE MID=" + mid;
    sql += "  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values(" + paQuoted(goods) + "," +
           paQtyText(paNumber(edtNum->Text)) + "," + mid + "," + (KindNo == 2 ? "2" : "0") + ")  ";
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        const std::string g = Trim(GrdMain->GetCellByName("GID", r));
        if (g.empty())
            continue;
        sql += "  Insert InTo d_ProductDetail(GId,Num,Mid,Type)Values(" + paQuoted(g) + "," +
               paQtyText(paNumber(GrdMain->GetCellByName("Num", r))) + "," + mid + "," + (KindNo == 2 ? "3" : "1") + ") ";
    }
    bool linesSaved = true;
    // A failure may come as a negative result or as an exception, and both are brought down to the
    // same flag.
    try {
        linesSaved = DmExecuteSQL(sql) >= 0;
    } catch (const std::exception&) {
        linesSaved = false;
    }
    if (!linesSaved) {
        // A header without its lines is no template: a new one is removed.
        if (isNew) {
            // An exception from this removal is swallowed, so the operator still gets the message
            // about the failed save.
            try {
                DmExecuteSQL("Delete d_Product WHERE MId=" + mid);
            } catch (const std::exception&) {
            }
        }
        paInfo("模板明细保存失败，模板没有保存！");
        return false;
    }
    TemplateId = id;
    paInfo("保存成功");
    // The dialog stays open after a save. With 复制到下一模板 checked its contents remain as the start of
    // the next template, otherwise it is emptied.
    if (!chkCopy->Checked)
        ClearEditor();
    return true;
}

void TfrmProductAssembleDetail::ClearEditor()
{
    for (TSLabelBtnEdit* e : {edtCode, edtName, edtGoods, edtNum, edtMemo}) {
        e->Text = "";
        // The id has to go with the text, or the previous goods would still pass the check in
        // SaveTemplate.
        e->Typeid = "";
    }
    GrdMain->RowCount = 2;
    for (const char* f : {"PersonCode", "GFullName", "Standard", "Type", "Area", "Num", "GID"})
        GrdMain->SetCellByName(f, 1, "");
}

// ---- the list --------------------------------------------------------------------------------

TfrmProductAssemble::TfrmProductAssemble(TComponent* AOwner, bool APicker)
    : TfrmDialogParent(AOwner), Picker(APicker)
{
    Name = "frmProductAssemble";
    SetClientSize(640, 400);
    SetDialogTitle("生产模板");
    const auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new TSBitbtn(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Caption = caption;
        b->SetBounds(left, 8, 58, 25);
        return b;
    };
    edtNum = new TSLabelBtnEdit(this);
    edtNum->Name = "edtNum";
    edtNum->Parent = BottomPanle;
    edtNum->Caption = "组装/拆分数量";
    edtNum->BtnVisible = false;
    edtNum->DataType = dtDouble;
    edtNum->SetBounds(90, 8, 70, 21);
    btnSelect = button("btnSelect", "选中", 168);
    btnAdd = button("btnAdd", "新增", 233);
    btnEdit = button("btnEdit", "修改", 298);
    btnDel = button("btnDel", "删除", 363);
    btnPrint = button("btnPrint", "打印", 428);
    btnHelp = button("btnHelp", "帮助", 493);
    btnClose = button("btnClose", "退出", 558);
    btnClose->ModalResult = mrCancel;
    btnClose->Cancel = true;
    // Both controls exist in either mode and are only hidden for maintenance, because RowChanged
    // writes to edtNum without asking for the mode.
    btnSelect->Visible = Picker;
    edtNum->Visible = Picker;
    btnSelect->OnClick = [this](TObject*) { GridDblClick(); };
    btnAdd->OnClick = [this](TObject*) { EditTemplate('A'); };
    btnEdit->OnClick = [this](TObject*) { EditTemplate('E'); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->Align = alClient;
    GrdMain->DispTotal = false;
    GrdMain->OnDblClick = [this](TObject*) { GridDblClick(); };
    // The row is taken from the event, as the grid's own Row may still be the one being left.
    GrdMain->OnSelectCell = [this](TObject*, int, int row, bool&) { RowChanged(row); };
}

// Has to run before LoadData, which fills the columns declared here. The hidden MId and Kind tell
// the editor which template to open and of which kind.
void TfrmProductAssemble::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.QtyDigits = QtyDecimals;
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("KindName", "模板类型", colkind::Text, 0, 0, true);
    c.AddColumn("MPerSonCode", "模板编号", colkind::Text, 0, 0, true);
    c.AddColumn("FullName", "模板名称", colkind::Text, 0, 0, true);
    c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
    c.AddColumn("GFullName", "商品全名", colkind::Text, 0, 0, true);
    c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
    c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
    c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, QtyDecimals, 0, true);
    c.AddColumn("Memo", "备注", colkind::Text, 0, 0, true);
    c.AddColumn("MId", "MId", colkind::Text, 0, 0, false);
    c.AddColumn("Kind", "Kind", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->ApplyColumns();
}

void TfrmProductAssemble::LoadData()
{
    TSClientDataSet rows;
    // An id of 0 asks for the whole list, where LoadTemplate passes one id with the same kind "M".
    // If the call fails, the rows already shown stay.
    if (DmOpenProc("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(0)}, &rows) >= 0)
        GrdMain->LoadFromDataSet(&rows);
}

// Gives 0 when the current row is the heading or outside the grid; callers take anything below 1
// as no template.
int TfrmProductAssemble::CurrentTemplateId() const
{
    if (GrdMain->Row < 1 || GrdMain->Row >= GrdMain->RowCount)
        return 0;
    return StrToIntLoose(Trim(GrdMain->GetCellByName("MId", GrdMain->Row)));
}

void TfrmProductAssemble::RowChanged(int row)
{
    // Moving to another template replaces a quantity the operator has typed, while a row without
    // an id leaves it alone.
    if (row >= 1 && row < GrdMain->RowCount && !Trim(GrdMain->GetCellByName("MId", row)).empty())
        edtNum->Text = paQtyText(paNumber(GrdMain->GetCellByName("Num", row)));
}

void TfrmProductAssemble::EditTemplate(char mode)
{
    const int id = CurrentTemplateId();
    if (id > 0) {
        // The kind comes from the row itself, so an existing template keeps its kind when it is
        // edited or copied.
        OpenProductTemplateEditor(mode, StrToIntLoose(Trim(GrdMain->GetCellByName("Kind", GrdMain->Row))), id);
    } else {
        // The answer counts from 1 and anything lower means no choice. Answer 1 becomes kind 0,
        // assembly, and answer 2 becomes kind 2, split.
        const int kind = ChooseOneOf("请选择方式", {"组装模板", "拆分模板"}, 0);
        if (kind < 1)
            return;
        OpenProductTemplateEditor(mode, kind == 2 ? 2 : 0, 0);
    }
    // Reloaded whatever happened, since the editor does not report whether, or how often, it
    // saved.
    LoadData();
}

// Serves both the double click and the 选中 button, which is shown only in picker mode.
void TfrmProductAssemble::GridDblClick()
{
    const int id = CurrentTemplateId();
    if (id <= 0)
        return;
    if (!Picker) {
        EditTemplate('E');
        return;
    }
    const double quantity = paNumber(edtNum->Text);
    if (!(quantity > 0)) {
        paInfo("组装或拆分数量必须大于0！");
        if (edtNum->CanFocus())
            edtNum->SetFocus();
        return;
    }
    // The choice is kept in the form because PickProductTemplateFromList reads it after ShowModal
    // has returned.
    ChosenId = id;
    ChosenNum = quantity;
    ModalResult = mrOk;
}

void OpenProductAssemble()
{
    TfrmProductAssemble f(nullptr, false);
    f.DeclareColumns();
    f.LoadData();
    f.ShowModal();
}

bool PickProductTemplateFromList(int& templateId, double& quantity)
{
    TfrmProductAssemble f(nullptr, true);
    f.DeclareColumns();
    f.LoadData();
    // Offers the first template's quantity at once, so the edit is filled even if the operator
    // never changes rows.
    if (f.GrdMain->RowCount > 1)
        f.edtNum->Text = paQtyText(paNumber(f.GrdMain->GetCellByName("Num", 1)));
    // The caller's variables are written only after this test, so a cancelled pick leaves them
    // unchanged.
    if (f.ShowModal() != mrOk || f.ChosenId <= 0 || !(f.ChosenNum > 0))
        return false;
    templateId = f.ChosenId;
    quantity = f.ChosenNum;
    return true;
}

void OpenProductTemplateEditor(char mode, int kind, int templateId)
{
    auto dlg = std::make_unique<TfrmProductAssembleDetail>(nullptr, mode, kind, templateId);
    dlg->ShowModal();
}

void RegisterProductAssembleOpeners()
{
    // Makes the list reachable by name. The arguments are ignored, and true comes back once the
    // modal list has been closed.
    TOpenerTable::Instance().Register("OpenProductAssemble", [](const TOpenerArgs&) {
        OpenProductAssemble();
        return true;
    });
}
