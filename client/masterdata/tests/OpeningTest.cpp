// Openings, starting the books, the rebuild and goods prices, end to end on
// fresh account sets: the windows enter the openings, the books are started
// and undone through the start dialog, and the figures of the books are
// checked against sums worked out here.
#include "BaseListFixture.h"

#include "OpeningOpeners.h"
#include "uClientDM.h"
#include "uIniArap.h"
#include "uInterface.h"
#include "uIniGoods.h"
#include "uIniOver.h"
#include "uFile.h"
#include "uLinkMan.h"
#include "uSetGoodsPrice.h"
#include "uSmallDialogs.h"
#include "uSysComn.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "SystemMessage.h"
#include "database/procedures/OpeningProcedures.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <set>
#include <span>

using namespace karst::uitest;

namespace {

class OpeningTest : public masterdatatest::BaseListTest {
protected:
    OpeningTest() { kind = karst::testing::AccountSetKind::Empty; }
    void SetUp() override
    {
        BaseListTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterOpeningOpeners();
        BooksOpened = false;
        year = Scalar("select SValue from d_SystemData where SName = 'CurrentYear'").toString();
        // An average goods item, a FIFO goods item, a warehouse, a client
        // and a supplier; the goods' own cost methods count.
        Exec("update d_SystemData set SValue = '4' where SName = 'costmode'");
        Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values"
             " ('00001', '00000', 1, 0, 0, 'A1', '显示器', '台', 0),"
             " ('00002', '00000', 2, 0, 0, 'F1', '内存条', '条', 1),"
             " ('00003', '00000', 3, 0, 0, 'S1', '硬盘', '块', 3)");
        Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values"
             " ('00001', '00000', 0, '01', '总仓', '总仓')");
        Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) values"
             " ('00001', '00000', 0, 'C1', '明远贸易', 1), ('00002', '00000', 0, 'S1', '华强电子', 0)");
    }
    void TearDown() override
    {
        BooksOpened = false;
        BaseListTest::TearDown();
    }

    std::string year;

    double Num(const std::string& sql) { return Scalar(sql).isEmptyOrNull() ? 0.0 : Scalar(sql).toDouble(); }

    // The price generator run over the goods list, one formula per target
    // price (target, source and operator by their places in the lists), and
    // said to have written them.
    struct PriceFormula {
        int target, source, op;
        const char* operand;
    };
    void GeneratePrices(TfrmSetGoodsPrice* list, std::span<const PriceFormula> formulas)
    {
        Modal.ExpectForm("TfrmPriceGenerate", [&](TForm& f) {
            auto& g = dynamic_cast<TfrmPriceGenerate&>(f);
            for (const PriceFormula& r : formulas) {
                g.Sources[r.target]->ItemIndex = r.source;
                g.SourceChange(r.target);
                g.Operators[r.target]->ItemIndex = r.op;
                g.Operands[r.target]->Text = r.operand;
            }
            Click(g.btnOK);
        });
        ExpectMsg("修改价格成功！");
        list->PriceGenerateClick();
        Modal.Verify();
    }

    // Types an amount into the input box of the opening windows.
    void AnswerInput(const std::string& value)
    {
        Modal.ExpectForm("TfrmInputBox", [value](TForm& f) {
            auto& box = dynamic_cast<TfrmInputBox&>(f);
            box.edtInput->Text = value;
            Click(box.btnOk);
        });
    }
    void EnterOpening(Tfrminiarap* w, const std::string& id, const std::string& value)
    {
        SelectRow(w->GrdMain, "ID", id);
        AnswerInput(value);
        w->EditClick();
        Modal.Verify();
    }
    void StartBooks(bool expectMove)
    {
        Modal.ExpectForm("Tfrminiover", [](TForm& f) { Click(dynamic_cast<Tfrminiover&>(f).btnKz); });
        ExpectMsg("开账已经完成，可以开始业务过账了！");
        if (expectMove)
            ExpectMsg("登陆时间不在开账期间(1)内，系统将自动将登陆时间调整到开账期间的第一天（" + year + "-01-01）！");
        EXPECT_TRUE(OpenStartBooks());
        Modal.Verify();
    }
    // Enters the openings of the test through the windows.
    void EnterAllOpenings()
    {
        TfrminiGoods* goods = OpenIniGoods();
        goods->edtDid->Typeid = "00001";
        goods->edtDid->Text = "总仓";
        goods->WarehouseChanged();
        SelectRow(goods->GrdMain, "ID", "00001");
        Modal.ExpectForm("TfrminiGoodsMoveAverage", [](TForm& f) {
            auto& d = dynamic_cast<TfrminiGoodsMoveAverage&>(f);
            d.edtNum->Text = "10";
            d.edtPrice->Text = "12.5";
            EXPECT_EQ(std::string(d.edtAmount->Text), "125");
            Click(d.btnOK);
        });
        goods->EditClick();
        Modal.Verify();
        SelectRow(goods->GrdMain, "ID", "00002");
        auto batch = [](const char* n, const char* p, const char* date, const char* block) {
            return [=](TForm& f) {
                auto& d = dynamic_cast<Tfrminigoodsinsert&>(f);
                d.edtNum->Text = n;
                d.edtPrice->Text = p;
                d.SLabelBtnEdit2->Text = date;
                d.SLabelBtnEdit4->Text = block;
                Click(d.btnOk);
            };
        };
        Modal.ExpectForm("Tfrminigoodspici", [](TForm& f) {
            auto& l = dynamic_cast<Tfrminigoodspici&>(f);
            Click(l.btnNew);
            Click(l.btnNew);
            EXPECT_EQ(DataRows(l.GrdMain), 2);
            Click(l.btnClose);
        });
        Modal.ExpectForm("Tfrminigoodsinsert", batch("5", "100", "", "B1"));
        Modal.ExpectForm("Tfrminigoodsinsert", batch("3", "110", "", "B2"));
        goods->EditClick();
        Modal.Verify();
        EXPECT_EQ(Cell(goods->GrdMain, "amount", goods->GrdMain->FindRow("ID", "00002")), "830.00");

        Tfrminiarap* r = OpenIniArap('R');
        EnterOpening(r, "00001", "2000");
        Tfrminiarap* p = OpenIniArap('P');
        EnterOpening(p, "00002", "1500");
        Tfrminiarap* a = OpenIniArap('A');
        SelectRow(a->GrdMain, "ID", "00001");
        a->EditClick();
        EnterOpening(a, "0000100004", "50000");
        a->ReturnClick();
        SelectRow(a->GrdMain, "ID", "00005");
        a->EditClick();
        EnterOpening(a, "0000500001", "51455");
    }
};

// The test's own sums of the openings.
constexpr double StockValue = 125 + 500 + 330;
constexpr double Receivable = 2000, Payable = 1500, Bank = 50000;
constexpr double Capital = StockValue + Receivable + Bank - Payable;

