// The trade books in the opener table:
//   "OpenCheckCount", "OpenBuyAdvise", "OpenArapCaoqi", "OpenSystemLog",
//   "OpenInvoiceManage"
//                                no arguments.
//   "OpenApapBook"               Kind = '1' receivables, '0' payables.
//   "OpenBilGetReturn"           Kind = 'S' sales, 'B' purchase bills.
//   "OpenOrderGatherBook", "OpenOrderDetailBook", "OpenOrderBil"
//                                Kind = 'S' sales, else purchase orders.
#pragma once

void RegisterTradeBookOpeners();
