// Small text helpers of the class library's run-time. Case rules touch
// ASCII letters only, as the original did for Chinese text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

std::string Trim(std::string_view s);       // blanks and control characters
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view part);

// Replaces every occurrence (or only the first); ignoreCase for ASCII.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all = true, bool ignoreCase = false);
// Splits at each delimiter; empty parts are kept.
std::vector<std::string> SplitString(std::string_view s, char delimiter);
std::string JoinStrings(const std::vector<std::string>& parts, std::string_view delimiter);

// Doubles inner single quotes and wraps the text: O'Brien -> 'O''Brien'.
std::string QuotedStr(std::string_view s);
// The same with a chosen quote character, doubling it inside.
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reverses AnsiQuotedStr; text without the quote comes back as it is.
std::string AnsiDequotedStr(std::string_view s, char quote);
