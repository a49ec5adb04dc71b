/*
 * Puts the bill helpers into the shared opener table under string names, so that they can be
 * reached through generic arguments. The lambdas unpack TOpenerArgs into the typed call and turn
 * the outcome into a bool. Where a pointer or bill id is required, a missing one gives false
 * before the helper is called.
 */
#include "BillHelperOpeners.h"

#include "uBillParent.h"
#include "uDraft.h"
#include "uExportBil.h"
#include "uImportBil.h"
#include "uMoneyProcess.h"
#include "uMoreAccountIO.h"
#include "uOpeners.h"
#include "uSelectBill.h"
#include "uSelectPrice.h"

#include "uGridCommType.h"

void RegisterBillHelperOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("SelectSourceBill", [](const TOpenerArgs& a) {
        // The cast is not checked at run time, so Params must really point to a
        // TSourceBillRequest.
        auto* r = static_cast<TSourceBillRequest*>(a.Params);
        return r && SelectSourceBill(*r);
    });
    // Text2: the goods id; Text1: the chosen price out.
    t.Register("SelectGoodsPrice", [](const TOpenerArgs& a) {
        if (!a.Text1 || !a.Text2)
            return false;
        std::string price;
        // Text1 is written only after a successful choice, so a false result leaves it unchanged.
        if (!SelectGoodsPrice(*a.Text2, price))
            return false;
        *a.Text1 = price;
        return true;
    });
    // Params: the bill window's account list; Kind 'R' read only.
    t.Register("OpenMoreAccountIO", [](const TOpenerArgs& a) {
        auto* accounts = static_cast<TColumns*>(a.Params);
        return accounts && OpenMoreAccountIO(*accounts, a.Kind != 'R');
    });
    t.Register("OpenDraft", [](const TOpenerArgs& a) { return OpenDraft(a.Kind == 'C' ? 'C' : 'G'); });
    t.Register("OpenMoneyProcess", [](const TOpenerArgs& a) {
        if (a.BilId <= 0)
            return false;
        OpenMoneyProcess(a.BilId);
        return true;
    });
    t.Register("OpenExportBil", [](const TOpenerArgs&) { return OpenExportBil(); });
    t.Register("OpenImportBil", [](const TOpenerArgs&) { return OpenImportBil(); });
}
