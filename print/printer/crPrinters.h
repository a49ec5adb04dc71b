// The printer layer of the report library: the list of printers
// (`crPrinters`) with each printer's paper and bin lists, the built-in paper
// table, and the one printer object (`crPrinter`) that applies a page
// setting and runs print documents.
//
// The list always begins with "默认打印机" (the printing system's default
// printer, else the PDF printer) and "虚拟打印机" (the built-in paper table,
// no device); the installed printers follow: the PDF printer, then the CUPS
// queues. What a printer offers comes from a capability source (PDF and
// CUPS adapters; tests install a fake) and is normalised so that every
// printer lists the same program papers 800..806 and ends with the custom
// paper 256. Device modes, printer forms and driver dialogs have no
// counterpart here: a paper reaches the device at its exact size.
//
// Units: paper sizes in 0.1 mm, grid pixels at 96 per inch.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QPainter;

namespace Print {

// ---- paper table ---------------------------------------------------------------
struct TPaperEntry {
    int Code = 0;
    std::string Name;
    int Width = 0, Height = 0;   // 0.1 mm, portrait
};
// The 67 built-in papers (Windows codes 1..47, 50..68, then 256 custom).
const std::vector<TPaperEntry>& BuiltInPapers();
// The seven program papers 800..806.
const std::vector<TPaperEntry>& ProgramPapers();
// The built-in name of a code; "自定义纸张" for 256; "Unknown" otherwise.
std::string StandardPaperName(int code);
// The built-in size of a code; 0 x 0 for codes outside the table.
void StandardPaperSize(int code, int& width, int& height);
// "200 x 300 mm" for 2000 x 3000.
std::string PaperSizeName(int width, int height);
inline constexpr const char* kCustomPaperName = "自定义纸张";
inline constexpr int kCustomPaperCode = 256;
inline constexpr int kAnyBin = 65535;

// Screen pixels (96 per inch) to 0.1 mm: Trunc(P / 96 x 254).
int PixelsToTenthMM(int pixels);

// ---- what a printing system tells of a printer -----------------------------------
struct TPrinterCapabilities {
    std::vector<std::string> PaperNames;
    std::vector<int> PaperCodes;
    std::vector<int> PaperWidths, PaperHeights;   // 0.1 mm
    std::vector<std::string> BinNames;
    std::vector<int> BinCodes;
    // The unprintable border of the device, left, top, right, bottom, in mm.
    double UnprintableMM[4] = {0, 0, 0, 0};
};

// Windows printer status bits, which the print dialog names.
enum : unsigned {
    PRINTER_STATUS_PAUSED = 0x1, PRINTER_STATUS_ERROR = 0x2, PRINTER_STATUS_PENDING_DELETION = 0x4,
    PRINTER_STATUS_PAPER_JAM = 0x8, PRINTER_STATUS_PAPER_OUT = 0x10, PRINTER_STATUS_MANUAL_FEED = 0x20,
    PRINTER_STATUS_PAPER_PROBLEM = 0x40, PRINTER_STATUS_OFFLINE = 0x80, PRINTER_STATUS_IO_ACTIVE = 0x100,
    PRINTER_STATUS_BUSY = 0x200, PRINTER_STATUS_PRINTING = 0x400, PRINTER_STATUS_OUTPUT_BIN_FULL = 0x800,
    PRINTER_STATUS_NOT_AVAILABLE = 0x1000, PRINTER_STATUS_WAITING = 0x2000, PRINTER_STATUS_PROCESSING = 0x4000,
    PRINTER_STATUS_INITIALIZING = 0x8000, PRINTER_STATUS_WARMING_UP = 0x10000, PRINTER_STATUS_TONER_LOW = 0x20000,
    PRINTER_STATUS_NO_TONER = 0x40000, PRINTER_STATUS_PAGE_PUNT = 0x80000, PRINTER_STATUS_USER_INTERVENTION = 0x100000,
    PRINTER_STATUS_OUT_OF_MEMORY = 0x200000, PRINTER_STATUS_DOOR_OPEN = 0x400000,
};

struct TPrinterState {
    bool Known = false;        // false: the system gave no information
    unsigned Status = 0;       // PRINTER_STATUS_* bits
    int Jobs = 0;              // queued documents
    std::string Driver, Port, Comment;
};

class IPrinterSource {
public:
    virtual ~IPrinterSource() = default;
    // Installed printers, in the order they are listed.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The system's default printer; empty for none.
    virtual std::string DefaultPrinter() = 0;
    // False when the printer answers nothing (the lists stay empty).
    virtual bool Capabilities(const std::string& printer, TPrinterCapabilities& caps) = 0;
    virtual TPrinterState State(const std::string& printer) = 0;
    // True for a printer whose output is a PDF file.
    virtual bool IsPdf(const std::string& printer) = 0;
};
// The real source: the PDF printer, then the CUPS queues.
std::shared_ptr<IPrinterSource> SystemPrinterSource();
// Replaces the source and rebuilds the list (nullptr: the system's).
void SetPrinterSource(std::shared_ptr<IPrinterSource> source);
IPrinterSource& PrinterSource();
// The name of the PDF printer.
std::string PdfPrinterName();

// ---- one printer -------------------------------------------------------------------
class TcrPrinterInfo {
public:
    TcrPrinterInfo(std::string driver, std::string device, std::string port);
    std::string DriverName, DeviceName, Port;
    bool Valid = true;
    bool Loaded = false;
    int FirstOwnPaper = 0;
    double UnprintableMM[4] = {0, 0, 0, 0};

