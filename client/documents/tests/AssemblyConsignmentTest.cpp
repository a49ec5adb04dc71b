// Production templates, assembly drafts and the consignment queries, called
// through the data module on a fresh demo set with the bills saved and
// posted through the server's SaveBil; every figure is checked against one
// worked out here from the bills.
#include "BillHelperTestSupport.h"
#include "uSysComn.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace karst::documents {
namespace {

using billhelpertest::Line;

struct JsRow {
    double qcN = 0, qcA = 0, fhN = 0, fhA = 0, thN = 0, thA = 0, jsN = 0, jsA = 0, qmN = 0, qmA = 0;
    Variant fhPrice, jsPrice;
    int sonNum = 0;
};

class AssemblyConsignmentTest : public billhelpertest::HelperTest<karst::testing::ClientTest<>> {
protected:
    // Rows of a procedure, by the value of its key column.
    std::map<std::string, std::map<std::string, Variant>> Rows(const std::string& proc, const TProcNames& names,
                                                               const TProcValues& values, const char* key)
    {
        TSClientDataSet ds;
        EXPECT_EQ(DmOpenProc(proc, names, values, &ds), 0) << proc;
        std::map<std::string, std::map<std::string, Variant>> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto& row = out[Trim(ds.FieldByName(key)->AsString())];
            for (int i = 0; i < ds.FieldCount(); ++i)
                row[UpperCase(ds.Fields(i)->FieldName())] = ds.Fields(i)->Value();
        }
        return out;
    }
    std::map<std::string, JsRow> Js(const std::string& uid, const std::string& parId, const char* disp, const char* kind,
                                    const std::string& begin, const std::string& end)
    {
        std::map<std::string, JsRow> out;
        for (auto& [id, r] : Rows("d_jxc_CommissionJS;1",
                                  {"@szUid", "@szParID", "@szBeginDate", "@szEndDate", "@ckind", "@dispKind"},
                                  {Variant(uid), Variant(parId), Variant(begin), Variant(end), Variant(kind), Variant(disp)},
                                  "ID")) {
            JsRow j;
            j.qcN = r["QCNUM"].toDouble();
            j.qcA = r["QCAMOUNT"].toDouble();
            j.fhN = r["FHNUM"].toDouble();
            j.fhA = r["FHAMOUNT"].toDouble();
            j.thN = r["THNUM"].toDouble();
            j.thA = r["THAMOUNT"].toDouble();
            j.jsN = r["JSNUM"].toDouble();
            j.jsA = r["JSAMOUNT"].toDouble();
            j.qmN = r["QMNUM"].toDouble();
            j.qmA = r["QMAMOUNT"].toDouble();
            j.fhPrice = r["FHPRICE"];
            j.jsPrice = r["JSPRICE"];
            j.sonNum = r["SONNUM"].toInt();
            out[id] = j;
        }
        return out;
    }
    int ModifyIni(const std::string& gid, const std::string& uid, int type, double num, double amount, double cost)
    {
        return DmExecuteProc("d_ModifyInicommission",
                             {"@Gid", "@Uid", "@TYPE", "@Num", "@Amount", "@CostAmount", "@TaxTotal"},
                             {Variant(gid), Variant(uid), Variant(type), Variant(num), Variant(amount), Variant(cost),
                              Variant(amount)});
    }
    double Held(int type, const std::string& uid, const std::string& gid, const char* col = "Num")
    {
        return Scalar(std::string("select coalesce(sum(") + col + "), 0) from d_Commission where Type = " +
                      std::to_string(type) + " and Uid = '" + uid + "' and Gid = '" + gid + "'")
            .toDouble();
    }
    double StockValue() { return Scalar("select coalesce(sum(Amount), 0) from d_stockGoods").toDouble(); }
    double StockAmount(const std::string& gid)
    {
        return Scalar("select coalesce(sum(Amount), 0) from d_stockGoods where Gid = '" + gid + "'").toDouble();
    }
    double StockAll(const std::string& gid)
    {
        return Scalar("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + gid + "'").toDouble();
    }
    // Saves a template as its editor does: the header through the
    // procedure, then its lines.
    int SaveTemplate(int kind, const std::string& name, const std::string& head, double headNum,
                     const std::vector<std::pair<std::string, double>>& lines)
    {
        TParams out;
        DmExecuteProc("d_Jxc_ProductAdd;1", {"@Mid", "@Memo", "@Kind", "@PerSonCode", "@FullName"},
                      {Variant(0), Variant("memo"), Variant(kind), Variant("MB-" + name), Variant(name)}, &out);
        const TParam* p = out.FindParam("@Mid");
        const int id = p ? p->AsInteger() : 0;
        if (id <= 0)
            return 0;
        Exec("delete from d_ProductDetail where MId = " + std::to_string(id));
        Exec("insert into d_ProductDetail (GId, Num, MId, Type) values ('" + head + "', " + std::to_string(headNum) + ", " +
             std::to_string(id) + ", " + std::to_string(kind == 2 ? 2 : 0) + ")");
        for (const auto& [g, n] : lines)
            Exec("insert into d_ProductDetail (GId, Num, MId, Type) values ('" + g + "', " + std::to_string(n) + ", " +
                 std::to_string(id) + ", " + std::to_string(kind == 2 ? 3 : 1) + ")");
        return id;
    }
    int drafts_ = 0;
    int MakeDraft(int mid, double num, int* rc = nullptr)
    {
        TParams out;
        const int r = DmExecuteProc("d_ProductToBakDly;1", {"@Mid", "@Num", "@Date", "@NumBer", "@EId", "@period", "@BilId"},
                                    {Variant(mid), Variant(num), Variant("2026-03-10"), Variant("SC-T-" + std::to_string(++drafts_)), Variant(OperatorID),
                                     Variant(3), Variant(0)},
                                    &out);
        if (rc)
            *rc = r;
        const TParam* p = out.FindParam("@BilId");
        return p ? p->AsInteger() : 0;
    }
};

TEST_F(AssemblyConsignmentTest, ReceivedOnConsignmentFiguresOverAPeriodWithAReversal)
{
    // Before the period: 10 desktops at 100. In it: 5 at 120, then 3
    // returned and 4 settled at the average, and the 5 reversed.
    ASSERT_GT(SaveBill('S', 41, "ST-1", Supplier, {{Desktop, 10, 100}}, {}, 0, 0, "", "", -1, "2026-03-02"), 0);
    const int second = SaveBill('S', 41, "ST-2", Supplier, {{Desktop, 5, 120}}, {}, 0, 0, "", "", -1, "2026-03-05");
    ASSERT_GT(second, 0);
    ASSERT_GT(SaveBill('S', 41, "ST-3", Supplier2, {{Monitor, 2, 50}}, {}, 0, 0, "", "", -1, "2026-03-05"), 0);
    ASSERT_GT(SaveBill('S', 42, "ST-4", Supplier, {{Desktop, 3, 0}}, {}, 0, 0, "", "", 0, "2026-03-06"), 0);
    // Settlement with a payment of 100 in cash: the payable rises by the rest.
    const double payableBefore = Scalar("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '" +
                                        std::string(Supplier) + "'")
                                     .toDouble();
    ASSERT_GT(SaveBill('S', 43, "ST-5", Supplier, {{Desktop, 4, 110}}, {{Cash, 100}}, 0, 0, "", "", 440, "2026-03-08"), 0);
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant("2026-03-09"), Variant(second)}), 0);

    const double avg = 1600.0 / 15;                       // after the second receipt
    const double returned = std::round(3 * avg * 100) / 100;   // 320.00
    const double settled = std::round(4 * (1600 - returned) / 12 * 100) / 100;  // 426.67
    const double closing = 1600 - returned - settled - 600;
    EXPECT_NEAR(Held(1, Supplier, Desktop), 3, 1e-9);
    EXPECT_NEAR(Held(1, Supplier, Desktop, "Amount"), closing, 0.005);
    const double payableAfter = Scalar("select coalesce(sum(YFAmount), 0) from d_ArapMove where Uid = '" +
                                       std::string(Supplier) + "'")
                                    .toDouble();
    EXPECT_NEAR(std::abs(payableAfter - payableBefore), 340, 0.005) << "440 settled, 100 paid";

    // Settlement query, goods list over March 3..31: the reversal nets into
    // the receipts of the period.
    auto js = Js("", "", "L", "S", "2026-03-03", "2026-03-31");
    ASSERT_TRUE(js.count(Desktop));
    const JsRow d = js[Desktop];
    EXPECT_NEAR(d.qcN, 10, 1e-9);
    EXPECT_NEAR(d.qcA, 1000, 0.005);
    EXPECT_NEAR(d.fhN, 0, 1e-9);
    EXPECT_NEAR(d.fhA, 0, 0.005);
    EXPECT_NEAR(d.thN, 3, 1e-9);
    EXPECT_NEAR(d.thA, returned, 0.005);
    EXPECT_NEAR(d.jsN, 4, 1e-9);
    // What was settled is what the supplier is owed for the 4 (440, the
    // payable's 340 and the cash's 100), not the 426.67 they left the
    // holding with.
    EXPECT_NEAR(d.jsA, 440, 0.005);
    EXPECT_NEAR(d.qmN, 3, 1e-9);
    EXPECT_NEAR(d.qmA, closing, 0.005);
    EXPECT_NEAR(d.qcN + d.fhN - d.thN - d.jsN, d.qmN, 1e-9);
    EXPECT_TRUE(d.fhPrice.isNull()) << "nothing received net: no price rather than a division by zero";
    EXPECT_NEAR(d.jsPrice.toDouble(), 110, 0.0001);
    EXPECT_NEAR(js[Monitor].fhN, 2, 1e-9);
    EXPECT_NEAR(js[Monitor].fhPrice.toDouble(), 50, 1e-9);

    // The tree's class rows sum their goods; one partner leaves the other out.
    auto tree = Js("", "00000", "C", "S", "2026-03-03", "2026-03-31");
    ASSERT_TRUE(tree.count("00001"));
    EXPECT_GT(tree["00001"].sonNum, 0);
    EXPECT_NEAR(tree["00001"].qmN, 3, 1e-9);
    EXPECT_NEAR(tree["00002"].fhN, 2, 1e-9);
    EXPECT_NEAR(tree["00001"].qcN + tree["00001"].fhN - tree["00001"].thN - tree["00001"].jsN, tree["00001"].qmN, 1e-9);
    auto one = Js(Supplier, "00000", "C", "S", "2026-03-03", "2026-03-31");
    EXPECT_NEAR(one["00002"].fhN, 0, 1e-9);

    // Detail ledger A of the desktops: running holding on every row, from
    // the opening of the period.
    TSClientDataSet ds;
    ASSERT_EQ(DmOpenProc("d_jxc_CommissionDetail;1", {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                         {Variant("A"), Variant("S"), Variant(Desktop), Variant(Supplier), Variant("2026-03-03"),
                          Variant("2026-03-31")},
                         &ds),
              0);
    const std::vector<std::vector<double>> expected = {
        {5, 600, 15, 1600}, {-3, -returned, 12, 1600 - returned}, {-4, -settled, 8, 1600 - returned - settled},
        {-5, -600, 3, closing}};
    ASSERT_EQ(ds.RecordCount(), static_cast<int>(expected.size()));
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        EXPECT_NEAR(ds.FieldByName("Num")->AsFloat(), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(ds.FieldByName("Amount")->AsFloat(), expected[i][1], 0.005) << i;
        EXPECT_NEAR(ds.FieldByName("JsNum")->AsFloat(), expected[i][2], 1e-9) << i;
        EXPECT_NEAR(ds.FieldByName("JsAmount")->AsFloat(), expected[i][3], 0.005) << i;
    }
    // Filtering reversed and reversing lines leaves the return and the
    // settlement; the first left keeps a true running figure.
    int left = 0;
    double first = -1;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (Trim(ds.FieldByName("Red")->AsString()) != "T" && Trim(ds.FieldByName("RedOld")->AsString()) != "T") {
            if (left++ == 0)
                first = ds.FieldByName("JsNum")->AsFloat();
        }
    EXPECT_EQ(left, 2);
    EXPECT_NEAR(first, 12, 1e-9);

    // Consigned stock: level and list; a goods holding nothing has Null.
    auto stock = Rows("d_CommissionStockQuery;1", {"@cMode", "@cType", "@szUid", "@szParId"},
                      {Variant("S"), Variant("L"), Variant(""), Variant("")}, "ID");
    EXPECT_NEAR(stock[Desktop]["NUM"].toDouble(), 3, 1e-9);
    EXPECT_NEAR(stock[Monitor]["NUM"].toDouble(), 2, 1e-9);
    EXPECT_TRUE(stock[Paper]["NUM"].isNull());
    auto level = Rows("d_CommissionStockQuery;1", {"@cMode", "@cType", "@szUid", "@szParId"},
                      {Variant("S"), Variant("F"), Variant(""), Variant("00001")}, "ID");
    EXPECT_NEAR(level[Desktop]["TAXAMOUNT"].toDouble(), closing, 0.005);

    // Value held per partner, and goods per partner for the period.
    auto partners = Rows("d_jxc_CommissionUtype;1", {"@ckind", "@szParID", "@dispKind"},
                         {Variant("S"), Variant(""), Variant("L")}, "ID");
    EXPECT_NEAR(partners[Supplier]["AMOUNT"].toDouble(), closing, 0.005);
    EXPECT_NEAR(partners[Supplier2]["AMOUNT"].toDouble(), 100, 0.005);
    auto ug = Rows("d_jxc_CommissionUGoods;1", {"@cKind", "@szUid", "@szGid", "@szDateStart", "@szDateEnd"},
                   {Variant("S"), Variant(Supplier), Variant(""), Variant("2026-03-03"), Variant("2026-03-31")}, "GID");
    EXPECT_NEAR(ug[Desktop]["NUMNOW"].toDouble(), -7, 1e-9);
    EXPECT_NEAR(ug[Desktop]["NUMBEFORE"].toDouble(), 3, 1e-9);
}

