// Geometry of the report grid: how cell heights follow from text, font and
// borders, how a merged block spreads its text over the lines it covers,
// and the layout pass that stacks the lines down the page.
#include "ReportModel.h"
#include "PrintUtils.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Works out where everything on a report page goes. A change of text, font or width makes a cell
// measure itself through the installed ITextMeasurer, and UpdateLayout then takes the lines in
// order: cell heights first, line heights from them, and tops and rectangles last, since each step
// reads the result of the one before. In a merged block the owner cell holds the text and its
// slaves lend their lines, so block heights are settled from the owner and written to its lowest
// slave. The measurer, the wrap switch and the printer hooks are shared by all reports.
int TruncHalfUp(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// Fixed metrics: the line is as high as the font; a character outside
// ASCII is one em wide, an ASCII one half an em.
class FixedMeasurer final : public ITextMeasurer {
public:
    int TextHeight(const TLogFont& font, std::string_view text, int width, bool multiLine, int charExtra) override {
        const int lineH = font.lfHeight < 0 ? -font.lfHeight : (font.lfHeight > 0 ? font.lfHeight : 16);
        if (!multiLine) return lineH;
        const int wide = lineH + charExtra, narrow = (lineH + 1) / 2 + charExtra;
        // With a 16 pixel font, wide is 16 and narrow 8 when charExtra is 0. In a width of 40
        // three 汉 take two lines, because the third would end at 48, and the result is 32.
        int lines = 1, x = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++i;
                ++lines;
                x = 0;
                continue;
            }
            if (c == ' ') {
                x += narrow;
                ++i;
                continue;
            }
            if (c < 0x80) {
                // An ASCII word moves to the next line as a whole when it
                // does not fit, and is cut only when it is wider than a line.
                std::size_t j = i;
                while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80 && text[j] != ' ' && text[j] != '\r' &&
                       text[j] != '\n')
                    ++j;
                const int w = static_cast<int>(j - i) * narrow;
                // Only a word that does not begin its line is moved; without x > 0 a word too wide
                // for any line would first leave an empty one.
                if (x > 0 && x + w > width) {
                    ++lines;
                    x = 0;
                }
                if (w <= width || width <= 0) {
                    x += w;
                } else {
                    for (std::size_t k = i; k < j; ++k) {
                        if (x > 0 && x + narrow > width) {
                            ++lines;
                            x = 0;
                        }
                        x += narrow;
                    }
                }
                i = j;
                continue;
            }
            std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (x > 0 && x + wide > width) {
                ++lines;
                x = 0;
            }
            x += wide;
            i += n;
        }
        return lines * lineH;
    }
};

std::mutex gMeasurerMutex;
std::shared_ptr<ITextMeasurer>& MeasurerSlot() {
    static std::shared_ptr<ITextMeasurer> m = std::make_shared<FixedMeasurer>();
    return m;
}

bool gWrapSwitch = false;
TPrinterHooks& HooksSlot() {
    static TPrinterHooks h;
    return h;
}

} // namespace

TLogFont DefaultLogFont() {
    TLogFont f;
    f.lfHeight = -TruncHalfUp(kScreenPixelsPerInch * 90.0 / 720.0);
    return f;
}

void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer) {
    std::lock_guard lock(gMeasurerMutex);
    // A null measurer puts the fixed metrics back. The old object may be destroyed here, so a
    // reference got from TextMeasurer must not be kept across this call.
    MeasurerSlot() = measurer ? std::move(measurer) : std::make_shared<FixedMeasurer>();
}

ITextMeasurer& TextMeasurer() { return *MeasurerSlot(); }

bool ReportWrapSwitch() { return gWrapSwitch; }
void SetReportWrapSwitch(bool on) { gWrapSwitch = on; }

void SetPrinterHooks(TPrinterHooks hooks) { HooksSlot() = std::move(hooks); }
const TPrinterHooks& PrinterHooks() { return HooksSlot(); }

int TenthMMToPixels(int v) { return static_cast<int>(std::nearbyint(v / 10.0 * 0.03937 * kScreenPixelsPerInch)); }
int MMToPixels(int mm) { return TruncHalfUp(mm * static_cast<double>(kScreenPixelsPerInch) / 25.4); }

