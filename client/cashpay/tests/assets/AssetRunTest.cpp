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

} // namespace
