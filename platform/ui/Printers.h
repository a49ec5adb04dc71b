// The printer stand-in: a built-in PDF printer (always there) and the
// system's CUPS printers, paper sizes by the class library's paper codes,
// orientation, margins, copies, and a document of pages drawn on a TCanvas.
//
//     Printer()->PrinterIndex = 0;            // the PDF printer
//     Printer()->FileName = "/tmp/out.pdf";   // empty: a save dialog asks
//     Printer()->PaperSize = DMPAPER_A4;
//     if (Printer()->BeginDoc()) {
//         Printer()->Canvas->TextOut(100, 100, "合计");
//         Printer()->NewPage(); ...
//         Printer()->EndDoc();
//     }
//
// Coordinates are device pixels at Resolution dots per inch; the origin is
// the top left corner inside the margins.
#pragma once
#include "Graphics.h"
#include "Property.h"
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;

constexpr int DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_EXECUTIVE = 7, DMPAPER_A3 = 8,
              DMPAPER_A4 = 9, DMPAPER_A5 = 11, DMPAPER_B4 = 12, DMPAPER_B5 = 13,
              DMPAPER_ENV_10 = 20, DMPAPER_A6 = 70, DMPAPER_P16K = 93, DMPAPER_P32K = 94,
              DMPAPER_P32KBIG = 95, DMPAPER_USER = 256;

struct TPaperInfo {
    int Code = 0;
    std::string Name;
    double WidthMM = 0;    // portrait
    double HeightMM = 0;
};
// The known paper codes with their sizes in millimetres.
const std::vector<TPaperInfo>& PaperTable();
// nullptr for an unknown code.
const TPaperInfo* FindPaper(int code);

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;

    // The name of the built-in PDF printer (always index 0).
    static std::string PdfPrinterName();
    // The PDF printer, then the CUPS printers Qt finds.
    std::vector<std::string> Printers() const { return printers_; }
    void Refresh();
    int GetPrinterIndex() const { return index_; }
    // Raises an Exception for an index outside the list.
    void SetPrinterIndex(const int& i);
    TProperty<&TPrinter::GetPrinterIndex, &TPrinter::SetPrinterIndex> PrinterIndex{this};
    std::string PrinterName() const;
    bool IsPdf() const { return index_ == 0; }

    int GetPaperSize() const { return paper_; }
    // Raises an Exception for an unknown code; DMPAPER_USER takes the
    // size given by SetCustomPaper.
    void SetPaperSize(const int& code);
    TProperty<&TPrinter::GetPaperSize, &TPrinter::SetPaperSize> PaperSize{this};
    void SetCustomPaper(double widthMM, double heightMM);
    TPrinterOrientation GetOrientation() const { return orientation_; }
    void SetOrientation(const TPrinterOrientation& o);
    TProperty<&TPrinter::GetOrientation, &TPrinter::SetOrientation> Orientation{this};
    // The paper as it lies (landscape swaps the sides), in millimetres.
    double PaperWidthMM() const;
    double PaperHeightMM() const;
    void SetMargins(double leftMM, double topMM, double rightMM, double bottomMM);
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    int Copies = 1;
    int Resolution = 600;
    std::string Title;
    // The PDF file; when empty, BeginDoc asks with a save dialog.
    std::string FileName;

    // The printable area in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    int PageNumber() const { return page_; }
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }
    TCanvas* const Canvas;

    // False when the user cancels the choice of the PDF file. Raises
    // EFileError when the file cannot be written and Exception when the
    // printer cannot start.
    bool BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the document and, for PDF, removes the partial file.
    void Abort();

private:
    void applyLayout();
    std::vector<std::string> printers_;
    int index_ = 0;
    int paper_ = DMPAPER_A4;
    double customW_ = 210, customH_ = 297;
    TPrinterOrientation orientation_ = poPortrait;
    int page_ = 0;
    bool printing_ = false, aborted_ = false, layoutDirty_ = false;
    std::string outputFile_;
    std::unique_ptr<QPagedPaintDevice> device_;
    std::unique_ptr<QPainter> painter_;
};

// The program's printer object.
TPrinter* Printer();
