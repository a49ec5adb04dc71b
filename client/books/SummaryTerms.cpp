/*
 * Sets the editor of each condition by its kind and passes bill-type conditions on to the shared
 * list helper.
 */
#include "SummaryTerms.h"

#include "ParamsList.h"
#include "uBillHelperCommon.h"

namespace karst::books {

void UseConditionEditors(TParamsList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        ToneTerm* t = list.TermAt(i);
        switch (t->Kind) {
        case bGtype: case bUtype: case bPtype: case bCType: case bEType: case bStype: case bDType: case bSType2:
            t->EditKind = 2;
            break;
        case bCustom01: case bCustom02: case bCustom03: case bSummary:
            t->EditKind = 8;
            break;
        // Unlisted kinds keep their EditKind, so a new base-record kind needs a case above to get
        // the picker.
        default:
            break;
        }
    }
}

void AddBillTypeTerm(TParamsList& list, const char* caption, const char* types)
{
    karst::documents::UseBillTypeList(list, caption, types);
}

} // namespace karst::books