TEST_F(AssemblyConsignmentTest, ReturnBeyondWhatThePartnerLeftIsRefusedAndWritesNothing)
{
    ASSERT_GT(SaveBill('S', 41, "ST-1", Supplier, {{Desktop, 2, 100}}), 0);
    const auto moves = Scalar("select count(*) from d_CommissionMove").toInt();
    EXPECT_EQ(SaveBill('S', 42, "ST-2", Supplier, {{Desktop, 3, 0}}, {}, 0, 0, "", "", 0), 0);
    EXPECT_EQ(SaveBill('S', 42, "ST-3", Supplier2, {{Desktop, 1, 0}}, {}, 0, 0, "", "", 0), 0) << "held with another";
    EXPECT_EQ(Scalar("select count(*) from d_CommissionMove").toInt(), moves);
    EXPECT_NEAR(Held(1, Supplier, Desktop), 2, 1e-9);

    // The goods picker of a consignment bill offers what the partner holds
    // on that side, with the quantity held; class rows sum their goods.
    const TProcNames names{"@cMode", "@cKind", "@szParID", "@szStr", "@szStockid"};
    auto list = Rows("d_Tc_Goods;1", names, {Variant("S"), Variant("L"), Variant(""), Variant(""), Variant(Supplier)}, "ID");
    for (const auto& [id, row] : list)
        EXPECT_EQ(std::string(Desktop).rfind(id, 0), 0u) << id << ": only the desktop and its class";
    EXPECT_NEAR(list[Desktop]["NUM"].toDouble(), 2, 1e-9);
    auto tree = Rows("d_Tc_Goods;1", names, {Variant("S"), Variant("T"), Variant("00000"), Variant(""), Variant(Supplier)},
                     "ID");
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_NEAR(tree["00001"]["NUM"].toDouble(), 2, 1e-9);
    EXPECT_TRUE(Rows("d_Tc_Goods;1", names, {Variant("W"), Variant("L"), Variant(""), Variant(""), Variant(Supplier)}, "ID")
                    .empty())
        << "nothing sent to this partner";
}

