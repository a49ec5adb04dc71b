// HTML writer. Every line is an indent of blanks, the text and CR LF; the
// pages are converted to GBK when written.
#include "tvk_wawWriters.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Gbk.h"

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

// Writes a workbook as a set of HTML 4 frame pages. Save derives a "_files" folder from the file
// name, then has each page built as UTF-8 text through Lines and hands it to WriteGbk, which
// converts and stores it. The frameset page loads header.htm, whose links put one sheet page at a
// time into the other frame. SheetText lays the ranges out as a table and lets ClassOf turn equal
// style texts into one shared CSS class. File and frame names are agreed between Save,
// FramesetText and HeaderText, so they must change together.
const char* kDoctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">";
// Without it a browser guesses the encoding of the GBK pages.
const char* kCharset = "<META http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">";

class Lines {
public:
    void Line(int indent, std::string_view text)
    {
        out.append(static_cast<std::size_t>(std::min(indent, 32)), ' ');
        out.append(text);
        out.append("\r\n");
    }
    void Open(int indent, const char* tag) { Line(indent, std::string("<") + tag + ">"); }
    void Close(int indent, const char* tag) { Line(indent, std::string("</") + tag + ">"); }
    void Raw(std::string_view text) { out.append(text); }
    std::string out;
};

std::string ColorText(TColor c)
{
    c = ResolveSystemColor(c);
    char b[16];
    // Red sits in the lowest byte of the colour, so 0xFF8000 becomes "#0080ff".
    std::snprintf(b, sizeof b, "#%.2x%.2x%.2x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return b;
}

const char* LineText(int style)
{
    static const char* t[] = {"none", ".5pt solid", "1.0pt solid", ".5pt dashed", ".5pt dotted", "1.5pt solid",
                              "2.0pt double", ".5pt hairline", "1.0pt dashed", ".5pt dot-dash", "1.0pt dot-dash",
                              ".5pt dot-dot-dash", "1.0pt dot-dot-dash", "1.0pt dot-dash-slanted"};
    // A style number outside 0 to 13 draws no line instead of reading past the table.
    return style >= 0 && style <= 13 ? t[style] : "none";
}

// A font name as it stands in the page's style sheet, between single
// quotes: characters that would end the quotes, the rule or the STYLE
// element ("'", "\"", "\\", "<", ">", "{", "}", ";") and control
// characters are left out, so a name read from a page file cannot put
// markup or script into the page.
std::string FontFamily(std::string_view name)
{
    static const std::string_view unsafe = "'\"\\<>{};";
    std::string r;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && unsafe.find(c) == std::string_view::npos) r += c;
    return r;
}

// The text doubles as the key by which ClassOf finds equal fonts, so equal fields must give equal
// text.
std::string FontStyle(const TwawXLSFont& f)
{
    std::string deco = f.Underline && f.StrikeOut ? "underline line-through "
                       : f.Underline             ? "underline"
                       : f.StrikeOut             ? "line-through "
                                                 : "none";
    return "font-family : '" + FontFamily(f.Name) + "'; font-size : " + std::to_string(f.Size) + "pt; font-weight : " +
           (f.Bold ? "bold" : "normal") + "; font-style : " + (f.Italic ? "italic" : "normal") +
           ";  text-decoration : " + deco + " ; color : " + ColorText(f.Color);
}

std::string CellStyle(const TwawXLSStyle& st)
{
    using namespace wawfmt;
    std::string border;
    const int sides[4] = {wawEdgeBottom, wawEdgeLeft, wawEdgeRight, wawEdgeTop};
    const char* names[4] = {"bottom", "left", "right", "top"};
    const TwawXLSBorder& b0 = st.Borders[sides[0]];
    // The short "border:" form needs a line on the bottom edge and the same line and colour on the
    // other three; with no lines at all the loop below writes nothing.
    bool same = b0.LineStyle != 0;
    for (int k = 1; k < 4; ++k) {
        const TwawXLSBorder& b = st.Borders[sides[k]];
        if (b.LineStyle != b0.LineStyle || b.Color != b0.Color) same = false;
    }
    if (same) {
        border = std::string("border:") + LineText(b0.LineStyle) + " " + ColorText(b0.Color) + ";";
    } else {
        for (int k = 0; k < 4; ++k) {
            const TwawXLSBorder& b = st.Borders[sides[k]];
            if (b.LineStyle == 0) continue;
            border += std::string("border-") + names[k] + ": " + LineText(b.LineStyle) + " " + ColorText(b.Color) + ";";
        }
    }
    std::string background = st.FillPattern != 0 ? "background-color:" + ColorText(st.PatternColor) + ";" : "";
    static const char* va[] = {"text-top", "middle", "text-bottom"};
    // Values above 2 have no entry in va and leave the property out, as the numbers not listed in
    // the switch below do for the horizontal one.
    std::string valign = st.VerticalAlignment <= 2 ? std::string("vertical-align:") + va[st.VerticalAlignment] + ";" : "";
    std::string talign;
    switch (st.HorizontalAlignment) {
    case 1: talign = "text-align:left;"; break;
    case 2: talign = "text-align:center;"; break;
    case 3: talign = "text-align:right;"; break;
    case 5: talign = "text-align:justify;"; break;
    default: break;
    }
    return border + " " + background + " " + valign + " " + talign;
}

