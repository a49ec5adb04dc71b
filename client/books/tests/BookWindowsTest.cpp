// The book windows on the demo set after the scripted bills: opened from
// the menu through the dispatcher, walked down the goods tree and back,
// their drill-downs to the detail ledger and their lists.
#include "BooksFixture.h"

#include "ParamsList.h"
#include "uBilStatistic.h"
#include "uGoodsStatus.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uOneGoodDetail.h"
#include "uSmallDialogs.h"
#include "uStockChange.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"

#include "platform/core/StrUtils.h"

#include <QPointer>

using karst::uitest::Click;

namespace bookstest {
namespace {

class BookWindows : public BooksTest {
protected:
    void Choose(int option)
    {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    }
    void AcceptConditions()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    }
    void CancelConditions()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    }
    double Moved(const std::string& idPrefix, const std::string& sid = "")
    {
        return Real("select coalesce(sum(Num), 0) from d_StockMove where Gid like '" + idPrefix + "%'" +
                    (sid.empty() ? "" : " and Sid = '" + sid + "'"));
    }
};

TEST_F(BookWindows, StatusBookOpensFromTheMenuAndWalksDownToTheLedger)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    OpenFunctionByCaption(0, 0, "库存状况表");
    auto* book = Child<TfrmGoodsStatus>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->ModuleCaption, "库存状况表");
    EXPECT_FALSE(book->btnReturn->Enabled);
    const int cls = RowOf(book->GrdMain, "ID", "00002");
    ASSERT_GT(cls, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Num", cls), Moved("00002"), 0.001);

    // Class, then goods.
    book->GrdMain->Row = cls;
    book->GridDblClick();
    EXPECT_EQ(book->ParentId, "00002");
    EXPECT_TRUE(book->btnReturn->Enabled);
    const int ram = RowOf(book->GrdMain, "ID", Ram);
    ASSERT_GT(ram, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Num", ram), 76, 0.001);

    // The warehouse box narrows it.
    book->SetStock(ShopStock, "门市部仓库");
    EXPECT_NEAR(Number(book->GrdMain, "Num", RowOf(book->GrdMain, "ID", Ram)), 3, 0.001);
    EXPECT_NEAR(Number(book->GrdMain, "Amount", RowOf(book->GrdMain, "ID", Ram)), 840, 0.001);

    // 明细账 on the goods: the ledger asks only for the dates.
    SelectRow(book->GrdMain, "ID", Ram);
    Modal.ExpectForm("TfrmCondBox", [this](TForm& f) {
        auto& box = dynamic_cast<TfrmCondBox&>(f);
        // Goods and warehouse are handed over hidden: two date editors.
        EXPECT_EQ(box.Editors.size(), 2u);
        Click(box.btnOk);
    });
    book->GridDblClick();
    auto* ledger = Child<TfrmOneGoodDetail>();
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->Params->GetParamValue(3), Ram);
    EXPECT_EQ(ledger->Params->GetParamValue(9), ShopStock);
    EXPECT_EQ(ledger->Title, "商品明细账");
    // Its last row ends at the stock of the book, its first at the stock
    // before the range, and between them one row per bill line.
    int last = 0;
    for (int r = 1; r < ledger->GrdMain->RowCount; ++r)
        if (!Cell(ledger->GrdMain, "summary", r).empty() || !Cell(ledger->GrdMain, "NUMBER", r).empty())
            last = r;
    ASSERT_GT(last, 0);
    EXPECT_EQ(Cell(ledger->GrdMain, "summary", last), "本年累计");
    EXPECT_NEAR(Number(ledger->GrdMain, "JNum", last), 3, 1e-9);
    EXPECT_NEAR(Number(ledger->GrdMain, "JAmount", last), 840, 0.005);
    EXPECT_EQ(Cell(ledger->GrdMain, "summary", 1), "上期结存");
    int moves = 0;
    for (int r = 2; r < last; ++r)
        if (!Cell(ledger->GrdMain, "NUMBER", r).empty())
            ++moves;
    const std::string begin = ledger->Params->GetParamValue(18);
    const std::string end = ledger->Params->GetParamValue(19);
    // The reversal of the reversed sale is drawn red, nothing else.
    const int outNum = ledger->GrdMain->Columns->ColumnIndex("dNum");
    int redRows = 0;
    for (int r = 2; r < last; ++r) {
        const std::string id = Cell(ledger->GrdMain, "BilID", r);
        const bool marked =
            !id.empty() && Real("select count(*) from d_Bilndx where BilId = " + id + " and Red = 'T'") > 0;
        EXPECT_EQ(ledger->GrdMain->IsRedCell(outNum, r), marked) << r;
        redRows += marked;
    }
    EXPECT_GE(redRows, 1);
    EXPECT_EQ(moves, static_cast<int>(Real(std::string("select count(distinct BilId) from d_StockMove where Gid = '") + Ram +
                                           "' and Sid = '00002' and BilType <> 0 and Date >= '" + begin +
                                           "' and Date <= '" + end + "'")));
    EXPECT_NEAR(Number(ledger->GrdMain, "JNum", 1),
                Real(std::string("select coalesce(sum(Num), 0) from d_StockMove where Gid = '") + Ram +
                     "' and Sid = '00002' and Date < '" + begin + "'"),
                1e-9);

    // 上一级 from a first-level class goes to the top and is then disabled.
    book->ReturnClick();
    EXPECT_EQ(book->ParentId, "00000");
    EXPECT_FALSE(book->btnReturn->Enabled);
}

