// The trade books on the demo set after the scripted bills: a stock count
// and the drafts it makes, purchase advice, receivable and payable books
// against the partner movements, bill balances and invoices, and the order
// books against the orders' lines and what was executed of them.
#include "BooksFixture.h"

#include "BookDrafts.h"
#include "CheckCountDrafts.h"
#include "BookRecipe.h"
#include "ParamsList.h"
#include "uBillData.h"
#include "uClientDM.h"
#include "uOrderGatherBook.h"

#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace karst::books;

namespace bookstest {
namespace {

// The helpers give every test two routes to a figure: a stored procedure called through Exec or
// SaveCount, and a plain SQL sum over the movement tables through StockMoves or ArapSum. A test
// compares the two, so the sums must stay independent of the procedures they check.
class TradeBooks : public BooksTest {
protected:
    // Names and values pair up by position, so both lists must keep the same order and length. The
    // return value is the procedure's own result code; output parameters are read from outs
    // afterwards.
    int Exec(const std::string& proc, const std::vector<std::string>& names, const std::vector<Variant>& values,
             TParams* outs = nullptr)
    {
        // Stands in when the caller passes no outs, so a caller interested in the result code
        // alone may leave the argument away.
        TParams local;
        return DmExecuteProc(proc, names, values, outs ? outs : &local);
    }
    // One entry for every step in a count's life, chosen by kind: 'A' adds, 'C' takes the lock,
    // 'R' releases it, 'E' changes and 'D' deletes. The operator goes in as both @EId and
    // @ModiEId, and the count date is fixed at 03-26, the day the first test uses. Pass mid 0 when
    // adding; the new number comes back in newMid.
    int SaveCount(char kind, int mid, const std::string& eid, const std::string& sid = MainStock,
                  const std::string& name = {}, int* newMid = nullptr)
    {
        TParams outs;
        const int rc = Exec("d_Jxc_SaveCheckCount",
                            {"@MID", "@FullName", "@Sid", "@Date", "@EId", "@ModiDate", "@ModiEId", "@Memo", "@Tag",
                             "@cKind"},
                            {Variant(mid), Variant(name), Variant(sid), Variant(Date("03-26")), Variant(eid),
                             Variant(Date("03-26")), Variant(eid), Variant(""), Variant(0), Variant(std::string(1, kind))},
                            &outs);
        // @MID is read back whatever rc says, so a caller has to check the result code before
        // relying on the number.
        if (newMid)
            *newMid = outs.ParamByName("@MID").AsInteger();
        return rc;
    }
    // Net quantity from the movements of one goods in one warehouse. cond is pasted in as raw SQL
    // after "and", so a call without a restriction passes "1 = 1"; goods without movements give 0
    // instead of null through the coalesce.
    double StockMoves(const std::string& gid, const std::string& sid, const std::string& cond)
    {
        return Real("select coalesce(sum(Num), 0) from d_StockMove where Gid = '" + gid + "' and Sid = '" + sid +
                    "' and " + cond);
    }
    // Partner figure of one unit from its movements: receivable (YS) or payable.
    double ArapSum(const std::string& uid, bool receivable, const std::string& cond = "1 = 1")
    {
        // The two kinds of debt sit in separate columns of the same table, so the flag picks the
        // column and the rows stay those of the partner. Callers narrow them by date or bill type
        // through cond.
        return Real(std::string("select coalesce(sum(") + (receivable ? "YSAmount" : "YFAmount") +
                    "), 0) from d_ArapMove where Uid = '" + uid + "' and " + cond);
    }
};

// A count of 总仓 dated before the bills: the book quantity on the day is
// the current stock less what moved after it, both equal to the movements
// up to that day; the count is saved and locked, the other operator is
// refused, and the drafts it makes bring stock to the counted figures.
TEST_F(TradeBooks, ACountBeforeTheBillsMakesDraftsThatBringStockToTheCount)
{
    // The bills must be posted first: the movements dated after 03-26 are what make the current
    // stock differ from the book figure on the count day.
    PostScriptedBills();
    const std::string day = Date("03-26");
    // With @nMid 0 and kind "G" the procedure lists the goods with their current stock. Further
    // down the same procedure, given a saved count's number and a blank kind, returns that count's
    // lines.
    auto current = Proc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind"},
                        {Variant(0), Variant(MainStock), Variant(""), Variant("G")});
    std::vector<TCountLine> count;
    int goods = 0;
    for (current->First(); !current->Eof(); current->Next()) {
        const std::string gid = current->FieldByName("ID")->AsString();
        ++goods;
        EXPECT_NEAR(current->FieldByName("Num")->AsFloat(), StockMoves(gid, MainStock, "1 = 1"), 1e-6) << gid;
        // @Num comes back as the quantity moved after the given date, so current stock less @Num
        // is the stock on that day. Say 9 are in stock now and the later movements sum to -3: the
        // book figure is 9 - (-3) = 12.
        TParams outs;
        Exec("d_CheckCountNum;1", {"@szSid", "@szGid", "@szDate", "@Num", "@Amount"},
             {Variant(MainStock), Variant(gid), Variant(day), Variant(0), Variant(0)}, &outs);
        const double book = current->FieldByName("Num")->AsFloat() - outs.ParamByName("@Num").AsFloat();
        EXPECT_NEAR(book, StockMoves(gid, MainStock, "Date <= '" + day + "'"), 1e-6) << gid;
        // Goods without stock on the day stay out of the count. 内存条 is kept even at zero because
        // it has to supply the overage line below.
        if (book <= 0 && gid != Ram)
            continue;
        // The price is the average cost of the stock on the day, amount over quantity. With a book
        // figure of zero there is no quantity to divide by, so a fixed 280 is used instead.
        const double price = book > 0 ? Real("select coalesce(sum(Amount), 0) / sum(Num) from d_StockMove where Gid = '" +
                                              gid + "' and Sid = '" + MainStock + "' and Date <= '" + day + "'")
                                       : 280.0;
        // Counted and book quantity start out equal, so a line makes a difference only where the
        // test changes CNum afterwards.
        count.push_back({gid, book, book, price});
    }
    // The list is expected to hold one row for each goods that is neither a class nor deleted,
    // including those with no stock at all.
    EXPECT_EQ(goods, static_cast<int>(Real("select count(*) from d_Goods where SonNum = 0 and deleted = 0")));
    // With the count date the one call gives the stock on that day.
    auto onDay = Proc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind", "@szDate"},
                      {Variant(0), Variant(MainStock), Variant(""), Variant("G"), Variant(day)});
    // Giving a date must change the figures and not the set of rows, hence the same number of
    // goods as in the undated list.
    EXPECT_EQ(onDay->RecordCount(), goods);
    for (onDay->First(); !onDay->Eof(); onDay->Next()) {
        const std::string gid = onDay->FieldByName("ID")->AsString();
        EXPECT_NEAR(onDay->FieldByName("Num")->AsFloat(), StockMoves(gid, MainStock, "Date <= '" + day + "'"), 1e-6) << gid;
        EXPECT_NEAR(onDay->FieldByName("Amount")->AsFloat(),
                    Real("select coalesce(sum(Amount), 0) from d_StockMove where Gid = '" + gid + "' and Sid = '" +
                         MainStock + "' and Date <= '" + day + "'"),
                    0.005)
            << gid;
    }
    // One line is needed for the overage and another for the loss; with fewer the rest of the test
    // has nothing to work on.
    ASSERT_GE(count.size(), 2u);
    // 内存条 counted 2 above its book figure, another goods 1 below.
    int ramAt = -1, lossAt = -1;
    // The loss goes to the first other goods with at least 1 in the books, so that taking 1 off
    // cannot make the counted quantity negative.
    for (int i = 0; i < static_cast<int>(count.size()); ++i) {
        if (count[i].Gid == Ram)
            ramAt = i;
        else if (lossAt < 0 && count[i].Num >= 1)
            lossAt = i;
    }
    ASSERT_GE(ramAt, 0);
    ASSERT_GE(lossAt, 0);
    // The differences to expect from here on are +2 for 内存条, -1 for the goods at lossAt and 0 for
    // all the other lines.
    count[ramAt].CNum += 2;
    count[lossAt].CNum -= 1;

