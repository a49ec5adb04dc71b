// The windows of vouchers from bills, the voucher search and the voucher
// interchange file on the demo's open March, offscreen: citing from the
// menu's opener with every bill its own voucher, marks 1, 1, 2 making two
// vouchers, the checks before the confirmation and the display filter; the
// search's state and record filters and its red reversal with the voucher
// entry's right 3; the export of March read back into the set after its
// vouchers were removed, and the files and lines an import refuses. The
// books' check runs after every test.
#include "CiteBills.h"
#include "LedgerChecker.h"
#include "LedgerFixture.h"
#include "LedgerOpeners.h"
#include "MasterDataOpeners.h"
#include "ParamsList.h"
#include "uAccountCite.h"
#include "uAccountSearch.h"
#include "uBilCount.h"
#include "uExportAccount.h"
#include "uSelectBaseDlg.h"
#include "uLedgerClose.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"

#include "KarstOther.h"
#include "testing/ClientUiFixture.h"
#include "testing/GridTyping.h"
#include "uClientDM.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <functional>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

namespace ledgertest {
namespace {

using karst::ledger::TfrmAccountCite;
using karst::ledger::TfrmAccountSearch;
using karst::ledger::TfrmExportAccount;
using namespace karst::uitest;

class CiteWindows : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override
    {
        RegisterMasterDataOpeners();
        RegisterLedgerOpeners();
        LoadSystemSwitches();
        LoadCurrentPeriod();
        LoginAs("00003");
        LoginDateText = std::to_string(karst::database::DemoYear) + "-03-31";
        BooksOpened = true;
        GetRelationAccountId("库存商品", StockAccountId);
    }
    void AfterMainClosed() override
    {
        if (!HasFatalFailure() && dm) {
            const int period = static_cast<int>(Scalar("select SValue from d_SystemData where SName = 'Period'").toInt64());
            for (const auto& f : CheckLedger([this](const std::string& sql) { return Query(sql); }, period))
                ADD_FAILURE() << f;
        }
    }
    long long Count(const std::string& sql) { return Scalar(sql).isEmptyOrNull() ? 0 : Scalar(sql).toInt64(); }
    std::string Day(const char* mmdd) { return std::to_string(karst::database::DemoYear) + "-" + mmdd; }
    long long VoucherOf(long long bill) { return Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)); }
    TfrmAccountCite* CiteWindow(const std::string& type)
    {
        auto* f = new TfrmAccountCite(Main.get());
        f->Params->SetParamValue(bBilType, type);
        f->LbDate->Text = LoginDateText;
        if (!f->CheckBillType())
            return f;
        f->LoadBills();
        return f;
    }
    std::vector<std::string> Column(TVibGridsM* g, const char* field)
    {
        std::vector<std::string> v;
        for (int r = 1; r < g->RowCount; ++r)
            if (!g->GetCellByName("BilID", r).empty())
                v.push_back(g->GetCellByName(field, r));
        return v;
    }
};

TEST_F(CiteWindows, FromTheMenuEveryBillIsItsOwnVoucher)
{
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 2, 480}}, {}, &a), 0);
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4100}}, {}, &b), 0);
    ASSERT_EQ(PostCiteBill(14, "03-28", kClient1, {}, {{kBankAccount, 1000}}, &c), 0);
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    TOpenerArgs args;
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenAccountCite", args));
    Modal.Verify();
    ASSERT_EQ(Main->MDIChildCount(), 1);
    auto* f = dynamic_cast<TfrmAccountCite*>(Main->MDIChildren(0));
    ASSERT_NE(f, nullptr);
    // Every type: the marks are the row numbers and cannot be merged.
    EXPECT_EQ(Column(f->GrdMain, "BilID"), (std::vector<std::string>{std::to_string(a), std::to_string(b), std::to_string(c)}));
    EXPECT_EQ(Column(f->GrdMain, "Select"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(f->MergeOffered);
    EXPECT_FALSE(f->tbtMerge->Enabled);
    EXPECT_TRUE(f->GrdMain->Columns->ByName("Select")->ReadOnly);
    EXPECT_EQ(std::string(f->lblCount->Caption), "单据数量 3张");
    // The voucher date, the display switches and the count are in view.
    for (TControl* c : std::initializer_list<TControl*>{f->LbDate, f->chkHideRed, f->lblCount})
        EXPECT_TRUE(c->Widget()->isVisible()) << c->Name;
    // 调阅单据 opens the bill of the row in its own window.
    int opened = 0;
    ReplaceOpener("OpenBilBuySale", [&opened](const TOpenerArgs& args) {
        opened = args.BilId;
        return true;
    });
    OperatorID = "00000";
    f->GrdMain->Row = 2;
    f->OpenBillOfRow();
    EXPECT_EQ(opened, b);
    OperatorID = "00003";
    ExpectMsgDlg("您确定要将作了标记的单据引入至凭证吗？", "Yes");
    ExpectMsgDlg("共引入3张凭证");
    EXPECT_EQ(f->CiteVouchers(), 3);
    Modal.Verify();
    for (int bill : {a, b, c}) {
        EXPECT_GT(VoucherOf(bill), 0) << bill;
        // The operator who cited made the voucher, not the bill's maker.
        EXPECT_EQ(Scalar("select InPutId from d_CW_Bilndx where BilId = " + std::to_string(VoucherOf(bill))).toString(),
                  "00003")
            << bill;
    }
    EXPECT_EQ(f->DataRows(), 0);
    EXPECT_EQ(std::string(f->lblCount->Caption), "单据数量 0张");

    // The sale's voucher opens with its client (named on the receivable
    // line, not the first) and takes a change from the operator who cited it.
    auto* v = karst::ledger::OpenBilCount(static_cast<int>(VoucherOf(b)), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->MakerId, "00003");
    EXPECT_EQ(v->Unit.Id, kClient1);
    EXPECT_EQ(v->Unit.Edit->GetText(), Scalar(std::string("select FullName from d_Utype where Id = '") + kClient1 + "'").toString());
    v->edtSummary->Text = "销售 改摘要";
    ExpectMsgDlg("保存成功!");
    EXPECT_TRUE(v->SaveVoucher());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where summary = '销售 改摘要'"), 1);
}

TEST_F(CiteWindows, MarksOneOneTwoMakeTwoVouchersAndRefusalsComeFirst)
{
    int a = 0, b = 0, c = 0, back = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 2, 480}}, {}, &a), 0);
    ASSERT_EQ(PostCiteBill(2, "03-27", kSupplier1, {{kSsd, 1, 490}}, {}, &b), 0);
    ASSERT_EQ(PostCiteBill(2, "03-28", kSupplier1, {{kPc, 1, 3000}}, {}, &c), 0);
    ASSERT_EQ(PostCiteBill(3, "03-29", kSupplier1, {{kPc, 1, 3000}}, {}, &back), 0);
    // The picker's tree id of 进货单 lists the same as its number.
    auto* byId = CiteWindow("00002");
    EXPECT_TRUE(byId->MergeOffered);
    EXPECT_TRUE(byId->chkReturns->Visible);
    EXPECT_EQ(byId->DataRows(), 4);
    auto* f = CiteWindow("2");
    ASSERT_TRUE(f->MergeOffered);
    EXPECT_FALSE(f->GrdMain->Columns->ByName("Select")->ReadOnly);
    // 包含进货退货单 ticked: the return shows among the purchases; unticked
    // it is hidden.
    EXPECT_TRUE(f->chkReturns->Visible);
    EXPECT_EQ(f->DataRows(), 4);
    f->chkReturns->Checked = false;
    EXPECT_EQ(f->DataRows(), 3);
    EXPECT_EQ(Column(f->GrdMain, "BilID"), (std::vector<std::string>{std::to_string(a), std::to_string(b), std::to_string(c)}));

    // The checks, each before the confirmation and with nothing written.
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    f->SelectNone();
    ExpectMsgDlg("当前未设置任何凭证，不能引入！");
    EXPECT_EQ(f->CiteVouchers(), -1);
    f->SelectAll();
    for (const char* date : {"03-01x", "2026-04-01", "2026-02-28", ""}) {
        f->LbDate->Text = std::string(date) == "03-01x" ? "2026-13-01" : date;
        ExpectMsgDlg("制单日期不在单据的会计期间内，请修改！");
        EXPECT_EQ(f->CiteVouchers(), -1) << date;
    }
    f->LbDate->Text = Day("03-31");
    ExpectMsgDlg("您确定", "No");
    EXPECT_EQ(f->CiteVouchers(), -1);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);

    // Marks 1, 1, 2, typed: the first two bills in one voucher. The bill's
    // own columns take no typing, the mark no letters.
    const auto type = [f](const char* field, int row, const std::string& text) {
        return karst::testing::TypeIntoCell(f->GrdMain, f->GrdMain->Columns->ColumnIndex(field), row, text);
    };
    for (const char* field : {"Number", "Summary", "Amount"})
        EXPECT_FALSE(type(field, 1, "1")) << field;
    ASSERT_TRUE(type("Select", 1, "1"));
    ASSERT_TRUE(type("Select", 2, "x1"));
    ASSERT_TRUE(type("Select", 3, "2"));
    EXPECT_EQ(Column(f->GrdMain, "Select"), (std::vector<std::string>{"1", "1", "2"}));
    ExpectMsgDlg("您确定", "Yes");
    ExpectMsgDlg("共引入2张凭证");
    EXPECT_EQ(f->CiteVouchers(), 2);
    Modal.Verify();
    EXPECT_GT(VoucherOf(a), 0);
    EXPECT_EQ(VoucherOf(a), VoucherOf(b));
    EXPECT_NE(VoucherOf(c), VoucherOf(a));
    EXPECT_EQ(Scalar("select Date from d_CW_Bilndx where BilId = " + std::to_string(VoucherOf(a))).toString(), Day("03-31"));
    EXPECT_NEAR(Scalar("select Amount from d_CW_Bilndx where BilId = " + std::to_string(VoucherOf(a))).toDouble(), 960 + 490, 0.005);

    // Citing the same bill again is refused by name.
    f->Params->SetParamValue(bBilType, "");
    f->CheckBillType();
    f->LoadBills();
    ASSERT_EQ(f->DataRows(), 1);
    f->GrdMain->SetCellByName("BilID", 1, std::to_string(a));
    f->GrdMain->SetCellByName("Number", 1, Scalar("select Number from d_Bilndx where BilId = " + std::to_string(a)).toString());
    ExpectMsgDlg("您确定", "Yes");
    ExpectMsgDlg("已经引入至凭证，不能再次引入！");
    ExpectMsgDlg("共引入0张凭证");
    EXPECT_EQ(f->CiteVouchers(), 0);
    Modal.Verify();
}

