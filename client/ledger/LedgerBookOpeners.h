// Fills the opener table with the ledger books' windows.
#pragma once

void RegisterLedgerBookOpeners();
