// Production templates: the list (生产模板) and the template editor. A
// template names the goods it makes (assembly) or splits (split) with its
// quantity, and the component or part lines per that quantity.
#pragma once
#include "uDialogParent.h"
#include "uMDIParent.h"

#include <string>

class TVibGrid;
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
    TVibGrid* GrdMain = nullptr;
    TSBitbtn* btnSave = nullptr;
    TSBitbtn* btnClose = nullptr;

    void LoadTemplate();
    // 保存: checks, then the header and its lines together. True when saved.
    bool SaveTemplate();
    void ClearEditor();
};

class TfrmProductAssemble : public TfrmMDIParent {
public:
    explicit TfrmProductAssemble(TComponent* AOwner);

    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnAdd = nullptr;
    TKarstTButton* btnEdit = nullptr;
    TKarstTButton* tbtClose = nullptr;

    void DeclareColumns();
    void LoadData();
    int CurrentTemplateId() const;
};

TfrmProductAssemble* OpenProductAssemble();
// The editor, modal; the list reloads after it.
void OpenProductTemplateEditor(char mode, int kind, int templateId);

void RegisterProductAssembleOpeners();
