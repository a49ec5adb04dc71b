#include "LedgerOpeners.h"

#include "uOpeners.h"

void RegisterLedgerOpeners()
{
}
