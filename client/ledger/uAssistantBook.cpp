/*
 * Shows the balances of an account split by department, client, supplier or employee, and the
 * lines behind a chosen balance. The summary window walks a tree of records: ParentId names the
 * level on show, ListMode switches between tree and list, and LoadBook queries again after either
 * changes. A double click on a row with records below it opens that level; on one without, it
 * opens the detail window. That window takes a copy of the conditions and the row's opening
 * figure, then carries a running balance line by line. Balances are kept signed, debit positive,
 * and shown unsigned beside a direction.
 */
#include "uAssistantBook.h"

#include "KarstOther.h"
#include "KarstToolBar.h"
#include "KarstVibGrid.h"
#include "LedgerSummaryRows.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"

#include "platform/core/StrUtils.h"

#include <cmath>

namespace {

constexpr int kAsAccount = 1, kAsUnit = 4, kAsSupplier = 5, kAsClient = 6, kAsEmployee = 8, kAsDepartment = 10,
              kAsBegin = 18, kAsEnd = 19;

// Drops the sign, so callers write the direction next to it: -250 and 250 give the same text.
// Movements go through assistMovement instead.
std::string assistAmount(double x)
{
    std::string s;
    AmountToStr(s, std::fabs(x));
    return s;
}

// A movement as stored: a returned sale is a negative debit and must stay
// negative, or the shown debit would not match the balance it lowers.
std::string assistMovement(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

// A kind other than D, C and P is titled as the employee ledger. assistTerms and AssistantOwnTerm
// fall back the same way, so the three must stay in step.
const char* assistTitle(char kind, bool detail)
{
    switch (kind) {
    case 'D': return detail ? "部门辅助明细账" : "部门辅助账";
    case 'C': return detail ? "客户辅助明细账" : "客户辅助账";
    case 'P': return detail ? "供应商辅助明细账" : "供应商辅助账";
    default: return detail ? "业务员辅助明细账" : "业务员辅助账";
    }
}

std::vector<int> assistTerms(char kind)
{
    switch (kind) {
    case 'D': return {kAsAccount, kAsUnit, kAsEmployee, kAsDepartment, kAsBegin, kAsEnd};
    case 'C': return {kAsAccount, kAsClient, kAsEmployee, kAsDepartment, kAsBegin, kAsEnd};
    case 'P': return {kAsAccount, kAsSupplier, kAsEmployee, kAsDepartment, kAsBegin, kAsEnd};
    default: return {kAsAccount, kAsEmployee, kAsUnit, kAsDepartment, kAsBegin, kAsEnd};
    }
}

} // namespace

// The condition naming the record that the book is broken down by. LoadBook fills it from ParentId
// and DetailClick from the current row, which is why the constructor hides it from the box.
int AssistantOwnTerm(char kind)
{
    return kind == 'D' ? kAsDepartment : kind == 'C' ? kAsClient : kind == 'P' ? kAsSupplier : kAsEmployee;
}

// The procedures take one unit parameter where the box may hold a client, a supplier or a unit.
// The first filled one wins, in that order; with none filled the result is empty. FindTerm comes
// first because assistTerms gives a kind just one of the three.
std::string AssistantUnit(const TParamsList& c)
{
    for (int k : {kAsClient, kAsSupplier, kAsUnit})
        if (c.FindTerm(k) && !c.GetParamValue(k).empty())
            return c.GetParamValue(k);
    return std::string();
}

TfrmAssistantBook::TfrmAssistantBook(TComponent* AOwner, char kind) : TfrmMDIParent(assistTitle(kind, false), AOwner, kind, nullptr)
{
    Name = "frmAssistantBook";
    Kind = kind;
    BaseTitle = assistTitle(kind, false);
    AddParamTerms(assistTerms(kind));
    // The account and the records are picked from their trees; the account
    // must be a single account.
    for (int k : assistTerms(kind))
        if (k != kAsBegin && k != kAsEnd)
            Params->SetEditKind(k, 2);
    Params->SetSelectOptions(kAsAccount, TBaseSelectOptions{});
    Params->SetCheckSpace(kAsAccount, true);
    Params->SetParamVisible(AssistantOwnTerm(kind), false);
    // Like the ledgers, the book reads the year's lines only.
    ConditionRefusal = [](const TParamsList& p) { return CheckBooksYearStart(p.GetParamValue(kAsBegin), BooksYearStart()); };
    tbtCondition = AddToolButton(this, "tbtCondition", "查询条件");
    tbtDetail = AddToolButton(this, "tbtDetail", "明细账");
    tbtUp = AddToolButton(this, "tbtUp", "上一级");
    tbtList = AddToolButton(this, "tbtList", "列表");
    btnPrint = AddToolButton(this, "btnPrint", "打印", TBtnType::tbtPrint);
    btnHelp = AddToolButton(this, "btnHelp", "帮助", TBtnType::tbtHelp);
    tbtClose = AddToolButton(this, "tbtClose", "退出", TBtnType::tbtClose);
    tbtCondition->OnClick = [this](TObject*) {
        if (ShowConditionDialog())
            LoadBook();
    };
    tbtDetail->OnClick = [this](TObject*) { DetailClick(); };
    tbtUp->OnClick = [this](TObject*) { UpClick(); };
    tbtList->OnClick = [this](TObject*) {
        // The question is asked only in tree mode on a row that has records below it; elsewhere
        // choice stays 0, which ToggleList takes as no choice made. Cancelling the question
        // changes nothing.
        const int row = GrdMain->Row;
        int choice = 0;
        if (ListMode == '0' && row > 0 && !Trim(GrdMain->GetCellByName("ID", row)).empty() &&
            StrToIntLoose(GrdMain->GetCellByName("SonNum", row)) > 0) {
            choice = ChooseOneOf("请选择列表方式", {"本类列表", "全部列表"}, 1);
            if (choice == 0)
                return;
        }
        ToggleList(choice);
    };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { RowDblClick(); };
    TColumns& c = *GrdMain->Columns;
    auto text = [&c](const char* f, const char* cap, bool visible = true) { c.AddColumn(f, cap, colkind::Text, 0, 0, visible); };
    auto amount = [&c](const char* f, const char* cap) { c.AddColumn(f, cap, colkind::Amount, 2, 0, true); };
    text("FIX", "行号");
    text("PersonCode", "编 码");
    text("Fullname", "名  称");
    text("DC", "方向");
    amount("Amount", "余额");
    amount("Debit", "借方");
    amount("Credit", "贷方");
    text("DC1", "方向");
    amount("AmountAll", "余额");
    // Hidden, yet needed: ID is the record to open or descend to, and SonNum decides which of the
    // two a double click does.
    text("ID", "ID", false);
    text("SonNum", "SonNum", false);
    c.SetFixed("FIX", true);
    // The opening, the movements and the closing each stand under their
    // own top caption: the two 方向 and 余额 pairs are told apart by it.
    const char* groups[][2] = {{"DC", "Amount"}, {"Debit", "Credit"}, {"DC1", "AmountAll"}};
    // The index ties each column pair to a caption in the list below, 0 for 期初, 1 for 发生额 and 2
    // for 期末, so both lists must keep the same order.
    for (int g = 0; g < 3; ++g)
        for (const char* f : groups[g])
            c.SetGroup(f, g);
    TStringList head;
    for (const char* caption : {"期初", "发生额", "期末"})
        head.Add(caption);
    GrdMain->SetTopHead(head);
    GrdMain->ShowTwoHead = true;
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

void TfrmAssistantBook::LoadBook()
{
    const int own = AssistantOwnTerm(Kind);
    // The root is sent as an empty condition. ParentId replaces whatever the own condition held
    // before, so a change of level has to go through ParentId.
    Params->SetParamValue(own, ParentId == "00000" ? std::string() : ParentId);
    TSClientDataSet ds;
    const int rc = DmOpenProc("D_CW_FeiYongBook;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                              {Variant(std::string(1, Kind)), Variant(Params->GetParamValue(kAsAccount)),
                               Variant(Params->GetParamValue(kAsDepartment)), Variant(AssistantUnit(*Params)),
                               Variant(Params->GetParamValue(kAsEmployee)), Variant(Params->GetParamValue(kAsBegin)),
                               Variant(Params->GetParamValue(kAsEnd)), Variant(std::string(1, ListMode))},
                              &ds);
    if (rc < 0)
        return;
    std::vector<std::vector<std::string>> rows;
    double openSum = 0, closeSum = 0;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int sons = ds.FieldByName("SonNum")->AsInteger();
            const double open = ds.FieldByName("Amount")->AsFloat(), d = ds.FieldByName("Debit")->AsFloat(),
                         c = ds.FieldByName("Credit")->AsFloat();
            // Debit raises and credit lowers the signed balance: an opening of -100 with debit 30
            // and credit 50 closes at -120, shown as 120 with its direction.
            const double close = d - c + open;
            openSum += open;
            closeSum += close;
            // The values must stand in the order of the fields array below, which names their
            // columns. The row number gets ".." when records lie below, so a third row with
            // children reads "3..".
            rows.push_back({std::to_string(rows.size() + 1) + (sons ? ".." : ""), ds.FieldByName("PersonCode")->AsString(),
                            ds.FieldByName("Fullname")->AsString(), karst::ledger::LedgerSumDirection(open), assistAmount(open),
                            assistMovement(d), assistMovement(c), karst::ledger::LedgerSumDirection(close), assistAmount(close),
                            Trim(ds.FieldByName("ID")->AsString()), std::to_string(sons)});
        }
    // One extra row for the header and one for the totals: 4 records give 6 rows, with data in
    // rows 1 to 4 and the totals in row 5.
    GrdMain->RowCount = static_cast<int>(rows.size()) + 2;
    const char* fields[] = {"FIX", "PersonCode", "Fullname", "DC", "Amount", "Debit", "Credit", "DC1", "AmountAll", "ID", "SonNum"};
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < rows[i].size(); ++k)
            GrdMain->SetCellByName(fields[k], static_cast<int>(i) + 1, rows[i][k]);
    // Runs before the four balance cells are set below, because it works out the totals row
    // itself.
    GrdMain->CalcTotals();
    // The balances are shown without their sign (the direction stands beside
    // them): the totals row nets the signed balances instead of adding the
    // shown figures, so a credit balance lowers the total as it should.
    const int total = GrdMain->RowCount - 1;
    // Openings of 100 debit and 40 credit total 60 here, where adding the shown figures would give
    // 140.
    GrdMain->SetCellByName("DC", total, karst::ledger::LedgerSumDirection(openSum));
    GrdMain->SetCellByName("Amount", total, assistAmount(openSum));
    GrdMain->SetCellByName("DC1", total, karst::ledger::LedgerSumDirection(closeSum));
    GrdMain->SetCellByName("AmountAll", total, assistAmount(closeSum));
    tbtUp->Enabled = !ParentId.empty() && ParentId != "00000";
}