bool SameTextNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Returns the class number that SheetText puts behind ".c" and "CLASS=c", so the list must only
// grow while a page is built. The first spelling stays: a font named "arial" later shares the
// class of "Arial", as CSS font names ignore case.
int ClassOf(std::vector<std::string>& classes, const std::string& text)
{
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (SameTextNoCase(classes[i], text)) return static_cast<int>(i);
    classes.push_back(text);
    return static_cast<int>(classes.size()) - 1;
}

void WriteGbk(const std::filesystem::path& p, const std::string& utf8)
{
    std::string bytes = gbk::fromUtf8(utf8);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw EFileError("无法创建文件" + p.string() + "：" + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = errno;
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed after a failed write too, and the earlier error
    // then stays the one reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) throw EFileError("写入文件" + p.string() + "时出错：" + std::strerror(err ? err : EIO));
}

// The length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead)
{
    return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The code point of one well-formed UTF-8 sequence.
bool Utf8Code(std::string_view ch, std::uint32_t& code)
{
    if (!gbk::isUtf8(ch)) return false;
    // The shift leaves the payload bits of the lead byte for lengths 2 to 4: C3 B1 gives 0xC3 &
    // 0x1F = 3, then 3 * 64 + 0x31 = 241.
    code = static_cast<unsigned char>(ch[0]) & (0x7F >> ch.size());
    for (std::size_t k = 1; k < ch.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    return true;
}

// A folder name as a relative link spells it: the characters a link gives
// a meaning of its own ("#" a place in the page, "?" a query, "%" an
// escape, a quote the end of the attribute) and blanks are escaped, and so
// is a character the page's GBK lacks (a browser reads the escaped UTF-8
// bytes back as that character; GBK would make it "?"); other characters,
// Chinese among them, stay as they are.
std::string LinkPath(std::string_view name)
{
    // The double quote that would end the attribute is not listed; the single quote may stay
    // because the links stand in double quotes. "50% off" becomes "50%25%20off".
    static const std::string_view plain = "-._~!$'()*+,;=:@";
    auto escape = [](std::string& r, std::string_view bytes) {
        for (unsigned char b : bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            r += hex;
        }
    };
    std::string r;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            const std::string_view ch = name.substr(i, Utf8Length(c));
            // A lone "?" from the conversion means the character has no GBK form; a real '?' is
            // ASCII and never gets to this test.
            if (gbk::fromUtf8(ch) == "?") escape(r, ch);
            else r += ch;
            i += ch.size();
            continue;
        }
        if (std::isalnum(c) || plain.find(static_cast<char>(c)) != std::string_view::npos) r += static_cast<char>(c);
        else escape(r, name.substr(i, 1));
        ++i;
    }
    return r;
}

} // namespace

std::string TwawHTMLWriter::Escape(std::string_view t)
{
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        switch (c) {
        case '\n':
            // After a CR the line break is already written, so CR LF gives one BR and a plain line
            // feed, while a lone CR or LF gives one BR each.
            if (i > 0 && t[i - 1] == '\r') r += '\n';
            else r += "<BR>";
            break;
        case '\r': r += "<BR>"; break;
        // Browsers fold runs of blanks, so only a blank after another character stays plain: two
        // blanks between words become a plain one and then a non-breaking one, and a leading blank
        // is non-breaking.
        case ' ': r += (i > 0 && t[i - 1] != ' ') ? " " : "&nbsp;"; break;
        case '"': r += "&quot;"; break;
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: {
            if (static_cast<unsigned char>(c) < 0x80) {
                r += c;
                break;
            }
            // A character the page's GBK lacks is written as a character
            // reference; GBK would turn it into "?".
            const std::size_t len = Utf8Length(static_cast<unsigned char>(c));
            const std::string_view ch = t.substr(i, len);
            std::uint32_t code = 0;
            // Only a complete sequence of valid UTF-8 that GBK lacks becomes a reference, written
            // with its decimal code, such as 241; anything else passes on unchanged.
            if (len > 1 && ch.size() == len && gbk::fromUtf8(ch) == "?" && Utf8Code(ch, code))
                r += "&#" + std::to_string(code) + ";";
            else
                r += ch;
            i += ch.size() - 1;
        }
        }
    }
    return r;
}

