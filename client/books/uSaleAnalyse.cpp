/*
 * Shows, for one customer or one goods, the lowest and highest selling price of a period together
 * with its totals. OpenSaleAnalyse builds the window, declares the columns and loads it once the
 * conditions were accepted. LoadData asks the same procedure twice, first for the rows of the grid
 * and then for the sales lines behind them. It collects the lines of each row by id, and
 * AnalyseSaleLines reduces them to the figures that fill the cells.
 */
#include "uSaleAnalyse.h"

#include "BookRecipe.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>

using namespace karst::books;

namespace {
// Ids of the goods and the customer term. The constructor adds the one that fits Kind, and
// LoadData reads its record under the same id.
constexpr int SaGoods = 3, SaCustomer = 6;
}

// Needs the lines in ascending price, because it takes the lowest price from the front and the
// highest from the back without comparing. An empty list returns a row with any left false.
TSaleAnalyseRow AnalyseSaleLines(const std::vector<TSaleAnalyseLine>& lines)
{
    TSaleAnalyseRow r;
    if (lines.empty())
        return r;
    r.any = true;
    const TSaleAnalyseLine& first = lines.front();
    // Sold quantities arrive negative, so subtracting them gives positive totals. Lines of -2 at 5
    // and -3 at 8 give q = 5 and a = 10 + 24 = 34, an average of 6.8. A positive line lowers both
    // totals.
    double q = -first.num;
    double a = first.price * q;
    r.lowPrice = first.price;
    // The quantity of this one line, not the sum of all lines at the same price.
    r.lowNum = std::abs(q);
    r.lowDate = first.date;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        q -= lines[i].num;
        a -= lines[i].num * lines[i].price;
    }
    // With a single line this is also the first one, so the lowest and highest figures are equal.
    const TSaleAnalyseLine& last = lines.back();
    r.highPrice = last.price;
    r.highNum = std::abs(last.num);
    r.highDate = last.date;
    r.num = q;
    r.amount = a;
    // Lines that cancel out leave q at 0 and no average to divide for; hasPrice then stays false
    // and the caller writes no price.
    if (q != 0) {
        r.price = a / q;
        r.hasPrice = true;
    }
    return r;
}

