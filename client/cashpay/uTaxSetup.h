// The tax settings (个人所得税设置): the start amount of the income tax and
// which pay items take part in it. A click on a row toggles its mark; 保存
// writes the start amount and every item's mark.
#pragma once
#include "uMDIParent.h"

class TVibGrid;
class TSLabelBtnEdit;

class TfrmTaxSetup : public TfrmMDIParent {
public:
    explicit TfrmTaxSetup(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* StartAmount = nullptr;
    TKarstTButton* btnTax = nullptr;
    TKarstTButton* btnSave = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void LoadSetup();
    // Toggles the mark of a data row.
    void ToggleRow(int row);
    void GrdMainClick();
    // Writes the start amount and the marks; true when the last write
    // succeeded (the message has been shown).
    bool btnSaveClick();
    void btnTaxClick();
    void btnPrintClick();
};

TfrmTaxSetup* OpenTaxSetup();
