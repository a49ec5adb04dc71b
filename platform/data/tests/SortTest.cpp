// The sort must order exactly as the collation compare does, stable, with
// Null first; checked against a plain stable sort on random texts that mix
// case, hanzi, shared long prefixes, trailing blanks, characters GBK lacks,
// NUL characters and malformed bytes.
#include "ClientDataSet.h"
#include "platform/core/Gbk.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

std::string randomText(std::mt19937& rng)
{
    // The entry "(NUL)" at index 17 only marks a place and is never added as text. An entry put in
    // before it would shift the index tested below.
    static const char* pieces[] = {"a", "A", "b", "Z", "_", "[", "0", "9", " ", "苹", "果", "香", "蕉", "上海云杉贸易有限公司",
                                   "红富士苹果", "€", "😀", "(NUL)", "\xff", "商品", "Apple", "apple"};
    std::uniform_int_distribution<int> count(0, 6), pick(0, static_cast<int>(std::size(pieces)) - 1);
    std::string s;
    int n = count(rng);
    for (int i = 0; i < n; ++i) {
        int p = pick(rng);
        // A zero byte has to be pushed as a character, because appending a C string stops at its
        // first zero.
        if (p == 17)
            s.push_back('\0');
        else
            s += pieces[p];
    }
    return s;
}

} // namespace

TEST(ClientDataSetSort, OrdersLikeTheCollationAndStaysStable)
{
    // The fixed seed makes the random sequence repeat from run to run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    TClientDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 0);
    ds.FieldDefs().Add("Num", TFieldType::ftFloat);
    ds.FieldDefs().Add("Id", TFieldType::ftInteger);
    ds.CreateDataSet();
    struct Row {
        bool nameNull;
        std::string name;
        bool numNull;
        double num;
        int id;
    };
    std::vector<Row> rows;
    std::uniform_int_distribution<int> small(-3, 3), coin(0, 9);
    for (int i = 0; i < 3000; ++i) {
        // Values in braces are evaluated from left to right, so the draws keep a fixed order. Num
        // takes one of seven values from -1.5 to 1.5, which gives 3000 rows plenty of ties.
        Row r{coin(rng) == 0, randomText(rng), coin(rng) == 0, small(rng) * 0.5, i};
        rows.push_back(r);
        ds.Append();
        // A Null name is left unset. The random text may itself be empty, and that is a different
        // value in the reference sort.
        if (!r.nameNull)
            ds.FieldByName("Name")->SetAsString(r.name);
        if (!r.numNull)
            ds.FieldByName("Num")->SetAsFloat(r.num);
        ds.FieldByName("Id")->SetAsInteger(i);
        ds.Post();
    }
    // Null comes before any text. If both are Null neither is less, so they count as equal and
    // keep their order.
    auto byName = [](const Row& a, const Row& b) {
        if (a.nameNull != b.nameNull)
            return a.nameNull;
        return !a.nameNull && gbk::collate(a.name, b.name) < 0;
    };
    auto byNum = [](const Row& a, const Row& b) {
        if (a.numNull != b.numNull)
            return a.numNull;
        return !a.numNull && a.num < b.num;
    };
    auto ids = [&]() {
        std::vector<int> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back(ds.FieldByName("Id")->AsInteger());
        return out;
    };
    // Despite its name it checks nothing: it sorts a copy of the rows and returns their ids. Ids
    // rise in the order of insertion, so a tie out of order shows up in the comparison.
    auto expectOrder = [&](auto cmp) {
        std::vector<Row> ref = rows;
        std::stable_sort(ref.begin(), ref.end(), cmp);
        std::vector<int> want;
        for (const Row& r : ref)
            want.push_back(r.id);
        return want;
    };

    ds.SetIndexFieldNames("Name");
    EXPECT_EQ(ids(), expectOrder(byName));
    ds.SetIndexFieldNames("Num;Name");
    EXPECT_EQ(ids(), expectOrder([&](const Row& a, const Row& b) {
                  // If neither row is less by number, the two are equal on the first key and the
                  // name decides.
                  if (byNum(a, b) || byNum(b, a))
                      return byNum(a, b);
                  return byName(a, b);
              }));
    ds.SetIndexFieldNames("Name;Num");
    EXPECT_EQ(ids(), expectOrder([&](const Row& a, const Row& b) {
                  if (byName(a, b) || byName(b, a))
                      return byName(a, b);
                  return byNum(a, b);
              }));
}
