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
#include "uGridNumbers.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

using namespace karst::ledger;

namespace {

constexpr int kMbAccount = 1, kMbPeriodBegin = 15, kMbPeriodEnd = 16, kMbDateBegin = 18, kMbDateEnd = 19, kMbInclude = 42;

// The amount's text in the amount format, blank for zero; the grids' fast
// number text gives the same text as AmountToStr.
std::string multiAmount(double x)
{
    if (std::fabs(x) < 0.005)
        return std::string();
    return karst::grids::Internal::RoundedText(AmountFormat, x);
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
    if (!ShowMultiBookCondition(*Params))
        return false;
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
    in.periods.Load();

    // The records are read one at a time (a year's book has hundreds of
    // thousands): the fields are found once, each reads the current record.
    TField* const fId = ds.Active() ? ds.FieldByName("Id") : nullptr;
    TField* const fFullName = ds.Active() ? ds.FieldByName("FullName") : nullptr;
    TField* const fBilCode = ds.Active() ? ds.FieldByName("BilCode") : nullptr;
    TField* const fDate = ds.Active() ? ds.FieldByName("Date") : nullptr;
    TField* const fTypeName = ds.Active() ? ds.FieldByName("TypeName") : nullptr;
    TField* const fMemo = ds.Active() ? ds.FieldByName("Memo") : nullptr;
    TField* const fADebit = ds.Active() ? ds.FieldByName("ADebit") : nullptr;
    TField* const fALend = ds.Active() ? ds.FieldByName("ALend") : nullptr;
    TField* const fDebit = ds.Active() ? ds.FieldByName("Debit") : nullptr;
    TField* const fLend = ds.Active() ? ds.FieldByName("Lend") : nullptr;
    TField* const fBilId = ds.Active() ? ds.FieldByName("BilId") : nullptr;
    auto read = [&](TMultiBookRecord& r) {
        r.Id = fId->AsString();
        // Trimmed as Trim does (blanks and control characters), without a
        // second copy for the usual code that has none at its ends.
        if (!r.Id.empty() && (static_cast<unsigned char>(r.Id.front()) <= ' ' || static_cast<unsigned char>(r.Id.back()) <= ' '))
            r.Id = Trim(r.Id);
        r.BilCode = fBilCode->AsString();
        r.Date = fDate->AsString();
        r.TypeName = fTypeName->AsString();
        r.Memo = fMemo->AsString();
        r.ADebit = fADebit->AsFloat();
        r.ALend = fALend->AsFloat();
        r.Debit = fDebit->AsFloat();
        r.Lend = fLend->AsFloat();
        r.BilId = fBilId->AsInteger();
    };
    // The names head the columns, which the first voucher's records give.
    std::vector<TMultiBookRecord> first;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TMultiBookRecord r;
            read(r);
            if (!first.empty() && r.BilCode != first.front().BilCode)
                break;
            r.FullName = fFullName->AsString();
            first.push_back(std::move(r));
        }
    const auto columns = MultiBookColumns(first);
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
    for (const auto& [id, name] : columns) {
        text("B" + id, name);
        c.SetGroup("B" + id, 0);
    }
    text("BilId", "BilId", false);
    c.SetFixed("FIX", true);
    // The sub-account columns stand under one top caption, the account's
    // balance side word; the other columns span both header lines.
    TStringList head;
    head.Add(in.sideWord);
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
    // Columns are found by name once, not for every cell. Each row's cells
    // are made as the row is built and handed to the grid whole.
    const int cFix = c.FindColumn("FIX"), cDate = c.FindColumn("Date"), cType = c.FindColumn("TypeName"),
              cMemo = c.FindColumn("Memo"), cDebit = c.FindColumn("ADebit"), cLend = c.FindColumn("ALend"),
              cDirection = c.FindColumn("Direction"), cYE = c.FindColumn("YE"), cBilId = c.FindColumn("BilId");
    std::map<std::string, int> subColumns;
    for (const auto& col : columns)
        subColumns.emplace(col.first, c.FindColumn("B" + col.first));
    const size_t width = static_cast<size_t>(c.Count());
    std::vector<std::vector<std::string>> rowTexts;
    rowTexts.reserve(ds.Active() ? static_cast<size_t>(ds.RecordCount()) + 32 : 1);
    TMultiBookBuilder build(in, [&](TMultiBookRow& r) {
        std::vector<std::string> cells(width);
        auto put = [&cells](int col, std::string v) {
            if (col >= 0 && static_cast<size_t>(col) < cells.size())
                cells[static_cast<size_t>(col)] = std::move(v);
        };
        put(cFix, std::to_string(rowTexts.size() + 1));
        // The row is not needed after: its texts move into the cells.
        put(cDate, std::move(r.Date));
        put(cType, std::move(r.TypeName));
        put(cMemo, std::move(r.Memo));
        put(cDebit, multiAmount(r.ADebit));
        put(cLend, multiAmount(r.ALend));
        put(cDirection, std::move(r.Direction));
        put(cYE, karst::grids::Internal::RoundedText(AmountFormat, r.YE));
        for (const auto& [id, v] : r.columns) {
            const auto col = subColumns.find(id);
            put(col == subColumns.end() ? c.FindColumn("B" + id) : col->second, multiAmount(v));
        }
        put(cBilId, r.BilId ? std::to_string(r.BilId) : std::string());
        rowTexts.push_back(std::move(cells));
    });
    if (ds.Active() && in.movements) {
        TMultiBookRecord r;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            read(r);
            build.Add(std::move(r));
        }
    }
    build.Finish();
    GrdMain->ClearRows();
    GrdMain->RowCount = static_cast<int>(rowTexts.size()) + 1;
    for (size_t i = 0; i < rowTexts.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        GrdMain->SetRowTexts(n, std::move(rowTexts[i]));
        // Voucher and total rows alternate the two row colours, carried on
        // from the previous query; the opening row keeps the grid's colour.
        if (i > 0) {
            GrdMain->SetRowColor(n, SecondColorNext ? RowColor2 : RowColor1);
            SecondColorNext = !SecondColorNext;
        }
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

namespace {

int multiSons(const std::string& id)
{
    TSClientDataSet ds;
    DmOpenSQL("select SonNum from d_Bursary where Id=" + QuotedStr(id), &ds);
    return ds.Active() && ds.RecordCount() > 0 ? ds.FieldByName("SonNum")->AsInteger() : 0;
}

} // namespace

TfrmMultiBookCond::TfrmMultiBookCond(const TParamsList& conditions) : TfrmDialogParent(nullptr)
{
    Name = "frmMultiBookCond";
    NoAutoBind = true;
    Caption = "查询条件";
    SetDialogTitle("查询条件");
    TopPanle->Visible = false;
    SetClientSize(351, 250);
    edtAccount = new TSLabelBtnEdit(this);
    edtAccount->Name = "edtAccount";
    edtAccount->Parent = MainPanle;
    edtAccount->ParaType = TPararType(kMbAccount);
    edtAccount->Caption = "会计科目";
    edtAccount->LabelSpacing = 5;
    edtAccount->Text = conditions.GetParamText(kMbAccount);
    edtAccount->Typeid = conditions.GetParamValue(kMbAccount);
    edtAccount->SetBounds(120, 16, 180, edtAccount->Height);
    // The book is kept for a parent account: the picker must let one be chosen.
    edtAccount->SelectOptions = TBaseSelectOptions{pSelectClass};
    edtAccount->OnSelectBasic = [this](TObject* s, const std::string& mode, bool& modified) {
        SelectBaseForEdit(s, mode, modified);
        AccountPicked();
    };
    RbDate = new TRadioButton(this);
    RbDate->Name = "RbDate";
    RbDate->Parent = MainPanle;
    RbDate->Caption = "按日期查询";
    RbDate->SetBounds(40, 48, 110, 20);
    RbPeriod = new TRadioButton(this);
    RbPeriod->Name = "RbPeriod";
    RbPeriod->Parent = MainPanle;
    RbPeriod->Caption = "按会计期间查询";
    RbPeriod->SetBounds(170, 48, 130, 20);
    RbDate->OnClick = [this](TObject*) {
        if (RbDate->Checked)
            SetPeriodMode(false);
    };
    RbPeriod->OnClick = [this](TObject*) {
        if (RbPeriod->Checked)
            SetPeriodMode(true);
    };
    auto date = [this](const char* name, const char* caption, int top, const std::string& text, const std::string& def) {
        auto* d = new TSLabelDate(this);
        d->Name = name;
        d->Parent = MainPanle;
        d->Caption = caption;
        d->SetBounds(120, top, 180, d->Height);
        d->Date = StrToDateDef(Trim(text).empty() ? def : Trim(text), StrToDateDef(def, 0));
        return d;
    };
    edtStartDate = date("edtStartDate", "开始时间", 76, conditions.GetParamText(kMbDateBegin), PeriodStartDate);
    edtEndDate = date("edtEndDate", "结束时间", 106, conditions.GetParamText(kMbDateEnd), PeriodEndDate);
    // One item per stored period.
    std::vector<std::string> periods;
    {
        TSClientDataSet ds;
        DmOpenSQL("select Period from d_MonthProc order by period", &ds);
        if (ds.Active())
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int n = ds.FieldByName("Period")->AsInteger();
                periods.push_back(n < 10 ? "0" + std::to_string(n) : std::to_string(n));
            }
    }
    if (periods.empty())
        for (int n = 1; n <= 12; ++n)
            periods.push_back(n < 10 ? "0" + std::to_string(n) : std::to_string(n));
    auto combo = [&](const char* name, const char* caption, int top, TLabel*& label, int index) {
        auto* c = new TComboBox(this);
        c->Name = name;
        c->Parent = MainPanle;
        c->Style = csDropDownList;
        for (const auto& p : periods)
            c->Items->Add(p);
        c->ItemIndex = index < 0 || index >= c->Items->Count() ? 0 : index;
        c->SetBounds(120, top, 180, 22);
        label = new TLabel(this);
        label->Parent = MainPanle;
        label->Caption = caption;
        label->SetBounds(30, top + 3, 85, 18);
        return c;
    };
    const bool byPeriod = Trim(conditions.GetParamValue(kMbDateBegin)).empty() && !Trim(conditions.GetParamText(kMbPeriodBegin)).empty();
    const int current = CurrentPeriod > 0 ? CurrentPeriod - 1 : 0;
    cobPeriodStart = combo("cobPeriodStart", "开始会计期间", 76, lblPeriodStart,
                           byPeriod ? static_cast<int>(StrToIntLoose(conditions.GetParamValue(kMbPeriodBegin))) : current);
    cobPeriodEnd = combo("cobPeriodEnd", "结束会计期间", 106, lblPeriodEnd,
                         byPeriod ? static_cast<int>(StrToIntLoose(conditions.GetParamValue(kMbPeriodEnd))) : current);
    chkInclude = new TSCheckBox(this);
    chkInclude->Name = "chkInclude";
    chkInclude->Parent = MainPanle;
    chkInclude->Caption = "包含未记账凭证";
    chkInclude->Checked = conditions.GetParamValue(kMbInclude) == "1";
    chkInclude->SetBounds(120, 140, 180, 20);
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Btntype = tbtOk;
    btnOk->Caption = "确定";
    btnOk->Default = true;
    btnOk->OnClick = [this](TObject*) { OkClick(); };
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Btntype = tbtCancel;
    btnCancel->Caption = "取消";
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    btnCancel->SetBounds(ClientWidth() - 85, 8, 75, 25);
    btnOk->SetBounds(ClientWidth() - 168, 8, 75, 25);
    SetPeriodMode(byPeriod);
}

