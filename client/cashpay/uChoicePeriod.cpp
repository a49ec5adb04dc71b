/*
 * Asks for an accounting period in a modal dialog and hands the answer back as text, with the list
 * position of the chosen entry serving as the period number.
 */
#include "uChoicePeriod.h"

#include "KarstToolBar.h"
#include "uClientDM.h"

#include "platform/core/StrUtils.h"

TfrmChoicePeriod::TfrmChoicePeriod(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    Name = "frmChoicePeriod";
    SetDialogTitle("选择会计期间");
    auto* l = new TLabel(this);
    l->Parent = MainPanle;
    l->Caption = "会计期间：";
    l->SetBounds(20, 23, 70, 15);
    PeriodChoice = new TComboBox(this);
    PeriodChoice->Name = "PeriodChoice";
    PeriodChoice->Parent = MainPanle;
    PeriodChoice->Style = csDropDownList;
    PeriodChoice->SetBounds(95, 20, 120, 22);
    PeriodChoice->Items->Add("本月");
    // 本月 already holds index 0, so adding 1 to 12 in order makes each entry's index equal its
    // period. ChosenPeriod relies on that and never reads the entry's text.
    for (int i = 1; i <= 12; ++i)
        PeriodChoice->Items->Add(std::to_string(i));
    PeriodChoice->ItemIndex = 0;
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Caption = "确定";
    btnOk->Default = true;   // Enter in the period list confirms it
    btnOk->SetBounds(60, 8, 75, 25);
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Caption = "取消";
    btnCancel->Cancel = true;
    btnCancel->SetBounds(150, 8, 75, 25);
    btnOk->OnClick = [this](TObject*) { ModalResult = mrOk; };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
}

std::string TfrmChoicePeriod::ChosenPeriod() const
{
    const int i = PeriodChoice->ItemIndex;
    // Index 0 is 本月, and a combo box with nothing selected reports -1; both give the current
    // period. Index 3 gives "3".
    if (i <= 0)
        return std::to_string(GetCurrentPeriod());
    return std::to_string(i);
}

std::string ChoosePeriod()
{
    TfrmChoicePeriod f(Application);
    // Any result but mrOk counts as cancelled, so callers must test for "-1" before using the text
    // as a period.
    if (f.ShowModal() != mrOk)
        return "-1";
    return f.ChosenPeriod();
}
