/*
 * Runs, at program start, the registration function of each module group that the build's
 * KARST_HAVE_ macros switch on; a group that is off brings in neither its headers nor its calls.
 * Links between modules are set in the same pass: the bill type picker comes with the master data
 * group, while the employee picker reaches the admin hooks only when both groups are built.
 */
#include "AppOpeners.h"

#ifdef KARST_HAVE_SYSTEM_OPENERS
#include "SystemOpeners.h"
#endif
#ifdef KARST_HAVE_ADMIN_OPENERS
#include "AdminOpeners.h"
#endif
#ifdef KARST_HAVE_DOCUMENT_OPENERS
#include "DocumentOpeners.h"
#endif
#ifdef KARST_HAVE_MASTERDATA_OPENERS
#include "BaseListOpeners.h"
#include "MasterDataOpeners.h"
#include "uInterface.h"
#endif
#if defined(KARST_HAVE_MASTERDATA_OPENERS) && defined(KARST_HAVE_ADMIN_OPENERS)
#include "uAdminServer.h"
#endif
#ifdef KARST_HAVE_LEDGER_OPENERS
#include "LedgerOpeners.h"
#endif
#ifdef KARST_HAVE_BOOK_OPENERS
#include "BookOpeners.h"
#endif
#ifdef KARST_HAVE_CASHPAY_OPENERS
#include "CashPayOpeners.h"
#include "PieceRateOpeners.h"
#endif

// The flag is read only in the master data and cash pay blocks, so a build without both leaves it
// unused.
void RegisterProgramOpeners([[maybe_unused]] bool secondBuild)
{
#ifdef KARST_HAVE_SYSTEM_OPENERS
    RegisterSystemOpeners();
#endif
#ifdef KARST_HAVE_ADMIN_OPENERS
    RegisterAdminOpeners();
#endif
#ifdef KARST_HAVE_DOCUMENT_OPENERS
    RegisterDocumentOpeners();
#endif
#ifdef KARST_HAVE_MASTERDATA_OPENERS
    RegisterMasterDataOpeners();
    // The business entry and the operator windows pick through the picker.
    SetBillTypePicker(PickBillType);
    BaseListSecondBuild = secondBuild;
#endif
#ifdef KARST_HAVE_BOOK_OPENERS
    RegisterBookOpeners();
#endif
#if defined(KARST_HAVE_MASTERDATA_OPENERS) && defined(KARST_HAVE_ADMIN_OPENERS)
    karst::admin::Hooks().SelectEmployees = PickEmployees;
#endif
#ifdef KARST_HAVE_LEDGER_OPENERS
    RegisterLedgerOpeners();
#endif
#ifdef KARST_HAVE_CASHPAY_OPENERS
    RegisterCashPayOpeners();
    SetPieceRateSecondBuild(secondBuild);
#endif
}
