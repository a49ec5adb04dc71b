/*
 * Builds one cell's formula from grid rows of operator, code and amount type, with a tree that
 * supplies the codes. The constructor fills the tree from the dataset and hands the existing
 * formula to Sum to split into the rows. Codes then come in by typing, by the select button or by
 * a drag from the tree, and the other two columns from drop-down lists laid over the cells. Edits
 * to the rows end in Compose, which rewrites the result box from the whole grid. On OK the text of
 * that box, not the rows, is checked by Sum and handed back to the caller.
 */
#include "uFormulaGuide.h"

#include "KarstAligrid.h"
#include "Menus.h"
#include "uMsgDlg.h"

#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"

#include <map>
#include <utility>

namespace karst::ledger {

// Joins the rows in order with nothing between them. Rows {"=", "1001", "期初借方"} and {"+", "1002",
// ""} give "=(1001,期初借方)+1002".
std::string ComposeGuideFormula(const std::vector<TGuideRow>& rows)
{
    std::string out;
    for (const TGuideRow& r : rows) {
        const std::string code = Trim(r.code), word = Trim(r.word);
        // The code decides whether a row counts: without one, its operator and amount type are
        // dropped too, so blank rows may stand between filled ones.
        if (code.empty())
            continue;
        out += Trim(r.op);
        out += word.empty() ? code : "(" + code + "," + word + ")";
    }
    return out;
}

// Whole division: 5 characters give level 0, 10 give level 1, and an empty id gives 0 / 5 - 1 =
// -1, which the constructor's loading loop takes as its signal to stop.
int GuideTreeLevel(const std::string& id, char kind)
{
    if (kind == 'C')
        return 0;
    return static_cast<int>(Trim(id).size()) / 5 - 1;
}

// Builds the controls and handlers first, then the tree, and splits the formula last, because the
// split needs the grid and the fields of Sum in place. A null accounts leaves the tree empty.
TfrmFormulaGuide::TfrmFormulaGuide(TComponent* AOwner, char kind, TClientDataSet* accounts, const std::string& formula,
                                   const std::string& lineName)
    : TfrmDialogParent(AOwner), Kind(kind)
{
    Name = "frmFormulaGuide";
    SetDialogTitle("公式向导");
    SetBounds(0, 0, 620, 460);
    lblLine = new TLabel(this);
    lblLine->Parent = MainPanle;
    lblLine->Caption = "设置" + Trim(lineName);
    lblLine->SetBounds(8, 4, 400, 18);
    Tree = new TTreeView(this);
    Tree->Name = "Tree";
    Tree->Parent = MainPanle;
    Tree->SetBounds(8, 26, 250, 330);
    Grid = new TStringKarstGrid(this);
    Grid->Name = "Grid";
    Grid->Parent = MainPanle;
    Grid->SetBounds(266, 26, 340, 300);
    Grid->ColCount = 5;
    Grid->RowCount = 18;
    const char* caps[] = {"序号", "运算符", "科目代码", "计算类型", "金额类型"};
    for (int c = 0; c < 5; ++c)
        Grid->SetCells(c, 0, caps[c]);
    for (int r = 1; r < Grid->RowCount; ++r)
        Grid->SetCells(0, r, std::to_string(r));
    auto* l = new TLabel(this);
    l->Parent = MainPanle;
    l->Caption = "公式结果：";
    l->SetBounds(266, 334, 70, 18);
    edtResult = new TEdit(this);
    edtResult->Name = "edtResult";
    edtResult->Parent = MainPanle;
    edtResult->SetBounds(336, 330, 270, 22);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->SetBounds(420, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(505, 8, 75, 25);
    // ModalResult is set only when the check passes, so after a refusal the dialog stays open with
    // the rows as they were.
    btnOk->OnClick = [this](TObject*) {
        std::string msg;
        if (Confirm(msg))
            ModalResult = mrOk;
        else
            ShowMsgDlg(msg, "提示", mkInformation, {mbOK});
    };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    btnSelect = new TSBitbtn(this);
    btnSelect->Name = "btnSelect";
    btnSelect->Parent = BottomPanle;
    btnSelect->Caption = "选中";
    btnSelect->SetBounds(8, 8, 75, 25);
    btnSelect->OnClick = [this](TObject*) { btnSelectClick(); };

    Grid->SetColWidths(0, 40);
    Grid->SetColWidths(1, 50);
    // Rows() does not read column 3; a guide row is made of columns 1, 2 and 4.
    Grid->SetColWidths(3, -1);
    Grid->SetColWidths(4, 80);
    {
        TGridOptions o = Grid->Options;
        o << goEditing;
        Grid->Options = o;
    }
    // Only the code column is typed into directly. Operator and amount type come from the lists,
    // which keeps them to the offered words.
    for (int c = 0; c < 5; ++c)
        Grid->SetEditCol(c, c == 2);
    Grid->OnSelectCell = [this](TObject*, int col, int row, bool&) { GridCellSelected(col, row); };
    Grid->OnAfterEdit = [this](TObject*, int, int) { Compose(); };
    cbOperator = new TComboBox(this);
    cbOperator->Name = "cbOperator";
    // The grid is the parent of both lists, so the rectangle from CellRect can be used as their
    // bounds without converting coordinates.
    cbOperator->Parent = Grid;
    cbOperator->Style = csDropDownList;
    cbOperator->Visible = false;
    for (const char* op : {"", "+", "-", "="})
        cbOperator->Items->Add(op);
    cbOperator->OnChange = [this](TObject*) { OperatorChanged(); };
    cbOperator->OnExit = [this](TObject*) { cbOperator->Visible = false; };
    cbType = new TComboBox(this);
    cbType->Name = "cbType";
    cbType->Parent = Grid;
    cbType->Style = csDropDownList;
    cbType->Visible = false;
    cbType->Items->Add("");
    // The amount types depend on the kind: opening and closing balances for 'B', inflow and
    // outflow for 'C', period and year totals for every other kind.
    const std::vector<const char*> words =
        kind == 'B'   ? std::vector<const char*>{"期初借方", "期初贷方", "期末借方", "期末贷方"}
        : kind == 'C' ? std::vector<const char*>{"流入", "流出"}
                      : std::vector<const char*>{"本期借方累计", "本期贷方累计", "本年借方累计", "本年贷方累计"};
    for (const char* w : words)
        cbType->Items->Add(w);
    cbType->OnChange = [this](TObject*) { TypeChanged(); };
    cbType->OnExit = [this](TObject*) {
        Compose();
        cbType->Visible = false;
    };
    cbType->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { TypeListKey(key, shift); };

    // Dragging a node's code onto a row of the grid.
    Tree->DragMode = dmAutomatic;
    // Selects the node under the pointer before a drag starts, because OnStartDrag takes its code
    // from Tree->Selected.
    Tree->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != mbLeft)
            return;
        if (TTreeNode* node = Tree->GetNodeAt(x, y))
            Tree->Selected = node;
    };
    // Releasing anywhere ends the drag.
    Tree->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
        DragCode.clear();
        Tree->Cursor = crDefault;
    };
    // With no node selected the code stays empty, and OnDragOver then refuses every cell.
    Tree->OnStartDrag = [this](TObject*) {
        TTreeNode* node = Tree->Selected;
        DragCode = node ? NodeCode(node->Text) : std::string();
        Tree->Cursor = crDrag;
    };
    Grid->OnDragOver = [this](TObject*, TObject* source, int x, int y, TDragState, bool& accept) {
        int c = -1, r = -1;
        Grid->MouseToCell(x, y, c, r);
        // Row 0 holds the captions, so a code may be dropped only from row 1 on. The column does
        // not matter, as PutCode writes to the code column anyway.
        accept = source == Tree && !DragCode.empty() && r >= 1 && r < Grid->RowCount;
        if (!accept) {
            DragCode.clear();
            Tree->Cursor = crDefault;
        }
    };
    Grid->OnDragDrop = [this](TObject*, TObject*, int x, int y) {
        int c = -1, r = -1;
        Grid->MouseToCell(x, y, c, r);
        // The code is copied first because DragCode is cleared, ending the drag, before PutCode
        // runs.
        const std::string code = DragCode;
        DragCode.clear();
        Tree->Cursor = crDefault;
        if (r >= 1 && !code.empty())
            PutCode(r, code);
    };

    // Creates one menu item and stores it in the member passed as mi. The action is captured by
    // value, since the handler runs long after the constructor's locals are gone.
    const auto item = [this](TPopupMenu* menu, TMenuItem*& mi, const char* name, const char* caption, TShortCut key,
                             std::function<void()> run) {
        mi = new TMenuItem(menu);
        mi->Name = name;
        mi->Caption = caption;
        mi->ShortCut = key;
        mi->OnClick = [run](TObject*) { run(); };
        menu->Items->Add(mi);
    };
    pmTree = new TPopupMenu(this);
    pmTree->Name = "pmTree";
    item(pmTree, miSelect, "miSelect", "选择科目", ShortCut(VK_RETURN, {}), [this] { btnSelectClick(); });
    item(pmTree, N5, "N5", "全部展开", ShortCut(VK_RIGHT, TShiftState{ssCtrl}), [this] { Tree->FullExpand(); });
    item(pmTree, N6, "N6", "全部收缩", ShortCut(VK_LEFT, TShiftState{ssCtrl}), [this] { Tree->FullCollapse(); });
    Tree->PopupMenu = pmTree;
    pmGrid = new TPopupMenu(this);
    pmGrid->Name = "pmGrid";
    item(pmGrid, N1, "N1", "增加行", ShortCut('A', TShiftState{ssCtrl}), [this] { AppendRow(); });
    item(pmGrid, N2, "N2", "插入空行", ShortCut(VK_INSERT, {}), [this] { InsertRow(Grid->Row); });
    item(pmGrid, N3, "N3", "删除行", ShortCut(VK_DELETE, TShiftState{ssCtrl}), [this] { DeleteRow(Grid->Row); });
    Grid->PopupMenu = pmGrid;

    // SplitFormulaToGuide receives only the formula text, so the kind, the accounts and the target
    // grid must be set in Sum before the call at the end.
    Sum.StatementKind = kind;
    Sum.Balances = accounts;
    Sum.ResultGrid = Grid;
    // The tree: a record of level L under the node of its parent, the
    // account whose id is its own without the last segment. The records come
    // ordered by code, and a code need not follow its parent's (the expense
    // class "6" comes after its accounts 5401..), so the parent is found by
    // its id, not taken as the last node of level L - 1.
    if (accounts) {
        std::map<std::string, TTreeNode*> nodeOfId;
        std::vector<std::pair<std::string, std::string>> waiting; // id, text: parent not yet added
        // Adds one record, or returns false when its parent has no node yet. Id "0000100005" is
        // level 1, so its parent is looked up under the first 1 * 5 characters, "00001".
        const auto add = [&](const std::string& id, const std::string& text) {
            const int level = GuideTreeLevel(id, kind);
            if (level == 0) {
                nodeOfId[id] = Tree->Items->Add(nullptr, text);
                return true;
            }
            const auto parent = nodeOfId.find(Trim(id).substr(0, size_t(level) * 5));
            if (parent == nodeOfId.end())
                return false;
            nodeOfId[Trim(id)] = Tree->Items->AddChild(parent->second, text);
            return true;
        };
        // Walks the caller's dataset itself and does not put its cursor back afterwards.
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            TField* code = accounts->FindField("PerSonCode");
            TField* name = accounts->FindField("FullName");
            TField* idField = accounts->FindField("ID");
            const std::string id = kind == 'C' ? std::string() : Trim(idField ? idField->AsString() : std::string());
            const int level = GuideTreeLevel(id, kind);
            // An id shorter than 5 characters, or of 55 and more (55 / 5 - 1 = 10), ends the whole
            // read, not just this record.
            if (level < 0 || level > 9)
                break;
            const std::string text = (code ? code->AsString() : "") + "(" + (name ? name->AsString() : "") + ")";
            if (!add(id, text))
                waiting.emplace_back(id, text);
        }
        // Accounts listed before their parent, in their order, as far as
        // their parents came.
        for (bool added = true; added && !waiting.empty();) {
            added = false;
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (add(it->first, it->second)) {
                    it = waiting.erase(it);
                    added = true;
                } else {
                    ++it;
                }
            }
        }
    }
    Sum.SplitFormulaToGuide(formula);
    // The result box is filled from the rows, not from the passed text, so it shows the formula as
    // the grid holds it.
    Compose();
}

