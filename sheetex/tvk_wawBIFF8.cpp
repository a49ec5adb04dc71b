// BIFF8 workbook writer. The stream is assembled in memory (globals, then
// each sheet with its cells in blocks of 32 rows, each block followed by its
// DBCELL), the BOUNDSHEET and INDEX positions are patched, and the stream is
// stored in a compound document in one write.
#include "tvk_wawBIFF8.h"

#include "CompoundFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>

using namespace wawfmt;
using namespace sheetex::Internal;

namespace sheetex::Internal {
// Turns a workbook into a BIFF8 stream in two stages. The Save class first walks the sheets to
// give fonts, number formats, colours, cell formats, formulas and texts their final places, then
// writes the records that refer to them. A style first met while writing would therefore have no
// record. Positions known only later are left as zeros and patched into the stream.
// TwawExcelWriter::Build runs one such pass into its own buffer, and TwawExcelWriter::Save stores
// that buffer as a compound file.
const TColor kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333};

std::string SheetBeyondLimitsText(const std::string& sheetName)
{
    return "工作表“" + sheetName + "”超出了Excel 97-2003工作表的范围（最多" + std::to_string(kMaxRows) + "行、" +
           std::to_string(kMaxCols) + "列），无法保存。";
}
} // namespace sheetex::Internal

namespace {

const TColor kStandardColors[16] = {0x000000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x0000FF, 0x000080,
                                    0x00FFFF, 0x008080, 0x00FF00, 0x008000, 0xFFFF00, 0x808000,
                                    0xFF0000, 0x800000, 0xFF00FF, 0x800080};

// Byte builder for record data: numbers go out low byte first, so u16(0x0102) appends 02 01, and
// bits above the field's width are cut off without notice. f64 copies the double as it lies in
// memory, which gives the same order on a little-endian machine.
struct Buf {
    std::string b;
    void u8(unsigned v) { b.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void f64(double d) { char t[8]; std::memcpy(t, &d, 8); b.append(t, 8); }
    void hex(const char* h)
    {
        while (*h) {
            while (*h == ' ') ++h;
            if (!*h) break;
            // Setting bit 0x20 makes letters lower case, so 'F' and 'f' both give 15. Digits must
            // come in pairs, as the loop takes two at a time.
            auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
            u8(static_cast<unsigned>(nib(h[0]) * 16 + nib(h[1])));
            h += 2;
        }
    }
    // 16-bit length, option byte 1, UTF-16 characters.
    void str16(std::string_view s)
    {
        u16(static_cast<unsigned>(Utf16Length(s)));
        u8(1);
        AppendUtf16(b, s);
    }
    // 8-bit length, option byte 1, UTF-16 characters.
    void str8(std::string_view s)
    {
        // Length and characters are cut to the same limit, 255 units or 510 bytes; were they
        // different, a reader would take the following fields from the wrong place.
        u8(static_cast<unsigned>(std::min<std::size_t>(Utf16Length(s), 255)));
        u8(1);
        std::string tmp;
        AppendUtf16(tmp, s);
        b.append(tmp.substr(0, 510));
    }
};

void Put16(std::string& s, std::size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One record; data over 8224 bytes continues in CONTINUE records.
void Record(std::string& out, std::uint16_t id, std::string_view data)
{
    // Empty data still gives a header, with length 0. 10,000 bytes become a record of 8,224 and a
    // CONTINUE of 1,776. The cut may fall at any byte, so the shared strings, which need an option
    // byte after a cut, are split by WriteSst itself.
    std::size_t first = std::min<std::size_t>(data.size(), kMaxRecordData);
    char h[4] = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), static_cast<char>(first & 0xFF),
                 static_cast<char>(first >> 8)};
    out.append(h, 4);
    out.append(data.substr(0, first));
    std::size_t pos = first;
    while (pos < data.size()) {
        std::size_t n = std::min<std::size_t>(data.size() - pos, kMaxRecordData);
        char c[4] = {static_cast<char>(rec::CONTINUE & 0xFF), static_cast<char>(rec::CONTINUE >> 8),
                     static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
        out.append(c, 4);
        out.append(data.substr(pos, n));
        pos += n;
    }
}
void Record16(std::string& out, std::uint16_t id, unsigned v)
{
    Buf b;
    b.u16(v);
    Record(out, id, b.b);
}

// Built-in number formats written with every workbook: index and text
// (UTF-8). The currency formats carry the yen sign itself, so that every
// reader shows it.
struct BuiltinFormat {
    int index;
    const char* text;
};
const BuiltinFormat kBuiltinFormats[8] = {
    {5, "#,##0\"¥\";\\-#,##0\"¥\""},
    {6, "#,##0\"¥\";[Red]\\-#,##0\"¥\""},
    {7, "#,##0.00\"¥\";\\-#,##0.00\"¥\""},
    {8, "#,##0.00\"¥\";[Red]\\-#,##0.00\"¥\""},
    {42, "_-* #,##0\"¥\"_-;\\-* #,##0\"¥\"_-;_-* \"-\"\"¥\"_-;_-@_-"},
    {41, "_-* #,##0_¥_-;\\-* #,##0_¥_-;_-* \"-\"_¥_-;_-@_-"},
    {44, "_-* #,##0.00\"¥\"_-;\\-* #,##0.00\"¥\"_-;_-* \"-\"??\"¥\"_-;_-@_-"},
    {43, "_-* #,##0.00_¥_-;\\-* #,##0.00_¥_-;_-* \"-\"??_¥_-;_-@_-"},
};

// These carry their own record header and are appended to the stream as they are. kCellXfPresets
// holds data without a header and passes through Record.
const char* kStyleXf0 = "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20";
const char* kStyleXf12 = "e0 00 14 00 01 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20";
const char* kStyleXf34 = "e0 00 14 00 02 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20";
const char* kStyleXfRest = "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20";
const char* kCellXfPresets[6] = {
    "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20",
    "01 00 2C 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
    "01 00 2A 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
    "01 00 09 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
    "01 00 2B 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
    "01 00 29 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
};
const char* kStyles[6] = {"93 02 04 00 10 80 04 FF", "93 02 04 00 11 80 07 FF", "93 02 04 00 00 80 00 FF",
                          "93 02 04 00 12 80 05 FF", "93 02 04 00 13 80 03 FF", "93 02 04 00 14 80 06 FF"};

// Changes A to Z alone, so the bytes of other UTF-8 characters stay as they are. Serves the
// comparisons of format texts and sheet names that ignore case.
std::string AsciiLower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// Marks "no entry" in two places: a cell without text, and a text kept outside the shared table.
constexpr std::uint32_t kNoString = 0xFFFFFFFF;
// The longest text written in its cell rather than in the shared table:
// a row of 256 such cells (13 + 2 * 100 bytes each) stays below 64 KB, so
// the 16-bit row offsets of the block's DBCELL still hold.
constexpr std::size_t kMaxLabelChars = 100;

// The RK form of a number when it gives back exactly the same double: the
// upper 30 bits of the double, or a 30-bit integer, each optionally
// divided by 100 on reading. Otherwise nothing (a NUMBER record then).
std::optional<std::uint32_t> RkValue(double v)
{
    // Negative zero equals 0 in the integer test and would lose its sign there.
    if (v == 0 && std::signbit(v)) return std::nullopt;
    auto fromDouble = [](double d) -> std::optional<std::uint32_t> {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // An RK value keeps the upper 30 bits, so the lower 34 must be zero. 0.5 passes; 0.1 does
        // not, as its binary fraction fills them.
        if ((bits & 0x3FFFFFFFFull) != 0) return std::nullopt;
        return static_cast<std::uint32_t>(bits >> 32);
    };
    auto fromInt = [](double d) -> std::optional<std::uint32_t> {
        // The range of a signed 30-bit integer, -2^29 up to 2^29 - 1. Written as a negated test so
        // that NaN is turned away too, before the cast, which would be undefined for it.
        if (!(d >= -536870912.0 && d < 536870912.0)) return std::nullopt;
        const auto n = static_cast<std::int32_t>(d);
        if (static_cast<double>(n) != d) return std::nullopt;
        // The lower two bits are flags: 2 means integer, 1 means divided by 100. 5 becomes 5 * 4 +
        // 2 = 22.
        return (static_cast<std::uint32_t>(n) << 2) | 2u;
    };
    if (auto r = fromInt(v)) return r;
    if (auto r = fromDouble(v)) return r;
    const double h = v * 100.0;
    // 0.29 * 100 comes out just below 29; rounding gives 29, and 29 / 100 is again exactly 0.29,
    // so the value is stored as 29 * 4 + 3 = 119. Without the comparison a number such as 0.291
    // would be stored as 0.29.
    if (auto r = fromInt(std::nearbyint(h)); r && static_cast<double>(static_cast<std::int32_t>(*r) >> 2) / 100.0 == v)
        return *r | 1u;
    if (auto r = fromDouble(h)) {
        std::uint64_t bits = std::uint64_t(*r) << 32;
        double back;
        std::memcpy(&back, &bits, 8);
        if (back / 100.0 == v) return *r | 1u;
    }
    return std::nullopt;
}

// Everything collected before the records are written.
class Save {
public:
    Save(TwawXLSWorkbook& book, TwawExcelFormulaCompiler& compiler, std::string& out)
        : book_(book), compiler_(compiler), out_(out)
    {
        out_.clear();
        // A copy of its own, because ColorIndex may replace entries; the shared table stays
        // unchanged for the next workbook.
        std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette_);
    }

