// The purchase and sale window end to end on a fresh demo set: bills entered
// as an operator does, posted through the server, and the stored stock,
// payables, receivables and settlements checked against figures worked out
// here from the prices and quantities typed.
#include "DocumentsFixture.h"
#include "uPrintData.h"

#include <QCloseEvent>

using namespace documentstest;

namespace {

// These ids are spliced into SQL text between single quotes, so a value holding a quote would
// break the queries.
const char* const Supplier = "0000100001";
const char* const Client = "0000200004";
const char* const Cash = "0000100003";
const char* const Store = "00001";

// Enters one standard bill for the tests below, so they share the same figures: 10 x 310 + 4 x 750
// = 6100. The goods take grid rows 1 and 2 in the order they are listed, and the tests address
// them by those row numbers.
class PurchaseSaleTest : public DocumentsTest {
protected:
    // A purchase of 10 toner (310) and 4 monitors (750) from the supplier into the main store.
    TfrmBilBuySale* EnterPurchase()
    {
        auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "华东电子科技有限公司",
                                           {Goods("0000300003", "0303", "硒鼓"), Goods("0000200001", "0201", "液晶显示器")});
        // The ASSERT macros work only in functions returning void, so a window that did not open
        // is passed on as null for the caller to check.
        if (!f)
            return nullptr;
        // Only quantities are typed; the prices come with the goods picked.
        Type(f, "NUM", 1, "10");
        Type(f, "NUM", 2, "4");
        return f;
    }
};

TEST_F(PurchaseSaleTest, PurchaseFromTheMenuPartPaidAndPosted)
{
    // Stock and payable are read before the bill is entered, so the checks compare differences and
    // do not depend on what the demo set already holds.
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
    // Read before the save, because a successful save clears the window for the next bill.
    const std::string number = f->GetBillNumber();
    // The expected message is registered before the click, since the click runs the whole save and
    // its message before it returns. Modal.Verify then checks that it came up.
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(2);
    ASSERT_GT(id, 24);
    EXPECT_EQ(Trim(Scalar("select Number from d_Bilndx where BilId = " + std::to_string(id)).toString()), number);
    EXPECT_DOUBLE_EQ(Num("select Amount from d_Bilndx where BilId = " + std::to_string(id)), 6100);
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), tonerBefore + 10);
    // Stock value rises by the goods' own cost, 10 x 310 = 3100; the part payment has no bearing
    // on it.
    EXPECT_NEAR(StockAmount("0000300003", Store), tonerValue + 3100, 0.005);
    EXPECT_DOUBLE_EQ(StockNum("0000200001", Store), monitorsBefore + 4);
    // Payable grows by what was not paid; the payment settles the bill itself.
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"), payableBefore + 4100, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(id) +
                    " and GatherBilId = " + std::to_string(id)),
                2000, 0.005);
    // The open balance of the bill is its total less its own settlement: 6100 - 2000 = 4100, the
    // same figure by which the payable grew.
    EXPECT_NEAR(Num("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(id)), 4100, 0.005);
    // The payment is a line of its own in d_BilDetail, with the account in Bid and no goods id,
    // next to the goods lines of the same bill.
    EXPECT_NEAR(Num("select sum(Amount) from d_BilDetail where Bilid = " + std::to_string(id) + " and Bid = '" + Cash +
                    "' and Gid = ''"),
                2000, 0.005);
    // The window is cleared for the next bill.
    EXPECT_EQ(f->BilId, 0);
    EXPECT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 1)).empty());
    // State 3 stands for a bill not yet posted: a reopened draft carries it too, while a posted
    // bill opens with 2.
    EXPECT_EQ(f->nDraft, 3);
}

