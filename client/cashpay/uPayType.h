// 模板类型: a piece-rate template's code, name and 禁用 mark.
#pragma once
#include "uDialogParent.h"

#include <string>

// Declares the dialog for adding or changing one template: OpenPayType runs Init, shows it modally
// and returns true once Save has succeeded, with Mode and TemplateId carrying the request between
// them.
class TSLabelBtnEdit;
class TSCheckBox;
class TSBitbtn;

class TfrmPayType : public TfrmDialogParent {
public:
    explicit TfrmPayType(TComponent* AOwner);

    TSLabelBtnEdit* EdtPerSonCode = nullptr;
    TSLabelBtnEdit* EdtName = nullptr;
    TSCheckBox* BoxDeleted = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    char Mode = 'A';
    std::string TemplateId;

    void Init(char mode, const std::string& id);
    bool Save();
};

bool OpenPayType(char mode, const std::string& id);
