// TDateTime: days since 1899-12-30 as a double, the fraction being the time
// of day, with the class library's encode/decode, formatting and parsing.
// Date texts in this system are "yyyy-mm-dd" (and "yyyy-mm-dd hh:nn:ss").
#pragma once
#include <string>
#include <string_view>

using TDateTime = double;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
};
struct TTimeParts {
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// Throw EConvertError for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
TDateParts DecodeDate(TDateTime dt);
TTimeParts DecodeTime(TDateTime dt);

TDateTime Now();
TDateTime Date();     // today at midnight
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int DayOfWeek(TDateTime dt);   // 1 = Sunday … 7 = Saturday
TDateTime IncMonth(TDateTime dt, int months = 1);  // day clipped to month end
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);            // last day, midnight
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);

// The class library's pattern letters: y yy yyyy, m mm mmm mmmm, d dd ddd
// dddd, h hh, n nn, s ss, z zzz, am/pm a/p ampm, "c" (date and time),
// "ddddd" short date, "t"/"tt" times, quoted literals '…' and "…", and the
// separators "/" (date separator "-") and ":" (time separator ":").
// "m" right after "h"/"hh" means minutes.
std::string FormatDateTime(std::string_view format, TDateTime dt);

std::string DateToStr(TDateTime dt);        // "yyyy-mm-dd"
std::string TimeToStr(TDateTime dt);        // "hh:nn:ss"
std::string DateTimeToStr(TDateTime dt);    // "yyyy-mm-dd hh:nn:ss" (date only at midnight)

// Parses "yyyy-mm-dd", "yyyy/mm/dd", "yyyy.mm.dd" and "yyyymmdd", with an
// optional time "hh:nn[:ss[.zzz]]" after a blank or 'T'. Leading and
// trailing blanks are ignored.
bool TryStrToDateTime(std::string_view text, TDateTime& out);
bool TryStrToDate(std::string_view text, TDateTime& out);  // the time part, if any, is dropped
TDateTime StrToDate(std::string_view text);        // EConvertError "'x' is not a valid date"
TDateTime StrToDateTime(std::string_view text);    // EConvertError "'x' is not a valid date and time"
TDateTime StrToDateDef(std::string_view text, TDateTime def);
