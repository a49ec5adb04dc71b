/*
 * Turns a form into two string tables, a one-record header of named values and a body of grid
 * rows, and hands both as packets to the installed report library. PrintFormData runs the whole
 * path: CollectHeaderItems and BuildHeader fill the header, PrintGridViewOf wraps a grid in a
 * view, BuildBody or BuildCombinedBody copies its cells, and the library gets the result. The
 * builders read grids only through the view, so a registered factory can replace the built-in
 * reading. Both tables are static and shared by all runs; each build resets its table first, and a
 * failed one leaves it closed, which becomes an empty packet.
 */
#include "uPrintData.h"

#include "KarstAligrid.h"
#include "KarstLabelCtrls.h"
#include "KarstVibGrid.h"
#include "KarstVibGridsM.h"
#include "ParamsList.h"
#include "SystemMessage.h"
#include "uBaseClass.h"
#include "uClientDM.h"
#include "uGridCommType.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include "platform/core/DateTime.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <map>

using namespace karst::forms::Internal;
using karst::shell::MessageIcon;
using karst::shell::ShowSystemMessage;

// ---- the report library ---------------------------------------------------------------------

namespace {
// Not owned: nothing here deletes it, so the library must stay alive for as long as it is
// installed.
TPrintLibrary* g_library = nullptr;

std::map<std::string, TPrintGridViewFactory>& Factories()
{
    // Being local to the function, the map is created at first use, so factories can be registered
    // during static initialisation of other units.
    static std::map<std::string, TPrintGridViewFactory> f;
    return f;
}

// Field sizes are counted in GBK bytes, not in characters: 入库商品 measures 8.
int GbkLength(std::string_view s) { return static_cast<int>(gbk::byteLength(s)); }
} // namespace

TPrintLibrary* SetPrintLibrary(TPrintLibrary* library)
{
    // The previous library is returned so that a caller can install its own for a while and put
    // the old one back.
    TPrintLibrary* old = g_library;
    g_library = library;
    return old;
}

TPrintLibrary* GetPrintLibrary() { return g_library; }

int TRecordingPrintLibrary::RunPrint(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                                     const std::string& reportName)
{
    Call c;
    c.Entry = "RunPrint";
    c.ReportName = reportName;
    c.AppHandle = appHandle;
    // The packets are copied because the caller's pointers need not outlive the call; a null
    // pointer leaves the recorded packet empty.
    if (header) c.Header = *header;
    if (body) c.Body = *body;
    Calls.push_back(std::move(c));
    return Result;
}

int TRecordingPrintLibrary::Run_PriveFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body,
                                         const std::string& reportName, unsigned char mode)
{
    Call c;
    c.Entry = "Run_PriveFrm";
    c.ReportName = reportName;
    c.Mode = mode;
    c.AppHandle = appHandle;
    if (header) c.Header = *header;
    if (body) c.Body = *body;
    Calls.push_back(std::move(c));
    return Result;
}

// ---- grid views ------------------------------------------------------------------------------

void RegisterPrintGridView(const std::string& className, TPrintGridViewFactory factory)
{
    // A second registration for the same class name replaces the first.
    Factories()[className] = std::move(factory);
}

namespace {
// The list grid as printed: its shown grid's cells, masked as it paints them.
class TListGridPrintView : public TKarstGridPrintView {
public:
    // No mask is passed on, because PrintedCell, where the base class applies it, is overridden
    // below; Cell still gives the unmasked text.
    explicit TListGridPrintView(const TVibGrid* grid) : TKarstGridPrintView(grid->Grid(), grid->Columns, {}), grid_(grid) {}
    std::string PrintedCell(int col, int row) const override
    {
        if (col < 0 || row < 0 || col >= grid_->Grid()->ColCount || row >= grid_->Grid()->RowCount) return {};
        return grid_->GetShownCell(col, row);
    }

private:
    const TVibGrid* grid_;
};

// The program's own grids, read when no registered view answers.
std::unique_ptr<TPrintGridView> BuiltInView(TComponent* component)
{
    if (auto* list = dynamic_cast<TVibGrid*>(component)) return std::make_unique<TListGridPrintView>(list);
    // The mask is asked again for each cell, so it follows the current ShowCost. It holds the bare
    // grid pointer, so the view must not outlive the grid.
    if (auto* bill = dynamic_cast<TVibGridsM*>(component))
        return std::make_unique<TKarstGridPrintView>(bill, bill->Columns, [bill](int col) {
            const TGridColumn* c = bill->Columns->GetGridColumn(col);
            return !bill->ShowCost && c && bill->CostColumns.IndexOf(c->FieldName) >= 0;
        });
    return nullptr;
}
} // namespace

