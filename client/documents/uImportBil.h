// 业务单据导入: a bill interchange file read into a grid, its codes and names
// checked against this account set, what is missing repaired with the
// pickers, and the bills written as drafts for the operator to check and
// post.
#pragma once

#include "uBillInterchange.h"
#include "uMDIParent.h"

#include <string>
#include <vector>

class TVibGrid;

class TfrmImportBil : public TfrmMDIParent {
public:
    explicit TfrmImportBil(TComponent* AOwner);

    TKarstTButton *btnOpen = nullptr, *btnCheck = nullptr, *btnImport = nullptr, *btnClose = nullptr;
    TVibGrid* GrdMain = nullptr;     // the file
    TVibGrid* GrdDetail = nullptr;   // the check
    std::vector<karst::documents::TInterchangeRow> Rows;
    std::vector<karst::documents::TInterchangeCheck> Checks;

    void OpenClick();
    // Reads the file into the file grid; false (after the message) when refused.
    bool LoadFile(const std::string& file);
    // Checks every row and fills the check grid; true when all pass.
    bool CheckClick();
    void ImportClick();
    // Repairs the check grid's cell (column byte1..byte8) of the row.
    void RepairCell(int col, int row);
    void ShowFileGrid(bool file);

private:
    void fillFileGrid();
    void fillCheckGrid();
};

bool OpenImportBil();
