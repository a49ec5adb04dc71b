/*
 * Maintains the income tax settings: the start amount, the pay items that count towards the tax,
 * and the bracket table. LoadSetup fills both grids from the server, and clicks and typing then
 * change only the grids. Nothing is stored until btnSaveClick, which first checks the brackets and
 * the start amount and then writes marks, brackets and start amount in that order. Rates are
 * percentages in the grid and in the text sent to the server, but fractions in TTaxBracket.
 */
#include "uTaxSetup.h"

#include "IncomeTax.h"
#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uPrintData.h"

#include "database/procedures/IncomeTaxBracket.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <cstdlib>

namespace {

// Written by ToggleRow. When the column is read, any text that is not blank counts as a mark.
constexpr const char* TaxMark = "√";

// The order matters: btnSaveClick collects the cells in this sequence, and ReadTaxBracketRows
// reads them by position as minimum, maximum, rate and deduction.
constexpr const char* RateFields[] = {"min", "max", "rate", "tax"};

// A typed figure: digits with an optional sign, point and thousands
// separators; anything else is no number.
bool taxFigure(const std::string& text, double& out)
{
    // Commas are dropped wherever they stand, so 3,500.00 is read as 3500.
    std::string t;
    for (char ch : Trim(text))
        if (ch != ',')
            t += ch;
    if (t.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    // The whole text must have been consumed, so 12a fails although strtod reads 12 from it. The
    // finite test turns away inf and nan, which strtod accepts, and figures that overflow.
    return end == t.c_str() + t.size() && std::isfinite(out);
}

std::string taxFigureText(double x)
{
    std::string s;
    // Two decimals are kept. This also removes binary noise from converted rates: 0.07 times 100
    // is slightly more than 7 and comes out as 7.
    FloatToText(s, std::round(x * 100) / 100);
    return s;
}

} // namespace

// Returns an empty text on success. The brackets are appended as their rows pass, so after a fault
// the output holds only those before it and should not be used.
std::string ReadTaxBracketRows(const std::vector<std::vector<std::string>>& cells, std::vector<TTaxBracket>& out)
{
    out.clear();
    for (const auto& row : cells) {
        bool blank = true;
        for (const std::string& c : row)
            blank = blank && Trim(c).empty();
        if (blank)
            continue;
        // The level counts accepted brackets, not grid rows, so blank rows in between do not shift
        // the number in a message.
        const std::string level = "第" + std::to_string(out.size() + 1) + "级";
        double v[4] = {0, 0, 0, 0};
        // The size is tested first, so a row with too few cells gets the message and is not read
        // past its end.
        for (std::size_t i = 0; i < 4; ++i)
            if (i >= row.size() || !taxFigure(row[i], v[i]))
                return level + "的最小值、最大值、税率和速算扣除数都必须是数字！";
        // The brackets must join without gap or overlap. The first starts at 0; after one ending
        // at 3000 the next must start at 3000, and 3001 is refused. The small tolerance allows for
        // floating-point differences.
        if (out.empty() ? v[0] != 0 : std::fabs(v[0] - out.back().Max) > 1e-9)
            return out.empty() ? level + "的最小值必须为0！" : level + "的最小值必须等于上一级的最大值！";
        if (v[1] <= v[0])
            return level + "的最大值必须大于最小值！";
        if (v[2] < 0 || v[2] > 100)
            return level + "的税率必须在0到100之间！";
        if (v[3] < 0)
            return level + "的速算扣除数不能为负数！";
        // The rate is passed as a percentage here. By the rule in the message, a minimum of 3000
        // at 10 percent allows a deduction of up to 300, so 210 passes. A first bracket, starting
        // at 0, can only have a deduction of 0.
        if (!karst::payroll::QuickDeductionFits(v[0], v[2], v[3]))
            return level + "的速算扣除数不能大于最小值×税率！";
        // A typed 10 is kept as 0.1; LoadBrackets and btnSaveClick multiply by 100 again.
        out.push_back({v[0], v[1], v[2] / 100, v[3]});
    }
    if (out.empty())
        return "税率表至少要有一级！";
    return {};
}

TfrmTaxSetup::TfrmTaxSetup(TComponent* AOwner) : TfrmMDIParent("个人所得税设置", AOwner)
{
    Name = "frmTaxSetup";
    btnTax = AddToolButton(this, "btnTax", "税率计算");
    btnSave = AddToolButton(this, "btnSave", "保存");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint, 14);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    btnTax->OnClick = [this](TObject*) { btnTaxClick(); };
    btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
    btnPrint->OnClick = [this](TObject*) { btnPrintClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    if (edtCondition)
        edtCondition->Visible = false;
    StartAmount = new TSLabelBtnEdit(this);
    StartAmount->Name = "StartAmount";
    StartAmount->Parent = PanleTop;
    StartAmount->Caption = "起征金额：";
    // An amount typed in, not a record picked; its caption stands to its
    // left inside the panel.
    StartAmount->BtnVisible = false;
    StartAmount->DataType = dtAmount;
    StartAmount->SetBounds(80, 4, 140, 21);
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnClick = [this](TObject*) { GrdMainClick(); };
    GrdRate = new TVibGridsM(this);
    GrdRate->Name = "GrdRate";
    GrdRate->Parent = PanelMain;
    GrdRate->Align = alBottom;
    GrdRate->Height = 230;
    // Changed through a copy and assigned back, which adds editing to the options already set.
    TGridOptions options = GrdRate->Options;
    options << goEditing;
    GrdRate->Options = options;
    lblRate = new TLabel(this);
    lblRate->Name = "lblRate";
    lblRate->Parent = PanelMain;
    lblRate->Align = alBottom;
    lblRate->Height = 20;
    lblRate->Caption = "税率表（应纳税额 = 应纳税所得额 × 税率 − 速算扣除数）";
}

void TfrmTaxSetup::LoadSetup()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("name", "工资项目", colkind::Text, 0, 0, true);
    c.AddColumn("tax", "参加所得税计算", colkind::Text, 0, 110, true);
    c.AddColumn("ID", "ID", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    std::string start;
    GetSystemData("StartAmount", start);
    StartAmount->Text = start;
    DmOpenProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("R"), Variant("")}, cdsGetRecordSet);
    // The columns must be in place before this, as they define the fields the grid shows.
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    LoadBrackets();
}

