// 单据格式配置: per bill type, which header fields and line columns the bill
// forms show, their captions, the order of the line columns and their
// widths, kept in d_BilColumn.
#pragma once
#include "uDialogParent.h"
#include "uClientDataSet.h"

#include <string>
#include <vector>

class TSBitbtn;
class TSLabelBtnEdit;
class TStringKarstGrid;

class TfrmBilVchConfig : public TfrmDialogParent {
public:
    explicit TfrmBilVchConfig(TComponent* AOwner);

    // Columns of both grids.
    enum { ColFix = 0, ColFieldName, ColVisible, ColWidth, ColGroupNo, ColCanSet, ColColumnNo, ColColumnOrder,
           ColColumnName, ColumnCount };
    static constexpr int MaxBillTypes = 100;
    static constexpr TColor FixedRowColor = 0x00F2F2F2;   // RGB(242,242,242)

    TTreeView* tvBillTypes = nullptr;
    TPageControl* pcGrids = nullptr;
    TTabSheet* tsTitle = nullptr;    // 表头
    TTabSheet* tsDetail = nullptr;   // 明细
    TStringKarstGrid* sgTitle = nullptr;
    TStringKarstGrid* sgDetail = nullptr;
    TSBitbtn* btnShow = nullptr;
    TSBitbtn* btnRename = nullptr;
    TSBitbtn* btnUp = nullptr;
    TSBitbtn* btnDown = nullptr;
    TSBitbtn* btnQuit = nullptr;
    TSLabelBtnEdit* edtWidth = nullptr;
    TSBitbtn* btnWidthOk = nullptr;

    TSClientDataSet cdsColumns;
    std::vector<int> BillTypes;
    int CurrentBillType = 0;
    int WidthRow = 0;   // the line row whose width the edit holds

    void LoadBillTypes();
    void ReadColumns();
    void ShowBillType(int billType);
    // The bill type at this index of the tree is chosen: its columns are
    // read and shown, and the width edit no longer holds a row.
    void ChooseBillType(int index);
    TStringKarstGrid* ActiveGrid() const;
    bool DetailActive() const;
    // Shows or hides the row (and its group); nothing for a fixed row.
    void ToggleVisible(TStringKarstGrid* grid, int row);
    void RenameCurrent();
    // Moves the current line row up (-1) or down (+1).
    void MoveRow(int direction);
    void DetailRowClicked(int row);
    void WidthExit();
    void PageChanged();
};

void OpenBilVchConfig();