bool TfrmMultiBookCond::ByPeriod() const { return RbPeriod->Checked; }

void TfrmMultiBookCond::SetPeriodMode(bool byPeriod)
{
    if (byPeriod != static_cast<bool>(RbPeriod->Checked) || !(RbPeriod->Checked || RbDate->Checked)) {
        RbPeriod->Checked = byPeriod;
        RbDate->Checked = !byPeriod;
    }
    edtStartDate->Visible = !byPeriod;
    edtEndDate->Visible = !byPeriod;
    for (TControl* c : std::initializer_list<TControl*>{cobPeriodStart, cobPeriodEnd, lblPeriodStart, lblPeriodEnd})
        c->Visible = byPeriod;
}

bool TfrmMultiBookCond::AccountPicked()
{
    const std::string id = Trim(std::string(edtAccount->Typeid));
    if (id.empty())
        return true;
    const std::string refusal = CheckMultiBookAccount(multiSons(id));
    if (refusal.empty())
        return true;
    ShowMsgDlg(refusal, "", mkInformation, {mbOK});
    edtAccount->Typeid = std::string();
    edtAccount->Text = std::string();
    return false;
}

void TfrmMultiBookCond::OkClick()
{
    // An account brought by the conditions is held to the same rule as a pick.
    if (!AccountPicked())
        return;
    const std::string refusal =
        CheckMultiBookCondition(Trim(std::string(edtAccount->Typeid)), !ByPeriod(), edtStartDate->DateText(),
                                edtEndDate->DateText(), cobPeriodStart->ItemIndex, cobPeriodEnd->ItemIndex,
                                BooksYearStart());
    if (!refusal.empty()) {
        ShowMsgDlg(refusal, "", mkInformation, {mbOK});
        return;
    }
    ModalResult = mrOk;
}

