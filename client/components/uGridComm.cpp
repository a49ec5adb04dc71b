// The editors' keystroke filter. The text is checked as it would read after
// the key: the selected part removed and the key put at the selection start.
#include "uGridComm.h"
#include "Gbk.h"
#include "KarstOther.h"
#include "SGrids.h"
#include "Ui.h"
#include <QString>

namespace karst::components::Internal {
namespace {
// Encodes one character as UTF-8, so that NumericKeyPasses can look it up in AllowedChars as a
// whole byte sequence. The size of the code point picks one to four bytes: U+4E2D falls in the
// three-byte branch and gives E4 B8 AD.
std::string utf8Of(char32_t ch)
{
    std::string s;
    if (ch < 0x80) s += char(ch);
    else if (ch < 0x800) {
        s += char(0xC0 | (ch >> 6));
        s += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        s += char(0xE0 | (ch >> 12));
        s += char(0x80 | ((ch >> 6) & 0x3F));
        s += char(0x80 | (ch & 0x3F));
    } else {
        s += char(0xF0 | (ch >> 18));
        s += char(0x80 | ((ch >> 12) & 0x3F));
        s += char(0x80 | ((ch >> 6) & 0x3F));
        s += char(0x80 | (ch & 0x3F));
    }
    return s;
}
} // namespace

bool NumericKeyPasses(const std::string& text, int selStart, int selLength, char32_t Key,
                      const std::string& AllowedChars, bool IsNumber, int IntDigits, int Decimals, bool Inclusive,
                      bool CheckMax, double MaxValue, bool CheckMin, double MinValue, bool CheckControlChars)
{
    // Codes below 32, such as Backspace (8), pass here before the set and number checks, unless
    // CheckControlChars asks for them to be tested like other keys.
    if (!CheckControlChars && Key < 32) return true;
    const std::string key = utf8Of(Key);
    // An empty set puts no limit on characters. With a set given, key 0 is refused outright.
    if (!AllowedChars.empty() && (Key == 0 || AllowedChars.find(key) == std::string::npos)) return false;
    if (!IsNumber) return true;
    // The text after the key, in characters (the selection counts in them).
    QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The start is clamped first because the limit on the length depends on it: with 5 characters,
    // start 3 and length 9, the length becomes 2.
    selStart = std::clamp(selStart, 0, int(q.size()));
    selLength = std::clamp(selLength, 0, int(q.size()) - selStart);
    q.remove(selStart, selLength);
    q.insert(selStart, QString::fromUcs4(&Key, 1));
    const QByteArray u = q.toUtf8();
    const std::string t(u.constData(), size_t(u.size()));
    double v = 0;
    try {
        v = StrToFloatMask(t, "0.00000000");
    } catch (const std::exception&) {
        return false;
    }
    // Positions and lengths in bytes, as the text is stored.
    const int len = int(gbk::byteLength(t));
    const size_t dotAt = t.find('.');
    // d is the one-based byte position of the dot, or 0 without one. For 123.45, len is 6 and d is
    // 4, giving d - 1 = 3 integer digits and len - d = 2 decimals.
    const int d = dotAt == std::string::npos ? 0 : int(gbk::byteLength(t.substr(0, dotAt))) + 1;
    if (IntDigits >= 0) {
        if (d == 0 && len > IntDigits) return false;
        if (d != 0 && d - 1 > IntDigits) return false;
    }
    if (Decimals >= 0 && d != 0 && len - d > Decimals) return false;
    // Inclusive decides whether the limit itself is accepted: with MaxValue 100, the value 100
    // passes when it is true and is refused when it is false.
    if (CheckMax && (Inclusive ? v > MaxValue : v >= MaxValue)) return false;
    if (CheckMin && (Inclusive ? v < MinValue : v <= MinValue)) return false;
    return true;
}
} // namespace karst::components::Internal

// Without an edit the key is judged as the first character of an empty text. Key is changed in
// place only on refusal.
void FilterNumericKey(TEdit* Edit, char32_t& Key, const std::string& AllowedChars, bool IsNumber, int IntDigits,
                      int Decimals, bool Inclusive, bool CheckMax, double MaxValue, bool CheckMin, double MinValue,
                      bool CheckControlChars)
{
    std::string text;
    int selStart = 0, selLength = 0;
    if (Edit) {
        text = Edit->GetText();
        selStart = Edit->GetSelStart();
        selLength = Edit->GetSelLength();
    }
    if (!karst::components::Internal::NumericKeyPasses(text, selStart, selLength, Key, AllowedChars, IsNumber,
                                                      IntDigits, Decimals, Inclusive, CheckMax, MaxValue, CheckMin,
                                                      MinValue, CheckControlChars)) {
        Key = 0;
        karst::components::Internal::Beep();
    }
}