    void Run()
    {
        // The order matters: cell formats need the final font, format and colour numbers, and
        // compiling the formulas has to be over before WriteGlobals lists the sheets they refer
        // to. CheckLimits comes first so that an oversized workbook is turned down before any
        // record is written.
        CheckLimits();
        CollectFonts();
        CollectFormats();
        // Keeps fontColor_ in step with fonts_, entry by entry, so no font may be added after this
        // line. CollectXfs calls FontIndex again but finds the fonts already there.
        for (const TwawXLSFont& f : fonts_) fontColor_.push_back(ColorIndex(f.Color));
        CollectXfs();
        CollectFormulas();
        CollectStrings();
        ReserveStream();
        WriteGlobals();
        for (int s = 0; s < book_.SheetCount(); ++s) WriteSheet(s);
        for (int s = 0; s < book_.SheetCount(); ++s)
            Put32(out_, boundsheetPos_[static_cast<std::size_t>(s)], static_cast<std::uint32_t>(bofPos_[static_cast<std::size_t>(s)]));
    }

private:
    struct Cell {
        std::uint16_t xf = 15;
        std::uint32_t text = kNoString;     // into texts_
    };
    // A distinct cell text, how many cells show it, and its place in the
    // shared string table (kNoString: written in the cell itself).
    struct TextUse {
        std::string_view text;
        std::uint32_t uses = 0;
        std::uint32_t sst = kNoString;
    };

    void CheckLimits()
    {
        for (int s = 0; s < book_.SheetCount(); ++s) {
            TwawXLSWorksheet* sh = book_.Sheet(s);
            // Rows and columns count from 0, so an index equal to the limit is already one too
            // many.
            if (sh->LastRow() >= kMaxRows || sh->LastCol() >= kMaxCols) throw Exception(SheetBeyondLimitsText(sh->Name()));
        }
    }

    // Answers the position counted from 1. BIFF8 skips font number 4, so the fifth FONT record is
    // number 5; that fits because CollectFonts puts four default fonts in front. A style equal to
    // the default gets 1, the second of the four equal records.
    int FontIndex(const TwawXLSFont& f)
    {
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == f) return static_cast<int>(i) + 1;
        fonts_.push_back(f);
        return static_cast<int>(fonts_.size());
    }

    void CollectFonts()
    {
        TwawXLSFont def;
        def.Color = clWindowText;
        for (int i = 0; i < 4; ++i) fonts_.push_back(def);
        for (int s = 0; s < book_.SheetCount(); ++s) {
            for (TwawXLSRange* r : book_.Sheet(s)->Ranges()) {
                if (!r->HasOwnStyle()) {
                    // Registered on the first range without a style of its own. CollectXfs meets
                    // the same ranges again and can count on the number being set.
                    if (defaultFont_ < 0) defaultFont_ = FontIndex(TwawXLSStyle::Default().Font);
                    continue;
                }
                FontIndex(r->GetStyle().Font);
            }
        }
    }

    // Empty text is number 0, the general format. A text seen before, in any ASCII case, gives its
    // old number; otherwise custom formats count up from 50, so the first is 50 and the second 51.
    int FormatIndex(const std::string& text)
    {
        if (text.empty()) return 0;
        auto f = formatByText_.find(AsciiLower(text));
        if (f != formatByText_.end()) return f->second;
        int idx = 50 + static_cast<int>(customFormats_.size());
        customFormats_.push_back({idx, text});
        formatByText_[AsciiLower(text)] = idx;
        return idx;
    }

    void CollectFormats()
    {
        for (const BuiltinFormat& bf : kBuiltinFormats) {
            std::string t = bf.text;
            formats_.push_back({bf.index, t});
            formatByText_.emplace(AsciiLower(t), bf.index);
        }
        for (int s = 0; s < book_.SheetCount(); ++s)
            for (TwawXLSRange* r : book_.Sheet(s)->Ranges())
                if (r->HasOwnStyle() && !r->GetStyle().Format.empty()) FormatIndex(r->GetStyle().Format);
        // Custom formats join the list once, here. WriteGlobals writes formats_, so a format added
        // later would have a number but no record.
        for (auto& cf : customFormats_) formats_.push_back(cf);
    }

