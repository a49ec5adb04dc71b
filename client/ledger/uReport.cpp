#include "uReport.h"

#include "KarstAligrid.h"
#include "KarstOther.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

namespace karst::ledger {
namespace {

const char* reportTitle(char kind) { return kind == 'B' ? "资产负债表" : kind == 'C' ? "现金流量表" : "利润表"; }

// Captions of columns A..H of a kind.
std::vector<std::string> reportCaptions(char kind)
{
    if (kind == 'B')
        return {"资产", "行次", "年初数", "期末数", "负债及所有者权益", " 行次", " 年初数", " 期末数"};
    if (kind == 'G')
        return {"项目", "行次", "本月数", "本年累计数", "", "", "", ""};
    return {"项目", "行次", "金额", "", "", "", "", ""};
}

char reportColumnLetter(int col) { return static_cast<char>('A' + col - 1); }

void reportInfo(const std::string& text) { ShowMsgDlg(text, "提示", mkInformation, {mbOK}); }

} // namespace

std::string CheckReportMonth(int month, int currentPeriod)
{
    if (month >= 1 && month <= 12 && month > currentPeriod)
        return "超过当前会计期间不能进行计算";
    return {};
}

int ReportSetOfKind(char kind) { return kind == 'B' ? 1 : kind == 'G' ? 2 : kind == 'C' ? 3 : 0; }

TfrmReport::TfrmReport(TComponent* AOwner, char kind) : TfrmMDIParent(reportTitle(kind), AOwner), Kind(kind)
{
    Name = "frmReport";
    cdsBursary = new TSClientDataSet();
    cdsAllBrusary = new TSClientDataSet();
    StatementGrid = new TStringKarstGrid(this);
    StatementGrid->Name = "StatementGrid";
    StatementGrid->Parent = PanelMain;
    StatementGrid->Align = alClient;
    StatementGrid->ColCount = 9;
    FormulaGrid = new TStringKarstGrid(this);
    FormulaGrid->Name = "FormulaGrid";
    FormulaGrid->Parent = PanelMain;
    FormulaGrid->Align = alBottom;
    FormulaGrid->Height = 180;
    FormulaGrid->ColCount = 9;
    FormulaGrid->RowCount = 101;
    TraceGrid = new TStringKarstGrid(this);
    TraceGrid->Name = "TraceGrid";
    TraceGrid->Parent = PanelMain;
    TraceGrid->Visible = false;
    TraceGrid->ColCount = 16;
    Sum.Balances = cdsBursary;
    Sum.ResultGrid = StatementGrid;
    Sum.TraceGrid = TraceGrid;
    Sum.StatementKind = kind;
    Sum.ReportPeriod = Sum.MonthCount = CurrentPeriod > 12 ? 12 : CurrentPeriod;
    const auto caps = reportCaptions(kind);
    StatementGrid->SetCells(0, 0, kind == 'C' ? "序号" : "行号");
    for (int c = 1; c <= 8; ++c) {
        StatementGrid->SetCells(c, 0, caps[size_t(c - 1)]);
        FormulaGrid->SetCells(c, 0, std::string(1, reportColumnLetter(c)));
        FormulaGrid->SetCells(c, 1, caps[size_t(c - 1)]);
    }
}

TfrmReport::~TfrmReport()
{
    delete cdsBursary;
    delete cdsAllBrusary;
}

std::vector<int> TfrmReport::AmountColumns() const
{
    if (Kind == 'B')
        return {3, 4, 7, 8};
    return {3, 4};
}

void TfrmReport::LoadAccounts()
{
    if (Kind == 'C') {
        DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", cdsBursary);
        DmOpenSQL("select *,0 as sonnum,Name as  FullName  from  d_CN_MoneyType ", cdsAllBrusary);
    } else {
        DmOpenSQL("select * from d_Bursary  where  deleted=0 and leveal>0  order by personcode", cdsBursary);
        DmOpenSQL("select * from d_Bursary  where  leveal>0  order by personcode", cdsAllBrusary);
    }
}

std::vector<std::string> TfrmReport::LoadStatement()
{
    if (Kind == 'C')
        DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                      {Variant(""), Variant(""), Variant(Sum.ReportPeriod)});
    TSClientDataSet lines;
    DmOpenProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"}, {Variant(std::string(1, Kind)), Variant(0), Variant(0)},
               &lines);
    LoadAccounts();
    LineCount = lines.RecordCount();
    StatementGrid->RowCount = LineCount + 1;
    for (int r = 2; r < FormulaGrid->RowCount; ++r)
        for (int c = 0; c <= 8; ++c)
            FormulaGrid->SetCells(c, r, "");
    std::vector<std::string> messages;
    Sum.Balances = cdsAllBrusary;
    int row = 1;
    for (lines.First(); !lines.Eof(); lines.Next(), ++row) {
        StatementGrid->SetCells(0, row, std::to_string(row));
        if (row + 1 >= FormulaGrid->RowCount)
            FormulaGrid->RowCount = row + 2;
        FormulaGrid->SetCells(0, row + 1, std::to_string(row + 1));
        for (int c = 1; c <= 8; ++c) {
            std::string text = lines.FieldByName(std::string(1, reportColumnLetter(c)))->AsString();
            StatementGrid->SetCells(c, row, text);
            const auto amounts = AmountColumns();
            if (std::find(amounts.begin(), amounts.end(), c) != amounts.end()) {
                bool all = true;
                const std::string shown = Sum.ConvertFormulaAccounts(text, "ID", all);
                if (all)
                    text = shown;
                else
                    messages.push_back(std::string("没找到公式中") + reportColumnLetter(c) + std::to_string(row + 1) +
                                       "对应会计科目");
            }
            FormulaGrid->SetCells(c, row + 1, text);
        }
    }
    Sum.Balances = cdsBursary;
    Compute();
    Sum.FillTraceGrid();
    return messages;
}