    // The heading has to exist before its lines, which are stored under the number returned here.
    // A failed save therefore ends the test at once.
    int mid = 0;
    ASSERT_EQ(SaveCount('A', 0, "00000", MainStock, "三月盘点", &mid), 0);
    ASSERT_GT(mid, 0);
    for (const TCountLine& l : count)
        ASSERT_EQ(Exec("d_Jxc_SaveCheckCountDetail",
                       {"@MID", "@Gid", "@Block", "@Num", "@CNum", "@BlockNo", "@Price", "@CostKind", "@OutDate", "@Date"},
                       {Variant(mid), Variant(l.Gid), Variant(""), Variant(l.Num), Variant(l.CNum), Variant(0),
                        Variant(l.Price), Variant("0"), Variant(""), Variant(day)}),
                  0);
    // Reading the count back by its number must give the lines in the order they were saved, since
    // the loop below walks the vector and the data set side by side.
    auto saved = Proc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind"},
                      {Variant(mid), Variant(MainStock), Variant(""), Variant("")});
    ASSERT_EQ(saved->RecordCount(), static_cast<int>(count.size()));
    saved->First();
    for (const TCountLine& l : count) {
        EXPECT_EQ(saved->FieldByName("GID")->AsString(), l.Gid);
        // YKNum is counted less book with its sign kept: 2 for the overage line, -1 for the loss
        // line.
        EXPECT_NEAR(saved->FieldByName("YKNum")->AsFloat(), l.CNum - l.Num, 1e-9);
        saved->Next();
    }

    // The lock: taken by its holder (again too), refused to anyone else for
    // taking, changing and deleting until released.
    const std::string other = "0000100001";
    // A second 'C' by the same operator also returns 0, so taking the lock can be repeated, while
    // the other operator gets -1 for each of the three actions tried.
    EXPECT_EQ(SaveCount('C', mid, "00000"), 0);
    EXPECT_EQ(SaveCount('C', mid, "00000"), 0);
    EXPECT_EQ(SaveCount('C', mid, other), -1);
    EXPECT_EQ(SaveCount('E', mid, other, MainStock, "改名"), -1);
    EXPECT_EQ(SaveCount('D', mid, other), -1);
    // A refusal code alone does not show that nothing was written, so the name and the number of
    // lines are read back after the refused change and the refused deletion.
    EXPECT_EQ(Scalar("select FullName from d_CheckCount where Mid = " + std::to_string(mid)).toString(), "三月盘点");
    EXPECT_EQ(Real("select count(*) from d_checkCountDetail where Mid = " + std::to_string(mid)),
              static_cast<double>(count.size()));
    EXPECT_EQ(SaveCount('E', mid, "00000", MainStock, ""), 0);   // a blank name keeps the old one
    EXPECT_EQ(Scalar("select FullName from d_CheckCount where Mid = " + std::to_string(mid)).toString(), "三月盘点");
    EXPECT_EQ(SaveCount('R', mid, "00000"), 0);
    // The other operator can take the lock once it is released, and gives it back at once. Left
    // locked, the count would refuse the deletion by 00000 at the end of the test.
    EXPECT_EQ(SaveCount('C', mid, other), 0);
    EXPECT_EQ(SaveCount('R', mid, other), 0);

    // The drafts: one overage and one loss, positive quantities.
    TBookLines overage, loss;
    // Lines whose counted quantity equals the book quantity make no draft row, so however many
    // goods were counted, the two changed ones are the ones that come out.
    SplitCountLines(count, MainStock, day, 3, overage, loss);
    ASSERT_EQ(overage.Rows.size(), 1u);
    ASSERT_EQ(loss.Rows.size(), 1u);
    EXPECT_EQ(overage.Rows[0].Gid, Ram);
    EXPECT_DOUBLE_EQ(overage.Rows[0].Num, 2);
    // The loss is 1 and not -1: the direction lies in the bill type of the row, which also decides
    // the title and the number of the draft below.
    EXPECT_DOUBLE_EQ(loss.Rows[0].Num, 1);
    // The movements after the count day are taken before the drafts are saved. The drafts carry
    // the count date, so they do not belong to this figure, and the closing check adds it to the
    // counted quantity.
    std::map<std::string, double> later;
    for (const TCountLine& l : count)
        later[l.Gid] = StockMoves(l.Gid, MainStock, "Date > '" + day + "'");
    for (auto* lines : {&overage, &loss}) {
        // The title takes its type from the first row, as all rows of one draft share it. Putting
        // that type into the number keeps the two drafts' numbers apart.
        TBookTitle t = CountDraftTitle(lines->Rows[0].BilType, MainStock, day, 3, "00000", *lines);
        t.Number = "PD-" + std::to_string(lines->Rows[0].BilType);
        std::string g, u, b, s;
        int id = 0;
        ASSERT_EQ(DmSaveBil(t, *lines, g, u, b, s, id, 'S'), 0) << lines->Rows[0].BilType;
    }
    // Two figures must come right: the movements up to the count day give the counted quantity,
    // and the current stock in d_stockGoods gives that plus the later movements. Say 10 in the
    // books, 12 counted and 3 gone since: 12 on the day and 12 - 3 = 9 now.
    for (const TCountLine& l : count) {
        EXPECT_NEAR(StockMoves(l.Gid, MainStock, "Date <= '" + day + "'"), l.CNum, 1e-6) << l.Gid;
        EXPECT_NEAR(Real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + l.Gid + "' and SId = '" +
                         MainStock + "'"),
                    l.CNum + later[l.Gid], 1e-6)
            << l.Gid;
    }

    // Deleting by its holder removes the lines with it.
    EXPECT_EQ(SaveCount('D', mid, "00000"), 0);
    EXPECT_EQ(Real("select count(*) from d_checkCountDetail where Mid = " + std::to_string(mid)), 0);
}

// Each refusal is checked twice, by a negative result code and by a table that is still empty. The
// last case locks a count number that does not exist, which must also fail instead of passing as
// done.
TEST_F(TradeBooks, ACountNeedsAWarehouseAndLinesNeedASavedCount)
{
    int mid = 0;
    EXPECT_LT(SaveCount('A', 0, "00000", "", "无仓库", &mid), 0);
    EXPECT_EQ(Real("select count(*) from d_CheckCount"), 0);
    // @MID 0 is the number of a count not yet saved. The goods and both quantities are given
    // properly, so the missing count is what is left to refuse the line for.
    EXPECT_LT(Exec("d_Jxc_SaveCheckCountDetail", {"@MID", "@Gid", "@Num", "@CNum"},
                   {Variant(0), Variant(Ram), Variant(1), Variant(1)}),
              0);
    EXPECT_EQ(Real("select count(*) from d_checkCountDetail"), 0);
    EXPECT_LT(SaveCount('C', 999, "00000"), 0);
}

