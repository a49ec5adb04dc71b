// The detail ledger window on the demo: a drill-down's conditions open it
// without a box and its rows carry the book's figures; a cancelled box
// opens nothing; a row without a voucher says so.
#include "LedgerChecker.h"
#include "LedgerFixture.h"
#include "LedgerOpeners.h"
#include "MasterDataOpeners.h"
#include "uAccountBalence.h"
#include "uAccountDetial.h"
#include "uAssistantBook.h"
#include "uBilCount.h"
#include "uIniBursary.h"
#include "uLedgerConBox.h"
#include "uMultiBook.h"
#include "uSelectBaseDlg.h"

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uInterface.h"
#include "uOpeners.h"
#include "uSysComn.h"
#include "UiTesting.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include "database/TemplateBuilder.h"
#include "testing/ClientUiFixture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace ledgertest {
namespace {

using namespace karst::uitest;

class LedgerBookWindow : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterMasterDataOpeners();
        RegisterLedgerOpeners();
        LoadSystemSwitches();
    }
    std::string Day(const char* mmdd) { return std::to_string(karst::database::DemoYear) + "-" + mmdd; }
    // The auxiliary book of `kind` over an account and a date range.
    TfrmAssistantBook* AuxiliaryBook(char kind, const std::string& name, const std::string& account, const char* from,
                                     const char* to)
    {
        TParamsList c;
        c.AddTerm(1, "会计科目", name, account);
        c.AddTerm(18, "开始时间", Day(from), Day(from));
        c.AddTerm(19, "结束时间", Day(to), Day(to));
        return OpenAssistantBook(kind, &c);
    }
    // The multi-column ledger of an account over a date range, with or
    // without the unposted vouchers ("1" or "0").
    TfrmMultiBook* MultiBookByDates(const std::string& name, const std::string& account, const std::string& from,
                                    const std::string& to, const std::string& include = "1")
    {
        TParamsList c;
        c.AddTerm(1, "会计科目", name, account);
        c.AddTerm(18, "开始时间", from, from);
        c.AddTerm(19, "结束时间", to, to);
        c.AddTerm(15, "开始会计期间", "", "0", false);
        c.AddTerm(16, "结束会计期间", "", "0", false);
        c.AddTerm(42, "包含未记账凭证", include == "1" ? "是" : "否", include);
        return OpenMultiBook(&c);
    }
};

TEST_F(LedgerBookWindow, DrillDownOpensTheDetailLedgerWithoutABox)
{
    for (const char* include : {"1", "0"}) {
        SCOPED_TRACE(include);
        TParamsList list;
        list.AddTerm(15, "开始时间", Day("01-01"), Day("01-01"));
        list.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
        list.AddTerm(85, "会计科目", "银行存款", "0000100004");
        list.AddTerm(42, "包括未记账凭证", include, include);
        list.AddTerm(45, "bCustom04", "1", "1", false);
        const int before = Main->MDIChildCount();
        OpenFunctionByCaption(0, 0, "明细分类账", &list);
        ASSERT_EQ(Main->MDIChildCount(), before + 1);
        auto* f = dynamic_cast<TfrmAccountDetial*>(Main->MDIChildren(Main->MDIChildCount() - 1));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(list.GetParamValue(45), "1"); // the caller's list is left alone
        EXPECT_EQ(f->Params->FindTerm(45), nullptr);
        TVibGrid* g = f->GrdMain;
        ASSERT_GT(g->RowCount, 3);
        EXPECT_EQ(g->GetCellByName("Summary", 1), "期初");
        const int last = g->RowCount - 1;
        EXPECT_EQ(g->GetCellByName("Summary", last), "本年累计");
        EXPECT_EQ(g->GetCellByName("Summary", last - 1), "本月合计");
        // The closing is the trial balance's for the quarter.
        const std::string posted = std::string(include) == "1" ? "" : " and h.Accounter <> ''";
        const double close = Scalar("select b.DebitYe0 - b.LendYe0 + ifnull((select sum(a.debit - a.lend) from d_cw_Account a"
                                    " join d_CW_Bilndx h on h.BilId = a.BilId where h.draft = 2 and a.BId = b.Id" +
                                    posted + "), 0) from d_Bursary b where b.Id = '0000100004'")
                                 .toDouble();
        std::string want;
        AmountToStr(want, std::fabs(close));
        EXPECT_EQ(g->GetCellByName("Amount", last), want);
        EXPECT_EQ(g->GetCellByName("DC", last), close > 0 ? "借" : close < 0 ? "贷" : "平");
        // Lines carry their voucher; the 期初 row has none.
        EXPECT_FALSE(g->GetCellByName("BilId", 2).empty());
        g->Row = 1;
        ExpectMsg("请将光标移到有凭证的数据行上,再调阅凭证！");
        EXPECT_FALSE(f->OpenVoucherOfRow());
        Modal.Verify();
    }
}

TEST_F(LedgerBookWindow, CancelledBoxOpensNothing)
{
    Modal.ExpectForm("TfrmCWConBox", [](TForm& f) { f.ModalResult = mrCancel; });
    const int before = Main->MDIChildCount();
    EXPECT_EQ(OpenAccountDayDetial(), nullptr);
    EXPECT_EQ(Main->MDIChildCount(), before);
    Modal.Verify();
}

// The trial balance nets in its 合计 row and drills into the detail ledger
// from an account row only; the general ledger drills from a period row.
TEST_F(LedgerBookWindow, TrialBalanceAndGeneralLedgerDrillDown)
{
    TParamsList tb;
    tb.AddTerm(15, "开始时间", Day("01-01"), Day("01-01"));
    tb.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    tb.AddTerm(42, "包括未记账凭证", "是", "1");
    tb.AddTerm(44, "开始级次", "1", "0");
    tb.AddTerm(45, "结束级次", "9", "8");
    auto* f = OpenAccountBalence(&tb);
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    const int last = g->RowCount - 1;
    EXPECT_EQ(g->GetCellByName("Personcode", last), "合计");
    EXPECT_EQ(g->GetCellByName("DC1", last), "平");
    EXPECT_EQ(g->GetCellByName("DC2", last), "平");
    EXPECT_EQ(g->GetCellByName("DNow", last), g->GetCellByName("CNow", last));
    g->Row = last;
    const int before = Main->MDIChildCount();
    EXPECT_FALSE(f->DrillDown());
    int bank = 0;
    for (int r = 1; r < g->RowCount; ++r)
        if (g->GetCellByName("ID", r) == "0000100004")
            bank = r;
    ASSERT_GT(bank, 0);
    g->Row = bank;
    EXPECT_TRUE(f->DrillDown());
    ASSERT_EQ(Main->MDIChildCount(), before + 1);
    auto* d = dynamic_cast<TfrmAccountDetial*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->AccountId(), "0000100004");
    std::string want;
    AmountToStr(want, std::fabs(StrToAmount(g->GetCellByName("EndAmount", bank))));
    EXPECT_EQ(d->GrdMain->GetCellByName("Amount", d->GrdMain->RowCount - 1), want);

    TParamsList gl;
    gl.AddTerm(42, "包括未记账凭证", "是", "1");
    gl.AddTerm(48, "开始会计期间", "01", "1");
    gl.AddTerm(49, "结束会计期间", "03", "3");
    gl.AddTerm(1, "开始科目", "银行存款", "0000100004");
    gl.AddTerm(2, "结束科目", "银行存款", "0000100004");
    auto* l = OpenGeneralLedger(&gl);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->GrdMain->RowCount, 8);
    EXPECT_EQ(l->GrdMain->GetCellByName("Summary", 1), "期初余额");
    EXPECT_EQ(l->GrdMain->GetCellByName("Summary", 6), "本期合计");
    EXPECT_NEAR(StrToAmount(l->GrdMain->GetCellByName("Ye", 6)), StrToAmount(want), 0.005);
    // Every amount with the set's decimals, as the trial balance shows it.
    for (int r = 1; r < l->GrdMain->RowCount; ++r)
        for (const char* f : {"Debit", "Lend", "Ye"}) {
            const std::string t = l->GrdMain->GetCellByName(f, r);
            if (!t.empty()) {
                EXPECT_EQ(t.size() - t.find('.'), static_cast<size_t>(AmountDecimals + 1)) << f << r << " " << t;
            }
        }
    l->GrdMain->Row = 1;
    EXPECT_FALSE(l->DrillDown());
    l->GrdMain->Row = 6;
    const auto list = l->DrillDownConditions();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetParamValue(15), Day("03-01"));
    EXPECT_EQ(list->GetParamValue(16), Day("03-31"));
    EXPECT_EQ(list->GetParamValue(85), "0000100004");
    EXPECT_EQ(list->GetParamValue(45), "1");
}

