/*
 * Converts a bill-number pattern between the ten tokens of the boxes and the single stored string,
 * and judges the tokens in between. A stored pattern is split, may be compared with the presets,
 * and is joined again for storing. The sample and the bracket check both work on the tokens run
 * together without a separator, so a bracket pair may spread over several boxes. Apart from two
 * constant tables built on first use, no state is kept between calls.
 */
#include "uBillNumberFormat.h"

#include "uBillNumberText.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

namespace karst::system {

const std::vector<std::string>& BillNumberTokenChoices()
{
    static const std::vector<std::string> choices = {
        "c",    "d",     "dd",     "ddd",     "dddd",    "ddddd",      "dddddd",      "m",          "mm",
        "mmm",  "mmmm",  "yy",     "yyyy",    "h",       "hh",         "n",           "nn",         "s",
        "ss",   "z",     "zzz",    "t",       "tt",      "am/pm",      "a/p",         "ampm",       "[00]",
        "[000]", "[0000]", "[00000]", TokenComputer, TokenPrefix, TokenOperator,
    };
    return choices;
}

const std::vector<TBillNumberStyle>& BillNumberStyles()
{
    // The number after each token list equals its count of non-empty leading tokens, for example 5
    // for the second style. It must be changed together with the list, because the match compares
    // exactly that many.
    static const std::vector<TBillNumberStyle> styles = {
        {"样式一     XS-2004-01-01-00001",
         {TokenPrefix, "-", "yyyy", "-", "mm", "-", "dd", "-", "[00000]", ""}, 9},
        {"样式二     XS-2004-00001", {TokenPrefix, "-", "yyyy", "-", "[00000]", "", "", "", "", ""}, 5},
        {"样式三     XS-01-01-00001", {TokenPrefix, "-", "mm", "-", "dd", "-", "[00000]", "", "", ""}, 7},
        {"样式四     XS-20040101-00001", {TokenPrefix, "-", "yyyy", "mm", "dd", "-", "[00000]", "", "", ""}, 7},
        {"样式五     PC1-XS-2004-01-01-00001",
         {TokenComputer, TokenPrefix, "-", "yyyy", "-", "mm", "-", "dd", "-", "[00000]"}, 10},
    };
    return styles;
}

int MatchBillNumberStyle(const TBillNumberTokens& tokens)
{
    const auto& styles = BillNumberStyles();
    for (std::size_t i = 0; i < styles.size(); ++i) {
        bool same = true;
        // Boxes past the leading ones are ignored: the second style compares five, so text in the
        // sixth box still yields index 1.
        for (int k = 0; k < styles[i].LeadingTokens && same; ++k)
            same = tokens[k] == styles[i].Tokens[k];
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

TBillNumberTokens SplitBillNumberPattern(std::string_view formatStr)
{
    TBillNumberTokens tokens;
    int n = 0;
    std::string line;
    bool pendingLine = false;
    for (std::size_t i = 0; i < formatStr.size() && n < BillNumberTokenCount; ++i) {
        const char ch = formatStr[i];
        if (ch == '\r' || ch == '\n') {
            tokens[n++] = line;
            line.clear();
            pendingLine = false;
            // CR LF ends one line only
            if (ch == '\r' && i + 1 < formatStr.size() && formatStr[i + 1] == '\n')
                ++i;
            continue;
        }
        line += ch;
        pendingLine = true;
    }
    // A last line without a line end still counts, while a closing line end adds no further token:
    // "yyyy\r\n-\r[000]" fills the first three tokens.
    if (pendingLine && n < BillNumberTokenCount)
        tokens[n] = line;
    return tokens;
}

std::string JoinBillNumberPattern(const TBillNumberTokens& tokens)
{
    std::string s;
    // Empty tokens keep their separator, always nine in total, so each token returns to its own
    // box when the string is split again.
    for (int i = 0; i < BillNumberTokenCount; ++i) {
        if (i)
            s += '\r';
        s += tokens[i];
    }
    return s;
}

std::string BillNumberSample(const TBillNumberTokens& tokens, const TBillNumberContext& context)
{
    std::string joined;
    for (const auto& t : tokens)
        joined += t;
    return ExpandBillNumber(joined, context.Date, context.ComputerName, context.Prefix, context.OperatorName,
                            context.Counter);
}

std::string CheckBillNumberBrackets(const TBillNumberTokens& tokens)
{
    std::string joined;
    for (const auto& t : tokens)
        joined += t;
    // Brackets between double quotes are plain text. The quote state runs on across token borders,
    // as the tokens are already joined here.
    bool quoted = false;
    bool open = false;
    for (char ch : joined) {
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (ch == '[') {
            // Brackets cannot nest: "[0[0]" is refused at the second "[".
            if (open)
                return "单据编号格式中的“[”没有对应的“]”，请修改后再保存！";
            open = true;
        } else if (ch == ']') {
            if (!open)
                return "单据编号格式中的“]”前面没有对应的“[”，请修改后再保存！";
            open = false;
        }
    }
    if (open)
        return "单据编号格式中的“[”没有对应的“]”，请修改后再保存！";
    return {};
}

} // namespace karst::system