    int PaperCount() const;
    int PaperWidth(int i) const;
    int PaperHeight(int i) const;
    int PaperCode(int i) const;
    std::string PaperName(int i) const;
    void SetPaperWidth(int i, int v);
    void SetPaperHeight(int i, int v);
    int BinCount() const;
    int BinCode(int i) const;         // 0 outside the list
    std::string BinName(int i) const;
    int IndexOfPaperCode(int code) const;   // the last index when absent
    int IndexOfPaperName(const std::string& name) const;   // -1 when absent
    int IndexOfBinCode(int code) const;     // 0 when absent
    int CustomPaperCode() const;            // 256 for an empty list
    std::vector<std::string> PaperNames() const;
    std::vector<std::string> BinNames() const;

    // Reads the lists on first use: the built-in table for the virtual
    // printer, else the capabilities of the source, normalised.
    void LoadLists(bool isVirtual);
    // Normalises lists as a printer reported them (public for the tests).
    void NormalisePapers();
    void NormaliseBins();

    // Raw lists, as decimal texts as the printing system gives them.
    std::vector<std::string> Names, BinNameList, BinCodes, Widths, Heights, Codes;

private:
    mutable std::recursive_mutex lock_;
};

class TcrPrinterList {
public:
    TcrPrinterList();
    ~TcrPrinterList();
    int DefaultIndex = 1;
    std::vector<std::string> Printers;
    int Count() const;
    // Index 0 stands for the entry at DefaultIndex.
    TcrPrinterInfo* GetPrinterInfo(int index);
    int IndexOf(const std::string& name) const;   // -1 when absent
    void FillList();
    void FindDefaultPrinter();
    void Clear();

private:
    std::vector<std::unique_ptr<TcrPrinterInfo>> infos_;
    mutable std::recursive_mutex lock_;
};
TcrPrinterList& crPrinters();

// ---- the page setting the page setup dialog edits ----------------------------------
struct TcrPageSetting {
    std::string Title;
    std::string PaperName;
    short PaperCode = 9;
    int Width = 2100, Height = 2970;
    bool Landscape = false;
    int PaperSource = 0;
    bool NoBackground = false;
    double Margins[5] = {20, 20, 20, 20, 0};   // left, top, right, bottom, extra
    bool PrintToPrevPage = false;
    bool KeepPrinterName = false;
    bool DoublePass = false;
    int Copies = 1;
    std::string PrinterName;
    bool ColorPrint = false;
    bool AutoPageLength = false;

    void SetMargin(int index, double value);   // below 0 ignored
    void SetCopies(int n);                     // below 1 ignored
    void SetLandscape(bool landscape);         // exchanges width and height
};

// Six page metrics: physical width and height (device pixels), paper width
// and height (0.1 mm), physical offsets X and Y.
struct TPageMetrics {
    int PhysicalWidth = 0, PhysicalHeight = 0, PaperWidth = 0, PaperHeight = 0, OffsetX = 0, OffsetY = 0;
};

// ---- the printer object ------------------------------------------------------------
class TcrPrinter {
public:
    TcrPrinter();
    ~TcrPrinter();

    // Refused while printing, below 0 and for the current index.
    void SetPrinterIndex(int index);
    int PrinterIndex() const { return index_; }
    TcrPrinterInfo* PrinterInfo() const;
    std::string PrinterName() const;
    bool IsVirtual() const;
    bool IsPdf() const;

    int PaperCode = 9;
    bool Landscape = false;
    int PaperSource = 0;
    int Copies = 1;
    std::string Title;
    int PaperCodeAtStart = 9, PaperWidthAtStart = 2100, PaperHeightAtStart = 2970;
    int PixelsPerInch() const { return kDeviceDpi; }
    // The unprintable border (left, top, right, bottom) in millimetres.
    void UnprintableMargins(double mm[4]) const;

    int GetPaperWidth() const;
    int GetPaperHeight() const;
    TPageMetrics GetPageMetrics();
    bool Ready() const;

    // False when the setting could not be changed (while printing).
    bool SetPageSetting(int paper, int width, int height, int source, bool landscape, bool force);
    bool SamePageSetting(int paper, int width, int height, int source, bool landscape) const;

    // A print run: for the PDF printer every document of the run goes into
    // one file, asked for with a save dialog proposing `proposedName` (or
    // taken from `fileName`); false when the operator cancels. For a CUPS
    // printer each document is a job of its own.
    bool BeginRun(const std::string& proposedName, const std::string& fileName = {});
    void EndRun();
    bool InRun() const { return inRun_; }

    // Documents and pages. BeginDoc is false when the operator cancels the
    // choice of the PDF file, and raises an Exception when the output cannot
    // be started (the message names the file or printer).
    bool BeginDoc();
    void BeginPage();
    void EndPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return printing_; }
    bool PageStarted() const { return pageStarted_; }
    bool Aborted() const { return aborted_; }
    int PageNumber() const { return pageNumber_; }
    // The painter of the open page, in device pixels of the physical page.
    QPainter* Painter() const;
    // The file the current or last PDF run wrote.
    std::string OutputFile() const { return outputFile_; }
    // Documents begun in the current or last run.
    int DocumentCount() const { return documents_; }

    static constexpr int kDeviceDpi = 600;

private:
    void ApplyToDevice();
    struct Device;
    std::unique_ptr<Device> dev_;
    int index_ = -1;
    TcrPrinterInfo* info_ = nullptr;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool printing_ = false, pageStarted_ = false, aborted_ = false, inRun_ = false;
    bool devOpen_ = false, devHasPage_ = false;
    int pageNumber_ = 0, documents_ = 0;
    std::string runFile_, outputFile_;
    mutable std::recursive_mutex lock_;
};
TcrPrinter& crPrinter();
// Frees the printer object and the list (the next use makes them anew).
void ResetPrinters();

} // namespace Print
