// The depreciation run against a model written here from the textbook
// rules (month by month from the original value: straight line, double
// declining balance with the last two years straight, sum of the years'
// digits, units of production), over a table of cards entered in March,
// run in April after the month close and looked at again in May.
#include "AssetFixture.h"

#include "database/procedures/AssetDepreciation.h"

#include <map>

namespace {

using assettest::AssetTest;
using assettest::CardInput;

double modelRound(double x) { return std::round(x * 100 + (x < 0 ? -1e-9 : 1e-9)) / 100; }

// The depreciation of month k (0 = the first month of the life) of a card
// worth `ori` with residual `res` and a life of `life` months.
double modelMonth(const std::string& method, double ori, double res, int life, int k)
{
    if (method.rfind("平均年限法", 0) == 0)
        return (ori - res) / life;
    if (method == "年数总和法") {
        const int n = life / 12, year = k / 12;
        return (ori - res) * (n - year) / (n * (n + 1) / 2.0) / 12;
    }
    if (method == "双倍余额递减法") {
        const int years = life / 12;
        double book = ori;
        for (int y = 0;; ++y) {
            if (y >= years - 2)
                return (book - res) / 24;
            const double yearly = book * 2 / years;
            if (k / 12 == y)
                return yearly / 12;
            book -= yearly;
        }
    }
    return 0;
}

double modelAccumulated(const std::string& method, double ori, double res, int life, int months)
{
    double sum = 0;
    for (int k = 0; k < months; ++k)
        sum += modelRound(modelMonth(method, ori, res, life, k));
    return modelRound(sum);
}

struct ModelCard {
    const char* code;
    const char* method;
    int life;      // months, or the total work
    int used;      // months used, or the work done, when entered in March
    double resRate;
    double impairment; // recorded in March
    double work;       // the work of April
    bool decrease;     // decreased in April before the run
};

const ModelCard ModelCards[] = {
    {"M01", "平均年限法", 12, 0, 5, 0, 0, false},
    {"M02", "平均年限法(一)", 24, 11, 0, 0, 0, false},
    {"M03", "平均年限法(二)", 60, 36, 4, 0, 0, false},
    {"M04", "双倍余额递减法", 60, 0, 5, 0, 0, false},
    {"M05", "双倍余额递减法", 60, 13, 5, 0, 0, false},
    {"M06", "双倍余额递减法", 60, 36, 5, 0, 0, false},
    {"M07", "双倍余额递减法", 24, 23, 5, 0, 0, false},
    {"M08", "年数总和法", 60, 12, 3, 0, 0, false},
    {"M09", "年数总和法", 60, 59, 3, 0, 0, false},
    {"M10", "年数总和法", 24, 0, 0, 0, 0, false},
    {"M11", "平均年限法", 60, 13, 0, 1000, 0, false},
    {"M12", "工作量法", 10000, 2500, 2, 0, 600, false},
    {"M13", "平均年限法", 24, 12, 0, 0, 0, true},
};
constexpr double kModelOri = 36000;

// The amount of April for a card of the table.
double modelApril(const ModelCard& m)
{
    const double res = kModelOri * m.resRate / 100;
    if (std::string(m.method) == "工作量法")
        return (kModelOri - res) / m.life * m.work;
    if (m.impairment > 0) {
        const double acc = modelAccumulated(m.method, kModelOri, res, m.life, m.used);
        return (kModelOri - acc - m.impairment - res) / (m.life - m.used);
    }
    return modelMonth(m.method, kModelOri, res, m.life, m.used);
}

std::map<std::string, std::string> zList(AssetTest& t, int period, std::map<std::string, double>* amounts = nullptr)
{
    (void)t;
    TSClientDataSet ds;
    DmOpenProc("d_GD_CapitalList;1", {"@cKind", "@nId"}, {Variant("Z"), Variant(period)}, &ds);
    std::map<std::string, std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out[Trim(ds.FieldByName("PerSoncode")->AsString())] = Trim(ds.FieldByName("IsZj")->AsString());
        if (amounts)
            (*amounts)[Trim(ds.FieldByName("PerSoncode")->AsString())] = ds.FieldByName("MonthAmount")->AsFloat();
    }
    return out;
}

