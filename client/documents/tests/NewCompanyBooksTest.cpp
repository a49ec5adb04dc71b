// A new company's first week on an empty account set, as its operator
// keeps it: a bank sub-account, the openings and the start of the books
// (refused while they do not balance), a cash purchase, a cash sale and a
// purchase paid in part from the bank sub-account through the bill window,
// every bill cited into a voucher. Each voucher is checked line by line
// against lines worked out here from the prices typed, and the books
// (cash, bank, revenue, payables, the supplier) against the test's sums.
#include "DocumentsFixture.h"

#include "testing/LineCompare.h"
#include "uClientDataSet.h"

#include <cmath>
#include <map>

using namespace documentstest;

namespace {

const char* const Goods1 = "00001";
const char* const Store = "00001";
const char* const Supplier = "00001";
const char* const Customer = "00002";
const char* const Cash = "0000100003";
const char* const Stock = "0000100001";
const char* const Payable = "0000200001";
const char* const InputTax = "000020000700001";
const char* const OutputTax = "000020000700002";
const char* const Revenue = "0000300001";
const char* const Cost = "0000400001";
const char* const Capital = "0000500001";

double Round2(double v) { return std::round(v * 100) / 100; }

class NewCompanyBooksTest : public DocumentsTest {
protected:
    NewCompanyBooksTest() { kind = karst::testing::AccountSetKind::Empty; }
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (HasFatalFailure())
            return;
        year = std::stoi(Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString());
        // The books open in March, the week worked in.
        Exec("update d_SystemData set SValue = '3' where SName = 'OpenPeriod'");
        Exec("update d_SystemData set SValue = '13' where SName = 'DefaultTax'");
        SetLoginDate(year, 3, 5);
        // The sale costs below the last purchase price: no question about it.
        Switch(84, false);
        Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values"
             " ('00001', '00000', 1, 0, 0, 'G1', '硒鼓', '个', 0)");
        Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values"
             " ('00001', '00000', 0, '01', '总仓', '总仓')");
        Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) values"
             " ('00001', '00000', 0, 'S1', '华强电子', 0), ('00002', '00000', 0, 'C1', '明远贸易', 1)");
    }

    int year = 0;

    // The opening windows' calls.
    int Opening(char kind, const std::string& id, double amount, const char* direction = "D")
    {
        return DmExecuteProc("d_iniModifyAccount;1",
                             {"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"},
                             {Variant(id), Variant("W"), Variant(std::string(1, kind)), Variant("F"),
                              Variant(direction), Variant(amount)});
    }
    int OpeningStock(double num, double price)
    {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(0), Variant("M"), Variant(Store), Variant(Goods1), Variant(num), Variant(price),
                              Variant(num * price), Variant(""), Variant(""), Variant(0)});
    }
    int StartBooks(std::string& msg)
    {
        TParams out;
        const int rc = DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("a")}, &out);
        const TParam* p = out.FindParam("@Msg");
        msg = p ? p->AsString() : std::string();
        return rc;
    }

    // Enters and posts a purchase or sale of the goods paid through one account.
    int PostBill(int type, const std::string& partner, double num, double price, const std::string& account,
                 const std::string& accountName, double paid)
    {
        auto* f = OpenFromMenu<TfrmBilBuySale>(type == 2 ? "进货单" : "销售单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        SetHeader(f, "UID", partner, type == 2 ? "华强电子" : "明远贸易");
        SetHeader(f, "SID", Store, "总仓");
        Pick(f, 1, {Goods(Goods1, "G1", "硒鼓")});
        Type(f, "NUM", 1, amountText(num));
        Type(f, "PRICE", 1, amountText(price));
        f->edtAccount->Typeid = account;
        f->edtAccount->Text = accountName;
        f->edtAmount->Text = amountText(paid);
        ExpectMsgDlg("过账成功");
        f->tbtnSave->OnClick(f->tbtnSave);
        Modal.Verify();
        return LastBill(type);
    }
    static std::string amountText(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
    int Cite(int bill)
    {
        return DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {Variant(std::to_string(bill)), Variant("")});
    }
    // The voucher of a bill as account|partner -> debit - credit.
    std::map<std::string, double> VoucherLines(int bill)
    {
        std::map<std::string, double> m;
        for (const auto& row : Query("select a.BId, a.Uid, a.debit - a.lend from d_cw_Account a join d_Bilndx b"
                                     " on b.VchBilId = a.BilId where b.BilId = " + std::to_string(bill))
                                   .rows)
            m[row[0].toString() + "|" + row[1].toString()] += row[2].toDouble();
        return m;
    }
    void ExpectVoucher(int bill, const std::map<std::string, double>& want, const char* what)
    {
        karst::testing::ExpectSameLines(VoucherLines(bill), want, what);
    }
    double Balance(const std::string& account)
    {
        return Num("select DebitYe3 - LendYe3 from d_Bursary where Id = '" + account + "'");
    }
    // The month's end: its bills cited, the vouchers audited and posted,
    // profit and loss carried forward on `last` and the month closed.
    void CloseMonth(int period, const std::vector<int>& bills, const std::string& last)
    {
        for (int bill : bills)
            ASSERT_EQ(Cite(bill), 0) << bill;
        for (const auto& row :
             Query("select BilId from d_CW_Bilndx where Checke = '' and period = " + std::to_string(period)).rows)
            ASSERT_EQ(DmExecuteProc("D_CW_Check;1",
                                    {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                    {Variant(11), Variant(row[0].toInt64()), Variant(OperatorID), Variant(""), Variant(""),
                                     Variant("")}),
                      0);
        auto post = [&] {
            return DmExecuteProc("D_CW_Accounts;1", {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber",
                                                     "@ENumber", "@CountType", "@VchRow", "@ErrorMessage"},
                                 {Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"),
                                  Variant("0"), Variant(0), Variant("")});
        };
        ASSERT_EQ(post(), 0);
        TParams out;
        ASSERT_EQ(DmExecuteProc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                                {Variant(1), Variant(last), Variant(OperatorID), Variant(0), Variant("")}, &out),
                  0);
        ASSERT_EQ(post(), 0);
        TParams closed;
        ASSERT_EQ(DmExecuteProc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(0), Variant("")}, &closed), 0);
    }
    // The trial balance by account: opening, debit, credit, the year's
    // debit and credit, closing, and the number of sub-accounts.
    std::map<std::string, std::vector<double>> TrialBalance(const std::string& begin, const std::string& end)
    {
        std::map<std::string, std::vector<double>> tb;
        TSClientDataSet ds;
        DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                   {Variant(begin), Variant(end), Variant(""), Variant(""), Variant(1)}, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            tb[Trim(ds.FieldByName("ID")->AsString())] = {
                ds.FieldByName("InitAmount")->AsFloat(), ds.FieldByName("D2")->AsFloat(), ds.FieldByName("C2")->AsFloat(),
                ds.FieldByName("DebitLj")->AsFloat(),    ds.FieldByName("LendLj")->AsFloat(),
                ds.FieldByName("EndAmount")->AsFloat(), static_cast<double>(ds.FieldByName("Sonnum")->AsInteger())};
        return tb;
    }
};