// Advice per goods: sales less returns over the days, the safety days'
// need, less stock and open purchase orders, rounded up.
TEST_F(TradeBooks, AdviceIsTheSafetyNeedLessStockAndOpenOrders)
{
    // The figures worked out below, such as the 13 sold, come from these bills.
    PostScriptedBills();
    // An update that matches no row succeeds silently, so the goods must be known to exist before
    // its safety days and supplier are set.
    ASSERT_EQ(Real("select count(*) from d_Goods where Id = '" + std::string(Ram) + "'"), 1);
    // 300 safety days make the need large, 13 / 31 × 300 ≈ 125.8. The expected advice below is the
    // plain difference without a floor at zero, so it holds while this need exceeds the stock and
    // the 3 on order.
    ClientSession::Exec("update d_Goods set SafeDay = 300, Uid = '" + std::string(Supplier) + "' where Id = '" + Ram + "'");
    // An open purchase order of 5 with 2 received, a completed one ignored,
    // and a sales order ignored.
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid, orderover) values"
                        " (9001, 1, '" + Date("03-01") + "', 'PO1', '" + Supplier + "', 0),"
                        " (9002, 1, '" + Date("03-01") + "', 'PO2', '" + Supplier + "', 1),"
                        " (9003, 11, '" + Date("03-01") + "', 'SO1', '" + Client + "', 0)");
    // The open remainder is 5 - 2 = 3. The other quantities are chosen to show up if counted by
    // mistake: the completed order would make it 3 + 7 = 10, the sales order 3 + 9 = 12.
    ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, Gid, Num, toNum) values"
                        " (9001, 1, '" + std::string(Ram) + "', 5, 2), (9002, 1, '" + Ram + "', 7, 0),"
                        " (9003, 11, '" + Ram + "', 9, 0)");
    auto ds = Proc("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
                   {Variant(""), Variant(""), Variant(Date("03-01")), Variant(Date("03-31"))});
    // Without this flag the test would pass when the goods is missing from the advice, because the
    // checks inside the loop would not run.
    bool seen = false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        if (ds->FieldByName("id")->AsString() != Ram)
            continue;
        seen = true;
        // Sales 15 + 2 − 2 (reversed) − 2 returned = 13 over 31 days.
        const double daySale = 13.0 / 31;
        // The stock is summed over every warehouse, as the advice is per goods and its call names
        // no warehouse.
        const double stock = Real("select sum(Num) from d_StockMove where Gid = '" + std::string(Ram) + "'");
        EXPECT_NEAR(ds->FieldByName("saleNum")->AsFloat(), 13, 1e-9);
        EXPECT_NEAR(ds->FieldByName("daySale")->AsFloat(), daySale, 1e-9);
        EXPECT_NEAR(ds->FieldByName("safeNum")->AsFloat(), daySale * 300, 1e-9);
        EXPECT_NEAR(ds->FieldByName("stockNum")->AsFloat(), stock, 1e-9);
        EXPECT_NEAR(ds->FieldByName("orderNum")->AsFloat(), 3, 1e-9);
        // The fraction of a piece is rounded up: 125.806 less the stock and 3, then the next whole
        // number, so the advised purchase covers the need in full.
        EXPECT_NEAR(ds->FieldByName("adviseNum")->AsFloat(), std::ceil(daySale * 300 - stock - 3), 1e-9);
        EXPECT_EQ(ds->FieldByName("uid")->AsString(), Supplier);
        EXPECT_NEAR(ds->FieldByName("Price")->AsFloat(),
                    Real("select recBuyPrice from d_Goods where Id = '" + std::string(Ram) + "'"), 1e-9);
    }
    EXPECT_TRUE(seen);
    // A supplier filter keeps only that supplier's goods; no need gives 0.
    ds = Proc("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
              {Variant(""), Variant(Client), Variant(Date("03-01")), Variant(Date("03-31"))});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // This tests that the supplier's id starts with the one asked for, so partners below a
        // class would pass as well as the partner itself.
        EXPECT_EQ(ds->FieldByName("uid")->AsString().rfind(Client, 0), 0u);
        EXPECT_GE(ds->FieldByName("adviseNum")->AsFloat(), 0);
    }
}

// Goods the consignee sold and settled are sales of the period: the
// settlement counts, a settlement reversed red counts no more, and the
// sending itself is no sale.
TEST_F(TradeBooks, AdviceCountsConsignmentSettlementsAsSales)
{
    ClientSession::Exec("update d_Goods set SafeDay = 31, Uid = '" + std::string(Supplier) + "' where Id = '" + Ram + "'");
    // Gives sales, stock and advice of 内存条 in that order, and is run before and after the bills.
    // The Locate is checked with EXPECT because ASSERT can only be used where the function returns
    // nothing; it also moves to the row that is read next.
    auto Advice = [&] {
        auto ds = Proc("d_getadvise", {"@GId", "@UId", "@startDay", "@EndDay"},
                       {Variant(Ram), Variant(""), Variant(Date("03-01")), Variant(Date("03-31"))});
        EXPECT_TRUE(ds->Locate("id", Variant(Ram)));
        return std::make_tuple(ds->FieldByName("saleNum")->AsFloat(), ds->FieldByName("stockNum")->AsFloat(),
                               ds->FieldByName("adviseNum")->AsFloat());
    };
    // The sales already in the period are taken first, so the check further down rests on the rise
    // alone and not on what the demo set holds.
    const auto before = Advice();
    // 10 are sent, 6 and 2 settled, and the 2 reversed, so sales rise by 6 + 2 - 2 = 6. Counting
    // the sending would give 16, and missing the reversal 8.
    ASSERT_EQ(Post(51, "03-02", MainStock, "", Client, {{Ram, 10, 300}}), 0);
    ASSERT_EQ(Post(53, "03-05", MainStock, "", Client, {{Ram, 6, 400}}), 0);
    int settled = 0;
    ASSERT_EQ(Post(53, "03-06", MainStock, "", Client, {{Ram, 2, 400}}, &settled), 0);
    ASSERT_GE(Red(settled, "03-07"), 0);
    const auto after = Advice();
    // Sales rise by 6; the safety days equal the 31 days, so the safety
    // need is the period's sales, less what is in stock (nothing on order).
    const double sales = std::get<0>(after);
    EXPECT_NEAR(sales - std::get<0>(before), 6, 1e-9);
    const double stock = Real("select sum(Num) from d_StockMove where Gid = '" + std::string(Ram) + "'");
    EXPECT_NEAR(std::get<1>(after), stock, 1e-9);
    // The 1e-9 is taken off before rounding up so that a whole number with a trace of floating
    // point error, such as 6.0000000001, stays 6 and does not become 7. Sales at or below the
    // stock give no advice, thus 0.
    EXPECT_NEAR(std::get<2>(after), sales > stock ? std::ceil(sales - stock - 1e-9) : 0, 1e-9);
}