TEST_F(AssemblyConsignmentTest, SentOnConsignmentLeavesStockAtCostAndComesBackAtTheAverage)
{
    ASSERT_GT(SaveBill('S', 2, "JH-1", Supplier, {{Monitor, 10, 700}}), 0);
    const double stockBefore = StockAll(Monitor);
    const double valueBefore = StockAmount(Monitor);
    // The bills use warehouse 00001: its own average.
    const auto w = Query("select Num, Amount from d_stockGoods where Gid = '" + std::string(Monitor) + "' and SId = '00001'");
    ASSERT_EQ(w.rows.size(), 1u);
    const double unit = w.rows[0][1].toDouble() / w.rows[0][0].toDouble();
    ASSERT_GT(SaveBill('S', 51, "WT-1", Client, {{Monitor, 4, 900}}), 0);
    EXPECT_NEAR(StockAll(Monitor), stockBefore - 4, 1e-9);
    EXPECT_NEAR(StockAmount(Monitor), valueBefore - std::round(4 * unit * 100) / 100, 0.005);
    EXPECT_NEAR(Held(2, Client, Monitor, "CostAmount"), std::round(4 * unit * 100) / 100, 0.005);
    ASSERT_GT(SaveBill('S', 52, "WT-2", Client, {{Monitor, 1, 0}}, {}, 0, 0, "", "", 0), 0);
    EXPECT_NEAR(StockAll(Monitor), stockBefore - 3, 1e-9);
    const double held = Held(2, Client, Monitor, "CostAmount");
    ASSERT_GT(SaveBill('S', 53, "WT-3", Client, {{Monitor, 2, 900}}), 0);
    EXPECT_NEAR(Held(2, Client, Monitor), 1, 1e-9);
    EXPECT_NEAR(Held(2, Client, Monitor, "CostAmount"), held - std::round(2 * held / 3 * 100) / 100, 0.005);

    auto js = Js(Client, "", "L", "W", "2026-03-01", "2026-03-31");
    EXPECT_NEAR(js[Monitor].fhN, 4, 1e-9);
    EXPECT_NEAR(js[Monitor].thN, 1, 1e-9);
    EXPECT_NEAR(js[Monitor].jsN, 2, 1e-9);
    EXPECT_NEAR(js[Monitor].qmN, 1, 1e-9);
    auto partners = Rows("d_jxc_CommissionUtype;1", {"@ckind", "@szParID", "@dispKind"},
                         {Variant("W"), Variant(""), Variant("L")}, "ID");
    EXPECT_NEAR(partners[Client]["COSTAMOUNT"].toDouble(), Held(2, Client, Monitor, "CostAmount"), 0.005);
}

// Goods sent on consignment, revalued at a new agreed price, partly sold
// (settled), partly returned, and a settlement reversed: every figure of
// the settlement query, its class row, the stock query and the partner
// query against the holding worked out here.
// Goods sold by the kilo: 0.3 sent and settled as 0.1 and 0.2. Summed
// movement by movement the figures came a hair off nothing (0.3 - 0.1 - 0.2
// is -2.8E-17): the settlement query's 已结算完商品 left the goods out and
// 未结算完商品 listed them, and the 委托 window of goods per partner, which
// shows its figures as they come, read "-2.77555756156289E-17". Each case
// is one partner's bills and the period asked; the figures are the set's.
TEST_F(AssemblyConsignmentTest, GoodsSettledToTheLastGramStandAtNothingInTheBooks)
{
    ASSERT_GT(SaveBill('S', 2, "JH-K-1", Supplier, {{Monitor, 20, 600}}, {}, 0, 0, "", "", -1, "2026-03-01"), 0);
    struct Step {
        int type;
        double num;
        const char* date;
    };
    const struct {
        const char* what;
        const char* uid;
        std::vector<Step> steps;
        double heldAtTheEnd;   // kilos still with the partner
    } cases[] = {
        {"sent and settled within the period", Client, {{51, 0.3, "2026-03-10"}, {53, 0.1, "2026-03-11"}, {53, 0.2, "2026-03-12"}}, 0},
        {"a kilo held from before the period", Client2,
         {{51, 1, "2026-03-02"}, {51, 0.3, "2026-03-10"}, {53, 0.1, "2026-03-11"}, {53, 0.2, "2026-03-12"}}, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const Step& st : c.steps)
            ASSERT_GT(SaveBill('S', st.type, "WT-K-" + std::to_string(++n), c.uid, {{Monitor, st.num, 900}}, {}, 0, 0, "",
                               "", -1, st.date),
                      0)
                << c.what;
        // 委托结算查询 for the period, as its filter box reads it.
        TSClientDataSet js;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionJS;1", {"@szUid", "@szParID", "@szBeginDate", "@szEndDate", "@ckind", "@dispKind"},
                             {Variant(c.uid), Variant(""), Variant("2026-03-10"), Variant("2026-03-31"), Variant("W"),
                              Variant("L")},
                             &js),
                  0);
        for (const auto& [filter, shown] : std::vector<std::pair<const char*, bool>>{
                 {"QmNum = 0 and FhNum <> 0", c.heldAtTheEnd == 0}, {"QmNum <> 0", c.heldAtTheEnd != 0}}) {
            js.SetFilter(std::string(filter) + " and ID = '" + Monitor + "'");
            js.SetFiltered(true);
            EXPECT_EQ(js.RecordCount(), shown ? 1 : 0) << c.what << ": " << filter;
        }
        js.SetFilter(std::string("ID = '") + Monitor + "'");
        ASSERT_EQ(js.RecordCount(), 1) << c.what;
        EXPECT_EQ(js.FieldByName("QmNum")->Value().toDouble(), c.heldAtTheEnd) << c.what;
        EXPECT_EQ(js.FieldByName("JsNum")->Value().toDouble(), 0.3) << c.what;
        // 委托客户商品查询: this period's movement nets to nothing.
        TSClientDataSet ug;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionUGoods;1", {"@cKind", "@szUid", "@szGid", "@szDateStart", "@szDateEnd"},
                             {Variant("W"), Variant(c.uid), Variant(Monitor), Variant("2026-03-10"), Variant("2026-03-31")},
                             &ug),
                  0);
        ASSERT_EQ(ug.RecordCount(), c.heldAtTheEnd != 0 ? 1 : 0) << c.what << ": a partner holding nothing is no row";
        if (ug.RecordCount() == 1) {
            EXPECT_EQ(ug.FieldByName("NumNow")->AsString(), "0") << c.what;
            EXPECT_EQ(ug.FieldByName("AmountNow")->AsString(), "0") << c.what;
            EXPECT_EQ(ug.FieldByName("NumBefore")->AsString(), "1") << c.what;
        }
    }
}