// The warehouse box names the warehouse the book shows: a name typed over
// the one picked goes back to it on leaving the box, and the ledger opened
// from the book names that warehouse, not the typed text.
TEST_F(BookWindows, StatusBookWarehouseBoxNamesTheWarehouseItShows)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    auto* book = OpenGoodsStatus();
    ASSERT_NE(book, nullptr);
    book->SetStock(ShopStock, "门市部仓库");
    const int shopRows = book->GrdMain->RowCount;
    const std::string shopTotal = Cell(book->GrdMain, "Num", shopRows - 1);
    for (const char* typed : {"总仓", "abc"}) {
        karst::uitest::Focus(book->edtSid->InnerEdit());
        book->edtSid->Text = typed;
        karst::uitest::Focus(book->GrdMain);
        EXPECT_EQ(std::string(book->edtSid->Text), "门市部仓库") << typed;
        EXPECT_EQ(book->StockId, ShopStock) << typed;
        EXPECT_EQ(Cell(book->GrdMain, "Num", book->GrdMain->RowCount - 1), shopTotal) << typed;
    }
    SelectRow(book->GrdMain, "ID", "00002");
    book->GridDblClick();
    SelectRow(book->GrdMain, "ID", Ram);
    karst::uitest::Focus(book->edtSid->InnerEdit());
    book->edtSid->Text = "总仓";
    AcceptConditions();
    book->DetailClick();
    auto* ledger = Child<TfrmOneGoodDetail>();
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->Params->GetParamValue(9), ShopStock);
    EXPECT_EQ(ledger->Params->GetParamText(9), "门市部仓库");
    // Emptied, the box shows every warehouse.
    karst::uitest::Focus(book->edtSid->InnerEdit());
    book->edtSid->Text = "";
    karst::uitest::Focus(book->GrdMain);
    EXPECT_EQ(book->StockId, "");
    EXPECT_EQ(std::string(book->edtSid->Text), "");
}

// A set that keeps quantities and prices to eight places prices a stock
// of a few ten-thousandths of a unit by what it holds: 0.0001 worth
// 9,876.54 at 98,765,400 (it showed no price), and 0.00012345 worth
// 9,899.99 at 9,899.99 / 0.00012345 (not / 0.0001).
TEST_F(BookWindows, StatusBookPricesATinyStockByWhatItHolds)
{
    Exec("update d_SystemData set SValue = '8' where SName in ('NumDigit', 'PriceDigit')");
    LoadNumberDigits();
    ASSERT_EQ(QtyDecimals, 8);
    struct Case {
        double num, price;   // bought into the shop
        const char* stock;
        const char* amount;
        const char* price0;
    } cases[] = {
        {0.0001, 98765400, "0.00010000", "9876.54", "98765400.00000000"},
        {0.00002345, 1000000, "0.00012345", "9899.99", "80194329.68813290"},   // its fifteen digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        ASSERT_EQ(Post(2, "03-27", ShopStock, "", Supplier, {{Ram, c.num, c.price}}), 0);
        auto* book = OpenGoodsStatus();
        ASSERT_NE(book, nullptr);
        book->SetStock(ShopStock, "门市部仓库");
        SelectRow(book->GrdMain, "ID", "00002");
        book->GridDblClick();
        const int row = RowOf(book->GrdMain, "ID", Ram);
        ASSERT_GT(row, 0);
        EXPECT_EQ(Cell(book->GrdMain, "Num", row), c.stock);
        EXPECT_EQ(Cell(book->GrdMain, "Amount", row), c.amount);
        EXPECT_EQ(Cell(book->GrdMain, "Price0", row), c.price0);
        book->Close();
    }
}

