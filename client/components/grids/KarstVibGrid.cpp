// TVibGrid: columns, loading, cell formats, sorting, the two-level header,
// totals, formula and balance columns, red display and the row filters.
#include "KarstVibGrid.h"

#include "ClientDataSet.h"
#include "FigureText.h"
#include "Format.h"
#include "Gbk.h"
#include "KarstOther.h"
#include "StdCtrls.h"
#include "StrUtils.h"
#include "uGridNumbers.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

using karst::ui::Fire;

namespace karst::grids::Internal {

// Shows records in one visible grid and keeps three hidden grids beside it: work_ for the rows a
// column filter restores, scratch_ for short-lived copies, allRows_ for the red and zero filters.
// ApplyColumns() lays out the columns first; LoadFromDataSet() then formats records into cells and
// adds totals, balances and red marks. Sorting and filtering copy row texts between these grids.
// Red rows and columns are kept as indexes, which a sort and a new column set work out again. The
// two methods first below hook painting and input.
void TVibShownGrid::Paint()
{
    TStringKarstGrid::Paint();
    if (AfterPaint) AfterPaint();
}

// The container decides by column what may be typed. Without a hook, as after the container's
// destructor has cleared it, the base grid's own rule applies.
void TVibShownGrid::GetInputRule(std::string& AllowedChars, bool& IsNumber, int& Decimals)
{
    if (InputRule) InputRule(AllowedChars, IsNumber, Decimals);
    else TStringKarstGrid::GetInputRule(AllowedChars, IsNumber, Decimals);
}

// Draws the 9 by 5 triangle in code instead of loading a picture. Only the triangle is painted;
// the rest stays transparent so that the header shows through.
void LoadSortGlyph(TPicture* picture, bool up)
{
    QImage img(9, 5, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    const QPointF upPts[] = {{0, 5}, {9, 5}, {4.5, 0}};
    const QPointF downPts[] = {{0, 0}, {9, 0}, {4.5, 5}};
    p.drawPolygon(up ? upPts : downPts, 3);
    // Painting must have ended before the image is handed on, as the painter still holds it until
    // then.
    p.end();
    picture->Bitmap()->SetImage(img);
}

// Sort key for text: the GBK bytes, so rows order by that code and not by UTF-8. Sixteen bytes
// hold eight Chinese characters; texts that agree so far count as equal, and the stable sort
// leaves them in their order.
std::string SortTextKey(const std::string& cell)
{
    std::string bytes = gbk::fromUtf8(cell);
    if (bytes.size() > 16) bytes.resize(16);
    return bytes;
}

}  // namespace karst::grids::Internal

// Sets the characters a cell accepts, whether it is a number, and how many decimals it takes. A
// point is allowed just when there are decimals: an Integer column takes digits alone, a Float8
// column takes a point and eight places. Text and YesNo return an empty character list.
void karst::grids::ColumnInputRule(const TGridColumn& c, std::string& AllowedChars, bool& IsNumber, int& Decimals)
{
    const char* digits = "01234567890";
    const char* withPoint = "01234567890.";
    auto numeric = [&](int d) {
        IsNumber = true;
        Decimals = d;
        AllowedChars = d > 0 ? withPoint : digits;
    };
    switch (c.Kind) {
    case colkind::Text:
    case colkind::YesNo:
        AllowedChars.clear();
        IsNumber = false;
        break;
    case colkind::Date:
        AllowedChars = "01234567890-";
        IsNumber = false;
        break;
    case colkind::Qty: numeric(QtyDecimals); break;
    case colkind::Amount: numeric(AmountDecimals); break;
    case colkind::Price: numeric(PriceDecimals); break;
    case colkind::Integer: numeric(0); break;
    case colkind::Float8: numeric(8); break;
    case colkind::Discount: numeric(DiscountDecimals); break;
    case colkind::TaxRate: numeric(TaxDecimals); break;
    default: numeric(4); break;   // kinds 4 and 9
    }
}

namespace {

using karst::grids::Internal::TVibShownGrid;

// A bound typed into the filter as an operator writes it: grouped by
// commas ("50,000"), or in full-width digits from a Chinese input method
// ("５０．５"). Read as the number it shows, not as its first digits.
double filterBound(const std::string& typed) { return StrToFloatLoose(PlainFigureText(typed), "0.00000000"); }

// The cell of a number column with 2..6 decimals for a value that lies
// within 1e-9 of a number of that many decimals (amounts, sums of amounts,
// rounded balances): that number written out. Such a value reads back from
// its text as exactly that number (15 significant digits, then 8 decimals),
// so the text is the one the general path makes. False for other values.
bool vibNearDecimalText(double x, int d, std::string& out)
{
    static const double scales[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // The limit keeps the scaled value at 1e15 at most, well inside long long and the digit
    // buffer. Written with a negation so that a NaN is turned away as well.
    if (d < 2 || d > 6 || !(std::fabs(x) < 1e9)) return false;
    const double scaled = x * scales[d];
    const double k = std::nearbyint(scaled);
    // The tolerance is scaled like the value, so it stays 1e-9 in the unscaled number whatever d
    // is.
    if (std::fabs(scaled - k) >= 1e-9 * scales[d]) return false;
    long long units = static_cast<long long>(k);
    out.clear();
    if (units == 0) return true;   // below the last digit: blank
    const bool negative = units < 0;
    if (negative) units = -units;
    char digits[32];
    int n = 0;
    // Digits come out last first, and the loop runs on to d + 1 digits so that there is one before
    // the point. With d = 2, 0.05 has 5 units and gives 5, 0, 0, written back as "0.05"; 1234.5
    // gives "1234.50".
    while (units > 0 || n <= d) {
        digits[n++] = char('0' + units % 10);
        units /= 10;
    }
    if (negative) out += '-';
    for (int i = n - 1; i >= 0; --i) {
        out += digits[i];
        if (i == d) out += '.';
    }
    return true;
}

const char* const TotalsCaption = "合计";
// The label of a group's subtotal row in the grouped books.
const char* const SubtotalCaption = "小计";

// A number read the way the grid reads its cells; a text that starts like a
// number but is none ("1e-") counts as 0 rather than stopping a load.
double maskValue(std::string_view text, std::string_view format)
{
    try {
        return StrToFloatMask(text, format);
    } catch (const EConvertError&) {
        return 0.0;
    }
}

// Reads a shown cell back as a number with up to eight places; totals, formulas and balances all
// work from these texts, not from the field values.
double cellValue(const std::string& text) { return karst::grids::Internal::ReadMask(text, "0.00000000"); }

bool isBlankText(const std::string& s)
{
    for (char ch : s)
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
    return true;
}

// The value of a formula column in one row: operands joined by "#" and one
// operator character ("A#+B#*C" is ((0 + A) + B) * C).
double evalFormula(const TColumns& cols, TStringKarstGrid* g, const std::string& formula, int row)
{
    auto operand = [&](std::string_view name, double& v) {
        const int i = cols.ColumnIndex(name);
        // Column 0 holds row numbers and cannot be an operand. An unknown name makes the whole
        // step drop out, its operator included.
        if (i <= 0 || i >= g->ColCount) return false;
        v = cellValue(g->GetCells(i, row));
        return true;
    };
    double value = 0;
    std::size_t pos = formula.find('#');
    double x;
    // Traced for "A#+B#*C" with 2, 3 and 4: the part before the first # gives 2, "+B" makes 5,
    // "*C" makes 20. There is no precedence; steps run from left to right.
    if (operand(std::string_view(formula).substr(0, pos), x)) value += x;
    while (pos != std::string::npos) {
        const char op = pos + 1 < formula.size() ? formula[pos + 1] : '\0';
        const std::size_t start = std::min(formula.size(), pos + 2);
        const std::size_t next = formula.find('#', start);
        const std::string_view name =
            std::string_view(formula).substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (operand(name, x)) {
            switch (op) {
            case '+': value += x; break;
            case '-': value -= x; break;
            case '*': value *= x; break;
            // A division by zero gives 0, so an empty divisor cell does not put an infinity into
            // the column.
            case '/': value = (value == 0 || x == 0) ? 0 : value / x; break;
            default: break;
            }
        }
        pos = next;
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
TVibGrid::TVibGrid(TComponent* AOwner) : TCustomControl(AOwner), Columns(new TColumns)
{
    // A click reaches OnClick through the shown grid alone: the press and
    // release the grid passes on to this container must not click a second
    // time (a click that switches a mark would switch it back).
    mouseClicks_ = false;
    SetBounds(GetLeft(), GetTop(), 320, 120);
    grid_ = new TVibShownGrid(this);
    work_ = new TStringKarstGrid(this);
    scratch_ = new TStringKarstGrid(this);
    allRows_ = new TStringKarstGrid(this);
    // The helpers are never shown; they hold texts only, and start like the shown grid with a
    // header and one row.
    for (TStringKarstGrid* g : {work_, scratch_, allRows_}) {
        g->Visible = false;
        g->RowCount = 2;
    }

    grid_->SetBounds(0, 0, 320, 120);
    grid_->Align = alClient;
    grid_->DefaultRowHeight = 18;
    grid_->BringToFront();
    grid_->RowCount = 2;
    grid_->SetRowHeights(0, headHeight_);
    grid_->Options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                                  goColSizing, goRowSelect};

    grid_->OnClick = [this](TObject*) { Fire(OnClick, this); };
    // -2 tells GridDblClick() to find the cell from the last mouse position, since this event
    // carries no coordinates.
    grid_->OnDblClick = [this](TObject*) { GridDblClick(-2, -2); };
    grid_->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) { GridKeyDown(Key, Shift); };
    grid_->OnSelectCell = [this](TObject*, int c, int r, bool& can) { Fire(OnSelectCell, this, c, r, can); };
    // Scrolling moves the columns under the two-level header, which is painted over row 0 and so
    // has to be drawn again.
    grid_->OnTopLeftChanged = [this](TObject*) { Invalidate(); grid_->Invalidate(); };
    grid_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
        Fire(OnMouseMove, this, s, x, y);
    };
    grid_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
        Fire(OnMouseDown, this, b, s, x, y);
    };
    grid_->OnColWidthsChanged = [this](TObject*) {
        // The event does not say which column changed, so the cell under the cursor stands for it;
        // -1 means the width was not changed by dragging over a cell.
        int c = -1, r = -1;
        if (!CellAtCursor(c, r)) c = r = -1;
        GridColWidthsChanged(c, r);
    };
    grid_->OnCheckRedDispaly = [this](TObject*, int c, int r, bool& red, int&) { red = IsRedCell(c, r); };
    // Runs after the grid has painted itself; painted earlier, the header would be covered by the
    // grid's own row 0.
    grid_->AfterPaint = [this] {
        if (showTwoHead_) paintTwoHead();
    };
    grid_->InputRule = [this](std::string& allowed, bool& isNumber, int& decimals) {
        // The rule follows the current column. Without a definition for it the arguments stay as
        // the caller filled them.
        if (const TGridColumn* c = Columns->GetGridColumn(grid_->GetCol()))
            karst::grids::ColumnInputRule(*c, allowed, isNumber, decimals);
    };

