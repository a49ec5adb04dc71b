// The purchase and sales summaries on the demo set: every kind's rows
// against the posted bill lines, the scripted bills' share worked out by
// hand, class rows against their leaves; the grouped subtotals; the
// summary windows opened from the menu, drilled and listed.
#include "BooksFixture.h"
#include "BookDrafts.h"
#include "uClientDM.h"

#include "ParamsList.h"
#include "uCarpetAccount.h"
#include "uGatherBook.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uSmallDialogs.h"
#include "uWestBook.h"

#include "database/TemplateBuilder.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <map>

using karst::uitest::Click;

namespace bookstest {
namespace {

// One summary row as the tests compare it, and also the accumulator that Total fills. before and
// cost are set from sales rows only and stay 0 for purchases.
struct GatherRow {
    double num = 0, before = 0, amount = 0, cost = 0, rate = 0;
    // Above zero marks a class row with children, and
    // AClassRowIsTheSumOfItsLeavesAndTheDatesNarrow picks its classes by it. Total does not add it
    // up.
    long long sons = 0;
};

// Gather asks the summary procedures, Lines asks the bill lines directly, and the tests hold one
// against the other. Lines must stay free of the summary procedures, or the comparison would prove
// nothing.
class SummaryBooks : public BooksTest {
protected:
    // A summary's rows by id (sales or purchases, tree level or list).
    std::map<std::string, GatherRow> Gather(bool sales, bool list, char kind, const std::string& ownId,
                                            const std::string& begin = "", const std::string& end = "")
    {
        // Names and values are matched by position: mode, then goods, partner, employee,
        // department and warehouse ids, then the two dates.
        std::vector<std::string> names = {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"};
        // The sales tree procedure names its id parameters without the sz that the other three
        // use. The two dates keep it in all four.
        if (sales && !list)
            names = {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"};
        std::vector<Variant> values(8, Variant(""));
        values[0] = Variant(std::string(1, kind));
        // ownId goes into the slot of the kind being summarised, and the other id slots stay
        // empty. Kind 'E' fills slot 3, for example, while 'C', 'P' and 'A' all fall through to
        // slot 2, and 'B' shares slot 1 with 'G'.
        const int own = kind == 'G' || kind == 'B' ? 1 : kind == 'E' ? 3 : kind == 'D' ? 4 : kind == 'S' ? 5 : 2;
        values[static_cast<std::size_t>(own)] = Variant(ownId);
        values[6] = Variant(begin);
        values[7] = Variant(end);
        const std::string proc = std::string(sales ? (list ? "D_Jxc_SaleGatherBookLie;1" : "D_Jxc_saleGatherBook;1")
                                                   : (list ? "D_Jxc_BuyGatherBookLie;1" : "D_Jxc_BuyGatherBook;1"));
        // Starts at a value that is not 0, so a call that leaves rc untouched fails the check
        // below instead of passing as a success.
        int rc = -9;
        auto ds = Proc(proc, names, values, &rc);
        EXPECT_EQ(rc, 0) << proc << " " << kind;
        std::map<std::string, GatherRow> out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            GatherRow r;
            r.num = ds->FieldByName("Num")->AsFloat();
            r.amount = ds->FieldByName("Amount")->AsFloat();
            r.rate = ds->FieldByName("rate")->AsFloat();
            r.sons = ds->FieldByName("SONNUM")->AsInteger();
            if (sales) {
                r.before = ds->FieldByName("AmountBefore")->AsFloat();
                r.cost = ds->FieldByName("CostAmount")->AsFloat();
            }
            // A second row with the same id would replace the first, so the totals would fall
            // short of the posted lines rather than hide the duplicate.
            out[ds->FieldByName("ID")->AsString()] = r;
        }
        return out;
    }
    // Adds up rows of one level or one list. The sum of rate is meaningful too: the shares of a
    // level should come to 100.
    static GatherRow Total(const std::map<std::string, GatherRow>& rows)
    {
        GatherRow t;
        for (const auto& [id, r] : rows) {
            t.num += r.num;
            t.before += r.before;
            t.amount += r.amount;
            t.cost += r.cost;
            t.rate += r.rate;
        }
        return t;
    }
    // The posted goods lines of sales (or purchases), returns negated, read
    // straight from the books.
    double Lines(bool sales, const char* column, const std::string& extra = "")
    {
        // Only the plain return type, 13 or 3, has its sign turned. Types 53 and 43 are added with
        // the sign they are stored with.
        const std::string types = sales ? "12, 13, 53" : "2, 3, 43";
        const std::string ret = sales ? "13" : "3";
        // extra is appended to the where clause as it stands, so it has to begin with " and". With
        // no matching line the coalesce gives 0 instead of null.
        return Real(std::string("select coalesce(sum(case when BilType = ") + ret + " then -" + column + " else " + column +
                    " end), 0) from d_BilDetail where Kind = 1 and BilType in (" + types + ")" + extra);
    }
};

// Absolute tolerance of half a cent, for sums of many floating point amounts. It does not scale
// with the size of the figures.
bool close(double a, double b) { return std::abs(a - b) < 0.005; }

TEST_F(SummaryBooks, EveryKindTotalsThePostedLinesAndItsRatesMakeAHundred)
{
    // A fatal assertion inside a helper leaves only the helper. The wrapper stops the test as
    // well, which would otherwise go on with the bills half posted.
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    struct Case {
        bool sales;
        char kind;
    };
    // Partners are 'C' on the sales side and 'P' on the purchase side. 'B' and 'A' are asked of
    // sales only.
    const Case cases[] = {{true, 'G'}, {true, 'C'}, {true, 'E'}, {true, 'D'}, {true, 'S'}, {true, 'B'}, {true, 'A'},
                          {false, 'G'}, {false, 'P'}, {false, 'E'}, {false, 'D'}, {false, 'S'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sales ? "sales " : "purchases ") + c.kind);
        // An empty own id asks for the top level of the tree, so the sum over its rows has to
        // cover every posted line once.
        const GatherRow top = Total(Gather(c.sales, false, c.kind, ""));
        EXPECT_TRUE(close(top.num, Lines(c.sales, "Num")));
        EXPECT_TRUE(close(top.amount, Lines(c.sales, "DiscountAmount"))) << top.amount;
        if (c.sales) {
            EXPECT_TRUE(close(top.before, Lines(true, "Amount")));
            EXPECT_TRUE(close(top.cost, Lines(true, "CostAmount")));
        }
        // Guards the checks around it: with nothing posted both sides would be 0 and agree, and
        // the rates could not add up to 100.
        ASSERT_GT(std::abs(top.amount), 1);
        EXPECT_NEAR(top.rate, 100, 1e-6);
        if (c.kind != 'B' && c.kind != 'A') {
            // The list form under "00000" gives the leaves of the whole tree, which must come to
            // the same totals as the top classes. 'B' and 'A' are not asked for a list here.
            const GatherRow all = Total(Gather(c.sales, true, c.kind, "00000"));
            EXPECT_TRUE(close(all.amount, top.amount));
            EXPECT_TRUE(close(all.num, top.num));
        }
    }
}

TEST_F(SummaryBooks, TheScriptedBillsAddWhatIsWorkedOutByHand)
{
    // The demo set has bills of its own, so the test takes every summary before and after posting
    // and checks only the difference.
    const auto salesBefore = Gather(true, true, 'G', "00000");
    const auto buyBefore = Gather(false, true, 'G', "00000");
    const auto clientsBefore = Gather(true, false, 'C', "");
    const auto suppliersBefore = Gather(false, false, 'P', "");
    // The highest Rec before posting. Later queries take lines with a greater Rec as the ones this
    // test added, so it must be read before PostScriptedBills.
    const double lastRec = Real("select coalesce(max(Rec), 0) from d_BilDetail");
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    const auto salesAfter = Gather(true, true, 'G', "00000");
    const auto buyAfter = Gather(false, true, 'G', "00000");
    // An id without a row counts as all zeros, so goods or partners that first appear with the
    // scripted bills still give a proper difference.
    auto get = [](const std::map<std::string, GatherRow>& m, const std::string& id) {
        const auto it = m.find(id);
        return it == m.end() ? GatherRow{} : it->second;
    };
    // Sold 15 at 340 less 10 % (4590, before the discount 5100), 2 taken
    // back at 306 (612), 2 at 340 sold and reversed (nothing).
    const GatherRow s0 = get(salesBefore, Ram), s1 = get(salesAfter, Ram);
    // 15 sold less 2 returned is 13. The reversed sale adds 2 and takes 2 away again.
    EXPECT_NEAR(s1.num - s0.num, 13, 1e-9);
    EXPECT_NEAR(s1.amount - s0.amount, 4590 - 612, 0.005);
    // The return is 612 on both measures, so 4488 is left before the discount and 3978 after it.
    EXPECT_NEAR(s1.before - s0.before, 5100 - 612, 0.005);
    const std::string newLines = " and Rec > " + std::to_string(static_cast<long long>(lastRec)) + " and Gid = '" + Ram + "'";
    // Cost is compared with the cost stored on the new lines of these goods. The check that
    // follows pins the sale's own part by hand: 2600 + 1400 = 4000.
    EXPECT_NEAR(s1.cost - s0.cost, Lines(true, "CostAmount", newLines), 0.005);
    // The first 15 left at the first purchases' cost: 10 at 260, 5 at 280.
    EXPECT_NEAR(Real(std::string("select sum(CostAmount) from d_BilDetail where BilType = 12 and Num = 15 and Gid = '") + Ram +
                     "' and Rec > " + std::to_string(static_cast<long long>(lastRec))),
                4000, 0.005);
    // Bought 10 at 260 and 10 at 280.
    const GatherRow b0 = get(buyBefore, Ram), b1 = get(buyAfter, Ram);
    EXPECT_NEAR(b1.num - b0.num, 20, 1e-9);
    // 2600 for the first ten and 2800 for the second.
    EXPECT_NEAR(b1.amount - b0.amount, 5400, 0.005);
    // The partners' classes take the same share.
    EXPECT_NEAR(get(Gather(true, false, 'C', ""), "00002").amount - get(clientsBefore, "00002").amount, 3978, 0.005);
    EXPECT_NEAR(get(Gather(false, false, 'P', ""), "00001").amount - get(suppliersBefore, "00001").amount, 5400, 0.005);
}

// A sale paid in cash carries its money as a line without goods naming the
// cash account, of the goods lines' kind, as the bill windows send it: the
// summaries by client and by goods count the goods alone.
TEST_F(SummaryBooks, TheMoneyLineOfAPaidSaleIsNoSale)
{
    // Brings in the 2 pieces that the sale below takes out. It is posted before the snapshots, so
    // they differ from the later figures by the sale alone.
    ASSERT_EQ(Post(2, "03-27", ShopStock, "", Supplier, {{Ram, 2, 260}}), 0);
    const GatherRow clientsBefore = Total(Gather(true, false, 'C', ""));
    const GatherRow goodsBefore = Total(Gather(true, false, 'G', ""));
    karst::books::TBookTitle t;
    t.BilType = 12;
    t.Date = Date("03-28");
    t.Number = "T-PAID-1";
    t.Uid = Client;
    t.Sid = ShopStock;
    t.Period = 3;
    t.InputId = "00000";
    // The bill's total is that of its goods line, 2 at 340. The money line is how it was paid and
    // does not raise it.
    t.Amount = 680;
    karst::books::TBookLines l;
    auto& goods = l.AddRow();
    goods.BilType = 12;
    goods.Date = t.Date;
    goods.Period = 3;
    goods.Uid = Client;
    goods.Sid = ShopStock;
    goods.Gid = Ram;
    goods.Num = 2;
    goods.Price = goods.DiscountPrice = goods.TaxPrice = 340;
    // A factor of 1 means no discount, which is why the three prices and the three amounts are
    // each the same figure.
    goods.Discount = 1;
    goods.Amount = goods.DiscountAmount = goods.TaxAmount = 680;
    // Same type and partner as the goods line, but an account in Bid and no goods, quantity or
    // warehouse. A summary that added up Amount for type 12 without looking at the goods would
    // show 1360 before the discount instead of 680.
    auto& money = l.AddRow();
    money.BilType = 12;
    money.Date = t.Date;
    money.Period = 3;
    money.Uid = Client;
    money.Bid = "0000100003";
    money.Amount = 680;
    std::string g, u, b, sid;
    int id = 0;
    std::string refusal;
    ASSERT_EQ(DmSaveBil(t, l, g, u, b, sid, id, 'S', &refusal), 0) << refusal;
    // Makes sure the money line really was stored with the goods lines' kind and an empty goods
    // id. Had saving dropped or changed it, the checks below would pass without testing anything.
    ASSERT_GT(Real("select count(*) from d_BilDetail where Bilid = " + std::to_string(id) + " and Gid = '' and Kind = 1"), 0);
    const GatherRow clients = Total(Gather(true, false, 'C', ""));
    const GatherRow byGoods = Total(Gather(true, false, 'G', ""));
    // Both groupings must rise by exactly one sale: 2 pieces and 680, before and after the
    // discount.
    for (const auto& [before, after] : {std::pair{clientsBefore, clients}, std::pair{goodsBefore, byGoods}}) {
        EXPECT_NEAR(after.num - before.num, 2, 1e-9);
        EXPECT_NEAR(after.amount - before.amount, 680, 0.005);
        EXPECT_NEAR(after.before - before.before, 680, 0.005);
    }
}

TEST_F(SummaryBooks, AClassRowIsTheSumOfItsLeavesAndTheDatesNarrow)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    for (const bool sales : {true, false}) {
        const auto top = Gather(sales, false, 'G', "");
        for (const auto& [id, row] : top) {
            // Rows without children are goods, not classes, and have nothing below them to add up.
            if (row.sons <= 0)
                continue;
            SCOPED_TRACE(id);
            // The class is checked in two ways: against all the leaves beneath it, and further
            // down against the single level directly beneath it.
            const GatherRow leaves = Total(Gather(sales, true, 'G', id));
            EXPECT_TRUE(close(leaves.amount, row.amount));
            EXPECT_TRUE(close(leaves.num, row.num));
            const GatherRow level = Total(Gather(sales, false, 'G', id));
            EXPECT_TRUE(close(level.amount, row.amount));
            // Rates are shares of the level asked for, not of the whole book, so each class's
            // children make 100 again. A class whose amount is 0 has nothing to share, and its
            // rates must add up to 0.
            EXPECT_NEAR(level.rate, row.amount == 0 ? 0 : 100, 1e-6);
        }
        // One day: only its lines.
        const std::string day = Date("03-28");
        // The same day as begin and end must still return that day's lines, so both bounds are
        // inclusive.
        const GatherRow oneDay = Total(Gather(sales, false, 'G', "", day, day));
        EXPECT_TRUE(close(oneDay.amount, Lines(sales, "DiscountAmount", " and Date = '" + day + "'")));
    }
    // Sales on 03-28 in the demo set are the scripted sale alone.
    const std::string day = Date("03-28");
    // Sales of other goods on that day are added to the tolerance. With none, it is the plain
    // 0.005 around 4590.
    EXPECT_NEAR(Total(Gather(true, true, 'G', "00000", day, day)).amount, 4590, 0.005 + Lines(true, "DiscountAmount",
                " and Date = '" + day + "' and Gid <> '" + Ram + "'"));
}

TEST_F(SummaryBooks, AnUnknownKindAnswersNoRows)
{
    // Starts at 0 so that a procedure which never sets its return code fails the check for a
    // negative one. 'P' is a purchase kind, and the sales procedure has to turn it down.
    int rc = 0;
    auto ds = Proc("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                   {Variant("P"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant("")}, &rc);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(ds->RecordCount(), 0);
    // A quote in an id is a value, not SQL.
    auto q = Proc("D_Jxc_BuyGatherBook;1", {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"},
                  {Variant("G"), Variant("0' or '1'='1"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant("")},
                  &rc);
    // An id that matches nothing is still a valid call: the answer is 0 and an empty set, unlike
    // the negative code for an unknown kind.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(q->RecordCount(), 0);
}

// ---- grouped subtotals -------------------------------------------------------------------------

std::unique_ptr<TSClientDataSet> flatSource(const std::vector<std::vector<Variant>>& rows)
{
    // Rows are appended by position, so each must list its values in the order of these field
    // definitions. Label comes right after Code because it has to be the first field left once the
    // class fields are dropped.
    auto ds = std::make_unique<TSClientDataSet>();
    ds->FieldDefs().Add("Code", TFieldType::ftString, 10);
    ds->FieldDefs().Add("Label", TFieldType::ftString, 40);
    ds->FieldDefs().Add("ClassName", TFieldType::ftString, 40);
    ds->FieldDefs().Add("Qty", TFieldType::ftInteger);
    ds->FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds->FieldDefs().Add("Memo", TFieldType::ftString, 20);
    ds->FieldDefs().Add("Bcd", TFieldType::ftBCD);
    ds->CreateDataSet();
    for (const auto& r : rows)
        ds->AppendRecord(r);
    return ds;
}

// Reads the first column from top to bottom and leaves the cursor at the end, so a caller that
// goes on reading must call First again.
std::vector<std::string> labels(TClientDataSet* ds)
{
    std::vector<std::string> out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out.push_back(ds->Fields(0)->AsString());
    return out;
}

TEST(GroupSubtotals, GroupsHeadingsSubtotalsAndTotal)
{
    struct Case {
        const char* what;
        std::vector<std::vector<Variant>> rows;
        std::vector<std::string> labels;
        std::vector<int> qtyAtSubtotals;   // in order, then the total
    };
    // Memo and Bcd are the same in every detail row, so the test can tell that details keep them
    // while subtotal rows leave them null.
    auto row = [](const char* code, const char* label, const char* cls, int qty, double amount) {
        return std::vector<Variant>{Variant(code), Variant(label), Variant(cls), Variant(qty), Variant(amount), Variant("m"),
                                    Variant(1.5)};
    };
    // Codes are compared without regard to case or trailing blanks: "0a" and "0A " form one group
    // of 1 + 2 = 3. Only neighbouring rows are grouped, so A-B-A gives subtotals 1, 2, 4 and not
    // 5, 2. Each group is a heading, its details, a 小计 row and a blank row.
    const std::vector<Case> cases = {
        {"one group", {row("01", "a", "甲", 1, 1.25), row("01", "b", "甲", 2, 2.5)}, {"甲", "a", "b", "小计", "", "合计"}, {3, 3}},
        {"blanks and case", {row("0a", "a", "甲", 1, 1), row("0A ", "b", "甲", 2, 2), row("02", "c", "乙", 4, 4)},
         {"甲", "a", "b", "小计", "", "乙", "c", "小计", "", "合计"}, {3, 4, 7}},
        {"A-B-A", {row("A", "a", "甲", 1, 1), row("B", "b", "乙", 2, 2), row("A", "c", "甲", 4, 4)},
         {"甲", "a", "小计", "", "乙", "b", "小计", "", "甲", "c", "小计", "", "合计"}, {1, 2, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto src = flatSource(c.rows);
        auto out = AddGroupSubtotals(src.get(), "Code", "ClassName", {"Qty", "Amount", "Memo", "Bcd"});
        ASSERT_NE(out, nullptr);
        // The class fields are gone; the first remaining field labels.
        EXPECT_EQ(out->FindField("Code"), nullptr);
        EXPECT_EQ(out->FindField("ClassName"), nullptr);
        EXPECT_EQ(out->Fields(0)->FieldName(), "Label");
        EXPECT_EQ(labels(out.get()), c.labels);
        // The source is read through to its end and not put back, so a caller must reposition it
        // before using it again.
        EXPECT_TRUE(src->Eof());
        std::vector<int> sums;
        // amounts adds up the 小计 rows and details the rows beneath them. In the first case both
        // come to 3.75. The 合计 row stands last, so amounts is complete when it is compared.
        double amounts = 0, details = 0;
        for (out->First(); !out->Eof(); out->Next()) {
            const std::string l = out->Fields(0)->AsString();
            if (l == "小计" || l == "合计") {
                sums.push_back(out->FieldByName("Qty")->AsInteger());
                // Text and BCD are not summed.
                EXPECT_TRUE(out->FieldByName("Memo")->IsNull());
                EXPECT_TRUE(out->FieldByName("Bcd")->IsNull());
                if (l == "小计")
                    amounts += out->FieldByName("Amount")->AsFloat();
                else
                    EXPECT_DOUBLE_EQ(out->FieldByName("Amount")->AsFloat(), amounts);
            } else if (!out->FieldByName("Qty")->IsNull()) {
                // Headings and blank rows have a null Qty and never get here, so what remains are
                // the copied detail rows.
                details += out->FieldByName("Amount")->AsFloat();
                EXPECT_EQ(out->FieldByName("Memo")->AsString(), "m");
                EXPECT_DOUBLE_EQ(out->FieldByName("Bcd")->AsFloat(), 1.5);
            }
        }
        EXPECT_EQ(sums, c.qtyAtSubtotals);
        EXPECT_DOUBLE_EQ(amounts, details);
    }
}

TEST(GroupSubtotals, EmptySourceAndBadArguments)
{
    auto empty = flatSource({});
    auto out = AddGroupSubtotals(empty.get(), "Code", "ClassName", {"Qty"});
    ASSERT_NE(out, nullptr);
    // Without source rows there is not even a 合计 row, but the result still has its structure:
    // seven fields less the two class fields.
    EXPECT_EQ(out->RecordCount(), 0);
    EXPECT_EQ(out->FieldCount(), 5);

    struct Bad {
        const char* code;
        const char* name;
        std::vector<std::string> sums;
        const char* message;
        // Tells a wrong call from wrong data: an empty argument raises EAssertionFailed, a field
        // name the dataset lacks raises an ordinary Exception. The assertion's handler has to come
        // first, since the general one would catch both.
        bool assertion;
    };
    const Bad bad[] = {{"Code", "", {"Qty"}, "分类名称字段为空", true},
                       {"", "ClassName", {"Qty"}, "分类编号字段为空", true},
                       {"Code", "ClassName", {}, "计算字段组为空", true},
                       {"Code", "ClassName", {"Qty", "Nope"}, "数据集中不存在字段Nope", false}};
    auto src = flatSource({{Variant("01"), Variant("a"), Variant("甲"), Variant(1), Variant(1.0)}});
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        try {
            AddGroupSubtotals(src.get(), b.code, b.name, b.sums);
            // Without this, a call that raises nothing would slip past both handlers and count as
            // a pass.
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed& e) {
            EXPECT_TRUE(b.assertion);
            EXPECT_EQ(std::string(e.what()), b.message);
        } catch (const Exception& e) {
            EXPECT_FALSE(b.assertion);
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
    // An integer sum that leaves 32 bits raises and returns nothing.
    auto big = flatSource({{Variant("01"), Variant("a"), Variant("甲"), Variant(2147483647), Variant(1.0)},
                           {Variant("01"), Variant("b"), Variant("甲"), Variant(1), Variant(1.0)}});
    EXPECT_THROW(AddGroupSubtotals(big.get(), "Code", "ClassName", {"Qty"}), Exception);
}

// ---- the windows -------------------------------------------------------------------------------

class SummaryWindows : public SummaryBooks {
protected:
    // Queues the answer to a dialog that has not opened yet, so it must be called before the
    // action that shows it. The handler runs after this function has returned and therefore
    // captures editors by value. 0 leaves the number of editors unchecked.
    void AcceptConditions(std::size_t editors = 0)
    {
        Modal.ExpectForm("TfrmCondBox", [editors](TForm& f) {
            auto& box = dynamic_cast<TfrmCondBox&>(f);
            if (editors) {
                EXPECT_EQ(box.Editors.size(), editors);
            }
            Click(box.btnOk);
        });
    }
    void CancelConditions()
    {
        Modal.ExpectForm("TfrmCondBox", [](TForm& f) { Click(dynamic_cast<TfrmCondBox&>(f).btCancle); });
    }
    // option counts the radio buttons from 0. In the list dialog 0 is 部分列表 and 1 is 全部列表.
    void Choose(int option)
    {
        Modal.ExpectForm("TfrmMultiRadioBox", [option](TForm& f) {
            auto& box = dynamic_cast<TfrmMultiRadioBox&>(f);
            Click(box.Radios[static_cast<std::size_t>(option)]);
            Click(box.btnOk);
        });
    }
};

TEST_F(SummaryWindows, SalesByGoodsFromTheMenuDrillsListsAndTotals)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    // Four filters and the two dates.
    AcceptConditions(6);
    OpenFunctionByCaption(0, 0, "商品销售汇总表");
    auto* book = Child<TfrmsaleGatherBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, "商品销售汇总表");
    // Parameters 18 and 19 are the begin and end dates. Setting them does not stand in for the
    // query, so LoadData follows to fill the grid for March.
    book->Params->SetParamValue(18, Date("03-01"));
    book->Params->SetParamValue(19, Date("03-31"));
    book->LoadData();

    EXPECT_TRUE(book->SCheckBox1->Checked);
    EXPECT_FALSE(book->btnReturn->Enabled);
    // The dates are read back from the window, so that Gather asks for exactly the range the grid
    // shows.
    const std::string begin = book->Params->GetParamValue(18), end = book->Params->GetParamValue(19);
    const auto top = Gather(true, false, 'G', "", begin, end);
    const int cls = RowOf(book->GrdMain, "ID", "00002");
    // RowOf gives -1 when nothing matches and row 0 is the header, so a data row is one above 0.
    ASSERT_GT(cls, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Amount", cls), top.at("00002").amount, 0.005);
    // Gross profit on the client: sales less cost.
    EXPECT_NEAR(Number(book->GrdMain, "MLAmount", cls), top.at("00002").amount - top.at("00002").cost, 0.005);

    // The double click handler takes the grid's current row, so the row has to be set first.
    book->GrdMain->Row = cls;
    book->GridDblClick();
    EXPECT_EQ(book->ClassId, "00002");
    EXPECT_TRUE(book->btnReturn->Enabled);
    const auto level = Gather(true, false, 'G', "00002", begin, end);
    const int ram = RowOf(book->GrdMain, "ID", Ram);
    ASSERT_GT(ram, 0);
    EXPECT_NEAR(Number(book->GrdMain, "Amount", ram), level.at(Ram).amount, 0.005);
    EXPECT_NEAR(Number(book->GrdMain, "Num", ram), level.at(Ram).num, 1e-9);

    // 部分列表 on a goods row is refused; 全部列表 lists every goods.
    SelectRow(book->GrdMain, "ID", Ram);
    // The choice and the expected message are both queued before ListClick, which shows the two
    // dialogs one after the other and does not return until they are answered.
    Choose(0);
    ExpectMsg("只能对一类进行部分列表");
    EXPECT_FALSE(book->ListClick());
    Choose(1);
    ASSERT_TRUE(book->ListClick());
    auto* list = dynamic_cast<TfrmsaleGatherBookList*>(book->LastList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Title, "商品销售汇总表列表");
    // The full list covers all goods although the book is drilled into class 00002, so it is
    // compared with the leaves under "00000".
    const auto leaves = Gather(true, true, 'G', "00000", begin, end);
    EXPECT_NEAR(Number(list->GrdMain, "Amount", RowOf(list->GrdMain, "ID", Ram)), leaves.at(Ram).amount, 0.005);

    // The sales book clears the top level's "00000" as it loads.
    book->ReturnClick();
    EXPECT_EQ(book->ClassId, "");
    EXPECT_FALSE(book->btnReturn->Enabled);
    // Every dialog queued by the test must have been shown. One left over would mean that a window
    // skipped its question.
    EXPECT_EQ(Modal.Pending(), 0);
}

TEST_F(SummaryWindows, RunningAccountsGroupThePartnersBillsWithSubtotals)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    SetLoginDate(karst::database::DemoYear, 3, 31);
    AcceptConditions(3);
    OpenFunctionByCaption(0, 0, "客户流水账");
    auto* book = Child<TfrmWestBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, "客户流水账");
    const std::string begin = Date("03-01"), end = Date("03-31");
    book->Params->SetParamValue(18, begin);
    book->Params->SetParamValue(19, end);
    book->LoadData();
    TVibGrid* g = book->GrdMain;
    // Walk the groups: each 小计 is the sum of its detail rows, 合计 of
    // the 小计 rows.
    double details = 0, subtotals = 0, clientSubtotal = -1, total = -1;
    // Name of the group being walked, used in failure messages and to find the client's own
    // subtotal. It is set at a heading and cleared at the 小计 row.
    std::string group;
    for (int r = 1; r < g->RowCount; ++r) {
        // The Date column also carries the group names and the words 小计 and 合计. A heading is told
        // from a bill by its empty NUMBER.
        const std::string label = Cell(g, "Date", r);
        if (label == "小计") {
            EXPECT_NEAR(Number(g, "Amount", r), details, 0.005) << group;
            if (group == "明远贸易有限公司")
                clientSubtotal = Number(g, "Amount", r);
            subtotals += Number(g, "Amount", r);
            details = 0;
            group.clear();
        } else if (label == "合计") {
            total = Number(g, "Amount", r);
        } else if (!label.empty() && Cell(g, "NUMBER", r).empty()) {
            group = label;
        } else if (!label.empty()) {
            details += Number(g, "Amount", r);
        }
    }
    EXPECT_NEAR(total, subtotals, 0.005);
    // The subtotal is checked against the bill headers as well, so the grid cannot merely agree
    // with itself. If the group never turned up, clientSubtotal is still -1.
    EXPECT_NEAR(clientSubtotal,
                Real(std::string("select sum(Amount) from d_Bilndx where Draft = 2 and Uid = '") + Client + "' and Date >= '" +
                     begin + "' and Date <= '" + end + "'"),
                0.005);
    EXPECT_NEAR(total, Real("select sum(b.Amount) from d_Bilndx b join d_Utype u on u.Id = b.Uid where b.Draft = 2 and u.IsClient = 1"
                            " and b.Date >= '" + begin + "' and b.Date <= '" + end + "'"),
                0.005);

    // The time-span book lists the bills without groups.
    AcceptConditions(2);
    OpenFunctionByCaption(0, 0, "时间段流水账");
    auto* all = Child<TfrmWestBook>();
    ASSERT_NE(all, nullptr);
    // The first book is still open and of the same type, so this makes sure the checks below look
    // at the new window.
    ASSERT_NE(all, book);
    EXPECT_EQ(RowOf(all->GrdMain, "Date", "合计"), -1);
    EXPECT_EQ(RowOf(all->GrdMain, "Date", "小计"), -1);
    EXPECT_EQ(Modal.Pending(), 0);
}

// A double click on a header of a running account leaves the book as it
// is: sorting would tear the bills from their group's heading and put the
// 小计 and 合计 rows among them.
TEST_F(SummaryWindows, RunningAccountsKeepTheirOrderWhenAHeaderIsDoubleClicked)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    for (const char* name : {"客户流水账", "仓库流水账", "时间段流水账"}) {
        SCOPED_TRACE(name);
        AcceptConditions(std::string(name) == "时间段流水账" ? 2 : 3);
        OpenFunctionByCaption(0, 0, name);
        auto* book = Child<TfrmWestBook>();
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->Title, name);
        book->Params->SetParamValue(18, Date("03-01"));
        book->Params->SetParamValue(19, Date("03-31"));
        book->LoadData();
        TVibGrid* g = book->GrdMain;
        const std::vector<const char*> columns = {"Date", "NUMBER", "Amount"};
        const auto before = RowTexts(g, columns);
        ASSERT_GT(RowOf(g, "NUMBER", Cell(g, "NUMBER", 2)), 0);
        // Each header is compared with the same first snapshot, so a change made by one click
        // cannot become the basis for the next.
        for (const char* header : {"Amount", "NUMBER", "Date"}) {
            ASSERT_TRUE(DoubleClickHeader(g, header)) << header;
            EXPECT_EQ(RowTexts(g, columns), before) << header;
        }
        if (std::string(name) != "时间段流水账") {
            // The total still closes the book.
            int last = g->RowCount - 1;
            // The grid may end in rows with an empty Date cell. They are skipped to reach the last
            // row with a label, and the search stops at row 1.
            while (last > 1 && Cell(g, "Date", last).empty())
                --last;
            EXPECT_EQ(Cell(g, "Date", last), "合计");
        }
        // The window is closed and the pending messages handled before the next name is opened, so
        // the rounds do not pile up books of the same type.
        book->Close();
        Application->ProcessMessages();
    }
    EXPECT_EQ(Modal.Pending(), 0);
}

TEST_F(SummaryWindows, AreaBookAsksForDatesOnlyAndHidesListAndCheckBox)
{
    ASSERT_NO_FATAL_FAILURE(PostScriptedBills());
    AcceptConditions(2);
    OpenFunctionByCaption(0, 0, "地区销售报表");
    auto* book = Child<TfrmsaleGatherBook>();
    ASSERT_NE(book, nullptr);
    // The window's title is not the menu caption that opened it: 报表 in the menu, 汇总表 in the
    // window.
    EXPECT_EQ(book->Title, "地区销售汇总表");
    EXPECT_FALSE(book->ListButton->Visible);
    EXPECT_FALSE(book->SCheckBox1->Visible);
    const auto rows = Gather(true, false, 'A', "", book->Params->GetParamValue(18), book->Params->GetParamValue(19));
    double shown = 0;
    for (const auto& [id, r] : rows) {
        const int at = RowOf(book->GrdMain, "ID", id);
        // Every area must have its row, including those without sales, whose margin cell is
        // checked below.
        ASSERT_GT(at, 0) << id;
        shown += Number(book->GrdMain, "Amount", at);
        // No sales, no margin rate: the cell stays blank; else profit in
        // per cent of the sales.
        if (std::abs(r.amount) < 1e-9) {
            EXPECT_EQ(Cell(book->GrdMain, "MLRate", at), "");
        } else {
            // With sales of 4590 and a cost of 4000 the rate would be about 12.85. The per cent
            // sign is removed before parsing, and text that is no number becomes -1.
            EXPECT_NEAR(StrToFloatDef(StringReplace(Cell(book->GrdMain, "MLRate", at), "%", ""), -1),
                        100 - 100 * r.cost / r.amount, 0.01);
        }
    }
    EXPECT_NEAR(shown, Total(rows).amount, 0.005);
}

// The condition box of each summary asks in the order goods, warehouse,
// partner, employee, department, then the dates, leaving out the book's
// own kind.
TEST_F(SummaryWindows, EachKindAsksItsConditionsInTheirOrder)
{
    struct Case {
        bool sales;
        char kind;
        std::vector<int> terms;
    };
    // The terms are kinds of condition: 3 goods, 9 warehouse, 5 supplier or 6 client, 8 employee,
    // 10 department, 18 and 19 the dates. Each row lacks its own, so the sales book by employee
    // has no 8. The books 'B' and 'A' ask for the dates alone.
    const Case cases[] = {
        {false, 'G', {9, 5, 8, 10, 18, 19}}, {false, 'P', {3, 9, 8, 10, 18, 19}},
        {false, 'E', {3, 9, 5, 10, 18, 19}}, {false, 'D', {3, 9, 5, 8, 18, 19}},
        {false, 'S', {3, 5, 8, 10, 18, 19}}, {true, 'G', {9, 6, 8, 10, 18, 19}},
        {true, 'C', {3, 9, 8, 10, 18, 19}},  {true, 'E', {3, 9, 6, 10, 18, 19}},
        {true, 'D', {3, 9, 6, 8, 18, 19}},   {true, 'S', {3, 6, 8, 10, 18, 19}},
        {true, 'B', {18, 19}},               {true, 'A', {18, 19}},
    };
    for (const Case& c : cases) {
        AcceptConditions(c.terms.size());
        TfrmMDIParent* book = c.sales ? static_cast<TfrmMDIParent*>(OpenSaleGatherBook(c.kind))
                                      : static_cast<TfrmMDIParent*>(OpenBuyGatherBook(c.kind));
        ASSERT_NE(book, nullptr) << c.kind;
        // Only visible terms count as asked, because Params may also hold terms that the box does
        // not show.
        std::vector<int> asked;
        for (int i = 0; i < book->Params->Count(); ++i)
            if (const ToneTerm* t = book->Params->TermAt(i); t && t->Visible)
                asked.push_back(t->Kind);
        EXPECT_EQ(asked, c.terms) << (c.sales ? "sales " : "purchase ") << c.kind;
        book->Close();
    }
}

TEST_F(SummaryWindows, PurchaseBookHidesEmptyRowsUntilTheCheckBoxAndCancelCloses)
{
    CancelConditions();
    OpenFunctionByCaption(0, 0, "商品进货汇总表");
    // Cancelling the conditions must leave no window behind, not an empty one.
    EXPECT_EQ(Child<TfrmBuyGatherBook>(), nullptr);

    AcceptConditions(6);
    OpenFunctionByCaption(0, 0, "仓库进货汇总表");
    auto* book = Child<TfrmBuyGatherBook>();
    ASSERT_NE(book, nullptr);
    // This book opens with the box clear, while the sales book by goods opens with it ticked.
    EXPECT_FALSE(book->SCheckBox1->Checked);
    const auto rows = Gather(false, false, 'S', "", book->Params->GetParamValue(18), book->Params->GetParamValue(19));
    // A row is shown exactly when its quantity is not 0, so both a missing row and a superfluous
    // one fail.
    for (const auto& [id, r] : rows)
        EXPECT_EQ(RowOf(book->GrdMain, "ID", id) > 0, r.num != 0) << id;
    // The box is read when the book loads, so LoadData has to follow. After that the rows with
    // zero quantity must appear too.
    book->SCheckBox1->Checked = true;
    book->LoadData();
    for (const auto& [id, r] : rows)
        EXPECT_GT(RowOf(book->GrdMain, "ID", id), 0) << id;
}

} // namespace
} // namespace bookstest
