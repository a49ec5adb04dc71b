// The page export dialog and the conversion of pages into worksheets.
#include "tvk_ExportXlsfrm.h"
#include "SheetexCommon.h"
#include "ExportFileDialog.h"
#include "SheetexExports.h"
#include "fuProgressbar.h"
#include "print/printer/BSpinEdit.h"
#include "tvk_wawBIFF8.h"
#include "tvk_wawWriters.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace sheetex {

namespace {

// Rebuilds loaded report pages as sheets of a workbook, using the pixel edges of their cells as
// the grid, and saves the result as BIFF8 or HTML. btOkClick checks the input, resets the row
// offset, page number and first-page flag, and decides from the file name whether figures stay
// texts. For a single sheet it first loads the pages once to gather their column edges; then
// AddPage converts them in order and SaveFile writes the workbook. The driver, when one is set,
// stands in for the dialog's own event loop.
TDialogDriver& Driver()
{
    static TDialogDriver d;
    return d;
}

// A cell of the page with its pixel edges; R and B are one past the last pixel, so neighbours
// share an edge value. The pointer is borrowed from the page and is good no longer than the page's
// lines: the first pass of btOkClick therefore keeps the edges alone, not the cells.
struct PageCell {
    TcrCell* Cell;
    int L, T, R, B;
};

// The cells written for a page: every cell that is not covered by a
// vertical merge; an owner of a merge spans the rows of its block.
std::vector<PageCell> PageCells(TcrModel& page)
{
    std::vector<PageCell> cells;
    for (auto& line : page.Lines)
        for (auto& c : line->Cells) {
            if (c->Owner) continue;
            const int top = line->Top;
            // Starts with the cell's own height and grows to the lowest line that holds one of its
            // slaves. A cell on a line at 40, 20 high, with a slave on a line at 60 that is 20
            // high, ends at 80.
            int bottom = top + c->Height();
            for (TcrCell* s : c->Slaves)
                if (s->Line) bottom = std::max(bottom, s->Line->Top + s->Line->Height());
            cells.push_back({c.get(), c->Left, top, c->Left + c->Width, bottom});
        }
    return cells;
}

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Needs a sorted list. With {10, 50, 90}, 50 gives 1; a value between two edges gives the index of
// the next one, and a value past the end the list's size.
int IndexOf(const std::vector<int>& edges, int pos)
{
    return static_cast<int>(std::lower_bound(edges.begin(), edges.end(), pos) - edges.begin());
}

bool IsXls(const std::string& fileName)
{
    std::string ext = std::filesystem::path(fileName).extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".xls";
}

} // namespace

namespace Internal {

namespace {

// A page text that shows an amount the way the report formats it: an
// optional sign, an optional currency sign, digits grouped by thousands
// ("1,234,567") and decimals. Answers the plain number text ("-1234567.50")
// and the sheet format that shows the number as the page does.
bool FormattedAmount(std::string_view t, std::string& plain, std::string& format)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    plain.clear();
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        if (t[i] == '-') plain = "-";
        ++i;
    }
    std::string currency;
    for (std::string_view sign : {std::string_view("\xC2\xA5"), std::string_view("\xEF\xBF\xA5"), std::string_view("$")})
        if (t.substr(i, sign.size()) == sign) {
            // Quoted, so the sheet shows the sign literally. The signs differ in byte length,
            // hence the step by the length of the one that matched.
            currency = "\"" + std::string(sign) + "\"";
            i += sign.size();
            break;
        }
    // Whole part: plain digits, or groups of three after a first group of
    // one to three that does not start with a zero.
    std::size_t group = 0, groups = 0;
    bool grouped = false;
    const std::size_t start = i;
    for (; i < t.size(); ++i) {
        const char ch = t[i];
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            plain += ch;
            ++group;
        } else if (ch == ',') {
            // A comma must close a valid group. "1,234,567" passes with groups of 1, 3 and 3;
            // "1234,567" fails on a first group of four, "0,123" on its leading zero, and
            // "1,23,456" on a middle group of two. The last group has no comma after it and is
            // tested behind the loop.
            if (group == 0 || (groups == 0 && (group > 3 || t[start] == '0')) || (groups > 0 && group != 3)) return false;
            grouped = true;
            ++groups;
            group = 0;
        } else {
            break;
        }
    }
    if (group == 0 || (grouped && group != 3)) return false;
    std::size_t decimals = 0;
    if (i < t.size() && t[i] == '.') {
        plain += '.';
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++decimals) plain += t[i];
    }
    if (i != t.size()) return false;
    // "$1,234.50" gives the plain text 1234.50 and a format made of the quoted sign, #,##0 and
    // .00: as many zeros as the page shows decimals.
    format = currency + (grouped ? "#,##0" : "0");
    if (decimals > 0) format += "." + std::string(decimals, '0');
    return true;
}

} // namespace

