// The workbook model of Sheetex: a workbook of sheets, each a sorted list of
// ranges (rectangles of cells with one value and one look; a range larger
// than one cell is a merged block), plus column widths, row heights, page
// breaks and the page setup. The export roads fill it; a writer
// (TwawExcelWriter for BIFF8, TwawHTMLWriter for HTML) saves it.
//
// Texts are UTF-8. A sheet of 65,536 rows holds up to a few million ranges,
// so a range is kept small: its look (font, borders, alignment, fill,
// format) lives in a style block created on first change, its text in the
// sheet's text store.
#pragma once
#include "tvk_wawExcelfmt.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TwawXLSWorkbook;
class TwawXLSWorksheet;

// Windows colour: 0x00BBGGRR, or negative naming a system colour
// (0x80000000 | index, the class library's clWindowText and friends).
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

// The current value of a system colour (a negative TColor); other colours
// come back unchanged. The values are the standard desktop scheme.
TColor ResolveSystemColor(TColor c);

struct TwawXLSBorder {
    TColor Color = 0;
    std::uint8_t LineStyle = 0;
    std::uint8_t Weight = 0;
    bool operator==(const TwawXLSBorder&) const = default;
};

// Six borders in the order of TwawXLSBorderKind.
struct TwawXLSBorders {
    TwawXLSBorder Items[6];
    TwawXLSBorder& operator[](int kind) { return Items[(kind % 128) % 6]; }
    const TwawXLSBorder& operator[](int kind) const { return Items[(kind % 128) % 6]; }
    bool operator==(const TwawXLSBorders&) const = default;
};

struct TwawXLSFont {
    std::string Name = "宋体";
    int Size = 10;                  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clBlack;
    std::uint8_t Charset = 1;       // DEFAULT_CHARSET
    std::uint8_t Pitch = 0;         // pitch-and-family byte
    bool operator==(const TwawXLSFont&) const = default;
};

// Everything about a range's look. Shared read-only default until changed.
struct TwawXLSStyle {
    TwawXLSBorders Borders;
    TwawXLSFont Font;
    std::uint8_t HorizontalAlignment = 0;   // 0 general .. 6 centre across
    std::uint8_t VerticalAlignment = 2;     // 0 top, 1 centre, 2 bottom, 3 justify
    bool WrapText = false;
    std::uint8_t Rotation = 0;
    std::string Format;                      // empty: general
    std::uint8_t FillPattern = 0;            // 0 none, 17 solid
    TColor PatternColor = 0;
    TColor BackgroundColor = 0;
    static const TwawXLSStyle& Default();
};

// The value of a range. Kinds follow the variant kinds the model cares for.
enum class TwawValueKind : std::uint8_t { Empty, Integer, Float, Currency, Byte, Text, Date, Boolean };

