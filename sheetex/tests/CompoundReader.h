// Test helper: reads one stream out of a compound document (the container
// of an Excel 97-2003 workbook) as a reader of the published layout does:
// header, DIFAT, allocation table, directory, mini stream. Written apart
// from the library's writer; throws std::runtime_error on a file a reader
// would reject.
#pragma once
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace compound {

// Extracts one named stream from a compound document held in memory, following the file's own
// tables from the header onwards. Stream collects the list of FAT sectors, joins them into one
// table, follows chains through it to load the directory, and then reads the matching entry from
// ordinary sectors or from the mini stream, depending on its size. The steps build on each other,
// since no chain can be followed before the table is complete. Get16 and Get32 read little-endian
// numbers and throw when these would run past the end of their data.
inline std::uint32_t Get32(const std::string& d, std::size_t at)
{
    if (at + 4 > d.size()) throw std::runtime_error("read past the end of the file");
    return static_cast<std::uint8_t>(d[at]) | (static_cast<std::uint8_t>(d[at + 1]) << 8) |
           (static_cast<std::uint8_t>(d[at + 2]) << 16) | (std::uint32_t(static_cast<std::uint8_t>(d[at + 3])) << 24);
}
inline unsigned Get16(const std::string& d, std::size_t at)
{
    if (at + 2 > d.size()) throw std::runtime_error("read past the end of the file");
    return static_cast<std::uint8_t>(d[at]) | (static_cast<std::uint8_t>(d[at + 1]) << 8);
}

// The stream `name` (ASCII) of the compound document held in `file`.
inline std::string Stream(const std::string& file, const std::string& name)
{
    auto fail = [](const std::string& why) -> void { throw std::runtime_error(why); };
    if (file.size() < 512 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) fail("no compound file signature");
    if (Get16(file, 28) != 0xFFFE) fail("byte order mark");
    const unsigned shift = Get16(file, 30);
    if (shift != 9 && shift != 12) fail("sector size");
    const std::size_t ss = std::size_t(1) << shift;
    const std::size_t perSector = ss / 4;
    // A last sector that is cut short still counts: 1600 bytes with 512-byte sectors leave 1088
    // after the header, which makes 3 sectors.
    const std::size_t sectors = (file.size() - ss) / ss + ((file.size() - ss) % ss ? 1 : 0);
    auto sectorAt = [&](std::uint32_t s) -> std::size_t {
        if (s >= sectors) throw std::runtime_error("sector " + std::to_string(s) + " beyond the file");
        // The header takes up the place of one sector, so with 512-byte sectors sector 0 starts at
        // byte 512 and sector 3 at 2048.
        return (std::size_t(s) + 1) * ss;
    };
    // DIFAT: 109 places in the header, then a chain of DIFAT sectors.
    const std::uint32_t fatCount = Get32(file, 44);
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(file, 76 + 4 * i));
    std::uint32_t difat = Get32(file, 68);
    for (std::uint32_t k = 0; k < Get32(file, 72); ++k) {
        const std::size_t at = sectorAt(difat);
        // The last four bytes of a DIFAT sector link to the next one, which leaves 127 places in a
        // 512-byte sector.
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(file, at + 4 * i));
        difat = Get32(file, at + ss - 4);
    }
    if (fatSectors.size() != fatCount) fail("the DIFAT lists fewer FAT sectors than the header counts");
    // Entry i names the sector that follows sector i, so the FAT sectors must be joined in the
    // order in which the DIFAT lists them.
    std::vector<std::uint32_t> fat;
    for (std::uint32_t s : fatSectors) {
        const std::size_t at = sectorAt(s);
        for (std::size_t i = 0; i < perSector; ++i) fat.push_back(Get32(file, at + 4 * i));
    }
    for (std::uint32_t s : fatSectors)
        if (fat[s] != 0xFFFFFFFD) fail("a FAT sector not marked as one");
    // A chain of sectors through a table, every sector once.
    auto chain = [&](const std::vector<std::uint32_t>& table, std::uint32_t start) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t s = start; s != 0xFFFFFFFE;) {
            // A chain that loops would never meet the end mark; it is stopped once it is longer
            // than the table has entries. Free and other special marks fail the index test.
            if (s >= table.size() || out.size() > table.size()) throw std::runtime_error("broken sector chain");
            out.push_back(s);
            s = table[s];
        }
        return out;
    };
    // Returns whole sectors, so the padding after the real data is included and the caller has to
    // cut it off.
    auto read = [&](std::uint32_t start) {
        std::string data;
        for (std::uint32_t s : chain(fat, start)) data += file.substr(sectorAt(s), ss);
        return data;
    };
    const std::string dir = read(Get32(file, 48));
    if (dir.size() < 128 || static_cast<std::uint8_t>(dir[66]) != 5) fail("no root entry");
    for (std::size_t e = 0; e + 128 <= dir.size(); e += 128) {
        // Only stream entries are considered. The directory is scanned in a row rather than as a
        // tree, so the first stream of that name wins, whichever storage holds it.
        if (static_cast<std::uint8_t>(dir[e + 66]) != 2) continue;
        const unsigned nameBytes = Get16(dir, e + 64);
        std::string entry;
        // The byte count includes the closing zero unit: "Workbook" is stored with 18 bytes, and
        // the loop stops after 8 characters.
        for (unsigned k = 0; k + 2 < nameBytes && k < 62; k += 2) entry += static_cast<char>(Get16(dir, e + k));
        if (entry != name) continue;
        const std::uint32_t start = Get32(dir, e + 116), size = Get32(dir, e + 120);
        std::string data;
        // The header holds the cutoff; a stream of exactly that size already lies in ordinary
        // sectors.
        if (size < Get32(file, 56)) {
            // the mini stream: 64-byte pieces of the root entry's stream
            const std::string container = read(Get32(dir, 116));
            std::vector<std::uint32_t> miniFat;
            if (Get32(file, 64) > 0) {
                const std::string m = read(Get32(file, 60));
                for (std::size_t i = 0; i + 4 <= m.size(); i += 4) miniFat.push_back(Get32(m, i));
            }
            // An empty stream has no chain to follow, so its start sector is not looked at.
            if (size > 0)
                for (std::uint32_t s : chain(miniFat, start)) {
                    // Mini sector 5 covers bytes 320 to 383, so the container must hold at least
                    // 384.
                    if ((std::size_t(s) + 1) * 64 > container.size()) fail("mini sector beyond the mini stream");
                    data += container.substr(std::size_t(s) * 64, 64);
                }
        } else {
            data = read(start);
        }
        if (data.size() < size) fail("stream shorter than its size");
        // Drops the padding of the last sector: a stream of 1000 bytes is read as 1024 and cut
        // back.
        return data.substr(0, size);
    }
    fail("no stream " + name);
    // Not reached, because `fail` throws; it gives the function a return value on every path.
    return {};
}

inline std::string StreamOfFile(const std::string& path, const std::string& name)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    return Stream(std::string(std::istreambuf_iterator<char>(f), {}), name);
}

} // namespace compound