TEST_F(NewCompanyBooksTest, TheFirstWeekPaidInCashAndFromABankSubAccountCitesAndBalances)
{
    // A bank sub-account of 银行存款, as the account dialog adds it: a new
    // set leaves 银行存款 free to split.
    TParams made;
    ASSERT_EQ(DmExecuteProc("d_BAS_InsertB;1", {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py",
                                                "@deleted", "@Name", "@DC", "@CashWater", "@Msg"},
                            {Variant("A"), Variant(""), Variant("0000100004"), Variant("工商银行文三路支行"),
                             Variant("100201"), Variant(""), Variant("GSYH"), Variant(0), Variant("工商银行"), Variant(0),
                             Variant(1), Variant("")},
                            &made),
              0);
    const std::string bank = Scalar("select Id from d_Bursary where ParId = '0000100004'").toString();
    ASSERT_EQ(bank.size(), 15u);

    // Openings: 20 at 60 in stock, 500 owed to the supplier, cash 5,000,
    // the bank 30,000; the capital first typed 700 short.
    const double stock0 = 20 * 60, owed0 = 500, cash0 = 5000, bank0 = 30000;
    ASSERT_EQ(OpeningStock(20, 60), 0);
    ASSERT_EQ(Opening('P', Supplier, owed0), 0);
    ASSERT_EQ(Opening('A', Cash, cash0), 0);
    ASSERT_EQ(Opening('A', bank, bank0), 0);
    const double capital = stock0 + cash0 + bank0 - owed0;
    ASSERT_EQ(Opening('A', Capital, capital - 700, "L"), 0);
    std::string msg;
    EXPECT_EQ(StartBooks(msg), -1);
    EXPECT_EQ(msg, "期初数据借贷不平衡，差额：700.00，不能开账！");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "0");
    EXPECT_EQ(Num("select count(*) from d_StockMove"), 0);
    ASSERT_EQ(Opening('A', Capital, capital, "L"), 0);
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    BooksOpened = true;
    LoadCurrentPeriod();

    // A cash purchase: 3 at 100 and 13% tax, paid in full.
    const double buyGoods = 300, buyTax = 39, buyTotal = buyGoods + buyTax;
    const int buy = PostBill(2, Supplier, 3, 100, Cash, "现金", buyTotal);
    ASSERT_GT(buy, 0);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(buy)), buyTotal, 0.005);
    // A cash sale: 5 at 129, paid in full, costed at the moving average.
    const double saleGoods = 645, saleTax = 83.85, saleTotal = saleGoods + saleTax;
    const double saleCost = Round2(5 * (stock0 + buyGoods) / 23);
    const int sale = PostBill(12, Customer, 5, 129, Cash, "现金", saleTotal);
    ASSERT_GT(sale, 0);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(sale)), saleTotal, 0.005);
    // A purchase of 10 at 200, 1,000 paid from the bank sub-account.
    const double bigGoods = 2000, bigTax = 260, bigTotal = bigGoods + bigTax, bigPaid = 10000 / 10;
    const int big = PostBill(2, Supplier, 10, 200, bank, "工商银行文三路支行", bigPaid);
    ASSERT_GT(big, 0);
    // The account line is kept with the bill, and the supplier owes the rest.
    EXPECT_NEAR(Num("select sum(Amount) from d_BilDetail where Gid = '' and Bid = '" + bank +
                    "' and Bilid = " + std::to_string(big)),
                bigPaid, 0.005);
    EXPECT_NEAR(Num("select sum(YFAmount) from d_ArapMove where BilId = " + std::to_string(big)), bigTotal - bigPaid, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(big)), bigPaid, 0.005);

    // 凭证引入 of the three bills.
    for (int bill : {buy, sale, big})
        ASSERT_EQ(Cite(bill), 0) << bill;
    const std::string sup = std::string("|") + Supplier;
    ExpectVoucher(buy,
                  {{std::string(Stock) + "|", buyGoods}, {std::string(InputTax) + "|", buyTax},
                   {std::string(Cash) + "|", -buyTotal}},
                  "cash purchase");
    ExpectVoucher(sale,
                  {{std::string(Cash) + "|", saleTotal}, {std::string(Revenue) + "|", -saleGoods},
                   {std::string(OutputTax) + "|", -saleTax}, {std::string(Cost) + "|", saleCost},
                   {std::string(Stock) + "|", -saleCost}},
                  "cash sale");
    ExpectVoucher(big,
                  {{std::string(Stock) + "|", bigGoods}, {std::string(InputTax) + "|", bigTax},
                   {bank + "|", -bigPaid}, {Payable + sup, -(bigTotal - bigPaid)}},
                  "purchase paid from the bank");

    // The books: the trial balance balances, and the accounts hold the sums.
    EXPECT_NEAR(Num("select sum(DebitYe3 - LendYe3) from d_Bursary where SonNum = 0"), 0, 0.005);
    EXPECT_NEAR(Balance(Cash), cash0 - buyTotal + saleTotal, 0.005);
    EXPECT_NEAR(Balance(bank), bank0 - bigPaid, 0.005);
    EXPECT_NEAR(Balance("0000100004"), bank0 - bigPaid, 0.005);
    EXPECT_NEAR(-Balance(Revenue), saleGoods, 0.005);
    EXPECT_NEAR(-Balance(Payable), owed0 + bigTotal - bigPaid, 0.005);
    EXPECT_NEAR(Balance(Stock), stock0 + buyGoods - saleCost + bigGoods, 0.005);
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"),
                owed0 + bigTotal - bigPaid, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), Balance(Stock), 0.005);
}

