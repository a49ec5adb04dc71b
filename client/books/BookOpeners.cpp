/*
 * Puts the stock book windows into the opener table under the names by which they are called, then
 * lets the trade books and the summaries add theirs. Each lambda unpacks the arguments its window
 * needs and reduces the outcome to a bool: for a window, whether a pointer came back.
 */
#include "BookOpeners.h"

#include "ParamsList.h"
#include "TradeBookOpeners.h"
#include "SummaryOpeners.h"
#include "uGoodsFenbu.h"
#include "uGoodsStatus.h"
#include "uOneGoodDetail.h"
#include "uOpeners.h"
#include "uPriceTrack.h"
#include "uSalable.h"
#include "uStockChange.h"
#include "uStockWarn.h"
#include "uWarnList.h"

void RegisterBookOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenGoodsStatus", [](const TOpenerArgs&) { return OpenGoodsStatus() != nullptr; });
    // The cast is not checked at run time, so Params must really point to a TParamsList; null
    // stays null.
    t.Register("OpenOneGoodDetail", [](const TOpenerArgs& a) {
        return OpenOneGoodDetail(static_cast<const TParamsList*>(a.Params)) != nullptr;
    });
    t.Register("OpenStockChange", [](const TOpenerArgs&) { return OpenStockChange() != nullptr; });
    t.Register("OpenGoodsFenbu", [](const TOpenerArgs&) { return OpenGoodsFenbu() != nullptr; });
    // Works on local copies and writes them back only on success, so a refused or cancelled dialog
    // leaves the caller's texts as they were. Either text may be missing.
    t.Register("OpenStockWarnSet", [](const TOpenerArgs& a) {
        std::string id = a.Text1 ? *a.Text1 : std::string(), name = a.Text2 ? *a.Text2 : std::string();
        const bool ok = OpenStockWarnSet(id, name);
        if (ok && a.Text1)
            *a.Text1 = id;
        if (ok && a.Text2)
            *a.Text2 = name;
        return ok;
    });
    t.Register("OpenStockWarn", [](const TOpenerArgs& a) { return OpenStockWarn(a.Kind) != nullptr; });
    t.Register("OpenWarnList", [](const TOpenerArgs&) { return OpenWarnList() != nullptr; });
    t.Register("OpenPriceTrack", [](const TOpenerArgs&) { return OpenPriceTrack() != nullptr; });
    t.Register("OpenSalable", [](const TOpenerArgs& a) { return OpenSalable(a.Kind) != nullptr; });
    RegisterTradeBookOpeners();
    RegisterSummaryOpeners();
}
