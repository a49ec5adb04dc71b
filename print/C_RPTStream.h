// The template store: every report's print styles in one local database,
// "PrintDB.mdb" in the library's data folder (an SQLite file made on first
// use). A report has a basic style (style 0) in table printqxv and up to
// four further styles (1 to 4) in table printmode, and remembers in FSetId
// which style it prints with. Templates are stored compressed. Report names
// compare as the database compares texts: letters without case, trailing
// blanks ignored. Every value is bound, never written into the SQL text.
// A store in the old Access format is not read: its templates come over as
// *.QXV files through ImportOldTemplates.
#pragma once
#include "print/core/MemoryStream.h"
#include <filesystem>
#include <string>
#include <vector>

// File-style name of a template: the file-name part of `name` without its
// extension, less two trailing digits when it ends in two; index 0 gives
// base + "." + extension, another index base + two digits (index + 1).
std::string MakeTemplateFileName(const std::string& name, const std::string& extension, int index);

// The store's key of a report: MakeTemplateFileName(name, "KTX", 0).
std::string TemplateKey(const std::string& name);

// Style number of a style-list text ("1:基本样式" is 0, "3:窄版" is 2);
// -1 when the text does not start with a number and ":".
int StyleOfListText(const std::string& text);

// The memo of a basic style made from a report's data when it had none.
inline constexpr const char* MadeStyleMemo = "默认样式";

class TRptModeFile {
public:
    // The store in `databaseFile`, or in PrintDB.mdb of the data folder.
    explicit TRptModeFile(std::filesystem::path databaseFile = {});

    int CurrentStyle = 0;
    int ReportID = 0;

    // Stores `stream` as style `modeId` of the report. A further style of a
    // report without a basic style is refused with a message. The memo
    // loses everything up to its first ":".
    bool WriteRPTMode(int modeId, const std::string& name, const std::string& memo, TMemoryStream& stream);
    // The style to print with: the stored choice when that style exists,
    // else the highest stored style below it, else 0; -1 when the report
    // is not stored.
    int ReadPTmodeID(const std::string& name);
    // Reads style `modeId` into `stream` (position 0) and makes it the
    // report's printing style; `styles` (when given) receives the style
    // list. False, with the store unchanged, when the report or the style
    // is not stored (NotStored() then says so) or the template cannot be
    // read (a message says why).
    bool ReadRPTMode(int& modeId, const std::string& name, TMemoryStream& stream, std::vector<std::string>* styles);
    bool NotStored() const { return notStored_; }
    // The style list of the report: "1:基本样式" and one text per further
    // style; sets CurrentStyle and ReportID. True when the report has a
    // further style.
    bool GetBriefList(const std::string& name, std::vector<std::string>& items);
    // Records the printing style; false (after a message) when the store
    // cannot be written.
    bool SetStyleChoice(const std::string& name, int style);
    // Number of further styles of the report; 0 when it is not stored.
    int StyleCount(const std::string& name);
    // Whether the report's basic style is the one made from its data when
    // it was first printed (memo MadeStyleMemo), which nobody has designed.
    bool BasicStyleIsMade(const std::string& name);

    const std::filesystem::path& DatabaseFile() const { return file_; }

private:
    std::filesystem::path file_;
    bool notStored_ = false;
};

// Imports the old template files (*.QXV of the data folder's UPDATEQXV
// folder) once as basic styles: only when the configuration file can be
// written, so that the mark that the import ran is kept. Returns the number
// of files stored.
int ImportOldTemplates();