    // Finds or makes a palette entry; numbers start at 8, so entry 0 is 8. Entries 0 to 15 hold
    // standard colours and are kept, so the first colour not in the palette replaces entry 16 and
    // gets 24, provided that entry's own colour is not in use. When nothing can be replaced the
    // answer is 8, which stays black.
    int ColorIndex(TColor c)
    {
        c = ResolveSystemColor(c);
        // Noted before the search, so a colour already handed out is not overwritten by a later
        // one.
        if (std::find(used_.begin(), used_.end(), c) == used_.end()) used_.push_back(c);
        for (int i = 0; i < 56; ++i)
            if (palette_[i] == c) return i + 8;
        for (int i = 0; i < 56; ++i) {
            TColor p = palette_[i];
            if (std::find(std::begin(kStandardColors), std::end(kStandardColors), p) != std::end(kStandardColors)) continue;
            if (std::find(used_.begin(), used_.end(), p) != used_.end()) continue;
            palette_[i] = c;
            paletteChanged_ = true;
            return i + 8;
        }
        return 8;
    }

    // Builds the 20 data bytes of an XF record. It does more than read the style: ColorIndex may
    // change the palette on the way, so this has to run before the palette is written.
    std::string BuildXf(const TwawXLSRange& r, int fontIndex)
    {
        const TwawXLSStyle& st = r.GetStyle();
        const TwawXLSBorders& bd = st.Borders;
        auto borderColor = [&](int kind) {
            const TwawXLSBorder& b = bd[kind];
            return b.LineStyle == 0 ? 0u : static_cast<unsigned>(ColorIndex(b.Color));
        };
        unsigned left = borderColor(wawEdgeLeft), right = borderColor(wawEdgeRight);
        unsigned top = borderColor(wawEdgeTop), bottom = borderColor(wawEdgeBottom);
        unsigned diagColor = 0, diagStyle = 0;
        const TwawXLSBorder& dd = bd[wawDiagonalDown];
        const TwawXLSBorder& du = bd[wawDiagonalUp];
        // The record has room for one diagonal style and colour. With both diagonals set, the
        // upward one decides, while both direction bits are still written below.
        if (du.LineStyle) {
            diagColor = static_cast<unsigned>(ColorIndex(du.Color));
            diagStyle = du.LineStyle;
        } else if (dd.LineStyle) {
            diagColor = static_cast<unsigned>(ColorIndex(dd.Color));
            diagStyle = dd.LineStyle;
        }
        unsigned pattern = static_cast<unsigned>(ColorIndex(st.PatternColor));
        unsigned background = static_cast<unsigned>(ColorIndex(st.BackgroundColor));
        Buf x;
        x.u16(static_cast<unsigned>(fontIndex));
        x.u16(static_cast<unsigned>(FormatIndex(st.Format)));
        x.u16(0x0001);
        // Horizontal alignment in bits 0 to 2, wrap in bit 3, vertical alignment from bit 4:
        // horizontal 2, wrapped and vertical 1 give 2 + 8 + 16 = 26.
        x.u8((st.HorizontalAlignment & 0x07) | (st.WrapText ? 0x08 : 0) | ((st.VerticalAlignment & 0x07) << 4));
        x.u8(st.Rotation);
        x.u16(0x7C00 | (r.IsMerged() ? 0x0020 : 0));
        // Four line styles of 4 bits each, left, right, top, bottom from the low end; thin lines
        // all round give 0x1111.
        x.u16((bd[wawEdgeLeft].LineStyle & 0x0F) | ((bd[wawEdgeRight].LineStyle & 0x0F) << 4) |
              ((bd[wawEdgeTop].LineStyle & 0x0F) << 8) | ((bd[wawEdgeBottom].LineStyle & 0x0F) << 12));
        x.u16((left & 0x7F) | ((right & 0x7F) << 7) | (dd.LineStyle ? 0x4000 : 0) | (du.LineStyle ? 0x8000 : 0));
        unsigned fill = st.FillPattern == kFillSolid ? 1 : 0;
        x.u32((top & 0x7F) | ((bottom & 0x7F) << 7) | ((diagColor & 0x7F) << 14) | ((diagStyle & 0x0F) << 21) |
              (fill << 26));
        x.u16((pattern & 0x7F) | ((background & 0x7F) << 7));
        return x.b;
    }

    // Equal bytes share a number, so cells of like appearance need one record. New numbers start
    // at 15, behind the style formats that WriteGlobals writes in front.
    std::uint16_t XfIndex(const std::string& xf)
    {
        auto f = xfIndex_.find(xf);
        if (f != xfIndex_.end()) return f->second;
        std::uint16_t idx = static_cast<std::uint16_t>(15 + xfs_.size());
        xfs_.push_back(xf);
        xfIndex_.emplace(xf, idx);
        return idx;
    }

    void CollectXfs()
    {
        for (const char* p : kCellXfPresets) {
            Buf b;
            b.hex(p);
            XfIndex(b.b);
        }
        // Ranges without a style of their own differ in nothing but the merged bit, so two cached
        // numbers, one for single cells and one for merged ranges, spare building the format
        // again.
        int defaultXf[2] = {-1, -1};
        cells_.resize(static_cast<std::size_t>(book_.SheetCount()));
        for (int s = 0; s < book_.SheetCount(); ++s) {
            TwawXLSWorksheet* sh = book_.Sheet(s);
            auto& cells = cells_[static_cast<std::size_t>(s)];
            // Parallel to the sheet's ranges: entry i belongs to range i here, in CollectStrings
            // and in WriteSheet, so the ranges must keep their order during a save.
            cells.resize(sh->Ranges().size());
            for (std::size_t i = 0; i < sh->Ranges().size(); ++i) {
                const TwawXLSRange* r = sh->Ranges()[i];
                if (!r->HasOwnStyle()) {
                    int m = r->IsMerged() ? 1 : 0;
                    if (defaultXf[m] < 0) defaultXf[m] = XfIndex(BuildXf(*r, defaultFont_));
                    cells[i].xf = static_cast<std::uint16_t>(defaultXf[m]);
                } else {
                    cells[i].xf = XfIndex(BuildXf(*r, FontIndex(r->GetStyle().Font)));
                }
            }
        }
    }

    // Runs ahead of the sheets, because the references gathered by the compiler go into the
    // globals. The tokens are kept under the range's address until WriteCells fetches them.
    void CollectFormulas()
    {
        for (int s = 0; s < book_.SheetCount(); ++s)
            for (const TwawXLSRange* r : book_.Sheet(s)->Ranges())
                if (r->CellKind() == 2) formulas_[r] = compiler_.Compile(r->Formula());
    }