// A company that starts its books in July, half way through its year:
// goods at the moving average and first in first out side by side, what
// partners owe and are owed, and accounts opened with what they moved this
// year before the start. The opening trial balance balances at the start
// and at the year's beginning, the stock and partner accounts hold what the
// openings say, and July's first sale costs its oldest batch.
TEST_F(NewCompanyBooksTest, AMidYearStartOpensOnBalancedBooks)
{
    Exec("update d_SystemData set SValue = '7' where SName = 'OpenPeriod'");
    Exec("update d_SystemData set SValue = '4' where SName = 'costmode'");
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values"
         " ('00002', '00000', 2, 0, 0, 'G2', '碳粉', '瓶', 1)");
    SetLoginDate(year, 7, 5);
    auto batch = [&](double num, double price, const char* block) {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(0), Variant("N"), Variant(Store), Variant("00002"), Variant(num), Variant(price),
                              Variant(num * price), Variant(block), Variant(""), Variant(0)});
    };
    auto ledger = [&](const std::string& id, double balance, double ytdDebit, double ytdCredit) {
        const bool credit = Scalar("select DC from d_Bursary where Id = '" + id + "'").toString() == "C";
        return DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                             {Variant(credit ? 0.0 : balance), Variant(credit ? balance : 0.0), Variant(ytdDebit),
                              Variant(ytdCredit), Variant(0.0), Variant(id)});
    };
    ASSERT_EQ(OpeningStock(10, 50), 0);
    ASSERT_EQ(batch(5, 100, "A1"), 0);
    ASSERT_EQ(batch(5, 120, "A2"), 0);
    ASSERT_EQ(Opening('R', Customer, 800), 0);
    ASSERT_EQ(Opening('P', Supplier, 500), 0);
    // Cash 3,000 now, 1,000 at new year: 10,000 in and 8,000 out since.
    ASSERT_EQ(ledger(Cash, 3000, 10000, 8000), 0);
    // The capital grew by 2,000 this year.
    const double stock0 = 500 + 500 + 600;
    const double capital = stock0 + 800 + 3000 - 500;
    ASSERT_EQ(ledger(Capital, capital, 0, 2000), 0);
    std::string msg;
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    BooksOpened = true;
    LoadCurrentPeriod();

    auto trial = [&](const std::string& begin, const std::string& end) {
        std::map<std::string, std::vector<double>> m;
        TSClientDataSet ds;
        DmOpenProc("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                   {Variant(begin), Variant(end), Variant(""), Variant(""), Variant(1)}, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            m[Trim(ds.FieldByName("ID")->AsString())] = {
                ds.FieldByName("InitAmount")->AsFloat(), ds.FieldByName("D2")->AsFloat(), ds.FieldByName("C2")->AsFloat(),
                ds.FieldByName("DebitLj")->AsFloat(), ds.FieldByName("LendLj")->AsFloat(),
                ds.FieldByName("EndAmount")->AsFloat(), static_cast<double>(ds.FieldByName("Sonnum")->AsInteger())};
        return m;
    };
    const std::string july1 = std::to_string(year) + "-07-01", july31 = std::to_string(year) + "-07-31";
    auto tb = trial(july1, july31);
    double init = 0, dlj = 0, llj = 0, endSum = 0;
    for (const auto& [id, v] : tb)
        if (v[6] == 0) {
            init += v[0];
            dlj += v[3];
            llj += v[4];
            endSum += v[5];
        }
    EXPECT_NEAR(init, 0, 0.005);
    EXPECT_NEAR(endSum, 0, 0.005);
    EXPECT_NEAR(dlj, 10000, 0.005);
    EXPECT_NEAR(llj, 10000, 0.005);
    EXPECT_NEAR(tb[Stock][0], stock0, 0.005);
    EXPECT_NEAR(tb["0000100005"][0], 800, 0.005);
    EXPECT_NEAR(tb[Payable][0], -500, 0.005);
    EXPECT_NEAR(tb[Cash][0], 3000, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), stock0, 0.005);
    EXPECT_NEAR(Num("select sum(YSAmount) from d_ArapMove"), 800, 0.005);
    EXPECT_NEAR(Num("select sum(YFAmount) from d_ArapMove"), 500, 0.005);
    EXPECT_EQ(Num("select count(*) from d_StockBatch"), 2);
    EXPECT_EQ(Scalar("select min(Date) from d_StockMove").toString(), july1);
}

