// The payroll windows in the opener table. Opener conventions (TOpenerArgs):
//   "OpenPayData", "OpenTaxSetup"  no arguments.
#pragma once

void RegisterPayrollOpeners();