TEST_F(CiteWindows, OrdersTwoPeriodsAndRedBillsAreHeldBack)
{
    auto* orders = new TfrmAccountCite(Main.get());
    // By number or by the picker's id in the bill-type tree.
    for (const char* order : {"1", "11", "00001", "00005"}) {
        orders->Params->SetParamValue(bBilType, order);
        ExpectMsgDlg("订单不生成凭证，不能引入！");
        EXPECT_FALSE(orders->CheckBillType()) << order;
    }
    Modal.Verify();

    // A February bill left uncited makes the list span two periods.
    const long long feb = Count("select min(BilId) from d_Bilndx where Period = 2 and BilType = 12");
    const long long febVoucher = VoucherOf(feb);
    Exec("update d_Bilndx set VchBilId = 0 where BilId = " + std::to_string(feb));
    int a = 0;
    ASSERT_EQ(PostCiteBill(12, "03-26", kClient1, {{kPc, 1, 4000}}, {}, &a), 0);
    auto* f = CiteWindow("");
    f->Params->SetParamValue(bDateBegin, Day("02-01"));
    f->Params->SetParamText(bDateBegin, Day("02-01"));
    f->LoadBills();
    EXPECT_EQ(f->ListReturn, 2);
    ExpectMsgDlg("所设置的单据不能跨期间引入，请检查单据！！");
    EXPECT_EQ(f->CiteVouchers(), -1);
    Modal.Verify();
    Exec("update d_Bilndx set VchBilId = " + std::to_string(febVoucher) + " where BilId = " + std::to_string(feb));

    // 不显示红冲单据 hides both bills of a reversal.
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                            {Variant(Day("03-27")), Variant(a), Variant(""), Variant("")}),
              0);
    f->Params->SetParamValue(bDateBegin, Day("03-01"));
    f->Params->SetParamText(bDateBegin, Day("03-01"));
    f->LoadBills();
    EXPECT_EQ(f->DataRows(), 2);
    f->chkHideRed->Checked = true;
    EXPECT_EQ(f->DataRows(), 0);
}

TEST_F(CiteWindows, TheSearchOpensFromTheMenuOnTheCurrentPeriod)
{
    Modal.ExpectForm("TfrmSConbox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    TOpenerArgs args;
    args.Kind = ' ';
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenAccountSearch", args));
    Modal.Verify();
    ASSERT_EQ(Main->MDIChildCount(), 1);
    auto* f = dynamic_cast<TfrmAccountSearch*>(Main->MDIChildren(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GrdMain->RowCount - 1, Count("select count(*) from d_cw_Account where period = 3"));
    // The first line of each voucher carries its date and number.
    int firsts = 0;
    for (int r = 1; r < f->GrdMain->RowCount; ++r)
        firsts += f->GrdMain->GetCellByName("TypeName", r).empty() ? 0 : 1;
    EXPECT_EQ(firsts, Count("select count(*) from d_CW_Bilndx where period = 3"));
    // Cancelling the box opens nothing.
    Modal.ExpectForm("TfrmSConbox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    EXPECT_FALSE(TOpenerTable::Instance().Open("OpenAccountSearch", args));
    Modal.Verify();
    EXPECT_EQ(Main->MDIChildCount(), 1);
    // 是否审核 = 已审核凭证 and the type 记账凭证 chosen in the box's lists.
    const long long audited = Count("select min(BilId) from d_CW_Bilndx where period = 3");
    ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                            {Variant(11), Variant(audited), Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
              0);
    Modal.ExpectForm("TfrmSConbox", [](TForm& f) {
        auto* audit = f.Find<TComboBox>("cobAudit");
        auto* type = f.Find<TComboBox>("cobCountType");
        ASSERT_NE(audit, nullptr);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(audit->Items->Count(), 3);
        audit->ItemIndex = 1;
        type->ItemIndex = 1;
        Click(dynamic_cast<TfrmCondBox&>(f).btnOk);
    });
    ASSERT_TRUE(TOpenerTable::Instance().Open("OpenAccountSearch", args));
    Modal.Verify();
    auto* g = dynamic_cast<TfrmAccountSearch*>(Main->MDIChildren(Main->MDIChildCount() - 1));
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, f);
    EXPECT_EQ(g->Params->GetParamValue(karst::ledger::kSearchAudit), "1");
    EXPECT_EQ(g->Params->GetParamText(karst::ledger::kSearchAudit), "已审核凭证");
    EXPECT_EQ(g->Params->GetParamValue(karst::ledger::kSearchType), "1");
    const long long auditedLines = Count("select count(*) from d_cw_Account where BilId = " + std::to_string(audited));
    ASSERT_GT(auditedLines, 0);
    EXPECT_EQ(g->GrdMain->RowCount - 1, auditedLines);
}

TEST_F(CiteWindows, TheSearchFiltersAndRedReversesWithTheEntryRight)
{
    // A transfer entered by hand: the voucher 红冲 takes; the March bank
    // vouchers made from bills are reversed with their bills.
    // The administrator keys it, logged in.
    ledgertest::VHead hand;
    hand.date = Day("03-06");
    LoginAs("00000");
    ASSERT_EQ(ledgertest::SaveTestVoucher(hand, {{"0000100003", 70, 0}, {"0000100004", 0, 70}}), 0);
    LoginAs("00003");
    const long long handMade = Count("select max(BilId) from d_CW_Bilndx");
    auto* f = new TfrmAccountSearch(Main.get(), ' ');
    f->AddDefaultConditions();
    f->SetupColumns();
    const long long lines = Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                  " where b.Date between '" + Day("03-01") + "' and '" + Day("03-31") + "'");
    const long long bankLines = Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                      " where b.Date between '" + Day("03-01") + "' and '" + Day("03-31") +
                                      "' and a.BId like '0000100004%'");
    ASSERT_GT(bankLines, 0);
    auto rows = [&] {
        int n = 0;
        for (int r = 1; r < f->GrdMain->RowCount; ++r)
            if (!f->GrdMain->GetCellByName("BilID", r).empty())
                ++n;
        return n;
    };
    const struct {
        int kind;
        const char* value;
        long long want;
    } cases[] = {
        {karst::ledger::kSearchAudit, "0", lines},     {karst::ledger::kSearchAudit, "1", 0},
        {karst::ledger::kSearchAudit, "2", lines},     {karst::ledger::kSearchPosted, "1", 0},
        {karst::ledger::kSearchRed, "2", 0},           {karst::ledger::kSearchRed, "1", lines},
        {karst::ledger::kSearchAccount, "0000100004", bankLines},
        {karst::ledger::kSearchAccount, "00001", Count("select count(*) from d_cw_Account where period = 3 and BId like '00001%'")},
        {karst::ledger::kSearchMaker, "00001", 0},
        {karst::ledger::kSearchMaker, "00000", 2},
        {karst::ledger::kSearchAuditor, "00000", 0},
    };
    for (const auto& c : cases) {
        f->Params.reset();
        f->AddDefaultConditions();
        f->Params->SetParamValue(c.kind, c.value);
        f->LoadVouchers();
        EXPECT_EQ(rows(), c.want) << c.kind << "=" << c.value;
    }
    // The administrator typed by name as the maker.
    f->Params.reset();
    f->AddDefaultConditions();
    f->Params->SetParamText(karst::ledger::kSearchMaker, "系统管理员");
    f->LoadVouchers();
    EXPECT_EQ(rows(), 2);

    // 红冲 needs right 3 of 凭证录入: 00001 lacks it, 00003 holds it.
    f->Params.reset();
    f->AddDefaultConditions();
    f->Params->SetParamValue(karst::ledger::kSearchAccount, "0000100004");
    f->LoadVouchers();
    int handRow = 0, billRow = 0;
    for (int r = 1; r < f->GrdMain->RowCount; ++r) {
        const long long id = StrToIntLoose(f->GrdMain->GetCellByName("BilID", r));
        if (id == handMade)
            handRow = handRow ? handRow : r;
        else if (id > 0 && !billRow)
            billRow = r;
    }
    ASSERT_GT(handRow, 0);
    ASSERT_GT(billRow, 0);
    const long long before = Count("select count(*) from d_CW_Bilndx");
    OperatorID = "00003";
    f->GrdMain->Row = billRow;
    ExpectMsgDlg("不能单独红冲");
    EXPECT_FALSE(f->RedReverseCurrent());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before);
    f->GrdMain->Row = handRow;
    const long long target = handMade;
    OperatorID = "00001";
    ExpectMsgDlg("没有红冲凭证的权限");
    EXPECT_FALSE(f->RedReverseCurrent());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before);
    OperatorID = "00003";
    ExpectMsgDlg("红冲成功!");
    EXPECT_TRUE(f->RedReverseCurrent());
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before + 1);
    EXPECT_EQ(Scalar("select RedOld from d_CW_Bilndx where BilId = " + std::to_string(target)).toString(), "T");
    // The red filter keeps exactly the reversed original and its red
    // reversal (the bank line of each).
    const std::string reversal = Scalar("select RedBilId from d_CW_Bilndx where BilId = " + std::to_string(target)).toString();
    f->Params->SetParamValue(karst::ledger::kSearchRed, "2");
    f->LoadVouchers();
    ASSERT_EQ(rows(), 2);
    std::set<std::string> listed{f->GrdMain->GetCellByName("BilID", 1), f->GrdMain->GetCellByName("BilID", 2)};
    EXPECT_EQ(listed, (std::set<std::string>{std::to_string(target), reversal}));
    // A line without a voucher does nothing.
    f->GrdMain->SetCellByName("BilID", 1, "");
    EXPECT_FALSE(f->RedReverseCurrent());
}

