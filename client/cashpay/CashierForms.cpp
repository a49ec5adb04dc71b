/*
 * Builds the controls of the cashier windows and answers what they ask about the cashier's state
 * and dates. A builder creates its control under an owner component, which also frees it, places
 * it on the parent and hands it back for further setting up. The state checks read the system data
 * anew at each call, so a change shows at the next question. Dates travel as text between the
 * pickers, the stored close date and the period bounds.
 */
#include "CashierForms.h"

#include <string_view>

#include "KarstOther.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uMDIParent.h"
#include "uMsgDlg.h"
#include "uSelectBase.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

namespace cashier {

TKarstTButton* ToolButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type)
{
    auto* b = new TKarstTButton(f);
    b->Name = name;
    b->Parent = f->ToolBar;
    // With tbtNone the button keeps the type it was constructed with.
    if (type != tbtNone)
        b->BtnType = type;
    b->DefaultCaption = false;
    b->Caption = caption;
    return b;
}

TLabel* Label(TComponent* owner, TControl* parent, const std::string& caption, int x, int y, int w)
{
    auto* l = new TLabel(owner);
    l->Parent = parent;
    l->Caption = caption;
    // Set 3 lower than asked, so that a label given the same y as a 22-high edit stands about
    // level with its middle.
    l->SetBounds(x, y + 3, w, 17);
    return l;
}

namespace {
TEdit* placeEdit(TEdit* e, TControl* parent, const char* name, int x, int y, int w)
{
    e->Name = name;
    e->Parent = parent;
    e->SetBounds(x, y, w, 22);
    return e;
}
} // namespace

TEdit* Edit(TComponent* owner, TControl* parent, const char* name, int x, int y, int w)
{
    return placeEdit(new TEdit(owner), parent, name, x, y, w);
}

TEdit* AmountEdit(TComponent* owner, TControl* parent, const char* name, int x, int y, int w)
{
    auto* e = new TSEdit(owner);
    e->DataType = dtAmount;
    return placeEdit(e, parent, name, x, y, w);
}

TDateTimePicker* DatePicker(TComponent* owner, TControl* parent, const char* name, int x, int y, int w)
{
    auto* d = new TDateTimePicker(owner);
    d->Name = name;
    d->Parent = parent;
    d->SetBounds(x, y, w, 22);
    // Starts at the login date, not at the computer's current day.
    d->Date = LoginDate;
    return d;
}

TSBitbtn* Button(TComponent* owner, TControl* parent, const char* name, const char* caption, int x, int y, int w)
{
    auto* b = new TSBitbtn(owner);
    b->Name = name;
    b->Parent = parent;
    b->Caption = caption;
    b->SetBounds(x, y, w, 25);
    // A dialog's 取消 answers Esc, as a cancel button does.
    if (std::string_view(caption) == "取消")
        b->Cancel = true;
    return b;
}

// The edit is read-only, so the operator changes the account through the picker and cannot type a
// name that no longer fits the Typeid.
TSLabelBtnEdit* AccountEdit(TComponent* owner, TControl* parent, const char* name, const char* caption, TSubjectType type,
                            int x, int y, int w)
{
    auto* e = new TSLabelBtnEdit(owner);
    e->Name = name;
    e->Parent = parent;
    e->Caption = caption;
    e->SetBounds(x, y, w, 22);
    e->BtnVisible = true;
    e->ReadOnly = true;
    // The handler runs long after this function has returned, hence the captures by value. `done`
    // is set before the picker opens and so holds for a cancelled choice too, which leaves the old
    // account in place.
    e->OnSelectBasic = [e, type](TObject*, const std::string&, bool& done) {
        done = true;
        TCArray chosen;
        if (karst::forms::Internal::PickBaseRecords(0, "", "", type, TBaseSelectOptions{}, chosen, ' ') && !chosen.empty()) {
            // The id first: the text's change event sees the new account.
            e->Typeid = chosen.front().ID;
            e->Text = chosen.front().FullName;
        }
    };
    return e;
}

TVibGrid* ListGrid(TComponent* owner, TControl* parent, const char* name)
{
    auto* g = new TVibGrid(owner);
    g->Name = name;
    g->Parent = parent;
    g->Align = alClient;
    return g;
}

void Info(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

bool Confirm(const std::string& text, const std::string& caption)
{
    return ShowMsgDlg(text, caption, mkInformation, {mbOK, mbCancel}) == mrOk;
}

// Only "0" means not started; any other value, an empty one included, counts as started.
bool CashierStarted()
{
    std::string v;
    GetSystemData("CNStart", v);
    return Trim(v) != "0";
}

bool RequireCashierStarted()
{
    if (CashierStarted())
        return true;
    Info("出纳帐还未启用，不能使用本模块！");
    return false;
}

std::string CloseDate()
{
    std::string v;
    GetSystemData("CloseAccountCN", v);
    return Trim(v);
}

// Compares texts, which follows the calendar only while both dates are written year first with
// padded month and day. The cut to 10 characters drops a time part. The close date itself is still
// closed; the day after it is open.
bool DateIsOpen(const std::string& date)
{
    const std::string close = CloseDate();
    return close.empty() || Trim(date).substr(0, 10) > close;
}

std::string DateText(TDateTimePicker* p) { return DateToStr(p->Date); }

// A text that is no date leaves the picker at its present day.
void SetDateText(TDateTimePicker* p, const std::string& date)
{
    TDateTime d;
    if (TryStrToDate(Trim(date), d))
        p->Date = d;
}

void CurrentPeriodDates(std::string& start, std::string& end)
{
    start = PeriodStartDate;
    end = PeriodEndDate;
    // One missing bound is enough to ask for both, so that start and end come from the same
    // period.
    if (start.empty() || end.empty())
        GetPeriodDates(GetCurrentPeriod(), start, end);
}

void SetCurrentPeriodDates(TDateTimePicker* start, TDateTimePicker* end)
{
    std::string s, e;
    CurrentPeriodDates(s, e);
    SetDateText(start, s);
    SetDateText(end, e);
}

std::string AmountText(double x)
{
    std::string s;
    AmountToStr(s, x);
    return s;
}

double Amount(const std::string& text) { return StrToFloatLoose(Trim(text), "0.0000"); }

} // namespace cashier