TEST(AssetFormula, MonthlyAmountByMethod)
{
    using karst::assets::ComputeDepreciationRate;
    struct Case {
        const char* method;
        double cost, net, residual, life, used, work;
        bool ok;
        double amount;
    } cases[] = {
        {"双倍余额递减法", 60000, 60000, 3000, 60, 0, 0, true, 60000.0 / 30},
        {"双倍余额递减法", 60000, 40000, 3000, 60, 13, 0, true, 40000.0 / 29},
        {"双倍余额递减法", 60000, 20000, 3000, 60, 36, 0, true, 17000.0 / 24},
        {"年数总和法", 60000, 57000, 3000, 60, 0, 0, true, 54000.0 / 36},
        {"年数总和法", 60000, 57000, 3000, 60, 1, 0, true, 54000.0 / 35},
        {"年数总和法", 12000, 12000, 0, 12, 0, 0, true, 1000},
        {"平均年限法(一)", 12000, 6000, 600, 24, 12, 0, true, 450},
        {"平均年限法(二)", 12000, 6000, 600, 24, 12, 0, true, 450},
        {"工作量法", 10000, 8000, 0, 1000, 200, 50, true, 500},
        {"工作量法", 10000, 8000, 0, 1000, 200, 0, true, 0},
        // Less than one unit of work left: the rest above the residual value.
        {"工作量法", 12000, 605.70, 600, 1000, 999.5, 0.5, true, 5.70},
        {"工作量法", 12000, 605.70, 600, 1000, 999.5, 0.25, true, 2.85},
        {"直线法", 12000, 12000, 0, 24, 0, 0, false, 0},
        {"平均年限法", 0, 0, 0, 24, 0, 0, false, 0},
        {"平均年限法", 12000, 12000, 0, 0, 0, 0, false, 0},
        {"平均年限法", 12000, 0, 0, 24, 24, 0, false, 0},
        {"年数总和法", 12000, 100, 0, 24, 23.5, 0, false, 0},
    };
    for (const Case& c : cases) {
        double rate = -1, amount = -1;
        const bool ok =
            ComputeDepreciationRate(c.method, rate, amount, c.cost, 0, c.net, 0, c.residual, c.life, c.used, c.work);
        EXPECT_EQ(ok, c.ok) << c.method << " " << c.life << "/" << c.used;
        EXPECT_NEAR(amount, c.amount, 1e-6) << c.method << " " << c.life << "/" << c.used;
        EXPECT_NEAR(rate, c.cost ? c.amount / c.cost * 100 : 0, 1e-9) << c.method;
    }
}

class AssetRunTest : public AssetTest {};

