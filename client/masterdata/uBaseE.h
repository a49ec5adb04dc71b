// The employee record dialog (职员): the main fields, a second group of
// personnel details folded out on demand, the two dates, sex and marriage
// as fixed lists, and the attachments of the employee.
#pragma once
#include "uBaseRecord.h"

class TSLabelDate;
class TSGroupBox;

class TfrmBaseE : public TfrmBaseRecord {
public:
    TfrmBaseE(TComponent* AOwner, char mode);

    TSGroupBox* gbMain = nullptr;
    TSGroupBox* gbExtra = nullptr;
    TSLabelBtnEdit* edtDid = nullptr;
    TSLabelBtnEdit* edtBankBill = nullptr;
    TSLabelBtnEdit* edtTitle = nullptr;
    TSLabelBtnEdit* edtJob = nullptr;
    TSLabelDate* edtbirthday = nullptr;
    TSLabelBtnEdit* edtEmail = nullptr;
    TSLabelBtnEdit* edtMobile = nullptr;
    TSLabelBtnEdit* edtTellphone = nullptr;
    TSLabelBtnEdit* edtPay = nullptr;
    TSLabelComboBox* cbSex = nullptr;
    TSLabelBtnEdit* edtNation = nullptr;
    TSLabelBtnEdit* edtIDCard = nullptr;
    TSLabelBtnEdit* edtNativePlace = nullptr;
    TSLabelBtnEdit* edtHeight = nullptr;
    TSLabelBtnEdit* edtBloodType = nullptr;
    TSLabelBtnEdit* edtDegree = nullptr;
    TSLabelBtnEdit* edtSpecialty = nullptr;
    TSLabelBtnEdit* edtSchool = nullptr;
    TSLabelBtnEdit* edtComputerSkill = nullptr;
    TSLabelBtnEdit* edtHomeTel = nullptr;
    TSLabelBtnEdit* edtRegisterPlace = nullptr;
    TSLabelComboBox* cbMarry = nullptr;
    TSLabelBtnEdit* edtLinkman = nullptr;
    TSLabelDate* edtOnDutyDate = nullptr;
    TSLabelBtnEdit* edtHealthState = nullptr;
    TSLabelBtnEdit* edtLinkTel = nullptr;
    TSLabelBtnEdit* edtLinkAddress = nullptr;
    TSLabelBtnEdit* edtAddress = nullptr;
    TSLabelBtnEdit* edtQQ = nullptr;
    TSBitbtn* btnAddHeight = nullptr;
    TSBitbtn* btnannex = nullptr;

    bool ExtraShown = false;

    void LoadRecord() override;
    bool SaveRecord() override;
    void btnAddHeightClick(TObject* Sender);
    void btnannexClick(TObject* Sender);

private:
    // An employee whose birthday is not recorded (a new one, or an edited
    // one without it) keeps it unrecorded unless the operator picks a date:
    // the box cannot show "none" and would otherwise store the date it
    // shows.
    bool birthdayUnrecorded_ = false;
    double birthdayShown_ = 0;
};

void OpenBaseE(const std::string& recordId, const std::string& parentId, char mode);
