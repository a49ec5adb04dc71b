// The bill window framework on a fresh demo set: layout from the column
// table, tool sets, header and line checks, numbering, gifts, review
// signatures, the sale's questions and the cost asked for goods never costed.
#include "DocumentsFixture.h"

using namespace documentstest;

namespace {

// Record ids in the demo set. Supplier goes into UID on purchase bills, Client is the customer of
// the sales, and Store is the SID whose stock the stock checks read.
const char* const Supplier = "0000100001";
const char* const Client = "0000200004";
const char* const Store = "00001";

// Adds two helpers to the shared fixture: one opens a sale with its first line filled in, the
// other sets the account that takes a sale's receipt. Switches and table rows are set before the
// window opens when the test depends on how it opens.
class BillFrameworkTest : public DocumentsTest {
protected:
    TfrmBilBuySale* NewSale(const std::string& gid, const std::string& name, const std::string& num,
                            const std::string& price)
    {
        auto* f = OpenBill<TfrmBilBuySale>("销售单", Client, "零售客户", {Goods(gid, "x", name)});
        if (!f)
            return nullptr;
        Type(f, "NUM", 1, num);
        Type(f, "PRICE", 1, price);
        return f;
    }
    // Switch 71 on, 现金 the default account: a sale's receipt follows its
    // total.
    void ReceiveIntoTheDefaultAccount()
    {
        Switch(71, true);
        Exec("update d_SystemData set SValue = '0000100003' where SName = 'DefaultAccount'");
        // The update changes nothing when the setting has no row, so the row is added in that
        // case. Either way DefaultAccount ends as 0000100003.
        if (Scalar("select count(*) from d_SystemData where SName = 'DefaultAccount'").toInt() == 0)
            Exec("insert into d_SystemData (SName, SValue) values ('DefaultAccount', '0000100003')");
    }
};

TEST_F(BillFrameworkTest, LayoutComesFromTheColumnTable)
{
    // Two widths are out of range and one is just inside it: 300 and 1 both come back as 40 below,
    // while 299 is kept.
    Exec("update d_BilColumn set ColWidth = 300 where Biltype = 2 and columnname = 'PRICE'");
    Exec("update d_BilColumn set ColWidth = 1 where Biltype = 2 and columnname = 'AMOUNT'");
    Exec("update d_BilColumn set ColWidth = 299 where Biltype = 2 and columnname = 'NUM'");
    // Q is not a known column type and falls back to text. A on PRODATE gives a date column, which
    // is also made visible here.
    Exec("update d_BilColumn set Datatype = 'Q' where Biltype = 2 and columnname = 'DISCOUNT'");
    Exec("update d_BilColumn set Datatype = 'A', visible = 1 where Biltype = 2 and columnname = 'PRODATE'");
    // PVisible governs the tax invoice kind alone. TAX and CUSTOM2 therefore still show when the
    // window opens and disappear once kind 1 is chosen.
    Exec("update d_BilColumn set PVisible = 0 where Biltype = 2 and columnname in ('TAX', 'CUSTOM2')");
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    TColumns& c = *f->GrdMain->Columns;
    EXPECT_EQ(c.Strings(0), "FIX");
    EXPECT_EQ(c.ByName("PRICE")->Width, 40);
    EXPECT_EQ(c.ByName("AMOUNT")->Width, 40);
    EXPECT_EQ(c.ByName("NUM")->Width, 299);
    EXPECT_EQ(c.GetKind("DISCOUNT"), colkind::Text);
    EXPECT_EQ(c.GetKind("PRODATE"), colkind::Date);
    EXPECT_EQ(c.GetKind("PRICE"), colkind::Price);
    EXPECT_TRUE(c.ByName("TAXTOTAL")->ReadOnly);
    EXPECT_TRUE(c.ByName("PRICE")->InDataSet);
    // The goods name is a display column, unlike PRICE, which belongs to the data set.
    EXPECT_FALSE(c.ByName("GFULLNAME")->InDataSet);
    // Header edits in layout order with their upper-case field names.
    ASSERT_GE(f->HeaderEdits.size(), 4u);
    EXPECT_EQ(f->HeaderEdits[0]->FieldName, "UID");
    // HeaderEdits and edtTitl hold the same edit object, so a change through one is seen through
    // the other.
    EXPECT_EQ(f->HeaderEdits[0], f->edtTitl[0]);
    EXPECT_TRUE(f->HeaderEdits[0]->CheckSpace);
    EXPECT_NE(f->HeaderEdit("CUSTOM2"), nullptr);
    EXPECT_TRUE(c.GetVisible("TAX"));
    // The kinds open under their edit.
    f->edtBillKind->OnBtnClick(f->edtBillKind);
    // The lower left corner of the edit in screen coordinates, which is where the popup must open.
    // The check on Y keeps two zero points from passing as a match.
    const TPoint under = f->edtBillKind->ClientToScreen(Point(0, f->edtBillKind->Height));
    EXPECT_GT(under.Y, 0);
    EXPECT_EQ(f->popBillKind->PopupPoint(), under);
    // The tax invoice kind shows the columns and fields set for it.
    f->ChooseBillKind(1);
    EXPECT_EQ(f->nBillKind, 1);
    EXPECT_EQ(std::string(f->edtBillKind->Text), "税票");
    EXPECT_FALSE(f->GrdMain->Columns->GetVisible("TAX"));
    // A header field hidden for the chosen kind is no longer found by name, so HeaderEdit returns
    // null and callers have to allow for that.
    EXPECT_EQ(f->HeaderEdit("CUSTOM2"), nullptr);
}

TEST_F(BillFrameworkTest, ToolSetsOfTheWindows)
{
    // A tool set is compared as a bit mask, one bit for each member. The twelve kinds here give
    // 24255 and the seven below give 21007. The difference of 3248 is the five bits of
    // KAccountDetail, KProcess, KRed, KCount and KSaveAs. Reordering the enumeration would change
    // these numbers.
    EXPECT_EQ(TTootBarKinds({KFirst, KNext, KPrev, KLast, KAccountDetail, KProcess, KRed, KPrint, KCount, KSaveAs, KSave,
                             KNew})
                  .Bits(),
              24255);
    EXPECT_EQ(TTootBarKinds({KFirst, KNext, KPrev, KLast, KPrint, KSave, KNew}).Bits(), 21007);
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ToolBtn.Bits(), 24255);
    EXPECT_FALSE(f->tbtnAccountDetail->Visible);   // never shown
    EXPECT_TRUE(f->tbtnRed->Visible);
    EXPECT_TRUE(f->tbtnLast->Visible);
    // The >> operator takes KLast out of a copy of the set, and SetToolBtn then applies the copy
    // to the buttons.
    f->SetToolBtn(TTootBarKinds(f->ToolBtn) >> KLast);
    EXPECT_FALSE(f->tbtnLast->Visible);
    EXPECT_EQ(std::string(f->tbtnProcess->Caption), "付款过程");
    // The print items follow the print button's right.
    EXPECT_TRUE(f->MPrint->Visible);
    // One window class serves several functions, and the buttons depend on the function: a
    // transfer shows the red button without the count, a price adjustment the count without the
    // red button.
    auto* t = OpenFromMenu<TfrmBilStock>("同价调拨单");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->tbtnCount->Visible);
    EXPECT_TRUE(t->tbtnRed->Visible);
    auto* adj = OpenFromMenu<TfrmBilStock>("调价单");
    ASSERT_NE(adj, nullptr);
    EXPECT_FALSE(adj->tbtnRed->Visible);
    EXPECT_TRUE(adj->tbtnCount->Visible);
    auto* o = OpenFromMenu<TfrmbilOrder>("销售订单");
    ASSERT_NE(o, nullptr);
    // Orders use the smaller set of seven tools, so there is no red button. The date edit is also
    // relabelled as the delivery date.
    EXPECT_EQ(o->ToolBtn.Bits(), 21007);
    EXPECT_FALSE(o->tbtnRed->Visible);
    EXPECT_EQ(std::string(o->edtGatheringDate->Caption), "交货日期");
}

