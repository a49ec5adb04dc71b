// The bill helpers' procedures, called through the data module on a fresh
// demo set with bills saved and posted through the server's SaveBil: the
// source-bill picker following execution and returns, the drafts list and
// its filters, the review list, deleting and copying drafts, the payment
// history of a bill, and the procedures of the bill interchange file.
#include "BillHelperTestSupport.h"
#include "uSysComn.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace karst::documents {
namespace {

using billhelpertest::Line;

// Wraps the picker procedure so that the tests can compare plain sets and maps. HeaderIds and
// LinesOf both call Pick: the first with mode "T" and bill id 0 for the list of bills, the second
// with an empty mode and a real id for the lines of that bill. They check the result with EXPECT,
// so a failed call is reported but the test runs on.
class BillHelperProceduresTest : public billhelpertest::HelperTest<karst::testing::ClientTest<>> {
protected:
    // Returns the procedure's result code, 0 for success, and leaves the rows in ds. Parameter
    // names and values are two lists matched by position, so a new parameter must go in at the
    // same place in both. Partner and dates default to empty text, which sets no condition.
    int Pick(TSClientDataSet& ds, int type, const char* kind, const char* mode, int bilId, bool all,
             const std::string& uid = "", const std::string& begin = "", const std::string& end = "")
    {
        return DmOpenProc("d_SelectBil;1",
                          {"@Biltype", "@SID", "@EID", "@UID", "@szBeginDate", "@szEndDate", "@cMode", "@BilID", "@cKind",
                           "@DispAll"},
                          {Variant(type), Variant(""), Variant(""), Variant(uid), Variant(begin), Variant(end),
                           Variant(mode), Variant(bilId), Variant(kind), Variant(all ? 1 : 0)},
                          &ds);
    }
    // The set drops order and repeats, so a bill listed twice would look the same here as one
    // listed once.
    std::set<int> HeaderIds(int type, const char* kind, bool all, const std::string& uid = "")
    {
        TSClientDataSet ds;
        EXPECT_EQ(Pick(ds, type, kind, "T", 0, all, uid), 0);
        std::set<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.insert(ds.FieldByName("BILID")->AsInteger());
        return ids;
    }
    // Goods id -> (ToNum, dNum) of the source bill's listed lines.
    std::map<std::string, std::pair<double, double>> LinesOf(int type, int id, bool all)
    {
        TSClientDataSet ds;
        EXPECT_EQ(Pick(ds, type, "S", "", id, all), 0);
        std::map<std::string, std::pair<double, double>> m;
        // Keyed by goods alone, with the id trimmed to match the constants. A second line of the
        // same goods would overwrite the first, so the bills read this way carry each goods once.
        for (ds.First(); !ds.Eof(); ds.Next())
            m[Trim(ds.FieldByName("GID")->AsString())] = {ds.FieldByName("ToNum")->AsFloat(),
                                                           ds.FieldByName("dNum")->AsFloat()};
        return m;
    }
    // Finds the Rec of a saved line, which a later bill's line gives as its fourth value to say
    // which line it executes. Orders keep their lines in d_OrderDetail and posted bills in
    // d_BilDetail, hence the flag. The goods must occur once in the bill for the answer to be
    // definite.
    int SourceLine(int orderOrBill, const std::string& gid, bool order)
    {
        return Scalar(std::string("select Rec from ") + (order ? "d_OrderDetail where BilId = " : "d_BilDetail where Bilid = ") +
                      std::to_string(orderOrBill) + " and Gid = '" + gid + "'")
            .toInt();
    }
};

TEST_F(BillHelperProceduresTest, PurchaseOrderListedUntilExecutedAndItsLinesShowWhatIsLeft)
{
    // Each line reads goods, quantity, price. 'O' saves an order; elsewhere 'S' gives a posted
    // bill and 'D' a draft.
    const int order = SaveBill('O', 1, "CG-T-1", Supplier, {{Desktop, 10, 3000}, {Monitor, 5, 700}, {Paper, 20, 100}});
    ASSERT_GT(order, 0);
    EXPECT_TRUE(HeaderIds(1, "S", false).count(order));
    auto lines = LinesOf(1, order, false);
    // The size is asserted before any lookup because operator[] on the map adds missing goods as
    // (0, 0), which would pass for a real line with nothing left.
    ASSERT_EQ(lines.size(), 3u);
    // Nothing is executed yet, so what is left equals the ordered quantity.
    EXPECT_DOUBLE_EQ(lines[Desktop].second, 10);

    // A purchase takes all of the desktops and two of the monitors.
    const int p = SaveBill('S', 2, "JH-T-1", Supplier,
                           {{Desktop, 10, 3000, SourceLine(order, Desktop, true)},
                            {Monitor, 2, 700, SourceLine(order, Monitor, true)}},
                           {}, order, 1);
    ASSERT_GT(p, 0);
    // Desktops: 10 ordered, 10 taken, 0 left, so the line goes. Monitors: 5 - 2 leaves 3. Paper is
    // untouched at 20.
    lines = LinesOf(1, order, false);
    EXPECT_EQ(lines.size(), 2u) << "a fully executed line is no longer offered";
    EXPECT_DOUBLE_EQ(lines[Monitor].first, 2);
    EXPECT_DOUBLE_EQ(lines[Monitor].second, 3);
    EXPECT_DOUBLE_EQ(lines[Paper].second, 20);
    // With completed ones asked for, the desktop line comes back, showing 10 executed and 0 left.
    lines = LinesOf(1, order, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[Desktop].first, 10);
    EXPECT_DOUBLE_EQ(lines[Desktop].second, 0);

    // The rest executed: the order leaves the list unless completed ones are asked for.
    ASSERT_GT(SaveBill('S', 2, "JH-T-2", Supplier,
                       {{Monitor, 3, 700, SourceLine(order, Monitor, true)}, {Paper, 20, 100, SourceLine(order, Paper, true)}},
                       {}, order, 1),
              0);
    // Monitors are now 2 + 3 of 5 and paper 20 of 20, so no line has anything left and the header
    // goes with them.
    EXPECT_FALSE(HeaderIds(1, "S", false).count(order));
    EXPECT_TRUE(HeaderIds(1, "S", true).count(order));
    // An order ended by hand never comes back.
    Exec("update d_Order set userover = 1 where BilId = " + std::to_string(order));
    EXPECT_FALSE(HeaderIds(1, "S", true).count(order));
}

TEST_F(BillHelperProceduresTest, SaleListedForReturnsUntilReturnedAndNeverWhenReversed)
{
    const int sale = SaveBill('S', 12, "XS-T-1", Client, {{Desktop, 3, 4200}, {Monitor, 2, 990}});
    ASSERT_GT(sale, 0);
    // A second sale to be reversed, so that the list has one bill it must show and one it must
    // hide, alike in type and client.
    const int reversed = SaveBill('S', 12, "XS-T-2", Client, {{Monitor, 1, 990}});
    ASSERT_GT(reversed, 0);
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant("2026-03-06"), Variant(reversed)}), 0);
    const std::set<int> listed = HeaderIds(12, "S", false);
    EXPECT_TRUE(listed.count(sale));
    EXPECT_FALSE(listed.count(reversed)) << "a reversed sale is no source";
    // Checks every listed bill, those of the demo set included. The three columns are joined into
    // one text: "FF2" means that neither red mark is set and that Draft is 2, the value of a
    // posted bill.
    for (int id : listed)
        EXPECT_EQ(Scalar("select Red || RedOld || Draft from d_Bilndx where BilId = " + std::to_string(id)).toString(),
                  "FF2");

    // The first return takes all three desktops and one of the two monitors. The closing arguments
    // name the source bill and its type, 12, as the purchases above named their order with type 1.
    ASSERT_GT(SaveBill('S', 13, "XT-T-1", Client,
                       {{Desktop, 3, 4200, SourceLine(sale, Desktop, false)}, {Monitor, 1, 990, SourceLine(sale, Monitor, false)}},
                       {}, sale, 12),
              0);
    // Only the monitors remain: 2 sold, 1 returned, 1 left. The desktops, 3 of 3 returned, are no
    // longer offered.
    auto lines = LinesOf(12, sale, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[Monitor].first, 1);
    EXPECT_DOUBLE_EQ(lines[Monitor].second, 1);
    // Returns the last monitor, 1 + 1 of 2, which exhausts the sale. It must then leave the short
    // list and stay in the full one.
    ASSERT_GT(SaveBill('S', 13, "XT-T-2", Client, {{Monitor, 1, 990, SourceLine(sale, Monitor, false)}}, {}, sale, 12), 0);
    EXPECT_FALSE(HeaderIds(12, "S", false).count(sale));
    EXPECT_TRUE(HeaderIds(12, "S", true).count(sale));
}