    Columns->DefaultWidth = 70;
    Columns->Grid = grid_;

    glyphUp_ = new TImage(grid_);
    glyphDown_ = new TImage(grid_);
    for (TImage* g : {glyphUp_, glyphDown_}) {
        g->AutoSize = true;
        g->Transparent = true;
        g->Visible = false;
    }
    karst::grids::Internal::LoadSortGlyph(glyphUp_->Picture, true);
    karst::grids::Internal::LoadSortGlyph(glyphDown_->Picture, false);
    glyphUp_->SetBounds(0, 0, 9, 5);
    glyphDown_->SetBounds(0, 0, 9, 5);
}

TVibGrid::~TVibGrid()
{
    // The inner grids outlive this body (Qt deletes them with the widget):
    // nothing of theirs may call back into it.
    grid_->OnClick = nullptr;
    grid_->OnDblClick = nullptr;
    grid_->OnKeyDown = nullptr;
    grid_->OnSelectCell = nullptr;
    grid_->OnTopLeftChanged = nullptr;
    grid_->OnMouseMove = nullptr;
    grid_->OnMouseDown = nullptr;
    grid_->OnColWidthsChanged = nullptr;
    grid_->OnCheckRedDispaly = nullptr;
    grid_->AfterPaint = nullptr;
    grid_->InputRule = nullptr;
    // The column list lets go of the grid first, because the grid is still alive here and goes
    // later with the widget.
    Columns->Grid = nullptr;
    delete Columns;
}

TPicture* TVibGrid::SortGlyphUp() const { return glyphUp_->Picture; }
TPicture* TVibGrid::SortGlyphDown() const { return glyphDown_->Picture; }

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TVibGrid::SetHeadHeight(const int& v)
{
    headHeight_ = v;
    // While the two-level header is on, row 0 keeps its own height; the value is remembered and
    // SetShowTwoHead(false) applies it.
    if (!showTwoHead_ && v >= 0) grid_->SetRowHeights(0, v);
}

void TVibGrid::SetShowTwoHead(const bool& v)
{
    showTwoHead_ = v;
    grid_->ShowTwoHead = v;
    // 36 pixels give two levels of 18, as paintTwoHead() halves the height of the row.
    grid_->SetRowHeights(0, v ? 36 : headHeight_);
    grid_->Invalidate();
}

int TVibGrid::GetRowCount() const { return grid_->RowCount; }

void TVibGrid::SetRowCount(const int& v)
{
    // Rows written by the form: the rows kept by an earlier filter are
    // not these.
    filterKept_ = false;
    // The header and at least one row below it always stay, so 0 and 1 do not change the count.
    if (v != grid_->RowCount && v > 1) grid_->RowCount = v;
}

TGridOptions TVibGrid::GetOptions() const { return grid_->Options; }
void TVibGrid::SetOptions(const TGridOptions& v)
{
    // While columns are typed in, the grid keeps editing cell by cell; the
    // options given are the ones it returns to when no column is.
    if (!editsByColumns_) {
        grid_->Options = v;
        return;
    }
    rowSelectBefore_ = v.Contains(goRowSelect);
    editingBefore_ = v.Contains(goEditing);
    TGridOptions o = v;
    o << goEditing;
    o >> goRowSelect;
    grid_->Options = o;
}
TColor TVibGrid::GetFixColor() const { return grid_->FixedColor; }

void TVibGrid::SetFixColor(const TColor& v)
{
    if (v != grid_->GetFixedColor()) grid_->FixedColor = v;
}

int TVibGrid::GetRow() const { return grid_->Row; }

void TVibGrid::SetRow(const int& v)
{
    // Row 0 is the header and cannot become the current row; a row past the end is ignored too.
    if (v > 0 && v < grid_->RowCount && v != grid_->GetRow()) grid_->Row = v;
}

int TVibGrid::GetDefaultRowHeight() const { return grid_->DefaultRowHeight; }

void TVibGrid::SetDefaultRowHeight(const int& v)
{
    if (v > 0) grid_->DefaultRowHeight = v;
}

int TVibGrid::Col() const { return grid_->Col; }

// Reads the current row, so the answer changes as the selection moves. A missing SONNUM column, or
// one the grid has not been given yet, counts as 0.
int TVibGrid::SonNum() const
{
    const int c = Columns->ColumnIndex("SONNUM");
    if (c < 0 || c >= grid_->ColCount) return 0;
    return StrToIntLoose(grid_->GetCells(c, grid_->Row));
}

// Also taken from the current row; without an ID column the result is an empty text, not an error.
std::string TVibGrid::szId() const
{
    const int c = Columns->ColumnIndex("ID");
    if (c < 0 || c >= grid_->ColCount) return {};
    return grid_->GetCells(c, grid_->Row);
}

int TVibGrid::BilId() const
{
    const int c = Columns->ColumnIndex("BILID");
    if (c < 0 || c >= grid_->ColCount) return 0;
    return StrToIntLoose(grid_->GetCells(c, grid_->Row));
}

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------
void TVibGrid::SetShowCost(bool show)
{
    ShowCost = show;
    // The list is built anew from column indexes, written as text. The cells keep their real
    // figures; ShownText() applies the same rule for the sort and the column filter.
    grid_->MaskedCols.Clear();
    if (!ShowCost)
        for (int i = 0; i < Columns->Count(); ++i)
            if (CostColumns.IndexOf(Columns->GetGridColumn(i)->FieldName) >= 0)
                grid_->MaskedCols.Add(std::to_string(i));
    grid_->Invalidate();
}

// Carries the column definitions over to the shown grid: count, widths, titles, masks and
// decimals. It must run again after the order of columns changes, since the red, selection and
// masked columns are stored as indexes. Cells below the header stay where they are; moving them is
// the caller's job.
void TVibGrid::ApplyColumns()
{
    loading_ = false;
    // From the column dialog the set just chosen counts. Loading the saved layout here would
    // overwrite it before ApplyColumnSet() has saved it.
    if (!inColumnDialog_) {
        Columns->LoadColumnLayout();
        layoutKeyApplied_ = Columns->LayoutKey;
    }
    Columns->GetRedColumns(RedColumnList);

    const int n = Columns->Count();
    // Setting widths below must not look like the user dragging a border: the handler would cap
    // widths, write them back into the columns and save a half-applied layout. It is connected
    // again at the end.
    grid_->OnColWidthsChanged = nullptr;
    grid_->RowNumberCol = -1;
    grid_->ColCount = std::max(1, n);
    // At least one column is left to scroll, even if every column is marked as fixed.
    grid_->FixedCols = std::min(Columns->FixedCount(), grid_->ColCount - 1);
    grid_->MaskedCols.Clear();
    // The helpers only grow here, so rows they hold keep the texts in columns beyond the new
    // count.
    for (TStringKarstGrid* g : {work_, scratch_, allRows_})
        if (g->ColCount < grid_->ColCount) g->ColCount = grid_->ColCount;

    for (int i = 0; i < n; ++i) {
        TGridColumn& c = *Columns->GetGridColumn(i);
        if (!ShowCost && CostColumns.IndexOf(c.FieldName) >= 0) grid_->MaskedCols.Add(std::to_string(i));
        if (c.Visible && c.Width >= 0) {
            // A visible column of width 0 takes the default width, except column 0, which may
            // really be 0 wide. Hidden columns get -1 further down, not 0.
            grid_->SetColWidths(i, (c.Width == 0 && i > 0) ? Columns->DefaultWidth : c.Width);
            if (UpperCase(c.FieldName) == "FIX") {
                grid_->SetColWidths(0, 30);
                grid_->RowNumberCol = 0;
            }
            grid_->SetAlignCol(i, static_cast<TMyAlign>(std::min<int>(c.Alignment, 2)));
        } else {
            grid_->SetColWidths(i, -1);
        }
        grid_->SetCells(i, 0, c.Title);
        // Decimals of 0 mean that none were set, so the kind's general setting is filled in. A
        // column with decimals of its own, say 4, keeps them.
        if (c.GetDecimals() == 0) {
            switch (c.Kind) {
            case colkind::Qty: c.Decimals = QtyDecimals; break;
            case colkind::Amount: c.Decimals = AmountDecimals; break;
            case colkind::Price: c.Decimals = PriceDecimals; break;
            case colkind::TaxRate: c.Decimals = TaxDecimals; break;
            default: break;
            }
        }
    }
    redCol_ = Columns->ColumnIndex("Red");
    redOldCol_ = Columns->ColumnIndex("RedOld");
    selectCol_ = Columns->ColumnIndex("SELECT");
    // Needs the widths and the visibility to be final, since a hidden column does not count as
    // editable.
    applyEditableColumns();
    grid_->OnColWidthsChanged = [this](TObject*) {
        int c = -1, r = -1;
        if (!CellAtCursor(c, r)) c = r = -1;
        GridColWidthsChanged(c, r);
    };
    columnsApplied_ = true;
}

// Switches the grid between whole-row selection and typing into cells, depending on whether some
// column is visible and not read-only. The earlier options are remembered at the change to typing
// and put back when no editable column is left.
void TVibGrid::applyEditableColumns()
{
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    auto editable = [this](int i) {
        const TGridColumn& c = *Columns->GetGridColumn(i);
        return !c.ReadOnly && c.Visible && c.Width >= 0;
    };
    bool any = false;
    for (int i = 0; i < n && !any; ++i) any = editable(i);
    // A grid no column of which was ever editable is left to its window.
    if (!any && !editsByColumns_) return;
    TGridOptions o = grid_->Options;
    // Remembered just at the first change. On later runs the options already hold the typing mode,
    // and saving them would lose the ones to return to.
    if (any && !editsByColumns_) {
        rowSelectBefore_ = o.Contains(goRowSelect);
        editingBefore_ = o.Contains(goEditing);
    }
    if (any) {
        o << goEditing;
        o >> goRowSelect;
    } else {
        if (rowSelectBefore_) o << goRowSelect;
        if (!editingBefore_) o >> goEditing;
    }
    grid_->Options = o;
    for (int i = 0; i < n; ++i) grid_->SetEditCol(i, any && editable(i));
    editsByColumns_ = any;
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
std::string TVibGrid::formatDecimals(int d, double x)
{
    // One unit of the last shown digit; with one decimal every value is
    // shown, zero included.
    static const double units[9] = {1, 1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    // d must lie in 0 to 8; the callers cut it to 8. For d = 2 the unit is 0.01, so 0.004 gives a
    // blank cell and 0.01 gives a text. For 0 and 1 the unit is 1, which shows any value.
    const double t = units[d];
    if (std::fabs(x) >= t || t >= 1) return karst::grids::Internal::FormatFixed(x, d);
    return {};
}

// Turns a raw value into the text a cell of this column shows. SetCellAt(), CellText() and the
// totals row share it, so a total looks like the cells above it.
std::string TVibGrid::formatByKind(const TGridColumn& c, const std::string& value) const
{
    switch (c.Kind) {
    case colkind::Qty:
    case colkind::Amount:
    case colkind::Price:
    case colkind::Discount:
    case colkind::TaxRate: {
        const int d = std::min(c.GetDecimals(), 8);
        const double x = cellValue(value);
        if (d > 0) return formatDecimals(d, x);
        // Without decimals the number is written as it reads, and a value of practically zero
        // leaves the cell blank.
        if (std::fabs(x) > 0.00000001) return FloatToStr(karst::grids::Internal::ReadMask(value, "0"));
        return {};
    }
    case colkind::Date:
        if (value.empty()) return {};
        return FormatDateTime("yyyy-mm-dd", StrToDateDefault(value, 0));
    case colkind::YesNo: {
        if (c.BoolText.empty()) return value;
        const std::size_t comma = c.BoolText.find(',');
        const bool yes = UpperCase(value) == "TRUE" || value == "1";
        // BoolText holds the text for no, a comma, and the text for yes: "-,√" shows "-" for no
        // and "√" for yes. Without a comma it is the text for no, and yes stays blank.
        if (comma == std::string::npos) return yes ? std::string() : c.BoolText;
        return yes ? c.BoolText.substr(comma + 1) : c.BoolText.substr(0, comma);
    }
    // A rate without a value (no base to take it of) stays blank.
    case colkind::Rate: return Trim(value).empty() ? std::string() : FormatFloat("0.00", cellValue(value)) + "%";
    default: return value;
    }
}

// Writes one cell, and a second copy into allRows_ while a red or zero filter may be used. Those
// filters rebuild the shown rows from that copy, so a data cell written past this method would be
// missing from it.
void TVibGrid::storeCell(int ACol, int ARow, const std::string& text)
{
    if (UserRedFilter || UserZeroFileter) {
        if (allRows_->ColCount <= ACol) allRows_->ColCount = ACol + 1;
        if (allRows_->RowCount <= ARow) allRows_->RowCount = ARow + 1;
        allRows_->SetCells(ACol, ARow, text);
    }
    grid_->SetCells(ACol, ARow, text);
}

void TVibGrid::SetCellAt(int ACol, int ARow, const std::string& Value)
{
    const TGridColumn* c = Columns->GetGridColumn(ACol);
    // A column without a field name takes no values, and a definition beyond the grid's columns
    // has no cell to write to.
    if (!c || c->FieldName.empty() || ACol >= grid_->ColCount) return;
    switch (c->Kind) {
    case colkind::Qty:
    case colkind::Amount:
    case colkind::Price:
    case colkind::Discount:
    case colkind::TaxRate:
    case colkind::Date:
    case colkind::YesNo:
    case colkind::Rate: storeCell(ACol, ARow, formatByKind(*c, Value)); break;
    // Plain text is stored as given, without an intermediate copy.
    default: storeCell(ACol, ARow, Value); break;
    }
}

// Gives the text SetCellAt() would store, without storing it. For callers that hand over whole
// rows of finished texts.
std::string TVibGrid::CellText(int ACol, const std::string& Value) const
{
    const TGridColumn* c = Columns->GetGridColumn(ACol);
    return c ? formatByKind(*c, Value) : Value;
}

std::string TVibGrid::GetCellAt(int ACol, int ARow) const { return grid_->GetCells(ACol, ARow); }

std::string TVibGrid::GetCellByName(std::string_view Name, int ARow) const
{
    const int c = Columns->FindColumn(Name);
    if (c < 0 || c >= grid_->ColCount) return {};
    return grid_->GetCells(c, ARow);
}

void TVibGrid::SetCellByName(std::string_view Name, int ARow, const std::string& Value)
{
    const int c = Columns->FindColumn(Name);
    if (c >= 0) SetCellAt(c, ARow, Value);
}

void TVibGrid::ClearRows()
{
    // Rows filled anew (by the form, the red or the zero filter) are the
    // rows the next filter starts from.
    filterKept_ = false;
    totalsRow_ = -1;
    grid_->ClearRowTexts(1);
}

void TVibGrid::SetRowTexts(int ARow, std::vector<std::string> texts)
{
    // The copy has to be made before the move below, which leaves texts empty.
    if (UserRedFilter || UserZeroFileter) {
        if (allRows_->ColCount < int(texts.size())) allRows_->ColCount = int(texts.size());
        if (allRows_->RowCount <= ARow) allRows_->RowCount = ARow + 1;
        allRows_->SetRowTexts(ARow, texts);
    }
    grid_->SetRowTexts(ARow, std::move(texts));
}

void TVibGrid::SetRowSource(int FromRow, int ToRow, TSStringGrid::RowTextSource source)
{
    // The rows the filters restore are kept as texts: they outlive the
    // shown rows (ClearRows keeps them).
    if ((UserRedFilter || UserZeroFileter) && source) {
        const int width = grid_->ColCount;
        if (allRows_->ColCount < width) allRows_->ColCount = width;
        if (allRows_->RowCount < ToRow) allRows_->RowCount = ToRow;
        // ToRow itself is not included: 1 to 4 covers rows 1, 2 and 3 and needs a row count of 4.
        // Every cell is asked for once here, as the filters need real texts and not a source.
        for (int r = std::max(0, FromRow); r < ToRow; ++r) {
            Cells texts(static_cast<std::size_t>(width));
            for (int c = 0; c < width; ++c) texts[static_cast<std::size_t>(c)] = source(c, r);
            allRows_->SetRowTexts(r, std::move(texts));
        }
    }
    grid_->SetRowSource(FromRow, ToRow, std::move(source));
}

// The same text as formatting the value's own text would give, by a shorter way. Values close to a
// whole number of the last digit are written out directly; the others go through the mask reading
// first.
std::string TVibGrid::NumberText(int ACol, double Value) const
{
    const TGridColumn* c = Columns->GetGridColumn(ACol);
    if (!c) return {};
    switch (c->Kind) {
    case colkind::Qty:
    case colkind::Amount:
    case colkind::Price:
    case colkind::Discount:
    case colkind::TaxRate:
        if (const int d = std::min(c->GetDecimals(), 8); d > 0) {
            std::string text;
            if (vibNearDecimalText(Value, d, text)) return text;
            return formatDecimals(d, karst::grids::Internal::MaskOfFloat(Value));
        }
        // A column without decimals has no short way and is formatted like any other kind.
        [[fallthrough]];
    default: return formatByKind(*c, karst::grids::Internal::FloatText(Value));
    }
}

// Compares with blanks trimmed on both sides and returns the first match, or -1. The search starts
// below the header, so 0 is never returned.
int TVibGrid::FindRow(std::string_view Name, std::string_view Value) const
{
    const int c = Columns->FindColumn(Name);
    if (c < 0 || c >= grid_->ColCount) return -1;
    const std::string want = Trim(Value);
    for (int r = 1; r < grid_->RowCount; ++r)
        if (Trim(grid_->GetCells(c, r)) == want) return r;
    return -1;
}

void TVibGrid::LocateRow(std::string_view Name, std::string_view Value)
{
    // An empty value would match the first blank cell, so the current row is left alone instead.
    if (Trim(Name).empty() || Trim(Value).empty()) return;
    const int r = FindRow(Name, Value);
    if (r > 0) SetRow(r);
}

void TVibGrid::SetRowColor(int ARow, TColor Color) { grid_->SetColorRow(ARow, Color); }

void TVibGrid::FocusGrid()
{
    SetFocus();
    grid_->SetFocus();
}

TGridRect TVibGrid::GetSelection() const { return grid_->Selection; }

// A cost column shows "***" to an operator without the cost right; the
// filter and the sort see what is shown, so that they tell nothing of the
// figures behind it.
static std::string ShownText(const TVibGrid& g, int ACol, const std::string& text)
{
    if (!g.ShowCost) {
        const TGridColumn* c = g.Columns->GetGridColumn(ACol);
        if (c && g.CostColumns.IndexOf(c->FieldName) >= 0) return "***";
    }
    return text;
}

std::string TVibGrid::GetShownCell(int ACol, int ARow) const
{
    const std::string text = grid_->GetCells(ACol, ARow);
    // Row 0 is the title and is never masked.
    return ARow >= 1 ? ShownText(*this, ACol, text) : text;
}

bool TVibGrid::CellAtCursor(int& ACol, int& ARow) const
{
    const QPoint p = grid_->mapFromGlobal(QCursor::pos());
    grid_->MouseToCell(p.x(), p.y(), ACol, ARow);
    // MouseToCell() works in the grid's own coordinates, hence the mapping above; a negative index
    // means the cursor is over no cell.
    return ACol >= 0 && ARow >= 0;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
void TVibGrid::LoadFromDataSet(TClientDataSet* DataSet)
{
    // Needs the red rows of the load before, so it comes ahead of RedRows.Clear().
    ClearRedDisplay();
    // The all-rows copy and the rows kept by a filter belong to the load
    // before.
    filterKept_ = false;
    // Cut back to one empty row so that no record of the load before can return through a filter;
    // storeCell() lets it grow again.
    allRows_->RowCount = 2;
    for (int c = 0; c < allRows_->ColCount; ++c) allRows_->SetCells(c, 1, std::string());
    // No records still leave the header and one blank row.
    if (DataSet->IsEmpty()) {
        ClearRows();
        grid_->RowCount = 2;
        return;
    }
    DataSet->First();
    RedRows.Clear();
    redSet_.clear();
    const int records = DataSet->RecordCount();

    const int sonnumCol = Columns->ColumnIndex("SONNUM");
    FieldNames.Clear();
    for (const std::string& f : DataSet->FieldNames()) FieldNames.Add(f);
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    // Fields are looked up once per column and not once per cell. A column whose field is missing
    // from the data set stays null and its cells stay empty.
    std::vector<TField*> fields(static_cast<std::size_t>(n), nullptr);
    std::vector<char> isFix(static_cast<std::size_t>(n), 0);
    // Number fields give their text without going through printf.
    std::vector<char> isNumber(static_cast<std::size_t>(n), 0);
    std::vector<int> numberDecimals(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        TGridColumn& c = *Columns->GetGridColumn(i);
        const std::string name = Trim(c.FieldName);
        c.InDataSet = FieldNames.IndexOf(name) >= 0;
        if (c.InDataSet) fields[static_cast<std::size_t>(i)] = DataSet->FindField(name);
        if (TField* f = fields[static_cast<std::size_t>(i)]) {
            const TFieldType t = f->DataType();
            // Date fields also store a floating number but need their own text, and calculated
            // fields are read as text too.
            isNumber[static_cast<std::size_t>(i)] =
                StorageKindOf(t) == TStorageKind::Float && !IsDateFieldType(t) && !f->Calculated();
            switch (c.Kind) {
            case colkind::Qty: case colkind::Amount: case colkind::Price: case colkind::Discount: case colkind::TaxRate:
                numberDecimals[static_cast<std::size_t>(i)] = std::min(c.GetDecimals(), 8);
                break;
            default: break;
            }
        }
        isFix[static_cast<std::size_t>(i)] = UpperCase(c.FieldName) == "FIX";
    }

    // The rows emptied as ClearRows would, less the cells that every record
    // writes anyway.
    totalsRow_ = -1;
    for (int r = 1; r < grid_->RowCount; ++r)
        for (int c = 0; c < grid_->ColCount; ++c) {
            // Skips cells that a record is about to overwrite, which saves emptying and filling
            // the same cell. With 10 records, row 11 onwards is emptied in full, as are columns
            // without a field in rows 1 to 10.
            const bool written = r <= records && c < n && (fields[std::size_t(c)] || isFix[std::size_t(c)]);
            if (!written && !grid_->GetCells(c, r).empty()) grid_->SetCells(c, r, std::string());
        }
    // With 10 records and one blank row this makes 12 rows including the header, and row 11 is the
    // blank one that gets its number.
    grid_->RowCount = records > 0 ? records + BlankRowCount + 1 : 2;
    const int lastRow = grid_->RowCount - 1;
    if (BlankRowCount > 0) SetCellByName("Fix", lastRow, std::to_string(lastRow));

    TField* sonnumField = sonnumCol >= 0 ? DataSet->FindField("SONNUM") : nullptr;
    // Both fields are read for each record below, so with RedDisplay on the data set has to supply
    // Red and RedOld.
    TField* redField = RedDisplay ? DataSet->FieldByName("Red") : nullptr;
    TField* redOldField = RedDisplay ? DataSet->FieldByName("RedOld") : nullptr;

    int row = 1;
    for (; !DataSet->Eof() && row < grid_->RowCount; DataSet->Next(), ++row) {
        // The rows share a brush per colour; the grid repaints once the
        // rows are in.
        grid_->SetColorRow(row, (row % 2 == 1) ? GridRowColor1 : GridRowColor2);
        // Decided from the record itself, so the grid needs no column for either mark to show a
        // row in red.
        if (RedDisplay && isRedMarked(redField->AsString(), redOldField->AsString())) addRedRow(row);
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (fields[k] && isNumber[k]) {
                const bool null = fields[k]->IsNull();
                const double v = null ? 0.0 : fields[k]->AsFloat();
                if (const int d = numberDecimals[k]; d > 0) {
                    // The cell as SetCellAt would format the value's text.
                    storeCell(i, row, formatDecimals(d, null ? 0.0 : karst::grids::Internal::MaskOfFloat(v)));
                } else {
                    SetCellAt(i, row, null ? std::string() : karst::grids::Internal::FloatText(v));
                }
            } else if (fields[k]) {
                SetCellAt(i, row, fields[k]->AsString());
            } else if (isFix[k]) {
                std::string text = std::to_string(row);
                // Two dots after the number mark a record with a SONNUM above 0. Sort() carries
                // them along with the record.
                if (sonnumField && sonnumField->AsFloat() > 0) text += "..";
                storeCell(i, row, std::move(text));
            }
        }
    }

    grid_->Invalidate();
    if (redFilter_) {
        // Cleared first because SetRedFilter() returns at once when the filter is not in use; the
        // flag would otherwise stay set with nothing filtered.
        redFilter_ = false;
        SetRedFilter(true);
    } else {
        if (DispTotal) afterRowsChanged();
        if (RedDisplay) paintRedRows();
    }
    if (showTwoHead_) grid_->Invalidate();
    columnsApplied_ = true;
}

// ---------------------------------------------------------------------------
// Totals, formula and balance columns
// ---------------------------------------------------------------------------
static bool IsTotalsRowOf(TStringKarstGrid* g, int row)
{
    return row >= 1 && row < g->RowCount && g->ColCount > 1 && g->GetCells(1, row) == TotalsCaption;
}

// Just the last row can be the totals row. It is known by its remembered number or, when that was
// reset, by its caption in column 1.
bool TVibGrid::isTotalsRow(int row) const
{
    return row >= 1 && row == grid_->RowCount - 1 && (row == totalsRow_ || IsTotalsRowOf(grid_, row));
}

void TVibGrid::calcFormulasAndSums()
{
    // Total is a running sum in the column itself, so each run has to start from zero.
    Columns->ClearTotals();
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    std::vector<int> formulas, sums;
    for (int i = 0; i < n; ++i) {
        const TGridColumn& c = *Columns->GetGridColumn(i);
        if (c.FieldName.find('#') != std::string::npos) formulas.push_back(i);
        if (c.Sum && DispTotal) sums.push_back(i);
    }
    if (formulas.empty() && sums.empty()) return;
    const int last = grid_->RowCount - 1;
    // A totals row left from an earlier run is neither summed nor computed.
    const int end = isTotalsRow(last) ? last - 1 : last;
    // Formulas come before sums within a row, so that a summed formula column adds the value just
    // computed and not an older text.
    for (int r = 1; r <= end; ++r) {
        for (int i : formulas) {
            const double v = evalFormula(*Columns, grid_, Columns->GetGridColumn(i)->FieldName, r);
            // Passed on with eight places; SetCellAt() then shortens it to the column's own
            // decimals.
            SetCellAt(i, r, FormatFloat("0.00000000", v));
        }
        for (int i : sums) Columns->GetGridColumn(i)->Total += cellValue(grid_->GetCells(i, r));
    }
}

void TVibGrid::totalsRow()
{
    if (!DispTotal || grid_->ColCount < 2) return;
    int last = grid_->RowCount - 1;
    // A last row with a number is taken to be a record, so a new row is added; one without a
    // number is used as it is. Three records numbered 1 to 3 give a totals row 4, and a second run
    // finds that row again.
    if (!isTotalsRow(last) && StrToIntLoose(grid_->GetCells(0, last)) > 0) {
        grid_->RowCount = grid_->RowCount + 1;
        ++last;
    }
    grid_->SetCells(0, last, std::to_string(last));
    grid_->SetCells(1, last, TotalsCaption);
    totalsRow_ = last;
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    for (int i = 0; i < n; ++i) {
        const TGridColumn& c = *Columns->GetGridColumn(i);
        if (!c.Sum || c.FieldName.empty()) continue;
        // The totals row is not a data row: the all-rows copy does not get it.
        grid_->SetCells(i, last, formatByKind(c, FloatToStr(c.Total)));
    }
}

// Fills columns named source@start with a running balance. The part before @ is the column of
// movements, the part after it the figure to begin with. Each column's Total carries the balance
// from row to row.
void TVibGrid::balances()
{
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    std::vector<int> cols;
    for (int i = 0; i < n; ++i) {
        TGridColumn& c = *Columns->GetGridColumn(i);
        const std::size_t at = c.FieldName.find('@');
        if (at == std::string::npos) continue;
        c.LookupState = Columns->ColumnIndex(std::string_view(c.FieldName).substr(0, at));
        c.Total = cellValue(c.FieldName.substr(at + 1));
        cols.push_back(i);
    }
    if (cols.empty() || ReverseType == dNone) return;
    // The totals row is no movement: the balances run over the data rows.
    const int rows = isTotalsRow(grid_->RowCount - 1) ? grid_->RowCount - 1 : grid_->RowCount;
    auto visit = [&](int r) {
        for (int i : cols) {
            TGridColumn& c = *Columns->GetGridColumn(i);
            // Column 0 and a source that was not found are passed over, leaving the cells as they
            // are.
            if (c.LookupState <= 0 || c.LookupState >= grid_->ColCount) continue;
            const double x = cellValue(grid_->GetCells(c.LookupState, r));
            // A row without a movement keeps its cell, so blank rows do not repeat the balance.
            if (x == 0) continue;
            const char* fmt = DecimalsFormats[std::min(c.GetDecimals(), 8)];
            // Upwards the balance is written before the movement is taken off. With movements 10
            // and 20 and a start of 130, row 2 shows 130 and row 1 shows 110. Downwards from 100
            // the movement is added first: 110, then 130.
            if (ReverseType == dUp) {
                grid_->SetCells(i, r, FormatFloat(fmt, c.Total));
                c.Total -= x;
            } else {
                c.Total += x;
                grid_->SetCells(i, r, FormatFloat(fmt, c.Total));
            }
        }
    };
    if (ReverseType == dUp)
        for (int r = rows - 1; r >= 1; --r) visit(r);
    else
        for (int r = 1; r < rows; ++r) visit(r);
}

// The order matters: balances() uses the same Total fields as the sums, so the totals row must
// have been written by then.
void TVibGrid::afterRowsChanged()
{
    calcFormulasAndSums();
    totalsRow();
    balances();
}

// Works out formulas and the totals row again but leaves the balance cells as they are.
void TVibGrid::CalcTotals()
{
    calcFormulasAndSums();
    totalsRow();
}

// ---------------------------------------------------------------------------
// Red display
// ---------------------------------------------------------------------------
bool TVibGrid::IsRedCell(int ACol, int ARow) const
{
    // Asked for single cells by the shown grid, so the row test is a plain array lookup; the
    // column list is searched just for rows that are red.
    if (!RedDisplay || ARow < 0 || ARow >= int(redSet_.size()) || !redSet_[static_cast<std::size_t>(ARow)])
        return false;
    return RedColumnList.IndexOf(std::to_string(ACol)) >= 0;
}

bool TVibGrid::isRedMarked(const std::string& red, const std::string& redOld) const
{
    // A red mark counts on its own when RedOnReversal is set; otherwise RedOld must be "T" as
    // well.
    return red == "T" && (RedOnReversal || redOld == "T");
}

// RedRows and redSet_ describe the same rows, one as a list of texts and one as flags by row
// number. Adding through here keeps the two in step.
void TVibGrid::addRedRow(int row)
{
    RedRows.Add(std::to_string(row));
    if (int(redSet_.size()) <= row) redSet_.resize(static_cast<std::size_t>(row) + 1, 0);
    redSet_[static_cast<std::size_t>(row)] = 1;
}

// For use after RedRows was replaced as a whole, which leaves the flags describing the earlier
// rows.
void TVibGrid::rebuildRedSet()
{
    redSet_.clear();
    for (int i = 0; i < RedRows.Count(); ++i) {
        const int row = StrToIntLoose(RedRows[i]);
        if (int(redSet_.size()) <= row) redSet_.resize(static_cast<std::size_t>(row) + 1, 0);
        redSet_[static_cast<std::size_t>(row)] = 1;
    }
}

void TVibGrid::paintRedRows()
{
    if (RedRows.Empty() || RedColumnList.Empty()) return;
    for (int i = 0; i < RedRows.Count(); ++i) {
        const int r = StrToIntLoose(RedRows[i]);
        for (int j = 0; j < RedColumnList.Count(); ++j) {
            const int c = StrToIntLoose(RedColumnList[j]);
            // The lists may name rows or columns beyond the present size, as the grid can shrink
            // after they were built.
            if (c < grid_->ColCount && r < grid_->RowCount) grid_->GetFontCell(c, r)->Color = clRed;
        }
    }
}

// Takes the red fonts back and forgets the rows. Call it while RedColumnList still holds the
// indexes the fonts were set with, that is before ApplyColumns().
void TVibGrid::clearRedCells()
{
    if (!RedRows.Empty() && !RedColumnList.Empty()) {
        for (int i = 0; i < RedRows.Count(); ++i) {
            const int r = StrToIntLoose(RedRows[i]);
            for (int j = 0; j < RedColumnList.Count(); ++j) {
                const int c = StrToIntLoose(RedColumnList[j]);
                if (c < grid_->ColCount && r < grid_->RowCount) grid_->ResetFontCell(c, r);
            }
        }
    }
    RedRows.Clear();
    redSet_.clear();
}

// Changes the colour back but keeps the lists, unlike clearRedCells(), which resets the fonts and
// empties them.
void TVibGrid::ClearRedDisplay()
{
    if (RedRows.Empty() || RedColumnList.Empty()) return;
    for (int i = 0; i < RedRows.Count(); ++i) {
        const int r = StrToIntLoose(RedRows[i]);
        for (int j = 0; j < RedColumnList.Count(); ++j) {
            const int c = StrToIntLoose(RedColumnList[j]);
            if (c < grid_->ColCount && r < grid_->RowCount) grid_->GetFontCell(c, r)->Color = clWindowText;
        }
    }
}

// Finds the red rows again from the marks in the shown cells, so it needs both mark columns in the
// grid; without them no row is red.
void TVibGrid::RefreshRedRows()
{
    RedRows.Clear();
    redSet_.clear();
    if (redCol_ >= 0 && redOldCol_ >= 0 && redCol_ < grid_->ColCount && redOldCol_ < grid_->ColCount)
        for (int r = 1; r < grid_->RowCount; ++r)
            if (isRedMarked(grid_->GetCells(redCol_, r), grid_->GetCells(redOldCol_, r))) addRedRow(r);
    if (RedDisplay) paintRedRows();
}

// ---------------------------------------------------------------------------
// Row copies
// ---------------------------------------------------------------------------
void TVibGrid::copyRow(TStringKarstGrid* from, int fromRow, TStringKarstGrid* to, int toRow)
{
    const int n = std::min<int>(from->ColCount, to->ColCount);
    for (int c = 0; c < n; ++c) {
        std::string text = from->GetCells(c, fromRow);
        // Unchanged texts are not written again. Texts are all that is copied: fonts and row
        // colours stay with the place, not with the row.
        if (text != to->GetCells(c, toRow)) to->SetCells(c, toRow, text);
    }
}

// Makes the target the same size as the source and includes the header row. Whatever the target
// held before is gone.
void TVibGrid::copyRows(TStringKarstGrid* from, TStringKarstGrid* to)
{
    to->ColCount = from->ColCount;
    to->RowCount = from->RowCount;
    for (int r = 0; r < from->RowCount; ++r) copyRow(from, r, to, r);
}

// ---------------------------------------------------------------------------
// Red and zero filters
// ---------------------------------------------------------------------------
void TVibGrid::SetRedFilter(const bool& v)
{
    if (!UserRedFilter) return;
    redFilter_ = v;
    if (v) {
        // The red fonts are tied to positions, and other rows will stand there after the filter.
        clearRedCells();
        std::vector<int> keep;
        for (int a = 1; a < allRows_->RowCount; ++a)
            if (redOldCol_ >= 0 && redOldCol_ < allRows_->ColCount && allRows_->GetCells(redOldCol_, a) == "F")
                keep.push_back(a);
        // Set before the rows are filled; 2 is the least, a header and one blank row, when nothing
        // was kept.
        grid_->RowCount = std::max<int>(2, int(keep.size()) + 1);
        ClearRows();
        int n = 0;
        for (int a : keep) {
            copyRow(allRows_, a, grid_, ++n);
            // Numbered anew without gaps: rows 2 and 5 of the full list become 1 and 2.
            grid_->SetCells(0, n, std::to_string(n));
        }
        afterRowsChanged();
    } else {
        RedRows.Clear();
        redSet_.clear();
        grid_->RowCount = std::max(2, allRows_->GetRowCount());
        ClearRows();
        for (int a = 1; a < allRows_->RowCount; ++a) {
            copyRow(allRows_, a, grid_, a);
            grid_->SetCells(0, a, std::to_string(a));
        }
        const bool display = RedDisplay;
        // Switched off for a moment so that RefreshRedRows() collects the rows without painting.
        // They are painted further down, after the totals and balances have been written.
        RedDisplay = false;
        RefreshRedRows();
        RedDisplay = display;
        afterRowsChanged();
        if (RedDisplay) paintRedRows();
    }
}

void TVibGrid::SetZeroFilter(const bool& v)
{
    // During loading_ nothing happens, not even the flag is set; ApplyColumns() ends that state.
    if (loading_) return;
    zeroFilter_ = v;
    if (allRows_->RowCount <= 1) return;
    if (v) {
        std::vector<int> zeroCols;
        // A name without a column gives -1 and is passed over below. A row stays if at least one
        // of the found columns is not zero.
        for (int i = 0; i < ZeroColumns.Count(); ++i) zeroCols.push_back(Columns->ColumnIndex(ZeroColumns[i]));
        std::vector<int> keep;
        // Read to all eight places a quantity may keep: a stock of 0.00004 t
        // is stock, not zero.
        for (int a = 1; a < allRows_->RowCount; ++a) {
            bool nonZero = false;
            for (int c : zeroCols)
                if (c >= 0 && c < allRows_->ColCount && maskValue(allRows_->GetCells(c, a), "0.00000000") != 0)
                    nonZero = true;
            if (nonZero) keep.push_back(a);
        }
        grid_->RowCount = std::max<int>(2, int(keep.size()) + 1);
        ClearRows();
        int n = 0;
        for (int a : keep) {
            copyRow(allRows_, a, grid_, ++n);
            grid_->SetCells(0, n, std::to_string(n));
        }
    } else {
        grid_->RowCount = std::max(2, allRows_->GetRowCount());
        ClearRows();
        for (int a = 1; a < allRows_->RowCount; ++a) copyRow(allRows_, a, grid_, a);
    }
    afterRowsChanged();
}

// ---------------------------------------------------------------------------
// Filter by a column condition
// ---------------------------------------------------------------------------
bool TVibGrid::rowMatchesFilter(const TGridColumn& c, const std::string& cell) const
{
    // Tests one cell against FilterFrom and FilterTo, both bounds included; an empty bound is
    // open. From 20 to 50 keeps 20 and 50 but not 50.01. Kinds not named here are searched as
    // text, where FilterTo plays no part and an empty FilterFrom matches nothing.
    switch (c.Kind) {
    case colkind::Qty:
    case colkind::Amount:
    case colkind::Price:
    case colkind::Integer:
    case colkind::Float8: {
        // Numbers keep their sign and fractions: -50 is below 0, 20.9 is
        // above 20.
        const double x = StrToFloatLoose(cell, "0.00000000");
        if (!Columns->FilterFrom.empty() && x < filterBound(Columns->FilterFrom)) return false;
        if (!Columns->FilterTo.empty() && x > filterBound(Columns->FilterTo)) return false;
        return true;
    }
    case colkind::Date: {
        // A cell without a readable date counts as 0 and so falls below an ordinary lower bound.
        const TDateTime d = StrToDateDefault(cell, 0);
        if (!Columns->FilterFrom.empty() && d < StrToDateDefault(Columns->FilterFrom, 0)) return false;
        if (!Columns->FilterTo.empty() && d > StrToDateDefault(Columns->FilterTo, 0)) return false;
        return true;
    }
    default:
        return !Columns->FilterFrom.empty() && cell.find(Columns->FilterFrom) != std::string::npos;
    }
}

// A row holding no text beyond its number: a list's blank row, the one row
// of an empty result, the space between groups.
static bool IsBlankRowOf(TStringKarstGrid* g, int row)
{
    // Starts at column 1 because column 0 may carry a row number even in a blank row.
    for (int c = 1; c < g->ColCount; ++c)
        if (!isBlankText(g->GetCells(c, row))) return false;
    return true;
}

// A group's subtotal row: the sum of all its group's rows, which a filter
// would show under the few rows it keeps.
static bool IsSubtotalRowOf(TStringKarstGrid* g, int row)
{
    return g->ColCount > 1 && Trim(g->GetCells(1, row)) == SubtotalCaption;
}

// Filters by the condition held in Columns. The rows are picked from a hidden copy, either the
// rows kept since the load or the rows now shown, and then written to the shown grid with new
// numbers. Returns false, with the rows untouched, when the column is unusable or no condition was
// given.
bool TVibGrid::ApplyFilter()
{
    const int fc = Columns->ColumnIndex(Columns->FilterField);
    // 恢复 is spent by this run, whatever it does: left set, it would turn
    // the next filter into a restore.
    const bool restore = Columns->FilterRestore;
    Columns->FilterRestore = false;
    // 恢复 needs no condition to bring the rows back.
    if (fc <= 0 || fc >= grid_->ColCount || (!restore && Columns->FilterFrom.empty() && Columns->FilterTo.empty()))
        return false;
    // The rows of the load are kept by the first filter after it (and again
    // when rows were filled anew, or more rows are shown than kept); a sort
    // or the column set in between rearranges the shown rows only. A filter
    // shows fewer rows than it keeps, or as many when it drops one row of a
    // list without a totals row: the rows kept stay. 从当前筛选 filters the
    // rows shown, 从全部筛选 and 恢复 the rows kept.
    if (!filterKept_ || grid_->RowCount > work_->RowCount) {
        copyRows(grid_, work_);
        workTotalsRow_ = totalsRow_;
        filterKept_ = true;
    }
    TStringKarstGrid* from = work_;
    // Remembered here, since ClearRows() below sets totalsRow_ back to -1.
    int fromTotals = workTotalsRow_;
    if (Columns->FilterScope == 1 && !restore) {
        // The shown rows need a copy of their own, as they are about to be overwritten while being
        // read.
        copyRows(grid_, scratch_);
        from = scratch_;
        fromTotals = totalsRow_;
    }
    ClearRows();
    Columns->FilterActive = true;
    const TGridColumn& col = *Columns->GetGridColumn(fc);
    // A blank row matches no condition (its empty cells would read as 0),
    // nor does a subtotal or a total, which are no records; 恢复 keeps those
    // between the rows and leaves the trailing ones, the blank or totals row
    // coming after the rows anyway. The grid works its own totals row out
    // again; a total that came with the rows (a grouped book's) comes back
    // with them on 恢复.
    std::vector<int> keep;
    for (int b = 1; b < from->RowCount; ++b) {
        if ((b == fromTotals || IsTotalsRowOf(from, b)) && (DispTotal || !restore)) continue;
        const bool blank = IsBlankRowOf(from, b);
        // On a restore the test is that the row is not blank or that one was kept before it, which
        // drops leading blank rows. On a filter the row must be a record and match, judged by the
        // text the operator can see.
        if (restore ? !blank || !keep.empty()
                    : !blank && !IsSubtotalRowOf(from, b) && rowMatchesFilter(col, ShownText(*this, fc, from->GetCells(fc, b))))
            keep.push_back(b);
    }
    while (restore && !keep.empty() && IsBlankRowOf(from, keep.back())) keep.pop_back();
    // Header, kept rows and one more: three kept rows make five, with row 4 left for the totals or
    // blank.
    grid_->RowCount = int(keep.size()) + 2;
    ClearRows();
    int n = 0;
    for (int b : keep) {
        copyRow(from, b, grid_, ++n);
        grid_->SetCells(0, n, std::to_string(n));
    }
    // The empty number lets totalsRow() use this row instead of adding another one.
    grid_->SetCells(0, n + 1, std::string());
    // ClearRows() has just reset the flag, but work_ still holds the rows to restore.
    filterKept_ = true;
    if (DispTotal) afterRowsChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Column set
// ---------------------------------------------------------------------------
void TVibGrid::moveCellsToColumns(const TColumns& old, TStringKarstGrid* g)
{
    const int n = std::min<int>(Columns->Count(), g->ColCount);
    std::vector<int> from(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) from[static_cast<std::size_t>(i)] = old.ColumnIndex(Columns->Strings(i));
    // Row 0 is left out, as ApplyColumns() has written the titles in the new order already.
    for (int r = 1; r < scratch_->RowCount && r < g->RowCount; ++r)
        for (int i = 0; i < n; ++i) {
            const int o = from[static_cast<std::size_t>(i)];
            if (o >= 0 && o < scratch_->ColCount) g->SetCells(i, r, scratch_->GetCells(o, r));
        }
}

// Applies a column set chosen in the dialog. The caller must have put the rows, in the order of
// old, into scratch_ beforehand: both the row count and the cells are taken from there.
void TVibGrid::ApplyColumnSet(const TColumns& old)
{
    inColumnDialog_ = true;
    // Has to come before ApplyColumns(), which replaces the list of red columns the fonts were set
    // by.
    clearRedCells();
    ApplyColumns();
    RedRows.Clear();
    redSet_.clear();
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    grid_->RowCount = std::max(2, scratch_->GetRowCount());
    moveCellsToColumns(old, grid_);
    // The rows a filter keeps take the new order of the columns too.
    if (filterKept_) {
        // scratch_ is free for a second use now that the shown grid is filled. Done earlier, this
        // would destroy the rows still to be moved.
        copyRows(work_, scratch_);
        if (work_->ColCount < n) work_->ColCount = n;
        moveCellsToColumns(old, work_);
    }
    if (redCol_ >= 0 || redOldCol_ >= 0)
        for (int r = 1; r < grid_->RowCount; ++r) {
            const bool red = (redCol_ >= 0 && grid_->GetCells(redCol_, r) == "T") ||
                             (redOldCol_ >= 0 && grid_->GetCells(redOldCol_, r) == "T");
            if (red) addRedRow(r);
        }
    paintRedRows();
    Columns->SaveColumnLayout();
    inColumnDialog_ = false;
}

// Switches to the layout saved under another LayoutKey while rows are already shown. With the same
// key, before the first ApplyColumns() or inside the column dialog there is nothing to do.
void TVibGrid::ApplySavedLayout()
{
    if (!columnsApplied_ || inColumnDialog_ || Columns->LayoutKey == layoutKeyApplied_) return;
    TColumns old;
    // A copy of the present order, needed because ApplyColumns() loads the new one into Columns.
    old.AssignColumns(*Columns);
    // Rows do not move here, so their numbers stay valid; they are saved because clearRedCells()
    // empties the list.
    const TStringList redRows = RedRows;
    clearRedCells();
    copyRows(grid_, scratch_);
    ApplyColumns();
    bool moved = false;
    // If each column is still at its old place, the cells already stand right and no copying is
    // needed.
    for (int i = 0; i < Columns->Count() && !moved; ++i) moved = old.ColumnIndex(Columns->Strings(i)) != i;
    if (moved) {
        moveCellsToColumns(old, grid_);
        // The copies the filters start from are in the old order as well.
        for (TStringKarstGrid* g : {work_, allRows_}) {
            copyRows(g, scratch_);
            moveCellsToColumns(old, g);
        }
    }
    RedRows = redRows;
    rebuildRedSet();
    if (RedDisplay) paintRedRows();
}

bool TVibGrid::MarkShown(bool up) const { return up ? glyphUp_->Visible : glyphDown_->Visible; }

void TVibGrid::SetHideMarks()
{
    glyphUp_->Visible = false;
    glyphDown_->Visible = false;
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------
// The last row holding more than its number: a list's numbered blank row
// is not sorted among the records.
int TVibGrid::lastFilledRow() const
{
    for (int r = grid_->RowCount - 1; r >= 1; --r)
        if (!IsBlankRowOf(grid_, r)) return r;
    return 0;
}

// Sorts the rows from FromRow on by one column. Direction 0 is ascending, 1 descending, and a
// negative value alternates, starting with ascending. That state is shared by all columns, so
// another column carries on the alternation.
void TVibGrid::Sort(int ACol, int FromRow, int Direction)
{
    Columns->FilterActive = false;
    if (Direction < 0) Direction = (sortState_ < 0 || sortState_ == 1) ? 0 : 1;
    sortState_ = Direction;
    if (ACol < 0 || ACol >= grid_->ColCount) return;
    int last = lastFilledRow();
    if (last <= 1) return;
    // With totals on, the last filled row is the totals row and stays at the bottom.
    if (DispTotal) --last;
    FromRow = std::max(1, FromRow);
    if (last <= FromRow) {
        // One row needs no sorting, but the header still shows the direction.
        showSortMark(ACol, Direction == 0);
        return;
    }
    const TGridColumn* col = Columns->GetGridColumn(ACol);
    // Date cells are written as yyyy-mm-dd, so comparing them as text gives the order of time.
    const bool textKey = !col || col->Kind == colkind::Text || col->Kind == colkind::Date;
    const int count = last - FromRow + 1;
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), FromRow);
    if (textKey) {
        std::vector<std::string> keys(static_cast<std::size_t>(count));
        // Keys come from the shown text, so a masked cost column has equal keys throughout and an
        // ascending sort leaves its rows in place.
        for (int i = 0; i < count; ++i)
            keys[static_cast<std::size_t>(i)] = karst::grids::Internal::SortTextKey(GetShownCell(ACol, FromRow + i));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return keys[static_cast<std::size_t>(a - FromRow)] < keys[static_cast<std::size_t>(b - FromRow)];
        });
    } else {
        std::vector<double> keys(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            keys[static_cast<std::size_t>(i)] = StrToFloatLoose(GetShownCell(ACol, FromRow + i), "0.00000000");
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return keys[static_cast<std::size_t>(a - FromRow)] < keys[static_cast<std::size_t>(b - FromRow)];
        });
    }
    // Reversing also turns round rows with equal keys. Values 5, 7, 5 in rows 1 to 3 sort to rows
    // 1, 3, 2 upwards and to 2, 3, 1 downwards.
    if (Direction == 1) std::reverse(order.begin(), order.end());

