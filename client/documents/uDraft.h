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

    // The selected rows (first to last, 1-based); the current row when no
    // range is selected.
    void SelectedRows(int& first, int& last) const;
    int RowBilId(int row) const;

private:
    void buildColumns();
};

// Opens the window; the list is loaded when the conditions are accepted,
// otherwise the window closes.
bool OpenDraft(char kind);
