// Template compression: LZHUF (LZSS over a 4096-byte ring with matches of
// 3..60 bytes, adaptive Huffman coding of 314 symbols, fixed prefix codes
// for the upper 6 bits of a match position). The compressed form is a
// 4-byte little-endian uncompressed length followed by the code bits, most
// significant bit first; every constant and the bit order are those of the
// 1988 coder, so blobs written by either side decode on the other.
#pragma once
#include "MemoryStream.h"
#include "platform/core/Exceptions.h"
#include <cstdint>
#include <functional>
#include <span>

class ElzhException : public Exception {
public:
    using Exception::Exception;
};

class TLZH {
public:
    static constexpr int N = 4096;           // ring buffer
    static constexpr int F = 60;             // longest match
    static constexpr int THRESHOLD = 2;      // shorter matches are sent as literals
    static constexpr int N_CHAR = 256 - THRESHOLD + F;   // 314 symbols
    static constexpr int T = N_CHAR * 2 - 1; // 627 tree nodes
    static constexpr int R = T - 1;          // root
    static constexpr unsigned MAX_FREQ = 0x8000;

    // Returns the next input byte, or -1 at the end of the data.
    using ReadByteFn = std::function<int()>;
    using WriteByteFn = std::function<void(std::uint8_t)>;

    // Codes every byte that `read` yields (no length header).
    static void Encode(const ReadByteFn& read, const WriteByteFn& write);
    // Decodes exactly `length` bytes; a missing input byte reads as 0.
    static void Decode(std::uint32_t length, const ReadByteFn& read, const WriteByteFn& write);

    // The same over buffers (the fast road used by the stream functions).
    static void EncodeBuffer(std::span<const std::uint8_t> src, Bytes& out);
    // Decodes `length` bytes from `code`; raises ElzhException when the code
    // runs out before `length` bytes are made or a match runs past it.
    static void DecodeBuffer(std::span<const std::uint8_t> code, std::uint32_t length, Bytes& out);
};

// Compressed form of `src`: 4-byte length, then the code.
Bytes CompressBytes(std::span<const std::uint8_t> src);
// Inverse of CompressBytes. Refuses (ElzhException) a blob shorter than its
// header, a length that the code cannot hold, and code that ends early.
Bytes DecompressBytes(std::span<const std::uint8_t> blob);

// The stream forms: both positions go to 0; Dest receives the result from
// position 0 on and is not truncated beyond it.
void CompressStream(TMemoryStream& source, TMemoryStream& dest);
void DecompressStream(TMemoryStream& source, TMemoryStream& dest);

namespace Print::Internal {
// The adaptive Huffman model alone, so that its codes can be tested apart
// from the string matching.
class HuffmanModel {
public:
    HuffmanModel() { Start(); }
    void Start();
    // Code of `symbol` under the current tree: bits top-aligned in 32 bits
    // and their count. Does not update.
    std::uint32_t Code(int symbol, int& length) const;
    void Update(int symbol);
    // Walks from the root with `bit()` returning 0 or 1; returns the symbol.
    template <class BitFn> int Walk(BitFn&& bit) const {
        unsigned c = son_[TLZH::R];
        while (c < static_cast<unsigned>(TLZH::T)) {
            c += static_cast<unsigned>(bit());
            c = son_[c];
        }
        return static_cast<int>(c) - TLZH::T;
    }
    unsigned RootFrequency() const { return freq_[TLZH::R]; }

private:
    void Rebuild();
    unsigned freq_[TLZH::T + 1];
    int prnt_[TLZH::T + TLZH::N_CHAR];
    int son_[TLZH::T];
};
} // namespace Print::Internal
