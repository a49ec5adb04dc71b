#include "print/core/LZH.h"
#include "TestData.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace PrintTest;

namespace {

Bytes TemplateLike(std::size_t n) {
    // Little-endian integers, flags, short GBK strings: the texture of a
    // template stream.
    Bytes b;
    std::mt19937 rng(7);
    while (b.size() < n) {
        for (int k = 0; k < 12; ++k) {
            const std::uint32_t v = rng() % 6 == 0 ? rng() % 2000 : static_cast<std::uint32_t>(k * 5);
            for (int j = 0; j < 4; ++j) b.push_back(static_cast<std::uint8_t>(v >> (8 * j)));
        }
        b.push_back(1);
        const char* s = rng() % 2 ? "\xCF\xFA\xCA\xDB\xB5\xA5" : "#qxv.数量";
        const std::uint32_t l = static_cast<std::uint32_t>(std::strlen(s));
        for (int j = 0; j < 4; ++j) b.push_back(static_cast<std::uint8_t>(l >> (8 * j)));
        b.insert(b.end(), s, s + l);
    }
    b.resize(n);
    return b;
}

} // namespace

TEST(LZH, RoundTripsTableOfInputs) {
    struct Case { const char* name; Bytes data; };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x7F}},
        {"61 bytes", RandomBytes(61, 1, 4)},
        {"100000 of one value", Bytes(100000, 0x30)},
        {"random 200 KB", RandomBytes(200000, 2)},
        {"small alphabet 300 KB", RandomBytes(300000, 3, 5)},
        {"template-like 64 KB", TemplateLike(65536)},
    };
    for (const auto& c : cases) {
        const Bytes packed = CompressBytes(c.data);
        ASSERT_GE(packed.size(), 4u) << c.name;
        EXPECT_EQ(DecompressBytes(packed), c.data) << c.name;
    }
}

TEST(LZH, HeaderIsTheLittleEndianLength) {
    const Bytes in = {'h', 'e', 'l', 'l', 'o'};
    const Bytes packed = CompressBytes(in);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{5, 0, 0, 0}));
}

TEST(LZH, EmptyInputCodesOneSpaceLiteral) {
    // Header 0, then the code of a space under the starting tree (9 bits).
    const Bytes packed = CompressBytes({});
    Print::Internal::HuffmanModel h;
    int len = 0;
    const std::uint32_t code = h.Code(' ', len);
    ASSERT_EQ(len, 9);
    const Bytes expect = {0, 0, 0, 0, static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>((code >> 16) & 0x80)};
    EXPECT_EQ(packed, expect);
    EXPECT_TRUE(DecompressBytes(packed).empty());
}

TEST(LZH, MatchesVectorsOfTheIndependentCoder) {
    // sampleN.lzh were made from sampleN.in by a separate implementation of
    // the 1988 coder (tests/tools/lzhuf_vectors.c). Samples 3 and 6 run
    // past the frequency limit, so the tree is rebuilt on the way.
    for (int k = 0; k <= 6; ++k) {
        const auto dir = DataDir() / "lzhuf";
        const Bytes in = ReadFile(dir / ("sample" + std::to_string(k) + ".in"));
        const Bytes code = ReadFile(dir / ("sample" + std::to_string(k) + ".lzh"));
        ASSERT_FALSE(code.empty()) << "missing vector " << k;
        EXPECT_EQ(DecompressBytes(code), in) << "decoding sample " << k;
        EXPECT_EQ(CompressBytes(in), code) << "encoding sample " << k;
    }
}

TEST(LZH, TreeIsRebuiltAtTheFrequencyLimit) {
    Print::Internal::HuffmanModel h;
    for (int i = 0; i < 0x8000 - 314; ++i) h.Update(i % 7);
    EXPECT_EQ(h.RootFrequency(), 0x8000u);
    h.Update(3);
    EXPECT_LT(h.RootFrequency(), 0x8000u / 2 + 400);
}

