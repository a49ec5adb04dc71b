/*
 * Provides the common frame of the trade book windows: toolbar, main grid, condition box, loading
 * and moving through classes. A window declares its conditions and columns, then its Refresh can
 * call Load, which opens the procedure into the shared record set, fills the grid and shows the
 * count. The class methods change an id owned by the caller and then call Refresh, so the reload
 * has to work from that id.
 */
#include "TradeBookGrid.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

#include <string>

namespace karst::books {

TfrmTradeGrid::TfrmTradeGrid(const std::string& title, TComponent* AOwner) : TfrmMDIParent(title, AOwner)
{
    btnRefresh = ToolButton(this, "btnRefresh", "刷新", 0, tbtNone);
    btnPrint = ToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "退出", 0, TBtnType::tbtClose);
    btnRefresh->OnClick = [this](TObject*) { Refresh(); };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, ReportName, 'P', 0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
}

void TfrmTradeGrid::DeclareConditions(const std::vector<int>& kinds)
{
    AddParamTerms(kinds);
    // The button is created on the first call only; further calls just add terms.
    if (!btnCondition) {
        btnCondition = ToolButton(this, "bbtnCondit", "查询条件", 0, TBtnType::tbtQueryCond);
        btnCondition->OnClick = [this](TObject*) {
            if (AskConditions())
                Refresh();
        };
    }
}

bool TfrmTradeGrid::AskConditions()
{
    if (!ShowConditionDialog())
        return false;
    // The terms are read only after the box is confirmed, so a cancelled box returns before that
    // and the button does not refresh.
    ReadConditions();
    return true;
}

std::string TfrmTradeGrid::Term(int kind) const
{
    if (!Params)
        return {};
    const std::string value = Params->GetParamValue(kind);
    // A date term holds its default as its text until the box writes it.
    if (value.empty() && (kind == 17 || kind == TermDateBegin || kind == TermDateEnd))
        return Params->GetParamText(kind);
    return value;
}

void TfrmTradeGrid::SetColumns(const std::vector<TTradeColumn>& columns)
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    bool sums = false;
    for (const TTradeColumn& col : columns) {
        c.AddColumn(col.Field, col.Caption, col.Kind, 0, 0, col.Visible);
        // A negative Group means the column stands under no group heading.
        if (col.Group >= 0)
            c.SetGroup(col.Field, col.Group);
        if (col.Sum) {
            c.SetSum(col.Field, true);
            sums = true;
        }
    }
    c.SetFixed("FIX", true);
    // The total row appears only if at least one column is summed.
    GrdMain->DispTotal = sums;
    GrdMain->ApplyColumns();
}

int TfrmTradeGrid::Load(const std::string& proc, const std::vector<std::string>& names,
                        const std::vector<Variant>& values)
{
    // The return code is passed on without being judged here; the grid and the count follow the
    // record set whatever it says, and a closed set counts as 0.
    const int rc = DmOpenProc(proc, names, values, cdsGetRecordSet);
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    const int count = cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0;
    edtCondition->Text = "共有[" + std::to_string(count) + "]条满足条件的记录";
    return rc;
}

int TfrmTradeGrid::RowCountOfData() const { return cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0; }

// Keeps year, month and separators: "2024-03-15" gives "2024-03-01". A text under 8 characters
// comes back unchanged.
std::string LoginMonthBegin() { return LoginDateText.size() >= 8 ? LoginDateText.substr(0, 8) + "01" : LoginDateText; }

std::string LoginMonthEnd()
{
    if (LoginDateText.size() < 10)
        return LoginDateText;
    // Expects the year in the first four characters and a month of 01 to 12 at positions 5 and 6,
    // since the month indexes the table below.
    const int y = std::stoi(LoginDateText.substr(0, 4)), m = std::stoi(LoginDateText.substr(5, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int d = days[m - 1];
    // Century years are leap years only when divisible by 400: 2000 has 29 days in February, 1900
    // has 28.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        d = 29;
    return LoginDateText.substr(0, 8) + (d < 10 ? "0" : "") + std::to_string(d);
}

bool TfrmTradeGrid::EnterClassRow(std::string& classId, int isList)
{
    const std::string id = RowCell(GrdMain, "ID");
    // Only a row with children can be entered, and only in tree mode; false tells the caller that
    // nothing was opened.
    if (id.empty() || isList != 0 || StrToIntDef(RowCell(GrdMain, "SONNUM"), 0) < 1)
        return false;
    classId = id;
    Refresh();
    return true;
}

void TfrmTradeGrid::LeaveClass(std::string& classId, int isList)
{
    if (isList != 0 || !CanGoUp(classId))
        return;
    // The id is kept before it is overwritten, so that after the reload the cursor can return to
    // the class just left. If that row is not found, the grid's position is left alone.
    const std::string left = classId;
    classId = ParentOf(classId);
    Refresh();
    const int row = GrdMain->FindRow("ID", left);
    if (row >= 1)
        GrdMain->Row = row;
}

bool TfrmTradeGrid::ChooseListRoot(std::string& rootId)
{
    const ListScope scope = ChooseListScope("列表选择", "部分列表", "全部列表");
    // Cancelling leaves rootId as it was.
    if (scope == ListScope::Cancelled)
        return false;
    rootId = "00000";
    if (scope == ListScope::Part) {
        // A partial list needs a class as its root, so a row without children is refused with a
        // message.
        if (StrToIntDef(RowCell(GrdMain, "SONNUM"), 0) < 1) {
            BookInfo(OnlyClassListMessage);
            return false;
        }
        rootId = RowCell(GrdMain, "ID");
    }
    return true;
}

} // namespace karst::books
