// The purchase and sale window end to end on a fresh demo set: bills entered
// as an operator does, posted through the server, and the stored stock,
// payables, receivables and settlements checked against figures worked out
// here from the prices and quantities typed.
#include "DocumentsFixture.h"

using namespace documentstest;

namespace {

const char* const Supplier = "0000100001";
const char* const Client = "0000200004";
const char* const Cash = "0000100003";
const char* const Store = "00001";

class PurchaseSaleTest : public DocumentsTest {
protected:
    // A purchase of 10 toner (310) and 4 monitors (750) from the supplier into the main store.
    TfrmBilBuySale* EnterPurchase()
    {
        auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
        SetHeader(f, "SID", Store, "总仓");
        Pick(f, 1, {Goods("0000300003", "0303", "硒鼓"), Goods("0000200001", "0201", "液晶显示器")});
        Type(f, "NUM", 1, "10");
        Type(f, "NUM", 2, "4");
        return f;
    }
};

TEST_F(PurchaseSaleTest, PurchaseFromTheMenuPartPaidAndPosted)
{
    const double tonerBefore = StockNum("0000300003", Store), tonerValue = StockAmount("0000300003", Store);
    const double monitorsBefore = StockNum("0000200001", Store);
    const double payableBefore = Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'");
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTitle(), "进货单");
    EXPECT_EQ(f->GrdMain->GetCellByName("PRICE", 1), "310");   // the latest purchase price
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 2), "0000200001");
    EXPECT_EQ(f->GrdMain->GetCellByName("SID", 1), Store);
    // 现金 2000 of 10 x 310 + 4 x 750 = 6100.
    f->edtAccount->Typeid = Cash;
    f->edtAccount->Text = "现金";
    f->edtAmount->Text = "2000";
    const std::string number = f->GetBillNumber();
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(2);
    ASSERT_GT(id, 24);
    EXPECT_EQ(Trim(Scalar("select Number from d_Bilndx where BilId = " + std::to_string(id)).toString()), number);
    EXPECT_DOUBLE_EQ(Num("select Amount from d_Bilndx where BilId = " + std::to_string(id)), 6100);
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), tonerBefore + 10);
    EXPECT_NEAR(StockAmount("0000300003", Store), tonerValue + 3100, 0.005);
    EXPECT_DOUBLE_EQ(StockNum("0000200001", Store), monitorsBefore + 4);
    // Payable grows by what was not paid; the payment settles the bill itself.
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"), payableBefore + 4100, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(id) +
                    " and GatherBilId = " + std::to_string(id)),
                2000, 0.005);
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(id)), 4100, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_BilDetail where Bilid = " + std::to_string(id) + " and Bid = '" + Cash +
                    "' and Gid = ''"),
                2000, 0.005);
    // The window is cleared for the next bill.
    EXPECT_EQ(f->BilId, 0);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    EXPECT_EQ(f->nDraft, 3);
}
}
