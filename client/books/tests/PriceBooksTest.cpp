// The price and goods analyses read the way a buyer checks them: a class of
// two goods bought into two warehouses and sold over March and April, at a
// discount, with a sale reversed red and a return; every figure of the
// price analysis, the single-goods analysis, the best and slow sellers, the
// stock distribution and the tracked prices against the figures worked out
// by hand, and against the stock status book.
#include "BooksFixture.h"

#include "BookRecipe.h"
#include "ParamsList.h"
#include "uGoodsAssay.h"
#include "uGoodsFenbu.h"
#include "uMDIParent.h"
#include "uPriceTrack.h"
#include "uSalable.h"
#include "uSaleAnalyse.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

using karst::uitest::Click;

namespace bookstest {
namespace {

constexpr const char* Ink = "0000400001";      // 测试墨盒, 个 and 盒 of 10
constexpr const char* Ribbon = "0000400002";   // 测试色带
constexpr const char* SecondCustomer = "0000200002";   // 新城中学, a second customer

class PriceBooks : public BooksTest {
protected:
    // March: 100 ink at 10 into 总仓, 50 at 12 into the shop, 40 ribbons at
    // 5 into 总仓; 20 ink sold at 20 less 10 % and 10 ribbons at 8 out of
    // 总仓; 10 ink sold out of the shop at 15 and reversed red. April: 30
    // ink sold at 25 out of the shop, 5 of them returned, 8 sold at 22 to
    // the school out of 总仓.
    void PostTheQuarter()
    {
        Exec("insert into d_Goods (Id, ParId, Rec, SonNum, PersonCode, FullName) values ('00004', '00000', 100, 2, '04',"
             " '测试耗材')");
        Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, Unit2, UnitRate1) values"
             " ('0000400001', '00004', 101, 100, 0, '0401', '测试墨盒', '个', '盒', 10)");
        Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1) values"
             " ('0000400002', '00004', 102, 100, 0, '0402', '测试色带', '个')");
        ASSERT_EQ(Post(2, "03-02", MainStock, "", Supplier, {{Ink, 100, 10}}), 0);
        ASSERT_EQ(Post(2, "03-03", ShopStock, "", Supplier, {{Ink, 50, 12}}), 0);
        ASSERT_EQ(Post(2, "03-03", MainStock, "", Supplier, {{Ribbon, 40, 5}}), 0);
        ASSERT_EQ(Post(12, "03-10", MainStock, "", Client, {{Ink, 20, 20, 0.9}}), 0);
        ASSERT_EQ(Post(12, "03-10", MainStock, "", Client, {{Ribbon, 10, 8}}), 0);
        int sale = 0;
        ASSERT_EQ(Post(12, "03-12", ShopStock, "", Client, {{Ink, 10, 15}}, &sale), 0);
        ASSERT_EQ(Red(sale, "03-13"), 0);
        Exec("update d_SystemData set SValue = '4' where SName = 'Period'");
        ASSERT_EQ(Post(12, "04-05", ShopStock, "", Client, {{Ink, 30, 25}}), 0);
        ASSERT_EQ(Post(13, "04-08", ShopStock, "", Client, {{Ink, 5, 25}}), 0);
        ASSERT_EQ(Post(12, "04-09", MainStock, "", SecondCustomer, {{Ink, 8, 22}}), 0);
        SetLoginDate(karst::database::DemoYear, 4, 9);
    }
};

TEST_F(PriceBooks, ThePriceAnalysesOfACustomerAndOfAGoods)
{
    ASSERT_NO_FATAL_FAILURE(PostTheQuarter());
    for (const char kind : {'C', 'G'}) {
        SCOPED_TRACE(kind);
        Modal.ExpectForm("TfrmCondBox", [&](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            for (const auto& e : box.Editors)
                if (auto* edit = dynamic_cast<TSLabelBtnEdit*>(e.Control); edit && edit->ParaType == (kind == 'C' ? bCType : bGtype)) {
                    edit->Typeid = kind == 'C' ? Client : Ink;
                    edit->Text = kind == 'C' ? "明远贸易有限公司" : "测试墨盒";
                }
            Click(box.btnOk);
        });
        TfrmSaleAnalyse* f = OpenSaleAnalyse(kind);
        ASSERT_NE(f, nullptr);
        f->Params->SetParamValue(18, Date("03-01"));
        f->Params->SetParamValue(19, Date("04-30"));
        f->LoadData();
        // The ink the customer bought: 20 at 18 (20 less 10 %), 30 at 25 and
        // 5 of them back; the reversed sale of 10 at 15 is no price dealt.
        const int ink = RowOf(f->GrdMain, "PersonCode", kind == 'C' ? "0401" : "02001");
        ASSERT_GT(ink, 0);
        EXPECT_NEAR(Number(f->GrdMain, "LPrice", ink), 18, 0.005);
        EXPECT_NEAR(Number(f->GrdMain, "LNum", ink), 20, 1e-9);
        EXPECT_EQ(Cell(f->GrdMain, "LDate", ink), Date("03-10"));
        EXPECT_NEAR(Number(f->GrdMain, "BPrice", ink), 25, 0.005);
        EXPECT_NEAR(Number(f->GrdMain, "Num", ink), 45, 1e-9);
        EXPECT_NEAR(Number(f->GrdMain, "Amount", ink), 985, 0.005);
        EXPECT_NEAR(Number(f->GrdMain, "Price", ink), 985.0 / 45, 0.005);
        // The other row: the ribbons of the customer, the ink of the school.
        const int other = RowOf(f->GrdMain, "PersonCode", kind == 'C' ? "0402" : "02002");
        ASSERT_GT(other, 0);
        const double price = kind == 'C' ? 8 : 22, num = kind == 'C' ? 10 : 8;
        for (const char* col : {"LPrice", "BPrice", "Price"})
            EXPECT_NEAR(Number(f->GrdMain, col, other), price, 0.005) << col;
        for (const char* col : {"LNum", "BNum", "Num"})
            EXPECT_NEAR(Number(f->GrdMain, col, other), num, 1e-9) << col;
        EXPECT_NEAR(Number(f->GrdMain, "Amount", other), price * num, 0.005);
        EXPECT_EQ(Cell(f->GrdMain, "BDate", other), Cell(f->GrdMain, "LDate", other));
        f->Close();
    }
}

