// The small helpers that nearly every client form calls: tolerant reading of
// typed numbers, rounding to the account set's number formats, date texts,
// the program folder and its configuration file, the machine's name and
// address, a few text utilities and the quick-search code of a name.
//
// Texts are UTF-8; where a length or a position is counted in bytes, it is
// counted in the text's GBK form, the way operators' data is measured
// everywhere in the system. None of these functions keeps state of its own
// apart from the number formats and digit counts below.
#pragma once

#include "DateTime.h"
#include "Format.h"
#include "Host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Number formats and digit counts of the open account set. The session loader
// sets them after each login (SetNumberDigits); until then they hold the
// defaults below (two decimals each), so code that runs before a login, or
// a test, rounds the way a fresh account set would.
// ---------------------------------------------------------------------------
extern std::string QtyFormat;        // letter N: quantities ("NumDigit")
extern std::string PriceFormat;      // letter P: prices ("PriceDigit")
extern std::string AmountFormat;     // letter A: amounts ("AmountDigit")
extern std::string TaxFormat;        // letter T: tax values ("TaxDigit")
extern std::string DiscountFormat;   // letter D: discount and tax rates ("DiscountDigit")

extern int QtyDecimals;
extern int PriceDecimals;
extern int AmountDecimals;
extern int TaxDecimals;
extern int DiscountDecimals;

inline constexpr int DefaultNumberDigits = 2;

// Sets the five digit counts and the formats built from them: "0." followed
// by as many "0" as the digit count ("0." for 0, which rounds to whole
// numbers). A negative count counts as 0.
void SetNumberDigits(int qtyDigits, int priceDigits, int amountDigits, int taxDigits,
                     int discountDigits);

// ---------------------------------------------------------------------------
// Rounding and text to number
// ---------------------------------------------------------------------------

// x written with as many decimals as the format has zeros after its point
// (half away from zero, on the value's 18-significant-digit decimal
// expansion) and read back: RoundWithFormat("0.00", 2.675) is 2.67 because
// the double 2.675 lies just below 2.675.
double RoundWithFormat(std::string_view format, double x);

// The tolerant scan (leading blanks, an optional "-", digits with one point
// and an exponent; the rest of the text is ignored), then rounded with the
// format after a round trip through the shortest decimal text, so a typed
// 2.675 gives 2.68. A blank text gives 0; a scanned text that is no number
// ("1e-", ".") gives 0.
double StrToFloatLoose(std::string_view text, std::string_view format);
// The same scan rounded with the format directly; a scanned text that is no
// number raises EConvertError.
double StrToFloatMask(std::string_view text, std::string_view format);
// StrToFloatMask with "0." plus `digits` zeros ("0" when digits <= 0).
double StrToFloatDigits(std::string_view text, int digits);

double StrToQty(std::string_view text);        // QtyFormat
double StrToPrice(std::string_view text);      // PriceFormat
double StrToAmount(std::string_view text);     // AmountFormat
double StrToDiscount(std::string_view text);   // DiscountFormat
double StrToTaxRate(std::string_view text);    // DiscountFormat as well

// StrToIntLoose: see Format.h.
// "-" first: minus StrToIntLoose of the rest; else StrToIntLoose.
int StrToIntLooseSigned(std::string_view text);
// The whole text as an integer (leading blanks, a sign, "$" or "0x"
// hexadecimal); 0 when any of it does not convert.
int ValInt(std::string_view text);
// StrToFloatLoose with eight decimals, then RoundByKindToStr.
void NormalizeNumberText(std::string_view text, char letter, std::string& out);

// ---------------------------------------------------------------------------
// Number to text: the shortest decimal text of at most 15 significant digits
// ---------------------------------------------------------------------------

// x rounded with the format of letter A, D, N, P or T; any other letter
// leaves `out` as it was.
void RoundByKindToStr(char letter, std::string& out, double x);
void QtyToStr(std::string& out, double x);
void AmountToStr(std::string& out, double x);
// An amount as printed and shown in statements: rounded to the set's
// amount digits with all of them written ("166312.50", "0.00").
std::string AmountFixedText(double x);
void PriceToStr(std::string& out, double x);
void DiscountToStr(std::string& out, double x);
void TaxToStr(std::string& out, double x);
// Rounded to `digits` decimals (whole numbers when digits <= 0).
double RoundToDigits(int digits, double x);
void RoundToDigitsStr(int digits, std::string& out, double x);
// QtyToStr(a / b); an empty text when b is 0.
void RatioQtyToStr(std::string& out, double a, double b);
void FloatToText(std::string& out, double x);
// StrToIntLoose of the decimal text of x up to its point (negative values
// give 0).
int FloatIntPart(double x);