TEST_F(BookWindows, PriceModesMaskOnlyTheCostModesAndEachKeepsItsLayout)
{
    CanViewCost = false;
    auto* book = OpenGoodsStatus();
    EXPECT_EQ(book->GrdMain->Columns->ByName("Price0")->Caption, "单价");
    EXPECT_TRUE(book->GrdMain->CostColumns.IndexOf("Amount") >= 0);
    EXPECT_FALSE(book->GrdMain->ShowCost);
    const std::string key0 = book->GrdMain->Columns->LayoutKey;
    struct Case {
        int option;
        const char* column;
        const char* caption;
        bool cost;
    };
    for (const Case& c : {Case{3, "Price3", "三级批发价", false}, Case{7, "Price7", "最近进价", true},
                          Case{6, "Price6", "最近售价", false}}) {
        Choose(c.option);
        book->PriceModeClick();
        EXPECT_EQ(book->PriceMode, c.option);
        ASSERT_NE(book->GrdMain->Columns->ByName(c.column), nullptr) << c.column;
        EXPECT_EQ(book->GrdMain->Columns->ByName(c.column)->Caption, c.caption);
        EXPECT_EQ(book->GrdMain->CostColumns.IndexOf(c.column) >= 0, c.cost) << c.column;
        EXPECT_EQ(book->GrdMain->CostColumns.IndexOf("Amount") >= 0, c.cost) << c.column;
        EXPECT_NE(book->GrdMain->Columns->LayoutKey, key0);
    }
    // Mode 1: the quantity at the first wholesale price.
    Choose(1);
    book->PriceModeClick();
    book->GridDblClick();   // the first row is a class
    const int row = RowOf(book->GrdMain, "ID", "0000100001");
    if (row > 0) {
        const double qty = Number(book->GrdMain, "Num", row);
        EXPECT_NEAR(Number(book->GrdMain, "Amount", row), qty * 3900, 0.01);
    }
    CanViewCost = true;
}

TEST_F(BookWindows, TheListsOfTheStatusBook)
{
    auto* book = OpenGoodsStatus();
    // 部分列表 on a goods refuses; on a class it lists its goods.
    SelectRow(book->GrdMain, "ID", "00002");
    book->GridDblClick();
    SelectRow(book->GrdMain, "ID", Ram);
    Choose(0);
    ExpectMsg("只能对一类进行部分列表！");
    book->ListClick();
    EXPECT_EQ(Child<TfrmGoodsStatuslie>(), nullptr);
    book->ReturnClick();
    SelectRow(book->GrdMain, "ID", "00002");
    Choose(1);
    book->ListClick();
    auto* list = Child<TfrmGoodsStatuslie>();
    ASSERT_NE(list, nullptr);
    // 全部列表 lists every goods while its condition still names the row.
    int goods = 0;
    for (int r = 1; r < list->GrdMain->RowCount; ++r)
        if (!Cell(list->GrdMain, "ID", r).empty())
            ++goods;
    EXPECT_EQ(goods, 10);
    EXPECT_EQ(list->Params->GetParamText(3), "电脑配件");
    EXPECT_EQ(list->Params->GetParamValue(3), "00000");
    EXPECT_FALSE(list->Params->FindTerm(3)->Visible);
}

// The choice boxes of the books open with their first option chosen: OK
// alone takes it.
TEST_F(BookWindows, ChoiceBoxesTakeTheFirstOptionOnOkAlone)
{
    auto okAlone = [this]() {
        Modal.ExpectForm("TfrmMultiRadioBox", [](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            ASSERT_FALSE(box.Radios.empty());
            EXPECT_TRUE(box.Radios.front()->Checked);
            Click(box.btnOk);
        });
    };
    auto* book = OpenGoodsStatus();
    Choose(3);
    book->PriceModeClick();
    ASSERT_EQ(book->PriceMode, 3);
    okAlone();
    book->PriceModeClick();
    EXPECT_EQ(book->PriceMode, 0);   // 库存成本价

    SelectRow(book->GrdMain, "ID", "00002");
    okAlone();
    book->ListClick();   // 部分列表 of the class
    auto* list = Child<TfrmGoodsStatuslie>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GoodsId, "00002");

    okAlone();
    AcceptConditions();
    TfrmBilStatistic* stats = OpenBilStatistic();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->BilType, 2);   // 进货单
}

TEST_F(BookWindows, DetailLedgerFromTheMenuClosesWhenItsBoxIsCancelled)
{
    CancelConditions();
    OpenFunctionByCaption(0, 0, "库存明细表");
    EXPECT_EQ(Child<TfrmOneGoodDetail>(), nullptr);
    EXPECT_EQ(Modal.Pending(), 0);
}