TEST_F(BillFrameworkTest, PrintItemsFollowThePrintButtonsRight)
{
    // The business group loses the print right (right 2) of 进货单.
    Exec("update d_Right set Detail = '110' || substr(Detail, 4) where GroupId = 3 and ModuleNO = "
         "(select ModuleNo from d_MenuList where OnClick = '进货单')");
    // Rights are counted from 0, so right 2 is the third character of Detail, which the update
    // above set to 0 while leaving those after it alone. The operator is changed before the window
    // opens, because the buttons are set from that operator's rights.
    LoginAs("00002");
    karst::testing::SetSessionOperator(*dm, "00002");
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->tbtnPrint->Visible);
    EXPECT_FALSE(f->MPrint->Visible);
    EXPECT_FALSE(f->MPrintPreiew->Visible);
    // Losing the print right leaves the other tools alone.
    EXPECT_TRUE(f->tbtnSave->Visible);
}

TEST_F(BillFrameworkTest, HeaderChecksInOrder)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 1, "1");
    struct Step {
        // The changes add up: each step cures the failure of the step before and leaves the next
        // one in place. The messages therefore prove the order of the checks, and moving a step
        // would change which message comes first.
        std::function<void()> change;
        const char* message;
    };
    const std::vector<Step> steps = {
        {[&] { f->edtNumber->Text = ""; }, "单据编号不能为空！"},
        {[&] { f->edtNumber->Text = "JH-X-1"; }, "请选择\"供应商\""},
        {[&] { SetHeader(f, "UID", Supplier, "华东电子科技有限公司"); }, "请选择\"仓库\""},
        {[&] {
             // The store is filled in and the date made wrong in the same step. With number,
             // supplier and store now present, the date is what is refused.
             SetHeader(f, "SID", Store, "总仓");
             f->SetBillDate("2000-01-01");
         },
         "你录入的日期在本期间开始日期之前，不能过账！"},
        {[&] {
             // The date goes back to the login date, and an amount is entered without a payment
             // account. An amount of 5 needs an account to be paid from.
             f->SetBillDate(LoginDateText);
             f->edtAmount->Text = "5";
         },
         "付款账户不能为空"},
        {[&] {
             // Clearing the amount lifts the need for an account, so the check goes on to the
             // discount, where -1 is refused.
             f->edtAmount->Text = "";
             f->edtYF->Text = "-1";
         },
         "优惠金额不能小于零！"},
    };
    for (const Step& s : steps) {
        s.change();
        ExpectMsgDlg(s.message);
        EXPECT_FALSE(f->CheckBillHeader()) << s.message;
        Modal.Verify();
    }
    // With the negative discount gone the whole header passes, which shows that nothing else was
    // wrong with it.
    f->edtYF->Text = "";
    EXPECT_TRUE(f->CheckBillHeader());
}

