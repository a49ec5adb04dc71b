// The tax settings (个人所得税设置): the start amount of the income tax,
// which pay items take part in it and the bracket table (so that a change
// of the law needs no new release). A click on an item's row toggles its
// mark; the brackets are typed in their grid; 保存 writes the start amount,
// every item's mark and the table.
#pragma once
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;
class TVibGridsM;
class TSLabelBtnEdit;
class TLabel;
struct TTaxBracket;

// The brackets typed in the table, lowest first (rows without any text are
// left out; rate in percent), or the message of the first fault.
std::string ReadTaxBracketRows(const std::vector<std::vector<std::string>>& cells, std::vector<TTaxBracket>& out);

class TfrmTaxSetup : public TfrmMDIParent {
public:
    explicit TfrmTaxSetup(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* StartAmount = nullptr;
    // The bracket table: 最小值(>), 最大值(<=), 税率(%), 速算扣除数.
    TLabel* lblRate = nullptr;
    TVibGridsM* GrdRate = nullptr;
    void LoadBrackets();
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
