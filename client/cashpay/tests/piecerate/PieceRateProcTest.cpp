// The piece-rate procedures on the demo set: the rules of work classes,
// work orders and template lines, what a record keeps, the statistics and
// the payroll's 计件工资 against sums worked out here from the records, and
// the lock of an allocated period.
#include "PieceRateFixture.h"

#include <cmath>
#include <limits>
#include <set>

using prtest::Num;
using prtest::Row;
using prtest::RowsOf;

namespace {

class PieceRateProcTest : public prtest::PieceRateTest {};

// Walks the refusals in a table first, then the deletions that depend on use, and ends with the
// order list, which must show just the orders that survived.
TEST_F(PieceRateProcTest, ClassAndOrderRulesRefuseDuplicatesAndDeleteOnlyWhatIsUnused)
{
    const long long c1 = AddClass("C1", "装配");
    const long long c2 = AddClass("C2", "包装");
    ASSERT_GT(c1, 0);
    ASSERT_GT(c2, 0);
    const long long o1 = AddOrder("O1", "拧螺丝", c1, 0.5);
    ASSERT_GT(o1, 0);
    struct Case {
        const char* what;
        const char* mode;
        char kind;
        long long id;
        const char* code;
        const char* name;
        long long cid;
        double price;
        int expected;
    };
    // The cases run in order on one database and build on each other. The one successful add
    // leaves O3 in class c2, which the steps after the table need, and the repricing leaves O1 at
    // 0.75. Keeping a class's own code and name must give 0, so the duplicate check has to pass
    // over the row being changed.
    const Case cases[] = {
        {"class code taken", "A", 'C', 0, "C1", "新工种", 0, 0, -4},
        {"class name taken", "A", 'C', 0, "C3", "包装", 0, 0, -10},
        {"class renamed onto another's name", "R", 'C', c2, "C2", "装配", 0, 0, -10},
        {"class keeps its own code and name", "R", 'C', c2, "C2", "包装", 0, 0, 0},
        {"class not there", "R", 'C', 9999, "C9", "无", 0, 0, -6},
        {"order code taken", "A", 'O', 0, "O1", "别的", c2, 1, -5},
        {"order name taken in its class", "A", 'O', 0, "O2", "拧螺丝", c1, 1, -11},
        {"same order name in another class", "A", 'O', 0, "O3", "拧螺丝", c2, 1, 0},
        {"order of no class", "A", 'O', 0, "O4", "新", 9999, 1, -6},
        {"order without price", "A", 'O', 0, "O5", "新", c1, 0, -101},
        {"order not there", "R", 'O', 9999, "O6", "新", c1, 1, -7},
        {"order repriced", "R", 'O', o1, "O1", "拧螺丝", c1, 0.75, 0},
        {"class with orders", "D", 'C', c1, "", "", 0, 0, -8},
        {"class not there", "D", 'C', 9999, "", "", 0, 0, -6},
    };
    for (const Case& k : cases) {
        // The counts are taken anew for each case, because a successful add changes them for the
        // cases that follow.
        const long long classes = Count("d_Gz_WorkClass"), orders = Count("d_Gz_WorkOrder");
        EXPECT_EQ(WorkList(k.mode, k.kind, k.id, k.code, k.name, k.cid, k.price), k.expected) << k.what;
        // Refusals of any mode and successful renames must leave both tables at their size. A
        // successful add is the one outcome left out, since it is meant to grow a table.
        if (k.expected != 0 || *k.mode == 'R') {
            EXPECT_EQ(Count("d_Gz_WorkClass"), classes) << k.what;
            EXPECT_EQ(Count("d_Gz_WorkOrder"), orders) << k.what;
        }
    }
    EXPECT_DOUBLE_EQ(Scalar("select Price from d_Gz_WorkOrder where id = " + std::to_string(o1)).toDouble(), 0.75);

    // An order in use by a record or a template line stays.
    const long long o3 = Id("select id from d_Gz_WorkOrder where PerSonCode = 'O3'");
    // O1 is now held by a record (2 pieces at 0.75 make 1.5) and O3 by a template line, so the two
    // -9 results below cover both kinds of use.
    ASSERT_GT(Piece("A", 0, "00001", Begin, o1, 2, 1.5), 0);
    const long long mid = Templ("A", 0, "早班");
    ASSERT_GT(mid, 0);
    ASSERT_GT(Line("A", mid, "00002", o3, 3), 0);
    EXPECT_EQ(WorkList("D", 'O', o1), -9);
    EXPECT_EQ(WorkList("D", 'O', o3), -9);
    // Nothing refers to O7, so it can go. Its class c2 still holds O3 afterwards, which is why
    // deleting c2 below gives -8 while the empty C3 is removed.
    const long long o7 = AddOrder("O7", "闲置", c2, 2);
    EXPECT_EQ(WorkList("D", 'O', o7), 0);
    EXPECT_EQ(Id("select count(*) from d_Gz_WorkOrder where id = " + std::to_string(o7)), 0);
    const long long c3 = AddClass("C3", "空工种");
    EXPECT_EQ(WorkList("D", 'C', c3), 0);
    EXPECT_EQ(WorkList("D", 'C', c2), -8);

    // The lists show what was kept.
    TSClientDataSet ds;
    WorkList("S", 'O', 0, "", "", 0, 0, &ds);
    const std::vector<Row> rows = RowsOf(ds);
    // O1 and O3 remain: O7 was deleted and the refused adds left nothing behind. Both orders carry
    // the same name, so the class name is what tells the rows apart.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("opersoncode"), "O1");
    EXPECT_EQ(rows[0].at("cfullname"), "装配");
    EXPECT_EQ(rows[1].at("cfullname"), "包装");
}

// Follows one record from entry through a repricing, a table of refusals, a change and its
// deletion. Up to the change the table holds just this record, so the unfiltered queries below can
// read it without naming its id.
TEST_F(PieceRateProcTest, ARecordKeepsWhatItWasEnteredWithAndBadInputWritesNothing)
{
    const long long c = AddClass("C1", "装配");
    const long long o = AddOrder("O1", "拧螺丝", c, 0.35);
    // This order exists to be deleted later, so that the table can send an id that was once valid.
    // It must stay unused until then, or its deletion would be refused with -9.
    const long long orphan = AddOrder("O2", "孤儿", c, 1);
    // The employee is marked as deleted and the row stays, so the -6 expected below comes from the
    // mark and not from a missing id.
    Exec("update d_Employee set deleted = 1 where Id = '00005'");
    // The first eight characters of Begin are the year and month with their dashes, so adding 10
    // gives the tenth of March.
    std::string day = Begin.substr(0, 8) + "10";
    // The amount is sent with three decimals, 2.445, and must be stored as 2.45. The department,
    // class and unit price are not sent at all; the procedure fills them in from the employee and
    // the order.
    const int id = Piece("A", 0, "00002", day, o, 7, 2.445);
    ASSERT_GT(id, 0);
    const karst::sql::ResultSet r =
        Query("select Eid, Did, Date, period, Wid, Oid, Num, Price, Amount from d_Gz_PieceRate where Rec = " +
              std::to_string(id));
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, "Did").toString(), "00003");  // 李娜 belongs to 采购部
    EXPECT_EQ(r.value(0, "Date").toString().substr(0, 10), day);
    EXPECT_EQ(r.value(0, "period").toInt64(), 3);
    EXPECT_EQ(r.value(0, "Wid").toInt64(), c);
    EXPECT_DOUBLE_EQ(r.value(0, "Num").toDouble(), 7);
    EXPECT_DOUBLE_EQ(r.value(0, "Price").toDouble(), 0.35);
    EXPECT_DOUBLE_EQ(r.value(0, "Amount").toDouble(), 2.45);   // rounded to the amount digits

    // The record read back, and the record kept after the order is repriced.
    ASSERT_EQ(WorkList("R", 'O', o, "O1", "拧螺丝", c, 0.4), 0);
    TSClientDataSet one;
    Piece("S", id, "", "", 0, 0, 0, &one);
    const std::vector<Row> read = RowsOf(one);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].at("ename"), "李娜");
    EXPECT_EQ(read[0].at("eid"), "00002");
    EXPECT_EQ(read[0].at("date"), day);
    EXPECT_DOUBLE_EQ(Num(read[0].at("price")), 0.35);
    EXPECT_EQ(read[0].at("workclass"), "装配");
    EXPECT_EQ(read[0].at("workorder"), "拧螺丝");

    ASSERT_EQ(WorkList("D", 'O', orphan), 0);
    // The date after the period is written out with its year, so it has to follow the demo set's
    // year if that changes. The date before it is built from Begin and falls on 28 February, one
    // day short of the range.
    const std::string last = End, after = "2026-04-01";
    struct Case {
        const char* what;
        const char* mode;
        long long id;
        const char* eid;
        std::string date;
        long long oid;
        int expected;
    };
    const Case cases[] = {
        {"date after the period", "A", 0, "00001", after, o, -2},
        {"date before the period", "A", 0, "00001", Begin.substr(0, 5) + "02-28", o, -2},
        {"no date", "A", 0, "00001", "", o, -2},
        {"no employee", "A", 0, "", day, o, -6},
        {"deleted employee", "A", 0, "00005", day, o, -6},
        {"order gone", "A", 0, "00001", day, orphan, -5},
        {"record gone", "R", 9999, "00001", day, o, -4},
        {"changed to outside the period", "R", id, "00002", after, o, -2},
        {"unknown mode", "X", 0, "00001", day, o, -101},
    };
    // Each refusal must leave one record with the amount 2.45. The call sends 3 pieces and 1.05,
    // so a write that slipped through would show in the count or in the amount.
    for (const Case& k : cases) {
        EXPECT_EQ(Piece(k.mode, k.id, k.eid, k.date, k.oid, 3, 1.05), k.expected) << k.what;
        EXPECT_EQ(Count("d_Gz_PieceRate"), 1) << k.what;
        EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Gz_PieceRate").toDouble(), 2.45) << k.what;
    }
    // The last day of the period is in it; a change takes the order's present price.
    EXPECT_GT(Piece("R", id, "00001", last, o, 2, 0.8), 0);
    EXPECT_DOUBLE_EQ(Scalar("select Price from d_Gz_PieceRate").toDouble(), 0.4);
    EXPECT_EQ(Scalar("select Did from d_Gz_PieceRate").toString(), "00004");
    // A deletion needs just the id; employee, date and order go out empty and are not checked. A
    // missing record gives -4, a deleted one 1.
    EXPECT_EQ(Piece("D", 9999, "", "", 0, 0, 0), -4);
    EXPECT_EQ(Piece("D", id, "", "", 0, 0, 0), 1);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 0);
}

