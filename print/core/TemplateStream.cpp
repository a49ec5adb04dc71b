// Reading and writing the template stream (current layout 0xAB65 and the
// legacy layouts 0xAA55..0xAA63) and the page file (0xAA62).
//
// A reader first builds the whole grid in a scratch model: every count and
// length is checked against the bytes that remain before anything is
// allocated for it, and the owner/slave pairs are resolved and checked for
// the merge invariants (a broken pair or a cycle would otherwise send the
// height computation round for ever). Only a grid that passed is moved into
// the model, so a refused stream leaves the model as it was.
//
// Geometry is bounded as well: page size, margins, line and cell extents,
// border widths and fonts far beyond any real layout, and a grid whose
// lines could add up past what the layout arithmetic holds, are refused as
// damage rather than laid out.
#include "TemplateStream.h"
#include "PrintUtils.h"
#include "platform/core/Gbk.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Print::Internal {
// Raw access for the readers: fields are stored as read, without the
// recomputation the setters do; the layout pass at the end of a load
// computes the geometry once.
struct ModelAccess {
    // The side codes are 0 top, 1 left, 2 right and anything else bottom. The lists passed to
    // ReadBorders are made of these codes.
    static void SetBorders(TReportCell& c, int side, bool shown, int width, int style) {
        switch (side) {
        case 0: c.FTopLine = shown; c.FTopLineWidth = width; c.FTopLineStyle = style; break;
        case 1: c.FLeftLine = shown; c.FLeftLineWidth = width; c.FLeftLineStyle = style; break;
        case 2: c.FRightLine = shown; c.FRightLineWidth = width; c.FRightLineStyle = style; break;
        default: c.FBottomLine = shown; c.FBottomLineWidth = width; c.FBottomLineStyle = style; break;
        }
    }
    static void SetGeometry(TReportCell& c, int margin, int left, int width) {
        c.FTextMargin = margin;
        c.FCellLeft = left;
        c.FCellWidth = width;
    }
    static void SetText(TReportCell& c, std::string text) { c.FCellText = std::move(text); }
    static void SetFont(TReportCell& c, const TLogFont& f) { c.FLogFont = f; }
    static void SetLine(TReportLine& l, int height, int top) {
        l.FLineHeight = height;
        l.FLineTop = top;
    }
};
} // namespace Print::Internal

using Print::Internal::ModelAccess;

