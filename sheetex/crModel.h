// The page model of Sheetex: one previewed report page as print's preview
// writes it to a page file (lines of cells with their text, font, borders
// and merges), read back by this library's own reader, and its geometry
// laid out again on this machine by measuring the cell texts.
#pragma once
#include "tvk_wawExcel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// print has classes of the same names (its own report control and font
// record); ours live in this namespace so both can be linked together.
namespace sheetex {

class TReportControl;
class TcrLine;

// The 60-byte font record of a page file. The face name is GBK bytes.
struct TLogFont {
    std::int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 400;
    std::uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 1;
    std::uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
    std::array<char, 32> lfFaceName{};
    std::string FaceName() const;                 // UTF-8
    void SetFaceName(std::string_view utf8);
};

struct TcrCellLine {
    bool Present = true;
    std::int32_t Width = 1;
    std::int32_t Style = 0;      // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
};

struct TcrRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TcrCell {
public:
    TColor BackColor = clWhite;
    TColor TextColor = clBlack;
    std::string PictureFile, SecondText;
    std::int32_t Diagonals = 0;
    TcrCellLine TopLine, LeftLine, RightLine, BottomLine;
    int Index = -1;
    int Left = 0;
    int Width = 10;
    int RequiredHeight = 0;
    int LineMinHeight = 0;
    int OwnerTotalHeight = 0;
    std::vector<TcrCell*> Slaves;
    TcrCell* Owner = nullptr;
    const TcrCell* LastSlaveInPass = nullptr;   // of an owner, while the lines are laid out
    TcrLine* Line = nullptr;
    static constexpr int Inset = 5;
    std::string Text;              // UTF-8
    bool WrapText = false;
    int CharSpacing = 0;
    int HorzAlign = 0;
    int VertAlign = 1;
    TLogFont LogFont;
    TcrRect CellRect, TextRect;

    void SetWidth(int w) { Width = w < 10 ? 10 : w; }
    int MinimumHeight() const { return TopLine.Width + BottomLine.Width + 18; }
    int Height() const;            // 0 without a line, else max(RequiredHeight, LineMinHeight)
    int Top() const;
};

class TcrLine {
public:
    std::vector<std::unique_ptr<TcrCell>> Cells;
    int Index = 0;
    int MinHeight = 0;
    int Top = 0;
    int CellsHeight = 0;
    bool StartsAtMargin = false;
    TcrRect Rect;
    int Height() const { return std::max(MinHeight, CellsHeight); }
};

// Measures the height of a text laid into a width with a font.
class TcrTextMeasurer {
public:
    virtual ~TcrTextMeasurer() = default;
    // Height in pixels of `text` (UTF-8) in `font` laid out `width` pixels
    // wide, broken at words when wordWrap, else one line.
    virtual int TextHeight(const TLogFont& font, const std::string& text, int width, int charSpacing,
                           bool wordWrap, int horzAlign) = 0;
};
// Qt's font metrics when a GUI application runs, else an estimate from the
// font size (one character is as wide as the font is tall, ASCII half).
std::unique_ptr<TcrTextMeasurer> DefaultTextMeasurer();

// The printers the page size and the stored printer depend on.
struct TcrPrinters {
    std::function<std::vector<std::string>()> Names;             // installed printers
    std::function<int()> CurrentIndex;
    std::function<void(int)> Select;                              // may throw
    std::function<std::pair<int, int>()> PaperSize;               // current, in 0.1 mm
    static TcrPrinters& Instance();                                // one PDF printer, A4, by default
};

class TcrModel {
public:
    explicit TcrModel(TReportControl* control = nullptr);
    TReportControl* Control = nullptr;
    std::vector<std::unique_ptr<TcrLine>> Lines;
    int Zoom = 100;
    int PageWidth = 768, PageHeight = 1058;
    int PaperWidth = 2100, PaperHeight = 2970;
    int LeftMarginPixels, TopMarginPixels, RightMarginPixels, BottomMarginPixels;
    int LeftMargin = 20, TopMargin = 20, RightMargin = 20, BottomMargin = 20;
    std::uint8_t CustomPaper = 0, CustomPaper2 = 0;
    int PageFlags = 0;
    std::string PaperName = "A4";
    int Orientation = 0;
    std::string PrinterName;
    std::uint8_t UseStoredPrinter = 0;
    std::uint8_t AllowWrap = 0;
    bool UsesCustomPaper() const { return CustomPaper || CustomPaper2 || (PageFlags & 4); }

    // Reads one page file. A missing file changes nothing (false). A file of
    // another version shows the format message and changes nothing (false).
    // A damaged file throws Exception "LoadTempFile 出错：..." and leaves the
    // model as it was.
    bool LoadTempFile(const std::string& fileName);
};

// This library's page control: holds one page at a time and lays it out.
class TReportControl {
public:
    // Throws Exception when no printer gives a paper size.
    explicit TReportControl(std::unique_ptr<TcrTextMeasurer> measurer = nullptr);
    TcrModel& Model() { return model_; }
    int PageCount = 1;
    int Width = 768, Height = 1058;

    void LoadPage(int n);
    void LoadFile(const std::string& fileName);
    void UpdatePageSize();
    void UpdateLines();

private:
    void CalcHeight(TcrCell& cell);
    void CalcMergedBlock(TcrCell& owner, const TcrCell& measured);
    void LayLine(TcrLine& line);
    TcrModel model_;
    std::unique_ptr<TcrTextMeasurer> measurer_;
};

} // namespace sheetex
