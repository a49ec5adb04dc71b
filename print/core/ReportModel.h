// The report grid model: a report layout (a template being designed, or
// one filled page) as an ordered list of lines, each an ordered list of
// cells, with vertical merges tying cells of neighbouring lines, and the
// page and print settings that travel with it. The windowed report control
// builds on this class; everything here runs without a window. Geometry is
// in pixels of the design grid (A4 portrait is 768 x 1058), paper sizes in
// 0.1 mm, colours are 0x00BBGGRR values and texts UTF-8.
#pragma once
#include "MemoryStream.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/ui/Types.h"
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Colours (TColor, clWhite, clBlack) and rectangles (TRect) are the window
// layer's plain values, so that the report control can use the model and
// the window layer in one unit.

// Pixels per inch of the design grid; text is measured at this resolution
// whatever the screen, so that pagination never depends on the display.
inline constexpr int kScreenPixelsPerInch = 96;


// The Windows LOGFONT of a cell, with the face name as UTF-8 (at most 31
// bytes once in GBK).
struct TLogFont {
    std::int32_t lfHeight = -12;     // 9 points at 96 pixels per inch
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 400;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 1;
    std::uint8_t lfOutPrecision = 4;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName = "宋体";
    bool operator==(const TLogFont&) const = default;
};
TLogFont DefaultLogFont();

// Measures text the way the cells are drawn. The window layer installs one
// over real fonts; the built-in one uses fixed metrics (a CJK character is
// as wide as the font is high, an ASCII one half that) and breaks lines at
// blanks, or inside a word that is too long.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // Height of `text` laid out `width` pixels wide. With `multiLine` false
    // the text is one line whatever it holds; otherwise it breaks at line
    // ends and wraps at the width.
    virtual int TextHeight(const TLogFont& font, std::string_view text, int width, bool multiLine, int charExtra) = 0;
};
void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer);   // nullptr restores the built-in one
ITextMeasurer& TextMeasurer();

// The library-wide wrap switch: the report-wide Wrap of the template or
// page loaded or saved last. Every cell measurement reads it together with
// the cell's own CellWrap.
bool ReportWrapSwitch();
void SetReportWrapSwitch(bool on);

class TReportLine;
class TReportModel;

// A template stream or page file that cannot be read: what is wrong, and
// where.
class EReportStreamError : public Exception {
public:
    using Exception::Exception;
};
namespace Print::Internal {
struct ModelAccess;
}

class TReportCell {
public:
    explicit TReportCell(TReportLine* ownerLine = nullptr);
    TReportCell(const TReportCell&) = delete;
    TReportCell& operator=(const TReportCell&) = delete;

    // Plain fields.
    bool AccountFormat = false;
    TColor BackColor = clWhite;
    std::string PictureFile;
    int CellIndex = -1;
    TRect CellRect;
    std::vector<TReportCell*> SlaveCells;   // merged cells of lower lines; owned by their lines
    bool CellWrap = false;
    int CharacterExtra = 0;
    int DisplayFormat = -1;   // >= 0 decimals; -1 as is; -2 amount capitals; -3 quantity capitals; -4 long date
    int Diagonals = 0;
    int OwnerLineHeight = 0;
    int HorzAlign = 0;        // 0 left, 1 centre, 2 right
    int RequiredHeight = 0;
    std::string MoneyFlag;
    TReportCell* OwnerCell = nullptr;
    TReportLine* OwnerLine = nullptr;
    int MergedTextHeight = 0;
    TColor TextColor = clBlack;
    TRect TextRect;
    int VertAlign = 1;        // 0 top, 1 centre, 2 bottom
    std::string CellExpression;

