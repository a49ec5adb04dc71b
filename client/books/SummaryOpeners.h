// The purchase and sales summaries in the opener table:
//   "OpenBuyGatherBook"   Kind = G, P, E, D or S.
//   "OpenSaleGatherBook"  Kind = G, C, E, D, S, B or A.
#pragma once

void RegisterSummaryOpeners();