// A figure no window can send (infinite, not a number, or beyond any real
// quantity or amount), sent straight to the server, writes nothing: a
// record, a template line or a unit price of infinity made the month's pay
// and its totals infinite.
TEST_F(PieceRateProcTest, FiguresBeyondAnyRealOneWriteNothing)
{
    const long long c = AddClass("C1", "装配");
    const long long o = AddOrder("O1", "拧螺丝", c, 0.35);
    const long long mid = Templ("A", 0, "白班");
    ASSERT_GT(mid, 0);
    const std::string day = Begin.substr(0, 8) + "12";
    // One good record, 10 pieces at 0.35, stands before the attempts, so that a change can be
    // tried as well as an add and a damaged value would be noticed.
    const int id = Piece("A", 0, "00001", day, o, 10, 3.5);
    ASSERT_GT(id, 0);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Quantity and amount are joined into one text, so a single comparison after the loop covers
    // both and is exact to the stored digits.
    const std::string before = Scalar("select Num || '/' || Amount from d_Gz_PieceRate").toString();
    // 1e300 is finite and still must be refused, so a test for infinity alone is not enough.
    // Not-a-number fails every ordered comparison, so a check that asks just whether the figure is
    // above a limit would let it pass.
    for (const double bad : {inf, -inf, nan, 1e300}) {
        EXPECT_EQ(Piece("A", 0, "00001", day, o, 3, bad), -101) << bad;
        EXPECT_EQ(Piece("A", 0, "00001", day, o, bad, 1), -101) << bad;
        // A change is tried with both figures bad, while the two adds above spoil one at a time,
        // so amount and quantity are each shown to be checked.
        EXPECT_EQ(Piece("R", id, "00001", day, o, bad, bad), -101) << bad;
        EXPECT_EQ(Line("A", mid, "00002", o, bad), -101) << bad;
        EXPECT_EQ(WorkList("A", 'O', 0, "O2", "上盖", c, bad), -101) << bad;
        EXPECT_EQ(WorkList("R", 'O', o, "O1", "拧螺丝", c, bad), -101) << bad;
    }
    EXPECT_EQ(Count("d_Gz_PieceRate"), 1);
    EXPECT_EQ(Scalar("select Num || '/' || Amount from d_Gz_PieceRate").toString(), before);
    // The table is spelled Model, the procedure behind Line is spelled Modal; the two names are
    // not interchangeable.
    EXPECT_EQ(Count("d_Gz_PayModelDetail"), 0);
    EXPECT_EQ(Count("d_Gz_WorkOrder"), 1);
    EXPECT_DOUBLE_EQ(Scalar("select Price from d_Gz_WorkOrder").toDouble(), 0.35);
}

