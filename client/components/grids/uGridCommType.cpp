/*
 * Keeps a grid's columns in display order, finds them by field name or index, and saves and
 * restores their layout in a block file shared by several column models. Name-based getters and
 * setters go through ByName, which yields null for an unknown name, so getters fall back to a
 * default and setters do nothing. Saving turns each column into a "~"-separated record; loading
 * decodes these against the columns the program has already declared, so the columns must be added
 * before a layout is loaded. A layout is taken over whole or not at all. Searching and swapping
 * columns also act on the attached grid.
 */
#include "uGridCommType.h"

#include "Forms.h"
#include "Gbk.h"
#include "KarstAligrid.h"
#include "KarstOther.h"
#include "StrUtils.h"
#include "StringList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

// Indexed by the number of decimals, so the valid indexes are 0 to 8; index 2 gives "0.00".
const char* const DecimalsFormats[9] = {"0",      "0.0",     "0.00",     "0.000",     "0.0000",
                                        "0.00000", "0.000000", "0.0000000", "0.00000000"};

bool KindAlignsLeft(TColKind kind)
{
    return kind == 0 || kind == 4 || kind == 6 || kind == 8 || kind == 9;
}

// ---------------------------------------------------------------------------
// TGridColumn
// ---------------------------------------------------------------------------
void TGridColumn::SetCaption(std::string_view text)
{
    // Title follows the caption here, so code that wants a different title must set Title after
    // this call, as AssignColumns and DecodeColumn do.
    Caption = std::string(text);
    Title = std::string(text);
}

// Setting the kind also resets Sum to the kind's default, discarding an earlier choice. Kind 3
// (price) starts unsummed although SetSum accepts it, so SetKind has to come before SetSum.
void TGridColumn::SetKind(TColKind kind)
{
    Kind = kind;
    Sum = kind == 1 || kind == 2 || kind == 5 || kind == 7;
}

void TGridColumn::SetSum(bool flag)
{
    // A kind outside this list keeps Sum false whatever the caller asks; the test uses the current
    // Kind, so the kind must already be set.
    const bool summable = Kind == 1 || Kind == 2 || Kind == 3 || Kind == 5 || Kind == 7;
    Sum = summable && flag;
}

// Sum and Title are copied as plain fields after their companions, not through SetKind or
// SetCaption, so a sum switched off or a separate title survives the copy.
void TGridColumn::Assign(const TGridColumn& o)
{
    FieldName = o.FieldName;
    Caption = o.Caption;
    Title = o.Title;
    Width = o.Width;
    Fixed = o.Fixed;
    Visible = o.Visible;
    Order = o.Order;
    Group = o.Group;
    Kind = o.Kind;
    Sum = o.Sum;
    Alignment = o.Alignment;
}

// ---------------------------------------------------------------------------
// TColumns
// ---------------------------------------------------------------------------
int TColumns::Lookup(std::string_view name, bool report) const
{
    // Names compare without regard to case and the first match wins; the result is a zero-based
    // index.
    for (std::size_t i = 0; i < Cols.size(); ++i)
        if (SameText(Cols[i]->FieldName, name)) return static_cast<int>(i);
    if (report) MessageBox("没找到\"" + std::string(name) + "\"", "", MB_OK);
    return -1;
}

// Shows a message for a missing name only when ShowNotFound is set, while ColumnIndex stays silent
// and suits mere probing.
int TColumns::FindColumn(std::string_view name) const { return Lookup(name, ShowNotFound); }
int TColumns::ColumnIndex(std::string_view name) const { return Lookup(name, false); }

TGridColumn* TColumns::GetGridColumn(int index) const
{
    // Accepts the -1 of a failed lookup and turns it into null, which is what lets ByName chain
    // the two calls without a test.
    if (index < 0 || index >= Count()) return nullptr;
    return Cols[static_cast<std::size_t>(index)].get();
}

TGridColumn* TColumns::ByName(std::string_view name) const
{
    return GetGridColumn(FindColumn(name));
}

