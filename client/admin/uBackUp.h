// Backing up the open account set under a name of the operator's, restoring
// it from one of the server's backups, deleting a backup from the list, and
// the automatic backup when the program is closed.
#pragma once

#include "KarstAligrid.h"
#include "uDialogParent.h"

#include "platform/data/DataPacket.h"

#include <string>

class TfrmBackUpData : public TfrmDialogParent {
public:
    explicit TfrmBackUpData(TComponent* AOwner);
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TEdit* Edit1 = nullptr;
    TSBitbtn* btnHelp = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    void btnOkClick(TObject* Sender);
};

class TfrmResToreBak : public TfrmDialogParent {
public:
    explicit TfrmResToreBak(TComponent* AOwner);
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* Edit1 = nullptr;
    TStringKarstGrid* GrdMain = nullptr;
    TSBitbtn* btnHelp = nullptr;
    TSBitbtn* btnDelete = nullptr;
    TSBitbtn* btnRestore = nullptr;
    TSBitbtn* btnExit = nullptr;
    // The list as the server gave it.
    TDataPacket Backups;
    // Set after a successful restore: the program ends.
    bool Restored = false;

    void LoadList();
    // Puts the BACKUPNAME of a grid row (1-based) into Edit1.
    void SelectRow(int row);
    void btnRestoreClick(TObject* Sender);
    void btnDeleteClick(TObject* Sender);

private:
    // The backup of that name in the list; -1 when the list does not hold it.
    int findBackup(const std::string& name) const;
    std::string cell(int index, const char* column) const;
};

class TFrmAutobackup : public TForm {
public:
    explicit TFrmAutobackup(TComponent* AOwner);
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TTimer* Timer1 = nullptr;
    bool Started = false;
    bool Succeeded = false;
    void Timer1Timer(TObject* Sender);
};

// The automatic backup's window while it is shown; null otherwise.
extern TFrmAutobackup* FrmAutobackup;

void OpenBackUpData();
void OpenResToreBak();
// True when no backup was due or the backup succeeded.
bool AutoBackupOnExit();