void TfrmTaxSetup::LoadBrackets()
{
    TColumns& c = *GrdRate->Columns;
    c.Clear();
    c.AddColumn("FIX", "级数", colkind::Text, 0, 40, true);
    c.AddColumn("min", "最小值(>)", colkind::Text, 0, 110, true);
    c.AddColumn("max", "最大值(<=)", colkind::Text, 0, 110, true);
    c.AddColumn("rate", "税率(%)", colkind::Text, 0, 80, true);
    c.AddColumn("tax", "速算扣除数", colkind::Text, 0, 100, true);
    c.SetFixed("FIX", true);
    // Only the four figures can be typed in; the level number stays out of this list.
    for (const char* f : RateFields)
        c.SetReadOnly(f, false);
    GrdRate->DispTotal = false;
    // Row order is bracket order, and ReadTaxBracketRows compares each row with the one above, so
    // the rows must not be rearranged.
    GrdRate->Sort = false;
    GrdRate->ApplyColumns();
    const std::vector<TTaxBracket> brackets = LoadTaxBrackets();
    GrdRate->ClearRows();
    // The table and a few empty rows to add brackets in.
    GrdRate->RowCount = static_cast<int>(brackets.size()) + 4;
    // Row 0 is no data row. Seven brackets give a row count of 11, that is rows 1 to 10, of which
    // three are left empty and still numbered.
    for (int row = 1; row < GrdRate->RowCount; ++row)
        GrdRate->SetCellByName("FIX", row, std::to_string(row));
    for (std::size_t i = 0; i < brackets.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const TTaxBracket& b = brackets[i];
        GrdRate->SetCellByName("min", row, taxFigureText(b.Min));
        GrdRate->SetCellByName("max", row, taxFigureText(b.Max));
        GrdRate->SetCellByName("rate", row, taxFigureText(b.Rate * 100));
        GrdRate->SetCellByName("tax", row, taxFigureText(b.Tax));
    }
}

