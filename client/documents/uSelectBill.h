// The source-bill picker (选单, mode 'S': take lines of an earlier bill) and
// the bill finder (单据查找, mode 'L'): query conditions, the matching bill
// headers above and, in mode 'S', the lines of the current header below
// with a check mark per line. The chosen header and the ticked lines go back
// to the caller's data sets, filtered to them.
#pragma once

#include "uDialogParent.h"

#include <string>

class TVibGrid;
class TSClientDataSet;
class TSCheckBox;
class TSplitter;
class TKarstTButton;
struct TSourceBillRequest;

class TfrmSelectBill : public TfrmDialogParent {
public:
    TfrmSelectBill(TComponent* AOwner, char AKind, const TParamsList* AList);
    ~TfrmSelectBill() override;

    TVibGrid* GrdTop = nullptr;
    TVibGrid* GrdBottom = nullptr;
    TSplitter* Splitter1 = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;
    TKarstTButton *tbSelect = nullptr, *TbCond = nullptr, *tbRefresh = nullptr, *tbClose = nullptr;
    TSClientDataSet* cdsGetRecordSet = nullptr;
    TSClientDataSet* CdsDetial = nullptr;

    int ListedBilType = 0;
    int CurrentBilId = 0;

    // Titles, the conditions' editors and captions; false when the
    // condition box is cancelled.
    bool Setup();
    void LoadHeaders();
    void LoadLines(int bilId);
    void GrdTopSelect(int row);
    void GrdTopDblClick();
    void tbSelectClick();
    void TbCondClick();
    void SCheckBox1Click();
    // The list of bills takes the keyboard when the picker is shown, so
    // that Enter takes a bill and Esc leaves from the start.
    void FormShow(TObject* Sender) override;

private:
    void buildColumns();
    std::string term(int kind) const;
};

// Runs the picker for the request; True when a bill was chosen, the
// request's data sets then hold the header (and the ticked lines).
bool SelectSourceBill(TSourceBillRequest& request);
