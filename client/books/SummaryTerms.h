// Conditions of the summary and analysis windows: how the condition box
// edits them.
#pragma once

class TParamsList;

namespace karst::books {

// Base-record conditions (goods, partners, employee, warehouse, department)
// get the picker edit and free texts (bill number, summary, remark) the
// plain edit, so an untouched condition stays empty instead of reading "0";
// dates and other kinds keep their editors.
void UseConditionEditors(TParamsList& list);

// A bill-type condition offering `types` (a list "12,13,53"), all of them
// chosen at first; shown in the advanced part of the box.
void AddBillTypeTerm(TParamsList& list, const char* caption, const char* types);

} // namespace karst::books