    void CollectStrings()
    {
        std::size_t cellCount = 0;
        for (int s = 0; s < book_.SheetCount(); ++s) cellCount += book_.Sheet(s)->Ranges().size();
        textIndex_.reserve(cellCount);
        for (int s = 0; s < book_.SheetCount(); ++s) {
            TwawXLSWorksheet* sh = book_.Sheet(s);
            auto& cells = cells_[static_cast<std::size_t>(s)];
            for (std::size_t i = 0; i < sh->Ranges().size(); ++i) {
                const TwawXLSRange* r = sh->Ranges()[i];
                if (r->CellKind() != 1) continue;
                std::string_view t;
                if (r->ValueKind() == TwawValueKind::Text) {
                    t = r->TextValue();
                } else {
                    // The text of a value that is not stored as text has to live somewhere, since
                    // the table holds views; a deque does not move its elements when it grows at
                    // the end.
                    owned_.push_back(r->ValueAsText());
                    t = owned_.back();
                }
                if (t.empty()) continue;
                // A cell holds at most 32,767 characters; a longer text
                // would overflow the string's 16-bit count and every text
                // after it would be read from the wrong bytes.
                if (t.size() > static_cast<std::size_t>(kMaxCellChars) && Utf16Length(t) > static_cast<std::size_t>(kMaxCellChars))
                    t = Utf16Prefix(t, kMaxCellChars);
                auto [at, added] = textIndex_.try_emplace(t, static_cast<std::uint32_t>(texts_.size()));
                if (added) texts_.push_back({t, 0, kNoString});
                ++texts_[at->second].uses;
                cells[i].text = at->second;
            }
        }
        // A text shown in several cells goes once into the shared table and
        // each cell refers to it (LABELSST). A text shown in one cell only is
        // written in that cell (LABEL): the table entry and its reference
        // would take four bytes more. Longer texts stay in the table.
        for (TextUse& u : texts_) {
            // One cell with 40 characters is written in place; the same text in two cells goes to
            // the table and adds 2 to stringRefs_ but 1 to strings_. A text of more than 100
            // characters goes there even for one cell.
            if (u.uses < 2 && (u.text.size() <= kMaxLabelChars || Utf16Length(u.text) <= kMaxLabelChars)) continue;
            u.sst = static_cast<std::uint32_t>(strings_.size());
            strings_.push_back(u.text);
            stringRefs_ += u.uses;
        }
    }

    // One allocation for the whole stream instead of a chain of doublings.
    void ReserveStream()
    {
        // An estimate and not a limit; the stream still grows when it is too low. A text counts 13
        // bytes of header and two bytes per UTF-8 byte, which is at least what its characters
        // take.
        std::size_t n = 64 * 1024 + xfs_.size() * 24;
        for (const TextUse& u : texts_) n += 13 + 2 * u.text.size();
        for (int s = 0; s < book_.SheetCount(); ++s) {
            const TwawXLSWorksheet* sh = book_.Sheet(s);
            n += 512 + sh->Ranges().size() * 20;
            if (sh->LastRow() >= 0) n += static_cast<std::size_t>(sh->LastRow() + 1) * 24;
        }
        if (out_.capacity() < n) out_.reserve(n);
    }