// n is the bare folder name, so the links are relative and the page and its folder can be moved
// together. The frame name "sheet" is the target of the links in HeaderText.
std::string TwawHTMLWriter::FramesetText(const std::string& base, const std::string& n)
{
    Lines L;
    L.Line(0, kDoctype);
    L.Open(0, "HTML");
    L.Open(0, "HEAD");
    L.Line(1, kCharset);
    L.Open(1, "TITLE");
    L.Line(2, Escape(base));
    L.Close(1, "TITLE");
    L.Close(0, "HEAD");
    L.Line(1, "<FRAMESET rows=\"39,*\" border=0 width=0 frameborder=no framespacing=0>");
    const std::string link = LinkPath(n);
    L.Line(2, "<FRAME name=\"header\" src=\"" + link + "/header.htm\" marginwidth=0 marginheight=0>");
    L.Line(2, "<FRAME name=\"sheet\" src=\"" + link + "/Sheet0.htm\">");
    L.Line(1, "</FRAMESET>");
    L.Close(0, "HTML");
    return L.out;
}

std::string TwawHTMLWriter::HeaderText(const TwawXLSWorkbook& book, const std::string& base)
{
    Lines L;
    L.Line(0, kDoctype);
    L.Open(0, "HTML");
    L.Open(0, "HEAD");
    L.Line(1, kCharset);
    L.Open(1, "TITLE");
    L.Line(2, Escape(base));
    L.Close(1, "TITLE");
    L.Open(0, "STYLE");
    L.Line(1, "<!--\r\nA { text-decoration:none; color:#000000; font-size:9pt; } A:Active { color : #0000E0}\r\n-->");
    L.Close(0, "STYLE");
    L.Close(0, "HEAD");
    L.Line(0, "<BODY topmargin=0 leftmargin=0 bgcolor=\"#808080\">");
    L.Line(0, "<TABLE border=0 cellspacing=1 height=100%>");
    L.Line(1, "<TR height=10><TD>");
    L.Line(1, "<TR>");
    // One cell per sheet; the link has no folder, as header.htm lies beside the sheet pages, and
    // its number is the index Save uses for the file name.
    for (int i = 0; i < book.SheetCount(); ++i)
        L.Raw("<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<A href=\"Sheet" + std::to_string(i) +
              ".htm\" target=sheet><font face=\"Arial\">" + Escape(book.Sheet(i)->Name()) +
              "</FONT></A>&nbsp;</small></small></b></td>\r\n");
    L.Close(0, "TR");
    L.Close(0, "TABLE");
    L.Close(0, "BODY");
    L.Close(0, "HTML");
    return L.out;
}