// A wholesaler's purchase of tens of billions is paid and discounted as
// typed: the payment and the discount keep their figures when the clerk
// leaves them (they became 100,000,000), so what is paid, what is still owed
// and the bill's total are the figures keyed.
TEST_F(PurchaseSaleTest, APaymentOfTensOfBillionsKeepsItsFigure)
{
    const double payableBefore = Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'");
    auto* f = OpenBill<TfrmBilBuySale>("进货单", Supplier, "华东电子科技有限公司", {Goods("0000300003", "0303", "硒鼓")});
    ASSERT_NE(f, nullptr);
    Type(f, "NUM", 1, "1000");
    // 1000 x 111604938.28 gives 111,604,938,280 on the line. A double still resolves far less than
    // a cent at this size, so the tolerance of 0.005 used below remains a real check.
    Type(f, "TAXPRICE", 1, "111604938.28");
    const double total = StrToAmount(f->GrdMain->GetCellByName("TAXAMOUNT", 1));
    ASSERT_NEAR(total, 111604938280, 0.005);
    f->edtAccount->Typeid = Cash;
    f->edtAccount->Text = "现金";
    // edtYF takes the discount and edtAmount the payment; both go through the same steps in the
    // loop below.
    struct Typed {
        TSLabelBtnEdit* edit;
        const char* text;
    } typed[] = {{f->edtYF, "1234567890.12"}, {f->edtAmount, "98765432109.87"}};
    for (const Typed& t : typed) {
        // Focus goes into the edit and then away to the grid because the figure is reworked when
        // the edit is left. Setting the text alone would not run that step.
        karst::uitest::Focus(t.edit->InnerEdit());
        t.edit->Text = t.text;
        karst::uitest::Focus(f->GrdMain);
        // Compared as text, not as a number, so a change of format or a lost digit shows as well.
        EXPECT_EQ(std::string(t.edit->Text), t.text) << t.edit->Name;
    }
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(2);
    ASSERT_GT(id, 24);
    // The discount lowers what the bill is worth: 111604938280 - 1234567890.12 = 110370370389.88.
    // The payment of 98765432109.87 then leaves 11604938280.01 on the supplier's payable.
    const double owed = total - 1234567890.12;
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + std::to_string(id)), owed, 0.005);
    EXPECT_NEAR(Num("select sum(Amount) from d_Gathering where BilId = " + std::to_string(id)), 98765432109.87, 0.005);
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"),
                payableBefore + owed - 98765432109.87, 0.005);
}

// A clerk without the right to see costs sees no figure of a purchase that
// gives its cost away: the lines' prices and amounts, their tax (the amount
// times the rate), and the totals under the grid, the discounted total too,
// on screen and in print. Given the right, he sees them.
TEST_F(PurchaseSaleTest, WithoutTheCostRightAPurchaseShowsNoFigureOfItsCost)
{
    // A clerk of the business group, who holds purchases but not 成本查看.
    LoginAs("00001");
    // The window is opened after the login, so whatever it sets up happens under this clerk's
    // rights.
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    // The tax cell read next gives the true 403 even for this clerk: the grid keeps real values in
    // its cells, and masking affects only what is shown and printed. Code that reads cells must
    // not take them for masked.
    Type(f, "TAX", 1, "13");
    // 10 x 310 at 13%: tax 403.
    ASSERT_NEAR(StrToFloatLoose(f->GrdMain->GetCellByName("TAXTOTAL", 1), "0.0000"), 403, 0.005);
    f->ShowBillTotals();
    auto view = karst::forms::Internal::PrintGridViewOf(f->GrdMain);
    ASSERT_NE(view, nullptr);
    for (const char* column : {"PRICE", "AMOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAXPRICE", "TAXAMOUNT", "TAXTOTAL"}) {
        // MaskedCols lists column indexes as text, so each name is turned into its index first. A
        // misspelt or removed column fails here and does not pass unnoticed.
        const int c = f->GrdMain->Columns->ColumnIndex(column);
        ASSERT_GE(c, 0) << column;
        EXPECT_GE(f->GrdMain->MaskedCols.IndexOf(std::to_string(c)), 0) << column;
        EXPECT_EQ(view->PrintedCell(c, 1), "***") << column;
    }
    EXPECT_EQ(std::string(f->lblAmountZF->Caption), "折后金额合计 : ***");
    EXPECT_EQ(std::string(f->lblYF->Caption), "优惠后金额 : ***");
    // Changing the right does not redraw the captions; ShowBillTotals has to run again to replace
    // the stars with figures.
    CanViewCost = true;
    f->ShowBillTotals();
    // 3,100 + 403 + 4 x 750.
    EXPECT_EQ(std::string(f->lblYF->Caption), "优惠后金额 : 6503");
}

