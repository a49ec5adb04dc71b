// The trade books in the opener table:
//   "OpenCheckCount", "OpenBuyAdvise", "OpenArapCaoqi", "OpenSystemLog"
//                                no arguments.
//   "OpenApapBook"               Kind = '1' receivables, '0' payables.
//   "OpenOrderGatherBook", "OpenOrderDetailBook", "OpenOrderBil"
//                                Kind = 'S' sales, else purchase orders.
#pragma once

void RegisterTradeBookOpeners();