// Receivables and payables against the partner movements and the bills.
TEST_F(TradeBooks, PartnerBooksAgreeWithTheMovementsTheDetailAndTheBalances)
{
    const std::string from = Date("03-01"), to = Date("03-31");
    // The demo set's own March bills, so that the scripted bills' share can
    // be told apart.
    auto Period = [&](bool receivable, const char* uid) {
        // @mode chooses the book, "1" for receivables and "0" for payables. With @islie 1 and one
        // partner's id the figures wanted are those of the row the data set opens on.
        auto ds = Proc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                       {Variant(receivable ? "1" : "0"), Variant(1), Variant(uid), Variant(from), Variant(to)});
        return std::pair<double, double>(ds->FieldByName("debit")->AsFloat(), ds->FieldByName("credit")->AsFloat());
    };
    // These must be read before the scripted bills are posted; afterwards the two shares could no
    // longer be separated and the amounts worked out by hand would not fit.
    const auto clientBefore = Period(true, Client), supplierBefore = Period(false, Supplier);
    PostScriptedBills();
    // A known limit makes the excess in CaoEr checkable: a closing balance of 1500 would give 500,
    // one of 1000 or less gives 0.
    ClientSession::Exec("update d_Utype set YSlimit = 1000 where Id = '" + std::string(Client) + "'");
    struct Side {
        bool receivable;
        const char* uid;
        double debit, credit;   // worked out by hand from the scripted bills
    };
    // Sale 15 × 340 × 0.9 = 4590, the reversed sale 680 − 680 in the debit
    // column, a return of 2 × 306 = 612; purchases 2600 + 2800 payable.
    const Side sides[] = {{true, Client, clientBefore.first + 4590, clientBefore.second + 612},
                          {false, Supplier, supplierBefore.first, supplierBefore.second + 5400}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.uid);
        auto book = Proc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                         {Variant(side.receivable ? "1" : "0"), Variant(1), Variant(""), Variant(from), Variant(to)});
        // Closing balance of each listed partner by id. It is kept past the loop because the tree
        // check at the end adds these up per class.
        std::map<std::string, double> qm;
        double qc = 0, debit = 0, credit = 0, limit = 0, over = 0;
        for (book->First(); !book->Eof(); book->Next()) {
            const std::string id = book->FieldByName("ID")->AsString();
            qm[id] = book->FieldByName("QM")->AsFloat();
            // Every partner in the book is checked against its movements, not just the one the
            // scripted bills belong to.
            EXPECT_NEAR(qm[id], ArapSum(id, side.receivable, "Date <= '" + to + "'"), 0.005) << id;
            if (id == side.uid) {
                qc = book->FieldByName("QC")->AsFloat();
                debit = book->FieldByName("debit")->AsFloat();
                credit = book->FieldByName("credit")->AsFloat();
                limit = book->FieldByName("YSlimit")->AsFloat();
                over = book->FieldByName("CaoEr")->AsFloat();
            }
        }
        ASSERT_TRUE(qm.count(side.uid));
        // The opening balance takes in rows of bill type 0 whatever their date, besides everything
        // before the period. Selecting by date alone would drop such a row when it is dated within
        // the period.
        EXPECT_NEAR(qc, ArapSum(side.uid, side.receivable, "(BilType = 0 or Date < '" + from + "')"), 0.005);
        EXPECT_NEAR(debit, side.debit, 0.005);
        EXPECT_NEAR(credit, side.credit, 0.005);
        // The balance stored with the partner has no date while QM stops at 03-31, so the two
        // agree as long as no movement is dated after the period.
        EXPECT_NEAR(qm[side.uid],
                    Real(std::string("select ") + (side.receivable ? "YSamount" : "YFamount") +
                         " from d_Utype where Id = '" + side.uid + "'"),
                    0.005);
        if (side.receivable) {
            EXPECT_DOUBLE_EQ(limit, 1000);
            EXPECT_NEAR(over, qm[side.uid] > 1000 ? qm[side.uid] - 1000 : 0, 0.005);
        }

        // The detail: the running balance from the opening ends at QM, the
        // reversal sits in its original's column with a negative amount.
        auto detail = Proc("D_APAPDetail;1", {"@mode", "@UID", "@szBeginDate", "@szEndDate"},
                           {Variant(side.receivable ? 1 : 0), Variant(side.uid), Variant(from), Variant(to)});
        // The balance starts from the book's opening figure and is carried through the rows. Debit
        // raises a receivable and credit lowers it; for a payable it is the other way round.
        double balance = qc, negDebit = 0;
        for (detail->First(); !detail->Eof(); detail->Next()) {
            const double d = detail->FieldByName("debit")->AsFloat(), c = detail->FieldByName("credit")->AsFloat();
            balance += side.receivable ? d - c : c - d;
            // The running balance cannot show a reversal in the wrong column, since -680 in debit
            // and +680 in credit change it alike. The sign and the sum of the debits on red rows
            // are therefore checked separately.
            if (detail->FieldByName("Red")->AsString() == "T") {
                EXPECT_LT(side.receivable ? d : c, 0);
                negDebit += d;
            }
        }
        EXPECT_NEAR(balance, qm[side.uid], 0.005);
        if (side.receivable) {
            EXPECT_NEAR(negDebit, -680, 0.005);
        }

        // The tree: a class is the sum of its members.
        auto tree = Proc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                         {Variant(side.receivable ? "1" : "0"), Variant(0), Variant(""), Variant(from), Variant(to)});
        // Ids are built from their parents' ids, so a class is found as a prefix: 00002 takes in
        // 0000200002. A partner without members matches itself, and the same check serves classes
        // and single partners.
        for (tree->First(); !tree->Eof(); tree->Next()) {
            const std::string id = tree->FieldByName("ID")->AsString();
            double members = 0;
            for (const auto& [leaf, v] : qm)
                if (leaf.rfind(id, 0) == 0)
                    members += v;
            EXPECT_NEAR(tree->FieldByName("QM")->AsFloat(), members, 0.005) << id;
        }
    }

    // Bill balances: what is left equals the view's balance.
    auto bal = Proc("d_Jxc_BalanceQuery;1", {"@Uid", "@StartDate", "@EndDate", "@ckind"},
                    {Variant(Client), Variant(from), Variant(to), Variant("S")});
    int sales = 0;
    for (bal->First(); !bal->Eof(); bal->Next()) {
        const int bil = bal->FieldByName("BilID")->AsInteger();
        // What remains open on a bill is its amount less what was settled and what was returned,
        // worked out here from the query's columns so that the view serves as a second source.
        const double ye = bal->FieldByName("Amount")->AsFloat() - bal->FieldByName("YFAmount")->AsFloat() -
                          bal->FieldByName("BackAmount")->AsFloat();
        EXPECT_NEAR(ye, Real("select BalanceAmount from d_view_VchBalance where BilId = " + std::to_string(bil)), 0.005);
        // The comparison is made first and then added as 0 or 1, which counts the rows of type 12,
        // the sales.
        sales += bal->FieldByName("Biltype")->AsInteger() == 12;
    }
    EXPECT_EQ(sales, 1);   // the reversed sale and its reversal are left out
}

// A 停用 client that still owes stays in the receivables book, so that the
// book adds up to the receivables; one without any figures is left out.
TEST_F(TradeBooks, StoppedPartnersWithABalanceStayInTheirBook)
{
    const std::string from = Date("03-01"), to = Date("03-31");
    ClientSession::Exec("update d_Utype set deleted = 1 where Id = '0000200002'");   // owes 16,746.60
    // This partner is stopped as well but has no movements, so the two differ in nothing but the
    // balance, and that alone must decide whether a stopped partner is listed.
    ClientSession::Exec("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient, deleted) values"
                        " ('0000200009', '00002', 0, '02009', '旧客户', 1, 1)");
    // SonNum holds the number of children, so the class has to be told of the row inserted
    // directly into the table.
    ClientSession::Exec("update d_Utype set SonNum = SonNum + 1 where Id = '00002'");
    // Guards the premise: if this client owed nothing, its absence from the book would be right
    // and the test would show nothing.
    ASSERT_GT(Real("select YSamount from d_Utype where Id = '0000200002'"), 1);
    auto list = Proc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                     {Variant("1"), Variant(1), Variant("00002"), Variant(from), Variant(to)});
    std::set<std::string> ids;
    double listed = 0;
    for (list->First(); !list->Eof(); list->Next()) {
        ids.insert(list->FieldByName("ID")->AsString());
        listed += list->FieldByName("QM")->AsFloat();
    }
    EXPECT_TRUE(ids.count("0000200002"));
    EXPECT_FALSE(ids.count("0000200009"));
    // The comparison sum does not look at deleted, so a book that dropped the stopped client would
    // fall short by its whole balance.
    EXPECT_NEAR(listed, Real("select sum(YSamount) from d_Utype where ParId = '00002' and SonNum = 0"), 0.005);
    auto tree = Proc("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                     {Variant("1"), Variant(0), Variant(""), Variant(from), Variant(to)});
    // The class row of the tree must carry the same total as the list of its members, so the
    // stopped client's debt has to be in there too.
    for (tree->First(); !tree->Eof(); tree->Next())
        if (tree->FieldByName("ID")->AsString() == "00002")
            EXPECT_NEAR(tree->FieldByName("QM")->AsFloat(), listed, 0.005);
}

