// Page-file reader and page layout. The file is read whole into memory and
// every count and length is checked against the bytes that are left before
// anything is allocated; the model is replaced only by a page read without
// error.
#include "crModel.h"

#include "SheetexCommon.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sheetex {

namespace {

// Turns a page file into a laid-out page. Loading parses the bytes into a separate model and hands
// its lines and settings to the control's model once the checks have passed. The control then
// works out the page size from this machine's printers, measures cell texts into heights, and
// stacks the lines from the top margin down. Merged blocks link cells by raw pointers: an owner
// lists its slaves and each slave may point back to its owner, so the height of one cell can
// depend on cells in other lines. Horizontal positions come from the first cell of a line, the
// rest following edge to edge.
constexpr int kScreenDpi = 96;

// A cursor over the file's bytes. Reads go strictly forward, so a field nobody uses must still be
// read to keep the later ones aligned.
class Reader {
public:
    explicit Reader(const std::string& d) : d_(d) {}
    std::size_t Left() const { return d_.size() - p_; }
    // Compares with the bytes left instead of adding n to the position, so a huge n cannot wrap
    // around and pass.
    void Need(std::size_t n, const char* what) const
    {
        if (Left() < n) throw Exception(std::string("文件在读取") + what + "时意外结束");
    }
    std::uint8_t Byte()
    {
        Need(1, "字节");
        return static_cast<std::uint8_t>(d_[p_++]);
    }
    std::int32_t Int()
    {
        Need(4, "整数");
        std::uint32_t v = 0;
        // Lowest byte first, whatever the machine's own order: 63 AA 00 00 gives 0xAA63. The cast
        // to an unsigned byte keeps bytes from 0x80 up from spreading their sign into the higher
        // bits.
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<std::uint8_t>(d_[p_ + static_cast<std::size_t>(i)])) << (8 * i);
        p_ += 4;
        return static_cast<std::int32_t>(v);
    }
    TcrRect Rect()
    {
        TcrRect r;
        r.Left = Int();
        r.Top = Int();
        r.Right = Int();
        r.Bottom = Int();
        return r;
    }
    std::string String()
    {
        std::int32_t n = Int();
        // The sign is tested first because a negative length cast to size_t would become enormous.
        // A length equal to the bytes left is still valid.
        if (n < 0 || static_cast<std::size_t>(n) > Left())
            throw Exception("文本长度" + std::to_string(n) + "超出了文件的范围");
        std::string s = d_.substr(p_, static_cast<std::size_t>(n));
        p_ += static_cast<std::size_t>(n);
        return gbk::toUtf8(s);
    }
    TLogFont LogFont()
    {
        // 60 is five integers (20), eight single bytes (8) and the 32-byte face name. This one
        // check also covers the memcpy below, which has none of its own.
        Need(60, "字体");
        TLogFont f;
        f.lfHeight = Int();
        f.lfWidth = Int();
        f.lfEscapement = Int();
        f.lfOrientation = Int();
        f.lfWeight = Int();
        f.lfItalic = Byte();
        f.lfUnderline = Byte();
        f.lfStrikeOut = Byte();
        f.lfCharSet = Byte();
        f.lfOutPrecision = Byte();
        f.lfClipPrecision = Byte();
        f.lfQuality = Byte();
        f.lfPitchAndFamily = Byte();
        std::memcpy(f.lfFaceName.data(), d_.data() + p_, 32);
        p_ += 32;
        return f;
    }
    // A count of items each at least `minBytes` long.
    int Count(std::size_t minBytes, const char* what)
    {
        std::int32_t n = Int();
        // With minBytes 0 the product is 0 and only a negative count is refused; such a caller has
        // to bound the count itself.
        if (n < 0 || static_cast<std::size_t>(n) * minBytes > Left())
            throw Exception(std::string(what) + "的数目" + std::to_string(n) + "超出了文件的范围");
        return n;
    }

private:
    // Held by reference, so the string must outlive the reader and stay unchanged while it is in
    // use.
    const std::string& d_;
    std::size_t p_ = 0;
};

