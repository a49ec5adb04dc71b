// Fills the opener table with the general ledger's windows.
#pragma once

void RegisterLedgerOpeners();