    // Fields whose setters recompute what depends on them.
    bool TopLine() const { return FTopLine; }
    bool LeftLine() const { return FLeftLine; }
    bool RightLine() const { return FRightLine; }
    bool BottomLine() const { return FBottomLine; }
    int TopLineWidth() const { return FTopLineWidth; }
    int LeftLineWidth() const { return FLeftLineWidth; }
    int RightLineWidth() const { return FRightLineWidth; }
    int BottomLineWidth() const { return FBottomLineWidth; }
    int TopLineStyle() const { return FTopLineStyle; }
    int LeftLineStyle() const { return FLeftLineStyle; }
    int RightLineStyle() const { return FRightLineStyle; }
    int BottomLineStyle() const { return FBottomLineStyle; }
    void SetTopLine(bool v) { FTopLine = v; Recalc(); }
    void SetLeftLine(bool v) { FLeftLine = v; Recalc(); }
    void SetRightLine(bool v) { FRightLine = v; Recalc(); }
    void SetBottomLine(bool v) { FBottomLine = v; Recalc(); }
    void SetTopLineWidth(int v) { FTopLineWidth = v; Recalc(); }
    void SetLeftLineWidth(int v) { FLeftLineWidth = v; Recalc(); }
    void SetRightLineWidth(int v) { FRightLineWidth = v; Recalc(); }
    void SetBottomLineWidth(int v) { FBottomLineWidth = v; Recalc(); }
    void SetTopLineStyle(int v) { FTopLineStyle = v; Recalc(); }
    void SetLeftLineStyle(int v) { FLeftLineStyle = v; Recalc(); }
    void SetRightLineStyle(int v) { FRightLineStyle = v; Recalc(); }
    void SetBottomLineStyle(int v) { FBottomLineStyle = v; Recalc(); }

    int CellLeft() const { return FCellLeft; }
    void SetCellLeft(int v);
    int CellWidth() const { return FCellWidth; }
    void SetCellWidth(int v);          // stores at least 10
    const std::string& CellText() const { return FCellText; }
    void SetCellText(std::string v);
    const TLogFont& LogFont() const { return FLogFont; }
    void SetLogFont(const TLogFont& f);
    int TextMargin() const { return FTextMargin; }
    void SetTextMargin(int v);         // always stores 5

    // Border pen widths for drawing: a border that is not solid is drawn one
    // pixel wide. The cell keeps its stored widths; drawing never changes
    // the model.
    int DrawnLineWidth(int style, int width) const { return style == 0 ? width : 1; }

    // Merges.
    void AddSlave(TReportCell* cell);
    void RemoveSlave(TReportCell* cell);
    void RemoveAllSlaves();
    bool IsSlave() const { return OwnerCell != nullptr; }
    bool IsOwner() const { return !SlaveCells.empty(); }

    void Assign(const TReportCell& source);
    void CopyFormat(TReportCell& source, bool join);

    // Geometry.
    void CalcHeight();
    void CalcTextRect();
    void Recalc() { CalcHeight(); CalcTextRect(); }
    int GetHeight() const;

private:
    friend struct Print::Internal::ModelAccess;
    friend class TReportModel;
    int MinHeight() const { return FTopLineWidth + 14 + FBottomLineWidth; }
    const TReportCell* FLastSlaveInPass = nullptr;   // of an owner, during a layout pass
    void CalcMergedBlock();
    bool FTopLine = true, FLeftLine = true, FRightLine = true, FBottomLine = true;
    int FTopLineWidth = 1, FLeftLineWidth = 1, FRightLineWidth = 1, FBottomLineWidth = 1;
    int FTopLineStyle = 0, FLeftLineStyle = 0, FRightLineStyle = 0, FBottomLineStyle = 0;
    int FCellLeft = 0;
    int FCellWidth = 0;
    std::string FCellText;
    TLogFont FLogFont;
    int FTextMargin = 5;
};

class TReportLine {
public:
    explicit TReportLine(TReportModel* owner = nullptr) : OwnerControl(owner) {}
    TReportLine(const TReportLine&) = delete;
    TReportLine& operator=(const TReportLine&) = delete;

    int LineIndex = 0;
    TRect LineRect;
    std::uint8_t LineKind = 1;   // 1 filled line, 2 filler line added by the engine
    int CalcHeight = 0;
    TReportModel* OwnerControl = nullptr;

