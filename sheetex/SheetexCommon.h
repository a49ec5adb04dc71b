// Small services shared by the parts of Sheetex: the library's folders, the
// message boxes and the shell (both behind hooks, so that the hosting
// program shows them its way and tests can answer them), and the number
// tests used when cell texts become numbers.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sheetex {

// Message-box flags (the values of the system's message boxes).
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a message box: (text, caption, flags) -> the button pressed.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
// Opens a file with the desktop's program for it; failures are ignored.
using ShellOpenHandler = std::function<void(const std::string& file)>;

// Installs the handlers; an empty function restores the default (a modal
// message box when a GUI application runs, else the text on standard error
// answered with OK/Yes; files opened with xdg-open when a desktop is there).
void SetMessageBoxHandler(MessageBoxHandler h);
void SetShellOpenHandler(ShellOpenHandler h);

int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
void ShellOpen(const std::string& file);

// The library's caption for its own message boxes.
inline constexpr const char* kInfoCaption = "青禾系统提示！";
void ShowInfoBox(const std::string& text);
int ShowMsgBox(const std::string& text, unsigned flags);

// The folder of the library file itself and its data folder ("data" below
// it), where page files are read and exports are written. Tests and the
// hosting program may point them elsewhere.
std::filesystem::path ModuleDir();
std::filesystem::path ModuleDataDir();
void SetModuleDir(const std::filesystem::path& dir);

// True when the whole text reads as a decimal number: optional leading
// blanks and sign, digits, an optional point and exponent, nothing after.
// With rejectLeadingZero a text longer than one character that begins with
// "0" and has no "." is not a number (so "007" stays text).
bool IsNumberText(std::string_view text, bool rejectLeadingZero);
// Whether a number text (blanks, sign, digits, point, exponent) comes back
// from a workbook's number as it is written: at most 15 significant digits
// (what a spreadsheet keeps of a number) and within a float's range. A bank
// account or identity number of 16 or more digits is kept as text instead.
bool NumberKeepsDigits(std::string_view text);
// A spreadsheet shows a number in the general format with at most 11
// digits: a longer one (a bar code, an amount in the billions with its
// cents) turns into 6.9E+12 or loses its last digits. For such a number
// text the format that shows its digits ("0", "0.00"); empty for others,
// which keep the general format.
std::string FullDigitsFormat(std::string_view text);
// The text's value; a non-number longer than 3 characters that contains ","
// loses its commas first; what still does not read gives 0.
double AmountTextToFloat(std::string_view text);
// Removes every tab, and every line feed that is directly followed by a
// carriage return together with that carriage return.
std::string CleanCellText(std::string_view text);

} // namespace sheetex
