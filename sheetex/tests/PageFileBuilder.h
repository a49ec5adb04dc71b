// Test helper: writes page files byte by byte in the layout print's engine
// uses (header, line and cell records, trailer).
#pragma once
#include "platform/core/Gbk.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Describes pages as lines of cells with usable defaults and turns them into the bytes of a page
// file. A test fills in only the fields it cares about and calls Build, which walks lines and
// cells in order and appends each value through the small static writers. Nothing in the output is
// aligned or tagged, so the order and width of each write is the format, and one value added or
// left out shifts all that follow.
struct PfCell {
    int left = 0, width = 100;
    int lineMinHeight = 20, required = 20, mergedHeight = 0;
    int lineWidth = 1;
    std::string text;          // UTF-8
    int textColor = 0, backColor = 0xFFFFFF;
    int horz = 0, vert = 1;
    int fontHeight = -12;
    int weight = 400;
    std::pair<int, int> owner{-1, -1};
    std::vector<std::pair<int, int>> slaves;
    bool wrap = false;
    // Per side, in the file's order top, left, right, bottom.
    std::array<int, 4> styles{0, 0, 0, 0};
    std::array<bool, 4> present{true, true, true, true};
};

struct PfLine {
    int top = 0, minHeight = 20;
    std::vector<PfCell> cells;
};

class PageFileBuilder {
public:
    std::uint32_t version = 0xAA62;
    int topMarginPx = 76;
    std::string printer = "PDF";
    std::vector<PfLine> lines;

    std::string Build() const
    {
        std::string b;
        I(b, version);
        I(b, 768); I(b, 1058);
        I(b, 76); I(b, topMarginPx); I(b, 76); I(b, 76);
        I(b, 20); I(b, 20); I(b, 20); I(b, 20);
        B(b, 0); I(b, 30); I(b, 1);
        I(b, static_cast<std::uint32_t>(lines.size()));
        // The cell counts of all lines stand together ahead of the first line record.
        for (auto& l : lines) I(b, static_cast<std::uint32_t>(l.cells.size()));
        int li = 0;
        for (auto& l : lines) {
            I(b, li++); I(b, 20); I(b, l.minHeight); I(b, l.top);
            Rect(b); 
            // Cell numbers start again at 0 in each line, while line numbers run through the file.
            int ci = 0;
            for (auto& c : l.cells) {
                I(b, 2); I(b, ci++); I(b, c.left); I(b, c.width);
                Rect(b); Rect(b);
                I(b, c.lineMinHeight); I(b, c.required); I(b, c.mergedHeight);
                // Width and style are written even for a side that is not present, so the four
                // sides take 36 bytes in every cell.
                for (int k = 0; k < 4; ++k) { B(b, c.present[static_cast<std::size_t>(k)] ? 1 : 0); I(b, c.lineWidth); I(b, c.styles[static_cast<std::size_t>(k)]); }
                S(b, ""); S(b, ""); I(b, 0);
                I(b, c.textColor); I(b, c.backColor); I(b, c.horz); I(b, c.vert);
                S(b, c.text);
                // LOGFONT
                I(b, c.fontHeight); I(b, 0); I(b, 0); I(b, 0); I(b, c.weight);
                // The eight single-byte members of a LOGFONT; the fourth is the character set.
                for (int k = 0; k < 8; ++k) B(b, k == 3 ? 134 : 0);
                std::string face = gbk::fromUtf8("宋体");
                // The face name has a fixed 32 bytes: four GBK bytes here, then 28 zeros.
                face.resize(32, '\0');
                b += face;
                I(b, c.owner.first); I(b, c.owner.second);
                I(b, static_cast<std::uint32_t>(c.slaves.size()));
                for (auto& s : c.slaves) { I(b, s.first); I(b, s.second); }
                I(b, 0);
                B(b, c.wrap ? 1 : 0);
            }
        }
        B(b, 0); I(b, 1); B(b, 1); I(b, 0); B(b, 0);
        S(b, "A4"); I(b, 0); B(b, 0); S(b, printer); B(b, 0);
        I(b, 2100); I(b, 2970); I(b, 0); I(b, 0); I(b, 0); I(b, 0);
        return b;
    }

    static void I(std::string& b, std::uint32_t v)
    {
        // Lowest byte first: 0xAA62 becomes 62 AA 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Negative values keep their two's complement bits, so a font height of -12 is written as F4
    // FF FF FF.
    static void I(std::string& b, int v) { I(b, static_cast<std::uint32_t>(v)); }
    static void B(std::string& b, int v) { b.push_back(static_cast<char>(v)); }
    static void S(std::string& b, const std::string& utf8)
    {
        std::string g = gbk::fromUtf8(utf8);
        // The length counts GBK bytes after conversion, not UTF-8 bytes or characters, and no
        // closing zero follows the text.
        I(b, static_cast<std::uint32_t>(g.size()));
        b += g;
    }
    static void Rect(std::string& b) { for (int i = 0; i < 4; ++i) I(b, 0); }
};