// 结束级次 1 chosen in the trial balance's box lists the first-level accounts
// only, and an account whose sub-accounts are hidden (应交税金) still counts
// in its category's subtotal and in 合计: the figures are the liabilities'
// worked out from the openings and the voucher lines. A start level above
// the end level 1 is refused.
TEST_F(LedgerBookWindow, TrialBalanceEndLevelOneKeepsHiddenSubAccountsInTheTotals)
{
    TParamsList tb;
    tb.AddTerm(15, "开始时间", Day("01-01"), Day("01-01"));
    tb.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    tb.AddTerm(1, "开始科目", "短期借款", "0000200002");
    tb.AddTerm(2, "结束科目", "代销商品款", "0000200012");
    tb.AddTerm(42, "包括未记账凭证", "是", "1");
    tb.AddTerm(43, "只显示末级科目", "否", "0", false);
    tb.AddTerm(44, "开始级次", "1", "0", false);
    tb.AddTerm(45, "结束级次", "9", "8", false);
    auto* f = OpenAccountBalence(&tb);
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    auto rowOf = [g](const std::string& key, const char* field) {
        for (int r = 1; r < g->RowCount; ++r)
            if (Trim(g->GetCellByName(field, r)) == key)
                return r;
        return 0;
    };
    const std::string taxes = "0000200007", vatIn = "000020000700001";
    ASSERT_GT(rowOf(vatIn, "ID"), 0); // all levels at first

    Modal.ExpectForm("TfrmZConbox", [](TForm& form) {
        auto& box = static_cast<TfrmZConbox&>(form);
        ASSERT_NE(box.cobLevelEnd, nullptr);
        SelectItem(box.cobLevelStart, 1);
        SelectItem(box.cobLevelEnd, 0);
        Click(box.btnOk);
        EXPECT_NE(box.ModalResult, mrOk);
        SelectItem(box.cobLevelStart, 0);
        Click(box.btnOk);
    });
    ExpectMsg("开始科目级次不能大于结束科目级次！");
    Click(f->tbtCondition);
    Modal.Verify();
    EXPECT_EQ(f->Params->GetParamValue(45), "0");
    EXPECT_EQ(rowOf(vatIn, "ID"), 0);
    const int taxRow = rowOf(taxes, "ID");
    ASSERT_GT(taxRow, 0);

    // The liabilities' closing and range movements from the stored data.
    const std::string lines = "from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId join d_Bursary b on b.Id = a.BId"
                              " where h.draft = 2 and b.SonNum = 0 and substr(b.Id, 1, 5) = '00002' and h.Date >= '" +
                              Day("01-01") + "' and h.Date <= '" + Day("03-31") + " 23:59:59'";
    const double opening =
        Scalar("select ifnull(sum(DebitYe0 - LendYe0), 0) from d_Bursary where SonNum = 0 and deleted = 0 and substr(Id, 1, 5) = '00002'")
            .toDouble();
    const double debit = Scalar("select ifnull(sum(a.debit), 0) " + lines).toDouble();
    const double credit = Scalar("select ifnull(sum(a.lend), 0) " + lines).toDouble();
    const double closing = opening + debit - credit;
    ASSERT_GT(std::fabs(StrToAmount(g->GetCellByName("EndAmount", taxRow))), 0.005); // the hidden lines matter
    for (const char* caption : {"负债类小计", "合计"}) {
        SCOPED_TRACE(caption);
        const int r = rowOf(caption, "Personcode");
        ASSERT_GT(r, 0);
        EXPECT_NEAR(StrToAmount(g->GetCellByName("DNow", r)), debit, 0.005);
        EXPECT_NEAR(StrToAmount(g->GetCellByName("CNow", r)), credit, 0.005);
        EXPECT_NEAR(StrToAmount(g->GetCellByName("EndAmount", r)), std::fabs(closing), 0.005);
        EXPECT_EQ(g->GetCellByName("DC2", r), closing > 0.005 ? "借" : closing < -0.005 ? "贷" : "平");
    }
}

// The general ledger from the menu, its range picked as the operator does:
// 应交税金 found in the picker and taken with 选中 as both start and end
// account. The book lists the parent first, then its sub-accounts, and the
// parent's balance after each period is the one worked out from the
// openings and the voucher lines of its sub-accounts.
TEST_F(LedgerBookWindow, GeneralLedgerOfAParentAccountPickedInTheBox)
{
    const std::string taxes = "0000200007";
    auto pickTaxes = [&](TForm& form) {
        auto& p = dynamic_cast<TfrmSelectBase&>(form);
        p.edtQueryStr->Text = "2171";
        Click(p.btnLooK);
        int row = -1;
        for (int r = 1; r < p.GrdMain->RowCount; ++r)
            if (Trim(p.GrdMain->GetCellByName("ID", r)) == taxes)
                row = r;
        ASSERT_GT(row, 0);
        p.SetRow(row);
        Click(p.btnSelect);
    };
    Modal.ExpectForm("TfrmZConbox", [&](TForm& f) {
        auto& box = static_cast<TfrmZConbox&>(f);
        for (int kind : {1, 2}) {
            TSLabelBtnEdit* edit = nullptr;
            for (const auto& e : box.Editors)
                if (auto* b = dynamic_cast<TSLabelBtnEdit*>(e.Control); b && static_cast<int>(b->ParaType) == kind)
                    edit = b;
            ASSERT_NE(edit, nullptr) << kind;
            Click(edit->Button());
            EXPECT_EQ(Trim(std::string(edit->Typeid)), taxes) << kind;
        }
        Click(box.btnOk);
    });
    Modal.ExpectForm("TfrmSelectBase", pickTaxes);
    Modal.ExpectForm("TfrmSelectBase", pickTaxes);
    auto* l = OpenGeneralLedger();
    Modal.Verify();
    ASSERT_NE(l, nullptr);
    TVibGrid* g = l->GrdMain;
    ASSERT_GT(g->RowCount, 1);
    EXPECT_EQ(Trim(g->GetCellByName("ID", 1)), taxes);
    EXPECT_EQ(g->GetCellByName("Summary", 1), "期初余额");
    std::set<std::string> ids;
    for (int r = 1; r < g->RowCount; ++r)
        ids.insert(Trim(g->GetCellByName("ID", r)));
    EXPECT_EQ(ids.size(), 5u); // the parent and its four sub-accounts
    const double opening =
        Scalar("select ifnull(sum(DebitYe0 - LendYe0), 0) from d_Bursary where SonNum = 0 and Id like '" + taxes + "%'").toDouble();
    int periods = 0;
    for (int r = 1; r < g->RowCount && Trim(g->GetCellByName("ID", r)) == taxes; ++r) {
        if (g->GetCellByName("Summary", r) != "本期合计")
            continue;
        ++periods;
        const std::string month = g->GetCellByName("Month", r);
        SCOPED_TRACE(month);
        // Unposted vouchers are left out, as the box's default asks.
        const double balance =
            opening + Scalar("select ifnull(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                             " where h.draft = 2 and h.Accounter <> '' and a.BId like '" + taxes + "%' and h.period <= " + month)
                          .toDouble();
        EXPECT_NEAR(StrToAmount(g->GetCellByName("Ye", r)), std::fabs(balance), 0.005);
        EXPECT_EQ(g->GetCellByName("DC", r), balance > 0.005 ? "借" : balance < -0.005 ? "贷" : "平");
    }
    EXPECT_GT(periods, 0);
}

// The openings window: an opening stored on the account's side shows as
// 期初余额 and 年初余额 (the 500/300 case), a parent's opening is refused
// with its code and nothing written, and the refusals of editing.
TEST_F(LedgerBookWindow, OpeningsWindow)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    auto* f = OpenIniBursary();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->StoreOpening("0000200001", "C", 500, 100, 300, 0));
    int row = 0;
    for (int r = 1; r < f->GrdMain->RowCount; ++r)
        if (f->GrdMain->GetCellByName("ID", r) == "0000200001")
            row = r;
    ASSERT_GT(row, 0);
    EXPECT_EQ(StrToAmount(f->GrdMain->GetCellByName("Init", row)), 500);
    EXPECT_EQ(StrToAmount(f->GrdMain->GetCellByName("Init00", row)), 300);
    EXPECT_EQ(f->GrdMain->GetCellByName("DC", row), "贷");
    EXPECT_EQ(Scalar("select LendYe0 from d_Bursary where Id = '0000200001'").toDouble(), 500);

    const double parent = Scalar("select LendYe0 - DebitYe0 from d_Bursary where Id = '0000200007'").toDouble();
    ExpectMsg("数据操作失败!(错误编码：-2)");
    EXPECT_FALSE(f->StoreOpening("0000200007", "C", 999, 0, 0, 0));
    Modal.Verify();
    EXPECT_EQ(Scalar("select LendYe0 - DebitYe0 from d_Bursary where Id = '0000200007'").toDouble(), parent);

    f->CapitalId = "0000500001";
    struct Case {
        bool autoSum;
        int sons;
        const char* id;
        std::string refusal;
    };
    for (const Case& k : {Case{false, 2, "0000200007", "不能修改一类会计科目期数据初"},
                          Case{true, 0, "0000500001", "不能修改\"实收资本\"期数据初"}, Case{false, 0, "0000500001", ""},
                          Case{true, 0, "0000100004", ""}}) {
        f->AutoSum = k.autoSum;
        EXPECT_EQ(f->ModifyRefusal(k.sons, k.id, "实收资本"), k.refusal) << k.id;
    }
    // The balance of the openings: the figures sum the leaves by class.
    const auto t = f->Balance();
    double assets = 0;
    for (const auto& r : Query("select DebitYe0 - LendYe0 from d_Bursary where SonNum = 0 and Id like '00001%'").rows)
        assets += r[0].toDouble();
    EXPECT_NEAR(t.S[0], assets, 0.005);
}

// The multi-column ledger of 应交税金 across February and March: one column
// per sub-account, totals after each month, voucher rows open their voucher;
// a range without movements shows only the opening row.
TEST_F(LedgerBookWindow, MultiColumnLedger)
{
    auto* f = MultiBookByDates("应交税金", "0000200007", Day("02-01"), Day("03-31"));
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    EXPECT_FALSE(f->NoMovements);
    EXPECT_EQ(g->GetCellByName("Memo", 1), "上期余额");
    EXPECT_EQ(g->GetCellByName("Direction", 1), "贷");
    EXPECT_NE(g->Columns->ByName("B000020000700001"), nullptr);
    EXPECT_NE(g->Columns->ByName("B000020000700002"), nullptr);
    int months = 0;
    for (int r = 1; r < g->RowCount; ++r)
        if (g->GetCellByName("Memo", r) == "本月合计")
            ++months;
    EXPECT_EQ(months, 2);
    EXPECT_EQ(g->GetCellByName("Memo", g->RowCount - 1), "本年累计");
    g->Row = 1;
    ExpectMsg("请将光标移动到有发生的数据行上,再调用凭证!");
    EXPECT_FALSE(f->OpenVoucherOfRow());
    Modal.Verify();

    auto* empty = MultiBookByDates("应交税金", "0000200007", Day("12-01"), Day("12-31"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->NoMovements);
    EXPECT_EQ(empty->GrdMain->RowCount, 2);
}

// The multi-column ledger's grid cells: every voucher row and every month's
// total has sub-account cells summing to its amount on the account's side,
// voucher rows name exactly the stored vouchers touching the account in the
// range, and a second query into the same window leaves no row of the first.
TEST_F(LedgerBookWindow, MultiColumnLedgerCellsAddUp)
{
    auto* f = MultiBookByDates("应交税金", "0000200007", Day("01-01"), Day("03-31"));
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    auto number = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return text.empty() ? 0.0 : std::stod(text);
    };
    auto check = [&](const std::string& from, const std::string& to) {
        int first = -1, last = -1;
        ASSERT_TRUE(g->Columns->GroupRange(0, first, last));
        std::set<std::string> shown, stored;
        int sums = 0;
        for (int r = 2; r < g->RowCount; ++r) {
            const std::string memo = g->GetCellByName("Memo", r);
            const std::string bilId = g->GetCellByName("BilId", r);
            if (!bilId.empty()) {
                shown.insert(bilId);
                EXPECT_GE(g->GetCellByName("Date", r), from) << r;
                EXPECT_LE(g->GetCellByName("Date", r), to) << r;
            } else if (memo != "本月合计") {
                continue;
            }
            double columns = 0;
            for (int k = first; k <= last; ++k)
                columns += number(g->GetCellAt(k, r));
            // 应交税金 is a credit-side account: its columns hold credits less debits.
            EXPECT_NEAR(columns, number(g->GetCellByName("ALend", r)) - number(g->GetCellByName("ADebit", r)), 0.005) << r;
            ++sums;
        }
        for (const auto& row : Query("select distinct a.BilId from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                     " where h.draft = 2 and a.BId like '0000200007%' and a.Date >= '" + from + "' and a.Date <= '" +
                                     to + "'")
                                   .rows)
            stored.insert(std::to_string(row[0].toInt64()));
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(shown, stored);
        EXPECT_GT(sums, static_cast<int>(stored.size()));
    };
    {
        SCOPED_TRACE("the quarter");
        check(Day("01-01"), Day("03-31"));
    }
    const int quarterRows = g->RowCount;
    f->Params->SetParamValue(18, Day("03-01"));
    f->Params->SetParamValue(19, Day("03-31"));
    f->Query();
    EXPECT_LT(g->RowCount, quarterRows);
    {
        SCOPED_TRACE("March");
        check(Day("03-01"), Day("03-31"));
    }
    f->Close();
}

