// The main road as a clerk of 业务组 rather than the administrator: a sale
// entered in its window and posted through the server, which checks his
// rights; the stock, the receivable and the movements agree with the
// figures typed; his stock book opens; what his group does not hold is
// refused by the server with its message, and nothing is written.
#include "DocumentsFixture.h"

using namespace documentstest;

namespace {

class ClerkRoad : public DocumentsTest {
protected:
    ClerkRoad() { operatorId = "00001"; }
};

TEST_F(ClerkRoad, TheClerkPostsASaleReadsHisStockBookAndIsRefusedTheLedger)
{
    const char* const customer = "0000200004";
    const char* const store = "00001";
    const char* const goods = "0000100001";
    ASSERT_EQ(OperatorID, "00001");
    const double stockBefore = StockNum(goods, store);
    const double receivableBefore = Num(std::string("select YSamount from d_Utype where Id = '") + customer + "'");
    auto* f = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", customer, "零售客户");
    SetHeader(f, "SID", store, "总仓");
    Pick(f, 1, {Goods(goods, "0101", "云杉商用台式机")});
    Type(f, "NUM", 1, "2");
    Type(f, "PRICE", 1, "4500");
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(12);
    ASSERT_GT(id, 24);
    EXPECT_EQ(Trim(Scalar("select InputId from d_Bilndx where BilId = " + std::to_string(id)).toString()), "00001");
    // 2 x 4500, nothing received: the receivable grows by all of it.
    EXPECT_DOUBLE_EQ(Num("select Amount from d_Bilndx where BilId = " + std::to_string(id)), 9000);
    EXPECT_DOUBLE_EQ(StockNum(goods, store), stockBefore - 2);
    EXPECT_NEAR(Num(std::string("select YSamount from d_Utype where Id = '") + customer + "'"), receivableBefore + 9000,
                0.005);
    // Stock equals its movements.
    EXPECT_DOUBLE_EQ(Num(std::string("select sum(Num) from d_StockMove where Gid = '") + goods + "' and Sid = '" + store +
                         "'"),
                     StockNum(goods, store));
    // His stock book, through the server under his rights.
    TClientDataSet book;
    DmOpenProc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode"}, {Variant(""), Variant("00000"), Variant("0")},
               &book);
    EXPECT_GT(book.RecordCount(), 0);
    // Posting vouchers is not his: the server's refusal, nothing written.
    const double vouchers = Num("select count(*) from d_CW_Bilndx where draft = 2");
    try {
        DmExecuteProc("D_CW_KeepAccounts;1", {"@@"}, {});
        ADD_FAILURE() << "the server posted vouchers for the clerk";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "没有【记账】的权限。");
    }
    EXPECT_DOUBLE_EQ(Num("select count(*) from d_CW_Bilndx where draft = 2"), vouchers);
    // The sale is in the trail under his name.
    EXPECT_EQ(Num("select count(*) from d_EventLog where Mode = 'W' and Eid = '00001' and Event like 'SaveBil S%'"), 1);
}

} // namespace