// The records of a small plant, their sums worked out here and compared
// with the list, both statistics, the pivot's data and the pay data.
TEST_F(PieceRateProcTest, ListStatisticsAndPayEqualSumsOfTheRecords)
{
    // 赵刚 leaves his department: his records fall under 其他 ("00000").
    Exec("update d_Employee set Did = '' where Id = '00006'");
    // An order of the model: cls is an index into classes, not a database id, and id is filled in
    // once the order has been added.
    struct Order {
        const char* code;
        const char* name;
        int cls;
        double price;
        long long id = 0;
    };
    const long long classes[3] = {AddClass("A", "装配"), AddClass("B", "包装"), AddClass("C", "质检")};
    Order orders[] = {{"A1", "拧螺丝", 0, 0.35}, {"A2", "上盖", 0, 1.2}, {"B1", "装箱", 1, 2.05},
                      {"B2", "封箱", 1, 0.8},    {"C1", "抽检", 2, 3.3}};
    for (Order& o : orders) {
        o.id = AddOrder(o.code, o.name, classes[o.cls], o.price);
        ASSERT_GT(o.id, 0);
    }
    const char* staff[] = {"00001", "00002", "00003", "00004", "00006"};
    // The department each employee's records should fall under, written out by hand so that the
    // pivot is not checked against its own source. Employee 00006 has the empty text, matching the
    // update above.
    const std::map<std::string, std::string> deptOf = {
        {"00001", "00004"}, {"00002", "00003"}, {"00003", "00002"}, {"00004", "00005"}, {"00006", ""}};
    // Model: amount per employee and order, quantity per order.
    std::map<std::string, std::map<long long, double>> pay;
    // The keys of amt double as the list of orders worked in March, so from here on an order must
    // not be looked up with square brackets unless it is known to be there: that would add it with
    // 0.
    std::map<long long, double> qty, amt;
    unsigned seed = 7;
    int records = 0;
    for (int k = 0; k < 40; ++k) {
        // A fixed seed makes the same forty records on every run. Unsigned arithmetic wraps by
        // definition, so the overflow is harmless, and the choices below use the higher bits
        // because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        const std::string eid = staff[(seed >> 8) % 5];
        const Order& o = orders[(seed >> 12) % 4];   // 抽检 gets no record
        // Quantities run from 1 to 37, so a record without pieces cannot arise.
        const double num = 1 + (seed >> 16) % 37;
        // Whole pieces at prices of two decimals give at most two decimals, for example 3 at 0.35
        // make 1.05. The rounding just removes binary noise, so the model adds up the same amounts
        // the procedure keeps.
        const double amount = std::round(num * o.price * 100) / 100;
        // Days run from 1 to 28 and then start again, so k of 0 gives 01, 9 gives 10 and 28 gives
        // 01 once more. The leading zero keeps the date in the form the procedure takes.
        const std::string day = Begin.substr(0, 8) + (k % 28 + 1 < 10 ? "0" : "") + std::to_string(k % 28 + 1);
        ASSERT_GT(Piece("A", 0, eid, day, o.id, num, amount), 0);
        pay[eid][o.id] += amount;
        qty[o.id] += num;
        amt[o.id] += amount;
        ++records;
    }
    // April's records stay out of March.
    std::string aprB, aprE;
    GetPeriodDates(4, aprB, aprE);
    // This record uses an order that also belongs to the March model and is left out of the maps
    // on purpose. If it leaked into March, the totals of that order would be off by 100 pieces and
    // 35.
    ASSERT_GT(Piece("A", 0, "00001", aprB, orders[0].id, 100, 35, nullptr, aprB, aprE), 0);

    // The list: every March record, amounts as kept.
    TSClientDataSet list;
    EXPECT_EQ(ListPeriod(3, list), 0);
    const std::vector<Row> rows = RowsOf(list);
    ASSERT_EQ(static_cast<int>(rows.size()), records);
    double listTotal = 0, modelTotal = 0;
    for (const Row& r : rows) {
        // The list is summed from its own rows and compared with the model, while the row count
        // above catches a record that is missing or doubled.
        listTotal += Num(r.at("amount"));
        EXPECT_EQ(r.at("payset"), "0");
    }
    for (const auto& [o, a] : amt)
        modelTotal += a;
    EXPECT_NEAR(listTotal, modelTotal, 1e-6);

    // 工种工序统计表 and its detail.
    const std::vector<Row> stat = Stat("");
    // All three classes must appear, even the one whose single order was never worked, and in the
    // order they were added, since the loop compares them by position.
    ASSERT_EQ(stat.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        const Row& r = stat[static_cast<std::size_t>(c)];
        EXPECT_EQ(std::stoll(r.at("wid")), classes[c]);
        double classPay = 0;
        int classOrders = 0;
        bool any = false;
        for (const Order& o : orders)
            if (o.cls == c) {
                // The order count of a class includes orders without records, so the third class
                // expects 1 although it has no pay.
                ++classOrders;
                // Looking before reading keeps an unworked order from being added to amt, which
                // would later make it count as worked in the pivot check.
                if (amt.count(o.id)) {
                    classPay += amt[o.id];
                    any = true;
                }
            }
        EXPECT_EQ(Num(r.at("wnum")), classOrders) << r.at("fullname");
        if (any) {
            EXPECT_NEAR(Num(r.at("samount")), classPay, 1e-6) << r.at("fullname");
        } else {
            // A class without records has no sum at all, not a sum of 0. The text is compared
            // because Num would turn both into 0.
            EXPECT_EQ(r.at("samount"), "") << r.at("fullname");
        }
        double detailPay = 0;
        for (const Row& d : Stat(std::to_string(classes[c]))) {
            const long long oid = std::stoll(d.at("id"));
            // The detail lists orders without records too, with quantity and amount read as 0. The
            // conditional again avoids adding keys to the model.
            EXPECT_NEAR(Num(d.at("num")), qty.count(oid) ? qty[oid] : 0, 1e-6) << d.at("name");
            EXPECT_NEAR(Num(d.at("amount")), amt.count(oid) ? amt[oid] : 0, 1e-6) << d.at("name");
            for (const Order& o : orders) {
                if (o.id == oid) {
                    EXPECT_DOUBLE_EQ(Num(d.at("price")), o.price);
                }
            }
            detailPay += Num(d.at("amount"));
        }
        EXPECT_NEAR(detailPay, classPay, 1e-6);
    }

    // The pivot's columns: the orders worked in March.
    std::set<long long> worked;
    for (const Row& r : GetWorkList("L", ""))
        worked.insert(std::stoll(r.at("oid")));
    // The expected columns come from the keys of amt, so the order that got no record must not
    // appear as a column.
    std::set<long long> expectedWorked;
    for (const auto& [o, a] : amt)
        expectedWorked.insert(o);
    EXPECT_EQ(worked, expectedWorked);

    // The pivot's rows per department choice.
    for (const std::string did : {"", "%", "00000", "00004", "00003", "00001"}) {
        std::map<std::string, std::map<long long, double>> got;
        std::map<std::string, double> totals;
        std::vector<std::string> order;
        for (const Row& r : GetWorkList("S", did)) {
            const std::string eid = r.at("eid");
            // An employee's rows must follow each other without a break. When the id changes, the
            // new one must not have been seen before, or that employee's rows are split in two
            // places.
            if (order.empty() || order.back() != eid) {
                EXPECT_EQ(std::count(order.begin(), order.end(), eid), 0) << "rows of " << eid << " apart";
                order.push_back(eid);
            }
            // Amounts are added up per order, so the check holds whether an order comes as one row
            // or several. The employee's total repeats on the rows, so it is taken over and not
            // added.
            got[eid][std::stoll(r.at("oid"))] += Num(r.at("amount"));
            totals[eid] = Num(r.at("sumamount"));
        }
        std::map<std::string, std::map<long long, double>> want;
        for (const auto& [eid, m] : pay) {
            const std::string d = deptOf.at(eid);
            if (did.empty() || did == "%" || (did == "00000" && d.empty()) || did == d)
                want[eid] = m;
        }
        // The sizes are compared before the loop below reads got with square brackets, which would
        // create a missing employee and hide the difference.
        ASSERT_EQ(got.size(), want.size()) << "department " << did;
        for (const auto& [eid, m] : want) {
            double sum = 0;
            for (const auto& [o, a] : m) {
                EXPECT_NEAR(got[eid][o], a, 1e-6) << eid << " order " << o;
                sum += a;
            }
            // Comparing the number of orders catches one the employee never worked; the loop above
            // looks just at the expected ones.
            EXPECT_EQ(got[eid].size(), m.size());
            EXPECT_NEAR(totals[eid], sum, 1e-6) << eid;
        }
    }

    // 计件工资 of March's pay: March takes over February's staff first.
    ASSERT_EQ(DmExecuteProc("D_GZ_PayData;1", {"@cMode", "@eid", "@payid", "@amount", "@Period"},
                            {Variant("C"), Variant(""), Variant(""), Variant(0), Variant("3")}),
              0);
    // Mode C above fills the period and must come first; mode R then reads the amounts by employee
    // and pay item.
    TSClientDataSet payData;
    DmOpenProc("D_GZ_PayData;1", {"@cMode", "@eid", "@payid", "@amount", "@Period"},
               {Variant("R"), Variant(""), Variant(""), Variant(0), Variant("3")}, &payData);
    int seen = 0;
    for (const Row& r : RowsOf(payData)) {
        // Item 0002 is the piece-rate wage; rows of other pay items are passed over.
        if (r.at("payitemid") != "0002")
            continue;
        double want = 0;
        // An employee without records keeps the expected 0, so a wage credited to the wrong person
        // is caught too.
        if (pay.count(r.at("eid")))
            for (const auto& [o, a] : pay.at(r.at("eid")))
                want += a;
        EXPECT_NEAR(Num(r.at("amount")), want, 1e-6) << r.at("eid");
        ++seen;
    }
    // The count makes sure the comparisons took place, since an empty result would run through the
    // loop without a failure.
    EXPECT_EQ(seen, 6);
}