// The multi-column ledger of a small credit-side parent, every cell against
// figures worked by hand: two sub-accounts (the second with a leaf under
// it, whose lines count in its column) with openings of 100 and 50, a
// January voucher before the range, February's vouchers put in order by
// number within their day (a voucher of two lines on one sub-account and a
// line on the leaf), an unposted one, and a March voucher that turns the
// balance to the debit side. With and without the unposted voucher.
TEST_F(LedgerBookWindow, MultiColumnLedgerFiguresByHand)
{
    const std::string p = "0000200099", s1 = p + "00001", s2 = p + "00002", leaf = s2 + "00001", cash = "0000100003";
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, leveal, LendYe0) values"
         " ('" + p + "', '00002', 2, '2199', '测试多栏', '测试多栏', 'C', 2, 150),"
         " ('" + s1 + "', '" + p + "', 0, '219901', '多栏甲', '多栏甲', 'C', 3, 100),"
         " ('" + s2 + "', '" + p + "', 1, '219902', '多栏乙', '多栏乙', 'C', 3, 50),"
         " ('" + leaf + "', '" + s2 + "', 0, '21990201', '多栏乙一', '多栏乙一', 'C', 4, 50)");
    const long long first = Scalar("select max(BilId) from d_CW_Bilndx").toInt64() + 1;
    struct Line {
        std::string bid;
        double debit, lend;
    };
    struct Voucher {
        const char* mmdd;
        int no;
        bool posted;
        const char* summary;
        std::vector<Line> lines;
    };
    const std::vector<Voucher> vouchers{
        {"01-20", 1, true, "一月", {{s1, 0, 30}, {cash, 30, 0}}},
        {"02-05", 7, true, "二月七", {{s1, 0, 12}, {s1, 0, 8}, {leaf, 0, 10}, {cash, 30, 0}}},
        {"02-05", 3, true, "二月三", {{s1, 5, 0}, {cash, 0, 5}}},
        {"02-20", 9, false, "未记账", {{leaf, 0, 8}, {cash, 8, 0}}},
        {"03-10", 2, true, "三月", {{leaf, 250, 0}, {cash, 0, 250}}},
    };
    for (size_t v = 0; v < vouchers.size(); ++v) {
        const Voucher& x = vouchers[v];
        const std::string id = std::to_string(first + static_cast<long long>(v)), day = Day(x.mmdd),
                          period = std::to_string(std::stoi(std::string(x.mmdd).substr(0, 2)));
        Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values (" + id + ", '" + day +
             "', '" + x.summary + "', 1, " + std::to_string(x.no) + ", " + period + ", 2, '" + (x.posted ? "00000" : "") + "')");
        int line = 0;
        for (const Line& l : x.lines)
            Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values (" + id + ", " +
                 std::to_string(++line) + ", '" + day + "', " + period + ", '" + l.bid + "', " + std::to_string(l.debit) + ", " +
                 std::to_string(l.lend) + ")");
    }
    const std::string type = Scalar("select Name from d_cw_CountType where Id = 1").toString() + "_";
    auto bil = [&](int v) { return std::to_string(first + v); };
    // A row as the grid shows it: memo, date, voucher, amounts, side and
    // balance, the two sub-accounts' columns (blank reads 0), the voucher id.
    struct Want {
        std::string memo, date, voucher;
        double debit, lend;
        const char* side;
        double balance, c1, c2;
        std::string bilId;
    };
    struct Case {
        const char* include;
        std::vector<Want> rows;
    };
    // Opening 150 + 30 = 180 on the credit side (sub-accounts 130 and 50).
    // February: -5, +30 (20 and 10), +8 unposted; March: -250 on the leaf.
    const Case cases[] = {
        {"1",
         {{"上期余额", "", "", 0, 0, "贷", 180, 130, 50, ""},
          {"二月三", Day("02-05"), type + "3", 5, 0, "贷", 175, -5, 0, bil(2)},
          {"二月七", Day("02-05"), type + "7", 0, 30, "贷", 205, 20, 10, bil(1)},
          {"未记账", Day("02-20"), type + "9", 0, 8, "贷", 213, 0, 8, bil(3)},
          {"本月合计", "", "", 5, 38, "贷", 213, 15, 18, ""},
          {"本年累计", "", "", 5, 68, "贷", 213, 145, 68, ""},
          {"三月", Day("03-10"), type + "2", 250, 0, "借", 37, 0, -250, bil(4)},
          {"本月合计", "", "", 250, 0, "借", 37, 0, -250, ""},
          {"本年累计", "", "", 255, 68, "借", 37, 145, -182, ""}}},
        {"0",
         {{"上期余额", "", "", 0, 0, "贷", 180, 130, 50, ""},
          {"二月三", Day("02-05"), type + "3", 5, 0, "贷", 175, -5, 0, bil(2)},
          {"二月七", Day("02-05"), type + "7", 0, 30, "贷", 205, 20, 10, bil(1)},
          {"本月合计", "", "", 5, 30, "贷", 205, 15, 10, ""},
          {"本年累计", "", "", 5, 60, "贷", 205, 145, 60, ""},
          {"三月", Day("03-10"), type + "2", 250, 0, "借", 45, 0, -250, bil(4)},
          {"本月合计", "", "", 250, 0, "借", 45, 0, -250, ""},
          {"本年累计", "", "", 255, 60, "借", 45, 145, -190, ""}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.include);
        auto* f = MultiBookByDates("测试多栏", p, Day("02-01"), Day("03-31"), k.include);
        ASSERT_NE(f, nullptr);
        TVibGrid* g = f->GrdMain;
        EXPECT_EQ(g->Columns->ByName("B" + s1)->Title, "多栏甲");
        EXPECT_EQ(g->Columns->ByName("B" + s2)->Title, "多栏乙");
        EXPECT_EQ(g->Columns->ByName("B" + leaf), nullptr);
        ASSERT_EQ(g->RowCount - 1, static_cast<int>(k.rows.size()));
        for (size_t i = 0; i < k.rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            const Want& w = k.rows[i];
            SCOPED_TRACE(w.memo + " " + std::to_string(r));
            EXPECT_EQ(g->GetCellByName("FIX", r), std::to_string(r));
            EXPECT_EQ(g->GetCellByName("Memo", r), w.memo);
            EXPECT_EQ(g->GetCellByName("Date", r), w.date);
            EXPECT_EQ(g->GetCellByName("TypeName", r), w.voucher);
            EXPECT_EQ(g->GetCellByName("Direction", r), w.side);
            EXPECT_EQ(g->GetCellByName("BilId", r), w.bilId);
            const std::pair<const char*, double> amounts[] = {{"ADebit", w.debit}, {"ALend", w.lend}, {"YE", w.balance}};
            for (const auto& [name, want] : amounts) {
                EXPECT_NEAR(StrToAmount(g->GetCellByName(name, r)), want, 0.005) << name;
                // Only the balance shows a zero; the other amounts leave it blank.
                if (want == 0 && std::string(name) != "YE")
                    EXPECT_EQ(g->GetCellByName(name, r), "") << name;
            }
            EXPECT_NEAR(StrToAmount(g->GetCellByName("B" + s1, r)), w.c1, 0.005);
            EXPECT_NEAR(StrToAmount(g->GetCellByName("B" + s2, r)), w.c2, 0.005);
            EXPECT_EQ(g->GetCellByName("B" + s1, r).empty(), w.c1 == 0);
            EXPECT_EQ(g->GetCellByName("B" + s2, r).empty(), w.c2 == 0);
        }
        f->Close();
    }
}

// A credit-side account opening in debit (as a tax account does after the
// purchases' input tax): the book's only row shows the balance under 借,
// never as a negative amount under 贷; the sub-account's column keeps its
// figure on the account's side.
TEST_F(LedgerBookWindow, MultiColumnLedgerOpeningInDebitOfACreditAccount)
{
    const std::string p = "0000200099", s1 = p + "00001";
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, leveal, DebitYe0) values"
         " ('" + p + "', '00002', 1, '2199', '测试多栏', '测试多栏', 'C', 2, 443.3),"
         " ('" + s1 + "', '" + p + "', 0, '219901', '多栏甲', '多栏甲', 'C', 3, 443.3)");
    auto* f = MultiBookByDates("测试多栏", p, Day("02-01"), Day("03-31"));
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    ASSERT_EQ(g->RowCount, 2);
    EXPECT_EQ(g->GetCellByName("Memo", 1), "上期余额");
    EXPECT_EQ(g->GetCellByName("Direction", 1), "借");
    EXPECT_NEAR(StrToAmount(g->GetCellByName("YE", 1)), 443.3, 0.005);
    EXPECT_EQ(g->GetCellByName("YE", 1).find('-'), std::string::npos) << g->GetCellByName("YE", 1);
    EXPECT_NEAR(StrToAmount(g->GetCellByName("B" + s1, 1)), -443.3, 0.005);
    f->Close();
}