class TwawXLSRange {
public:
    TwawXLSWorksheet* Worksheet() const { return sheet_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    int RowCount() const { return bottom_ - top_ + 1; }
    int ColCount() const { return right_ - left_ + 1; }
    bool IsMerged() const { return left_ != right_ || top_ != bottom_; }

    // The look: Style() creates the range's own style block on first use.
    TwawXLSStyle& Style();
    const TwawXLSStyle& GetStyle() const { return style_ ? *style_ : TwawXLSStyle::Default(); }
    bool HasOwnStyle() const { return static_cast<bool>(style_); }
    TwawXLSFont& Font() { return Style().Font; }
    TwawXLSBorders& Borders() { return Style().Borders; }

    // Values. SetText replaces every CR LF with LF.
    void SetEmpty() { kind_ = TwawValueKind::Empty; }
    void SetText(std::string_view utf8);
    void SetFloat(double v) { kind_ = TwawValueKind::Float; num_ = v; }
    void SetInteger(std::int32_t v) { kind_ = TwawValueKind::Integer; num_ = v; }
    void SetNumber(TwawValueKind kind, double v) { kind_ = kind; num_ = v; }
    void SetDate(double v) { kind_ = TwawValueKind::Date; num_ = v; }
    void SetBoolean(bool v) { kind_ = TwawValueKind::Boolean; num_ = v ? 1 : 0; }
    TwawValueKind ValueKind() const { return kind_; }
    double NumberValue() const { return num_; }
    std::string_view TextValue() const;      // the text of a Text value, else ""
    // The value as text: numbers as the class library shows them, a
    // Boolean as True/False, a date as "yyyy-mm-dd".
    std::string ValueAsText() const;

    const std::string& Formula() const;
    void SetFormula(std::string_view f);

    // 0 number, 1 text (also empty, date and Boolean), 2 formula.
    int CellKind() const;

private:
    friend class TwawXLSWorksheet;
    void Reset(TwawXLSWorksheet* sheet, int l, int t, int r, int b);

    TwawXLSWorksheet* sheet_ = nullptr;
    std::int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::unique_ptr<TwawXLSStyle> style_;
    std::unique_ptr<std::string> formula_;
    double num_ = 0;
    std::uint32_t textOff_ = 0, textLen_ = 0;
    TwawValueKind kind_ = TwawValueKind::Empty;
};

struct TwawXLSCol {
    int Index = 0;
    int Width = wawfmt::kDefaultColWidth;       // 1/256 of a character width
    void SetPixelWidth(int px);
    int PixelWidth() const;
};

struct TwawXLSRow {
    int Index = 0;
    int Height = wawfmt::kDefaultRowHeight;     // twips
    void SetPixelHeight(int px);
    int PixelHeight() const;
};

struct TwawXLSPageSetup {
    bool BlackAndWhite = false;
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    bool PrintNotes = false;
    int FirstPageNumber = 1;
    int FitToPagesTall = 1;
    int FitToPagesWide = 1;
    bool LeftToRightOrder = false;
    int Orientation = 0;            // 0 portrait, 1 landscape
    int PaperSize = 9;
    bool PrintGridLines = false;
    bool PrintHeadings = false;
    bool Draft = false;
    std::string LeftHeader, CenterHeader, RightHeader;
    std::string LeftFooter, CenterFooter, RightFooter;
    double LeftMargin = 2.0, RightMargin = 2.0, TopMargin = 2.5, BottomMargin = 2.5;
    double HeaderMargin = 0, FooterMargin = 0;
    int Scale = 100;
    int Copies = 0;
};

// Screen metrics behind the pixel sizes. CharWidthPixels is the average
// character width of 宋体 10 pt plus overhang plus 1 at the fixed 96 dpi
// that layout uses; tests may set other values.
namespace wawmetrics {
int CharWidthPixels();
int ScreenPixelsPerInch();
void SetMetrics(int charWidthPixels, int pixelsPerInch);
int DefaultColPixelWidth();
int DefaultRowPixelHeight();
} // namespace wawmetrics

class TwawXLSWorksheet {
public:
    explicit TwawXLSWorksheet(TwawXLSWorkbook* book);
    TwawXLSWorksheet(const TwawXLSWorksheet&) = delete;
    TwawXLSWorksheet& operator=(const TwawXLSWorksheet&) = delete;

    TwawXLSWorkbook* Workbook() const { return book_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view text);
    int IndexInWorkbook() const;

    TwawXLSPageSetup& PageSetup() { return setup_; }
    const TwawXLSPageSetup& PageSetup() const { return setup_; }

    // The range for exactly this rectangle (see the .cpp for the rules).
    TwawXLSRange* GetRange(int left, int top, int right, int bottom);
    int RangeCount() const { return static_cast<int>(ranges_.size()); }
    TwawXLSRange* Range(int i) const { return ranges_[static_cast<std::size_t>(i)]; }
    const std::vector<TwawXLSRange*>& Ranges() const { return ranges_; }

