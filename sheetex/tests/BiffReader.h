// Test helper: splits a BIFF8 record stream into records.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

struct BiffRecord {
    std::uint16_t id;
    std::string data;
    std::size_t pos;
};

inline std::vector<BiffRecord> SplitRecords(const std::string& s)
{
    std::vector<BiffRecord> out;
    std::size_t p = 0;
    while (p + 4 <= s.size()) {
        std::uint16_t id = static_cast<std::uint8_t>(s[p]) | (static_cast<std::uint8_t>(s[p + 1]) << 8);
        std::uint16_t len = static_cast<std::uint8_t>(s[p + 2]) | (static_cast<std::uint8_t>(s[p + 3]) << 8);
        out.push_back({id, s.substr(p + 4, len), p});
        p += 4u + len;
    }
    return out;
}

inline unsigned U16(const std::string& d, std::size_t at)
{
    return static_cast<std::uint8_t>(d[at]) | (static_cast<std::uint8_t>(d[at + 1]) << 8);
}
inline std::uint32_t U32(const std::string& d, std::size_t at) { return U16(d, at) | (std::uint32_t(U16(d, at + 2)) << 16); }
inline double F64(const std::string& d, std::size_t at)
{
    double v;
    std::memcpy(&v, d.data() + at, 8);
    return v;
}
inline std::vector<BiffRecord> OfId(const std::vector<BiffRecord>& r, std::uint16_t id)
{
    std::vector<BiffRecord> o;
    for (auto& x : r)
        if (x.id == id) o.push_back(x);
    return o;
}

// The cells of a BIFF8 stream as a reader gets them: every cell record of
// every sheet decoded, texts from the shared string table (CONTINUE
// records included) or from the cell itself. Written independently of the
// writer, from the record layouts.
struct BiffCell {
    enum Kind { Number, Text, Blank, Formula } kind = Blank;
    double number = 0;
    std::u16string text;
    unsigned xf = 0;
};
// key: sheet (0-based), row, column
using BiffCellKey = std::tuple<int, int, int>;

inline double DecodeRkValue(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// A string's characters: bytes (option 0) or UTF-16LE units (option 1),
// starting at data[at]; the data of the following segments is used when
// the characters run past the end of one (each then opens with an option
// byte). Returns false on a malformed string.
inline bool ReadBiffChars(const std::vector<const std::string*>& segs, std::size_t& seg, std::size_t& at,
                          std::size_t count, bool wide, std::u16string& out)
{
    out.clear();
    while (out.size() < count) {
        const std::string& d = *segs[seg];
        if (at >= d.size()) {
            if (++seg >= segs.size()) return false;
            const std::string& n = *segs[seg];
            if (n.empty() || (n[0] & ~1) != 0) return false;
            wide = n[0] == 1;
            at = 1;
            continue;
        }
        if (wide) {
            if (at + 2 > d.size()) return false;     // a unit split over two records
            out.push_back(static_cast<char16_t>(U16(d, at)));
            at += 2;
        } else {
            out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(d[at])));
            at += 1;
        }
    }
    return true;
}

// Throws std::runtime_error with the reason on a record a reader would
// reject.
inline std::map<BiffCellKey, BiffCell> ReadBiffCells(const std::string& stream)
{
    auto fail = [](const std::string& why) { throw std::runtime_error(why); };
    const auto recs = SplitRecords(stream);
    std::vector<std::u16string> sst;
    std::map<BiffCellKey, BiffCell> cells;
    int sheet = -1;
    auto put = [&](int row, int col, BiffCell c) {
        if (!cells.emplace(BiffCellKey{sheet, row, col}, std::move(c)).second)
            fail("two records for one cell at " + std::to_string(row) + "," + std::to_string(col));
    };
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const BiffRecord& r = recs[i];
        const std::string& d = r.data;
        switch (r.id) {
        case 0x0809:     // BOF
            if (U16(d, 2) == 0x0010) ++sheet;
            break;
        case 0x00FC: {   // SST, then its CONTINUE records
            std::vector<const std::string*> segs{&d};
            for (std::size_t k = i + 1; k < recs.size() && recs[k].id == 0x003C; ++k) segs.push_back(&recs[k].data);
            const std::uint32_t unique = U32(d, 4);
            std::size_t seg = 0, at = 8;
            for (std::uint32_t n = 0; n < unique; ++n) {
                if (at >= segs[seg]->size()) {     // the next string starts in the next record
                    if (++seg >= segs.size()) fail("string table ends early");
                    at = 0;
                }
                const std::string& s = *segs[seg];
                if (at + 3 > s.size()) fail("string header split");
                const unsigned count = U16(s, at);
                const unsigned flags = static_cast<std::uint8_t>(s[at + 2]);
                if (flags & ~1u) fail("unexpected string options");
                at += 3;
                std::u16string t;
                if (!ReadBiffChars(segs, seg, at, count, flags & 1, t)) fail("malformed shared string " + std::to_string(n));
                sst.push_back(std::move(t));
            }
            if (at != segs[seg]->size() || seg + 1 != segs.size()) fail("bytes left after the string table");
            break;
        }
        case 0x00FD: {   // LABELSST
            const std::uint32_t k = U32(d, 6);
            if (k >= sst.size()) fail("string index out of the table");
            put(U16(d, 0), U16(d, 2), {BiffCell::Text, 0, sst[k], U16(d, 4)});
            break;
        }
        case 0x0204: {   // LABEL
            if (d.size() < 9) fail("short LABEL");
            const unsigned count = U16(d, 6);
            const unsigned flags = static_cast<std::uint8_t>(d[8]);
            if (flags & ~1u) fail("unexpected LABEL options");
            if (d.size() != 9 + count * ((flags & 1) ? 2u : 1u)) fail("LABEL length does not match its text");
            std::vector<const std::string*> segs{&d};
            std::size_t seg = 0, at = 9;
            BiffCell c{BiffCell::Text, 0, {}, U16(d, 4)};
            ReadBiffChars(segs, seg, at, count, flags & 1, c.text);
            put(U16(d, 0), U16(d, 2), std::move(c));
            break;
        }
        case 0x0203:     // NUMBER
            put(U16(d, 0), U16(d, 2), {BiffCell::Number, F64(d, 6), {}, U16(d, 4)});
            break;
        case 0x027E:     // RK
            put(U16(d, 0), U16(d, 2), {BiffCell::Number, DecodeRkValue(U32(d, 6)), {}, U16(d, 4)});
            break;
        case 0x00BD: {   // MULRK
            const unsigned row = U16(d, 0), first = U16(d, 2), last = U16(d, d.size() - 2);
            if (d.size() != 6 + 6 * (last - first + 1)) fail("MULRK length does not match its columns");
            for (unsigned c = first; c <= last; ++c) {
                const std::size_t at = 4 + 6 * (c - first);
                put(static_cast<int>(row), static_cast<int>(c), {BiffCell::Number, DecodeRkValue(U32(d, at + 2)), {}, U16(d, at)});
            }
            break;
        }
        case 0x0201:     // BLANK
            put(U16(d, 0), U16(d, 2), {BiffCell::Blank, 0, {}, U16(d, 4)});
            break;
        case 0x00BE: {   // MULBLANK
            const unsigned row = U16(d, 0), first = U16(d, 2), last = U16(d, d.size() - 2);
            if (d.size() != 6 + 2 * (last - first + 1)) fail("MULBLANK length does not match its columns");
            for (unsigned c = first; c <= last; ++c)
                put(static_cast<int>(row), static_cast<int>(c), {BiffCell::Blank, 0, {}, U16(d, 4 + 2 * (c - first))});
            break;
        }
        case 0x0006:     // FORMULA
            put(U16(d, 0), U16(d, 2), {BiffCell::Formula, 0, {}, U16(d, 4)});
            break;
        default:
            break;
        }
    }
    return cells;
}