// Compares the list's return code across three periods, then allocates March halfway through and
// repeats the writes that worked before.
TEST_F(PieceRateProcTest, AnAllocatedPeriodIsLockedOnEveryRowAndRefusesWrites)
{
    const long long o = AddOrder("O1", "拧螺丝", AddClass("C1", "装配"), 0.5);
    const int id = Piece("A", 0, "00001", Begin, o, 4, 2);
    ASSERT_GT(id, 0);
    ASSERT_GT(Piece("A", 0, "00002", Begin, o, 6, 3), 0);
    struct Case {
        int period;
        int expectedReturn;
    };
    // February is allocated in the demo and empty; April is open.
    for (const Case& k : {Case{2, 1}, Case{3, 0}, Case{4, 0}}) {
        TSClientDataSet ds;
        EXPECT_EQ(ListPeriod(k.period, ds), k.expectedReturn) << k.period;
    }
    std::string febB, febE;
    GetPeriodDates(2, febB, febE);
    // February's own range goes along with the date, so the date lies inside the period and the
    // refusal can be laid to the lock, -3, and not to the date, -2.
    EXPECT_EQ(Piece("A", 0, "00001", febB, o, 1, 0.5, nullptr, febB, febE), -3);

    // The records had to be entered before this, as March takes no more of them from here on.
    AllocateMarch();
    TSClientDataSet ds;
    EXPECT_EQ(ListPeriod(3, ds), 1);
    const std::vector<Row> rows = RowsOf(ds);
    ASSERT_EQ(rows.size(), 2u);
    // The lock shows on both records, not just on the first, so a window can read it from
    // whichever row is current.
    for (const Row& r : rows)
        EXPECT_EQ(r.at("payset"), "1");
    EXPECT_EQ(Piece("A", 0, "00003", Begin, o, 1, 0.5), -3);
    EXPECT_EQ(Piece("R", id, "00001", Begin, o, 9, 4.5), -3);
    EXPECT_EQ(Piece("D", id, "", "", 0, 0, 0), -3);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 2);
    // The refused change carried 4.5, so the stored 2 shows that it did not get through.
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Gz_PieceRate where Rec = " + std::to_string(id)).toDouble(), 2);
}

