/*
 * Enters the cashier's windows and dialogs in the shared opener table, each under the name it is
 * asked for by. Openers that get a window back turn it into true or false by a null test, so a
 * refused or cancelled opening reports false; the others pass on the call's own answer. The
 * arguments matter to the daily window alone, which takes its kind from them.
 */
#include "CashierOpeners.h"

#include "uBankCheck.h"
#include "uBankInit.h"
#include "uBankYeBill.h"
#include "uBillManage.h"
#include "uBursaryCheck.h"
#include "uCashBankDaily.h"
#include "uCheckManage.h"
#include "uCloseAccount.h"
#include "uIniCashCN.h"
#include "uOpeners.h"
#include "uSetStartCN.h"
#include "uStartCN.h"

void RegisterCashierOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBillManage", [](const TOpenerArgs&) { return OpenBillManage() != nullptr; });
    t.Register("OpenCashBankDaily", [](const TOpenerArgs& a) { return OpenCashBankDaily(a.Kind) != nullptr; });
    // This call's result is handed on as it is, without a null test, unlike the window openers
    // around it.
    t.Register("OpenSetStartCN", [](const TOpenerArgs&) { return OpenSetStartCN(); });
    t.Register("OpenIniCashCN", [](const TOpenerArgs&) { return OpenIniCashCN(); });
    t.Register("OpenBankInit", [](const TOpenerArgs&) { return OpenBankInit() != nullptr; });
    t.Register("OpenStartCN", [](const TOpenerArgs&) { return OpenStartCN(); });
    t.Register("OpenCloseAccount", [](const TOpenerArgs&) { return OpenCloseAccount(); });
    t.Register("OpenBankCheck", [](const TOpenerArgs&) { return OpenBankCheck() != nullptr; });
    t.Register("OpenBankYeBill", [](const TOpenerArgs&) { return OpenBankYeBill() != nullptr; });
    t.Register("OpenCheckManage", [](const TOpenerArgs&) { return OpenCheckManage() != nullptr; });
    t.Register("OpenBursaryCheck", [](const TOpenerArgs&) { return OpenBursaryCheck() != nullptr; });
}