TCellValueKind CellValueKind(const std::string& text, double& number)
{
    std::string format;
    return CellValueKind(text, number, format);
}

// Percentages are tried first, then plain numbers, then formatted amounts; what is left is text. A
// text result leaves `number` at 0 and `format` empty, which callers can rely on because both are
// reset here and the format is cleared again on the later ways out.
TCellValueKind CellValueKind(const std::string& text, double& number, std::string& format)
{
    number = 0;
    format.clear();
    if (text == " ") return TCellValueKind::Text;
    // A percentage ("82.83%") is the number a hundredth of it, shown through
    // a percent format with the page's decimals and separators.
    if (text.size() > 1 && text.back() == '%' && text[text.size() - 2] != '%') {
        double value = 0;
        std::string shown;
        // Reads the part before the sign by the same rules: "82.83%" yields 82.83 with format
        // "0.00", so the result is 0.8283 shown through "0.00%". A percentage is a float even when
        // the hundredth is whole, as with "100%".
        if (CellValueKind(text.substr(0, text.size() - 1), value, shown) == TCellValueKind::Text) return TCellValueKind::Text;
        if (shown.empty()) {
            // A plain number: its own decimals.
            const auto point = text.find('.');
            // The 2 takes off the point and the percent sign: six characters with the point at
            // index 2 leave two zeros.
            shown = point == std::string::npos ? "0" : "0." + std::string(text.size() - point - 2, '0');
        }
        number = value / 100;
        format = shown + "%";
        return TCellValueKind::Float;
    }
    std::string shown;
    if (!IsNumberText(text, true)) {
        // An amount with thousands separators or a currency sign is a
        // number too, shown through its format.
        if (!FormattedAmount(text, shown, format) || !IsNumberText(shown, true)) {
            format.clear();
            return TCellValueKind::Text;
        }
    } else {
        shown = text;
        std::string plain;
        // The decimals the page shows ("25.00") are kept by the format;
        // an exponent ("1e5") reads as a general number, and so does a
        // whole number short enough for the general format to show whole
        // (a longer one, a bar code, would show as 6.90123E+12).
        if (!FormattedAmount(text, plain, format) || format == "0") format = FullDigitsFormat(text);
    }
    // More digits than a number keeps (a bank account) stay as the page
    // shows them.
    if (!NumberKeepsDigits(shown)) {
        format.clear();
        return TCellValueKind::Text;
    }
    const char* s = shown.c_str();
    if (shown.find('.') != std::string::npos) {
        number = AmountTextToFloat(shown);
        return TCellValueKind::Float;
    }
    // A whole number that fits 32 bits is an integer; one with an exponent
    // ("1e5") or beyond 32 bits keeps its value as a float.
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would be taken for
    // one here. "1e5" stops the scan at the e and falls through to strtod, giving 100000;
    // 3000000000 is read whole but exceeds 32 bits and goes the same way.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    while (end && *end == ' ') ++end;
    if (errno == 0 && end && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) {
        number = static_cast<double>(v);
        return TCellValueKind::Integer;
    }
    number = std::strtod(s, nullptr);
    return TCellValueKind::Float;
}

int BorderStyle(const TcrCellLine& line)
{
    if (!line.Present) return 0;
    switch (line.Style) {
    // The width counts for style 0 alone: 1 gives the thin border and any other width the medium
    // one. The other known styles have one border each, and an unknown style draws nothing.
    case 0: return line.Width == 1 ? 1 : 2;
    case 1: return 3;
    case 2: return 4;
    case 3: return 9;
    case 4: return 12;
    default: return 0;
    }
}

} // namespace Internal

void SetDialogDriver(TDialogDriver driver) { Driver() = std::move(driver); }

