// The figures of a goods line as a clerk enters them: quantity, price,
// discount and tax typed into the purchase and sale window, cells passed
// through without a change, goods placed by a scanned bar code, and what the
// posted bill then holds. Every figure is worked out here by hand from what
// was typed (two decimals for amounts, prices and discounts).
#include "DocumentsFixture.h"

using namespace documentstest;

namespace {

const char* const Supplier = "0000100002";   // 南方办公设备公司
const char* const Store = "00001";           // 总仓
const char* const Paper = "0000300002";      // 复印纸

class LineFiguresTest : public DocumentsTest {
protected:
    // Enter and leave a cell without typing anything, as Enter moving
    // through a line does.
    static void PassThrough(TfrmBillParent* f, const char* column, int row)
    {
        const int c = f->GrdMain->Columns->ColumnIndex(column);
        f->GrdMain->Row = row;
        f->GrdMain->Col = c;
        f->GridBeforeEdit(c, row);
        f->GridAfterEdit(c, row);
    }
    static std::string Cell(TfrmBillParent* f, const char* column, int row = 1)
    {
        return f->GrdMain->GetCellByName(column, row);
    }
    // A purchase of 20 packs of paper at 21.6, 10 % off, 13 % tax.
    TfrmBilBuySale* EnterPurchase()
    {
        auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "南方办公设备公司", {Goods(Paper, "0302", "复印纸")});
        if (!f)
            return nullptr;
        Type(f, "NUM", 1, "20");
        Type(f, "PRICE", 1, "21.6");
        Type(f, "DISCOUNT", 1, "0.9");
        Type(f, "TAX", 1, "13");
        return f;
    }
};