TEST_F(AssemblyConsignmentTest, SentGoodsRevaluedSettledAndReturnedAddUpInEveryTree)
{
    ASSERT_GT(SaveBill('S', 2, "JH-W-1", Supplier, {{Monitor, 20, 600}}, {}, 0, 0, "", "", -1, "2026-03-01"), 0);
    const auto w = Query("select Num, Amount from d_stockGoods where Gid = '" + std::string(Monitor) + "' and SId = '00001'");
    ASSERT_EQ(w.rows.size(), 1u);
    const double unit = w.rows[0][1].toDouble() / w.rows[0][0].toDouble();
    const auto cents = [](double x) { return std::round(x * 100) / 100; };
    // Sent 10 at 900 (cost 10 x unit), revalued to 950 for all 10.
    ASSERT_GT(SaveBill('S', 51, "WF-1", Client, {{Monitor, 10, 900}}, {}, 0, 0, "", "", -1, "2026-03-10"), 0);
    ASSERT_GT(SaveBill('S', 54, "WT-1", Client, {{Monitor, 10, 950}}, {}, 0, 0, "", "", -1, "2026-03-11"), 0);
    double held = 10, value = 9500, cost = cents(10 * unit);
    // Settled 4 (sold by the consignee), at a price of its own.
    const int settle = SaveBill('S', 53, "WJ-1", Client, {{Monitor, 4, 1000}}, {}, 0, 0, "", "", -1, "2026-03-12");
    ASSERT_GT(settle, 0);
    const double jsA = cents(4 * value / held), jsC = cents(4 * cost / held);
    held -= 4, value -= jsA, cost -= jsC;
    // Returned 2 of the 6 left.
    ASSERT_GT(SaveBill('S', 52, "WH-1", Client, {{Monitor, 2, 0}}, {}, 0, 0, "", "", 0, "2026-03-13"), 0);
    const double thA = cents(2 * value / held), thC = cents(2 * cost / held);
    held -= 2, value -= thA, cost -= thC;
    EXPECT_NEAR(held, 4, 1e-9);
    EXPECT_NEAR(Held(2, Client, Monitor), held, 1e-9);
    EXPECT_NEAR(Held(2, Client, Monitor, "Amount"), value, 0.005);
    EXPECT_NEAR(Held(2, Client, Monitor, "CostAmount"), cost, 0.005);

    auto js = Js("", "", "L", "W", "2026-03-01", "2026-03-31");
    const JsRow m = js[Monitor];
    EXPECT_NEAR(m.qcN, 0, 1e-9);
    EXPECT_NEAR(m.fhN, 10, 1e-9);
    EXPECT_NEAR(m.fhA, 9000, 0.005);
    EXPECT_NEAR(m.fhPrice.toDouble(), 900, 1e-9);
    EXPECT_NEAR(m.thN, 2, 1e-9);
    EXPECT_NEAR(m.thA, thA, 0.005);
    EXPECT_NEAR(m.jsN, 4, 1e-9);
    // Settled at the consignee's 1,000 a piece: what the client was charged
    // (the receivable took 4,000), not the 3,800 the 4 were held at.
    EXPECT_NEAR(m.jsA, 4000, 0.005);
    EXPECT_NEAR(m.jsPrice.toDouble(), 1000, 0.0001);
    EXPECT_NEAR(Scalar("select coalesce(sum(YSAmount), 0) from d_ArapMove where BilId = " + std::to_string(settle))
                    .toDouble(),
                m.jsA, 0.005);
    EXPECT_NEAR(m.qmN, 4, 1e-9);
    EXPECT_NEAR(m.qmA, value, 0.005) << "the revaluation moves the closing value only";
    // The class row of the tree is the sum of its goods.
    auto tree = Js("", "00000", "C", "W", "2026-03-01", "2026-03-31");
    EXPECT_NEAR(tree["00002"].qmN, 4, 1e-9);
    EXPECT_NEAR(tree["00002"].qmA, value, 0.005);
    EXPECT_NEAR(tree["00002"].jsA, 4000, 0.005);
    // The settlement ledger behind the figure: the amount settled and the
    // cost of the goods it took.
    {
        TSClientDataSet b;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionDetail;1",
                             {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                             {Variant("B"), Variant("W"), Variant(Monitor), Variant(Client), Variant("2026-03-01"),
                              Variant("2026-03-31")},
                             &b),
                  0);
        ASSERT_EQ(b.RecordCount(), 1);
        EXPECT_NEAR(b.FieldByName("Num")->AsFloat(), 4, 1e-9);
        EXPECT_NEAR(b.FieldByName("Amount")->AsFloat(), 4000, 0.005);
        EXPECT_NEAR(b.FieldByName("CostAmount")->AsFloat(), jsC, 0.005);
    }
    auto stock = Rows("d_CommissionStockQuery;1", {"@cMode", "@cType", "@szUid", "@szParId"},
                      {Variant("W"), Variant("F"), Variant(Client), Variant("00000")}, "ID");
    EXPECT_NEAR(stock["00002"]["NUM"].toDouble(), 4, 1e-9);
    EXPECT_NEAR(stock["00002"]["TAXAMOUNT"].toDouble(), value, 0.005);
    EXPECT_NEAR(stock["00002"]["COSTAMOUNT"].toDouble(), cost, 0.005);
    auto partners = Rows("d_jxc_CommissionUtype;1", {"@ckind", "@szParID", "@dispKind"},
                         {Variant("W"), Variant("00000"), Variant("C")}, "ID");
    EXPECT_NEAR(partners["00002"]["AMOUNT"].toDouble(), value, 0.005);
    EXPECT_NEAR(partners["00002"]["COSTAMOUNT"].toDouble(), cost, 0.005);

    // The settlement reversed: the 4 come back into the holding at what
    // they left it with.
    ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant("2026-03-14"), Variant(settle)}), 0);
    held += 4, value += jsA, cost += jsC;
    EXPECT_NEAR(Held(2, Client, Monitor), held, 1e-9);
    EXPECT_NEAR(Held(2, Client, Monitor, "Amount"), value, 0.005);
    js = Js("", "", "L", "W", "2026-03-01", "2026-03-31");
    EXPECT_NEAR(js[Monitor].jsN, 0, 1e-9);
    EXPECT_NEAR(js[Monitor].jsA, 0, 0.005);
    EXPECT_TRUE(js[Monitor].jsPrice.isNull());
    EXPECT_NEAR(js[Monitor].qmN, 8, 1e-9);
    EXPECT_NEAR(js[Monitor].qmA, value, 0.005);
    EXPECT_NEAR(js[Monitor].qcN + js[Monitor].fhN - js[Monitor].thN - js[Monitor].jsN, js[Monitor].qmN, 1e-9);
}

// Goods and a partner stopped (停用) while goods are still out on
// consignment stay in the queries as long as they hold something: hidden,
// the goods out with the partner showed on no row, and a class row said
// more than the rows under it. Stopped records holding nothing stay out.
TEST_F(AssemblyConsignmentTest, StoppedGoodsAndPartnersStillHoldingShowInEveryTree)
{
    ASSERT_GT(SaveBill('S', 2, "JH-T-1", Supplier, {{Monitor, 10, 600}}, {}, 0, 0, "", "", -1, "2026-03-01"), 0);
    ASSERT_GT(SaveBill('S', 51, "WF-T-1", Client, {{Monitor, 3, 900}}, {}, 0, 0, "", "", -1, "2026-03-10"), 0);
    const std::string mouse = "0000200004";   // beside the monitor, never sent
    Exec("update d_Goods set deleted = 1 where Id in ('" + std::string(Monitor) + "', '" + mouse + "')");
    Exec("update d_Utype set deleted = 1 where Id in ('" + std::string(Client) + "', '" + std::string(Client2) + "')");
    // Per query: the key of its rows and the figure read, the tree level at
    // the root, the list of every leaf, the stopped leaf still holding and
    // the stopped leaf holding nothing.
    struct Case {
        const char* what;
        std::string proc;
        TProcNames names;
        std::function<TProcValues(const char* disp, const std::string& parId)> values;
        const char *tree, *list, *figure;
        std::string holding, idle, cls;
        double expected;
    };
    const Case cases[] = {
        {"consigned stock", "d_CommissionStockQuery;1", {"@cMode", "@cType", "@szUid", "@szParId"},
         [](const char* d, const std::string& p) { return TProcValues{Variant("W"), Variant(d), Variant(""), Variant(p)}; },
         "F", "L", "NUM", Monitor, mouse, "00002", 3},
        {"settlement", "d_jxc_CommissionJS;1", {"@szUid", "@szParID", "@szBeginDate", "@szEndDate", "@ckind", "@dispKind"},
         [](const char* d, const std::string& p) {
             return TProcValues{Variant(""), Variant(p), Variant("2026-03-01"), Variant("2026-03-31"), Variant("W"), Variant(d)};
         },
         "C", "L", "FHNUM", Monitor, mouse, "00002", 3},
        {"partners", "d_jxc_CommissionUtype;1", {"@ckind", "@szParID", "@dispKind"},
         [](const char* d, const std::string& p) { return TProcValues{Variant("W"), Variant(p), Variant(d)}; }, "C", "L",
         "AMOUNT", Client, Client2, "00002", 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = Rows(c.proc, c.names, c.values(c.list, ""), "ID");
        ASSERT_TRUE(list.count(c.holding)) << "a stopped record still holding is listed";
        EXPECT_NEAR(list[c.holding][c.figure].toDouble(), c.expected, 0.005);
        EXPECT_FALSE(list.count(c.idle)) << "a stopped record holding nothing stays out";
        auto level = Rows(c.proc, c.names, c.values(c.tree, c.cls), "ID");
        ASSERT_TRUE(level.count(c.holding));
        EXPECT_NEAR(level[c.holding][c.figure].toDouble(), c.expected, 0.005);
        EXPECT_FALSE(level.count(c.idle));
        // The class row says what the rows under it add up to.
        auto root = Rows(c.proc, c.names, c.values(c.tree, "00000"), "ID");
        double under = 0;
        for (auto& [id, row] : level)
            under += row[c.figure].toDouble();
        EXPECT_NEAR(root[c.cls][c.figure].toDouble(), under, 0.005);
    }
}

TEST_F(AssemblyConsignmentTest, OpeningConsignedStockIsCheckedAndReadOnlyOnceTheBooksStart)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'Iniover'");
    struct Case {
        const char* what;
        std::string gid, uid;
        int type;
        double num, amount, cost;
        int rc;
    } cases[] = {
        {"five at ten", Desktop, Supplier, 1, 5, 10, 0, 0},
        {"zero and zero", Paper, Supplier, 1, 0, 0, 0, 0},
        {"quantity without amount", Monitor, Supplier, 1, 5, 0, 0, -1001},
        {"amount without quantity", Monitor, Supplier, 1, 0, 10, 0, -1001},
        {"negative", Monitor, Supplier, 1, -1, -1, 0, -1001},
        {"sent without cost", Monitor, Client, 2, 2, 10, 0, -1001},
        {"sent with cost", Monitor, Client, 2, 2, 10, 8, 0},
        {"a goods class", "00001", Supplier, 1, 1, 1, 0, -99},
        {"all partners", Desktop, "", 1, 1, 1, 0, -133},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifyIni(c.gid, c.uid, c.type, c.num, c.amount, c.cost), c.rc) << c.what;
    EXPECT_NEAR(Held(1, Supplier, Desktop, "IniAmount"), 10, 1e-9);
    EXPECT_NEAR(Held(1, Supplier, Desktop, "IniCostAmount"), 10, 1e-9) << "received goods cost what they are worth";
    EXPECT_NEAR(Held(1, Supplier, Desktop), 5, 1e-9);
    EXPECT_NEAR(Held(1, Supplier, Monitor), 0, 1e-9);
    EXPECT_NEAR(Held(2, Client, Monitor, "CostAmount"), 8, 1e-9);
    // Changing an opening moves the holding by the change only.
    EXPECT_EQ(ModifyIni(Desktop, Supplier, 1, 7, 21, 0), 0);
    EXPECT_NEAR(Held(1, Supplier, Desktop), 7, 1e-9);
    EXPECT_EQ(ModifyIni(Desktop, Supplier2, 1, 1, 4, 0), 0);

    // One level: class rows sum their goods; all partners when none given.
    auto all = Rows("d_GetIniCommission;1", {"@UId", "@type", "@parID"}, {Variant(""), Variant(1), Variant("00000")}, "ID");
    EXPECT_NEAR(all["00001"]["NUM"].toDouble(), 8, 1e-9);
    EXPECT_NEAR(all["00001"]["TAXAMOUNT"].toDouble(), 25, 1e-9);
    auto one = Rows("d_GetIniCommission;1", {"@UId", "@type", "@parID"}, {Variant(Supplier2), Variant(1), Variant("00001")},
                    "ID");
    EXPECT_NEAR(one[Desktop]["NUM"].toDouble(), 1, 1e-9);

    Exec("update d_SystemData set SValue = '1' where SName = 'Iniover'");
    EXPECT_EQ(ModifyIni(Desktop, Supplier, 1, 9, 9, 0), -11);
    EXPECT_NEAR(Held(1, Supplier, Desktop), 7, 1e-9);
}