TEST_F(OpeningTest, OpeningsStartAndUndoKeepTheBooksEqualToTheOpenings)
{
    EnterAllOpenings();
    // System accounts follow the openings; classes sum their leaves.
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100001'"), StockValue);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100005'"), Receivable);
    EXPECT_DOUBLE_EQ(Num("select LendYe0 from d_Bursary where Id = '0000200001'"), Payable);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '00001'"), StockValue + Receivable + Bank);
    EXPECT_DOUBLE_EQ(Num("select LendYe0 from d_Bursary where Id = '00002'"), Payable);
    EXPECT_DOUBLE_EQ(Num("select LendYe0 from d_Bursary where Id = '0000500001'"), Capital);
    // The opening trial balance.
    EXPECT_NEAR(Num("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0"), 0, 0.005);

    // 开账 with the login date outside period 1 moves it to the first day.
    SetLoginDate(std::stoi(year), 5, 10);
    StartBooks(true);
    EXPECT_TRUE(BooksOpened);
    EXPECT_EQ(LoginDateText, year + "-01-01");
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "1");

    // Stock, layers and balances equal the openings.
    EXPECT_DOUBLE_EQ(Num("select Num from d_stockGoods where Gid = '00001' and SId = '00001'"), 10);
    EXPECT_DOUBLE_EQ(Num("select Amount from d_stockGoods where Gid = '00001' and SId = '00001'"), 125);
    EXPECT_DOUBLE_EQ(Num("select Num from d_stockGoods where Gid = '00002'"), 8);
    EXPECT_DOUBLE_EQ(Num("select Amount from d_stockGoods where Gid = '00002'"), 830);
    EXPECT_DOUBLE_EQ(Num("select sum(Amount) from d_StockMove where BilType = 0"), StockValue);
    EXPECT_EQ(Scalar("select min(Date) || max(Date) from d_StockMove").toString(), year + "-01-01" + year + "-01-01");
    const auto layers = Query("select Num, Price, Block from d_StockBatch where Gid = '00002' order by Rec");
    ASSERT_EQ(layers.rowCount(), 2u);
    EXPECT_DOUBLE_EQ(layers.rows[0][0].toDouble(), 5);
    EXPECT_DOUBLE_EQ(layers.rows[0][1].toDouble(), 100);
    EXPECT_DOUBLE_EQ(layers.rows[1][1].toDouble(), 110);
    EXPECT_EQ(Query("select 1 from d_StockBatch where Gid = '00001'").rowCount(), 0u);
    EXPECT_DOUBLE_EQ(Num("select sum(YSAmount) from d_ArapMove"), Receivable);
    EXPECT_DOUBLE_EQ(Num("select sum(YFAmount) from d_ArapMove"), Payable);
    EXPECT_DOUBLE_EQ(Num("select YSamount from d_Utype where Id = '00001'"), Receivable);
    for (int m : {1, 6, 13})
        EXPECT_DOUBLE_EQ(Num("select DebitYe" + std::to_string(m) + " from d_Bursary where Id = '0000100004'"), Bank);

    // After the start the windows show the openings and change nothing.
    Tfrminiarap* r = OpenIniArap('R');
    EXPECT_FALSE(r->btnEdit->Enabled);
    EXPECT_TRUE(r->lblKaiZhang->Visible);
    SelectRow(r->GrdMain, "ID", "00001");
    r->GridDblClick();
    Modal.Verify();
    EXPECT_EQ(DmExecuteProc("d_iniModifyAccount;1",
                            {"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"},
                            {Variant("00001"), Variant("W"), Variant("R"), Variant("F"), Variant("D"), Variant(1.0)}),
              -2);
    EXPECT_EQ(DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                 "@amount", "@block", "@OutFactoryDate", "@blockno"},
                            {Variant(1), Variant("M"), Variant("00001"), Variant("00001"), Variant(1.0), Variant(1.0),
                             Variant(1.0), Variant(""), Variant(""), Variant(0)}),
              -3);
    EXPECT_DOUBLE_EQ(Num("select YSamount00 from d_Utype where Id = '00001'"), Receivable);

    // 开账 twice is refused; 反开账 removes what the start wrote.
    EXPECT_EQ(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("a")}), -2);
    Modal.ExpectForm("Tfrminiover", [](TForm& f) {
        auto& d = dynamic_cast<Tfrminiover&>(f);
        EXPECT_FALSE(d.btnKz->Enabled);
        Click(d.btnFKz);
    });
    ExpectMsg("反开账已经完成，可以开始修改期初了！");
    EXPECT_TRUE(OpenStartBooks());
    Modal.Verify();
    EXPECT_FALSE(BooksOpened);
    for (const char* t : {"d_StockMove", "d_StockBatch", "d_stockGoods", "d_ArapMove"})
        EXPECT_EQ(Query(std::string("select 1 from ") + t).rowCount(), 0u) << t;
    EXPECT_DOUBLE_EQ(Num("select DebitYe1 from d_Bursary where Id = '0000100004'"), 0);
    EXPECT_DOUBLE_EQ(Num("select sum(amount) from d_inistockgoods"), StockValue);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100004'"), Bank);
}

TEST_F(OpeningTest, ASaleCostsTheOlderBatchAndThenTheBooksCannotBeReopened)
{
    EnterAllOpenings();
    SetLoginDate(std::stoi(year), 1, 20);
    StartBooks(false);
    EXPECT_EQ(LoginDateText, year + "-01-20");

    const std::string date = year + "-01-20";
    Exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values"
         " (12, '" + date + "', 'XS-1', '00001', '00001', 1, 3, 960)");
    const long long bil = Scalar("select max(BilId) from d_Bilndx").toInt64();
    Exec("insert into d_BakDly (Bilid, BilType, Date, Period, Bid, Uid, Sid, Gid, Num, Price, Amount, Discount,"
         " DiscountPrice, DiscountAmount, TaxAmount, Kind) values (" + std::to_string(bil) + ", 12, '" + date +
         "', 1, '0000100001', '00001', '00001', '00002', 4, 240, 960, 1, 240, 960, 960, 1)");
    EXPECT_EQ(DmExecuteProc("D_createbill;1", {"@nBilID", "@szGIDo", "@szUIDo", "@szBIDo", "@szSIDo"},
                            {Variant(static_cast<int>(bil)), Variant(""), Variant(""), Variant(""), Variant("")}),
              0);
    // Four of the five at 100 from the older batch.
    EXPECT_DOUBLE_EQ(Num("select CostAmount from d_BilDetail where Bilid = " + std::to_string(bil)), 400);
    EXPECT_DOUBLE_EQ(Num("select Num from d_StockBatch where Gid = '00002' and Price = 100"), 1);

    // The dialog stays open on the refusal; 关闭 closes it without OK.
    Modal.ExpectForm("Tfrminiover", [](TForm& f) {
        auto& d = dynamic_cast<Tfrminiover&>(f);
        Click(d.btnFKz);
        EXPECT_EQ(d.LastResult, -3);
        Click(d.SBitbtn3);
    });
    ExpectMsg("已经过帐了，不能反开帐！");
    EXPECT_FALSE(OpenStartBooks());
    Modal.Verify();
    EXPECT_TRUE(BooksOpened);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "1");
}

TEST_F(OpeningTest, PostingBeforeTheStartIsRefused)
{
    const std::string date = year + "-01-05";
    Exec("insert into d_Bilndx (BilType, Date, Number, Uid, Sid, Period, Draft, Amount) values"
         " (2, '" + date + "', 'JH-1', '00002', '00001', 1, 3, 100)");
    const long long bil = Scalar("select max(BilId) from d_Bilndx").toInt64();
    EXPECT_EQ(DmExecuteProc("D_createbill;1", {"@nBilID", "@szGIDo", "@szUIDo", "@szBIDo", "@szSIDo"},
                            {Variant(static_cast<int>(bil)), Variant(""), Variant(""), Variant(""), Variant("")}),
              -11);
}

TEST_F(OpeningTest, EntryChecksRefuseBadInputAndWriteNothing)
{
    struct Case {
        const char *num, *price, *amount;
        bool switch83;
        const char* message;   // nullptr: saved
    };
    const Case cases[] = {
        {"5", "0", "0", false, "请输入单价！"},
        {"5", "-2", "-10", false, "商品单价必须大于等于零！"},
        {"-3", "2", "-6", false, "商品数量不能小于零！"},
        {"0", "0", "8", false, "商品数量为零，金额也必须为零！"},
        {"-3", "0", "0", true, nullptr},
        {"0", "0", "0", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.num) + " " + c.price + " " + c.amount);
        Exec("delete from d_inistockgoods");
        SystemSwitches[83] = c.switch83;
        Exec(std::string("update d_SystemCon set Stats = ") + (c.switch83 ? "1" : "0") + " where ConId = 83");
        TfrminiGoodsMoveAverage d(nullptr);
        d.StockId = "00001";
        d.GoodsId = "00001";
        d.edtNum->Text = c.num;
        d.edtPrice->Text = c.price;
        d.AmountChanging = true;
        d.edtAmount->Text = c.amount;
        d.AmountChanging = false;
        if (c.message)
            ExpectMsg(c.message);
        Click(d.btnOK);
        Modal.Verify();
        EXPECT_EQ(d.ModalResult == mrOk, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(Query("select 1 from d_inistockgoods").rowCount(), 0u);
        }
    }
    SystemSwitches[83] = false;
    EXPECT_DOUBLE_EQ(Num("select count(*) from d_inistockgoods"), 0);

    std::vector<std::string> boxes;
    const auto previous = karst::shell::SetSystemMessageHandler(
        [&boxes](const karst::shell::SystemMessage& m) { boxes.push_back(m.Caption + ":" + m.Text); });
    // A bad batch date.
    Tfrminigoodsinsert b(nullptr);
    b.SLabelBtnEdit2->Text = year + "-02-30";
    Click(b.btnOk);
    EXPECT_NE(b.ModalResult, mrOk);

    // The warehouse 全部.
    TfrminiGoods* goods = OpenIniGoods();
    SelectRow(goods->GrdMain, "ID", "00001");
    goods->EditClick();
    Modal.Verify();
    karst::shell::SetSystemMessageHandler(previous);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "错误:日期输入错误，正确格式应该是：2004-01-01");
    EXPECT_EQ(boxes[1], "选择错误:请选择仓库!");
}

