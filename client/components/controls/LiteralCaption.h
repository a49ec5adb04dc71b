// A label's caption takes "&" as the mark of its accelerator key ("&&" is
// one ampersand). A label that shows a record's name, a summary or any
// other text the operator typed has no accelerator: its text goes through
// LiteralCaption, so that "P&G" shows as P&G and not as PG with G
// underlined.
#pragma once

#include <string>
#include <string_view>

inline std::string LiteralCaption(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}
