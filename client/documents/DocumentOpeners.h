// Fills the opener table with the bill windows.
#pragma once

void RegisterDocumentOpeners();
