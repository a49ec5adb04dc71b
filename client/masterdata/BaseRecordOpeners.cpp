/*
 * Adapts the base record dialogs, plain functions of two strings and a char, to the argument
 * struct of the shared opener table, and registers each under the name of its function.
 */
#include "BaseRecordOpeners.h"

#include "uBaseA.h"
#include "uBaseB.h"
#include "uBaseD.h"
#include "uBaseE.h"
#include "uBaseG.h"
#include "uBaseK.h"
#include "uBaseP.h"
#include "uBaseS.h"
#include "uBaseT.h"
#include "uBaseU.h"
#include "uOpeners.h"

namespace {
using RecordOpener = void (*)(const std::string&, const std::string&, char);

void Add(const char* name, RecordOpener open)
{
    TOpenerTable::Instance().Register(name, [open](const TOpenerArgs& a) {
        // A null Text1 or Text2 becomes an empty string, so a caller may leave either one unset.
        open(a.Text1 ? *a.Text1 : std::string(), a.Text2 ? *a.Text2 : std::string(), a.Kind);
        return true;
    });
}
} // namespace

void RegisterBaseRecordOpeners()
{
    Add("OpenBaseG", &OpenBaseG);
    Add("OpenBaseA", &OpenBaseA);
    Add("OpenBaseD", &OpenBaseD);
    Add("OpenBaseE", &OpenBaseE);
    Add("OpenBaseU", &OpenBaseU);
    Add("OpenBaseK", &OpenBaseK);
    Add("OpenBaseB", &OpenBaseB);
    Add("OpenBaseS", &OpenBaseS);
    Add("OpenBaseP", &OpenBaseP);
    Add("OpenBaseT", &OpenBaseT);
}