TEST(CiteGroupsTest, MarksGroupInTheOrderOfTheirFirstRowAndNoneIsDropped)
{
    using karst::ledger::CiteGroups;
    EXPECT_EQ(CiteGroups({"1", "1", "2"}), (std::vector<std::vector<int>>{{0, 1}, {2}}));
    EXPECT_EQ(CiteGroups({"2", "", "1", " 2", "1"}), (std::vector<std::vector<int>>{{0, 3}, {2, 4}}));
    EXPECT_TRUE(CiteGroups({"", " "}).empty());
    // More than 300 groups: every one is made.
    std::vector<std::string> marks;
    for (int i = 1; i <= 420; ++i)
        marks.push_back(std::to_string(i));
    const auto groups = CiteGroups(marks);
    ASSERT_EQ(groups.size(), 420u);
    EXPECT_EQ(groups.back(), std::vector<int>{419});
}

TEST_F(CiteWindows, ThePostingWizardCountsThePeriodFromItsList)
{
    // Two of March's vouchers audited: posting takes those two of them all.
    const auto two = Query("select BilId from d_CW_Bilndx where period = 3 and CheckError = '' order by BilId limit 2");
    ASSERT_EQ(two.rows.size(), 2u);
    for (const auto& row : two.rows)
        ASSERT_EQ(DmExecuteProc("D_CW_Check;1", {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                {Variant(11), row[0], Variant(OperatorID), Variant(""), Variant(""), Variant("")}),
                  0);
    const long long total = Count("select count(*) from d_CW_Bilndx where period = 3 and draft = 2");
    ASSERT_GT(total, 2);
    karst::ledger::TfrmAccounter f(nullptr, 'W');
    f.NextPage();
    EXPECT_EQ(static_cast<long long>(f.ListedVouchers()), total);
    f.NextPage();
    ExpectMsgDlg("本次记账操作成功！");
    f.NextPage();
    Modal.Verify();
    EXPECT_EQ(std::string(f.Return_Label1->Caption), "本期共有凭证：" + std::to_string(total) + " 张");
    EXPECT_EQ(std::string(f.Return_Label2->Caption), "其中成功记账：2 张");
}

class InterchangeWindows : public CiteWindows {
protected:
    // March written through the export wizard into the test's folder; the
    // file's path (empty when it was not written).
    std::string ExportMarch()
    {
        TfrmExportAccount out(nullptr, 'E');
        out.ExportFolder = folder.string();
        out.btnDateBegin->Text = Day("03-01");
        out.btnDateEnd->Text = Day("03-31");
        out.NextClick();
        ExpectMsgDlg("凭证导出成功，文件路径！");
        const bool written = out.WriteExportFile();
        Modal.Verify();
        return written ? out.LastFile : std::string();
    }
    // The office taking the file in has no March of its own.
    void DeleteMarch()
    {
        for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3").rows)
            ASSERT_EQ(DmExecuteProc("D_Cw_DelAccount;1", {"@nBilID", "@Msg"}, {row[0], Variant("")}), 0);
    }
    void SetUp() override
    {
        CiteWindows::SetUp();
        folder = std::filesystem::temp_directory_path() / ("karst_swap_" + std::to_string(::getpid()) + "_" +
                                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        CiteWindows::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;

    // Writes an interchange file: the first line, then one line per row of
    // fields (the rest of the 40 left empty).
    std::string WriteFile(const std::string& name, const std::string& first, const std::vector<std::vector<std::string>>& rows,
                          bool pad = true)
    {
        std::string text = first + "\r\n";
        for (auto fields : rows) {
            if (pad)
                fields.resize(40);
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i)
                line += (i ? "," : "") + fields[i];
            text += line + "\r\n";
        }
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << gbk::fromUtf8(text);
        return path.string();
    }
    // One file line: date, type, number, summary, account code, debit,
    // credit, maker, department.
    std::vector<std::string> Line(const std::string& date, const std::string& type, const std::string& no, const std::string& memo,
                                  const std::string& code, const std::string& debit, const std::string& credit,
                                  const std::string& dept = "")
    {
        std::vector<std::string> f(40);
        f[0] = date;
        f[1] = type;
        f[2] = no;
        f[3] = "1";
        f[4] = memo;
        f[5] = code;
        f[6] = debit;
        f[7] = credit;
        f[12] = "王芳";
        f[16] = dept;
        return f;
    }
    // Opens the import wizard on a file; the wizard is left on its list page.
    std::unique_ptr<TfrmExportAccount> Import(const std::string& file)
    {
        auto w = std::make_unique<TfrmExportAccount>(nullptr, 'I');
        w->edtFileName->Text = file;
        w->NextClick();
        return w;
    }
    // Each stored voucher of March as its text: date, type, number and lines.
    std::multiset<std::string> MarchVouchers()
    {
        std::map<long long, std::string> byId;
        for (const auto& row : Query("select b.BilId, b.Date, b.counttype, b.No, a.BId, a.Uid, a.debit, a.lend, a.memo"
                                     " from d_CW_Bilndx b join d_cw_Account a on a.BilId = b.BilId where b.period = 3"
                                     " order by b.BilId, a.LineNo, a.Rec")
                                   .rows) {
            std::string& v = byId[row[0].toInt64()];
            if (v.empty())
                v = row[1].toString() + "|" + row[2].toString() + "|" + row[3].toString();
            v += ";" + row[4].toString() + "/" + row[5].toString() + "/" + FormatFloat("0.00", row[6].toDouble()) + "/" +
                 FormatFloat("0.00", row[7].toDouble()) + "/" + row[8].toString();
        }
        std::multiset<std::string> out;
        for (const auto& [id, v] : byId)
            out.insert(v);
        return out;
    }
};

TEST_F(InterchangeWindows, ExportedMarchReadBackKeepsVouchersAndBalances)
{
    // A summary with a comma and a line break must not shift the fields.
    const long long first = Count("select min(BilId) from d_CW_Bilndx where period = 3");
    Exec("update d_cw_Account set memo = '收款,含\n折扣' where BilId = " + std::to_string(first));
    const auto vouchers = MarchVouchers();
    const auto balances = BalanceSnapshot([this](const std::string& sql) { return Query(sql); });
    ASSERT_FALSE(vouchers.empty());

    TfrmExportAccount out(nullptr, 'E');
    out.ExportFolder = folder.string();
    EXPECT_EQ(out.Page, "0");
    out.btnDateBegin->Text = Day("03-01");
    out.btnDateEnd->Text = Day("03-31");
    out.NextClick();
    EXPECT_EQ(out.Page, "2");
    EXPECT_TRUE(out.btnStart->Enabled);
    EXPECT_EQ(out.DataRows(), Count("select count(*) from d_cw_Account where period = 3"));
    ExpectMsgDlg("凭证导出成功，文件路径！");
    ASSERT_TRUE(out.WriteExportFile());
    Modal.Verify();
    EXPECT_EQ(out.GrdMain->GetCellByName("State", 1), "已导出");
    {
        std::ifstream in(out.LastFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const auto lines = SplitString(gbk::toUtf8(ss.str()), '\n');
        ASSERT_GT(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("凭证导出,云杉标准版,", 0), 0u);
        for (size_t i = 1; i < lines.size(); ++i)
            if (!Trim(lines[i]).empty()) {
                EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 39) << i;
            }
        EXPECT_NE(ss.str().find(gbk::fromUtf8("收款，含 折扣")), std::string::npos);
    }

    // March's vouchers go, then come back from the file.
    ASSERT_NO_FATAL_FAILURE(DeleteMarch());
    ASSERT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3"), 0);
    auto in = Import(out.LastFile);
    ASSERT_EQ(in->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(in->CheckRows());
    ExpectMsgDlg("凭证导入完成，有" + std::to_string(vouchers.size()) + "张凭证导入成功！");
    EXPECT_EQ(in->ImportVouchers(), static_cast<int>(vouchers.size()));
    Modal.Verify();
    EXPECT_TRUE(in->ErrorList.empty());
    std::multiset<std::string> expected;
    for (std::string v : vouchers)
        expected.insert(StringReplace(v, "收款,含\n折扣", "收款，含 折扣", true, false));
    EXPECT_EQ(MarchVouchers(), expected);
    EXPECT_EQ(BalanceSnapshot([this](const std::string& sql) { return Query(sql); }), balances);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
}

// The file is GBK: a text with a character GBK lacks (a bullet, a trade
// mark, a rare name character) is not written as "?" under a message of
// success; the export names the row and field and writes no file. Texts
// GBK holds (full-width signs, circled numbers) go out as they are.
TEST_F(InterchangeWindows, TextsGbkCannotHoldRefuseTheExportNamingTheField)
{
    const long long first = Count("select min(BilId) from d_CW_Bilndx where period = 3");
    const std::string client = Scalar("select Uid from d_cw_Account where Uid <> '' and BilId in"
                                      " (select BilId from d_CW_Bilndx where period = 3) order by BilId, LineNo limit 1")
                                   .toString();
    ASSERT_FALSE(client.empty());
    const std::string clientName = Scalar("select FullName from d_Utype where Id = '" + client + "'").toString();
    const struct {
        const char* what;
        std::string memo, partner;
        const char* field;   // empty: written
    } cases[] = {
        {"a bullet in a summary", "货款•三月", clientName, "“摘要”（user5）含有GBK编码不能表示的字符：货款•三月"},
        {"a trade mark", "商标™", clientName, "“摘要”（user5）含有GBK编码不能表示的字符：商标™"},
        {"a rare character in a partner's name", "货款", "王䶮商行", "含有GBK编码不能表示的字符：王䶮商行"},
        {"full-width signs and circled numbers", "货款（含税）①", clientName, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("update d_cw_Account set memo = '" + c.memo + "' where BilId = " + std::to_string(first));
        Exec("update d_Utype set FullName = '" + c.partner + "' where Id = '" + client + "'");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TfrmExportAccount out(nullptr, 'E');
        out.ExportFolder = folder.string();
        out.btnDateBegin->Text = Day("03-01");
        out.btnDateEnd->Text = Day("03-31");
        out.NextClick();
        ASSERT_GT(out.DataRows(), 0);
        if (*c.field) {
            std::string shown;
            Modal.ExpectForm("TfrmMessageBox", [&shown](TForm& f) {
                auto* label = f.Find<TLabel>("Message");
                ASSERT_NE(label, nullptr);
                shown = std::string(label->Caption);
                karst::uitest::PressKey(&f, VK_RETURN);
            });
            EXPECT_FALSE(out.WriteExportFile());
            Modal.Verify();
            EXPECT_EQ(shown.rfind("凭证导出出错，操作失败！第", 0), 0u) << shown;
            EXPECT_NE(shown.find(c.field), std::string::npos) << shown;
            EXPECT_TRUE(std::filesystem::is_empty(folder));
            EXPECT_EQ(out.GrdMain->GetCellByName("State", 1), "");
        } else {
            ExpectMsgDlg("凭证导出成功，文件路径！");
            ASSERT_TRUE(out.WriteExportFile());
            Modal.Verify();
            std::ifstream in(out.LastFile, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            EXPECT_NE(gbk::toUtf8(ss.str()).find(c.memo), std::string::npos);
        }
    }
}

TEST_F(InterchangeWindows, TheMenuOpensBothWizardsAndAnEmptyRangeHasNothingToWrite)
{
    for (const char kind : {'E', 'I'}) {
        Modal.ExpectForm("TfrmExportAccount", [kind, this](TForm& form) {
            auto& w = dynamic_cast<TfrmExportAccount&>(form);
            EXPECT_EQ(std::string(w.Caption), kind == 'E' ? "凭证导出向导" : "凭证导入向导");
            // The title plate says it too.
            EXPECT_EQ(std::string(w.lblTitle->Caption), std::string(w.Caption));
            EXPECT_EQ(w.Page, kind == 'E' ? "0" : "00");
            EXPECT_FALSE(w.btnUp->Enabled);
            EXPECT_FALSE(w.btnStart->Enabled);
            if (kind == 'E') {
                EXPECT_EQ(std::string(w.btnDateBegin->Text), Day("03-01"));
                w.btnDateBegin->Text = Day("12-01");
                w.btnDateEnd->Text = Day("12-31");
                w.NextClick();
                // The list page shows no caption of the first page.
                EXPECT_FALSE(w.lblFirst->Visible);
                EXPECT_EQ(w.DataRows(), 0);
                EXPECT_FALSE(w.btnStart->Enabled);
                EXPECT_TRUE(w.btnUp->Enabled);
                w.UpClick();
                EXPECT_EQ(w.Page, "0");
                EXPECT_TRUE(w.lblFirst->Visible);
            }
            Click(w.btnCancel);
        });
        TOpenerArgs args;
        args.Kind = kind;
        EXPECT_TRUE(TOpenerTable::Instance().Open("OpenExportAccount", args));
        Modal.Verify();
    }
}

TEST_F(InterchangeWindows, BadFilesAreRefusedWithNothingWritten)
{
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    const std::vector<std::string> good = Line(Day("03-30"), "记", "90", "测试", "1001", "100", "");
    const struct {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"no name", "", "必须输入一个有效的文件名！"},
        {"missing", (folder / "missing.txt").string(), "凭证文件不存在"},
        {"not ours", WriteFile("other.txt", "凭证导出,别家软件,x,2026", {{good}}), "该文件不是软件使用的凭证列表文件！"},
        {"short line", WriteFile("short.txt", "凭证导出,云杉标准版,x,2026", {{Day("03-30"), "记", "90", "1", "测试", "1001"}}, false),
         "第2行数据不完整"},
    };
    for (const auto& c : cases) {
        auto w = std::make_unique<TfrmExportAccount>(nullptr, 'I');
        w->edtFileName->Text = c.file;
        ExpectMsgDlg(c.message);
        w->NextClick();
        Modal.Verify();
        EXPECT_EQ(w->Page, "00") << c.what;
    }

    // Rows the check marks: a date that is no date, an unknown code, an
    // amount that is no number.
    const struct {
        const char* what;
        std::vector<std::string> line;
        int column;
    } rows[] = {
        {"malformed date", Line("2026-3-30", "记", "90", "测试", "1001", "100", ""), 1},
        {"date before the books", Line("2025-12-31", "记", "90", "测试", "1001", "100", ""), 1},
        {"unknown account", Line(Day("03-30"), "记", "90", "测试", "9999", "100", ""), 6},
        {"unknown department", Line(Day("03-30"), "记", "90", "测试", "1001", "100", "", "不存在的部门"), 17},
        {"amount no number", Line(Day("03-30"), "记", "90", "测试", "1001", "1O0", ""), 7},
    };
    for (const auto& r : rows) {
        auto w = Import(WriteFile("bad.txt", "凭证导出,云杉标准版,x,2026", {r.line, Line(Day("03-30"), "记", "90", "测试", "5101", "", "100")}));
        ASSERT_EQ(w->Page, "2") << r.what;
        ExpectMsgDlg("检查出有未知信息");
        EXPECT_FALSE(w->CheckRows()) << r.what;
        Modal.Verify();
        EXPECT_FALSE(w->btnStart->Enabled) << r.what;
        EXPECT_EQ(w->GrdMain->GetCellByName("State", 1), "存在未知数据") << r.what;
        EXPECT_EQ(w->GrdMain->GetCellByName("State", 2), "通过检查") << r.what;
    }
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);

    // A row the check marks is mended by typing its amount; the texts of
    // the file's other columns take no typing.
    {
        auto w = Import(WriteFile("mend.txt", "凭证导出,云杉标准版,x,2026",
                                  {Line(Day("03-30"), "记", "89", "测试", "1001", "1O0", ""),
                                   Line(Day("03-30"), "记", "89", "测试", "5101", "", "100")}));
        ASSERT_EQ(w->Page, "2");
        w->Show();
        ProcessEvents();
        TVibGridsM* g = w->GrdMain;
        const auto type = [g](const char* field, int row, const std::string& text) {
            return karst::testing::TypeIntoCell(g, g->Columns->ColumnIndex(field), row, text);
        };
        for (const char* field : {"State", "user1", "user5", "user6"})
            EXPECT_FALSE(type(field, 1, "1")) << field;
        ExpectMsgDlg("检查出有未知信息");
        EXPECT_FALSE(w->CheckRows());
        Modal.Verify();
        ASSERT_TRUE(type("user7", 1, "100"));
        EXPECT_EQ(g->GetCellByName("user7", 1), "100");
        ExpectMsgDlg("数据检查成功");
        ASSERT_TRUE(w->CheckRows());
        ExpectMsgDlg("有1张凭证导入成功");
        EXPECT_EQ(w->ImportVouchers(), 1);
        Modal.Verify();
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers + 1);
        EXPECT_NEAR(Scalar("select sum(a.debit) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                           " where b.No = 89 and b.period = 3")
                        .toDouble(),
                    100, 0.001);
    }
}

TEST_F(InterchangeWindows, RepairsSpreadToLikeCellsAndTheStockAccountFollowsSwitch104)
{
    const std::string d = Day("03-30");
    const std::string file = WriteFile("stock.txt", "凭证导出,云杉标准版,x,2026",
                                       {Line(d, "记", "96", "盘盈", "1243", "80", "", "没有的部门"),
                                        Line(d, "记", "96", "盘盈", "1911", "", "80", "没有的部门"),
                                        Line(d, "记", "96", "盘盈", "1911", "", "0", "另一个")});
    {
        auto w = Import(file);
        // A picked department goes to every row with the same text, or to
        // the one row with 单个修改.
        w->chkSingle->Checked = true;
        w->ApplyPicked(17, 1, "财务部", "00002");
        EXPECT_EQ(w->GrdMain->GetCellByName("user17", 2), "没有的部门");
        w->chkSingle->Checked = false;
        w->ApplyPicked(17, 2, "财务部", "00002");
        EXPECT_EQ(w->GrdMain->GetCellByName("user17", 1), "财务部");
        EXPECT_EQ(w->GrdMain->GetCellByName("userID17", 2), "00002");
        EXPECT_EQ(w->GrdMain->GetCellByName("user17", 3), "另一个");
    }
    const std::vector<std::vector<std::string>> lines = {Line(d, "记", "96", "盘盈", "1243", "80", ""),
                                                         Line(d, "记", "96", "盘盈", "1911", "", "80")};
    const long long before = Count("select count(*) from d_CW_Bilndx");
    Exec("update d_SystemCon set Stats = 1 where ConId = 104");
    LoadSystemSwitches();
    {
        auto w = Import(WriteFile("stock2.txt", "凭证导出,云杉标准版,x,2026", lines));
        ExpectMsgDlg("数据检查成功");
        ASSERT_TRUE(w->CheckRows());
        ExpectMsgDlg("有0张凭证导入成功");
        EXPECT_EQ(w->ImportVouchers(), 0);
        Modal.Verify();
        ASSERT_EQ(w->ErrorList.size(), 1u);
        EXPECT_NE(w->ErrorList[0].find("手工凭证中不能够使用存货科目"), std::string::npos);
    }
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before);
    Exec("update d_SystemCon set Stats = 0 where ConId = 104");
    LoadSystemSwitches();
    auto w = Import(WriteFile("stock3.txt", "凭证导出,云杉标准版,x,2026", lines));
    ExpectMsgDlg("数据检查成功");
    ASSERT_TRUE(w->CheckRows());
    ExpectMsgDlg("有1张凭证导入成功");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before + 1);
}

// A cell the check coloured is repaired from the keyboard: Enter on it opens
// its picker, as a double click does (the cell takes no typing); on a cell
// the check found Enter still walks on. A sale on credit to a customer the
// set knows by another name is imported with the customer picked so, on
// its receivable line. (Enter only walked on: without the mouse the
// voucher could not be imported at all.)
TEST_F(InterchangeWindows, AColouredCellIsRepairedFromTheKeyboard)
{
    const std::string d = Day("03-30");
    auto sale = Line(d, "记", "88", "赊销", "1131", "300", "");
    sale[19] = "明远贸易";   // the customer (user20) under a name the set does not know
    auto w = Import(WriteFile("customer.txt", "凭证导出,云杉标准版,x,2026", {sale, Line(d, "记", "88", "赊销", "5101", "", "300")}));
    ASSERT_EQ(w->Page, "2");
    ExpectMsgDlg("检查出有未知信息");
    EXPECT_FALSE(w->CheckRows());
    Modal.Verify();
    w->Show();
    ProcessEvents();
    TVibGridsM* g = w->GrdMain;
    const int customer = g->Columns->ColumnIndex("user20");
    // Enter on a cell the check found (the account 1131) walks on.
    g->Col = g->Columns->ColumnIndex("user6");
    g->Row = 1;
    Focus(g);
    PressKey(g, VK_RETURN);
    ProcessEvents();
    EXPECT_EQ(g->Col, g->Columns->ColumnIndex("user7"));
    g->Col = customer;
    g->Row = 1;
    Modal.ExpectForm("TfrmSelectBase", [](TForm& form) {
        auto& p = dynamic_cast<TfrmSelectBase&>(form);
        EXPECT_EQ(p.PickKind, 2);
        p.edtQueryStr->Text = "02001";
        Click(p.btnLooK);
        for (int r = 1; r < p.GrdMain->RowCount; ++r)
            if (Trim(p.GrdMain->GetCellByName("ID", r)) == kClient1)
                p.SetRow(r);
        Click(p.btnSelect);
    });
    Focus(g);
    PressKey(g, VK_RETURN);
    Modal.Verify();
    EXPECT_EQ(g->Col, customer);
    EXPECT_EQ(g->GetCellByName("user20", 1), "明远贸易有限公司");
    EXPECT_EQ(g->GetCellByName("userID20", 1), kClient1);
    ExpectMsgDlg("数据检查成功");
    ASSERT_TRUE(w->CheckRows());
    ExpectMsgDlg("有1张凭证导入成功");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId where b.No = 88"
                    " and b.period = 3 and a.BId = '0000100005' and a.Uid = '" + std::string(kClient1) + "' and a.debit = 300"),
              1);
}

