#include "uCheckCount.h"

#include "uCheckCountList.h"

#include "BookDrafts.h"
#include "BookRecipe.h"
#include "KarstAligrid.h"
#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

#include <cmath>
#include <functional>
#include <utility>
#include <unordered_map>
#include <unordered_set>

using namespace karst::books;

namespace {

// The figures of the count grid: quantities and amounts with the session's
// digits; a price is 0 unless both the quantity and the amount are.
std::string countQty(double x) { return FormatFloat(QtyFormat, RoundWithFormat(QtyFormat, x)); }
std::string countAmount(double x) { return FormatFloat(AmountFormat, RoundWithFormat(AmountFormat, x)); }

// The operator as the drafts' employee (经手人), when he is one: the
// administrator is no employee, and a bill naming none is still posted.
std::string countEmployee(const std::string& operatorId)
{
    if (operatorId.empty())
        return {};
    std::string quoted;
    QuotedSQL(operatorId, quoted);
    TSClientDataSet ds;
    DmOpenSQL("select Id from d_Employee where deleted = 0 and SonNum <= 0 and Id = " + quoted, &ds);
    return ds.Active() && !ds.Eof() ? operatorId : std::string();
}

double countCostPrice(double qty, double amount)
{
    if (std::abs(qty) < 1e-12 || std::abs(amount) < 1e-12)
        return 0;
    return RoundWithFormat(PriceFormat, amount / qty);
}

} // namespace

TfrmCheckCountDetail::TfrmCheckCountDetail(TComponent* AOwner) : TfrmTradeGrid(CountDetailTitle, AOwner)
{
    Name = "frmCheckCountDetail";
    ReportName = "盘盈盘亏";
    CountDate = LoginDateText;
    OperatorId = OperatorID;
    btnAddGoods = ToolButton(this, "btnAddGoods", "新增", 0, tbtNone);
    btnAllGoods = ToolButton(this, "btnAllGoods", "全部商品", 0, tbtNone);
    btnClear = ToolButton(this, "btnClear", "清空", 0, tbtNone);
    auto* save = ToolButton(this, "btnSave", "保存", 0, tbtNone);
    auto* drafts = ToolButton(this, "btnDraft", "生成草稿", 0, tbtNone);
    btnAddGoods->OnClick = [this](TObject*) { PickGoods(); };
    btnAllGoods->OnClick = [this](TObject*) { AddGoods(); };
    btnClear->OnClick = [this](TObject*) { ClearLines(); };
    save->OnClick = [this](TObject*) {
        if (Save())
            BookInfo(CountSavedMessage);
    };
    drafts->OnClick = [this](TObject*) {
        for (const std::string& t : MakeDrafts())
            BookInfo(t);
    };
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = CanClose(); };
    GrdMain->Grid()->OnAfterEdit = [this](TObject*, int col, int row) { CellEdited(col, row); };
    // The grid's menu: 增加行, 全部, 清空 and 删除 (the current line).
    GridMenu = new TPopupMenu(this);
    GridMenu->Name = "pmCount";
    const std::pair<const char*, std::function<void()>> items[] = {
        {"增加行", [this] { PickGoods(); }},
        {"全部", [this] { AddGoods(); }},
        {"清空", [this] { ClearLines(); }},
        {"删除", [this] { DeleteLine(GrdMain->Row); }}};
    for (const auto& [caption, action] : items) {
        auto* item = new TMenuItem(GridMenu);
        item->Caption = caption;
        item->OnClick = [action](TObject*) { action(); };
        GridMenu->Items->Add(item);
    }
    GrdMain->Grid()->PopupMenu = GridMenu;
    // Prices and amounts are what the goods cost: shown only with the right
    // to see costs.
    const bool cost = CanViewCost;
    SetColumns({{"PersonCode", "商品编号", colkind::Text},
                {"FullName", "商品全名", colkind::Text},
                {"Standard", "规格", colkind::Text},
                {"Type", "型号", colkind::Text},
                {"Area", "产地", colkind::Text},
                {"Unit1", "单位", colkind::Text},
                {"Unit2", "辅助单位", colkind::Text},
                {"UnitRate1", "单位关系", colkind::Text},
                // The figures are columns of their kind: typed into, 盘点数量
                // takes digits and one point only (1,200 is keyed as 1200, not
                // read as 1 at the comma), and they line up as figures.
                {"Num", "库存数量", colkind::Qty},
                {"FNum", "辅助库存数量", colkind::Text},
                {"Price", "成本单价", colkind::Price, false, cost},
                {"Amount", "库存金额", colkind::Amount, false, cost},
                {"CNum", "盘点数量", colkind::Qty},
                {"CFNum", "辅助盘点数量", colkind::Text},
                {"YKNum", "盈亏数量", colkind::Qty},
                {"YKFNum", "辅助盈亏数量", colkind::Text},
                {"YKAmount", "盈亏金额", colkind::Amount, false, cost},
                {"Date", "盘点日期", colkind::Text},
                {"GID", "Id", colkind::Text, false, false}});
}

