// A keeper's last week of March in three warehouses, after the demo set's
// bills, worked out by hand. 无线键鼠套装 (moving average) opens with 30
// worth 2,850.00 in 门市部仓库 and nothing elsewhere; 南仓 is a third
// warehouse opened for the week.
//
//   03-26 总仓 buys 40 at 100                      总仓 40 / 4,000.00
//         南仓 buys 20 at 110                      南仓 20 / 2,200.00
//   03-27 总仓 buys 10 at 90 (entered last)        总仓 50 / 4,900.00
//   03-28 总仓 moves 10 to 门市部 (98.00 each)      总仓 40 / 3,920.00, 门市部 40 / 3,830.00
//         南仓 moves 10 to 总仓 (110.00 each)       南仓 10 / 1,100.00, 总仓 50 / 5,020.00
//   03-29 count: 总仓 loses 2 (200.80)             总仓 48 / 4,819.20
//         门市部 finds 4 more at 95.75 (383.00)    门市部 44 / 4,213.00
//   03-30 南仓 is given 4 at 110                    南仓 14 / 1,540.00
//         门市部 gives 4 away (383.00)              门市部 40 / 3,830.00
//         assembly: 8 out of 总仓 (803.20) make    总仓 40 / 4,016.00
//         2 复印纸 in 南仓 at the cost they took
//   03-31 sales: 总仓 10 (1,004.00)                总仓 30 / 3,012.00
//                门市部 5 (478.75)                  门市部 35 / 3,351.25
//                南仓 4 (440.00)                    南仓 10 / 1,100.00
//
// The purchase of 03-27 is posted after all the others, so the costs of
// 总仓 from 03-28 on (and the transfer's value in 门市部, the assembly's
// product in 南仓) are those worked out again with it.
#include "BooksFixture.h"

#include "GoodDetailRows.h"
#include "KarstOther.h"
#include "StockChangeTable.h"
#include "uClientDM.h"
#include "uMDIParent.h"
#include "uWestBook.h"

#include <cmath>
#include <map>
#include <set>

using namespace karst::books;

namespace bookstest {
namespace {

constexpr const char* Keys = "0000200004";    // 无线键鼠套装
constexpr const char* Paper = "0000300002";   // 复印纸
constexpr const char* SouthStock = "00003";   // 南仓

struct WmFigure {
    double num = 0, amount = 0;
};

bool wmNear(double a, double b) { return std::abs(a - b) < 0.005; }

class WarehouseMonth : public BooksTest {
protected:
    // The bills of the week by name, for the books that list bills.
    std::map<std::string, int> Bills;

    void PostMonth()
    {
        Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values ('00003', '00000', 0, '03', '南仓', "
             "'南仓')");
        Exec("insert into d_stockfenbu (sid, ShowOrder) values ('00003', 3)");
        auto post = [this](const char* name, int type, const std::string& mmdd, const std::string& sid,
                           const std::string& sid2, const std::string& uid, const std::vector<Line>& lines) {
            int id = 0;
            ASSERT_EQ(Post(type, mmdd, sid, sid2, uid, lines, &id), 0) << name;
            ASSERT_GT(id, 0) << name;
            Bills[name] = id;
        };
        Line product{Paper, 2, 0, 1, SouthStock};
        product.kind = 2;
        ASSERT_NO_FATAL_FAILURE(post("buy main", 2, "03-26", MainStock, "", Supplier, {{Keys, 40, 100}}));
        ASSERT_NO_FATAL_FAILURE(post("buy south", 2, "03-26", SouthStock, "", Supplier, {{Keys, 20, 110}}));
        ASSERT_NO_FATAL_FAILURE(post("main to shop", 21, "03-28", MainStock, ShopStock, "", {{Keys, 10, 0}}));
        ASSERT_NO_FATAL_FAILURE(post("south to main", 21, "03-28", SouthStock, MainStock, "", {{Keys, 10, 0}}));
        ASSERT_NO_FATAL_FAILURE(post("loss main", 28, "03-29", MainStock, "", "", {{Keys, 2, 0}}));
        ASSERT_NO_FATAL_FAILURE(post("gain shop", 27, "03-29", ShopStock, "", "", {{Keys, 4, 95.75}}));
        ASSERT_NO_FATAL_FAILURE(post("gift in south", 24, "03-30", SouthStock, "", Supplier, {{Keys, 4, 110}}));
        ASSERT_NO_FATAL_FAILURE(post("gift out shop", 25, "03-30", ShopStock, "", Client, {{Keys, 4, 0}}));
        ASSERT_NO_FATAL_FAILURE(
            post("assembly", 23, "03-30", MainStock, SouthStock, "", {{Keys, 8, 0}, product}));
        ASSERT_NO_FATAL_FAILURE(post("sale main", 12, "03-31", MainStock, "", Client, {{Keys, 10, 150}}));
        ASSERT_NO_FATAL_FAILURE(post("sale shop", 12, "03-31", ShopStock, "", Client, {{Keys, 5, 150}}));
        ASSERT_NO_FATAL_FAILURE(post("sale south", 12, "03-31", SouthStock, "", Client, {{Keys, 4, 160}}));
        ASSERT_NO_FATAL_FAILURE(post("late buy main", 2, "03-27", MainStock, "", Supplier, {{Keys, 10, 90}}));
    }