namespace {

// The position reported is where the stream stands now. A value refused after reading is reported
// just behind itself: a bad integer at offset 8 gives 12. Need reports the start of the field that
// is cut short, as it runs before the read.
[[noreturn]] void Damaged(const TMemoryStream& s, const std::string& what) {
    throw EReportStreamError("文件已损坏：" + what + "（位置 " + std::to_string(s.Position()) + "）");
}

// Has to come before each raw Read, because the readers here don't look at how many bytes Read
// delivered.
void Need(TMemoryStream& s, std::size_t n, const char* what) {
    if (s.Remaining() < n) Damaged(s, std::string("数据在") + what + "处提前结束");
}

std::string FromGbk(const char* p, std::size_t n) { return gbk::toUtf8(std::string_view(p, n)); }

// A 256-byte field holding a zero-terminated string.
std::string ReadFixedText(TMemoryStream& s) {
    // All 256 bytes are consumed however short the text is, so the next field starts at a fixed
    // distance. strnlen stops at 256 if no zero byte is found.
    Need(s, 256, "定长文本");
    char buf[256];
    s.Read(buf, 256);
    return FromGbk(buf, strnlen(buf, 256));
}

void Skip(TMemoryStream& s, std::size_t n) {
    Need(s, n, "跳过的字段");
    s.SetPosition(s.Position() + n);
}

bool ReadBool(TMemoryStream& s) { return ReadStreamByte(s) != 0; }

// Bounds of what a real template holds. A pixel is 1/96 inch, so a page or
// cell of kMaxPixels is some 277 m long; the designer draws borders at most
// 5 pixels wide, lists fonts up to 72 points (96 pixels) and a character
// spacing of -100..100. kMaxExtent (some 71 km) bounds the whole laid-out
// grid, so that sums over its lines and cells stay well inside an int, and
// so does the grid's height in 0.1 mm when it makes a continuous page.
constexpr std::int32_t kMaxPixels = 1 << 20;
constexpr std::int32_t kMaxTenthMM = 2'000'000;   // 200 m of paper
constexpr std::int32_t kMaxBorderWidth = 1000;
constexpr std::int32_t kMaxFontSize = 1 << 14;
constexpr std::int32_t kMaxCharacterExtra = 10000;
// 1,048,576 pixels times 1000 is 1,048,576,000, below the int limit of 2,147,483,647 even before a
// division by 100.
constexpr std::int32_t kMaxZoom = 1000;   // a page of kMaxPixels zoomed stays an int
// 268,435,456 pixels at 96 to the inch are about 710 million tenths of a millimetre, which still
// fits an int.
constexpr std::int64_t kMaxExtent = std::int64_t{1} << 28;

// Both ends are allowed values.
void CheckBounds(const TMemoryStream& s, std::int64_t v, std::int64_t lo, std::int64_t hi, const char* what) {
    if (v < lo || v > hi) Damaged(s, std::string(what) + " " + std::to_string(v) + " 不合理");
}

std::int32_t ReadBounded(TMemoryStream& s, std::int32_t lo, std::int32_t hi, const char* what) {
    const std::int32_t v = ReadStreamInt(s);
    CheckBounds(s, v, lo, hi, what);
    return v;
}

// A pixel position or extent of a line or cell.
std::int32_t ReadPixels(TMemoryStream& s, const char* what) { return ReadBounded(s, -kMaxPixels, kMaxPixels, what); }

// Each side is bounded on its own; nothing here asks that Left lies before Right or Top above
// Bottom. The whole rectangle is read before the first check.
TRect ReadPixelRect(TMemoryStream& s, const char* what) {
    const TRect r = ReadStreamRect(s);
    for (int v : {r.Left, r.Top, r.Right, r.Bottom}) CheckBounds(s, v, -kMaxPixels, kMaxPixels, what);
    return r;
}

// The height may be negative, as is usual in a Windows LOGFONT, so the bounds are symmetric around
// zero.
TLogFont ReadBoundedLogFont(TMemoryStream& s) {
    const TLogFont f = ReadStreamLogFont(s);
    CheckBounds(s, f.lfHeight, -kMaxFontSize, kMaxFontSize, "字体高度");
    CheckBounds(s, f.lfWidth, -kMaxFontSize, kMaxFontSize, "字体宽度");
    return f;
}

// Smallest size of a cell record of each layout, used to bound the cell
// counts by the bytes that remain.
constexpr std::size_t kMinCellCurrent = 198, kMinCellPage = 193, kMinCellLegacy = 160, kLineRecord = 32;

// The caller names the layout, as the version number can't tell it: LoadTempFile and
// LoadLegacyStream accept the same range of versions for different records. Page differs from
// Current in lacking the display format, the account flag and the cell expression.
enum class Layout { Current, Page, Legacy };

// The merge links of one cell as the stream gives them, by line and cell index, with -1 for no
// owner. ReadGrid turns them into pointers after the last cell is read. The cell pointer refers
// into the model being read, which has to outlive the record.
struct PendingMerge {
    TReportCell* cell;
    std::int32_t ownerLine, ownerCell;
    std::vector<std::pair<std::int32_t, std::int32_t>> slaves;
};

// The header after the version (and zoom): page size, margins, three
// settings, the lines with their cells created.
void ReadHeaderAndCreateLines(TMemoryStream& s, TReportModel& m, Layout layout) {
    // The stream must stand behind the version, and behind the zoom where the layout has one. The
    // order of fields is that of WriteHeaderAfterVersion.
    m.PageWidthPx = ReadBounded(s, 0, kMaxPixels, "页面宽度");
    m.PageheightPx = ReadBounded(s, 0, kMaxPixels, "页面高度");
    m.LeftMarginPx = ReadBounded(s, 0, kMaxPixels, "左边距");
    m.TopMarginPx = ReadBounded(s, 0, kMaxPixels, "上边距");
    m.RightMarginPx = ReadBounded(s, 0, kMaxPixels, "右边距");
    m.BottomMarginPx = ReadBounded(s, 0, kMaxPixels, "下边距");
    m.LeftMarginMM = ReadBounded(s, 0, kMaxTenthMM, "左边距");
    m.TopMarginMM = ReadBounded(s, 0, kMaxTenthMM, "上边距");
    m.RightMarginMM = ReadBounded(s, 0, kMaxTenthMM, "右边距");
    m.BottomMarginMM = ReadBounded(s, 0, kMaxTenthMM, "下边距");
    m.NewPageHeader = ReadBool(s);
    m.MaxDataLines = ReadStreamInt(s);
    m.TablesPerPage = ReadStreamInt(s);
    m.ControlWidth = m.PageWidthPx;
    m.ControlHeight = m.PageheightPx;
    const std::int32_t lines = ReadStreamInt(s);
    // A line takes at least its 4-byte cell count and a 32-byte record, so 360 remaining bytes
    // allow 10 lines at most. Dividing what remains, rather than multiplying the count, leaves no
    // product to overflow, and the negative test comes before the cast to an unsigned type.
    if (lines < 0 || static_cast<std::size_t>(lines) > s.Remaining() / (4 + kLineRecord))
        Damaged(s, "行数 " + std::to_string(lines) + " 不合理");
    const std::size_t minCell = layout == Layout::Current ? kMinCellCurrent : layout == Layout::Page ? kMinCellPage : kMinCellLegacy;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(lines));
    std::uint64_t total = 0;
    for (auto& c : counts) {
        c = ReadStreamInt(s);
        // A line without cells is refused.
        if (c < 1) Damaged(s, "单元格数 " + std::to_string(c) + " 不合理");
        total += static_cast<std::uint64_t>(c);
    }
    // Tested before any cell is created, so a small stream can't ask for a huge grid. Two lines of
    // three cells each in the current layout need 6 * 198 + 2 * 32 = 1252 bytes. The sum is kept
    // in 64 bits because each count may be as large as an int32 holds.
    if (total * minCell + static_cast<std::uint64_t>(lines) * kLineRecord > s.Remaining())
        Damaged(s, "单元格总数 " + std::to_string(total) + " 超出数据长度");
    // RightMarginPx counts from the left edge here: left 40 and right 760 give 720. The cells only
    // start out with this width, as ReadCellGeometry stores the recorded positions and widths over
    // it.
    const int width = m.RightMarginPx - m.LeftMarginPx;
    for (std::int32_t c : counts) m.AddLine()->CreateCells(0, c, width);
}

void ReadLineRecord(TMemoryStream& s, TReportLine& line) {
    line.LineIndex = ReadStreamInt(s);
    line.CalcHeight = ReadPixels(s, "行高");
    // Height and top are read into locals first. C++ doesn't fix the order in which arguments are
    // evaluated, so two reads inside the SetLine call could swap the fields.
    const int height = ReadPixels(s, "行高");
    const int top = ReadPixels(s, "行位置");
    ModelAccess::SetLine(line, height, top);
    for (auto& c : line.CellList) c->OwnerLineHeight = height;
    line.LineRect = ReadPixelRect(s, "行区域");
}

// Left, width, the two rectangles and the three heights of a cell record.
void ReadCellGeometry(TMemoryStream& s, TReportCell& c, bool legacy) {
    // Old layouts keep the text margin read; in the current ones every text
    // margin is 5 whatever the field holds.
    const std::int32_t stored = ReadStreamInt(s);
    // The margin is bounded only where it is kept; in the newer layouts the number read is
    // dropped, so its value doesn't matter.
    if (legacy) CheckBounds(s, stored, -kMaxBorderWidth, kMaxBorderWidth, "文字边距");
    const int margin = legacy ? stored : 5;
    c.CellIndex = ReadStreamInt(s);
    const int left = ReadPixels(s, "单元格位置");
    const int width = ReadPixels(s, "单元格宽度");
    // Current and page layouts raise a width below 10 to 10, so a stored 4 becomes 10. Legacy
    // widths stay as read.
    ModelAccess::SetGeometry(c, margin, left, legacy ? width : std::max(width, 10));
    c.CellRect = ReadPixelRect(s, "单元格区域");
    c.TextRect = ReadPixelRect(s, "文字区域");
    c.OwnerLineHeight = ReadPixels(s, "单元格高度");
    c.RequiredHeight = ReadPixels(s, "单元格高度");
    c.MergedTextHeight = ReadPixels(s, "单元格高度");
}

