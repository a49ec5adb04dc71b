// The stock books in the opener table. Opener conventions (TOpenerArgs):
//   "OpenGoodsStatus", "OpenStockChange", "OpenGoodsFenbu", "OpenWarnList",
//   "OpenPriceTrack"             no arguments.
//   "OpenOneGoodDetail"          Params = the caller's condition list or none.
//   "OpenStockWarn"              Kind = 'U' upper or 'D' lower limit.
//   "OpenStockWarnSet"           Text1/Text2 = warehouse id and name, in and out.
//   "OpenSalable"                Kind = 'C' best or 'Z' slow sellers.
#pragma once

void RegisterBookOpeners();