TEST_F(AssetRunTest, ModelOverTwoPeriodsWithAMonthClose)
{
    std::map<std::string, long long> ids;
    // March: the table's cards are additions of the period.
    for (const ModelCard& m : ModelCards) {
        CardInput c;
        c.code = m.code;
        c.name = std::string("模型") + m.code;
        c.method = m.method;
        c.ori = kModelOri;
        c.rate = m.resRate;
        c.preValue = modelRound(kModelOri * m.resRate / 100);
        c.life = m.life;
        c.used = m.used;
        c.addup = std::string(m.method) == "工作量法"
                      ? modelRound((kModelOri - c.preValue) / m.life * m.used)
                      : modelAccumulated(m.method, kModelOri, c.preValue, m.life, m.used);
        const auto a = SaveCard(c);
        ASSERT_EQ(a.rc, 0) << m.code << " " << a.msg;
        ASSERT_GT(a.id, 0) << m.code;
        ids[m.code] = a.id;
        if (m.impairment > 0) {
            const auto j = Change('J', a.id, c, m.impairment);
            ASSERT_EQ(j.rc, 0) << j.msg;
        }
    }
    ExpectBooksHold("March additions");

    // Added in the period: not in March's run, the opening cards are.
    const auto march = zList(*this, 3);
    for (const ModelCard& m : ModelCards)
        EXPECT_EQ(march.count(m.code), 0u) << m.code;
    EXPECT_EQ(march.at("GD001"), "0");
    EXPECT_EQ(march.at("GD002"), "0");
    const long long gd1 = CardId("GD001"), gd2 = CardId("GD002");
    ASSERT_EQ(Run({gd1, gd2}).rc, 0);
    // The demo's cards go on as in January and February.
    EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where period = 3 and Cid = " + std::to_string(gd1)), 1000, 1e-9);
    EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where period = 3 and Cid = " + std::to_string(gd2)), 1111.11, 1e-9);
    ExpectBooksHold("March run");
    CloseMonth();
    ASSERT_EQ(Period(), 4);

    // April: the work, a decrease, then the run of every listed card.
    for (const ModelCard& m : ModelCards) {
        if (m.work > 0) {
            ASSERT_EQ(Work(ids[m.code], m.work), 0);
        }
        if (m.decrease) {
            const auto d = Decrease('A', ids[m.code], 9, "出售");
            ASSERT_EQ(d.rc, 0) << d.msg;
        }
    }
    std::map<std::string, double> shown;
    const auto april = zList(*this, 4, &shown);
    std::vector<long long> marked;
    for (const ModelCard& m : ModelCards) {
        ASSERT_EQ(april.count(m.code), 1u) << m.code;
        EXPECT_NEAR(shown[m.code], modelApril(m), 0.01) << m.code;
        marked.push_back(ids[m.code]);
    }
    const double before = -Balance(assettest::kDeprAccount);
    const auto run = Run(marked);
    ASSERT_EQ(run.rc, 0) << run.msg;
    ExpectBooksHold("April run");

    double total = 0;
    std::map<std::string, double> byAccount;
    for (const ModelCard& m : ModelCards) {
        const long long id = ids[m.code];
        const double amount = Num("select Amount from d_GD_CapitalDisCount where period = 4 and Cid = " + std::to_string(id));
        EXPECT_NEAR(amount, modelApril(m), 0.01) << m.code;
        total += amount;
        const double res = modelRound(kModelOri * m.resRate / 100);
        if (m.used + 1 == m.life) { // the last month ends exactly on the residual value
            EXPECT_NEAR(Card(id, "OriAmount - AddupAmount - ReduceAmount"), res, 1e-9) << m.code;
        }
        if (std::string(m.method) == "工作量法") {
            EXPECT_NEAR(Card(id, "WorkAddup"), m.used + m.work, 1e-9);
        } else {
            EXPECT_EQ(Card(id, "UsedMonths"), m.used + 1) << m.code;
        }
    }
    total += Num("select sum(Amount) from d_GD_CapitalDisCount where period = 4 and Cid in (" + std::to_string(gd1) + ", " +
                 std::to_string(gd2) + ")");
    // One voucher for the run: 累计折旧 credited by every card's amount.
    EXPECT_EQ(Num("select count(distinct BilId) from d_GD_CapitalDisCount where period = 4"), 1);
    const long long bil = static_cast<long long>(Num("select max(BilId) from d_GD_CapitalDisCount where period = 4"));
    EXPECT_NEAR(Num("select sum(lend) - sum(debit) from d_cw_Account where BilId = " + std::to_string(bil) + " and BId = '" +
                    assettest::kDeprAccount + "'"),
                total, 0.001);
    // The decreased card's depreciation leaves the account again with its
    // decrease, booked anew with the April amount.
    double decreased = 0;
    for (const ModelCard& m : ModelCards)
        if (m.decrease)
            decreased += Num("select Amount from d_GD_CapitalDisCount where period = 4 and Cid = " +
                             std::to_string(ids[m.code]));
    EXPECT_GT(decreased, 0);
    EXPECT_NEAR(-Balance(assettest::kDeprAccount) - before, total - decreased, 0.001);
    EXPECT_EQ(Scalar("select Type from d_CW_Bilndx where BilId = " + std::to_string(bil)).toString(), "3");

    CloseMonth();
    ASSERT_EQ(Period(), 5);
    // May: fully depreciated and decreased cards are no longer listed.
    const auto may = zList(*this, 5);
    for (const ModelCard& m : ModelCards) {
        const bool gone = m.used + 1 == m.life || m.decrease;
        EXPECT_EQ(may.count(m.code), gone ? 0u : 1u) << m.code;
    }
    ExpectBooksHold("May");
}