// Takes every row below the captions, blank ones included; ComposeGuideFormula leaves those out.
std::vector<TGuideRow> TfrmFormulaGuide::Rows() const
{
    std::vector<TGuideRow> rows;
    for (int r = 1; r < Grid->RowCount; ++r)
        rows.push_back({Grid->GetCells(1, r), Grid->GetCells(2, r), Grid->GetCells(4, r)});
    return rows;
}

// Replaces the whole result text, so anything typed straight into edtResult lasts only until the
// next change of a row.
void TfrmFormulaGuide::Compose() { edtResult->Text = ComposeGuideFormula(Rows()); }

// "1001(现金)" gives "1001". Without a "(" find returns npos and the whole text is the code.
std::string TfrmFormulaGuide::NodeCode(const std::string& text)
{
    return Trim(text.substr(0, text.find('(')));
}

void TfrmFormulaGuide::btnSelectClick()
{
    TTreeNode* node = Tree->Selected;
    if (!node)
        return;
    PutCode(Grid->Row, NodeCode(node->Text));
}

// Both lists are hidden first, so at most one shows, and none on the caption row or over the other
// columns.
void TfrmFormulaGuide::GridCellSelected(int col, int row)
{
    cbOperator->Visible = false;
    cbType->Visible = false;
    if (row < 1 || row >= Grid->RowCount || (col != 1 && col != 4))
        return;
    TComboBox* list = col == 1 ? cbOperator : cbType;
    const TRect r = Grid->CellRect(col, row);
    list->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // IndexOf gives -1 for a text that is not in the list; the maximum with 0 then shows the blank
    // entry, while the cell keeps its text until something is picked.
    list->ItemIndex = std::max(0, list->Items->IndexOf(Trim(Grid->GetCells(col, row))));
    list->Visible = true;
}

