#include "SummaryOpeners.h"

#include "uBilProfitBook.h"
#include "uBilStatistic.h"
#include "uGatherBook.h"
#include "uGoodsAssay.h"
#include "uSaleAnalyse.h"
#include "uWestBook.h"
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
}
