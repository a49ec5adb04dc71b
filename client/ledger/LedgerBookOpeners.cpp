/*
 * Puts eight named entries into the shared opener table, so that a ledger book window can be
 * opened by its name. Each entry calls the open routine of one window and answers true when that
 * routine returned a non-null pointer.
 */
#include "LedgerBookOpeners.h"

#include "ParamsList.h"
#include "uAccountBalence.h"
#include "uAccountDetial.h"
#include "uAssistantBook.h"
#include "uIniBursary.h"
#include "uMultiBook.h"
#include "uOpeners.h"

void RegisterLedgerBookOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    // The only entry here that reads its arguments. Params is cast without a check, so it has to
    // point to a TParamsList.
    t.Register("OpenAccountDetial", [](const TOpenerArgs& a) {
        return OpenAccountDetial(static_cast<const TParamsList*>(a.Params)) != nullptr;
    });
    t.Register("OpenAccountDayDetial", [](const TOpenerArgs&) { return OpenAccountDayDetial() != nullptr; });
    t.Register("OpenCasherDayDetail", [](const TOpenerArgs&) { return OpenCasherDayDetail() != nullptr; });
    t.Register("OpenAccountBalence", [](const TOpenerArgs&) { return OpenAccountBalence() != nullptr; });
    t.Register("OpenGeneralLedger", [](const TOpenerArgs&) { return OpenGeneralLedger() != nullptr; });
    t.Register("OpenIniBursary", [](const TOpenerArgs&) { return OpenIniBursary() != nullptr; });
    t.Register("OpenMultiBook", [](const TOpenerArgs&) { return OpenMultiBook() != nullptr; });
    t.Register("OpenAssistantBook", [](const TOpenerArgs&) { return OpenAssistantBook() != nullptr; });
}