// ---- TReportCell -------------------------------------------------------------

TReportCell::TReportCell(TReportLine* ownerLine) : OwnerLine(ownerLine), FLogFont(DefaultLogFont()) {}

void TReportCell::SetCellLeft(int v) {
    if (v == FCellLeft) return;
    FCellLeft = v;
    CalcTextRect();
}

void TReportCell::SetCellWidth(int v) {
    v = std::max(v, 10);
    if (v == FCellWidth) return;
    FCellWidth = v;
    // The height has to come first, because CalcTextRect places the text by RequiredHeight.
    CalcHeight();
    CalcTextRect();
}

void TReportCell::SetCellText(std::string v) {
    if (v == FCellText) return;
    FCellText = std::move(v);
    CalcHeight();
}

void TReportCell::SetLogFont(const TLogFont& f) {
    FLogFont = f;
    CalcHeight();
}

void TReportCell::SetTextMargin(int) {
    FTextMargin = 5;
    CalcHeight();
}

// Takes `cell` into this block: the texts are joined in the owner and the slave's is emptied, so
// "AB" and "CD" leave "ABCD" here. Block heights are not settled after the cell is listed, so
// UpdateLayout must follow. A cell that belongs to another owner has to leave it by RemoveSlave
// first, as that owner's list is not touched here.
void TReportCell::AddSlave(TReportCell* cell) {
    if (!cell || cell == this) return;
    if (std::find(SlaveCells.begin(), SlaveCells.end(), cell) != SlaveCells.end()) return;
    cell->OwnerCell = this;
    SetCellText(FCellText + cell->FCellText);
    cell->SetCellText(std::string());
    SlaveCells.push_back(cell);
    std::vector<TReportCell*> inherited;
    // Slaves of the new slave move to this owner, which keeps blocks one level deep as CheckMerges
    // demands; the swap leaves the new slave with none of its own.
    inherited.swap(cell->SlaveCells);
    for (TReportCell* s : inherited) {
        s->OwnerCell = nullptr;
        AddSlave(s);
    }
}

void TReportCell::RemoveSlave(TReportCell* cell) {
    const auto it = std::find(SlaveCells.begin(), SlaveCells.end(), cell);
    if (it != SlaveCells.end()) SlaveCells.erase(it);
    if (cell && cell->OwnerCell == this) cell->OwnerCell = nullptr;
}

void TReportCell::RemoveAllSlaves() {
    std::vector<TReportCell*> slaves;
    slaves.swap(SlaveCells);
    for (TReportCell* s : slaves) {
        s->OwnerCell = nullptr;
        s->CalcHeight();
    }
}

// Copies looks, place and measured height but not the text, the line it belongs to or the merge
// links. The rectangles are cleared and stay empty until CalcTextRect runs.
void TReportCell::Assign(const TReportCell& s) {
    FTextMargin = s.FTextMargin;
    CellIndex = s.CellIndex;
    FCellLeft = s.FCellLeft;
    FCellWidth = s.FCellWidth;
    OwnerLineHeight = s.OwnerLineHeight;
    RequiredHeight = s.RequiredHeight;
    FTopLine = s.FTopLine; FTopLineStyle = s.FTopLineStyle; FTopLineWidth = s.FTopLineWidth;
    FLeftLine = s.FLeftLine; FLeftLineStyle = s.FLeftLineStyle; FLeftLineWidth = s.FLeftLineWidth;
    FRightLine = s.FRightLine; FRightLineStyle = s.FRightLineStyle; FRightLineWidth = s.FRightLineWidth;
    FBottomLine = s.FBottomLine; FBottomLineStyle = s.FBottomLineStyle; FBottomLineWidth = s.FBottomLineWidth;
    TextColor = s.TextColor;
    BackColor = s.BackColor;
    HorzAlign = s.HorzAlign;
    VertAlign = s.VertAlign;
    FLogFont = s.FLogFont;
    Diagonals = s.Diagonals;
    DisplayFormat = s.DisplayFormat;
    AccountFormat = s.AccountFormat;
    PictureFile = s.PictureFile;
    MoneyFlag = s.MoneyFlag;
    CharacterExtra = s.CharacterExtra;
    CellWrap = s.CellWrap;
    CellExpression = s.CellExpression;
    CellRect = {};
    TextRect = {};
}