TEST_F(AssemblyConsignmentTest, TemplateDraftsPostWithStockValueUnchanged)
{
    ASSERT_GT(SaveBill('S', 2, "JH-1", Supplier, {{Monitor, 20, 700}, {Paper, 40, 100}}), 0);
    // One desktop from a monitor and two packs of paper; split: one monitor
    // into two packs of paper.
    const int assembly = SaveTemplate(0, "台式组装", Desktop, 1, {{Monitor, 1}, {Paper, 2}});
    const int split = SaveTemplate(2, "显示器拆分", Monitor, 1, {{Paper, 2}});
    ASSERT_GT(assembly, 0);
    ASSERT_GT(split, 0);
    auto list = Rows("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("M"), Variant(0)}, "MID");
    EXPECT_EQ(Trim(list[std::to_string(assembly)]["KINDNAME"].toString()), "组装");
    EXPECT_EQ(Trim(list[std::to_string(split)]["KINDNAME"].toString()), "拆分");
    auto lines = Rows("d_Jxc_ProductRead;1", {"@Kind", "@MId"}, {Variant("D"), Variant(assembly)}, "GID");
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[Paper]["NUM"].toDouble(), 2, 1e-9);

    struct Case {
        int mid;
        double num;
        std::map<std::string, std::pair<int, double>> expect;   // goods -> (Kind, Num)
    } cases[] = {
        {assembly, 5, {{Monitor, {1, 5}}, {Paper, {1, 10}}, {Desktop, {2, 5}}}},
        {split, 3, {{Monitor, {1, 3}}, {Paper, {2, 6}}}},
    };
    for (const Case& c : cases) {
        const int id = MakeDraft(c.mid, c.num);
        ASSERT_GT(id, 0);
        EXPECT_EQ(Scalar("select Draft from d_Bilndx where BilId = " + std::to_string(id)).toInt(), 3);
        const auto rows = Query("select Gid, Kind, Num, Sid, Bid, Amount from d_BakDly where Bilid = " + std::to_string(id));
        ASSERT_EQ(rows.rows.size(), c.expect.size());
        double outCost = 0;
        for (const auto& r : rows.rows) {
            const auto& e = c.expect.at(Trim(r[0].toString()));
            EXPECT_EQ(r[1].toInt(), e.first);
            EXPECT_NEAR(r[2].toDouble(), e.second, 1e-9);
            EXPECT_EQ(Trim(r[3].toString()), "") << "warehouses are the operator's to pick";
            EXPECT_EQ(Trim(r[4].toString()), "00001000001");
            EXPECT_GT(r[5].toDouble(), 0);
            if (r[1].toInt() == 1) {
                // Moving average of the warehouse the operator picks.
                const auto w = Query("select Num, Amount from d_stockGoods where SId = '00001' and Gid = '" +
                                     Trim(r[0].toString()) + "'");
                ASSERT_EQ(w.rows.size(), 1u);
                outCost += std::round(r[2].toDouble() * w.rows[0][1].toDouble() / w.rows[0][0].toDouble() * 100) / 100;
            }
        }
        // The operator picks the warehouse and the handler (the draft names
        // him, and the administrator is no employee), then posts.
        Exec("update d_BakDly set Sid = '00001', Eid = '00002' where Bilid = " + std::to_string(id));
        Exec("update d_Bilndx set Sid = '00001', Eid = '00002' where BilId = " + std::to_string(id));
        const double before = StockValue();
        ASSERT_EQ(PostDraftAsIs(id), 0);
        EXPECT_NEAR(StockValue(), before, 0.02) << "value moves from the goods out to the goods in";
        const double inCost = Scalar("select coalesce(sum(Amount), 0) from d_StockMove where BilId = (select max(BilId)"
                                     " from d_Bilndx where BilType = 23 and Draft = 2) and Num > 0")
                                  .toDouble();
        EXPECT_NEAR(inCost, outCost, 0.02);
    }
}

TEST_F(AssemblyConsignmentTest, BadTemplatesAndDraftRequestsAreRefusedWithNothingWritten)
{
    TParams out;
    EXPECT_NE(DmExecuteProc("d_Jxc_ProductAdd;1", {"@Mid", "@Memo", "@Kind", "@PerSonCode", "@FullName"},
                            {Variant(0), Variant(""), Variant(0), Variant("X"), Variant("")}, &out),
              0);
    const TParam* p = out.FindParam("@Mid");
    EXPECT_TRUE(!p || p->AsInteger() == 0);
    EXPECT_EQ(Scalar("select count(*) from d_Product where PersonCode = 'X'").toInt(), 0);

    const int empty = SaveTemplate(0, "空模板", Desktop, 1, {});
    const int good = SaveTemplate(0, "台式", Desktop, 1, {{Monitor, 1}});
    const int bills = Scalar("select count(*) from d_Bilndx").toInt();
    int rc = 0;
    EXPECT_EQ(MakeDraft(empty, 5, &rc), 0);
    EXPECT_NE(rc, 0) << "a template without goods";
    EXPECT_EQ(MakeDraft(good, 0, &rc), 0);
    EXPECT_NE(rc, 0) << "quantity 0";
    EXPECT_EQ(MakeDraft(99999, 1, &rc), 0);
    EXPECT_NE(rc, 0) << "unknown template";
    EXPECT_EQ(Scalar("select count(*) from d_Bilndx").toInt(), bills);
}

