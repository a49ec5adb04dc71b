// The fixture of the stock book suites: a fresh demo account set per test
// with the administrator logged in, the book openers registered, an MDI
// main window, and the scripted bills that give the books known figures.
#pragma once

#include "testing/ClientUiFixture.h"

#include "KarstVibGrid.h"
#include "uOpeners.h"
#include "uClientDataSet.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bookstest {

inline constexpr const char* Ram = "0000200003";       // 内存条, first in first out
inline constexpr const char* MainStock = "00001";      // 总仓
inline constexpr const char* ShopStock = "00002";      // 门市部仓库
inline constexpr const char* Supplier = "0000100003";
inline constexpr const char* Client = "0000200001";

class BooksTest : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override;

    // The latest open window of the kind, or null.
    template <class F> F* Child()
    {
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<F*>(Main->MDIChildren(i)))
                return f;
        return nullptr;
    }

    // Posts a bill of one or more goods lines through the server's bill
    // save; returns the save's answer, `id` the new bill id.
    struct Line {
        Line(std::string g, double n, double p, double d = 1, std::string s = {}, long long from = 0)
            : gid(std::move(g)), num(n), price(p), discount(d), sid(std::move(s)), source(from)
        {
        }
        std::string gid;
        double num = 0, price = 0, discount = 1;
        std::string sid;   // empty: the bill's
        long long source = 0;   // the order (or bill) line it is made from
        int kind = 1;           // 2: an assembly's in-goods line
    };
    int Post(int type, const std::string& mmdd, const std::string& sid, const std::string& sid2, const std::string& uid,
             const std::vector<Line>& lines, int* id = nullptr);
    // The scripted bills of March in 门市部仓库 for 内存条: two purchases
    // (10 at 260, 10 at 280), a sale of 15 at 340 less 10 %, a return of 2,
    // a transfer of 3 to 总仓, a loss of 1 and a sale of 2 reversed red.
    void PostScriptedBills();
    // Reverses a posted bill red on the day; the reversal's answer.
    int Red(long long id, const std::string& mmdd);
    std::string Date(const std::string& mmdd) const;

    // A procedure's rows (return value in `rc`).
    std::unique_ptr<TSClientDataSet> Proc(const std::string& name, const std::vector<std::string>& names,
                                          const std::vector<Variant>& values, int* rc = nullptr);
    double Real(const std::string& sql);
    // The quantity and value moved of a goods in a warehouse (empty: every
    // warehouse) up to a date: its stock then.
    std::pair<double, double> MovedSums(const std::string& gid, const std::string& sid,
                                        const std::string& upTo = "9999-12-31");

    static int RowOf(TVibGrid* grid, const char* column, const std::string& value);
    static void SelectRow(TVibGrid* grid, const char* column, const std::string& value);
    static std::string Cell(TVibGrid* grid, const char* column, int row);
    static double Number(TVibGrid* grid, const char* column, int row);
    // The operator double-clicks the header of a column; false when the
    // column is not shown.
    static bool DoubleClickHeader(TVibGrid* grid, const char* column);
    // Every row of the grid as the texts of the given columns joined.
    static std::vector<std::string> RowTexts(TVibGrid* grid, const std::vector<const char*>& columns);

    struct Call {
        std::string Opener;
        TOpenerArgs Args;
    };
    // An opener that records its calls in place of the program's.
    // `inspect` sees the arguments while they live (a caller's condition
    // list is freed after the call).
    void Record(const std::string& opener, bool answer = true,
                std::function<void(const TOpenerArgs&)> inspect = {});
    std::vector<Call> Calls;
};

} // namespace bookstest
