// The supplier record dialog (供应商) and the frame it shares with its twin,
// the client dialog (uBaseK.h): both keep a trading unit of d_Utype and save
// through "d_BAS_InsertU;1", mirrored between the payable side (suppliers)
// and the receivable side (clients). The opening amount is shown only; it is
// owned by the openings and the save procedure never writes it.
#pragma once
#include "uBaseRecord.h"

class TSGroupBox;

class TfrmBaseUnit : public TfrmBaseRecord {
public:
    TfrmBaseUnit(TComponent* AOwner, char mode, bool isClient);

    const bool IsClient;
    TSLabelBtnEdit* edtName = nullptr;
    TSLabelBtnEdit* edtBid = nullptr;
    TSLabelBtnEdit* edtAddress = nullptr;
    TSLabelBtnEdit* edtTelephone = nullptr;
    TSLabelBtnEdit* edtFax = nullptr;
    TSLabelBtnEdit* edtPostCode = nullptr;
    TSLabelBtnEdit* edtrelation = nullptr;
    TSLabelBtnEdit* edtTaxCode = nullptr;
    TSLabelBtnEdit* edtAId = nullptr;
    TSLabelBtnEdit* edtBankAcount = nullptr;
    TSLabelComboBox* cobpricekind = nullptr;
    TSLabelBtnEdit* edtTotal00 = nullptr;     // edtYFTotal00 / edtYSTotal00
    TSLabelBtnEdit* edtLimit = nullptr;       // edtYFlimit / edtYSlimit
    TSLabelBtnEdit* edtTotal = nullptr;       // edtYfTotal / edtYSTotal
    TSLabelBtnEdit* edtGatheringDate = nullptr;   // clients only
    TSLabelBtnEdit* edtGather = nullptr;
    TSLabelComboBox* cbCheckDay = nullptr;
    TSCheckBox* cbCheckBill = nullptr;
    TSBitbtn* btnAnnex = nullptr;
    TSBitbtn* btnLinkMan = nullptr;

    // True when every character is a digit and the value is at most 31; the
    // empty text is valid.
    static bool IsValidCheckDay(const std::string& text);

    void LoadRecord() override;
    bool SaveRecord() override;
    void btnAnnexClick(TObject* Sender);
    void btnLinkManClick(TObject* Sender);

private:
    bool checkDayOk();
};

class TfrmBaseU : public TfrmBaseUnit {
public:
    TfrmBaseU(TComponent* AOwner, char mode) : TfrmBaseUnit(AOwner, mode, false) {}
};

void OpenBaseU(const std::string& recordId, const std::string& parentId, char mode);
