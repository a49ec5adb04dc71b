// The cash, fixed-asset and payroll windows in the opener table. Each area
// registers its own openers from here.
#pragma once

void RegisterCashPayOpeners();