// Fewest bytes of one cell record (fixed fields and empty texts).
constexpr std::size_t kMinCellBytes = 4 * 4 + 16 * 2 + 4 * 3 + 4 * 9 + 4 * 2 + 4 * 4 + 4 + 60 + 8 + 4 + 4 + 1;
constexpr std::size_t kMinLineBytes = 4 * 4 + 16;
constexpr int kMostMergedCells = 1000;   // cells of one merged block

// Millimetres to pixels, rounded to nearest by adding 0.5 before the cut: 20 mm at 96 dpi is
// 75.59, which gives 76.
int MarginPixels(int mm, int dpi) { return static_cast<int>(dpi * mm / 25.4 + 0.5); }

} // namespace

std::string TLogFont::FaceName() const
{
    // A name read from a file may fill all 32 bytes without a terminating zero, so the array size
    // ends the scan as well.
    std::size_t n = 0;
    while (n < lfFaceName.size() && lfFaceName[n]) ++n;
    return gbk::toUtf8(std::string_view(lfFaceName.data(), n));
}

void TLogFont::SetFaceName(std::string_view utf8)
{
    std::string g = gbk::fromUtf8(utf8);
    // Clearing first and copying at most 31 bytes leaves a terminating zero and no remains of a
    // longer earlier name.
    lfFaceName.fill('\0');
    std::memcpy(lfFaceName.data(), g.data(), std::min<std::size_t>(g.size(), 31));
}

int TcrCell::Height() const
{
    if (!Line) return 0;
    // LineMinHeight comes from the page file and the layout does not change it, so it stays a
    // floor under whatever height is measured here.
    return std::max(RequiredHeight, LineMinHeight);
}

int TcrCell::Top() const { return Line ? Line->Top : 0; }

TcrPrinters& TcrPrinters::Instance()
{
    // One shared object, built on first use, whose functions the program can replace. The single
    // default name matters to UpdatePageSize, which uses a fixed page size when fewer than two
    // printers are listed.
    static TcrPrinters p{[] { return std::vector<std::string>{"PDF"}; }, [] { return 0; }, [](int) {},
                         [] { return std::pair<int, int>(2100, 2970); }};
    return p;
}

TcrModel::TcrModel(TReportControl* control) : Control(control)
{
    // The pixel margins have no initial value in the class, so they are derived here from the
    // millimetre defaults; 20 mm becomes 76 pixels.
    LeftMarginPixels = MarginPixels(LeftMargin, kScreenDpi);
    TopMarginPixels = MarginPixels(TopMargin, kScreenDpi);
    RightMarginPixels = MarginPixels(RightMargin, kScreenDpi);
    BottomMarginPixels = MarginPixels(BottomMargin, kScreenDpi);
}

