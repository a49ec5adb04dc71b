/*
 * Registers captureless lambdas that reduce each window's own result to the bool the table
 * expects: the first two pass it through, the others report whether a pointer came back.
 */
#include "OpeningOpeners.h"

#include "uIniArap.h"
#include "uIniGoods.h"
#include "uIniOver.h"
#include "uOpeners.h"
#include "uSetGoodsPrice.h"

void RegisterOpeningOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenStartBooks", [](const TOpenerArgs&) { return OpenStartBooks(); });
    t.Register("OpenSystemRebuild", [](const TOpenerArgs&) { return OpenSystemRebuild(); });
    // Kind is the one argument that any of these entries reads.
    t.Register("OpenIniArap", [](const TOpenerArgs& a) { return OpenIniArap(a.Kind) != nullptr; });
    t.Register("OpenIniGoods", [](const TOpenerArgs&) { return OpenIniGoods() != nullptr; });
    t.Register("OpenSetGoodsPrice", [](const TOpenerArgs&) { return OpenSetGoodsPrice() != nullptr; });
}
