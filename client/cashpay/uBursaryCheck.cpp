/*
 * Compares the cashier's journal with the ledger for one account, day by day. LoadData fetches the
 * daily debits and credits into the grid and the two opening balances into CashierOpening and
 * LedgerOpening. ComputeBalances then reads the movements back from the grid, works out running
 * balances and differences, and writes them into the remaining columns. The openings must
 * therefore be set and the grid filled before it runs.
 */
#include "uBursaryCheck.h"

#include "CashierForms.h"
#include "CashierRules.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

#include <algorithm>

#include <QLayout>

using namespace cashier;

TfrmBursaryCheck::TfrmBursaryCheck(TComponent* AOwner) : TfrmMDIParent("会计对账", AOwner)
{
    Name = "frmBursaryCheck";
    btnCondition = ToolButton(this, "btnCondition", "查询条件");
    btnHelp = ToolButton(this, "btnHelp", "帮助", tbtHelp);
    btnClose = ToolButton(this, "btnClose", "关闭", tbtClose);
    chkVoucher = new TCheckBox(this);
    chkVoucher->Name = "chkVoucher";
    chkVoucher->Parent = ToolBar;
    chkVoucher->Caption = "包含未记账凭证";
    chkVoucher->Checked = true;
    // Assigned after the initial tick is set, so that the tick cannot start LoadData while GrdMain
    // is still null. Later clicks reload at once with the conditions in force.
    chkVoucher->OnClick = [this](TObject*) { LoadData(); };
    GrdMain = cashier::ListGrid(this, PanelMain, "GrdMain");
    btnCondition->OnClick = [this](TObject*) {
        if (ShowConditionDialog())
            LoadData();
    };
    btnClose->OnClick = [this](TObject*) { Close(); };
    // A single cash or bank account (no class, no "all"), and the dates.
    AddParamTerms({bBtype, bDateBegin, bDateEnd});
    Params->SetEditKind(bBtype, 2);
    Params->SetSelectOptions(bBtype, TBaseSelectOptions{});
    Params->SetSubjectType(bBtype, stBankroll);
    Params->SetCheckSpace(bBtype, true);
}

void TfrmBursaryCheck::DeclareColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("FIX", "行号", colkind::Text, 0, 0, true);
    c.AddColumn("Date", "日期", colkind::Text, 0, 0, true);
    for (auto [f, cap] : {std::pair{"CNDebit", "出纳账"}, {"CWDebit", "会计账"}, {"DebitMargin", "差额"}, {"CNLend", "出纳账"},
                          {"CWLend", "会计账"}, {"LendMargin", "差额"}, {"CNYe", "出纳账"}, {"CWYe", "会计账"}, {"YeMargin", "差额"}})
        c.AddColumn(f, cap, colkind::Amount, 0, 0, true);
    c.SetFixed("FIX", true);
    // The three pairs sit under 借方金额, 贷方金额 and 余额 of a two-level header.
    const char* groups[3][3] = {{"CNDebit", "CWDebit", "DebitMargin"}, {"CNLend", "CWLend", "LendMargin"}, {"CNYe", "CWYe", "YeMargin"}};
    // The group number is the position of the heading added below: 0 debit, 1 credit, 2 balance.
    // The two lists must stay in the same order.
    for (int g = 0; g < 3; ++g)
        for (const char* f : groups[g])
            c.SetGroup(f, g);
    GrdMain->DispTotal = false;
    TStringList heads;
    heads.Add("借方金额");
    heads.Add("贷方金额");
    heads.Add("余额");
    GrdMain->SetTopHead(heads);
    GrdMain->ShowTwoHead = true;
    GrdMain->ApplyColumns();
}

void TfrmBursaryCheck::PlaceVoucherBox()
{
    // The bar's buttons where its layout puts them now.
    if (QLayout* l = ToolBar->layout())
        l->activate();
    // Finds the right edge of the rightmost visible button. With one at Left 140 and Width 60 the
    // edge is 200 and the box starts at 212. On a bar 36 high its top is (36 - 20) / 2 = 8; a bar
    // lower than the box gives 0 and not a negative top.
    int right = 0;
    for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
        TToolButton* b = ToolBar->Buttons(i);
        if (b->Visible)
            right = std::max(right, int(b->Left) + int(b->Width));
    }
    chkVoucher->SetBounds(right + 12, std::max(0, (int(ToolBar->Height) - 20) / 2), 130, 20);
}

void TfrmBursaryCheck::LoadData()
{
    // Repeated on each load, because the button positions are known only once the bar has been
    // laid out.
    PlaceVoucherBox();
    TParams out;
    // The last two arguments are outputs: the zeros only hold their places, and the opening
    // balances come back in out.
    const int rc = DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
               {Variant(Params->GetParamValue(1)), Variant(Params->GetParamValue(18)), Variant(Params->GetParamValue(19)),
                Variant(chkVoucher->Checked), Variant(0), Variant(0)},
               cdsGetRecordSet, &out);
    const TParam* cn = out.FindParam("@CNIni");
    const TParam* cw = out.FindParam("@CWIni");
    // An output that is absent counts as an opening of 0, so a figure from the previous account is
    // never carried over.
    CashierOpening = cn ? cn->AsFloat() : 0;
    LedgerOpening = cw ? cw->AsFloat() : 0;
    GrdMain->LoadFromDataSet(cdsGetRecordSet);
    ComputeBalances();
    // The cashier keeps journals of cash and bank accounts only: another
    // money account (其他货币资金) has nothing to compare, and an empty
    // list would read as books that agree.
    if (rc == -1)
        Info("\"" + Trim(Params->GetParamText(1)) + "\"不是现金或银行存款科目，出纳账中没有它的记录，不能对账！");
}

void TfrmBursaryCheck::ComputeBalances()
{
    std::vector<LedgerCheckDay> days;
    const int last = GrdMain->RowCount - 1;
    // Data rows start at grid row 1. Row 1 is handled even when RowCount is 1 and last is 0, so
    // days holds at least one entry.
    for (int r = 1; r <= std::max(1, last); ++r) {
        LedgerCheckDay d;
        d.cnDebit = Amount(GrdMain->GetCellByName("CNDebit", r));
        d.cnLend = Amount(GrdMain->GetCellByName("CNLend", r));
        d.cwDebit = Amount(GrdMain->GetCellByName("CWDebit", r));
        d.cwLend = Amount(GrdMain->GetCellByName("CWLend", r));
        days.push_back(d);
    }
    // Fills cnBalance, cwBalance and margin of each entry from the two openings and the daily
    // movements, so the entries must be in date order as shown in the grid.
    ComputeCheckBalances(CashierOpening, LedgerOpening, days, 2);
    for (size_t i = 0; i < days.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // Entry i belongs to grid row i + 1. Differences are cashier minus ledger: 500 against 450
        // gives 50, and a negative figure means the ledger has more.
        GrdMain->SetCellByName("DebitMargin", r, AmountText(days[i].cnDebit - days[i].cwDebit));
        GrdMain->SetCellByName("LendMargin", r, AmountText(days[i].cnLend - days[i].cwLend));
        GrdMain->SetCellByName("CNYe", r, AmountText(days[i].cnBalance));
        GrdMain->SetCellByName("CWYe", r, AmountText(days[i].cwBalance));
        GrdMain->SetCellByName("YeMargin", r, AmountText(days[i].margin));
    }
}

TfrmBursaryCheck* OpenBursaryCheck() { return OpenReportWindow<TfrmBursaryCheck>(); }
