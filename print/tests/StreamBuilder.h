// Builds stream bytes field by field for the reader tests, independently of
// the library's writer: little-endian integers, bytes, counted GBK strings,
// fixed 256-byte texts, LOGFONTs and rectangles.
#pragma once
#include "platform/core/Gbk.h"
#include "print/core/MemoryStream.h"
#include <cstdint>
#include <cstring>
#include <string>

namespace PrintTest {

struct StreamBuilder {
    Bytes b;
    StreamBuilder& i4(std::int32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return *this;
    }
    StreamBuilder& u2(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    StreamBuilder& u1(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    StreamBuilder& str(const std::string& utf8) {
        const std::string g = gbk::fromUtf8(utf8);
        i4(static_cast<std::int32_t>(g.size()));
        b.insert(b.end(), g.begin(), g.end());
        return *this;
    }
    StreamBuilder& fixed(const std::string& utf8) {
        std::string g = gbk::fromUtf8(utf8);
        g.resize(256, '\0');
        b.insert(b.end(), g.begin(), g.end());
        return *this;
    }
    StreamBuilder& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    StreamBuilder& rect(int l, int t, int r, int bt) { return i4(l).i4(t).i4(r).i4(bt); }
    // The default font of a cell: -12, weight 400, charset 1, out precision 4, 宋体.
    StreamBuilder& font(int height = -12, const std::string& face = "宋体") {
        i4(height).i4(0).i4(0).i4(0).i4(400);
        u1(0).u1(0).u1(0).u1(1).u1(4).u1(0).u1(0).u1(0);
        std::string g = gbk::fromUtf8(face);
        g.resize(32, '\0');
        b.insert(b.end(), g.begin(), g.end());
        return *this;
    }
    TMemoryStream stream() const { return TMemoryStream(b); }
};

} // namespace PrintTest
