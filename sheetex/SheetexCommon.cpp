// Shared services of Sheetex: folders, message boxes, shell, number texts.
#include "SheetexCommon.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

// Keeps the message box handler, the shell handler and the module folder behind one mutex, and
// judges how a text converts to a number. A message or a file to open goes to the installed
// handler, or else to the built-in way. IsNumberText checks the form of a text. NumberKeepsDigits
// and FullDigitsFormat only count its digits and pass over characters they do not know, so the
// form has to be checked separately.
extern char** environ;

namespace sheetex {

namespace Internal {
bool GuiMessageBox(const std::string& text, const std::string& caption, unsigned flags, int& answer);
}

namespace {
std::mutex g_lock;
MessageBoxHandler g_msg;
ShellOpenHandler g_shell;
std::filesystem::path g_moduleDir;

std::filesystem::path LibraryFolder()
{
    // The address of this very function makes dladdr name the binary that contains it, so a shared
    // library finds its own folder and not that of the program that loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) && info.dli_fname) {
        std::error_code ec;
        auto p = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec) return p.parent_path();
    }
    return std::filesystem::current_path();
}
} // namespace

void SetMessageBoxHandler(MessageBoxHandler h)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_msg = std::move(h);
}

void SetShellOpenHandler(ShellOpenHandler h)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_shell = std::move(h);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxHandler h;
    {
        // The lock covers only the copy. The handler runs after its release, so it may call back
        // into these functions without deadlocking on the non-recursive mutex.
        std::lock_guard<std::mutex> g(g_lock);
        h = g_msg;
    }
    if (h) return h(text, caption, flags);
    int answer = 0;
    if (Internal::GuiMessageBox(text, caption, flags, answer)) return answer;
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    // The low four bits hold the buttons, the icon lies above them: MB_YESNO with MB_ICONQUESTION
    // is 0x24, masked to 0x04, so the answer is IDYES.
    return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

void ShellOpen(const std::string& file)
{
    ShellOpenHandler h;
    {
        std::lock_guard<std::mutex> g(g_lock);
        h = g_shell;
    }
    if (h) {
        h(file);
        return;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    // The file name goes to the program as one argument; no shell is involved.
    pid_t pid;
    // The argument list takes writable char pointers, hence local copies of the name and the
    // program.
    std::string f = file;
    char prog[] = "xdg-open";
    char* argv[] = {prog, f.data(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
        int st;
        waitpid(pid, &st, WNOHANG);
    }
}

void ShowInfoBox(const std::string& text) { MessageBox(text, kInfoCaption, MB_OK | MB_ICONINFORMATION); }
int ShowMsgBox(const std::string& text, unsigned flags) { return MessageBox(text, kInfoCaption, flags); }

std::filesystem::path ModuleDir()
{
    std::lock_guard<std::mutex> g(g_lock);
    // Looked up on first use and then kept; setting an empty folder makes the next call look it up
    // again.
    if (g_moduleDir.empty()) g_moduleDir = LibraryFolder();
    return g_moduleDir;
}

std::filesystem::path ModuleDataDir() { return ModuleDir() / "data"; }

void SetModuleDir(const std::filesystem::path& dir)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_moduleDir = dir;
}

bool IsNumberText(std::string_view t, bool rejectLeadingZero)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    // The cast matters because isdigit is undefined for negative values, which bytes of UTF-8 text
    // can be where char is signed.
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-"
    // fail.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t ed = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++ed; }
        if (ed == 0) return false;
    }
    if (i != t.size()) return false;
    if (rejectLeadingZero && t.size() > 1 && t[0] == '0' && t.find('.') == std::string_view::npos) return false;
    return true;
}

bool NumberKeepsDigits(std::string_view t)
{
    constexpr std::size_t kSpreadsheetDigits = 15;
    std::size_t i = 0, significant = 0, trailingFractionZeros = 0;
    bool started = false, fraction = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        const char c = t[i];
        if (c == '.') {
            fraction = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (c != '0') started = true;
            // Zeros before the first other digit carry no precision: "0.00123" counts 3 digits.
            if (!started) continue;
            ++significant;
            // A later nonzero digit resets the count, so only closing zeros of the fraction are
            // taken off: "1.500" has 4 digits less 2. Zeros of a whole number stay counted.
            trailingFractionZeros = fraction && c == '0' ? trailingFractionZeros + 1 : 0;
        }
    }
    if (significant - trailingFractionZeros > kSpreadsheetDigits) return false;
    std::string plain;
    for (char c : t)
        if (c != ',' && c != ' ') plain += c;
    // A value too large for a double, such as "1e999", reads as infinity and is refused.
    return std::isfinite(std::strtod(plain.c_str(), nullptr));
}

std::string FullDigitsFormat(std::string_view text)
{
    constexpr std::size_t kGeneralDigits = 11;
    std::size_t whole = 0, decimals = 0;
    bool point = false;
    for (char c : text) {
        if (c == 'e' || c == 'E') return {};   // shown with its exponent anyway
        if (c == '.') point = true;
        else if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        else if (point) ++decimals;
        else if (whole > 0 || c != '0') ++whole;
    }
    // "1234567890.25" has 10 + 2 = 12 digits and gets "0.00"; "12345678.90" has 10 and stays
    // general.
    if (whole + decimals <= kGeneralDigits) return {};
    return decimals ? "0." + std::string(decimals, '0') : "0";
}

double AmountTextToFloat(std::string_view text)
{
    std::string t(text);
    // "1,234.50" becomes 1234.5, but "1,2" is too short and gives 0. Where the commas stand is not
    // checked.
    if (!IsNumberText(t, false) && t.size() > 3 && t.find(',') != std::string::npos) {
        std::string r;
        for (char c : t)
            if (c != ',') r += c;
        t = r;
    }
    if (!IsNumberText(t, false)) return 0;
    return std::strtod(t.c_str(), nullptr);
}

std::string CleanCellText(std::string_view text)
{
    std::string r;
    r.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\t') continue;
        // Two CR LF breaks in a row shrink to one: the first LF and the second CR go, leaving CR
        // and LF.
        if (c == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
            ++i;
            continue;
        }
        r += c;
    }
    return r;
}

} // namespace sheetex
