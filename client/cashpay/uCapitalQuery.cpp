/*
 * Runs a fixed-asset report for a chosen period and department and shows the result in a grid. The
 * one-letter Kind selects the title, the columns and the way the rows are filled. OpenCapitalQuery
 * builds the window with its default conditions, asks the operator for them, and loads and shows
 * the report only if they are accepted. The conditions live in Params, which the dialog is given
 * and LoadQuery reads, so they have to be built before either runs. A row with an asset id can be
 * opened as a read-only card.
 */
#include "uCapitalQuery.h"

#include "AssetCommon.h"
#include "AssetQueryRows.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uCapitalConbox.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uInputCapital.h"
#include "uPrintData.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::assets;

namespace {

// The default gives the asset list title, which covers 'L' as well as a letter not listed.
const char* capitalQueryTitle(char kind)
{
    switch (kind) {
    case 'D': return "固定资产折旧表";
    case 'W': return "累计工作量查询";
    default: return "固定资产清单";
    }
}

} // namespace

// Ends with the columns and the default conditions in place but queries nothing; the caller
// decides whether to load.
TfrmCapitalQuery::TfrmCapitalQuery(TComponent* AOwner, char AKind)
    : TfrmMDIParent(capitalQueryTitle(AKind), AOwner, AKind, nullptr)
{
    Name = "frmCapitalQuery";
    btnCard = AssetToolButton(this, "btnCard", "查看卡片", 0);
    btnCondition = AssetToolButton(this, "btnCondition", "查询条件", 0);
    btnPrint = AssetToolButton(this, "btnPrint", "打印", 14, TBtnType::tbtPrint);
    btnHelp = AssetToolButton(this, "btnHelp", "帮助", 0, TBtnType::tbtHelp);
    btnExit = AssetToolButton(this, "btnExit", "关闭", 0, TBtnType::tbtClose);
    // Only the asset list shows the card button. The double click below is wired for each kind,
    // and OpenRowCard ignores a row without a positive ID.
    btnCard->Visible = AKind == 'L';
    btnCard->OnClick = [this](TObject*) { OpenRowCard(); };
    // Cancelling the dialog skips the load, so the rows of the last query stay on screen.
    btnCondition->OnClick = [this](TObject*) {
        if (AskConditions())
            LoadQuery();
    };
    btnPrint->OnClick = [this](TObject*) { PrintFormData(this, Title, 'P', 0); };
    btnExit->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenRowCard(); };
    DeclareColumns();
    BuildConditions();
}

// Clears the columns before adding them, so it can run again on each load without doubling them.
void TfrmCapitalQuery::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    std::vector<std::pair<const char*, const char*>> cols;
    switch (Kind) {
    case 'D':
        cols = {{"FIX", "行号"},           {"PerSoncode", "编号"},   {"FullName", "名称"},
                {"Date", "入账日期"},      {"OriAmount", "原值"},    {"PreMonth", "预计使用月份(工作量)"},
                {"Evermonth", "已提月份"}, {"MonthRate", "月折旧率"}, {"Period", "会计期间"},
                {"Amount", "计提折旧值"}};
        break;
    case 'W':
        cols = {{"FIX", "行号"},         {"PerSoncode", "编号"}, {"FullName", "名称"},         {"PreMonth", "工作总量"},
                {"Period", "会计期间"}, {"Num", "本期工作量"},  {"NumTotal", "期末累计工作量"}};
        break;
    default:
        cols = {{"FIX", "行号"},          {"PerSoncode", "设备编号"},    {"FullName", "设备名称"},
                {"Stand", "规格型号"},    {"dFullName", "所属部门"},     {"AddDecName", "增减方式"},
                {"StateName", "使用状况"}, {"DisKind", "折旧方法"},       {"Date", "入账日期"},
                {"OriAmount", "原值"},    {"IiniAmount", "期初累计折旧"}, {"AddUpAmount", "本年累计折旧"},
                {"Amount", "本期折旧"},   {"LessFix", "减值准备"},       {"INetvalue", "期初净值"},
                {"Netvalue", "净值"},     {"PreMonth", "预计使用月份(工作量)"}, {"preValue", "预计净残值"},
                {"Total", "总累计折旧值"}, {"Evermonth", "已提月份"},     {"MonthRate", "月折旧率"}};
        break;
    }
    for (auto [f, cap] : cols)
        c.AddColumn(f, cap, colkind::Text, 0, 0, true);
    // Added for all three reports as a hidden column, since OpenRowCard finds the card through it.
    c.AddColumn("ID", "Id", colkind::Text, 0, 0, false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Sets the conditions to the current period with no department. The numbers 14 and 10 are the keys
// by which LoadQuery fetches the values again, so they must agree in both places.
void TfrmCapitalQuery::BuildConditions()
{
    Params = std::make_unique<TParamsList>();
    Params->AddTerm(14, "会计期间", std::to_string(CurrentPeriod), std::to_string(CurrentPeriod));
    Params->AddTerm(10, "所属部门", "", "");
}

// The condition text of the window is renewed only on acceptance, so it doesn't change for a query
// that is not run.
bool TfrmCapitalQuery::AskConditions()
{
    ConditionAccepted = ShowCapitalCondition(Params.get());
    if (ConditionAccepted)
        ShowConditionText();
    return ConditionAccepted;
}

// Needs Params, which the constructor has built. The columns are declared afresh and the old rows
// removed first, so a second query starts from the same layout as the first.
void TfrmCapitalQuery::LoadQuery()
{
    DeclareColumns();
    GrdMain->ClearRows();
    // The period is turned from the condition's text into a number, while the department goes on
    // as the text that was stored.
    DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"},
               {Variant(std::string(1, Kind)), Variant(StrToIntLoose(Params->GetParamValue(14))),
                Variant(Params->GetParamValue(10))},
               cdsGetRecordSet);
    // The asset list goes from the data set to the grid as it comes; the other two reports each
    // have a function that lays out their rows.
    if (Kind == 'L')
        GrdMain->LoadFromDataSet(cdsGetRecordSet);
    else if (Kind == 'D')
        FillDepreciationTable(cdsGetRecordSet, GrdMain);
    else
        FillWorkTable(cdsGetRecordSet, GrdMain);
}

void TfrmCapitalQuery::OpenRowCard()
{
    // Rows count from 1 below the header, so a row of 0 or one past the end means that no record
    // is chosen.
    const int row = GrdMain->Row;
    if (row < 1 || row >= GrdMain->RowCount)
        return;
    const long long id = StrToIntLoose(Trim(GrdMain->GetCellByName("ID", row)));
    if (id > 0)
        OpenInputCapital(id, 'R');
}

// The window has to exist before the question is asked because its Params hold the answers. It has
// not been shown yet when it is deleted on cancel.
TfrmCapitalQuery* OpenCapitalQuery(char kind)
{
    auto* f = new TfrmCapitalQuery(Application, kind);
    if (!f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->LoadQuery();
    f->Show();
    return f;
}
