// The windows of the master data in the opener table of the module
// dispatcher: record dialogs, the base tree list, the picker, attachments,
// contacts, openings and goods prices.
#pragma once

void RegisterMasterDataOpeners();
