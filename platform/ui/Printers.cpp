// The printer stand-in over QPdfWriter (PDF files) and QPrinter (CUPS).
#include "Printers.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "QtText.h"
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

using karst::ui::Q;
using karst::ui::S;

// The table is built on the first call and then stays put until the program ends, so the pointers
// FindPaper returns into it remain good. Sides are given as portrait. The DMPAPER_USER row lets
// FindPaper accept that code and supplies its name; its size is replaced by customW_ and customH_.
const std::vector<TPaperInfo>& PaperTable()
{
    static const std::vector<TPaperInfo> table = {
        {DMPAPER_LETTER, "Letter", 215.9, 279.4}, {DMPAPER_LEGAL, "Legal", 215.9, 355.6},
        {DMPAPER_EXECUTIVE, "Executive", 184.2, 266.7}, {DMPAPER_A3, "A3", 297, 420},
        {DMPAPER_A4, "A4", 210, 297}, {DMPAPER_A5, "A5", 148, 210},
        {DMPAPER_B4, "B4 (JIS)", 257, 364}, {DMPAPER_B5, "B5 (JIS)", 182, 257},
        {DMPAPER_ENV_10, "信封 #10", 104.8, 241.3}, {DMPAPER_A6, "A6", 105, 148},
        {DMPAPER_P16K, "16开", 146, 215}, {DMPAPER_P32K, "32开", 97, 151},
        {DMPAPER_P32KBIG, "大32开", 97, 151}, {DMPAPER_USER, "自定义", 210, 297}};
    return table;
}

// SetPaperSize uses this as its test for a valid code. paper_ therefore holds a code from the
// table, and the size methods can use the pointer without a null check.
const TPaperInfo* FindPaper(int code)
{
    for (const auto& p : PaperTable())
        if (p.Code == code) return &p;
    return nullptr;
}

TPrinter::TPrinter() : Canvas(new TCanvas) { Refresh(); }

TPrinter::~TPrinter()
{
    // A document still open here is given up, not finished. This has to come before Canvas is
    // deleted, because Abort detaches it.
    if (printing_) Abort();
    delete Canvas;
}

std::string TPrinter::PdfPrinterName() { return "PDF 文件"; }

void TPrinter::Refresh()
{
    // The choice is carried over by name, since an index may mean another printer once the list is
    // rebuilt. If the name is gone, the PDF printer at index 0 is taken.
    std::string current = index_ >= 0 && index_ < int(printers_.size()) ? printers_[size_t(index_)] : std::string();
    printers_ = {PdfPrinterName()};
    for (const QString& n : QPrinterInfo::availablePrinterNames()) printers_.push_back(S(n));
    index_ = 0;
    for (size_t i = 0; i < printers_.size(); ++i)
        if (printers_[i] == current) index_ = int(i);
}

void TPrinter::SetPrinterIndex(const int& i)
{
    if (printing_) throw Exception("打印过程中不能更换打印机");
    // -1 stands for the default choice, which is the PDF printer here.
    if (i == -1) {
        index_ = 0;
        return;
    }
    if (i < 0 || i >= int(printers_.size())) throw Exception("打印机索引越界 (" + std::to_string(i) + ")");
    index_ = i;
}

std::string TPrinter::PrinterName() const { return printers_[size_t(index_)]; }

void TPrinter::SetPaperSize(const int& code)
{
    if (!FindPaper(code)) throw Exception("不支持的纸张 (" + std::to_string(code) + ")");
    paper_ = code;
    layoutDirty_ = true;
}

void TPrinter::SetCustomPaper(double w, double h)
{
    // The test is written as a negated "all in range" so that NaN, for which each comparison is
    // false, is refused as well.
    if (!(w > 1 && h > 1 && w < 10000 && h < 10000)) throw Exception("纸张尺寸无效");
    customW_ = w;
    customH_ = h;
    paper_ = DMPAPER_USER;
    layoutDirty_ = true;
}

void TPrinter::SetOrientation(const TPrinterOrientation& o)
{
    orientation_ = o;
    layoutDirty_ = true;
}

double TPrinter::PaperWidthMM() const
{
    const TPaperInfo* p = FindPaper(paper_);
    double w = paper_ == DMPAPER_USER ? customW_ : p->WidthMM, h = paper_ == DMPAPER_USER ? customH_ : p->HeightMM;
    // The sides are sorted first, so it does not matter which way round a custom size was given:
    // 300 x 200 is 200 wide in portrait and 300 wide in landscape.
    return orientation_ == poLandscape ? std::max(w, h) : std::min(w, h);
}

double TPrinter::PaperHeightMM() const
{
    const TPaperInfo* p = FindPaper(paper_);
    double w = paper_ == DMPAPER_USER ? customW_ : p->WidthMM, h = paper_ == DMPAPER_USER ? customH_ : p->HeightMM;
    return orientation_ == poLandscape ? std::min(w, h) : std::max(w, h);
}

