// The payroll windows in the opener table. Opener conventions (TOpenerArgs):
//   "OpenTaxSetup"               no arguments.
#pragma once

void RegisterPayrollOpeners();