// A value typed without a quantity is no opening stock, single or batch:
// no issue takes a batch of none, so its value would stay in the stock and
// in 库存商品 after every unit was sold. The server refuses it whoever
// calls, the batch dialog as the single entry does, and nothing changes.
TEST_F(OpeningTest, AValueWithoutAQuantityIsNoOpeningStock)
{
    auto save = [](int fid, const char* mode, const char* gid, double n, double a, const char* block) {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(fid), Variant(mode), Variant("00001"), Variant(gid), Variant(n), Variant(0.0),
                              Variant(a), Variant(block), Variant(""), Variant(0)});
    };
    ASSERT_EQ(save(1, "M", "00001", 4, 50, ""), 0);
    ASSERT_EQ(save(0, "N", "00002", 5, 52.5, "B1"), 0);
    const int batch = Scalar("select ID from d_inistockgoods where Gid = '00002'").toInt();
    const auto stored = [this] {
        return Query("select Gid, num, price, amount, block from d_inistockgoods order by ID").rows.size() == 2 &&
               Num("select sum(amount) from d_inistockgoods") == 102.5 &&
               Num("select DebitYe0 from d_Bursary where Id = '0000100001'") == 102.5;
    };
    struct Case {
        const char* what;
        int fid;
        const char* mode;
        const char* gid;
        double n, a;
    };
    const Case cases[] = {
        {"single entry", 1, "M", "00001", 0, 30},
        {"single entry, a quantity below the digits", 1, "M", "00001", 0.001, 30},
        {"new batch", 0, "N", "00002", 0, 30},
        {"batch changed", batch, "E", "00002", 0, 52.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.fid, c.mode, c.gid, c.n, c.a, "B2"), -3);
        EXPECT_TRUE(stored());
    }
    // Nothing at all is no stock either: the single entry's opening goes.
    EXPECT_EQ(save(1, "M", "00001", 0, 0, ""), 0);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100001'"), 52.5);

    // The batch dialog says so and stays open; with a quantity it closes.
    Tfrminigoodsinsert d(nullptr);
    d.edtNum->Text = "0";
    d.edtAmount->Text = "30";
    ExpectMsg("商品数量为零，金额也必须为零！");
    Click(d.btnOk);
    Modal.Verify();
    EXPECT_NE(d.ModalResult, mrOk);
    d.edtNum->Text = "3";
    EXPECT_EQ(std::string(d.edtAmount->Text), "0");
    d.edtAmount->Text = "30";
    Click(d.btnOk);
    EXPECT_EQ(d.ModalResult, mrOk);
}

// A set kept in whole yuan: an opening typed with cents is kept in whole
// yuan by both opening windows, the ledger's as the trade side's, so the
// books hold no cents that no voucher of the set could move.
TEST_F(OpeningTest, LedgerOpeningsKeepTheSetsAmountDigits)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'AmountDigit'");
    ASSERT_EQ(DmExecuteProc("d_iniModifyAccount;1",
                            {"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"},
                            {Variant("0000100004"), Variant("W"), Variant("A"), Variant("F"), Variant("D"), Variant(100.5)}),
              0);
    ASSERT_EQ(DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                            {Variant(100.5), Variant(0.0), Variant(10.5), Variant(0.5), Variant(0.0), Variant("0000100003")}),
              0);
    const auto row = Query("select DebitYe0, Debit0, Lend0 from d_Bursary where Id = '0000100003'").rows;
    ASSERT_EQ(row.size(), 1u);
    EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 101);
    EXPECT_DOUBLE_EQ(row[0][1].toDouble(), 11);
    EXPECT_DOUBLE_EQ(row[0][2].toDouble(), 1);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100004'"), 101);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '00001'"), 202);
}

TEST_F(OpeningTest, EntryArithmeticAtTheSessionDigits)
{
    struct Case {
        const char *num, *price, *amount;   // typed
        bool amountTyped;
        const char* expected;               // the other field
    };
    const Case cases[] = {
        {"3", "12.345", "", false, "37.04"},
        {"7", "0.333", "", false, "2.33"},
        {"3", "", "100", true, "33.33"},
        {"6", "", "10", true, "1.67"},
    };
    for (const Case& c : cases) {
        TfrminiGoodsMoveAverage d(nullptr);
        d.edtNum->Text = c.num;
        if (c.amountTyped) {
            d.edtAmount->Text = c.amount;
            EXPECT_EQ(std::string(d.edtPrice->Text), c.expected);
        } else {
            d.edtPrice->Text = c.price;
            EXPECT_EQ(std::string(d.edtAmount->Text), c.expected);
        }
    }
}

TEST_F(OpeningTest, BatchesGoByIdSpecificCostEntersBatchesAndDuplicatesAreRefused)
{
    auto save = [](int fid, const char* mode, const char* gid, double n, double p, const char* block) {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(fid), Variant(mode), Variant("00001"), Variant(gid), Variant(n), Variant(p),
                              Variant(n * p), Variant(block), Variant(""), Variant(0)});
    };
    EXPECT_EQ(save(0, "N", "00002", 2, 10, "X"), 0);
    EXPECT_EQ(save(0, "N", "00002", 4, 10, "X"), -5);
    EXPECT_EQ(save(0, "N", "00002", 4, 11, "X"), 0);
    EXPECT_EQ(save(1, "M", "00002", 4, 11, ""), -4);
    EXPECT_EQ(save(0, "N", "00001", 4, 11, ""), -4);
    EXPECT_EQ(save(0, "N", "00000", 4, 11, ""), -1);
    // Negative opening stock needs switch 83; a bad production date is refused.
    Exec("update d_SystemCon set Stats = 0 where ConId = 83");
    EXPECT_EQ(save(1, "M", "00001", -2, 5, ""), -3);
    Exec("update d_SystemCon set Stats = 1 where ConId = 83");
    EXPECT_EQ(save(1, "M", "00001", -2, 5, ""), 0);
    EXPECT_EQ(save(1, "M", "00001", 0, 0, ""), 0);
    EXPECT_EQ(DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                 "@amount", "@block", "@OutFactoryDate"},
                            {Variant(0), Variant("N"), Variant("00001"), Variant("00002"), Variant(1.0), Variant(7.0),
                             Variant(7.0), Variant("Q"), Variant(year + "-02-30")}),
              -3);
    const long long first = Scalar("select min(ID) from d_inistockgoods").toInt64();
    // Stale values with the id: only the id counts.
    EXPECT_EQ(DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid"},
                            {Variant(static_cast<int>(first)), Variant("D"), Variant(""), Variant("")}),
              0);
    EXPECT_EQ(Query("select 1 from d_inistockgoods").rowCount(), 1u);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100001'"), 44);

    // Goods costed by specific batch enter batches; the batch list finds
    // its rows by the quoted ids.
    Exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, block) values ('00003', '00001', 2, 50, 100, 'K')");
    TfrminiGoods* goods = OpenIniGoods();
    goods->edtDid->Typeid = "00001";
    goods->WarehouseChanged();
    SelectRow(goods->GrdMain, "ID", "00003");
    Modal.ExpectForm("Tfrminigoodspici", [](TForm& f) {
        auto& l = dynamic_cast<Tfrminigoodspici&>(f);
        EXPECT_EQ(DataRows(l.GrdMain), 1);
        EXPECT_EQ(Cell(l.GrdMain, "block", 1), "K");
        Click(l.btnClose);
    });
    goods->EditClick();
    Modal.Verify();
}