// A new company enters what it holds on consignment and starts its books:
// the goods received from the supplier (7 desktops worth 21) and those
// sent to the client (2 monitors worth 10 at a cost of 8) are held once,
// and every consignment book reads them once, before and after a return.
class ConsignedOpeningTest : public billhelpertest::HelperTest<karst::testing::ClientTest<>> {
protected:
    ConsignedOpeningTest() { kind = karst::testing::AccountSetKind::Empty; }
    void SetUp() override
    {
        HelperTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec("update d_SystemData set SValue = '3' where SName = 'OpenPeriod'");
        // The paid-in capital takes what balances the openings.
        Exec("update d_SystemData set SValue = '1' where SName = 'AuToSum'");
        SetLoginDate(2026, 3, 5);
        Exec(std::string("insert into d_Goods (Id, ParId, Rec, ParRec, SonNum, PersonCode, FullName, Unit1, CostKind) values"
                         " ('") + Desktop + "', '00000', 1, 0, 0, 'G1', '台式机', '台', 0), ('" + Monitor +
             "', '00000', 2, 0, 0, 'G2', '显示器', '台', 0)");
        Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values ('00001', '00000', 0, '01', '总仓', '总仓')");
        Exec(std::string("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) values ('") + Supplier +
             "', '00000', 0, 'S1', '华强电子', 0), ('" + Client + "', '00000', 0, 'C1', '明远贸易', 1)");
        Exec("insert into d_Employee (Id, ParId, SonNum, PersonCode, FullName) values ('00002', '00000', 0, 'E2', '陈静')");
        Exec("insert into d_Department (Id, ParId, SonNum, PersonCode, FullName) values ('00003', '00000', 0, 'D3', '销售部')");
    }
    int ModifyIni(const std::string& gid, const std::string& uid, int type, double num, double amount, double cost)
    {
        return DmExecuteProc("d_ModifyInicommission",
                             {"@Gid", "@Uid", "@TYPE", "@Num", "@Amount", "@CostAmount", "@TaxTotal"},
                             {Variant(gid), Variant(uid), Variant(type), Variant(num), Variant(amount), Variant(cost),
                              Variant(amount)});
    }
    int Start(int over)
    {
        return DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(over), Variant("")});
    }
    double Held(int type, const char* col)
    {
        return Scalar(std::string("select coalesce(sum(") + col + "), 0) from d_Commission where Type = " +
                      std::to_string(type))
            .toDouble();
    }
    // The figures of one goods in the settlement query over March, the
    // goods per partner at its end, and the detail ledger's rows with the
    // running holding of its last.
    struct Books {
        double qc = 0, qm = 0, qmAmount = 0, partnerGoods = 0, lastRunning = 0;
        int ledgerRows = 0;
    };
    Books Read(const char* kind, const std::string& gid, const std::string& uid)
    {
        Books b;
        TSClientDataSet js;
        EXPECT_EQ(DmOpenProc("d_jxc_CommissionJS;1", {"@szUid", "@szParID", "@szBeginDate", "@szEndDate", "@ckind", "@dispKind"},
                             {Variant(""), Variant(""), Variant("2026-03-01"), Variant("2026-03-31"), Variant(kind),
                              Variant("L")},
                             &js),
                  0);
        for (js.First(); !js.Eof(); js.Next())
            if (Trim(js.FieldByName("ID")->AsString()) == gid) {
                b.qc = js.FieldByName("QcNum")->AsFloat();
                b.qm = js.FieldByName("QmNum")->AsFloat();
                b.qmAmount = js.FieldByName("QmAmount")->AsFloat();
            }
        TSClientDataSet ug;
        EXPECT_EQ(DmOpenProc("d_jxc_CommissionUGoods;1", {"@cKind", "@szUid", "@szGid", "@szDateStart", "@szDateEnd"},
                             {Variant(kind), Variant(uid), Variant(gid), Variant("2026-03-01"), Variant("2026-03-31")},
                             &ug),
                  0);
        for (ug.First(); !ug.Eof(); ug.Next())
            b.partnerGoods += ug.FieldByName("NumBefore")->AsFloat();
        TSClientDataSet a;
        EXPECT_EQ(DmOpenProc("d_jxc_CommissionDetail;1",
                             {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                             {Variant("A"), Variant(kind), Variant(gid), Variant(uid), Variant(""), Variant("")}, &a),
                  0);
        for (a.First(); !a.Eof(); a.Next(), ++b.ledgerRows)
            b.lastRunning = a.FieldByName("JsNum")->AsFloat();
        return b;
    }
};

TEST_F(ConsignedOpeningTest, OpeningsAreHeldOnceWhenTheBooksStart)
{
    ASSERT_EQ(ModifyIni(Desktop, Supplier, 1, 7, 21, 0), 0);
    ASSERT_EQ(ModifyIni(Monitor, Client, 2, 2, 10, 8), 0);
    // Started, undone and started again: each time the openings are what is held.
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(Start(0), 0);
    ASSERT_EQ(Start(1), 0);
    EXPECT_NEAR(Held(1, "Num"), 7, 1e-9);
    EXPECT_NEAR(Held(1, "Amount"), 21, 1e-9);
    EXPECT_NEAR(Held(2, "Num"), 2, 1e-9);
    EXPECT_NEAR(Held(2, "CostAmount"), 8, 1e-9);
    const struct {
        const char* kind;
        std::string gid, uid;
        double num, amount;
    } sides[] = {{"S", Desktop, Supplier, 7, 21}, {"W", Monitor, Client, 2, 10}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.kind);
        const Books b = Read(side.kind, side.gid, side.uid);
        EXPECT_NEAR(b.qc, side.num, 1e-9);
        EXPECT_NEAR(b.qm, side.num, 1e-9);
        EXPECT_NEAR(b.qmAmount, side.amount, 1e-9);
        EXPECT_NEAR(b.partnerGoods, side.num, 1e-9);
        EXPECT_EQ(b.ledgerRows, 0) << "the openings are no movement of the detail ledger";
    }

    // The supplier cannot take back more than was left with us; 3 of the 7
    // go back at their share of the 21.
    EXPECT_EQ(SaveBill('S', 42, "ST-1", Supplier, {{Desktop, 8, 0}}, {}, 0, 0, "", "", 0), 0);
    ASSERT_GT(SaveBill('S', 42, "ST-2", Supplier, {{Desktop, 3, 0}}, {}, 0, 0, "", "", 0), 0);
    EXPECT_NEAR(Held(1, "Num"), 4, 1e-9);
    EXPECT_NEAR(Held(1, "Amount"), 12, 1e-9);
    const Books after = Read("S", Desktop, Supplier);
    EXPECT_NEAR(after.qc, 7, 1e-9);
    EXPECT_NEAR(after.qm, 4, 1e-9);
    EXPECT_NEAR(after.qmAmount, 12, 1e-9);
    EXPECT_NEAR(after.partnerGoods, 4, 1e-9);
    EXPECT_EQ(after.ledgerRows, 1);
    EXPECT_NEAR(after.lastRunning, 4, 1e-9);
}


// The consigned openings are in the opening accounts as they are entered:
// the goods sent out at their cost in 委托代销商品, those received in
// 受托代销商品 against 代销商品款. Without the capital balancing them, the
// start names the difference the goods sent out make; cleared, the start
// goes through.
TEST_F(ConsignedOpeningTest, ConsignedOpeningsAreInTheOpeningAccounts)
{
    Exec("update d_SystemData set SValue = '0' where SName = 'AuToSum'");
    const auto opening = [this](const char* id) {
        return Scalar(std::string("select DebitYe0 - LendYe0 from d_Bursary where Id = '") + id + "'").toDouble();
    };
    ASSERT_EQ(ModifyIni(Desktop, Supplier, 1, 7, 21, 0), 0);
    ASSERT_EQ(ModifyIni(Monitor, Client, 2, 2, 10, 8), 0);
    const struct {
        const char* id;
        double net;   // debit positive
    } accounts[] = {{"0000100019", 8}, {"0000100020", 21}, {"0000200012", -21}, {"00001", 29}, {"00002", -21}};
    for (const auto& a : accounts)
        EXPECT_NEAR(opening(a.id), a.net, 0.005) << a.id;
    TParams out;
    EXPECT_NE(DmExecuteProc("D_initover;1", {"@nOver", "@Msg"}, {Variant(1), Variant("")}, &out), 0);
    const TParam* msg = out.FindParam("@Msg");
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->AsString(), "期初数据借贷不平衡，差额：8.00，不能开账！");
    ASSERT_EQ(ModifyIni(Monitor, Client, 2, 0, 0, 0), 0);
    EXPECT_NEAR(opening("0000100019"), 0, 0.005);
    EXPECT_EQ(Start(1), 0);
    EXPECT_NEAR(opening("0000100020"), 21, 0.005);
}

