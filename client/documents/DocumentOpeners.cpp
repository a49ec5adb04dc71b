/*
 * Registers the bill windows in the shared opener table, then has the helper and assembly
 * registrations add theirs. The lambdas pass on the bill type and id: the Open entries report
 * whether a window pointer came back, while the AutoPost entries return the posting function's own
 * result.
 */
#include "DocumentOpeners.h"

#include "BillHelperOpeners.h"
#include "uBilBuySale.h"
#include "uBilMoney.h"
#include "uBilCommission.h"
#include "uBilStock.h"
#include "uOpeners.h"

void RegisterDocumentOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBilBuySale", [](const TOpenerArgs& a) { return OpenBilBuySale(a.BilType, a.BilId) != nullptr; });
    t.Register("AutoPostBilBuySale", [](const TOpenerArgs& a) { return AutoPostBilBuySale(a.BilType, a.BilId); });
    t.Register("OpenBilOrder", [](const TOpenerArgs& a) { return OpenBilOrder(a.BilType, a.BilId) != nullptr; });
    t.Register("OpenBilStock", [](const TOpenerArgs& a) { return OpenBilStock(a.BilType, a.BilId) != nullptr; });
    t.Register("OpenBilMoney", [](const TOpenerArgs& a) { return OpenBilMoney(a.BilType, a.BilId) != nullptr; });
    t.Register("AutoPostBilMoney", [](const TOpenerArgs& a) { return AutoPostBilMoney(a.BilType, a.BilId); });
    RegisterBillHelperOpeners();
    RegisterAssemblyOpeners();
}
