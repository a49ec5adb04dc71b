// The wire encoding (msgpack) of Variants, parameter lists, data packets and
// deltas, and the framing of messages: a 4-byte little-endian body length
// followed by the msgpack body.
//
// Variant kinds map to msgpack as: Null -> nil, Boolean -> bool, Int32 ->
// int, Double -> float64, String -> str (UTF-8), Bytes -> bin, Array with
// low bound 0 -> array; the kinds msgpack lacks are extension types: Empty
// (1, no payload), Int64 (2, 8 bytes LE), Date (3, 8-byte LE double),
// Array with another low bound (4, 4-byte LE low bound + the array).
//
// A data packet is [columns, rows, params]: columns an array of [name,
// type code, size, precision, read-only]; rows an array of value arrays;
// params nil or an array of [name, value, type code, kind code]. A delta is
// [columns, rows] with rows of [kind, old values or nil, new values or nil].
//
// Readers check every tag, count and length against the bytes they have and
// raise EProtocolError; nesting deeper than 64 levels is refused.
#pragma once
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"
#include "platform/data/RecordStore.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A body or frame that does not follow the protocol.
class EProtocolError : public Exception {
public:
    using Exception::Exception;
};

namespace karst::remote {

constexpr std::size_t kFrameHeaderSize = 4;
constexpr int kMaxNesting = 64;

enum class ExtType : std::int8_t { Empty = 1, Int64 = 2, Date = 3, BoundedArray = 4 };

// A growing byte buffer that starts with room for the frame header, so that
// a message is encoded in place and sent with one write.
class FrameBuffer {
public:
    FrameBuffer() { clear(); }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    void clear()
    {
        reserve(kFrameHeaderSize);
        size_ = kFrameHeaderSize;
    }
    void write(const char* p, std::size_t n)
    {
        if (size_ + n > cap_)
            grow(size_ + n);
        if (n)   // an empty value comes with no bytes at all
            std::memcpy(data_.get() + size_, p, n);
        size_ += n;
    }
    void reserve(std::size_t n)
    {
        if (n > cap_)
            grow(n);
    }
    // Room for n more bytes at the end, for a writer that puts its bytes
    // there itself and then counts those it put with commit().
    std::uint8_t* room(std::size_t n)
    {
        if (size_ + n > cap_)
            grow(size_ + n);
        return data_.get() + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    // Writes the body length into the header.
    void finish();
    const std::uint8_t* body() const { return data_.get() + kFrameHeaderSize; }
    std::size_t bodySize() const { return size_ - kFrameHeaderSize; }
    std::size_t frameSize() const { return size_; }
    const std::uint8_t* frame() const { return data_.get(); }
    std::size_t capacity() const { return cap_; }
    // Gives memory back after an unusually large message.
    void shrink(std::size_t keep);

private:
    void grow(std::size_t need);
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Encoder over msgpack-cxx's packer.
class Writer {
public:
    explicit Writer(FrameBuffer& buf);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void array(std::uint32_t n);
    void nil();
    void boolean(bool v);
    void integer(std::int64_t v);
    void real(double v);
    void str(std::string_view v);
    void bin(std::string_view v);
    void variant(const Variant& v);
    void params(const TParams& p);              // nil when empty
    void columns(const std::vector<TColumnDesc>& cols);
    void dataPacket(const TDataPacket& p);
    void delta(const TDelta& d);

private:
    struct Impl;
    Impl* impl_;
};

enum class MsgKind { Nil, Bool, Int, Float, Str, Bin, Array, Map, Ext };

// Pull decoder over a byte range.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Bounds what the values decoded from here on may take in memory (an
    // estimate of their containers and texts); a message that would take
    // more fails as malformed before it does. Without a bound, a byte of an
    // empty array becomes a hundred bytes of memory.
    void limitDecodedSize(std::size_t bytes)
    {
        ownBudget_ = bytes;
        budget_ = &ownBudget_;
    }
    // The bound a server puts on a message of `size` bytes: a small
    // multiple of its size, and never more than a fixed ceiling.
    static std::size_t DecodedSizeFor(std::size_t size);

    bool atEnd() const { return p_ == end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    MsgKind peek() const;
    bool tryNil()                                // consumes a nil
    {
        if (p_ < end_ && *p_ == 0xc0) {
            ++p_;
            return true;
        }
        return false;
    }
    std::uint32_t array();                       // header; count checked against the bytes left
    std::int64_t integer();
    double real();                               // float or integer
    bool boolean();
    std::string_view str();
    std::string_view strOrBin();
    std::string_view ext(std::int8_t& type);
    void skip();
    Variant variant();
    std::vector<TColumnDesc> columns();
    // Parameter list or nil (nullopt).
    std::optional<TParams> params();
    TDataPacket dataPacket();
    // Decodes a data packet straight into a record store.
    void dataPacket(TRecordStore& store, std::optional<TParams>& params);
    TDelta delta();

    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void expected(const char* what) const;

private:
    std::uint8_t byte()
    {
        if (p_ >= end_)
            fail("unexpected end of data");
        return *p_++;
    }
    const std::uint8_t* take(std::size_t n)
    {
        if (n > remaining())
            fail("length " + std::to_string(n) + " beyond the end of data");
        const std::uint8_t* at = p_;
        p_ += n;
        return at;
    }
    std::uint64_t be(std::size_t n)
    {
        const std::uint8_t* q = take(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | q[i];
        return v;
    }
    Variant variantAt(int depth);
    void charge(std::size_t bytes)
    {
        if (!budget_)
            return;
        if (bytes > *budget_)
            fail("the message decodes to more memory than its size allows");
        *budget_ -= bytes;
    }
    std::size_t ownBudget_ = 0;
    std::size_t* budget_ = nullptr;   // shared with the readers of nested values
    void skipAt(int depth);
    std::vector<Variant> valueList(std::size_t expect);

    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Little-endian helpers for frame headers.
inline std::uint32_t ReadLength(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A data packet carried inside a Variant (as Bytes in this encoding), for
// methods that hand a packet over as a value. VariantToDataPacket raises
// EProtocolError when the value is not such a packet.
Variant DataPacketToVariant(const TDataPacket& packet);
TDataPacket VariantToDataPacket(const Variant& v);

// Encodes a value alone (for tests and tools).
std::vector<std::uint8_t> EncodeVariant(const Variant& v);
Variant DecodeVariant(const std::vector<std::uint8_t>& bytes);

} // namespace karst::remote
