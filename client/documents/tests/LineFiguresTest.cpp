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
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", Supplier, "南方办公设备公司");
        SetHeader(f, "SID", Store, "总仓");
        Pick(f, 1, {Goods(Paper, "0302", "复印纸")});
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

} // namespace
