// TDateTime arithmetic, formatting and parsing.
//
// Day 0 is 1899-12-30. The split into date and time follows the class
// library: the value is rounded to whole milliseconds first, so 23:59:59.9996
// becomes the next day rather than a time of 24:00.
#include "DateTime.h"

#include "Exceptions.h"
#include "Format.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

// Milliseconds are the working unit here: toStamp splits a value by this constant, and EncodeTime
// and TimeOf divide by it to get back to a fraction of a day.
constexpr std::int64_t kMSecsPerDay = 86400000;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 10 and 11 of the year before, so a leap day is the last
    // day of its counting year and no later month has to allow for it.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, so yoe stays within
    // 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
    // 61, 92 and so on. In unsigned arithmetic the -3 wraps and still gives the right result for m
    // > 2.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year cycle has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
    // For 1899-12-30 the sum is 584388 + 109511 - 719468 = -25569.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same 400-year cycles and years that start in March. The two
// must be changed together, or dates no longer survive an encode and decode.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term keeps the final day of the
    // cycle, doe 146096, in year 399 instead of spilling into year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted with the year before, so they move on to the next civil year
    // here.
    y = static_cast<int>(yy + (m <= 2));
}

// The value is -25569. TryEncodeDate subtracts it and DecodeDate adds it, which moves between the
// 1970 count and the 1899 count.
const std::int64_t kEpochOffset = daysFromCivil(1899, 12, 30);  // 1899-12-30 relative to 1970-01-01

struct Stamp {
    std::int64_t days;  // since 1899-12-30
    std::int64_t msec;  // of the day, 0 .. kMSecsPerDay-1
};

// Both parts come from the one rounded total, so they cannot disagree at midnight. The day is cut
// toward zero and the time is taken from the absolute value, so before day 0 the fraction still
// counts forward from midnight: -1.25 gives day -1 (1899-12-29) and 06:00, not 18:00 of the day
// before.
Stamp toStamp(TDateTime dt)
{
    const double total = std::round(dt * static_cast<double>(kMSecsPerDay));
    const auto t = static_cast<std::int64_t>(total);
    Stamp s;
    s.days = t / kMSecsPerDay;
    s.msec = (t < 0 ? -t : t) % kMSecsPerDay;
    return s;
}

const char* const kMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                     "七月", "八月", "九月", "十月", "十一月", "十二月"};
const char* const kDayNames[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

// Fills with zeros up to the width but never cuts, so a longer number comes out whole.
std::string pad(int v, int width)
{
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

void formatInto(std::string& out, std::string_view f, TDateTime dt, int depth);

} // namespace

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A month outside 1..12 gives 0, so no day number can be valid in it; IncMonth relies on getting
// an answer without an exception.
int DaysInAMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool IsValidDate(int y, int m, int d)
{
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInAMonth(y, m);
}

// On failure `out` is left as it was, so a caller must check the result before using it.
bool TryEncodeDate(int y, int m, int d, TDateTime& out)
{
    if (!IsValidDate(y, m, d))
        return false;
    out = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpochOffset);
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime r;
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw EConvertError("Invalid argument to time encode");
    // The 60.0 turns the whole sum into double arithmetic. 06:00 becomes 21600000 / 86400000 =
    // 0.25.
    return (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / static_cast<double>(kMSecsPerDay);
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d)
{
    civilFromDays(toStamp(dt).days + kEpochOffset, y, m, d);
}

// Peels the units off the millisecond count from the smallest up, so the order of the steps
// matters: each division leaves the count in the next larger unit.
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms)
{
    std::int64_t t = toStamp(dt).msec;
    ms = static_cast<int>(t % 1000);
    t /= 1000;
    s = static_cast<int>(t % 60);
    t /= 60;
    n = static_cast<int>(t % 60);
    h = static_cast<int>(t / 60);
}

TDateParts DecodeDate(TDateTime dt)
{
    TDateParts p;
    DecodeDate(dt, p.Year, p.Month, p.Day);
    return p;
}

TTimeParts DecodeTime(TDateTime dt)
{
    TTimeParts p;
    DecodeTime(dt, p.Hour, p.Min, p.Sec, p.MSec);
    return p;
}

TDateTime Now()
{
    using namespace std::chrono;
    // The seconds and the milliseconds both come from this single reading, so they belong to the
    // same instant. Two readings could straddle a second. The calendar fields are local time.
    const auto now = system_clock::now();
    const std::time_t tt = system_clock::to_time_t(now);
    std::tm lt{};
    localtime_r(&tt, &lt);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, ms);
}

TDateTime Date() { return DateOf(Now()); }
TDateTime DateOf(TDateTime dt) { return static_cast<double>(toStamp(dt).days); }
// The result is never negative, even for values before day 0, because toStamp takes the time from
// the absolute value.
TDateTime TimeOf(TDateTime dt) { return static_cast<double>(toStamp(dt).msec) / kMSecsPerDay; }

