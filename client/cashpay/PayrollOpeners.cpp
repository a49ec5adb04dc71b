/*
 * Enters the payroll windows in the shared opener table, each under a text name with a callback
 * that opens the window and tells by a bool whether it did.
 */
#include "PayrollOpeners.h"

#include "uEmployeePay.h"
#include "uFeeSet.h"
#include "uOpeners.h"
#include "uPayData.h"
#include "uPayInfo.h"
#include "uPayPutOut.h"
#include "uPaySet.h"
#include "uPaymentPay.h"
#include "uTaxSetup.h"

void RegisterPayrollOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenPayData", [](const TOpenerArgs&) { return OpenPayData() != nullptr; });
    // The only payroll opener that uses its arguments: Kind is passed on unchanged.
    t.Register("OpenPayPutOut", [](const TOpenerArgs& a) { return OpenPayPutOut(a.Kind) != nullptr; });
    t.Register("OpenTaxSetup", [](const TOpenerArgs&) { return OpenTaxSetup() != nullptr; });
    t.Register("OpenPayInfo", [](const TOpenerArgs&) { return OpenPayInfo() != nullptr; });
    t.Register("OpenFeeSet", [](const TOpenerArgs&) { return OpenFeeSet() != nullptr; });
    t.Register("OpenPaySet", [](const TOpenerArgs&) { return OpenPaySet() != nullptr; });
    // This function's result is returned directly, while the others are compared with a null
    // pointer.
    t.Register("OpenPaymentPay", [](const TOpenerArgs&) { return OpenPaymentPay(); });
    t.Register("OpenEmployeePay", [](const TOpenerArgs&) { return OpenEmployeePay() != nullptr; });
}