std::unique_ptr<TPrintGridView> karst::forms::Internal::PrintGridViewOf(TComponent* component)
{
    // Factories are found by the exact class name, while the built-in views also accept
    // descendants. A factory may return null to decline, and the built-in view is tried then. The
    // result is null when neither knows the component.
    auto it = Factories().find(component->ClassName());
    if (it != Factories().end() && it->second)
        if (auto view = it->second(component)) return view;
    return BuiltInView(component);
}

// Grid and columns are borrowed and must outlive the view; an empty `masked` means that no column
// is hidden.
TKarstGridPrintView::TKarstGridPrintView(const TStringKarstGrid* grid, const TColumns* columns,
                                         std::function<bool(int)> masked)
    : grid_(grid), columns_(columns), masked_(std::move(masked))
{
}

int TKarstGridPrintView::ColumnCount() const { return columns_->Count(); }

bool TKarstGridPrintView::ColumnExported(int col) const
{
    const TGridColumn* c = columns_->GetGridColumn(col);
    return c && c->Visible && c->Width != -1;
}

int TKarstGridPrintView::RowCount() const { return grid_->RowCount; }

std::string TKarstGridPrintView::Cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= grid_->ColCount || row >= grid_->RowCount) return {};
    return grid_->Cells(col, row);
}

std::string TKarstGridPrintView::PrintedCell(int col, int row) const
{
    // Row 0 holds the titles and is never masked. A masked column shows the stars in every other
    // row, even where the cell is blank, which is why LastExportedRow looks at Cell instead.
    if (row >= 1 && masked_ && masked_(col)) return "***";
    return Cell(col, row);
}

// ---- the header ------------------------------------------------------------------------------

namespace {
void AddItem(std::vector<THeaderItem>& items, const std::string& name, const std::string& value, int size)
{
    // Items beyond the limit are dropped silently, so the order of the calls decides which ones
    // survive: program-wide values first, then the form's controls, then its conditions.
    if (int(items.size()) >= MaxHeaderItems) return;
    // Names and values are cut on whole characters, so that a cut never
    // leaves half a double-byte character in a field name or a value.
    items.push_back({gbk::leftBytes(name, HeaderNameBytes), size, gbk::leftBytes(value, HeaderValueBytes)});
}

void AddValueItem(std::vector<THeaderItem>& items, const std::string& name, const std::string& value)
{
    AddItem(items, name, value, GbkLength(value));
}
} // namespace

std::vector<THeaderItem> karst::forms::Internal::CollectHeaderItems(TfrmBaseClass* form)
{
    std::vector<THeaderItem> items;
    // Read once, so that date and time belong to the same moment even around midnight.
    const TDateTime now = Now();
    AddItem(items, "系统日期", FormatDateTime("yyyy-mm-dd", now), 10);
    AddItem(items, "系统时间", FormatDateTime("hh:nn:ss", now), 10);
    AddItem(items, "登录日期", FormatDateTime("yyyy-mm-dd", LoginDate), 10);
    AddItem(items, "操作员", OperatorName, GbkLength(OperatorName));
    AddValueItem(items, "公司名称", CompanyName);
    AddValueItem(items, "公司地址", CompanyAddress);
    AddValueItem(items, "公司电话", CompanyPhone);
    AddValueItem(items, "公司税号", CompanyTaxNo);
    AddValueItem(items, "公司银行账号", CompanyAccount);
    AddValueItem(items, "公司传真", CompanyFax);
    // Without a form the header still carries the program-wide values above.
    if (!form) return items;

    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        // Controls are matched by exact class name, so a descendant reporting another name is
        // passed over, and the static_casts below rely on that name. Hidden controls and those
        // without a caption add nothing.
        const std::string cls = c->ClassName();
        if (cls == "TSLabelBtnEdit") {
            auto* e = static_cast<TSLabelBtnEdit*>(c);
            const std::string caption = e->Caption;
            if (!caption.empty() && e->Visible) AddValueItem(items, caption, e->Text);
        } else if (cls == "TSLabelDate") {
            auto* d = static_cast<TSLabelDate*>(c);
            const std::string caption = d->Caption;
            if (!caption.empty() && d->Visible) AddValueItem(items, caption, FormatDateTime("yyyy-mm-dd", d->Date));
        } else if (cls == "TSLabelEmptyDate") {
            auto* d = static_cast<TSLabelEmptyDate*>(c);
            const std::string caption = d->Caption;
            if (!caption.empty() && d->Visible) AddValueItem(items, caption, d->DateStr);
        } else if (cls == "TSLabelLabel") {
            auto* l = static_cast<TSLabelLabel*>(c);
            const std::string name = l->CaptionName;
            if (!name.empty() && l->Visible) AddValueItem(items, name, l->CaptionValue);
        }
    }
    // The conditions come after the controls, and BuildHeader keeps the first item of a name.
    // Where a control and a condition share a caption, the control's value is printed.
    if (form->Params)
        for (int i = 0; i < form->Params->Count(); ++i) {
            const ToneTerm* t = form->Params->TermAt(i);
            if (!t->Caption.empty()) AddValueItem(items, t->Caption, t->Text);
        }
    return items;
}