TfrmCheckCountDetail::~TfrmCheckCountDetail() { Release(); }

void TfrmCheckCountDetail::Release()
{
    if (Mid <= 0)
        return;
    TParams outs;
    DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                  {Variant(Mid), Variant(OperatorId), Variant(OperatorId), Variant("R")}, &outs);
}

void TfrmCheckCountDetail::ShowHeader()
{
    edtCondition->Text = "仓库 : " + (StockName.empty() ? Sid : StockName) + "    盘点日期 : " + CountDate;
}

bool TfrmCheckCountDetail::AddGoods(const std::string& gid)
{
    if (Sid.empty()) {
        BookInfo(CountNoStockMessage);
        return false;
    }
    TSClientDataSet ds;
    DmOpenProc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind", "@szDate"},
               {Variant(0), Variant(Sid), Variant(gid), Variant("G"), Variant(CountDate)}, &ds);
    if (!ds.Active())
        return false;
    std::unordered_set<std::string> present;
    for (const TCountLine& l : Lines)
        present.insert(l.Gid);
    TField* id = ds.FieldByName("ID");
    TField* code = ds.FieldByName("PersonCode");
    TField* name = ds.FieldByName("FullName");
    TField* standard = ds.FieldByName("Standard");
    TField* type = ds.FieldByName("Type");
    TField* area = ds.FieldByName("Area");
    TField* unit1 = ds.FieldByName("Unit1");
    TField* unit2 = ds.FieldByName("Unit2");
    TField* rate = ds.FieldByName("UnitRate1");
    TField* num = ds.FieldByName("Num");
    TField* amount = ds.FieldByName("Amount");
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TCountLine l;
        l.Gid = id->AsString();
        if (l.Gid.empty() || !present.insert(l.Gid).second)
            continue;
        l.PersonCode = code->AsString();
        l.FullName = name->AsString();
        l.Standard = standard->AsString();
        l.Type = type->AsString();
        l.Area = area->AsString();
        l.Unit1 = unit1->AsString();
        l.Unit2 = unit2->AsString();
        l.UnitRate = rate->AsFloat();
        l.Num = RoundWithFormat(QtyFormat, num->AsFloat());
        l.Amount = RoundWithFormat(AmountFormat, amount->AsFloat());
        l.CNum = l.Num;
        l.Price = countCostPrice(l.Num, l.Amount);
        Lines.push_back(std::move(l));
        Modified = true;
    }
    ShowLines();
    return true;
}

bool TfrmCheckCountDetail::PickGoods()
{
    TCArray chosen;
    if (!karst::forms::Internal::PickBaseRecords(1, "", "", stAll, TBaseSelectOptions{pSelectClass}, chosen) ||
        chosen.empty())
        return false;
    return AddGoods(chosen[0].ID);
}