int DayOfWeek(TDateTime dt)
{
    // 1899-12-30 was a Saturday.
    std::int64_t d = toStamp(dt).days;
    // Adding 7 lifts the negative remainder of an early day into range, and 6 places day 0 on
    // Saturday. Day 0 gives 13 % 7 = 6 and returns 7; day 1 gives 0 and returns 1, a Sunday.
    int w = static_cast<int>(((d % 7) + 7 + 6) % 7);  // 0 = Sunday
    return w + 1;
}

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // Counts months from year 0 so that the carry into years is a plain division. For 2024-01-31
    // plus one month, 24288 + 0 + 1 = 24289 gives year 2024 and month 2, and the day is clipped
    // from 31 to 29.
    int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    d = std::min(d, DaysInAMonth(y, m));
    TDateTime r;
    // Reached when the shift leaves the years 1..9999.
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError("Invalid argument to date encode");
    return r + TimeOf(dt);
}

// The time of day is dropped, so the result is midnight on the first.
TDateTime StartOfTheMonth(TDateTime dt)
{
    auto p = DecodeDate(dt);
    return EncodeDate(p.Year, p.Month, 1);
}

TDateTime EndOfTheMonth(TDateTime dt)
{
    auto p = DecodeDate(dt);
    return EncodeDate(p.Year, p.Month, DaysInAMonth(p.Year, p.Month));
}

int YearOf(TDateTime dt) { return DecodeDate(dt).Year; }
int MonthOf(TDateTime dt) { return DecodeDate(dt).Month; }
int DayOf(TDateTime dt) { return DecodeDate(dt).Day; }