TEST_F(PurchaseSaleTest, AFigureTypedIntoARowWithoutGoodsIsNoPartOfTheBill)
{
    const double payableBefore = Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'");
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    // The sum of the two goods lines is taken before row 3 is touched. It is the reference for the
    // grid total, the stored bill and the payable.
    const double lines = StrToAmount(f->GrdMain->GetCellByName("TAXAMOUNT", 1)) +
                         StrToAmount(f->GrdMain->GetCellByName("TAXAMOUNT", 2));
    ASSERT_GT(lines, 0);
    // Row 3 holds no goods: its amounts are not saved, so they count nowhere.
    ASSERT_TRUE(Trim(f->GrdMain->GetCellByName("GID", 3)).empty());
    // Both the amount with tax and the one without are typed, so neither route into the totals is
    // left out.
    Type(f, "TAXAMOUNT", 3, "100");
    Type(f, "AMOUNT", 3, "100");
    // The running total of the grid must already leave row 3 out, before anything is saved.
    EXPECT_NEAR(f->GrdMain->TaxAmount, lines, 0.005);
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const std::string id = std::to_string(LastBill(2));
    EXPECT_NEAR(Num("select Amount from d_Bilndx where BilId = " + id), lines, 0.005);
    EXPECT_NEAR(Num("select sum(TaxAmount) from d_BilDetail where Bilid = " + id + " and Gid <> ''"), lines, 0.005);
    // Nothing is paid on this bill, so the payable rises by the full sum of the lines.
    EXPECT_NEAR(Num(std::string("select YFamount from d_Utype where Id = '") + Supplier + "'"), payableBefore + lines, 0.005);
}
}

namespace {

// Follows a bill beyond its first entry: draft, reopening, posting, reversal, copying and closing.
// It adds a lookup of windows by bill id and a ready-made draft to the standard purchase.
class BillCycleTest : public PurchaseSaleTest {
protected:
    template <class T>
    T* WindowOf(int bilId)
    {
        // Walks the screen's forms from the last to the first, so of several windows on the same
        // bill the one latest in the list is returned. The cast skips forms of other types, and
        // null means that no window shows this bill.
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<T*>(Screen->Forms(i)); f && f->BilId == bilId)
                return f;
        return nullptr;
    }
    // Stores the standard purchase as a draft and returns its id, found as the last bill of type 2
    // in state 3. A result of 0 means the window did not open, so callers assert that the id is
    // above 0.
    int SaveDraft()
    {
        auto* f = EnterPurchase();
        if (!f)
            return 0;
        ExpectMsgDlg("存为草稿成功");
        f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
        Modal.Verify();
        return LastBill(2, 3);
    }
};

