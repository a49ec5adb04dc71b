// Test helper: dBASE III tables built byte by byte from the file format.
#pragma once
#include <string>
#include <tuple>
#include <vector>

// Fields (name, type, length), then the records as they stand in the file.
// The header counts `declaredCount` records when it is given (a header that
// lies), else the records given; `recordLength` likewise.
inline std::string MakeTable(std::vector<std::tuple<std::string, char, int>> fields, std::vector<std::string> records,
                             unsigned char version = 3, int recordLength = -1, long long declaredCount = -1)
{
    int reclen = 1;
    for (auto& f : fields) reclen += std::get<2>(f);
    if (recordLength >= 0) reclen = recordLength;
    int headLen = 32 * (static_cast<int>(fields.size()) + 1) + 1;
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    const long long n = declaredCount >= 0 ? declaredCount : static_cast<long long>(records.size());
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    h[8] = static_cast<char>(headLen & 0xFF);
    h[9] = static_cast<char>(headLen >> 8);
    h[10] = static_cast<char>(reclen & 0xFF);
    h[11] = static_cast<char>(reclen >> 8);
    for (auto& [name, type, len] : fields) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = type;
        d[16] = static_cast<char>(len);
        h += d;
    }
    h += '\x0D';
    for (auto& r : records) h += r;
    return h;
}
