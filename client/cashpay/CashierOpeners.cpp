#include "CashierOpeners.h"

void RegisterCashierOpeners()
{
}