// The input dialog passes figures at four places: the openings keep them
// at the set's amount digits, as the accounts that hold them do, so the
// goods held and those accounts do not part by fractions of a cent.
TEST_F(ConsignedOpeningTest, ConsignedOpeningsAreKeptInCents)
{
    ASSERT_EQ(ModifyIni(Desktop, Supplier, 1, 7, 21.0049, 0), 0);
    ASSERT_EQ(ModifyIni(Monitor, Client, 2, 3, 100.0061, 50.0061), 0);
    const struct {
        int type;
        const char* col;
        double value;
    } held[] = {{1, "IniAmount", 21}, {1, "IniCostAmount", 21},  {1, "Amount", 21},
                {2, "IniAmount", 100.01}, {2, "IniCostAmount", 50.01}, {2, "CostAmount", 50.01}};
    for (const auto& h : held)
        EXPECT_DOUBLE_EQ(Held(h.type, h.col), h.value) << h.type << " " << h.col;
    EXPECT_DOUBLE_EQ(Scalar("select DebitYe0 from d_Bursary where Id = '0000100019'").toDouble(), Held(2, "IniCostAmount"));
    EXPECT_DOUBLE_EQ(Scalar("select DebitYe0 from d_Bursary where Id = '0000100020'").toDouble(), Held(1, "IniCostAmount"));
}