// Unlike Assign this leaves the line styles, CharacterExtra and CellExpression as they are, and it
// makes the copy a slave of the source's owner when the source has one.
void TReportCell::CopyFormat(TReportCell& s, bool join) {
    FTextMargin = s.FTextMargin;
    CellIndex = s.CellIndex;
    FCellLeft = s.FCellLeft;
    FCellWidth = s.FCellWidth;
    OwnerLineHeight = s.OwnerLineHeight;
    RequiredHeight = s.RequiredHeight;
    FTopLine = s.FTopLine; FTopLineWidth = s.FTopLineWidth;
    FLeftLine = s.FLeftLine; FLeftLineWidth = s.FLeftLineWidth;
    FRightLine = s.FRightLine; FRightLineWidth = s.FRightLineWidth;
    FBottomLine = s.FBottomLine; FBottomLineWidth = s.FBottomLineWidth;
    Diagonals = s.Diagonals;
    TextColor = s.TextColor;
    BackColor = s.BackColor;
    HorzAlign = s.HorzAlign;
    VertAlign = s.VertAlign;
    FLogFont = s.FLogFont;
    PictureFile = s.PictureFile;
    DisplayFormat = s.DisplayFormat;
    AccountFormat = s.AccountFormat;
    MoneyFlag = s.MoneyFlag;
    CellWrap = s.CellWrap;
    CellRect = {};
    TextRect = {};
    if (TReportCell* owner = s.OwnerCell) {
        // With `join` the copy is put right before the source in the owner's list and no text
        // moves; otherwise AddSlave puts it at the end and joins its text to the owner's.
        if (join) {
            auto it = std::find(owner->SlaveCells.begin(), owner->SlaveCells.end(), &s);
            owner->SlaveCells.insert(it, this);
            OwnerCell = owner;
        } else {
            owner->AddSlave(this);
        }
    }
}

int TReportCell::GetHeight() const {
    if (!OwnerLine) return 0;
    return std::max(RequiredHeight, OwnerLineHeight);
}

namespace {
// Where a cell's text rectangle lies within the cell: a pixel inside the
// left margin, and inside the right one too except for the owner of a
// merged block. The text is broken into lines at this width when it is
// measured as well as when it is drawn.
int TextLeftInset(int margin) { return margin + 1; }
int TextRightInset(int margin, bool owner) { return owner ? margin : margin + 1; }
} // namespace

// Sets RequiredHeight by the cell's role: a cell with no room between its margins takes the
// minimum, a slave hands the work to its owner, a plain cell measures its text, and an owner
// measures the text for the whole block and spreads it.
void TReportCell::CalcHeight() {
    if (FCellWidth <= 2 * FTextMargin) {
        RequiredHeight = MinHeight();
        return;
    }
    if (TReportCell* owner = OwnerCell) {
        RequiredHeight = MinHeight();
        owner->CalcMergedBlock();
        return;
    }
    // An empty cell is measured as if it held one character, so it keeps the height of a text
    // line.
    const std::string_view text = FCellText.empty() ? std::string_view("汉") : std::string_view(FCellText);
    const bool multiLine = ReportWrapSwitch() && CellWrap;
    ITextMeasurer& m = TextMeasurer();
    const int width = FCellWidth - TextLeftInset(FTextMargin) - TextRightInset(FTextMargin, !SlaveCells.empty());
    int d = m.TextHeight(FLogFont, text, std::max(width, 1), multiLine, CharacterExtra);
    if (FCellText.size() >= 2 && FCellText.ends_with("\r\n")) d += m.TextHeight(FLogFont, "A", 1 << 20, false, CharacterExtra);
    if (SlaveCells.empty()) {
        // The 2 is a pixel above and one below the text; CalcTextRect takes the same 2 and the
        // border widths off again, so both must change together. A text of 16 with borders of 1
        // needs 20.
        RequiredHeight = d > 0 ? d + FTopLineWidth + FBottomLineWidth + 2 : 12;
        return;
    }
    // This is the need of the whole block. The owner itself asks only for the minimum, so that a
    // long text does not stretch the owner's line.
    MergedTextHeight = (d > 0 ? d : 12) + FTopLineWidth + FBottomLineWidth + 2;
    RequiredHeight = MinHeight();
    // CalcMergedBlock reads this line's height, so it has to be brought up to date before.
    if (OwnerLine) OwnerLine->CalcLineHeight();
    // Every slave wide enough for text would work out the same block: it is
    // worked out once.
    bool block = false;
    for (TReportCell* s : SlaveCells) {
        if (s->OwnerCell != this) s->CalcHeight();
        else if (s->FCellWidth <= 2 * s->FTextMargin) s->RequiredHeight = s->MinHeight();
        else block = true;
    }
    if (block) CalcMergedBlock();
}

