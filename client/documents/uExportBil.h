// 业务单据导出: the purchases, returns, payments, sales and receipts chosen
// by conditions, marked by the operator and written to a bill interchange
// file.
#pragma once

#include "uMDIParent.h"

#include <string>

class TVibGrid;
class TComboBox;
class TSCheckBox;

class TfrmExportBil : public TfrmMDIParent {
public:
    explicit TfrmExportBil(TComponent* AOwner);

    TKarstTButton *btnCond = nullptr, *btnLoadBil = nullptr, *btnAll = nullptr, *btnClear = nullptr,
                  *btnExport = nullptr, *btnClose = nullptr;
    TComboBox* cbBilType = nullptr;     // 选择单据
    TSCheckBox* chkNoRed = nullptr;     // 不显示红冲单据
    TVibGrid* GrdMain = nullptr;

    void LoadList();
    // The grid again from the data set under the type and red filters.
    void ApplyFilter();
    void SelectAll();
    void ClearMarks();
    void ToggleMark(int row);
    void LoadBilClick();
    // Writes the marked bills to the file the operator names.
    void ExportClick();
    // Writes the marked bills to `file`; the number of bills written.
    int ExportTo(const std::string& file, std::string& message);
    int DataRows() const;

    // The data-set filter of the type box item (its bill type, 0 for all)
    // and the red-reversal check box.
    static std::string FilterOf(bool hideRed, int bilType);
};

bool OpenExportBil();
