// Small builders and checks the cashier windows share: tool buttons,
// labelled edits and date pickers on a panel, the information box, the
// cashier's state ("CNStart", "CloseAccountCN") and the account pickers
// restricted to cash or bank accounts.
#pragma once

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"
#include "KarstTypes.h"
#include "Ui.h"
#include "Forms.h"

#include <string>

class TfrmMDIParent;
class TVibGrid;

namespace cashier {

TKarstTButton* ToolButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type = tbtNone);
TLabel* Label(TComponent* owner, TControl* parent, const std::string& caption, int x, int y, int w = 90);
TEdit* Edit(TComponent* owner, TControl* parent, const char* name, int x, int y, int w = 150);
// An edit of an amount: typing takes digits, one "." and one "-" only, so
// that 1,000.50 is not read as 1 (a number's text stops at the separator).
TEdit* AmountEdit(TComponent* owner, TControl* parent, const char* name, int x, int y, int w = 150);
TDateTimePicker* DatePicker(TComponent* owner, TControl* parent, const char* name, int x, int y, int w = 120);
TSBitbtn* Button(TComponent* owner, TControl* parent, const char* name, const char* caption, int x, int y, int w = 75);
TSLabelBtnEdit* AccountEdit(TComponent* owner, TControl* parent, const char* name, const char* caption, TSubjectType type,
                            int x, int y, int w = 180);
TVibGrid* ListGrid(TComponent* owner, TControl* parent, const char* name);

void Info(const std::string& text);
bool Confirm(const std::string& text, const std::string& caption = "确认");

// The cashier books are being set up while "CNStart" is "0".
bool CashierStarted();
// Shows the refusal and answers false while the books are not started.
bool RequireCashierStarted();
std::string CloseDate();
// A day after the stored close date, or any day when none is stored.
bool DateIsOpen(const std::string& date);

std::string DateText(TDateTimePicker* p);
void SetDateText(TDateTimePicker* p, const std::string& date);
// The first and last day of the current period.
void CurrentPeriodDates(std::string& start, std::string& end);
// The same into two pickers.
void SetCurrentPeriodDates(TDateTimePicker* start, TDateTimePicker* end);
std::string AmountText(double x);
double Amount(const std::string& text);

// Opens a report window of the cashier: nothing while the books are not
// started or when its condition dialog is cancelled; else its columns and
// data, shown.
template <class Form>
Form* OpenReportWindow()
{
    if (!RequireCashierStarted())
        return nullptr;
    auto* f = new Form(Application);
    if (!f->ShowConditionDialog()) {
        delete f;
        return nullptr;
    }
    f->DeclareColumns();
    f->LoadData();
    f->Show();
    return f;
}

} // namespace cashier
