// Text helpers; case rules apply to ASCII letters only.
#include "StrUtils.h"

#include <cctype>

namespace {

inline char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline bool isTrimmed(char c)
{
    // Compared as unsigned so that the bytes of Chinese text, 0x80 and above, do not turn negative
    // and get trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = lower(c);
    return r;
}

// Compares byte by byte as unsigned after lowering, so '_' (95) sorts before 'A', which counts as
// 'a' (97), and non-ASCII text sorts after ASCII. When one text is the start of the other, the
// shorter comes first: "ab" before "ABC".
int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s)
{
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s)
{
    // The size test must come first: without it the subtraction could wrap and substr would throw.
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

namespace {

size_t findFrom(std::string_view s, std::string_view what, size_t from, bool ignoreCase)
{
    if (!ignoreCase)
        return s.find(what, from);
    // Matches string_view::find, which finds an empty text at from as long as that lies within s.
    // ContainsText is therefore true for an empty part.
    if (what.empty())
        return from <= s.size() ? from : std::string_view::npos;
    for (size_t i = from; i + what.size() <= s.size(); ++i)
        if (SameText(s.substr(i, what.size()), what))
            return i;
    return std::string_view::npos;
}

} // namespace

bool ContainsText(std::string_view s, std::string_view part)
{
    return findFrom(s, part, 0, true) != std::string_view::npos;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all, bool ignoreCase)
{
    // An empty from would be found at the same pos again and again, and the loop below would not
    // end when all is set.
    if (from.empty())
        return std::string(s);
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = findFrom(s, from, pos, ignoreCase);
        if (hit == std::string_view::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the hit in s, so inserted text is not searched again:
        // replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
        if (!all)
            break;
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> SplitString(std::string_view s, char delimiter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t hit = s.find(delimiter, start);
        if (hit == std::string_view::npos) {
            // What follows the last delimiter is a part too, so there is at least one: "" gives
            // one empty part, and "a," gives "a" and "".
            parts.emplace_back(s.substr(start));
            break;
        }
        parts.emplace_back(s.substr(start, hit - start));
        start = hit + 1;
    }
    return parts;
}

std::string JoinStrings(const std::vector<std::string>& parts, std::string_view delimiter)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out.append(delimiter);
        out.append(parts[i]);
    }
    return out;
}

std::string AnsiQuotedStr(std::string_view s, char quote)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += quote;
    for (char c : s) {
        out += c;
        // Doubling lets AnsiDequotedStr tell an inner quote from the closing one.
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// Undoes the doubling up to the closing quote and drops what follows it: 'a''b'x gives a'b.
// Without an opening or a closing quote the text comes back unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote)
{
    if (s.size() < 2 || s.front() != quote)
        return std::string(s);
    std::string out;
    size_t i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            return out;  // closing quote
        }
        out += s[i++];
    }
    return std::string(s);  // no closing quote: not a quoted text
}