TEST_F(BillFrameworkTest, LineChecksGiftsAndZeroPrices)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    SetHeader(f, "SID", Store, "总仓");
    // Two goods are needed because the first line is refused as a gift.
    Pick(f, 1, {Goods("0000300003", "0303", "硒鼓"), Goods("0000200001", "0201", "液晶显示器")});
    Type(f, "NUM", 1, "1");
    Type(f, "NUM", 2, "1");
    // The first line cannot be a gift; the second becomes one and costs nothing.
    f->GrdMain->Row = 1;
    ExpectMsgDlg("第一行的商品不能设置成赠品");
    ToggleLargess(f->GrdMain);
    Modal.Verify();
    // The refused toggle leaves the line as it was.
    EXPECT_EQ(f->GrdMain->GetCellByName("LARGESS", 1), "否");
    f->GrdMain->Row = 2;
    ToggleLargess(f->GrdMain);
    EXPECT_EQ(f->GrdMain->GetCellByName("LARGESS", 2), "是");
    EXPECT_EQ(StrToPrice(f->GrdMain->GetCellByName("PRICE", 2)), 0);
    EXPECT_EQ(StrToAmount(f->GrdMain->GetCellByName("AMOUNT", 2)), 0);
    EXPECT_TRUE(f->CheckBillRows());   // a gift's zero price passes
    // Taking the gift mark off does not bring the old price back. The price stays 0, and since the
    // line is now an ordinary one, the same zero that passed before is refused.
    ToggleLargess(f->GrdMain);
    EXPECT_EQ(f->GrdMain->GetCellByName("LARGESS", 2), "否");
    EXPECT_EQ(StrToPrice(f->GrdMain->GetCellByName("PRICE", 2)), 0);
    ExpectMsgDlg("单价不能为零");
    EXPECT_FALSE(f->CheckBillRows());
    Modal.Verify();
    EXPECT_EQ(f->GrdMain->Row, 2);
    // A quantity below zero (a value loaded or pasted, not typed).
    f->GrdMain->SetCells(f->GrdMain->Columns->ColumnIndex("NUM"), 2, "-1");
    // The price columns still hold zero from the gift, and that would be refused as well. Setting
    // them to 5 leaves the quantity as the fault to be found.
    for (const char* c : {"PRICE", "AMOUNT", "DISCOUNTPRICE", "DISCOUNTAMOUNT", "TAXPRICE", "TAXAMOUNT"})
        f->GrdMain->SetCells(f->GrdMain->Columns->ColumnIndex(c), 2, "5");
    ExpectMsgDlg("商品数量不能小于零！");
    EXPECT_FALSE(f->CheckBillRows());
    Modal.Verify();
    // A quantity left at 0 is named with its line and goods.
    f->GrdMain->SetCells(f->GrdMain->Columns->ColumnIndex("NUM"), 2, "0");
    ExpectMsgDlg("第2行【" + Trim(f->GrdMain->GetCellByName("GFULLNAME", 2)) + "】的数量为0，请录入数量！");
    EXPECT_FALSE(f->CheckBillRows());
    Modal.Verify();
    EXPECT_EQ(f->GrdMain->Row, 2);
    // The refusal leaves the cursor on the quantity cell, ready for the operator to correct it.
    EXPECT_EQ(f->GrdMain->Col, f->GrdMain->Columns->ColumnIndex("NUM"));
}