// Returns the new column's one-based Order, not its index: the first column added gives 1 though
// it sits at index 0. A blank name adds nothing and gives -1.
int TColumns::AddColumn(std::string_view name, std::string_view caption, TColKind kind,
                        int decimals, int width, bool visible)
{
    if (Trim(name).empty()) return -1;
    auto c = std::make_unique<TGridColumn>();
    c->FieldName = std::string(name);
    if (!caption.empty()) c->SetCaption(caption);
    c->SetKind(kind);
    c->Alignment = KindAlignsLeft(kind) ? 0 : 1;
    c->Decimals = decimals;
    // A width of 0 stands for "not given", so a column of zero width has to be made by a later
    // SetWidth.
    c->Width = width == 0 ? DefaultWidth : width;
    c->Visible = visible;
    return AddGridColumn(std::move(c));
}

int TColumns::AddGridColumn(std::unique_ptr<TGridColumn> c)
{
    if (!c) return -1;
    c->Order = Count() + 1;
    // Zero decimals count as unspecified for quantity, amount and price columns, which then take
    // the model's digits; other kinds keep their 0.
    if (c->GetDecimals() == 0) {
        if (c->Kind == 1) c->Decimals = QtyDigits;
        else if (c->Kind == 2) c->Decimals = AmountDigits;
        else if (c->Kind == 3) c->Decimals = PriceDigits;
    }
    // The order is read out before the move, because c is null once the vector owns the column.
    const int order = c->Order;
    Cols.push_back(std::move(c));
    return order;
}

// Unlike AddGridColumn, this keeps the Order and decimals the column arrives with; null is
// ignored.
void TColumns::AppendColumn(std::unique_ptr<TGridColumn> c)
{
    if (c) Cols.push_back(std::move(c));
}

// An unknown name counts as visible here, whereas GetVisibleAt answers false for an index out of
// range.
bool TColumns::GetVisible(std::string_view name) const
{
    auto* c = ByName(name);
    return c ? c->Visible : true;
}

bool TColumns::GetVisibleAt(int index) const
{
    auto* c = GetGridColumn(index);
    return c ? c->Visible : false;
}

bool TColumns::GetSum(std::string_view name) const
{
    auto* c = ByName(name);
    return c ? c->Sum : false;
}

// An unknown name gives 0, which is also a real kind, so the result alone does not tell whether
// the column exists; GetDecimals and GetGroup use -1 for that.
TColKind TColumns::GetKind(std::string_view name) const
{
    auto* c = ByName(name);
    return c ? c->Kind : 0;
}

int TColumns::GetDecimals(std::string_view name) const
{
    auto* c = ByName(name);
    return c ? c->GetDecimals() : -1;
}

int TColumns::GetGroup(std::string_view name) const
{
    auto* c = ByName(name);
    return c ? c->Group : -1;
}

// Finds the outermost shown columns of a group. Columns in between are not checked: members at 2
// and 5 give the range 2 to 5 even if 3 is hidden or belongs to another group. When nothing
// matches, both ends are 0 and only the false result tells this from a group at column 0.
bool TColumns::GroupRange(int group, int& first, int& last) const
{
    first = last = 0;
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        const auto& c = *Cols[static_cast<std::size_t>(i)];
        if (c.Group != group || !c.Visible || c.Width <= 0) continue;
        if (!found) first = i;
        last = i;
        found = true;
    }
    return found;
}

void TColumns::SetCaption(std::string_view name, std::string_view text)
{
    if (auto* c = ByName(name)) c->SetCaption(text);
}

void TColumns::SetWidth(std::string_view name, int width)
{
    // Reports a missing column whatever ShowNotFound says, unlike the setters that go through
    // ByName.
    const int i = Lookup(name, true);
    if (i >= 0) Cols[static_cast<std::size_t>(i)]->Width = width;
}

void TColumns::SetKind(std::string_view name, TColKind kind)
{
    if (auto* c = ByName(name)) {
        c->SetKind(kind);
        // The alignment is derived again from the kind, so an alignment chosen by hand must be set
        // after this call.
        c->Alignment = KindAlignsLeft(kind) ? 0 : 1;
    }
}