// Cards through the rest of the year, month by month: each month's run is
// checked against the method's formula applied to the card as it stands
// (net value, months used, residual value), with a change of the original
// value, a change of life, an impairment and a decrease on the way; after
// every run the books hold and the asset list of the month equals the cards.
TEST_F(AssetRunTest, CardsThroughTheYearWithChangesFollowTheirFormula)
{
    struct Tracked {
        const char* code;
        const char* method;
        double ori, rate, life, used, addup = 0, reduce = 0;
        long long id = 0;
        bool out = false;
    };
    std::vector<Tracked> cards = {
        {"Y01", "平均年限法", 12000, 5, 8, 0},
        {"Y02", "双倍余额递减法", 36000, 4, 36, 6},
        {"Y03", "年数总和法", 24000, 0, 24, 0},
        {"Y04", "平均年限法", 9000, 10, 60, 52},
        {"Y05", "平均年限法", 7000, 3, 6, 0},
    };
    for (Tracked& t : cards) {
        CardInput c;
        c.code = t.code;
        c.name = std::string("年度") + t.code;
        c.method = t.method;
        c.ori = t.ori;
        c.rate = t.rate;
        c.preValue = modelRound(t.ori * t.rate / 100);
        c.life = t.life;
        c.used = t.used;
        c.addup = t.addup = t.used > 0 ? modelRound(t.ori / 10) : 0;
        const auto a = SaveCard(c);
        ASSERT_EQ(a.rc, 0) << t.code << " " << a.msg;
        t.id = a.id;
    }
    // The month's amount by the method's formula from the card as it
    // stands, never below its residual value.
    const auto formula = [](const Tracked& t) {
        const double res = modelRound(t.ori * t.rate / 100), net = t.ori - t.addup - t.reduce, m = t.life - t.used;
        const std::string method = t.method;
        double amount = 0;
        if (method == "平均年限法") {
            amount = (net - res) / m;
        } else if (method == "双倍余额递减法") {
            const int years = static_cast<int>(t.life) / 12, r = static_cast<int>(m) % 12;
            amount = m > 24 ? net / (6 * years - (r == 0 ? 0 : 12 - r)) : (net - res) / m;
        } else {
            int q = static_cast<int>(m) / 12, r = static_cast<int>(m) % 12;
            if (q >= 1 && r == 0) {
                q -= 1;
                r = 12;
            }
            amount = (net - res) / (6 * q + r);
        }
        return modelRound(std::min(amount, net - res));
    };
    CloseMonth();
    for (int month = 4; month <= 12; ++month) {
        ASSERT_EQ(Period(), month);
        LoadCurrentPeriod();
        for (Tracked& t : cards) {
            if (t.out)
                continue;
            CardInput c;
            c.did = "00002";
            c.method = t.method;
            c.rate = t.rate;
            c.life = t.life;
            c.ori = t.ori;
            if (month == 6 && std::string(t.code) == "Y01") {
                c.ori = t.ori + 6000;
                c.preValue = modelRound(c.ori * t.rate / 100);
                ASSERT_EQ(Change('B', t.id, c, t.reduce).rc, 0);
                t.ori = c.ori;
            }
            if (month == 7 && std::string(t.code) == "Y02") {
                c.preValue = modelRound(t.ori * t.rate / 100);
                c.life = 48;
                ASSERT_EQ(Change('B', t.id, c, t.reduce).rc, 0);
                t.life = 48;
            }
            if (month == 8 && std::string(t.code) == "Y03") {
                c.preValue = 0;
                ASSERT_EQ(Change('J', t.id, c, 1500).rc, 0);
                t.reduce = 1500;
            }
        }
        std::vector<long long> ids;
        std::map<long long, double> expected;
        for (Tracked& t : cards) {
            if (t.out || t.used >= t.life)
                continue;
            ids.push_back(t.id);
            expected[t.id] = formula(t);
        }
        if (month == 9) {
            ASSERT_EQ(Decrease('A', cards[0].id, 9, "出售").rc, 0);
        }
        ASSERT_EQ(Run(ids).rc, 0) << month;
        for (Tracked& t : cards) {
            if (!expected.count(t.id))
                continue;
            const double got = Num("select Amount from d_GD_CapitalDisCount where period = " + std::to_string(month) +
                                   " and Cid = " + std::to_string(t.id));
            EXPECT_NEAR(got, expected[t.id], 0.001) << t.code << " month " << month;
            t.addup = modelRound(t.addup + got);
            t.used += 1;
            EXPECT_NEAR(Card(t.id, "AddupAmount"), t.addup, 0.001) << t.code << " month " << month;
            if (t.used == t.life) {
                EXPECT_NEAR(Card(t.id, "OriAmount - AddupAmount - ReduceAmount"), modelRound(t.ori * t.rate / 100), 0.001)
                    << t.code << " ends on its residual value";
            }
        }
        if (month == 9)
            cards[0].out = true;
        ExpectBooksHold("month " + std::to_string(month));
        // The asset list of the month: each card's net value and the
        // month's depreciation as the cards hold them.
        TSClientDataSet ds;
        DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(month), Variant("")}, &ds);
        std::size_t listed = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const long long id = ds.FieldByName("ID")->AsInteger();
            for (const Tracked& t : cards)
                if (t.id == id) {
                    ++listed;
                    EXPECT_NEAR(ds.FieldByName("Netvalue")->AsFloat(), t.ori - t.addup - t.reduce, 0.001)
                        << t.code << " month " << month;
                    EXPECT_NEAR(ds.FieldByName("Amount")->AsFloat(), expected.count(id) ? expected[id] : 0, 0.001)
                        << t.code << " month " << month;
                }
        }
        // A card decreased in an earlier month is no longer listed.
        EXPECT_EQ(listed, cards.size() - (month > 9 ? 1 : 0)) << "month " << month;
        // The run's list keeps the cards run in the month and shows no card
        // whose life was over before it or that went in an earlier month.
        const auto listedForRun = zList(*this, month);
        for (const Tracked& t : cards)
            EXPECT_EQ(listedForRun.count(t.code), expected.count(t.id) || (!t.out && t.used < t.life) ? 1u : 0u)
                << t.code << " month " << month;
        CloseMonth();
    }

    // The year turns: January of the next year runs on from the cards'
    // December figures, and the list opens the year on them.
    while (Period() <= 12)
        CloseMonth();
    ASSERT_EQ(DmExecuteProc("D_JXC_YearClose", {"@nMode"}, {Variant(0)}), 0);
    ASSERT_EQ(Period(), 1);
    LoadCurrentPeriod();
    std::vector<long long> ids;
    for (const Tracked& t : cards)
        if (!t.out && t.used < t.life)
            ids.push_back(t.id);
    ASSERT_EQ(ids.size(), 2u);
    const auto listed = zList(*this, 1);
    EXPECT_EQ(listed.size(), 4u); // the two above and the demo's two
    ASSERT_EQ(Run(ids).rc, 0);
    ExpectBooksHold("January of the next year");
    for (const Tracked& t : cards) {
        if (t.out || t.used >= t.life)
            continue;
        const double amount = formula(t);
        EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where period = 1 and Cid = " + std::to_string(t.id)),
                    amount, 0.001)
            << t.code;
        TSClientDataSet ds;
        DmOpenProc("d_GD_QueryTotal;1", {"@cKind", "@Period", "@Did"}, {Variant("L"), Variant(1), Variant("")}, &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("ID")->AsInteger() == t.id) {
                EXPECT_NEAR(ds.FieldByName("IiniAmount")->AsFloat(), t.addup, 0.001) << t.code;
                EXPECT_NEAR(ds.FieldByName("INetvalue")->AsFloat(), t.ori - t.addup - t.reduce, 0.001) << t.code;
                EXPECT_NEAR(ds.FieldByName("AddUpAmount")->AsFloat(), amount, 0.001) << t.code;
            }
    }
}

