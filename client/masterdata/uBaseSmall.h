// The frame of the five small record dialogs (area, department, warehouse,
// brand, common summary): full name, code, quick-search code, memo (not the
// summary), a short name (the warehouse) and 停用. Each kind's class, opener
// and parameter order live in its own unit (uBaseA.h, uBaseD.h, uBaseS.h,
// uBaseP.h, uBaseT.h).
#pragma once
#include "uBaseRecord.h"

class TfrmBaseSmall : public TfrmBaseRecord {
public:
    TfrmBaseSmall(TComponent* AOwner, char mode, char listKind, const char* noun, bool hasMemo, bool hasName);

    // The warehouse's short name; null for the other kinds.
    TSLabelBtnEdit* edtName = nullptr;
    TSBitbtn* btnAnnex = nullptr;     // departments only
    // Set at every load (brands).
    std::string LoadTitle;
    // Set when shown (areas, departments).
    std::string ShowTitle;

    void LoadRecord() override;
    bool SaveRecord() override;
    void FormShow(TObject* Sender) override;

protected:
    // The kind's save call: procedure, names and values, and its code.
    virtual int SaveCall(const std::string& py, std::string& msg) = 0;
    // The summary's own code table; the frame's for the others.
    virtual bool Report(int code, const std::string& msg) { return ReportResult(code, msg); }
    Variant TextOf(const TSLabelBtnEdit* e) const;
    Variant StopFlag() const;
    Variant IdValue() const { return Variant(Adding() ? std::string() : RecordID); }
};

// Runs a small dialog of class T the way every opener does.
template <class T, class Prepare>
void RunSmallDialog(const std::string& recordId, const std::string& parentId, char mode, Prepare prepare)
{
    T dlg(nullptr, mode);
    prepare(dlg);
    dlg.SetIds(recordId, parentId);
    dlg.LoadRecord();
    dlg.ApplyMode();
    dlg.ShowModal();
}
