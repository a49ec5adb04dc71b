/*
 * Forwards to four area registrations in turn and adds no opener itself.
 */
#include "CashPayOpeners.h"

#include "AssetOpeners.h"
#include "CashierOpeners.h"
#include "PayrollOpeners.h"
#include "PieceRateOpeners.h"

void RegisterCashPayOpeners()
{
    RegisterPayrollOpeners();
    RegisterAssetOpeners();
    RegisterCashierOpeners();
    RegisterPieceRateOpeners();
}
