#include "PayrollOpeners.h"

#include "uOpeners.h"
#include "uTaxSetup.h"

void RegisterPayrollOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenTaxSetup", [](const TOpenerArgs&) { return OpenTaxSetup() != nullptr; });
}
