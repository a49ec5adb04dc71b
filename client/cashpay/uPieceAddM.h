// 计件工资模板: piece-rate records of a period entered from a template. The
// operator picks a template, adjusts a working copy of its lines and one
// production date; each line becomes one record. The template itself is
// never changed here.
#pragma once
#include "uDialogParent.h"

#include <string>

class TVibGrid;
class TVibGridsM;
class TSLabelDate;
class TSBitbtn;
class TSClientDataSet;

class TfrmPieceAddM : public TfrmDialogParent {
public:
    explicit TfrmPieceAddM(TComponent* AOwner);
    ~TfrmPieceAddM() override;

    TSLabelDate* LbDate = nullptr;
    TVibGrid* GrdMain = nullptr;
    TVibGridsM* GrdDetail = nullptr;
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnEdit = nullptr;
    TSBitbtn* btnDeleted = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TSClientDataSet* cdsGetRecordSet = nullptr;
    TSClientDataSet* cdsGetDetail = nullptr;

    std::string DateBegin, DateEnd;
    int DetailRow = 1;

    void LoadData();
    // The working copy of the template on row `row` of the template grid.
    void TemplateChosen(int row);
    std::string SelectedTemplate() const;
    // The line check: kind "M" a new line, "N" a changed one.
    bool CheckLine(const std::string& kind, const std::string& eid, const std::string& oid);
    void btnAddClick();
    void btnEditClick();
    void btnDeletedClick();
    void NumEdited();
    // Saves every line; false (the dialog stays) when none was saved.
    bool SaveLines();

private:
    bool contentCheck();
    void renumber();
    bool placeholder(int row) const;
};

bool OpenPieceAddM(const std::string& begin, const std::string& end);