// The list gives the order in which the sides lie in the stream, which differs between the
// layouts. A side takes 9 bytes: a shown flag, a width and a style.
void ReadBorders(TMemoryStream& s, TReportCell& c, std::initializer_list<int> sides) {
    for (int side : sides) {
        const bool shown = ReadBool(s);
        const int w = ReadBounded(s, 0, kMaxBorderWidth, "边框宽度");
        const int style = ReadStreamInt(s);
        ModelAccess::SetBorders(c, side, shown, w, style);
    }
}

void ReadMergePairs(TMemoryStream& s, PendingMerge& p) {
    p.ownerLine = ReadStreamInt(s);
    p.ownerCell = ReadStreamInt(s);
    const std::int32_t k = ReadStreamInt(s);
    // A pair takes 8 bytes, so 20 remaining bytes allow two. Negative counts are caught first,
    // since the cast would turn them into huge ones, and the resize below runs only on a count
    // that passed.
    if (k < 0 || k > TReportModel::kMostMergedCells || static_cast<std::size_t>(k) > s.Remaining() / 8)
        Damaged(s, "合并单元格数 " + std::to_string(k) + " 不合理");
    p.slaves.resize(static_cast<std::size_t>(k));
    for (auto& pr : p.slaves) {
        pr.first = ReadStreamInt(s);
        pr.second = ReadStreamInt(s);
    }
}

// Cell record of the current template layout or of a page file.
void ReadCellRecord(TMemoryStream& s, TReportCell& c, Layout layout, PendingMerge& p) {
    // Reads field for field what WriteCellRecord writes, so a change of order or size in one has
    // to be made in the other. For a page file the fields it lacks keep the values the new cell
    // was created with.
    ReadCellGeometry(s, c, false);
    ReadBorders(s, c, {0, 1, 2, 3});   // top, left, right, bottom
    if (layout == Layout::Current) {
        c.DisplayFormat = ReadStreamInt(s);
        c.AccountFormat = ReadBool(s);
    }
    c.PictureFile = ReadStreamString(s);
    c.MoneyFlag = ReadStreamString(s);
    c.Diagonals = ReadStreamInt(s);
    c.TextColor = ReadStreamInt(s);
    c.BackColor = ReadStreamInt(s);
    c.HorzAlign = ReadStreamInt(s);
    c.VertAlign = ReadStreamInt(s);
    ModelAccess::SetText(c, ReadStreamString(s));
    ModelAccess::SetFont(c, ReadBoundedLogFont(s));
    ReadMergePairs(s, p);
    c.CharacterExtra = ReadBounded(s, -kMaxCharacterExtra, kMaxCharacterExtra, "字间距");
    c.CellWrap = ReadBool(s);
    if (layout == Layout::Current) c.CellExpression = ReadStreamString(s);
}

void ReadLegacyCellRecord(TMemoryStream& s, TReportCell& c, int v, PendingMerge& p) {
    ReadCellGeometry(s, c, true);
    ReadBorders(s, c, {1, 0, 2, 3});   // left before top
    // The version decides which fields are present, and a wrong gate shifts everything behind it.
    // A 0xAA59 record, for instance, has a display format, 4 skipped bytes and both fixed texts,
    // but no character spacing, wrap flag or expression.
    if (v != 0xAA55) {
        c.DisplayFormat = ReadStreamInt(s);
        Skip(s, v < 0xAA60 ? 4 : 8);
        c.AccountFormat = ReadBool(s);
    } else {
        // The 0xAA55 layout has neither field, so the cell gets -1 and false instead.
        c.DisplayFormat = -1;
        c.AccountFormat = false;
    }
    c.PictureFile = v >= 0xAA57 ? ReadFixedText(s) : std::string();
    c.MoneyFlag = v >= 0xAA58 ? ReadFixedText(s) : std::string();
    c.Diagonals = ReadStreamInt(s);
    c.TextColor = ReadStreamInt(s);
    c.BackColor = ReadStreamInt(s);
    c.HorzAlign = ReadStreamInt(s);
    c.VertAlign = ReadStreamInt(s);
    ModelAccess::SetText(c, ReadStreamString(s));
    ModelAccess::SetFont(c, ReadBoundedLogFont(s));
    ReadMergePairs(s, p);
    if (v >= 0xAA61) {
        c.CharacterExtra = ReadBounded(s, -kMaxCharacterExtra, kMaxCharacterExtra, "字间距");
        c.CellWrap = ReadBool(s);
    }
    if (v >= 0xAA62) c.CellExpression = ReadStreamString(s);
}

// The most a cell's text can grow it when laid out: every byte on a line
// of its own at twice the font height, each with the character spacing.
std::int64_t TextExtent(const TReportCell& c) {
    // With a font height of -16, no extra spacing and a text of 10 bytes, a line counts 2 * 16 +
    // 32 = 64 and the text 64 * 12 = 768, plus the widths of the top and bottom borders. CellText
    // is UTF-8, so a Chinese character counts as several bytes, which only makes the estimate
    // larger.
    const std::int64_t font = std::abs(static_cast<std::int64_t>(c.LogFont().lfHeight));
    const std::int64_t perLine = 2 * font + std::abs(static_cast<std::int64_t>(c.CharacterExtra)) + 32;
    return perLine * (static_cast<std::int64_t>(c.CellText().size()) + 2) + c.TopLineWidth() + c.BottomLineWidth();
}

