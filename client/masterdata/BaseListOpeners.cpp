/*
 * Connects the base-data windows with the opener table in both directions. RegisterBaseListOpeners
 * puts the list, picker, attachments and contacts under their names and unpacks the untyped
 * arguments; OpenBaseDialog packs arguments and opens a record dialog by name, which
 * BaseDialogOpener supplies from a kind letter. The two pickers call SelectBase directly.
 */
#include "BaseListOpeners.h"

#include "uBaseList.h"
#include "uFile.h"
#include "uLinkMan.h"
#include "uOpeners.h"
#include "uSelectBase.h"
#include "uSelectBaseDlg.h"

bool BaseListSecondBuild = false;

namespace {

std::string openerText(const std::string* s) { return s ? *s : std::string(); }

} // namespace

// The arguments carry pointers to these local copies, so they are valid only until Open returns,
// and the caller's strings stay as they were.
bool OpenBaseDialog(const char* opener, const std::string& id, const std::string& parentId, char mode)
{
    std::string recordId = id, parent = parentId;
    TOpenerArgs args;
    args.Kind = mode;
    args.Text1 = &recordId;
    args.Text2 = &parent;
    return TOpenerTable::Instance().Open(opener, args);
}

const char* BaseDialogOpener(char kind)
{
    switch (kind) {
    case 'G': return "OpenBaseG";
    case 'A': return "OpenBaseA";
    case 'D': return "OpenBaseD";
    case 'E': return "OpenBaseE";
    case 'U': return "OpenBaseU";
    // The one letter that differs from its opener's suffix.
    case 'C': return "OpenBaseK";
    case 'S': return "OpenBaseS";
    case 'T': return "OpenBaseT";
    case 'B': return "OpenBaseB";
    case 'P': return "OpenBaseP";
    default: return nullptr;
    }
}

bool PickBillType(TCRecord& chosen)
{
    // A cancelled or empty pick returns false and leaves chosen unchanged.
    TCArray result;
    if (!SelectBase(9, ' ', "", "", "", "", stAll, TBaseSelectOptions{}, result, ' ') || result.empty())
        return false;
    chosen = result.front();
    return true;
}

bool PickEmployees(bool multiSelect, TCArray& chosen)
{
    TBaseSelectOptions options;
    if (multiSelect)
        options << pMultiSelect;
    return SelectBase(6, ' ', "", "", "", "", stAll, options, chosen, ' ');
}

void RegisterBaseListOpeners()
{
    TOpenerTable& t = TOpenerTable::Instance();
    t.Register("OpenBaseList", [](const TOpenerArgs& a) { return OpenBaseList(a.Kind) != nullptr; });
    t.Register(SelectBaseOpenerName, [](const TOpenerArgs& a) {
        // Params must point to a TSelectBaseRequest; the picked rows come back in its Result.
        auto* r = static_cast<TSelectBaseRequest*>(a.Params);
        if (!r)
            return false;
        return SelectBase(r->PickKind, ' ', r->SearchText, r->StockId, "", "", r->AccountFilter, r->Options, r->Result,
                          r->CallerKind);
    });
    // True says the window was opened, not that anything was saved. Null texts arrive as empty
    // strings.
    t.Register("OpenAttachments", [](const TOpenerArgs& a) {
        OpenAttachments(openerText(static_cast<const std::string*>(a.Params)), openerText(a.Text1), openerText(a.Text2), a.Kind);
        return true;
    });
    t.Register("OpenContacts", [](const TOpenerArgs& a) {
        OpenContacts(openerText(static_cast<const std::string*>(a.Params)), openerText(a.Text1), openerText(a.Text2), a.Kind);
        return true;
    });
}
