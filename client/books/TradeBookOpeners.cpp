/*
 * Ties opener names to the functions that create the trade book windows, so a window can be asked
 * for by name. Each handler reduces its arguments to the one value its window needs, if any, and
 * returns false when no window comes back.
 */
#include "TradeBookOpeners.h"

#include "uApapBook.h"
#include "uArapCaoqi.h"
#include "uBilGetReturn.h"
#include "uBuyAdvise.h"
#include "uCheckCountList.h"
#include "uInvoiceManage.h"
#include "uOpeners.h"
#include "uOrderBil.h"
#include "uOrderDetailBook.h"
#include "uOrderGatherBook.h"
#include "uSystemLog.h"

void RegisterTradeBookOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenCheckCount", [](const TOpenerArgs&) { return OpenCheckCountList() != nullptr; });
    t.Register("OpenBuyAdvise", [](const TOpenerArgs&) { return OpenBuyAdvise() != nullptr; });
    t.Register("OpenArapCaoqi", [](const TOpenerArgs&) { return OpenArapCaoqi() != nullptr; });
    t.Register("OpenInvoiceManage", [](const TOpenerArgs&) { return OpenInvoiceManage() != nullptr; });
    // Any Kind but 'B' falls back to 'S', the sales bills.
    t.Register("OpenBilGetReturn",
               [](const TOpenerArgs& a) { return OpenBilGetReturn(a.Kind == 'B' ? 'B' : 'S') != nullptr; });
    t.Register("OpenSystemLog", [](const TOpenerArgs&) { return OpenSystemLog() != nullptr; });
    // Only '0' selects payables; any other Kind becomes '1'.
    t.Register("OpenApapBook", [](const TOpenerArgs& a) { return OpenApapBook(a.Kind == '0' ? '0' : '1') != nullptr; });
    // Here the fallback is the purchase side: 'S' gives 1, while 'B' or anything else gives 0.
    t.Register("OpenOrderGatherBook",
               [](const TOpenerArgs& a) { return OpenOrderGatherBook(a.Kind == 'S' ? 1 : 0) != nullptr; });
    t.Register("OpenOrderDetailBook",
               [](const TOpenerArgs& a) { return OpenOrderDetailBook(a.Kind == 'S' ? 1 : 0) != nullptr; });
    t.Register("OpenOrderBil", [](const TOpenerArgs& a) { return OpenOrderBil(a.Kind == 'S' ? 1 : 0) != nullptr; });
}