void TColumns::SetSum(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) c->SetSum(flag);
}
void TColumns::SetGroup(std::string_view name, int group)
{
    if (auto* c = ByName(name)) c->Group = group;
}
void TColumns::SetFixed(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) c->Fixed = flag;
}
void TColumns::SetRedColumn(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) c->RedColumn = flag;
}
void TColumns::SetRequired(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) c->Required = flag;
}
void TColumns::SetReadOnly(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) c->ReadOnly = flag;
}
void TColumns::SetExtraFlag(std::string_view name, std::uint8_t value)
{
    if (auto* c = ByName(name)) c->ExtraFlag = value;
}
void TColumns::SetBoolText(std::string_view name, std::string_view text)
{
    if (auto* c = ByName(name)) c->BoolText = std::string(text);
}
void TColumns::SetVisible(std::string_view name, bool flag)
{
    if (auto* c = ByName(name)) {
        c->Visible = flag;
        // Hiding also moves Order to 500, past the usual positions; showing the column again sets
        // Visible alone.
        if (!flag) c->Order = 500;
    }
}

bool TColumns::GetInDataSet(int index) const
{
    auto* c = GetGridColumn(index);
    return c ? c->InDataSet : false;
}
void TColumns::SetInDataSet(int index, bool flag)
{
    if (auto* c = GetGridColumn(index)) c->InDataSet = flag;
}
std::string TColumns::GetColValue(int index) const
{
    auto* c = GetGridColumn(index);
    return c ? c->ColValue : std::string();
}
void TColumns::SetColValue(int index, std::string_view text)
{
    if (auto* c = GetGridColumn(index)) c->ColValue = std::string(text);
}
void TColumns::ClearColValues()
{
    for (auto& c : Cols) c->ColValue.clear();
}

// Mode 1 clears captions and titles, 2 titles only, 3 the column values and the search text, and 4
// everything that 1 and 3 clear.
void TColumns::ClearTexts(int mode)
{
    for (auto& c : Cols) {
        if (mode == 1 || mode == 4) {
            c->Caption.clear();
            c->Title.clear();
        }
        if (mode == 2) c->Title.clear();
        if (mode == 3 || mode == 4) {
            c->ColValue.clear();
            LocateText.clear();
        }
    }
}

void TColumns::ClearTotals()
{
    for (auto& c : Cols) c->Total = 0;
}

int TColumns::FixedCount() const
{
    return static_cast<int>(std::count_if(Cols.begin(), Cols.end(), [](auto& c) { return c->Fixed; }));
}

// Gives 0 when no column is visible, the same answer as when only the first one is.
int TColumns::LastVisibleIndex() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Cols[static_cast<std::size_t>(i)]->Visible) return i;
    return 0;
}

void TColumns::GetRedColumns(TStringList& list) const
{
    list.Clear();
    for (int i = 0; i < Count(); ++i) {
        const auto& c = *Cols[static_cast<std::size_t>(i)];
        // Column indexes are listed as decimal text. A width of 0 still qualifies here, while
        // GroupRange leaves such a column out.
        if (c.RedColumn && c.Width >= 0) list.Add(std::to_string(i));
    }
}

void TColumns::AssignColumns(const TColumns& source)
{
    // Clearing the target first would destroy the source if both were the same model.
    if (&source == this) return;
    Clear();
    for (const auto& s : source.Cols) {
        auto c = std::make_unique<TGridColumn>();
        c->FieldName = s->FieldName;
        // SetCaption overwrites Title and SetKind overwrites Sum, so Title and SetSum must come
        // after them for the source's own values to last.
        c->SetCaption(s->Caption);
        c->Title = s->Title;
        c->Visible = s->Visible;
        c->Fixed = s->Fixed;
        c->Group = s->Group;
        c->Order = s->Order;
        c->SetKind(s->Kind);
        c->Width = s->Width;
        c->Alignment = s->Alignment;
        c->Decimals = s->GetDecimals();
        c->SpareFlag = s->SpareFlag;
        c->SetSum(s->Sum);
        c->ColValue = s->ColValue;
        c->InDataSet = s->InDataSet;
        c->ReadOnly = s->ReadOnly;
        c->Required = s->Required;
        Cols.push_back(std::move(c));
    }
}