// Opened by the dispatcher the ledger shows 打印 exactly when the operator
// holds the print right of 库存明细表.
TEST_F(BookWindows, DetailLedgerFromTheMenuShowsPrintByTheOperatorsRight)
{
    auto open = [this]() {
        TParamsList list;
        list.AddTerm(3, "商品全名", "内存条", Ram, false);
        AcceptConditions();
        OpenFunctionByCaption(0, 0, "库存明细表", &list);
        return Child<TfrmOneGoodDetail>();
    };
    TfrmOneGoodDetail* granted = open();
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(granted->ModuleCaption, "库存明细表");
    EXPECT_TRUE(granted->CanPrint);
    EXPECT_TRUE(granted->btnPrint->Visible);
    granted->Close();

    Exec("update d_Right set Detail = substr(Detail, 1, 10) || '0' || substr(Detail, 12) where GroupId = 3 and "
         "ModuleNO = (select ModuleNo from d_MenuList where Caption = '库存明细表')");
    LoginAs("00001");
    TfrmOneGoodDetail* refused = open();
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->CanPrint);
    EXPECT_FALSE(refused->btnPrint->Visible);
}

// Esc on the movement table closes it even inside a class: its 上一级
// answers only its button.
TEST_F(BookWindows, EscClosesTheMovementTableInsideAClass)
{
    AcceptConditions();
    QPointer<TfrmStockChange> t = OpenStockChange();
    ASSERT_FALSE(t.isNull());
    SelectRow(t->GrdMain, "ID", "00002");
    t->GridDblClick();
    ASSERT_EQ(t->ParentId, "00002");
    ASSERT_TRUE(t->btnReturn->Enabled);
    karst::uitest::PressKeyOn(t->GrdMain->Grid(), VK_ESCAPE);
    karst::uitest::ProcessEvents();
    EXPECT_TRUE(t.isNull());
}

TEST_F(BookWindows, MovementTableFromTheMenuWalksItsTreeAndDrillsToTheLedgerByTheDispatcher)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    AcceptConditions();
    OpenFunctionByCaption(0, 0, "全能进销存变动表");
    auto* t = Child<TfrmStockChange>();
    ASSERT_NE(t, nullptr);
    const std::string end = t->Params->GetParamValue(19);
    const int cls = RowOf(t->GrdMain, "ID", "00002");
    ASSERT_GT(cls, 0);
    EXPECT_NEAR(Number(t->GrdMain, "Num", cls),
                Real("select coalesce(sum(Num), 0) from d_StockMove where Gid like '00002%' and Date <= '" + end + "'"),
                0.001);
    EXPECT_EQ(Cell(t->GrdMain, "FIX", cls).substr(Cell(t->GrdMain, "FIX", cls).size() - 2), "..");
    t->GrdMain->Row = cls;
    t->GridDblClick();
    EXPECT_EQ(t->ParentId, "00002");
    EXPECT_TRUE(t->btnReturn->Enabled);

    // 明细账 goes through the dispatcher with the goods hidden and the
    // dates of this table.
    const std::string begin = t->Params->GetParamValue(18);
    Record("OpenOneGoodDetail", true, [&](const TOpenerArgs& a) {
        auto* list = static_cast<const TParamsList*>(a.Params);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetParamValue(3), Ram);
        EXPECT_FALSE(list->FindTerm(3)->Visible);
        EXPECT_FALSE(list->FindTerm(9)->Visible);
        EXPECT_TRUE(list->FindTerm(18)->Visible);
        EXPECT_EQ(list->GetParamValue(18), begin);
        EXPECT_EQ(list->GetParamValue(19), end);
    });
    SelectRow(t->GrdMain, "ID", Ram);
    t->DetailClick();
    ASSERT_EQ(Calls.size(), 1u);

    // Lists: 部份列表 on a goods refuses; 全部列表 lists every goods.
    Choose(0);
    ExpectMsg("只能对一类进行部分列表！");
    t->ListClick();
    Choose(1);
    t->ListClick();
    TfrmStockChange* l = nullptr;
    for (int i = 0; i < Main->MDIChildCount(); ++i)
        if (auto* f = dynamic_cast<TfrmStockChange*>(Main->MDIChildren(i)); f && f->Kind == 'L')
            l = f;
    ASSERT_NE(l, nullptr);
    int goods = 0;
    for (int r = 1; r < l->GrdMain->RowCount; ++r)
        if (!Cell(l->GrdMain, "ID", r).empty())
            ++goods;
    EXPECT_EQ(goods, 10);
    EXPECT_FALSE(l->cbUnchanged->Enabled);
    EXPECT_FALSE(l->tbtList->Visible);
}

} // namespace
} // namespace bookstest