TEST_F(PieceRateProcTest, AClosedPeriodRefusesWritesThoughItsPayIsNotAllocated)
{
    // March's records, then March closed without its pay allocated: its
    // pay list and slips stand, so its records no longer change.
    const long long o = AddOrder("O1", "拧螺丝", AddClass("C1", "装配"), 0.5);
    const int id = Piece("A", 0, "00001", Begin, o, 4, 2);
    ASSERT_GT(id, 0);
    // Closing moves the current period on to April, while Begin and End still hold March, so the
    // calls below keep aiming at the closed month without passing a range.
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    EXPECT_EQ(Piece("A", 0, "00003", Begin, o, 1, 0.5), -3);
    EXPECT_EQ(Piece("R", id, "00001", Begin, o, 9, 4.5), -3);
    EXPECT_EQ(Piece("D", id, "", "", 0, 0, 0), -3);
    // Nor is a record moved from April back into March.
    std::string aprB, aprE;
    GetPeriodDates(4, aprB, aprE);
    // April is now the current period and accepts the record, which shows that the lock covers the
    // closed month and not all entry.
    const int april = Piece("A", 0, "00002", aprB, o, 2, 1, nullptr, aprB, aprE);
    ASSERT_GT(april, 0);
    // The record itself lies in an open period; it is the date it would move to that is closed. A
    // check of the record's present period alone would let this through.
    EXPECT_EQ(Piece("R", april, "00002", Begin, o, 2, 1), -3);
    EXPECT_EQ(Count("d_Gz_PieceRate"), 2);
    EXPECT_DOUBLE_EQ(Scalar("select Amount from d_Gz_PieceRate where Rec = " + std::to_string(id)).toDouble(), 2);
}

