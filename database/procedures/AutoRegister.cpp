// Puts the procedures of this folder into the global registry when the
// program starts, so that the server finds them without a call of its own.
// The library is linked whole into every program that links karst_database.
#include "PieceRateProcedures.h"
#include "ShellProcedures.h"
#include "AssetProcedures.h"

namespace {

const bool registered = [] {
    karst::database::RegisterShellProcedures(karst::sql::ProcedureRegistry::global());
    karst::database::RegisterPieceRateProcedures(karst::sql::ProcedureRegistry::global());
    karst::database::RegisterAssetProcedures(karst::sql::ProcedureRegistry::global());
    return true;
}();

} // namespace