namespace {
// Closes the table and drops its fields: what a failed build leaves.
void ResetTable(TClientDataSet& table)
{
    if (table.Active()) table.Close();
    table.FieldDefs().Clear();
}

bool HasFieldNamed(const TClientDataSet& table, std::string_view name)
{
    return table.FieldDefs().IndexOf(name) >= 0;
}
} // namespace

void karst::forms::Internal::BuildHeader(const std::vector<THeaderItem>& items, TClientDataSet& table)
{
    ResetTable(table);
    // The items that really got a field, in field order, so that entry i belongs to field i. If
    // the second of three items has a blank name, the third one fills field 1. The pointers refer
    // into `items`, which stays unchanged here.
    std::vector<const THeaderItem*> defining;
    try {
        for (const THeaderItem& item : items) {
            if (Trim(item.Name).empty() || HasFieldNamed(table, item.Name)) continue;
            // The extra byte gives even an empty value, whose size is 0, a field of size 1.
            table.FieldDefs().Add(item.Name, TFieldType::ftString, item.Size + 1);
            defining.push_back(&item);
        }
        table.CreateDataSet();
    } catch (const std::exception&) {
        ShowSystemMessage("生成表头字段失败！", "表头", MessageIcon::Error);
        ResetTable(table);
        return;
    }
    try {
        table.Append();
        for (size_t i = 0; i < defining.size(); ++i) table.Fields(int(i))->SetAsString(defining[i]->Value);
        table.Post();
    } catch (const std::exception&) {
        ShowSystemMessage("生成表头打印数据失败！", "表头", MessageIcon::Error);
        ResetTable(table);
    }
}

// ---- the body --------------------------------------------------------------------------------

std::string karst::forms::Internal::BodyFieldName(const std::string& title)
{
    // The title's trailing blanks go first; a title with nothing else in it becomes "Ktx", since a
    // field needs a name.
    std::string name = TrimRight(title);
    if (name.empty()) return "Ktx";
    // The cut stops before a character that does not fit. With 27 single-byte letters followed by
    // a Chinese character it yields 27 bytes, and the second cut, one byte longer, takes the
    // character in for 29. Fourteen Chinese characters fill the 28 bytes exactly and need no
    // second cut.
    std::string cut = gbk::leftBytes(name, BodyNameBytes);
    // A double-byte character standing across the 28th byte is kept whole.
    if (GbkLength(cut) < BodyNameBytes && cut.size() < name.size()) cut = gbk::leftBytes(name, BodyNameBytes + 1);
    return cut;
}