// The employee pay report over the last months of the year: a record of
// the year's last day is December's, paid once, though the year-end period
// after December starts on that day too.
// The employee condition of the pay report may name a class of employees
// (its picker takes one, as the department's takes a department with those
// below it): the report holds the class's members, over a quarter as month
// by month, and no one else.
TEST_F(PieceRateProcTest, ThePayReportOfAClassOfEmployeesHoldsItsMembers)
{
    // The first row is the class, with a count of two below it; the two members name it as their
    // parent, and their ids begin with its id.
    Exec("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName, Did) values"
         " ('00007', '00000', 2, '007', '装配班', ''),"
         " ('0000700001', '00007', 0, '00701', '工人甲', '00005'),"
         " ('0000700002', '00007', 0, '00702', '工人乙', '00005')");
    const long long c = AddClass("C1", "装配");
    const long long o = AddOrder("O1", "拧螺丝", c, 0.35);
    // 工人甲: 40 pieces in January (14), 35 in March (12.25) and an
    // allowance of 300 in February; 工人乙: 20 in March (7).
    Exec("insert into d_Gz_PieceRate (Eid, Did, Date, period, Wid, Oid, Num, Price, Amount) values"
         " ('0000700001', '00005', '2026-01-20', 1, " + std::to_string(c) + ", " + std::to_string(o) + ", 40, 0.35, 14)");
    Exec("insert into d_GZ_BaseSalary (Eid, PayItemId, Date, Amount) values ('0000700001', '0003', '2026-02-01', 300)");
    ASSERT_GT(Piece("A", 0, "0000700001", Begin.substr(0, 8) + "12", o, 35, 12.25), 0);
    ASSERT_GT(Piece("A", 0, "0000700002", Begin.substr(0, 8) + "13", o, 20, 7), 0);
    // This employee is outside the class and has pay in the same month, so a filter that let
    // others in would change the size of the result.
    ASSERT_GT(Piece("A", 0, "00001", Begin.substr(0, 8) + "13", o, 10, 3.5), 0);

    const TProcNames names = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};
    // Mode E gives a row per pay item and mode F the gross; kind E groups by employee and kind M
    // by month. The range starts on 1 January and ends with March.
    const auto report = [&](const char* mode, const char* kind, const std::string& eid) {
        TSClientDataSet ds;
        DmOpenProc("D_GZ_EmployeePay;1", names,
                   {Variant(mode), Variant(kind), Variant(eid), Variant(""), Variant("2026-01-01"), Variant(End)}, &ds);
        return RowsOf(ds);
    };
    struct Want {
        const char* filter;
        std::map<std::string, std::pair<double, double>> pieceAndGross;
    };
    // For the first member the piece-rate wage is 14 + 12.25 = 26.25 and the gross adds the
    // allowance of 300 to make 326.25. The second has just the 7 of March. Filtering by a single
    // member must give that member alone.
    const Want wants[] = {
        {"00007", {{"0000700001", {26.25, 326.25}}, {"0000700002", {7, 7}}}},
        {"0000700002", {{"0000700002", {7, 7}}}},
    };
    for (const Want& w : wants) {
        std::map<std::string, std::pair<double, double>> got;
        for (const Row& r : report("E", "E", w.filter))
            if (r.at("payitemid") == "0002")
                got[r.at("eid")].first += Num(r.at("amount"));
        // Both reports fill the same map, so a stranger in either one adds a key and fails the
        // size check that follows.
        for (const Row& r : report("F", "E", w.filter))
            got[r.at("eid")].second += Num(r.at("yfamount"));
        ASSERT_EQ(got.size(), w.pieceAndGross.size()) << w.filter;
        for (const auto& [eid, v] : w.pieceAndGross) {
            EXPECT_NEAR(got[eid].first, v.first, 1e-6) << w.filter << " " << eid;
            EXPECT_NEAR(got[eid].second, v.second, 1e-6) << w.filter << " " << eid;
        }
    }
    // The class month by month: 14, 300, 19.25.
    std::map<std::string, double> months;
    // The month view covers the class as a whole, so March adds up both members: 12.25 + 7 =
    // 19.25.
    for (const Row& r : report("F", "M", "00007"))
        months[r.at("date").substr(0, 10)] += Num(r.at("yfamount"));
    const std::map<std::string, double> byMonth = {{"2026-01-01", 14}, {"2026-02-01", 300}, {"2026-03-01", 19.25}};
    // The number of months is checked before they are read with square brackets, which would add a
    // missing month with 0.
    EXPECT_EQ(months.size(), byMonth.size());
    for (const auto& [month, v] : byMonth)
        EXPECT_NEAR(months[month], v, 1e-6) << month;
}

