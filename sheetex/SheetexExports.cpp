// Data-set, dBASE and grid exports.
#include "SheetexExports.h"

#include "SheetexCommon.h"
#include "dbf_database.h"
#include "fuProgressbar.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Gbk.h"
#include "platform/core/Host.h"
#include "platform/data/ClientDataSet.h"
#include "tvk_ExportXlsfrm.h"
#include "tvk_wawBIFF8.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace sheetex {

namespace {

const char* kSaveFailed = "保存文件时失败，可能是数据已导出，请关闭Excel后再执行导出操作";
const char* kSystemCaption = "系统提示";

std::mutex g_lock;
std::string g_lastFile;
std::function<void(int)> g_showProgress;
std::function<void()> g_closeProgress;

void SetLastFile(const std::string& f)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_lastFile = f;
}

// Shows the progress window for the length of one export.
class Progress {
public:
    explicit Progress(int max)
    {
        std::lock_guard<std::mutex> g(g_lock);
        close_ = g_closeProgress;
        if (g_showProgress) {
            g_showProgress(max);
        } else {
            ShowProgress(max);
            close_ = [] { CloseProgress(); };
        }
    }
    ~Progress()
    {
        if (close_) close_();
    }

private:
    std::function<void()> close_;
};

// The data set of a packet, or the placeholder of one blank record.
std::unique_ptr<TClientDataSet> MakeDataSet(const TDataPacket* p, const char* placeholder)
{
    auto ds = std::make_unique<TClientDataSet>();
    if (p && p->ColumnCount() > 0) {
        ds->SetData(*p);
    } else {
        ds->FieldDefs().Add(placeholder, TFieldType::ftString, 5);
        ds->CreateDataSet();
        ds->AppendRecord({Variant(" ")});
    }
    ds->First();
    return ds;
}

std::string FieldText(const TField* f) { return f->IsNull() ? std::string() : f->AsString(); }

// The text file of a report, in the system code page (GBK). A text holding
// a character GBK lacks (a customer named with 䶮, an emoji in a memo)
// would come out with "?" in its place; such a file is written as Unicode
// text instead, UTF-16 with its byte-order mark, which spreadsheet programs
// read as they read the code page's.
bool WriteText(const std::string& file, const std::string& utf8)
{
    std::string bytes;
    if (gbk::holds(utf8)) {
        bytes = gbk::fromUtf8(utf8);
    } else {
        const std::u16string units = QString::fromStdString(utf8).toStdU16String();
        bytes.reserve(2 + 2 * units.size());
        bytes += "\xFF\xFE";
        for (const char16_t u : units) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

void EnsureDataDir()
{
    std::error_code ec;
    std::filesystem::create_directories(ModuleDataDir(), ec);
}

void ShowSaveFailed(const std::string& reason)
{
    MessageBox(std::string(kSaveFailed) + "\n" + reason, kSystemCaption, MB_OK | MB_ICONERROR);
}

bool SaveWorkbook(TwawXLSWorkbook& book, const std::string& file)
{
    try {
        TwawExcelWriter w;
        w.Save(book, file);
        return true;
    } catch (const Exception& e) {
        ShowSaveFailed(e.what());
        return false;
    }
}

TwawXLSWorksheet* ExportSheet(TwawXLSWorkbook& book)
{
    TwawXLSWorksheet* s = book.AddSheet();
    s->SetName("导出数据");
    TwawXLSPageSetup& ps = s->PageSetup();
    ps.PaperSize = 9;
    ps.LeftMargin = ps.RightMargin = ps.TopMargin = ps.BottomMargin = 0.5;
    ps.PrintGridLines = true;
    return s;
}

void PutText(TwawXLSWorksheet* s, int col, int row, std::string_view text)
{
    s->GetRange(col, row, col, row)->SetText(text);
}

// The widest line of each column, in characters (a Chinese one counts two).
class ColumnWidths {
public:
    void Note(int col, std::string_view text)
    {
        if (col < 0) return;
        if (widths_.size() <= static_cast<std::size_t>(col)) widths_.resize(static_cast<std::size_t>(col) + 1, 0);
        std::size_t from = 0;
        while (from <= text.size()) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            widths_[static_cast<std::size_t>(col)] =
                std::max(widths_[static_cast<std::size_t>(col)], gbk::byteLength(text.substr(from, end - from)));
            from = end + 1;
        }
    }
    // Columns narrower than their widest value (and a little room) are
    // widened, so that every value shows whole.
    void Apply(TwawXLSWorksheet* s) const
    {
        constexpr int kMostChars = 255;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            const int chars = static_cast<int>(std::min<std::size_t>(widths_[c] + 2, kMostChars));
            if (chars * 256 > wawfmt::kDefaultColWidth) s->Cols(static_cast<int>(c))->Width = chars * 256;
        }
    }

private:
    std::vector<std::size_t> widths_;
};