void TfrmTaxSetup::ToggleRow(int row)
{
    // Clicks outside the data rows, such as on the heading, change nothing.
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    if (Trim(GrdMain->GetCellByName("ID", row)).empty())
        return;
    // Only the grid changes here; the mark reaches the server with the next save.
    const bool marked = !Trim(GrdMain->GetCellByName("tax", row)).empty();
    GrdMain->SetCellByName("tax", row, marked ? std::string() : std::string(TaxMark));
}

void TfrmTaxSetup::GrdMainClick() { ToggleRow(GrdMain->Row); }

bool TfrmTaxSetup::btnSaveClick()
{
    // The marks of all items go in one call, so that a refusal leaves every
    // mark as it was.
    std::string marks;
    for (int row = 1; row < GrdMain->RowCount; ++row) {
        const std::string id = Trim(GrdMain->GetCellByName("ID", row));
        // The grid's empty last row has no item to mark.
        if (id.empty())
            continue;
        // One line per item: the id, a tab, J for marked or N for unmarked, and a line break.
        // Unmarked items are sent too, so that a removed mark is passed on.
        marks += id + "\t" + (Trim(GrdMain->GetCellByName("tax", row)).empty() ? "N" : "J") + "\n";
    }
    // The bracket table is checked whole first; the server checks it again.
    std::vector<std::vector<std::string>> cells;
    for (int row = 1; row < GrdRate->RowCount; ++row) {
        std::vector<std::string> r;
        for (const char* f : RateFields)
            r.push_back(GrdRate->GetCellByName(f, row));
        // Blank rows are passed along as they are, because ReadTaxBracketRows skips them.
        cells.push_back(r);
    }
    std::vector<TTaxBracket> brackets;
    const std::string fault = ReadTaxBracketRows(cells, brackets);
    // Checked before the first write, so a fault in the table leaves the stored settings as they
    // were.
    if (!fault.empty()) {
        ShowMsgDlg(fault, "", mkWarning, {mbOK});
        return false;
    }
    // The start amount is kept as a plain figure (or nothing: no start
    // amount), which the pay windows and the server read alike.
    std::string start = Trim(std::string(StartAmount->Text));
    if (!start.empty()) {
        double v = 0;
        // Zero is accepted and a negative figure is not. The text is then rebuilt from the parsed
        // number, which drops any thousands separators.
        if (!taxFigure(start, v) || v < 0) {
            ShowMsgDlg("起征金额必须是不小于0的数字！", "", mkWarning, {mbOK});
            StartAmount->SetFocus();
            return false;
        }
        start = taxFigureText(v);
    }
    // One line per bracket with tab-separated figures and the rate back in percent: minimum 3000,
    // maximum 12000, rate 0.1 and deduction 210 are sent as 3000, 12000, 10 and 210.
    std::string table;
    for (const TTaxBracket& b : brackets)
        table += taxFigureText(b.Min) + "\t" + taxFigureText(b.Max) + "\t" + taxFigureText(b.Rate * 100) + "\t" +
                 taxFigureText(b.Tax) + "\n";
    // A nonzero result ends the save, so the brackets go out only after the marks were taken, and
    // the start amount only after both.
    if (DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("S"), Variant(marks)}) != 0)
        return false;
    if (DmExecuteProc("d_GZ_TaxSetup;1", {"@cMond", "@id"}, {Variant("B"), Variant(table)}) != 0)
        return false;
    SetSystemData("StartAmount", start);
    // Shows the figure in the form in which it was stored.
    StartAmount->Text = start;
    ShowMsgDlg("保存设置完成！", "", mkInformation, {mbOK});
    return true;
}

void TfrmTaxSetup::btnTaxClick() { ComputeIncomeTax("", ""); }

void TfrmTaxSetup::btnPrintClick() { PrintFormData(this, "个人所得税设置", 'P', 0); }

TfrmTaxSetup* OpenTaxSetup()
{
    auto* f = new TfrmTaxSetup(Application);
    // The constructor only builds the controls; columns and data come from this call, so it
    // precedes Show.
    f->LoadSetup();
    f->Show();
    f->BringToFront();
    return f;
}