TEST_F(OpeningTest, PricesAreParsedRoundedAndWrittenAllOrNothing)
{
    Exec("update d_SystemData set SValue = '4' where SName = 'PriceDigit'");
    LoadNumberDigits();
    Exec("update d_Goods set Price1 = 12.345, RetailPrice = 0, recBuyPrice = 9");
    CanViewCost = true;
    TfrmSetGoodsPrice* list = OpenSetGoodsPrice();
    EXPECT_TRUE(list->btnPriceGenerate->Visible);
    EXPECT_EQ(DataRows(list->GrdMain), 3);

    // The generator: a table of formulas and the results worked out here.
    const PriceFormula rows[] = {
        {0, 4, 2, "1.1"},   // 一级批发价 = 一级批发价 × 1.1
        {1, 4, 3, "3"},     // 二级批发价 = 一级批发价 ÷ 3
        {2, 3, 0, "5"},     // 三级批发价 = 参考零售价 (blank) ＋ 5
        {3, 3, 2, "2"},     // 四级批发价 = 参考零售价 (0) × 2: kept
        {4, 3, 1, "5"},     // 五级批发价 = 0 － 5 < 0: kept
    };
    Exec("update d_Goods set Price4 = 7, Price5 = 8");
    list->LoadList();
    GeneratePrices(list, rows);
    auto price = [&](const char* col) { return Num(std::string("select ") + col + " from d_Goods where Id = '00002'"); };
    auto r4 = [](double x) { return std::floor(x * 10000 + 0.5 + 1e-9) / 10000; };
    EXPECT_DOUBLE_EQ(price("Price1"), r4(12.345 * 1.1));
    EXPECT_DOUBLE_EQ(price("Price2"), r4(12.345 / 3));
    EXPECT_DOUBLE_EQ(price("Price3"), 5);
    EXPECT_DOUBLE_EQ(price("Price4"), 7);
    EXPECT_DOUBLE_EQ(price("Price5"), 8);

    // A faulty formula anywhere: nothing is written.
    const double before = price("Price1");
    Modal.ExpectForm("TfrmPriceGenerate", [&](TForm& f) {
        auto& g = dynamic_cast<TfrmPriceGenerate&>(f);
        g.Sources[0]->ItemIndex = 4;
        g.Operators[0]->ItemIndex = 0;
        g.Operands[0]->Text = "1";
        g.Sources[6]->ItemIndex = 1;
        g.Operators[6]->ItemIndex = 0;
        g.Operands[6]->Text = "0";
        Click(g.btnOK);
        Click(g.btnCancel);
    });
    ExpectMsg("最低 售 价 = 公式设置错误,请重新设置公式！！");
    list->PriceGenerateClick();
    Modal.Verify();
    EXPECT_DOUBLE_EQ(price("Price1"), before);

    // One goods item: parsed, rounded, refused when not a number or negative.
    struct Edit {
        const char* text;
        const char* message;
        double stored;
    };
    const Edit edits[] = {
        {"5-3", "修改价格失败!", -1},
        {"-1", "批发价或出售价不能是负数！", -1},
        {"3.14159", "修改价格成功!", 3.1416},
    };
    for (const Edit& e : edits) {
        const double old = price("Price3");
        TfrmModifyGoodsPrice d(nullptr);
        d.GoodsId = "00002";
        d.edtPrice3->Text = e.text;
        ExpectMsg(e.message);
        Click(d.btnOK);
        Modal.Verify();
        EXPECT_DOUBLE_EQ(price("Price3"), e.stored < 0 ? old : e.stored) << e.text;
    }
    // A goods item that is gone is a failure, not a success.
    TfrmModifyGoodsPrice gone(nullptr);
    gone.GoodsId = "09999";
    ExpectMsg("修改价格失败!");
    Click(gone.btnOK);
    Modal.Verify();
    CanViewCost = false;
}

// Prices of eight places, and of millions with four, are written whole:
// the generator's 123.12345678 x 1.13 is 139.12950616 (it was written as
// 139.1295062) and a price of 8,000,000.12345678 typed for one goods item
// is kept as typed (it was 8,000,000.123).
TEST_F(OpeningTest, PricesOfManyPlacesAreWrittenWhole)
{
    Exec("update d_SystemData set SValue = '8' where SName = 'PriceDigit'");
    LoadNumberDigits();
    Exec("update d_Goods set Price1 = 123.12345678, RetailPrice = 2345678.1234");
    TfrmSetGoodsPrice* list = OpenSetGoodsPrice();
    const PriceFormula rows[] = {{1, 4, 2, "1.13"}, {2, 3, 2, "1.09"}};
    GeneratePrices(list, rows);
    auto price = [&](const char* col) { return Num(std::string("select ") + col + " from d_Goods where Id = '00002'"); };
    EXPECT_DOUBLE_EQ(price("Price2"), 139.12950616);
    EXPECT_DOUBLE_EQ(price("Price3"), 2556789.154506);
    // The one-goods dialog shows the prices whole, so what it writes back
    // is what was stored.
    Modal.ExpectForm("TfrmModifyGoodsPrice", [](TForm& f) {
        auto& d = dynamic_cast<TfrmModifyGoodsPrice&>(f);
        EXPECT_EQ(std::string(d.edtPrice1->Text), "123.12345678");
        EXPECT_EQ(std::string(d.edtPrice2->Text), "139.12950616");
        EXPECT_EQ(std::string(d.edtPrice5->Text), "0.00005");
        Click(d.btnCancel);
    });
    OpenModifyGoodsPrice(price("Price1"), price("Price2"), price("Price3"), 0, 0.00005, 0, 0, "00002", "G");
    Modal.Verify();
    TfrmModifyGoodsPrice d(nullptr);
    d.GoodsId = "00002";
    d.edtPrice4->Text = "8000000.12345678";
    ExpectMsg("修改价格成功!");
    Click(d.btnOK);
    Modal.Verify();
    EXPECT_DOUBLE_EQ(price("Price4"), 8000000.12345678);
}

TEST_F(OpeningTest, BatchListEditsAndDeletesTheChosenRow)
{
    Exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, block) values"
         " ('00002', '00001', 5, 100, 500, 'B1'), ('00002', '00001', 3, 110, 330, 'B2')");
    const long long second = Scalar("select max(ID) from d_inistockgoods").toInt64();
    Modal.ExpectForm("Tfrminigoodspici", [&](TForm& f) {
        auto& l = dynamic_cast<Tfrminigoodspici&>(f);
        EXPECT_EQ(DataRows(l.GrdMain), 2);
        // 修改 the first batch: the dialog starts with its values.
        SelectRow(l.GrdMain, "block", "B1");
        Click(l.btnEdit);
        // 删除 the second right after: its id, price and batch number go.
        SelectRow(l.GrdMain, "block", "B2");
        Click(l.btnDelete);
        EXPECT_EQ(DataRows(l.GrdMain), 1);
        Click(l.btnClose);
    });
    Modal.ExpectForm("Tfrminigoodsinsert", [](TForm& f) {
        auto& d = dynamic_cast<Tfrminigoodsinsert&>(f);
        EXPECT_EQ(std::string(d.edtNum->Text), "5");
        EXPECT_EQ(std::string(d.SLabelBtnEdit4->Text), "B1");
        d.edtNum->Text = "6";
        EXPECT_EQ(std::string(d.edtAmount->Text), "600");
        Click(d.btnOk);
    });
    ExpectMsgDlg("是否删除数据？", "OK");
    OpenIniGoodsBatches("总仓", "内存条", "00001", "00002");
    Modal.Verify();
    EXPECT_EQ(Query("select 1 from d_inistockgoods where ID = " + std::to_string(second)).rowCount(), 0u);
    EXPECT_DOUBLE_EQ(Num("select num from d_inistockgoods where block = 'B1'"), 6);
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100001'"), 600);
}

// The batch list's totals row sums the batches' quantities and amounts (not
// their unit prices), and it is no batch: 修改 and 删除 there change nothing
// (删除 asked and then sent a batch of no id, refused "数据库操作失败！").
TEST_F(OpeningTest, BatchTotalsSumQuantitiesAndAmountsAndAreNotABatch)
{
    Exec("insert into d_inistockgoods (Gid, Sid, num, price, amount, block) values"
         " ('00002', '00001', 5, 100, 500, 'B1'), ('00002', '00001', 3, 110, 330, 'B2')");
    const std::string before = Scalar("select sum(num) || ':' || sum(amount) || ':' || count(*) from d_inistockgoods").toString();
    std::vector<std::string> boxes;
    const auto previous = karst::shell::SetSystemMessageHandler(
        [&boxes](const karst::shell::SystemMessage& m) { boxes.push_back(m.Caption + ":" + m.Text); });
    Modal.ExpectForm("Tfrminigoodspici", [&](TForm& f) {
        auto& l = dynamic_cast<Tfrminigoodspici&>(f);
        ASSERT_EQ(DataRows(l.GrdMain), 2);
        const int totals = l.GrdMain->RowCount - 1;
        EXPECT_DOUBLE_EQ(StrToFloatLoose(Cell(l.GrdMain, "num", totals), "0.0000"), 8);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(Cell(l.GrdMain, "amount", totals), "0.0000"), 830);
        EXPECT_EQ(Cell(l.GrdMain, "price", totals), "") << "unit prices are not summed";
        l.GrdMain->Row = totals;
        Click(l.btnEdit);
        Click(l.btnDelete);
        Click(l.btnClose);
    });
    OpenIniGoodsBatches("总仓", "内存条", "00001", "00002");
    Modal.Verify();
    karst::shell::SetSystemMessageHandler(previous);
    EXPECT_EQ(boxes, (std::vector<std::string>{"选择错误:移动到有数据的行才可以修改!", "选择错误:移动到有数据的行才可以删除!"}));
    EXPECT_EQ(Scalar("select sum(num) || ':' || sum(amount) || ':' || count(*) from d_inistockgoods").toString(), before);
}