TDlgExportXls::TDlgExportXls(int pageCount, std::filesystem::path pageFolder, std::filesystem::path dataFolder,
                             QWidget* parent)
    : QDialog(parent), PageCount(pageCount), PageFolder(std::move(pageFolder))
{
    setObjectName(QStringLiteral("TDlgExportXls"));
    setWindowTitle(QStringLiteral("报表导出为Excel文件"));
    auto* v = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件"), this));
    EdtFile = new QLineEdit(this);
    EdtFile->setObjectName(QStringLiteral("EdtFile"));
    fileRow->addWidget(EdtFile, 1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("指定文件保存路径"));
    fileRow->addWidget(SpeedButton1);
    v->addLayout(fileRow);

    auto* options = new QGroupBox(QStringLiteral("选项"), this);
    auto* ov = new QVBoxLayout(options);
    cbOpenExcel = new QCheckBox(QStringLiteral("完成后打开文件"), options);
    cbOpenExcel->setObjectName(QStringLiteral("cbOpenExcel"));
    cbOpenExcel->setChecked(true);
    CBMultSheet = new QCheckBox(QStringLiteral("使用多个工作表"), options);
    CBMultSheet->setObjectName(QStringLiteral("CBMultSheet"));
    ov->addWidget(cbOpenExcel);
    ov->addWidget(CBMultSheet);
    v->addWidget(options);

    auto* range = new QGroupBox(QStringLiteral("导出范围"), this);
    auto* rg = new QGridLayout(range);
    rbAll = new QRadioButton(QStringLiteral("所有页面"), range);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    RB2 = new QRadioButton(QStringLiteral("选定页面 从          至         页"), range);
    RB2->setObjectName(QStringLiteral("RB2"));
    SptFrom = new Print::TCRSpinEdit(range);
    SptFrom->setObjectName(QStringLiteral("SptFrom"));
    SptEnd = new Print::TCRSpinEdit(range);
    SptEnd->setObjectName(QStringLiteral("SptEnd"));
    for (Print::TCRSpinEdit* s : {SptFrom, SptEnd}) {
        s->MinValue = 0;
        s->MaxValue = pageCount;
        s->setEnabled(false);
    }
    SptFrom->SetValue(1);
    SptEnd->SetValue(pageCount);
    rg->addWidget(rbAll, 0, 0, 1, 3);
    rg->addWidget(RB2, 1, 0);
    rg->addWidget(SptFrom, 1, 1);
    rg->addWidget(SptEnd, 1, 2);
    v->addWidget(range);

    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消&C"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);

    EdtFile->setText(QString::fromStdString((dataFolder / "ExcelReport.xls").string()));
    // Reads the state of RB2 rather than the signal's argument, so one lambda serves both radio
    // buttons, whichever toggles first.
    auto sync = [this] {
        SptFrom->setEnabled(RB2->isChecked());
        SptEnd->setEnabled(RB2->isChecked());
    };
    QObject::connect(rbAll, &QRadioButton::toggled, this, sync);
    QObject::connect(RB2, &QRadioButton::toggled, this, sync);
    QObject::connect(SpeedButton1, &QToolButton::clicked, this, [this] { ChooseFile(); });
    QObject::connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
}

TDlgExportXls::~TDlgExportXls() = default;

void TDlgExportXls::ChooseFile()
{
    const std::string f = Internal::AskExportFile(EdtFile->text().toStdString());
    if (!f.empty()) EdtFile->setText(QString::fromStdString(f));
}

