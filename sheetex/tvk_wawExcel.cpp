// Workbook model: ranges kept sorted by top row, overlap removal in
// GetRange, used area, pixel sizes.
#include "tvk_wawExcel.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sheetex::Internal {

static bool IsBlank(char c) { return c == ' '; }

// The cut comes before the trim, so leading blanks use up part of the limit: " abc" with n = 3 is
// cut to " ab" and returned as "ab". Length is counted in characters, with the lead byte giving
// the size of each UTF-8 sequence.
std::string CutAndTrim(std::string_view s, int n)
{
    std::size_t pos = 0;
    int count = 0;
    while (pos < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[pos]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        pos += len;
        ++count;
    }
    // A lead byte whose sequence is broken off at the end of s carries pos past the end.
    if (pos > s.size()) pos = s.size();
    std::string_view cut = s.substr(0, pos);
    std::size_t b = 0, e = cut.size();
    while (b < e && IsBlank(cut[b])) ++b;
    while (e > b && IsBlank(cut[e - 1])) --e;
    return std::string(cut.substr(b, e - b));
}

// Decodes the character at i and moves i behind it; i must be below s.size(). Malformed input
// yields U+FFFD and moves i by a single byte, so the bytes after it are read afresh. Since i
// advances on every path, the loops built on this function always end.
static inline char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len == 1 || i + static_cast<std::size_t>(len) > s.size()) { ++i; return 0xFFFD; }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. E5 AE 8B gives 5, then 0x16E, then U+5B8B.
    char32_t cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// The result counts code units, not bytes: out grows by twice that number. ASCII takes the short
// path without decoding.
std::size_t AppendUtf16(std::string& out, std::string_view s)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            out.push_back('\0');
            ++i;
            ++units;
            continue;
        }
        char32_t cp = NextCodePoint(s, i);
        if (cp >= 0x10000) {
            // Characters above U+FFFF become a surrogate pair, high half first. U+1F600 leaves
            // 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            char16_t hi = static_cast<char16_t>(0xD800 + (cp >> 10));
            char16_t lo = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            out.push_back(static_cast<char>(hi & 0xFF));
            out.push_back(static_cast<char>(hi >> 8));
            out.push_back(static_cast<char>(lo & 0xFF));
            out.push_back(static_cast<char>(lo >> 8));
            units += 2;
        } else {
            out.push_back(static_cast<char>(cp & 0xFF));
            out.push_back(static_cast<char>((cp >> 8) & 0xFF));
            ++units;
        }
    }
    return units;
}

bool AppendCellText(std::string& out, std::string_view s, std::size_t& units)
{
    // Every character below U+0100: one byte each (the compressed form).
    bool narrow = true;
    // Only meaningful when the scan ran to the end, which is why the narrow test comes first
    // below.
    bool ascii = true;
    for (std::size_t i = 0; i < s.size() && narrow;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; continue; }
        ascii = false;
        // A malformed byte decodes to U+FFFD and so forces the wide form too. The narrow loop at
        // the end therefore meets only characters that fit one byte.
        if (NextCodePoint(s, i) > 0xFF) narrow = false;
    }
    if (!narrow) {
        units = AppendUtf16(out, s);
        return false;
    }
    // ASCII bytes already are the compressed form, so the text is copied in one go. An empty text
    // also ends here, with units = 0.
    if (ascii) {
        out.append(s);
        units = s.size();
        return true;
    }
    units = 0;
    // NextCodePoint advances i while the loop header counts units: C3 A9 becomes the single byte
    // E9 and one unit.
    for (std::size_t i = 0; i < s.size(); ++units) out.push_back(static_cast<char>(NextCodePoint(s, i)));
    return true;
}

// Counts exactly what AppendUtf16 would return for the same text, malformed bytes included,
// without building the output.
std::size_t Utf16Length(std::string_view s)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; ++units; continue; }
        char32_t cp = NextCodePoint(s, i);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string_view Utf16Prefix(std::string_view s, std::size_t units)
{
    std::size_t i = 0, taken = 0;
    while (i < s.size()) {
        // The character is measured on a copy of the index, so i stays on the last boundary that
        // fits. With units = 2, "a" followed by U+1F600 gives just "a", because 1 + 2 exceeds 2.
        std::size_t next = i;
        const std::size_t need = NextCodePoint(s, next) >= 0x10000 ? 2 : 1;
        if (taken + need > units) break;
        taken += need;
        i = next;
    }
    return s.substr(0, i);
}

} // namespace sheetex::Internal

using namespace sheetex::Internal;