TEST_F(BillHelperProceduresTest, FinderListsPostedBillsAndDraftsByConditions)
{
    // The first two bills differ only in being draft or posted, and the third in its supplier, so
    // each condition below can be seen to split them.
    const int draft = SaveBill('D', 2, "JH-F-1", Supplier, {{Paper, 1, 100}});
    const int posted = SaveBill('S', 2, "JH-F-2", Supplier, {{Paper, 1, 100}});
    const int other = SaveBill('S', 2, "JH-F-3", Supplier2, {{Paper, 1, 100}});
    // Kind "L" lists drafts beside posted bills, whereas the sales listed under kind "S" in the
    // test above had to be posted.
    const std::set<int> all = HeaderIds(2, "L", false);
    EXPECT_TRUE(all.count(draft) && all.count(posted) && all.count(other));
    const std::set<int> bySupplier = HeaderIds(2, "L", false, Supplier);
    EXPECT_TRUE(bySupplier.count(draft) && bySupplier.count(posted));
    EXPECT_FALSE(bySupplier.count(other));
    // The class of suppliers takes in every supplier; "00000" is everybody.
    EXPECT_TRUE(HeaderIds(2, "L", false, "00001").count(other));
    // Compares the whole lists, demo bills included, so a partner of "00000" must neither add nor
    // drop a single bill.
    EXPECT_EQ(HeaderIds(2, "L", false, "00000"), all);
    // "00002" is the class the clients belong to, and no purchase is made out to one of them.
    EXPECT_TRUE(HeaderIds(2, "L", false, "00002").empty());
    TSClientDataSet ds;
    // The range starts the day after 2026-03-05, the date under which the drafts query in the next
    // test finds bills from the same helper. No purchase, saved or from the demo, may fall in it.
    ASSERT_EQ(Pick(ds, 2, "L", "T", 0, false, "", "2026-03-06", "2026-12-31"), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(BillHelperProceduresTest, DraftQueryFiltersTakeTextsLiterally)
{
    // The texts of the first two drafts are near twins. Were "%" a wildcard, searching "100%"
    // would also find "XS-1000"; were "_" one, "a_b" would also find "axb". Only a literal
    // comparison tells them apart.
    const int a = SaveBill('D', 2, "JH-100%", Supplier, {{Paper, 1, 100}}, {}, 0, 0, "a_b summary", "memo one");
    const int b = SaveBill('D', 12, "XS-1000", Client, {{Desktop, 1, 4200}}, {}, 0, 0, "axb summary", "memo two");
    const int c = SaveBill('D', 12, "XS-2000", Client2, {{Monitor, 1, 990}}, {}, 0, 0, "", "");
    // Saved only to be absent: its id is watched in the loop below, and no case expects it.
    const int posted = SaveBill('S', 12, "XS-3000", Client2, {{Monitor, 1, 990}});
    ASSERT_TRUE(a > 0 && b > 0 && c > 0 && posted > 0);
    // One query: the parameters it sends beyond the two fixed ones, and which of the four bills
    // saved above must come back.
    struct Case {
        const char* what;
        std::map<std::string, std::string> conditions;
        std::set<int> expected;
    };
    const std::vector<Case> cases = {
        {"no condition: every draft, no posted bill", {}, {a, b, c}},
        {"untouched pickers (\"0\") mean all", {{"@szUID", "0"}, {"@szGID", "0"}, {"@BilType", "0"}}, {a, b, c}},
        {"a bill type", {{"@BilType", "12"}}, {b, c}},
        {"a partner", {{"@szUID", Client2}}, {c}},
        {"a class of partners", {{"@szUID", "00002"}}, {b, c}},
        {"goods: a draft with a line of them", {{"@szGID", Desktop}}, {b}},
        {"a goods class", {{"@szGID", "00002"}}, {c}},
        {"\"%\" is a percent sign", {{"@szBillNumber", "100%"}}, {a}},
        {"\"1000\" matches inside the number", {{"@szBillNumber", "1000"}}, {b}},
        {"\"_\" is an underscore", {{"@szSummary", "a_b"}}, {a}},
        {"the memo", {{"@szComment", "two"}}, {b}},
        {"dates around the drafts", {{"@szBeginDate", "2026-03-05"}, {"@szEndDate", "2026-03-05"}}, {a, b, c}},
        {"dates before them", {{"@szEndDate", "2026-03-04"}}, {}},
    };
    // Each case sends only its own conditions, so the procedure must also accept a call in which
    // the other filters are missing altogether. Names and values grow in step because they are
    // matched by position.
    for (const Case& k : cases) {
        std::vector<std::string> names = {"@cMode", "@lMode"};
        std::vector<Variant> values = {Variant(""), Variant(1)};
        for (const auto& [n, v] : k.conditions) {
            names.push_back(n);
            values.push_back(Variant(v));
        }
        TSClientDataSet ds;
        ASSERT_EQ(DmOpenProc("D_jxc_BilQuery;1", names, values, &ds), 0) << k.what;
        // Counts only the four bills saved here, so drafts that come from elsewhere cannot upset
        // the expected sets.
        std::set<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (std::set<int>{a, b, c, posted}.count(ds.FieldByName("BILID")->AsInteger()))
                ids.insert(ds.FieldByName("BILID")->AsInteger());
        EXPECT_EQ(ids, k.expected) << k.what;
    }
}

TEST_F(BillHelperProceduresTest, ReviewListShowsDraftsWhoseNextLevelTheOperatorSigns)
{
    // As 单据审核设置 stores them: three levels, the maker's and two more,
    // whose approvers are kept under levels 2 and 3.
    Exec("update d_Biltype set Inputn = 3 where Biltype = 2");
    // Employee 00001 signs at level 2 and 00003 at level 3. The level of the maker needs no row
    // here.
    Exec("insert into d_Bilcheck (Biltype, Level, Eid) values (2, 2, '00001'), (2, 3, '00003')");
    const int d = SaveBill('D', 2, "JH-R-1", Supplier, {{Paper, 1, 100}});
    // Logs in as the employee, asks for that employee's list and returns the level shown for the
    // draft, or 0 when it is not listed. Zero cannot be mistaken for a level, since the approvers'
    // levels start at 2. The login stays in force after the call.
    auto listed = [&](const char* eid) {
        LoginAs(eid);
        TSClientDataSet ds;
        EXPECT_EQ(DmOpenProc("d_MyCheckBil;1", {"@EId"}, {Variant(eid)}, &ds), 0);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("BILID")->AsInteger() == d)
                return ds.FieldByName("Level")->AsInteger();
        return 0;
    };
    // The levels and approvers are already stored at this point, so the empty answer comes from
    // the switch alone.
    Switch40(false);
    EXPECT_EQ(listed("00001"), 0) << "without graded review nobody waits";
    Switch40(true);
    EXPECT_EQ(listed("00001"), 2);
    EXPECT_EQ(listed("00003"), 0) << "level 3 comes after level 2";
    // The signature columns run one behind the levels: InputId1 holds the signature of level 2 and
    // InputId2 that of level 3. Filling the first therefore takes the draft off 00001's list and
    // puts it on 00003's.
    Exec("update d_Bilndx set InputId1 = '00001' where BilId = " + std::to_string(d));
    EXPECT_EQ(listed("00001"), 0);
    EXPECT_EQ(listed("00003"), 3);
    Exec("update d_Bilndx set InputId2 = '00003' where BilId = " + std::to_string(d));
    EXPECT_EQ(listed("00003"), 0) << "every level signed";
}

TEST_F(BillHelperProceduresTest, DeletingTakesDraftsOnly)
{
    const int d = SaveBill('D', 12, "XS-D-1", Client, {{Desktop, 1, 4200}, {Monitor, 1, 990}});
    const int posted = SaveBill('S', 12, "XS-D-2", Client, {{Desktop, 1, 4200}});
    ASSERT_TRUE(d > 0 && posted > 0);
    // Counts the posted lines of all bills before any deletion. Drafts keep theirs in d_BakDly, so
    // this number must be the same at the end.
    const std::string before = Scalar("select count(*) from d_BilDetail").toString();
    EXPECT_EQ(DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(d)}), 0);
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx where BilId = " + std::to_string(d)).toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from d_BakDly where Bilid = " + std::to_string(d)).toInt(), 0);
    // Three ids that must be refused: the draft just deleted, a posted bill, and a number no bill
    // has. A second deletion of the same draft is thus an error and does not pass silently.
    for (int id : {d, posted, 999999})
        EXPECT_NE(DmExecuteProc("d_Jxc_DelDraft;1", {"@BilID"}, {Variant(id)}), 0) << id;
    EXPECT_EQ(Scalar("select Draft from d_Bilndx where BilId = " + std::to_string(posted)).toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from d_BilDetail").toString(), before);
}