// The heights of a merged block's slaves: the block grows at its lowest
// line only. Each line of the block is measured once, after every slave is
// back at its own height, so that a block costs its cells and lines once
// however its slaves lie.
void TReportCell::CalcMergedBlock() {
    // The counter is shared by all blocks, so a mark left on a line by another block never equals
    // this pass.
    static std::atomic<std::uint64_t> passes{0};
    const std::uint64_t pass = ++passes;
    // Removes the stretch of an earlier pass, which would otherwise be counted as room the lines
    // have anyway.
    for (TReportCell* s : SlaveCells) s->RequiredHeight = s->MinHeight();
    int sum = 0;
    TReportCell* lowest = nullptr;
    for (TReportCell* s : SlaveCells) {
        if (!s->OwnerLine) continue;
        if (s->OwnerLine->FBlockPass != pass) {
            s->OwnerLine->FBlockPass = pass;
            s->OwnerLine->CalcLineHeight();
        }
        sum += s->OwnerLine->GetLineHeight();
        if (!lowest || s->OwnerLine->LineIndex > lowest->OwnerLine->LineIndex) lowest = s;
    }
    const int ownerLineHeight = OwnerLine ? OwnerLine->GetLineHeight() : 0;
    const int total = ownerLineHeight + sum;
    // An owner's line of 20 and one slave's line of 20 give 40; a text needing 60 makes the lowest
    // slave ask for 20 + 20 = 40. Where the lines are already high enough nothing is added.
    if (lowest && total < MergedTextHeight)
        lowest->RequiredHeight = lowest->OwnerLine->GetLineHeight() + (MergedTextHeight - total);
}

void TReportCell::CalcTextRect() {
    const int top = OwnerLine ? OwnerLine->LineTop() : 0;
    const int h = OwnerLine ? OwnerLine->GetLineHeight() : 0;
    const bool owner = !SlaveCells.empty();
    int bottom = top + h;
    if (owner)
        for (const TReportCell* s : SlaveCells)
            if (s->OwnerLine) bottom += s->OwnerLine->GetLineHeight();
    CellRect = {FCellLeft, top, FCellLeft + FCellWidth, bottom};
    TRect t = CellRect;
    t.Left += TextLeftInset(FTextMargin);
    t.Top += FTopLineWidth + 1;
    t.Right -= TextRightInset(FTextMargin, owner);
    const int textHeight = owner ? MergedTextHeight : RequiredHeight;
    t.Bottom = t.Top + textHeight - 2 - FTopLineWidth - FBottomLineWidth;
    const int gap = owner ? CellRect.Height() - textHeight : h - RequiredHeight;
    int shift = 0;
    if (VertAlign == 1) shift = TruncHalfUp(gap / 2.0);
    else if (VertAlign == 2) shift = gap;
    t.Top += shift;
    t.Bottom += shift;
    TextRect = t;
}

// ---- TReportLine -------------------------------------------------------------

TReportCell* TReportLine::AddCell() {
    CellList.push_back(std::make_unique<TReportCell>(this));
    return CellList.back().get();
}

TReportCell* TReportLine::InsertCell(int index) {
    index = std::clamp(index, 0, CellCount());
    auto it = CellList.insert(CellList.begin() + index, std::make_unique<TReportCell>(this));
    return it->get();
}

void TReportLine::SetLineHeight(int h) {
    if (h == FLineHeight) return;
    FLineHeight = h;
    for (auto& c : CellList) c->OwnerLineHeight = h;
}

