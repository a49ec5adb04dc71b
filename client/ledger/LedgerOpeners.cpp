/*
 * Fills the shared opener table for the general ledger. The two voucher entries are registered
 * directly, and the others come from the register functions called after them, among them the one
 * for the ledger books.
 */
#include "LedgerOpeners.h"

#include "LedgerBookOpeners.h"

#include "uAccountCite.h"
#include "uAccountSearch.h"
#include "uExportAccount.h"
#include "uBilCount.h"
#include "uLedgerClose.h"
#include "uCashFlow.h"
#include "uOpeners.h"

void RegisterLedgerOpeners()
{
    // The voucher id in BilId, the bill it was made from in BilType.
    TOpenerTable::Instance().Register("OpenBilCount", [](const TOpenerArgs& a) {
        // The pointer is only tested against null to report whether a window was opened; it is not
        // kept.
        return karst::ledger::OpenBilCount(a.BilId, a.BilType) != nullptr;
    });
    TOpenerTable::Instance().Register("OpenCountDialog", [](const TOpenerArgs& a) {
        return karst::ledger::OpenCountDialog(a.BilId, a.BilType) != nullptr;
    });
    karst::ledger::RegisterLedgerCloseOpeners();
    RegisterStatementOpeners();
    RegisterLedgerBookOpeners();
    karst::ledger::RegisterAccountCiteOpener();
    karst::ledger::RegisterAccountSearchOpener();
    karst::ledger::RegisterExportAccountOpener();
}