TEST_F(BillHelperProceduresTest, CopyMakesANewDraftOfTheOperatorWithoutSignaturesOrRedMarks)
{
    const int sale = SaveBill('S', 12, "XS-C-1", Client, {{Desktop, 2, 4200}, {Monitor, 3, 990}}, {{Cash, 500}});
    ASSERT_GT(sale, 0);
    // Signs the sale, and the next step reverses it, so that the source really carries the
    // signature and red mark the copy must lack. Both have to happen before the copy is made.
    Exec("update d_Bilndx set InputId1 = '00003' where BilId = " + std::to_string(sale));
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant("2026-03-07"), Variant(sale)}), 0);
    // The copy call reports only success, so the new bill is found as the highest id. The old
    // maximum is read after the reversal, so that a bill the reversal may add is not taken for the
    // copy.
    const int before = Scalar("select max(BilId) from d_Bilndx").toInt();
    ASSERT_EQ(DmExecuteProc("d_jxc_CopyToDraft;1", {"@SourceBilId", "@SourceBilType", "@Biltype", "@szEid"},
                            {Variant(sale), Variant(12), Variant(0), Variant(OperatorID)}),
              0);
    const int copy = Scalar("select max(BilId) from d_Bilndx").toInt();
    ASSERT_GT(copy, before);
    // The checks below read the columns by position; changing the order of this select means
    // renumbering them.
    const auto h = Query("select Draft, InputId, InputId1, Red, RedOld, Number, Uid, Amount, BilType from d_Bilndx"
                         " where BilId = " + std::to_string(copy));
    // 3 marks a draft and 2 a posted bill. The source was posted, so the value must not be carried
    // over.
    EXPECT_EQ(h.rows[0][0].toInt(), 3);
    EXPECT_EQ(Trim(h.rows[0][1].toString()), OperatorID);
    EXPECT_EQ(Trim(h.rows[0][2].toString()), "");
    EXPECT_EQ(Trim(h.rows[0][3].toString()) + Trim(h.rows[0][4].toString()), "FF");
    EXPECT_EQ(Trim(h.rows[0][5].toString()), "XS-C-1");
    EXPECT_EQ(Trim(h.rows[0][6].toString()), Client);
    // The call gave 0 as the target type, and the copy took the source's type, 12.
    EXPECT_EQ(h.rows[0][8].toInt(), 12);
    // The lines, goods and accounts alike, as posted.
    EXPECT_EQ(Query("select Gid, Bid, Num, DiscountAmount, Amount from d_BakDly where Bilid = " + std::to_string(copy) +
                    " order by Rec")
                  .rows.size(),
              Query("select Rec from d_BilDetail where Bilid = " + std::to_string(sale)).rows.size());
    // Goods lines only, 2 desktops + 3 monitors = 5. The account line for the cash has no goods id
    // and is left out of the sum.
    EXPECT_NEAR(Scalar("select sum(Num) from d_BakDly where Gid <> '' and Bilid = " + std::to_string(copy)).toDouble(), 5,
                1e-9);
    // The copy posts as a sale of its own, under a number of its own.
    Exec("update d_Bilndx set Number = 'XS-C-2' where BilId = " + std::to_string(copy));
    // Read before posting because the test checks the change, not the level: posting the copy must
    // take its 2 desktops out of this warehouse.
    const double stock = StockNum(Desktop, "00001");
    EXPECT_EQ(PostDraftAsIs(copy), 0);
    EXPECT_NEAR(StockNum(Desktop, "00001"), stock - 2, 1e-9);
    // A bill that is gone cannot be copied.
    EXPECT_NE(DmExecuteProc("d_jxc_CopyToDraft;1", {"@SourceBilId", "@SourceBilType", "@Biltype", "@szEid"},
                            {Variant(999999), Variant(12), Variant(0), Variant(OperatorID)}),
              0);
}