TEST_F(BillFrameworkTest, ZeroPricesOfGiftBillsFollowTheirSwitches)
{
    // Each gift bill has its own switch, 72 for type 24 and 73 for type 25, and both are tried
    // with the switch off and on.
    for (const auto& [type, name, sw] : {std::tuple{24, "获赠单", 72}, std::tuple{25, "赠送单", 73}}) {
        for (bool on : {false, true}) {
            Switch(sw, on);
            auto* f = OpenFromMenu<TfrmBilStock>(name);
            ASSERT_NE(f, nullptr) << name;
            SetHeader(f, "SID", Store, "总仓");
            Pick(f, 1, {Goods("0000300003", "0303", "硒鼓")});
            Type(f, "NUM", 1, "1");
            // Price and amount are written straight into the cells as zero, which is the case the
            // switch decides.
            for (const char* c : {"PRICE", "AMOUNT"})
                f->GrdMain->SetCellByName(c, 1, "0");
            // A given-away line out of stock at no price: its cost is taken (not with the switch on).
            if (type == 25 && !on)
                ExpectMsgDlg("商品库存成本发生了变化");
            EXPECT_TRUE(f->CheckBillRows()) << name << " " << on;
            Modal.Verify();
            // The title and then the rows are gathered from the window into Lines, the form in
            // which the bill's lines are read here.
            f->GatherTitle();
            f->GatherRows();
            ASSERT_EQ(f->Lines.Count(), 1);
            // With the switch on, a zero price line is gathered as a gift. With it off, the line
            // passes the row check but is not marked.
            EXPECT_EQ(f->Lines.GetRow(0)->largess, on ? 1 : 0);
            // The discount stays at 1 although price and amount are zero.
            EXPECT_DOUBLE_EQ(f->Lines.GetRow(0)->Discount, 1);
            // The close query is detached so that it cannot ask anything, and the window is
            // deleted so that the next round opens a fresh one under the changed switch.
            f->OnCloseQuery = nullptr;
            delete f;
        }
    }
}

TEST_F(BillFrameworkTest, NumbersFollowTheSwitches)
{
    Switch(13, false);
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetBillNumber(), "");
    Switch(13, true);
    // The window opened while switch 13 was off and so has no number. Turning the switch on does
    // not fill one in; it has to be made by this call.
    f->MakeBillNumber();
    const std::string first = f->GetBillNumber();
    EXPECT_EQ(first.rfind("JH", 0), 0u) << first;
    // With unique numbers, a number already used advances the counter once.
    Switch(48, true);
    // Gives the number just made to an existing bill, so that it counts as used when the next one
    // is made.
    Exec("update d_Bilndx set Number = '" + first + "' where BilId = 1");
    f->MakeBillNumber();
    EXPECT_NE(f->GetBillNumber(), first);
    EXPECT_EQ(f->GetBillNumber().substr(0, 2), "JH");
}

TEST_F(BillFrameworkTest, ReviewSignatureNeedsTheApproversRight)
{
    Switch(40, true);
    // Three review levels for type 2. The labels are counted from 0, so 0 to 2 belong to the
    // levels and label 3 stays hidden.
    Exec("update d_Biltype set Inputn = 3 where Biltype = 2");
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->InputIdLabel[2]->Visible);
    EXPECT_FALSE(f->InputIdLabel[3]->Visible);
    ExpectMsgDlg("你没有[进货单]这一级的审核权限！");
    // Levels are counted from 1 and labels from 0, so a click for level 2 signs label 1. Without a
    // d_Bilcheck row for this type, level and operator the signature is refused and the label
    // stays empty.
    f->InputIdClick(2);
    Modal.Verify();
    EXPECT_TRUE(f->InputIdLabel[1]->Typeid.empty());
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00000')");
    f->InputIdClick(2);
    EXPECT_EQ(f->InputIdLabel[1]->Typeid, "00000");
    // A second click by the signer takes the signature back.
    f->InputIdClick(2);
    EXPECT_TRUE(f->InputIdLabel[1]->Typeid.empty());
    // Unsigned levels keep the bill a draft.
    f->edtNumber->Text = "JH-R-1";
    // Number, supplier and store are filled in so that the earlier header checks pass and the
    // missing signatures are what stops the bill.
    SetHeader(f, "UID", Supplier, "华东电子科技有限公司");
    SetHeader(f, "SID", Store, "总仓");
    ExpectMsgDlg("采用的分级审核，分级审核还没完成不能过账");
    EXPECT_FALSE(f->CheckBillHeader());
    Modal.Verify();
}

