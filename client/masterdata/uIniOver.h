// Starting the books (开账), undoing it (反开账) and the system rebuild
// (系统重建): two small modal dialogs over the procedures "D_initover" and
// "D_initRebuild". The session value BooksOpened follows their results.
#pragma once
#include "uDialogParent.h"

#include <string>

class TSBitbtn;
class TSLabelComboBox;

class Tfrminiover : public TfrmDialogParent {
public:
    explicit Tfrminiover(TComponent* AOwner);

    TSBitbtn* btnKz = nullptr;
    TSBitbtn* btnFKz = nullptr;
    TSBitbtn* SBitbtn3 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    // The result of the last call of the procedure.
    int LastResult = 0;

    void btnKzClick(TObject* Sender);
    void btnFKzClick(TObject* Sender);

private:
    int run(int over, std::string& msg);
};

class TfrminiReBuild : public TfrmDialogParent {
public:
    explicit TfrminiReBuild(TComponent* AOwner);

    TGroupBox* GroupBox1 = nullptr;   // 重建提示
    TGroupBox* GroupBox2 = nullptr;   // 重建选项
    TCheckBox* ckbDelebase = nullptr;
    TCheckBox* ckbDeleOrder = nullptr;
    TCheckBox* ckbDeleGoods = nullptr;
    TCheckBox* ckbDeleDraft = nullptr;
    TSLabelComboBox* cobCN = nullptr;
    TSBitbtn* sbtOK = nullptr;
    TSBitbtn* sbtClose = nullptr;

    void sbtOKClick(TObject* Sender);
};

// True when the dialog closed after the books were started or undone.
bool OpenStartBooks();
// True when the rebuild succeeded.
bool OpenSystemRebuild();

// The opening period ("OpenPeriod", 1 when below 1) and, when the login
// date lies outside it, the login date moved to its first day; true when
// it was moved (the operator is told).
bool MoveLoginDateIntoOpeningPeriod();