TEST_F(OpeningTest, WithoutTheCostRightTheGeneratorIsHiddenAndCostsMasked)
{
    Exec("update d_Goods set recBuyPrice = 9");
    CanViewCost = false;
    TfrmSetGoodsPrice* list = OpenSetGoodsPrice();
    EXPECT_FALSE(list->btnPriceGenerate->Visible);
    const int row = list->GrdMain->FindRow("ID", "00001");
    ASSERT_GT(row, 0);
    EXPECT_EQ(list->GrdMain->GetShownCell(list->GrdMain->Columns->ColumnIndex("recBuyPrice"), row), "***");
}

TEST(OpeningPrices, GeneratorArithmetic)
{
    struct Case {
        double source;
        int op;
        double operand;
        bool applied;
        double result;
    };
    const Case cases[] = {
        {12.345, 2, 1.1, true, 12.345 * 1.1}, {12.345, 3, 3, true, 12.345 / 3}, {0, 0, 5, true, 5},
        {0, 2, 5, false, 0},                  {0, 3, 5, false, 0},           {2, 1, 5, false, 0},
        {7, 1, 5, true, 2},
    };
    for (const Case& c : cases) {
        double r = -99;
        EXPECT_EQ(GeneratedPrice(c.source, c.op, c.operand, r), c.applied);
        if (c.applied) {
            EXPECT_DOUBLE_EQ(r, c.result);
        }
    }
    double v = 0;
    EXPECT_FALSE(ParsePriceText("5-3", v));
    EXPECT_FALSE(ParsePriceText("1e3", v));
    EXPECT_TRUE(ParsePriceText(" 2.5 ", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_TRUE(ParsePriceText("", v));
    EXPECT_DOUBLE_EQ(v, 0);
}

// ---- the rebuild on the demo set --------------------------------------------------------------

class RebuildTest : public masterdatatest::BaseListTest {
protected:
    void SetUp() override
    {
        BaseListTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterOpeningOpeners();
        BooksOpened = true;
    }
    void TearDown() override
    {
        BooksOpened = false;
        BaseListTest::TearDown();
    }
    long long Count(const std::string& table) { return Scalar("select count(*) from " + table).toInt64(); }
};

TEST_F(RebuildTest, EveryTableIsClearedOrDeclaredKept)
{
    // A table that the rebuild neither clears nor declares fails here.
    std::set<std::string> declared;
    for (const auto& t : karst::database::RebuildTables())
        declared.insert(UpperCase(t.name));
    const auto tables = Query("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'");
    for (const auto& row : tables.rows)
        EXPECT_TRUE(declared.count(UpperCase(row[0].toString()))) << row[0].toString() << " is not declared";
}

TEST_F(RebuildTest, OptionsDecideWhatStaysAndANewStartGivesTheOpenings)
{
    const auto prepare = [this] {
    // Drafts, orders, openings and cashier data before the rebuild.
    Exec("insert into d_Bilndx (BilType, Date, Number, Draft, Amount) values (12, '2026-03-20', 'CG', 3, 10)");
    const long long draft = Scalar("select max(BilId) from d_Bilndx").toInt64();
    Exec("insert into d_BakDly (Bilid, BilType, Date, Gid, Num) values (" + std::to_string(draft) +
         ", 12, '2026-03-20', '0000100001', 1)");
    Exec("insert into d_cn_CashInit (Type, Bid, Debit) values (0, '0000100003', 100)");
    Exec("insert into d_cn_BankAccount (Kind, Bid, Date, Period, Debit) values (0, '0000100004', '2026-03-01', 3, 5)");
    };
    prepare();
    const long long orders = Count("d_Order");
    ASSERT_GT(orders, 0);
    const double openingStock = Scalar("select sum(amount) from d_inistockgoods").toDouble();

    struct Case {
        bool base, openings, drafts, orders;
        int cashier;
    };
    const Case cases[] = {
        {false, false, false, false, 0},
        {true, false, true, true, 1},
        {false, true, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cashier));
        // Each case on a fresh demo set.
        if (&c != &cases[0]) {
            dbName = karst::testing::NewDbName("rebuild");
            Connect(dbName);
            prepare();
        }
        BooksOpened = true;
        if (&c == &cases[0]) {
            // The dialog: 确定, then the second question.
            Modal.ExpectForm("TfrminiReBuild", [](TForm& f) { Click(dynamic_cast<TfrminiReBuild&>(f).sbtOK); });
            ExpectMsgDlg("请再次确认系统重建！", "OK");
            ExpectMsg("系统重建成功，系统回到期初！");
            EXPECT_TRUE(OpenSystemRebuild());
            Modal.Verify();
            EXPECT_FALSE(BooksOpened);
        } else {
            ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                                    {Variant(c.base ? 1 : 0), Variant(c.openings ? 1 : 0), Variant(c.drafts ? 1 : 0),
                                     Variant(c.orders ? 1 : 0), Variant(c.cashier)}),
                      0);
        }
        for (const auto& t : karst::database::RebuildTables()) {
            if (t.treatment == karst::database::RebuildTreatment::Cleared) {
                EXPECT_EQ(Count(t.name), 0) << t.name;
            }
        }
        EXPECT_EQ(Count("d_Bilndx where Draft <> 3"), 0);
        EXPECT_EQ(Count("d_CW_Bilndx where draft = 2"), 0);
        EXPECT_EQ(Count("d_cw_Account"), 0);
        EXPECT_EQ(Count("d_MonthProc where Closed <> 0"), 0);
        EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "0");
        EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Period'").toString(), "1");
        EXPECT_EQ(Count("d_Bilndx where Draft = 3") > 0, !c.drafts);
        EXPECT_EQ(Count("d_BakDly") > 0, !c.drafts);
        EXPECT_EQ(Count("d_Order"), c.orders ? 0 : orders);
        if (!c.orders) {
            EXPECT_EQ(Count("d_OrderDetail where toNum <> 0") + Count("d_Order where orderover <> 0"), 0);
        }
        EXPECT_EQ(Count("d_cn_BankAccount") > 0, c.cashier == 0);
        EXPECT_EQ(Count("d_cn_CashInit") > 0, c.cashier < 2);
        EXPECT_EQ(Count("d_inistockgoods") > 0, !c.openings);
        EXPECT_NEAR(Scalar("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0").toDouble(), 0, 0.005);

        // A new start: stock equals the openings.
        ASSERT_EQ(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("a")}), 0);
        EXPECT_NEAR(Scalar("select coalesce(sum(Amount), 0) from d_stockGoods").toDouble(), c.openings ? 0 : openingStock,
                    0.005);
        EXPECT_NEAR(Scalar("select coalesce(sum(Amount), 0) from d_StockMove").toDouble(), c.openings ? 0 : openingStock,
                    0.005);
        EXPECT_EQ(Count("d_stockGoods g where abs(g.Num - (select sum(m.Num) from d_StockMove m where m.Gid = g.Gid"
                        " and m.Sid = g.SId)) > 0.0001"),
                  0);
    }
}