TEST_F(BillFrameworkTest, SaleBelowCostAsksBeforePosting)
{
    // Switch 10 brings the question about a price below cost. Switches 83 and 84 are off so that
    // the negative stock and odd cost questions do not come in between.
    Switch(10, true);
    Switch(83, false);
    Switch(84, false);
    for (const char* answer : {"No", "Yes"}) {
        const int sales = Scalar("select count(*) from d_Bilndx where BilType = 12").toInt();
        auto* f = NewSale("0000300003", "硒鼓", "1", "100");
        ASSERT_NE(f, nullptr);
        ExpectMsgDlg("售价低于库存成本，请确定是否要继续过账?", answer);
        // Expected dialogs are set up before the post that shows them. The success message is
        // added for Yes alone, since No ends the post with nothing saved.
        if (std::string(answer) == "Yes")
            ExpectMsgDlg("过账成功");
        EXPECT_EQ(f->PostCurrentBill(), std::string(answer) == "Yes");
        Modal.Verify();
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 12").toInt(),
                  sales + (std::string(answer) == "Yes" ? 1 : 0));
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

TEST_F(BillFrameworkTest, SaleBeyondStockFollowsTheNegativeStockSwitch)
{
    const double stock = StockNum("0000300003", Store);
    Switch(10, false);
    Switch(84, false);
    // Negative stock not allowed: refused before the server.
    Switch(14, false);
    // Sells five more than the store holds: with 10 in stock the quantity would be 15.
    auto* f = NewSale("0000300003", "硒鼓", std::to_string(static_cast<int>(stock) + 5), "500");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("出现负库存，系统配置不允许负库存，过账失败!");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    // Allowed: with switch 83 the operator is asked first; posted, the
    // stock going below zero.
    Switch(14, true);
    Switch(83, true);
    ExpectMsgDlg("商品出现负库存，请确定是否要继续过账?", "Yes");
    ExpectMsgDlg("过账成功");
    // The refused post left the window usable, so the same bill is posted again under the changed
    // switches.
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    // The sale takes off what was there and five more, so a stock of 10 would end at -5.
    EXPECT_DOUBLE_EQ(StockNum("0000300003", Store), stock - (static_cast<int>(stock) + 5));
}

TEST_F(BillFrameworkTest, GoodsNeverCostedAskTheCostAndPostOnTheSecondTry)
{
    // A new goods with no purchases and no stock, so there is no cost from which to value a sale.
    Exec("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values "
         "('0000300009', '00003', 99, 3, 0, '0309', '新到样品', '个', 0)");
    Switch(10, false);
    // The goods has no stock at all, so negative stock has to be allowed for the sale to go
    // through.
    Switch(14, true);
    Switch(83, false);
    Switch(84, false);
    auto* f = NewSale("0000300009", "新到样品", "2", "50");
    ASSERT_NE(f, nullptr);
    // The cost box is modal and opens during the post, so its answer of 20 is prepared beforehand.
    // The single call to PostCurrentBill below covers asking for the cost and posting with it.
    Modal.ExpectForm("TfrmInputBox", [](TForm& box) {
        karst::uitest::TypeText(box.Find<TSEdit>("edtInput"), "20");
        karst::uitest::Click(box.Find<TSBitbtn>("btnOk"));
    });
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const int id = LastBill(12);
    // Two pieces at the entered cost of 20 make a cost amount of 40, and with nothing in stock the
    // sale leaves -2.
    EXPECT_NEAR(Num("select CostAmount from d_BilDetail where Bilid = " + std::to_string(id) + " and Gid = '0000300009'"),
                40, 0.005);
    EXPECT_DOUBLE_EQ(StockNum("0000300009", Store), -2);
}

TEST_F(BillFrameworkTest, FailedSettlementRecordIsNamed)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    ExpectMsgDlg("结算记录保存失败");
    // A settlement record that cannot be saved is reported to the operator and also returned as
    // false, so the caller can stop.
    EXPECT_FALSE(f->SaveGathering(Supplier, "", 0, 0, 2, 10));
    Modal.Verify();
}