// Writes to the grid's current row, the one the list was placed over when its cell was selected.
void TfrmFormulaGuide::OperatorChanged()
{
    const int row = Grid->Row;
    if (row < 1 || cbOperator->ItemIndex < 0)
        return;
    Grid->SetCells(1, row, cbOperator->Items->Strings(cbOperator->ItemIndex));
    Compose();
}

void TfrmFormulaGuide::TypeChanged()
{
    const int row = Grid->Row;
    if (row < 1 || cbType->ItemIndex < 0)
        return;
    Grid->SetCells(4, row, cbType->Items->Strings(cbType->ItemIndex));
    Compose();
}

// Setting key to 0 marks the key as used, so the combo box does not act on it as well; other keys
// pass through untouched.
void TfrmFormulaGuide::TypeListKey(WORD& key, TShiftState shift)
{
    const int row = Grid->Row, last = Grid->RowCount - 1;
    // Composes before moving, so the formula is up to date when the list loses its cell.
    const auto moveTo = [this](int col, int r) {
        Compose();
        Grid->Row = r;
        Grid->Col = col;
    };
    switch (key) {
    case VK_TAB:
        // The list's column is the last one: Tab goes on to the next row's
        // operator, Shift+Tab back to the code.
        if (shift.Contains(ssShift))
            moveTo(2, row);
        else
            moveTo(1, row < last ? row + 1 : row);
        key = 0;
        break;
    case VK_LEFT:
        moveTo(2, row);
        key = 0;
        break;
    case VK_RIGHT:
        moveTo(1, row);
        key = 0;
        break;
    case VK_UP:
    case VK_DOWN: {
        const int step = key == VK_UP ? -1 : 1;
        if (shift.Contains(ssShift)) {
            const int i = cbType->ItemIndex + step;
            // Stepping stops at both ends of the list instead of wrapping round.
            if (i >= 0 && i < cbType->Items->Count()) {
                cbType->ItemIndex = i;
                TypeChanged();
            }
        } else {
            // The clamp keeps the move off the caption row and inside the grid: Up on row 1 asks
            // for row 0 and stays on 1.
            moveTo(3, std::clamp(row + step, 1, last));
        }
        key = 0;
        break;
    }
    default:
        break;
    }
}