    WmFigure Moves(const std::string& gid, const std::string& sid, const std::string& upTo = "9999-12-31")
    {
        const auto [num, amount] = MovedSums(gid, sid, upTo);
        return {num, amount};
    }
    WmFigure Status(const std::string& sid, const std::string& parent, int list, const std::string& id)
    {
        int rc = 0;
        auto ds = Proc("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                       {Variant(sid), Variant(parent), Variant(0), Variant(list)}, &rc);
        EXPECT_GE(rc, 0);
        if (!ds->Locate("ID", Variant(id)))
            return {};
        return {ds->FieldByName("Num")->AsFloat(), ds->FieldByName("Amount")->AsFloat()};
    }
    const TStockChangeRow& Row(const TStockChangeTable& t, const std::string& gid)
    {
        return *t.ByRec(Scalar("select Rec from d_Goods where Id = '" + gid + "'").toInt64());
    }
    // The bill ids of the week that a warehouse's running account lists
    // (each with the warehouse it is listed under).
    std::multiset<std::pair<int, std::string>> Running(const std::string& sid)
    {
        int rc = -9;
        auto ds = Proc("D_Jxc_wastebook;1",
                       {"@cMode", "@szUID", "@szDID", "@szEID", "@szSID", "@szBeginDate", "@szEndDate", "@bilType"},
                       {Variant("S"), Variant(""), Variant(""), Variant(""), Variant(sid), Variant(Date("03-26")),
                        Variant(Date("03-31")), Variant("")},
                       &rc);
        EXPECT_EQ(rc, 0);
        std::multiset<std::pair<int, std::string>> out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out.insert({static_cast<int>(ds->FieldByName("BILID")->AsInteger()), ds->FieldByName("Sid")->AsString()});
        return out;
    }
    std::multiset<int> Searched(const std::string& sid, const std::string& gid = "")
    {
        int rc = -9;
        auto ds = Proc("D_jxc_BilQuery;1",
                       {"@cMode", "@lMode", "@szUID", "@szEID", "@szGID", "@szDID", "@szSID", "@BilType", "@szBillNumber",
                        "@szSummary", "@szComment", "@szBeginDate", "@szEndDate"},
                       {Variant("Y"), Variant(2), Variant(""), Variant(""), Variant(gid), Variant(""), Variant(sid),
                        Variant(""), Variant(""), Variant(""), Variant(""), Variant(Date("03-26")), Variant(Date("03-31"))},
                       &rc);
        EXPECT_EQ(rc, 0);
        std::multiset<int> out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const long long type = ds->FieldByName("Biltype")->AsInteger();
            if (type != 1 && type != 11)
                out.insert(static_cast<int>(ds->FieldByName("BILID")->AsInteger()));
        }
        return out;
    }
    // Which bills of the week move each warehouse's stock or name it.
    std::map<std::string, std::vector<const char*>> BillsOfWarehouse() const
    {
        return {
            {MainStock, {"buy main", "late buy main", "main to shop", "south to main", "loss main", "assembly", "sale main"}},
            {ShopStock, {"main to shop", "gain shop", "gift out shop", "sale shop"}},
            {SouthStock, {"buy south", "south to main", "gift in south", "assembly", "sale south"}},
        };
    }
};

TEST_F(WarehouseMonth, EveryStockBookOfEachWarehouseAgreesWithTheFiguresByHand)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    const struct {
        std::string sid;
        WmFigure keys, paper;
    } closing[] = {
        {MainStock, {30, 3012}, {0, 0}},
        {ShopStock, {35, 3351.25}, {138, 14667.43}},
        {SouthStock, {10, 1100}, {2, 803.20}},
        {"", {75, 7463.25}, {140, 15470.63}},
    };
    for (const auto& c : closing) {
        SCOPED_TRACE("warehouse '" + c.sid + "'");
        // The stock kept per warehouse is the sum of its movements, and the
        // status book (the goods list and the class row) reads it.
        EXPECT_TRUE(wmNear(Moves(Keys, c.sid).num, c.keys.num)) << Moves(Keys, c.sid).num;
        EXPECT_TRUE(wmNear(Moves(Keys, c.sid).amount, c.keys.amount)) << Moves(Keys, c.sid).amount;
        EXPECT_TRUE(wmNear(Moves(Paper, c.sid).amount, c.paper.amount)) << Moves(Paper, c.sid).amount;
        const WmFigure listed = Status(c.sid, "00000", 1, Keys);
        EXPECT_TRUE(wmNear(listed.num, c.keys.num) && wmNear(listed.amount, c.keys.amount))
            << listed.num << " " << listed.amount;
        const WmFigure paper = Status(c.sid, "00003", 1, Paper);
        EXPECT_TRUE(wmNear(paper.num, c.paper.num) && wmNear(paper.amount, c.paper.amount))
            << paper.num << " " << paper.amount;
        WmFigure cls;
        for (const char* gid : {"0000200001", "0000200002", "0000200003", Keys}) {
            cls.num += Moves(gid, c.sid).num;
            cls.amount += Moves(gid, c.sid).amount;
        }
        const WmFigure classRow = Status(c.sid, "", 0, "00002");
        EXPECT_TRUE(wmNear(classRow.num, cls.num) && wmNear(classRow.amount, cls.amount));
        if (!c.sid.empty()) {
            EXPECT_TRUE(wmNear(Real("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + std::string(Keys) +
                                    "' and SId = '" + c.sid + "'"),
                               c.keys.num));
            EXPECT_TRUE(wmNear(Real("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = '" +
                                    std::string(Keys) + "' and SId = '" + c.sid + "'"),
                               c.keys.amount));
        }
    }

