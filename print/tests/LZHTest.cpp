/*
 * Tests the LZH coder, a string search over a ring buffer whose output passes through an adaptive
 * Huffman tree. Generated inputs make the round trip through CompressBytes and DecompressBytes,
 * and LzhPlainCompress, a slow model, must produce the same bytes as the coder. A stored blob and
 * sample files pin the format, while other tests drive HuffmanModel, the callback interface and
 * the stream functions on their own. Damaged blobs must end in ElzhException or in output of the
 * length their header names.
 */
#include "print/core/LZH.h"
#include "TestData.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace PrintTest;

namespace {

Bytes TemplateLike(std::size_t n) {
    // Little-endian integers, flags, short GBK strings: the texture of a
    // template stream.
    Bytes b;
    std::mt19937 rng(7);
    // A record holds 48 bytes of integers, a flag, a length and 6 or 11 bytes of text, so the loop
    // can overshoot and the resize below cuts the result to exactly n.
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

// Records of a fixed size whose leading fields change from record to record
// (a counter, a column position) while the rest repeats: the texture of a
// long template, where most strings recur at a steady distance.
Bytes LzhRecords(std::size_t n) {
    Bytes b;
    for (std::uint32_t k = 0; b.size() < n; ++k) {
        // Record 9 starts with 9, 89, 21, 0x1C07 and 5. With the filler and 13 bytes of text a
        // record takes 238 bytes, so its predecessor is still inside a ring of 4096.
        const std::uint32_t fields[] = {k, (k % 8) * 77 + 12, k / 8 * 21, 0x1C07, 5};
        for (std::uint32_t v : fields)
            for (int j = 0; j < 4; ++j) b.push_back(static_cast<std::uint8_t>(v >> (8 * j)));
        for (int j = 0; j < 205; ++j) b.push_back(j % 50 == 0 ? 0xFF : j % 7 == 0 ? 1 : 0);
        const char* s = "#商品名称";
        b.insert(b.end(), s, s + std::strlen(s));
    }
    b.resize(n);
    return b;
}

// The coder written the plain way, as a model: every string is placed by a
// search of the whole tree from its root, comparing byte by byte, and the
// code goes out one bit at a time.
Bytes LzhPlainCompress(const Bytes& src) {
    // NIL equals N, an index the link arrays still contain, so linking to a missing child writes
    // into a dummy slot and needs no check.
    constexpr int N = TLZH::N, F = TLZH::F, THRESHOLD = TLZH::THRESHOLD, NIL = N;
    // The extra F - 1 bytes repeat the start of the ring, so a string beginning near its end can
    // be compared without wrapping.
    std::vector<std::uint8_t> text(N + F - 1, 0);
    // rson slots N + 1 to N + 256 are the roots of 256 trees, one for each first byte. A dad of
    // NIL marks a string that is in no tree.
    std::vector<int> lson(N + 1), rson(N + 257), dad(N + 1, NIL);
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    int matchPos = 0, matchLen = 0;
    // Adds the string at r to its tree and, on the way down, leaves the longest match in matchPos
    // and matchLen for the main loop.
    auto insert = [&](int r) {
        int cmp = 1, p = N + 1 + text[r];
        rson[r] = lson[r] = NIL;
        matchLen = 0;
        for (;;) {
            int& next = cmp >= 0 ? rson[p] : lson[p];
            if (next == NIL) {
                next = r;
                dad[r] = p;
                return;
            }
            p = next;
            // Byte 0 is equal by the choice of root, so comparing starts at 1.
            int i = 1;
            for (; i < F; ++i)
                if ((cmp = text[r + i] - text[p + i]) != 0) break;
            if (i > THRESHOLD) {
                // The distance counts back from r, less one: in a ring of 4096, r = 2 and p = 4094
                // are 4 apart and give 3. Between matches of equal length the nearer one wins.
                const int dist = ((r - p) & (N - 1)) - 1;
                if (i > matchLen) {
                    matchPos = dist;
                    if ((matchLen = i) >= F) break;
                } else if (i == matchLen && dist < matchPos) {
                    matchPos = dist;
                }
            }
        }
        // Reached only when all F bytes agree. The newer string takes over the links of p, and
        // clearing dad[p] makes the later erase of p do nothing.
        dad[r] = dad[p]; lson[r] = lson[p]; rson[r] = rson[p];
        dad[lson[p]] = r; dad[rson[p]] = r;
        (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = r;
        dad[p] = NIL;
    };
    auto erase = [&](int p) {
        if (dad[p] == NIL) return;
        int q;
        if (rson[p] == NIL) q = lson[p];
        else if (lson[p] == NIL) q = rson[p];
        else {
            // With two children, the largest string of the left subtree steps in, which keeps the
            // order. If the left child has no right child, it is that string itself and keeps its
            // own left subtree.
            q = lson[p];
            if (rson[q] != NIL) {
                while (rson[q] != NIL) q = rson[q];
                rson[dad[q]] = lson[q]; dad[lson[q]] = dad[q];
                lson[q] = lson[p]; dad[lson[p]] = q;
            }
            rson[q] = rson[p]; dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = q;
        dad[p] = NIL;
    };
    // Upper six bits of a position: codes of 3..8 bits, counted 1, 3, 8,
    // 12, 24, 16, handed out in ascending order.
    const int counts[6] = {1, 3, 8, 12, 24, 16};
    // Codes are left-aligned in 8 bits. The 3-bit code is 0x00 and advances by 32, so the 4-bit
    // codes are 0x20, 0x30 and 0x40, and the 5-bit ones start at 0x50. The steps add up to 256,
    // filling the code space exactly.
    int posLen[64], posCode[64];
    for (int k = 0, len = 3, code = 0; len <= 8; ++len)
        for (int i = 0; i < counts[len - 3]; ++i, ++k) {
            posLen[k] = len;
            posCode[k] = code;
            code += 1 << (8 - len);
        }
    std::vector<int> bits;
    auto put = [&](std::uint32_t topAligned, int count) {
        for (int i = 0; i < count; ++i) bits.push_back(static_cast<int>(topAligned >> (31 - i) & 1u));
    };
    // The symbol tree is the library's own; what this model works out for itself is the search,
    // the position codes and the bit packing.
    Print::Internal::HuffmanModel huff;
    auto putSymbol = [&](int symbol) {
        int len = 0;
        // The code is taken before the update, because a decoder can adjust its tree only after it
        // has read the symbol. The other order would put the two trees out of step.
        const std::uint32_t code = huff.Code(symbol, len);
        put(code, len);
        huff.Update(symbol);
    };
    std::size_t next = 0;
    auto get = [&] { return next < src.size() ? src[next++] : -1; };
    // s is the slot to overwrite next, r the string being coded and len the number of bytes read
    // but not yet coded. s stays F ahead of r around the ring.
    int s = 0, r = N - F, len = 0, c;
    std::fill(text.begin(), text.begin() + r, ' ');
    for (; len < F && (c = get()) >= 0; ++len) text[r + len] = static_cast<std::uint8_t>(c);
    // For empty input the loop still runs once and codes this byte, giving the lone space that
    // EmptyInputCodesOneSpaceLiteral expects.
    if (len == 0) text[r] = ' ';
    // The strings of spaces before r go in first, so the opening bytes can match them. insert(r)
    // must come last, as it sets the match for the first symbol.
    for (int i = 1; i <= F; ++i) insert(r - i);
    insert(r);
    do {
        // Beyond the last input byte the ring holds other data, so a match can run past the end
        // and has to be cut.
        if (matchLen > len) matchLen = len;
        if (matchLen <= THRESHOLD) {
            matchLen = 1;
            putSymbol(text[r]);
        } else {
            // The shortest match, THRESHOLD + 1, becomes symbol 256, the first one after the byte
            // values.
            putSymbol(255 - THRESHOLD + matchLen);
            // Position 100 splits into 1 and 36: the upper part goes out as 0010, the lower as
            // 100100.
            put(static_cast<std::uint32_t>(posCode[matchPos >> 6]) << 24, posLen[matchPos >> 6]);
            put(static_cast<std::uint32_t>(matchPos & 0x3F) << 26, 6);
        }
        // insert overwrites matchLen, so the number of steps is saved first.
        const int last = matchLen;
        int i = 0;
        for (; i < last && (c = get()) >= 0; ++i) {
            // The old string leaves the tree before its byte changes, since the order of the tree
            // rests on those bytes.
            erase(s);
            text[s] = static_cast<std::uint8_t>(c);
            if (s < F - 1) text[s + N] = static_cast<std::uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            insert(r);
        }
        // Once the input has run out the ring still advances by the rest of the match, while len
        // shrinks; at zero there is no string left to insert.
        while (i++ < last) {
            erase(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) insert(r);
        }
    } while (len > 0);
    const std::uint32_t n = static_cast<std::uint32_t>(src.size());
    Bytes out = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 24)};
    for (std::size_t k = 0; k < bits.size(); k += 8) {
        std::uint8_t byte = 0;
        // Missing bits at the end of the last byte are filled with zeros.
        for (std::size_t j = 0; j < 8; ++j) byte = static_cast<std::uint8_t>(byte << 1 | (k + j < bits.size() ? bits[k + j] : 0));
        out.push_back(byte);
    }
    return out;
}

// The input of the stored blob below.
Bytes LzhGoldenInput() {
    // 48 rounds of 19 bytes plus 93 zeros make 1005 bytes, or 0x03ED, the length at the head of
    // the blob.
    Bytes in;
    for (int i = 0; i < 48; ++i) {
        const std::string cell = "cell" + std::to_string(i % 9) + "=#qxv.数量;";
        in.insert(in.end(), cell.begin(), cell.end());
        in.push_back(static_cast<std::uint8_t>(i * 37));
        for (int k = 0; k < i % 5; ++k) in.push_back(0);
    }
    return in;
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

TEST(LZH, MatchesThePlainCoderAroundTheRingSize) {
    // Sizes about the ring and well past it, over random bytes, one value,
    // two letters and repeating records: the coder must put out exactly the
    // bytes of the plain one, and they must decode to the input.
    struct Kind { const char* name; std::function<Bytes(std::size_t)> make; };
    const Kind kinds[] = {
        {"random", [](std::size_t n) { return RandomBytes(n, 21); }},
        {"one value", [](std::size_t n) { return Bytes(n, 0); }},
        {"two letters", [](std::size_t n) {
             Bytes b = RandomBytes(n, 22, 2);
             for (auto& x : b) x = static_cast<std::uint8_t>('a' + x % 2);
             return b;
         }},
        {"records", LzhRecords},
        {"template-like", TemplateLike},
    };
    for (const std::size_t n : {0u, 1u, 4095u, 4096u, 4097u, 100000u})
        for (const auto& k : kinds) {
            const Bytes in = k.make(n);
            const Bytes packed = CompressBytes(in);
            // Stricter than the round trip: another choice of match would still decode correctly
            // but change the bytes.
            EXPECT_EQ(packed, LzhPlainCompress(in)) << k.name << " " << n;
            EXPECT_EQ(DecompressBytes(packed), in) << k.name << " " << n;
        }
}

TEST(LZH, BlobOfTheEarlierCoderDecodesAndIsReproduced) {
    // Written by the coder before its string search was made faster.
    const Bytes blob = {
        0xED, 0x03, 0x00, 0x00, 0xF7, 0xFC, 0x7F, 0x18, 0x7B, 0xCE, 0x4E, 0xBF, 0xFA, 0x08, 0x05, 0xBA,
        0x72, 0x21, 0x3C, 0x75, 0x13, 0x1B, 0xE3, 0xE3, 0x23, 0x42, 0x5B, 0xD9, 0x60, 0x96, 0xC6, 0x38,
        0x27, 0xBE, 0xB1, 0x09, 0xF5, 0xAD, 0x2B, 0xC2, 0x9B, 0xFA, 0xA1, 0x4F, 0xDD, 0x38, 0xF0, 0xAF,
        0x02, 0xA8, 0x54, 0x82, 0x30, 0x2B, 0x40, 0x2D, 0xC1, 0x9C, 0x2C, 0x8B, 0x66, 0x12, 0xE1, 0x4C,
        0x12, 0x6A, 0xA2, 0x26, 0xE1, 0xCC, 0x5E, 0x63, 0xE9, 0x87, 0x7C, 0x49, 0x8B, 0xDD, 0xA4, 0x41,
        0x51, 0x87, 0x3E, 0xBB, 0x35, 0xF2, 0xA2, 0x4C, 0xFE, 0xFF, 0x57, 0xCF, 0xD2, 0x3E, 0xC9, 0xF8,
        0x91, 0xD9, 0x3E, 0xDB, 0x6B, 0xC7, 0xD6, 0x4A, 0x45, 0x11, 0x80, 0x7F, 0x6D, 0xE3, 0xCF, 0xDE,
        0xE4, 0x69, 0xF8, 0x03, 0x16, 0x7D, 0x93, 0x44, 0x9F, 0x49, 0x6F, 0xD1, 0x18, 0x67, 0xF5, 0x11,
        0xEA, 0xFA, 0xCA, 0xBC, 0x5F, 0x17, 0x8E, 0x8F, 0xBE, 0xFB, 0x93, 0xEA, 0xFA, 0x02, 0x22, 0xD1,
        0xFC, 0x52, 0xF8, 0xFD, 0x4E, 0x7A, 0x7E, 0x58, 0xDE, 0x2F, 0x6C, 0xC3, 0xA3, 0xEA, 0xC9, 0x74,
        0x45, 0xA3, 0xFB, 0xC4, 0xB1, 0xFA, 0x0E, 0xA9, 0xF8, 0x58, 0x99, 0xF7, 0x0D, 0x48, 0xFA, 0x89,
        0x2E, 0x88, 0xB4, 0xEE, 0x73, 0x6B, 0x3B, 0x6A, 0x55, 0x5D, 0x9F, 0x95, 0x33, 0xEC, 0x29, 0x23,
        0xE8, 0xBD, 0x84, 0x45, 0xA7, 0x72, 0xF4, 0x5E, 0x38, 0xC5, 0xD6, 0x76, 0x79, 0xE4, 0xD7, 0xB4,
        0xE2, 0x67, 0xD7, 0xA1, 0x88, 0xBC, 0x57, 0x72, 0x1A, 0xBB, 0xB6, 0x22, 0x58, 0xFC, 0x8B, 0xD4,
        0x28
    };
    const Bytes in = LzhGoldenInput();
    EXPECT_EQ(DecompressBytes(blob), in);
    EXPECT_EQ(CompressBytes(in), blob);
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
    // The 9-bit code is left-aligned: eight bits fill the first byte, and the ninth, bit 23, lands
    // on 0x80 of the second. The seven bits below it are padding.
    const std::uint32_t code = h.Code(' ', len);
    ASSERT_EQ(len, 9);
    const Bytes expect = {0, 0, 0, 0, static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>((code >> 16) & 0x80)};
    EXPECT_EQ(packed, expect);
    EXPECT_TRUE(DecompressBytes(packed).empty());
}

// An encoder and decoder that share a mistake still agree with each other, so both directions are
// held against files from outside.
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
    // Each of the 314 symbols starts with frequency 1 and each update adds 1, so this many updates
    // bring the root exactly to the limit. The next one triggers the rebuild.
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
    // The weights 1, 2, 3, 5, 8, 13, 21 and 34 add up to 87, so 26100 symbols are coded. With the
    // starting 314 the root stays below 0x8000, and no rebuild flattens the tree.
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
    // Must follow the coding above, as the depths depend on the final frequencies.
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
        // One wrong symbol would set the two trees apart and make the rest meaningless, so the
        // test stops here.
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
    // The code has no end mark, so the decoder must be told the length that CompressBytes keeps in
    // its header.
    TLZH::Decode(static_cast<std::uint32_t>(in.size()), [&] { return j < code.size() ? code[j++] : -1; },
                 [&](std::uint8_t b) { out.push_back(b); });
    EXPECT_EQ(out, in);
}

TEST(LZH, StreamFunctionsWriteFromPositionZero) {
    TMemoryStream src(TemplateLike(5000)), packed, plain;
    // A position in the middle of the source must not matter; the result has to equal all 5000
    // bytes, not the part after 1234.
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
        // A flip can hit the header as well as the code, and two flips of the same bit cancel out.
        for (int f = 0; f < flips; ++f) b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        try {
            const Bytes out = DecompressBytes(b);
            if (b.size() >= 4) {
                // Flipped code bits may still decode to other bytes, so only the length is
                // checked, and against the damaged header instead of the original 8000.
                EXPECT_EQ(out.size(), static_cast<std::size_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24));
            }
        } catch (const ElzhException&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}