    // The cells, left to right; the line owns them.
    std::vector<std::unique_ptr<TReportCell>> CellList;
    int CellCount() const { return static_cast<int>(CellList.size()); }
    TReportCell* Cell(int i) const { return CellList.at(static_cast<std::size_t>(i)).get(); }
    TReportCell* AddCell();
    TReportCell* InsertCell(int index);

    int LineHeight() const { return FLineHeight; }
    void SetLineHeight(int h);
    int LineTop() const { return FLineTop; }
    void SetLineTop(int top);

    void CreateCells(int left, int count, int width);
    void CopyLine(TReportLine& source, bool join);
    void CalcLineHeight();
    int GetLineHeight() const { return CalcHeight > FLineHeight ? CalcHeight : FLineHeight; }
    TRect GetLineRect();

private:
    friend struct Print::Internal::ModelAccess;
    friend class TReportCell;
    int FLineHeight = 0;
    int FLineTop = 0;
    std::uint64_t FBlockPass = 0;   // the merged-block pass that measured the line last
};

// One user-defined expression field of a report.
struct TExpressInfo {
    std::string FieldName;
    std::string Expression;
    int FieldType = 0;
    bool operator==(const TExpressInfo&) const = default;
};

// What the model asks of the printer layer, installed by it. Without
// hooks the model keeps its own paper size and leaves printers alone.
struct TPrinterHooks {
    // Paper width and height of the current printer page in 0.1 mm.
    std::function<bool(int& widthMM10, int& heightMM10)> PaperSize;
    // Select the printer of that name when it is listed (a template that
    // keeps its printer).
    std::function<void(const std::string& name)> SelectPrinter;
    // Apply the template's page setting to the printer (custom paper when
    // `custom`).
    std::function<void(const TReportModel& model, bool custom)> ApplyPageSetting;
};
void SetPrinterHooks(TPrinterHooks hooks);
const TPrinterHooks& PrinterHooks();

// 0.1 mm to grid pixels: nearest integer of V / 10 x 0.03937 x 96, ties to even.
int TenthMMToPixels(int v);
// Millimetres to grid pixels as the constructor computes margins.
int MMToPixels(int mm);

// The page and print settings of a report, apart from its grid.
struct TReportSettings {
    // Published settings.
    int Borientation = 0;
    bool CanSavePrinterName = false;
    bool EveryAllTotal = false;
    int FenBegin = 0, FenEnd = 0;
    int FenDan = 0;
    bool FendanAndOnePager = false;
    std::string FenField;
    int FenMode = 0;
    bool FixRow = false;
    bool LockGrid = false;
    int PageHeightMM = 2970, PageWidthMM = 2100;
    std::string PaperName = "A4";
    bool QuickPrint = false;
    bool ReadOnly = false;
    int Scale = 100;
    int StartPage = 0;
    bool UsePos = false;
    bool Wrap = false;

    // Other settings.
    int LeftMarginPx = MMToPixels(20), TopMarginPx = MMToPixels(20), RightMarginPx = MMToPixels(20),
        BottomMarginPx = MMToPixels(20);
    int LeftMarginMM = 20, TopMarginMM = 20, RightMarginMM = 20, BottomMarginMM = 20;
    TLogFont CurrentFont = DefaultLogFont();
    int MaxDataLines = 30;
    // The most rows per page a style may ask for (the designer stores no more).
    static constexpr int kMostDataLines = 9999;
    // The most cells merged into one block that a template or page holds:
    // the designer merges one cell a line, and the longest paper holds some
    // 175 of the lowest lines. Laying a block out costs the square of its
    // cells, so a file claiming more is taken as damaged.
    static constexpr int kMostMergedCells = 1000;
    bool NewPageHeader = true;
    bool ContinuousPaper = false;
    int PrintOptions = 0;
    int OneRowPerPage = 0;
    std::uint8_t PaintMode = 0;
    int Zoom = 100;
    std::string ReportName;
    std::string PrinterName;
    int TablesPerPage = 1;
    int PageCount = 1;
    int PrintPaperWidth = 0, PrintPaperHeight = 0, PrintPaperCode = -1;
    int PrintScale = 100;
    int PaperSource = 0;
    int PrintOffsetTop = 0, PrintOffsetLeft = 0;
    bool Collate = false;
    // A value only old (legacy) templates carry; written back unchanged.
    int LegacyReserved = 0;
    int ControlWidth = 768, ControlHeight = 1058;   // size of the control at the current zoom