// Swaps the owning pointers, so a TGridColumn pointer held elsewhere still points to the same
// column at its new index. Each column's Order travels with it unchanged. The grid swaps its own
// columns to stay in step.
void TColumns::Exchange(int a, int b)
{
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    std::swap(Cols[static_cast<std::size_t>(a)], Cols[static_cast<std::size_t>(b)]);
    if (Grid) Grid->ExchangeCols(a, b);
}

void TColumns::LocateNext(bool next)
{
    const int c = ColumnIndex(LocateField);
    // Column 0 is not searched, and an empty search text, which would match every cell, ends the
    // call silently.
    if (LocateText.empty() || c < 1 || !Grid || c >= Grid->ColCount) return;
    // A masked cost column is searched as it shows ("***"), not by the
    // figures an operator without the cost right does not see.
    const bool masked = Grid->MaskedCols.IndexOf(std::to_string(c)) >= 0;
    // A blank masked cell is compared as it is, so searching for "***" stops only at masked cells
    // that hold something.
    auto holds = [&](int r) {
        const std::string cell = Grid->GetCells(c, r);
        return (masked && !Trim(cell).empty() ? std::string("***") : cell).find(LocateText) != std::string::npos;
    };
    auto select = [&](int r) {
        Grid->Col = c;
        Grid->Row = r;
    };
    // Scope 2 searches upwards from the row above the current one and stops at row 1; it returns
    // before LocateFirst is touched.
    if (LocateScope == 2) {
        for (int r = Grid->Row - 1; r >= 1; --r)
            if (holds(r)) return select(r);
        MessageBox("没找符合条件的数据", "", MB_OK);
        return;
    }
    // Only a first search with scope 0 and without "next" begins at row 1. Any other starts below
    // the current row, so repeating a search does not stop at the same hit again.
    const int start = (LocateFirst && LocateScope == 0 && !next) ? 1 : Grid->Row + 1;
    LocateFirst = false;
    for (int r = start; r < Grid->RowCount; ++r)
        if (holds(r)) return select(r);
    MessageBox("没找到符合条件的数据", "", MB_OK);
}

// ---------------------------------------------------------------------------
// Records of the layout file
// ---------------------------------------------------------------------------
std::string TColumns::EncodeColumn(const TGridColumn& c)
{
    auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    // The part after the title is built first, because its byte length decides how much room the
    // two texts have.
    const std::string after = "~" + std::to_string(c.Width) + "~" + flag(c.Fixed) + "~" + flag(c.Visible) + "~" +
                              std::to_string(c.Order) + "~" + std::to_string(c.Group) + "~" +
                              std::to_string(int(c.Kind)) + "~" + std::to_string(c.GetDecimals()) + "~" +
                              std::to_string(int(c.Alignment)) + "~" + flag(c.SpareFlag) + "~" + flag(c.Sum);
    // A caption or title is written so that the record still reads: a "~"
    // in it (a column renamed "1~30天") would be taken for a separator, and a
    // record cut at 255 bytes would lose its last fields; either way the
    // grid's whole saved layout was ignored at the next load. The "~" is
    // kept as the full-width "～", and long texts are shortened, the title
    // keeping at least half of the room.
    auto text = [](const std::string& s) { return StringReplace(s, "~", "～", true, false); };
    std::string caption = text(c.Caption), title = text(c.Title);
    // The 2 counts the separators after the field name and the caption; the one after the title is
    // already the first character of "after".
    const std::size_t fixed = gbk::byteLength(c.FieldName) + 2 + gbk::byteLength(after);
    const std::size_t room = fixed < 255 ? 255 - fixed : 0;
    if (gbk::byteLength(caption) + gbk::byteLength(title) > room) {
        const std::size_t cap = gbk::byteLength(caption);
        // With room for 200 bytes, a caption of 150 and a title of 120, the title gets max(50,
        // 100) = 100 and the caption the other 100. With a caption of 40 and a title of 300, the
        // title gets 160 and the caption stays whole. The caption is cut second, so it can use
        // whatever a short title leaves.
        title = gbk::leftBytes(title, std::max(cap < room ? room - cap : 0, room / 2));
        caption = gbk::leftBytes(caption, room - gbk::byteLength(title));
    }
    // 255 is the most a record's single length byte can express.
    return gbk::leftBytes(c.FieldName + "~" + caption + "~" + title + after, 255);
}