// The old RowCount is the index of the new last row. Being blank, that row changes nothing in the
// formula until it gets a code.
void TfrmFormulaGuide::AppendRow()
{
    const int row = Grid->RowCount;
    Grid->RowCount = row + 1;
    for (int c = 1; c < 5; ++c)
        Grid->SetCells(c, row, "");
    Grid->SetCells(0, row, std::to_string(row));
    Compose();
}

void TfrmFormulaGuide::InsertRow(int row)
{
    if (row < 1 || row >= Grid->RowCount)
        return;
    Grid->RowCount = Grid->RowCount + 1;
    // Copies from the bottom up, so each row is read before it is overwritten. Inserting at row 3
    // of 18 makes 19 rows: row 17 goes to 18, and so on down to row 3 going to 4, and then row 3
    // is blanked.
    for (int r = Grid->RowCount - 1; r > row; --r)
        for (int c = 1; c < 5; ++c)
            Grid->SetCells(c, r, Grid->GetCells(c, r - 1));
    for (int c = 1; c < 5; ++c)
        Grid->SetCells(c, row, "");
    for (int r = 1; r < Grid->RowCount; ++r)
        Grid->SetCells(0, r, std::to_string(r));
    Compose();
}

// Overwrites the row's code but leaves its amount type and any operator already there, so an
// account can be swapped without setting up the term again.
void TfrmFormulaGuide::PutCode(int row, const std::string& code)
{
    if (row < 1)
        return;
    if (row >= Grid->RowCount) {
        Grid->RowCount = row + 1;
        Grid->SetCells(0, row, std::to_string(row));
    }
    Grid->SetCells(2, row, code);
    if (Trim(Grid->GetCells(1, row)).empty())
        Grid->SetCells(1, row, row == 1 ? "=" : "+");
    Compose();
}