bool TfrmCheckCountDetail::OpenCount(int mid)
{
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                                 {Variant(mid), Variant(OperatorId), Variant(OperatorId), Variant("C")}, &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    if (rc < 0)
        return false;
    Mid = mid;
    TSClientDataSet ds;
    DmOpenProc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind"},
               {Variant(mid), Variant(""), Variant(""), Variant("")}, &ds);
    Lines.clear();
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TCountLine l;
            l.Gid = ds.FieldByName("GID")->AsString();
            l.Num = ds.FieldByName("Num")->AsFloat();
            l.CNum = ds.FieldByName("CNum")->AsFloat();
            l.Price = ds.FieldByName("Price")->AsFloat();
            l.PersonCode = ds.FieldByName("PersonCode")->AsString();
            l.FullName = ds.FieldByName("FullName")->AsString();
            l.Standard = ds.FieldByName("Standard")->AsString();
            l.Type = ds.FieldByName("Type")->AsString();
            l.Area = ds.FieldByName("Area")->AsString();
            l.Unit1 = ds.FieldByName("Unit1")->AsString();
            l.Unit2 = ds.FieldByName("Unit2")->AsString();
            l.UnitRate = ds.FieldByName("UnitRate1")->AsFloat();
            l.Amount = RoundWithFormat(AmountFormat, l.Price * l.Num);
            Lines.push_back(std::move(l));
        }
    Modified = false;
    ShowLines();
    ShowHeader();
    return true;
}

void TfrmCheckCountDetail::SetCounted(const std::string& gid, double counted)
{
    for (TCountLine& l : Lines)
        if (l.Gid == gid) {
            l.CNum = counted;
            Modified = true;
        }
    ShowLines();
}

TCountLine* TfrmCheckCountDetail::LineOfRow(int row)
{
    if (row < 1 || row >= GrdMain->RowCount)
        return nullptr;
    // The row holds the line's goods id as the line has it.
    const std::string gid = GrdMain->GetCellByName("GID", row);
    if (gid.empty())
        return nullptr;
    for (TCountLine& l : Lines)
        if (l.Gid == gid)
            return &l;
    return nullptr;
}

void TfrmCheckCountDetail::DeleteLine(int row)
{
    const TCountLine* line = LineOfRow(row);
    if (!line)
        return;
    Lines.erase(Lines.begin() + (line - Lines.data()));
    Modified = true;
    ShowLines();
}

void TfrmCheckCountDetail::ClearLines()
{
    Lines.clear();
    Modified = true;
    ShowLines();
}

bool TfrmCheckCountDetail::Save()
{
    if (Sid.empty()) {
        BookInfo(CountNoStockMessage);
        return false;
    }
    const bool isNew = Mid <= 0;
    // A saved count keeps the name it has in the list (renamed there while
    // this window is open): only a new one is named here.
    if (isNew && FullName.empty())
        FullName = OperatorName + "盘点数据(" + CountDate + ")";
    TParams outs;
    const std::vector<std::string> names{"@MID", "@FullName", "@Sid", "@Date", "@EId", "@ModiDate", "@ModiEId",
                                         "@Memo", "@Tag", "@cKind"};
    int rc = DmExecuteProc("d_Jxc_SaveCheckCount", names,
                           {Variant(Mid), Variant(isNew ? FullName : std::string()), Variant(Sid), Variant(CountDate),
                            Variant(OperatorId),
                            Variant(LoginDateText), Variant(OperatorId), Variant(""), Variant(0),
                            Variant(isNew ? "A" : "E")},
                           &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    const int mid = isNew ? outs.ParamByName("@MID").AsInteger() : Mid;
    if (rc < 0 || mid <= 0) {
        BookInfo("盘点单保存失败！");
        return false;
    }
    Mid = mid;
    // The lines are replaced as a whole in one call, so that a failure
    // leaves the stored count as it was.
    std::string packed;
    for (const TCountLine& l : Lines)
        packed += l.Gid + '\t' + FloatToStr(l.Num) + '\t' + FloatToStr(l.CNum) + '\t' + FloatToStr(l.Price) + '\n';
    rc = DmExecuteProc("d_Jxc_SaveCheckCountLines", {"@MID", "@szLines", "@Date"},
                       {Variant(mid), Variant(packed), Variant(CountDate)});
    if (rc < 0) {
        BookInfo("盘点单保存失败！");
        return false;
    }
    rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                       {Variant(mid), Variant(OperatorId), Variant(OperatorId), Variant("C")}, &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    Modified = false;
    // An open list of counts shows the count as saved.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* list = dynamic_cast<TfrmCheckCount*>(Screen->Forms(i)))
            list->Refresh();
    return true;
}

bool TfrmCheckCountDetail::CanClose()
{
    if (Modified && ShowMsgDlg(CountSaveQuestion, "提示", mkConfirmation, TMsgBoxButtons{mbOK, mbCancel}) == mrOk &&
        !Save())
        return false;
    Release();
    return true;
}

void TfrmCheckCountDetail::RefreshBookFigures()
{
    if (Lines.empty() || Sid.empty())
        return;
    TSClientDataSet ds;
    DmOpenProc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind", "@szDate"},
               {Variant(0), Variant(Sid), Variant(""), Variant("G"), Variant(CountDate)}, &ds);
    if (!ds.Active())
        return;
    std::unordered_map<std::string, std::pair<double, double>> book;
    TField* id = ds.FieldByName("ID");
    TField* num = ds.FieldByName("Num");
    TField* amount = ds.FieldByName("Amount");
    for (ds.First(); !ds.Eof(); ds.Next())
        book[id->AsString()] = {RoundWithFormat(QtyFormat, num->AsFloat()), RoundWithFormat(AmountFormat, amount->AsFloat())};
    bool changed = false;
    for (TCountLine& l : Lines) {
        // A goods stopped since keeps the figures it was counted with.
        const auto it = book.find(l.Gid);
        if (it == book.end() || (it->second.first == l.Num && it->second.second == l.Amount))
            continue;
        l.Num = it->second.first;
        l.Amount = it->second.second;
        l.Price = countCostPrice(l.Num, l.Amount);
        changed = true;
    }
    if (changed) {
        Modified = true;
        ShowLines();
    }
}