// A bookkeeper who splits 库存商品, 应收账款 and 应付账款 into sub-accounts
// before entering the openings: each account still opens on the opening
// stock, receivables and payables, the sub-account its bills are booked to
// taking what the others were given, so the books cannot start on a stock
// account that differs from the stock.
TEST_F(NewCompanyBooksTest, SplitSystemAccountsOpenOnTheStockAndPartnerOpenings)
{
    const std::string receivable = "0000100005";
    struct Split {
        std::string account;
        const char* code;
        double typed;   // the ledger opening typed on the second sub-account
        double opening; // what the openings give the account, on its own side
        std::string first, second;
    };
    std::vector<Split> splits = {{Stock, "1243", 200, 1200, "", ""},
                                 {receivable, "1131", 0, 800, "", ""},
                                 {Payable, "2121", 150, 500, "", ""}};
    for (Split& sp : splits) {
        for (int n = 1; n <= 2; ++n) {
            const std::string code = std::string(sp.code) + "0" + std::to_string(n);
            TParams made;
            ASSERT_EQ(DmExecuteProc("d_BAS_InsertB;1",
                                    {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted",
                                     "@Name", "@DC", "@CashWater", "@Msg"},
                                    {Variant("A"), Variant(""), Variant(sp.account), Variant("明细" + code), Variant(code),
                                     Variant(""), Variant(""), Variant(0), Variant("明细" + code),
                                     Variant(sp.account == Payable ? 1 : 0), Variant(0), Variant("")},
                                    &made),
                      0)
                << code;
        }
        const auto leaves = Query("select Id from d_Bursary where ParId = '" + sp.account + "' order by Id").rows;
        ASSERT_EQ(leaves.size(), 2u);
        sp.first = leaves[0][0].toString();
        sp.second = leaves[1][0].toString();
        // The 期初账务数据 window's call, on the account's own side.
        const bool credit = sp.account == Payable;
        ASSERT_EQ(DmExecuteProc("d_cw_ModifyAccountInit;1",
                                {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                                {Variant(credit ? 0.0 : sp.typed), Variant(credit ? sp.typed : 0.0), Variant(0.0),
                                 Variant(0.0), Variant(0.0), Variant(sp.second)}),
                  0);
    }
    ASSERT_EQ(OpeningStock(20, 60), 0);
    ASSERT_EQ(Opening('R', Customer, 800), 0);
    ASSERT_EQ(Opening('P', Supplier, 500), 0);
    auto own = [&](const std::string& id) {
        return Num("select case when DC = 'C' then LendYe0 - DebitYe0 else DebitYe0 - LendYe0 end from d_Bursary"
                   " where Id = '" + id + "'");
    };
    for (const Split& sp : splits) {
        EXPECT_NEAR(own(sp.account), sp.opening, 0.005) << sp.account;
        EXPECT_NEAR(own(sp.second), sp.typed, 0.005) << sp.account;
        EXPECT_NEAR(own(sp.first), sp.opening - sp.typed, 0.005) << sp.account;
    }

    // Balanced by the capital, the books start on those openings.
    ASSERT_EQ(Opening('A', Capital, 1200 + 800 - 500, "L"), 0);
    std::string msg;
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    for (const Split& sp : splits)
        EXPECT_NEAR(own(sp.account), sp.opening, 0.005) << sp.account;
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), own(Stock), 0.005);
    EXPECT_NEAR(Num("select sum(YSAmount) from d_ArapMove"), own(receivable), 0.005);
    EXPECT_NEAR(Num("select sum(YFAmount) from d_ArapMove"), own(Payable), 0.005);
    EXPECT_NEAR(Num("select sum(DebitYe7 - LendYe7) from d_Bursary where SonNum = 0"), 0, 0.005);

    // The partner books of the sub-accounts the bills are booked to open
    // on each partner's opening (debit positive).
    auto partnerOpening = [&](const std::string& account, const char* partner) {
        TSClientDataSet ds;
        DmOpenProc("D_CW_FeiYongBook;1",
                   {"@cMode", "@Bid", "@DId", "@UId", "@EId", "@szBeginDate", "@szEndDate", "@islie"},
                   {Variant("U"), Variant(account), Variant(""), Variant(""), Variant(""),
                    Variant(std::to_string(year) + "-03-01"), Variant(std::to_string(year) + "-03-31"), Variant("1")},
                   &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("ID")->AsString()) == partner)
                return ds.FieldByName("Amount")->AsFloat();
        return 0.0;
    };
    EXPECT_NEAR(partnerOpening(splits[1].first, Customer), 800, 0.005);
    EXPECT_NEAR(partnerOpening(splits[2].first, Supplier), -500, 0.005);
    EXPECT_NEAR(partnerOpening(splits[1].second, Customer), 0, 0.005);
}

