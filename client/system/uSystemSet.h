// 用户配置: the account set's options — the company's particulars, the
// digit counts and defaults of the trade side, the switches on four pages,
// the account code levels and the voucher kind. OK writes everything in
// one transaction and reloads the session's switches and settings.
#pragma once
#include "uDialogParent.h"
#include "uSystemSetSave.h"

#include <array>
#include <string>

class TSLabelBtnEdit;
class TSBitbtn;
class TStringKarstGrid;

class TfrmSystemSet : public TfrmDialogParent {
public:
    explicit TfrmSystemSet(TComponent* AOwner);

    TPageControl* pcMain = nullptr;
    // Company and options, in the order of their system values.
    TSLabelBtnEdit* edtCompanyName = nullptr;      // companyname
    TSLabelBtnEdit* edtCompanyFullName = nullptr;  // companyfullname
    TSLabelBtnEdit* edtAddress = nullptr;          // address
    TSLabelBtnEdit* edtPhone = nullptr;            // Phone
    TSLabelBtnEdit* edtTaxNo = nullptr;            // taxno
    TSLabelBtnEdit* edtAccount = nullptr;          // Account
    TSLabelBtnEdit* edtFaxNo = nullptr;            // FaxNo
    TComboBox* cbCostMode = nullptr;               // costmode
    TSLabelBtnEdit* edtBackDays = nullptr;         // BackDays
    TSLabelBtnEdit* edtBarCodDel = nullptr;        // BarCodDel
    TSLabelBtnEdit* edtNumDigit = nullptr;         // NumDigit
    TSLabelBtnEdit* edtPriceDigit = nullptr;       // PriceDigit
    TSLabelBtnEdit* edtAmountDigit = nullptr;      // AmountDigit
    TSLabelBtnEdit* edtDefaultAccount = nullptr;   // DefaultAccount (its Typeid)
    TSLabelBtnEdit* edtDefaultTax = nullptr;       // DefaultTax
    TComboBox* cbPayGetKind = nullptr;             // PayGetKind
    TSLabelBtnEdit* edtBuyPriceRate = nullptr;     // BuyPriceRate
    TCheckBox* chkAutoSum = nullptr;               // AuToSum
    TRadioGroup* rgCountType = nullptr;            // counttype
    // Switch grids of pages 1 to 4: FIX, Name, Stats, ConId.
    std::array<TStringKarstGrid*, 4> SwitchGrids{};
    TStringKarstGrid* sgLevels = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnClose = nullptr;

    static constexpr int ColStats = 2;
    static constexpr int ColConId = 3;
    static constexpr const char* Tick = "√";

    void LoadData();
    // A double click on the Stats cell of a switch row.
    void ToggleSwitch(int page, int row);
    // After an edit of the code level grid.
    void LevelEdited(int col, int row);
    void AutoSumClick();
    // What OK writes, from the controls.
    karst::system::TSystemSetSave CollectSave() const;
    // OK: writes and reloads; false (after telling the operator) when the
    // server refused the text, with nothing written, or kept some options
    // as they were, naming them (the others are written).
    bool SaveAll();

private:
    void loadSwitches();
    void loadLevels();
    bool loading_ = false;
};

void OpenSystemSet();