TEST_F(InterchangeWindows, AFailedVoucherGoesWholeAndCountsOnce)
{
    const std::string head = "凭证导出,云杉标准版,x,2026";
    const std::string d = Day("03-30");
    auto w = Import(WriteFile(
        "mixed.txt", head,
        {// Written: balanced to the cent although the third decimals differ.
         Line(d, "记", "91", "甲", "1001", "100.004", ""), Line(d, "记", "91", "甲", "5101", "", "100.001"),
         // The same date and number under another type is another voucher.
         Line(d, "收", "91", "乙", "1002", "50", ""), Line(d, "收", "91", "乙", "5101", "", "50"),
         // Unbalanced.
         Line(d, "记", "92", "丙", "1001", "10", ""), Line(d, "记", "92", "丙", "5101", "", "9"),
         // Both sides on one line.
         Line(d, "记", "93", "丁", "1001", "10", "10"), Line(d, "记", "93", "丁", "5101", "", "0"),
         // Three lines whose first the server refuses: the voucher goes
         // whole at once, its later lines are not sent, counted off once.
         Line(d, "记", "94", "戊", "1001", "30", ""), Line(d, "记", "94", "戊", "5101", "", "10"),
         Line(d, "记", "94", "戊", "5101", "", "20"),
         // Three lines whose store fails at the last (a department deleted
         // after the check): removed whole, counted once.
         Line(d, "记", "95", "己", "1001", "30", "", "财务部"), Line(d, "记", "95", "己", "5101", "", "10"),
         Line(d, "记", "95", "己", "5101", "", "20")}));
    ASSERT_EQ(w->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    EXPECT_TRUE(w->CheckRows());
    Modal.Verify();
    // The check passes every code; the voucher-level refusals come at the
    // import.
    for (int r = 1; r <= 14; ++r)
        EXPECT_EQ(w->GrdMain->GetCellByName("State", r), "通过检查") << r;
    const long long before = Count("select count(*) from d_CW_Bilndx");
    w->GrdMain->SetCellByName("userID6", 9, "");
    Exec("update d_Department set deleted = 1 where FullName = '财务部'");
    ExpectMsgDlg("凭证导入完成，有2张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 2);
    Modal.Verify();
    Exec("update d_Department set deleted = 0 where FullName = '财务部'");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before + 2);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 3"), 0);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
    EXPECT_EQ(Count("select count(distinct counttype) from d_CW_Bilndx where No = 91 and period = 3"), 2);
    ASSERT_EQ(w->ErrorList.size(), 4u);
    EXPECT_NE(w->ErrorList[0].find("记_92号凭证导入失败：凭证借贷方金额不等"), std::string::npos);
    EXPECT_NE(w->ErrorList[1].find("记_93号凭证导入失败：分录的借贷方不能同时有金额"), std::string::npos);
    EXPECT_NE(w->ErrorList[2].find("记_94号凭证导入失败"), std::string::npos);
    EXPECT_NE(w->ErrorList[3].find("记_95号凭证导入失败"), std::string::npos);
    EXPECT_EQ(w->GrdMain->GetCellByName("State", 1), "已导入");
    EXPECT_EQ(w->GrdMain->GetCellByName("State", 5), "未导入");
    for (int r = 9; r <= 14; ++r)
        EXPECT_EQ(w->GrdMain->GetCellByName("State", r), "出错") << r;
}

// A file's line on 应收账款 (kept by partner) names its client, or its
// voucher is refused as the voucher window's save is; the one that names it
// is stored with the client on its receivable line.
TEST_F(InterchangeWindows, AReceivableLineWithoutItsClientRefusesItsVoucher)
{
    const std::string d = Day("03-30");
    auto withClient = [&](std::vector<std::string> f) {
        f[19] = "明远贸易有限公司";
        return f;
    };
    auto w = Import(WriteFile("ar.txt", "凭证导出,云杉标准版,x,2026",
                              {Line(d, "记", "96", "赊销", "1131", "300", ""), Line(d, "记", "96", "赊销", "5101", "", "300"),
                               withClient(Line(d, "记", "97", "赊销", "1131", "450", "")),
                               Line(d, "记", "97", "赊销", "5101", "", "450")}));
    ASSERT_EQ(w->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    EXPECT_TRUE(w->CheckRows());
    Modal.Verify();
    const long long before = Count("select count(*) from d_CW_Bilndx");
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before + 1);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
    ASSERT_EQ(w->ErrorList.size(), 1u);
    EXPECT_NE(w->ErrorList[0].find("记_96号凭证导入失败：凭证中有按往来单位辅助核算的科目"), std::string::npos) << w->ErrorList[0];
    const long long id = Count("select max(BilId) from d_CW_Bilndx where draft = 2");
    EXPECT_EQ(Scalar("select u.FullName from d_cw_Account a join d_Utype u on u.Id = a.Uid where a.BId = '0000100005' and a.BilId = " +
                     std::to_string(id))
                  .toString(),
              "明远贸易有限公司");
}

// The books keep each line to the cent: a voucher is judged by its lines
// as they will be stored, not by the file's sums of finer figures.
TEST_F(InterchangeWindows, VouchersBalanceByTheirLinesAsStored)
{
    const std::string head = "凭证导出,云杉标准版,x,2026";
    const std::string d = Day("03-30");
    auto w = Import(WriteFile(
        "cents.txt", head,
        {// 100 spread over three lines in thousandths: stored 33.33 three
         // times against 100.00, so it cannot be stored.
         Line(d, "记", "97", "分摊", "1001", "33.333", ""), Line(d, "记", "97", "分摊", "1001", "33.333", ""),
         Line(d, "记", "97", "分摊", "1001", "33.334", ""), Line(d, "记", "97", "分摊", "5101", "", "100"),
         // The file's sums differ by a cent, the stored lines balance:
         // 10.01 + 10.01 against 20.02 (2.675 is 2.68, half away from zero).
         Line(d, "记", "98", "整分", "1001", "10.006", ""), Line(d, "记", "98", "整分", "1001", "10.006", ""),
         Line(d, "记", "98", "整分", "5101", "", "20.02"), Line(d, "记", "98", "整分", "1001", "2.675", ""),
         Line(d, "记", "98", "整分", "5101", "", "2.68")}));
    ASSERT_EQ(w->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w->CheckRows());
    const long long before = Count("select count(*) from d_CW_Bilndx");
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    ASSERT_EQ(w->ErrorList.size(), 1u);
    EXPECT_NE(w->ErrorList[0].find("记_97号凭证导入失败：凭证借贷方金额不等"), std::string::npos) << w->ErrorList[0];
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(w->GrdMain->GetCellByName("State", r), "未导入") << r;
    for (int r = 5; r <= 9; ++r)
        EXPECT_EQ(w->GrdMain->GetCellByName("State", r), "已导入") << r;
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), before + 1);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 3"), 0);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
    const auto stored = Query("select b.Amount, sum(a.debit), sum(a.lend), count(*) from d_CW_Bilndx b"
                              " join d_cw_Account a on a.BilId = b.BilId where b.draft = 2 and b.period = 3 and b.No = 98"
                              " group by b.BilId");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_NEAR(stored.rows[0][0].toDouble(), 22.70, 1e-9);
    EXPECT_NEAR(stored.rows[0][1].toDouble(), 22.70, 1e-9);
    EXPECT_NEAR(stored.rows[0][2].toDouble(), 22.70, 1e-9);
    EXPECT_EQ(stored.rows[0][3].toInt64(), 5);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and No = 97"), 0);
}

