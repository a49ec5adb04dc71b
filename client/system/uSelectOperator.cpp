/*
 * Lets the user tick operators in a list and hands back their names and ids. SelectOperators
 * builds the dialog, has the list loaded before it is shown, and appends the result to the
 * caller's lists after OK. Names and Ids are filled in the OK handler and run in parallel, so
 * equal positions belong to the same operator.
 */
#include "uSelectOperator.h"

#include "KarstPanels.h"
#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSysComn.h"

#include <memory>

TfrmSelectOperator::TfrmSelectOperator(TComponent* AOwner, const std::string& caption) : TfrmDialogParent(AOwner)
{
    SetDialogTitle(caption.empty() ? "操作员" : caption);
    cbOperator = new TSCheckListBox(this);
    cbOperator->Name = "cbOperator";
    cbOperator->Parent = MainPanle;
    cbOperator->SetBounds(20, 20, 250, 220);

    btnAll = new TSBitbtn(this);
    btnAll->Name = "btnAll";
    btnAll->Parent = BottomPanle;
    btnAll->Caption = "全部";
    btnOk = new TSBitbtn(this);
    btnOk->Name = "btnOk";
    btnOk->Parent = BottomPanle;
    btnOk->Btntype = tbtOk;
    btnOk->ModalResult = mrOk;
    btnOk->Default = true;
    btnCancel = new TSBitbtn(this);
    btnCancel->Name = "btnCancel";
    btnCancel->Parent = BottomPanle;
    btnCancel->Btntype = tbtCancel;
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    // Placed from the right edge with gaps of 8: a client width of 400 puts Cancel at 315, OK at
    // 232 and btnAll at 149.
    const int w = 75, h = 25, top = (BottomPanle->Height - h) / 2, right = ClientWidth() - 10;
    btnCancel->SetBounds(right - w, top, w, h);
    btnOk->SetBounds(right - 2 * w - 8, top, w, h);
    btnAll->SetBounds(right - 3 * w - 16, top, w, h);

    btnAll->OnClick = [this](TObject*) {
        for (int i = 0; i < cbOperator->Items->Count(); ++i)
            cbOperator->SetChecked(i, true);
    };
    // OK with nothing ticked leaves both lists empty and still counts as accepted, so callers must
    // be ready for an empty choice.
    btnOk->OnClick = [this](TObject*) {
        for (int i = 0; i < cbOperator->Items->Count(); ++i)
            if (cbOperator->Checked(i)) {
                Names.push_back(cbOperator->Items->Strings(i));
                Ids.push_back(cbOperator->GetValue(i));
            }
    };
}

void TfrmSelectOperator::LoadOperators()
{
    TSClientDataSet ds;
    DmOpenProc("d_GetLoginUser;1", {"@CurrEid"}, {Variant(OperatorID)}, &ds);
    cbOperator->Clear();
    // The ids are kept beside the items and are emptied with them, so that GetValue(i) fits item i
    // after a reload.
    cbOperator->Values().clear();
    ds.First();
    cbOperator->LoadFromDataSet(&ds, "FullName", "Eid", "");
}

bool SelectOperators(std::vector<std::string>& names, std::vector<std::string>& ids, const std::string& caption)
{
    auto dlg = std::make_unique<TfrmSelectOperator>(nullptr, caption);
    dlg->LoadOperators();
    // Returns before the inserts, so a cancelled dialog leaves the caller's lists untouched.
    if (dlg->ShowModal() != mrOk)
        return false;
    names.insert(names.end(), dlg->Names.begin(), dlg->Names.end());
    ids.insert(ids.end(), dlg->Ids.begin(), dlg->Ids.end());
    return true;
}
