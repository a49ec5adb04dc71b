// The account subject record dialog (会计科目): names and code, the debit or
// credit direction and the cash-flow flag, with the configured code-length
// pattern of the subject's level shown beside the code. A system subject's
// code cannot be edited; switching the cash-flow flag of a subject that
// vouchers use must be confirmed.
#pragma once
#include "uBaseRecord.h"

class TSLabelLabel;

class TfrmuBaseB : public TfrmBaseRecord {
public:
    TfrmuBaseB(TComponent* AOwner, char mode);
    ~TfrmuBaseB() override;

    TSLabelBtnEdit* edtName = nullptr;
    TSLabelComboBox* ComboDirect = nullptr;
    TSCheckBox* SCheckBox1 = nullptr;
    TSLabelLabel* SLabelLabel1 = nullptr;
    std::unique_ptr<TSClientDataSet> cdsdata;
    // The cash-flow flag of the loaded record.
    bool LoadedCashWater = false;

    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void LoadRecord() override;
    bool SaveRecord() override;
    // The code-length pattern of a subject under `parentId`.
    static std::string CodePattern(const std::string& parentId);
};

void OpenBaseB(const std::string& recordId, const std::string& parentId, char mode);