namespace {
struct BodyField {
    std::string Name;
    int Column = 0;
    int Width = 2;
};

// The fields of a body: one per exported column, named after its header
// cell, made unique by a number, as wide as the column's longest text.
std::vector<BodyField> BodyFields(const TPrintGridView& grid)
{
    std::vector<BodyField> fields;
    const int rows = grid.RowCount();
    for (int col = 0; col < grid.ColumnCount(); ++col) {
        if (!grid.ColumnExported(col)) continue;
        const std::string base = BodyFieldName(grid.Cell(col, 0));
        std::string name = base;
        auto taken = [&](const std::string& n) {
            // Names are compared without regard to case, so "Qty" and "QTY" count as the same
            // field.
            return std::any_of(fields.begin(), fields.end(), [&](const BodyField& f) { return SameText(f.Name, n); });
        };
        // The number is added to the base name, not to the previous try: three columns titled 数量
        // become 数量, 数量1 and 数量2.
        for (int n = 1; taken(name); ++n) name = base + std::to_string(n);
        int width = 2;
        // Measuring starts at the title row and takes both the plain and the printed text, since
        // AppendRows may write either. A masked cost of "5" needs 3 bytes for its stars.
        for (int row = 0; row < rows; ++row) {
            width = std::max(width, GbkLength(grid.Cell(col, row)));
            width = std::max(width, GbkLength(grid.PrintedCell(col, row)));
        }
        fields.push_back({name, col, width});
    }
    return fields;
}

// The last row worth exporting: going up from `lastDataRow`, the first row
// in which some field other than the first (the row numbers) holds text;
// 0 when none.
int LastExportedRow(const TPrintGridView& grid, const std::vector<BodyField>& fields, int lastDataRow)
{
    // Only blank rows at the end are dropped; those between filled ones stay. With text in rows 2
    // and 5 of ten numbered rows the result is 5, and rows 3 and 4 are exported blank. The search
    // starts at field 1, so a body of one field gives 0.
    for (int row = lastDataRow; row >= 1; --row)
        for (size_t i = 1; i < fields.size(); ++i)
            if (!Trim(grid.Cell(fields[i].Column, row)).empty()) return row;
    return 0;
}

int LastDataRow(const TPrintGridView& grid, bool billGrid)
{
    // A bill grid's last row is left out as well. With a RowCount of 12, a list grid ends at row
    // 11 and a bill grid at row 10.
    return billGrid ? grid.RowCount() - 2 : grid.RowCount() - 1;
}

// Shows the wait cursor for the length of a scope; the destructor restores the earlier cursor also
// when an exception leaves the scope.
class HourGlass {
public:
    HourGlass() : saved_(Screen ? TCursor(Screen->Cursor) : crDefault)
    {
        if (Screen) Screen->Cursor = crHourGlass;
    }
    ~HourGlass()
    {
        if (Screen) Screen->Cursor = saved_;
    }

private:
    TCursor saved_;
};

// The fields of the grid; with a second grid whose rows join the body, the
// fields are widened to hold its cells and the separator. False (after
// telling the operator) when the grid cannot be read.
bool MeasureFields(const TPrintGridView& grid, const TPrintGridView* second, std::vector<BodyField>& fields)
{
    try {
        fields = BodyFields(grid);
        if (second) {
            // The first grid alone decides which fields exist; the second one's cells are read at
            // the same column numbers. Its row 0 is not measured, because its titles are not
            // written to the body.
            for (BodyField& f : fields)
                for (int row = 1; row < second->RowCount(); ++row)
                    f.Width = std::max(f.Width, GbkLength(second->Cell(f.Column, row)));
            // The separator goes into field 1 and takes 8 bytes, which a narrow column might not
            // have.
            if (fields.size() >= 2) fields[1].Width = std::max(fields[1].Width, GbkLength("入库商品"));
        }
        return true;
    } catch (const std::exception&) {
        ShowSystemMessage("生成表体字段失败！", "表体", MessageIcon::Error);
        return false;
    }
}

bool CreateBodyTable(const std::vector<BodyField>& fields, TClientDataSet& table)
{
    ResetTable(table);
    try {
        // Definitions are added in the order of `fields`, which AppendRows depends on when it
        // writes by index.
        for (const BodyField& f : fields) table.FieldDefs().Add(f.Name, TFieldType::ftString, f.Width);
        table.CreateDataSet();
        return true;
    } catch (const std::exception&) {
        ShowSystemMessage("生成表体字段失败！", "表体", MessageIcon::Error);
        ResetTable(table);
        return false;
    }
}

// Appends rows 1 .. lastRow of the grid, each field read from its column.
void AppendRows(const TPrintGridView& grid, const std::vector<BodyField>& fields, int lastRow, bool printed,
                TClientDataSet& table)
{
    // Row 0 has already served as the field names, so the data starts at row 1; a `lastRow` of 0
    // appends nothing.
    for (int row = 1; row <= lastRow; ++row) {
        table.Append();
        for (size_t i = 0; i < fields.size(); ++i)
            table.Fields(int(i))->SetAsString(printed ? grid.PrintedCell(fields[i].Column, row)
                                                      : grid.Cell(fields[i].Column, row));
        table.Post();
    }
}

// Rows appended before the failure are dropped too, so a report gets either the full body or none.
void FillFailed(TClientDataSet& table)
{
    ShowSystemMessage("生成表体打印数据失败！", "表体", MessageIcon::Error);
    ResetTable(table);
}
} // namespace

void karst::forms::Internal::BuildBody(const TPrintGridView& grid, bool billGrid, TClientDataSet& table)
{
    std::vector<BodyField> fields;
    // A failed measurement skips creating the table, so the reset here is what removes the rows of
    // an earlier build.
    if (!MeasureFields(grid, nullptr, fields) || !CreateBodyTable(fields, table)) {
        ResetTable(table);
        return;
    }
    HourGlass wait;
    try {
        AppendRows(grid, fields, LastExportedRow(grid, fields, LastDataRow(grid, billGrid)), true, table);
    } catch (const std::exception&) {
        FillFailed(table);
    }
}

