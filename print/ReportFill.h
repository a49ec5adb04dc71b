// Small rules of cell references shared by the engine and its tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Print::Internal {

// The UTF-8 characters of a text, one string each.
std::vector<std::string> CodePoints(std::string_view text);
// The field or variable name of a reference: "!!" and "**" lose two
// characters; "\" followed by "!", "*" or "~" (three characters or more)
// loses its first two and its last; anything else its first.
std::string StripFieldPrefix(std::string_view text);
// A data reference: two characters or more, starting with one of
// ! # * @ \ ^ | ~ or the backquote.
bool IsReferenceText(std::string_view text);
// "dddddd": the Chinese long date, 2024年3月5日; empty when the text is not
// a date.
std::string LongDateText(std::string_view text);
// Decimal places of a value as written with the 15 digits a double keeps.
int DecimalPlaces(double v);
// A sum of values of at most `decimals` places, without the binary rest of
// adding decimal fractions (0.1 + 0.2 - 0.3 is 0).
double DecimalSum(double sum, int decimals);

} // namespace Print::Internal
