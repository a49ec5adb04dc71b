// Open and save dialogs, the help viewer, the clipboard and "open this file
// or address" through the desktop. Under the test harness the dialogs and
// the desktop are answered by the modal responder.
#pragma once
#include "Component.h"
#include "Property.h"
#include <QObject>
#include <initializer_list>
#include <string>

class QWidget;

enum TOpenOption : unsigned {
    ofReadOnly = 1, ofOverwritePrompt = 2, ofHideReadOnly = 4, ofNoChangeDir = 8,
    ofAllowMultiSelect = 0x200, ofPathMustExist = 0x800, ofFileMustExist = 0x1000
};

class TOpenDialog : public QObject, public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    // "文本文件|*.txt|所有文件|*.*"
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    std::string InitialDir;
    std::string DefaultExt;
    std::string Title;
    unsigned Options = ofHideReadOnly;
    // True with FileName set when the user chose a file.
    virtual bool Execute();

protected:
    bool save_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
};

namespace karst::ui {
// "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)"
std::string QtFilter(const std::string& filter);
// The file name with the default extension added when it has none.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt);
// The file a save dialog chose, as a file of the type `ext` (".xls"): as
// chosen when its name ends in `ext` or in one of `alsoKept` (in any
// letter case), else with `ext` added — a dot inside a name ("科目余额表
// 2026.03") is no extension of the type. The dialog asked about the name
// as typed, so a file already under the longer name is asked about
// ("文件已存在是否需要覆盖？", by `ask`, the program's message box when
// null); empty when it is to stay.
using TAskBox = int (*)(const std::string& text, const std::string& caption, unsigned flags);
std::string ChosenFileOfType(const std::string& chosen, const std::string& ext,
                             std::initializer_list<const char*> alsoKept = {}, TAskBox ask = nullptr);

// Opens a file, folder or address with the desktop's program; false when
// it cannot (a missing file, no desktop).
bool OpenDocument(const std::string& fileOrUrl);

// The help viewer: "<folder>/<topic>.htm" (or ".html") in a window of its
// own. A missing or malformed topic shows a message box and answers false.
bool ShowHelpTopic(const std::string& folder, const std::string& topic);
// The viewer window of the last shown topic (nullptr before any).
QWidget* HelpViewer();
std::string HelpViewerSource();
} // namespace karst::ui

class TClipboard : public TObject {
public:
    std::string GetAsText() const;
    void SetAsText(const std::string& v);
    TProperty<&TClipboard::GetAsText, &TClipboard::SetAsText> AsText{this};
    bool HasText() const;
    void Clear();
};
TClipboard* Clipboard();
