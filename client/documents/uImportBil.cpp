/*
 * Reads a bill interchange file into rows, checks the codes and names in them, lets the operator
 * repair what is missing and imports the result. Rows holds the file's data and Checks the
 * findings, matched by index, and each has its own grid, of which one is visible at a time.
 * Repairs are written back into Rows, so the next check and the import work on the corrected
 * values. An import begins with a fresh check and stops if a row fails it.
 */
#include "uImportBil.h"

#include "uBillHelperCommon.h"

#include "KarstVibGrid.h"
#include "uSelectBase.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

using karst::documents::HelperInfo;
using karst::documents::TInterchangeRow;

namespace {

// ChooseOneOf answers with a position counted from 1, and RepairCell uses that position minus 1 as
// the index here: choice 4 is entry 3, 销售单 with type 12.
const std::pair<const char*, int> ibTypes[] = {{"进货单", 2},  {"进货退货单", 3}, {"付款单", 4},
                                               {"销售单", 12}, {"销售退货单", 13}, {"收款单", 14}};

// Opens the picker for one kind of base record and hands back the first record chosen. On cancel
// or an empty result it returns false and leaves `chosen` untouched, so callers must return before
// using it.
bool ibPick(int kind, TSubjectType filter, TCRecord& chosen)
{
    TCArray result;
    if (!karst::forms::Internal::PickBaseRecords(kind, "", "", filter, TBaseSelectOptions{}, result) || result.empty())
        return false;
    chosen = result[0];
    return true;
}

} // namespace

TfrmImportBil::TfrmImportBil(TComponent* AOwner) : TfrmMDIParent("导入业务单据", AOwner)
{
    Name = "frmImportBil";
    ModuleCaption = "业务单据导入";
    btnOpen = karst::documents::HelperToolButton(ToolBar, this, "btnOpen", "打开文件");
    btnCheck = karst::documents::HelperToolButton(ToolBar, this, "btnCheck", "数据检查");
    btnImport = karst::documents::HelperToolButton(ToolBar, this, "btnImport", "导入业务单据");
    btnClose = karst::documents::HelperToolButton(ToolBar, this, "btnClose", "关闭");
    btnOpen->OnClick = [this](TObject*) { OpenClick(); };
    btnCheck->OnClick = [this](TObject*) { CheckClick(); };
    btnImport->OnClick = [this](TObject*) { ImportClick(); };
    btnClose->OnClick = [this](TObject*) { Close(); };

    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    TColumns& m = *GrdMain->Columns;
    m.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    // The fields of a file line go by number here, since their meaning differs from row to row;
    // RepairCell shows field 2 holding a type name on one row and a code on another.
    for (int i = 1; i <= 22; ++i)
        m.AddColumn("byte" + std::to_string(i), "字段" + std::to_string(i), colkind::Text, -1, 0, true);
    m.AddColumn("BilType", "BilType", colkind::Text, -1, 0, false);
    m.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();

    GrdDetail = new TVibGrid(this);
    GrdDetail->Name = "GrdDetail";
    GrdDetail->Parent = PanelMain;
    GrdDetail->Align = alClient;
    // RepairCell takes the grid column as the index into Cells. That works because FIX is added
    // first as column 0, which puts byte1 to byte8 at columns 1 to 8; a column inserted before
    // them would shift every repair.
    GrdDetail->OnDblClick = [this](TObject*) { RepairCell(GrdDetail->Col(), GrdDetail->Row); };
    TColumns& d = *GrdDetail->Columns;
    d.AddColumn("FIX", "行号", colkind::Text, -1, 0, true);
    const char* captions[] = {"单据类型", "往来单位", "职员", "仓库1", "仓库2", "部门", "商品", "会计科目", "检查结果"};
    for (int i = 1; i <= 9; ++i)
        d.AddColumn("byte" + std::to_string(i), captions[i - 1], colkind::Text, -1, 0, true);
    d.SetFixed("FIX", true);
    GrdDetail->DispTotal = false;
    GrdDetail->ApplyColumns();
    ShowFileGrid(true);
}

void TfrmImportBil::ShowFileGrid(bool file)
{
    GrdMain->Visible = file;
    GrdDetail->Visible = !file;
}