// Moving through the cells of a line with Enter, changing nothing, leaves
// the line as it was typed: a cell whose text did not change is no new
// figure to work the others out from (the tax-included price is rounded, and
// working the line back from it moved the amounts by cents).
TEST_F(LineFiguresTest, CellsLeftUnchangedKeepTheLineAsTyped)
{
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    // 20 x 21.6 = 432; x 0.9: 19.44 a pack, 388.8; with 13 %: 19.44 x 1.13
    // = 21.9672 a pack (shown 21.97), 20 x 21.9672 = 439.344, so 439.34,
    // and the tax 439.34 - 388.8 = 50.54.
    const std::map<std::string, std::string> typed = {
        {"NUM", "20"},           {"PRICE", "21.6"},          {"AMOUNT", "432"},
        {"DISCOUNT", "0.9"},     {"DISCOUNTPRICE", "19.44"}, {"DISCOUNTAMOUNT", "388.8"},
        {"TAX", "13"},           {"TAXPRICE", "21.97"},      {"TAXAMOUNT", "439.34"},
        {"TAXTOTAL", "50.54"},
    };
    for (const auto& [column, value] : typed)
        ASSERT_EQ(Cell(f, column.c_str()), value) << column << " as typed";
    for (const char* column : {"NUM", "PRICE", "AMOUNT", "DISCOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAX",
                               "TAXPRICE", "TAXAMOUNT"}) {
        PassThrough(f, column, 1);
        for (const auto& [c, value] : typed)
            EXPECT_EQ(Cell(f, c.c_str()), value) << c << " after passing through " << column;
    }
    EXPECT_EQ(f->GrdMain->GetCellByName("AMOUNT", f->GrdMain->RowCount - 1), "432");
    EXPECT_EQ(f->GrdMain->GetCellByName("TAXAMOUNT", f->GrdMain->RowCount - 1), "439.34");

    // Posted, the bill holds the figures typed.
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const std::string id = std::to_string(LastBill(2));
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), 439.34, 0.001);
    EXPECT_NEAR(Num("select Amount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 432, 0.001);
    EXPECT_NEAR(Num("select DiscountAmount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 388.8, 0.001);
    EXPECT_NEAR(Num("select TaxAmount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 439.34, 0.001);
}

// Saving works out again only a cell whose typing is not yet over. A clerk
// who clicks into the tax-included price and then on 保存 has changed
// nothing: the bill is posted as typed, whether the editor of the cell left
// before (its end reported after the next cell's start, as the grid posts
// it) or is still open.
TEST_F(LineFiguresTest, SavingWithTheCursorInAComputedCellPostsTheLineAsTyped)
{
    const int amount = 0, taxPrice = 1;
    struct Step {
        bool begin;
        int cell;
    };
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"clicked in, then saved", {{true, taxPrice}}},
        {"clicked in and left, then saved", {{true, taxPrice}, {false, taxPrice}}},
        {"the cell before ends after the click", {{true, amount}, {true, taxPrice}, {false, amount}}},
    };
    for (const auto& [what, steps] : cases) {
        auto* f = EnterPurchase();
        ASSERT_NE(f, nullptr);
        for (const Step& st : steps) {
            const int c = f->GrdMain->Columns->ColumnIndex(st.cell == amount ? "AMOUNT" : "TAXPRICE");
            f->GrdMain->Row = 1;
            f->GrdMain->Col = c;
            if (st.begin)
                f->GridBeforeEdit(c, 1);
            else
                f->GridAfterEdit(c, 1);
        }
        f->GrdMain->Col = f->GrdMain->Columns->ColumnIndex("TAXPRICE");
        f->GrdMain->EnterPressed = false;
        ExpectMsgDlg("过账成功");
        f->tbtnSave->OnClick(f->tbtnSave);
        Modal.Verify();
        const std::string id = std::to_string(LastBill(2));
        // As typed: 432 before the discount, 388.8 after, 439.34 with tax.
        EXPECT_NEAR(Num("select Amount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 432, 0.001) << what;
        EXPECT_NEAR(Num("select DiscountAmount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 388.8, 0.001)
            << what;
        EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), 439.34, 0.001) << what;
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

// A figure typed into one line does not hold back the working out of a line
// filled later by the window itself: goods placed on the next line at the
// very price that was typed over before still get their amounts.
TEST_F(LineFiguresTest, APriceTypedOverDoesNotHoldBackTheNextGoodsPlaced)
{
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    // The price was 21.6 when it was typed over; the supplier's last price
    // of the toner is that same figure.
    Exec(std::string("delete from d_Price where Uid = '") + Supplier + "' and Gid = '0000300003'");
    Exec(std::string("insert into d_Price (Gid, Uid, Price, disCount, PriceDate) values ('0000300003', '") + Supplier +
         "', 21.6, 1, '2026-03-01')");
    Type(f, "PRICE", 1, "22");
    Pick(f, 2, {Goods("0000300003", "0303", "硒鼓")});
    ASSERT_EQ(Cell(f, "PRICE", 2), "21.6");
    EXPECT_EQ(Cell(f, "DISCOUNTPRICE", 2), "21.6");
    EXPECT_EQ(Cell(f, "TAXPRICE", 2), "21.6");
    Type(f, "NUM", 2, "3");
    // 3 x 21.6 = 64.8, with no discount and no tax on the line.
    EXPECT_EQ(Cell(f, "AMOUNT", 2), "64.8");
    EXPECT_EQ(Cell(f, "DISCOUNTAMOUNT", 2), "64.8");
    EXPECT_EQ(Cell(f, "TAXAMOUNT", 2), "64.8");
    EXPECT_EQ(Cell(f, "DISCOUNTPRICE", 2), "21.6");
    EXPECT_EQ(Cell(f, "TAXPRICE", 2), "21.6");
}

// A discounted price agreed with the supplier is typed over the one the
// discount gave, and the quantity is then raised: the line goes on at the
// price typed, and the stock and the payable take what it comes to.
TEST_F(LineFiguresTest, ADiscountedPriceTypedBeforeTheQuantityIsWhatThePurchaseComesTo)
{
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    const double stockBefore = StockAmount(Paper, Store);
    const double owedBefore = Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'");
    // 19.99 of 21.6 is a discount of 0.9255, kept as 0.93.
    Type(f, "DISCOUNTPRICE", 1, "19.99");
    ASSERT_EQ(Cell(f, "DISCOUNT"), "0.93");
    EXPECT_EQ(Cell(f, "DISCOUNTAMOUNT"), "399.8");
    // 100 packs at 19.99: 1,999.00; with 13 %: 22.5887 a pack, 2,258.87.
    Type(f, "NUM", 1, "100");
    EXPECT_EQ(Cell(f, "AMOUNT"), "2160");
    EXPECT_EQ(Cell(f, "DISCOUNTPRICE"), "19.99");
    EXPECT_EQ(Cell(f, "DISCOUNTAMOUNT"), "1999");
    EXPECT_EQ(Cell(f, "TAXPRICE"), "22.59");
    EXPECT_EQ(Cell(f, "TAXAMOUNT"), "2258.87");
    EXPECT_EQ(Cell(f, "TAXTOTAL"), "259.87");
    // The tax rate changed last: 19.99 x 1.17 = 23.3883 a pack, 2,338.83.
    Type(f, "TAX", 1, "17");
    EXPECT_EQ(Cell(f, "DISCOUNTAMOUNT"), "1999");
    EXPECT_EQ(Cell(f, "TAXPRICE"), "23.39");
    EXPECT_EQ(Cell(f, "TAXAMOUNT"), "2338.83");

    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const std::string id = std::to_string(LastBill(2));
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), 2338.83, 0.001);
    EXPECT_NEAR(Num("select DiscountAmount from d_BilDetail where Bilid = " + id + " and Gid <> ''"), 1999, 0.001);
    EXPECT_NEAR(StockAmount(Paper, Store), stockBefore + 1999, 0.001);
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"), owedBefore + 2338.83,
                0.001);
}

// The goods of a line changed for goods of another box size: the line
// keeps its quantity, and its boxes (辅助数量, printed with the bill) are
// those of the goods now on it.
TEST_F(LineFiguresTest, GoodsChangedOnALineShowTheirOwnBoxes)
{
    TCRecord paper = Goods(Paper, "0302", "复印纸");
    paper.UnitRate1 = 5;
    TCRecord toner = Goods("0000300003", "0303", "硒鼓");
    toner.UnitRate1 = 10;
    auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "南方办公设备公司", {paper});
    ASSERT_NE(f, nullptr);
    Type(f, "NUM", 1, "20");
    ASSERT_EQ(Cell(f, "FZNUM"), "4");
    Pick(f, 1, {toner});
    ASSERT_EQ(Cell(f, "GID"), "0000300003");
    EXPECT_EQ(Cell(f, "NUM"), "20");
    EXPECT_EQ(Cell(f, "FZNUM"), "2");
    Type(f, "NUM", 1, "0");
    EXPECT_EQ(Cell(f, "FZNUM"), "0");
}

// Paper kept in packs (包) and sold in boxes of five (箱), with a bar code:
// the scanned code finds the goods, a purchase at a discount with tax and a
// sale at the client's preset wholesale level with a discount, tax, a 优惠
// and part paid, then the sale reversed. Quantities stay in packs, and the
// stock, the partner balances and the sales summary follow the hand figures
// and each other; a later change of the box size changes only how many boxes
// a stored quantity makes.
TEST_F(LineFiguresTest, GoodsInPacksAndBoxesBoughtScannedSoldAndReversed)
{
    const char* const Client = "0000200001";   // 明远贸易有限公司
    Exec(std::string("update d_Goods set Unit1 = '包', Unit2 = '箱', UnitRate1 = 5, BarCode = '6901234567892',"
                     " Price1 = 30, Price2 = 28 where Id = '") + Paper + "'");
    Exec(std::string("update d_Utype set PriceKind = 1 where Id = '") + Client + "'");
    Exec(std::string("delete from d_Price where Gid = '") + Paper + "'");
    // The scanned code, as the picker searches it, finds the paper alone.
    TSClientDataSet found;
    DmOpenProc("d_Tc_Goods;1", {"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"},
               {Variant(" "), Variant("L"), Variant("00000"), Variant("%6901234567892%"), Variant(Store)}, &found);
    ASSERT_TRUE(found.Active());
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(Trim(found.FieldByName("ID")->AsString()), Paper);
    TCRecord paper = Goods(Paper, "0302", "复印纸");
    paper.Unit1 = found.FieldByName("Unit1")->AsString();
    paper.Unit2 = found.FieldByName("Unit2")->AsString();
    paper.UnitRate1 = found.FieldByName("UnitRate1")->AsFloat();
    paper.BarCode = found.FieldByName("BarCode")->AsString();
    ASSERT_EQ(paper.UnitRate1, 5);

    const double stockBefore = StockNum(Paper, Store), valueBefore = StockAmount(Paper, Store);
    const double owedBefore = Num(std::string("select YSamount from d_Utype where Id = '") + Client + "'");

    // Bought: 4 boxes, 20 packs at 21.6, 10 % off, 13 %: 388.8 into stock.
    auto* buy = OpenBill<TfrmBilBuySale>("进货单", Supplier, "南方办公设备公司", {paper});
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(Cell(buy, "UNIT1"), "包");
    EXPECT_EQ(Cell(buy, "UNITRATE1"), "5");
    Type(buy, "NUM", 1, "20");
    EXPECT_EQ(Cell(buy, "FZNUM"), "4");
    Type(buy, "PRICE", 1, "21.6");
    Type(buy, "DISCOUNT", 1, "0.9");
    Type(buy, "TAX", 1, "13");
    ExpectMsgDlg("过账成功");
    buy->tbtnSave->OnClick(buy->tbtnSave);
    Modal.Verify();
    const std::string purchase = std::to_string(LastBill(2));
    EXPECT_NEAR(StockNum(Paper, Store), stockBefore + 20, 1e-9);
    EXPECT_NEAR(StockAmount(Paper, Store), valueBefore + 388.8, 0.001);

    // Sold: 3 boxes, 15 packs at the second wholesale price 28, 5 % off:
    // 26.6 a pack, 399; with 13 %: 30.058 a pack, 450.87, tax 51.87. Less
    // 4.6 优惠 the client owes 446.27, 200 paid at once.
    auto* sell = OpenBill<TfrmBilBuySale>("销售单", Client, "明远贸易有限公司", {paper});
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(Cell(sell, "PRICE"), "28");
    Type(sell, "NUM", 1, "15");
    EXPECT_EQ(Cell(sell, "FZNUM"), "3");
    Type(sell, "DISCOUNT", 1, "0.95");
    Type(sell, "TAX", 1, "13");
    EXPECT_EQ(Cell(sell, "DISCOUNTAMOUNT"), "399");
    EXPECT_EQ(Cell(sell, "TAXAMOUNT"), "450.87");
    EXPECT_EQ(Cell(sell, "TAXTOTAL"), "51.87");
    sell->edtYF->Text = "4.6";
    sell->edtAccount->Typeid = "0000100003";
    sell->edtAccount->Text = "现金";
    sell->edtAmount->Text = "200";
    ExpectMsgDlg("过账成功");
    sell->tbtnSave->OnClick(sell->tbtnSave);
    Modal.Verify();
    const int sale = LastBill(12);
    const std::string saleId = std::to_string(sale);
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + saleId), 446.27, 0.001);
    // The stock average of the 20 packs bought here is 19.44 only when the
    // store held none before; the cost is worked out from what it held.
    const double unitCost = (valueBefore + 388.8) / (stockBefore + 20);
    const double cost = std::round(15 * unitCost * 100) / 100;
    EXPECT_NEAR(Num("select CostAmount from d_BilDetail where Bilid = " + saleId + " and Gid <> ''"), cost, 0.001);
    EXPECT_NEAR(StockNum(Paper, Store), stockBefore + 5, 1e-9);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + Client + "'"), owedBefore + 246.27, 0.001);

    // The sales summary of the goods: 420 before the discount, 399 sold,
    // 450.87 with tax, the cost and the tax as above.
    auto summary = [&](const char* field) {
        TSClientDataSet ds;
        DmOpenProc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                   {Variant("G"), Variant("00003"), Variant(Client), Variant(""), Variant(""), Variant(""),
                    Variant("2026-03-01"), Variant("2026-03-31")},
                   &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Trim(ds.FieldByName("ID")->AsString()) == Paper)
                return ds.FieldByName(field)->AsFloat();
        return -1.0;
    };
    EXPECT_NEAR(summary("Num"), 15, 1e-9);
    EXPECT_NEAR(summary("AmountBefore"), 420, 0.001);
    EXPECT_NEAR(summary("Amount"), 399, 0.001);
    EXPECT_NEAR(summary("TaxAmount"), 450.87, 0.001);
    EXPECT_NEAR(summary("TaxTotal"), 51.87, 0.001);
    EXPECT_NEAR(summary("CostAmount"), cost, 0.001);

    // Reversed, the sale leaves the stock, the balance and the summary as
    // they were before it.
    TParams out;
    EXPECT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                            {Variant("2026-03-31"), Variant(sale), Variant("00000"), Variant("")}, &out),
              0);
    EXPECT_NEAR(StockNum(Paper, Store), stockBefore + 20, 1e-9);
    EXPECT_NEAR(StockAmount(Paper, Store), valueBefore + 388.8, 0.001);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + Client + "'"), owedBefore, 0.001);
    EXPECT_NEAR(summary("Num"), 0, 1e-9);
    EXPECT_NEAR(summary("Amount"), 0, 0.001);
    // The books agree with their movements (the opening balance is one).
    EXPECT_NEAR(StockNum(Paper, Store), Num(std::string("select sum(Num) from d_StockMove where Gid = '") + Paper +
                                            "' and Sid = '" + Store + "'"),
                1e-9);
    EXPECT_NEAR(StockAmount(Paper, Store), Num(std::string("select sum(Amount) from d_StockMove where Gid = '") +
                                               Paper + "' and Sid = '" + Store + "'"),
                0.001);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + Client + "'"),
                Num(std::string("select coalesce(sum(YSAmount), 0) from d_ArapMove where Uid = '") + Client + "'"),
                0.001);

    // Boxes of ten from now on: the stored purchase keeps its 20 packs,
    // which make 2 boxes where they made 4.
    Exec(std::string("update d_Goods set UnitRate1 = 10 where Id = '") + Paper + "'");
    EXPECT_NEAR(Num("select Num from d_BilDetail where Bilid = " + purchase + " and Gid <> ''"), 20, 1e-9);
    TSClientDataSet lines;
    lines.CalcExprList.Add("FZNUM;Num/UnitRate1");
    DmOpenProc("d_LoadBil;1", {"@BilId", "@cMode", "@Biltype", "@Eid"},
               {Variant(std::stoi(purchase)), Variant("D"), Variant(2), Variant("00000")}, &lines);
    ASSERT_TRUE(lines.Active());
    lines.First();
    EXPECT_NEAR(lines.FieldByName("NUM")->AsFloat(), 20, 1e-9);
    EXPECT_NEAR(StrToFloatLoose(lines.FieldByName("FZNUM")->AsString(), "0.0000"), 2, 1e-9);
}

} // namespace
