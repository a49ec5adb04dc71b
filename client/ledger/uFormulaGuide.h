// The formula wizard (公式向导): accounts (or cash-flow items) in a tree, the
// terms of one cell's formula in a grid (operator, code, amount type), and
// the formula composed from the rows, checked before it is handed back.
#pragma once
#include "uDialogParent.h"
#include "uReportSum.h"

#include <string>
#include <vector>

class TClientDataSet;
class TStringKarstGrid;
class TTreeView;
class TComboBox;
class TPopupMenu;
class TMenuItem;

namespace karst::ledger {

// One guide row: operator, code (or cell reference) and amount-type word.
struct TGuideRow {
    std::string op, code, word;
};
// The formula of the rows: operator + "(" + code + "," + word + ")" when both
// are filled, operator + code when only the code is; rows without a code
// add nothing.
std::string ComposeGuideFormula(const std::vector<TGuideRow>& rows);
// The tree level of an account id (length / 5 - 1); cash-flow items are
// all on level 0.
int GuideTreeLevel(const std::string& id, char kind);

class TfrmFormulaGuide : public TfrmDialogParent {
public:
    TfrmFormulaGuide(TComponent* AOwner, char kind, TClientDataSet* accounts, const std::string& formula,
                     const std::string& lineName);
    char Kind;
    TReportSum Sum;
    TTreeView* Tree = nullptr;
    TStringKarstGrid* Grid = nullptr;
    TEdit* edtResult = nullptr;
    TLabel* lblLine = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSBitbtn* btnSelect = nullptr;
    // The drop-down lists placed over the operator and amount-type cells.
    TComboBox* cbOperator = nullptr;
    TComboBox* cbType = nullptr;
    // Tree menu: 选择科目, 全部展开, 全部收缩; grid menu: 增加行, 插入空行, 删除行.
    TPopupMenu* pmTree = nullptr;
    TPopupMenu* pmGrid = nullptr;
    TMenuItem* miSelect = nullptr;
    TMenuItem* N5 = nullptr;
    TMenuItem* N6 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N3 = nullptr;
    // The code a drag from the tree carries (empty: no drag).
    std::string DragCode;
    std::vector<TGuideRow> Rows() const;
    // The code of a tree node: its text up to "(".
    static std::string NodeCode(const std::string& text);
    // 选中: the selected node's code into the current row.
    void btnSelectClick();
    // A grid cell became current: the list of its column placed over it.
    void GridCellSelected(int col, int row);
    void OperatorChanged();
    void TypeChanged();
    // Keys in the amount-type list: Tab/Shift+Tab, Left, Right, Up and Down
    // move in the grid (with Shift, Up and Down step through the list); the
    // arrow keys are not passed on.
    void TypeListKey(WORD& key, TShiftState shift);
    void AppendRow();
    void InsertRow(int row);
    void Compose();
    // Puts a code into a row, with "=" on row 1 and "+" below when the row
    // has no operator yet.
    void PutCode(int row, const std::string& code);
    void DeleteRow(int row);
    // The check of "确定"; the message to show when it fails.
    bool Confirm(std::string& message);
};

bool ShowFormulaGuide(char kind, TClientDataSet* accounts, std::string& formula, const std::string& lineName);

} // namespace karst::ledger
