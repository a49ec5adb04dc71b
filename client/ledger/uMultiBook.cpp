#include "uMultiBook.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "LedgerSummaryRows.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using namespace karst::ledger;

namespace {

constexpr int kMbAccount = 1, kMbPeriodBegin = 15, kMbPeriodEnd = 16, kMbDateBegin = 18, kMbDateEnd = 19, kMbInclude = 42;

std::string multiAmount(double x)
{
    if (std::fabs(x) < 0.005)
        return std::string();
    std::string s;
    AmountToStr(s, x);
    return s;
}

} // namespace

TfrmMultiBook::TfrmMultiBook(TComponent* AOwner) : TfrmMDIParent("多栏账簿", AOwner)
{
    Name = "frmMultiBook";
    Params = std::make_unique<TParamsList>();
    Params->AddTerm(kMbAccount, "会计科目", "", "");
    Params->AddTerm(kMbDateBegin, "开始时间", PeriodStartDate, PeriodStartDate);
    Params->AddTerm(kMbDateEnd, "结束时间", PeriodEndDate, PeriodEndDate);
    Params->AddTerm(kMbPeriodBegin, "开始会计期间", "", "0", false);
    Params->AddTerm(kMbPeriodEnd, "结束会计期间", "", "0", false);
    Params->AddTerm(kMbInclude, "包含未记账凭证", "否", "0");
    Params->SetEditKind(kMbAccount, 2);
    Params->SetEditKind(kMbDateBegin, 6);
    Params->SetEditKind(kMbDateEnd, 6);
    Params->SetEditKind(kMbInclude, 1);
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件");
    tbtVoucher = AddToolButton(this, "tbtVoucher", "调阅凭证");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "关闭", TBtnType::tbtClose);
    tbtCondition->OnClick = [this](TObject*) {
        if (AskConditions())
            Query();
    };
    tbtVoucher->OnClick = [this](TObject*) { OpenVoucherOfRow(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenVoucherOfRow(); };
}

bool TfrmMultiBook::AskConditions()
{
    TParamsList copy;
    copy.Assign(*Params);
    for (;;) {
        if (!ShowConditionBox("查询条件", copy))
            return false;
        std::string refusal;
        const std::string id = copy.GetParamValue(kMbAccount);
        if (!id.empty()) {
            TSClientDataSet ds;
            DmOpenSQL("select SonNum from d_Bursary where Id=" + QuotedStr(id), &ds);
            refusal = CheckMultiBookAccount(ds.Active() && ds.RecordCount() > 0 ? ds.FieldByName("SonNum")->AsInteger() : 0);
            if (!refusal.empty()) {
                copy.SetParamValue(kMbAccount, "");
                copy.SetParamText(kMbAccount, "");
            }
        }
        if (refusal.empty())
            refusal = CheckMultiBookCondition(copy.GetParamValue(kMbAccount), true, copy.GetParamText(kMbDateBegin),
                                              copy.GetParamText(kMbDateEnd), 0, 0);
        if (refusal.empty())
            break;
        ShowMsgDlg(refusal, "", mkInformation, {mbOK});
    }
    for (int k : {kMbDateBegin, kMbDateEnd})
        copy.SetParamValue(k, copy.GetParamText(k));
    Params->Assign(copy);
    ShowConditionText();
    return true;
}