    // The distribution: one column pair per warehouse, the new one included.
    auto fb = Proc("D_GoodsFenbu ;1", {"@szParID", "@szIsLiebiao"}, {Variant("00002"), Variant("F")});
    ASSERT_TRUE(fb->Locate("ID", Variant(Keys)));
    const std::pair<const char*, WmFigure> spread[] = {
        {"00001", {30, 3012}}, {"00002", {35, 3351.25}}, {"00003", {10, 1100}}};
    for (const auto& [sid, f] : spread) {
        EXPECT_TRUE(wmNear(fb->FieldByName(std::string("Num") + sid)->AsFloat(), f.num)) << sid;
        EXPECT_TRUE(wmNear(fb->FieldByName(std::string("Amount") + sid)->AsFloat(), f.amount)) << sid;
    }

    // The movement table of the week, per warehouse and in all.
    struct Expect {
        SlotField f;
        double v;
    };
    const struct {
        std::string sid;
        std::vector<Expect> figures;
    } tables[] = {
        {MainStock,
         {{SlotField::InitNum, 0}, {SlotField::InitAmount, 0}, {SlotField::BuyNum, 50}, {SlotField::BuyAmount, 4900},
          {SlotField::MoveNum, 10}, {SlotField::MoveAmount, 1100}, {SlotField::MoveOutNum, 10},
          {SlotField::MoveOutAmount, 980}, {SlotField::LostNum, 2}, {SlotField::LostAmount, 200.80},
          {SlotField::ProductOutNum, 8}, {SlotField::ProductOutAmount, 803.20}, {SlotField::SaleNum, 10},
          {SlotField::SaleAmount, 1004}, {SlotField::InNum, 60}, {SlotField::InAmount, 6000}, {SlotField::OutNum, 30},
          {SlotField::OutAmount, 2988}, {SlotField::Num, 30}, {SlotField::Amount, 3012}}},
        {ShopStock,
         {{SlotField::InitNum, 30}, {SlotField::InitAmount, 2850}, {SlotField::MoveNum, 10}, {SlotField::MoveAmount, 980},
          {SlotField::MoreNum, 4}, {SlotField::MoreAmount, 383}, {SlotField::PresentNum, 4},
          {SlotField::PresentAmount, 383}, {SlotField::SaleNum, 5}, {SlotField::SaleAmount, 478.75},
          {SlotField::InNum, 14}, {SlotField::InAmount, 1363}, {SlotField::OutNum, 9}, {SlotField::OutAmount, 861.75},
          {SlotField::Num, 35}, {SlotField::Amount, 3351.25}}},
        {SouthStock,
         {{SlotField::InitNum, 0}, {SlotField::BuyNum, 20}, {SlotField::BuyAmount, 2200}, {SlotField::GetNum, 4},
          {SlotField::GetAmount, 440}, {SlotField::MoveOutNum, 10}, {SlotField::MoveOutAmount, 1100},
          {SlotField::SaleNum, 4}, {SlotField::SaleAmount, 440}, {SlotField::InNum, 24}, {SlotField::InAmount, 2640},
          {SlotField::OutNum, 14}, {SlotField::OutAmount, 1540}, {SlotField::Num, 10}, {SlotField::Amount, 1100}}},
        {"",
         {{SlotField::InitNum, 30}, {SlotField::InitAmount, 2850}, {SlotField::BuyNum, 70}, {SlotField::BuyAmount, 7100},
          {SlotField::MoveNum, 20}, {SlotField::MoveAmount, 2080}, {SlotField::MoveOutNum, 20},
          {SlotField::MoveOutAmount, 2080}, {SlotField::InNum, 98}, {SlotField::InAmount, 10003},
          {SlotField::OutNum, 53}, {SlotField::OutAmount, 5389.75}, {SlotField::Num, 75}, {SlotField::Amount, 7463.25}}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE("movement table of '" + t.sid + "'");
        TStockChangeTable table;
        CalcStockMovements(table, t.sid, Date("03-26"), Date("03-31"));
        const TStockChangeRow& r = Row(table, Keys);
        for (const auto& e : t.figures)
            EXPECT_TRUE(wmNear(r[e.f], e.v)) << SlotFieldName(e.f) << " = " << r[e.f] << ", expected " << e.v;
        // The class row holds its goods.
        const TStockChangeRow& cls = Row(table, "00002");
        double goods = 0;
        for (const char* gid : {"0000200001", "0000200002", "0000200003", Keys})
            goods += Row(table, gid)[SlotField::Amount];
        EXPECT_TRUE(wmNear(cls[SlotField::Amount], goods));
    }
    // The assembly's product in 南仓, at the cost the out-goods took.
    TStockChangeTable south;
    CalcStockMovements(south, SouthStock, Date("03-26"), Date("03-31"));
    EXPECT_TRUE(wmNear(Row(south, Paper)[SlotField::ProductInNum], 2));
    EXPECT_TRUE(wmNear(Row(south, Paper)[SlotField::ProductInAmount], 803.20));

    // Part of the week in 总仓: 03-27 to 03-29 opens with the first purchase.
    TStockChangeTable part;
    CalcStockMovements(part, MainStock, Date("03-27"), Date("03-29"));
    const Expect partFigures[] = {
        {SlotField::InitNum, 40},     {SlotField::InitAmount, 4000},   {SlotField::BuyNum, 10},
        {SlotField::BuyAmount, 900},  {SlotField::MoveNum, 10},        {SlotField::MoveAmount, 1100},
        {SlotField::MoveOutNum, 10},  {SlotField::MoveOutAmount, 980}, {SlotField::LostNum, 2},
        {SlotField::LostAmount, 200.80}, {SlotField::Num, 48},         {SlotField::Amount, 4819.20},
    };
    for (const auto& e : partFigures)
        EXPECT_TRUE(wmNear(Row(part, Keys)[e.f], e.v)) << SlotFieldName(e.f) << " = " << Row(part, Keys)[e.f];

    // The detail ledger of 门市部 for the week: the transfer in, the gain,
    // the gift and the sale, from the opening to the closing.
    auto ledger = Proc("d_getOneGoodDetal;1", {"@szGId", "@szSId", "@szbeginDate", "@szendDate"},
                       {Variant(Keys), Variant(ShopStock), Variant(Date("03-26")), Variant(Date("03-31"))});
    const auto records = ReadDetailRecords(ledger.get());
    const WmFigure rows[] = {{10, 980}, {4, 383}, {-4, -383}, {-5, -478.75}};
    ASSERT_EQ(records.size(), std::size(rows));
    WmFigure running{30, 2850};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(wmNear(records[i].Num, rows[i].num) && wmNear(records[i].Amount, rows[i].amount))
            << i << ": " << records[i].Num << " " << records[i].Amount;
        running.num += records[i].Num;
        running.amount += records[i].Amount;
    }
    EXPECT_TRUE(wmNear(running.num, 35) && wmNear(running.amount, 3351.25));
}

// A warehouse's running account and the bill search by warehouse hold every
// bill that moved its stock: a transfer or an assembly into it as well as the
// bills its header names. The book of all warehouses lists such a bill under
// each warehouse it moved, as each warehouse's own book does.
TEST_F(WarehouseMonth, EachWarehousesBillsAreThoseThatMoveItsStock)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    std::multiset<std::pair<int, std::string>> everyGroup;
    for (const auto& [sid, names] : BillsOfWarehouse()) {
        SCOPED_TRACE("warehouse " + sid);
        std::multiset<std::pair<int, std::string>> expected;
        std::multiset<int> ids;
        for (const char* n : names) {
            expected.insert({Bills.at(n), sid});
            ids.insert(Bills.at(n));
        }
        EXPECT_EQ(Running(sid), expected);
        EXPECT_EQ(Searched(sid), ids);
        everyGroup.insert(expected.begin(), expected.end());
    }
    EXPECT_EQ(Running(""), everyGroup);
    // Searching all warehouses finds each bill once.
    std::multiset<int> all;
    for (const auto& [name, id] : Bills)
        all.insert(id);
    EXPECT_EQ(Searched(""), all);
    EXPECT_EQ(Searched("", Keys), all);
}

