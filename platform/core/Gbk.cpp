// GBK conversion tables and the database collation.
//
// The tables are built once, on first use, from the C library's iconv: the
// decode table maps every two-byte GBK code (lead 0x81-0xFE, trail
// 0x40-0xFE without 0x7F) to its BMP code point; the encode table is its
// reverse. Conversions then run on plain table look-ups, which is several
// times faster than iconv and lets a bad byte be replaced instead of
// stopping the conversion.
#include "Gbk.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace gbk {
namespace {

constexpr int kLeadMin = 0x81, kLeadMax = 0xFE;
constexpr int kTrailMin = 0x40, kTrailMax = 0xFE;
constexpr int kTrailSpan = kTrailMax - kTrailMin + 1;
constexpr char32_t kReplacement = 0xFFFD;

struct Tables {
    std::array<std::uint16_t, (kLeadMax - kLeadMin + 1) * kTrailSpan> decode{};  // 0 = none
    std::array<std::uint16_t, 0x10000> encode{};  // 0 = none; else lead<<8|trail
    std::uint16_t single80 = 0;                   // what 0x80 decodes to, if anything

    Tables()
    {
        iconv_t cd = iconv_open("UCS-2LE", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;  // no GBK in this C library: every non-ASCII byte becomes U+FFFD
        auto convert = [&](const char* in, size_t inLen) -> std::uint16_t {
            char inBuf[2];
            std::memcpy(inBuf, in, inLen);
            char outBuf[8];
            char* ip = inBuf;
            char* op = outBuf;
            size_t il = inLen, ol = sizeof outBuf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || op - outBuf != 2)
                return 0;
            return static_cast<std::uint16_t>(static_cast<unsigned char>(outBuf[0]) |
                                              (static_cast<unsigned char>(outBuf[1]) << 8));
        };
        for (int lead = kLeadMin; lead <= kLeadMax; ++lead) {
            for (int trail = kTrailMin; trail <= kTrailMax; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                std::uint16_t cp = convert(pair, 2);
                if (cp < 0x80 || cp == kReplacement)
                    continue;
                decode[(lead - kLeadMin) * kTrailSpan + (trail - kTrailMin)] = cp;
                if (encode[cp] == 0)
                    encode[cp] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
        const char euro = static_cast<char>(0x80);
        single80 = convert(&euro, 1);
        iconv_close(cd);
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// Decodes one UTF-8 character at s[i]; advances i. Returns -1 for a
// malformed sequence (i then moves past one byte).
inline std::int32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    unsigned c = p[i];
    if (c < 0x80) {
        ++i;
        return static_cast<std::int32_t>(c);
    }
    int len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++i;
        return -1;
    }
    if (i + len > n) {
        ++i;
        return -1;
    }
    for (int k = 1; k < len; ++k) {
        unsigned cc = p[i + k];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return -1;
    }
    i += len;
    return static_cast<std::int32_t>(cp);
}

inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// GBK code of a code point: 0 when GBK has none.
inline std::uint16_t encodeOf(const Tables& t, std::int32_t cp)
{
    return (cp >= 0x80 && cp < 0x10000) ? t.encode[static_cast<size_t>(cp)] : 0;
}

// Bytes the character takes in GBK: 1 for ASCII and for the '?' that
// replaces a character GBK lacks, 2 otherwise.
inline size_t gbkWidth(const Tables& t, std::int32_t cp)
{
    if (cp >= 0 && cp < 0x80)
        return 1;
    return encodeOf(t, cp) > 0xFF ? 2 : 1;
}

// Decodes the GBK character at s[i]; advances i; returns the code point or
// U+FFFD for a byte that does not decode.
inline char32_t decodeAt(const Tables& t, std::string_view s, size_t& i, bool& bad)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    unsigned c = p[i];
    bad = false;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (c == 0x80 && t.single80) {
        ++i;
        return t.single80;
    }
    if (c >= kLeadMin && c <= kLeadMax && i + 1 < s.size()) {
        unsigned tr = p[i + 1];
        if (tr >= kTrailMin && tr <= kTrailMax && tr != 0x7F) {
            std::uint16_t cp = t.decode[(c - kLeadMin) * kTrailSpan + (tr - kTrailMin)];
            i += 2;
            if (cp)
                return cp;
            bad = true;
            return kReplacement;
        }
    }
    // A lone lead byte, or one followed by a byte that cannot be a trail
    // byte: replace it and decode the next byte on its own.
    ++i;
    bad = true;
    return kReplacement;
}

} // namespace

std::string fromUtf8(std::string_view utf8)
{
    const Tables& t = tables();
    std::string out;
    out.resize(utf8.size());
    size_t o = 0;
    size_t i = 0;
    const size_t n = utf8.size();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    while (i < n) {
        if (p[i] < 0x80) {
            out[o++] = static_cast<char>(p[i++]);
            continue;
        }
        std::int32_t cp = nextCodePoint(utf8, i);
        std::uint16_t code = cp < 0 ? 0 : encodeOf(t, cp);
        if (code > 0xFF) {
            out[o++] = static_cast<char>(code >> 8);
            out[o++] = static_cast<char>(code & 0xFF);
        } else if (cp >= 0 && cp == t.single80 && t.single80) {
            out[o++] = static_cast<char>(0x80);
        } else {
            out[o++] = '?';
        }
    }
    out.resize(o);  // GBK is never longer than UTF-8 for the same text
    return out;
}

bool holds(std::string_view utf8) { return toUtf8(fromUtf8(utf8)) == utf8; }

std::string toUtf8(std::string_view bytes)
{
    const Tables& t = tables();
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    size_t i = 0;
    const size_t n = bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    bool bad;
    while (i < n) {
        if (p[i] < 0x80) {
            out.push_back(static_cast<char>(p[i++]));
            continue;
        }
        appendUtf8(out, decodeAt(t, bytes, i, bad));
    }
    return out;
}

std::size_t byteLength(std::string_view utf8)
{
    const Tables& t = tables();
    size_t total = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            ++total;
            continue;
        }
        total += gbkWidth(t, nextCodePoint(utf8, i));
    }
    return total;
}