TEST_F(BillHelperProceduresTest, PaymentHistoryHasThePaymentAtPostingAndLaterPayments)
{
    // Worth 10 * 100 = 1000, of which 300 is paid in cash at once.
    const int p = SaveBill('S', 2, "JH-M-1", Supplier, {{Paper, 10, 100}}, {{Cash, 300}});
    ASSERT_GT(p, 0);
    // The bill window records the payment at posting against the bill itself.
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Supplier), Variant(p), Variant(p), Variant(-300.0), Variant(1), Variant(0)}),
              0);
    // A payment bill has no goods lines. Its 200 is given both as a cash account line and as the
    // bill's amount in the last argument.
    const int pay = SaveBill('S', 4, "FK-M-1", Supplier, {}, {{Cash, 200}}, 0, 0, "", "", 200);
    ASSERT_GT(pay, 0);
    // @nBilid is the bill that pays and @nGatheringBilId the bill being paid. Here they differ,
    // while in the first call both were the purchase. Amounts paid on a purchase are recorded as
    // negative.
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Supplier), Variant(pay), Variant(p), Variant(-200.0), Variant(1), Variant(0)}),
              0);
    TSClientDataSet t;
    // Kind "T" gives the bill's header as a single row, with its full amount of 1000 and not the
    // 500 still open.
    ASSERT_EQ(DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("T"), Variant(p)}, &t), 0);
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(Trim(t.FieldByName("UFullName")->AsString()), "华东电子科技有限公司");
    EXPECT_EQ(Trim(t.FieldByName("NUMBER")->AsString()), "JH-M-1");
    EXPECT_EQ(t.FieldByName("Biltype")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(t.FieldByName("Amount")->AsFloat(), 1000);
    TSClientDataSet d;
    // Kind "D" gives the settlements, one row for each paying bill. The recorded -300 and -200
    // must come out as 300 and 200, and comparing whole maps rules out extra bills.
    ASSERT_EQ(DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("D"), Variant(p)}, &d), 0);
    std::map<int, double> rows;
    for (d.First(); !d.Eof(); d.Next())
        rows[d.FieldByName("BILID")->AsInteger()] = d.FieldByName("GatherAmount")->AsFloat();
    EXPECT_EQ(rows, (std::map<int, double>{{p, 300}, {pay, 200}}));
    // A purchase return's settlements read in the return's own sense.
    const int ret = SaveBill('S', 3, "JT-M-1", Supplier, {{Paper, 1, 100}}, {{Cash, 100}});
    // For a return the amount is recorded as positive and must read back as 100. A rule that
    // simply turned the sign for every bill would show -100.
    ASSERT_EQ(DmExecuteProc("d_SaveGathering;1", {"@szUID", "@nBilid", "@nGatheringBilId", "@dAmount", "@nType", "@nMode"},
                            {Variant(Supplier), Variant(ret), Variant(ret), Variant(100.0), Variant(1), Variant(0)}),
              0);
    ASSERT_EQ(DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("D"), Variant(ret)}, &d), 0);
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(d.FieldByName("GatherAmount")->AsFloat(), 100);
    // A bill without payments: its header and no rows.
    const int unpaid = SaveBill('S', 2, "JH-M-2", Supplier, {{Paper, 1, 100}});
    ASSERT_EQ(DmOpenProc("d_MoneyProcess;1", {"@cKind", "@nBilId"}, {Variant("D"), Variant(unpaid)}, &d), 0);
    EXPECT_EQ(d.RecordCount(), 0);
}