    clearRedCells();
    // Rows are overwritten one by one below, so they must be read from a copy.
    copyRows(grid_, scratch_);
    for (int i = 0; i < count; ++i) {
        const int to = FromRow + i, from = order[static_cast<std::size_t>(i)];
        copyRow(scratch_, from, grid_, to);
        std::string num = std::to_string(to);
        // The number belongs to the position, the two dots to the record that moved there.
        if (scratch_->GetCells(0, from).find("..") != std::string::npos) num += "..";
        grid_->SetCells(0, to, num);
        if (redCol_ >= 0 && redOldCol_ >= 0 &&
            isRedMarked(grid_->GetCells(redCol_, to), grid_->GetCells(redOldCol_, to)))
            addRedRow(to);
    }
    sortedCol_ = ACol;
    sortFirst_ = FromRow;
    sortLast_ = last;
    paintRedRows();
    if (showTwoHead_) grid_->Invalidate();
    showSortMark(ACol, Direction == 0);
}

void TVibGrid::showSortMark(int ACol, bool ascending)
{
    if (ACol == 0) return;
    // A column scrolled out to the left has no header to carry the mark; fixed columns stay
    // visible and keep theirs.
    if (ACol < 0 || (ACol < grid_->LeftCol && ACol >= grid_->FixedCols)) {
        SetHideMarks();
        return;
    }
    TImage* show = ascending ? glyphUp_ : glyphDown_;
    TImage* hide = ascending ? glyphDown_ : glyphUp_;
    hide->Visible = false;
    const TRect r = grid_->CellRect(ACol, 0);
    if (r.Width() <= 0) {
        show->Visible = false;
        return;
    }
    const int w = std::max(1, show->Picture->Width()), h = std::max(1, show->Picture->Height());
    // The 9 pixel mark starts 16 pixels before the grid line, leaving 7 to its right, and stands
    // on the bottom of the header.
    show->SetBounds(r.Right - grid_->GridLineWidth - 16, r.Bottom - h, w, h);
    show->Visible = true;
    show->BringToFront();
}

