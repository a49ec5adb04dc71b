// The bill-number pattern without its window: ten tokens joined by a
// carriage return (stored in d_BilType.FormatStr), the five preset styles,
// the recognition of a style from the tokens, the sample number shown while
// the pattern is edited, and the check of the counter's brackets before a
// pattern is saved.
#pragma once

#include "platform/core/DateTime.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace karst::system {

inline constexpr int BillNumberTokenCount = 10;
using TBillNumberTokens = std::array<std::string, BillNumberTokenCount>;

// The three name tokens, each a word between double-quote characters.
inline constexpr const char* TokenComputer = "\"机器名\"";
inline constexpr const char* TokenPrefix = "\"单据前缀\"";
inline constexpr const char* TokenOperator = "\"操作员\"";

// What the ten combo boxes offer, in their order.
const std::vector<std::string>& BillNumberTokenChoices();

struct TBillNumberStyle {
    std::string Caption;
    TBillNumberTokens Tokens;
    int LeadingTokens;   // how many leading boxes decide whether the style matches
};
// The five preset styles (样式一 .. 样式五).
const std::vector<TBillNumberStyle>& BillNumberStyles();
// The first style whose leading tokens equal the boxes; -1 when none does.
int MatchBillNumberStyle(const TBillNumberTokens& tokens);

// The first ten lines of a stored pattern (split at CR and LF); boxes past
// the last line are empty.
TBillNumberTokens SplitBillNumberPattern(std::string_view formatStr);
// The ten tokens joined by a carriage return, as stored.
std::string JoinBillNumberPattern(const TBillNumberTokens& tokens);

// What goes into a sample or a number besides the pattern.
struct TBillNumberContext {
    TDateTime Date = 0;
    std::string ComputerName;
    std::string Prefix;         // the bill type's NumberHead
    std::string OperatorName;
    int Counter = 1;
};
// The tokens joined without separator, formatted as a date pattern for the
// date, the names put in, and the first "[...]" replaced by the counter in
// the number format between the brackets ("[00000]" and 1 give "00001").
std::string BillNumberSample(const TBillNumberTokens& tokens, const TBillNumberContext& context);

// Empty when every "[" of the pattern (outside the quoted name tokens) is
// closed by a "]" before the next "[" and no "]" stands alone; else the
// message that tells the operator what is wrong.
std::string CheckBillNumberBrackets(const TBillNumberTokens& tokens);

} // namespace karst::system
