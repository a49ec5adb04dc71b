// The dialog of a template line: an employee, a work class and work order
// with its present unit price, a quantity and the amount they give. Modes
// 'A' and 'R' save the line of a template; 'M' (a new line) and 'N' (a
// changed line) save nothing and hand the line back to the entry by
// template.
#pragma once
#include "uDialogParent.h"

#include <string>

class TSLabelBtnEdit;
class TSLabelComboBox;
class TSCheckBox;
class TSBitbtn;

// A line as the entry by template keeps it, all values as text.
struct TPayDetailLine {
    std::string Eid, ECode, EName, WorkClass, WorkOrder, Oid, Price, Num, Amount;
};

class TfrmPayDetail : public TfrmDialogParent {
public:
    explicit TfrmPayDetail(TComponent* AOwner);

    TLabel* ModalName = nullptr;
    TSLabelBtnEdit* btnEName = nullptr;
    TSLabelComboBox* boxWorkClass = nullptr;
    TSLabelComboBox* boxWorkOrder = nullptr;
    TSLabelBtnEdit* btnPrice = nullptr;
    TSLabelBtnEdit* btnNum = nullptr;
    TSLabelBtnEdit* btnAmount = nullptr;
    TSCheckBox* boxDeleted = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;

    char Mode = 'A';
    std::string TemplateId, LineId;

    void Init(char mode, const std::string& templateId, const std::string& lineId, const TPayDetailLine* line);
    void ClassChosen();
    void OrderChosen();
    void NumChanged();
    bool Check();
    TPayDetailLine Line() const;
};

bool OpenPayDetail(char mode, const std::string& lineId, const std::string& templateId);
bool OpenPayDetailLine(char mode, const std::string& templateId, TPayDetailLine& line);