void TReportLine::SetLineTop(int top) {
    if (top == FLineTop) return;
    FLineTop = top;
    for (auto& c : CellList) c->CalcTextRect();
}

void TReportLine::CreateCells(int left, int count, int width) {
    const int n = std::max(count, 1);
    const int w = TruncHalfUp(static_cast<double>(width) / n);
    for (int k = 0; k < n; ++k) {
        TReportCell* c = AddCell();
        const int pos = CellCount() - 1;
        c->CellIndex = pos;
        c->SetCellLeft(left + pos * w);
        c->SetCellWidth(w);
    }
}

void TReportLine::CopyLine(TReportLine& source, bool join) {
    FLineHeight = 0;
    CalcHeight = 12;
    OwnerControl = source.OwnerControl;
    for (auto& sc : source.CellList) {
        TReportCell* c = AddCell();
        c->CopyFormat(*sc, join);
    }
}

void TReportLine::CalcLineHeight() {
    int h = 0;
    for (auto& c : CellList) h = std::max(h, c->GetHeight());
    CalcHeight = h;
    // The first cell starts at the report's left margin and each next one at its neighbour's right
    // edge: margin 20 and widths 50 and 30 give 20 and 70.
    int left = 0;
    for (std::size_t i = 0; i < CellList.size(); ++i) {
        TReportCell* c = CellList[i].get();
        c->CellIndex = static_cast<int>(i);
        if (i == 0) {
            if (OwnerControl) c->SetCellLeft(OwnerControl->LeftMarginPx);
        } else {
            c->SetCellLeft(left);
        }
        left = c->CellLeft() + c->CellWidth();
    }
}

TRect TReportLine::GetLineRect() {
    int width = 0;
    for (std::size_t i = 0; i < CellList.size(); ++i) {
        CellList[i]->CellIndex = static_cast<int>(i);
        // Done for each cell even if the line did not move: SetLineTop returns early then, though
        // heights may have changed.
        CellList[i]->CalcTextRect();
        width += CellList[i]->CellWidth();
    }
    const int left = CellList.empty() ? 0 : CellList.front()->CellLeft();
    LineRect = {left, FLineTop, left + width, FLineTop + GetLineHeight()};
    return LineRect;
}

// ---- TReportModel ------------------------------------------------------------

TReportModel::TReportModel() = default;

TReportModel::~TReportModel() = default;

TReportLine* TReportModel::AddLine() {
    Lines.push_back(std::make_unique<TReportLine>(this));
    return Lines.back().get();
}

void TReportModel::ClearLines() {
    // The selection refers to cells that the lines own, so it is dropped before they are
    // destroyed.
    SelectedCells.clear();
    LastSelectedCell = nullptr;
    Lines.clear();
}

void TReportModel::SetExpressionCount(int n) { Expressions.resize(static_cast<std::size_t>(std::max(n, 0))); }

bool TReportModel::GetExPressions(int index, TExpressInfo& entry) const {
    if (index < 0 || index >= ExpressionCount()) {
        ShowMsgBox("GetExPressions 超出范围！", mbIconError);
        return false;
    }
    entry = Expressions[static_cast<std::size_t>(index)];
    return true;
}

bool TReportModel::SetExpressions(int index, const TExpressInfo& entry) {
    if (index < 0 || index >= ExpressionCount()) {
        ShowMsgBox("SetExpressions 超出范围！", mbIconError);
        return false;
    }
    Expressions[static_cast<std::size_t>(index)] = entry;
    return true;
}