// 单品分析 of the ink: March 20 sold for 360 at a cost of 200, April 33 for
// 801 at a cost of 380 (30 × 12 and 8 × 10 less 5 × 12 back); its class
// sold the 10 ribbons for 80 at a cost of 50 in March besides.
TEST_F(PriceBooks, TheSingleGoodsAnalysisOfTheInk)
{
    ASSERT_NO_FATAL_FAILURE(PostTheQuarter());
    Record(SelectBaseOpenerName, true, [](const TOpenerArgs& a) {
        TCRecord rec;
        rec.ID = Ink;
        rec.FullName = "测试墨盒";
        static_cast<TSelectBaseRequest*>(a.Params)->Result = {rec};
    });
    TfrmGoodsAssay* f = OpenGoodsAssay();
    ASSERT_NE(f, nullptr);
    // Of all goods sold in the year the ink is 53 pieces; in April it is
    // all that sold.
    const double allSold = Real("select sum(case when BilType = 13 then -Num else Num end) from d_BilDetail"
                                " where Kind = 1 and Gid <> '' and BilType in (12, 13, 53)");
    const struct {
        int row;
        std::string year, march, april;
    } rows[] = {
        {1, "53", "20", "33"},
        {2, "1161", "360", "801"},
        {3, "581", "160", "421"},
        {4, "50.04%", "44.44%", "52.56%"},
        {5, "84.13%", "66.67%", "100%"},
        {6, "93.55%", "81.82%", "100%"},
        {7, "95.09%", "84.21%", "100%"},
        {8, AssayPercent(53, allSold, 2), "", "100%"},
        {11, "100%", "37.74%", "62.26%"},
        {12, "100%", "31.01%", "68.99%"},
        {13, "100%", "27.54%", "72.46%"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(Cell(f->GrdMain, "YearTotal", r.row), r.year);
        if (!r.march.empty())
            EXPECT_EQ(Cell(f->GrdMain, "M3", r.row), r.march);
        EXPECT_EQ(Cell(f->GrdMain, "M4", r.row), r.april);
        EXPECT_EQ(Cell(f->GrdMain, "M5", r.row), "0");
    }
    f->Close();
}

TEST_F(PriceBooks, BestSellersDistributionAndTrackedPrices)
{
    ASSERT_NO_FATAL_FAILURE(PostTheQuarter());
    // 总仓 over both months: the ink sold 28 of the 100 bought (28 %), the
    // ribbons 10 of 40 (25 %); at 27 % the ink sells well and the ribbons
    // slowly. The shop sold 25 of its 50 ink, the reversed sale none.
    auto open = [this](char kind, const char* sid) {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
        Tfrmsalable* w = OpenSalable(kind);
        EXPECT_NE(w, nullptr);
        w->Params->SetParamValue(9, sid);
        w->Params->SetParamValue(18, Date("03-01"));
        w->Params->SetParamValue(19, Date("04-30"));
        w->StatNumber = 27;
        w->LoadData();
        return w;
    };
    Tfrmsalable* best = open('C', MainStock);
    const int ink = RowOf(best->GrdMain, "PersonCode", "0401");
    ASSERT_GT(ink, 0);
    EXPECT_NEAR(Number(best->GrdMain, "InNum", ink), 100, 1e-9);
    EXPECT_NEAR(Number(best->GrdMain, "OutNum", ink), 28, 1e-9);
    EXPECT_EQ(Cell(best->GrdMain, "SalePreCent", ink), "28.00%");
    EXPECT_EQ(RowOf(best->GrdMain, "PersonCode", "0402"), -1);
    Tfrmsalable* slow = open('Z', MainStock);
    EXPECT_EQ(RowOf(slow->GrdMain, "PersonCode", "0401"), -1);
    const int ribbon = RowOf(slow->GrdMain, "PersonCode", "0402");
    ASSERT_GT(ribbon, 0);
    EXPECT_NEAR(Number(slow->GrdMain, "OutNum", ribbon), 10, 1e-9);
    Tfrmsalable* shop = open('C', ShopStock);
    ASSERT_GT(RowOf(shop->GrdMain, "PersonCode", "0401"), 0);
    EXPECT_NEAR(Number(shop->GrdMain, "OutNum", RowOf(shop->GrdMain, "PersonCode", "0401")), 25, 1e-9);

    // The distribution of the class: 72 ink at 10 in 总仓, 25 at 12 in the
    // shop, 30 ribbons at 5 in 总仓; each goods' total is its stock in the
    // stock status book.
    Exec("delete from d_stockfenbu");
    Exec("insert into d_stockfenbu (sid) values ('00001'), ('00002')");
    TfrmGoodsFenbu* book = OpenGoodsFenbu();
    ASSERT_NE(book, nullptr);
    book->ParentId = "00004";
    book->LoadData();
    const struct {
        const char* id;
        double main, mainAmount, shop, shopAmount;
    } stock[] = {{Ink, 72, 720, 25, 300}, {Ribbon, 30, 150, 0, 0}};
    auto status = Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                       {Variant(""), Variant("00004"), Variant("0"), Variant(0)});
    for (const auto& s : stock) {
        SCOPED_TRACE(s.id);
        const int r = RowOf(book->GrdMain, "ID", s.id);
        ASSERT_GT(r, 0);
        EXPECT_NEAR(Number(book->GrdMain, "Num00001", r), s.main, 1e-9);
        EXPECT_NEAR(Number(book->GrdMain, "Amount00001", r), s.mainAmount, 0.005);
        EXPECT_NEAR(Number(book->GrdMain, "Num00002", r), s.shop, 1e-9);
        EXPECT_NEAR(Number(book->GrdMain, "Amount00002", r), s.shopAmount, 0.005);
        EXPECT_NEAR(Number(book->GrdMain, "SumT", r), s.main + s.shop, 1e-9);
        EXPECT_NEAR(Number(book->GrdMain, "AmountT", r), s.mainAmount + s.shopAmount, 0.005);
        ASSERT_TRUE(status->Locate("ID", Variant(s.id)));
        EXPECT_NEAR(status->FieldByName("Num")->AsFloat(), s.main + s.shop, 1e-9);
        EXPECT_NEAR(status->FieldByName("Amount")->AsFloat(), s.mainAmount + s.shopAmount, 0.005);
    }
    book->Close();

    // The ink's distribution dialog on Thursday 04-09: the week from Sunday
    // 04-05 sold 30 − 5 + 8 for 801, as did the year besides March's 20 for
    // 360; last bought at 12, last sold at 22.
    std::unique_ptr<TfrmGoodSDistributing> d(MakeGoodsDistributing(Ink, "测试墨盒"));
    ASSERT_EQ(d->lstSale->Items->Count(), 8);
    EXPECT_EQ(d->lstSale->Items->Get(0), "本周销售数量：33");
    EXPECT_EQ(d->lstSale->Items->Get(1), "本周销售金额：801");
    EXPECT_EQ(d->lstSale->Items->Get(4), "本年销售数量：53");
    EXPECT_EQ(d->lstSale->Items->Get(5), "本年销售金额：1161");
    EXPECT_EQ(d->lstSale->Items->Get(6), "最近折后进价：12");
    EXPECT_EQ(d->lstSale->Items->Get(7), "最近折后售价：22");

    // The tracked prices: the customer last bought the ink at 25 (the
    // reversed sale of 03-12 gave back the 20 less 10 % it had replaced,
    // which April's sale replaced), the school at 22; the supplier sold it
    // at 12 last.
    TfrmPriceTrack* p = OpenPriceTrack();
    ASSERT_NE(p, nullptr);
    const struct {
        const char* unit;
        const char* goods;
        double price, discount;
    } prices[] = {{Client, Ink, 25, 1}, {Client, Ribbon, 8, 1}, {SecondCustomer, Ink, 22, 1}, {Supplier, Ink, 12, 1},
                  {Supplier, Ribbon, 5, 1}};
    for (const auto& x : prices) {
        SCOPED_TRACE(std::string(x.unit) + " " + x.goods);
        p->SelectUnit(x.unit);
        const int r = RowOf(p->GrdMain, "GId", x.goods);
        ASSERT_GT(r, 0);
        EXPECT_NEAR(Number(p->GrdMain, "Price", r), x.price, 1e-9);
        EXPECT_NEAR(Number(p->GrdMain, "Discount", r), x.discount, 1e-9);
    }
    p->Close();
}

} // namespace
} // namespace bookstest