TEST_F(BillFrameworkTest, NavigationOverPostedBills)
{
    auto* f = OpenFromMenu<TfrmBilBuySale>("进货单");
    ASSERT_NE(f, nullptr);
    // Draft 2 marks posted bills. Navigation goes by bill number and not by BilId, so the expected
    // order is taken from Number.
    const auto numbers = Query("select BilId from d_Bilndx where BilType = 2 and Draft = 2 order by Number");
    ASSERT_GE(numbers.rows.size(), 2u);
    // The argument chooses the move: 0 goes to the first bill, 1 to the previous, 2 to the next
    // and 3 to the last.
    EXPECT_TRUE(f->NavigateBill(0));
    EXPECT_EQ(f->BilId, numbers.rows.front()[0].toInt());
    EXPECT_EQ(f->nDraft, 2);
    EXPECT_FALSE(f->NavigateBill(1));   // nothing before the first
    // A move that finds no bill returns false and leaves the current one loaded.
    EXPECT_EQ(f->BilId, numbers.rows.front()[0].toInt());
    EXPECT_TRUE(f->NavigateBill(2));
    EXPECT_EQ(f->BilId, numbers.rows[1][0].toInt());
    EXPECT_TRUE(f->NavigateBill(3));
    EXPECT_EQ(f->BilId, numbers.rows.back()[0].toInt());
    EXPECT_FALSE(f->NavigateBill(2));
}
} // namespace

namespace {

TEST_F(BillFrameworkTest, SaleAtAnOddCostAsksUnderSwitch84)
{
    // The toner's latest purchase price far from its stock cost.
    Exec("update d_Goods set recBuyPrice = 10 where Id = '0000300003'");
    // The latest purchase price is now 10, and this setting governs how far the cost may stand
    // from it. The toner's stock cost lies outside that, so switch 84 asks.
    Exec("update d_SystemData set SValue = '10' where SName = 'BuyPriceRate'");
    Switch(10, false);
    Switch(84, true);
    for (const char* answer : {"No", "Yes"}) {
        const int sales = Scalar("select count(*) from d_Bilndx where BilType = 12").toInt();
        auto* f = NewSale("0000300003", "硒鼓", "1", "500");
        ASSERT_NE(f, nullptr);
        // The question tells the cost the toner leaves at (its average),
        // against the latest purchase price.
        std::string cost;
        // The expected cost is worked out from the store's stock row as amount over quantity, and
        // formatted with PriceToStr so that it matches the text of the question.
        PriceToStr(cost, Num("select Amount / Num from d_stockGoods where Gid = '0000300003' and SId = '" +
                             std::string(Store) + "'"));
        ExpectMsgDlg("当前出库存成本：" + cost + "\r最近进价:", answer);
        const bool yes = std::string(answer) == "Yes";
        if (yes)
            ExpectMsgDlg("过账成功");
        EXPECT_EQ(f->PostCurrentBill(), yes);
        Modal.Verify();
        EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 12").toInt(), sales + (yes ? 1 : 0));
        f->OnCloseQuery = nullptr;
        delete f;
    }
}

TEST_F(BillFrameworkTest, SaleWithTheDefaultAccountTakesTheAmountDue)
{
    ReceiveIntoTheDefaultAccount();
    auto* f = NewSale("0000300003", "硒鼓", "2", "400");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->edtAccount->Typeid), "0000100003");
    // Two pieces at 400 make 800. A new price of 450 lifts the receipt to 900, and a discount of
    // 50 lowers it to 850.
    EXPECT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 800);
    Type(f, "PRICE", 1, "450");
    EXPECT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 900);
    f->edtYF->Text = "50";
    EXPECT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 850);
    EXPECT_DOUBLE_EQ(f->DiscountedTotal, 850);
}

