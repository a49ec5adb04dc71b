#include "CashPayOpeners.h"

#include "PayrollOpeners.h"

void RegisterCashPayOpeners()
{
    RegisterPayrollOpeners();
}