// Turns edges into columns and rows, then places the cells between their edges. An exception is
// reported here and does not reach btOkClick, so the following pages are still converted and the
// file is still saved. Callers that pass `columnEdges` must include the edges of this page, or its
// cells land on neighbouring columns.
void TDlgExportXls::AddPage(TcrModel& page, const std::vector<int>& columnEdges)
{
    const std::vector<PageCell> cells = PageCells(page);
    std::vector<int> cols = columnEdges, rows;
    for (const PageCell& c : cells) {
        if (columnEdges.empty()) {
            cols.push_back(c.L);
            cols.push_back(c.R);
        }
        rows.push_back(c.T);
        rows.push_back(c.B);
        Internal::ProcessMessages();
    }
    cols = Sorted(cols);
    rows = Sorted(rows);
    try {
        TwawXLSWorksheet* sheet = nullptr;
        // With one sheet, the first page creates it and sets paper, margins and orientation for
        // the pages that follow; those are appended to sheet 0.
        if (CBMultSheet->isChecked() || firstPage_) {
            sheet = Workbook.AddSheet();
            sheet->SetName("第" + std::to_string(pageNo_) + "页");
            TwawXLSPageSetup& ps = sheet->PageSetup();
            ps.PaperSize = 10;
            ps.FitToPagesTall = 1;
            ps.FitToPagesWide = 1;
            // The page file keeps its margins in millimetres; the workbook
            // wants inches.
            ps.LeftMargin = page.LeftMargin / 25.4;
            ps.TopMargin = page.TopMargin / 25.4;
            ps.RightMargin = page.RightMargin / 25.4;
            ps.BottomMargin = page.BottomMargin / 25.4;
            ps.HeaderMargin = ps.FooterMargin = 0;
            ps.Orientation = page.Orientation != 0 ? 1 : 0;
        } else {
            sheet = Workbook.Sheet(0);
        }
        // Column k lies between edges k-1 and k, and column 0 is the blank strip left of the first
        // edge. Edges {10, 50, 90} give widths 10, 40 and 40. Rows are built the same way, moved
        // down by rowOffset_.
        for (std::size_t k = 0; k < cols.size(); ++k)
            sheet->Cols(static_cast<int>(k))->SetPixelWidth(k == 0 ? cols[0] : cols[k] - cols[k - 1]);
        for (std::size_t k = 0; k < rows.size(); ++k)
            sheet->Rows(static_cast<int>(k) + rowOffset_)->SetPixelHeight(k == 0 ? rows[0] : rows[k] - rows[k - 1]);
        // Kept before the offset moves on, since this page's cells are still placed from the old
        // value. A first page with 5 row edges takes rows 0 to 4, so the second starts at row 5,
        // where the break is set.
        const int top = rowOffset_;
        if (CBMultSheet->isChecked()) {
            rowOffset_ = 0;
        } else {
            rowOffset_ += static_cast<int>(rows.size());
            sheet->AddPageBreak(rowOffset_);
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Internal::ProcessMessages();
            const PageCell& pc = cells[i];
            // A cell that fully encloses a later one is skipped, because their ranges would
            // overlap on the sheet. Of two cells with the same rectangle the later one stays.
            bool containsLater = false;
            for (std::size_t j = i + 1; j < cells.size() && !containsLater; ++j) {
                const PageCell& o = cells[j];
                containsLater = o.L >= pc.L && o.T >= pc.T && o.R <= pc.R && o.B <= pc.B;
            }
            if (containsLater) continue;
            // The column that starts at an edge has that edge's index plus one; the column that
            // ends there has the index itself. With edges {10, 50, 90}, a cell from 10 to 90
            // covers columns 1 to 2. A cell without width or height gets r < l or b < t and is
            // passed over.
            const int l = IndexOf(cols, pc.L) + 1, r = IndexOf(cols, pc.R);
            const int t = IndexOf(rows, pc.T) + 1 + top, b = IndexOf(rows, pc.B) + top;
            if (r < l || b < t) continue;
            TwawXLSRange* range = sheet->GetRange(l, t, r, b);
            TcrCell& c = *pc.Cell;
            if (c.Text.empty()) c.Text = " ";
            TwawXLSStyle& st = range->Style();
            st.Font.Name = c.LogFont.FaceName();
            const int h = std::abs(c.LogFont.lfHeight);
            // Pixels at 96 to the inch become points: a height of 16 gives 12, and a height of 0
            // counts as 12 pixels, which is 9 points.
            st.Font.Size = std::max(1, static_cast<int>(std::lround((h == 0 ? 12 : h) * 72.0 / 96)));
            st.Font.Bold = c.LogFont.lfWeight >= 600;
            st.Font.Italic = c.LogFont.lfItalic != 0;
            st.Font.Underline = c.LogFont.lfUnderline != 0;
            st.Font.StrikeOut = c.LogFont.lfStrikeOut != 0;
            st.Font.Charset = c.LogFont.lfCharSet;
            st.Font.Color = clWindowText;
            st.VerticalAlignment = static_cast<std::uint8_t>(std::clamp(c.VertAlign, 0, 2));
            st.HorizontalAlignment = static_cast<std::uint8_t>(std::clamp(c.HorzAlign, 0, 2) + 1);
            st.WrapText = c.WrapText;
            double number = 0;
            // A web page holds texts: the figures as the page shows them.
            switch (textsOnly_ ? Internal::TCellValueKind::Text : Internal::CellValueKind(c.Text, number, st.Format)) {
            case Internal::TCellValueKind::Text: range->SetText(c.Text); break;
            case Internal::TCellValueKind::Float: range->SetFloat(number); break;
            case Internal::TCellValueKind::Integer: range->SetInteger(static_cast<std::int32_t>(number)); break;
            }
            // Each side from its own line.
            const TcrCellLine* sides[4] = {&c.BottomLine, &c.LeftLine, &c.RightLine, &c.TopLine};
            const int kinds[4] = {wawfmt::wawEdgeBottom, wawfmt::wawEdgeLeft, wawfmt::wawEdgeRight, wawfmt::wawEdgeTop};
            for (int k = 0; k < 4; ++k) {
                TwawXLSBorder& bd = st.Borders[kinds[k]];
                bd.LineStyle = static_cast<std::uint8_t>(Internal::BorderStyle(*sides[k]));
                bd.Weight = 1;
                bd.Color = 0;
            }
            st.FillPattern = 17;
            st.PatternColor = c.BackColor;
            st.BackgroundColor = 0xFFFFFF;
        }
    } catch (const std::exception& e) {
        ShowMsgBox(std::string("导出到Excel时出错!") + e.what() + "可能是文件已经打开，没有关闭！", MB_OK | MB_ICONERROR);
    }
    firstPage_ = false;
    ++pageNo_;
}