// With the receipt following the total (switch 71), the clerk takes 500 of
// a sale of 800 less 50 优惠 in cash and saves it as a draft. Reopened, the
// draft shows the 500 it holds, and posted (from its window or from the
// draft list) the cash takes 500 and the customer owes 250: the discount
// shown on loading set the receipt to the whole 750, which the post then
// booked as received.
TEST_F(BillFrameworkTest, ADraftPartlyReceivedKeepsItsReceiptWhenReopenedAndPosted)
{
    ReceiveIntoTheDefaultAccount();
    const std::string owed = "select YSamount from d_Utype where Id = '" + std::string(Client) + "'";
    for (const bool fromItsWindow : {true, false}) {
        SCOPED_TRACE(fromItsWindow ? "posted from its window" : "posted from the draft list");
        // Read anew in each round, because the sale posted in the first one has already raised
        // what the customer owes.
        const double before = Scalar(owed).toDouble();
        auto* f = NewSale("0000300003", "硒鼓", "2", "400");
        ASSERT_NE(f, nullptr);
        f->edtYF->Text = "50";
        ASSERT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 750);
        // The receipt typed by hand comes after the discount, because changing the discount sets
        // the receipt again, here to 750.
        f->edtAmount->Text = "500";
        ExpectMsgDlg("存为草稿成功");
        f->tbtnSaveAs->OnClick(f->tbtnSaveAs);
        Modal.Verify();
        // The window goes away completely, so what is seen later has been loaded from the saved
        // draft.
        f->OnCloseQuery = nullptr;
        delete f;
        const int draft = LastBill(12, 3);
        ASSERT_GT(draft, 0);
        // Account lines have an empty Gid and the account in Bid. For a draft they are in
        // d_BakDly, for a posted bill in d_BilDetail.
        EXPECT_NEAR(Num("select sum(Amount) from d_BakDly where Gid = '' and Bid = '0000100003' and Bilid = " +
                        std::to_string(draft)),
                    500, 0.005);
        // The newest posted sale so far. A higher id afterwards proves that a new bill was posted.
        const int sales = LastBill(12);
        if (fromItsWindow) {
            OpenFunctionByCaption(draft, 12, "");
            auto* d = OpenedWindow<TfrmBilBuySale>();
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->BilId, draft);
            // The loaded discount of 50 must not set the receipt to 750 again; the saved 500
            // stands.
            EXPECT_DOUBLE_EQ(StrToAmount(std::string(d->edtAmount->Text)), 500);
            EXPECT_DOUBLE_EQ(StrToAmount(std::string(d->edtYF->Text)), 50);
            ExpectMsgDlg("是否要删除这张草稿？", "Yes");
            ExpectMsgDlg("过账成功");
            EXPECT_TRUE(d->PostCurrentBill());
            Modal.Verify();
            d->OnCloseQuery = nullptr;
            delete d;
        } else {
            // Posting from the list asks about deleting the draft, as the window does, but shows
            // no success message.
            ExpectMsgDlg("是否要删除这张草稿？", "Yes");
            EXPECT_TRUE(AutoPostBilBuySale(12, draft));
            Modal.Verify();
        }
        const int sale = LastBill(12);
        ASSERT_GT(sale, sales);
        const std::string id = std::to_string(sale);
        EXPECT_NEAR(Num("select sum(Amount) from d_BilDetail where Gid = '' and Bid = '0000100003' and Bilid = " + id),
                    500, 0.005);
        // The sale's own receipt is the settlement row in which the bill settles itself, so both
        // ids are the same.
        EXPECT_NEAR(Num("select Amount from d_Gathering where BilId = " + id + " and GatherBilId = " + id), 500, 0.005);
        // Of 800, 50 is discount and 500 is cash, which leaves 250 owed.
        EXPECT_NEAR(Scalar(owed).toDouble(), before + 250, 0.005);
    }
}

TEST_F(BillFrameworkTest, ADiscountOfTheWholeTotalLeavesNothingDue)
{
    // The 优惠 may reach the discounted total: the customer then owes
    // nothing for the sale, and the discount line keeps the 500.
    const std::string owed = "select YSamount from d_Utype where Id = '" + std::string(Client) + "'";
    const double before = Scalar(owed).toDouble();
    auto* f = NewSale("0000300003", "硒鼓", "1", "500");
    ASSERT_NE(f, nullptr);
    // A discount equal to the total of 500 is the upper limit that is still accepted, and it
    // brings the amount due to 0.
    f->edtYF->Text = "500";
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    const std::string bil = Scalar("select max(BilId) from d_Bilndx where BilType = 12").toString();
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Bilndx where BilId = " + bil).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Scalar("select sum(Amount) from d_BilDetail where Gid = '' and Bilid = " + bil).toDouble(), 500);
    EXPECT_DOUBLE_EQ(Scalar(owed).toDouble(), before);
    // With nothing due, no receivable movement is written for the bill.
    EXPECT_EQ(Scalar("select count(*) from d_ArapMove where BilId = " + bil).toInt(), 0);
}