// Refuses a grid whose lines, stacked down the page, or whose cells, put
// side by side, could reach past kMaxExtent however its texts are measured:
// the layout sums them in int.
void CheckExtent(const TMemoryStream& s, const TReportModel& m) {
    // Magnitudes are summed, so a negative position or height can't cancel a positive one and hide
    // a total that is too large.
    auto mag = [](std::int64_t v) { return v < 0 ? -v : v; };
    std::int64_t height = mag(m.TopMarginPx);
    for (const auto& line : m.Lines) {
        std::int64_t tallest = std::max(mag(line->LineHeight()), mag(line->CalcHeight));
        std::int64_t width = mag(m.LeftMarginPx);
        for (const auto& c : line->CellList) {
            const std::int64_t text = TextExtent(*c);
            // A line counts with the largest height that any of its cells records or could need,
            // not only with its own stored height.
            tallest = std::max({tallest, text, mag(c->OwnerLineHeight), mag(c->RequiredHeight), mag(c->MergedTextHeight)});
            // A merged block spreads its text over the lines it covers.
            if (c->IsOwner()) height += text + mag(c->MergedTextHeight);
            width += mag(c->CellLeft()) + mag(c->CellWidth()) + 2 * mag(c->TextMargin());
        }
        // The totals are compared after each line, so a grid that has grown too tall is refused
        // there and the lines behind it aren't added up.
        height += tallest;
        if (width > kMaxExtent) Damaged(s, "行宽 " + std::to_string(width) + " 不合理");
        if (height > kMaxExtent) Damaged(s, "报表高度 " + std::to_string(height) + " 不合理");
    }
}

// Lines and cells of any layout, then the merges resolved and checked.
void ReadGrid(TMemoryStream& s, TReportModel& m, Layout layout, int v) {
    std::vector<PendingMerge> pending;
    for (auto& line : m.Lines) {
        ReadLineRecord(s, *line);
        for (auto& cell : line->CellList) {
            // The reference from pending.back() is good only until the next push_back, so the
            // cell's record is read straight away. The owner starts as -1, -1.
            pending.push_back({cell.get(), -1, -1, {}});
            if (layout == Layout::Legacy) ReadLegacyCellRecord(s, *cell, v, pending.back());
            else ReadCellRecord(s, *cell, layout, pending.back());
        }
    }
    // Gives null for an index outside the grid. Lines may differ in their number of cells, so the
    // cell index is tested against its own line.
    auto cellAt = [&](std::int32_t l, std::int32_t c) -> TReportCell* {
        if (l < 0 || l >= m.LineCount()) return nullptr;
        const TReportLine* line = m.Line(l);
        if (c < 0 || c >= line->CellCount()) return nullptr;
        return line->Cell(c);
    };
    for (auto& p : pending) {
        // A pair with a negative half means the cell has no owner; WriteCellRecord stores -1, -1
        // for that. Slave pairs below have no such meaning, so a negative index there is refused.
        if (p.ownerLine >= 0 && p.ownerCell >= 0) {
            p.cell->OwnerCell = cellAt(p.ownerLine, p.ownerCell);
            if (!p.cell->OwnerCell)
                throw EReportStreamError("文件已损坏：合并单元格 (" + std::to_string(p.ownerLine) + "," +
                                         std::to_string(p.ownerCell) + ") 不存在");
        }
        for (const auto& [l, c] : p.slaves) {
            TReportCell* slave = cellAt(l, c);
            if (!slave)
                throw EReportStreamError("文件已损坏：合并单元格 (" + std::to_string(l) + "," + std::to_string(c) + ") 不存在");
            p.cell->SlaveCells.push_back(slave);
        }
    }
    // Runs when the owner and slave links of the whole grid are set, as a merge can reach into
    // later lines and its two directions have to agree. CheckExtent follows because it asks cells
    // whether they own a merged block.
    const std::string broken = m.CheckMerges();
    if (!broken.empty()) throw EReportStreamError("文件已损坏：合并单元格不一致（" + broken + "）");
    CheckExtent(s, m);
}

// Moves the grid, settings and expression fields of a successfully read
// scratch model into the target.
void Adopt(TReportModel& target, TReportModel& read) {
    // Assigns only the TReportSettings part of the model; lines and expressions are moved
    // separately below.
    static_cast<TReportSettings&>(target) = static_cast<const TReportSettings&>(read);
    target.ClearLines();
    target.Lines = std::move(read.Lines);
    // The lines still name the scratch model as their control, which is destroyed when the load
    // returns. The merge pointers need no such change, because the cells stay where they are when
    // the lines are moved.
    for (auto& line : target.Lines) line->OwnerControl = &target;
    target.Expressions = std::move(read.Expressions);
}

// A scratch model starting from the target's settings, so that fields a
// layout does not carry keep their values.
std::unique_ptr<TReportModel> Scratch(const TReportModel& target) {
    auto m = std::make_unique<TReportModel>();
    static_cast<TReportSettings&>(*m) = static_cast<const TReportSettings&>(target);
    // Adopt moves the expressions back in any case, so without this copy loading a layout that
    // carries none would empty the target's list.
    m->Expressions = target.Expressions;
    return m;
}

void ReadPaperSize(TMemoryStream& s, TReportModel& m) {
    // The unit is a tenth of a millimetre: A4 is 2100 by 2970.
    m.PageWidthMM = ReadBounded(s, 0, kMaxTenthMM, "纸张宽度");
    m.PageHeightMM = ReadBounded(s, 0, kMaxTenthMM, "纸张高度");
}

void ReadExpressions(TMemoryStream& s, TReportModel& m) {
    const std::int32_t n = ReadStreamInt(s);
    // The smallest entry takes 12 bytes, two length fields for empty texts and the type, so 48
    // remaining bytes allow four entries.
    if (n < 0 || static_cast<std::size_t>(n) > s.Remaining() / 12) Damaged(s, "表达式字段数 " + std::to_string(n) + " 不合理");
    m.Expressions.resize(static_cast<std::size_t>(n));
    for (auto& e : m.Expressions) {
        e.FieldName = ReadStreamString(s);
        e.Expression = ReadStreamString(s);
        e.FieldType = ReadStreamInt(s);
    }
}

// Rewinds to the start and leaves the stream at offset 4, so the caller goes on with the field
// behind the version. A stream shorter than 4 bytes ends in EReportStreamError.
std::int32_t PeekVersion32(TMemoryStream& s) {
    s.SetPosition(0);
    return ReadStreamInt(s);
}

} // namespace

// ---- primitives -----------------------------------------------------------------

std::uint8_t ReadStreamByte(TMemoryStream& s) {
    Need(s, 1, "字节字段");
    std::uint8_t b = 0;
    s.Read(&b, 1);
    return b;
}