void TDlgExportXls::SaveFile(const std::string& fileName)
{
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    if (IsXls(fileName)) {
        // Built in full beside the target, then put in its place, so a
        // failure leaves no partial file under the name.
        const fs::path part = target.string() + ".part";
        try {
            TwawExcelWriter().Save(Workbook, part.string());
            fs::rename(part, target);
        } catch (...) {
            std::error_code ec;
            fs::remove(part, ec);
            throw;
        }
        return;
    }
    std::error_code ec;
    // Noted before writing: after a failure, only what this call created is removed, and a file or
    // folder that was there before stays. For "report.html" the folder is "report_files".
    const bool hadFile = fs::exists(target, ec);
    const fs::path folder = target.parent_path() / (target.stem().string() + "_files");
    const bool hadFolder = fs::exists(folder, ec);
    try {
        TwawHTMLWriter().Save(Workbook, fileName);
    } catch (...) {
        if (!hadFile) fs::remove(target, ec);
        if (!hadFolder) fs::remove_all(folder, ec);
        throw;
    }
}

// Returns false before any work for bad input. After that the dialog is accepted even when the
// export ended with a reported error; the outcome is told by Exported, which ExportFormatExcel
// checks.
bool TDlgExportXls::btOkClick()
{
    const std::string file = EdtFile->text().trimmed().toStdString();
    if (file.empty()) {
        ShowInfoBox("请输入文件名!");
        return false;
    }
    if (RB2->isChecked() && SptEnd->AsInteger() < SptFrom->AsInteger()) {
        ShowInfoBox("请正确输入选定页面。");
        return false;
    }
    ShowProgress(std::abs(SptEnd->AsInteger() - SptFrom->AsInteger()) + 1);
    try {
        if (rbAll->isChecked()) {
            SptFrom->SetValue(1);
            SptEnd->SetValue(PageCount);
        }
        const int from = SptFrom->AsInteger(), to = SptEnd->AsInteger();
        rowOffset_ = 0;
        firstPage_ = true;
        pageNo_ = 1;
        textsOnly_ = !IsXls(file);
        auto pagePath = [this](int d) { return (PageFolder / (std::to_string(d) + ".tmp")).string(); };
        // One sheet: every page uses the columns of all pages together.
        std::vector<int> columns;
        if (!CBMultSheet->isChecked()) {
            for (int d = std::max(from, 1); d <= std::min(to, PageCount); ++d) {
                // Loaded for its edges alone and dropped again; the pages are loaded a second time
                // for conversion. Without this pass a column edge found on page 3 would be missing
                // when page 1 has already been laid out.
                TReportControl rpt;
                rpt.PageCount = to;
                rpt.LoadFile(pagePath(d));
                for (const PageCell& c : PageCells(rpt.Model())) {
                    columns.push_back(c.L);
                    columns.push_back(c.R);
                }
            }
            columns = Sorted(columns);
        }
        TReportControl rpt;
        rpt.PageCount = to;
        for (int d = from; d <= to; ++d) {
            if (d >= 1 && d <= rpt.PageCount) rpt.LoadFile(pagePath(d));
            AddPage(rpt.Model(), columns);
        }
        SaveFile(file);
        // Set right after the save, so a failure to open the file still counts as a finished
        // export.
        Exported = true;
        if (cbOpenExcel->isChecked()) ShellOpen(file);
    } catch (const std::exception& e) {
        ShowMsgBox(std::string("导出到Excel时出错!") + e.what(), MB_OK | MB_ICONERROR);
    }
    CloseProgress();
    accept();
    return true;
}

bool ExportFormatExcel(int pageCount, const std::filesystem::path& pageFolder, const std::filesystem::path& dataFolder)
{
    // The dialog needs the hosting program's window system.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    TDlgExportXls dlg(pageCount, pageFolder, dataFolder, QApplication::activeWindow());
    const int result = Driver() ? Driver()(dlg) : dlg.exec();
    // A failed write is reported as a failure, whatever button ended the
    // dialog.
    return result == QDialog::Accepted && dlg.Exported;
}

} // namespace sheetex
