// The frame that the base-record dialogs share: a modal dialog that adds
// ('A'), edits ('E') or shows ('R') one record of a base tree. It loads the
// record through "d_BaseOne;1", checks what was typed (full name, the
// lengths of limited boxes and the kind's own checks), builds the
// quick-search code, saves through the kind's procedure, tells the
// operator what a refusal means and refreshes the open lists of the kind.
//
// Each kind's dialog derives from this frame, builds its own controls and
// supplies LoadRecord (empty the fields, then load RecordID) and SaveRecord
// (check, send, interpret; true when the procedure answered 0).
#pragma once
#include "KarstTypes.h"
#include "uDialogParent.h"

#include "platform/core/Variant.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TSLabelBtnEdit;
class TSLabelMemo;
class TSLabelComboBox;
class TSCheckBox;
class TSBitbtn;
class TSClientDataSet;
class TParams;

// The root of every base tree.
inline constexpr const char* BaseRootId = "00000";

class TfrmBaseRecord : public TfrmDialogParent {
public:
    // `mode` is the form's kind: 'A' add, 'E' edit, 'R' view. `listKind` is
    // the kind letter of "d_BaseOne;1" and of the list refresh.
    TfrmBaseRecord(TComponent* AOwner, char mode, char listKind);
    ~TfrmBaseRecord() override;

    // The record shown (in add mode: the template, or empty for a blank
    // record) and its parent (in add mode: where the new record goes).
    std::string RecordID;
    std::string ParentID;
    char ListKind;
    // Shown when RecordID names no record.
    std::string DeletedMessage;
    // The question of Esc; empty: Esc and Ctrl+S are not handled.
    std::string EscQuestion =
        "    是否保存才编辑的基本信息？请按[确定]按钮进行保存操作；按[取消]按钮退出本模块！";
    // After a successful add the focus goes back to the full name.
    bool RefocusAfterAdd = true;

    TSLabelBtnEdit* edtFullName = nullptr;
    TSLabelBtnEdit* edtPersonCode = nullptr;
    TSLabelBtnEdit* edtPy = nullptr;
    TSLabelMemo* edtMemo = nullptr;
    TSCheckBox* chkStop = nullptr;
    TSCheckBox* chkCopyNext = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* edtCanCle = nullptr;
    TSBitbtn* btnPrint = nullptr;
    std::unique_ptr<TSClientDataSet> cdsGetRecordSet;

    virtual void LoadRecord() = 0;
    virtual bool SaveRecord() = 0;

    void btnOkClick(TObject* Sender);
    void edtCanCleClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormShow(TObject* Sender) override;

    // The template rule of the openers: a new record under a parent other
    // than the root starts from the parent's values.
    void SetIds(const std::string& recordId, const std::string& parentId);
    // Mode 'R' disables 确定.
    void ApplyMode();

    // Opens the attachments or contacts of the loaded record through the
    // opener table ("OpenAttachments", "OpenContacts"): TOpenerArgs.Kind is
    // the mode, Text1 the record id, Text2 the full name as shown and
    // Params a std::string* holding the owner table ("d_Employee", ...).
    void OpenRecordFiles(const char* opener, const std::string& table);

protected:
    // The shared controls in their standard places: full name, code and
    // quick-search code at the given rows, 停用/复制到下一记录 and the
    // buttons at the bottom.
    void BuildCommon(int width, int height);
    TSLabelBtnEdit* MakeEdit(TControl* parent, const char* name, const char* caption, int left, int top, int width,
                             int maxBytes = 0, TDataType type = dtString);
    TSLabelBtnEdit* MakePicker(TControl* parent, const char* name, const char* caption, int left, int top, int width,
                               TPararType kind);
    TSLabelMemo* MakeMemo(TControl* parent, const char* name, const char* caption, int left, int top, int width,
                          int height, int maxBytes = 0);
    TSLabelComboBox* MakeCombo(TControl* parent, const char* name, const char* caption, int left, int top, int width,
                               const std::vector<const char*>& items);

    // Reads RecordID into cdsGetRecordSet; false (after the kind's message)
    // when there is no such record.
    bool FetchRecord();
    std::string Field(const char* name) const;
    bool FieldBool(const char* name) const;
    double FieldFloat(const char* name) const;
    // The field as the text of a number box.
    std::string FieldNumber(const char* name) const;
    void LoadPicked(TSLabelBtnEdit* edit, const char* nameField, const char* idField);
    void ClearPicked(TSLabelBtnEdit* edit);

    // Full name not blank, limited boxes within their limits; a message and
    // the focus on the box otherwise.
    bool CheckInput();
    // The typed quick-search code, or the one made from the full name.
    std::string QuickCode() const;
    // A blank short name becomes the first ten characters of the trimmed
    // full name.
    void DefaultShortName(TSLabelBtnEdit* edtName);
    // The number in a box, read tolerantly ("." and "1e-" read 0).
    static double BoxNumber(const TSLabelBtnEdit* edit);

    // Calls the save procedure; the out list is filled when `withOut`. An
    // edit is refused (BaseChangedElsewhere, after a message) when the
    // record no longer holds what the dialog read.
    int Execute(const std::string& proc, const std::vector<std::string>& names, const std::vector<Variant>& values,
                bool withOut, std::string& msg);
    // The frame's messages for a save procedure's code; true for 0.
    bool ReportResult(int code, const std::string& msg);
    static void Info(const std::string& text);

    // The result of an edit refused before the server was asked.
    static constexpr int BaseChangedElsewhere = -1100;

    bool Adding() const { return Kind == 'A'; }
    bool Editing() const { return Kind == 'E'; }
    std::string ModeText() const { return Adding() ? "A" : "E"; }

private:
    std::vector<std::pair<TControl*, int>> limits_;
};

// False when the record of list kind `kind` under `id` now has another full
// name or code than those given (another workstation changed it, or deleted
// it and a record added since took its id); true when it has them, or when
// there is no such record.
bool BaseRecordStillHolds(char kind, const std::string& id, const std::string& fullName, const std::string& code);

// False when the record of list kind `kind` under `id` no longer holds, in
// the columns its dialog edits, what `read` (its "d_BaseOne;1" row read
// before) holds; true when it does, or when there is no such record.
bool BaseRecordUnchanged(char kind, const std::string& id, const TSClientDataSet& read);

namespace karst::masterdata::Internal {
// The first `count` characters (not bytes) of the text.
std::string LeftChars(const std::string& text, std::size_t count);
// The number as a number box shows it.
std::string NumberText(double value);
} // namespace karst::masterdata::Internal
