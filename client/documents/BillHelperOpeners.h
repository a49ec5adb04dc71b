// The openers of the bill helpers: the source-bill picker, the price
// chooser, the several-accounts dialog, the drafts and review lists, the
// payment history and the bill interchange windows.
#pragma once

void RegisterBillHelperOpeners();
