// Production templates: the list (生产模板) and the template editor. A
// template names the goods it makes (assembly) or splits (split) with its
// quantity, and the component or part lines per that quantity.
#pragma once
#include "uDialogParent.h"
#include "KarstLabelCtrls.h"

#include <string>

class TVibGrid;
class TVibGridsM;
class TSBitbtn;
class TSEdit;
class TCheckBox;

class TfrmProductAssembleDetail : public TfrmDialogParent {
public:
    // Mode 'A' adds templates, 'E' edits template `templateId`; kind 0
    // assembly, 2 split.
    TfrmProductAssembleDetail(TComponent* AOwner, char AMode, int AKind, int ATemplateId);

    char Mode;
    int KindNo;
    int TemplateId;
    TSLabelBtnEdit* edtCode = nullptr;
    TSLabelBtnEdit* edtName = nullptr;
    TSLabelBtnEdit* edtGoods = nullptr;
    TSLabelBtnEdit* edtNum = nullptr;
    TSLabelBtnEdit* edtMemo = nullptr;
    TCheckBox* chkCopy = nullptr;
    TVibGridsM* GrdMain = nullptr;
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnDel = nullptr;
    TSBitbtn* btnSave = nullptr;
    TSBitbtn* btnClose = nullptr;

    void LoadTemplate();
    // One goods from the picker into the current line (a goods already
    // listed only becomes the current line); true when a line was filled.
    bool PickGoods(const std::string& searchText);
    // 新增: the first free line at or below the current one, then the picker.
    void AddLineClick();
    // 删除: the current line emptied.
    void DeleteLineClick();
    // Enter: from 数量 on to the next line; in the goods cells the picker.
    void GridKeyEnter();
    // 保存: checks, then the header and its lines together. True when saved.
    bool SaveTemplate();
    void ClearEditor();
};

// The template list, for maintenance (生产模板 from the menu) or as the
// picker of 调用模板 (a template and the quantity to make or split).
class TfrmProductAssemble : public TfrmDialogParent {
public:
    TfrmProductAssemble(TComponent* AOwner, bool APicker);

    bool Picker;
    TVibGrid* GrdMain = nullptr;
    TSLabelBtnEdit* edtNum = nullptr;
    TSBitbtn* btnSelect = nullptr;
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnEdit = nullptr;
    TSBitbtn* btnDel = nullptr;
    TSBitbtn* btnPrint = nullptr;
    TSBitbtn* btnHelp = nullptr;
    TSBitbtn* btnClose = nullptr;
    // The picked template and quantity (picker mode, closed with OK).
    int ChosenId = 0;
    double ChosenNum = 0;

    void DeclareColumns();
    void LoadData();
    int CurrentTemplateId() const;
    // Another row: its quantity into the quantity edit.
    void RowChanged(int row);
    // 新增 ('A') or 修改 ('E'): the editor on the current template, or, with
    // none, on a new one of the kind the operator chooses.
    void EditTemplate(char mode);
    // Maintenance: the editor; picker: the row taken when the quantity is
    // above zero.
    void GridDblClick();
};

// 生产模板: the list, modal, for maintenance.
void OpenProductAssemble();
// 调用模板: the list as a picker; true with a template and a quantity above
// zero.
bool PickProductTemplateFromList(int& templateId, double& quantity);
// The editor, modal; the list reloads after it.
void OpenProductTemplateEditor(char mode, int kind, int templateId);

void RegisterProductAssembleOpeners();