bool TcrModel::LoadTempFile(const std::string& fileName)
{
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as missing and
    // returns false.
    if (!std::filesystem::exists(fileName, ec)) return false;
    // Only a regular file is a page: a named pipe under a page's name made
    // the read wait for a writer for ever, and a link to an endless device
    // was read until memory ran out.
    if (!std::filesystem::is_regular_file(fileName, ec)) throw Exception("LoadTempFile 出错：" + fileName + "不是页面文件");
    std::string data;
    {
        std::ifstream f(fileName, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(f), {});
        // A stream that failed to open has its fail bit set without the end-of-file bit, and that
        // combination is refused here.
        if (!f.good() && !f.eof()) throw Exception("LoadTempFile 出错：无法读取文件" + fileName);
    }
    try {
        Reader rd(data);
        std::uint32_t version = static_cast<std::uint32_t>(rd.Int());
        // Only the low 16 bits decide: 0xAA55 to 0xAA63 are accepted whatever the upper half
        // holds, while the message shows the full 32-bit value.
        std::uint32_t low = version & 0xFFFF;
        if (low < 0xAA55 || low > 0xAA63) {
            char msg[200];
            std::snprintf(msg, sizeof msg, "错误的文件格式,你所用的文件格式是:%x,程序要求的文件格式是:%x", version, 0xAA63u);
            sheetex::ShowMsgBox(msg, sheetex::MB_OK | sheetex::MB_ICONERROR);
            return false;
        }
        // Everything is read into this local model, so an exception halfway leaves the members of
        // the current one untouched.
        TcrModel m(Control);
        m.Zoom = Zoom;
        m.PageWidth = rd.Int();
        m.PageHeight = rd.Int();
        m.LeftMarginPixels = rd.Int();
        m.TopMarginPixels = rd.Int();
        m.RightMarginPixels = rd.Int();
        m.BottomMarginPixels = rd.Int();
        m.LeftMargin = rd.Int();
        m.TopMargin = rd.Int();
        m.RightMargin = rd.Int();
        m.BottomMargin = rd.Int();
        rd.Byte();
        rd.Int();
        rd.Int();
        // A line needs at least 36 bytes, 4 for its entry in the table of cell counts and 32 for
        // its own record, which bounds the vector allocated next.
        const int lineCount = rd.Count(4 + kMinLineBytes, "行");
        std::vector<int> cellCounts(static_cast<std::size_t>(lineCount));
        std::size_t totalCells = 0;
        for (int& c : cellCounts) {
            // The counts stand together ahead of the records, so each is tested only for its sign
            // here and their sum is tested after the loop.
            c = rd.Count(0, "单元格");
            totalCells += static_cast<std::size_t>(c);
        }
        // Must come before the cells are created: a few bytes of counts could otherwise ask for
        // billions of objects. A cell is reckoned at 201 bytes, so 10 cells need at least 2010
        // bytes to be left.
        if (totalCells * kMinCellBytes > rd.Left()) throw Exception("单元格的数目超出了文件的范围");
        // All lines and cells exist before the first record is read, because a merge reference may
        // point to a cell further on. Each cell is its own heap object, so its address stays good
        // while the vectors grow.
        for (int i = 0; i < lineCount; ++i) {
            auto line = std::make_unique<TcrLine>();
            for (int k = 0; k < cellCounts[static_cast<std::size_t>(i)]; ++k) {
                auto cell = std::make_unique<TcrCell>();
                cell->Line = line.get();
                line->Cells.push_back(std::move(cell));
            }
            m.Lines.push_back(std::move(line));
        }
        auto cellAt = [&](int li, int ci) -> TcrCell* {
            // A negative line or cell index means no reference, as for a cell without an owner; an
            // index past the end is an error.
            if (li < 0 || ci < 0) return nullptr;
            if (li >= lineCount || ci >= static_cast<int>(m.Lines[static_cast<std::size_t>(li)]->Cells.size()))
                throw Exception("合并单元格引用了不存在的单元格(" + std::to_string(li) + "," + std::to_string(ci) + ")");
            return m.Lines[static_cast<std::size_t>(li)]->Cells[static_cast<std::size_t>(ci)].get();
        };
        for (auto& line : m.Lines) {
            line->Index = rd.Int();
            line->CellsHeight = rd.Int();
            line->MinHeight = rd.Int();
            line->Top = rd.Int();
            line->Rect = rd.Rect();
            for (auto& cp : line->Cells) {
                TcrCell& c = *cp;
                rd.Int();    // inset: always 5 here
                c.Index = rd.Int();
                c.Left = rd.Int();
                // SetWidth raises anything below 10 to 10, so a stored width of 4 becomes 10.
                c.SetWidth(rd.Int());
                c.CellRect = rd.Rect();
                c.TextRect = rd.Rect();
                c.LineMinHeight = rd.Int();
                c.RequiredHeight = rd.Int();
                c.OwnerTotalHeight = rd.Int();
                // The array order is the order in the file: top, left, right, bottom, at 9 bytes
                // each.
                for (TcrCellLine* l : {&c.TopLine, &c.LeftLine, &c.RightLine, &c.BottomLine}) {
                    l->Present = rd.Byte() != 0;
                    l->Width = rd.Int();
                    l->Style = rd.Int();
                }
                c.PictureFile = rd.String();
                c.SecondText = rd.String();
                c.Diagonals = rd.Int();
                c.TextColor = rd.Int();
                c.BackColor = rd.Int();
                c.HorzAlign = rd.Int();
                c.VertAlign = rd.Int();
                c.Text = rd.String();
                c.LogFont = rd.LogFont();
                int ol = rd.Int(), oc = rd.Int();
                c.Owner = cellAt(ol, oc);
                // A reference is two integers, hence 8 bytes per item.
                int slaves = rd.Count(8, "被合并单元格");
                // Laying a block out costs the square of its cells: a page
                // holds no block larger than a template may (1000 cells, as
                // the report library's page reader allows).
                if (slaves > kMostMergedCells)
                    throw Exception("被合并单元格的数目" + std::to_string(slaves) + "超出了一个合并块所能容纳的范围");
                for (int s = 0; s < slaves; ++s) {
                    int sl = rd.Int(), sc = rd.Int();
                    // References with a negative index are skipped, so Slaves holds no null
                    // pointers and the layout can follow its entries unchecked.
                    if (TcrCell* sv = cellAt(sl, sc)) c.Slaves.push_back(sv);
                }
                c.CharSpacing = rd.Int();
                c.WrapText = rd.Byte() != 0;
            }
        }
        rd.Byte();
        rd.Int();
        m.AllowWrap = rd.Byte();
        rd.Int();
        m.CustomPaper2 = rd.Byte();
        m.PaperName = rd.String();
        m.Orientation = rd.Int();
        m.CustomPaper = rd.Byte();
        m.PrinterName = rd.String();
        m.UseStoredPrinter = rd.Byte();
        m.PaperWidth = rd.Int();
        m.PaperHeight = rd.Int();
        rd.Int();
        rd.Int();
        rd.Int();
        m.PageFlags = rd.Int();

        // A cell that is its own owner or slave would make the layout loop.
        for (auto& line : m.Lines)
            for (auto& c : line->Cells) {
                if (c->Owner == c.get()) throw Exception("单元格不能合并到自身");
                // A slave may not have slaves of its own. This keeps merges one level deep and
                // ends the recursion in CalcHeight, where an owner may measure its slaves.
                for (TcrCell* s : c->Slaves)
                    if (s == c.get() || s->Slaves.size()) throw Exception("合并单元格的引用无效");
            }

        // Moving the vector hands over the line pointers without moving the lines or cells
        // themselves, so the Owner and Slaves pointers set above remain valid.
        Lines = std::move(m.Lines);
        for (auto& line : Lines)
            for (auto& c : line->Cells) c->Line = line.get();
        PageWidth = m.PageWidth;
        PageHeight = m.PageHeight;
        LeftMarginPixels = m.LeftMarginPixels;
        TopMarginPixels = m.TopMarginPixels;
        RightMarginPixels = m.RightMarginPixels;
        BottomMarginPixels = m.BottomMarginPixels;
        LeftMargin = m.LeftMargin;
        TopMargin = m.TopMargin;
        RightMargin = m.RightMargin;
        BottomMargin = m.BottomMargin;
        AllowWrap = m.AllowWrap;
        CustomPaper2 = m.CustomPaper2;
        PaperName = m.PaperName;
        Orientation = m.Orientation;
        CustomPaper = m.CustomPaper;
        PrinterName = m.PrinterName;
        UseStoredPrinter = m.UseStoredPrinter;
        PaperWidth = m.PaperWidth;
        PaperHeight = m.PaperHeight;
        PageFlags = m.PageFlags;
    } catch (const Exception& e) {
        throw Exception(std::string("LoadTempFile 出错：") + e.what());
    }
    // Done after the page has been taken over and outside the block above, so trouble with a
    // printer cannot cost the loaded page.
    if (UseStoredPrinter) {
        TcrPrinters& p = TcrPrinters::Instance();
        try {
            auto names = p.Names();
            auto it = std::find(names.begin(), names.end(), PrinterName);
            // A stored name that is not installed gives -1, and the current printer stays.
            int idx = it == names.end() ? -1 : static_cast<int>(it - names.begin());
            if (idx > 0 && idx != p.CurrentIndex()) p.Select(idx);
        } catch (...) {
            // a printer that cannot be selected keeps the current one
        }
    }
    return true;
}

