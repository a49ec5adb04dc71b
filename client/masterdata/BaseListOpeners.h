// The base tree list, the base-record picker, attachments and contacts in
// the opener table, and how these windows reach the record dialogs.
//
// Opener conventions (TOpenerArgs):
//   "OpenBaseList"     Kind = the list's kind letter (G A D E U C S T B P 1 2 3).
//   "SelectBase"       see uSelectBase.h: BilType = picker kind, Kind = caller's
//                      kind letter, Params = TSelectBaseRequest*.
//   "OpenBaseG" ...    the record dialogs ("OpenBaseG", "OpenBaseA", "OpenBaseD",
//                      "OpenBaseE", "OpenBaseU", "OpenBaseK", "OpenBaseS",
//                      "OpenBaseT", "OpenBaseB", "OpenBaseP"): Kind = mode
//                      ('A' add, 'E' edit, 'R' view), Text1 = record id (empty
//                      when adding), Text2 = parent id. True when saved.
//   "OpenAttachments", "OpenContacts": Kind = mode, Text1 = owner id, Text2 =
//                      the owner's name as shown, Params = const std::string*
//                      owner table ("d_Employee", "d_Department", "d_Supplier",
//                      "d_Client").
#pragma once

#include "uSysComn.h"

#include <string>

void RegisterBaseListOpeners();

// The bill type picker of the business entry (kind 9): the chosen row's ID
// is the bill type number.
bool PickBillType(TCRecord& chosen);
// The employee picker (kind 6) of the administration windows.
bool PickEmployees(bool multiSelect, TCArray& chosen);

// Opens a record dialog through the opener table; true when it saved.
bool OpenBaseDialog(const char* opener, const std::string& id, const std::string& parentId, char mode);
// The record dialog's opener of a base-list kind letter; nullptr for none.
const char* BaseDialogOpener(char kind);

// The second build of the client: the leaf double-click of the tree list
// edits only the tree kinds and shows the fixed-asset kinds.
extern bool BaseListSecondBuild;
