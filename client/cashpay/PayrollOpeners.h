// The payroll windows in the opener table. Opener conventions (TOpenerArgs):
//   "OpenPayData", "OpenTaxSetup"  no arguments.
//   "OpenPayPutOut"                Kind = 'O' pay list or 'P' pay slips.
#pragma once

void RegisterPayrollOpeners();
