#include "PayrollOpeners.h"

#include "uOpeners.h"
#include "uPayData.h"
#include "uPayPutOut.h"
#include "uTaxSetup.h"

void RegisterPayrollOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenPayData", [](const TOpenerArgs&) { return OpenPayData() != nullptr; });
    t.Register("OpenPayPutOut", [](const TOpenerArgs& a) { return OpenPayPutOut(a.Kind) != nullptr; });
    t.Register("OpenTaxSetup", [](const TOpenerArgs&) { return OpenTaxSetup() != nullptr; });
}