// The run's list shows for each card what the run books: a declining-balance
// card with a high residual value reaches it before its last two years, and
// its month is then what is left above the residual value.
TEST_F(AssetRunTest, ListShowsTheMonthTheRunBooksWhereTheResidualValueCapsIt)
{
    CardInput c;
    c.code = "GD-DDB";
    c.name = "高残值设备";
    c.method = "双倍余额递减法";
    c.ori = 36000;
    c.addup = 20000;
    c.rate = 40;
    c.preValue = 14400;
    c.life = 36;
    c.used = 10;
    const auto a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    CloseMonth();
    ASSERT_EQ(Period(), 4);
    LoadCurrentPeriod();
    // 16000 / (6 * 3 - 10) = 2000 by the method, but only 1600 is left
    // above the residual value.
    std::map<std::string, double> shown;
    zList(*this, 4, &shown);
    EXPECT_NEAR(shown["GD-DDB"], 1600, 1e-9);
    ASSERT_EQ(Run({a.id}).rc, 0);
    EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where period = 4 and Cid = " + std::to_string(a.id)), 1600,
                1e-9);
    zList(*this, 4, &shown);
    EXPECT_NEAR(shown["GD-DDB"], 1600, 1e-9);
    EXPECT_NEAR(Card(a.id, "OriAmount - AddupAmount"), 14400, 1e-9);
    ExpectBooksHold("capped by the residual value");
}

