// Compound document writer. The layout is fixed and simple: the stream's
// sectors first (or the mini-stream container and the mini FAT), then one
// directory sector (root entry and the stream), then the FAT sectors, then
// any DIFAT sectors. All chains are contiguous.
#include "CompoundFile.h"

#include "platform/core/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sheetex::Internal {

namespace {

// Packs one named stream into a compound document. Plan works out all sector counts first, because
// the header, the directory and the allocation tables refer to each other by sector number, and
// then builds those parts as bytes. A large stream is not copied into the plan: BuildCompoundFile
// and WriteCompoundFile put it, padded with zeros, between head and body, while a small one is
// already inside body. Sector numbers count from 0 just after the header, so any change of order
// must be followed in every start number.
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMiniSector = 64;
// This and the next three are marks in the allocation tables, not sector numbers.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint32_t kPerSector = kSector / 4;   // 128 entries

// Low byte first, as the format demands: 0xFFFE is stored as FE FF. The buffer must already be
// long enough.
void Put16(std::string& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Rounds up: 4097 bytes in sectors of 512 give 9, and 0 gives 0.
std::uint32_t Ceil(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// Fills the 128-byte entry at offset `at` of a zeroed directory. The name is stored as 16-bit
// characters and its length in bytes includes the closing zero: "Root Entry" gives (10 + 1) * 2 =
// 22. The name field has 64 bytes, so a name may have at most 31 characters.
void DirEntry(std::string& dir, std::size_t at, std::string_view name, std::uint8_t type,
              std::uint32_t child, std::uint32_t start, std::uint32_t size)
{
    std::size_t n = 0;
    for (char c : name) {          // names are ASCII here
        Put16(dir, at + n * 2, static_cast<std::uint8_t>(c));
        ++n;
    }
    Put16(dir, at + 64, static_cast<std::uint16_t>((n + 1) * 2));
    dir[at + 66] = static_cast<char>(type);
    dir[at + 67] = 1;              // black
    Put32(dir, at + 68, kNoStream);
    Put32(dir, at + 72, kNoStream);
    Put32(dir, at + 76, child);
    Put32(dir, at + 116, start);
    Put32(dir, at + 120, size);
}

// For a large stream, body lacks the data and dataSectors tells the callers how far to pad it; for
// a small one dataSectors stays 0.
struct Layout {
    std::string head;      // header sector
    std::string body;      // everything after the stream data (or the whole body for small streams)
    bool small = false;
    std::uint32_t dataSectors = 0;
};

Layout Plan(std::string_view name, std::string_view data)
{
    Layout L;
    const std::uint64_t size = data.size();
    L.small = size < kMiniStreamCutoff;
    std::uint32_t streamSectors = 0, miniFatSectors = 0, containerSectors = 0, miniSectors = 0;
    if (L.small) {
        // 1000 bytes take 16 mini sectors, which fill 2 container sectors and need 1 mini FAT
        // sector; the directory is then sector 3. An empty stream takes none of these, and the
        // directory is sector 0.
        miniSectors = Ceil(size, kMiniSector);
        containerSectors = Ceil(std::uint64_t(miniSectors) * kMiniSector, kSector);
        miniFatSectors = miniSectors ? Ceil(miniSectors, kPerSector) : 0;
    } else {
        streamSectors = Ceil(size, kSector);
    }
    const std::uint32_t before = streamSectors + containerSectors + miniFatSectors;
    const std::uint32_t dirSector = before;
    std::uint32_t fat = 1, difat = 0;
    // The FAT must also cover its own sectors and the DIFAT's, so the counts are raised until they
    // agree. With 127 sectors before the directory, one FAT sector makes 129 in total, which needs
    // two; 130 still fit in two, and the loop ends. A DIFAT sector lists only 127, its last entry
    // being the link to the next.
    for (;;) {
        std::uint32_t total = before + 1 + fat + difat;
        std::uint32_t needFat = Ceil(total, kPerSector);
        std::uint32_t needDifat = needFat > kHeaderDifat ? Ceil(needFat - kHeaderDifat, kPerSector - 1) : 0;
        if (needFat == fat && needDifat == difat) break;
        fat = needFat;
        difat = needDifat;
    }
    const std::uint32_t firstFat = dirSector + 1;
    const std::uint32_t firstDifat = firstFat + fat;
    const std::uint32_t total = firstDifat + difat;

    // FAT
    std::vector<std::uint32_t> fatv(std::size_t(fat) * kPerSector, kFree);
    // chain(4, 3) writes 4 to 5, 5 to 6, and 6 as the end; a count of 0 writes nothing.
    auto chain = [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) fatv[first + i] = (i + 1 == count) ? kEnd : first + i + 1;
    };
    std::uint32_t p = 0;
    if (L.small) {
        chain(p, containerSectors);
        p += containerSectors;
        chain(p, miniFatSectors);
        p += miniFatSectors;
    } else {
        chain(p, streamSectors);
        p += streamSectors;
    }
    chain(dirSector, 1);
    for (std::uint32_t i = 0; i < fat; ++i) fatv[firstFat + i] = kFatSect;
    for (std::uint32_t i = 0; i < difat; ++i) fatv[firstDifat + i] = kDifSect;
    (void)total;

    // Header
    L.head.assign(kSector, '\0');
    std::string& h = L.head;
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h.data(), sig, 8);
    Put16(h, 24, 0x003E);
    Put16(h, 26, 0x0003);
    Put16(h, 28, 0xFFFE);
    // Sector sizes as powers of two, 2^9 = 512 and 2^6 = 64: they must agree with kSector and
    // kMiniSector.
    Put16(h, 30, 9);
    Put16(h, 32, 6);
    Put32(h, 44, fat);
    Put32(h, 48, dirSector);
    Put32(h, 56, kMiniStreamCutoff);
    const std::uint32_t firstMiniFat = containerSectors;
    Put32(h, 60, miniFatSectors ? firstMiniFat : kEnd);
    Put32(h, 64, miniFatSectors);
    Put32(h, 68, difat ? firstDifat : kEnd);
    Put32(h, 72, difat);
    // The 109 slots from offset 76 end exactly at byte 512; unused ones must say free, as 0 would
    // name a real sector.
    for (std::uint32_t i = 0; i < kHeaderDifat; ++i)
        Put32(h, 76 + i * 4, i < fat ? firstFat + i : kFree);

    // Body after the stream data.
    std::string& b = L.body;
    if (L.small) {
        // container: the stream in 64-byte mini sectors, padded
        b.assign(std::size_t(containerSectors) * kSector, '\0');
        std::memcpy(b.data(), data.data(), data.size());
        // Filling with FF leaves the unused entries equal to kFree.
        std::string mf(std::size_t(miniFatSectors) * kSector, '\xFF');
        for (std::uint32_t i = 0; i < miniSectors; ++i)
            Put32(mf, i * 4, i + 1 == miniSectors ? kEnd : i + 1);
        b += mf;
    }
    std::string dir(kSector, '\0');
    // Two of the four entries stay unused. Their links need kNoStream too, since 0 would point at
    // the root entry.
    for (int e = 0; e < 4; ++e) {
        Put32(dir, std::size_t(e) * 128 + 68, kNoStream);
        Put32(dir, std::size_t(e) * 128 + 72, kNoStream);
        Put32(dir, std::size_t(e) * 128 + 76, kNoStream);
    }
    if (L.small) {
        // The root entry owns the container, so its size is in whole mini sectors, 1024 for 1000
        // bytes, while the stream's entry keeps the exact 1000.
        DirEntry(dir, 0, "Root Entry", 5, 1, containerSectors ? 0 : kEnd, miniSectors * kMiniSector);
        DirEntry(dir, 128, name, 2, kNoStream, miniSectors ? 0 : kEnd, static_cast<std::uint32_t>(size));
    } else {
        DirEntry(dir, 0, "Root Entry", 5, 1, kEnd, 0);
        DirEntry(dir, 128, name, 2, kNoStream, 0, static_cast<std::uint32_t>(size));
    }
    b += dir;
    std::string fatBytes(fatv.size() * 4, '\0');
    for (std::size_t i = 0; i < fatv.size(); ++i) Put32(fatBytes, i * 4, fatv[i]);
    b += fatBytes;
    if (difat) {
        std::string d(std::size_t(difat) * kSector, '\xFF');
        // Goes on where the header's slots end. With 300 FAT sectors, the first DIFAT sector lists
        // numbers 109 to 235, the second 236 to 299 and then free entries.
        std::uint32_t idx = kHeaderDifat;
        for (std::uint32_t s = 0; s < difat; ++s) {
            for (std::uint32_t k = 0; k < kPerSector - 1; ++k, ++idx)
                Put32(d, std::size_t(s) * kSector + k * 4, idx < fat ? firstFat + idx : kFree);
            Put32(d, std::size_t(s) * kSector + (kPerSector - 1) * 4, s + 1 < difat ? firstDifat + s + 1 : kEnd);
        }
        b += d;
    }
    L.dataSectors = streamSectors;
    return L;
}

} // namespace

