// The operator's three tools on a list grid's column model, in one dialog
// form of three panels: the column set (which columns are shown, their
// order, titles, alignment and fixed columns), the filter (keep the rows
// that meet a condition on one column) and the locate (find the next row
// whose column holds a text). The functions below run the dialog on a model
// and leave their results in it; the list grid applies them to its rows.
#pragma once

#include "KarstAligrid.h"
#include "Ui.h"
#include "uGridCommType.h"

#include <string>
#include <vector>

class TcolDoFrm : public TForm {
public:
    explicit TcolDoFrm(TComponent* AOwner);

    // Column set.
    TPanel* PanelCol;
    TStringKarstGrid* Gridcol;
    TButton *btnup, *btndown, *btnchange, *BtinInputName, *btnChangOk, *btnChangCancle, *btncol;
    TComboBox* ComboBox1;
    // Filter.
    TPanel* PanelFilter;
    TComboBox* cbxfilter;
    TEdit* editfilter;
    TPanel* Panelqty;
    TEdit *Editx, *editd;
    TPanel* Paneldate;
    TDateTimePicker *Datebegin, *Dateend;
    TRadioGroup* rgfilter;
    TButton *bbfilter, *BitBtn5, *btnRestore;
    // Locate.
    TPanel* Panellocate;
    TComboBox* cbxlocate;
    TEdit* editlocate;
    TRadioGroup* rgp1;
    TButton *bbFind, *bbAgain, *bbCancel, *btnlocate;

    // "CANCEL" after 取消 of the column set, "Cancle" after 恢复, "NEXT"
    // after 下一个.
    std::string ResultMark;

    // ---- column set ----
    void FillColumnTable(const TColumns& model, bool showGroups);
    void RebuildModel(TColumns& model) const;
    void MoveRow(bool up);
    void ToggleShown();
    void TableDblClick(int ACol, int ARow);
    void InputName();
    // The alignment chooser over a cell of column 4, and its leaving.
    void TableSelectCell(int ACol, int ARow);
    void AlignmentChosen();

    // ---- filter and locate ----
    void FillFilter(const TColumns& model);
    void FilterColumnChanged();
    bool TakeFilter(TColumns& model) const;
    void FillLocate(const TColumns& model);
    void TakeLocate(TColumns& model) const;
    // Model column indexes of the entries of cbxfilter and cbxlocate.
    std::vector<int> FilterColumns, LocateColumns;

private:
    void showPanel(TPanel* panel);
    bool rowFixed(int row) const;
    bool rowIsFix(int row) const;
    bool rowShown(int row) const { return Gridcol->GetCells(14, row) == "*"; }
    int rowGroup(int row) const;
    void colourRows();
    bool filterFilled_ = false;
    bool showGroups_ = true;
    const TColumns* model_ = nullptr;
};

// Column set: true on OK, the model then rebuilt (shown columns in table
// order, then those hidden by the operator, then those hidden by the program).
bool ShowColumnDialog(TColumns& model, bool ShowGroups);
// Filter: true on OK, the model's filter fields then set.
bool ShowFilterDialog(TColumns& model);
// Locate: true on OK, the locate fields then set and the search run.
bool ShowLocateDialog(TColumns& model);
// A small input box; true and the new text on OK.
bool InputText(const std::string& caption, const std::string& prompt, std::string& text);
