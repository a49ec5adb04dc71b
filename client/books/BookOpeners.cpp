#include "BookOpeners.h"

#include "ParamsList.h"
#include "uGoodsFenbu.h"
#include "uGoodsStatus.h"
#include "uOneGoodDetail.h"
#include "uOpeners.h"
#include "uStockChange.h"

void RegisterBookOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenGoodsStatus", [](const TOpenerArgs&) { return OpenGoodsStatus() != nullptr; });
    t.Register("OpenOneGoodDetail", [](const TOpenerArgs& a) {
        return OpenOneGoodDetail(static_cast<const TParamsList*>(a.Params)) != nullptr;
    });
    t.Register("OpenStockChange", [](const TOpenerArgs&) { return OpenStockChange() != nullptr; });
    t.Register("OpenGoodsFenbu", [](const TOpenerArgs&) { return OpenGoodsFenbu() != nullptr; });
}