std::string leftBytes(std::string_view utf8, std::size_t maxBytes)
{
    return midBytes(utf8, 0, maxBytes);
}

std::string midBytes(std::string_view utf8, std::size_t start, std::size_t count)
{
    const Tables& t = tables();
    size_t pos = 0;  // GBK offset of the current character
    size_t i = 0;
    size_t from = std::string_view::npos, to = utf8.size();
    const size_t end = count > SIZE_MAX - start ? SIZE_MAX : start + count;
    while (i < utf8.size()) {
        size_t ci = i;
        size_t w = gbkWidth(t, nextCodePoint(utf8, i));
        if (pos >= start && from == std::string_view::npos)
            from = ci;
        if (pos + w > end) {
            to = ci;
            break;
        }
        pos += w;
    }
    if (from == std::string_view::npos || from > to)
        return {};
    return std::string(utf8.substr(from, to - from));
}

int collate(std::string_view a, std::string_view b)
{
    // Trailing blanks do not count.
    while (!a.empty() && a.back() == ' ')
        a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ')
        b.remove_suffix(1);
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    size_t i = 0, j = 0;
    const size_t na = a.size(), nb = b.size();
    // Fast path over the common ASCII prefix.
    while (i < na && j < nb && pa[i] < 0x80 && pb[j] < 0x80) {
        unsigned ca = pa[i], cb = pb[j];
        if (ca != cb) {
            if (ca - 'A' < 26u)
                ca += 32;
            if (cb - 'A' < 26u)
                cb += 32;
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    const Tables& t = tables();
    // The key of one character: ASCII folded to lower case as one byte; a
    // GBK character as its two bytes; a character GBK lacks after all GBK
    // characters, in code-point order.
    auto key = [&](std::string_view s, size_t& k) -> std::uint32_t {
        std::int32_t cp = nextCodePoint(s, k);
        if (cp < 0)
            return 0x1FFFFFu;  // malformed byte: sorts last
        if (cp < 0x80) {
            unsigned c = static_cast<unsigned>(cp);
            if (c - 'A' < 26u)
                c += 32;
            return c << 8;  // compares below every two-byte code (lead >= 0x81)
        }
        std::uint16_t code = encodeOf(t, cp);
        if (code > 0xFF)
            return code;
        return 0x10000u + static_cast<std::uint32_t>(cp);
    };
    while (i < na && j < nb) {
        std::uint32_t ka = key(a, i);
        std::uint32_t kb = key(b, j);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    return 0;
}

bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (nextCodePoint(bytes, i) < 0)
            return false;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes)
{
    if (isUtf8(bytes))
        return std::string(bytes);
    return toUtf8(bytes);
}

} // namespace gbk