// A body value: text, or a number when the whole text reads as one.
void PutValue(TwawXLSWorksheet* s, int col, int row, std::string text, ColumnWidths& widths)
{
    text = CleanCellText(text);
    if (text.empty()) text = " ";
    TwawXLSRange* r = s->GetRange(col, row, col, row);
    widths.Note(col, text);
    // A code with a leading zero ("01", "0401") is no number: it stays text,
    // as does one of more digits than a number keeps (a bank account).
    const bool code = text.size() > 1 && text[0] == '0' && text[1] != '.';
    // A rate the window shows as a percentage ("82.83%") is the number it
    // stands for, so that it sums and sorts like the figures beside it.
    const bool percent = text.size() > 1 && text.back() == '%';
    const std::string_view figure = percent ? std::string_view(text).substr(0, text.size() - 1) : std::string_view(text);
    if (text == " " || code || !IsNumberText(figure, false) || !NumberKeepsDigits(figure)) {
        r->SetText(text);
        return;
    }
    // Shown as the window showed it: its decimals ("25.00"), its percent
    // sign, every digit of a long whole number.
    double number = 0;
    std::string format;
    Internal::CellValueKind(text, number, format);
    r->SetFloat(number);
    if (!format.empty()) r->Style().Format = std::move(format);
}

// A value that a spreadsheet program reading the text file would change
// gets a mark in front that keeps it the text it was: a code with a leading
// zero ("0123"; with exceptDecimal not "0.5"); a text it would run as a
// formula ("=1+1", "@SUM(A1)", or a sign before no number: "+86 138",
// "-退货"); a number of more digits than a spreadsheet number keeps (a
// bank account of 19 digits, an identity number of 18), whose last digits
// it would turn into zeros. Numbers keep their sign.
std::string MarkedAsText(std::string v, char mark, bool exceptDecimal)
{
    const bool zeroCode = v.size() > 1 && v[0] == '0' && !(exceptDecimal && v[1] == '.');
    const bool number = IsNumberText(v, false);
    const bool formula = !v.empty() && (v[0] == '=' || v[0] == '@' || ((v[0] == '+' || v[0] == '-') && v.size() > 1 && !number));
    if (zeroCode || formula || (number && !NumberKeepsDigits(v))) v.insert(v.begin(), mark);
    return v;
}

} // namespace

namespace Internal {

std::string TsvField(std::string_view text)
{
    std::string r = CleanCellText(text);
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

std::string ReportFileName(const std::string& given)
{
    if (!given.empty()) return given;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    const auto dir = karst::UserHome();
    auto path = dir / (std::string("Report") + stamp + ".xls");
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = dir / (std::string("Report") + stamp + "_" + std::to_string(n) + ".xls");
    return path.string();
}

} // namespace Internal

std::string LastExportFile()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_lastFile;
}

void SetProgressHandlers(std::function<void(int)> show, std::function<void()> close)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_showProgress = std::move(show);
    g_closeProgress = std::move(close);
}

