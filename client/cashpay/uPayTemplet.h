// 计件工资模板维护: the piece-rate templates on the left, the lines of the
// selected template on the right. Disabled templates and lines stay in the
// lists, painted in two alternating colours counted over both grids.
#pragma once
#include "uClientDataSet.h"
#include "uMDIParent.h"

#include <memory>
#include <string>

class TVibGrid;
class TSGroupBox;

class TfrmPayTemplet : public TfrmMDIParent {
public:
    explicit TfrmPayTemplet(TComponent* AOwner);

    TKarstTButton* btnAddT = nullptr;
    TKarstTButton* btnEditT = nullptr;
    TKarstTButton* btnDeleteT = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* btnDelete = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* btnHelp = nullptr;
    TKarstTButton* btnClose = nullptr;
    TSGroupBox* GroupTemplates = nullptr;
    TSGroupBox* GroupLines = nullptr;
    TVibGrid* GrdMain = nullptr;
    TVibGrid* GrdDetail = nullptr;
    TPopupMenu* PopupTemplates = nullptr;
    TPopupMenu* PopupLines = nullptr;
    TSClientDataSet* cdsGetDetail = nullptr;
    TSClientDataSet* cdsGetWorkData = nullptr;

    int TemplateRow = 1;
    int LineRow = 1;
    // 1 after the template grid was entered, 2 after the line grid.
    int ActiveList = 1;

    void DeclareColumns();
    void LoadData();
    void TemplateClicked(int row);
    void PaintDisabled();
    std::string TemplateId() const;
    std::string LineId() const;
    bool ContentCheck();

    void btnAddTClick();
    void btnEditTClick();
    void btnDeleteTClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void TemplateDblClick();
    void LineDblClick();

private:
    std::unique_ptr<TSClientDataSet> detail_, workData_;
};

TfrmPayTemplet* OpenPayTemplet();