// One procedure both lists and saves, depending on @cMode: BILL and ROW list, UBILL and UROW store
// an invoice for a bill or for a line. The test lists first to get real keys, saves with them,
// then lists again to see what was kept.
TEST_F(TradeBooks, InvoicesPerBillAndPerLineAreSavedReloadedAndANegativeOneRefused)
{
    PostScriptedBills();
    const std::string from = Date("03-01"), to = Date("03-31");
    // Shared by all calls below, so each value list must follow this order, with blanks or zeros
    // where a mode has no use for a parameter.
    const std::vector<std::string> names{"@szBeginDate", "@szEndDate", "@szUID", "@cMode", "@BilID",
                                         "@dAmount", "@lMode", "@szEID", "@InvoceDate", "@InvoceNumber"};
    auto bills = Proc("D_ARAP_InvoiceManage;1", names,
                      {Variant(from), Variant(to), Variant(""), Variant("BILL"), Variant(0), Variant(0), Variant("ALLOK"),
                       Variant(""), Variant(""), Variant("")});
    ASSERT_GT(bills->RecordCount(), 0);
    // A sale cancelled by its red reversal is no sale to invoice: neither
    // it nor the reversal is listed.
    const std::string inRange = "Draft = 2 and BilType in (2, 3, 12, 13) and Date >= '" + from + "' and Date <= '" + to + "'";
    // Makes sure the period holds a reversal at all; otherwise the two counts compared next would
    // agree even if reversals were not left out.
    ASSERT_GT(Real("select count(*) from d_Bilndx where " + inRange + " and Red = 'T'"), 0);
    EXPECT_EQ(bills->RecordCount(),
              Real("select count(*) from d_Bilndx where " + inRange + " and Red <> 'T' and RedOld <> 'T'"));
    // Equal counts could still hide one wrong row in place of a right one, so each listed bill is
    // looked up on its own.
    for (bills->First(); !bills->Eof(); bills->Next())
        EXPECT_EQ(Real("select count(*) from d_Bilndx where BilId = " + bills->FieldByName("BILID")->AsString() +
                       " and (Red = 'T' or RedOld = 'T')"),
                  0);
    bills->First();
    const int bil = bills->FieldByName("BILID")->AsInteger();
    auto rows = Proc("D_ARAP_InvoiceManage;1", names,
                     {Variant(from), Variant(to), Variant(""), Variant("ROW"), Variant(0), Variant(0), Variant("ALLOK"),
                      Variant(""), Variant(""), Variant("")});
    ASSERT_GT(rows->RecordCount(), 0);
    rows->First();
    // BilCode is the key under which a line is invoiced, as BILID is for a whole bill; both are
    // reused in the saves below.
    const int line = rows->FieldByName("BilCode")->AsInteger();

    // key is a bill's id or a line's BilCode, depending on mode, and rc is the result code to
    // expect.
    struct Save {
        const char* mode;
        int key;
        double amount;
        int rc;
    };
    // The order matters. The second save for the bill must replace 100.5 by 120, and the negative
    // ones come after the valid ones so that the reload shows whether a refused amount overwrote
    // anything. A line that does not exist gives -2, not the -1 of a negative amount.
    const Save saves[] = {{"UBILL", bil, 100.5, 0}, {"UBILL", bil, 120, 0}, {"UROW", line, 30, 0},
                          {"UBILL", bil, -1, -1},   {"UROW", line, -5, -1}, {"UROW", 999999, 5, -2}};
    for (const Save& s : saves)
        EXPECT_EQ(Exec("D_ARAP_InvoiceManage;1", names,
                       {Variant(from), Variant(to), Variant(""), Variant(s.mode), Variant(s.key), Variant(s.amount),
                        Variant(""), Variant("00000"), Variant(Date("03-31")), Variant("FP-1")}),
                  s.rc)
            << s.mode << " " << s.amount;
    // Six saves leave two rows, one for the bill and one for the line: the repeated save updated
    // its row and the three refused ones added none.
    EXPECT_EQ(Real("select count(*) from d_Invoice"), 2);
    bills = Proc("D_ARAP_InvoiceManage;1", names,
                 {Variant(from), Variant(to), Variant(""), Variant("BILL"), Variant(0), Variant(0), Variant("ALLOK"),
                  Variant(""), Variant(""), Variant("")});
    for (bills->First(); !bills->Eof(); bills->Next())
        if (bills->FieldByName("BILID")->AsInteger() == bil) {
            EXPECT_DOUBLE_EQ(bills->FieldByName("invoceAmount")->AsFloat(), 120);
            EXPECT_EQ(bills->FieldByName("InvoceNumber")->AsString(), "FP-1");
        }
    rows = Proc("D_ARAP_InvoiceManage;1", names,
                {Variant(from), Variant(to), Variant(""), Variant("ROW"), Variant(0), Variant(0), Variant("ALLOK"),
                 Variant(""), Variant(""), Variant("")});
    // The 120 stored for a whole bill must not appear on its lines: apart from the line invoiced
    // with 30, each shows 0.
    for (rows->First(); !rows->Eof(); rows->Next())
        EXPECT_DOUBLE_EQ(rows->FieldByName("invoceAmount")->AsFloat(),
                         rows->FieldByName("BilCode")->AsInteger() == line ? 30 : 0);
}