// A voucher read from another office's file is made by the operator who
// imports it (王芳): the maker the file names (张伟, known here too) is
// checked but not written, so the voucher is not another operator's to
// change, audit or answer for.
TEST_F(InterchangeWindows, AnImportedVoucherIsMadeByTheOperatorImportingIt)
{
    const std::string d = Day("03-30");
    std::vector<std::vector<std::string>> lines = {Line(d, "记", "96", "备用金", "1001", "50", ""),
                                                   Line(d, "记", "96", "备用金", "5101", "", "50")};
    for (auto& l : lines)
        l[12] = "张伟";
    auto w = Import(WriteFile("maker.txt", "凭证导出,云杉标准版,x,2026", lines));
    ASSERT_EQ(w->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w->CheckRows());
    ASSERT_FALSE(w->GrdMain->GetCellByName("userID13", 1).empty());
    ASSERT_NE(w->GrdMain->GetCellByName("userID13", 1), OperatorID);
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    const auto stored = Query("select InPutId from d_CW_Bilndx where draft = 2 and period = 3 and summary = '备用金'");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toString(), OperatorID);
}

// A voucher whose first lines already balance at its total (a red-ink pair
// follows) is stored whole with all its lines, once.
TEST_F(InterchangeWindows, LinesThatCancelAfterABalancedStartAreStoredWithTheVoucher)
{
    const std::string head = "凭证导出,云杉标准版,x,2026";
    const std::string d = Day("03-30");
    auto w = Import(WriteFile("redink.txt", head,
                              {Line(d, "记", "97", "红冲", "1001", "80", ""), Line(d, "记", "97", "红冲", "5101", "", "80"),
                               Line(d, "记", "97", "红冲", "1001", "20", ""), Line(d, "记", "97", "红冲", "1001", "-20", "")}));
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w->CheckRows());
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    EXPECT_TRUE(w->ErrorList.empty()) << w->ErrorList[0];
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(w->GrdMain->GetCellByName("State", r), "已导入") << r;
    const auto stored = Query("select count(distinct b.BilId), sum(a.debit), sum(a.lend), count(*) from d_CW_Bilndx b"
                              " join d_cw_Account a on a.BilId = b.BilId where b.draft = 2 and b.period = 3 and b.No = 97");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toInt64(), 1);
    EXPECT_NEAR(stored.rows[0][1].toDouble(), 80, 1e-9);
    EXPECT_NEAR(stored.rows[0][2].toDouble(), 80, 1e-9);
    EXPECT_EQ(stored.rows[0][3].toInt64(), 4);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 3"), 0);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
}