// Puts the bytes together low byte first, whatever the byte order of the machine: 65 AB 00 00
// gives 0xAB65 and FF FF FF FF gives -1. The shifts are done unsigned because the top byte can
// reach the sign bit.
std::int32_t ReadStreamInt(TMemoryStream& s) {
    Need(s, 4, "整数字段");
    std::uint8_t b[4] = {};
    s.Read(b, 4);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// The length counts GBK bytes, not characters or UTF-8 bytes. Zero or a negative length is an
// empty text with nothing behind it, and a longer one is compared with the remaining data before
// the buffer is allocated.
std::string ReadStreamString(TMemoryStream& s) {
    const std::int32_t n = ReadStreamInt(s);
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) > s.Remaining()) Damaged(s, "文本长度 " + std::to_string(n) + " 超出数据长度");
    std::string raw(static_cast<std::size_t>(n), '\0');
    s.Read(raw.data(), raw.size());
    return gbk::toUtf8(raw);
}

TLogFont ReadStreamLogFont(TMemoryStream& s) {
    // Five integers, eight single bytes and 32 bytes of face name make 60. This one test also
    // covers the two raw reads below.
    Need(s, 60, "字体");
    TLogFont f;
    f.lfHeight = ReadStreamInt(s);
    f.lfWidth = ReadStreamInt(s);
    f.lfEscapement = ReadStreamInt(s);
    f.lfOrientation = ReadStreamInt(s);
    f.lfWeight = ReadStreamInt(s);
    std::uint8_t b[8] = {};
    s.Read(b, 8);
    f.lfItalic = b[0];
    f.lfUnderline = b[1];
    f.lfStrikeOut = b[2];
    f.lfCharSet = b[3];
    f.lfOutPrecision = b[4];
    f.lfClipPrecision = b[5];
    f.lfQuality = b[6];
    f.lfPitchAndFamily = b[7];
    char face[32] = {};
    s.Read(face, 32);
    f.lfFaceName = FromGbk(face, strnlen(face, 32));
    return f;
}

TRect ReadStreamRect(TMemoryStream& s) {
    // Tested as a whole, so a rectangle cut short is reported as such and at its own start.
    Need(s, 16, "矩形");
    TRect r;
    r.Left = ReadStreamInt(s);
    r.Top = ReadStreamInt(s);
    r.Right = ReadStreamInt(s);
    r.Bottom = ReadStreamInt(s);
    return r;
}

void WriteStreamByte(TMemoryStream& s, std::uint8_t v) { s.Write(&v, 1); }

void WriteStreamInt(TMemoryStream& s, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    s.Write(b, 4);
}

// The length is taken after the conversion, as the reader expects GBK bytes: 单价 is 6 bytes in
// UTF-8 but is stored with length 4.
void WriteStreamString(TMemoryStream& s, const std::string& utf8) {
    const std::string g = gbk::fromUtf8(utf8);
    WriteStreamInt(s, static_cast<std::int32_t>(g.size()));
    s.Write(g.data(), g.size());
}

void WriteStreamLogFont(TMemoryStream& s, const TLogFont& f) {
    WriteStreamInt(s, f.lfHeight);
    WriteStreamInt(s, f.lfWidth);
    WriteStreamInt(s, f.lfEscapement);
    WriteStreamInt(s, f.lfOrientation);
    WriteStreamInt(s, f.lfWeight);
    const std::uint8_t b[8] = {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                               f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily};
    s.Write(b, 8);
    char face[32] = {};
    // The name is cut to 31 bytes so that the last of the 32 stays zero and ends the text. The
    // zeroed buffer pads shorter names.
    const std::string g = gbk::fromUtf8(gbk::leftBytes(f.lfFaceName, 31));
    std::memcpy(face, g.data(), std::min<std::size_t>(g.size(), 31));
    s.Write(face, 32);
}

void WriteStreamRect(TMemoryStream& s, const TRect& r) {
    WriteStreamInt(s, r.Left);
    WriteStreamInt(s, r.Top);
    WriteStreamInt(s, r.Right);
    WriteStreamInt(s, r.Bottom);
}

std::string WrongFormatMessage(int found, int wanted) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "错误的文件格式,你所用的文件格式是:%X,程序要求的文件格式是:%X", static_cast<unsigned>(found),
                  static_cast<unsigned>(wanted));
    return buf;
}

// ---- writing ----------------------------------------------------------------------