// Row i of the vector goes to grid row i + 1, below the heading. The row count is the size plus 2,
// so 3 file rows give 5 grid rows: the heading, the data in 1 to 3 and one blank line. FIX shows
// the file's own field 0, not a counter.
void TfrmImportBil::fillFileGrid()
{
    GrdMain->ClearRows();
    GrdMain->RowCount = static_cast<int>(Rows.size()) + 2;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        GrdMain->SetCellByName("FIX", r, Rows[i].Byte(0));
        for (int n = 1; n <= 22; ++n)
            GrdMain->SetCellByName("byte" + std::to_string(n), r, Rows[i].Byte(n));
        GrdMain->SetCellByName("BilType", r, Rows[i].BilType > 0 ? std::to_string(Rows[i].BilType) : "");
    }
}

void TfrmImportBil::fillCheckGrid()
{
    GrdDetail->ClearRows();
    GrdDetail->RowCount = static_cast<int>(Checks.size()) + 2;
    for (std::size_t i = 0; i < Checks.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        GrdDetail->SetCellByName("FIX", r, std::to_string(r));
        // Cells and Missing are used from index 1 to match the column names. The colour is set for
        // found cells as well as missing ones, so that a repaired cell loses its aqua on the next
        // fill.
        for (int n = 1; n <= 8; ++n) {
            const std::string field = "byte" + std::to_string(n);
            GrdDetail->SetCellByName(field, r, Checks[i].Cells[n]);
            // A record missing from this account set shows on an aqua cell.
            GrdDetail->Grid()->SetColorCell(GrdDetail->Columns->ColumnIndex(field), r,
                                            Checks[i].Missing[n] ? clAqua : clWindow);
        }
        GrdDetail->SetCellByName("byte9", r, Checks[i].Verdict());
    }
}

// The old rows and checks are dropped before reading, so a refused file does not leave the
// previous one ready for import. The grid is refilled on failure too, to show whatever Rows then
// holds.
bool TfrmImportBil::LoadFile(const std::string& file)
{
    Rows.clear();
    Checks.clear();
    GrdDetail->ClearRows();
    ShowFileGrid(true);
    std::string message;
    if (!karst::documents::ReadBillInterchangeFile(file, Rows, message)) {
        fillFileGrid();
        HelperInfo(message);
        return false;
    }
    fillFileGrid();
    return true;
}

void TfrmImportBil::OpenClick()
{
    TOpenDialog dlg(this);
    dlg.Filter = "文本文件|*.txt|所有文件|*.*";
    if (!dlg.Execute())
        return;
    LoadFile(dlg.FileName);
}

// False has three causes: no file rows, a check that threw, or a row that did not pass.
// ImportClick tells the last two apart by Checks, which is emptied when the check throws and
// otherwise holds the findings.
bool TfrmImportBil::CheckClick()
{
    if (Rows.empty())
        return false;
    try {
        Checks = karst::documents::CheckInterchangeRows(Rows);
    } catch (const std::exception&) {
        // The server's own text is no message for the operator.
        Checks.clear();
        HelperInfo("数据检查时出错，请稍后再试！");
        return false;
    }
    fillFileGrid();
    fillCheckGrid();
    ShowFileGrid(false);
    for (const auto& c : Checks)
        if (!c.Passed)
            return false;
    return true;
}

// Checks again on each import, so neither an old check nor the Passed flag set by a repair is
// relied on. The bills are handed over only when every row passed.
void TfrmImportBil::ImportClick()
{
    if (Rows.empty())
        return;
    if (!CheckClick()) {
        if (Checks.empty())
            return;   // the check itself failed and said so
        HelperInfo("存在非法数据不能导入。\r请双击变色的单元格修改非法数据。");
        return;
    }
    const karst::documents::TInterchangeImport r = karst::documents::ImportInterchangeRows(Rows, OperatorID);
    if (!r.Ok) {
        // BadRow counts from 1 like the grid rows, so it is used without conversion; a value below
        // 1 means no particular row is to be coloured.
        if (r.BadRow >= 1)
            GrdMain->SetRowColor(r.BadRow, clAqua);
        ShowFileGrid(true);
        HelperInfo(r.Message);
        return;
    }
    ShowFileGrid(false);
    HelperInfo(r.Message);
}