// The cashier options of the rebuild, on a cashier started in March with
// openings (cash 1,000, the bank journal 8,000 and its statement 8,300:
// a receipt of 300 the journal had not yet booked at the start stands as
// an opening item), that item reconciled in March against the statement,
// a journal entry, and the cashier closed to March 15. 保留 keeps all of
// it; 清除当前 keeps the openings and the opening items, the one whose
// statement entry goes open again (two reconciled with each other stay
// so), and
// nothing stays closed; 清除期初及当前 leaves the cashier not started, so
// its openings can be entered again.
TEST_F(RebuildTest, TheCashierOptionsKeepOrClearItsOpeningsAndItsStart)
{
    const char* bank = "0000100004";
    const char* cash = "0000100003";
    const auto prepare = [&] {
        Exec("delete from d_cn_CashInit");
        Exec("delete from d_cn_BankAccount");
        Exec(std::string("insert into d_cn_CashInit (Type, Bid, Debit, Lend) values (0, '") + cash + "', 1000, 0), (1, '" +
             bank + "', 8000, 0), (2, '" + bank + "', 8300, 0)");
        // The opening item (period 0) and the statement entry it was
        // reconciled with, and a journal entry of March.
        Exec(std::string("insert into d_cn_BankAccount (Kind, Bid, Date, Period, Summary, Debit, IsCheck, Checked, CheckDate,"
                         " CheckGroup) values (1, '") + bank + "', '2026-02-28', 0, '未达收款', 300, 1, '张伟', '2026-03-05', 1),"
             " (0, '" + bank + "', '2026-03-05', 3, '收款入账', 300, 1, '张伟', '2026-03-05', 1),"
             " (0, '" + bank + "', '2026-03-08', 3, '付货款', 0, 0, '', '', 0),"
             // Two opening items reconciled with each other: that stays.
             " (0, '" + bank + "', '2026-02-27', 0, '未达付款', 50, 1, '张伟', '2026-03-06', 2),"
             " (1, '" + bank + "', '2026-02-27', 0, '未达付款', 50, 1, '张伟', '2026-03-06', 2)");
        Exec("update d_SystemData set SValue = '1' where SName = 'CNStart'");
        Exec("update d_SystemData set SValue = '3' where SName = 'CNperiod'");
        Exec("update d_SystemData set SValue = '2026-03-15' where SName = 'CloseAccountCN'");
    };
    auto value = [&](const char* name) {
        return Scalar(std::string("select SValue from d_SystemData where SName = '") + name + "'").toString();
    };
    struct Case {
        int option;
        long long openingItems, entries, openings;
        const char* started;
        const char* closedTo;
    };
    const Case cases[] = {
        {0, 3, 2, 3, "1", "2026-03-15"},
        {1, 3, 0, 3, "1", ""},
        {2, 0, 0, 0, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        if (&c != &cases[0]) {
            dbName = karst::testing::NewDbName("rebuildcn");
            Connect(dbName);
        }
        prepare();
        ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                                {Variant(0), Variant(0), Variant(0), Variant(0), Variant(c.option)}),
                  0);
        EXPECT_EQ(Count("d_cn_BankAccount where Period = 0"), c.openingItems);
        EXPECT_EQ(Count("d_cn_BankAccount where Period <> 0"), c.entries);
        EXPECT_EQ(Count("d_cn_CashInit"), c.openings);
        EXPECT_EQ(value("CNStart"), c.started);
        EXPECT_EQ(value("CloseAccountCN"), c.closedTo);
        // What stays reconciled is what still has its counterpart.
        EXPECT_EQ(Count("d_cn_BankAccount where IsCheck = 1 and CheckGroup = 1"), c.option == 0 ? 2 : 0);
        EXPECT_EQ(Count("d_cn_BankAccount where IsCheck = 1 and CheckGroup = 2"), c.option == 2 ? 0 : 2);
        EXPECT_EQ(Count("d_cn_BankAccount where IsCheck = 0 and (Checked <> '' or CheckDate <> '' or CheckGroup <> 0)"), 0);
        // The cash opening can be entered again only on a cashier not started.
        EXPECT_EQ(DmExecuteProc("d_cn_SetIniCash;1", {"@cMode", "@Bid", "@Debit", "@Lend"},
                                {Variant("S"), Variant(cash), Variant("1200"), Variant(0.0)}),
                  c.option == 2 ? 0 : -2);
    }
}

TEST_F(RebuildTest, RefusedWhileAnotherWorkstationHoldsTheSet)
{
    const long long bills = Count("d_Bilndx");
    {
        auto other = OpenWorkstation("00003");
        EXPECT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                                {Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)}),
                  -1);
        EXPECT_EQ(Count("d_Bilndx"), bills);
    }
    // Cancelling the second question sends nothing.
    Modal.ExpectForm("TfrminiReBuild", [](TForm& f) {
        auto& d = dynamic_cast<TfrminiReBuild&>(f);
        Click(d.sbtOK);
        Click(d.sbtClose);
    });
    ExpectMsgDlg("请再次确认系统重建！", "Cancel");
    EXPECT_FALSE(OpenSystemRebuild());
    Modal.Verify();
    EXPECT_EQ(Count("d_Bilndx"), bills);
    EXPECT_TRUE(BooksOpened);
}

TEST_F(OpeningTest, LoginDateMovesOnlyWhenOutsideTheOpeningPeriod)
{
    struct Case {
        const char* openPeriod;
        int month, day;
        bool moved;
        const char* date;   // the login date after the start
    };
    const Case cases[] = {
        {"2", 2, 1, false, "-02-01"},   {"2", 2, 28, false, "-02-28"}, {"2", 2, 15, false, "-02-15"},
        {"2", 1, 31, true, "-02-01"},   {"2", 3, 1, true, "-02-01"},   {"0", 3, 1, true, "-01-01"},
        {"", 1, 31, false, "-01-31"},
    };
    Exec("update d_MonthProc set EndDate = '" + year + "-02-28' where period = 2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.openPeriod) + " " + std::to_string(c.month) + "-" + std::to_string(c.day));
        Exec(std::string("update d_SystemData set SValue = '") + c.openPeriod + "' where SName = 'OpenPeriod'");
        SetLoginDate(std::stoi(year), c.month, c.day);
        if (c.moved)
            ExpectMsg("登陆时间不在开账期间");
        EXPECT_EQ(MoveLoginDateIntoOpeningPeriod(), c.moved);
        Modal.Verify();
        EXPECT_EQ(LoginDateText, year + c.date);
        EXPECT_EQ(static_cast<int>(LoginDate), DateTextToDayNumber(year + c.date));
    }
}

TEST_F(OpeningTest, StartRefusalsShowTheProcedureReason)
{
    Exec("update d_SystemData set SValue = '20' where SName = 'OpenPeriod'");
    Modal.ExpectForm("Tfrminiover", [](TForm& f) {
        auto& d = dynamic_cast<Tfrminiover&>(f);
        EXPECT_TRUE(d.btnKz->Enabled);
        EXPECT_FALSE(d.btnFKz->Enabled);
        Click(d.btnKz);
        EXPECT_EQ(d.LastResult, -1);
        Click(d.SBitbtn3);
    });
    ExpectMsg("开账期间(20)不存在，不能开账！");
    EXPECT_FALSE(OpenStartBooks());
    Modal.Verify();
    EXPECT_FALSE(BooksOpened);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "0");

    // Undoing books that are not started is refused with its reason.
    EXPECT_EQ(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(0), Variant("a")}), -1);
}