void TfrmAssistantBook::RowDblClick()
{
    const int row = GrdMain->Row;
    if (row <= 0)
        return;
    const std::string id = Trim(GrdMain->GetCellByName("ID", row));
    if (id.empty())
        return;
    if (StrToIntLoose(GrdMain->GetCellByName("SonNum", row)) == 0) {
        DetailClick();
        return;
    }
    ParentId = id;
    LoadBook();
}

void TfrmAssistantBook::UpClick()
{
    std::string parent;
    ParentTreeId(ParentId, parent);
    // An empty parent means the top was reached. It becomes "00000", which LoadBook sends as no
    // condition and which disables tbtUp.
    ParentId = parent.empty() ? "00000" : parent;
    LoadBook();
}

void TfrmAssistantBook::ToggleList(int choice)
{
    const int row = GrdMain->Row;
    const std::string id = row > 0 ? Trim(GrdMain->GetCellByName("ID", row)) : std::string();
    // From tree to list, choice 1 lists below the current row, 2 lists from the root and 0 keeps
    // the present level. Going back, or with no record on the row, starts at the root. On row
    // "00003" with choice 1, ParentId becomes "00003" and ListMode turns '1'. The test needs the
    // old mode, so the flip comes after it.
    if (ListMode == '0' && !id.empty()) {
        if (choice == 1)
            ParentId = id;
        else if (choice == 2)
            ParentId = "00000";
    } else {
        ParentId = "00000";
    }
    ListMode = ListMode == '0' ? '1' : '0';
    const bool list = ListMode == '1';
    SetTitle(list ? BaseTitle + "(列表)" : BaseTitle);
    tbtUp->Visible = !list;
    tbtList->Caption = list ? "分类" : "列表";
    LoadBook();
}