void TfrmMultiBook::Query()
{
    const std::string begin = Params->GetParamValue(kMbDateBegin), end = Params->GetParamValue(kMbDateEnd);
    const int periodBegin = static_cast<int>(StrToIntLoose(Params->GetParamValue(kMbPeriodBegin))) + 1;
    const int periodEnd = static_cast<int>(StrToIntLoose(Params->GetParamValue(kMbPeriodEnd))) + 1;
    const int include = Params->GetParamValue(kMbInclude) == "1" ? 1 : 0;
    const std::string bid = Params->GetParamValue(kMbAccount);
    const TProcNames names{"@Mode", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@HaveVoucher", "@YE",
                           "@Direction"};
    auto run = [&](const char* mode, TClientDataSet& ds, TParams& out) {
        DmOpenProc("d_cw_MultiBook;1", names,
                   {Variant(mode), Variant(bid), Variant(begin), Variant(end), Variant(periodBegin), Variant(periodEnd),
                    Variant(include), Variant(0.0), Variant("")},
                   &ds, &out);
    };
    TSClientDataSet ds;
    TParams out;
    run("A", ds, out);
    TMultiBookInput in;
    NoMovements = !ds.Active() || ds.RecordCount() == 0;
    if (NoMovements) {
        out.Clear();
        run("B", ds, out);
    }
    in.movements = !NoMovements;
    if (const TParam* p = out.FindParam("@YE"))
        in.opening = p->AsFloat();
    if (const TParam* p = out.FindParam("@Direction"))
        in.sideWord = p->AsString();
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TMultiBookRecord r;
            r.Id = Trim(ds.FieldByName("Id")->AsString());
            r.FullName = ds.FieldByName("FullName")->AsString();
            r.BilCode = ds.FieldByName("BilCode")->AsString();
            r.Date = ds.FieldByName("Date")->AsString();
            r.TypeName = ds.FieldByName("TypeName")->AsString();
            r.Memo = ds.FieldByName("Memo")->AsString();
            r.ADebit = ds.FieldByName("ADebit")->AsFloat();
            r.ALend = ds.FieldByName("ALend")->AsFloat();
            r.Debit = ds.FieldByName("Debit")->AsFloat();
            r.Lend = ds.FieldByName("Lend")->AsFloat();
            r.BilId = ds.FieldByName("BilId")->AsInteger();
            in.records.push_back(r);
        }
    TSClientDataSet ye;
    TParams yeOut;
    DmOpenProc("d_cw_MultiBookYe;1", {"@Bid", "@DateStart", "@PeriodStart", "@HaveVoucher", "@Debit", "@Lend"},
               {Variant(bid), Variant(begin), Variant(periodBegin), Variant(include), Variant(0.0), Variant(0.0)}, &ye, &yeOut);
    if (ye.Active())
        for (ye.First(); !ye.Eof(); ye.Next())
            in.subOpenings[Trim(ye.FieldByName("Id")->AsString())] = ye.FieldByName("YE")->AsFloat();
    if (const TParam* p = yeOut.FindParam("@Debit"))
        in.earlierDebit = p->AsFloat();
    if (const TParam* p = yeOut.FindParam("@Lend"))
        in.earlierLend = p->AsFloat();

    const auto columns = MultiBookColumns(in.records);
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    auto text = [&c](const std::string& f, const std::string& cap, bool visible = true) {
        c.AddColumn(f, cap, colkind::Text, 0, 0, visible);
    };
    text("FIX", "行号");
    text("Date", "日期");
    text("TypeName", "凭证号");
    text("Memo", "摘要");
    text("ADebit", "借方");
    text("ALend", "贷方");
    text("Direction", "方向");
    text("YE", "余额");
    for (const auto& [id, name] : columns)
        text("B" + id, name);
    text("BilId", "BilId", false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    const auto rows = BuildMultiBookRows(in);
    GrdMain->RowCount = static_cast<int>(rows.size()) + 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const auto& r = rows[i];
        GrdMain->SetCellByName("FIX", n, std::to_string(n));
        GrdMain->SetCellByName("Date", n, r.Date);
        GrdMain->SetCellByName("TypeName", n, r.TypeName);
        GrdMain->SetCellByName("Memo", n, r.Memo);
        GrdMain->SetCellByName("ADebit", n, multiAmount(r.ADebit));
        GrdMain->SetCellByName("ALend", n, multiAmount(r.ALend));
        GrdMain->SetCellByName("Direction", n, r.Direction);
        std::string ye;
        AmountToStr(ye, r.YE);
        GrdMain->SetCellByName("YE", n, ye);
        for (const auto& [id, v] : r.columns)
            GrdMain->SetCellByName("B" + id, n, multiAmount(v));
        GrdMain->SetCellByName("BilId", n, r.BilId ? std::to_string(r.BilId) : std::string());
    }
}

bool TfrmMultiBook::OpenVoucherOfRow()
{
    const int row = GrdMain->Row;
    const long long id = row > 0 ? StrToIntLoose(Trim(GrdMain->GetCellByName("BilId", row))) : 0;
    if (id == 0) {
        ShowMsgDlg("请将光标移动到有发生的数据行上,再调用凭证!", "", mkInformation, {mbOK});
        return false;
    }
    OpenFunctionByCaption(static_cast<int>(id), 0, "凭证录入");
    return true;
}

TfrmMultiBook* OpenMultiBook(const TParamsList* conditions)
{
    auto* w = new TfrmMultiBook(Application);
    if (conditions) {
        w->Params->Assign(*conditions);
    } else if (!w->AskConditions()) {
        delete w;
        return nullptr;
    }
    w->Query();
    w->ShowConditionText();
    w->Show();
    return w;
}