bool ExportExcelText(const TDataPacket* headPacket, const TDataPacket* bodyPacket, bool openFile,
                     const std::string& fileName)
{
    auto head = MakeDataSet(headPacket, "无表头数据");
    auto body = MakeDataSet(bodyPacket, "无表体数据");
    Progress progress(100);
    const std::string file = Internal::ReportFileName(fileName);
    std::string text;
    for (int i = 0; i < head->FieldCount(); ++i) {
        const TField* f = head->Fields(i);
        text += Internal::TsvField(f->FieldName()) + ":" + Internal::TsvField(FieldText(f)) + "\r\n";
    }
    for (int i = 0; i < body->FieldCount(); ++i) {
        if (i) text += '\t';
        text += Internal::TsvField(body->Fields(i)->FieldName());
    }
    text += "\r\n";
    int n = 0;
    for (body->First(); !body->Eof(); body->Next()) {
        for (int i = 0; i < body->FieldCount(); ++i) {
            if (i) text += '\t';
            text += MarkedAsText(Internal::TsvField(FieldText(body->Fields(i))), '\x7F', true);
        }
        text += "\r\n";
        if (++n % 256 == 0) Internal::ProcessMessages();
    }
    if (!WriteText(file, text)) {
        MessageBox(kSaveFailed, kSystemCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    SetLastFile(file);
    if (openFile) ShellOpen(file);
    return true;
}

bool WAWExportExcel(const TDataPacket* headPacket, const TDataPacket* bodyPacket, bool openFile, const std::string& fileName)
{
    auto head = MakeDataSet(headPacket, "无表头数据");
    auto body = MakeDataSet(bodyPacket, "无表体数据");
    Progress progress(body->RecordCount());
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = ExportSheet(book);
    const int h = head->FieldCount();
    for (int i = 0; i < h; ++i) PutText(s, 0, i, head->Fields(i)->FieldName() + ":" + FieldText(head->Fields(i)));
    ColumnWidths widths;
    for (int c = 0; c < body->FieldCount(); ++c) {
        PutText(s, c, h, body->Fields(c)->FieldName());
        widths.Note(c, body->Fields(c)->FieldName());
    }
    int n = 0;
    for (body->First(); !body->Eof(); body->Next(), ++n) {
        for (int c = 0; c < body->FieldCount(); ++c) PutValue(s, c, h + 1 + n, FieldText(body->Fields(c)), widths);
        if (n % 256 == 255) Internal::ProcessMessages();
    }
    widths.Apply(s);
    const std::string file = Internal::ReportFileName(fileName);
    if (!SaveWorkbook(book, file)) return false;
    SetLastFile(file);
    if (openFile) ShellOpen(file);
    return true;
}

bool DBFExportExcel()
{
    const std::string dir = ModuleDataDir().string();
    DATABASEFILE rows, header;
    if (rows.f_open(dir, "table_m1.dbf", "READONLY") != 0 || header.f_open(dir, "Table_b1.dbf", "READONLY") != 0) {
        if (rows.IsOpen()) rows.f_Close();
        if (header.IsOpen()) header.f_Close();
        return false;
    }
    // A sheet holds 256 columns of 65,536 rows. A table beyond them is
    // refused before its records are read: a few hundred kilobytes of
    // records under two thousand fields of length 0 made the export fill
    // hundreds of thousands of rows of cells, for many minutes and many
    // gigabytes, only to refuse the sheet when saving it.
    TwawXLSWorkbook book;
    TwawXLSWorksheet* s = ExportSheet(book);
    const int h = header.FieldCount();
    auto beyondSheet = [&] {
        ShowSaveFailed(Internal::SheetBeyondLimitsText(s->Name()));
        rows.f_Close();
        header.f_Close();
        return false;
    };
    if (rows.FieldCount() > wawfmt::kMaxCols || h >= wawfmt::kMaxRows) return beyondSheet();
    Progress progress(rows.RecCount());
    for (int c = 1; c <= h; ++c) PutText(s, 0, c - 1, header.FieldNoName(c) + ":" + header.FieldNoText(c));
    ColumnWidths widths;
    for (int d = 1; d <= rows.FieldCount(); ++d) {
        PutText(s, d - 1, h, rows.FieldNoName(d));
        widths.Note(d - 1, rows.FieldNoName(d));
    }
    // A table whose header counts more records than the file holds (a
    // copy cut short, a damaged header) ends at the first record that
    // cannot be read: the reader has said so once, and the rows read so
    // far are exported.
    bool readable = rows.GotoTop();
    for (int e = 1; readable && e <= rows.RecCount(); ++e) {
        if (h + e >= wawfmt::kMaxRows) return beyondSheet();
        for (int i = 0; i < rows.FieldCount(); ++i) PutValue(s, i, h + e, rows.FieldNoText(i + 1), widths);
        readable = rows.Next();
        if (e % 256 == 0) Internal::ProcessMessages();
    }
    widths.Apply(s);
    rows.f_Close();
    header.f_Close();
    const std::string file = (ModuleDataDir() / "ExportExcel.xls").string();
    if (!SaveWorkbook(book, file)) return false;
    SetLastFile(file);
    ShellOpen(file);
    return true;
}

bool GExportExcel(const TStringGridSource& grid, bool askFile, const std::string& fileName, bool openFile)
{
    if (grid.RowBound < 1 || !grid.Cells) return false;
    std::string file;
    if (!askFile) {
        EnsureDataDir();
        file = (ModuleDataDir() / "ExportExcel.xls").string();
    } else {
        if (fileName.empty()) return false;
        file = fileName;
        if (std::filesystem::path(file).extension() != ".xls") file += ".xls";
        if (std::filesystem::exists(file) &&
            MessageBox("文件已存在是否需要覆盖？", "提示信息！", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    // Titles and data both from column 1: column 0 is the grid's fixed column.
    std::string text;
    for (int row = 0; row <= grid.RowBound; ++row) {
        for (int col = 1; col <= grid.ColBound; ++col) {
            std::string v = grid.Cells(col, row);
            if (row > 0) v = MarkedAsText(v, '\x1B', false);
            if (col > 1) text += '\t';
            text += Internal::TsvField(v);
        }
        text += "\r\n";
        if (row % 256 == 255) Internal::ProcessMessages();
    }
    if (!WriteText(file, text)) {
        MessageBox(kSaveFailed, kSystemCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    SetLastFile(file);
    if (openFile) ShellOpen(file);
    return true;
}

} // namespace sheetex