void TPrinter::SetMargins(double l, double t, double r, double b)
{
    MarginLeft = std::max(0.0, l);
    MarginTop = std::max(0.0, t);
    MarginRight = std::max(0.0, r);
    MarginBottom = std::max(0.0, b);
    layoutDirty_ = true;
}

int TPrinter::PageWidth() const
{
    // Millimetres to inches to dots: A4 portrait without margins at 600 dpi gives 210 / 25.4 * 600
    // = 4960.6, rounded to 4961.
    return int(std::lround((PaperWidthMM() - MarginLeft - MarginRight) / 25.4 * Resolution));
}

int TPrinter::PageHeight() const
{
    return int(std::lround((PaperHeightMM() - MarginTop - MarginBottom) / 25.4 * Resolution));
}

void TPrinter::applyLayout()
{
    const TPaperInfo* p = FindPaper(paper_);
    double w = paper_ == DMPAPER_USER ? customW_ : p->WidthMM, h = paper_ == DMPAPER_USER ? customH_ : p->HeightMM;
    // QPageSize wants the portrait sides; the orientation passed to the layout below does the
    // turning.
    QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, Q(p->Name), QPageSize::ExactMatch);
    QPageLayout layout(size, orientation_ == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(MarginLeft, MarginTop, MarginRight, MarginBottom), QPageLayout::Millimeter);
    // In full page mode the painter's origin is the paper's corner, so the margins are added just
    // once, by the translate in BeginDoc.
    layout.setMode(QPageLayout::FullPageMode);
    device_->setPageLayout(layout);
    layoutDirty_ = false;
}

bool TPrinter::BeginDoc()
{
    if (printing_) throw Exception("打印机正在打印");
    aborted_ = false;
    page_ = 0;
    if (IsPdf()) {
        std::string file = FileName;
        if (file.empty()) {
            TSaveDialog dlg(nullptr);
            dlg.Filter = "PDF 文件|*.pdf";
            dlg.DefaultExt = "pdf";
            dlg.Title = Title.empty() ? "打印到文件" : Title;
            if (!dlg.Execute()) return false;
            file = dlg.FileName;
        }
        {
            // Opening the file for writing reports a bad path with its reason before any writer
            // exists. It also creates or empties the file. The block closes it again before
            // QPdfWriter opens it.
            QFile probe(Q(file));
            if (!probe.open(QIODevice::WriteOnly)) throw EFileError("无法写入文件“" + file + "”：" + S(probe.errorString()));
        }
        auto writer = std::make_unique<QPdfWriter>(Q(file));
        writer->setResolution(Resolution);
        writer->setTitle(Q(Title));
        writer->setCreator(QStringLiteral("Yunshan"));
        outputFile_ = file;
        device_ = std::move(writer);
    } else {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(Q(PrinterName()));
        printer->setResolution(Resolution);
        printer->setCopyCount(std::max(1, Copies));
        printer->setDocName(Q(Title));
        printer->setFullPage(true);
        if (!printer->isValid()) throw Exception("打印机“" + PrinterName() + "”不可用");
        outputFile_.clear();
        device_ = std::move(printer);
    }
    // The layout must be on the device before the painter begins, so that the first page already
    // has it.
    applyLayout();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_.get())) {
        // The painter goes before the device it was made for. printing_ is still false here, so
        // BeginDoc can be called again after the exception.
        painter_.reset();
        device_.reset();
        throw Exception("无法开始打印到“" + (outputFile_.empty() ? PrinterName() : outputFile_) + "”");
    }
    // The origin sits inside the margins, as the printable area does.
    painter_->translate(MarginLeft / 25.4 * device_->logicalDpiX(), MarginTop / 25.4 * device_->logicalDpiY());
    Canvas->Attach(painter_.get());
    printing_ = true;
    page_ = 1;
    return true;
}

void TPrinter::NewPage()
{
    if (!printing_) throw Exception("打印机没有在打印");
    // Paper or orientation changed during a page waits until here and is handed to the device
    // before the new page starts.
    if (layoutDirty_) applyLayout();
    // The transform holds the margin offset set in BeginDoc; it is put back so that the new page
    // has the same origin.
    QTransform t = painter_->transform();
    device_->newPage();
    painter_->setTransform(t);
    ++page_;
}

void TPrinter::EndDoc()
{
    if (!printing_) return;
    // The canvas lets go of the painter first, then the painter ends the document, and the device
    // it paints on is freed last.
    Canvas->Detach();
    painter_->end();
    painter_.reset();
    device_.reset();
    printing_ = false;
}

void TPrinter::Abort()
{
    if (!printing_) return;
    Canvas->Detach();
    // Only a QPrinter has a job to abort. For PDF the cast gives null, and the file is removed
    // below once the writer has been destroyed.
    if (auto* p = dynamic_cast<QPrinter*>(device_.get())) p->abort();
    painter_->end();
    painter_.reset();
    device_.reset();
    if (!outputFile_.empty()) QFile::remove(Q(outputFile_));
    printing_ = false;
    aborted_ = true;
}

TPrinter* Printer()
{
    // Created on the first call and owned by this function; callers must not delete it.
    static TPrinter p;
    return &p;
}