// Reads the fields in exactly the order EncodeColumn writes them; a change to one needs the same
// change in the other. The record supplies caption, title, width, fixed flag, order, alignment and
// spare flag, and the declared column the rest. A malformed record gives null with ok false.
std::unique_ptr<TGridColumn> TColumns::DecodeColumn(std::string_view record, bool& ok) const
{
    ok = true;
    std::string_view rest = record;
    auto next = [&](bool last) {
        if (last) return std::string(rest);
        const auto p = rest.find('~');
        std::string field;
        if (p == std::string_view::npos) {
            // A separator missing before the last field means a truncated record. Reading goes on
            // with empty fields, and the failure is acted on once at the end.
            ok = false;
            field = std::string(rest);
            rest = {};
        } else {
            field = std::string(rest.substr(0, p));
            rest.remove_prefix(p + 1);
        }
        return field;
    };
    auto isFlag = [](const std::string& s) { return s == "0" || s == "1"; };

    auto c = std::make_unique<TGridColumn>();
    c->FieldName = next(false);
    // The silent lookup is used so that a field the program no longer declares rejects the record
    // without a message box.
    const TGridColumn* declared = GetGridColumn(ColumnIndex(c->FieldName));
    if (!declared) ok = false;
    c->SetCaption(next(false));
    c->Title = next(false);
    c->Width = StrToIntLooseSigned(next(false));
    const std::string fixed = Trim(next(false));
    if (!isFlag(fixed)) ok = false;
    c->Fixed = fixed == "1";
    // The saved visible flag must be well formed but its value is dropped; visibility is taken
    // from the declared column below.
    if (!isFlag(next(false))) ok = false;
    c->Order = StrToIntLoose(next(false));
    next(false);  // group, kind and decimals come from the program
    next(false);
    next(false);
    const std::string align = Trim(next(false));
    const int a = StrToIntLoose(align);
    if (a < 0 || a > 2) ok = false;
    c->Alignment = static_cast<std::uint8_t>(a);
    const std::string spare = next(false);
    if (!isFlag(spare)) ok = false;
    c->SpareFlag = spare == "1";
    next(true);  // the sum comes from the program
    // This return must stay ahead of the lines below: declared is null for an unknown field, and
    // ok is false in that case.
    if (!ok) return nullptr;

    c->Visible = declared->Visible;
    // Whether a column is typed in and must be filled is the program's too.
    c->ReadOnly = declared->ReadOnly;
    c->Required = declared->Required;
    c->RedColumn = declared->RedColumn;
    c->Group = declared->Group;
    c->BoolText = declared->BoolText;
    // SetKind first, as it resets Sum to the kind's default, which SetSum then replaces with the
    // declared choice.
    c->SetKind(declared->Kind);
    c->SetSum(declared->Sum);
    c->Decimals = declared->GetDecimals();
    return c;
}

// ---------------------------------------------------------------------------
// The layout file. A block is a key, a count and records of 256 bytes, in
// slots of 10,240 bytes. One slot has room for 38 records; a model with more
// columns keeps its first 38 records in its own block (whose count is the
// whole column count) and the rest in continuation blocks of 38 records each,
// so that a wide model never writes into a neighbouring slot. A file written
// by the earlier program, where the records of a wide model simply ran on
// past the end of the slot, still reads when no continuation block exists.
// ---------------------------------------------------------------------------
namespace ktxcfg {
// The two bytes held back from KeyBytes are for the control character and a one-digit part number,
// so the key of a long layout name still fits its field.
std::string ContinuationKey(std::string_view layoutKey, int n)
{
    // A control character inside the key: no key set by a form contains one,
    // and the save's trimmed comparison never strips it.
    return gbk::leftBytes(layoutKey, KeyBytes - 2) + "\x01" + std::to_string(n);
}
}  // namespace ktxcfg

