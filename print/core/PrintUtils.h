// Plain helpers shared by every part of the report library and by the
// spreadsheet library: Chinese capital numerals for amounts and quantities,
// number and date tests, the library's folders and its configuration file
// "PrintFIG.CFG", message boxes (through a handler the window layer
// installs), file lists, bit flags, a few text tools, and the library's
// resource texts. Texts are UTF-8; files on disk are GBK.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// ---- resource texts -------------------------------------------------------
enum : int {
    rsPrintManagerTitle = 65200,
    rsSelectCell = 65201,
    rsNewTableFirst = 65202,
    rsPrinterNotReady = 65203,
    rsPaperSizeMM = 65204,
    rsDesignerTitle = 65205,
    rsPageOfPages = 65206,
    rsPageTotalError = 65207,
    rsExcelHelp = 65208,
    rsWrongFileFormat = 65209,
    rsSettingWrong = 65210,
    rsUpdateQxv = 65211,
    rsDesignerCaption = 65222,
    rsPrintJobTitle = 65223,
    rsMessageCaption = 65224,
    rsBodyDataFile = 65229,
    rsNoQxvFile = 65231,
};
// The text of a resource id; empty for an unknown id.
std::string PrintResourceText(int id);

// ---- text and numbers -----------------------------------------------------
bool IsNumberText(std::string_view text, bool rejectLeadingZero);
bool IsDateText(std::string_view text);
bool IsStarsOrBlank(std::string_view text);
int LeadingDigitsToInt(std::string_view text);
double AmountTextToFloat(std::string_view text);
int CharPos(char c, std::string_view text);                 // 1-based, 0 when absent
int SplitText(std::string_view text, std::vector<std::string>& list, char separator);
int SplitText(std::string_view text, TStringList& list, char separator);
std::string ReverseText(std::string_view text);              // by characters, never splitting one
std::string TrimRightBlanks(std::string_view text);          // spaces only
void TrimBlanks(std::string& text);
bool EndsOnCompleteDoubleByte(std::string_view text);        // judged on the GBK form
int IndexInList(std::string_view text, const std::vector<std::string>& table, int high, bool caseSensitive);
std::string LastErrorText();

// ---- Chinese capitals -------------------------------------------------------
std::string AmountToCapitals(double value);
std::string QuantityToCapitals(double value);
std::string DigitOfCapitals(std::string_view valueText, int position);
// The filler character chosen by the operator, or empty.
std::string ReadRegUnicode();
void WriteRegUnicode(std::string_view filler);
inline constexpr const char* kDefaultFiller = "※";

// ---- bits -------------------------------------------------------------------
std::string IntToBitText(std::int32_t value);
std::int32_t BitTextToInt(std::string_view text);
bool IsBitSet(std::int32_t value, int n);                    // n counts from 1
void SetBit(std::int32_t& value, int n, bool on);

// ---- folders, files and configuration ---------------------------------------
std::filesystem::path ModuleDir();                           // the library's home folder
std::filesystem::path ModuleDataDir();                       // ModuleDir()/data
void DeleteFolderFiles(const std::filesystem::path& folder);
void ListFiles(std::vector<std::string>& list, const std::filesystem::path& folder, std::string_view mask);
bool MatchesMask(std::string_view name, std::string_view mask);   // * and ?, letters without case
// Reads KEY=value from "PrintFIG.CFG" (or `fileName`); a missing key is
// appended before the closing "END" line with an empty value.
void GetConfig(std::string_view key, const std::filesystem::path& fileName, std::string& value);
std::string GetConfig(std::string_view key);
// Replaces the value of the last line of that key; raises EFileError when
// the file cannot be read or written.
void SetConfig(std::string_view key, std::string_view value);

// ---- messages -----------------------------------------------------------------
// Box flags as the system's message boxes take them.
enum : int { mbOk = 0, mbOkCancel = 1, mbIconError = 16, mbIconQuestion = 32, mbIconInformation = 64 };
enum : int { idOk = 1, idCancel = 2 };
// Shows a box and returns the button pressed. The window layer installs the
// real one; without one the text goes to stderr and the answer is Cancel.
using TMessageHandler = std::function<int(const std::string& text, const std::string& caption, int flags)>;
void SetMessageHandler(TMessageHandler handler);
void ShowInfoBox(const std::string& text);
void ShowMsgBox(const std::string& text, int flags);
bool AskOkCancel(const std::string& text);
