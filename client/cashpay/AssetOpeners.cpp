/*
 * Enters three fixed-asset windows in the shared opener table by name; an opener answers true when
 * its window call returns a non-null pointer.
 */
#include "AssetOpeners.h"

#include "uCapitalList.h"
#include "uCapitalQuery.h"
#include "uInuptWork.h"
#include "uOpeners.h"

void RegisterAssetOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenCapitalList", [](const TOpenerArgs& a) { return OpenCapitalList(a.Kind) != nullptr; });
    t.Register("OpenInuptWork", [](const TOpenerArgs&) { return OpenInuptWork() != nullptr; });
    t.Register("OpenCapitalQuery", [](const TOpenerArgs& a) { return OpenCapitalQuery(a.Kind) != nullptr; });
}