void TfrmReport::Compute()
{
    const auto cols = AmountColumns();
    for (int r = 1; r <= LineCount; ++r)
        for (int c : cols)
            StatementGrid->SetCells(c, r, "");
    for (int r = 1; r <= LineCount; ++r)
        for (int c : cols)
            StatementGrid->SetCells(c, r, Sum.EvaluateCellFormula(Trim(FormulaGrid->GetCells(c, r + 1))));
}

bool TfrmReport::CheckAll(std::string& message, int& col, int& row) const
{
    for (int r = 2; r <= LineCount + 1; ++r)
        for (int c : AmountColumns())
            if (!Sum.CheckCellFormula(Trim(FormulaGrid->GetCells(c, r)), message)) {
                col = c;
                row = r;
                return false;
            }
    return true;
}

void TfrmReport::SumFor(int month)
{
    if (month >= 1 && month <= 12) {
        Sum.ReportPeriod = Sum.MonthCount = month;
        if (Kind == 'C')
            DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                          {Variant(""), Variant(""), Variant(month)});
    } else if (Kind == 'G') {
        Sum.ReportPeriod = 0;
        Sum.MonthCount = 12;
    } else if (Kind == 'B') {
        Sum.ReportPeriod = 12;
        Sum.MonthCount = 12;
    } else {
        Sum.ReportPeriod = 13;
        Sum.MonthCount = 12;
        DmExecuteProc("d_cw_CashWaterSum;1", {"@szStartDate", "@szEndDate", "@Period"},
                      {Variant(""), Variant(""), Variant(13)});
    }
    if (Kind == 'C')
        LoadAccounts();
    Sum.Balances = cdsBursary;
    Compute();
}

std::string TfrmReport::SaveFormulas()
{
    ReadLock();
    if (!FormulasEditable)
        return "公式已锁定，不能被修改！";
    std::string message;
    int col = 0, row = 0;
    if (!CheckAll(message, col, row))
        return message;
    const int set = ReportSetOfKind(Kind);
    const std::string area = std::to_string(-100 * set);
    // The save area is refilled in one batch, so two operators saving at
    // once never mix their lines; the procedure then takes the area whole.
    std::string sql = " DELETE FROM  d_CW_ReportDetail  WHERE Mid=" + area;
    const auto cols = AmountColumns();
    for (int r = 2; r < FormulaGrid->RowCount; ++r) {
        if (r > LineCount + 1)
            break;
        std::string values = area;
        for (int c = 1; c <= 8; ++c) {
            std::string text = FormulaGrid->GetCells(c, r);
            if (std::find(cols.begin(), cols.end(), c) != cols.end()) {
                bool all = true;
                text = Sum.ConvertFormulaAccounts(Trim(text), "personcode", all);
            }
            std::string quoted;
            QuotedSQL(text, quoted);
            values += "," + quoted;
        }
        sql += "; INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" + values + ")";
    }
    const int inserted = DmExecuteSQL(sql);
    if (inserted < 0)
        return "数据操作失败!(错误编码：" + std::to_string(inserted) + ")";
    const int rc = DmExecuteProc("d_CW_SaveFormal;1", {"@Mid", "@NewMid"}, {Variant(-100 * set), Variant(std::to_string(set))});
    if (rc != 0)
        return "数据操作失败!(错误编码：" + std::to_string(rc) + ")";
    return "保存成功！";
}

bool TfrmReport::RestoreDefaults()
{
    const int rc = DmExecuteProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"},
                                 {Variant(std::string(1, Kind)), Variant(0), Variant(-1)});
    if (rc < 0)
        return false;
    LoadStatement();
    return true;
}