TEST_F(BillHelperProceduresTest, ExportListsOnlyTheTypesImportAccepts)
{
    const int draft = SaveBill('D', 12, "XS-E-1", Client, {{Desktop, 1, 4200}});
    // Returns the set of types listed and whether the draft saved above is among the bills. "0"
    // asks for posted bills only, "1" brings the drafts in.
    auto types = [&](const char* drafts) {
        TSClientDataSet ds;
        EXPECT_EQ(DmOpenProc("d_DispExport;1", {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szDraft"},
                             {Variant("2026-01-01"), Variant("2026-12-31"), Variant(""), Variant(drafts)}, &ds),
                  0);
        std::set<int> t;
        bool hasDraft = false;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            t.insert(ds.FieldByName("BilType")->AsInteger());
            hasDraft = hasDraft || ds.FieldByName("BilId")->AsInteger() == draft;
        }
        return std::make_pair(t, hasDraft);
    };
    const auto [posted, withoutDrafts] = types("0");
    EXPECT_FALSE(withoutDrafts);
    // Without this the loop over the types would pass on an empty list.
    EXPECT_FALSE(posted.empty());
    for (int t : posted)
        EXPECT_TRUE(t == 2 || t == 3 || t == 4 || t == 12 || t == 13 || t == 14) << t;
    // Proves that the demo has posted bills the filter must drop; otherwise the loop above could
    // pass with no filter at all.
    EXPECT_GT(Scalar("select count(*) from d_Bilndx where Draft = 2 and BilType not in (2, 3, 4, 12, 13, 14)").toInt(), 0)
        << "the demo holds other types that the list leaves out";
    EXPECT_TRUE(types("1").second);
}

