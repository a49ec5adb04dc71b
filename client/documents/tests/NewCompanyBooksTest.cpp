// A new company's first week on an empty account set, as its operator
// keeps it: a bank sub-account, the openings and the start of the books
// (refused while they do not balance), a cash purchase, a cash sale and a
// purchase paid in part from the bank sub-account through the bill window,
// every bill cited into a voucher. Each voucher is checked line by line
// against lines worked out here from the prices typed, and the books
// (cash, bank, revenue, payables, the supplier) against the test's sums.
#include "DocumentsFixture.h"

#include "testing/LineCompare.h"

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

} // namespace