void TReportModel::UpdateLayout() {
    // Lines are numbered first, so that a merged block added since the last
    // pass finds its lowest line.
    for (std::size_t i = 0; i < Lines.size(); ++i) Lines[i]->LineIndex = static_cast<int>(i);
    // A merged block is worked out whole each time one of its slaves is
    // measured; within the pass only its last wide slave's turn is kept and
    // the others take their own height, so that a pass costs a block's
    // cells once rather than their square. (A block without a wide slave
    // may keep the mark of an earlier pass: its slaves take their own
    // height either way.)
    for (const auto& line : Lines)
        for (const auto& c : line->CellList)
            if (c->OwnerCell && c->FCellWidth > 2 * c->FTextMargin) c->OwnerCell->FLastSlaveInPass = c.get();
    // Lines are taken from the top, so the last wide slave lies in the lowest line that has one,
    // and the block is settled just before that line takes its own height.
    for (auto& line : Lines) {
        for (int i = 0; i < line->CellCount(); ++i) {
            TReportCell* c = line->Cell(i);
            c->CellIndex = i;
            if (c->OwnerCell && c->OwnerCell->FLastSlaveInPass != c) c->RequiredHeight = c->MinHeight();
            else c->CalcHeight();
        }
        line->CalcLineHeight();
    }
    // Tops need final heights, so they wait for a second pass: margin 50 and heights 20 and 30
    // give tops 50 and 70.
    int top = TopMarginPx;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        TReportLine* line = Lines[i].get();
        line->LineIndex = static_cast<int>(i);
        if (i > 0) top = Lines[i - 1]->LineTop() + Lines[i - 1]->GetLineHeight();
        line->SetLineTop(top);
        // Kept before GetLineRect overwrites it, so that the place the line left is repainted as
        // well as the new one.
        const TRect old = line->LineRect;
        const TRect now = line->GetLineRect();
        if (!(old == now) && OnInvalidate) {
            for (auto& c : line->CellList)
                if (c->OwnerCell) OnInvalidate(c->OwnerCell->CellRect);
            OnInvalidate({old.Left, old.Top, old.Right + 1, old.Bottom + 1});
            OnInvalidate({now.Left, now.Top, now.Right + 1, now.Bottom + 1});
        }
    }
}

void TReportModel::UpdatePageSize() {
    // PageWidthMM and PageHeightMM are read as tenths of a millimetre. When the size is not taken
    // from them and the hook is absent or fails, the last page size in pixels stays.
    if (FendanAndOnePager || ContinuousPaper || (PrintOptions & 2)) {
        PageWidthPx = TenthMMToPixels(PageWidthMM);
        PageheightPx = TenthMMToPixels(PageHeightMM);
    } else if (const auto& h = PrinterHooks(); h.PaperSize) {
        int w = 0, ht = 0;
        if (h.PaperSize(w, ht)) {
            PageWidthPx = TenthMMToPixels(w);
            PageheightPx = TenthMMToPixels(ht);
        }
    }
    if (Zoom == 100) {
        ControlWidth = PageWidthPx;
        ControlHeight = PageheightPx;
    } else {
        ControlWidth = TruncHalfUp(PageWidthPx * Zoom / 100.0);
        ControlHeight = TruncHalfUp(PageheightPx * Zoom / 100.0);
    }
}

void TReportModel::SetZoom(int percent) {
    Zoom = percent;
    UpdatePageSize();
}

// Returns the first broken rule as text, or an empty text when none is: each line has cells, merge
// links run both ways, a slave is listed once, and a block has one level.
std::string TReportModel::CheckMerges() const {
    for (const auto& line : Lines) {
        if (line->CellList.empty()) return "line " + std::to_string(line->LineIndex) + " has no cells";
        for (const auto& c : line->CellList) {
            const TReportCell* cell = c.get();
            if (cell->OwnerCell) {
                const TReportCell* o = cell->OwnerCell;
                if (o == cell) return "a cell is merged into itself";
                if (o->OwnerCell) return "an owner of merged cells is itself merged";
                if (std::count(o->SlaveCells.begin(), o->SlaveCells.end(), cell) != 1)
                    return "a merged cell is not listed once by its owner";
                if (!cell->SlaveCells.empty()) return "a merged cell has merged cells of its own";
            }
            for (const TReportCell* s : cell->SlaveCells)
                if (!s || s->OwnerCell != cell) return "a listed merged cell names another owner";
        }
    }
    return {};
}

std::vector<int> CellSplitWidths(int width, int count) {
    // About 12 pixels are wanted for each piece: 30 split by 5 gives only 3 pieces of 10. A count
    // below 1 still yields one piece.
    int n = std::min(TruncHalfUp(width / 12.0), count);
    n = std::max(n, 1);
    const int piece = width / n;
    std::vector<int> widths(static_cast<std::size_t>(n), piece);
    // The last piece takes the remainder so that the sum is exact: 100 by 3 gives 33, 33, 34.
    widths.back() = piece + width % n;
    return widths;
}