// A company whose periods run from the 26th to the 25th: the multi-column
// ledger totals each period, as the trial balance does, and not each
// calendar month. A voucher of January 26 is the second period's, one of
// February 26 the third's.
TEST_F(LedgerBookWindow, MultiColumnLedgerTotalsEachAccountingPeriod)
{
    const int y = karst::database::DemoYear;
    auto day = [](int year, int month, int d) {
        char out[16];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, d);
        return std::string(out);
    };
    for (int m = 1; m <= 12; ++m)
        Exec("update d_MonthProc set StartDate = '" + (m == 1 ? day(y - 1, 12, 26) : day(y, m - 1, 26)) + "', EndDate = '" +
             day(y, m, 25) + "' where period = " + std::to_string(m));
    const std::string p = "0000200099", s1 = p + "00001", cash = "0000100003";
    Exec("insert into d_Bursary (Id, ParId, SonNum, PersonCode, FullName, Name, DC, leveal) values"
         " ('" + p + "', '00002', 1, '2199', '测试多栏', '测试多栏', 'C', 2),"
         " ('" + s1 + "', '" + p + "', 0, '219901', '多栏甲', '多栏甲', 'C', 3)");
    const long long first = Scalar("select max(BilId) from d_CW_Bilndx").toInt64() + 1;
    const struct {
        std::string date;
        int period;
        double lend;
    } vouchers[] = {{day(y, 1, 25), 1, 10}, {day(y, 1, 26), 2, 20}, {day(y, 2, 1), 2, 30}, {day(y, 2, 25), 2, 40},
                    {day(y, 2, 26), 3, 50}};
    long long id = first;
    for (const auto& v : vouchers) {
        const std::string bil = std::to_string(id++), period = std::to_string(v.period), lend = std::to_string(v.lend);
        Exec("insert into d_CW_Bilndx (BilId, Date, summary, counttype, No, period, draft, Accounter) values (" + bil + ", '" +
             v.date + "', '期间', 1, " + bil + ", " + period + ", 2, '00000')");
        Exec("insert into d_cw_Account (BilId, LineNo, Date, period, BId, debit, lend) values (" + bil + ", 1, '" + v.date +
             "', " + period + ", '" + s1 + "', 0, " + lend + "), (" + bil + ", 2, '" + v.date + "', " + period + ", '" + cash +
             "', " + lend + ", 0)");
    }
    auto* f = MultiBookByDates("测试多栏", p, day(y, 1, 1), day(y, 2, 28));
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    // Each total row: its memo, the credits it sums, the sub-account's column.
    std::vector<std::pair<std::string, double>> totals;
    for (int r = 2; r < g->RowCount; ++r)
        if (g->GetCellByName("BilId", r).empty())
            totals.emplace_back(g->GetCellByName("Memo", r), StrToAmount(g->GetCellByName("ALend", r)));
    const std::vector<std::pair<std::string, double>> want{{"本月合计", 10}, {"本年累计", 10},  {"本月合计", 90},
                                                           {"本年累计", 100}, {"本月合计", 50}, {"本年累计", 150}};
    EXPECT_EQ(totals, want);
    // The third period's total stands after its only voucher.
    EXPECT_EQ(g->GetCellByName("Date", g->RowCount - 3), day(y, 2, 26));
    EXPECT_NEAR(StrToAmount(g->GetCellByName("B" + s1, g->RowCount - 2)), 50, 0.005);
    f->Close();
}

// The multi-column ledger's two-level header: the sub-account columns, in
// one block and captioned with their full names, stand under the
// account's balance side word; the fixed columns are in no group. A
// credit-side and a debit-side parent, with and without movements.
TEST_F(LedgerBookWindow, MultiBookTwoLevelHeader)
{
    const std::string debitParent =
        Scalar("select min(Id) from d_Bursary where SonNum > 0 and DC = 'D' and deleted = 0").toString();
    ASSERT_FALSE(debitParent.empty());
    struct Case {
        std::string account, from, to, side;
    };
    const Case cases[] = {
        {"0000200007", Day("02-01"), Day("03-31"), "贷方"},
        {"0000200007", Day("12-01"), Day("12-31"), "贷方"},
        {debitParent, Day("01-01"), Day("12-31"), "借方"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.account + " " + k.from);
        auto* f = MultiBookByDates("", k.account, k.from, k.to);
        ASSERT_NE(f, nullptr);
        TVibGrid* g = f->GrdMain;
        EXPECT_TRUE(g->ShowTwoHead);
        ASSERT_EQ(g->TopHead.Count(), 1);
        EXPECT_EQ(g->TopHead[0], k.side);
        const std::pair<const char*, const char*> fixed[] = {{"FIX", "行号"},   {"Date", "日期"},  {"TypeName", "凭证号"},
                                                             {"Memo", "摘要"},  {"ADebit", "借方"}, {"ALend", "贷方"},
                                                             {"Direction", "方向"}, {"YE", "余额"}};
        for (const auto& [name, title] : fixed) {
            const TGridColumn* col = g->Columns->ByName(name);
            ASSERT_NE(col, nullptr) << name;
            EXPECT_EQ(col->Title, title);
            EXPECT_EQ(col->Group, -1) << name;
        }
        const auto subs = Query("select Id, FullName from d_Bursary where ParId = '" + k.account + "' and deleted = 0 order by Id");
        ASSERT_FALSE(subs.rows.empty());
        int first = -1, last = -1;
        ASSERT_TRUE(g->Columns->GroupRange(0, first, last));
        ASSERT_EQ(last - first + 1, static_cast<int>(subs.rows.size()));
        std::map<std::string, std::string> expected, shown;
        for (const auto& r : subs.rows)
            expected["B" + Trim(r[0].toString())] = r[1].toString();
        for (int i = first; i <= last; ++i) {
            const TGridColumn* col = g->Columns->GetGridColumn(i);
            EXPECT_EQ(col->Group, 0) << col->FieldName;
            shown[col->FieldName] = col->Title;
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(g->Columns->GetGroup("BilId"), -1);
        f->Close();
    }
}

// The auxiliary book of 应收账款 by client: the tree's groups open their
// members, the list shows every client, a leaf's detail continues from its
// opening; the department book sends the trading unit of its condition.
TEST_F(LedgerBookWindow, AuxiliaryBookByClient)
{
    auto* f = AuxiliaryBook('C', "应收账款", "0000100005", "01-01", "03-31");
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    int group = 0;
    for (int r = 1; r < g->RowCount - 1; ++r)
        if (g->GetCellByName("FIX", r).find("..") != std::string::npos)
            group = r;
    ASSERT_GT(group, 0);
    const std::string groupDebit = g->GetCellByName("Debit", group);
    g->Row = group;
    f->RowDblClick();
    EXPECT_TRUE(f->tbtUp->Enabled);
    double members = 0;
    for (int r = 1; r < g->RowCount - 1; ++r)
        members += StrToAmount(g->GetCellByName("Debit", r));
    EXPECT_NEAR(members, StrToAmount(groupDebit), 0.005);
    f->UpClick();
    EXPECT_FALSE(f->tbtUp->Enabled);
    f->ToggleList(0);
    EXPECT_EQ(f->tbtList->Caption, "分类");
    EXPECT_EQ(g->RowCount - 2, static_cast<int>(Scalar("select count(*) from d_Utype where SonNum = 0 and deleted = 0 and Id <> '00000'").toInt64()));
    int busy = 1;
    for (int r = 1; r < g->RowCount - 1; ++r)
        if (StrToAmount(g->GetCellByName("Debit", r)) > StrToAmount(g->GetCellByName("Debit", busy)))
            busy = r;
    g->Row = busy;
    const int before = Main->MDIChildCount();
    f->RowDblClick();
    ASSERT_EQ(Main->MDIChildCount(), before + 1);
    auto* d = dynamic_cast<TfrmAssistantBookDetail*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GrdMain->GetCellByName("bFullname", 1), "期初");
    const int last = d->GrdMain->RowCount - 2;
    ASSERT_GT(last, 1);
    EXPECT_EQ(d->GrdMain->GetCellByName("Amount", last), g->GetCellByName("AmountAll", busy));

    // 往来单位 filters the department book.
    TParamsList u;
    u.AddTerm(4, "往来单位", "x", "NOBODY");
    EXPECT_EQ(AssistantUnit(u), "NOBODY");
    u.AddTerm(6, "客户", "y", "0000200001");
    EXPECT_EQ(AssistantUnit(u), "0000200001");
}

// The summary of every auxiliary book heads its two 方向 and 余额 pairs and
// its movements with 期初, 发生额 and 期末 on the second header line; the
// code and name span both lines.
TEST_F(LedgerBookWindow, AuxiliaryBookHeadsOpeningMovementsAndClosing)
{
    for (const char kind : {'D', 'C', 'P', 'E'}) {
        SCOPED_TRACE(kind);
        auto* f = AuxiliaryBook(kind, "应收账款", "0000100005", "03-01", "03-31");
        ASSERT_NE(f, nullptr);
        TVibGrid* g = f->GrdMain;
        EXPECT_TRUE(g->ShowTwoHead);
        ASSERT_EQ(g->TopHead.Count(), 3);
        const char* tops[] = {"期初", "发生额", "期末"};
        const std::vector<std::pair<const char*, const char*>> under[] = {
            {{"DC", "方向"}, {"Amount", "余额"}}, {{"Debit", "借方"}, {"Credit", "贷方"}}, {{"DC1", "方向"}, {"AmountAll", "余额"}}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(g->TopHead[k], tops[k]);
            int first = -1, last = -1;
            ASSERT_TRUE(g->Columns->GroupRange(k, first, last)) << tops[k];
            ASSERT_EQ(last - first + 1, 2) << tops[k];
            for (int i = first; i <= last; ++i) {
                EXPECT_EQ(g->Columns->GetGridColumn(i)->FieldName, under[k][static_cast<size_t>(i - first)].first);
                EXPECT_EQ(g->Columns->GetGridColumn(i)->Title, under[k][static_cast<size_t>(i - first)].second);
            }
        }
        for (const char* name : {"FIX", "PersonCode", "Fullname"})
            EXPECT_EQ(g->Columns->GetGroup(name), -1) << name;
        f->Close();
    }
}