// ---- control ----------------------------------------------------------------

TReportControl::TReportControl(std::unique_ptr<TcrTextMeasurer> measurer)
    : model_(this), measurer_(measurer ? std::move(measurer) : DefaultTextMeasurer())
{
    auto paper = TcrPrinters::Instance().PaperSize();
    if (paper.first == 0 || paper.second == 0)
        throw Exception("使用自定义纸张时必须安装打印机后才能预览或打印");
}

void TReportControl::LoadPage(int n)
{
    // A number outside 1 to PageCount is ignored without an error. PageCount starts at 1, so it
    // has to be raised before page 2 can be loaded.
    if (n < 1 || n > PageCount) return;
    LoadFile((sheetex::ModuleDataDir() / "temp" / (std::to_string(n) + ".tmp")).string());
}

void TReportControl::LoadFile(const std::string& fileName)
{
    // The result is not looked at: when the file is missing or of another version, the page
    // already held is laid out again. An exception skips both steps below.
    model_.LoadTempFile(fileName);
    UpdatePageSize();
    UpdateLines();
}

void TReportControl::UpdatePageSize()
{
    // Tenths of a millimetre to inches to pixels: 2100 becomes 210 mm, 8.2677 inches, 793.7 and so
    // 794 pixels.
    auto px = [](int tenthMm) { return static_cast<int>(std::lround(tenthMm / 10.0 * 0.03937 * kScreenDpi)); };
    TcrPrinters& p = TcrPrinters::Instance();
    // With fewer than two printers the fixed size wins even over custom paper. In each branch the
    // page size read from the file is replaced.
    if (p.Names().size() < 2) {
        model_.PageWidth = 768;
        model_.PageHeight = 1058;
    } else if (model_.UsesCustomPaper()) {
        model_.PageWidth = px(model_.PaperWidth);
        model_.PageHeight = px(model_.PaperHeight);
    } else {
        auto paper = p.PaperSize();
        model_.PageWidth = px(paper.first);
        model_.PageHeight = px(paper.second);
    }
    // The control's size is the page size scaled by Zoom in percent: a page 768 wide at zoom 50
    // gives 384.
    Width = static_cast<int>(std::lround(model_.PageWidth * model_.Zoom / 100.0));
    Height = static_cast<int>(std::lround(model_.PageHeight * model_.Zoom / 100.0));
}

