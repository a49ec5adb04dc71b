// Starting the books, the system rebuild, the openings and the goods prices
// in the opener table:
//   "OpenStartBooks"     开账: true when the books were started or undone.
//   "OpenSystemRebuild"  系统重建: true when the rebuild succeeded.
//   "OpenIniArap"        Kind = 'R' receivables, 'P' payables, 'A' accounts.
//   "OpenIniGoods"       期初库存商品.
//   "OpenSetGoodsPrice"  设置商品价格.
#pragma once

void RegisterOpeningOpeners();