// A search by goods finds the assembly that made the goods as well as the
// bills that moved them: the products are lines of the bill too.
TEST_F(WarehouseMonth, SearchByGoodsFindsTheAssemblyThatMadeThem)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    const std::multiset<int> assembly{Bills.at("assembly")};
    EXPECT_EQ(Searched("", Paper), assembly);
    EXPECT_EQ(Searched(SouthStock, Paper), assembly);
    EXPECT_EQ(Searched(ShopStock, Paper), std::multiset<int>{});
}

// The window of the running account of all warehouses: each warehouse's
// group holds its bills, its 小计 their sum, and 合计 the sum of the groups.
TEST_F(WarehouseMonth, WarehouseRunningAccountWindowGroupsEachWarehousesBills)
{
    ASSERT_NO_FATAL_FAILURE(PostMonth());
    Modal.ExpectForm("TfrmCondBox", [](TForm& f) { karst::uitest::Click(dynamic_cast<TfrmCondBox&>(f).btnOk); });
    OpenFunctionByCaption(0, 0, "仓库流水账");
    auto* book = Child<TfrmWestBook>();
    ASSERT_NE(book, nullptr);
    book->Params->SetParamValue(18, Date("03-26"));
    book->Params->SetParamValue(19, Date("03-31"));
    book->LoadData();
    TVibGrid* g = book->GrdMain;
    std::map<std::string, std::set<int>> groups;
    std::map<std::string, double> subtotals;
    std::string group;
    double total = -1, sumOfGroups = 0;
    for (int r = 1; r < g->RowCount; ++r) {
        const std::string label = Cell(g, "Date", r);
        if (label == "小计") {
            subtotals[group] = Number(g, "Amount", r);
            sumOfGroups += Number(g, "Amount", r);
        } else if (label == "合计") {
            total = Number(g, "Amount", r);
        } else if (!label.empty() && Cell(g, "NUMBER", r).empty()) {
            group = label;
        } else if (!label.empty()) {
            groups[group].insert(static_cast<int>(StrToInt64Def(Cell(g, "BILID", r), 0)));
        }
    }
    const auto billsOf = BillsOfWarehouse();
    const std::pair<const char*, const char*> names[] = {
        {MainStock, "总仓"}, {ShopStock, "门市部仓库"}, {SouthStock, "南仓"}};
    for (const auto& [sid, name] : names) {
        SCOPED_TRACE(name);
        std::set<int> expected;
        for (const char* n : billsOf.at(sid))
            expected.insert(Bills.at(n));
        std::set<int> mine;
        double amount = 0;
        for (int id : groups[name]) {
            if (id >= Bills.at("buy main"))
                mine.insert(id);
            amount += Real("select Amount from d_Bilndx where BilId = " + std::to_string(id));
        }
        EXPECT_EQ(mine, expected);
        EXPECT_TRUE(wmNear(subtotals[name], amount)) << subtotals[name] << " " << amount;
    }
    EXPECT_TRUE(wmNear(total, sumOfGroups));
    EXPECT_EQ(Modal.Pending(), 0);
}

} // namespace
} // namespace bookstest