void TfrmFormulaGuide::DeleteRow(int row)
{
    if (row < 1 || row >= Grid->RowCount)
        return;
    // Copies from the top down, the reverse of InsertRow, since here each row takes the text of
    // the one below it.
    for (int r = row; r + 1 < Grid->RowCount; ++r)
        for (int c = 1; c < 5; ++c)
            Grid->SetCells(c, r, Grid->GetCells(c, r + 1));
    // After the shift the last row is a leftover copy. Above 18 rows it is cut off; otherwise it
    // is blanked, so deleting does not take the grid below its starting 18 rows.
    if (Grid->RowCount > 18)
        Grid->RowCount = Grid->RowCount - 1;
    else
        for (int c = 1; c < 5; ++c)
            Grid->SetCells(c, Grid->RowCount - 1, "");
    for (int r = 1; r < Grid->RowCount; ++r)
        Grid->SetCells(0, r, std::to_string(r));
    Compose();
}

// Checks the text in the result box, which is also what ShowFormulaGuide returns, so a formula
// edited there by hand is checked as typed.
bool TfrmFormulaGuide::Confirm(std::string& message)
{
    return Sum.CheckCellFormula(Trim(std::string(edtResult->Text)), message);
}

// The caller's formula is changed only on OK; on cancel it keeps its old value and the result is
// false.
bool ShowFormulaGuide(char kind, TClientDataSet* accounts, std::string& formula, const std::string& lineName)
{
    TfrmFormulaGuide f(Application, kind, accounts, formula, lineName);
    if (f.ShowModal() != mrOk)
        return false;
    formula = Trim(std::string(f.edtResult->Text));
    return true;
}

} // namespace karst::ledger