void TfrmMultiBookCond::Store(TParamsList& c) const
{
    auto put = [&c](int kind, const char* caption, const std::string& text, const std::string& value) {
        if (!c.FindTerm(kind))
            c.AddTerm(kind, caption, text, value);
        c.SetParamText(kind, text);
        c.SetParamValue(kind, value);
    };
    put(kMbAccount, "会计科目", edtAccount->Text, Trim(std::string(edtAccount->Typeid)));
    if (ByPeriod()) {
        put(kMbPeriodBegin, "开始会计期间", cobPeriodStart->Text, std::to_string(cobPeriodStart->ItemIndex));
        put(kMbPeriodEnd, "结束会计期间", cobPeriodEnd->Text, std::to_string(cobPeriodEnd->ItemIndex));
        put(kMbDateBegin, "开始时间", "", "");
        put(kMbDateEnd, "结束时间", "", "");
    } else {
        put(kMbDateBegin, "开始时间", edtStartDate->DateText(), edtStartDate->DateText());
        put(kMbDateEnd, "结束时间", edtEndDate->DateText(), edtEndDate->DateText());
        put(kMbPeriodBegin, "开始会计期间", "", "0");
        put(kMbPeriodEnd, "结束会计期间", "", "0");
    }
    const bool include = chkInclude->Checked;
    put(kMbInclude, "包含未记账凭证", include ? "是" : "否", include ? "1" : "0");
}

bool ShowMultiBookCondition(TParamsList& conditions)
{
    TfrmMultiBookCond box(conditions);
    if (box.ShowModal() != mrOk)
        return false;
    TParamsList copy;
    copy.Assign(conditions);
    box.Store(copy);
    conditions.Assign(copy);
    return true;
}