// A consignment month on both sides after consigned openings: receipts,
// returns, a revaluation and settlements in parts at two suppliers, goods
// sent from two warehouses to two clients, returned, revalued and settled,
// two settlements reversed, every bill cited into a voucher. A small model
// of the holdings, the stock and the partners, written from the rules
// (what leaves a holding takes its share of its value and cost, the last
// of it all that is left; a reversal takes back its bill's movements),
// gives every figure; the ledger (openings and vouchers) then agrees with
// the consigned goods, the stock and the partner balances.
TEST_F(ConsignedOpeningTest, AConsignmentMonthOnBothSidesKeepsTheLedgerWithTheBooks)
{
    const std::string Store2 = "00004";
    Exec("insert into d_Stock (Id, ParId, SonNum, PersonCode, FullName, Name) values ('" + Store2 +
         "', '00000', 0, '04', '分仓', '分仓')");
    Exec(std::string("insert into d_Utype (Id, ParId, SonNum, PersonCode, FullName, IsClient) values ('") + Supplier2 +
         "', '00000', 0, 'S2', '华北电子', 0), ('" + Client2 + "', '00000', 0, 'C2', '东方商贸', 1)");
    ASSERT_EQ(ModifyIni(Desktop, Supplier, 1, 7, 21, 0), 0);
    ASSERT_EQ(ModifyIni(Monitor, Client, 2, 2, 10, 8), 0);
    ASSERT_EQ(Start(1), 0);

    const auto r2 = [](double x) { return std::round(x * 100) / 100; };
    struct Hold {
        double n = 0, a = 0, c = 0;
    };
    struct Move {
        std::string key;
        double n, a, c;
    };
    std::map<std::string, Hold> held{{"1|" + std::string(Supplier) + "|" + Desktop, {7, 21, 21}},
                                     {"2|" + std::string(Client) + "|" + Monitor, {2, 10, 8}}};
    std::map<std::string, Hold> stock;   // warehouse|goods: n, value
    std::map<std::string, double> payable, receivable;
    std::map<int, std::vector<Move>> moves;   // per bill
    std::map<int, double> settledCost;        // per settlement bill
    std::map<int, std::pair<std::string, double>> owed;   // per bill: partner, receivable (+) or payable (-)
    std::set<int> settlements;
    std::map<std::string, Hold> settled;      // per holding: quantity and amount settled (at the settlement's price)
    std::map<int, double> settledAt;          // per settlement bill: its amount
    const auto hold = [&](int bill, const std::string& key, double n, double a, double c) {
        Hold& h = held[key];
        h.n += n;
        h.a = r2(h.a + a);
        h.c = r2(h.c + c);
        moves[bill].push_back({key, n, a, c});
    };
    const auto holdOut = [&](int bill, const std::string& key, double q) {
        const Hold h = held[key];
        const bool whole = std::abs(q - h.n) < 1e-9;
        const double a = whole ? h.a : r2(q * h.a / h.n), c = whole ? h.c : r2(q * h.c / h.n);
        hold(bill, key, -q, -a, -c);
        if (settlements.count(bill)) {
            settled[key].n += q;
            settled[key].a = r2(settled[key].a + settledAt[bill]);
        }
        return c;
    };
    const auto key = [](int type, const std::string& uid, const std::string& gid) {
        return std::to_string(type) + "|" + uid + "|" + gid;
    };

    struct Step {
        std::string date;
        int type;
        std::string uid, gid;
        double num, price;
        std::string sid;   // the line's warehouse
        double paid;       // settled with the bill (cash)
        int reverses;      // the step whose bill this reverses (its date), -1 for none
    };
    const std::string D = Desktop, M = Monitor, S1 = Supplier, S2 = Supplier2, C1 = Client, C2 = Client2;
    const std::vector<Step> steps = {
        {"2026-03-02", 2, S2, M, 10, 6, "00001", 0, -1},
        {"2026-03-02", 2, S2, M, 5, 8, Store2, 0, -1},
        {"2026-03-03", 41, S2, D, 10, 5, "", 0, -1},
        {"2026-03-03", 41, S1, D, 3, 4, "", 0, -1},
        {"2026-03-04", 42, S1, D, 2, 0, "", 0, -1},
        {"2026-03-05", 44, S2, D, 10, 6, "", 0, -1},
        {"2026-03-06", 43, S2, D, 4, 7, "9999999996", 10, -1},
        {"2026-03-07", 43, S1, D, 8, 5, "9999999996", 0, -1},
        {"2026-03-08", 0, "", "", 0, 0, "", 0, 7},
        {"2026-03-09", 51, C1, M, 4, 9, "00001", 0, -1},
        {"2026-03-09", 51, C2, M, 3, 10, Store2, 0, -1},
        {"2026-03-10", 52, C1, M, 1, 0, Store2, 0, -1},
        {"2026-03-11", 54, C1, M, 5, 10, "", 0, -1},
        {"2026-03-12", 53, C1, M, 3, 12, "9999999997", 20, -1},
        {"2026-03-13", 53, C2, M, 3, 11, "9999999997", 0, -1},
        {"2026-03-14", 0, "", "", 0, 0, "", 0, 14},
        {"2026-03-15", 53, C1, M, 2, 12, "9999999997", 0, -1},
    };
    std::vector<int> bills(steps.size(), 0);
    std::vector<int> all;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        SCOPED_TRACE(i);
        if (st.reverses >= 0) {
            const int orig = bills[st.reverses];
            ASSERT_EQ(DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID"}, {Variant(st.date), Variant(orig)}), 0);
            const int red = Scalar("select RedBilId from d_Bilndx where BilId = " + std::to_string(orig)).toInt();
            ASSERT_GT(red, 0);
            bills[i] = red;
            all.push_back(red);
            // The reversal takes back the movements; what empties a holding
            // takes all it holds.
            for (const Move& m : std::vector<Move>(moves[orig])) {
                const Hold h = held[m.key];
                const bool whole = m.n > 0 && std::abs(h.n - m.n) < 1e-9;
                hold(red, m.key, -m.n, whole ? -h.a : -m.a, whole ? -h.c : -m.c);
                if (settlements.count(orig)) {
                    settled[m.key].n += m.n;
                    settled[m.key].a = r2(settled[m.key].a - settledAt[orig]);
                }
            }
            const auto [uid, amount] = owed[orig];
            (amount > 0 ? receivable : payable)[uid] -= std::abs(amount);
            continue;
        }
        const double amount = st.num * st.price;
        std::vector<billhelpertest::Account> pay;
        if (st.paid != 0)
            pay.push_back({Cash, st.paid});
        const int id = SaveBill('S', st.type, "CM-" + std::to_string(i), st.uid, {{st.gid, st.num, st.price, 0, st.sid}},
                                pay, 0, 0, "", "", amount, st.date);
        ASSERT_GT(id, 0);
        bills[i] = id;
        all.push_back(id);
        const std::string k1 = key(1, st.uid, st.gid), k2 = key(2, st.uid, st.gid), sk = st.sid + "|" + st.gid;
        switch (st.type) {
        case 2:
            stock[sk].n += st.num;
            stock[sk].a += amount;
            payable[st.uid] += amount;
            owed[id] = {st.uid, -amount};
            break;
        case 41: hold(id, k1, st.num, amount, amount); break;
        case 42: holdOut(id, k1, st.num); break;
        case 44: hold(id, k1, 0, r2(amount - held[k1].a), r2(amount - held[k1].c)); break;
        case 43:
            settlements.insert(id);
            settledAt[id] = amount;
            settledCost[id] = holdOut(id, k1, st.num);
            payable[st.uid] += amount - st.paid;
            owed[id] = {st.uid, -(amount - st.paid)};
            break;
        case 51: {
            Hold& w = stock[sk];
            const double cost = r2(st.num * w.a / w.n);
            w.n -= st.num;
            w.a = r2(w.a - cost);
            hold(id, k2, st.num, amount, cost);
            break;
        }
        case 52: {
            const double cost = holdOut(id, k2, st.num);
            stock[sk].n += st.num;
            stock[sk].a = r2(stock[sk].a + cost);
            break;
        }
        case 54: hold(id, k2, 0, r2(amount - held[k2].a), 0); break;
        case 53:
            settlements.insert(id);
            settledAt[id] = amount;
            settledCost[id] = holdOut(id, k2, st.num);
            receivable[st.uid] += amount - st.paid;
            owed[id] = {st.uid, amount - st.paid};
            break;
        default: break;
        }
    }

    // What is held, per partner and goods, in the store of holdings and in
    // the goods-per-partner query and the detail ledger of each.
    double heldIn = 0, heldOut = 0;
    for (const auto& [k, h] : held) {
        SCOPED_TRACE(k);
        const int type = k[0] - '0';
        const std::string uid = k.substr(2, k.find('|', 2) - 2), gid = k.substr(k.rfind('|') + 1);
        (type == 1 ? heldIn : heldOut) += h.c;
        const auto stored = Query("select Num, Amount, CostAmount from d_Commission where Type = " + std::to_string(type) +
                                  " and Uid = '" + uid + "' and Gid = '" + gid + "'");
        ASSERT_EQ(stored.rows.size(), 1u);
        EXPECT_NEAR(stored.rows[0][0].toDouble(), h.n, 1e-9);
        EXPECT_NEAR(stored.rows[0][1].toDouble(), h.a, 0.005);
        EXPECT_NEAR(stored.rows[0][2].toDouble(), h.c, 0.005);
        const char* kind = type == 1 ? "S" : "W";
        const Books b = Read(kind, gid, uid);
        EXPECT_NEAR(b.partnerGoods, h.n, 1e-9);
        EXPECT_NEAR(b.lastRunning, h.n, 1e-9);
        TSClientDataSet a;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionDetail;1", {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                             {Variant("A"), Variant(kind), Variant(gid), Variant(uid), Variant(""), Variant("")}, &a),
                  0);
        a.Last();
        EXPECT_NEAR(a.FieldByName("JsAmount")->AsFloat(), h.a, 0.005);
        EXPECT_NEAR(a.FieldByName("JsCostAmount")->AsFloat(), h.c, 0.005);
        // Each partner holds one goods: its ledger's balance is what it holds.
        TSClientDataSet byPartner;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionDetail;1",
                             {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                             {Variant("C"), Variant(kind), Variant(""), Variant(uid), Variant(""), Variant("")}, &byPartner),
                  0);
        byPartner.Last();
        EXPECT_NEAR(byPartner.FieldByName("YE")->AsFloat(), h.a, 0.005);
        TSClientDataSet settles;
        ASSERT_EQ(DmOpenProc("d_jxc_CommissionDetail;1",
                             {"@cType", "@cKind", "@szGid", "@szUid", "@szDateStart", "@szDateEnd"},
                             {Variant("B"), Variant(kind), Variant(gid), Variant(uid), Variant(""), Variant("")}, &settles),
                  0);
        double sn = 0, sa = 0;
        for (settles.First(); !settles.Eof(); settles.Next()) {
            sn += settles.FieldByName("Num")->AsFloat();
            sa += settles.FieldByName("Amount")->AsFloat();
        }
        EXPECT_NEAR(sn, settled[k].n, 1e-9);
        EXPECT_NEAR(sa, settled[k].a, 0.005);
    }
    EXPECT_NEAR(heldIn, 62.4, 0.005) << "8 of supplier 1 for 26.40, 6 of supplier 2 for 36";
    EXPECT_NEAR(heldOut, 24, 0.005) << "client 1 settled all, client 2's settlement reversed: 3 at a cost of 24";

    // The cost of the goods each settlement took.
    for (const auto& [id, cost] : settledCost)
        EXPECT_NEAR(Scalar("select coalesce(sum(CostAmount), 0) from d_BilDetail where Bilid = " + std::to_string(id) +
                           " and Gid <> ''")
                        .toDouble(),
                    cost, 0.005)
            << id;

    // Stock and partners.
    double stockValue = 0;
    for (const auto& [k, w] : stock) {
        const std::string sid = k.substr(0, k.find('|')), gid = k.substr(k.find('|') + 1);
        EXPECT_NEAR(Scalar("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + gid + "' and SId = '" + sid + "'")
                        .toDouble(),
                    w.n, 1e-9)
            << k;
        stockValue += w.a;
    }
    EXPECT_NEAR(Scalar("select coalesce(sum(Amount), 0) from d_stockGoods").toDouble(), stockValue, 0.005);
    for (const auto& [uid, yf] : payable)
        EXPECT_NEAR(Scalar("select YFamount from d_Utype where Id = '" + uid + "'").toDouble(), yf, 0.005) << uid;
    for (const auto& [uid, ys] : receivable)
        EXPECT_NEAR(Scalar("select YSamount from d_Utype where Id = '" + uid + "'").toDouble(), ys, 0.005) << uid;

    // Every bill cited: the ledger, openings and vouchers, against the books.
    // The revaluation of goods sent out moves no cost: it makes no voucher
    // line (-1005).
    for (int id : all) {
        const bool noCost =
            Scalar("select BilType from d_Bilndx where BilId = " + std::to_string(id)).toInt() == 54;
        EXPECT_EQ(DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {Variant(std::to_string(id)), Variant("")}),
                  noCost ? -1005 : 0)
            << id;
    }
    const auto ledger = [this](const std::string& root) {
        return Scalar("select coalesce(sum(DebitYe0 - LendYe0), 0) from d_Bursary where SonNum = 0 and Id like '" + root +
                      "%'")
                   .toDouble() +
               Scalar("select coalesce(sum(a.debit - a.lend), 0) from d_cw_Account a join d_CW_Bilndx v on v.BilId = a.BilId"
                      " where v.draft = 2 and a.BId like '" + root + "%'")
                   .toDouble();
    };
    EXPECT_NEAR(ledger("0000100019"), heldOut, 0.005) << "委托代销商品";
    EXPECT_NEAR(ledger("0000100020"), heldIn, 0.005) << "受托代销商品";
    EXPECT_NEAR(ledger("0000200012"), -heldIn, 0.005) << "代销商品款";
    EXPECT_NEAR(ledger("0000100001"), stockValue, 0.005) << "库存商品";
    EXPECT_NEAR(ledger("0000100005"), Scalar("select sum(YSamount) from d_Utype").toDouble(), 0.005) << "应收账款";
    EXPECT_NEAR(-ledger("0000200001"), Scalar("select sum(YFamount) from d_Utype").toDouble(), 0.005) << "应付账款";
    EXPECT_NEAR(ledger(""), 0, 0.005) << "trial balance";
}

} // namespace
} // namespace karst::documents
