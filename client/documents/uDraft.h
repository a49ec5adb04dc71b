// 草稿查询 (kind 'G'): the stored drafts matching query conditions, to open,
// delete, copy or post in a batch; 需要审核的单据 (kind 'C'): the bills
// waiting for the operator's review signature.
#pragma once

#include "uMDIParent.h"

#include <string>

class TVibGrid;

class TfrmDraft : public TfrmMDIParent {
public:
    TfrmDraft(TComponent* AOwner, char AKind);

    TKarstTButton *tbModify = nullptr, *btnGetCond = nullptr, *tbtDel = nullptr, *tbtCopy = nullptr,
                  *tbtSave = nullptr, *tbtPrint = nullptr, *tbtHelp = nullptr, *tbtClose = nullptr;
    TVibGrid* GrdMain = nullptr;

    void LoadList();
    void btnGetCondClick();
    void tbModifyClick();
    void tbtDelClick();
    void tbtCopyClick();
    void tbtSaveClick();
    // A bill changed elsewhere (one opened from here posted or deleted):
    // the list is read again, unless this window is posting or deleting.
    void BillsChanged() override;

    // The selected rows (first to last, 1-based); the current row when no
    // range is selected.
    void SelectedRows(int& first, int& last) const;
    int RowBilId(int row) const;
    // Whether the bill is still a stored draft.
    static bool StillDraft(int bilId);

private:
    void buildColumns();
    bool working_ = false;
    // Whether the list has been read: from then on it follows the bills,
    // whatever became of a later condition box.
    bool listed_ = false;
};

// Opens the window; the list is loaded when the conditions are accepted,
// otherwise the window closes.
bool OpenDraft(char kind);