void TReportControl::LayLine(TcrLine& line)
{
    int h = 0;
    for (std::size_t i = 0; i < line.Cells.size(); ++i) {
        TcrCell& c = *line.Cells[i];
        h = std::max(h, c.Height());
        // The first cell keeps its Left and anchors the line. With Left 76 and widths 100 and 50,
        // the second cell starts at 176 and a third at 226.
        if (i > 0) c.Left = line.Cells[i - 1]->Left + line.Cells[i - 1]->Width;
    }
    line.CellsHeight = h;
}

void TReportControl::CalcHeight(TcrCell& c)
{
    const int minimum = c.MinimumHeight();
    // An inset of 5 on both sides leaves a cell of width 10 no room for text, so it is not
    // measured.
    if (2 * TcrCell::Inset >= c.Width) {
        c.RequiredHeight = minimum;
        return;
    }
    if (c.Owner) {
        // The block sets heights only for cells in the owner's slave list, so this cell gets its
        // own value first in case it is not listed there.
        c.RequiredHeight = minimum;
        CalcMergedBlock(*c.Owner, c);
        return;
    }
    // An empty cell is measured as if it held one character, which keeps it one text line tall in
    // its own font.
    const std::string text = c.Text.empty() ? std::string("汉") : c.Text;
    const bool wrap = model_.AllowWrap && c.WrapText;
    const int width = c.Width - 2 * TcrCell::Inset;
    int h = measurer_->TextHeight(c.LogFont, text, width, c.CharSpacing, wrap, c.HorzAlign);
    // A closing line break starts one more, empty line, so the height of a single unwrapped line
    // is added for it.
    if (text.size() > 1 && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        h += measurer_->TextHeight(c.LogFont, "A", width, c.CharSpacing, false, c.HorzAlign);
    // Both border widths plus 2: with borders of 1 a text 15 high needs 19. A measured height of 0
    // counts as 16 instead.
    const int lines = c.TopLine.Width + c.BottomLine.Width + 2;
    if (c.Slaves.empty()) {
        c.RequiredHeight = h == 0 ? 16 : h + lines;
    } else {
        // The full need of the owner's text is kept aside and its own cell asks only for the
        // minimum, so the text does not stretch the first line; the lowest slave makes up the
        // difference.
        c.OwnerTotalHeight = (h == 0 ? 16 : h) + lines;
        c.RequiredHeight = minimum;
        // CalcMergedBlock reads the height of the owner's line, so that line must reflect the new
        // minimum first.
        if (c.Line) LayLine(*c.Line);
        // Measuring each slave in turn works the whole block out each time:
        // only the last turn of a wide slave is kept.
        TcrCell* lastWide = nullptr;
        for (TcrCell* s : c.Slaves) {
            // A cell listed here but owned by another, or by none, is measured on its own terms.
            if (s->Owner != &c) CalcHeight(*s);
            else if (2 * TcrCell::Inset >= s->Width) s->RequiredHeight = s->MinimumHeight();
            else lastWide = s;
        }
        if (lastWide) CalcMergedBlock(c, *lastWide);
    }
}

// The block of `owner` as worked out when its slave `measured` is measured:
// every slave back at its own height, each of the block's lines laid once,
// and the lowest slave, when it is the one measured, takes what the owner's
// text needs beyond the lines.
void TReportControl::CalcMergedBlock(TcrCell& owner, const TcrCell& measured)
{
    TcrCell* last = nullptr;
    for (TcrCell* s : owner.Slaves) {
        // Resetting first removes what an earlier call added to the lowest slave; otherwise the
        // line heights summed below would already contain it.
        s->RequiredHeight = s->MinimumHeight();
        // On equal tops the later entry wins. The tops are those of the file or the previous
        // layout, since UpdateLines sets new ones only after the heights.
        if (!last || s->Line->Top >= last->Line->Top) last = s;
    }
    std::vector<TcrLine*> lines;
    lines.reserve(owner.Slaves.size());
    for (TcrCell* s : owner.Slaves) lines.push_back(s->Line);
    // Sorting by address only brings equal pointers together, so a line holding several slaves is
    // counted once; the order has no effect on the sum.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    int sum = 0;
    for (TcrLine* l : lines) {
        LayLine(*l);
        sum += l->Height();
    }
    const int ownerLine = owner.Line ? owner.Line->Height() : 0;
    // With an owner's line of 20, two slave lines below of 20 each and a text needing 100, the
    // last slave gets 20 + 100 - 20 - 40 = 60, and the block comes to 20 + 20 + 60 = 100.
    if (last == &measured && ownerLine + sum < owner.OwnerTotalHeight)
        last->RequiredHeight = last->Line->Height() + owner.OwnerTotalHeight - ownerLine - sum;
}

void TReportControl::UpdateLines()
{
    // Within a pass only the last wide slave of a block works the block out;
    // the others take their own height (a block without a wide slave may keep
    // the mark of an earlier pass: its slaves take their own height either
    // way).
    for (auto& line : model_.Lines)
        for (auto& c : line->Cells)
            if (c->Owner && 2 * TcrCell::Inset < c->Width) c->Owner->LastSlaveInPass = c.get();
    for (auto& line : model_.Lines) {
        for (std::size_t i = 0; i < line->Cells.size(); ++i) {
            TcrCell& c = *line->Cells[i];
            c.Index = static_cast<int>(i);
            if (c.Owner && c.Owner->LastSlaveInPass != &c) c.RequiredHeight = c.MinimumHeight();
            else CalcHeight(c);
        }
        LayLine(*line);
    }
    // Tops are set in a second pass, because working out a block can lay lines other than the
    // current one and heights are final only after the whole loop. With a top margin of 76 and a
    // first line of 20, the second starts at 96.
    int top = model_.TopMarginPixels;
    for (std::size_t i = 0; i < model_.Lines.size(); ++i) {
        TcrLine& line = *model_.Lines[i];
        line.Index = static_cast<int>(i);
        if (i > 0) top += model_.Lines[i - 1]->Height();
        line.Top = top;
        int left = line.Cells.empty() ? 0 : line.Cells.front()->Left;
        int right = left;
        for (auto& c : line.Cells) {
            // The cell's rectangle uses its own height, which can be less than that of the line;
            // line.Rect below takes the full line height.
            c->CellRect = {c->Left, line.Top, c->Left + c->Width, line.Top + c->Height()};
            c->TextRect = {c->Left + TcrCell::Inset, line.Top, c->Left + c->Width - TcrCell::Inset, line.Top + c->Height()};
            right = c->Left + c->Width;
        }
        line.Rect = {left, line.Top, right, line.Top + line.Height()};
    }
}

} // namespace sheetex