TColor ResolveSystemColor(TColor c)
{
    if (c >= 0) return c;
    // The standard desktop scheme, by system colour index.
    static const TColor table[31] = {
        0xC8D0D4, 0x6E3A0A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
        0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
        0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF6633, 0xC8D0D4};
    // The low byte is the system colour index: clWindowText, 0x80000008, reads entry 8, black. An
    // index past the table also gives black.
    int idx = c & 0xFF;
    return idx < 31 ? table[idx] : 0;
}

const TwawXLSStyle& TwawXLSStyle::Default()
{
    static const TwawXLSStyle s;
    return s;
}

// ---- range ----------------------------------------------------------------

void TwawXLSRange::Reset(TwawXLSWorksheet* sheet, int l, int t, int r, int b)
{
    // A slot from the free list still holds the number, kind and text position of its former
    // range, so every field is set anew.
    sheet_ = sheet;
    left_ = l; top_ = t; right_ = r; bottom_ = b;
    style_.reset();
    formula_.reset();
    num_ = 0;
    textOff_ = textLen_ = 0;
    kind_ = TwawValueKind::Empty;
}

// Calling this merely to read still allocates a block and makes HasOwnStyle true; GetStyle reads
// without that cost.
TwawXLSStyle& TwawXLSRange::Style()
{
    if (!style_) style_ = std::make_unique<TwawXLSStyle>();
    return *style_;
}

void TwawXLSRange::SetText(std::string_view s)
{
    std::string& store = sheet_->text_;
    // The text is held as an offset, not a pointer, because the store may move when it grows.
    // Replaced text stays in the store, so the offsets of other ranges remain valid.
    textOff_ = static_cast<std::uint32_t>(store.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR is kept.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        store.push_back(s[i]);
    }
    textLen_ = static_cast<std::uint32_t>(store.size() - textOff_);
    kind_ = TwawValueKind::Text;
}

// The view points into the sheet's text store, so a later SetText on any range of the sheet may
// invalidate it.
std::string_view TwawXLSRange::TextValue() const
{
    if (kind_ != TwawValueKind::Text) return {};
    return sheet_->TextAt(textOff_, textLen_);
}

// A date serial (days since 1899-12-30) as "yyyy-mm-dd", with
// " hh:nn:ss" when it has a time of day.
static std::string DateText(double serial)
{
    // Floor keeps the time of day positive for serials below zero: -0.25 is day -1 at 18:00.
    double whole = std::floor(serial);
    long long secs = std::llround((serial - whole) * 86400.0);
    // Rounding can reach a full 86400 seconds, as 0.999999 does; the division carries that into
    // the next day, and the remainder becomes midnight.
    long long days = static_cast<long long>(whole) + secs / 86400;
    secs %= 86400;
    // civil date from days since 1970-01-01
    long long z = days - 25569 + 719468;
    // Days are split into 400-year cycles of 146097 days, with years starting on 1 March so that a
    // leap day comes last. Serial 45292 gives z = 739191, era 5, doe 8706, yoe 23, doy 306, mp 10:
    // 1 January, in the March-based year 2023.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // the 2023 above becomes 2024.
    if (m <= 2) ++y;
    char buf[96];
    if (secs == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, secs / 3600, secs / 60 % 60,
                      secs % 60);
    return buf;
}

std::string TwawXLSRange::ValueAsText() const
{
    switch (kind_) {
    case TwawValueKind::Empty: return {};
    case TwawValueKind::Text: return std::string(TextValue());
    case TwawValueKind::Boolean: return num_ != 0 ? "True" : "False";
    case TwawValueKind::Date: return DateText(num_);
    default: return FloatToStr(num_);
    }
}

const std::string& TwawXLSRange::Formula() const
{
    static const std::string empty;
    return formula_ ? *formula_ : empty;
}

// An empty formula removes the stored one; the range's value is left alone either way.
void TwawXLSRange::SetFormula(std::string_view f)
{
    if (f.empty()) formula_.reset();
    else formula_ = std::make_unique<std::string>(f);
}

// A formula takes precedence over whatever value the range also holds.
int TwawXLSRange::CellKind() const
{
    if (formula_ && !formula_->empty()) return 2;
    switch (kind_) {
    case TwawValueKind::Integer:
    case TwawValueKind::Float:
    case TwawValueKind::Currency:
    case TwawValueKind::Byte:
        return 0;
    default:
        return 1;
    }
}

// ---- metrics --------------------------------------------------------------