TEST_F(BillCycleTest, DraftSavedReopenedChangedAndPostedLeavesNoDraft)
{
    struct Case {
        const char* what;
        bool ask;          // switch 85
        bool deleteDraft;  // the answer
    };
    // With the switch off there is no question and the draft goes by itself, which is why the
    // first case has deleteDraft true.
    for (const Case& c : {Case{"no question", false, true}, Case{"asked, yes", true, true}, Case{"asked, no", true, false}}) {
        Switch(85, c.ask);
        const double tonerBefore = StockNum("0000300003", Store);
        const int draft = SaveDraft();
        ASSERT_GT(draft, 0) << c.what;
        // Draft lines live in d_BakDly, apart from the d_BilDetail lines of posted bills, while
        // the headers of both stand in d_Bilndx.
        EXPECT_EQ(Scalar("select count(*) from d_BakDly where Bilid = " + std::to_string(draft) + " and Gid <> ''").toInt(), 2);
        EXPECT_EQ(StockNum("0000300003", Store), tonerBefore) << "a draft moves no stock";
        OpenFunctionByCaption(draft, 2, "");
        auto* f = WindowOf<TfrmBilBuySale>(draft);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(f->nDraft, 3);
        EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), "0000300003");
        EXPECT_EQ(f->GetTitleValue("UID", false), Supplier);
        // Changed from the stored 10 to 12, so the stock check tells whether the window's present
        // content was posted or the draft as it was saved.
        Type(f, "NUM", 1, "12");
        // The expectations are registered in the order the messages come: the question about the
        // draft first, then the success message.
        if (c.ask)
            ExpectMsgDlg("是否要删除这张草稿", c.deleteDraft ? "Yes" : "No");
        ExpectMsgDlg("过账成功");
        f->tbtnSave->OnClick(f->tbtnSave);
        Modal.Verify();
        EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), tonerBefore + 12) << c.what;
        // When the answer is No, header and both goods lines must stay under the draft's id, even
        // though the bill has been posted.
        const int left = Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(draft)).toInt();
        EXPECT_EQ(left, c.deleteDraft ? 0 : 1) << c.what;
        EXPECT_EQ(Scalar("select count(*) from d_BakDly where Bilid = " + std::to_string(draft)).toInt(),
                  c.deleteDraft ? 0 : 2)
            << c.what;
        // The close handler is removed first so that no question can come up while the window is
        // destroyed, and the next round starts without this window.
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

TEST_F(BillCycleTest, DraftDeletedElsewhereIsNotReportedAsSaved)
{
    const int draft = SaveDraft();
    ASSERT_GT(draft, 0);
    OpenFunctionByCaption(draft, 2, "");
    auto* f = WindowOf<TfrmBilBuySale>(draft);
    ASSERT_NE(f, nullptr);
    // Another workstation posts or deletes it meanwhile.
    Exec("delete from d_BakDly where Bilid = " + std::to_string(draft));
    Exec("delete from d_Bilndx where BilId = " + std::to_string(draft));
    ExpectMsgDlg("这张草稿已经被过账或删除，不能再保存！");
    f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
    Modal.Verify();
    // The operator's bill stays in the window; nothing was written.
    EXPECT_EQ(f->BilId, draft);
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 1), "0000300003");
    // Searched by number and not by id, so a copy written under a new id would be found as well.
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Number = '" + f->GetBillNumber() + "'").toInt(), 0);
}