// With 财务初始数据自动计算平衡 on, the paid-in capital is not typed (the
// opening window refuses it): it is worked out as what balances the other
// openings, after each opening entered, so the books start.
TEST_F(NewCompanyBooksTest, AutomaticBalancingOpensThePaidInCapitalOnWhatBalancesTheOpenings)
{
    Exec("update d_SystemData set SValue = '1' where SName = 'AuToSum'");
    auto capital = [&] { return Num(std::string("select LendYe0 - DebitYe0 from d_Bursary where Id = '") + Capital + "'"); };
    ASSERT_EQ(OpeningStock(20, 60), 0);
    EXPECT_NEAR(capital(), 1200, 0.005);
    ASSERT_EQ(Opening('R', Customer, 800), 0);
    ASSERT_EQ(Opening('P', Supplier, 500), 0);
    EXPECT_NEAR(capital(), 1500, 0.005);
    // The ledger opening window's call: cash 3,000 on hand.
    ASSERT_EQ(DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                            {Variant(3000.0), Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0), Variant(Cash)}),
              0);
    EXPECT_NEAR(capital(), 4500, 0.005);
    EXPECT_NEAR(Num("select LendYe0 - DebitYe0 from d_Bursary where Id = '00005'"), 4500, 0.005);
    std::string msg;
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    EXPECT_NEAR(capital(), 4500, 0.005);
    EXPECT_NEAR(Num("select sum(DebitYe3 - LendYe3) from d_Bursary where SonNum = 0"), 0, 0.005);
}


