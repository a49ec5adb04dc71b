// The purchase and sales summaries in the opener table:
//   "OpenBuyGatherBook"   Kind = G, P, E, D or S.
//   "OpenSaleGatherBook"  Kind = G, C, E, D, S, B or A.
//   "OpenBilProfitBook"   no arguments.
//   "OpenBilStatistic"    no arguments (asks for the bill type).
//   "OpenGoodsAssay"      no arguments (asks for the goods).
//   "OpenWestBook"        Kind = C, P, E, S, D or T.
//   "OpenSaleAnalyse"     Kind = C (by customer) or G (by goods).
#pragma once

void RegisterSummaryOpeners();