// Work counted in fractions (hours, kilometres): a card whose work leaves
// less than one unit before its total is still depreciated by that last
// fraction, down to its residual value, and then leaves the run.
TEST_F(AssetRunTest, WorkCountedInFractionsEndsOnTheResidualValue)
{
    CardInput c;
    c.code = "GD-WRK";
    c.name = "计时设备";
    c.method = "工作量法";
    c.ori = 12000;
    c.rate = 5;
    c.preValue = 600;
    c.life = 1000;
    c.used = 0;
    const auto a = SaveCard(c);
    ASSERT_EQ(a.rc, 0) << a.msg;
    // Entered in February: March's run takes it.
    Exec("update d_GD_Captial set Period = 2, InDate = '2026-02-10' where Id = " + std::to_string(a.id));
    struct Month {
        double work, amount, net;
    } months[] = {
        {999.5, 11400.0 / 1000 * 999.5, 12000 - 11394.30}, // 11394.30
        {0.5, 5.70, 600},                                  // what is left above the residual value
    };
    for (const Month& m : months) {
        const int period = Period();
        ASSERT_EQ(Work(a.id, m.work), 0) << period;
        const auto run = Run({a.id});
        ASSERT_EQ(run.rc, 0) << period << " " << run.msg;
        EXPECT_NEAR(Num("select Amount from d_GD_CapitalDisCount where Cid = " + std::to_string(a.id) +
                        " and period = " + std::to_string(period)),
                    modelRound(m.amount), 1e-9)
            << period;
        EXPECT_NEAR(Card(a.id, "OriAmount - AddupAmount - ReduceAmount"), m.net, 1e-9) << period;
        ExpectBooksHold("work of period " + std::to_string(period));
        CloseMonth();
        LoadCurrentPeriod();
    }
    EXPECT_EQ(zList(*this, Period()).count("GD-WRK"), 0u);
}

} // namespace