void karst::forms::Internal::BuildCombinedBody(const TPrintGridView& first, const TPrintGridView& second,
                                               TClientDataSet& table)
{
    std::vector<BodyField> fields;
    if (!MeasureFields(first, &second, fields) || !CreateBodyTable(fields, table)) {
        ResetTable(table);
        return;
    }
    HourGlass wait;
    try {
        AppendRows(first, fields, LastExportedRow(first, fields, LastDataRow(first, true)), true, table);
        // The separator is a row of its own between the two grids: 3 rows of the first and 2 of
        // the second make a body of 6. Its text stands in field 1 because field 0 holds the row
        // numbers; a body with a single field gets a blank row.
        table.Append();
        if (table.FieldCount() >= 2) table.Fields(1)->SetAsString("入库商品");
        table.Post();
        AppendRows(second, fields, LastExportedRow(second, fields, LastDataRow(second, true)), false, table);
    } catch (const std::exception&) {
        FillFailed(table);
    }
}

TClientDataSet& karst::forms::Internal::PrintHeaderTable()
{
    // The table lives until the program ends and keeps its content between calls, so PrintFormData
    // empties it after the library has run.
    static TClientDataSet table;
    return table;
}

TClientDataSet& karst::forms::Internal::PrintBodyTable()
{
    static TClientDataSet table;
    return table;
}

// ---- the print run ---------------------------------------------------------------------------

namespace {
TDataPacket PacketOf(const TClientDataSet& table)
{
    // A closed table, as a failed or skipped build leaves it, is passed on as an empty packet.
    return table.Active() ? table.Data() : TDataPacket{};
}
} // namespace

// Mode 'P' calls RunPrint and 'V' calls Run_PriveFrm; with any other mode the tables are only
// built and stay filled for the caller to read. For two bill grids A and B, `gridMode` 0 gives A,
// the separator and B, 1 gives A alone, and 2 gives B alone.
void PrintFormData(TfrmBaseClass* form, const std::string& name, char mode, int gridMode)
{
    TClientDataSet& header = PrintHeaderTable();
    TClientDataSet& body = PrintBodyTable();
    BuildHeader(CollectHeaderItems(form), header);

    // A form without a grid prints no body rather than the rows of an
    // earlier run.
    ResetTable(body);
    if (form) {
        std::unique_ptr<TPrintGridView> previousBill;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            TComponent* c = form->Components(i);
            if (!dynamic_cast<TControl*>(c)) continue;
            const std::string cls = c->ClassName();
            // Only these two exact class names are printed, so a factory registered for another
            // class is not asked from here.
            if (cls != "TVibGrid" && cls != "TVibGridsM") continue;
            std::unique_ptr<TPrintGridView> view = PrintGridViewOf(c);
            if (!view) continue;
            if (cls == "TVibGrid") {
                // Each build replaces the body, so of several list grids the last one in component
                // order remains.
                BuildBody(*view, false, body);
                continue;
            }
            // The first bill grid is built alone in all modes; `gridMode` matters from the second
            // one on, except that 1 ends the search here, later list grids included.
            if (!previousBill || gridMode == 1) {
                BuildBody(*view, true, body);
                if (gridMode == 1) break;
            } else if (gridMode == 0) {
                BuildCombinedBody(*previousBill, *view, body);
            } else if (gridMode == 2) {
                BuildBody(*view, true, body);
            }
            // The view is kept because a following bill grid may have to be combined with it; its
            // table rows are gone by then and are read from the grid again.
            previousBill = std::move(view);
        }
    }

    if (mode != 'P' && mode != 'V') return;
    const TDataPacket headerPacket = PacketOf(header);
    const TDataPacket bodyPacket = PacketOf(body);
    TPrintLibrary* library = GetPrintLibrary();
    if (!library) {
        ShowSystemMessage(NotBuiltMessage, "", MessageIcon::Information);
        return;
    }
    // The main form is passed as the window handle argument, or null when there is no application
    // object.
    void* window = Application ? static_cast<void*>(Application->MainForm()) : nullptr;
    if (mode == 'P')
        library->RunPrint(window, &headerPacket, &bodyPacket, name + ".KTX");
    else
        library->Run_PriveFrm(window, &headerPacket, &bodyPacket, name + ".KTX", 0);
    // The library reads the packets only while its modal windows run: the
    // rows of a year's book are not kept for the rest of the session.
    ResetTable(header);
    ResetTable(body);
}
