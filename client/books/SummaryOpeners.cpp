#include "SummaryOpeners.h"

#include "uGatherBook.h"
#include "uOpeners.h"

void RegisterSummaryOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBuyGatherBook", [](const TOpenerArgs& a) { return OpenBuyGatherBook(a.Kind) != nullptr; });
    t.Register("OpenSaleGatherBook", [](const TOpenerArgs& a) { return OpenSaleGatherBook(a.Kind) != nullptr; });
}