// Lets the operator replace one missing entry. Each case opens the picker that suits the column
// and names the field that takes the code; the common part at the end writes code and name. Every
// cancelled picker returns before anything is changed.
void TfrmImportBil::RepairCell(int col, int row)
{
    if (row < 1 || static_cast<std::size_t>(row) > Rows.size() || col < 1 || col > 8)
        return;
    TInterchangeRow& x = Rows[static_cast<std::size_t>(row) - 1];
    // If Checks does not reach this row it is resized to match Rows first. The resize must come
    // before the reference is taken, because growing a vector can move its elements.
    karst::documents::TInterchangeCheck& c = Checks.size() >= static_cast<std::size_t>(row)
                                                 ? Checks[static_cast<std::size_t>(row) - 1]
                                                 : (Checks.resize(Rows.size()), Checks[static_cast<std::size_t>(row) - 1]);
    // A blank cell means the check has nothing to say for this column on this row, so there is
    // nothing to repair.
    if (Trim(c.Cells[col]).empty())
        return;
    TCRecord chosen;
    int codeByte = 0;
    switch (col) {
    case 1: {
        std::vector<std::string> names;
        for (const auto& t : ibTypes)
            names.push_back(t.first);
        const int n = ChooseOneOf("请选择单据类型", names, 1);
        if (n < 1)
            return;
        x.SetByte(2, ibTypes[n - 1].first);
        // The type needs both the name in field 2 and the numeric BilType. codeByte stays 0, so
        // the code and name step below is skipped.
        x.BilType = ibTypes[n - 1].second;
        c.Cells[1] = std::string(ibTypes[n - 1].first) + ":存在";
        c.Missing[1] = false;
        break;
    }
    case 2: {
        const std::string type = c.Cells[1];
        // The cell holds more than the bare name, for example 进货单:存在, so the type is searched for
        // inside the text. Purchases, purchase returns and payments open picker 4, other types
        // picker 3.
        const bool supplier = type.find("进货单") != std::string::npos || type.find("进货退货单") != std::string::npos ||
                              type.find("付款单") != std::string::npos;
        if (!ibPick(supplier ? 4 : 3, stAll, chosen))
            return;
        codeByte = 3;
        break;
    }
    case 3:
        if (!ibPick(6, stAll, chosen))
            return;
        codeByte = 5;
        break;
    case 4:
        if (!ibPick(5, stAll, chosen))
            return;
        // The warehouse sits in different fields depending on the row: 20 and 21 when the row has
        // a goods cell, 7 and 8 when it has none.
        codeByte = Trim(c.Cells[7]).empty() ? 7 : 20;
        break;
    case 5:
        if (!ibPick(5, stAll, chosen))
            return;
        codeByte = 9;
        break;
    case 6:
        if (!ibPick(7, stAll, chosen))
            return;
        codeByte = 11;
        break;
    case 7:
        if (!ibPick(1, stAll, chosen))
            return;
        codeByte = 2;
        break;
    case 8: {
        const bool expense = Trim(x.Byte(5)) == "1";
        if (!ibPick(0, expense ? stAll : stBankroll, chosen))
            return;
        // rfind with position 0 tests whether the ID starts with this prefix. A wrong choice is
        // refused before any field is written, so the row keeps its old value.
        if (expense && chosen.ID.rfind("0000400005", 0) != 0) {
            HelperInfo("该科目只能选择其他业务支出类");
            return;
        }
        codeByte = 2;
        break;
    }
    default:
        return;
    }
    if (codeByte > 0) {
        // The name always goes into the field after the code: a department picked for column 6
        // fills fields 11 and 12.
        x.SetByte(codeByte, chosen.PersonCode);
        x.SetByte(codeByte + 1, chosen.FullName);
        c.Cells[col] = chosen.FullName + ":存在";
        c.Missing[col] = false;
    }
    // The row passes only when none of its eight cells is missing any more, so one repair among
    // several leaves it failed.
    c.Passed = true;
    for (int i = 1; i <= 8; ++i)
        c.Passed = c.Passed && !c.Missing[i];
    fillFileGrid();
    fillCheckGrid();
}

bool OpenImportBil()
{
    auto* f = new TfrmImportBil(nullptr);
    f->Show();
    return true;
}