// November and December are both open, so the records go in through Piece, with the range of the
// month they belong to.
TEST_F(PieceRateProcTest, TheYearsLastDayIsPaidOnceInThePayOverTheMonths)
{
    const long long o = AddOrder("O1", "拧螺丝", AddClass("C1", "装配"), 0.5);
    std::string novB, novE, decB, decE;
    GetPeriodDates(11, novB, novE);
    GetPeriodDates(12, decB, decE);
    // The whole test rests on December ending on the 31st; if the period dates were laid out
    // differently, the record below would not sit on the boundary.
    ASSERT_EQ(decE.substr(5), "12-31");
    // 张伟 10 pieces on the 31st and 4 on the 15th of December, 李娜 6 on
    // the last of November: 5 + 2 and 3.
    ASSERT_GT(Piece("A", 0, "00001", decE, o, 10, 5, nullptr, decB, decE), 0);
    ASSERT_GT(Piece("A", 0, "00001", decB.substr(0, 8) + "15", o, 4, 2, nullptr, decB, decE), 0);
    ASSERT_GT(Piece("A", 0, "00002", novE, o, 6, 3, nullptr, novB, novE), 0);
    const std::map<std::string, double> want = {{"00001", 7}, {"00002", 3}};

    const TProcNames names = {"@cMode", "@cKind", "@eid", "@did", "@BeginDate", "@EndDate"};
    const auto report = [&](const char* mode, const char* kind, const std::string& eid) {
        TSClientDataSet ds;
        DmOpenProc("D_GZ_EmployeePay;1", names,
                   {Variant(mode), Variant(kind), Variant(eid), Variant(""), Variant(novB), Variant(decE)}, &ds);
        return RowsOf(ds);
    };
    // Per employee: the piece-rate wage and the gross.
    std::map<std::string, double> piece, gross;
    for (const Row& r : report("E", "E", ""))
        if (r.at("payitemid") == "0002")
            piece[r.at("eid")] += Num(r.at("amount"));
    for (const Row& r : report("F", "E", ""))
        gross[r.at("eid")] += Num(r.at("yfamount"));
    // The sizes must match before the loop, because reading a missing employee with square
    // brackets would create one.
    EXPECT_EQ(piece.size(), want.size());
    for (const auto& [eid, v] : want) {
        EXPECT_NEAR(piece[eid], v, 1e-6) << eid;
        EXPECT_NEAR(gross[eid], v, 1e-6) << eid;
    }
    // 张伟 month by month: December once, with 7.
    std::vector<std::string> months;
    double decPiece = 0;
    for (const Row& r : report("F", "M", "00001")) {
        // The months are collected as a list and not a set, so a second row for December would be
        // seen.
        months.push_back(r.at("date").substr(0, 10));
        EXPECT_NEAR(Num(r.at("yfamount")), 7, 1e-6) << r.at("date");
    }
    for (const Row& r : report("E", "M", "00001"))
        if (r.at("payitemid") == "0002")
            decPiece += Num(r.at("amount"));
    // One entry, December, is expected: this employee has no November record, and the year-end
    // period must not bring a row of its own.
    EXPECT_EQ(months, std::vector<std::string>{decB});
    // Were the record of the 31st counted in two periods, its 5 would be added again and the sum
    // would be 12.
    EXPECT_NEAR(decPiece, 7, 1e-6);
    // December's own pay agrees.
    TSClientDataSet pay;
    DmOpenProc("D_GZ_PayData;1", {"@cMode", "@eid", "@payid", "@amount", "@Period"},
               {Variant("F"), Variant(""), Variant(""), Variant(0), Variant("12")}, &pay);
    // The employee with the November record must show 0 here, since December's pay takes nothing
    // from the month before.
    for (const Row& r : RowsOf(pay))
        EXPECT_NEAR(Num(r.at("yfamount")), r.at("eid") == "00001" ? 7 : 0, 1e-6) << r.at("eid");
}