    void WriteSst()
    {
        if (strings_.empty()) return;
        std::size_t recStart = out_.size();
        // The length of a record is not known when it is begun, so the header is appended with
        // zeros and `finish` fills in the length, without the 4 header bytes.
        auto begin = [&](std::uint16_t id) {
            recStart = out_.size();
            out_.append(4, '\0');
            Put16(out_, recStart, id);
        };
        auto finish = [&] { Put16(out_, recStart + 2, static_cast<unsigned>(out_.size() - recStart - 4)); };
        begin(rec::SST);
        Buf counts;
        counts.u32(static_cast<std::uint32_t>(stringRefs_));
        counts.u32(static_cast<std::uint32_t>(strings_.size()));
        out_ += counts.b;
        // The two counts take 8 bytes of the first record. `left` is the room that remains in the
        // open record.
        std::size_t left = kMaxRecordData - 8;
        struct Ext {
            std::uint32_t pos;
            std::uint16_t off;
        };
        std::vector<Ext> ext;
        // Larger buckets for many strings: the table stays one short record.
        const std::size_t bucket = std::max<std::size_t>(kSstBucketSize, (strings_.size() + kSstMaxBuckets - 1) / kSstMaxBuckets);
        std::string chars;
        for (std::size_t i = 0; i < strings_.size(); ++i) {
            // The 3-byte string header may not be cut, and at least one character, up to 2 bytes,
            // should follow it; that needs 5 bytes. The new record starts with a string header,
            // not with an option byte.
            if (left <= 4) {
                finish();
                begin(rec::CONTINUE);
                left = kMaxRecordData;
            }
            // Comes after the change of record above, so the entry points at where the string
            // really starts.
            if (i % bucket == 0)
                ext.push_back({static_cast<std::uint32_t>(out_.size()), static_cast<std::uint16_t>(out_.size() - recStart)});
            chars.clear();
            std::size_t n = 0;
            const bool narrow = AppendCellText(chars, strings_[i], n);
            const char flag = narrow ? 0 : 1;
            char hdr[3] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), flag};
            out_.append(hdr, 3);
            left -= 3;
            // A string split over records is split between characters; the
            // continuation starts with the option byte again.
            const std::size_t unitMask = narrow ? ~std::size_t(0) : ~std::size_t(1);
            std::size_t done = 0;
            while (done < chars.size()) {
                // Room is rounded down to an even number for two-byte characters: with 7 bytes
                // left, 6 are used and the record ends one byte short.
                std::size_t take = std::min(chars.size() - done, left & unitMask);
                if (take) {
                    out_.append(chars, done, take);
                    done += take;
                    left -= take;
                }
                if (done < chars.size()) {
                    finish();
                    begin(rec::CONTINUE);
                    out_.push_back(flag);
                    left = kMaxRecordData - 1;
                }
            }
        }
        finish();
        Buf e;
        e.u16(static_cast<unsigned>(bucket));
        for (const Ext& x : ext) {
            e.u32(x.pos);
            e.u16(x.off);
            e.u16(0);
        }
        Record(out_, rec::EXTSST, e.b);
    }

    // The sheet a formula names: a spreadsheet finds a sheet whatever the
    // case of the letters in its name ("sheet1!A1" is Sheet1's A1).
    int SheetNamed(const std::string& name) const
    {
        // An exact match wins, so a name differing only in case cannot take its place; -1 means no
        // such sheet.
        const int exact = book_.IndexOfSheet(name);
        if (exact >= 0) return exact;
        for (int i = 0; i < book_.SheetCount(); ++i)
            if (AsciiLower(book_.Sheet(i)->Name()) == AsciiLower(name)) return i;
        return -1;
    }

    void WriteExternals()
    {
        const TwawExtRefs& refs = compiler_.ExtRefs();
        if (refs.Empty()) return;
        // SUPBOOK indices: 0 the workbook itself, then the outside ones in order.
        std::vector<int> supbookOf(refs.Workbooks.size(), 0);
        Buf self;
        self.u16(static_cast<unsigned>(book_.SheetCount()));
        self.u16(0x0401);
        Record(out_, rec::SUPBOOK, self.b);
        int next = 1;
        std::vector<int> posInBook(refs.Sheets.size(), 0);
        for (std::size_t w = 0; w < refs.Workbooks.size(); ++w) {
            // A workbook without a name is this one; it keeps index 0, while outside ones are
            // numbered from 1 in order. Two outside books get 1 and 2.
            if (refs.Workbooks[w].Name.empty()) continue;
            supbookOf[w] = next++;
            std::vector<std::string> names;
            for (std::size_t s = 0; s < refs.Sheets.size(); ++s)
                if (refs.Sheets[s].Workbook == static_cast<int>(w)) {
                    // Sheets of an outside book are referred to by their place in that book's own
                    // list, not by their place in refs.Sheets.
                    posInBook[s] = static_cast<int>(names.size());
                    names.push_back(refs.Sheets[s].Name);
                }
            Buf b;
            b.u16(static_cast<unsigned>(names.size()));
            b.str16("\x01" + refs.Workbooks[w].Name);
            for (auto& n : names) b.str16(n);
            Record(out_, rec::SUPBOOK, b.b);
        }
        Buf x;
        x.u16(static_cast<unsigned>(refs.Sheets.size()));
        for (std::size_t s = 0; s < refs.Sheets.size(); ++s) {
            const TwawExtSheet& sh = refs.Sheets[s];
            int sb = supbookOf[static_cast<std::size_t>(sh.Workbook)];
            int idx = sb == 0 ? SheetNamed(sh.Name) : posInBook[s];
            if (idx < 0) idx = 0xFFFE;   // a sheet of that name does not exist: #REF!
            x.u16(static_cast<unsigned>(sb));
            x.u16(static_cast<unsigned>(idx));
            x.u16(static_cast<unsigned>(idx));
        }
        Record(out_, rec::EXTERNSHEET, x.b);
    }

    void WriteGlobals()
    {
        Buf b;
        b.u16(0x0600); b.u16(0x0005); b.u16(3515); b.u16(1997); b.u32(0); b.u32(0x0600);
        Record(out_, rec::BOF, b.b);
        Record16(out_, rec::INTERFACEHDR, 1200);
        Record(out_, rec::MMS, std::string(2, '\0'));
        Record(out_, rec::INTERFACEEND, {});
        {
            // The title as a counted string, padded with blanks to 112 bytes.
            std::string title = book_.Title();
            while (Utf16Length(title) > 54) title = CutAndTrim(title, static_cast<int>(Utf16Length(title)) - 1);
            Buf w;
            w.str16(title);
            // At most 54 units are left, so length, option byte and characters take no more than 3
            // + 108 = 111 bytes, and the resize pads the string but does not cut it.
            w.b.resize(112, ' ');
            Record(out_, rec::WRITEACCESS, w.b);
        }
        Record16(out_, rec::CODEPAGE, 1200);
        Record16(out_, rec::DSF, 0);
        Record(out_, rec::EXCEL9FILE, {});
        {
            Buf t;
            for (int i = 0; i < book_.SheetCount(); ++i) t.u16(static_cast<unsigned>(i + 1));
            Record(out_, rec::TABID, t.b);
        }
        Record16(out_, rec::FNGROUPCOUNT, 14);
        for (std::uint16_t id : {rec::WINDOWPROTECT, rec::PROTECT, rec::PASSWORD, rec::PROT4REV, rec::PROT4REVPASS})
            Record16(out_, id, 0);
        {
            Buf w;
            w.u16(360); w.u16(30); w.u16(7455); w.u16(6240); w.u16(0x0038); w.u16(0); w.u16(0); w.u16(1); w.u16(600);
            Record(out_, rec::WINDOW1, w.b);
        }
        for (std::uint16_t id : {rec::BACKUP, rec::HIDEOBJ, rec::DATEMODE}) Record16(out_, id, 0);
        Record16(out_, rec::PRECISION, 1);
        for (std::uint16_t id : {rec::REFRESHALL, rec::BOOKBOOL}) Record16(out_, id, 0);
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            const TwawXLSFont& f = fonts_[i];
            Buf fb;
            // Twentieths of a point: size 12 is written as 240.
            fb.u16(static_cast<unsigned>(f.Size * 20));
            // bit 0 repeats the bold weight; readers that look only at the options need it
            fb.u16((f.Bold ? 0x0001 : 0) | (f.Italic ? 0x0002 : 0) | (f.StrikeOut ? 0x0008 : 0));
            fb.u16(static_cast<unsigned>(fontColor_[i]));
            fb.u16(f.Bold ? 700 : 400);   // FW_BOLD and FW_NORMAL, as readers expect
            fb.u16(0);
            fb.u8(f.Underline ? 1 : 0);
            fb.u8(f.Pitch);
            fb.u8(f.Charset);
            fb.u8(0);
            fb.str8(f.Name);
            Record(out_, rec::FONT, fb.b);
        }
        for (auto& [idx, text] : formats_) {
            Buf fb;
            fb.u16(static_cast<unsigned>(idx));
            fb.str16(text);
            Record(out_, rec::FORMAT, fb.b);
        }
        {
            Buf s;
            s.hex(kStyleXf0);
            s.hex(kStyleXf12); s.hex(kStyleXf12);
            s.hex(kStyleXf34); s.hex(kStyleXf34);
            // With the five above these make fifteen, numbers 0 to 14, which is why XfIndex starts
            // at 15.
            for (int i = 5; i <= 14; ++i) s.hex(kStyleXfRest);
            out_ += s.b;
        }
        for (const std::string& xf : xfs_) Record(out_, rec::XF, xf);
        {
            Buf s;
            for (const char* st : kStyles) s.hex(st);
            out_ += s.b;
        }
        if (paletteChanged_) {
            Buf p;
            p.u16(56);
            for (TColor c : palette_) {
                // Red, the low byte of a colour, comes first: 0x0000FF is written as FF 00 00 00.
                p.u8(c & 0xFF); p.u8((c >> 8) & 0xFF); p.u8((c >> 16) & 0xFF); p.u8(0);
            }
            Record(out_, rec::PALETTE, p.b);
        }
        Record16(out_, rec::USESELFS, 0);
        for (int s = 0; s < book_.SheetCount(); ++s) {
            Buf bs;
            bs.u32(0);
            bs.u16(0);
            bs.str8(book_.Sheet(s)->Name());
            // The sheet's stream position is the first field of the data, so it lies right after
            // the 4-byte record header. It has to be noted before Record makes the stream longer;
            // Run patches it there.
            boundsheetPos_.push_back(out_.size() + 4);
            Record(out_, rec::BOUNDSHEET, bs.b);
        }
        {
            Buf c;
            c.u16(86); c.u16(86);
            Record(out_, rec::COUNTRY, c.b);
        }
        WriteExternals();
        WriteSst();
        Record(out_, rec::EOF_, {});
    }

    static void HeaderFooter(std::string& out, std::uint16_t id, const std::string& l, const std::string& c,
                             const std::string& r)
    {
        // Left "A" and right "B" give "&LA&RB". Empty parts leave no mark, and with nothing at all
        // the record is written without data.
        std::string t;
        if (!l.empty()) t += "&L" + l;
        if (!c.empty()) t += "&C" + c;
        if (!r.empty()) t += "&R" + r;
        if (t.empty()) {
            Record(out, id, {});
            return;
        }
        Buf b;
        b.str16(t);
        Record(out, id, b.b);
    }

    void WriteSheet(int s)
    {
        TwawXLSWorksheet* sh = book_.Sheet(s);
        const auto& ranges = sh->Ranges();
        const auto& cells = cells_[static_cast<std::size_t>(s)];
        const TwawXLSPageSetup& ps = sh->PageSetup();
        bofPos_.push_back(out_.size());
        Buf b;
        b.u16(0x0600); b.u16(0x0010); b.u16(3515); b.u16(1997); b.u32(0); b.u32(0);
        Record(out_, rec::BOF, b.b);

        const bool hasRows = sh->FirstRow() >= 0 && sh->LastRow() >= 0;
        const int firstRow = hasRows ? sh->FirstRow() : 0;
        const int lastRow = hasRows ? sh->LastRow() : -1;
        const int rowCount = hasRows ? lastRow - firstRow + 1 : 0;
        // Rounded up: 70 rows take 3 blocks of 32, the last with 6 rows.
        const int blocks = (rowCount + kRowBlockSize - 1) / kRowBlockSize;
        const std::size_t indexPos = out_.size();
        {
            Buf ix;
            ix.u32(0);
            ix.u32(hasRows ? static_cast<std::uint32_t>(firstRow) : 0);
            ix.u32(hasRows ? static_cast<std::uint32_t>(lastRow + 1) : 0);
            ix.u32(0);
            // One zero for each block, filled in below once the DBCELL positions are known. A full
            // sheet of 65,536 rows has 2,048 blocks; 16 + 4 * 2,048 = 8,208 bytes still fit one
            // record, so no CONTINUE header shifts the entries.
            for (int i = 0; i < blocks; ++i) ix.u32(0);
            Record(out_, rec::INDEX, ix.b);
        }
        Record16(out_, rec::CALCMODE, 1);
        Record16(out_, rec::CALCCOUNT, 100);
        Record16(out_, rec::REFMODE, 1);
        Record16(out_, rec::ITERATION, 0);
        { Buf d; d.hex("10 00 08 00 fc a9 f1 d2 4d 62 50 3f"); out_ += d.b; }
        Record16(out_, rec::SAVERECALC, 1);
        Record16(out_, rec::PRINTHEADERS, ps.PrintHeadings ? 1 : 0);
        Record16(out_, rec::PRINTGRIDLINES, ps.PrintGridLines ? 1 : 0);
        Record16(out_, rec::GRIDSET, 1);
        Record(out_, rec::GUTS, std::string(8, '\0'));
        { Buf d; d.u16(0); d.u16(285); Record(out_, rec::DEFAULTROWHEIGHT, d.b); }
        // A spreadsheet holds at most 1,026 manual breaks on a sheet, in row
        // order, and reads them from one record: a report of more pages
        // stacked on one sheet keeps the breaks of its first pages. A break
        // before row 0 or past the last row of a sheet breaks nothing.
        std::vector<int> breaks;
        for (int i = 0; i < sh->PageBreakCount(); ++i)
            if (sh->PageBreak(i) > 0 && sh->PageBreak(i) < kMaxRows) breaks.push_back(sh->PageBreak(i));
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        // Sorted first, so that cutting the list keeps the topmost breaks; 2 + 6 * 1,026 = 6,158
        // bytes stay within one record.
        if (breaks.size() > static_cast<std::size_t>(kMaxPageBreaks)) breaks.resize(static_cast<std::size_t>(kMaxPageBreaks));
        if (!breaks.empty()) {
            Buf pb;
            pb.u16(static_cast<unsigned>(breaks.size()));
            for (int row : breaks) { pb.u16(static_cast<unsigned>(row)); pb.u16(0); pb.u16(255); }
            Record(out_, rec::HORIZONTALPAGEBREAKS, pb.b);
        }
        Record16(out_, rec::WSBOOL, 0x04C1);
        HeaderFooter(out_, rec::HEADER, ps.LeftHeader, ps.CenterHeader, ps.RightHeader);
        HeaderFooter(out_, rec::FOOTER, ps.LeftFooter, ps.CenterFooter, ps.RightFooter);
        Record16(out_, rec::HCENTER, ps.CenterHorizontally ? 1 : 0);
        Record16(out_, rec::VCENTER, ps.CenterVertically ? 1 : 0);
        for (auto [id, v] : {std::pair{rec::LEFTMARGIN, ps.LeftMargin}, std::pair{rec::RIGHTMARGIN, ps.RightMargin},
                             std::pair{rec::TOPMARGIN, ps.TopMargin}, std::pair{rec::BOTTOMMARGIN, ps.BottomMargin}}) {
            Buf m;
            m.f64(v);
            Record(out_, id, m.b);
        }
        {
            Buf su;
            su.u16(static_cast<unsigned>(ps.PaperSize)); su.u16(static_cast<unsigned>(ps.Scale));
            su.u16(static_cast<unsigned>(ps.FirstPageNumber)); su.u16(static_cast<unsigned>(ps.FitToPagesWide));
            su.u16(static_cast<unsigned>(ps.FitToPagesTall));
            // Orientation 0 sets bit 0x02, which stands for portrait. A first page number other
            // than 1 sets the bit that makes a reader use it.
            su.u16((ps.LeftToRightOrder ? 0x01 : 0) | (ps.Orientation == 0 ? 0x02 : 0) | (ps.BlackAndWhite ? 0x08 : 0) |
                   (ps.PrintNotes ? 0x10 : 0) | (ps.Draft ? 0x20 : 0) | (ps.FirstPageNumber != 1 ? 0x80 : 0));
            su.u16(0); su.u16(0);
            su.f64(ps.HeaderMargin); su.f64(ps.FooterMargin);
            su.u16(static_cast<unsigned>(ps.Copies));
            Record(out_, rec::SETUP, su.b);
        }
        Record16(out_, rec::DEFCOLWIDTH, 8);
        for (int i = 0; i < sh->ColCount(); ++i) {
            const TwawXLSCol* c = sh->ColAt(i);
            Buf ci;
            ci.u16(static_cast<unsigned>(c->Index)); ci.u16(static_cast<unsigned>(c->Index));
            // Clamped by value, since cutting to 16 bits would turn 65,536 into 0. A width of 0
            // also sets the hidden bit below.
            ci.u16(static_cast<unsigned>(std::clamp(c->Width, 0, 0xFFFF))); ci.u16(15);
            ci.u16(c->Width == 0 ? 3 : 2); ci.u16(2);
            Record(out_, rec::COLINFO, ci.b);
        }
        {
            Buf d;
            bool any = sh->FirstRow() >= 0 && sh->LastRow() >= 0 && sh->FirstCol() >= 0 && sh->LastCol() >= 0;
            d.u32(any ? static_cast<std::uint32_t>(sh->FirstRow()) : 0);
            d.u32(any ? static_cast<std::uint32_t>(sh->LastRow() + 1) : 0);
            d.u16(any ? static_cast<unsigned>(sh->FirstCol()) : 0);
            d.u16(any ? static_cast<unsigned>(sh->LastCol() + 1) : 0);
            d.u16(0);
            Record(out_, rec::DIMENSIONS, d.b);
        }

        // Row blocks.
        std::vector<std::uint32_t> dbcells;
        std::vector<std::size_t> covering;
        std::string block;
        std::vector<std::size_t> cellStart;
        // A range that covers row r starts at most maxH - 1 rows above it. With a tallest range of
        // 3, row 10 needs the ranges from row 8 on. The binary search below depends on the ranges
        // being sorted by top row.
        const int maxH = std::max(1, sh->MaxRangeHeight());
        for (int blk = 0; blk < blocks; ++blk) {
            const int r0 = firstRow + blk * kRowBlockSize;
            const int r1 = std::min(lastRow, r0 + kRowBlockSize - 1);
            const std::size_t rowsStart = out_.size();
            block.clear();
            cellStart.clear();
            for (int r = r0; r <= r1; ++r) {
                covering.clear();
                auto it = std::lower_bound(ranges.begin(), ranges.end(), r - maxH + 1,
                                           [](const TwawXLSRange* x, int v) { return x->Top() < v; });
                for (std::size_t i = static_cast<std::size_t>(it - ranges.begin()); i < ranges.size() && ranges[i]->Top() <= r; ++i)
                    if (ranges[i]->Bottom() >= r) covering.push_back(i);
                // Ranges come in order of top row, so a tall one from above may stand right of one
                // that starts here; the records of a row must run from left to right.
                std::stable_sort(covering.begin(), covering.end(),
                                 [&](std::size_t a, std::size_t c) { return ranges[a]->Left() < ranges[c]->Left(); });
                Small row;
                row.u16(rec::ROW); row.u16(16);
                row.u16(static_cast<unsigned>(r));
                if (covering.empty()) {
                    row.u16(0); row.u16(0);
                } else {
                    row.u16(static_cast<unsigned>(ranges[covering.front()]->Left()));
                    row.u16(static_cast<unsigned>(ranges[covering.back()]->Right() + 1));
                }
                if (const TwawXLSRow* rr = sh->FindRow(r)) {
                    // A row is at most 8,192 twips high: a page line of a
                    // long wrapped note asks for more, which the format
                    // does not allow (and above 32,767 the height's top bit
                    // would read as "default height").
                    row.u16(static_cast<unsigned>(std::clamp(rr->Height, 0, kMaxRowHeight))); row.u16(0); row.u16(0);
                    // Bit 0x20 hides a row of height 0; both values mark the height as set by the
                    // sheet, not by its font.
                    row.u16(rr->Height == 0 ? 0x0160 : 0x0140); row.u16(15);
                } else {
                    row.u16(285); row.u16(0); row.u16(0); row.u16(0); row.u16(15);
                }
                out_.append(row.b, row.n);
                // Noted before the row's cells are appended. The cells wait in `block` because the
                // ROW records of the whole block go to the stream ahead of them.
                cellStart.push_back(block.size());
                WriteRowCells(block, ranges, cells, covering, r);
            }
            const std::size_t cellsAt = out_.size();
            out_ += block;
            const std::size_t dbPos = out_.size();
            dbcells.push_back(static_cast<std::uint32_t>(dbPos));
            Buf db;
            db.u32(static_cast<std::uint32_t>(dbPos - rowsStart));
            for (std::size_t k = 0; k < cellStart.size(); ++k) {
                // The first offset counts from the end of the first ROW record, 20 bytes long; the
                // next ones from the cells of the row before. Two rows whose cells start at 0 and
                // 30 in the block give 40 + 0 - 20 = 20 and then 30.
                std::size_t off = k == 0 ? cellsAt + cellStart[0] - (rowsStart + 20) : cellStart[k] - cellStart[k - 1];
                db.u16(static_cast<unsigned>(off & 0xFFFF));
            }
            Record(out_, rec::DBCELL, db.b);
        }
        // Skips the record header, 4 bytes, and the four fixed numbers, 16 bytes.
        for (int i = 0; i < blocks; ++i) Put32(out_, indexPos + 4 + 16 + static_cast<std::size_t>(i) * 4, dbcells[static_cast<std::size_t>(i)]);

        {
            Buf w;
            w.u16(0x04B6 | (s == 0 ? 0x0200 : 0)); w.u16(0); w.u16(0); w.u16(64); w.u16(0); w.u16(0); w.u16(0); w.u32(0);
            Record(out_, rec::WINDOW2, w.b);
        }
        {
            Buf se;
            se.u8(3); se.u16(0); se.u16(0); se.u16(0); se.u16(1); se.u16(0); se.u16(0); se.u8(0); se.u8(0);
            Record(out_, rec::SELECTION, se.b);
        }
        for (const TwawXLSRange* r : ranges) {
            if (!r->IsMerged()) continue;
            Buf m;
            m.u16(1);
            m.u16(static_cast<unsigned>(r->Top())); m.u16(static_cast<unsigned>(r->Bottom()));
            m.u16(static_cast<unsigned>(r->Left())); m.u16(static_cast<unsigned>(r->Right()));
            Record(out_, rec::MERGECELLS, m.b);
        }
        Record(out_, rec::EOF_, {});
    }

    // Fixed-size cell records are put together in a small array and
    // appended at once: this loop runs once per cell.
    struct Small {
        // The longest record put together here is a ROW with 20 bytes. The appends do not check
        // the room, so a record of more than 32 bytes belongs in Buf.
        char b[32];
        std::size_t n = 0;
        void u16(unsigned v)
        {
            b[n++] = static_cast<char>(v & 0xFF);
            b[n++] = static_cast<char>((v >> 8) & 0xFF);
        }
        void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
        void f64(double d) { std::memcpy(b + n, &d, 8); n += 8; }
    };

    // A number cell of one column whose value fits an RK value: the
    // encoded value, else nothing.
    static std::optional<std::uint32_t> RkCell(const TwawXLSRange& r, int row)
    {
        // Later rows of a merged range show no value, and a range of several columns needs blanks
        // behind its number, so both go through WriteCells.
        if (row != r.Top() || r.Left() != r.Right() || r.CellKind() != 0) return std::nullopt;
        return RkValue(r.NumberValue());
    }

    // The cells of one row, left to right. Runs of two or more adjacent
    // RK numbers share one MULRK record; a lone one is an RK record.
    void WriteRowCells(std::string& blk, const std::vector<TwawXLSRange*>& ranges, const std::vector<Cell>& cells,
                       const std::vector<std::size_t>& covering, int row)
    {
        std::size_t k = 0;
        while (k < covering.size()) {
            const TwawXLSRange& first = *ranges[covering[k]];
            std::optional<std::uint32_t> rk = RkCell(first, row);
            if (!rk) {
                WriteCells(blk, first, cells[covering[k]], row);
                ++k;
                continue;
            }
            rk_.clear();
            rk_.push_back({cells[covering[k]].xf, *rk});
            std::size_t end = k + 1;
            // Stops at a gap, at the first cell that is no RK number, or at the end of the row.
            // Numbers in columns 2, 3 and 5 give a MULRK for 2 and 3 and an RK for 5.
            while (end < covering.size() && ranges[covering[end]]->Left() == first.Left() + static_cast<int>(end - k)) {
                std::optional<std::uint32_t> next = RkCell(*ranges[covering[end]], row);
                if (!next) break;
                rk_.push_back({cells[covering[end]].xf, *next});
                ++end;
            }
            if (rk_.size() == 1) {
                WriteCells(blk, first, cells[covering[k]], row);
            } else {
                // at most 256 columns: 6 + 6 * 256 bytes stays inside one record
                const std::size_t len = 6 + 6 * rk_.size();
                Small h;
                h.u16(rec::MULRK); h.u16(static_cast<unsigned>(len));
                h.u16(static_cast<unsigned>(row)); h.u16(static_cast<unsigned>(first.Left()));
                blk.append(h.b, h.n);
                for (const auto& [xf, v] : rk_) {
                    Small c;
                    c.u16(xf); c.u32(v);
                    blk.append(c.b, c.n);
                }
                Small t;
                t.u16(static_cast<unsigned>(first.Left() + static_cast<int>(rk_.size()) - 1));
                blk.append(t.b, t.n);
            }
            k = end;
        }
    }

    void WriteCells(std::string& blk, const TwawXLSRange& r, const Cell& c, int row)
    {
        bool value = false;
        // The value belongs to the top left cell of the range. The other cells become blanks with
        // the same format, so borders and fill cover the whole range.
        if (row == r.Top()) {
            Small b;
            switch (r.CellKind()) {
            case 0:
                if (std::optional<std::uint32_t> rk = RkValue(r.NumberValue())) {
                    b.u16(rec::RK); b.u16(10);
                    b.u16(static_cast<unsigned>(row)); b.u16(static_cast<unsigned>(r.Left())); b.u16(c.xf);
                    b.u32(*rk);
                } else {
                    b.u16(rec::NUMBER); b.u16(14);
                    b.u16(static_cast<unsigned>(row)); b.u16(static_cast<unsigned>(r.Left())); b.u16(c.xf);
                    b.f64(r.NumberValue());
                }
                blk.append(b.b, b.n);
                value = true;
                break;
            case 1:
                // An empty text leaves `value` false, so the blanks below start in the first
                // column.
                if (c.text == kNoString) break;
                if (const TextUse& u = texts_[c.text]; u.sst != kNoString) {
                    b.u16(rec::LABELSST); b.u16(10);
                    b.u16(static_cast<unsigned>(row)); b.u16(static_cast<unsigned>(r.Left())); b.u16(c.xf);
                    b.u32(u.sst);
                    blk.append(b.b, b.n);
                } else {
                    // header, cell, character count and option byte, then the characters
                    const std::size_t at = blk.size();
                    // Reserved and filled in afterwards, since the character count and width are
                    // known only once AppendCellText has run. "abc" in one-byte form gives 16
                    // bytes, of which the record length counts 12.
                    blk.append(13, '\0');
                    std::size_t n = 0;
                    const bool narrow = AppendCellText(blk, u.text, n);
                    // Taken after the append, which may move the string's memory.
                    char* h = blk.data() + at;
                    auto put = [&h](unsigned v) { *h++ = static_cast<char>(v & 0xFF); *h++ = static_cast<char>((v >> 8) & 0xFF); };
                    put(rec::LABEL); put(static_cast<unsigned>(blk.size() - at - 4));
                    put(static_cast<unsigned>(row)); put(static_cast<unsigned>(r.Left())); put(c.xf);
                    put(static_cast<unsigned>(n));
                    *h = narrow ? 0 : 1;
                }
                value = true;
                break;
            default: {
                const std::string& tok = formulas_.at(&r);
                Buf f;
                f.u16(static_cast<unsigned>(row)); f.u16(static_cast<unsigned>(r.Left())); f.u16(c.xf);
                // The stored result is 0; option bit 0 asks the reader to calculate the formula on
                // loading.
                f.f64(0); f.u16(0x0001); f.u32(0);
                f.u16(static_cast<unsigned>(tok.size()));
                f.b += tok;
                Record(blk, rec::FORMULA, f.b);
                value = true;
                break;
            }
            }
        }
        // A range over columns 2 to 5 with a value leaves 3 to 5, so n = 3; in its next row n = 4.
        // A single cell with a value gives n = 0 and writes nothing more.
        const int from = value ? r.Left() + 1 : r.Left();
        const int n = r.Right() - from + 1;
        if (n >= 2) {
            Buf b;
            b.u16(rec::MULBLANK); b.u16(static_cast<unsigned>(6 + 2 * n));
            b.u16(static_cast<unsigned>(row)); b.u16(static_cast<unsigned>(from));
            for (int i = 0; i < n; ++i) b.u16(c.xf);
            b.u16(static_cast<unsigned>(r.Right()));
            blk += b.b;
        } else if (n == 1) {
            Small b;
            b.u16(rec::BLANK); b.u16(6);
            b.u16(static_cast<unsigned>(row)); b.u16(static_cast<unsigned>(from)); b.u16(c.xf);
            blk.append(b.b, b.n);
        }
    }

    TwawXLSWorkbook& book_;
    TwawExcelFormulaCompiler& compiler_;
    std::string& out_;
    TColor palette_[56];
    bool paletteChanged_ = false;
    std::vector<TColor> used_;
    std::vector<TwawXLSFont> fonts_;
    std::vector<int> fontColor_;
    int defaultFont_ = -1;
    std::vector<std::pair<int, std::string>> formats_, customFormats_;
    std::unordered_map<std::string, int> formatByText_;
    std::vector<std::string> xfs_;
    std::unordered_map<std::string, std::uint16_t> xfIndex_;
    std::vector<std::vector<Cell>> cells_;
    std::unordered_map<const TwawXLSRange*, std::string> formulas_;
    std::vector<std::string_view> strings_;
    std::deque<std::string> owned_;     // stable: strings_, texts_ and textIndex_ look into it
    std::vector<TextUse> texts_;
    std::unordered_map<std::string_view, std::uint32_t> textIndex_;
    // Counts cells, not distinct texts; the shared table's header holds both numbers.
    std::size_t stringRefs_ = 0;
    // One entry per sheet, in sheet order: where its BOUNDSHEET position field lies and where its
    // BOF starts.
    std::vector<std::size_t> boundsheetPos_, bofPos_;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> rk_;
};

} // namespace

// Returned by reference: a later Build on the same writer overwrites it. The leading :: picks the
// class, as plain Save would be the member function here.
const std::string& TwawExcelWriter::Build(TwawXLSWorkbook& workbook)
{
    // Clears the compiler on the way out, also after an exception, so references of one workbook
    // do not turn up in the next.
    struct ClearOnExit {
        TwawExcelFormulaCompiler& c;
        ~ClearOnExit() { c.Clear(); }
    } guard{compiler_};
    ::Save(workbook, compiler_, buffer_).Run();
    return buffer_;
}

std::string TwawExcelWriter::BuildStream(TwawXLSWorkbook& workbook)
{
    return Build(workbook);
}

void TwawExcelWriter::Save(TwawXLSWorkbook& workbook, const std::string& fileName)
{
    // Build finishes before WriteCompoundFile is called, so a workbook over the limits fails
    // before the file is touched.
    WriteCompoundFile(fileName, "Workbook", Build(workbook));
}