void TfrmReport::ReadLock()
{
    TClientDataSet ds;
    DmOpenSQL("select LockEid from  d_cw_ReportMain Where Id=" + std::to_string(ReportSetOfKind(Kind)), &ds);
    if (ds.RecordCount() == 0) {
        FormulasEditable = false;
        return;
    }
    ds.First();
    FormulasEditable = Trim(ds.FieldByName("LockEid")->AsString()).empty();
}

bool TfrmReport::ToggleLock()
{
    std::string op;
    QuotedSQL(OperatorID, op);
    const std::string id = std::to_string(ReportSetOfKind(Kind));
    // Locking takes only an unlocked set; the rows affected tell.
    const int n = FormulasEditable
                      ? DmExecuteSQL("UPDATE d_cw_ReportMain  Set LockEid = " + op + "Where Id=" + id + " and LockEid = ''")
                      : DmExecuteSQL("UPDATE d_cw_ReportMain  Set LockEid = ''Where Id=" + id);
    ReadLock();
    return n == 1;
}

int TfrmReport::Archive(const std::string& name, const std::string& memo)
{
    const int id = DmExecuteProc("d_CW_ReprotMainSave;1", {"@FullName", "@Memo", "@cKind", "@period"},
                                 {Variant(name), Variant(memo), Variant(std::string(1, Kind)), Variant(Sum.ReportPeriod)});
    if (id <= 0)
        return 0;
    std::string sql;
    for (int r = 1; r < StatementGrid->RowCount; ++r) {
        std::string values = std::to_string(id);
        for (int c = 1; c <= 8; ++c) {
            std::string quoted;
            QuotedSQL(StatementGrid->GetCells(c, r), quoted);
            values += "," + quoted;
        }
        sql += std::string(sql.empty() ? "" : "; ") + "INSERT INTO d_CW_ReportDetail(Mid, A, B, C, D, E, F, G, H) VALUES(" +
               values + ")";
    }
    if (!sql.empty() && DmExecuteSQL(sql) < 0) {
        reportInfo("数据操作失败!(错误编码：-1)");
        return 0;
    }
    return id;
}

void TfrmReport::OpenArchive(int id)
{
    if (id <= 0)
        return;
    TSClientDataSet lines;
    DmOpenProc("d_cw_LoadReoprt;1", {"@cKind", "@Mid", "@period"},
               {Variant(std::string(1, Kind)), Variant(id), Variant(CurrentPeriod)}, &lines);
    StatementGrid->RowCount = lines.RecordCount() + 1;
    int row = 1;
    for (lines.First(); !lines.Eof(); lines.Next(), ++row) {
        StatementGrid->SetCells(0, row, std::to_string(row));
        for (int c = 1; c <= 8; ++c)
            StatementGrid->SetCells(c, row, lines.FieldByName(std::string(1, reportColumnLetter(c)))->AsString());
    }
}

void TfrmReport::FormalCheck(std::vector<std::string>& parents, std::vector<std::string>& missing,
                             std::vector<std::string>& uneven)
{
    parents.clear();
    missing.clear();
    uneven.clear();
    Sum.ClearTrace();
    Sum.Tracing = true;
    for (int r = 1; r <= LineCount; ++r)
        for (int c : AmountColumns()) {
            Sum.CellName = std::string(1, reportColumnLetter(c)) + std::to_string(r + 1);
            Sum.EvaluateCellFormula(Trim(FormulaGrid->GetCells(c, r + 1)));
        }
    Sum.Tracing = false;
    const int accounts = cdsBursary->RecordCount();
    const int first = Kind == 'B' ? 1 : Kind == 'G' ? 5 : 14;
    const int last = Kind == 'B' ? 4 : Kind == 'G' ? 8 : 15;
    for (int r = 0; r < TraceGrid->RowCount; ++r) {
        const std::string code = TraceGrid->GetCells(10, r);
        if (r >= accounts) {
            missing.push_back(code);
            continue;
        }
        bool any = false, allOne = true;
        int total = 0;
        for (int c = first; c <= last; ++c) {
            const int n = StrToIntLoose(TraceGrid->GetCells(c, r));
            any = any || n != 0;
            allOne = allOne && n == 1;
            total += n;
        }
        if (StrToIntLoose(TraceGrid->GetCells(0, r)) != 0) {
            if (any)
                parents.push_back(code);
            continue;
        }
        const int cls = StrToIntLoose(TraceGrid->GetCells(12, r).substr(0, 5));
        if (Kind == 'B' && (cls == 3 || cls == 4))
            continue;
        if (Kind == 'G' && (cls == 1 || cls == 2 || cls == 5))
            continue;
        // Cash-flow items: the inflow and outflow counters together must be 1.
        if (Kind == 'C' ? total != 1 : !allOne)
            uneven.push_back(code);
    }
}

TfrmReport* OpenReport(char kind)
{
    auto* f = new TfrmReport(Application, kind);
    for (const auto& m : f->LoadStatement())
        reportInfo(m);
    f->ReadLock();
    f->Show();
    return f;
}

} // namespace karst::ledger