// 新增 on a stored bill: the new bill's lines are empty, the stored bill's
// totals row among them too, and its totals stand in its own totals row.
TEST_F(BillCycleTest, NewBillFromAStoredOneStartsWithEmptyLines)
{
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(2);
    OpenFunctionByCaption(id, 2, "");
    auto* shown = WindowOf<TfrmBilBuySale>(id);
    ASSERT_NE(shown, nullptr);
    // The last row of the grid is its totals row. Its position is kept because the new bill has
    // more lines, and this row becomes an ordinary one among them.
    const int storedTotals = shown->GrdMain->RowCount - 1;
    ASSERT_EQ(shown->GrdMain->GetCellByName("GID", 2), "0000200001");
    shown->tbtnNew->OnClick(shown->tbtnNew);
    // Makes sure the loop below reaches the former totals row; otherwise it could pass without
    // looking at the row that matters.
    ASSERT_GT(shown->LastDataRow(), storedTotals);
    for (int r = 1; r <= shown->LastDataRow(); ++r)
        for (const char* c : {"GID", "NUM", "AMOUNT", "DISCOUNTAMOUNT", "TAXAMOUNT", "TAXTOTAL"})
            EXPECT_EQ(Trim(shown->GrdMain->GetCellByName(c, r)), "") << c << " on line " << r;
    // Worked out again, since the row count has changed with the new bill.
    const int totals = shown->GrdMain->RowCount - 1;
    EXPECT_EQ(shown->GrdMain->GetCellByName("FIX", totals), "合计");
    for (const char* c : {"NUM", "AMOUNT", "TAXAMOUNT"})
        EXPECT_EQ(shown->GrdMain->GetCellByName(c, totals), "0") << c;
    // A line entered now counts in the totals row.
    Pick(shown, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(shown, "NUM", 1, "2");
    Type(shown, "PRICE", 1, "310");
    EXPECT_EQ(shown->GrdMain->GetCellByName("AMOUNT", totals), "620");
    EXPECT_DOUBLE_EQ(shown->GrdMain->Amount, 620);
}

TEST_F(BillCycleTest, RedReversalFromTheWindowMarksTheOriginal)
{
    const double tonerBefore = StockNum("0000300003", Store);
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("过账成功");
    f->tbtnSave->OnClick(f->tbtnSave);
    Modal.Verify();
    const int id = LastBill(2);
    OpenFunctionByCaption(id, 2, "");
    auto* shown = WindowOf<TfrmBilBuySale>(id);
    ASSERT_NE(shown, nullptr);
    // A posted bill opens in state 2 with saving disabled, and has no reversal mark yet. These are
    // the values the checks after the reversal are set against.
    EXPECT_EQ(shown->nDraft, 2);
    EXPECT_FALSE(shown->tbtnSave->Enabled);
    EXPECT_EQ(shown->DispState, dNo);
    shown->tbtnRed->OnClick(shown->tbtnRed);
    // The reversal takes out the 10 that the purchase brought in, so stock is back at its starting
    // figure.
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), tonerBefore);
    // Opened again to read the bill as it is stored after the reversal, with its mark.
    OpenFunctionByCaption(id, 2, "");
    auto* again = OpenedWindow<TfrmBilBuySale>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->DispState, dRed);
    EXPECT_EQ(std::string(again->lblMark->Caption), " 已红冲");
    // The original keeps the id of its reversing bill in RedBilId, and that bill opens in a window
    // of its own with RedDisp set.
    const int red = Scalar("select RedBilId from d_Bilndx where BilId = " + std::to_string(id)).toInt();
    ASSERT_GT(red, 0);
    OpenFunctionByCaption(red, 2, "");
    auto* redWindow = WindowOf<TfrmBilBuySale>(red);
    ASSERT_NE(redWindow, nullptr);
    EXPECT_TRUE(redWindow->RedDisp);
}

// Each refusal must come from the window's own checks: a wrong value is entered, the message
// expected, and the value put right before the next one. The number of stored headers, equal at
// the start and the end, shows that nothing was written.
TEST_F(BillCycleTest, RefusalsBeforeTheServerWriteNothing)
{
    const int bills = Scalar("select count(*) from d_Bilndx").toInt();
    {
        auto* f = EnterPurchase();
        ASSERT_NE(f, nullptr);
        f->edtYF->Text = "7000";   // above the discounted total 6100
        ExpectMsgDlg("优惠金额不能大于折后金额！");
        EXPECT_FALSE(f->PostCurrentBill());
        Modal.Verify();
        // Cleared so that the following checks can fail on the memo alone and not on the discount
        // again.
        f->edtYF->Text = "";
        // Summary and memo: 256 bytes are kept, 257 refused.
        TSLabelBtnEdit* memo = f->HeaderEdit("MEMO");
        ASSERT_NE(memo, nullptr);
        // Raised above the limit under test, so that the edit does not cut the text and the 257
        // bytes reach the check in GatherTitle.
        memo->MaxLength = 1000;
        memo->Text = std::string(257, 'm');
        ExpectMsgDlg("附加说明不能超过256个字节（一个汉字算两个），不能保存！");
        EXPECT_FALSE(f->GatherTitle());
        Modal.Verify();
        memo->Text = std::string(256, 'm');
        EXPECT_TRUE(f->GatherTitle());
        EXPECT_EQ(f->Header.MEMO.size(), 256u);
        TSLabelBtnEdit* summary = f->HeaderEdit("SUMMARY");
        ASSERT_NE(summary, nullptr);
        summary->MaxLength = 1000;
        // 129 Chinese characters are 258 bytes.
        std::string wide;
        // With two bytes to a character, 128 would make exactly 256 and still pass; 129 is the
        // smallest count over the limit.
        for (int i = 0; i < 129; ++i)
            wide += "摘";
        summary->Text = wide;
        memo->Text = "";
        ExpectMsgDlg("摘要不能超过256个字节（一个汉字算两个），不能保存！");
        // A refused save returns -1, which must not be taken for a bill id.
        EXPECT_EQ(f->SaveCurrentBill('S'), -1);
        Modal.Verify();
    }
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx").toInt(), bills);
}
}