// Sets up four lines over two templates, with one line and one template disabled, and then checks
// the refusals, the live price, what entry is offered, and deletion.
TEST_F(PieceRateProcTest, TemplateLinesTakeTheOrdersPresentPriceAndOfferOnlyWhatIsInUse)
{
    const long long c = AddClass("C1", "装配");
    const long long o1 = AddOrder("O1", "拧螺丝", c, 0.35), o2 = AddOrder("O2", "上盖", c, 1.25);
    const long long day = Templ("A", 0, "白班", "01");
    // The last argument creates this template disabled. Its line l4 is itself in use, so l4 can be
    // hidden from entry just through its template.
    const long long night = Templ("A", 0, "夜班", "02", 1);
    ASSERT_GT(day, 0);
    ASSERT_GT(night, 0);
    EXPECT_EQ(Templ("A", 0, ""), -101);
    EXPECT_EQ(Templ("R", 9999, "无"), -4);
    const long long l1 = Line("A", day, "00001", o1, 10);
    const long long l2 = Line("A", day, "00002", o1, 3);
    // The last argument disables this line inside a template that is in use, the opposite case to
    // l4.
    const long long l3 = Line("A", day, "00001", o2, 4, 1);
    const long long l4 = Line("A", night, "00003", o2, 2);
    for (long long l : {l1, l2, l3, l4})
        ASSERT_GT(l, 0);
    // The mark is set after the lines exist and on an employee none of them names, so it affects
    // just the cases below.
    Exec("update d_Employee set deleted = 1 where Id = '00005'");
    struct Case {
        const char* what;
        const char* mode;
        long long mid;
        const char* eid;
        long long oid;
        long long mdid;
        int expected;
    };
    // A pair of employee and order may stand once in a template. Moving l1 to employee 00002 would
    // repeat l2 and gives -4, while saving l1 unchanged must not clash with itself and returns its
    // own id.
    const Case cases[] = {
        {"same employee and order", "A", day, "00001", o1, 0, -4},
        {"changed onto another line", "R", day, "00002", o1, l1, -4},
        {"deleted employee", "A", day, "00005", o2, 0, -7},
        {"order not there", "A", day, "00002", 9999, 0, -5},
        {"template not there", "A", 9999, "00002", o2, 0, -3},
        {"line not there", "R", day, "00002", o2, 9999, -6},
        {"line kept as it is", "R", day, "00001", o1, l1, static_cast<int>(l1)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Line(k.mode, k.mid, k.eid, k.oid, 10, 0, k.mdid), k.expected) << k.what;
        EXPECT_EQ(Count("d_Gz_PayModelDetail"), 4) << k.what;
    }
    // Mode C checks the employee and the order without writing. The last call names a pair that l2
    // already holds and still gets 0, so repeated pairs are not refused here, nor is a quantity of
    // 0.
    EXPECT_EQ(Line("C", day, "00005", o1, 0, 1), -7);
    EXPECT_EQ(Line("C", day, "00002", 9999, 0, 1), -5);
    EXPECT_EQ(Line("C", day, "00002", o1, 0, 1), 0);

    // Price and amount follow the order as it is now.
    ASSERT_EQ(WorkList("R", 'O', o1, "O1", "拧螺丝", c, 0.4), 0);
    TSClientDataSet ds;
    Line("S", day, "", 0, 0, 0, l1, &ds);
    std::vector<Row> one = RowsOf(ds);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(Num(one[0].at("price")), 0.4);
    EXPECT_DOUBLE_EQ(Num(one[0].at("amount")), 4);
    EXPECT_EQ(one[0].at("ename"), "张伟");
    EXPECT_EQ(one[0].at("workclass"), "装配");

    // Entry offers the templates and lines in use.
    TSClientDataSet m;
    Templ("M", 0, "", "", 0, &m);
    const std::vector<Row> offered = RowsOf(m);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].at("name"), "白班");
    TSClientDataSet ml;
    // Template id 0 goes out as empty text and asks for the lines of all templates at once.
    Line("M", 0, "", 0, 0, 0, 0, &ml);
    std::set<long long> lines;
    for (const Row& r : RowsOf(ml))
        lines.insert(std::stoll(r.at("id")));
    // Of the four lines, l3 drops out because it is disabled and l4 because its template is.
    EXPECT_EQ(lines, (std::set<long long>{l1, l2}));
    TSClientDataSet all;
    Templ("S", 0, "", "", 0, &all);
    const std::vector<Row> every = RowsOf(all);
    ASSERT_EQ(every.size(), 2u);
    // The full list, unlike the one for entry, keeps the disabled template and marks it in words.
    EXPECT_EQ(every[1].at("deleted"), "禁用");

    // Deleting a template takes its lines with it.
    EXPECT_EQ(Line("D", night, "", 0, 0, 0, 9999), -6);
    // The deleted template held one line, so four become three. That count also shows that the
    // checks in mode C above wrote nothing.
    EXPECT_GT(Templ("D", night), 0);
    EXPECT_EQ(Count("d_Gz_PayModelDetail"), 3);
    EXPECT_EQ(Templ("D", night), -4);
}

} // namespace