std::string TwawHTMLWriter::SheetText(const TwawXLSWorksheet& sh)
{
    // One grid position: range is set at the top left cell of a range, covered at its other cells,
    // and a position with neither is an empty cell.
    struct MapCell {
        const TwawXLSRange* range = nullptr;
        bool covered = false;
        int fontClass = 0, cellClass = 0;
    };
    const int rows = sh.LastRow() + 1, cols = sh.LastCol() + 1;
    std::vector<MapCell> map(rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0);
    auto at = [&](int r, int c) -> MapCell& { return map[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)]; };
    // Class 0 is reserved for the table itself, which names it as class=c0.
    std::vector<std::string> classes = {"border-collapse:collapse"};
    bool spans = false;
    for (const TwawXLSRange* rg : sh.Ranges()) {
        int fc = ClassOf(classes, FontStyle(rg->GetStyle().Font));
        int cc = ClassOf(classes, CellStyle(rg->GetStyle()));
        // The loops are clipped to the grid, since at does not check its arguments.
        for (int r = std::max(0, rg->Top()); r <= rg->Bottom() && r < rows; ++r)
            for (int c = std::max(0, rg->Left()); c <= rg->Right() && c < cols; ++c) {
                MapCell& m = at(r, c);
                if (r == rg->Top() && c == rg->Left()) {
                    m.range = rg;
                    m.fontClass = fc;
                    m.cellClass = cc;
                } else {
                    m.covered = true;
                    spans = true;
                }
            }
    }
    // Column widths are given only in the first row written. A spanning cell there would hide the
    // width of single columns, so with spans an extra row -1 of height 0 carries one empty cell
    // per column.
    const int first = spans ? -1 : 0;
    Lines L;
    L.Line(0, kDoctype);
    L.Open(0, "HTML");
    L.Open(0, "HEAD");
    L.Line(1, kCharset);
    L.Open(1, "TITLE");
    L.Line(2, Escape(sh.Name()));
    L.Close(1, "TITLE");
    L.Open(2, "STYLE");
    for (std::size_t k = 0; k < classes.size(); ++k) L.Raw(".c" + std::to_string(k) + " { " + classes[k] + " } \r\n");
    L.Close(2, "STYLE");
    L.Close(0, "HEAD");
    L.Open(0, "BODY");
    L.Open(0, "FORM");
    int width = 0, height = 0;
    for (int c = 0; c < cols; ++c) width += sh.ColPixelWidth(c);
    for (int r = 0; r < rows; ++r) height += sh.RowPixelHeight(r);
    L.Line(0, "<TABLE style=\"width:" + std::to_string(width) + "px;height:" + std::to_string(height) + "px\" class=c0 >");
    for (int r = first; r < rows; ++r) {
        L.Line(1, "<TR style=\"height:" + std::to_string(r < 0 ? 0 : sh.RowPixelHeight(r)) + "px\" >");
        for (int c = first; c < cols; ++c) {
            const bool firstRow = r == first;
            auto tdStart = [&](const MapCell* m) {
                std::string s = "<TD";
                if (firstRow) s += " style=\"width:" + std::to_string(c < 0 ? 0 : sh.ColPixelWidth(c)) + "px\"";
                if (m && m->range) {
                    if (m->range->RowCount() > 1) s += " rowspan=" + std::to_string(m->range->RowCount());
                    if (m->range->ColCount() > 1) s += " colspan=" + std::to_string(m->range->ColCount());
                    s += " CLASS=c" + std::to_string(m->cellClass);
                }
                return s + ">";
            };
            // A covered position gets no TD, because the rowspan and colspan of its range already
            // take the place: with A1:B2 as one range and three columns, row 0 writes A1 and C1,
            // row 1 only C2.
            if (r >= 0 && c >= 0 && !at(r, c).covered) {
                const MapCell& m = at(r, c);
                L.Line(2, tdStart(&m));
                // The cell class is on the TD, the font class on a SPAN inside it, so fonts and
                // cell formats combine freely without a class for each pair.
                if (m.range)
                    L.Line(2, "<SPAN CLASS=c" + std::to_string(m.fontClass) + ">" + Escape(m.range->ValueAsText()) + "</SPAN>");
                L.Close(2, "TD");
            } else if (firstRow && c >= 0) {
                L.Line(2, tdStart(nullptr));
                L.Close(2, "TD");
            }
        }
        L.Close(1, "TR");
    }
    L.Close(1, "TABLE");
    L.Close(0, "FORM");
    L.Close(0, "BODY");
    L.Close(0, "HTML");
    return L.out;
}

void TwawHTMLWriter::Save(TwawXLSWorkbook& book, const std::string& fileName)
{
    namespace fs = std::filesystem;
    fs::path f(fileName);
    fs::path base = f;
    base.replace_extension();
    // "out/report.htm" gives the folder "out/report_files" and the link name "report_files".
    fs::path folder = base.string() + "_files";
    const std::string n = folder.filename().string();
    WriteGbk(f, FramesetText(base.string(), n));
    std::error_code ec;
    // create_directory makes one level; ec stays clear when the folder is already there, and files
    // of the same names in it are overwritten.
    if (!fs::exists(folder)) fs::create_directory(folder, ec);
    if (ec) throw EFileError("无法创建文件夹" + folder.string() + "：" + ec.message());
    WriteGbk(folder / "header.htm", HeaderText(book, base.string()));
    for (int i = 0; i < book.SheetCount(); ++i)
        WriteGbk(folder / ("Sheet" + std::to_string(i) + ".htm"), SheetText(*book.Sheet(i)));
}