// The client book of 应收账款 and the supplier book of 应付账款 for March, as
// one list: every partner opens on its opening plus what its bills moved
// before March and ends on its balance of receivables or payables (every
// bill of the quarter cited first); the totals row is the account's own
// opening and closing of the ledger.
TEST_F(LedgerBookWindow, AuxiliaryBooksOfPartnersStartFromTheirOpenings)
{
    for (const auto& row : Query("select BilId from d_Bilndx b join d_Biltype t on t.Biltype = b.BilType"
                                 " where b.Draft = 2 and b.VchBilId = 0 and t.CreateVoucher = 1 and b.BilId in"
                                 " (select BilId from d_ArapMove)")
                               .rows)
        ASSERT_EQ(DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {row[0], Variant("")}), 0) << row[0].toString();
    ASSERT_EQ(Scalar("select count(*) from d_ArapMove m join d_Bilndx b on b.BilId = m.BilId where b.VchBilId = 0").toInt64(), 0);
    const struct {
        char kind;
        const char* account;
        const char* balance;   // debit positive
    } books[] = {{'C', "0000100005", "YSAmount"}, {'P', "0000200001", "-YFAmount"}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.kind);
        auto* f = AuxiliaryBook(b.kind, b.account, b.account, "03-01", "03-31");
        ASSERT_NE(f, nullptr);
        f->ToggleList(0);
        TVibGrid* g = f->GrdMain;
        auto shown = [g](const char* dc, const char* amount, int r) {
            const double x = StrToAmount(g->GetCellByName(amount, r));
            return g->GetCellByName(dc, r) == "贷" ? -x : x;
        };
        auto partner = [&](const std::string& uid, const std::string& dateCheck) {
            return Scalar(std::string("select ifnull(sum(") + b.balance + "), 0) from d_ArapMove where Uid = '" + uid +
                          "' and " + dateCheck)
                .toDouble();
        };
        const int total = g->RowCount - 1;
        ASSERT_GT(total, 1);
        int opened = 0;
        for (int r = 1; r < total; ++r) {
            const std::string uid = Trim(g->GetCellByName("ID", r));
            SCOPED_TRACE(uid);
            const double opening = partner(uid, "Date < '" + Day("03-01") + "'");
            opened += std::fabs(opening) > 0.005 ? 1 : 0;
            EXPECT_NEAR(shown("DC", "Amount", r), opening, 0.005);
            EXPECT_NEAR(shown("DC1", "AmountAll", r), partner(uid, "Date <= '" + Day("03-31") + "'"), 0.005);
        }
        EXPECT_GT(opened, 0);
        const auto ledger = Query(std::string("select DebitYe2 - LendYe2, DebitYe3 - LendYe3 from d_Bursary where Id = '") +
                                  b.account + "'");
        ASSERT_EQ(ledger.rows.size(), 1u);
        EXPECT_NEAR(shown("DC", "Amount", total), ledger.rows[0][0].toDouble(), 0.005);
        EXPECT_NEAR(shown("DC1", "AmountAll", total), ledger.rows[0][1].toDouble(), 0.005);
        f->Close();
    }
    // 明远贸易 owes what its bills leave, on the debit side.
    auto* f = AuxiliaryBook('C', "应收账款", "0000100005", "01-01", "03-31");
    ASSERT_NE(f, nullptr);
    f->ToggleList(0);
    const int row = f->GrdMain->FindRow("ID", "0000200001");
    ASSERT_GT(row, 0);
    EXPECT_EQ(f->GrdMain->GetCellByName("Fullname", row), "明远贸易有限公司");
    EXPECT_EQ(f->GrdMain->GetCellByName("DC1", row), "借");
    EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("AmountAll", row)), 12486.50, 0.005);
    EXPECT_NEAR(StrToAmount(f->GrdMain->GetCellByName("Amount", row)), 25000, 0.005);
}