    int PageWidthPx = 768, PageheightPx = 1058;     // page size in grid pixels
};

class TReportModel : public TReportSettings {
public:
    TReportModel();
    virtual ~TReportModel();
    TReportModel(const TReportModel&) = delete;
    TReportModel& operator=(const TReportModel&) = delete;

    std::vector<TReportCell*> SelectedCells;
    TReportCell* LastSelectedCell = nullptr;

    int PageWidth() const { return PageWidthPx; }
    int Pageheight() const { return PageheightPx; }
    void SetPageSize(int width, int height) { PageWidthPx = width; PageheightPx = height; }

    const TStringList& FieldList() const { return FFieldList; }
    TStringList& FieldListForUpdate() { return FFieldList; }
    void SetFieldList(const TStringList&) {}   // assigning the list has no effect

    // Lines.
    std::vector<std::unique_ptr<TReportLine>> Lines;
    int LineCount() const { return static_cast<int>(Lines.size()); }
    TReportLine* Line(int i) const { return Lines.at(static_cast<std::size_t>(i)).get(); }
    TReportLine* AddLine();
    void ClearLines();

    // Expression fields.
    std::vector<TExpressInfo> Expressions;
    int ExpressionCount() const { return static_cast<int>(Expressions.size()); }
    void SetExpressionCount(int n);
    bool GetExPressions(int index, TExpressInfo& entry) const;
    bool SetExpressions(int index, const TExpressInfo& entry);

    // Option bits of PrintOptions.
    bool SplitTotalsOnly() const { return PrintOptions & 1; }
    bool GroupPrint() const { return PrintOptions & 2; }
    bool GroupOnePage() const { return PrintOptions & 4; }
    void SetSplitTotalsOnly(bool on) { SetOption(1, on); }
    void SetGroupPrint(bool on) { SetOption(2, on); }
    void SetGroupOnePage(bool on) { SetOption(4, on); }

    // Layout.
    void UpdateLayout();
    void UpdatePageSize();
    void SetZoom(int percent);

    // Called with each rectangle the layout pass changes; the window
    // repaints it.
    std::function<void(const TRect&)> OnInvalidate;

    // Checks the merge invariants: every slave's owner lists it, no cell is
    // both owner and slave, no cell is listed twice. Empty when they hold,
    // else what is wrong.
    std::string CheckMerges() const;

    // Template stream: the current layout (version 0xAB65) and the legacy
    // one. Readers refuse a wrong version with a message box and return
    // false; damaged data (counts, lengths or merge pairs that do not fit)
    // raise EReportStreamError. On any refusal the model is unchanged.
    bool SaveToStream(TMemoryStream& stream, int version = 0xAB65);
    bool LoadFromStream(TMemoryStream& stream);
    bool LoadLegacyStream(TMemoryStream& stream);
    bool SaveToFile(const std::filesystem::path& fileName);
    bool LoadFromFile(const std::filesystem::path& fileName);

    // Page file (version 0xAA62): one filled page, as the preview, the
    // printing and the spreadsheet export read it.
    void SavePageToStream(TMemoryStream& stream);
    bool LoadTempFile(const std::filesystem::path& fileName);

private:
    void SetOption(int bit, bool on) { PrintOptions = on ? (PrintOptions | bit) : (PrintOptions & ~bit); }
    TStringList FFieldList;
};

// Widths of the pieces when a cell `width` pixels wide is split into at most
// `count` columns of about 12 pixels or more: never fewer than one piece, so
// that a cell narrower than the smallest piece is left whole instead of
// dividing by zero; the last piece takes the remainder.
std::vector<int> CellSplitWidths(int width, int count);