namespace {

TEST_F(BillCycleTest, PostedBillCopiedAsADraftLeavesItUntouched)
{
    // Relies on bill 17 of the demo set being a posted purchase; the assertion on state 2 guards
    // that.
    OpenFunctionByCaption(17, 2, "");
    auto* f = WindowOf<TfrmBilBuySale>(17);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->nDraft, 2);
    const int lines = Scalar("select count(*) from d_BilDetail where Bilid = 17").toInt();
    const int drafts = Scalar("select count(*) from d_Bilndx where BilType = 2 and Draft = 3").toInt();
    ExpectMsgDlg("存为草稿成功");
    f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 2 and Draft = 3").toInt(), drafts + 1);
    const int copy = LastBill(2, 3);
    // Only goods lines are compared, leaving aside the lines without a goods id that a posted bill
    // also keeps in d_BilDetail.
    EXPECT_EQ(Scalar("select count(*) from d_BakDly where Bilid = " + std::to_string(copy) + " and Gid <> ''").toInt(),
              Scalar("select count(*) from d_BilDetail where Bilid = 17 and Gid <> ''").toInt());
    EXPECT_EQ(Scalar("select Draft from d_Bilndx where BilId = 17").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from d_BilDetail where Bilid = 17").toInt(), lines);
    // The copy belongs to the operator who made it, whoever entered the original.
    EXPECT_EQ(Trim(Scalar("select InputId from d_Bilndx where BilId = " + std::to_string(copy)).toString()), OperatorID);
}

TEST_F(BillCycleTest, LeavingAnUnsavedBillAsksFirst)
{
    // The answer is the name of a button in the message box, looked up and clicked by that name.
    // closes is what the close handler must report back, and draftSaved tells whether one more
    // draft must exist afterwards.
    struct Case {
        const char* function;
        const char* answer;
        bool closes;
        bool draftSaved;
    };
    const std::vector<Case> cases = {
        {"进货单", "Cancel", false, false},
        {"进货单", "No", true, false},
        {"进货单", "SaveToDraft", true, true},
    };
    for (const Case& c : cases) {
        auto* f = EnterPurchase();
        ASSERT_NE(f, nullptr);
        // Counted anew in each round, so every case is measured against the state just before its
        // own question.
        const int drafts = Scalar("select count(*) from d_Bilndx where Draft = 3").toInt();
        Modal.ExpectForm("TfrmMessageBox", [&c](TForm& m) {
            EXPECT_NE(std::string(m.Find<TLabel>("Message")->Caption).find("[进货单]数据已经发生改变，是否保存？"),
                      std::string::npos);
            EXPECT_NE(m.Find<TSBitbtn>("SaveToDraft"), nullptr);
            karst::uitest::Click(m.Find<TSBitbtn>(c.answer));
        });
        if (c.draftSaved)
            ExpectMsgDlg("存为草稿成功");
        // Starts as true, so with Cancel the handler itself must turn it to false. The handler is
        // called directly, which asks the question without closing the window.
        bool canClose = true;
        f->OnCloseQuery(f, canClose);
        Modal.Verify();
        EXPECT_EQ(canClose, c.closes) << c.answer;
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where Draft = 3").toInt(), drafts + (c.draftSaved ? 1 : 0));
        f->OnCloseQuery = nullptr;
        delete f;
    }
    // An order offers no draft.
    auto* o = OpenFromMenu<TfrmbilOrder>("进货订单");
    ASSERT_NE(o, nullptr);
    Pick(o, 1, {Goods("0000300003", "0303", "硒鼓")});
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
        EXPECT_EQ(m.Find<TSBitbtn>("SaveToDraft"), nullptr);
        karst::uitest::Click(m.Find<TSBitbtn>("No"));
    });
    // Starts as false, so a true afterwards is the handler's own answer to No.
    bool canClose = false;
    o->OnCloseQuery(o, canClose);
    Modal.Verify();
    EXPECT_TRUE(canClose);
}