namespace wawmetrics {
static int g_charWidth = 8;
static int g_ppi = 96;
int CharWidthPixels() { return g_charWidth; }
int ScreenPixelsPerInch() { return g_ppi; }
// These settings are shared by all workbooks. Stored widths and heights do not change with them,
// only their conversion to and from pixels. Zero or negative arguments restore 8 and 96.
void SetMetrics(int cw, int ppi) { g_charWidth = cw > 0 ? cw : 8; g_ppi = ppi > 0 ? ppi : 96; }
// Rounds halves away from zero, for a positive c: -5 * 1 / 2 gives -3. The product is formed in 64
// bits before dividing.
static int MulDivRound(long long a, long long b, long long c)
{
    long long p = a * b;
    long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
    return static_cast<int>(q);
}
int DefaultColPixelWidth() { return 9 * g_charWidth; }
int DefaultRowPixelHeight() { return MulDivRound(wawfmt::kDefaultRowHeight, g_ppi, 1440); }
} // namespace wawmetrics

// At 8 pixels per character, 100 px is stored as 3200, and PixelWidth turns that back into 100.
void TwawXLSCol::SetPixelWidth(int px) { Width = wawmetrics::MulDivRound(px, 256, wawmetrics::CharWidthPixels()); }
int TwawXLSCol::PixelWidth() const { return wawmetrics::MulDivRound(Width, wawmetrics::CharWidthPixels(), 256); }
// At 96 pixels per inch one pixel is 15 twips, so 20 px is stored as 300.
void TwawXLSRow::SetPixelHeight(int px) { Height = wawmetrics::MulDivRound(px, 1440, wawmetrics::ScreenPixelsPerInch()); }
int TwawXLSRow::PixelHeight() const { return wawmetrics::MulDivRound(Height, wawmetrics::ScreenPixelsPerInch(), 1440); }

// ---- worksheet --------------------------------------------------------------

TwawXLSWorksheet::TwawXLSWorksheet(TwawXLSWorkbook* book) : book_(book)
{
    // AddSheet constructs the sheet before it joins the list, so the count excludes this one and
    // the first sheet becomes "Sheet1".
    int before = book ? book->SheetCount() : 0;
    name_ = "Sheet" + std::to_string(before + 1);
}

void TwawXLSWorksheet::SetName(std::string_view text) { name_ = CutAndTrim(text, wawfmt::kMaxSheetNameChars); }

int TwawXLSWorksheet::IndexInWorkbook() const
{
    if (!book_) return -1;
    for (int i = 0; i < book_->SheetCount(); ++i)
        if (book_->Sheet(i) == this) return i;
    return -1;
}

TwawXLSRange* TwawXLSWorksheet::NewRange(int l, int t, int r, int b)
{
    TwawXLSRange* rg;
    if (!free_.empty()) {
        rg = free_.back();
        free_.pop_back();
    } else {
        // used_ counts slots ever taken from chunks, not ranges alive. The test also holds at the
        // start, 0 == 0; the 4097th slot opens a second chunk at index 0. Chunks never move, so
        // range pointers survive growth.
        if (used_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<TwawXLSRange[]>(kChunk));
        rg = &chunks_.back()[used_ % kChunk];
        ++used_;
    }
    rg->Reset(this, l, t, r, b);
    return rg;
}

// Releases the style and formula at once and keeps the slot for NewRange. The caller must take the
// pointer out of ranges_ itself.
void TwawXLSWorksheet::FreeRange(TwawXLSRange* r)
{
    r->style_.reset();
    r->formula_.reset();
    free_.push_back(r);
}

// Returns the existing range when the rectangle matches exactly; otherwise removes every range it
// overlaps and creates an empty one. Pointers to removed ranges must not be used again, since
// their slots may be handed out for other rectangles.
TwawXLSRange* TwawXLSWorksheet::GetRange(int left, int top, int right, int bottom)
{
    // Ranges are sorted by top row; none that starts above
    // top - MaxRangeHeight + 1 can reach row `top`.
    const int from = top - maxRangeHeight_ + 1;
    // With top = 10 and a tallest range of 3 rows the search starts at row 8, as a range on rows 8
    // to 10 still touches row 10.
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), from,
                               [](const TwawXLSRange* r, int v) { return r->Top() < v; });
    std::size_t pos = static_cast<std::size_t>(it - ranges_.begin());
    TwawXLSRange* result = nullptr;
    bool removed = false;
    if (pos == ranges_.size()) {
        result = NewRange(left, top, right, bottom);
        ranges_.push_back(result);
    } else {
        std::size_t insertAt = pos;
        std::size_t i = pos;
        // The list is sorted by top row, so the first range starting below the rectangle ends the
        // search.
        while (i < ranges_.size() && ranges_[i]->Top() <= bottom) {
            TwawXLSRange* r = ranges_[i];
            // Ranges in the list do not overlap each other, so when an exact match exists nothing
            // has been removed before it is found.
            if (r->Left() == left && r->Top() == top && r->Right() == right && r->Bottom() == bottom) {
                result = r;
                break;
            }
            bool overlap = r->Left() <= right && left <= r->Right() && r->Top() <= bottom && top <= r->Bottom();
            if (overlap) {
                FreeRange(r);
                // The next range slides into position i, so i is not advanced. insertAt is never
                // beyond i and stays correct after the erase.
                ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                continue;
            }
            // A new range goes behind those with the same top row, so within one row the order is
            // that of creation, not of columns.
            if (r->Top() <= top) insertAt = i + 1;
            ++i;
        }
        if (!result) {
            result = NewRange(left, top, right, bottom);
            ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(insertAt), result);
        }
    }
    // The tallest range may be among those removed, so the height is taken again from the whole
    // list. A value too small would make the search above start too late and miss overlaps.
    if (removed) {
        maxRangeHeight_ = 1;
        for (const TwawXLSRange* r : ranges_) maxRangeHeight_ = std::max(maxRangeHeight_, r->RowCount());
    } else {
        maxRangeHeight_ = std::max(maxRangeHeight_, bottom - top + 1);
    }
    // -1 means nothing recorded yet. The used area only widens; removing ranges does not shrink
    // it.
    auto widenMin = [](int& v, int x) { if (v == -1 || x < v) v = x; };
    auto widenMax = [](int& v, int x) { if (v == -1 || x > v) v = x; };
    widenMin(firstCol_, left);
    widenMin(firstRow_, top);
    widenMax(lastCol_, right);
    widenMax(lastRow_, bottom);
    return result;
}