void TfrmAssistantBook::DetailClick()
{
    const int row = GrdMain->Row;
    const std::string id = row > 0 ? Trim(GrdMain->GetCellByName("ID", row)) : std::string();
    if (id.empty())
        return;
    // A copy, so narrowing the own condition to this row leaves the summary's conditions as they
    // are. The opening's direction is passed along with its text because the text has lost its
    // sign.
    TParamsList copy;
    copy.Assign(*Params);
    const int own = AssistantOwnTerm(Kind);
    copy.SetParamText(own, GrdMain->GetCellByName("Fullname", row));
    copy.SetParamValue(own, id);
    OpenAssistantBookDetail(copy, Kind, GrdMain->GetCellByName("Amount", row), GrdMain->GetCellByName("DC", row),
                            CanPrint);
}

TfrmAssistantBookDetail::TfrmAssistantBookDetail(TComponent* AOwner, char kind, const TParamsList& conditions)
    : TfrmMDIParent(assistTitle(kind, true), AOwner, kind, &conditions)
{
    Name = "frmAssistantBookDetail";
    Kind = kind;
    if (!Params)
        Params = std::make_unique<TParamsList>();
    Params->Assign(conditions);
    tbtVoucher = AddToolButton(this, "tbtVoucher", "调阅凭证");
    tbtClose = AddToolButton(this, "tbtClose", "退出", TBtnType::tbtClose);
    tbtVoucher->OnClick = [this](TObject*) { OpenVoucherOfRow(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };
    GrdMain = new TVibGrid(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = PanelMain;
    GrdMain->Align = alClient;
    GrdMain->OnDblClick = [this](TObject*) { OpenVoucherOfRow(); };
    TColumns& c = *GrdMain->Columns;
    auto text = [&c](const char* f, const char* cap, bool visible = true) { c.AddColumn(f, cap, colkind::Text, 0, 0, visible); };
    auto amount = [&c](const char* f, const char* cap) { c.AddColumn(f, cap, colkind::Amount, 2, 0, true); };
    text("FIX", "行号");
    text("bPersonCode", "科目编码");
    text("bFullname", "科目名称");
    // The two record columns leave out the one the book is broken down by: a department book shows
    // unit and employee, an employee book unit and department, and the client and supplier books
    // employee and department.
    switch (kind) {
    case 'C': text("eFullname", "业务员"); text("dFullname", "部  门"); break;
    case 'D': text("uFullname", "往来单位"); text("eFullname", "业务员"); break;
    case 'E': text("uFullname", "往来单位"); text("dFullname", "部  门"); break;
    default: text("eFullname", "业务员"); text("dFullname", "部  门"); break;
    }
    text("Assistant", "明细摘要");
    text("Summary", "摘要");
    amount("Debit", "借方");
    amount("Credit", "贷方");
    text("DC", "方向");
    amount("Amount", "余额");
    text("BilID", "BilID", false);
    c.SetFixed("FIX", true);
    GrdMain->DispTotal = true;
    GrdMain->ApplyColumns();
}

void TfrmAssistantBookDetail::LoadDetail(const std::string& openingText, const std::string& directionText)
{
    // Header, opening row and totals row. The opening is written before the query, so a failed
    // query still leaves it on show.
    GrdMain->RowCount = 3;
    GrdMain->SetCellByName("FIX", 1, "1");
    GrdMain->SetCellByName("bFullname", 1, "期初");
    GrdMain->SetCellByName("Amount", 1, openingText);
    GrdMain->SetCellByName("DC", 1, directionText);
    // The opening arrives unsigned, so 贷 turns it negative: "100" with 贷 starts the balance at
    // -100. The fabs keeps the result negative even if the text had a sign.
    double balance = StrToAmount(openingText);
    if (directionText == "贷")
        balance = -std::fabs(balance);
    TSClientDataSet ds;
    const int rc = DmOpenProc("D_CW_FeiYongBookDetail;1", {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate"},
                              {Variant("D"), Variant(Params->GetParamValue(kAsAccount)), Variant(Params->GetParamValue(kAsDepartment)),
                               Variant(AssistantUnit(*Params)), Variant(Params->GetParamValue(kAsEmployee)),
                               Variant(Params->GetParamValue(kAsBegin)), Variant(Params->GetParamValue(kAsEnd))},
                              &ds);
    if (rc < 0 || !ds.Active())
        return;
    // Header, opening and totals take three rows: 4 lines give 7 rows, with the lines in rows 2 to
    // 5 and the totals in row 6.
    GrdMain->RowCount = ds.RecordCount() + 3;
    int n = 2;
    for (ds.First(); !ds.Eof(); ds.Next(), ++n) {
        GrdMain->SetCellByName("FIX", n, std::to_string(n));
        for (const char* f : {"bPersonCode", "bFullname", "Assistant", "Summary"})
            GrdMain->SetCellByName(f, n, ds.FieldByName(f)->AsString());
        // Which of these columns exist depends on the kind, so an absent one is skipped.
        for (const char* f : {"uFullname", "eFullname", "dFullname"})
            if (GrdMain->Columns->ByName(f))
                GrdMain->SetCellByName(f, n, ds.FieldByName(f)->AsString());
        const double d = ds.FieldByName("Debit")->AsFloat(), c = ds.FieldByName("Credit")->AsFloat();
        GrdMain->SetCellByName("Debit", n, assistMovement(d));
        GrdMain->SetCellByName("Credit", n, assistMovement(c));
        // From -100, a debit of 30 gives -70, shown as 70. Each balance builds on the line before,
        // so the order of the rows matters.
        balance += d - c;
        GrdMain->SetCellByName("DC", n, karst::ledger::LedgerSumDirection(balance));
        GrdMain->SetCellByName("Amount", n, assistAmount(balance));
        GrdMain->SetCellByName("BilID", n, std::to_string(ds.FieldByName("BilId")->AsInteger()));
    }
    // The totals row adds the movements; its balance is the closing one, not
    // a sum of the running balances.
    GrdMain->CalcTotals();
    const int total = GrdMain->RowCount - 1;
    GrdMain->SetCellByName("DC", total, karst::ledger::LedgerSumDirection(balance));
    GrdMain->SetCellByName("Amount", total, assistAmount(balance));
}

bool TfrmAssistantBookDetail::OpenVoucherOfRow()
{
    const int row = GrdMain->Row;
    // LoadDetail writes BilID for the voucher lines but not for the opening row, so that row, like
    // the header, ends in the message.
    const long long id = row > 0 ? StrToIntLoose(Trim(GrdMain->GetCellByName("BilID", row))) : 0;
    if (id == 0) {
        ShowMsgDlg("请将光标移到有凭证的数据行上,再调阅凭证！", "", mkInformation, {mbOK});
        return false;
    }
    OpenFunctionByCaption(static_cast<int>(id), 0, "凭证录入");
    return true;
}

TfrmAssistantBook* OpenAssistantBook(char kind, const TParamsList* conditions)
{
    if (kind == 0) {
        const int choice = ChooseOneOf("请选择汇总方式", {"部门辅助账", "客户辅助账", "供应商辅助账", "业务员辅助账"}, 1);
        // Guards the index into "DCPE": choice 3 gives 'P', and a choice outside 1 to 4 opens
        // nothing. The letters must follow the order of the captions.
        if (choice < 1 || choice > 4)
            return nullptr;
        kind = "DCPE"[choice - 1];
    }
    auto* w = new TfrmAssistantBook(Application, kind);
    // Given conditions skip the box. Their values and texts are set term by term in the window's
    // own list, so later changes of level do not touch the caller's list.
    if (conditions) {
        for (int i = 0; i < conditions->Count(); ++i) {
            const ToneTerm* t = conditions->TermAt(i);
            w->Params->SetParamValue(t->Kind, t->Value);
            w->Params->SetParamText(t->Kind, t->Text);
        }
    } else if (!w->ShowConditionDialog()) {
        delete w;
        return nullptr;
    }
    w->LoadBook();
    w->ShowConditionText();
    w->Show();
    return w;
}

TfrmAssistantBookDetail* OpenAssistantBookDetail(const TParamsList& conditions, char kind, const std::string& openingText,
                                                 const std::string& directionText, bool canPrint)
{
    auto* w = new TfrmAssistantBookDetail(Application, kind, conditions);
    w->CanPrint = canPrint;
    w->LoadDetail(openingText, directionText);
    w->ShowConditionText();
    w->Show();
    return w;
}