std::vector<std::string> TfrmCheckCountDetail::MakeDrafts()
{
    std::vector<std::string> told;
    // The differences are taken against the book as it stands now: a bill
    // of the count's day or before, posted since the goods were taken into
    // the count (at another workstation, or before a saved count was opened
    // again), moved the stock the counted quantities are measured against.
    RefreshBookFigures();
    // The drafts are dated the count's day, so that they bring the stock of
    // that day to the count, while the day lies in the current period; a
    // bill of another day cannot be posted, so the drafts of a count of
    // such a day are dated the login day. The period is the books' as they
    // stand (another workstation may have closed the month since the login).
    std::string start, end;
    GetPeriodDates(GetCurrentPeriod(), start, end);
    const std::string date = !start.empty() && start <= CountDate && CountDate <= end ? CountDate : LoginDateText;
    TBookLines overage, loss;
    SplitCountLines(Lines, Sid, date, CurrentPeriod, overage, loss);
    // The keeper who counted is the drafts' employee, on the header and on
    // each line (the books that ask for an employee read the lines).
    const std::string eid = countEmployee(OperatorId);
    for (TBookLines* lines : {&overage, &loss}) {
        if (lines->Rows.empty())
            continue;
        for (TBookLine& l : lines->Rows)
            l.Eid = eid;
        TBookTitle t = CountDraftTitle(lines->Rows[0].BilType, Sid, date, CurrentPeriod, OperatorId, *lines);
        t.Eid = eid;
        // Numbered as a bill entered by hand, so that it can be posted.
        t.Number = NewDraftNumber(t.BilType, t.Date);
        const int rc = DmSaveBilSimple(t, *lines, 'D');
        if (rc >= 1 && rc <= 1000)
            CountDraftNumber(t.BilType, t.Date);
        told.push_back(rc >= 1 && rc <= 1000 ? "［" + std::string(CountDetailTitle) + "］【" + t.Number + "】保存成功" : DraftResultText(rc));
    }
    if (told.empty())
        told.push_back("没有盈亏数量，不能生成草稿！");
    return told;
}