// The number format each cell shows its value through, from the XF
// records and the FORMAT records of the stream: "General" for the built-in
// general format, "?" for one the stream does not hold.
struct BiffFormats {
    std::vector<unsigned> xfFormat;
    std::map<unsigned, std::u16string> formats;
    std::u16string Of(const BiffCell& c) const
    {
        if (c.xf >= xfFormat.size()) return u"?";
        const unsigned f = xfFormat[c.xf];
        if (f == 0) return u"General";
        const auto it = formats.find(f);
        return it == formats.end() ? u"?" : it->second;
    }
};
inline BiffFormats ReadBiffFormats(const std::string& stream)
{
    BiffFormats b;
    for (const auto& r : SplitRecords(stream)) {
        if (r.id == 0x00E0) b.xfFormat.push_back(U16(r.data, 2));
        if (r.id == 0x041E) {
            std::u16string t;
            for (std::size_t at = 5; at + 1 < r.data.size(); at += 2) t.push_back(static_cast<char16_t>(U16(r.data, at)));
            b.formats[U16(r.data, 0)] = t;
        }
    }
    return b;
}

// Checks each sheet's row blocks: the INDEX points at every DBCELL, each
// DBCELL points back at its block's first ROW record, and its offsets lead
// to the first cell record of each row of the block that has cells.
// Returns the faults found (empty when sound).
inline std::vector<std::string> CheckRowBlocks(const std::string& stream)
{
    std::vector<std::string> faults;
    const auto recs = SplitRecords(stream);
    std::map<std::size_t, std::size_t> byPos;     // stream position -> record
    for (std::size_t i = 0; i < recs.size(); ++i) byPos[recs[i].pos] = i;
    auto isCell = [](std::uint16_t id) {
        return id == 0x00FD || id == 0x0204 || id == 0x0203 || id == 0x027E || id == 0x00BD || id == 0x0201 ||
               id == 0x00BE || id == 0x0006;
    };
    std::vector<std::size_t> indexed;
    for (const BiffRecord& r : recs) {
        if (r.id == 0x020B)
            for (std::size_t at = 16; at + 4 <= r.data.size(); at += 4) indexed.push_back(U32(r.data, at));
        if (r.id != 0x00D7) continue;
        if (std::find(indexed.begin(), indexed.end(), r.pos) == indexed.end())
            faults.push_back("DBCELL at " + std::to_string(r.pos) + " not in the INDEX");
        auto first = byPos.find(r.pos - U32(r.data, 0));
        if (first == byPos.end() || recs[first->second].id != 0x0208) {
            faults.push_back("DBCELL at " + std::to_string(r.pos) + " does not point at a ROW record");
            continue;
        }
        std::size_t at = first->first + 20;     // offsets start at the second ROW record
        for (std::size_t k = 0; 4 + 2 * k + 2 <= r.data.size(); ++k) {
            at += U16(r.data, 4 + 2 * k);
            const BiffRecord& row = recs[first->second + k];
            if (row.id != 0x0208) {
                faults.push_back("row " + std::to_string(k) + " of the block has no ROW record");
                break;
            }
            const unsigned rowNo = U16(row.data, 0);
            if (U16(row.data, 4) == 0) continue;     // an empty row: no cells to find
            auto cell = byPos.find(at);
            if (cell == byPos.end() || !isCell(recs[cell->second].id) || U16(recs[cell->second].data, 0) != rowNo)
                faults.push_back("the DBCELL offset of row " + std::to_string(rowNo) + " misses its first cell");
        }
    }
    return faults;
}