// ---------------------------------------------------------------------------
// Events of the shown grid
// ---------------------------------------------------------------------------
void TVibGrid::GridDblClick(int ACol, int ARow)
{
    if (ACol == -2) {
        // From the mouse: the cell under the last mouse position.
        ACol = ARow = -1;
        // A negative mouseX_ means no mouse position is known yet, so the cell stays -1.
        if (mouseX_ >= 0) grid_->MouseToCell(mouseX_, mouseY_, ACol, ARow);
    }
    // A double click on a title sorts and ends here, so OnDblClick does not fire for it. Column 0
    // with the row numbers is not sortable this way.
    if (ARow == 0 && ACol > 0 && sort_) {
        sortedCol_ = ACol;
        Sort(ACol, 1, -1);
        return;
    }
    if (selectCol_ >= 0 && ACol == selectCol_ && ARow > 0) {
        const int r = grid_->Row;
        // Switches the mark in the current row: a blank cell gets "√", any other text is removed.
        grid_->SetCells(selectCol_, r, isBlankText(grid_->GetCells(selectCol_, r)) ? "√" : "");
    }
    Fire(OnDblClick, this);
}

// Follows a width change: moves the sort mark, tells the form, then limits and saves the widths.
// Saving happens just when the cursor was over a cell, so widths set while it is elsewhere do not
// alter the stored layout.
void TVibGrid::GridColWidthsChanged(int cursorCol, int cursorRow)
{
    if (sortedCol_ > 0 && (glyphUp_->Visible || glyphDown_->Visible)) showSortMark(sortedCol_, sortState_ == 0);
    Fire(OnColWidthsChanged, this);
    if (showTwoHead_) grid_->Invalidate();
    if (!columnsApplied_ || cursorCol < 0 || cursorRow < 0) return;
    // Keeps a column from filling the whole view. With a client width of 300 and a second fixed
    // column 70 wide, the limit is 300 - 65 - 70 = 165.
    int limit = grid_->ClientWidth() - 65;
    for (int i = 1; i < grid_->FixedCols; ++i) limit -= std::max(0, grid_->GetColWidths(i));
    // When a border is dragged, the cursor may be over the column itself or already over the next
    // one, so both are checked.
    for (int c : {cursorCol, cursorCol - 1})
        if (c >= 0 && c < grid_->ColCount && grid_->GetColWidths(c) > limit) grid_->SetColWidths(c, limit);
    for (int c : {cursorCol - 1, cursorCol, cursorCol + 1})
        if (TGridColumn* col = Columns->GetGridColumn(c); col && c < grid_->ColCount)
            col->Width = grid_->GetColWidths(c);
    Columns->SaveColumnLayout();
}