// The client book of 应收账款 for March, opened on the 客户 group by a double
// click: one client ends the month owing less than nothing (a credit
// balance) while the others owe, and the totals row nets them. Its opening
// and closing are the group's, worked out from the voucher lines.
TEST_F(LedgerBookWindow, AuxiliaryBookTotalsNetCreditBalances)
{
    const std::string receivable = "0000100005";
    // A client pays 20,000 more than it owes: it ends March in credit.
    VHead h;
    h.date = Day("03-20");
    h.summary = "预收";
    ASSERT_EQ(SaveTestVoucher(h, {{"0000100004", 20000, 0, "预收"}, {"0000100005", 0, 20000, "预收", "0000200004"}}), 0);
    TParamsList c;
    c.AddTerm(1, "会计科目", "应收账款", receivable);
    c.AddTerm(18, "开始时间", Day("03-01"), Day("03-01"));
    c.AddTerm(19, "结束时间", Day("03-31"), Day("03-31"));
    auto* f = OpenAssistantBook('C', &c);
    ASSERT_NE(f, nullptr);
    TVibGrid* g = f->GrdMain;
    int group = 0;
    for (int r = 1; r < g->RowCount - 1; ++r)
        if (g->GetCellByName("FIX", r).find("..") != std::string::npos && StrToAmount(g->GetCellByName("Debit", r)) > 0)
            group = r;
    ASSERT_GT(group, 0);
    const std::string groupId = Trim(g->GetCellByName("ID", group));
    g->Row = group;
    g->Grid()->Col = g->Columns->ColumnIndex("Fullname");
    const TRect cell = g->Grid()->CellRect(g->Columns->ColumnIndex("Fullname"), group);
    ASSERT_GT(cell.Right, cell.Left);
    DoubleClick(g->Grid(), (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    ASSERT_TRUE(f->tbtUp->Enabled);

    auto signedBalance = [&](const char* dc, const char* amount, int r) {
        const double x = StrToAmount(g->GetCellByName(amount, r));
        return g->GetCellByName(dc, r) == "贷" ? -x : x;
    };
    const int total = g->RowCount - 1;
    bool credit = false, debit = false;
    for (int r = 1; r < total; ++r) {
        credit = credit || g->GetCellByName("DC1", r) == "贷";
        debit = debit || g->GetCellByName("DC1", r) == "借";
    }
    ASSERT_TRUE(credit && debit); // the case the totals must net

    // The group's balances from the partners' openings and the stored lines.
    auto lines = [&](const std::string& dateCheck) {
        return Scalar("select ifnull(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                      " where h.draft = 2 and a.BId = '" + receivable + "' and a.Uid like '" + groupId + "%' and " + dateCheck)
            .toDouble();
    };
    const double opening = Scalar("select ifnull(sum(YSAmount), 0) from d_ArapMove where BilId = 0 and BilType = 0"
                                  " and Uid like '" + groupId + "%'")
                               .toDouble() +
                           lines("h.Date < '" + Day("03-01") + "'");
    const double closing = opening + lines("h.Date >= '" + Day("03-01") + "' and h.Date <= '" + Day("03-31") + " 23:59:59'");
    double shownOpening = 0, shownClosing = 0;
    for (int r = 1; r < total; ++r) {
        shownOpening += signedBalance("DC", "Amount", r);
        shownClosing += signedBalance("DC1", "AmountAll", r);
    }
    EXPECT_NEAR(shownOpening, opening, 0.005);
    EXPECT_NEAR(shownClosing, closing, 0.005);
    EXPECT_NEAR(signedBalance("DC", "Amount", total), opening, 0.005);
    EXPECT_NEAR(signedBalance("DC1", "AmountAll", total), closing, 0.005);

    // The client with a returned sale (a negative debit line) in its detail,
    // opened with 明细账: every line's balance is the one before plus its debit
    // less its credit as shown, and the totals row holds the movements and the
    // closing balance of the summary row.
    const std::string client = Trim(Scalar("select min(a.Uid) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
                                           " where h.draft = 2 and a.BId = '" + receivable + "' and a.debit < 0 and h.Date >= '" +
                                           Day("03-01") + "' and h.Date <= '" + Day("03-31") + " 23:59:59'")
                                        .toString());
    ASSERT_FALSE(client.empty());
    int row = 0;
    for (int r = 1; r < total; ++r)
        if (Trim(g->GetCellByName("ID", r)) == client)
            row = r;
    ASSERT_GT(row, 0);
    g->Row = row;
    const int before = Main->MDIChildCount();
    Click(f->tbtDetail);
    ASSERT_EQ(Main->MDIChildCount(), before + 1);
    auto* d = dynamic_cast<TfrmAssistantBookDetail*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(d, nullptr);
    TVibGrid* dg = d->GrdMain;
    auto detailBalance = [dg](int r) {
        const double x = StrToAmount(dg->GetCellByName("Amount", r));
        return dg->GetCellByName("DC", r) == "贷" ? -x : x;
    };
    const int dTotal = dg->RowCount - 1;
    ASSERT_GT(dTotal, 2);
    bool negative = false;
    double debits = 0, credits = 0;
    for (int r = 2; r < dTotal; ++r) {
        SCOPED_TRACE(r);
        const double dr = StrToAmount(dg->GetCellByName("Debit", r)), cr = StrToAmount(dg->GetCellByName("Credit", r));
        negative = negative || dr < 0;
        debits += dr;
        credits += cr;
        EXPECT_NEAR(detailBalance(r), detailBalance(r - 1) + dr - cr, 0.005);
    }
    EXPECT_TRUE(negative);
    EXPECT_NEAR(detailBalance(1), signedBalance("DC", "Amount", row), 0.005);
    EXPECT_NEAR(StrToAmount(dg->GetCellByName("Debit", dTotal)), debits, 0.005);
    EXPECT_NEAR(StrToAmount(dg->GetCellByName("Credit", dTotal)), credits, 0.005);
    EXPECT_NEAR(detailBalance(dTotal), signedBalance("DC1", "AmountAll", row), 0.005);
    EXPECT_NEAR(detailBalance(dTotal - 1), detailBalance(dTotal), 0.005);
}

// The boxes' 确定 refuses with the box's message and stays open; accepted
// conditions close it with OK.
TEST_F(LedgerBookWindow, ConditionBoxesRefuseAndStayOpen)
{
    // A blank account: the box tells and stays open (then cancelled).
    TParamsList cw;
    cw.AddTerm(85, "会计科目", "", "");
    cw.AddTerm(15, "开始时间", Day("03-01"), Day("03-01"));
    cw.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    bool stayedOpen = false;
    Modal.ExpectForm("TfrmCWConBox", [&](TForm& f) {
        auto& box = static_cast<TfrmCWConBox&>(f);
        ExpectMsg("\"会计科目\"不能为空！");
        box.OkClick();
        stayedOpen = box.ModalResult != mrOk;
        box.ModalResult = mrCancel;
    });
    EXPECT_FALSE(AskLedgerCondition('1', cw));
    Modal.Verify();
    EXPECT_TRUE(stayedOpen);

    // Accepted: the include box and the counter-account choice come back.
    TParamsList ok;
    ok.AddTerm(85, "会计科目", "银行存款", "0000100004");
    ok.AddTerm(15, "开始时间", Day("03-01"), Day("03-01"));
    ok.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    ok.AddTerm(42, "包括未记账凭证", "否", "0");
    ok.AddTerm(43, "对方科目", "不展开", "0");
    Modal.ExpectForm("TfrmCWConBox", [&](TForm& f) {
        auto& box = static_cast<TfrmCWConBox&>(f);
        EXPECT_TRUE(box.cobOther->Visible);
        box.chkInclude->Checked = true;
        box.cobOther->ItemIndex = 1;
        box.OkClick();
    });
    ASSERT_TRUE(AskLedgerCondition('1', ok));
    Modal.Verify();
    EXPECT_EQ(ok.GetParamValue(85), "0000100004");
    EXPECT_EQ(ok.GetParamValue(42), "1");
    EXPECT_EQ(ok.GetParamText(42), "是");
    EXPECT_EQ(ok.GetParamValue(43), "1");
    EXPECT_EQ(ok.GetParamText(43), "按编号展开");
    Modal.ExpectForm("TfrmCWConBox", [&](TForm& f) {
        auto& box = static_cast<TfrmCWConBox&>(f);
        EXPECT_FALSE(box.cobOther->Visible); // the detail ledger's kind
        EXPECT_TRUE(box.chkInclude->Checked);
        box.ModalResult = mrCancel;
    });
    EXPECT_FALSE(AskLedgerCondition('0', ok));
    Modal.Verify();

    // The range box refuses, says why and stays open.
    const auto rangeRefused = [&](TParamsList& z, const std::string& message) {
        bool open = false;
        Modal.ExpectForm("TfrmZConbox", [&](TForm& f) {
            auto& box = static_cast<TfrmZConbox&>(f);
            ExpectMsg(message);
            box.OkClick();
            open = box.ModalResult != mrOk;
            box.ModalResult = mrCancel;
        });
        EXPECT_FALSE(AskRangeCondition(z, '0'));
        Modal.Verify();
        EXPECT_TRUE(open) << message;
    };
    // A start level above the end level.
    TParamsList z;
    z.AddTerm(15, "开始时间", Day("03-01"), Day("03-01"));
    z.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    z.AddTerm(1, "开始科目", "现金", "0000100003");
    z.AddTerm(2, "结束科目", "银行存款", "0000100004");
    z.AddTerm(44, "开始级次", "3", "2", false);
    z.AddTerm(45, "结束级次", "2", "1", false);
    rangeRefused(z, "开始科目级次不能大于结束科目级次！");

    // 银行存款 to 现金: the start after the end, which would list only the
    // end account's own rows; a sub-account of the end account may start.
    z.SetParamValue(44, "0");
    z.SetParamText(44, "1");
    z.SetParamValue(45, "8");
    z.SetParamText(45, "9");
    z.SetParamValue(1, "0000100004");
    z.SetParamText(1, "银行存款");
    z.SetParamValue(2, "0000100003");
    z.SetParamText(2, "现金");
    rangeRefused(z, "开始科目不能大于结束科目！");
    const std::string sub = Trim(Scalar("select max(Id) from d_Bursary where Id like '0000200007_%'").toString());
    ASSERT_FALSE(sub.empty());
    z.SetParamValue(1, sub);
    z.SetParamValue(2, "0000200007");
    Modal.ExpectForm("TfrmZConbox", [&](TForm& f) { static_cast<TfrmZConbox&>(f).OkClick(); });
    EXPECT_TRUE(AskRangeCondition(z, '0'));
    Modal.Verify();
}


// The multi-column book's own box: a leaf is refused as soon as it is
// picked, the range checks of each mode keep the box open, and a period
// range gives the same book as the dates of those periods.
TEST_F(LedgerBookWindow, MultiBookConditionBox)
{
    TParamsList c;
    c.AddTerm(1, "会计科目", "", "");
    c.AddTerm(18, "开始时间", Day("02-01"), Day("02-01"));
    c.AddTerm(19, "结束时间", Day("03-31"), Day("03-31"));
    c.AddTerm(15, "开始会计期间", "", "0", false);
    c.AddTerm(16, "结束会计期间", "", "0", false);
    c.AddTerm(42, "包含未记账凭证", "否", "0");
    const std::string leaf = Trim(Scalar("select min(Id) from d_Bursary where Id like '0000200007%' and SonNum = 0").toString());
    ASSERT_FALSE(leaf.empty());
    Modal.ExpectForm("TfrmMultiBookCond", [&](TForm& f) {
        auto& box = static_cast<TfrmMultiBookCond&>(f);
        EXPECT_TRUE(box.RbDate->Checked);
        EXPECT_TRUE(box.edtStartDate->Visible);
        EXPECT_FALSE(box.cobPeriodStart->Visible);
        // Blank account.
        ExpectMsg("请选择会计科目!");
        box.OkClick();
        EXPECT_NE(box.ModalResult, mrOk);
        // A leaf: refused at the pick and cleared.
        box.edtAccount->Typeid = leaf;
        box.edtAccount->Text = "leaf";
        ExpectMsg("多栏账的会计科目必须选择类科目,即含有子科目的科目!");
        EXPECT_FALSE(box.AccountPicked());
        EXPECT_EQ(std::string(box.edtAccount->Typeid), "");
        EXPECT_EQ(std::string(box.edtAccount->Text), "");
        box.edtAccount->Typeid = std::string("0000200007");
        box.edtAccount->Text = std::string("应交税金");
        EXPECT_TRUE(box.AccountPicked());
        // Date mode: start after end.
        box.edtStartDate->Date = StrToDate(Day("04-01"));
        ExpectMsg("开始时间不能大于结束时间!");
        box.OkClick();
        EXPECT_NE(box.ModalResult, mrOk);
        // Period mode: March before February is refused, February..March taken.
        box.RbPeriod->Checked = true;
        EXPECT_FALSE(box.edtStartDate->Visible);
        EXPECT_TRUE(box.cobPeriodStart->Visible);
        box.cobPeriodStart->ItemIndex = 2;
        box.cobPeriodEnd->ItemIndex = 1;
        ExpectMsg("开始会计期间不能大于结束会计期间!");
        box.OkClick();
        EXPECT_NE(box.ModalResult, mrOk);
        box.cobPeriodStart->ItemIndex = 1;
        box.cobPeriodEnd->ItemIndex = 2;
        box.chkInclude->Checked = true;
        box.OkClick();
        EXPECT_EQ(box.ModalResult, mrOk);
    });
    ASSERT_TRUE(ShowMultiBookCondition(c));
    Modal.Verify();
    EXPECT_EQ(c.GetParamValue(1), "0000200007");
    EXPECT_EQ(c.GetParamValue(15), "1");
    EXPECT_EQ(c.GetParamText(15), "02");
    EXPECT_EQ(c.GetParamValue(16), "2");
    EXPECT_EQ(c.GetParamValue(18), "");
    EXPECT_EQ(c.GetParamText(19), "");
    EXPECT_EQ(c.GetParamValue(42), "1");

    // The period book equals the book of the periods' dates, cell for cell.
    auto* byPeriod = OpenMultiBook(&c);
    ASSERT_NE(byPeriod, nullptr);
    TParamsList d;
    d.Assign(c);
    d.SetParamValue(18, Day("02-01"));
    d.SetParamText(18, Day("02-01"));
    d.SetParamValue(19, Day("03-31"));
    d.SetParamText(19, Day("03-31"));
    auto* byDate = OpenMultiBook(&d);
    ASSERT_NE(byDate, nullptr);
    TVibGrid* a = byPeriod->GrdMain;
    TVibGrid* b = byDate->GrdMain;
    ASSERT_EQ(a->RowCount, b->RowCount);
    ASSERT_GT(a->RowCount, 4);
    for (int r = 1; r < a->RowCount; ++r)
        for (const char* col : {"Date", "Memo", "ADebit", "ALend", "Direction", "YE", "B000020000700001"})
            EXPECT_EQ(a->GetCellByName(col, r), b->GetCellByName(col, r)) << r << " " << col;

    // The menu's window closes with a cancelled box.
    Modal.ExpectForm("TfrmMultiBookCond", [](TForm& f) { f.ModalResult = mrCancel; });
    EXPECT_EQ(OpenMultiBook(), nullptr);
    Modal.Verify();
}

// The multi-column book opened from the menu: the operator finds 应交税金 in
// the account picker and takes it with 选中 (a parent account, the only kind
// the book accepts); the book then shows its four sub-accounts and closes
// on the balance worked out from the openings and the voucher lines.
TEST_F(LedgerBookWindow, MultiBookTakesAParentAccountFromThePicker)
{
    // The box opens on the current period, as after a login.
    ASSERT_TRUE(LoadCurrentPeriod());
    const std::string taxes = "0000200007";
    Modal.ExpectForm("TfrmMultiBookCond", [&](TForm& f) {
        auto& box = static_cast<TfrmMultiBookCond&>(f);
        Click(box.edtAccount->Button());
        EXPECT_EQ(Trim(std::string(box.edtAccount->Typeid)), taxes);
        EXPECT_EQ(Trim(std::string(box.edtAccount->Text)), "应交税金");
        Click(box.chkInclude);
        Click(box.btnOk);
    });
    Modal.ExpectForm("TfrmSelectBase", [&](TForm& form) {
        auto& p = dynamic_cast<TfrmSelectBase&>(form);
        p.edtQueryStr->Text = "2171";
        Click(p.btnLooK);
        int row = -1;
        for (int r = 1; r < p.GrdMain->RowCount; ++r)
            if (Trim(p.GrdMain->GetCellByName("ID", r)) == taxes)
                row = r;
        ASSERT_GT(row, 0);
        p.SetRow(row);
        EXPECT_TRUE(p.btnSelectClass->Enabled);
        Click(p.btnSelect);
    });
    auto* f = OpenMultiBook();
    Modal.Verify();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Params->GetParamValue(1), taxes);
    TVibGrid* g = f->GrdMain;
    for (const char* son : {"B000020000700001", "B000020000700002", "B000020000700003", "B000020000700004"})
        EXPECT_NE(g->Columns->ByName(son), nullptr) << son;
    // 应交税金 is kept on the credit side: its balance is credits less debits.
    const std::string end = f->Params->GetParamValue(19);
    ASSERT_FALSE(end.empty());
    const double closing =
        Scalar("select ifnull(sum(LendYe0 - DebitYe0), 0) from d_Bursary where SonNum = 0 and Id like '" + taxes + "%'").toDouble() +
        Scalar("select ifnull(sum(a.lend - a.debit), 0) from d_cw_Account a join d_CW_Bilndx h on h.BilId = a.BilId"
               " where h.draft = 2 and a.BId like '" + taxes + "%' and h.Date <= '" + end + " 23:59:59'")
            .toDouble();
    const int last = g->RowCount - 1;
    EXPECT_EQ(g->GetCellByName("Memo", last), f->NoMovements ? "上期余额" : "本年累计");
    EXPECT_NEAR(std::fabs(StrToAmount(g->GetCellByName("YE", last))), std::fabs(closing), 0.005);
    EXPECT_EQ(g->GetCellByName("Direction", last), closing < -0.005 ? "借" : "贷");
}

// Row colours of the multi-column book: row 1 keeps the grid's colour, the
// voucher and total rows alternate starting with the first colour, and the
// next query carries the alternation on.
TEST_F(LedgerBookWindow, MultiBookRowColours)
{
    auto* f = MultiBookByDates("应交税金", "0000200007", Day("02-01"), Day("03-31"));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->RowColor1, f->RowColor2);
    TVibGrid* g = f->GrdMain;
    const int rows = g->RowCount - 1;
    ASSERT_GT(rows, 3);
    EXPECT_NE(g->Grid()->GetColorRow(1), f->RowColor1);
    EXPECT_NE(g->Grid()->GetColorRow(1), f->RowColor2);
    for (int r = 2; r <= rows; ++r)
        EXPECT_EQ(g->Grid()->GetColorRow(r), r % 2 == 0 ? f->RowColor1 : f->RowColor2) << r;
    // The coloured rows of the first query were rows - 1; the second query
    // starts where they ended.
    const bool odd = (rows - 1) % 2 == 1;
    f->Query();
    EXPECT_EQ(g->Grid()->GetColorRow(2), odd ? f->RowColor2 : f->RowColor1);
    EXPECT_EQ(g->Grid()->GetColorRow(3), odd ? f->RowColor1 : f->RowColor2);
}

// The family's boxes: sizes by kind, periods and dates following each
// other, the range box by periods only, the search box's 高级 and its
// voucher types and states.
TEST_F(LedgerBookWindow, ConditionBoxesPeriodsAndSearch)
{
    ASSERT_TRUE(LoadCurrentPeriod());
    const std::string p2Start = Trim(Scalar("select StartDate from d_MonthProc where Period = 2").toString()).substr(0, 10);
    const std::string p3End = Trim(Scalar("select EndDate from d_MonthProc where Period = 3").toString()).substr(0, 10);
    ASSERT_FALSE(p2Start.empty());
    TParamsList cw;
    cw.AddTerm(85, "会计科目", "银行存款", "0000100004");
    cw.AddTerm(15, "开始时间", "", "");
    cw.AddTerm(16, "结束时间", "", "");
    cw.AddTerm(42, "包括未记账凭证", "否", "0");
    cw.AddTerm(43, "对方科目", "不展开", "0");
    struct Kind {
        char kind;
        int height;
        bool other;
    };
    for (const Kind k : {Kind{'0', LedgerBoxHeightDetail, false}, Kind{'1', LedgerBoxHeightJournal, true},
                         Kind{'3', LedgerBoxHeightJournal, true}}) {
        SCOPED_TRACE(k.kind);
        Modal.ExpectForm("TfrmCWConBox", [&](TForm& f) {
            auto& box = static_cast<TfrmCWConBox&>(f);
            EXPECT_EQ(static_cast<int>(box.Height), k.height);
            EXPECT_EQ(static_cast<bool>(box.cobOther->Visible), k.other);
            EXPECT_TRUE(box.chkInclude->Visible);
            // Blank dates open on the current period, and its combo follows.
            EXPECT_EQ(box.edtStartDate->DateText(), PeriodStartDate);
            EXPECT_EQ(box.cobPeriodStart->ItemIndex, CurrentPeriod);
            EXPECT_TRUE(box.RbDate->Checked);
            // A date outside every period leaves the combo as it is.
            box.edtStartDate->Date = StrToDate("1990-01-01");
            box.StartDateChanged();
            EXPECT_EQ(box.cobPeriodStart->ItemIndex, CurrentPeriod);
            // 本月 is the current period's dates; period 2 starts the range.
            box.RbPeriod->Checked = true;
            EXPECT_TRUE(box.cobPeriodStart->Visible);
            EXPECT_FALSE(box.edtStartDate->Visible);
            box.cobPeriodStart->ItemIndex = 0;
            box.PeriodStartChanged();
            EXPECT_EQ(box.edtStartDate->DateText(), PeriodStartDate);
            box.cobPeriodStart->ItemIndex = 2;
            box.cobPeriodEnd->ItemIndex = 3;
            box.OkClick();
        });
        ASSERT_TRUE(AskLedgerCondition(k.kind, cw));
        Modal.Verify();
        EXPECT_EQ(cw.GetParamValue(15), p2Start);
        EXPECT_EQ(cw.GetParamValue(16), p3End);
        cw.SetParamText(15, "");
        cw.SetParamText(16, "");
    }

    // The range box of kind '0' asks by periods only; the periods are kept.
    TParamsList z;
    z.AddTerm(15, "开始时间", Day("01-01"), Day("01-01"));
    z.AddTerm(16, "结束时间", Day("01-31"), Day("01-31"));
    z.AddTerm(1, "开始科目", "现金", "0000100003");
    z.AddTerm(2, "结束科目", "银行存款", "0000100004");
    z.AddTerm(48, "开始会计期间", "01", "1", false);
    z.AddTerm(49, "结束会计期间", "01", "1", false);
    z.AddTerm(43, "只显示末级科目", "否", "0", false);
    z.AddTerm(44, "开始级次", "2", "1", false);
    z.AddTerm(45, "结束级次", "", "0", false);
    Modal.ExpectForm("TfrmZConbox", [&](TForm& f) {
        auto& box = static_cast<TfrmZConbox&>(f);
        // An end level left at its first item opens as level 9; 只显示末级科目
        // takes levels 1..9 and locks the combos, unticking frees them.
        ASSERT_NE(box.cobLevelEnd, nullptr);
        EXPECT_EQ(box.cobLevelStart->ItemIndex, 1);
        EXPECT_EQ(box.cobLevelEnd->ItemIndex, 8);
        box.chkLeaves->Checked = true;
        box.LeavesClick();
        EXPECT_EQ(box.cobLevelStart->ItemIndex, 0);
        EXPECT_FALSE(box.cobLevelStart->Enabled);
        box.chkLeaves->Checked = false;
        box.LeavesClick();
        EXPECT_TRUE(box.cobLevelEnd->Enabled);
        box.cobLevelStart->ItemIndex = 2;
        box.cobLevelEnd->ItemIndex = 1;
        ExpectMsg("开始科目级次不能大于结束科目级次！");
        box.OkClick();
        EXPECT_NE(box.ModalResult, mrOk);
        box.cobLevelStart->ItemIndex = 1;
        box.cobLevelEnd->ItemIndex = 1; // equal levels are accepted
        EXPECT_FALSE(box.RbDate->isVisible());
        EXPECT_FALSE(box.edtStartDate->Visible);
        EXPECT_TRUE(box.cobPeriodEnd->Visible);
        EXPECT_EQ(box.cobPeriodStart->ItemIndex, 1); // follows the dates
        box.cobPeriodStart->ItemIndex = 2;
        box.cobPeriodEnd->ItemIndex = 3;
        box.OkClick();
    });
    ASSERT_TRUE(AskRangeCondition(z, '0'));
    Modal.Verify();
    EXPECT_EQ(z.GetParamValue(15), p2Start);
    EXPECT_EQ(z.GetParamValue(16), p3End);
    EXPECT_EQ(z.GetParamValue(48), "2");
    EXPECT_EQ(z.GetParamText(49), "03");
    EXPECT_EQ(z.GetParamValue(44), "1");
    EXPECT_EQ(z.GetParamValue(45), "1");
    EXPECT_EQ(z.GetParamText(45), "2");
    EXPECT_EQ(z.GetParamValue(43), "0");

    // The search box.
    const auto types = Query("select Id, FullName from d_cw_CountType where GroupNo = "
                             "(select case when cast(SValue as integer) between 1 and 9 then cast(SValue as integer) else 1 end"
                             " from d_SystemData where SName = 'counttype') order by rowid")
                           .rows;
    ASSERT_FALSE(types.empty());
    TParamsList sc;
    sc.AddTerm(15, "开始时间", Day("03-01"), Day("03-01"));
    sc.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    sc.AddTerm(13, "凭证类型", types.back()[1].toString(), types.back()[0].toString());
    Modal.ExpectForm("TfrmSConbox", [&](TForm& f) {
        auto& box = static_cast<TfrmSConbox&>(f);
        EXPECT_EQ(static_cast<int>(box.Height), SearchBoxHeight);
        EXPECT_EQ(box.cobCountType->Items->Count(), static_cast<int>(types.size()) + 1);
        EXPECT_EQ(std::string(box.cobCountType->Items->Strings(0)), "所有凭证");
        EXPECT_EQ(box.cobCountType->ItemIndex, static_cast<int>(types.size())); // from condition 13's text
        TControl* filter = nullptr;
        TSLabelBtnEdit* noFrom = nullptr;
        for (const auto& e : box.Editors)
            if (auto* b = dynamic_cast<TSLabelBtnEdit*>(e.Control)) {
                if (b->ParaType == 80)
                    filter = b;
                if (b->ParaType == 45)
                    noFrom = b;
            }
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(noFrom, nullptr);
        EXPECT_FALSE(filter->Visible);
        box.AdvanceClick();
        EXPECT_EQ(static_cast<int>(box.Height), SearchBoxHeightAdvanced);
        EXPECT_EQ(std::string(box.tbtAdvance->Caption), "返回");
        EXPECT_TRUE(filter->Visible);
        box.AdvanceClick();
        EXPECT_EQ(static_cast<int>(box.Height), SearchBoxHeight);
        EXPECT_EQ(std::string(box.tbtAdvance->Caption), "高级");
        EXPECT_FALSE(filter->Visible);
        // A start number with a blank end number (counted as 0) is refused.
        noFrom->Text = std::string("5");
        ExpectMsg("凭证的开始编号不能大于结束编号！");
        box.OkClick();
        EXPECT_NE(box.ModalResult, mrOk);
        noFrom->Text = std::string("");
        box.cobCountType->ItemIndex = 1;
        box.cobAudit->ItemIndex = 2;
        box.cobPosted->ItemIndex = 1;
        box.cobRed->ItemIndex = 2;
        box.OkClick();
        EXPECT_EQ(box.ModalResult, mrOk);
    });
    ASSERT_TRUE(AskSearchCondition(sc));
    Modal.Verify();
    EXPECT_EQ(sc.GetParamValue(13), types.front()[0].toString());
    EXPECT_EQ(sc.GetParamText(13), types.front()[1].toString());
    EXPECT_EQ(sc.GetParamValue(42), "2");
    EXPECT_EQ(sc.GetParamText(42), "未审核凭证");
    EXPECT_EQ(sc.GetParamValue(43), "1");
    EXPECT_EQ(sc.GetParamText(43), "已记账凭证");
    EXPECT_EQ(sc.GetParamText(44), "红字凭证");
    for (int k : {1, 4, 8, 10, 80, 81, 82})
        EXPECT_NE(sc.FindTerm(k), nullptr) << k;
    // 所有凭证 stores "0".
    Modal.ExpectForm("TfrmSConbox", [&](TForm& f) {
        auto& box = static_cast<TfrmSConbox&>(f);
        box.cobCountType->ItemIndex = 0;
        box.OkClick();
    });
    ASSERT_TRUE(AskSearchCondition(sc));
    Modal.Verify();
    EXPECT_EQ(sc.GetParamValue(13), "0");

    // A search box built with the framework's editors only still closes
    // with 确定 and keeps its conditions.
    TParamsList plain;
    plain.AddTerm(15, "开始时间", Day("03-01"), Day("03-01"));
    plain.AddTerm(16, "结束时间", Day("03-31"), Day("03-31"));
    plain.SetEditKind(15, 6);
    plain.SetEditKind(16, 6);
    Modal.ExpectForm("TfrmSConbox", [](TForm& f) { static_cast<TfrmSConbox&>(f).OkClick(); });
    TfrmSConbox bare(&plain);
    bare.BuildEditors();
    EXPECT_EQ(bare.ShowModal(), mrOk);
    Modal.Verify();
    EXPECT_EQ(bare.Params->GetParamText(16), Day("03-31"));
}

// The cashier journal driven through its box after a voucher has been
// signed in the voucher window: without unsigned vouchers it lists the
// signed lines only, with the cashier's name, and its closing is the
// opening plus the signed lines.
TEST_F(LedgerBookWindow, CashierJournalAfterSigning)
{
    const std::string bank = "0000100004";
    const auto unsigned_ = Query("select distinct h.BilId from d_CW_Bilndx h join d_cw_Account a on a.BilId = h.BilId"
                                 " where h.draft = 2 and h.Accounter = '' and h.Casher = '' and h.CheckError = ''"
                                 " and a.BId like '" + bank + "%' order by h.BilId")
                               .rows;
    ASSERT_GE(unsigned_.size(), 1u);
    const long long signedId = unsigned_.front()[0].toInt64();
    TOpenerArgs a;
    a.BilId = static_cast<int>(signedId);
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenBilCount", a));
    auto* v = dynamic_cast<karst::ledger::TfrmBilCount*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(v, nullptr);
    v->SignClick();
    ASSERT_FALSE(Trim(Scalar("select Casher from d_CW_Bilndx where BilId = " + std::to_string(signedId)).toString()).empty());
    v->Close();

    const std::string year = std::to_string(karst::database::DemoYear);
    auto openJournal = [&](bool include) -> TfrmCasherDayDetail* {
        Modal.ExpectForm("TfrmCWConBox", [&](TForm& f) {
            auto& box = static_cast<TfrmCWConBox&>(f);
            EXPECT_EQ(std::string(box.chkInclude->Caption), "包括未签字凭证");
            for (const auto& e : box.Editors)
                if (auto* b = dynamic_cast<TSLabelBtnEdit*>(e.Control); b && b->ParaType == 1) {
                    b->Typeid = bank;
                    b->Text = std::string("银行存款");
                }
            box.edtStartDate->Date = StrToDate(year + "-01-01");
            box.edtEndDate->Date = StrToDate(year + "-03-31");
            box.chkInclude->Checked = include;
            box.OkClick();
        });
        auto* w = OpenCasherDayDetail();
        Modal.Verify();
        return w;
    };
    auto* w = openJournal(false);
    ASSERT_NE(w, nullptr);
    TVibGrid* g = w->GrdMain;
    bool seen = false;
    double debit = 0, lend = 0;
    for (int r = 1; r < g->RowCount; ++r) {
        const std::string id = g->GetCellByName("BilId", r);
        const std::string memo = g->GetCellByName("Summary", r);
        if (id.empty() || memo == "本月合计" || memo == "本年累计")
            continue;
        if (StrToIntLoose(id) == signedId) {
            seen = true;
            EXPECT_EQ(g->GetCellByName("Casher", r), OperatorName);
        }
        EXPECT_FALSE(g->GetCellByName("Casher", r).empty()) << r;
        debit += StrToAmount(g->GetCellByName("Debit", r));
        lend += StrToAmount(g->GetCellByName("Lend", r));
    }
    EXPECT_TRUE(seen);
    // The quarter's signed lines, worked out from the stored vouchers.
    const auto sums = Query("select ifnull(sum(a.debit), 0), ifnull(sum(a.lend), 0) from d_cw_Account a join d_CW_Bilndx h"
                            " on h.BilId = a.BilId where h.draft = 2 and h.Casher <> '' and a.BId like '" + bank +
                            "%' and a.Date between '" + year + "-01-01' and '" + year + "-03-31'")
                          .rows;
    EXPECT_NEAR(debit, sums[0][0].toDouble(), 0.005);
    EXPECT_NEAR(lend, sums[0][1].toDouble(), 0.005);
    // With unsigned vouchers the journal holds more lines.
    auto* all = openJournal(true);
    ASSERT_NE(all, nullptr);
    EXPECT_GT(all->GrdMain->RowCount, g->RowCount);
}

// On a set without openings, openings are entered through the openings
// window's edit box until the trial balance of the openings nets to 0.
TEST_F(LedgerBookWindow, OpeningsEnteredUntilBalanced)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    Exec("update d_Bursary set DebitYe0 = 0, LendYe0 = 0, Debit0 = 0, Lend0 = 0");
    auto* f = OpenIniBursary();
    ASSERT_NE(f, nullptr);
    f->AutoSum = false;
    auto rowOf = [&](const std::string& id) {
        for (int r = 1; r < f->GrdMain->RowCount; ++r)
            if (f->GrdMain->GetCellByName("ID", r) == id)
                return r;
        return 0;
    };
    auto enter = [&](const std::string& id, const char* init) {
        const int row = rowOf(id);
        ASSERT_GT(row, 0) << id;
        f->GrdMain->Row = row;
        Modal.ExpectForm("TfrmModifyBursary", [&](TForm& d) {
            auto& box = static_cast<TfrmModifyBursary&>(d);
            box.edtInit->Text = std::string(init);
            box.OkClick();
        });
        f->ModifyClick();
        Modal.Verify();
    };
    auto balanceLine = [&]() {
        std::string line;
        Modal.ExpectForm("TfrmBalance", [&](TForm& d) {
            for (TLabel* l : static_cast<TfrmBalance&>(d).Lines)
                if (std::string(l->Caption).rfind("差额合计", 0) == 0 && line.empty())
                    line = l->Caption;
            d.ModalResult = mrOk;
        });
        f->BalanceClick();
        Modal.Verify();
        return line;
    };
    EXPECT_EQ(balanceLine(), "差额合计：0");
    enter("0000100004", "1000");
    EXPECT_EQ(StrToAmount(f->GrdMain->GetCellByName("Init", rowOf("0000100004"))), 1000);
    EXPECT_NE(balanceLine(), "差额合计：0");
    enter("0000200001", "400");
    EXPECT_NE(balanceLine(), "差额合计：0");
    enter("0000500001", "600");
    EXPECT_EQ(balanceLine(), "差额合计：0");
    EXPECT_EQ(Scalar("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0").toDouble(), 0);
}