// The start refuses openings that do not balance, naming the difference,
// and a negative opening stock unless switch 83 allows it; nothing of the
// start is written, and once mended the books start.
TEST_F(OpeningTest, StartRefusesUnbalancedOpeningsAndNegativeStockNamingWhy)
{
    EnterAllOpenings();
    auto capital = [this](double amount) {
        return DmExecuteProc("d_iniModifyAccount;1",
                             {"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"},
                             {Variant("0000500001"), Variant("W"), Variant("A"), Variant("F"), Variant("L"), Variant(amount)});
    };
    auto refused = [this](const std::string& message) {
        Modal.ExpectForm("Tfrminiover", [](TForm& f) {
            auto& d = dynamic_cast<Tfrminiover&>(f);
            Click(d.btnKz);
            EXPECT_EQ(d.LastResult, -1);
            Click(d.SBitbtn3);
        });
        ExpectMsg(message);
        EXPECT_FALSE(OpenStartBooks());
        Modal.Verify();
        EXPECT_FALSE(BooksOpened);
        EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "0");
        EXPECT_EQ(Query("select 1 from d_StockMove").rowCount(), 0u);
        EXPECT_EQ(Query("select 1 from d_ArapMove").rowCount(), 0u);
    };
    // The capital 180 short, then 0.01 over.
    ASSERT_EQ(capital(Capital - 180), 0);
    refused("期初数据借贷不平衡，差额：180.00，不能开账！");
    ASSERT_EQ(capital(Capital + 0.01), 0);
    refused("期初数据借贷不平衡，差额：0.01，不能开账！");

    // Balanced openings, but the bank moved 10,000 in and 8,000 out this
    // year with nothing against it: the year would open 2,000 apart.
    auto yearSums = [this](const char* id, double debit0, double lend0, double balance, bool credit) {
        return DmExecuteProc("d_cw_ModifyAccountInit;1", {"@DebitYe0", "@LendYe0", "@Debit0", "@Lend0", "@debitlend", "@szId"},
                             {Variant(credit ? 0.0 : balance), Variant(credit ? balance : 0.0), Variant(debit0),
                              Variant(lend0), Variant(0.0), Variant(id)});
    };
    ASSERT_EQ(capital(Capital), 0);
    ASSERT_EQ(yearSums("0000100004", 10000, 8000, Bank, false), 0);
    refused("期初本年累计发生额借贷不平衡，差额：2000.00，不能开账！");
    // The capital credited 2,000 this year balances it.
    ASSERT_EQ(yearSums("0000500001", 0, 2000, Capital, true), 0);

    // 应收账款 typed as 3,000 in the ledger's opening window over the
    // clients' 2,000, the capital raised to match: the window's trial
    // balance nets to 0, the start takes the clients' 2,000 and says so.
    ASSERT_EQ(yearSums("0000100005", 0, 0, Receivable + 1000, false), 0);
    ASSERT_EQ(yearSums("0000500001", 0, 2000, Capital + 1000, true), 0);
    EXPECT_NEAR(Num("select sum(DebitYe0 - LendYe0) from d_Bursary where SonNum = 0"), 0, 0.005);
    refused("期初数据借贷不平衡，差额：1000.00，不能开账！库存商品、应收账款、应付账款和委托受托商品科目的期初按期初库存商品、"
            "往来和委托受托商品计算：【应收账款】2000.00。");
    EXPECT_DOUBLE_EQ(Num("select DebitYe0 from d_Bursary where Id = '0000100005'"), Receivable + 1000);
    ASSERT_EQ(yearSums("0000100005", 0, 0, Receivable, false), 0);
    ASSERT_EQ(yearSums("0000500001", 0, 2000, Capital, true), 0);

    // A goods item at -3 (entered while switch 83 allowed it), balanced by
    // the capital: refused once the switch is off.
    Exec("update d_SystemCon set Stats = 1 where ConId = 83");
    ASSERT_EQ(DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                 "@amount", "@block", "@OutFactoryDate", "@blockno"},
                            {Variant(0), Variant("M"), Variant("00001"), Variant("00001"), Variant(-3.0), Variant(60.0),
                             Variant(-180.0), Variant(""), Variant(""), Variant(0)}),
              0);
    ASSERT_EQ(capital(Capital - 125 - 180), 0);
    Exec("update d_SystemCon set Stats = 0 where ConId = 83");
    refused("期初库存商品【显示器】数量为负，系统配置不允许期初负库存，不能开账！");
    Exec("update d_SystemCon set Stats = 1 where ConId = 83");
    SetLoginDate(std::stoi(year), 1, 20);
    StartBooks(false);
    EXPECT_TRUE(BooksOpened);
    EXPECT_DOUBLE_EQ(Num("select Num from d_stockGoods where Gid = '00001'"), -3);

    // The start window stays in the menu once the books are started, for
    // its 反开账.
    TSClientDataSet menu;
    DmOpenProc("D_SysTemMenu", {"@isInit"}, {Variant("1")}, &menu);
    bool listed = false;
    for (menu.First(); !menu.Eof(); menu.Next())
        listed = listed || menu.FieldByName("CAPTION")->AsString() == "开账";
    EXPECT_TRUE(listed);
}

// The amount dialog of the openings: what is typed replaces the amount
// shown, it is not appended to it.
TEST_F(OpeningTest, TheOpeningAmountDialogReplacesTheAmountShown)
{
    Modal.ExpectForm("TfrmInputBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmInputBox&>(f);
        EXPECT_EQ(std::string(box.edtInput->Text), "125000");
        TypeText(box.edtInput, "125700");
        EXPECT_EQ(std::string(box.edtInput->Text), "125700");
        Click(box.btnOk);
    });
    std::string value = "125000";
    EXPECT_TRUE(InputOneValue("期初应付", "华强电子期初应付：", value, dtAmount));
    Modal.Verify();
    EXPECT_EQ(value, "125700");
}

// A set keeping quantities and prices to eight places opens a stock of
// 0.00012345 t worth 12.35 as typed, and the box shows it back so: it was
// stored as 0.0001 t at 123,500 (the price worked from the cut quantity),
// and shown again as 0.0001, which a second 确定 stored. An opening of tens
// of billions keeps its figure too.
TEST_F(OpeningTest, AStockOpeningOfEightPlacesIsKeptAsTyped)
{
    Exec("update d_SystemData set SValue = '8' where SName in ('NumDigit', 'PriceDigit')");
    LoadNumberDigits();
    struct Case {
        const char* num;
        const char* amount;
        double price;   // amount / num at eight places
    } cases[] = {
        {"0.00012345", "12.35", 100040.50222762},
        {"12345.6789", "98765432109.87", 8000000.07369947},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        Modal.ExpectForm("TfrminiGoodsMoveAverage", [&](TForm& f) {
            auto& d = dynamic_cast<TfrminiGoodsMoveAverage&>(f);
            karst::uitest::ProcessEvents();
            d.edtNum->Text = c.num;
            d.edtAmount->Text = c.amount;
            EXPECT_DOUBLE_EQ(StrToFloatLoose(std::string(d.edtPrice->Text), "0.00000000"), c.price);
            Click(d.btnOK);
        });
        OpenIniGoodsEntry("总仓", "G1", "00001", "00001", 0, 0, 0);
        Modal.Verify();
        const std::string row = "from d_inistockgoods where Gid = '00001' and Sid = '00001'";
        EXPECT_DOUBLE_EQ(Num("select num " + row), StrToFloatLoose(c.num, "0.00000000"));
        EXPECT_DOUBLE_EQ(Num("select amount " + row), StrToFloatLoose(c.amount, "0.00"));
        EXPECT_DOUBLE_EQ(Num("select price " + row), c.price);
        // Opened again, the box shows what is stored.
        Modal.ExpectForm("TfrminiGoodsMoveAverage", [&](TForm& f) {
            auto& d = dynamic_cast<TfrminiGoodsMoveAverage&>(f);
            EXPECT_EQ(std::string(d.edtNum->Text), c.num);
            EXPECT_EQ(std::string(d.edtAmount->Text), c.amount);
            Click(d.btnCancel);
        });
        OpenIniGoodsEntry("总仓", "G1", "00001", "00001", Num("select num " + row), Num("select price " + row),
                          Num("select amount " + row));
        Modal.Verify();
    }
}

// A quantity typed over the one the stock opening box shows replaces it,
// as does a price typed after tabbing on.
TEST_F(OpeningTest, AStockOpeningTypedOverTheShownOneReplacesIt)
{
    Modal.ExpectForm("TfrminiGoodsMoveAverage", [](TForm& f) {
        auto& d = dynamic_cast<TfrminiGoodsMoveAverage&>(f);
        karst::uitest::ProcessEvents();
        TypeText(d.edtNum->InnerEdit(), "20");
        EXPECT_EQ(std::string(d.edtNum->Text), "20");
        Click(d.btnOK);
    });
    OpenIniGoodsEntry("总仓", "G1", "00001", "00001", 10, 12.5, 125);
    Modal.Verify();
    EXPECT_NEAR(Num("select num from d_inistockgoods where Gid = '00001'"), 20, 1e-9);

    // A batch changed in its box: 8 typed over 5.
    Modal.ExpectForm("Tfrminigoodsinsert", [](TForm& f) {
        auto& d = dynamic_cast<Tfrminigoodsinsert&>(f);
        karst::uitest::ProcessEvents();
        TypeText(d.edtNum->InnerEdit(), "8");
        Click(d.btnOk);
    });
    double num = 5, price = 100, amount = 500;
    std::string block = "B1", date;
    ASSERT_TRUE(EditIniGoodsBatch("总仓", "G2", 'E', num, price, amount, block, date));
    Modal.Verify();
    EXPECT_DOUBLE_EQ(num, 8);
    EXPECT_DOUBLE_EQ(price, 100);
}

// A new account set refuses negative opening stock until the operator
// turns on the switch that names it.
TEST_F(OpeningTest, ANewSetAllowsNoNegativeOpeningStockUntilSwitch83IsOn)
{
    EXPECT_EQ(Scalar("select Name || '/' || Stats from d_SystemCon where ConId = 83").toString(),
              "出现负库存时提示，期初库存允许负数量/0");
    auto negative = [this] {
        return DmExecuteProc("d_inisavegoods;1", {"@Fid", "@costmode", "@stockid", "@goodsid", "@number", "@price",
                                                  "@amount", "@block", "@OutFactoryDate", "@blockno"},
                             {Variant(0), Variant("M"), Variant("00001"), Variant("00001"), Variant(-3.0),
                              Variant(60.0), Variant(-180.0), Variant(""), Variant(""), Variant(0)});
    };
    EXPECT_EQ(negative(), -3);
    EXPECT_EQ(Query("select 1 from d_inistockgoods").rowCount(), 0u);
    Exec("update d_SystemCon set Stats = 1 where ConId = 83");
    EXPECT_EQ(negative(), 0);
}