void TVibGrid::GridKeyDown(WORD& Key, TShiftState Shift)
{
    // F3 looks for the next match; the form's handler still gets the key afterwards.
    if (Key == VK_F3) Columns->LocateNext(false);
    Fire(OnKeyDown, this, Key, Shift);
}

// ---------------------------------------------------------------------------
// Painting: the two-level header over the shown grid's row 0
// ---------------------------------------------------------------------------
void TVibGrid::Paint()
{
    // The shown grid covers the control and paints itself and the header.
}

namespace {
void frameRaised(TCanvas* c, const TRect& r)
{
    c->Pen->Color = clBtnHighlight;
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    // The pen position carries over the change of colour: left and top edges are light, right and
    // bottom edges dark, which makes the box look raised.
    c->Pen->Color = clBtnShadow;
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left, r.Bottom - 1);
}

void centredText(TCanvas* c, const TRect& r, const std::string& text)
{
    const int w = c->TextWidth(text), h = c->TextHeight(text);
    // A text too wide for its box starts 2 pixels from the left edge, so its beginning stays
    // readable.
    const int x = w <= r.Width() ? r.Left + (r.Width() - w) / 2 : r.Left + 2;
    const int y = r.Top + (r.Height() - h) / 2;
    c->TextRect(r, x, y, text);
}
}  // namespace