TEST_F(BillFrameworkTest, TheReceiptFollowsADeletedLineAndNeverExceedsTheTotal)
{
    ReceiveIntoTheDefaultAccount();
    auto* f = NewSale("0000300003", "硒鼓", "1", "429.40");
    ASSERT_NE(f, nullptr);
    Pick(f, 2, {Goods("0000300003", "0303", "硒鼓")});
    Type(f, "NUM", 2, "2");
    Type(f, "PRICE", 2, "384.20");
    // One at 429.40 and two at 384.20, that is 429.40 + 768.40 = 1197.80.
    EXPECT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 1197.80);
    // The first line deleted: the receipt follows the total of what is left.
    f->GrdMain->Row = 1;
    f->DeleteCurrentLine();
    EXPECT_DOUBLE_EQ(StrToAmount(std::string(f->edtAmount->Text)), 768.40);
    // A receipt typed above the total is refused before the post.
    f->edtAmount->Text = "1197.80";
    // Counted before the refused posts, so that the later comparisons show neither of them left a
    // bill behind.
    const int sales = Scalar("select count(*) from d_Bilndx where BilType = 12").toInt();
    ExpectMsgDlg("收款金额不能大于优惠后金额！");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 12").toInt(), sales);
    // At the total it posts, and the customer owes nothing for it; a line
    // memo longer than its column is refused by the server, whose message
    // names the line and field.
    f->edtAmount->Text = "768.40";
    f->GrdMain->SetCellByName("MEMO", 2, std::string(300, 'm'));
    ExpectMsgDlg("第1行的Memo超出长度");
    EXPECT_FALSE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilType = 12").toInt(), sales);
    f->GrdMain->SetCellByName("MEMO", 2, "");
    // Read just before the successful post. The receipt covers the whole 768.40, so the balance
    // must come out the same.
    const double owed = Scalar("select YSamount from d_Utype where Id = '" + std::string(Client) + "'").toDouble();
    ExpectMsgDlg("过账成功");
    EXPECT_TRUE(f->PostCurrentBill());
    Modal.Verify();
    EXPECT_NEAR(Scalar("select YSamount from d_Utype where Id = '" + std::string(Client) + "'").toDouble(), owed, 0.005);
    EXPECT_NEAR(Scalar("select sum(Amount) from d_BilDetail where Bilid = (select max(BilId) from d_Bilndx where BilType = 12)"
                       " and Gid = '' and Bid = '0000100003'")
                    .toDouble(),
                768.40, 0.005);
    f->OnCloseQuery = nullptr;
    delete f;
}
} // namespace

namespace {

TEST_F(BillFrameworkTest, EveryBillFunctionOfTheMenuOpensItsWindow)
{
    struct Case {
        // The menu caption serves three purposes in the loop: it opens the window, it is the
        // expected title, and it appears in the log entry.
        const char* function;
        const char* window;
        int type;
    };
    const std::vector<Case> cases = {
        {"进货单", "frmBilBuySale", 2},   {"进货退货单", "frmBilBuySale", 3}, {"销售单", "frmBilBuySale", 12},
        {"销售退货单", "frmBilBuySale", 13}, {"进货订单", "frmbilOrder", 1}, {"销售订单", "frmbilOrder", 11},
        {"同价调拨单", "frmBilStock", 21}, {"变价调拨单", "frmBilStock", 22}, {"获赠单", "frmBilStock", 24},
        {"赠送单", "frmBilStock", 25},     {"报溢单", "frmBilStock", 27},     {"报损单", "frmBilStock", 28},
        {"调价单", "frmBilStock", 29},     {"付款单", "frmBilMoney", 4},      {"收款单", "frmBilMoney", 14},
    };
    for (const Case& c : cases) {
        const int before = Screen->FormCount();
        const std::string entries =
            std::string("select count(*) from d_EventLog where Mode = 'I' and Event = '进入[") + c.function + "模块]'";
        // The log may already hold entries for this function, so the increase is checked and not
        // the total.
        const int logged = Scalar(entries).toInt();
        OpenFunctionByCaption(0, 0, c.function);
        // Opening a window is logged once.
        EXPECT_EQ(Scalar(entries).toInt(), logged + 1) << c.function;
        // Each function opens a window of its own, even where an earlier one of the same class is
        // still open.
        ASSERT_EQ(Screen->FormCount(), before + 1) << c.function;
        // The bill windows share this base class, so one pointer type is enough to check the four
        // kinds.
        auto* f = OpenedWindow<TfrmBillParent>();
        ASSERT_NE(f, nullptr) << c.function;
        EXPECT_EQ(std::string(f->Name), c.window) << c.function;
        EXPECT_EQ(f->BilType, c.type) << c.function;
        EXPECT_EQ(f->GetTitle(), c.function);
        EXPECT_EQ(f->WindowMode, 'A');
        EXPECT_EQ(f->GrdMain->Columns->Strings(0), "FIX");
        EXPECT_FALSE(f->HeaderEdits.empty()) << c.function;
    }
    // A sale's price cell asks the price chooser.
    auto* s = OpenFromMenu<TfrmBilBuySale>("销售单");
    ASSERT_NE(s, nullptr);
    Switch(15, false);
    Pick(s, 1, {Goods("0000300003", "0303", "硒鼓")});
    s->GrdMain->Row = 1;
    s->GrdMain->Col = s->GrdMain->Columns->ColumnIndex("PRICE");
    s->GridDblClick();
    EXPECT_EQ(Calls["SelectGoodsPrice"], 1);
}
} // namespace
