// Test helper: splits a BIFF8 record stream into records.
#pragma once
#include <cstdint>
#include <cstring>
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