// Esc leaves each modal window of master data and openings that is closed
// by its 关闭/退出 button, as that button does: nothing is asked or written.
TEST_F(OpeningTest, EscClosesTheWindowsThatCloseWithTheirCloseButton)
{
    const std::string goods = "00001";
    auto written = [this] {
        return Scalar("select count(*) || '/' || (select count(*) from d_LinkMan) from d_inistockgoods").toString();
    };
    const std::string before = written();
    struct Case {
        const char* form;
        std::function<void()> open;
    } cases[] = {
        {"TfrmLinkMan", [] { OpenContacts("d_Supplier", "00002", "华强电子", 'E'); }},
        {"Tfrmfile", [] { OpenAttachments("d_Supplier", "00002", "华强电子", 'E'); }},
        {"Tfrminigoodspici", [goods] { OpenIniGoodsBatches("总仓", "商品", "00001", goods); }},
        {"Tfrminiover", [] { OpenStartBooks(); }},
        {"TfrminiReBuild", [] { OpenSystemRebuild(); }},
    };
    for (const Case& c : cases) {
        bool closed = false;
        Modal.ExpectForm(c.form, [&closed](TForm& f) {
            PressKey(&f, VK_ESCAPE);
            ProcessEvents();
            closed = f.ModalResult == mrCancel;
            if (!closed) f.ModalResult = mrCancel;
        });
        c.open();
        Modal.Verify();
        EXPECT_TRUE(closed) << c.form << ": Esc left the window open";
    }
    double num = 1, price = 2, amount = 2;
    std::string block = "B", date;
    bool closed = false;
    Modal.ExpectForm("Tfrminigoodsinsert", [&closed](TForm& f) {
        PressKey(&f, VK_ESCAPE);
        ProcessEvents();
        closed = f.ModalResult == mrCancel;
        if (!closed) f.ModalResult = mrCancel;
    });
    EXPECT_FALSE(EditIniGoodsBatch("总仓", "商品", 'N', num, price, amount, block, date));
    Modal.Verify();
    EXPECT_TRUE(closed) << "Tfrminigoodsinsert: Esc left the window open";
    EXPECT_EQ(written(), before);
}

TEST_F(OpeningTest, AccountWindowRefusesSystemAccountsAndListsByClass)
{
    OpenFunctionByCaption(0, 0, "期初会计科目");
    ASSERT_EQ(Main->MDIChildCount(), 1);
    auto* a = dynamic_cast<Tfrminiarap*>(Main->MDIChildren(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Kind, 'A');
    EXPECT_EQ(std::string(a->Caption), "期初科目数据");
    SelectRow(a->GrdMain, "ID", "00001");
    a->GridDblClick();
    EXPECT_EQ(a->CurrentLevel, "00001");
    EXPECT_TRUE(a->btnReturn->Enabled);
    const std::pair<const char*, const char*> refused[] = {
        {"0000100001", "库存商品不能在此修改，请在期初库存商品中修改!"},
        {"0000100005", "应收账款不能在此修改，请在期初应收账款中修改!"},
    };
    for (const auto& [id, message] : refused) {
        SelectRow(a->GrdMain, "ID", id);
        ExpectMsg(message);
        a->EditClick();
        Modal.Verify();
    }
    // The procedure refuses them as well, and classes.
    auto write = [](const char* id) {
        return DmExecuteProc("d_iniModifyAccount;1",
                             {"@szid", "@szRW", "@szAccount", "@szRowExpand", "@szDirection", "@szAmount"},
                             {Variant(id), Variant("W"), Variant("A"), Variant("F"), Variant("D"), Variant(5.0)});
    };
    EXPECT_EQ(write("0000200001"), -1);
    EXPECT_EQ(write("00001"), -5);
    EXPECT_EQ(write("0000100004"), 0);

    // 部分列表 needs a class; 全部列表 lists every leaf.
    SelectRow(a->GrdMain, "ID", "0000100004");
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) { Click(dynamic_cast<TfrmMultiRadioBox&>(f).btnOk); });
    ExpectMsg("只能对一类进行部分列表！");
    a->ListClick();
    Modal.Verify();
    EXPECT_FALSE(a->ListMode);
    Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
        auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
        Click(box.Radios[1]);
        Click(box.btnOk);
    });
    a->ListClick();
    Modal.Verify();
    EXPECT_TRUE(a->ListMode);
    EXPECT_EQ(std::string(a->tbList->Caption), "分类");
    EXPECT_FALSE(a->btnEdit->Enabled);
    EXPECT_EQ(DataRows(a->GrdMain), static_cast<int>(Scalar("select count(*) from d_Bursary where SonNum = 0").toInt()));
    EXPECT_EQ(Cell(a->GrdMain, "amount", a->GrdMain->FindRow("ID", "0000100004")), "5");
    a->ListClick();
    EXPECT_FALSE(a->ListMode);
    EXPECT_EQ(std::string(a->tbList->Caption), "列表");
}

TEST_F(RebuildTest, AFailureInTheMiddleChangesNothing)
{
    const long long bills = Count("d_Bilndx"), moves = Count("d_StockMove");
    Exec("create trigger t_stop before delete on d_Gathering begin select raise(abort, 'stop'); end");
    EXPECT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                            {Variant(1), Variant(1), Variant(1), Variant(1), Variant(2)}),
              -1);
    EXPECT_EQ(Count("d_Bilndx"), bills);
    EXPECT_EQ(Count("d_StockMove"), moves);
    EXPECT_EQ(Scalar("select SValue from d_SystemData where SName = 'Iniover'").toString(), "1");
    Exec("drop trigger t_stop");
}

TEST_F(RebuildTest, DeletedRecordsGoOnlyWhenNothingRefersToThem)
{
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, deleted) values"
         " ('0000300091', '00003', 91, 3, 0, 'X1', '旧订书机', 1), ('0000300092', '00003', 92, 3, 0, 'X2', '旧胶水', 1)");
    Exec("update d_Goods set SonNum = SonNum + 2 where Id = '00003'");
    Exec("insert into d_inistockgoods (Gid, Sid, num, price, amount) values ('0000300092', '00001', 1, 2, 2)");
    Exec("update d_Goods set deleted = 1 where Id = '0000100001'");
    ASSERT_EQ(DmExecuteProc("D_initRebuild;1", {"@Delebase", "@DeleGoods", "@DeleDraft", "@DeleOrder", "@DelCn"},
                            {Variant(1), Variant(0), Variant(1), Variant(1), Variant(0)}),
              0);
    EXPECT_EQ(Count("d_Goods where Id = '0000300091'"), 0);
    // Kept: an opening refers to it; and a goods item on opening stock.
    EXPECT_EQ(Count("d_Goods where Id = '0000300092'"), 1);
    EXPECT_EQ(Count("d_Goods where Id = '0000100001'"), 1);
}

} // namespace

// The opening windows walk their classes as the lists do: a class opens at
// its first row, and 上一级 comes back to the class just left, so that 修改
// after a climb or a descent changes the row the operator sees on top.
TEST_F(OpeningTest, ClassesOpenAtTheirFirstRowAndClimbingReturnsToTheClassLeft)
{
    OpenFunctionByCaption(0, 0, "期初会计科目");
    auto* a = dynamic_cast<Tfrminiarap*>(Main->MDIChildren(0));
    ASSERT_NE(a, nullptr);
    for (const char* cls : {"00005", "00003"}) {
        SelectRow(a->GrdMain, "ID", cls);
        ASSERT_GT(a->GrdMain->Row, 1) << cls;
        a->GridDblClick();
        EXPECT_EQ(a->CurrentLevel, cls);
        EXPECT_EQ(a->GrdMain->Row, 1) << cls;
        a->ReturnClick();
        EXPECT_EQ(Cell(a->GrdMain, "ID", a->GrdMain->Row), cls);
    }

    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values"
         " ('00004', '00000', 4, 0, 1, 'K', '配件', '', 0), ('0000400001', '00004', 5, 4, 0, 'K1', '键盘', '个', 0)");
    OpenFunctionByCaption(0, 0, "期初库存商品");
    TfrminiGoods* goods = nullptr;
    for (int i = 0; i < Main->MDIChildCount() && !goods; ++i)
        goods = dynamic_cast<TfrminiGoods*>(Main->MDIChildren(i));
    ASSERT_NE(goods, nullptr);
    const std::string cls = "00004";
    SelectRow(goods->GrdMain, "ID", cls);
    goods->GridDblClick();
    EXPECT_EQ(goods->CurrentLevel, cls);
    EXPECT_EQ(goods->GrdMain->Row, 1);
    goods->ReturnClick();
    EXPECT_EQ(Cell(goods->GrdMain, "ID", goods->GrdMain->Row), cls);
}
