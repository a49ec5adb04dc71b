/*
 * Enters the piece-rate windows in the shared opener table and gives the program a global function
 * for setting the build flag.
 */
#include "PieceRateOpeners.h"

#include "PieceRateCommon.h"
#include "uOpeners.h"
#include "uPayTemplet.h"
#include "uPieceRate.h"
#include "uPieceRateStat.h"
#include "uWorkList.h"
#include "uWorkListStat.h"

void RegisterPieceRateOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenPieceRate", [](const TOpenerArgs&) { return OpenPieceRate() != nullptr; });
    // Any Kind other than 'O', an unset one included, opens the window as 'C'.
    t.Register("OpenWorkList", [](const TOpenerArgs& a) { return OpenWorkList(a.Kind == 'O' ? 'O' : 'C') != nullptr; });
    t.Register("OpenPayTemplet", [](const TOpenerArgs&) { return OpenPayTemplet() != nullptr; });
    t.Register("OpenWorkListStat", [](const TOpenerArgs&) { return OpenWorkListStat() != nullptr; });
    t.Register("OpenPieceRateStat", [](const TOpenerArgs&) { return OpenPieceRateStat() != nullptr; });
}

// The qualified name is needed: unqualified, the call would find this function and recurse without
// end.
void SetPieceRateSecondBuild(bool second) { karst::cashpay::SetPieceRateSecondBuild(second); }