// Order lines at a tax-included price of 0.97 (0.86 before tax, rounded
// to the price digits, on amounts worked from the unrounded price): what
// was received is its share of the line's amounts, so a line received in
// full shows what was ordered and nothing left, and received and left add
// up to what was ordered.
TEST_F(TradeBooks, OrderBooksReceiveTheShareOfTheLinesAmounts)
{
    // The amounts expose a calculation from the rounded price. 1000 × 0.97 / 1.13 gives 858.41,
    // but 1000 × 0.86 would give 860. For the 400 received the share is 858.41 × 400 / 1000 =
    // 343.36, where the rounded price would give 344.
    const std::string day = Date("03-10");
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid, Eid, todate) values"
                        " (9201, 1, '" + day + "', 'PO-T', '" + Supplier + "', '00000', '')");
    // Two lines of the same goods, one received in full and one at 400 of 1000, so the grouped
    // figures below mix a finished line with a part one.
    ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, date, Gid, Sid, Num, toNum, price, DiscountPrice,"
                        " discountAmount, TaxPrice, TaxAmount) values"
                        " (9201, 1, '" + day + "', '" + std::string(Ram) + "', '" + MainStock + "', 1000, 1000, 0.86, 0.86,"
                        " 858.41, 0.97, 970),"
                        " (9201, 1, '" + day + "', '" + Ram + "', '" + MainStock + "', 1000, 400, 0.86, 0.86, 858.41, 0.97, 970)");
    const std::vector<std::string> names{"@cMode", "@ButOrSale", "@islie", "@UId", "@GID", "@EId", "@szBeginDate",
                                         "@szEndDate"};
    auto ds = Proc("D_Jxc_OrderGatherBook;1", names,
                   {Variant("G"), Variant(0), Variant(1), Variant(""), Variant(""), Variant(""), Variant(Date("03-01")),
                    Variant(Date("03-31"))});
    ASSERT_TRUE(ds->Locate("ID", Variant(Ram)));
    EXPECT_NEAR(ds->FieldByName("Amount")->AsFloat(), 2 * 858.41, 1e-6);
    // The full line counts with its whole 858.41 and the other with 343.36, together 1201.77. With
    // the 515.05 left over that makes 1716.82, exactly twice 858.41, so no cent is lost to
    // rounding.
    EXPECT_NEAR(ds->FieldByName("Amount1")->AsFloat(), 858.41 + 343.36, 1e-6);
    EXPECT_NEAR(ds->FieldByName("TaxAmount1")->AsFloat(), 970 + 388, 1e-6);
    // The line received in full must add nothing here; all that is left comes from the second
    // line, 515.05 before tax and 582 with it.
    EXPECT_NEAR(ds->FieldByName("Amount2")->AsFloat(), 858.41 - 343.36, 1e-6);
    EXPECT_NEAR(ds->FieldByName("TaxAmount2")->AsFloat(), 970 - 388, 1e-6);
    auto lines = Proc("D_Jxc_OrderDetailBook;1",
                      {"@cMode", "@ButOrSale", "@UId", "@GID", "@EId", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
                      {Variant("O"), Variant(0), Variant(Supplier), Variant(Ram), Variant(""), Variant(""), Variant(""),
                       Variant(Date("03-01")), Variant(Date("03-31"))});
    double received = 0, left = 0;
    // The line book is read without grouping, so its rows are picked by the order's number and
    // summed, and must give the same two figures as the summary.
    for (lines->First(); !lines->Eof(); lines->Next())
        if (lines->FieldByName("Number")->AsString() == "PO-T") {
            received += lines->FieldByName("DiscountAmount1")->AsFloat();
            left += lines->FieldByName("DiscountAmount2")->AsFloat();
        }
    EXPECT_NEAR(received, 858.41 + 343.36, 1e-6);
    EXPECT_NEAR(left, 858.41 - 343.36, 1e-6);
    auto grouped = Proc("D_Jxc_OrderDetaiL;1",
                        {"@cMode", "@ButOrSale", "@UId", "@EId", "@GID", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
                        {Variant("G"), Variant(0), Variant(""), Variant(""), Variant(Ram), Variant(""), Variant(""),
                         Variant(Date("03-01")), Variant(Date("03-31"))});
    // The grouped line list is a third procedure over the same lines. Its parameter names put @EId
    // before @GID, unlike the line book, so value lists cannot be copied from one call to the
    // other.
    received = left = 0;
    for (grouped->First(); !grouped->Eof(); grouped->Next()) {
        received += grouped->FieldByName("DiscountAmount1")->AsFloat();
        left += grouped->FieldByName("DiscountAmount2")->AsFloat();
    }
    EXPECT_NEAR(received, 858.41 + 343.36, 1e-6);
    EXPECT_NEAR(left, 858.41 - 343.36, 1e-6);
}

// A purchase order of two lines, one half received: the three groups, then
// deletion and forced completion.
TEST_F(TradeBooks, OrderBooksSplitOrderedExecutedAndOutstanding)
{
    const std::string day = Date("03-10");
    // PO-A has a due date and PO-B a blank one; the list of due orders further down must show
    // both.
    ClientSession::Exec("insert into d_Order (BilId, BilType, Date, Number, Uid, Eid, todate) values"
                        " (9101, 1, '" + day + "', 'PO-A', '" + Supplier + "', '00000', '" + Date("03-20") + "'),"
                        " (9102, 1, '" + day + "', 'PO-B', '" + Supplier + "', '00000', '')");
    // Line 1: 10 at 260 (tax price 300), 4 received; line 2: 6 at 100, none.
    ClientSession::Exec("insert into d_OrderDetail (BilId, Biltype, date, Gid, Sid, Num, toNum, price, DiscountPrice,"
                        " discountAmount, TaxPrice, TaxAmount) values"
                        " (9101, 1, '" + day + "', '" + std::string(Ram) + "', '" + MainStock + "', 10, 4, 260, 260, 2600, 300, 3000),"
                        " (9101, 1, '" + day + "', '" + Ram + "', '" + MainStock + "', 6, 0, 100, 100, 600, 100, 600),"
                        " (9102, 1, '" + day + "', '" + Ram + "', '" + MainStock + "', 1, 0, 50, 50, 50, 50, 50)");
    const std::vector<std::string> names{"@cMode", "@ButOrSale", "@islie", "@UId", "@GID", "@EId", "@szBeginDate",
                                         "@szEndDate"};
    // Runs the summary per goods and keeps seven figures per row: ordered quantity and amount,
    // received quantity, amount and tax-included amount, outstanding quantity and amount. It is
    // called again at the end to see what completion and deletion changed.
    auto ByGoods = [&] {
        auto ds = Proc("D_Jxc_OrderGatherBook;1", names,
                       {Variant("G"), Variant(0), Variant(1), Variant(""), Variant(""), Variant(""),
                        Variant(Date("03-01")), Variant(Date("03-31"))});
        std::map<std::string, std::vector<double>> out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out[ds->FieldByName("ID")->AsString()] = {
                ds->FieldByName("Num")->AsFloat(),  ds->FieldByName("Amount")->AsFloat(),
                ds->FieldByName("Num1")->AsFloat(), ds->FieldByName("Amount1")->AsFloat(),
                ds->FieldByName("TaxAmount1")->AsFloat(), ds->FieldByName("Num2")->AsFloat(),
                ds->FieldByName("Amount2")->AsFloat()};
        return out;
    };
    auto groups = ByGoods();
    ASSERT_EQ(groups.size(), 1u);
    // Ordered 10 + 6 + 1 = 17 for 2600 + 600 + 50 = 3250. Received 4 of 10, so 0.4 × 2600 = 1040
    // and 0.4 × 3000 = 1200. Outstanding 6 + 6 + 1 = 13 for 1560 + 600 + 50 = 2210.
    EXPECT_EQ(groups[Ram], (std::vector<double>{17, 3250, 4, 1040, 1200, 13, 2210}));
    // The supplier's view and the line list agree with the goods' view.
    auto byUnit = Proc("D_Jxc_OrderGatherBook;1", names,
                       {Variant("U"), Variant(0), Variant(1), Variant(""), Variant(""), Variant(""),
                        Variant(Date("03-01")), Variant(Date("03-31"))});
    // Both orders are with the same supplier, so grouping by partner must fold the three lines
    // into one row.
    ASSERT_EQ(byUnit->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(byUnit->FieldByName("Num2")->AsFloat(), 13);
    auto lines = Proc("D_Jxc_OrderDetailBook;1",
                      {"@cMode", "@ButOrSale", "@UId", "@GID", "@EId", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
                      {Variant("O"), Variant(0), Variant(Supplier), Variant(Ram), Variant(""), Variant(""), Variant(""),
                       Variant(Date("03-01")), Variant(Date("03-31"))});
    double n1 = 0, n2 = 0;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        n1 += lines->FieldByName("Num1")->AsFloat();
        n2 += lines->FieldByName("Num2")->AsFloat();
    }
    EXPECT_DOUBLE_EQ(n1, 4);
    EXPECT_DOUBLE_EQ(n2, 13);
    // The line list grouped per goods, per supplier and per employee: the
    // same groups in every grouping; the grouping pair comes first, then the
    // date, and no name comes twice (case aside).
    struct Pair {
        const char* mode;
        const char* code;
        const char* name;
    };
    for (const Pair& p : {Pair{"G", "Id", "FullName"}, Pair{"U", "Uid", "UFullName"}, Pair{"E", "Eid", "EFullName"}}) {
        const char* mode = p.mode;
        auto grouped = Proc("D_Jxc_OrderDetaiL;1",
                            {"@cMode", "@ButOrSale", "@UId", "@EId", "@GID", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
                            {Variant(mode), Variant(0), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                             Variant(Date("03-01")), Variant(Date("03-31"))});
        // The column positions are read next, so the test has to stop here if there are fewer than
        // three.
        ASSERT_GE(grouped->FieldCount(), 3);
        EXPECT_EQ(grouped->Fields(0)->FieldName(), p.code);
        EXPECT_EQ(grouped->Fields(1)->FieldName(), p.name);
        EXPECT_EQ(grouped->Fields(2)->FieldName(), "Date");
        // Names go in as upper case and insert reports false for one already present, so two
        // columns that differ only in case are caught too.
        std::set<std::string> seen;
        for (int i = 0; i < grouped->FieldCount(); ++i)
            EXPECT_TRUE(seen.insert(UpperCase(grouped->Fields(i)->FieldName())).second)
                << mode << " " << grouped->Fields(i)->FieldName();
        // Summing over the rows makes the check independent of how many groups a mode yields: the
        // totals must be the same whether the lines are grouped by goods, supplier or employee.
        double sums[4] = {0, 0, 0, 0};
        for (grouped->First(); !grouped->Eof(); grouped->Next()) {
            sums[0] += grouped->FieldByName("Num")->AsFloat();
            sums[1] += grouped->FieldByName("Num1")->AsFloat();
            sums[2] += grouped->FieldByName("DiscountAmount1")->AsFloat();
            sums[3] += grouped->FieldByName("DiscountAmount2")->AsFloat();
        }
        EXPECT_DOUBLE_EQ(sums[0], 17) << mode;
        EXPECT_DOUBLE_EQ(sums[1], 4) << mode;
        EXPECT_DOUBLE_EQ(sums[2], 1040) << mode;
        EXPECT_DOUBLE_EQ(sums[3], 2210) << mode;
    }
    // With 03-25 as the due date, PO-A, due on 03-20, is listed, and PO-B's blank date must not
    // shut it out.
    auto list = Proc("D_Jxc_OrderBil;1",
                     {"@nMode", "@BuyOrSale", "@UID", "@EID", "@ToDate", "@szBeginDate", "@szEndDate"},
                     {Variant(0), Variant(0), Variant(""), Variant(""), Variant(Date("03-25")), Variant(Date("03-01")),
                      Variant(Date("03-31"))});
    // The order due by the date, and the one due at no date.
    ASSERT_EQ(list->RecordCount(), 2);
    EXPECT_EQ(list->FieldByName("NUMBER")->AsString(), "PO-A");
    list->Next();
    EXPECT_EQ(list->FieldByName("NUMBER")->AsString(), "PO-B");

    // kind is "D" to delete an order or "O" to end it by hand; rc is the result code expected at
    // that point of the sequence.
    struct Act {
        int bil;
        const char* kind;
        int rc;
    };
    // The steps build on each other. 9101 cannot be deleted with goods received (-2), is then
    // ended, and after that refuses both a second ending and a deletion (-1). 9102 has nothing
    // received and is deleted, so ending it later finds no order, the same -3 as for the unknown
    // 9999.
    const Act acts[] = {{9101, "D", -2}, {9101, "O", 0}, {9101, "O", -1}, {9101, "D", -1},
                        {9102, "D", 0},  {9102, "O", -3}, {9999, "D", -3}};
    for (const Act& a : acts)
        EXPECT_EQ(Exec("d_Jxc_OrderDo;1", {"@BilId", "@ckind"}, {Variant(a.bil), Variant(a.kind)}), a.rc)
            << a.bil << a.kind;
    EXPECT_EQ(Real("select userover <> 0 and orderover <> 0 from d_Order where BilId = 9101"), 1);
    // Deleting the order must take its lines with it, or they would remain in the table without an
    // order.
    EXPECT_EQ(Real("select count(*) from d_OrderDetail where BilId = 9102"), 0);
    groups = ByGoods();
    // The deleted order's 1 for 50 is gone, 17 - 1 = 16 and 3250 - 50 = 3200. What was received
    // from the ended order stays as it was.
    EXPECT_EQ(groups[Ram], (std::vector<double>{16, 3200, 4, 1040, 1200, 0, 0}));   // completed: nothing outstanding
}

// The month's orders as the clerks leave them: a sales order keyed without
// an employee, 4 of its 10 内存条 delivered (a second delivery of 3 reversed
// red), a sales order of 张伟's, and a purchase order 3 of 8 received and
// then ended by hand. Each grouping of the summary totals every order line
// as the line book does, at the top and in the full list; the lines of no
// employee are a row 其它 whose detail is theirs.
TEST_F(TradeBooks, EveryOrderGroupingTotalsEveryOrderLine)
{
    const std::string desk = "0000100001";
    // The month's orders are these alone.
    ClientSession::Exec("delete from d_OrderDetail");
    ClientSession::Exec("delete from d_Order");
    // Puts both goods into the shop's warehouse, from which the deliveries below are made.
    ASSERT_EQ(Post(2, "03-26", ShopStock, "", Supplier, {{Ram, 50, 250}, {desk, 20, 100}}), 0);
    // Builds an order's title and lines, saves them with kind 'O' and returns the order's BilId.
    // For an order DmSaveBil gives the number of lines saved, unlike the 0 expected for the count
    // drafts saved with 'S'.
    auto saveOrder = [&](int type, const char* number, const char* uid, const char* eid,
                         const std::vector<std::tuple<std::string, double, double>>& lines) {
        karst::documents::TTitleData t;
        t.BilType = type;
        t.Date = Date("03-26");
        t.Number = number;
        t.Uid = uid;
        t.Eid = eid;
        t.Sid = ShopStock;
        t.Period = 3;
        t.InputId = "00000";
        karst::documents::TBilColumns l;
        for (const auto& [gid, num, price] : lines) {
            auto* r = l.AddRow();
            r->BilType = type;
            r->Date = t.Date;
            r->Period = 3;
            r->Uid = uid;
            r->Eid = eid;
            r->Sid = ShopStock;
            r->Gid = gid;
            r->Num = num;
            // No discount is given, so the prices before and after discount are the same and the
            // pre-tax amount is simply quantity times price.
            r->Price = r->DiscountPrice = price;
            r->Amount = r->DiscountAmount = num * price;
            r->Discount = 1;
            r->Tax = 13;
            r->TaxPrice = price * 1.13;
            r->TaxAmount = num * price * 1.13;
            // The tax alone, as the difference of the two amounts: 10 at 340 is 3400 before tax
            // and 3842 with 13 %, so 442. The title's amount adds up the tax-included figures.
            r->taxtotal = r->TaxAmount - r->DiscountAmount;
            t.amount += r->TaxAmount;
        }
        std::string g, u, b, s;
        int id = 0;
        EXPECT_EQ(DmSaveBil(t, l, g, u, b, s, id, 'O'), static_cast<int>(lines.size())) << number;
        // The id is looked up by number, which works because the orders were cleared first and
        // each call uses a number of its own.
        return static_cast<long long>(Real(std::string("select BilId from d_Order where Number = '") + number + "'"));
    };
    // The lowest Rec of an order is the line entered first. Each order here lists 内存条 first, which
    // is the goods postFrom delivers, so the goods of the delivery and of the order line match.
    auto firstLine = [&](long long order) {
        return static_cast<long long>(Real("select min(Rec) from d_OrderDetail where BilId = " + std::to_string(order)));
    };
    // Posts a delivery or a receipt that names the order line it executes. That reference ties the
    // quantity to the order; the id returned lets the caller reverse the bill.
    auto postFrom = [&](int type, const char* uid, long long line, double num, double price) {
        int id = 0;
        EXPECT_EQ(Post(type, "03-27", ShopStock, "", uid, {{Ram, num, price, 1, "", line}}, &id), 0);
        return id;
    };
    // The blank employee makes these the two lines that belong under 其它. They come to 10 + 5 = 15
    // pieces, the figure checked on that row.
    const long long unassigned = saveOrder(11, "SO-M1", Client, "", {{Ram, 10, 340}, {desk, 5, 120}});
    saveOrder(11, "SO-M2", Client, "00001", {{Ram, 6, 300}});
    const long long bought = saveOrder(1, "PO-M1", Supplier, "00002", {{Ram, 8, 240}});
    postFrom(12, Client, firstLine(unassigned), 4, 340);
    const int second = postFrom(12, Client, firstLine(unassigned), 3, 340);
    postFrom(2, Supplier, firstLine(bought), 3, 240);
    // Reversing the second delivery must take its 3 back off the order line, from 7 delivered to
    // 4. The totals below would show 7 if the order were not adjusted.
    EXPECT_EQ(Exec("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                   {Variant(Date("03-28")), Variant(second), Variant("00000"), Variant("")}),
              0);
    // Ended after 3 of 8 were received: the 5 not received must no longer count as outstanding,
    // while ordered and received keep their figures.
    EXPECT_EQ(Exec("d_Jxc_OrderDo;1", {"@BilId", "@ckind"}, {Variant(bought), Variant("O")}), 0);

    const std::string from = Date("03-01"), to = Date("03-31");
    // The nine figures (ordered, delivered, outstanding: quantity, amount,
    // tax-included amount) of a data set's rows, summed.
    const char* const figures[] = {"Num", "Amount", "TaxAmount", "Num1", "Amount1", "TaxAmount1", "Num2", "Amount2",
                                   "TaxAmount2"};
    // Adds up nine columns over all rows, with the column names passed in because the two books
    // name them differently. The sums are rounded to two decimals so that whole vectors can be
    // compared with == in spite of floating point traces.
    auto sum = [&](TSClientDataSet& ds, const char* const* names) {
        std::vector<double> out(9, 0.0);
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < 9; ++i)
                out[i] += ds.FieldByName(names[i])->AsFloat();
        for (double& x : out)
            x = std::round(x * 100) / 100;
        return out;
    };
    // The same nine figures in the same order as above, under the line book's names. Beware of
    // Amount: here it includes tax and DiscountAmount is before tax, while in the summary Amount
    // is before tax and TaxAmount includes it.
    const char* const lineFigures[] = {"Num", "DiscountAmount", "Amount", "Num1", "DiscountAmount1", "Amount1",
                                       "Num2", "DiscountAmount2", "Amount2"};
    // side is 1 for sales orders and 0 for purchase orders. A blank eid does not restrict the
    // employee, so lines without one have to be asked for in another way, as done after the loop.
    auto lineBook = [&](int side, const char* eid) {
        return Proc("D_Jxc_OrderDetailBook;1",
                    {"@cMode", "@ButOrSale", "@UId", "@GID", "@EId", "@DID", "@SID", "@szBeginDate", "@szEndDate"},
                    {Variant("O"), Variant(side), Variant(""), Variant(""), Variant(eid), Variant(""), Variant(""),
                     Variant(from), Variant(to)});
    };
    for (int side : {1, 0}) {
        auto all = lineBook(side, "");
        // The line book's totals are what every grouping is measured against, so they are first
        // checked against figures worked out by hand.
        const std::vector<double> want = sum(*all, lineFigures);
        if (side == 1) {
            // By hand: 340 × 10 + 120 × 5 + 300 × 6 ordered, 4 × 340
            // delivered; 13 % tax on top.
            EXPECT_EQ(want[0], 21);
            // 3400 + 600 + 1800 = 5800 before tax. Less the 1360 delivered, 4440 is outstanding,
            // and with tax the delivered part is 1360 × 1.13 = 1536.8.
            EXPECT_NEAR(want[1], 5800, 1e-6);
            EXPECT_EQ(want[3], 4);
            EXPECT_NEAR(want[4], 1360, 1e-6);
            EXPECT_NEAR(want[5], 1536.8, 1e-6);
            EXPECT_EQ(want[6], 17);
            EXPECT_NEAR(want[7], 4440, 1e-6);
            EXPECT_NEAR(want[8], 4440 * 1.13, 1e-6);
        } else {
            // Ended by hand: nothing left of it.
            EXPECT_EQ(want, (std::vector<double>{8, 1920, 2169.6, 3, 720, 813.6, 0, 0, 0}));
        }
        for (const char* mode : {"G", "U", "E"})
            for (int list : {0, 1}) {
                // Runs for both sides, three groupings and two values of @islie, twelve summaries
                // in all. Every one must reach the line book's totals, so a line that fits no
                // group cannot be dropped unnoticed.
                auto ds = Proc("D_Jxc_OrderGatherBook;1",
                               {"@cMode", "@ButOrSale", "@islie", "@UId", "@GID", "@EId", "@szBeginDate", "@szEndDate"},
                               {Variant(mode), Variant(side), Variant(list), Variant(""), Variant(""), Variant(""),
                                Variant(from), Variant(to)});
                EXPECT_EQ(sum(*ds, figures), want) << side << mode << list;
                // The row with ID 0 may appear in one place, the sales orders grouped by employee,
                // since the purchase order has an employee and every line has goods and a partner.
                // Its 15 ordered less 4 delivered leave 11.
                const bool other = ds->Locate("ID", Variant("0"));
                EXPECT_EQ(other, side == 1 && std::string(mode) == "E") << side << mode << list;
                if (other) {
                    EXPECT_EQ(ds->FieldByName("FullName")->AsString(), "其它");
                    EXPECT_EQ(ds->FieldByName("Num")->AsFloat(), 15);
                    EXPECT_EQ(ds->FieldByName("Num2")->AsFloat(), 11);
                }
            }
    }
    // The name of the row serves as the filter value for lines without an employee, since a blank
    // one returns all of them. Both lines must come from SO-M1.
    auto others = lineBook(1, "其它");
    ASSERT_EQ(others->RecordCount(), 2);
    for (others->First(); !others->Eof(); others->Next())
        EXPECT_EQ(others->FieldByName("NUMBER")->AsString(), "SO-M1");
    // The counterpart: a real employee's id must bring that employee's one line and none of those
    // without an employee.
    auto hers = lineBook(1, "00001");
    ASSERT_EQ(hers->RecordCount(), 1);
    EXPECT_EQ(hers->FieldByName("NUMBER")->AsString(), "SO-M2");

    // In the window: 明细账 of the row 其它 opens the lines of no employee.
    auto* book = new TfrmOrderGatherBook(Application, 'E');
    // The period has to be set before Refresh so that the window shows the same month as the
    // procedure calls above.
    book->Params->SetParamValue(karst::books::TermDateBegin, from);
    book->Params->SetParamValue(karst::books::TermDateEnd, to);
    book->Refresh();
    // Data rows start at 1, so a result of 0 or less means that the row for no employee is not in
    // the grid.
    const int row = RowOf(book->GrdMain, "ID", "0");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Cell(book->GrdMain, "FullName", row), "其它");
    // The double click acts on the grid's current row, so the row has to be selected before the
    // handler is called.
    book->GrdMain->Row = row;
    book->GridDblClick();
    // The cast gives null when the last opened detail is missing or of another kind, and the
    // assertion stops the test before the pointer is used.
    auto* detail = dynamic_cast<TfrmOrderGatherDetail*>(book->LastDetail);
    ASSERT_NE(detail, nullptr);
    // The detail must receive 其它 itself, the value that made the line book return the lines of no
    // employee. The row's ID 0 or a blank would not be that filter.
    EXPECT_EQ(detail->Params->GetParamValue(8), "其它");
    ASSERT_EQ(detail->RowCountOfData(), 2);
    for (int r = 1; r <= 2; ++r)
        EXPECT_EQ(Cell(detail->GrdMain, "NUMBER", r), "SO-M1");
    // The detail was opened from the book, so it is closed first and the book after it.
    detail->Close();
    book->Close();
}

} // namespace
} // namespace bookstest