namespace {

// Merge links are written as line and cell indices, and a cell may refer to one further down, so
// the whole grid is numbered before the first record goes out. Saving therefore changes the
// indices kept in the model.
void NumberGrid(TReportModel& m) {
    for (int i = 0; i < m.LineCount(); ++i) {
        TReportLine* l = m.Line(i);
        l->LineIndex = i;
        for (int k = 0; k < l->CellCount(); ++k) l->Cell(k)->CellIndex = k;
    }
}

void WriteHeaderAfterVersion(TMemoryStream& s, const TReportModel& m) {
    WriteStreamInt(s, m.PageWidth());
    WriteStreamInt(s, m.Pageheight());
    WriteStreamInt(s, m.LeftMarginPx);
    WriteStreamInt(s, m.TopMarginPx);
    WriteStreamInt(s, m.RightMarginPx);
    WriteStreamInt(s, m.BottomMarginPx);
    WriteStreamInt(s, m.LeftMarginMM);
    WriteStreamInt(s, m.TopMarginMM);
    WriteStreamInt(s, m.RightMarginMM);
    WriteStreamInt(s, m.BottomMarginMM);
    WriteStreamByte(s, m.NewPageHeader);
    WriteStreamInt(s, m.MaxDataLines);
    WriteStreamInt(s, m.TablesPerPage);
    WriteStreamInt(s, m.LineCount());
    // The cell counts of all lines come before the first line record, which lets the reader check
    // the total and create the whole grid before it fills it.
    for (const auto& l : m.Lines) WriteStreamInt(s, l->CellCount());
}

void WriteLineRecord(TMemoryStream& s, const TReportLine& l) {
    WriteStreamInt(s, l.LineIndex);
    WriteStreamInt(s, l.CalcHeight);
    WriteStreamInt(s, l.LineHeight());
    WriteStreamInt(s, l.LineTop());
    WriteStreamRect(s, l.LineRect);
}

// Counterpart of ReadCellRecord for the current and page layouts; the borders go top, left, right,
// bottom. The text margin is written although that reader replaces it with 5, since the field has
// its place in the record.
void WriteCellRecord(TMemoryStream& s, const TReportCell& c, Layout layout) {
    WriteStreamInt(s, c.TextMargin());
    WriteStreamInt(s, c.CellIndex);
    WriteStreamInt(s, c.CellLeft());
    WriteStreamInt(s, c.CellWidth());
    WriteStreamRect(s, c.CellRect);
    WriteStreamRect(s, c.TextRect);
    WriteStreamInt(s, c.OwnerLineHeight);
    WriteStreamInt(s, c.RequiredHeight);
    WriteStreamInt(s, c.MergedTextHeight);
    WriteStreamByte(s, c.TopLine());
    WriteStreamInt(s, c.TopLineWidth());
    WriteStreamInt(s, c.TopLineStyle());
    WriteStreamByte(s, c.LeftLine());
    WriteStreamInt(s, c.LeftLineWidth());
    WriteStreamInt(s, c.LeftLineStyle());
    WriteStreamByte(s, c.RightLine());
    WriteStreamInt(s, c.RightLineWidth());
    WriteStreamInt(s, c.RightLineStyle());
    WriteStreamByte(s, c.BottomLine());
    WriteStreamInt(s, c.BottomLineWidth());
    WriteStreamInt(s, c.BottomLineStyle());
    if (layout == Layout::Current) {
        WriteStreamInt(s, c.DisplayFormat);
        WriteStreamByte(s, c.AccountFormat);
    }
    WriteStreamString(s, c.PictureFile);
    WriteStreamString(s, c.MoneyFlag);
    WriteStreamInt(s, c.Diagonals);
    WriteStreamInt(s, c.TextColor);
    WriteStreamInt(s, c.BackColor);
    WriteStreamInt(s, c.HorzAlign);
    WriteStreamInt(s, c.VertAlign);
    WriteStreamString(s, c.CellText());
    WriteStreamLogFont(s, c.LogFont());
    // A cell without an owner gets -1, -1, which ReadGrid takes as no link.
    if (c.OwnerCell && c.OwnerCell->OwnerLine) {
        WriteStreamInt(s, c.OwnerCell->OwnerLine->LineIndex);
        WriteStreamInt(s, c.OwnerCell->CellIndex);
    } else {
        WriteStreamInt(s, -1);
        WriteStreamInt(s, -1);
    }
    WriteStreamInt(s, static_cast<std::int32_t>(c.SlaveCells.size()));
    for (const TReportCell* sl : c.SlaveCells) {
        WriteStreamInt(s, sl->OwnerLine ? sl->OwnerLine->LineIndex : -1);
        WriteStreamInt(s, sl->CellIndex);
    }
    WriteStreamInt(s, c.CharacterExtra);
    WriteStreamByte(s, c.CellWrap);
    if (layout == Layout::Current) WriteStreamString(s, c.CellExpression);
}

} // namespace

// The version goes into the first field only; the records follow in the current layout whatever
// number is passed. The stream is cleared first, so after a false return its former content is
// gone and it may hold part of a template.
bool TReportModel::SaveToStream(TMemoryStream& stream, int version) {
    try {
        stream.Clear();
        NumberGrid(*this);
        TMemoryStream& s = stream;
        WriteStreamInt(s, version);
        // Stands where LoadFromStream reads the zoom, so a saved template opens at 100 whatever
        // the zoom of this model.
        WriteStreamInt(s, 100);
        WriteHeaderAfterVersion(s, *this);
        for (const auto& l : Lines) {
            WriteLineRecord(s, *l);
            for (const auto& c : l->CellList) WriteCellRecord(s, *c, Layout::Current);
        }
        WriteStreamByte(s, FixRow);
        WriteStreamInt(s, StartPage);
        WriteStreamByte(s, QuickPrint);
        WriteStreamByte(s, Wrap);
        // Saving also sets the wrap switch to this model's setting, as the load methods do.
        SetReportWrapSwitch(Wrap);
        WriteStreamInt(s, FenDan);
        WriteStreamString(s, FenField);
        WriteStreamInt(s, FenMode);
        WriteStreamInt(s, FenBegin);
        WriteStreamInt(s, FenEnd);
        WriteStreamInt(s, OneRowPerPage);
        WriteStreamByte(s, UsePos);
        WriteStreamByte(s, ContinuousPaper);
        WriteStreamInt(s, PrintOptions);
        WriteStreamInt(s, LegacyReserved);
        WriteStreamString(s, PaperName);
        WriteStreamInt(s, Borientation);
        WriteStreamInt(s, Scale);
        WriteStreamByte(s, EveryAllTotal);
        WriteStreamByte(s, FendanAndOnePager);
        WriteStreamString(s, PrinterName);
        WriteStreamByte(s, CanSavePrinterName);
        WriteStreamInt(s, PageWidthMM);
        WriteStreamInt(s, PageHeightMM);
        WriteStreamInt(s, ExpressionCount());
        for (const auto& e : Expressions) {
            WriteStreamString(s, e.FieldName);
            WriteStreamString(s, e.Expression);
            WriteStreamInt(s, e.FieldType);
        }
        // LoadFromStream takes these three only from a stream of version kTemplateVersion, and
        // reads nothing behind them.
        WriteStreamInt(s, PaperSource);
        WriteStreamInt(s, PrintOffsetTop);
        WriteStreamInt(s, PrintOffsetLeft);
        // Filler kept for readers of the layout: a byte 1, an integer 0, an
        // empty counted string and eight zero bytes.
        WriteStreamByte(s, 1);
        WriteStreamInt(s, 0);
        WriteStreamInt(s, 0);
        const std::uint8_t zeros[8] = {};
        s.Write(zeros, 8);
        return true;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("保存流文件失败!") + e.what());
        return false;
    }
}