// What a voucher import may write: headers, staged and stored lines.
std::string VoucherFingerprint(const std::function<karst::sql::ResultSet(const std::string&)>& query)
{
    std::string f;
    for (const char* q : {"select count(*), coalesce(sum(Amount), 0), coalesce(max(BilId), 0) from d_CW_Bilndx",
                          "select count(*), coalesce(sum(debit), 0), coalesce(sum(DebitNum), 0) from d_cw_Account",
                          "select count(*) from d_cw_BakDly"}) {
        const auto r = query(q);
        for (const auto& v : r.rows.at(0))
            f += v.toString() + "|";
    }
    return f;
}

// Malformed voucher files: each bad value is refused by the check, which
// names its row and field; nothing is written.
TEST_F(InterchangeWindows, TheCheckRefusesBadValuesNamingRowAndField)
{
    const std::string head = "凭证导出,云杉标准版,x,2026";
    const std::string d = Day("03-30");
    using Edit = std::function<void(std::vector<std::string>&)>;
    const struct {
        const char* what;
        Edit edit;
        int column;
        std::string message;
    } cases[] = {
        {"an unknown voucher type", [](auto& f) { f[1] = "奇"; }, 2, "第1行的凭证类别“奇”在本账套中不存在！"},
        {"a voucher number of letters", [](auto& f) { f[2] = "abc"; }, 3, "第1行的“凭证号”（user3）不是正整数：abc"},
        {"a voucher number of 20 digits", [](auto& f) { f[2] = "12345678901234567890"; }, 3,
         "第1行的“凭证号”（user3）不是正整数：12345678901234567890"},
        {"a huge attachment count", [](auto& f) { f[3] = "1e30"; }, 4, "第1行的“附件张数”（user4）不是有效的张数：1e30"},
        {"a quantity that is no number", [](auto& f) { f[10] = "x"; }, 11, "第1行的“借方数量”（user11）不是数字：x"},
        {"a huge debit", [](auto& f) { f[6] = "1e20"; }, 7, "第1行的“借方金额”（user7）超出范围：1e20"},
        {"a huge foreign credit", [](auto& f) { f[9] = "-1000000000000"; }, 10,
         "第1行的“贷方外币金额”（user10）超出范围：-1000000000000"},
        {"an over-long summary", [](auto& f) { f[4] = std::string(254, 'a') + "汉"; }, 5,
         "第1行的“摘要”（user5）超过255个字节！"},
        {"a day that is none", [](auto& f) { f[0] = std::to_string(karst::database::DemoYear) + "-02-30"; }, 1,
         "第1行的“制单日期”（user1）不是有效的日期：" + std::to_string(karst::database::DemoYear) + "-02-30"},
        {"a date of the next year", [](auto& f) { f[0] = std::to_string(karst::database::DemoYear + 1) + "-01-05"; }, 1,
         "第1行的“制单日期”（user1）不在本账套的会计期间内：" + std::to_string(karst::database::DemoYear + 1) + "-01-05"},
    };
    const std::string before = VoucherFingerprint([this](const std::string& q) { return Query(q); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = Line(d, "记", "88", "测试", "1001", "100", "");
        c.edit(first);
        auto w = Import(WriteFile("values.txt", head, {first, Line(d, "记", "88", "测试", "5101", "", "100")}));
        ASSERT_EQ(w->Page, "2");
        ExpectMsgDlg("检查出有未知信息");
        EXPECT_FALSE(w->CheckRows());
        Modal.Verify();
        EXPECT_FALSE(w->btnStart->Enabled);
        EXPECT_EQ(w->GrdMain->GetCellByName("State", 1), "存在未知数据");
        EXPECT_EQ(w->GrdMain->GetCellByName("State", 2), "通过检查");
        ASSERT_EQ(w->ErrorList.size(), 1u);
        EXPECT_EQ(w->ErrorList[0], c.message);
        EXPECT_EQ(w->GrdMain->GetBrushCell(w->GrdMain->Columns->ColumnIndex("user" + std::to_string(c.column)), 1)->Color,
                  TColor(0xFFDDB3));
    }
    EXPECT_EQ(VoucherFingerprint([this](const std::string& q) { return Query(q); }), before);

    // Bytes that are not GBK refuse the file at reading, naming the field;
    // CR or LF alone end a line as CR LF does.
    {
        const auto path = folder / "bytes.txt";
        std::string line = gbk::fromUtf8(Day("03-30") + ",记,88,1,") + "\x81\x20" + ",1001,100,,,,,,王芳";
        line.resize(line.size() + 27, ',');
        std::ofstream(path, std::ios::binary) << gbk::fromUtf8(head) << "\r\n" << line << "\r\n";
        auto w = std::make_unique<TfrmExportAccount>(nullptr, 'I');
        w->edtFileName->Text = path.string();
        ExpectMsgDlg("第2行的user5含有不是GBK编码的字符，文件不能读入！");
        w->NextClick();
        Modal.Verify();
        EXPECT_EQ(w->Page, "00");
    }
    for (const char* end : {"\r", "\n"}) {
        const std::string crlf = WriteFile("ends.txt", head, {Line(d, "记", "88", "测试", "1001", "100", ""),
                                                             Line(d, "记", "88", "测试", "5101", "", "100")});
        std::ifstream in(crlf, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::ofstream(crlf, std::ios::binary | std::ios::trunc) << StringReplace(ss.str(), "\r\n", end, true, false);
        auto w = Import(crlf);
        ASSERT_EQ(w->Page, "2");
        EXPECT_EQ(w->DataRows(), 2);
        EXPECT_EQ(w->GrdMain->GetCellByName("user6", 2), "5101");
    }
    EXPECT_EQ(VoucherFingerprint([this](const std::string& q) { return Query(q); }), before);
}

// A voucher the server refuses shows the server's text for the refusal,
// never a bare code; a written one keeps the file's number.
TEST_F(InterchangeWindows, RefusalsShowTheServersTextAndNumbersAreKept)
{
    const std::string head = "凭证导出,云杉标准版,x,2026";
    const auto taken = Query("select c.Name, b.No, b.Date from d_CW_Bilndx b join d_cw_CountType c on c.Id = b.counttype"
                             " where b.period = 3 and b.draft = 2 order by b.No desc limit 1");
    ASSERT_EQ(taken.rows.size(), 1u);
    const std::string type = taken.rows[0][0].toString(), no = taken.rows[0][1].toString();
    const std::string d = taken.rows[0][2].toString();
    const std::string fresh = std::to_string(taken.rows[0][1].toInt64() + 5);
    auto w = Import(WriteFile("refused.txt", head,
                              {Line(d, type, no, "重号", "1001", "100", ""), Line(d, type, no, "重号", "5101", "", "100"),
                               Line(d, type, fresh, "新号", "1001", "60", ""), Line(d, type, fresh, "新号", "5101", "", "60")}));
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w->CheckRows());
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    ASSERT_EQ(w->ErrorList.size(), 1u);
    EXPECT_EQ(w->ErrorList[0], type + "_" + no + "号凭证导入失败：凭证遍号重复，保存失败!");
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 2 and period = 3 and No = " + fresh), 1);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where draft = 3"), 0);
}