TEST_F(BillHelperProceduresTest, ExportedLinesAndAccountsOfABill)
{
    // The paper line names warehouse "00002" in its fifth value; the 0 before it means no source
    // line. The warehouse column can thus be seen to come from the line, as the desktops leave
    // from another one.
    const int sale = SaveBill('S', 12, "XS-E-2", Client, {{Desktop, 2, 4200}, {Paper, 3, 160, 0, "00002"}}, {{Cash, 1000}});
    TSClientDataSet ds;
    // The bill's type, id and state go in as text, with "2" for posted.
    ASSERT_EQ(DmOpenProc("d_GetDispExport;1", {"@szBiltype", "@szBilid", "@szdraft"},
                         {Variant("12"), Variant(std::to_string(sale)), Variant("2")}, &ds),
              0);
    // Two goods lines in the order they were saved, the desktops first. The cash is not among them
    // and is fetched by the next procedure.
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(Trim(ds.FieldByName("PersonCode")->AsString()), "0101");
    EXPECT_EQ(Trim(ds.FieldByName("InputCode")->AsString()), "01");
    ds.Next();
    EXPECT_EQ(Trim(ds.FieldByName("FullName")->AsString()), "复印纸");
    EXPECT_EQ(Trim(ds.FieldByName("InputName")->AsString()), "门市部仓库");
    EXPECT_DOUBLE_EQ(ds.FieldByName("NUM")->AsFloat(), 3);
    ASSERT_EQ(DmOpenProc("d_GetExportAccount;1", {"@szBilid", "@szdraft"}, {Variant(std::to_string(sale)), Variant("2")}, &ds),
              0);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(Trim(ds.FieldByName("FullName")->AsString()), "现金");
    EXPECT_DOUBLE_EQ(ds.FieldByName("Amount")->AsFloat(), 1000);
    EXPECT_NE(Trim(ds.FieldByName("Type")->AsString()), "1");
}