// Creates the record on first request and widens the used area even if no range lies there.
// Records stand in order of creation, and colPos_ maps the index to the position. The deque keeps
// returned pointers valid as more are added.
TwawXLSCol* TwawXLSWorksheet::Cols(int index)
{
    auto f = colPos_.find(index);
    if (f != colPos_.end()) return &cols_[f->second];
    cols_.push_back(TwawXLSCol{index, wawfmt::kDefaultColWidth});
    colPos_[index] = cols_.size() - 1;
    if (firstCol_ == -1 || index < firstCol_) firstCol_ = index;
    if (lastCol_ == -1 || index > lastCol_) lastCol_ = index;
    return &cols_.back();
}

TwawXLSRow* TwawXLSWorksheet::Rows(int index)
{
    auto f = rowPos_.find(index);
    if (f != rowPos_.end()) return &rows_[f->second];
    rows_.push_back(TwawXLSRow{index, wawfmt::kDefaultRowHeight});
    rowPos_[index] = rows_.size() - 1;
    if (firstRow_ == -1 || index < firstRow_) firstRow_ = index;
    if (lastRow_ == -1 || index > lastRow_) lastRow_ = index;
    return &rows_.back();
}

// Unlike Cols, a lookup here creates nothing and leaves the used area as it is.
const TwawXLSCol* TwawXLSWorksheet::FindCol(int index) const
{
    auto f = colPos_.find(index);
    return f == colPos_.end() ? nullptr : &cols_[f->second];
}

const TwawXLSRow* TwawXLSWorksheet::FindRow(int index) const
{
    auto f = rowPos_.find(index);
    return f == rowPos_.end() ? nullptr : &rows_[f->second];
}

int TwawXLSWorksheet::ColPixelWidth(int index) const
{
    const TwawXLSCol* c = FindCol(index);
    return c ? c->PixelWidth() : wawmetrics::DefaultColPixelWidth();
}

int TwawXLSWorksheet::RowPixelHeight(int index) const
{
    const TwawXLSRow* r = FindRow(index);
    return r ? r->PixelHeight() : wawmetrics::DefaultRowPixelHeight();
}

// Each row is kept once, in the order added, not sorted.
void TwawXLSWorksheet::AddPageBreak(int row)
{
    if (std::find(breaks_.begin(), breaks_.end(), row) == breaks_.end()) breaks_.push_back(row);
}

// ---- workbook ---------------------------------------------------------------

TwawXLSWorkbook::TwawXLSWorkbook() = default;

void TwawXLSWorkbook::SetTitle(std::string_view text) { title_ = CutAndTrim(text, wawfmt::kMaxTitleChars); }

// Destroys the sheets together with their ranges, so pointers to either become invalid; the title
// stays.
void TwawXLSWorkbook::Clear() { sheets_.clear(); }

TwawXLSWorksheet* TwawXLSWorkbook::AddSheet()
{
    sheets_.push_back(std::make_unique<TwawXLSWorksheet>(this));
    return sheets_.back().get();
}

// The comparison is exact and case-sensitive, against names already cut and trimmed by SetName;
// the first match wins.
int TwawXLSWorkbook::IndexOfSheet(std::string_view name) const
{
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i]->Name() == name) return static_cast<int>(i);
    return -1;
}