// Where names may repeat (only codes must not), two customers can share a
// full name: a voucher line naming it is not put on either one unasked.
// The check marks it for the operator to pick, and the picked one is the
// one the line is stored with.
TEST_F(InterchangeWindows, ANameTwoRecordsShareIsPickedNotGuessed)
{
    Exec("update d_BasicConfig set Kind = 2 where sNo = 1");
    Exec("update d_Utype set FullName = '明远贸易有限公司' where Id = '0000200002'");
    const std::string d = Day("03-30");
    std::vector<std::string> debit = Line(d, "记", "97", "代垫运费", "1131", "50", "");
    debit[19] = "明远贸易有限公司";
    const std::string file =
        WriteFile("twins.txt", "凭证导出,云杉标准版,x,2026", {debit, Line(d, "记", "97", "代垫运费", "1001", "", "50")});
    auto w = Import(file);
    ExpectMsgDlg("检查出有未知信息，请将变色的数据修改后再运行导入！");
    EXPECT_FALSE(w->CheckRows());
    Modal.Verify();
    EXPECT_EQ(w->GrdMain->GetCellByName("userID20", 1), "");
    EXPECT_EQ(w->GrdMain->GetBrushCell(w->GrdMain->Columns->ColumnIndex("user20"), 1)->Color, TColor(0xFFDDB3));
    // The operator picks the second of the two.
    w->ApplyPicked(20, 1, "明远贸易有限公司", "0000200002");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w->CheckRows());
    EXPECT_EQ(w->GrdMain->GetCellByName("userID20", 1), "0000200002");
    ExpectMsgDlg("凭证导入完成，有1张凭证导入成功！");
    EXPECT_EQ(w->ImportVouchers(), 1);
    Modal.Verify();
    const auto stored = Query("select a.Uid from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                              " where b.draft = 2 and b.No = 97 and a.debit = 50");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toString(), "0000200002");
    // A name one record has passes the check alone, as before.
    std::vector<std::string> single = Line(d, "记", "98", "代垫运费", "1131", "20", "");
    single[19] = "海岸网络科技公司";
    auto w2 = Import(WriteFile("single.txt", "凭证导出,云杉标准版,x,2026",
                               {single, Line(d, "记", "98", "代垫运费", "1001", "", "20")}));
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(w2->CheckRows());
    Modal.Verify();
    EXPECT_EQ(w2->GrdMain->GetCellByName("userID20", 1), "0000200003");
}

