// The goods record dialog (商品): names, model and 规格, units and
// their relation, default supplier, brand, cost method, three wholesale
// prices and the retail price, safe stock days, bar code and memo. Prices 4
// and 5 and the lowest sale price are set elsewhere and sent as 0, which the
// save procedure leaves alone on an edit.
#pragma once
#include "uBaseRecord.h"

class TfrmBaseG : public TfrmBaseRecord {
public:
    TfrmBaseG(TComponent* AOwner, char mode);

    TSLabelBtnEdit* edtName = nullptr;
    TSLabelBtnEdit* edtType = nullptr;
    TSLabelBtnEdit* edtStandard = nullptr;
    TSLabelBtnEdit* edtArea = nullptr;
    TSLabelBtnEdit* edtUnit1 = nullptr;
    TSLabelBtnEdit* edtUnit2 = nullptr;
    TSLabelBtnEdit* edtUnitRate1 = nullptr;
    TSLabelBtnEdit* edtUId = nullptr;
    TSLabelBtnEdit* edtBrand = nullptr;
    TSLabelComboBox* edtcostKind = nullptr;
    TSLabelBtnEdit* edtPrice1 = nullptr;
    TSLabelBtnEdit* edtPrice2 = nullptr;
    TSLabelBtnEdit* edtPrice3 = nullptr;
    TSLabelBtnEdit* edtPrice = nullptr;
    TSLabelBtnEdit* edtSafeDay = nullptr;
    TSLabelBtnEdit* edtBarCode = nullptr;

    void LoadRecord() override;
    bool SaveRecord() override;
};

void OpenBaseG(const std::string& recordId, const std::string& parentId, char mode);
