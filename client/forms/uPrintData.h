// The print-data builder: every list, report and bill of the client is
// printed by handing the form to PrintFormData, which gathers the form's
// header information into a one-record header packet and the rows of its
// grid into a body packet, and passes both with a template name to the
// report library. Stored templates refer to the header and body fields by
// name, so the names, their order and their widths are a file format.
#pragma once

#include "platform/data/DataPacket.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComponent;
class TClientDataSet;
class TColumns;
class TStringKarstGrid;
class TfrmBaseClass;

// The two entries of the report library that printing uses. The packets
// are the caller's and are only read.
class TPrintLibrary {
public:
    virtual ~TPrintLibrary() = default;
    // Fills the named template with the packets and prints it.
    virtual int RunPrint(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                         const std::string& reportName) = 0;
    // Mode 0 previews the filled template, mode 1 prints it without preview.
    virtual int Run_PriveFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                             const std::string& reportName, unsigned char mode) = 0;
};

// Installs the report library the builder calls and returns the one it
// replaces (nullptr: none). Without a library a print run tells the
// operator that printing is not available yet.
TPrintLibrary* SetPrintLibrary(TPrintLibrary* library);
TPrintLibrary* GetPrintLibrary();

// A stand-in that keeps a copy of every call (tests, and a program built
// without the report library).
class TRecordingPrintLibrary : public TPrintLibrary {
public:
    struct Call {
        std::string Entry;       // "RunPrint" or "Run_PriveFrm"
        std::string ReportName;
        int Mode = -1;           // Run_PriveFrm's mode; -1 for RunPrint
        void* AppHandle = nullptr;
        TDataPacket Header;
        TDataPacket Body;
    };
    int RunPrint(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                 const std::string& reportName) override;
    int Run_PriveFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                     const std::string& reportName, unsigned char mode) override;
    std::vector<Call> Calls;
    int Result = 0;
};

// What the builder reads of a grid: the column model's columns in model
// order (column i of the model is column i of the grid), the header row
// and the cells.
class TPrintGridView {
public:
    virtual ~TPrintGridView() = default;
    virtual int ColumnCount() const = 0;
    // Visible in the model and not hidden by the operator (width -1).
    virtual bool ColumnExported(int col) const = 0;
    virtual int RowCount() const = 0;
    // The cell as stored.
    virtual std::string Cell(int col, int row) const = 0;
    // The cell as printed: "***" in data rows of cost columns that the grid
    // does not show, else the stored text.
    virtual std::string PrintedCell(int col, int row) const = 0;
};

// The view of a grid component; nullptr when the component is not a grid
// the builder reads.
using TPrintGridViewFactory = std::function<std::unique_ptr<TPrintGridView>(TComponent*)>;
// The builder recognises the list grid by the class name "TVibGrid" and the
// bill-line grid by "TVibGridsM". It reads the program's own grids of those
// classes itself; a factory registered under the name (a later registration
// replaces the earlier) is asked first, and when it answers nullptr the
// builder reads the grid itself.
void RegisterPrintGridView(const std::string& className, TPrintGridViewFactory factory);

// The view of an aligned string grid with its column model; `masked` says
// which columns print as "***" in data rows.
class TKarstGridPrintView : public TPrintGridView {
public:
    TKarstGridPrintView(const TStringKarstGrid* grid, const TColumns* columns, std::function<bool(int col)> masked);
    int ColumnCount() const override;
    bool ColumnExported(int col) const override;
    int RowCount() const override;
    std::string Cell(int col, int row) const override;
    std::string PrintedCell(int col, int row) const override;

protected:
    const TStringKarstGrid* grid_;
    const TColumns* columns_;
    std::function<bool(int)> masked_;
};

// Builds the two packets of the form and, with mode 'P', prints the
// template `name` + ".KTX"; with 'V' previews it; any other mode only
// builds. The grid mode chooses the bill grids that form the body: 0 the
// first two together, 1 the first only, 2 the second (the print button
// passes 0, numbered variants 1 to 3, preview 10).
void PrintFormData(TfrmBaseClass* form, const std::string& name, char mode, int gridMode);

namespace karst::forms::Internal {

struct THeaderItem {
    std::string Name;   // at most 30 GBK bytes
    int Size = 0;       // GBK length of the full value
    std::string Value;  // at most 80 GBK bytes
};
inline constexpr int MaxHeaderItems = 200;
inline constexpr int HeaderNameBytes = 30;
inline constexpr int HeaderValueBytes = 80;
inline constexpr int BodyNameBytes = 28;

// The ten fixed items, then the labelled controls in component order, then
// the form's conditions; at most MaxHeaderItems.
std::vector<THeaderItem> CollectHeaderItems(TfrmBaseClass* form);
// One string field per distinct item name (case ignored, first wins) and
// one record. On a failure the operator is told and the table is left
// without fields.
void BuildHeader(const std::vector<THeaderItem>& items, TClientDataSet& table);
// A body field name from a column title: trailing blanks removed, "Ktx"
// when empty, cut to 28 GBK bytes (29 where 28 would split a character).
std::string BodyFieldName(const std::string& title);
// The body from one grid (bill grid: its last row is the totals or spare
// row and is never exported).
void BuildBody(const TPrintGridView& grid, bool billGrid, TClientDataSet& table);
// The first bill grid's body, a separator record "入库商品", then the
// second grid's rows read through the first grid's columns.
void BuildCombinedBody(const TPrintGridView& first, const TPrintGridView& second, TClientDataSet& table);
// The module's two tables, rebuilt by every print run.
TClientDataSet& PrintHeaderTable();
TClientDataSet& PrintBodyTable();
// The view registered for the component's class name, if any.
std::unique_ptr<TPrintGridView> PrintGridViewOf(TComponent* component);

} // namespace karst::forms::Internal