TEST(LZH, CodesLongerThanSixteenBitsSurvive) {
    // Frequencies in Fibonacci proportion make a deep tree; symbols at its
    // bottom need more than 16 bits. Coding and decoding must still agree.
    Print::Internal::HuffmanModel enc, dec;
    // Eight symbols with weights 300 x (1, 2, 3, 5, ...) stack above the 306
    // symbols never used, whose subtree hangs at the bottom of the chain.
    std::vector<int> seq;
    unsigned a = 1, b = 2;
    for (int s = 0; s < 8; ++s) {
        for (unsigned i = 0; i < 300 * a; ++i) seq.push_back(s);
        const unsigned c = a + b;
        a = b;
        b = c;
    }
    std::shuffle(seq.begin(), seq.end(), std::mt19937(5));
    std::vector<int> bits;
    int longest = 0;
    auto emit = [&](int sym) {
        int len = 0;
        const std::uint32_t code = enc.Code(sym, len);
        longest = std::max(longest, len);
        for (int i = 0; i < len; ++i) bits.push_back(static_cast<int>((code >> (31 - i)) & 1u));
        enc.Update(sym);
    };
    for (int sym : seq) emit(sym);
    // Then the symbol deepest in the tree, twice.
    int deepest = 0, depth = 0;
    for (int sym = 0; sym < TLZH::N_CHAR; ++sym) {
        int len = 0;
        enc.Code(sym, len);
        if (len > depth) { depth = len; deepest = sym; }
    }
    seq.push_back(deepest);
    seq.push_back(deepest);
    emit(deepest);
    emit(deepest);
    EXPECT_GT(longest, 16);
    std::size_t pos = 0;
    for (int s : seq) {
        const int got = dec.Walk([&] { return bits.at(pos++); });
        ASSERT_EQ(got, s);
        dec.Update(got);
    }
    EXPECT_EQ(pos, bits.size());
}

TEST(LZH, CallbackCoderMatchesBufferCoder) {
    const Bytes in = TemplateLike(20000);
    std::size_t i = 0;
    Bytes code;
    TLZH::Encode([&] { return i < in.size() ? in[i++] : -1; }, [&](std::uint8_t b) { code.push_back(b); });
    Bytes packed = CompressBytes(in);
    EXPECT_EQ(Bytes(packed.begin() + 4, packed.end()), code);
    std::size_t j = 0;
    Bytes out;
    TLZH::Decode(static_cast<std::uint32_t>(in.size()), [&] { return j < code.size() ? code[j++] : -1; },
                 [&](std::uint8_t b) { out.push_back(b); });
    EXPECT_EQ(out, in);
}

TEST(LZH, StreamFunctionsWriteFromPositionZero) {
    TMemoryStream src(TemplateLike(5000)), packed, plain;
    src.SetPosition(1234);
    CompressStream(src, packed);
    DecompressStream(packed, plain);
    EXPECT_EQ(plain.Data(), src.Data());
}

TEST(LZH, RefusesBrokenBlobs) {
    const Bytes good = CompressBytes(TemplateLike(30000));
    // Too short for the header.
    EXPECT_THROW(DecompressBytes(Bytes{1, 0}), ElzhException);
    // A length the code cannot hold: refused before any allocation.
    Bytes lie = good;
    lie[0] = lie[1] = lie[2] = lie[3] = 0xFF;
    EXPECT_THROW(DecompressBytes(lie), ElzhException);
    // Every truncation is refused.
    for (std::size_t cut = 4; cut < good.size(); cut += 97) {
        Bytes t(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(DecompressBytes(t), ElzhException) << "cut at " << cut;
    }
    Bytes oneShort(good.begin(), good.end() - 1);
    EXPECT_THROW(DecompressBytes(oneShort), ElzhException);
}

TEST(LZH, RandomCorruptionNeverCrashes) {
    const Bytes good = CompressBytes(TemplateLike(8000));
    std::mt19937 rng(11);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        try {
            const Bytes out = DecompressBytes(b);
            if (b.size() >= 4) {
                EXPECT_EQ(out.size(), static_cast<std::size_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24));
            }
        } catch (const ElzhException&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}