namespace {

// Only the text from `s` is lowered, so `what` must be given in lower case or it can never match.
bool startsWithNoCase(std::string_view s, size_t i, std::string_view what)
{
    if (i + what.size() > s.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != what[k])
            return false;
    return true;
}

// Walks the pattern once, taking a run of equal letters at a time and appending to `out`. The
// short forms c, t, tt, ddddd and dddddd are expanded by a nested call with a longer pattern, and
// `depth` bounds that nesting.
void formatInto(std::string& out, std::string_view f, TDateTime dt, int depth)
{
    int y, mo, d, h, n, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, n, s, ms);
    bool afterHour = false;
    // Whether the pattern has an am/pm marker: hours then count 1..12.
    bool twelve = false;
    // The whole pattern is searched before any output because the marker normally follows the hour
    // it affects, as in "hh:nn am/pm".
    for (size_t k = 0; k < f.size(); ++k)
        if (startsWithNoCase(f, k, "am/pm") || startsWithNoCase(f, k, "a/p") || startsWithNoCase(f, k, "ampm"))
            twelve = true;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The run ignores case. A case below may lower `run` to hand back letters it did not use,
        // since the loop advances by it at the end.
        size_t run = 1;
        while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc)
            ++run;
        switch (lc) {
        case '\'':
        case '"': {
            // A quote without a partner takes the rest of the pattern as literal text. Leaving
            // through `continue` keeps afterHour, so the mm in "hh'h'mm" still means minutes.
            size_t close = f.find(c, i + 1);
            if (close == std::string_view::npos)
                close = f.size();
            out.append(f.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        case 'y':
            out += run <= 2 ? pad(y % 100, 2) : pad(y, 4);
            break;
        case 'm':
            // In "yyyy-mm-dd hh:mm" the first mm is the month and the second the minutes, because
            // only the second follows an hour. Three or more letters give the month name even
            // there.
            if (afterHour && run <= 2) {
                out += run == 1 ? std::to_string(n) : pad(n, 2);
            } else if (run == 1) {
                out += std::to_string(mo);
            } else if (run == 2) {
                out += pad(mo, 2);
            } else {
                out += kMonthNames[mo - 1];
                run = std::min<size_t>(run, 4);
            }
            afterHour = false;
            break;
        // One or two letters give the day number, three or four the weekday name, five the short
        // date, and six or more the long date, which uses up six letters.
        case 'd':
            if (run == 1)
                out += std::to_string(d);
            else if (run == 2)
                out += pad(d, 2);
            else if (run <= 4)
                out += kDayNames[DayOfWeek(dt) - 1];
            else if (run == 5 && depth < 2)
                formatInto(out, "yyyy-mm-dd", dt, depth + 1);
            else if (depth < 2)
                formatInto(out, "yyyy'年'm'月'd'日'", dt, depth + 1), run = 6;
            break;
        case 'h': {
            int hh = h;
            if (twelve) {
                // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
                hh = h % 12;
                if (hh == 0)
                    hh = 12;
            }
            out += run == 1 ? std::to_string(hh) : pad(hh, 2);
            run = std::min<size_t>(run, 2);
            // Leaves through `continue` so that the reset below the switch does not clear this
            // flag at once.
            afterHour = true;
            i += run;
            continue;
        }
        case 'n':
            out += run == 1 ? std::to_string(n) : pad(n, 2);
            run = std::min<size_t>(run, 2);
            break;
        case 's':
            out += run == 1 ? std::to_string(s) : pad(s, 2);
            run = std::min<size_t>(run, 2);
            break;
        case 'z':
            out += run >= 3 ? pad(ms, 3) : std::to_string(ms);
            run = run >= 3 ? 3 : 1;
            break;
        case 't':
            if (depth < 2)
                formatInto(out, run == 1 ? "hh:nn" : "hh:nn:ss", dt, depth + 1);
            run = std::min<size_t>(run, 2);
            break;
        case 'c':
            if (depth < 2) {
                formatInto(out, "yyyy-mm-dd", dt, depth + 1);
                // At exact midnight the time is left out, so a pure date prints without
                // "00:00:00".
                if (TimeOf(dt) != 0.0) {
                    out += ' ';
                    formatInto(out, "hh:nn:ss", dt, depth + 1);
                }
            }
            run = 1;
            break;
        case 'a':
            // The marker's first letter decides the case of the output. The test uses the 24-hour
            // value h, not the 12-hour one printed.
            if (startsWithNoCase(f, i, "am/pm")) {
                const bool upper = std::isupper(static_cast<unsigned char>(f[i]));
                out += h < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                run = 5;
            } else if (startsWithNoCase(f, i, "a/p")) {
                const bool upper = std::isupper(static_cast<unsigned char>(f[i]));
                out += h < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
                run = 3;
            } else if (startsWithNoCase(f, i, "ampm")) {
                out += h < 12 ? "上午" : "下午";
                run = 4;
            } else {
                out += c;
                run = 1;
            }
            break;
        case '/':
            out += '-';
            run = 1;
            break;
        default:
            out += c;
            run = 1;
            break;
        }
        // Only colons and blanks may stand between the hour and an "m" that means minutes; another
        // unquoted character makes the next "m" a month again.
        if (lc != 'm' && lc != 'h')
            afterHour = afterHour && (lc == ':' || lc == ' ');
        i += run;
    }
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt)
{
    std::string out;
    if (format.empty())
        format = "c";
    formatInto(out, format, dt, 0);
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("yyyy-mm-dd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

namespace {

// Reads at most maxDigits digits and leaves `i` on the first character not used, so a surplus
// digit fails the caller's next check. The callers' limit of four digits or fewer also keeps the
// sum far from overflow.
bool readNumber(std::string_view s, size_t& i, int maxDigits, int& out)
{
    size_t start = i;
    int v = 0;
    while (i < s.size() && i - start < static_cast<size_t>(maxDigits) && std::isdigit(static_cast<unsigned char>(s[i]))) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    out = v;
    return i > start;
}

} // namespace

// Reads the date, then an optional time, with one index moving forward through the trimmed text.
// `out` is written only at the end, so a failed parse leaves it unchanged.
bool TryStrToDateTime(std::string_view text, TDateTime& out)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string_view s = text.substr(b, e - b);
    size_t i = 0;
    int y = 0, m = 0, d = 0;
    // yyyymmdd
    size_t digits = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits])))
        ++digits;
    // Exactly eight leading digits select the compact form, as in "20240305 14:30"; other counts
    // go to the separated form, where one-digit months and days also pass, as in "2024-3-5".
    if (digits == 8) {
        readNumber(s, i, 4, y);
        readNumber(s, i, 2, m);
        readNumber(s, i, 2, d);
    } else {
        if (!readNumber(s, i, 4, y) || i >= s.size())
            return false;
        const char sep = s[i];
        if (sep != '-' && sep != '/' && sep != '.')
            return false;
        ++i;
        // The second separator must equal the first, so "2024-03/05" is refused.
        if (!readNumber(s, i, 2, m) || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!readNumber(s, i, 2, d))
            return false;
    }
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date))
        return false;
    double time = 0;
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T')
            return false;
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T'))
            ++i;
        int h = 0, n = 0, sec = 0, ms = 0;
        if (!readNumber(s, i, 2, h) || i >= s.size() || s[i] != ':')
            return false;
        ++i;
        if (!readNumber(s, i, 2, n))
            return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!readNumber(s, i, 2, sec))
                return false;
            if (i < s.size() && s[i] == '.') {
                ++i;
                size_t st = i;
                if (!readNumber(s, i, 3, ms))
                    return false;
                // Scales a short fraction to milliseconds: ".5" reads 5 and becomes 500, ".25"
                // becomes 250. Digits after the third are skipped without rounding.
                for (size_t k = i - st; k < 3; ++k)
                    ms *= 10;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                    ++i;
            }
        }
        // These range checks make the parse return false; without them EncodeTime would throw.
        if (i != s.size() || h > 23 || n > 59 || sec > 59)
            return false;
        time = EncodeTime(h, n, sec, ms);
    }
    out = date + time;
    return true;
}

// A time part is dropped but must still be valid: "2024-03-05 25:00" fails.
bool TryStrToDate(std::string_view text, TDateTime& out)
{
    TDateTime dt;
    if (!TryStrToDateTime(text, dt))
        return false;
    out = DateOf(dt);
    return true;
}

TDateTime StrToDate(std::string_view text)
{
    TDateTime r;
    if (!TryStrToDate(text, r))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return r;
}

TDateTime StrToDateTime(std::string_view text)
{
    TDateTime r;
    if (!TryStrToDateTime(text, r))
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return r;
}

TDateTime StrToDateDef(std::string_view text, TDateTime def)
{
    TDateTime r;
    return TryStrToDate(text, r) ? r : def;
}