// A kind other than 'G' becomes 'C'. Kind decides which record is asked for and which side fills
// the rows: a customer window lists goods, a goods window lists customers.
TfrmSaleAnalyse::TfrmSaleAnalyse(TComponent* AOwner, char AKind) : TfrmMDIParent(AOwner, AKind == 'G' ? 'G' : 'C', nullptr)
{
    Name = "frmSaleAnalyse";
    SetTitle(Kind == 'C' ? "客户价格分析" : "商品价格分析");
    tbtQuery = ToolButton(this, "tbtQuery", "查询条件", 0, TBtnType::tbtQueryCond);
    btnPrint = ToolButton(this, "btnPrint", "打印", 0, TBtnType::tbtPrint);
    tbtClose = ToolButton(this, "tbtClose", "关闭", 0, TBtnType::tbtClose);
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    btnPrint->OnClick = [this](TObject*) { PrintForm(0); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    // Created without an owner, so the destructor has to delete it.
    cdsDlySale = new TSClientDataSet();
    const int term = Kind == 'C' ? SaCustomer : SaGoods;
    AddParamTerms({term, TermDateBegin, TermDateEnd});
    // One record, required: no classes, no "all".
    Params->SetSelectOptions(term, TBaseSelectOptions{});
    Params->SetCheckSpace(term, true);
    // Value and text are cleared together, so that no name is displayed without an id behind it.
    Params->SetParamValue(term, "");
    Params->SetParamText(term, "");
    ShowConditionDialog();
}

TfrmSaleAnalyse::~TfrmSaleAnalyse() { delete cdsDlySale; }

// Depends only on Kind, which is fixed when the window is built, so OpenSaleAnalyse calls it once
// and later queries keep the columns. It has to run before LoadData, which writes cells by these
// column names.
void TfrmSaleAnalyse::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    SessionDigits(c);
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    if (Kind == 'C') {
        c.AddColumn("PersonCode", "商品编号", colkind::Text, 0, 0, true);
        c.AddColumn("FullName", "商品全名", colkind::Text, 0, 0, true);
        c.AddColumn("Standard", "规格", colkind::Text, 0, 0, true);
        c.AddColumn("Type", "型号", colkind::Text, 0, 0, true);
        c.AddColumn("Area", "产地", colkind::Text, 0, 0, true);
    } else {
        c.AddColumn("PersonCode", "客户编号", colkind::Text, 0, 0, true);
        c.AddColumn("FullName", "客户全名", colkind::Text, 0, 0, true);
    }
    c.AddColumn("LDate", "日期", colkind::Date, 0, 0, true);
    c.AddColumn("LNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("LPrice", "单价", colkind::Price, 0, 0, true);
    c.AddColumn("BDate", "日期", colkind::Date, 0, 0, true);
    c.AddColumn("BNum", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("BPrice", "单价", colkind::Price, 0, 0, true);
    c.AddColumn("Num", "数量", colkind::Qty, 0, 0, true);
    c.AddColumn("Amount", "金额", colkind::Amount, 0, 0, true);
    c.AddColumn("Price", "单价", colkind::Price, 0, 0, true);
    c.SetFixed("FIX", true);
    // Lowest price, highest price and the period's totals under their own
    // upper headers.
    for (const char* f : {"LDate", "LNum", "LPrice"})
        c.SetGroup(f, 0);
    for (const char* f : {"BNum", "BPrice", "BDate"})
        c.SetGroup(f, 1);
    for (const char* f : {"Num", "Price", "Amount"})
        c.SetGroup(f, 2);
    // The order must match the group numbers above: 0 lowest price, 1 highest price, 2 totals.
    TStringList head;
    head.Add("最低价");
    head.Add("最高价");
    head.Add("合计");
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->DispTotal = false;
    GrdMain->SetSort(false);
    GrdMain->ApplyColumns();
}

// Runs again after each accepted query. Both data sets are opened with the same conditions, so
// that the lines belong to the rows they are matched with.
void TfrmSaleAnalyse::LoadData()
{
    const std::string g = Params->GetParamValue(SaGoods), u = Params->GetParamValue(SaCustomer);
    const std::string b = Params->GetParamValue(TermDateBegin), e = Params->GetParamValue(TermDateEnd);
    const std::string k(1, Kind);
    // The analysis is of one record: a blank (or "all") record is refused
    // and the grid emptied, nothing is asked of the server.
    const std::string record = Kind == 'C' ? u : g;
    if (record.empty() || record == "0" || record == "00000") {
        GrdMain->ClearRows();
        BookInfo(std::string(Kind == 'C' ? "客户" : "商品") + "不能为空，请选择！");
        return;
    }
    const std::vector<std::string> names = {"@cMode", "@GId", "@UId", "@szStartDate", "@szStopDate"};
    // The digit after the kind letter selects the result: "C1" brings the rows of a customer
    // window, "C2" its sales lines.
    DmOpenProc("D_jxc_SaleAnalyse;1", names, {Variant(k + "1"), Variant(g), Variant(u), Variant(b), Variant(e)}, cdsGetRecordSet);
    DmOpenProc("D_jxc_SaleAnalyse;1", names, {Variant(k + "2"), Variant(g), Variant(u), Variant(b), Variant(e)}, cdsDlySale);
    // An empty result empties the grid: rows of an earlier query do not
    // stay behind.
    GrdMain->ClearRows();
    const int rows = cdsGetRecordSet->Active() ? cdsGetRecordSet->RecordCount() : 0;
    // Row 0 is the header and at least one body row is kept: 3 records give 4 rows, none gives 2.
    GrdMain->RowCount = std::max(2, rows + 1);
    if (rows == 0)
        return;
    // Names the line field that holds the row's id. In a customer window the rows are goods, so
    // the lines are matched by Gid.
    const char* key = Kind == 'C' ? "Gid" : "Uid";
    int n = 0;
    for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof(); cdsGetRecordSet->Next()) {
        ++n;
        const std::string id = cdsGetRecordSet->FieldByName("ID")->AsString();
        GrdMain->SetCellByName("FIX", n, std::to_string(n));
        GrdMain->SetCellByName("PersonCode", n, cdsGetRecordSet->FieldByName("PerSonCode")->AsString());
        GrdMain->SetCellByName("FullName", n, cdsGetRecordSet->FieldByName("FULLNAME")->AsString());
        if (Kind == 'C') {
            GrdMain->SetCellByName("Standard", n, cdsGetRecordSet->FieldByName("STANDARD")->AsString());
            GrdMain->SetCellByName("Type", n, cdsGetRecordSet->FieldByName("TYPE")->AsString());
            GrdMain->SetCellByName("Area", n, cdsGetRecordSet->FieldByName("AREA")->AsString());
        }
        std::vector<TSaleAnalyseLine> lines;
        // The lines are read through once for each row, so the work grows with rows times lines.
        // They keep the order of the data set, and AnalyseSaleLines relies on that order being
        // ascending in price.
        if (cdsDlySale->Active())
            for (cdsDlySale->First(); !cdsDlySale->Eof(); cdsDlySale->Next())
                if (cdsDlySale->FieldByName(key)->AsString() == id)
                    lines.push_back({cdsDlySale->FieldByName("Num")->AsFloat(),
                                     cdsDlySale->FieldByName("DiscountPrice")->AsFloat(),
                                     cdsDlySale->FieldByName("Date")->AsString()});
        const TSaleAnalyseRow r = AnalyseSaleLines(lines);
        // A row without lines keeps its number and names and leaves the figures blank. Since n was
        // already raised, the next record still gets its own row.
        if (!r.any)
            continue;
        GrdMain->SetCellByName("LPrice", n, FloatToStr(r.lowPrice));
        GrdMain->SetCellByName("LNum", n, FloatToStr(r.lowNum));
        GrdMain->SetCellByName("LDate", n, r.lowDate);
        GrdMain->SetCellByName("BPrice", n, FloatToStr(r.highPrice));
        GrdMain->SetCellByName("BNum", n, FloatToStr(r.highNum));
        GrdMain->SetCellByName("BDate", n, r.highDate);
        // The price cell stays blank when the quantities cancel out, while the quantity and the
        // amount are still written.
        if (r.hasPrice)
            GrdMain->SetCellByName("Price", n, FloatToStr(r.price));
        GrdMain->SetCellByName("Num", n, FloatToStr(r.num));
        GrdMain->SetCellByName("Amount", n, FloatToStr(r.amount));
    }
}

void TfrmSaleAnalyse::QueryClick()
{
    if (ShowConditionDialog())
        LoadData();
}

// Returns nullptr when the conditions were not accepted. If the chosen record is blank, the window
// still opens, with an empty grid after the message from LoadData.
TfrmSaleAnalyse* OpenSaleAnalyse(char kind)
{
    auto* f = new TfrmSaleAnalyse(Application, kind);
    if (!f->ConditionAccepted) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}