void TfrmCheckCountDetail::FormShow(TObject* Sender)
{
    TfrmTradeGrid::FormShow(Sender);
    TStringKarstGrid* g = GrdMain->Grid();
    TGridOptions options = g->Options;
    options << goEditing;
    options >> goRowSelect;
    g->Options = options;
    // Counts are keyed one line after another: Enter takes the cursor to
    // the next line's 盘点数量 (and stays on the last line), so that the
    // next figure typed is not written over the one just entered.
    g->AutoEditNextCell = true;
    g->AfterLastCellEdit = lc_stop;
    for (int c = 0; c < GrdMain->Columns->Count(); ++c)
        g->SetEditCol(c, GrdMain->Columns->Strings(c) == "CNum");
}

void TfrmCheckCountDetail::CellEdited(int col, int row)
{
    if (col != GrdMain->Columns->ColumnIndex("CNum"))
        return;
    TCountLine* line = LineOfRow(row);
    if (!line)
        return;
    // A cell left as it was (the editor Enter opens on the next line, then
    // left for another window) changes nothing: the count is not modified
    // by it.
    const double counted = StrToQty(GrdMain->GetCellByName("CNum", row));
    if (counted != line->CNum) {
        line->CNum = counted;
        Modified = true;
    }
    ShowLine(row, *line);
}

void TfrmCheckCountDetail::ShowLines()
{
    GrdMain->RowCount = static_cast<int>(Lines.size()) + 1;
    for (int r = 1; r <= static_cast<int>(Lines.size()); ++r)
        ShowLine(r, Lines[static_cast<std::size_t>(r - 1)]);
}

void TfrmCheckCountDetail::ShowLine(int r, const TCountLine& l)
{
    const double diff = RoundWithFormat(QtyFormat, l.CNum - l.Num);
    GrdMain->SetCellByName("FIX", r, std::to_string(r));
    GrdMain->SetCellByName("PersonCode", r, l.PersonCode);
    GrdMain->SetCellByName("FullName", r, l.FullName);
    GrdMain->SetCellByName("Standard", r, l.Standard);
    GrdMain->SetCellByName("Type", r, l.Type);
    GrdMain->SetCellByName("Area", r, l.Area);
    GrdMain->SetCellByName("Unit1", r, l.Unit1);
    GrdMain->SetCellByName("Unit2", r, l.Unit2);
    GrdMain->SetCellByName("UnitRate1", r, FormatFloat("0.####", l.UnitRate));
    GrdMain->SetCellByName("Num", r, countQty(l.Num));
    GrdMain->SetCellByName("FNum", r, AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, l.Num));
    GrdMain->SetCellByName("Price", r, FormatFloat(PriceFormat, l.Price));
    GrdMain->SetCellByName("Amount", r, countAmount(l.Amount));
    GrdMain->SetCellByName("CNum", r, countQty(l.CNum));
    GrdMain->SetCellByName("CFNum", r, AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, l.CNum));
    GrdMain->SetCellByName("YKNum", r, countQty(diff));
    GrdMain->SetCellByName("YKFNum", r, AuxQtyText(l.Unit1, l.Unit2, l.UnitRate, diff));
    GrdMain->SetCellByName("YKAmount", r, countAmount(diff * l.Price));
    GrdMain->SetCellByName("Date", r, CountDate);
    GrdMain->SetCellByName("GID", r, l.Gid);
}

TfrmCheckCountDetail* OpenCheckCountDetail(int mid, const std::string& sid, const std::string& stockName,
                                           const std::string& date)
{
    // A saved count has one window: opened again, its open window comes to
    // the front with what was typed into it. A second window would save
    // over the first one's counts and free the count while the first still
    // holds it.
    if (mid > 0)
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* open = dynamic_cast<TfrmCheckCountDetail*>(Screen->Forms(i)); open && open->Mid == mid) {
                open->Show();
                open->BringToFront();
                return open;
            }
    auto* f = new TfrmCheckCountDetail(Application);
    f->Sid = sid;
    f->StockName = stockName;
    if (!date.empty())
        f->CountDate = date;
    if (mid > 0 && !f->OpenCount(mid)) {
        delete f;
        return nullptr;
    }
    f->ShowHeader();
    f->Show();
    return f;
}

TfrmCheckCountDetail* OpenCheckCount() { return OpenCheckCountDetail(0, "", "", ""); }
