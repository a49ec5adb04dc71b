// A figure as an operator writes or pastes it, made plain for reading:
// grouped by commas ("1,234.50", copied from a report) or in the full-width
// digits a Chinese input method gives ("１２３４．５"). The digits, point,
// minus and comma become their plain forms and the grouping commas go, so
// that the figure reads as the number it shows and not as its first digits.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

inline std::string PlainFigureText(std::string_view typed)
{
    static const std::pair<std::string_view, char> wide[] = {
        {"０", '0'}, {"１", '1'}, {"２", '2'}, {"３", '3'}, {"４", '4'}, {"５", '5'}, {"６", '6'},
        {"７", '7'}, {"８", '8'}, {"９", '9'}, {"．", '.'}, {"－", '-'}, {"，", ','}};
    std::string text;
    for (std::size_t i = 0; i < typed.size();) {
        bool mapped = false;
        for (const auto& [from, to] : wide)
            if (typed.substr(i, from.size()) == from) {
                text += to;
                i += from.size();
                mapped = true;
                break;
            }
        if (!mapped)
            text += typed[i++];
    }
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}