std::string BuildCompoundFile(std::string_view name, std::string_view data)
{
    Layout L = Plan(name, data);
    std::string out = L.head;
    if (!L.small) {
        out.append(data);
        // 5000 bytes take 10 sectors, so 120 zeros follow; an exact multiple gets none.
        out.append(std::size_t(L.dataSectors) * kSector - data.size(), '\0');
    }
    out += L.body;
    return out;
}

// Writes the parts straight to the file, so a large stream is not copied in memory first. After a
// failed write the later ones are skipped.
void WriteCompoundFile(const std::string& path, std::string_view name, std::string_view data)
{
    Layout L = Plan(name, data);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw EFileError("无法创建文件" + path + "：" + std::strerror(errno));
    bool ok = std::fwrite(L.head.data(), 1, L.head.size(), f) == L.head.size();
    if (ok && !L.small) {
        ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        std::size_t pad = std::size_t(L.dataSectors) * kSector - data.size();
        if (ok && pad) {
            std::string z(pad, '\0');
            ok = std::fwrite(z.data(), 1, pad, f) == pad;
        }
    }
    if (ok) ok = std::fwrite(L.body.data(), 1, L.body.size(), f) == L.body.size();
    // Kept now, because fclose may change errno.
    int err = ok ? 0 : errno;
    // Buffered data may reach the disk only here, so a full disk can first show at fclose. An
    // earlier write error keeps precedence.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        struct stat st {};
        // Only a regular file is removed; a path naming a device, for example, is left in place.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
        throw EFileError("写入文件" + path + "时出错：" + std::strerror(err ? err : EIO));
    }
}

} // namespace sheetex::Internal
