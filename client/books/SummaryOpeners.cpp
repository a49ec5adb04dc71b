/*
 * Makes the summary windows available by name in the shared opener table. Each entry wraps one
 * open function, passes on the arguments that function takes, and reports whether a window came
 * back by testing the returned pointer against nullptr. The names are the keys callers look up, so
 * changing one breaks its callers. RegisterSummaryOpeners has to run before the first lookup of
 * these names.
 */
#include "SummaryOpeners.h"

#include "uBilProfitBook.h"
#include "uBilQuery.h"
#include "uBilStatistic.h"
#include "uGatherBook.h"
#include "uGatherDetail.h"
#include "uGoodsAssay.h"
#include "uPricePrepare.h"
#include "uSaleAnalyse.h"
#include "uSaleDetailBook.h"
#include "uWestBook.h"
#include "uYearMonthDay.h"
#include "uOpeners.h"

void RegisterSummaryOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBuyGatherBook", [](const TOpenerArgs& a) { return OpenBuyGatherBook(a.Kind) != nullptr; });
    t.Register("OpenSaleGatherBook", [](const TOpenerArgs& a) { return OpenSaleGatherBook(a.Kind) != nullptr; });
    t.Register("OpenBilProfitBook", [](const TOpenerArgs&) { return OpenBilProfitBook() != nullptr; });
    t.Register("OpenBilStatistic", [](const TOpenerArgs&) { return OpenBilStatistic() != nullptr; });
    t.Register("OpenGoodsAssay", [](const TOpenerArgs&) { return OpenGoodsAssay() != nullptr; });
    t.Register("OpenWestBook", [](const TOpenerArgs& a) { return OpenWestBook(a.Kind) != nullptr; });
    t.Register("OpenSaleAnalyse", [](const TOpenerArgs& a) { return OpenSaleAnalyse(a.Kind) != nullptr; });
    t.Register("OpenSaleDetailBook", [](const TOpenerArgs& a) { return OpenSaleDetailBook(a.Kind) != nullptr; });
    t.Register("OpenYearMonthDay", [](const TOpenerArgs& a) { return OpenYearMonthDay(a.Kind) != nullptr; });
    t.Register("OpenPricePrepare", [](const TOpenerArgs&) { return OpenPricePrepare() != nullptr; });
    t.Register("OpenBilQuery", [](const TOpenerArgs&) { return OpenBilQuery() != nullptr; });
    // The detail accounts: the record id in Text1, the conditions in
    // Params; the books call them directly with their print right, a caller
    // through the table grants printing with BilId 1.
    t.Register("OpenBuyGatherDetail", [](const TOpenerArgs& a) {
        // A null Text1 becomes an empty record id. Params is cast without a run-time check, so
        // whoever calls through the table has to pass a TParamsList there; another type would
        // compile and then be misread.
        return OpenBuyGatherDetail(a.Text1 ? *a.Text1 : std::string(), static_cast<const TParamsList*>(a.Params), a.Kind,
                                   a.BilId == 1) != nullptr;
    });
    t.Register("OpenSaleGatherDetail", [](const TOpenerArgs& a) {
        // Same argument rules as the purchase detail above; a BilId other than 1 opens the window
        // without the print right.
        return OpenSaleGatherDetail(a.Text1 ? *a.Text1 : std::string(), static_cast<const TParamsList*>(a.Params), a.Kind,
                                    a.BilId == 1) != nullptr;
    });
}