bool TReportModel::LoadFromStream(TMemoryStream& s) {
    // Only the low 16 bits count as the version. Below 0xAA62 the stream goes to LoadLegacyStream,
    // which rewinds it and checks the version for itself.
    const int v = static_cast<int>(static_cast<std::uint32_t>(PeekVersion32(s)) & 0xFFFFu);
    if (v < kLegacyFirstVersion || v > kTemplateVersion) {
        ShowMsgBox(WrongFormatMessage(v, kTemplateVersion), mbIconError);
        return false;
    }
    if (v < 0xAA62) return LoadLegacyStream(s);
    // Everything is read into the scratch model, and a damaged stream leaves this method as an
    // EReportStreamError, unlike in LoadLegacyStream, which shows a message and returns false. The
    // caller has to be ready for both a false return and an exception.
    auto m = Scratch(*this);
    m->Zoom = ReadBounded(s, 1, kMaxZoom, "显示比例");
    ReadHeaderAndCreateLines(s, *m, Layout::Current);
    ReadGrid(s, *m, Layout::Current, v);
    m->FixRow = ReadBool(s);
    m->StartPage = ReadStreamInt(s);
    m->QuickPrint = ReadBool(s);
    m->Wrap = ReadBool(s);
    m->FenDan = ReadStreamInt(s);
    m->FenField = ReadStreamString(s);
    m->FenMode = ReadStreamInt(s);
    m->FenBegin = ReadStreamInt(s);
    m->FenEnd = ReadStreamInt(s);
    m->OneRowPerPage = ReadStreamInt(s);
    m->UsePos = ReadBool(s);
    m->ContinuousPaper = ReadBool(s);
    m->PrintOptions = ReadStreamInt(s);
    (void)ReadStreamInt(s);   // reserved
    m->PaperName = ReadStreamString(s);
    m->Borientation = ReadStreamInt(s);
    m->Scale = ReadStreamInt(s);
    m->EveryAllTotal = ReadBool(s);
    m->FendanAndOnePager = ReadBool(s);
    m->PrinterName = ReadStreamString(s);
    m->CanSavePrinterName = ReadBool(s);
    ReadPaperSize(s, *m);
    ReadExpressions(s, *m);
    // Streams of an earlier version keep the paper source and print offsets that Scratch copied
    // from this model.
    if (v == kTemplateVersion) {
        m->PaperSource = ReadStreamInt(s);
        m->PrintOffsetTop = ReadStreamInt(s);
        m->PrintOffsetLeft = ReadStreamInt(s);
    }
    Adopt(*this, *m);
    SetReportWrapSwitch(Wrap);
    const auto& hooks = PrinterHooks();
    // From here on the members are those just adopted. The printer is selected before the page
    // setting is applied, and an exception from either hook reaches the caller with the new
    // template already in place.
    if (CanSavePrinterName && hooks.SelectPrinter) hooks.SelectPrinter(PrinterName);
    if (hooks.ApplyPageSetting) hooks.ApplyPageSetting(*this, ContinuousPaper || PaperName == "自定义纸张");
    UpdateLayout();
    UpdatePageSize();
    return true;
}

bool TReportModel::LoadLegacyStream(TMemoryStream& s) {
    s.SetPosition(0);
    // The two version bytes are read without Need, so the size is tested here.
    if (s.Size() < 2) {
        ShowMsgBox(WrongFormatMessage(0, kLegacyLastVersion), mbIconError);
        return false;
    }
    std::uint8_t vb[2];
    s.Read(vb, 2);
    const int v = vb[0] | vb[1] << 8;
    if (v < kLegacyFirstVersion || v > kLegacyLastVersion) {
        ShowMsgBox(WrongFormatMessage(v, kLegacyLastVersion), mbIconError);
        return false;
    }
    try {
        auto m = Scratch(*this);
        // The version was read as two bytes, so this skip puts the header at offset 6. No zoom is
        // read; it is set to 100.
        Skip(s, 4);
        m->Zoom = 100;
        ReadHeaderAndCreateLines(s, *m, Layout::Legacy);
        ReadGrid(s, *m, Layout::Legacy, v);
        m->FixRow = ReadBool(s);
        // The fixed block is passed over unread, but Skip still makes sure that all of it is
        // there.
        Skip(s, 10100);
        m->StartPage = ReadStreamInt(s);
        m->QuickPrint = ReadBool(s);
        // The 0xAA55 layout has no wrap flag and counts as wrapping.
        m->Wrap = v != 0xAA55 ? ReadBool(s) : true;
        if (v >= 0xAA57) m->FenDan = ReadStreamInt(s);
        // This text lies between FenDan and FenMode in the stream, which is why the 0xAA57 fields
        // are split over several tests of the version. Joining them would read the later fields
        // from the wrong offsets.
        if (v >= 0xAA62) m->FenField = ReadFixedText(s);
        if (v >= 0xAA57) {
            m->FenMode = ReadStreamInt(s);
            m->FenBegin = ReadStreamInt(s);
            m->FenEnd = ReadStreamInt(s);
            m->OneRowPerPage = ReadStreamInt(s);
            m->UsePos = ReadBool(s);
            m->ContinuousPaper = ReadBool(s);
            (void)ReadStreamInt(s);
            m->PrintOptions = 0;
            m->LegacyReserved = ReadStreamInt(s);
        }
        if (v >= 0xAA62) m->PaperName = ReadFixedText(s);
        if (v >= 0xAA57) {
            m->Borientation = ReadStreamInt(s);
            m->Scale = ReadStreamInt(s);
            m->EveryAllTotal = ReadBool(s);
            m->FendanAndOnePager = ReadBool(s);
            m->PrinterName = ReadFixedText(s);
            m->CanSavePrinterName = ReadBool(s);
        }
        if (v == 0xAA63) {
            ReadPaperSize(s, *m);
            ReadExpressions(s, *m);
        }
        // A 0xAA62 file carries no paper size, so an A4 name supplies it: 2100 by 2970 for
        // orientation 0, swapped otherwise. With another name the size copied from this model
        // stays.
        if (v == 0xAA62 && m->PaperName.find("A4") != std::string::npos) {
            m->PageWidthMM = m->Borientation == 0 ? 2100 : 2970;
            m->PageHeightMM = m->Borientation == 0 ? 2970 : 2100;
        }
        if (v == 0xAA63) m->PaperName = "A4";
        Adopt(*this, *m);
    } catch (const EReportStreamError& e) {
        // A damaged old template is refused whole rather than half read.
        ShowMsgBox("读入文件" + ReportName + "出错(OLD)：" + e.Message(), mbIconError);
        return false;
    }
    // The selection belongs to the grid that Adopt has just replaced.
    SelectedCells.clear();
    UpdateLayout();
    FieldListForUpdate().Clear();
    return true;
}

