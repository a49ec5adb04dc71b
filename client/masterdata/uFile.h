// Attached files of employees, departments, suppliers and clients: the list
// of one record's files with add, delete, export and open, and the add
// dialog. The list never carries the files' bytes; export and open read the
// one file they need by its row key.
#pragma once
#include "uDialogParent.h"

#include "KarstLabelCtrls.h"
#include "KarstToolBar.h"

#include "platform/core/Variant.h"

#include <string>

class TVibGrid;
class TSClientDataSet;

class Tfrmfile : public TfrmDialogParent {
public:
    Tfrmfile(TComponent* AOwner, const std::string& ownerTable, const std::string& ownerId,
             const std::string& shownName);
    ~Tfrmfile() override;

    std::string OwnerId;
    std::string OwnerTable;
    std::string ShownName;

    TVibGrid* GrdMain = nullptr;
    TSClientDataSet* SClientDataSet1 = nullptr;
    TLabel* SLabelLabel2 = nullptr;
    TSaveDialog* dlgSave = nullptr;
    TSBitbtn* btnAdd = nullptr;
    TSBitbtn* btnDel = nullptr;
    TSBitbtn* btnExport = nullptr;
    TSBitbtn* btnOpen = nullptr;
    TSBitbtn* SBitbtn5 = nullptr;

    void LoadList();
    void AddClick();
    void DeleteClick();
    void ExportClick();
    void OpenClick();
    // Rec of the selected row; 0 when none.
    long long SelectedRec() const;
    // The bytes of one attachment; false when there is no such row.
    bool ReadFile(long long rec, Bytes& data, std::string& fileName) const;
};

class TfrmAddInfoE : public TfrmDialogParent {
public:
    TfrmAddInfoE(TComponent* AOwner, const std::string& ownerTable, const std::string& ownerId);

    std::string OwnerId;
    std::string OwnerTable;

    TEdit* edtTopic = nullptr;
    TEdit* edtMemo = nullptr;
    TSLabelBtnEdit* edtAddfile = nullptr;
    TImage* imgPreShow = nullptr;
    TOpenDialog* dlgOpen1 = nullptr;
    TSBitbtn* SBitbtn1 = nullptr;
    TSBitbtn* SBitbtn2 = nullptr;

    void FileButtonClick();
    void ShowPreview(const std::string& path);
    // The checks and the insert of 确定; true when the file was stored.
    bool SaveFile();
};

// The attachment list of a record, modal; mode 'R' can neither add nor delete.
void OpenAttachments(const std::string& ownerTable, const std::string& ownerId, const std::string& shownName,
                     char mode);
// The add dialog; true when a file was stored.
bool AddAttachment(const std::string& ownerTable, const std::string& ownerId, const std::string& spare);

namespace karst::masterdata::Internal {
// The file name an attachment is written under: the last part of the
// stored name, without folders or control characters ("附件" when nothing
// is left).
std::string BareFileName(const std::string& stored);
// True for file types that run programs when opened, by name or content.
bool RunsProgram(const std::string& fileName, const Bytes& data);
// The private folder (mode 0700) that 打开 writes attachments into.
std::string AttachmentTempFolder();
} // namespace karst::masterdata::Internal
