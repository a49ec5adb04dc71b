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

} // namespace Print::Internal