// A file an editor saved again as UTF-8, with or without the byte-order
// mark, is read as the text it holds: it was refused as no voucher file.
TEST_F(InterchangeWindows, AFileSavedAgainAsUtf8IsReadAsItsText)
{
    const std::string d = Day("03-30");
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        std::string text = mark + "凭证导出,云杉标准版,x,2026\r\n";
        for (const auto& fields : {Line(d, "记", "99", "收款", "1001", "30", ""), Line(d, "记", "99", "收款", "5101", "", "30")}) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                text += (i ? "," : "") + fields[i];
            text += "\r\n";
        }
        const auto path = folder / "utf8.txt";
        std::ofstream(path, std::ios::binary) << text;
        auto w = Import(path.string());
        EXPECT_EQ(w->Page, "2") << mark.size();
        EXPECT_EQ(w->GrdMain->GetCellByName("user5", 1), "收款");
        EXPECT_EQ(w->GrdMain->GetCellByName("user2", 2), "记");
        ExpectMsgDlg("数据检查成功，可以运行导入！");
        EXPECT_TRUE(w->CheckRows());
        Modal.Verify();
    }
}

// Two offices with the same partners, departments and employees, some
// named with commas (written "，" since the file cannot hold a comma) or at
// great length: what one writes the other reads back to the same records.
// A name with a comma was "存在未知数据" where it was read, and one over 255
// bytes was cut short before it was looked up.
TEST_F(InterchangeWindows, NamesWithCommasAndLongNamesComeBackToTheirRecords)
{
    const auto partners = Query("select distinct a.Uid from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                " where b.period = 3 and a.Uid <> '' order by a.Uid");
    ASSERT_FALSE(partners.rows.empty());
    const std::string names[] = {"新城中学,北校\"食堂\"", std::string(300, 'W') + "贸易,有限公司'甲'", "华东,精密\n零件"};
    for (std::size_t i = 0; i < partners.rows.size(); ++i)
        Exec("update d_Utype set FullName = " + QuotedStr(names[i % 3] + (i < 3 ? "" : std::to_string(i))) +
             " where Id = '" + partners.rows[i][0].toString() + "'");
    // One line also names a department and a handler with commas.
    const long long first = Count("select min(BilId) from d_CW_Bilndx where period = 3");
    Exec("update d_cw_Account set Did = '00003', Eid = '00002' where BilId = " + std::to_string(first));
    Exec("update d_Department set FullName = '销售部,二组' where Id = '00003'");
    Exec("update d_Employee set FullName = '李娜,Lina' where Id = '00002'");
    const auto vouchers = MarchVouchers();
    const auto lineRecords = [this] {
        std::multiset<std::string> out;
        for (const auto& r : Query("select a.Uid, a.Did, a.Eid from d_cw_Account a join d_CW_Bilndx b on b.BilId = a.BilId"
                                   " where b.period = 3")
                                 .rows)
            out.insert(r[0].toString() + "/" + r[1].toString() + "/" + r[2].toString());
        return out;
    };
    const auto records = lineRecords();
    const auto balances = BalanceSnapshot([this](const std::string& sql) { return Query(sql); });

    const std::string file = ExportMarch();
    ASSERT_FALSE(file.empty());
    ASSERT_NO_FATAL_FAILURE(DeleteMarch());

    auto in = Import(file);
    ASSERT_EQ(in->Page, "2");
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    EXPECT_TRUE(in->CheckRows());
    Modal.Verify();
    for (int r = 1; r <= in->DataRows(); ++r)
        for (const char* f : {"user17", "user18", "user19", "user20"})
            if (!in->GrdMain->GetCellByName(f, r).empty())
                EXPECT_FALSE(in->GrdMain->GetCellByName(std::string("userID") + (f + 4), r).empty())
                    << "row " << r << " " << in->GrdMain->GetCellByName(f, r);
    ExpectMsgDlg("凭证导入完成，有" + std::to_string(vouchers.size()) + "张凭证导入成功！");
    EXPECT_EQ(in->ImportVouchers(), static_cast<int>(vouchers.size()));
    Modal.Verify();
    EXPECT_EQ(lineRecords(), records);
    EXPECT_EQ(MarchVouchers().size(), vouchers.size());
    EXPECT_EQ(BalanceSnapshot([this](const std::string& sql) { return Query(sql); }), balances);

    // "A,B" beside a record named "A，B": the file's "A，B" may be either,
    // so the operator picks; it is never taken for the other one alone.
    Exec("update d_Department set FullName = '销售部，二组' where Id = (select Id from d_Department where Id <> '00003'"
         " and SonNum = 0 and deleted = 0 order by Id limit 1)");
    auto twice = Import(file);
    ExpectMsgDlg("检查出有未知信息，请将变色的数据修改后再运行导入！");
    EXPECT_FALSE(twice->CheckRows());
    Modal.Verify();
    int unresolved = 0;
    for (int r = 1; r <= twice->DataRows(); ++r) {
        for (const char* f : {"user18", "user19", "user20"})
            EXPECT_EQ(twice->GrdMain->GetCellByName(f, r).empty(),
                      twice->GrdMain->GetCellByName(std::string("userID") + (f + 4), r).empty());
        if (twice->GrdMain->GetCellByName("user17", r) == "销售部，二组") {
            EXPECT_EQ(twice->GrdMain->GetCellByName("userID17", r), "");
            ++unresolved;
        }
    }
    EXPECT_GT(unresolved, 0);
}

// Quantities finer than the grid shows (1.2345 where it shows two decimals,
// 0.004 that it shows blank) were written to the file as the grid showed
// them, and a file's were imported so: the other office's quantity books
// lost the digits. They go and come back whole.
TEST_F(InterchangeWindows, QuantitiesFinerThanTheGridShowsGoAndComeBackWhole)
{
    const long long first = Count("select min(BilId) from d_CW_Bilndx where period = 3");
    Exec("update d_cw_Account set DebitNum = 1.2345, LendNum = 0.004 where BilId = " + std::to_string(first));
    const auto quantities = [this] {
        std::multiset<std::string> out;
        for (const auto& r : Query("select a.debit, a.lend, a.DebitNum, a.LendNum from d_cw_Account a"
                                   " join d_CW_Bilndx b on b.BilId = a.BilId where b.period = 3")
                                 .rows)
            out.insert(FormatFloat("0.00", r[0].toDouble()) + "/" + FormatFloat("0.00", r[1].toDouble()) + "/" +
                       FormatFloat("0.########", r[2].toDouble()) + "/" + FormatFloat("0.########", r[3].toDouble()));
        return out;
    };
    const auto before = quantities();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const std::string& q) { return q.size() > 13 && q.substr(q.size() - 13) == "/1.2345/0.004"; }));

    const std::string file = ExportMarch();
    ASSERT_FALSE(file.empty());
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_NE(ss.str().find(",1.2345,0.004,"), std::string::npos);
    }
    ASSERT_NO_FATAL_FAILURE(DeleteMarch());
    auto in = Import(file);
    ExpectMsgDlg("数据检查成功，可以运行导入！");
    ASSERT_TRUE(in->CheckRows());
    ExpectMsgDlg("凭证导入完成");
    in->ImportVouchers();
    Modal.Verify();
    EXPECT_EQ(quantities(), before);
}

} // namespace
} // namespace ledgertest
