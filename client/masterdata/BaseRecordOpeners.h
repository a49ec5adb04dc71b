// The record dialogs of the base records in the opener table: "OpenBaseG",
// "OpenBaseA", "OpenBaseD", "OpenBaseE", "OpenBaseU", "OpenBaseK",
// "OpenBaseB", "OpenBaseS", "OpenBaseP" and "OpenBaseT". Each takes the
// record id in TOpenerArgs.Text1, the parent id in Text2 and the mode
// ('A', 'E', 'R') in Kind. The same openers are callable directly from
// uBaseG.h and its neighbours.
#pragma once

void RegisterBaseRecordOpeners();