namespace {
using namespace ktxcfg;

// The exists flag separates a file that cannot be opened from one that is merely empty; both give
// an empty string.
std::string ReadAll(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rounds up, so a partly filled last slot counts as a block: 10,241 bytes make two. A block
// appended at this index therefore starts beyond all existing data.
std::int64_t BlockCount(const std::string& file)
{
    return (static_cast<std::int64_t>(file.size()) + SlotSize - 1) / SlotSize;
}

// Key bytes (GBK) of block k, as far as the file holds them.
std::string BlockKey(const std::string& file, std::int64_t k)
{
    const std::size_t at = static_cast<std::size_t>(k * SlotSize);
    if (at >= file.size()) return {};
    const std::size_t len = static_cast<unsigned char>(file[at]);
    return file.substr(at + 1, std::min(len, file.size() - at - 1));
}

// Compares raw GBK bytes without trimming and returns the first match, or -1.
std::int64_t FindExact(const std::string& file, const std::string& keyBytes)
{
    const auto n = BlockCount(file);
    for (std::int64_t k = 0; k < n; ++k)
        if (BlockKey(file, k) == keyBytes) return k;
    return -1;
}

// Assembles the number lowest byte first, whatever the machine's byte order: 26 00 00 00 in
// hexadecimal reads as 38. Returns false when fewer than four bytes remain.
bool ReadInt32(const std::string& file, std::size_t at, std::int32_t& v)
{
    if (at + 4 > file.size()) return false;
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(file[at + std::size_t(i)]);
    v = static_cast<std::int32_t>(u);
    return true;
}

// Record bytes at a file offset; false when the file ends before them.
bool ReadRecord(const std::string& file, std::size_t at, std::string& out)
{
    if (at >= file.size()) return false;
    const std::size_t len = static_cast<unsigned char>(file[at]);
    if (at + 1 + len > file.size()) return false;
    out = gbk::toUtf8(std::string_view(file).substr(at + 1, len));
    return true;
}

// The fixed 256-byte key field: a length byte, at most KeyBytes bytes of key, then zeros. The full
// width also overwrites any longer key left there.
std::string KeyField(const std::string& keyBytes)
{
    std::string b(256, '\0');
    const std::size_t n = std::min<std::size_t>(keyBytes.size(), KeyBytes);
    b[0] = static_cast<char>(n);
    std::copy_n(keyBytes.begin(), n, b.begin() + 1);
    return b;
}

std::string Int32Field(std::int32_t v)
{
    std::string b(4, '\0');
    const auto u = static_cast<std::uint32_t>(v);
    // The counterpart of ReadInt32: 300 is 0x012C and is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) b[std::size_t(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

std::string RecordField(const std::string& utf8)
{
    std::string g = gbk::fromUtf8(utf8);
    // The text is shortened before conversion, not the converted bytes, so that the cut respects
    // characters; the length byte and the 256-byte buffer hold no more than 255.
    if (g.size() > 255) g = gbk::fromUtf8(gbk::leftBytes(utf8, 255));
    std::string b(256, '\0');
    b[0] = static_cast<char>(g.size());
    std::copy(g.begin(), g.end(), b.begin() + 1);
    return b;
}
}  // namespace

std::string TColumns::LayoutFilePath()
{
    std::string dir;
    GetDataDir(dir);
    return dir + "/Ktxcfg.dat";
}

void TColumns::LoadColumnLayout() { LoadColumnLayout(LayoutFilePath()); }
void TColumns::SaveColumnLayout() { SaveColumnLayout(LayoutFilePath()); }

// Each early return leaves the declared columns as they are, since records are decoded into a
// separate list that replaces Cols only after the last one succeeds.
void TColumns::LoadColumnLayout(const std::string& path)
{
    bool exists = false;
    const std::string file = ReadAll(path, exists);
    if (!exists) return;
    const std::int64_t k = FindExact(file, gbk::fromUtf8(LayoutKey));
    if (k < 0) return;
    const std::size_t base = static_cast<std::size_t>(k * SlotSize);
    std::int32_t count = 0;
    if (!ReadInt32(file, base + 256, count)) return;
    // The stored count covers the whole model, so a layout saved before the program gained or lost
    // a column no longer matches and is ignored.
    if (count != Count() || count > MaxRecords || count < 0) return;

    std::vector<std::unique_ptr<TGridColumn>> decoded;
    decoded.reserve(static_cast<std::size_t>(count));
    std::size_t partBase = base;
    int partFirst = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % RecordsPerSlot == 0) {
            // A continuation block when there is one; otherwise the records of
            // an earlier file run on past the slot.
            const std::int64_t c = FindExact(file, gbk::fromUtf8(ContinuationKey(LayoutKey, i / RecordsPerSlot)));
            // With 38 records per slot, column 40 is record 2 of continuation block 1. If that
            // block is absent, partBase and partFirst stay put and column 40 is read as record 40
            // counted from the model's own block.
            if (c >= 0) {
                partBase = static_cast<std::size_t>(c * SlotSize);
                partFirst = i;
            }
        }
        std::string rec;
        if (!ReadRecord(file, partBase + RecordsOffset + std::size_t(RecordSlot) * std::size_t(i - partFirst), rec))
            return;
        bool ok = false;
        auto col = DecodeColumn(rec, ok);
        if (!ok || !col) return;
        decoded.push_back(std::move(col));
    }
    if (static_cast<int>(decoded.size()) != Count()) return;
    // The old column objects are destroyed here, so pointers obtained earlier from GetGridColumn
    // or ByName must not be used after a load.
    Cols = std::move(decoded);
}

