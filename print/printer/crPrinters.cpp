// The printer list, the paper tables and the printer object over the window
// layer's printer (PDF files and CUPS queues).
#include "crPrinters.h"
#include "ResourceManager.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Printers.h"
#include "print/core/PrintUtils.h"
#include <QPageSize>
#include <QPainter>
#include <QPrinterInfo>
#include <QString>
#include <algorithm>
#include <cmath>

namespace Print {

// ---- paper table ---------------------------------------------------------------

namespace {
// One paper of the tables below. Width and height are stored upright or as the form is defined, so
// 4 (4318 x 2794) is wider than tall, and 0 x 0 marks the entry whose size the user sets.
struct RawPaper {
    int code, w, h;
};
// Windows paper codes with their standard sizes in 0.1 mm; the names are
// resource texts in the same order.
constexpr RawPaper kBuiltIn[] = {
    {1, 2159, 2794}, {2, 2159, 2794}, {3, 2794, 4318}, {4, 4318, 2794}, {5, 2159, 3556}, {6, 1397, 2159},
    {7, 1842, 2667}, {8, 2970, 4200}, {9, 2100, 2970}, {10, 2100, 2970}, {11, 1480, 2100}, {12, 2500, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},
    {19, 984, 2254}, {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250}, {36, 1100, 2300},
    {37, 984, 1905}, {38, 921, 1651}, {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302}, {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200},
    {50, 2355, 3048}, {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2102, 2794}, {55, 2100, 2970},
    {56, 2355, 3048}, {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100},
    {62, 1820, 2570}, {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200},
    {68, 3220, 4450}, {256, 0, 0},
};
// A paper's name is found by its position, not its code: codes 48 and 49 are absent, so code 50
// stands at index 47 and takes text 47055. The 67 rows match texts 47008 to 47074; a row added or
// moved without its text would shift the names after it.
static_assert(std::size(kBuiltIn) == 67);
// Papers of the program itself, numbered from 800. NormalisePapers adds them to every printer's
// list, and their seven names are texts 47490 to 47496 in this order.
constexpr RawPaper kProgram[] = {{800, 1840, 2600}, {801, 1300, 1840}, {802, 1400, 2030}, {803, 3778, 2794},
                                 {804, 2159, 2794}, {805, 2400, 2794}, {806, 2400, 933}};
} // namespace

// Joins codes, sizes and resource names into one table. It is built on the first call and then
// kept, so the names stay as the string table gave them at that moment.
const std::vector<TPaperEntry>& BuiltInPapers()
{
    static const std::vector<TPaperEntry> table = [] {
        std::vector<TPaperEntry> t;
        for (std::size_t i = 0; i < std::size(kBuiltIn); ++i)
            t.push_back({kBuiltIn[i].code, LoadStr(rsFirstPaperName + static_cast<int>(i)), kBuiltIn[i].w, kBuiltIn[i].h});
        return t;
    }();
    return table;
}

const std::vector<TPaperEntry>& ProgramPapers()
{
    static const std::vector<TPaperEntry> table = [] {
        std::vector<TPaperEntry> t;
        for (std::size_t i = 0; i < std::size(kProgram); ++i)
            t.push_back({kProgram[i].code, LoadStr(rsFirstProgramPaper + static_cast<int>(i)), kProgram[i].w, kProgram[i].h});
        return t;
    }();
    return table;
}

// Searches the built-in papers but not the program ones, so 800 gives "Unknown", as does 48.
// NormalisePapers compares against that exact word, so the two must change together.
std::string StandardPaperName(int code)
{
    if (code == kCustomPaperCode) return kCustomPaperName;
    for (const auto& p : BuiltInPapers())
        if (p.Code == code) return p.Name;
    return "Unknown";
}

// Gives 0 x 0 for a code that is not in the built-in table, and for 256, whose table size is zero.
// NormalisePapers then drops such a paper unless it is the custom one.
void StandardPaperSize(int code, int& width, int& height)
{
    width = height = 0;
    for (const auto& p : BuiltInPapers())
        if (p.Code == code) {
            width = p.Width;
            height = p.Height;
        }
}

// Takes tenths of a millimetre and cuts off the fraction: 2159 x 2794 becomes "215 x 279 mm".
std::string PaperSizeName(int width, int height)
{
    return std::to_string(width / 10) + " x " + std::to_string(height / 10) + " mm";
}

// Counts 96 pixels to the inch and 254 tenths of a millimetre to the inch, and cuts towards zero:
// 100 pixels are 264.58, which gives 264.
int PixelsToTenthMM(int pixels) { return static_cast<int>(std::trunc(pixels / 96.0 * 254)); }

// ---- sources ---------------------------------------------------------------------

std::string PdfPrinterName() { return TPrinter::PdfPrinterName(); }

namespace {

// The printer source used unless SetPrinterSource installs another. It puts the PDF printer beside
// the queues Qt reports and answers for it from the built-in tables, without asking Qt.
class SystemSource final : public IPrinterSource {
public:
    // The PDF printer comes first, so the list is not empty even on a machine without queues.
    // FillList puts two entries before it, which places it at index 2.
    std::vector<std::string> PrinterNames() override
    {
        std::vector<std::string> names{PdfPrinterName()};
        for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
        return names;
    }
    std::string DefaultPrinter() override
    {
        const QString d = QPrinterInfo::defaultPrinterName();
        return d.isEmpty() ? PdfPrinterName() : d.toStdString();
    }
    bool Capabilities(const std::string& printer, TPrinterCapabilities& caps) override
    {
        if (IsPdf(printer)) {
            for (const auto& p : BuiltInPapers()) {
                // The custom paper is left out here because NormalisePapers appends one to a list
                // that has none.
                if (p.Code == kCustomPaperCode) continue;
                caps.PaperNames.push_back(p.Name);
                caps.PaperCodes.push_back(p.Code);
                caps.PaperWidths.push_back(p.Width);
                caps.PaperHeights.push_back(p.Height);
            }
            return true;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        // A name Qt does not know gives false and leaves caps untouched; LoadLists then goes on
        // with empty lists.
        if (info.isNull()) return false;
        for (const QPageSize& ps : info.supportedPageSizes()) {
            const QSizeF mm = ps.size(QPageSize::Millimeter);
            caps.PaperNames.push_back(ps.name().toStdString());
            // Papers are looked up by code later, so one without a Windows number gets a code made
            // from its position: the fourth paper of the list would get 1003.
            caps.PaperCodes.push_back(ps.windowsId() > 0 ? ps.windowsId() : 1000 + static_cast<int>(caps.PaperCodes.size()));
            // Millimetres become tenths, rounded to the nearest: 215.9 mm is stored as 2159.
            caps.PaperWidths.push_back(static_cast<int>(std::lround(mm.width() * 10)));
            caps.PaperHeights.push_back(static_cast<int>(std::lround(mm.height() * 10)));
        }
        return true;
    }
    // Known stays as the new record has it when the queue is not found, and Ready lets a printer
    // of unknown state pass. Qt's states are translated into the Windows status bits that Ready
    // tests.
    TPrinterState State(const std::string& printer) override
    {
        TPrinterState s;
        if (IsPdf(printer)) {
            s.Known = true;
            s.Driver = "PDF";
            s.Port = "文件";
            return s;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        if (info.isNull()) return s;
        s.Known = true;
        switch (info.state()) {
        case QPrinter::Idle: s.Status = 0; break;
        case QPrinter::Active: s.Status = PRINTER_STATUS_PRINTING; break;
        case QPrinter::Aborted: s.Status = PRINTER_STATUS_PAUSED; break;
        default: s.Status = PRINTER_STATUS_NOT_AVAILABLE; break;
        }
        s.Driver = info.makeAndModel().toStdString();
        s.Port = info.location().toStdString();
        s.Comment = info.description().toStdString();
        return s;
    }
    bool IsPdf(const std::string& printer) override { return printer == PdfPrinterName(); }
};

// Holds the current source in a function-local static, so it is made on first use and does not
// depend on the order in which globals are set up.
std::shared_ptr<IPrinterSource>& SourceSlot()
{
    static std::shared_ptr<IPrinterSource> s = SystemPrinterSource();
    return s;
}

std::unique_ptr<TcrPrinterList>& ListSlot()
{
    static std::unique_ptr<TcrPrinterList> l;
    return l;
}
std::unique_ptr<TcrPrinter>& PrinterSlot()
{
    static std::unique_ptr<TcrPrinter> p;
    return p;
}

// Text without a leading number, an empty text and a number too large for int all give 0. The size
// checks in NormalisePapers rely on this to see a missing size as zero.
int ToInt(const std::string& s)
{
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}

// Changes ASCII letters only, so the bytes of UTF-8 names in other scripts pass through unharmed.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

} // namespace

std::shared_ptr<IPrinterSource> SystemPrinterSource() { return std::make_shared<SystemSource>(); }

// A null source brings back the system one. The list and the printer object are thrown away
// because they were filled from the former source; the next call of crPrinters or crPrinter builds
// them anew. References obtained earlier are invalid afterwards.
void SetPrinterSource(std::shared_ptr<IPrinterSource> source)
{
    SourceSlot() = source ? std::move(source) : SystemPrinterSource();
    ResetPrinters();
}

IPrinterSource& PrinterSource() { return *SourceSlot(); }

// ---- one printer -------------------------------------------------------------------

TcrPrinterInfo::TcrPrinterInfo(std::string driver, std::string device, std::string port)
    : DriverName(std::move(driver)), DeviceName(std::move(device)), Port(std::move(port))
{
}

// The paper lists run in parallel: one index names the same paper in Names, Codes, Widths and
// Heights. The numbers are kept as text and converted on reading. An index out of range reads as 0
// or an empty text, and a write to it is ignored.
int TcrPrinterInfo::PaperCount() const
{
    std::lock_guard l(lock_);
    return static_cast<int>(Codes.size());
}
int TcrPrinterInfo::PaperWidth(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(Widths.size()) ? ToInt(Widths[static_cast<std::size_t>(i)]) : 0;
}
int TcrPrinterInfo::PaperHeight(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(Heights.size()) ? ToInt(Heights[static_cast<std::size_t>(i)]) : 0;
}
int TcrPrinterInfo::PaperCode(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(Codes.size()) ? ToInt(Codes[static_cast<std::size_t>(i)]) : 0;
}
std::string TcrPrinterInfo::PaperName(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(Names.size()) ? Names[static_cast<std::size_t>(i)] : std::string();
}
void TcrPrinterInfo::SetPaperWidth(int i, int v)
{
    std::lock_guard l(lock_);
    if (i >= 0 && i < static_cast<int>(Widths.size())) Widths[static_cast<std::size_t>(i)] = std::to_string(v);
}
void TcrPrinterInfo::SetPaperHeight(int i, int v)
{
    std::lock_guard l(lock_);
    if (i >= 0 && i < static_cast<int>(Heights.size())) Heights[static_cast<std::size_t>(i)] = std::to_string(v);
}
int TcrPrinterInfo::BinCount() const
{
    std::lock_guard l(lock_);
    return static_cast<int>(BinCodes.size());
}
int TcrPrinterInfo::BinCode(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(BinCodes.size()) ? ToInt(BinCodes[static_cast<std::size_t>(i)]) : 0;
}
std::string TcrPrinterInfo::BinName(int i) const
{
    std::lock_guard l(lock_);
    return i >= 0 && i < static_cast<int>(BinNameList.size()) ? BinNameList[static_cast<std::size_t>(i)] : std::string();
}
// An unknown code gives the last index, which after NormalisePapers is the custom paper. An empty
// list gives -1, which the size getters turn into 0.
int TcrPrinterInfo::IndexOfPaperCode(int code) const
{
    std::lock_guard l(lock_);
    const auto it = std::find(Codes.begin(), Codes.end(), std::to_string(code));
    return it != Codes.end() ? static_cast<int>(it - Codes.begin()) : static_cast<int>(Codes.size()) - 1;
}
int TcrPrinterInfo::IndexOfPaperName(const std::string& name) const
{
    std::lock_guard l(lock_);
    const auto it = std::find(Names.begin(), Names.end(), name);
    return it != Names.end() ? static_cast<int>(it - Names.begin()) : -1;
}
// An unknown code falls back to index 0, the place where NormaliseBins inserts the default bin
// when the printer does not name it itself.
int TcrPrinterInfo::IndexOfBinCode(int code) const
{
    std::lock_guard l(lock_);
    const auto it = std::find(BinCodes.begin(), BinCodes.end(), std::to_string(code));
    return it != BinCodes.end() ? static_cast<int>(it - BinCodes.begin()) : 0;
}
// Relies on NormalisePapers having put the custom paper last; before the lists are loaded the
// fixed code is returned.
int TcrPrinterInfo::CustomPaperCode() const
{
    std::lock_guard l(lock_);
    return Codes.empty() ? kCustomPaperCode : ToInt(Codes.back());
}
std::vector<std::string> TcrPrinterInfo::PaperNames() const
{
    std::lock_guard l(lock_);
    return Names;
}
std::vector<std::string> TcrPrinterInfo::BinNames() const
{
    std::lock_guard l(lock_);
    return BinNameList;
}

// Fills the lists from the built-in table for the virtual printer, else from the source, and then
// brings them into the form the other methods expect. When the source knows nothing of the
// printer, the result is still usable: seven program papers, the custom paper and the default bin.
// Loaded is set in that case too, so GetPrinterInfo does not ask again.
void TcrPrinterInfo::LoadLists(bool isVirtual)
{
    std::lock_guard l(lock_);
    Names.clear();
    Codes.clear();
    Widths.clear();
    Heights.clear();
    BinNameList.clear();
    BinCodes.clear();
    if (isVirtual) {
        for (const auto& p : BuiltInPapers()) {
            Names.push_back(p.Name);
            Codes.push_back(std::to_string(p.Code));
            Widths.push_back(std::to_string(p.Width));
            Heights.push_back(std::to_string(p.Height));
        }
    } else {
        TPrinterCapabilities caps;
        if (PrinterSource().Capabilities(DeviceName, caps)) {
            Names = caps.PaperNames;
            for (int c : caps.PaperCodes) Codes.push_back(std::to_string(c));
            for (int w : caps.PaperWidths) Widths.push_back(std::to_string(w));
            for (int h : caps.PaperHeights) Heights.push_back(std::to_string(h));
            BinNameList = caps.BinNames;
            for (int c : caps.BinCodes) BinCodes.push_back(std::to_string(c));
            for (int k = 0; k < 4; ++k) UnprintableMM[k] = caps.UnprintableMM[k];
        }
    }
    // Both steps lock lock_ again while it is held here, so it has to be a recursive mutex.
    NormalisePapers();
    NormaliseBins();
    Loaded = true;
}

// Turns whatever the driver reported into four lists of equal length, with the custom paper last
// and the program papers just before it. IndexOfPaperCode, CustomPaperCode and SetPageSetting
// depend on that order. It is meant for freshly filled lists: a second pass would insert the
// program papers again.
void TcrPrinterInfo::NormalisePapers()
{
    std::lock_guard l(lock_);
    // a. one name per code
    if (Names.size() > Codes.size()) Names.resize(Codes.size());
    else if (Names.size() < Codes.size()) {
        // With too few names there is no telling which paper lacks one, so the names are all
        // rebuilt from the codes. A code outside the table is named by its size, such as "210 x
        // 297 mm", or by its number when the size is missing, such as "Unknown: 300".
        Names.clear();
        for (std::size_t i = 0; i < Codes.size(); ++i) {
            std::string n = StandardPaperName(ToInt(Codes[i]));
            if (n == "Unknown") {
                if (i < Widths.size() && i < Heights.size()) n = PaperSizeName(ToInt(Widths[i]), ToInt(Heights[i]));
                else n = "Unknown: " + Codes[i];
            }
            Names.push_back(n);
        }
    }
    // b. the custom paper
    int custom = -1;
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (Codes[i] == "256") {
            custom = static_cast<int>(i);
            break;
        }
    // Without code 256, the first paper whose name contains CUSTOM or USER in any case is taken as
    // the custom one, and its driver code is replaced by 256.
    if (custom < 0)
        for (std::size_t i = 0; i < Names.size(); ++i) {
            const std::string u = Upper(Names[i]);
            if (u.find("CUSTOM") != std::string::npos || u.find("USER") != std::string::npos) {
                custom = static_cast<int>(i);
                break;
            }
        }
    if (custom >= 0) {
        Names[static_cast<std::size_t>(custom)] = kCustomPaperName;
        Codes[static_cast<std::size_t>(custom)] = "256";
        if (static_cast<std::size_t>(custom) >= Widths.size()) Widths.resize(static_cast<std::size_t>(custom) + 1, "0");
        if (static_cast<std::size_t>(custom) >= Heights.size()) Heights.resize(static_cast<std::size_t>(custom) + 1, "0");
    } else {
        Names.push_back(kCustomPaperName);
        Codes.push_back("256");
        // Brings the sizes level with the papers before the new entry, so that the zeros pushed
        // next land on the custom paper. The gaps are filled with empty texts, which step c reads
        // as missing, unlike "0".
        Widths.resize(Codes.size() - 1);
        Heights.resize(Codes.size() - 1);
        Widths.push_back("0");
        Heights.push_back("0");
        custom = static_cast<int>(Codes.size()) - 1;
    }
    // c. sizes a code lacks come from the table
    Widths.resize(Codes.size());
    Heights.resize(Codes.size());
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (Widths[i].empty() || Heights[i].empty()) {
            int w, h;
            StandardPaperSize(ToInt(Codes[i]), w, h);
            if (Widths[i].empty()) Widths[i] = std::to_string(w);
            if (Heights[i].empty()) Heights[i] = std::to_string(h);
        }
    // d. papers without a size go, except the custom one
    for (int i = static_cast<int>(Codes.size()) - 1; i >= 0; --i) {
        const auto k = static_cast<std::size_t>(i);
        if (Names[k] != kCustomPaperName && (ToInt(Widths[k]) == 0 || ToInt(Heights[k]) == 0)) {
            Names.erase(Names.begin() + i);
            Codes.erase(Codes.begin() + i);
            Widths.erase(Widths.begin() + i);
            Heights.erase(Heights.begin() + i);
        }
    }
    // e. the custom paper goes last
    const auto it = std::find(Names.begin(), Names.end(), std::string(kCustomPaperName));
    if (it != Names.end()) {
        const auto k = static_cast<std::size_t>(it - Names.begin());
        auto move = [k](std::vector<std::string>& v) {
            std::string x = v[k];
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
            v.push_back(x);
        };
        move(Names);
        move(Codes);
        move(Widths);
        move(Heights);
    }
    // f. the program papers stand before it
    FirstOwnPaper = static_cast<int>(Codes.size()) - 1;
    const auto at = static_cast<std::ptrdiff_t>(FirstOwnPaper);
    int n = 0;
    for (const auto& p : ProgramPapers()) {
        // Adding n keeps the table's order; inserting at the same place each time would reverse
        // it.
        Names.insert(Names.begin() + at + n, p.Name);
        Codes.insert(Codes.begin() + at + n, std::to_string(p.Code));
        Widths.insert(Widths.begin() + at + n, std::to_string(p.Width));
        Heights.insert(Heights.begin() + at + n, std::to_string(p.Height));
        ++n;
    }
}

// Cuts names and codes to the shorter of the two and makes sure a bin with the default text
// exists, so a printer that reports no bins still offers one, with code kAnyBin.
void TcrPrinterInfo::NormaliseBins()
{
    std::lock_guard l(lock_);
    const std::size_t n = std::min(BinNameList.size(), BinCodes.size());
    BinNameList.resize(n);
    BinCodes.resize(n);
    const std::string def = LoadStr(rsDefaultBin);
    if (std::find(BinNameList.begin(), BinNameList.end(), def) == BinNameList.end()) {
        BinNameList.insert(BinNameList.begin(), def);
        BinCodes.insert(BinCodes.begin(), std::to_string(kAnyBin));
    }
}

// ---- the list ------------------------------------------------------------------------

TcrPrinterList::TcrPrinterList()
{
    // The list has to be filled first, because the default printer is searched for among its
    // entries.
    FillList();
    FindDefaultPrinter();
}

TcrPrinterList::~TcrPrinterList() { Clear(); }

int TcrPrinterList::Count() const
{
    std::lock_guard l(lock_);
    return static_cast<int>(Printers.size());
}

// Index 0 stands for the default printer and is redirected to DefaultIndex, so the record stored
// at 0 is not handed out. Papers and bins are loaded at the first request, which spares asking the
// source about printers nobody selects. The list owns the result; an index out of range gives
// null.
TcrPrinterInfo* TcrPrinterList::GetPrinterInfo(int index)
{
    std::lock_guard l(lock_);
    if (index == 0) index = DefaultIndex;
    if (index < 0 || index >= static_cast<int>(infos_.size())) return nullptr;
    TcrPrinterInfo* info = infos_[static_cast<std::size_t>(index)].get();
    if (!info->Loaded) info->LoadLists(index == 1);
    return info;
}

int TcrPrinterList::IndexOf(const std::string& name) const
{
    std::lock_guard l(lock_);
    const auto it = std::find(Printers.begin(), Printers.end(), name);
    return it != Printers.end() ? static_cast<int>(it - Printers.begin()) : -1;
}

// Builds Printers and infos_ in step, with the same index for the same printer. The two fixed
// entries go in front: the default printer at 0 and the virtual one at 1, with real printers from
// 2. Because the old records are destroyed, pointers from GetPrinterInfo do not survive a refill.
void TcrPrinterList::FillList()
{
    std::lock_guard l(lock_);
    Clear();
    for (const std::string& name : PrinterSource().PrinterNames()) {
        Printers.push_back(name);
        infos_.push_back(std::make_unique<TcrPrinterInfo>("", name, ""));
    }
    Printers.insert(Printers.begin(), {LoadStr(rsDefaultPrinter), LoadStr(rsVirtualPrinter)});
    infos_.insert(infos_.begin(), std::make_unique<TcrPrinterInfo>("", LoadStr(rsVirtualPrinter), ""));
    infos_.insert(infos_.begin(), std::make_unique<TcrPrinterInfo>("", LoadStr(rsDefaultPrinter), ""));
}

// Starts at 2 to skip the two fixed entries. If the source names no default, or one that is not
// listed, the virtual printer at 1 takes its place.
void TcrPrinterList::FindDefaultPrinter()
{
    std::lock_guard l(lock_);
    DefaultIndex = 1;
    const std::string def = PrinterSource().DefaultPrinter();
    if (def.empty()) return;
    for (std::size_t i = 2; i < infos_.size(); ++i)
        if (infos_[i]->DeviceName == def) {
            DefaultIndex = static_cast<int>(i);
            return;
        }
}

void TcrPrinterList::Clear()
{
    std::lock_guard l(lock_);
    infos_.clear();
    Printers.clear();
}

TcrPrinterList& crPrinters()
{
    auto& l = ListSlot();
    if (!l) l = std::make_unique<TcrPrinterList>();
    return *l;
}

// ---- page setting ------------------------------------------------------------------

void TcrPageSetting::SetMargin(int index, double value)
{
    // Indexes 0 to 4 are accepted. The comparison also turns away NaN, and a refused value leaves
    // the old margin in place.
    if (index >= 0 && index <= 4 && value >= 0) Margins[index] = value;
}
void TcrPageSetting::SetCopies(int n)
{
    if (n >= 1) Copies = n;
}
void TcrPageSetting::SetLandscape(bool landscape)
{
    // Width and Height are exchanged only on a real change, so setting the same orientation twice
    // does no harm. The test must come before the assignment: 2100 x 2970 turned to landscape
    // becomes 2970 x 2100.
    if (landscape != Landscape) std::swap(Width, Height);
    Landscape = landscape;
}

// ---- the printer object --------------------------------------------------------------

struct TcrPrinter::Device {
    TPrinter printer;
};

// Selects the default printer, which creates the printer list if there is none yet, and then
// records the paper found there as the starting values. The sizes are read last because they
// depend on the selected printer.
TcrPrinter::TcrPrinter() : dev_(std::make_unique<Device>())
{
    dev_->printer.Resolution = kDeviceDpi;
    dev_->printer.SetMargins(0, 0, 0, 0);
    SetPrinterIndex(0);
    PaperCodeAtStart = PaperCode;
    PaperWidthAtStart = GetPaperWidth();
    PaperHeightAtStart = GetPaperHeight();
}

TcrPrinter::~TcrPrinter()
{
    // A document still open on the device is dropped, not finished.
    if (devOpen_) dev_->printer.Abort();
}

// Selects a list entry and carries the paper over by size, since codes differ between printers.
// The call is ignored while printing, for an index out of range and for the current index.
void TcrPrinter::SetPrinterIndex(int index)
{
    std::lock_guard l(lock_);
    if (printing_ || index < 0 || index == index_) return;
    TcrPrinterList& list = crPrinters();
    if (index >= list.Count()) return;
    index_ = index;
    TcrPrinterInfo* info = list.GetPrinterInfo(index);
    // Two indexes can share one record: going from 0 to the default printer's own index keeps the
    // paper as it is.
    if (info != info_) {
        int w = 0, h = 0;
        if (info_) {
            w = GetPaperWidth();
            h = GetPaperHeight();
            // The getters give the size as the paper lies, but the lists are compared unturned, so
            // landscape is undone first.
            if (Landscape) std::swap(w, h);
        }
        info_ = info;
        if (info_ && w >= 1 && h >= 1) {
            PaperCode = kCustomPaperCode;
            for (int i = 0; i < info_->PaperCount(); ++i)
                if (std::abs(info_->PaperWidth(i) - w) < 2 && std::abs(info_->PaperHeight(i) - h) < 2) {
                    PaperCode = info_->PaperCode(i);
                    break;
                }
        }
    }
    // The device: the printer of that name, else (virtual printer, no
    // printing system) the PDF printer.
    const auto names = dev_->printer.Printers();
    const std::string device = info_ ? info_->DeviceName : std::string();
    const auto it = std::find(names.begin(), names.end(), device);
    dev_->printer.SetPrinterIndex(it != names.end() ? static_cast<int>(it - names.begin()) : 0);
}

TcrPrinterInfo* TcrPrinter::PrinterInfo() const
{
    std::lock_guard l(lock_);
    return info_;
}

std::string TcrPrinter::PrinterName() const
{
    std::lock_guard l(lock_);
    TcrPrinterList& list = crPrinters();
    return index_ >= 0 && index_ < list.Count() ? list.Printers[static_cast<std::size_t>(index_)] : std::string();
}

// The default entry counts as virtual when FindDefaultPrinter found no real printer and left
// DefaultIndex at 1.
bool TcrPrinter::IsVirtual() const
{
    std::lock_guard l(lock_);
    return index_ == 1 || (index_ == 0 && crPrinters().DefaultIndex == 1);
}

// True whenever output goes to a file. BeginRun and BeginDoc use it to decide whether a file name
// is needed, and EndDoc whether a run keeps its document open.
bool TcrPrinter::IsPdf() const
{
    std::lock_guard l(lock_);
    return !info_ || IsVirtual() || PrinterSource().IsPdf(info_->DeviceName);
}

// The width as the paper lies: in landscape it is read from the stored height. A stored size of
// zero, as the custom paper has at first, gives way to the last size set and then to the device's
// own. Without a printer record the fallback is 2100 x 2970.
int TcrPrinter::GetPaperWidth() const
{
    std::lock_guard l(lock_);
    if (!info_) return lastWidth_ > 0 ? lastWidth_ : 2100;
    const int i = info_->IndexOfPaperCode(PaperCode);
    int v = Landscape ? info_->PaperHeight(i) : info_->PaperWidth(i);
    if (v == 0) v = lastWidth_ > 0 ? lastWidth_ : static_cast<int>(std::lround(dev_->printer.PaperWidthMM() * 10));
    return v;
}

int TcrPrinter::GetPaperHeight() const
{
    std::lock_guard l(lock_);
    if (!info_) return lastHeight_ > 0 ? lastHeight_ : 2970;
    const int i = info_->IndexOfPaperCode(PaperCode);
    int v = Landscape ? info_->PaperWidth(i) : info_->PaperHeight(i);
    if (v == 0) v = lastHeight_ > 0 ? lastHeight_ : static_cast<int>(std::lround(dev_->printer.PaperHeightMM() * 10));
    return v;
}

void TcrPrinter::UnprintableMargins(double mm[4]) const
{
    std::lock_guard l(lock_);
    for (int k = 0; k < 4; ++k) mm[k] = info_ ? info_->UnprintableMM[k] : 0;
}

TPageMetrics TcrPrinter::GetPageMetrics()
{
    std::lock_guard l(lock_);
    TPageMetrics m;
    m.PaperWidth = GetPaperWidth();
    m.PaperHeight = GetPaperHeight();
    // 254 tenths of a millimetre make an inch, so a width of 2159 is 8.5 inches and comes to 8.5
    // times kDeviceDpi dots.
    m.PhysicalWidth = static_cast<int>(std::lround(m.PaperWidth / 254.0 * kDeviceDpi));
    m.PhysicalHeight = static_cast<int>(std::lround(m.PaperHeight / 254.0 * kDeviceDpi));
    return m;
}

// Output to a file is ready at once, and so is a list holding just the two fixed entries. For a
// queue the whole status is compared, so 0 or a single listed bit passes, while two bits together,
// such as 1 + 2 = 3, do not.
bool TcrPrinter::Ready() const
{
    if (IsVirtual() || crPrinters().Count() <= 2) return true;
    const std::string device = info_ ? info_->DeviceName : std::string();
    if (PrinterSource().IsPdf(device)) return true;
    const TPrinterState s = PrinterSource().State(device);
    if (!s.Known) return true;
    switch (s.Status) {
    case 0: case 1: case 2: case 4: case 16: case 64: case 128: case 256: case 512: case 1024: case 2048: return true;
    default: return false;
    }
}

// Sizes may differ by 0.3 mm. A source whose low 16 bits are all set, such as -1 or 65535, matches
// whatever bin is current.
bool TcrPrinter::SamePageSetting(int paper, int width, int height, int source, bool landscape) const
{
    std::lock_guard l(lock_);
    return paper == PaperCode && landscape == Landscape && (source == PaperSource || (source & 0xFFFF) == 0xFFFF) &&
           std::abs(GetPaperWidth() - width) <= 3 && std::abs(GetPaperHeight() - height) <= 3;
}

// Width and height are given as the paper lies. The call fails with a message while a document is
// printing; a setting that equals the current one succeeds without touching the device, unless
// force is set.
bool TcrPrinter::SetPageSetting(int paper, int width, int height, int source, bool landscape, bool force)
{
    std::lock_guard l(lock_);
    if (printing_) {
        ShowMsgBox(LoadStr(rsSettingWhilePrinting), mbIconError);
        return false;
    }
    if (paper == kCustomPaperCode && info_) paper = info_->CustomPaperCode();
    if (!force && SamePageSetting(paper, width, height, source, landscape)) return true;
    PaperCode = paper;
    Landscape = landscape;
    PaperSource = source;
    if (info_ && paper == info_->CustomPaperCode()) {
        const int last = info_->PaperCount() - 1;
        // The lists hold the custom size unturned: landscape 2970 x 2100 is stored as 2100 x 2970,
        // and GetPaperWidth turns it back to 2970.
        info_->SetPaperWidth(last, landscape ? height : width);
        info_->SetPaperHeight(last, landscape ? width : height);
    }
    lastWidth_ = width;
    lastHeight_ = height;
    ApplyToDevice();
    return true;
}

// Reads the size through the getters, so PaperCode and Landscape must be set before the call. A
// side under 2 mm is taken as no usable size and leaves the device as it was. The orientation
// follows from the turned size, so a form wider than tall is landscape even when Landscape is
// false.
void TcrPrinter::ApplyToDevice()
{
    // The paper reaches the device at its exact size as it lies.
    const int w = GetPaperWidth(), h = GetPaperHeight();
    if (w < 20 || h < 20) return;
    TPrinter& p = dev_->printer;
    const bool wide = w > h;
    p.SetCustomPaper(w / 10.0, h / 10.0);
    p.SetOrientation(wide ? poLandscape : poPortrait);
    p.Copies = std::max(1, Copies);
}

// Opens a run, within which several documents can share one PDF file. The order is BeginRun, then
// BeginDoc, pages and EndDoc for each document, then EndRun. False means that the user cancelled
// the file dialog, and no run is open then. A call inside a run succeeds and changes nothing.
bool TcrPrinter::BeginRun(const std::string& proposedName, const std::string& fileName)
{
    std::lock_guard l(lock_);
    if (inRun_) return true;
    documents_ = 0;
    runFile_.clear();
    if (IsPdf()) {
        std::string file = fileName;
        if (file.empty()) {
            TSaveDialog dlg(nullptr);
            dlg.Filter = "PDF 文件(*.pdf)|*.pdf";
            dlg.DefaultExt = "pdf";
            dlg.FileName = proposedName.empty() ? std::string("报表.pdf") : proposedName + ".pdf";
            if (!dlg.Execute()) return false;
            file = dlg.FileName;
        }
        runFile_ = file;
    }
    inRun_ = true;
    return true;
}

void TcrPrinter::EndRun()
{
    std::lock_guard l(lock_);
    // The document goes first, because in a PDF run EndDoc leaves the device open; the file is
    // then closed here.
    if (printing_) EndDoc();
    if (devOpen_) {
        dev_->printer.EndDoc();
        devOpen_ = false;
    }
    inRun_ = false;
}

bool TcrPrinter::BeginDoc()
{
    std::lock_guard l(lock_);
    if (printing_) return true;
    TPrinter& p = dev_->printer;
    // In a PDF run the device is still open from the document before, so the next one joins the
    // same file and only the page state below starts afresh.
    if (!devOpen_) {
        ApplyToDevice();
        p.Title = Title;
        p.Copies = std::max(1, Copies);
        if (IsPdf()) {
            if (runFile_.empty() && !inRun_) {
                // A single document outside a run: the file is asked for.
                if (!BeginRun(Title)) return false;
                // BeginRun served just to get the file name. Left set, the flag would make EndDoc
                // keep the file open for a next document.
                inRun_ = false;
            }
            p.FileName = runFile_;
        }
        // On failure printing_ is still false, so the page calls and EndDoc do nothing.
        if (!p.BeginDoc()) return false;
        devOpen_ = true;
        devHasPage_ = false;
        outputFile_ = IsPdf() ? p.FileName : std::string();
    }
    printing_ = true;
    aborted_ = false;
    pageStarted_ = false;
    pageNumber_ = 0;
    ++documents_;
    return true;
}

// The device's first page comes with its BeginDoc, so NewPage is called from the second page on.
// devHasPage_ belongs to the device and not to the document: the second document of a PDF run
// starts on a new page, while its pageNumber_ counts from 1 again.
void TcrPrinter::BeginPage()
{
    std::lock_guard l(lock_);
    if (!printing_ || pageStarted_) return;
    pageStarted_ = true;
    if (devHasPage_) {
        // Comes before NewPage so that the new page takes a paper or orientation changed since the
        // last one.
        ApplyToDevice();
        dev_->printer.NewPage();
    }
    devHasPage_ = true;
    ++pageNumber_;
}

// Marks the page as finished and leaves the device alone; the next sheet is begun by BeginPage, so
// no blank page follows the last one.
void TcrPrinter::EndPage()
{
    std::lock_guard l(lock_);
    if (!printing_ || !pageStarted_) return;
    pageStarted_ = false;
}

void TcrPrinter::EndDoc()
{
    std::lock_guard l(lock_);
    if (!printing_) return;
    EndPage();
    // A PDF run keeps its file open for the run's next document; a printer
    // job ends with its document.
    const bool keepOpen = inRun_ && IsPdf();
    if (devOpen_ && !keepOpen) {
        if (aborted_ && !devHasPage_) dev_->printer.Abort();
        else dev_->printer.EndDoc();
        devOpen_ = false;
    }
    printing_ = pageStarted_ = aborted_ = false;
    pageNumber_ = 0;
}

// A printer job or single PDF is aborted on the device, and clearing devOpen_ keeps EndDoc from
// ending it a second time. In a PDF run the file stays open with the pages made so far, since
// earlier documents share it; EndRun closes it.
void TcrPrinter::Abort()
{
    std::lock_guard l(lock_);
    if (!printing_) return;
    if (devOpen_ && !(inRun_ && IsPdf())) {
        dev_->printer.Abort();
        devOpen_ = false;
    }
    aborted_ = true;
    EndDoc();
}

// Null unless a document is open on the device, so callers draw between BeginDoc and EndDoc. The
// painter belongs to the device.
QPainter* TcrPrinter::Painter() const { return devOpen_ ? dev_->printer.Canvas->Painter() : nullptr; }

TcrPrinter& crPrinter()
{
    auto& p = PrinterSlot();
    if (!p) p = std::make_unique<TcrPrinter>();
    return *p;
}

// The printer object goes first, because it holds a pointer to a record owned by the list.
void ResetPrinters()
{
    PrinterSlot().reset();
    ListSlot().reset();
}

} // namespace Print