// A company whose months run from the 15th to the 14th starts its books in
// the month that begins on July 15, with goods in two warehouses, partners'
// openings and a cash account opened with what it moved this year. It
// trades through two months, each carried forward and closed; the books
// read at the end hold what the openings and the bills say.
TEST_F(NewCompanyBooksTest, MonthsFromTheFifteenthStartAndCloseOnTheirOwnDates)
{
    const std::string y = std::to_string(year), next = std::to_string(year + 1);
    // Calendar months to June 30, then July 1 to 14 closes period 6 and the
    // later periods run from the 15th.
    std::string starts, ends;
    const char* s[12] = {"-01-01", "-02-01", "-03-01", "-04-01", "-05-01", "-06-01",
                         "-07-15", "-08-15", "-09-15", "-10-15", "-11-15", "-12-15"};
    const char* e[12] = {"-01-31", "-02-28", "-03-31", "-04-30", "-05-31", "-07-14",
                         "-08-14", "-09-14", "-10-14", "-11-14", "-12-14", "-01-14"};
    for (int i = 0; i < 12; ++i) {
        starts += (i ? "," : "") + y + s[i];
        ends += (i ? "," : "") + (i == 11 ? next : y) + e[i];
    }
    if (year % 4 == 0)
        ends = StringReplace(ends, y + "-02-28", y + "-02-29", true, false);
    ASSERT_EQ(DmExecuteProc("d_DoMonthProc", {"@Period", "@StartDate", "@EndDate", "@sMode", "@lYear"},
                            {Variant(7), Variant(starts), Variant(ends), Variant("W"), Variant(y)}),
              0);
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values"
         " ('00002', '00000', 0, '02', '分仓', '分仓')");
    auto stockAt = [&](const char* store, double num, double price) {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(0), Variant("M"), Variant(store), Variant(Goods1), Variant(num), Variant(price),
                              Variant(num * price), Variant(""), Variant(""), Variant(0)});
    };
    auto ledger = [&](const std::string& id, double balance, double ytdDebit, double ytdCredit, double pl = 0) {
        const bool credit = Scalar("select DC from d_Bursary where Id = '" + id + "'").toString() == "C";
        return DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                             {Variant(credit ? 0.0 : balance), Variant(credit ? balance : 0.0), Variant(ytdDebit),
                              Variant(ytdCredit), Variant(pl), Variant(id)});
    };
    // 10 at 50 in the main store, 4 at 55 in the other; 800 owed by the
    // customer, 500 to the supplier; cash 3,000 (10,000 in and 8,000 out
    // this year); the capital balancing it, 2,000 credited this year.
    ASSERT_EQ(stockAt(Store, 10, 50), 0);
    ASSERT_EQ(stockAt("00002", 4, 55), 0);
    ASSERT_EQ(Opening('R', Customer, 800), 0);
    ASSERT_EQ(Opening('P', Supplier, 500), 0);
    const double stock0 = 500 + 220, cash0 = 3000;
    ASSERT_EQ(ledger(Cash, cash0, 10000, 8000), 0);
    const double capital0 = stock0 + 800 + cash0 - 500;
    ASSERT_EQ(ledger(Capital, capital0, 0, 2000), 0);
    std::string msg;
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    BooksOpened = true;
    const std::string p7 = y + "-07-15";
    EXPECT_EQ(Num("select count(*) from d_StockMove where BilType = 0 and (Period <> 7 or Date <> '" + p7 + "')"), 0);
    EXPECT_EQ(Num("select count(*) from d_ArapMove where BilType = 0 and (Period <> 7 or Date <> '" + p7 + "')"), 0);

    // Period 7: a purchase of 6 at 60 (13 % tax) paid 100 in cash, a sale
    // of 3 at 100 on credit, both in the main store.
    SetLoginDate(year, 8, 3);
    LoadCurrentPeriod();
    const int buy = PostBill(2, Supplier, 6, 60, Cash, "现金", 100);
    ASSERT_GT(buy, 0);
    const int sale1 = PostBill(12, Customer, 3, 100, "", "", 0);
    ASSERT_GT(sale1, 0);
    EXPECT_EQ(Num("select count(*) from d_Bilndx where Draft = 2 and Period <> 7"), 0);
    CloseMonth(7, {buy, sale1}, y + "-08-14");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "8");
    // Period 8 (August 15 to September 14): a sale of 5 at 120 on credit.
    SetLoginDate(year, 9, 1);
    LoadCurrentPeriod();
    const int sale2 = PostBill(12, Customer, 5, 120, "", "", 0);
    ASSERT_GT(sale2, 0);
    EXPECT_EQ(Num("select Period from d_Bilndx where BilId = " + std::to_string(sale2)), 8);
    CloseMonth(8, {sale2}, y + "-09-14");

    // What the bills moved, worked out here: the goods at the moving
    // average of the main store.
    const double buyGoods = 360, buyTax = Round2(360 * 0.13), buyTotal = buyGoods + buyTax;
    const double sale1Goods = 300, sale1Total = sale1Goods + 39;
    const double sale2Goods = 600, sale2Total = sale2Goods + 78;
    const double avg = (500 + buyGoods) / 16;
    const double cost1 = Round2(3 * avg);
    const double cost2 = Round2(5 * ((500 + buyGoods - cost1) / 13));
    const double stockEnd = stock0 + buyGoods - cost1 - cost2;
    const double ar = 800 + sale1Total + sale2Total, ap = 500 + buyTotal - 100;

    // The trial balance over both periods: the openings are no movement,
    // the year's sums start from what the accounts moved before the start.
    auto tb = TrialBalance(p7, y + "-09-14");
    double sums[4] = {0, 0, 0, 0};
    for (const auto& [id, v] : tb) {
        EXPECT_NEAR(v[5], v[0] + v[1] - v[2], 0.005) << id;
        if (v[6] == 0) {
            sums[0] += v[0];
            sums[1] += v[1] - v[2];
            sums[2] += v[3] - v[4];
            sums[3] += v[5];
        }
    }
    for (double sum : sums)
        EXPECT_NEAR(sum, 0, 0.005);
    EXPECT_NEAR(tb[Stock][0], stock0, 0.005);
    EXPECT_NEAR(tb[Stock][5], stockEnd, 0.005);
    EXPECT_NEAR(tb["0000100005"][0], 800, 0.005);
    EXPECT_NEAR(tb["0000100005"][5], ar, 0.005);
    EXPECT_NEAR(tb[Payable][0], -500, 0.005);
    EXPECT_NEAR(tb[Payable][5], -ap, 0.005);
    EXPECT_NEAR(tb[Cash][0], cash0, 0.005);
    EXPECT_NEAR(tb[Cash][3], 10000, 0.005);
    EXPECT_NEAR(tb[Cash][4], 8000 + 100, 0.005);
    EXPECT_NEAR(tb[Cash][5], cash0 - 100, 0.005);
    EXPECT_NEAR(tb[Revenue][2], sale1Goods + sale2Goods, 0.005);
    EXPECT_NEAR(tb[Revenue][5], 0, 0.005);

    // The general ledger: each period's movements, the year's from the
    // start's accumulated amounts.
    {
        TSClientDataSet ds;
        DmOpenProc("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                   {Variant(Cash), Variant(Cash), Variant(1)}, &ds);
        ASSERT_FALSE(ds.IsEmpty());
        EXPECT_NEAR(ds.FieldByName("Debit0")->AsFloat(), 10000, 0.005);
        EXPECT_NEAR(ds.FieldByName("LEND0")->AsFloat(), 8000, 0.005);
        EXPECT_NEAR(ds.FieldByName("LEND7")->AsFloat(), 100, 0.005);
        EXPECT_NEAR(ds.FieldByName("LEND8")->AsFloat(), 0, 0.005);
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR(ds.FieldByName("Debit" + std::to_string(k))->AsFloat(), 0, 0.005) << k;
    }

    // The stock book over both periods: the openings of both stores as the
    // receipts before it, and the three bills as its lines.
    {
        TParams out;
        DmExecuteProc("d_GetGoodBeginData;1", {"@szGId", "@szSId", "@szbeginDate", "@inNum", "@inAmount", "@outNum", "@outAmount"},
                      {Variant(Goods1), Variant(""), Variant(p7), Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0)},
                      &out);
        EXPECT_NEAR(out.FindParam("@inNum")->AsFloat(), 14, 0.0001);
        EXPECT_NEAR(out.FindParam("@inAmount")->AsFloat(), stock0, 0.005);
        EXPECT_NEAR(out.FindParam("@outNum")->AsFloat(), 0, 0.0001);
        TSClientDataSet ds;
        DmOpenProc("d_getOneGoodDetal;1", {"@szGId", "@szSId", "@szbeginDate", "@szendDate"},
                   {Variant(Goods1), Variant(""), Variant(p7), Variant(y + "-09-14")}, &ds);
        EXPECT_EQ(ds.RecordCount(), 3);
        double num = 14, amount = stock0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            num += ds.FieldByName("Num")->AsFloat();
            amount += ds.FieldByName("Amount")->AsFloat();
        }
        EXPECT_NEAR(num, 14 + 6 - 3 - 5, 0.0001);
        EXPECT_NEAR(amount, stockEnd, 0.005);
        EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), stockEnd, 0.005);
    }

    // The receivable and payable books: the openings before the first
    // period, the bills in it.
    auto arap = [&](const char* mode, const char* partner) {
        TSClientDataSet ds;
        DmOpenProc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                   {Variant(mode), Variant(1), Variant(""), Variant(p7), Variant(y + "-09-14")}, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("ID")->AsString()) == partner)
                return std::vector<double>{ds.FieldByName("QC")->AsFloat(), ds.FieldByName("debit")->AsFloat(),
                                           ds.FieldByName("credit")->AsFloat(), ds.FieldByName("QM")->AsFloat()};
        return std::vector<double>(4, -1.0);
    };
    const auto receivable = arap("1", Customer);
    EXPECT_NEAR(receivable[0], 800, 0.005);
    EXPECT_NEAR(receivable[1], sale1Total + sale2Total, 0.005);
    EXPECT_NEAR(receivable[3], ar, 0.005);
    const auto payable = arap("0", Supplier);
    EXPECT_NEAR(payable[0], 500, 0.005);
    EXPECT_NEAR(payable[3], ap, 0.005);

    // 系统重建 keeps the openings and the periods and goes back to the
    // opening period; a new start opens on the same books.
    ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                            {Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)}),
              0);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "7");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'OpenPeriod'").toString(), "7");
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 8").toString(), y + "-08-15");
    EXPECT_EQ(Num("select count(*) from d_MonthProc where Closed <> 0"), 0);
    EXPECT_NEAR(Num(std::string("select Debit0 - Lend0 from d_Bursary where Id = '") + Cash + "'"), 2000, 0.005);
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), stock0, 0.005);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + Customer + "'"), 800, 0.005);
    EXPECT_NEAR(Num(std::string("select DebitYe7 - LendYe7 from d_Bursary where Id = '") + Stock + "'"), stock0, 0.005);
    EXPECT_NEAR(Num(std::string("select DebitYe7 - LendYe7 from d_Bursary where Id = '") + Cash + "'"), cash0, 0.005);
    EXPECT_NEAR(Num("select sum(DebitYe7 - LendYe7) from d_Bursary where SonNum = 0"), 0, 0.005);
}