void TColumns::SaveColumnLayout(const std::string& path)
{
    bool exists = false;
    std::string file = ReadAll(path, exists);
    // The file has to be created first, because a stream opened for both reading and writing does
    // not create a missing one. The error-code form of create_directories keeps a failure from
    // throwing.
    if (!exists) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream create(path, std::ios::binary);
        if (!create) return;  // no data folder: the layout is simply not kept
    }
    // Opening with "in" as well as "out" keeps the existing contents; "out" alone would truncate
    // the file and lose the other models' blocks.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) return;

    // Writes to the disk file and to the copy in memory alike, so that later BlockCount and
    // FindExact calls see blocks added during this save.
    auto writeAt = [&](std::int64_t at, const std::string& bytes) {
        out.seekp(at);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::size_t end = static_cast<std::size_t>(at) + bytes.size();
        if (file.size() < end) file.resize(end, '\0');
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    };

    // The model's own block: the first whose trimmed key is the layout key.
    std::int64_t k = -1;
    const auto n = BlockCount(file);
    for (std::int64_t i = 0; i < n && k < 0; ++i)
        if (Trim(gbk::toUtf8(BlockKey(file, i))) == LayoutKey) k = i;
    if (k < 0) {
        k = BlockCount(file);
        // Writing the key at once extends the copy in memory into the new slot, so the next
        // BlockCount already includes it and a continuation block lands behind it.
        writeAt(k * SlotSize, KeyField(gbk::fromUtf8(gbk::leftBytes(LayoutKey, KeyBytes))));
    }

    const int count = Count();
    // The whole column count is stored even when only the first 38 records follow, because loading
    // compares it with Count().
    std::string body = Int32Field(count);
    for (int i = 0; i < std::min(count, RecordsPerSlot); ++i)
        body += RecordField(EncodeColumn(*Cols[std::size_t(i)]));
    writeAt(k * SlotSize + 256, body);

    // 80 columns give part 1 with columns 38 to 75 and part 2 with 76 to 79; exactly 38 columns
    // need no continuation.
    for (int part = 1; part * RecordsPerSlot < count; ++part) {
        const std::string key = gbk::fromUtf8(ContinuationKey(LayoutKey, part));
        // An existing continuation block is overwritten in place, so repeated saves do not
        // lengthen the file.
        std::int64_t c = FindExact(file, key);
        if (c < 0) {
            c = BlockCount(file);
            writeAt(c * SlotSize, KeyField(key));
        }
        const int first = part * RecordsPerSlot;
        const int last = std::min(count, first + RecordsPerSlot);
        // This count covers the part alone; loading goes by the count in the model's own block.
        std::string cont = Int32Field(last - first);
        for (int i = first; i < last; ++i) cont += RecordField(EncodeColumn(*Cols[std::size_t(i)]));
        writeAt(c * SlotSize + 256, cont);
    }
}