// Draws the header over row 0 after the grid has painted. A column without a group takes the full
// height; in a group its title takes the lower half and the group's caption spans the upper half.
void TVibGrid::paintTwoHead()
{
    TCanvas* c = grid_->Canvas;
    c->Font->Assign(*grid_->Font);
    c->Font->Color = clWindowText;
    c->Brush->Style = bsSolid;
    c->Brush->Color = grid_->FixedColor;
    const int n = std::min<int>(Columns->Count(), grid_->ColCount);
    std::vector<char> groupDone;
    for (int i = 0; i < n; ++i) {
        const TGridColumn& col = *Columns->GetGridColumn(i);
        const TRect r = grid_->CellRect(i, 0);
        // Hidden columns and those scrolled out of view have no width here and are passed over.
        if (r.Width() <= 0) continue;
        c->Brush->Color = grid_->FixedColor;
        if (col.Group < 0) {
            c->FillRect(r);
            frameRaised(c, r);
            centredText(c, r, col.Title);
            continue;
        }
        const int half = r.Height() / 2;
        const TRect lower{r.Left, r.Top + half, r.Right, r.Bottom};
        c->FillRect(lower);
        frameRaised(c, lower);
        centredText(c, lower, col.Title);
        const std::size_t g = static_cast<std::size_t>(col.Group);
        if (groupDone.size() <= g) groupDone.resize(g + 1, 0);
        // The group's box is drawn once, at its first visible column, and covers the rest of the
        // group.
        if (groupDone[g]) continue;
        groupDone[g] = 1;
        int first = 0, last = 0;
        if (!Columns->GroupRange(col.Group, first, last)) continue;
        // Starts from an empty span turned inside out, which the visible columns of the group then
        // widen. Columns scrolled away do not count, so the caption is centred over the part in
        // view.
        int left = r.Right, right = r.Left;
        for (int k = first; k <= last; ++k) {
            const TRect kr = grid_->CellRect(k, 0);
            if (kr.Width() <= 0) continue;
            left = std::min(left, kr.Left);
            right = std::max(right, kr.Right);
        }
        if (right <= left) continue;
        const TRect upper{left, r.Top, right, r.Top + half};
        c->Brush->Color = grid_->FixedColor;
        c->FillRect(upper);
        frameRaised(c, upper);
        // A group without a caption in TopHead still gets its box, with no text in it.
        centredText(c, upper, col.Group < TopHead.Count() ? TopHead[col.Group] : std::string());
        // The dark line separates the caption from the titles under it and has to come last, over
        // the frame just drawn.
        c->Pen->Color = clWindowText;
        c->MoveTo(upper.Left, upper.Bottom - 1);
        c->LineTo(upper.Right, upper.Bottom - 1);
    }
}