// A company that starts its books in December trades through it, closes
// the year and trades in January: the new year opens on December's
// closing, its year sums start from nothing, and a rebuild afterwards goes
// back to January's openings.
TEST_F(NewCompanyBooksTest, ADecemberStartClosesTheYearIntoJanuary)
{
    const std::string y = std::to_string(year), next = std::to_string(year + 1);
    Exec("update d_SystemData set SValue = '12' where SName = 'OpenPeriod'");
    Exec("update d_SystemData set SValue = '12' where SName = 'Period'");
    ASSERT_EQ(OpeningStock(10, 50), 0);
    ASSERT_EQ(Opening('R', Customer, 800), 0);
    ASSERT_EQ(Opening('P', Supplier, 500), 0);
    const double stock0 = 500, cash0 = 3000;
    ASSERT_EQ(DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                            {Variant(cash0), Variant(0.0), Variant(10000.0), Variant(8000.0), Variant(0.0), Variant(Cash)}),
              0);
    // The capital, credited the 2,000 the cash grew by this year.
    ASSERT_EQ(DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                            {Variant(0.0), Variant(stock0 + 800 + cash0 - 500), Variant(0.0), Variant(2000.0), Variant(0.0),
                             Variant(Capital)}),
              0);
    std::string msg;
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    BooksOpened = true;
    EXPECT_EQ(Num("select count(*) from d_StockMove where BilType = 0 and (Period <> 12 or Date <> '" + y + "-12-01')"), 0);

    // December: 6 bought at 60 (13 % tax), 100 paid in cash; 3 sold at 100
    // on credit.
    SetLoginDate(year, 12, 10);
    LoadCurrentPeriod();
    const int buy = PostBill(2, Supplier, 6, 60, Cash, "现金", 100);
    ASSERT_GT(buy, 0);
    const int sale1 = PostBill(12, Customer, 3, 100, "", "", 0);
    ASSERT_GT(sale1, 0);
    CloseMonth(12, {buy, sale1}, y + "-12-31");
    const double buyTotal = 360 + Round2(360 * 0.13), sale1Total = 300 + 39;
    const double cost1 = Round2(3 * (500 + 360) / 16.0);
    const double stockDec = stock0 + 360 - cost1;
    const double cashDec = cash0 - 100, arDec = 800 + sale1Total, apDec = 500 + buyTotal - 100;
    const auto dec = TrialBalance(y + "-12-01", y + "-12-31");
    EXPECT_NEAR(dec.at(Cash)[3], 10000, 0.005);
    EXPECT_NEAR(dec.at(Cash)[4], 8100, 0.005);
    EXPECT_NEAR(dec.at(Stock)[5], stockDec, 0.005);

    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString(), next);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'OpenPeriod'").toString(), "1");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "1");
    EXPECT_EQ(Scalar("select StartDate from d_MonthProc where period = 1").toString(), next + "-01-01");
    EXPECT_EQ(Scalar("select EndDate from d_MonthProc where period = 12").toString(), next + "-12-31");

    // January: 5 sold at 120 on credit.
    SetLoginDate(year + 1, 1, 10);
    LoadCurrentPeriod();
    const int sale2 = PostBill(12, Customer, 5, 120, "", "", 0);
    ASSERT_GT(sale2, 0);
    EXPECT_EQ(Num("select Period from d_Bilndx where BilId = " + std::to_string(sale2)), 1);
    CloseMonth(1, {sale2}, next + "-01-31");
    const double cost2 = Round2(5 * stockDec / 13);
    const auto jan = TrialBalance(next + "-01-01", next + "-01-31");
    double sums[4] = {0, 0, 0, 0};
    for (const auto& [id, v] : jan) {
        EXPECT_NEAR(v[5], v[0] + v[1] - v[2], 0.005) << id;
        if (v[6] == 0) {
            sums[0] += v[0];
            sums[1] += v[3] - v[4];
            sums[2] += v[5];
        }
    }
    for (double sum : sums)
        EXPECT_NEAR(sum, 0, 0.005);
    EXPECT_NEAR(jan.at(Cash)[0], cashDec, 0.005);
    EXPECT_NEAR(jan.at(Cash)[3], 0, 0.005);
    EXPECT_NEAR(jan.at(Cash)[4], 0, 0.005);
    EXPECT_NEAR(jan.at(Stock)[0], stockDec, 0.005);
    EXPECT_NEAR(jan.at(Stock)[5], stockDec - cost2, 0.005);
    EXPECT_NEAR(jan.at("0000100005")[0], arDec, 0.005);
    EXPECT_NEAR(jan.at("0000100005")[5], arDec + 600 + 78, 0.005);
    EXPECT_NEAR(jan.at(Payable)[0], -apDec, 0.005);
    EXPECT_NEAR(jan.at(Revenue)[3], 600, 0.005);
    EXPECT_NEAR(jan.at(Revenue)[4], 600, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), stockDec - cost2, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_inistockgoods"), stockDec, 0.005);
    EXPECT_NEAR(Num(std::string("select YSamount00 from d_Utype where Id = '") + Customer + "'"), arDec, 0.005);

    // 系统重建 now goes back to January's openings.
    ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                            {Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)}),
              0);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "1");
    ASSERT_EQ(StartBooks(msg), 0) << msg;
    const auto again = TrialBalance(next + "-01-01", next + "-01-31");
    for (const auto& [id, v] : again) {
        EXPECT_NEAR(v[0], jan.at(id)[0], 0.005) << id;
        EXPECT_NEAR(v[1] + v[2], 0, 0.005) << id;
    }
    EXPECT_NEAR(Num("select sum(Amount) from d_stockGoods"), stockDec, 0.005);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + Customer + "'"), arDec, 0.005);
}

} // namespace