// Closing the program's main window while a bill holds unsaved lines asks
// the bill's question first: Cancel keeps the program and the bill open.
TEST_F(BillCycleTest, ClosingTheProgramWithAnUnsavedBillAsksFirst)
{
    // The former main form is put back at the end, because the temporary one is destroyed when the
    // test returns and Application must not keep pointing at it.
    TForm* before = Application->MainForm();
    auto main = std::make_unique<TForm>(nullptr);
    // Bill windows become children of an MDI main form; the child count of 1 below confirms that
    // this bill is one of them.
    main->FormStyle = fsMDIForm;
    Application->SetMainForm(main.get());
    main->Show();
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(main->MDIChildCount(), 1);
    Modal.ExpectForm("TfrmMessageBox", [](TForm& m) {
        EXPECT_NE(std::string(m.Find<TLabel>("Message")->Caption).find("[进货单]数据已经发生改变，是否保存？"),
                  std::string::npos);
        karst::uitest::Click(m.Find<TSBitbtn>("Cancel"));
    });
    // The event is sent straight to the main window's frame, as when the user closes it, and
    // sendEvent returns only after it is handled. The question must therefore be expected
    // beforehand.
    QCloseEvent e;
    QCoreApplication::sendEvent(main->FrameWidget(), &e);
    karst::uitest::ProcessEvents();
    Modal.Verify();
    EXPECT_TRUE(main->Visible);
    ASSERT_EQ(main->MDIChildCount(), 1);
    EXPECT_EQ(f->GrdMain->GetCellByName("GID", 2), "0000200001");   // the lines are still there
    // The bill is destroyed without asking while its parent still exists, and only then is the
    // main form switched back.
    f->OnCloseQuery = nullptr;
    delete f;
    Application->SetMainForm(before);
}

TEST_F(BillCycleTest, VoucherAndPaymentHistoryOpenOnlyForPostedBills)
{
    auto* f = EnterPurchase();
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("请保存后再调阅凭证");
    f->tbtnCountClick();
    Modal.Verify();
    // Calls counts the openings by name, so 0 here shows that the refusal came before the voucher
    // window was requested.
    EXPECT_EQ(Calls["OpenBilCount"], 0);
    OpenFunctionByCaption(17, 2, "");
    auto* shown = WindowOf<TfrmBilBuySale>(17);
    ASSERT_NE(shown, nullptr);
    shown->tbtnCountClick();
    shown->tbtnProcessClick();
    EXPECT_EQ(Calls["OpenBilCount"], 1);
    EXPECT_EQ(Calls["OpenMoneyProcess"], 1);
    EXPECT_TRUE(shown->tbtnProcess->Enabled);
    // This bill still holds unsaved lines, so its close handler is removed to keep later closing
    // from asking about them.
    f->OnCloseQuery = nullptr;
}
} // namespace