TEST_F(BillHelperProceduresTest, ImportChecksCodeAndNameOfEachKind)
{
    // The mode picks the kind of record to look up, and expected is the result code: 0 when the
    // code and name are accepted, 1 when not.
    struct Case {
        int mode;
        const char* code;
        const char* name;
        int expected;
    };
    // Code and name must belong to the same record: 01001 passes with its own name and fails with
    // another partner's. A class such as 供应商 is refused, and so is a bill type that import does
    // not take. Spaces at the end are ignored, an account with an empty code fails, and quotes in
    // a name are plain text.
    const std::vector<Case> cases = {
        {1, "0", "进货单", 0},         {1, "0", "收款单", 0},         {1, "0", "同价调拨单", 1},
        {1, "0", "x' or '1'='1", 1},   {2, "01001", "华东电子科技有限公司", 0}, {2, "01001", "南方办公设备公司", 1},
        {2, "01", "供应商", 1},         {3, "002", "李娜", 0},          {4, "01", "总仓", 0},
        {5, "02", "门市部仓库", 0},     {4, "03", "总仓", 1},           {7, "0101", "云杉商用台式机", 0},
        {7, "0101 ", "云杉商用台式机 ", 0}, {7, "9999", "云杉商用台式机", 1}, {8, "", "现金", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DmExecuteProc("d_ImportDataCheck;1", {"@szPersonCode", "@szFullName", "@szMode"},
                                {Variant(c.code), Variant(c.name), Variant(c.mode)}),
                  c.expected)
            << c.mode << " " << c.code << " " << c.name;
    // Mode 1 names the type's number.
    TSClientDataSet ds;
    // The same procedure opened as a data set: besides the result code it gives a row, here with
    // type 13 for a sale return.
    ASSERT_EQ(DmOpenProc("d_ImportDataCheck;1", {"@szPersonCode", "@szFullName", "@szMode"},
                         {Variant("0"), Variant("销售退货单"), Variant(1)}, &ds),
              0);
    EXPECT_EQ(ds.FieldByName("Biltype")->AsInteger(), 13);
    // The department and the account by their codes.
    const std::string dep = Trim(Scalar("select PersonCode from d_Department where Id = '00003'").toString());
    const std::string depName = Trim(Scalar("select FullName from d_Department where Id = '00003'").toString());
    EXPECT_EQ(DmExecuteProc("d_ImportDataCheck;1", {"@szPersonCode", "@szFullName", "@szMode"},
                            {Variant(dep), Variant(depName), Variant(6)}),
              0);
    // The codes are read from the tables instead of being written into the test, so only the
    // record ids have to match the demo set.
    const std::string cashCode = Trim(Scalar("select PersonCode from d_Bursary where Id = '0000100003'").toString());
    EXPECT_EQ(DmExecuteProc("d_ImportDataCheck;1", {"@szPersonCode", "@szFullName", "@szMode"},
                            {Variant(cashCode), Variant("现金"), Variant(8)}),
              0);
}

TEST_F(BillHelperProceduresTest, ImportWritesDraftsAndRefusesWhatItCannotResolve)
{
    // Taken before the refused imports, none of which may leave a header behind.
    const int before = Scalar("select count(*) from d_Bilndx").toInt();
    // Imports one header and returns its new bill id, or a number below 1 when refused. Only type,
    // partner name, date and amount vary; the other fields hold good values, so a refusal points
    // to the one that was changed.
    auto header = [&](const char* typeName, const char* partnerName, const char* date, const char* amount) {
        return DmExecuteProc(
            "d_ImportBil;1",
            {"@szBilName", "@szUPersonCode", "@szUFullName", "@szEPersonCode", "@szEFullName", "@szSOPersonCode",
             "@szSOFullName", "@szNumber", "@szDate", "@szSummary", "@szperiod", "@szmemo", "@GatheringDate", "@szInputID",
             "@szAmount"},
            {Variant(typeName), Variant("01001"), Variant(partnerName), Variant("002"), Variant("李娜"), Variant("01"),
             Variant("总仓"), Variant("IM-1"), Variant(date), Variant("imported"), Variant(3), Variant("m"), Variant(""),
             Variant(OperatorID), Variant(amount)});
    };
    struct Refused {
        const char* what;
        const char* type;
        const char* partner;
        const char* date;
        const char* amount;
    };
    // Each row spoils one field. Dates must be written year first and exist in the calendar, so
    // 2026-02-30 fails despite its form. "12a" is no number, and "1e15" is one but too large.
    for (const Refused& r : std::vector<Refused>{{"unknown type", "x' or '1'='1", "华东电子科技有限公司", "2026-03-05", "1"},
                                                 {"a type the file cannot carry", "同价调拨单", "华东电子科技有限公司", "2026-03-05", "1"},
                                                 {"unknown partner", "进货单", "无此单位", "2026-03-05", "1"},
                                                 {"bad date", "进货单", "华东电子科技有限公司", "05/03/2026", "1"},
                                                 {"bad amount", "进货单", "华东电子科技有限公司", "2026-03-05", "12a"},
                                                 {"an amount no column holds", "进货单", "华东电子科技有限公司", "2026-03-05", "1e15"},
                                                 {"no calendar date", "进货单", "华东电子科技有限公司", "2026-02-30", "1"}})
        EXPECT_LT(header(r.type, r.partner, r.date, r.amount), 1) << r.what;
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx").toInt(), before);

    const int id = header("进货单", "华东电子科技有限公司", "2026-03-31", "1500");
    ASSERT_GT(id, 0);
    // The file carries codes and names, while the stored header holds ids: 进货单 has become type 2,
    // 李娜 employee 00002 and 总仓 warehouse 00001.
    const auto h = Query("select Draft, BilType, Uid, Eid, Sid, InputId, Amount, Period from d_Bilndx where BilId = " +
                         std::to_string(id));
    EXPECT_EQ(h.rows[0][0].toInt(), 3);
    EXPECT_EQ(h.rows[0][1].toInt(), 2);
    EXPECT_EQ(Trim(h.rows[0][2].toString()), Supplier);
    EXPECT_EQ(Trim(h.rows[0][3].toString()), "00002");
    EXPECT_EQ(Trim(h.rows[0][4].toString()), "00001");
    EXPECT_EQ(Trim(h.rows[0][5].toString()), OperatorID);
    EXPECT_DOUBLE_EQ(h.rows[0][6].toDouble(), 1500);
    // Adds a line of goods code 0302 at price 150. The fixed amount of 1500 fits the good
    // quantity, 10 * 150. Results below 1 are refusals, as with the header.
    auto line = [&](int bil, const char* name, const char* num) {
        return DmExecuteProc("d_Importdetail;1",
                             {"@BilId", "@szBilNumber", "@szGPersonCode", "@szGFullName", "@szsum", "@szPrice", "@szAmount",
                              "@szDiscount", "@szDiscountPrice", "@szDiscountAmount", "@szTax", "@szTaxPrice",
                              "@szTaxAmount", "@szperiod", "@szkind", "@szlargess", "@szgSPersonCode", "@szgSFullname"},
                             {Variant(bil), Variant("IM-1"), Variant("0302"), Variant(name), Variant(num), Variant("150"),
                              Variant("1500"), Variant("1"), Variant("150"), Variant("1500"), Variant("0"), Variant("150"),
                              Variant("1500"), Variant(3), Variant("1"), Variant("0"), Variant("02"), Variant("门市部仓库")});
    };
    // The second character is the letter O, not a zero, so the text must be refused whole and not
    // read as 1.
    EXPECT_LT(line(id, "复印纸", "1O"), 1) << "a malformed number";
    EXPECT_LT(line(id, "复印纸", "1e300"), 1) << "a quantity no column holds";
    EXPECT_LT(line(id, "无此商品", "10"), 1);
    // The line itself is good here; only the bill does not exist.
    EXPECT_LT(line(999999, "复印纸", "10"), 1);
    EXPECT_GE(line(id, "复印纸", "10"), 1);
    // Adds a cash line to the draft, with the account's code looked up by its id and the name
    // given as in the file.
    auto account = [&](int bil, const char* amount) {
        const std::string code = Trim(Scalar("select PersonCode from d_Bursary where Id = '0000100003'").toString());
        return DmExecuteProc("d_ImportBilAccount;1", {"@BilId", "@szBPersonCode", "@szBFullName", "@szAmount"},
                             {Variant(bil), Variant(code), Variant("现金"), Variant(amount)});
    };
    EXPECT_LT(account(id, "-5"), 1) << "a negative account amount";
    EXPECT_GE(account(id, "500"), 1);
    // Four lines and one account were refused above, and none may have left a row. Exactly two
    // remain, in the order they were imported: the paper, then the cash.
    const auto l = Query("select Gid, Sid, Num, DiscountAmount, Bid, Amount from d_BakDly where Bilid = " + std::to_string(id) +
                         " order by Rec");
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(Trim(l.rows[0][0].toString()), Paper);
    // The line's own warehouse, 门市部仓库, wins over the 总仓 of the header.
    EXPECT_EQ(Trim(l.rows[0][1].toString()), "00002");
    EXPECT_DOUBLE_EQ(l.rows[0][2].toDouble(), 10);
    EXPECT_EQ(Trim(l.rows[1][4].toString()), Cash);
    EXPECT_DOUBLE_EQ(l.rows[1][5].toDouble(), 500);
    // The imported draft posts like any other.
    const double stock = StockNum(Paper, "00002");
    // Posting adds the 10 to warehouse 00002, which shows that the line's warehouse is used for
    // stock too.
    EXPECT_EQ(PostDraftAsIs(id), 0);
    EXPECT_NEAR(StockNum(Paper, "00002"), stock + 10, 1e-9);
}

} // namespace
} // namespace karst::documents