// ---------------------------------------------------------------------------
// Dates. A date is a TDateTime day count (day 0 = 1899-12-30); the
// interchange text is "yyyy-mm-dd". The system date separator is "-" and
// the short-date order year, month, day.
// ---------------------------------------------------------------------------
void DateToText(std::string& out, TDateTime date);
void DayNumberToDateText(int day, std::string& out);
// Characters 1-4, 6-7 and 9-10 joined with the date separator and parsed
// by the short-date rules; the whole days. A blank text first shows the
// message "ERROR EMPTY DATESTRING!"; a text that is no date raises
// EConvertError.
int DateTextToDayNumber(std::string_view text);
// Characters 1-4, 6-7 and 9-10 joined with the date separator.
void ToLocalDateText(std::string_view text, std::string& out);
// False only for a strict "yyyy-mm-dd" date (the separators are not
// examined, nor anything after the tenth character).
bool IsBadDateText(std::string_view text);
// IsBadDateText; when bad and `show` is set, tells the operator the right
// form. True when the text is bad.
bool CheckDateText(std::string_view text, bool show);
// The text by the short-date rules (leading and trailing blanks allowed,
// two-digit years placed within 50 years of today, a year-less "m-d" in
// the current year); `def` when it is no date or does not use the whole
// text.
TDateTime StrToDateDefault(std::string_view text, TDateTime def);

// ---------------------------------------------------------------------------
// Interchange files (bill and voucher imports). Their checks refuse a file
// before anything is written; the rules they share live here.
// ---------------------------------------------------------------------------
// A figure of an interchange file is below this in size: far above any
// amount the books hold, far below where a double loses its cents.
inline constexpr double ImportNumberLimit = 1e12;
enum class TImportNumber { Ok, NotNumber, OutOfRange };
// A decimal number text ("-12.5", "1e3"; blanks around it allowed; empty
// reads 0), finite and below ImportNumberLimit in size.
TImportNumber ReadImportNumber(std::string_view text, double& out);
// A strict "yyyy-mm-dd" text naming a day of the calendar.
bool IsCalendarDate(std::string_view text);
// The lines of a file's bytes: CR LF, LF and CR end a line alike.
std::vector<std::string_view> SplitFileLines(std::string_view bytes);
// A line of GBK bytes as UTF-8; false when it holds bytes that are not GBK.
bool GbkLineToUtf8(std::string_view bytes, std::string& utf8);
// Whether an interchange file, written in GBK, was saved again as UTF-8 by
// an editor: it starts with the UTF-8 byte-order mark (taken off `bytes`
// then), or it is UTF-8 throughout and its first line holds `heading` as
// UTF-8 (a GBK heading never reads so).
bool InterchangeFileIsUtf8(std::string_view& bytes, std::string_view heading);
// A line of an interchange file as UTF-8; false when it holds bytes of no
// character of the file's encoding.
bool InterchangeLineToUtf8(std::string_view bytes, bool utf8, std::string& text);

// ---------------------------------------------------------------------------
// Folders, configuration and machine
// ---------------------------------------------------------------------------

// Which program's home folder stands in for "the program's folder"; the
// client's unless the application server says otherwise at start-up.
void SetExeDirProgram(karst::Program program);
// The program's home folder, without a trailing separator.
void GetExeDir(std::string& out);
void GetDataDir(std::string& out);     // GetExeDir + "/data"
// Keys of section "SERVER" of CONFIG.INI in the program folder.
void ReadServerConfig(std::string_view key, std::string_view def, std::string& value);
void WriteServerConfig(std::string_view key, std::string_view value);
// Any section of the same file; empty when absent.
void ReadConfigIni(std::string_view section, std::string_view key, std::string& value);
void WriteConfigIni(std::string_view section, std::string_view key, std::string_view value);
// Size in bytes of the first file (in name order) that matches the path,
// whose last part may hold the wildcards "*" and "?"; 0 when none.
std::int64_t FileSizeOf(std::string_view path);
void GetComputerNameText(std::string& out);
// The machine's IPv4 address as "a.b.c.d" (the name service's answer for
// the computer name, preferring an address other than loopback); empty when
// there is none.
void GetLocalIP(std::string& out);

// ---------------------------------------------------------------------------
// Text utilities
// ---------------------------------------------------------------------------
bool IsBlank(std::string_view text);               // empty or blanks (byte 32) only
void RemoveSpaces(std::string_view text, std::string& out);
void SpaceStr(int count, std::string& out);        // "" below 0 or above 254
void TwoDigitStr(int n, std::string& out);          // "0" before n when n < 10
// Appends `ch` n + 1 times (n = -1 appends none).
void AppendRepeatedChar(char ch, int n, std::string& text);
// The text between single quotes with every inner quote doubled, so that it
// stands in SQL as one literal whatever it holds.
void QuotedSQL(std::string_view text, std::string& out);
// When the trimmed text is longer than 3 bytes: its first 6 bytes (never
// half a character) followed by ".."; otherwise the text as it is.
void ShortenText(std::string_view text, std::string& out);
// Two blanks per level of a tree id of 5-byte segments, none at the first.
void LevelIndent(std::string_view treeId, std::string& out);
int IntMax(int a, int b);

// Appends the quick-search code of `name` (the initial of each double-byte
// character's syllable) to `code`.
void MakePyCode(std::string_view name, std::string& code);