    TwawXLSCol* Cols(int index);
    TwawXLSRow* Rows(int index);
    int ColCount() const { return static_cast<int>(cols_.size()); }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    TwawXLSCol* ColAt(int pos) { return &cols_[static_cast<std::size_t>(pos)]; }
    TwawXLSRow* RowAt(int pos) { return &rows_[static_cast<std::size_t>(pos)]; }
    const TwawXLSCol* FindCol(int index) const;
    const TwawXLSRow* FindRow(int index) const;
    // Pixel size of a column or row, default when it has no record.
    int ColPixelWidth(int index) const;
    int RowPixelHeight(int index) const;

    void AddPageBreak(int row);
    int PageBreakCount() const { return static_cast<int>(breaks_.size()); }
    int PageBreak(int i) const { return breaks_[static_cast<std::size_t>(i)]; }

    int FirstCol() const { return firstCol_; }
    int FirstRow() const { return firstRow_; }
    int LastCol() const { return lastCol_; }
    int LastRow() const { return lastRow_; }
    int MaxRangeHeight() const { return maxRangeHeight_; }

    // Text store of the sheet's range values.
    std::string_view TextAt(std::uint32_t off, std::uint32_t len) const {
        return std::string_view(text_).substr(off, len);
    }

private:
    friend class TwawXLSRange;
    TwawXLSRange* NewRange(int l, int t, int r, int b);
    void FreeRange(TwawXLSRange* r);

    TwawXLSWorkbook* book_;
    std::string name_;
    TwawXLSPageSetup setup_;
    // Ranges live in large chunks: one allocation per 4096 ranges.
    static constexpr std::size_t kChunk = 4096;
    std::vector<std::unique_ptr<TwawXLSRange[]>> chunks_;
    std::size_t used_ = 0;
    std::vector<TwawXLSRange*> free_;
    std::vector<TwawXLSRange*> ranges_;
    std::deque<TwawXLSCol> cols_;
    std::deque<TwawXLSRow> rows_;
    std::unordered_map<int, std::size_t> colPos_, rowPos_;
    std::vector<int> breaks_;
    int firstCol_ = -1, firstRow_ = -1, lastCol_ = -1, lastRow_ = -1;
    int maxRangeHeight_ = 0;
    std::string text_;
};

class TwawXLSWorkbook {
public:
    TwawXLSWorkbook();
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view text);
    void Clear();
    TwawXLSWorksheet* AddSheet();
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    TwawXLSWorksheet* Sheet(int i) const { return sheets_[static_cast<std::size_t>(i)].get(); }
    int IndexOfSheet(std::string_view name) const;

private:
    std::string title_ = "wawReport";
    std::vector<std::unique_ptr<TwawXLSWorksheet>> sheets_;
};

// Base of the writers. Save throws (EFileError or another Exception) with
// a message the operator can read when the file cannot be written.
class TwawCustomWriter {
public:
    virtual ~TwawCustomWriter() = default;
    virtual void Save(TwawXLSWorkbook& workbook, const std::string& fileName) = 0;
};

namespace sheetex::Internal {
// Cut a UTF-8 text to at most n characters (code points), then trim blanks.
std::string CutAndTrim(std::string_view s, int n);
// UTF-8 -> UTF-16LE code units appended to out; returns the count.
std::size_t AppendUtf16(std::string& out, std::string_view utf8);
std::size_t Utf16Length(std::string_view utf8);
// The longest beginning of a UTF-8 text that takes at most `units` UTF-16
// code units; a character is never cut in half.
std::string_view Utf16Prefix(std::string_view utf8, std::size_t units);
// A cell text in the form a BIFF8 string takes: one byte per character
// when every character is below U+0100 (returns true), else UTF-16LE
// (returns false). units gets the character count in that form.
bool AppendCellText(std::string& out, std::string_view utf8, std::size_t& units);
} // namespace sheetex::Internal