bool TReportModel::SaveToFile(const std::filesystem::path& fileName) {
    if (fileName.empty()) {
        ShowInfoBox("设计文件还没有保存，请先保存！");
        return false;
    }
    TMemoryStream s;
    // The template is built in memory first, so a failure there leaves the file on disk untouched.
    // SaveToStream has already shown its own message by then.
    if (!SaveToStream(s, kTemplateVersion)) return false;
    try {
        s.SaveToFile(fileName);
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("保存流文件失败!") + e.what());
        return false;
    }
    return true;
}

bool TReportModel::LoadFromFile(const std::filesystem::path& fileName) {
    // Only a regular file is a template: a named pipe under a template's
    // name made the read wait for a writer for ever.
    std::error_code ec;
    // With the error code overload a missing path gives false instead of a filesystem exception,
    // so it ends in the same EFileError as a directory does.
    if (!std::filesystem::is_regular_file(fileName, ec)) throw EFileError(fileName.string() + "不是模板文件");
    TMemoryStream s;
    s.LoadFromFile(fileName);
    // The version bytes are taken straight from memory below, so at least two must exist.
    if (s.Size() < 2) {
        ShowMsgBox(WrongFormatMessage(0, kTemplateVersion), mbIconError);
        return false;
    }
    const int v = s.Memory()[0] | s.Memory()[1] << 8;
    // Each loader rewinds and tests the limits itself: a number above kTemplateVersion is refused
    // by LoadFromStream, one below kLegacyFirstVersion by LoadLegacyStream.
    return v > kLegacyLastVersion ? LoadFromStream(s) : LoadLegacyStream(s);
}

// ---- page file ---------------------------------------------------------------------

void TReportModel::SavePageToStream(TMemoryStream& s) {
    s.Clear();
    NumberGrid(*this);
    WriteStreamInt(s, kPageFileVersion);
    WriteHeaderAfterVersion(s, *this);
    for (const auto& l : Lines) {
        l->GetLineRect();
        WriteLineRecord(s, *l);
        for (const auto& c : l->CellList) WriteCellRecord(s, *c, Layout::Page);
    }
    WriteStreamByte(s, FixRow);
    WriteStreamInt(s, StartPage);
    WriteStreamByte(s, Wrap);
    WriteStreamInt(s, OneRowPerPage);
    WriteStreamByte(s, ContinuousPaper);
    WriteStreamString(s, PaperName);
    WriteStreamInt(s, Borientation);
    WriteStreamByte(s, FendanAndOnePager);
    WriteStreamString(s, PrinterName);
    WriteStreamByte(s, CanSavePrinterName);
    WriteStreamInt(s, PageWidthMM);
    WriteStreamInt(s, PageHeightMM);
    WriteStreamInt(s, PaperSource);
    WriteStreamInt(s, PrintOffsetTop);
    WriteStreamInt(s, PrintOffsetLeft);
    WriteStreamInt(s, PrintOptions);
}

bool TReportModel::LoadTempFile(const std::filesystem::path& fileName) {
    std::error_code ec;
    // A missing page file is answered with false and no message, so callers can probe for a page.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    try {
        TMemoryStream s;
        s.LoadFromFile(fileName);
        const int v = static_cast<int>(static_cast<std::uint32_t>(PeekVersion32(s)) & 0xFFFFu);
        if (v < kLegacyFirstVersion || v > kLegacyLastVersion) {
            ShowMsgBox(WrongFormatMessage(v, kLegacyLastVersion), mbIconError);
            return false;
        }
        // PeekVersion32 has left the stream at offset 4, where the page width follows directly.
        // Settings the page file doesn't carry keep this model's values through Scratch.
        auto m = Scratch(*this);
        ReadHeaderAndCreateLines(s, *m, Layout::Page);
        ReadGrid(s, *m, Layout::Page, v);
        m->FixRow = ReadBool(s);
        m->StartPage = ReadStreamInt(s);
        m->Wrap = ReadBool(s);
        m->OneRowPerPage = ReadStreamInt(s);
        m->ContinuousPaper = ReadBool(s);
        m->PaperName = ReadStreamString(s);
        m->Borientation = ReadStreamInt(s);
        m->FendanAndOnePager = ReadBool(s);
        m->PrinterName = ReadStreamString(s);
        m->CanSavePrinterName = ReadBool(s);
        ReadPaperSize(s, *m);
        m->PaperSource = ReadStreamInt(s);
        m->PrintOffsetTop = ReadStreamInt(s);
        m->PrintOffsetLeft = ReadStreamInt(s);
        m->PrintOptions = ReadStreamInt(s);
        // The last step of the try block, so an error in any of the reads above leaves the model
        // as it was.
        Adopt(*this, *m);
    } catch (const std::exception& e) {
        ShowMsgBox(std::string("LoadTempFile 出错：") + e.what(), mbIconError);
        return false;
    }
    SetReportWrapSwitch(Wrap);
    if (CanSavePrinterName && PrinterHooks().SelectPrinter) {
        try {
            PrinterHooks().SelectPrinter(PrinterName);
        } catch (...) {
            // A printer that cannot be selected leaves the current one.
        }
    }
    UpdatePageSize();
    UpdateLayout();
    return true;
}

// Writes the page under its number, page 3 as 3.tmp, and then empties it. The lines are gone even
// when writing failed; only a folder that can't be made returns earlier and leaves the page whole.
bool SaveTempPage(TReportModel& page, int pageNumber, const std::filesystem::path& folder) {
    std::error_code ec;
    // create_directory makes one level only, so the parent of the folder has to exist already.
    if (!std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directory(folder, ec)) {
        ShowInfoBox("创建邻时文件目录【" + folder.string() + "】时出错,当前错误号为：" + std::to_string(ec.value()));
        return false;
    }
    bool ok = true;
    try {
        TMemoryStream s;
        page.SavePageToStream(s);
        s.SaveToFile(folder / (std::to_string(pageNumber) + ".tmp"));
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("保存流文件失败!") + e.what());
        ok = false;
    }
    page.ClearLines();
    return ok;
}