// The trial balance of the openings has no button: Esc puts it away, as in
// every other dialog (it stayed on screen until the mouse found its title
// bar).
TEST_F(LedgerBookWindow, TheOpeningsTrialBalanceClosesWithEsc)
{
    auto* f = OpenIniBursary();
    ASSERT_NE(f, nullptr);
    bool closed = false;
    Modal.ExpectForm("TfrmBalance", [&](TForm& d) {
        karst::uitest::ProcessEvents();
        karst::uitest::PressKey(&d, VK_ESCAPE);
        closed = d.ModalResult != mrNone;
        if (!closed)
            d.ModalResult = mrOk;
    });
    f->BalanceClick();
    Modal.Verify();
    EXPECT_TRUE(closed);
}

// An opening typed over the one the edit box shows replaces it, in the
// field that has the keyboard when the box opens and in those tabbed to:
// 2500 typed over a cash opening of 3,000 stored 30,002,500.
TEST_F(LedgerBookWindow, AnOpeningTypedOverTheShownOneReplacesIt)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    Exec("update d_Bursary set DebitYe0 = 0, LendYe0 = 0, Debit0 = 0, Lend0 = 0");
    Exec("update d_Bursary set DebitYe0 = 3000, Debit0 = 10000, Lend0 = 8000 where Id = '0000100003'");
    BooksOpened = false;
    auto* f = OpenIniBursary();
    ASSERT_NE(f, nullptr);
    f->AutoSum = false;
    for (int r = 1; r < f->GrdMain->RowCount; ++r)
        if (f->GrdMain->GetCellByName("ID", r) == "0000100003")
            f->GrdMain->Row = r;
    Modal.ExpectForm("TfrmModifyBursary", [&](TForm& d) {
        auto& box = static_cast<TfrmModifyBursary&>(d);
        karst::uitest::ProcessEvents();
        karst::uitest::TypeText(box.edtInit, "2500");
        karst::uitest::PressKey(box.edtInit, VK_TAB);
        karst::uitest::TypeText(box.edtDebit0, "9000");
        box.OkClick();
    });
    f->ModifyClick();
    Modal.Verify();
    const auto row = Query("select DebitYe0, Debit0, Lend0 from d_Bursary where Id = '0000100003'").rows.at(0);
    EXPECT_NEAR(row[0].toDouble(), 2500, 0.005);
    EXPECT_NEAR(row[1].toDouble(), 9000, 0.005);
    EXPECT_NEAR(row[2].toDouble(), 8000, 0.005);
}

} // namespace
} // namespace ledgertest
