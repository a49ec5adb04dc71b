// msgpack encoding and decoding of the transport's values; see Wire.h.
#include "Wire.h"
#include <msgpack.hpp>
#include <cstring>
#include <limits>

namespace karst::remote {

namespace {

// Stores the lowest byte first whatever the machine's own order, because it shifts instead of
// copying memory: 300 becomes 2c 01 and six zero bytes. The Int64 and Date extensions use this
// order, while msgpack's own numbers go through putBE, highest byte first.
void putLE64(char* out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The inverse of putLE64. It starts at p[7], so the first byte of the input ends up lowest. It
// reads eight bytes unconditionally, so callers check the length first.
std::uint64_t getLE64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Copies the bit pattern with memcpy, since reading a double through an integer pointer would be
// undefined behaviour. The bits pass unchanged, so NaN payloads and negative zero survive the
// trip.
std::uint64_t doubleBits(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

double bitsDouble(std::uint64_t u)
{
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Writes the low `bytes` bytes of v, highest first, and returns the position after them so that
// calls can be chained. 300 in two bytes is 01 2c. A negative number cast to unsigned works too,
// as its low bytes are its two's complement form: -200 in two bytes is ff 38.
std::uint8_t* putBE(std::uint8_t* p, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        *p++ = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    return p;
}

// A double, always as a float64: the packer would write a whole-numbered
// double as an integer, and the receiver must get a Double back.
void putReal(FrameBuffer& buf, double v)
{
    std::uint8_t* p = buf.room(9);
    *p = 0xcb;
    // The tag takes one byte and the bits eight, hence the 9 asked for above. 1.0 goes out as cb
    // 3f f0 and six zero bytes.
    putBE(p + 1, doubleBits(v), 8);
    buf.commit(9);
}

// The common cells of a data packet (Null, a 32-bit integer, a double, a
// text) written straight into the buffer, byte for byte as the packer and
// Writer::variant write them, without a call per piece: a year's list has
// millions of them. False for the other kinds, which the caller writes
// through variant().
bool putCell(FrameBuffer& buf, const Variant& v)
{
    switch (v.type()) {
    case VarType::Null:
        *buf.room(1) = 0xc0;
        buf.commit(1);
        return true;
    case VarType::Int32: {
        const std::int64_t d = v.asInt();
        // Asks for the longest form, a tag and four bytes, and commits below only what was really
        // written. Nothing else may write to the buffer between room() and commit(), or the
        // pointer could go stale.
        std::uint8_t* const start = buf.room(5);
        std::uint8_t* p = start;
        // The shortest form that holds the value is chosen, as the packer does. 127 is the single
        // byte 7f and -32 the single byte e0, while 128 needs cc 80 and -33 needs d0 df.
        if (d >= -32 && d < 128) {
            *p++ = static_cast<std::uint8_t>(d & 0xFF);   // fixint
        } else if (d >= 0) {
            if (d < 256) {
                *p++ = 0xcc;
                p = putBE(p, static_cast<std::uint64_t>(d), 1);
            } else if (d < 65536) {
                *p++ = 0xcd;
                p = putBE(p, static_cast<std::uint64_t>(d), 2);
            } else {
                *p++ = 0xce;
                p = putBE(p, static_cast<std::uint64_t>(d), 4);
            }
        } else if (d >= -128) {
            *p++ = 0xd0;
            p = putBE(p, static_cast<std::uint64_t>(d), 1);
        } else if (d >= -32768) {
            *p++ = 0xd1;
            p = putBE(p, static_cast<std::uint64_t>(d), 2);
        } else {
            *p++ = 0xd2;
            p = putBE(p, static_cast<std::uint64_t>(d), 4);
        }
        buf.commit(static_cast<std::size_t>(p - start));
        return true;
    }
    case VarType::Double: putReal(buf, v.asDouble()); return true;
    case VarType::String: {
        const std::string& t = v.asString();
        const std::size_t n = t.size();
        // msgpack has no text length beyond 32 bits. Returning false hands the value to variant(),
        // whose str() raises the error, so the message is made in one place only.
        if (n > std::numeric_limits<std::uint32_t>::max())
            return false;
        // Five bytes cover the longest header. A text of 40 bytes uses two of them (d9 28), so 45
        // bytes are reserved and 42 committed.
        std::uint8_t* const start = buf.room(5 + n);
        std::uint8_t* p = start;
        if (n < 32) {
            *p++ = static_cast<std::uint8_t>(0xa0 | n);
        } else if (n < 256) {
            *p++ = 0xd9;
            p = putBE(p, n, 1);
        } else if (n < 65536) {
            *p++ = 0xda;
            p = putBE(p, n, 2);
        } else {
            *p++ = 0xdb;
            p = putBE(p, n, 4);
        }
        // An empty text is the tag a0 alone, with no bytes to copy.
        if (n)
            std::memcpy(p, t.data(), n);
        buf.commit(static_cast<std::size_t>(p - start) + n);
        return true;
    }
    // Reached with nothing written yet, as the caller must be able to encode the whole value
    // itself.
    default: return false;
    }
}

} // namespace

// ------------------------------------------------------------ FrameBuffer

void FrameBuffer::finish()
{
    // Call this once the body is complete: it fills the four bytes in front of the body with the
    // body's length, lowest byte first. A body of 300 bytes gets 2c 01 00 00. The length does not
    // count these four bytes, and it must fit 32 bits or the receiver would cut the stream in the
    // wrong place.
    std::size_t n = bodySize();
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw EProtocolError("Message too long to send");
    data_[0] = static_cast<std::uint8_t>(n & 0xFF);
    data_[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
    data_[2] = static_cast<std::uint8_t>((n >> 16) & 0xFF);
    data_[3] = static_cast<std::uint8_t>((n >> 24) & 0xFF);
}

// Replaces the block by one of at least `need` bytes and copies the size_ bytes in use. Capacity
// starts at 256 and doubles, so 1000 bytes give 1024 and a long series of small writes copies each
// byte only a few times on average. Pointers into the old block are invalid afterwards.
void FrameBuffer::grow(std::size_t need)
{
    std::size_t cap = std::max<std::size_t>(cap_ ? cap_ : 256, 256);
    while (cap < need)
        cap *= 2;
    // Plain new[] leaves the bytes uninitialised, which saves clearing a block that is about to be
    // overwritten. Should it throw, the old block and its contents are still in place.
    std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[cap]);
    if (size_)
        std::memcpy(fresh.get(), data_.get(), size_);
    data_ = std::move(fresh);
    cap_ = cap;
}

// Drops the contents, and also the memory when the block is larger than `keep`, so that one huge
// message does not hold its block for the buffer's whole life. A block within the limit is kept
// for reuse.
void FrameBuffer::shrink(std::size_t keep)
{
    if (cap_ > keep) {
        // The size and capacity must go to zero together with the block, or the next write would
        // trust memory that is gone.
        data_.reset();
        cap_ = 0;
        size_ = 0;
    }
    clear();
}

// ------------------------------------------------------------ Writer

struct Writer::Impl {
    // Both members refer to the caller's buffer, which must outlive the Writer. The packer writes
    // straight into it and holds nothing back, so bytes put through buf and through pk come out in
    // the order of the calls.
    explicit Impl(FrameBuffer& b) : buf(b), pk(b) {}
    FrameBuffer& buf;
    msgpack::packer<FrameBuffer> pk;
};

Writer::Writer(FrameBuffer& buf) : impl_(new Impl(buf)) {}
Writer::~Writer() { delete impl_; }

// Writes the header only. The caller must follow it with exactly n values, as nothing here counts
// them and a wrong number would shift everything after.
void Writer::array(std::uint32_t n) { impl_->pk.pack_array(n); }
void Writer::nil() { impl_->pk.pack_nil(); }
void Writer::boolean(bool v) { v ? impl_->pk.pack_true() : impl_->pk.pack_false(); }
// The packer picks the shortest encoding, so the width is lost on the wire: a 64-bit 5 looks the
// same as a 32-bit 5. variant() therefore sends Int64 as an extension.
void Writer::integer(std::int64_t v) { impl_->pk.pack_int64(v); }
void Writer::real(double v) { putReal(impl_->buf, v); }

void Writer::str(std::string_view v)
{
    // The check comes before the cast below, which would otherwise cut the length silently and
    // leave the remaining bytes to be read as further values.
    if (v.size() > std::numeric_limits<std::uint32_t>::max())
        throw EProtocolError("Text too long to send");
    impl_->pk.pack_str(static_cast<std::uint32_t>(v.size()));
    impl_->pk.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
}

void Writer::bin(std::string_view v)
{
    if (v.size() > std::numeric_limits<std::uint32_t>::max())
        throw EProtocolError("Bytes too long to send");
    impl_->pk.pack_bin(static_cast<std::uint32_t>(v.size()));
    impl_->pk.pack_bin_body(v.data(), static_cast<std::uint32_t>(v.size()));
}

void Writer::variant(const Variant& v)
{
    auto& pk = impl_->pk;
    switch (v.type()) {
    case VarType::Empty:
        // Empty and Null are different values for the receiver. Null has msgpack's nil, so Empty
        // travels as an extension without payload.
        pk.pack_ext(0, static_cast<std::int8_t>(ExtType::Empty));
        return;
    case VarType::Null: pk.pack_nil(); return;
    case VarType::Boolean: boolean(v.asBool()); return;
    case VarType::Int32: pk.pack_int64(v.asInt()); return;
    // Sent as an extension even when the value is small, because the reader turns a plain integer
    // that fits 32 bits into an Int32. An Int64 of 5 comes back as an Int64 this way.
    case VarType::Int64: {
        char b[8];
        putLE64(b, static_cast<std::uint64_t>(v.asInt()));
        pk.pack_ext(8, static_cast<std::int8_t>(ExtType::Int64));
        pk.pack_ext_body(b, 8);
        return;
    }
    case VarType::Double: real(v.asDouble()); return;
    case VarType::String: str(v.asString()); return;
    // A date is its double's bits under its own extension type, so that it does not come back as
    // an ordinary Double.
    case VarType::Date: {
        char b[8];
        putLE64(b, doubleBits(v.toDouble()));
        pk.pack_ext(8, static_cast<std::int8_t>(ExtType::Date));
        pk.pack_ext_body(b, 8);
        return;
    }
    case VarType::Bytes: {
        const Bytes& b = v.asBytes();
        bin(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        return;
    }
    case VarType::Array: {
        // Arrays that start at 0 map onto the plain msgpack array, and the reader gives every
        // plain array the low bound 0. Only other bounds need the extension below.
        if (v.lowBound() == 0) {
            array(static_cast<std::uint32_t>(v.count()));
            for (const Variant& e : v.items())
                variant(e);
            return;
        }
        // An extension's header states its payload's length, so the items are encoded into a
        // buffer of their own first. That buffer is never finished, as only its body is used.
        FrameBuffer inner;
        {
            Writer w(inner);
            w.array(static_cast<std::uint32_t>(v.count()));
            for (const Variant& e : v.items())
                w.variant(e);
        }
        // The payload is the low bound in four bytes, lowest first, and then a complete msgpack
        // array. An array of the single value 7 with low bound 1 gives 01 00 00 00 91 07. A
        // negative bound travels as its two's complement.
        std::string payload(4, '\0');
        std::uint32_t lb = static_cast<std::uint32_t>(v.lowBound());
        for (int i = 0; i < 4; ++i)
            payload[static_cast<std::size_t>(i)] = static_cast<char>((lb >> (8 * i)) & 0xFF);
        payload.append(reinterpret_cast<const char*>(inner.body()), inner.bodySize());
        pk.pack_ext(payload.size(), static_cast<std::int8_t>(ExtType::BoundedArray));
        pk.pack_ext_body(payload.data(), payload.size());
        return;
    }
    }
}

void Writer::params(const TParams& p)
{
    // An empty list is written as nil, just like a missing one, so Reader::params() returns
    // nullopt for both.
    if (p.Empty()) {
        nil();
        return;
    }
    array(static_cast<std::uint32_t>(p.Count()));
    for (int i = 0; i < p.Count(); ++i) {
        const TParam& x = p[i];
        // Name, value, data type and kind, in the order Reader::params() takes them. The reader
        // skips items after the fourth, so new ones belong at the end.
        array(4);
        str(x.Name());
        variant(x.Value());
        integer(static_cast<int>(x.DataType()));
        integer(static_cast<int>(x.ParamType()));
    }
}

void Writer::columns(const std::vector<TColumnDesc>& cols)
{
    array(static_cast<std::uint32_t>(cols.size()));
    for (const auto& c : cols) {
        // The order and the minimum of five are fixed by Reader::columns(), which skips further
        // items.
        array(5);
        str(c.Name);
        integer(static_cast<int>(c.DataType));
        integer(c.Size);
        integer(c.Precision);
        boolean(c.ReadOnly);
    }
}

void Writer::dataPacket(const TDataPacket& p)
{
    // Checked before the first byte is written, so that a packet refused here leaves the buffer
    // untouched.
    p.Validate();
    array(3);
    columns(p.Columns);
    array(static_cast<std::uint32_t>(p.Rows.size()));
    // Each row's values lie apart from the row before's: the row some way
    // ahead is fetched while this one is written (a large answer's rows are
    // out of the cache by now).
    constexpr std::size_t ahead = 4;
    for (std::size_t i = 0; i < p.Rows.size(); ++i) {
        // The bound keeps the index inside Rows for the last four rows. The prefetch is only a
        // hint and changes nothing in the output.
        if (i + ahead < p.Rows.size())
            __builtin_prefetch(p.Rows[i + ahead].data());
        const auto& row = p.Rows[i];
        // The row's own length is sent although the columns already give it: the reader compares
        // the two and refuses a row that differs.
        array(static_cast<std::uint32_t>(row.size()));
        for (const Variant& v : row)
            if (!putCell(impl_->buf, v))
                variant(v);
    }
    if (p.Params)
        params(*p.Params);
    else
        nil();
}

void Writer::delta(const TDelta& d)
{
    d.Validate();
    array(2);
    columns(d.Columns);
    array(static_cast<std::uint32_t>(d.Rows.size()));
    // Writes one side of a changed row, or nil where that side does not exist. The row always
    // keeps three items this way, and the reader can tell an absent side from a list of values.
    auto values = [&](const std::vector<Variant>& vs, bool present) {
        if (!present) {
            nil();
            return;
        }
        array(static_cast<std::uint32_t>(vs.size()));
        for (const Variant& v : vs)
            variant(v);
    };
    for (const auto& r : d.Rows) {
        array(3);
        integer(static_cast<int>(r.Kind));
        // An insert has no old values and a delete no new ones; an update sends both.
        values(r.OldValues, r.Kind != TUpdateKind::ukInsert);
        values(r.NewValues, r.Kind != TUpdateKind::ukDelete);
    }
}

// ------------------------------------------------------------ Reader

void Reader::expected(const char* what) const
{
    peek();   // raises for a tag msgpack does not define
    // Indexed by MsgKind's numeric value, so the order must follow that enum.
    static const char* names[] = {"nil", "Boolean", "integer", "float", "text", "bytes", "array", "map", "extension"};
    fail(std::string(what) + " expected, found " + names[static_cast<int>(peek())]);
}

void Reader::fail(const std::string& what) const
{
    throw EProtocolError("Malformed message: " + what);
}

// Classifies the next value by its first byte without moving, so the caller can still read the
// value whole. It says nothing about whether the rest of the value is present; the reading methods
// find that out.
MsgKind Reader::peek() const
{
    if (p_ >= end_)
        fail("unexpected end of data");
    std::uint8_t c = *p_;
    // Small integers are their own tag: 00 to 7f stand for 0 to 127, and e0 to ff for -32 to -1.
    if (c <= 0x7f || c >= 0xe0) return MsgKind::Int;
    if (c >= 0x80 && c <= 0x8f) return MsgKind::Map;
    if (c >= 0x90 && c <= 0x9f) return MsgKind::Array;
    if (c >= 0xa0 && c <= 0xbf) return MsgKind::Str;
    switch (c) {
    case 0xc0: return MsgKind::Nil;
    case 0xc2:
    case 0xc3: return MsgKind::Bool;
    case 0xc4:
    case 0xc5:
    case 0xc6: return MsgKind::Bin;
    case 0xc7:
    case 0xc8:
    case 0xc9:
    case 0xd4:
    case 0xd5:
    case 0xd6:
    case 0xd7:
    case 0xd8: return MsgKind::Ext;
    case 0xca:
    case 0xcb: return MsgKind::Float;
    case 0xcc: case 0xcd: case 0xce: case 0xcf:
    case 0xd0: case 0xd1: case 0xd2: case 0xd3: return MsgKind::Int;
    case 0xd9: case 0xda: case 0xdb: return MsgKind::Str;
    case 0xdc: case 0xdd: return MsgKind::Array;
    case 0xde: case 0xdf: return MsgKind::Map;
    default: break;
    }
    static const char hex[] = "0123456789abcdef";
    fail(std::string("unknown type tag 0x") + hex[c >> 4] + hex[c & 15]);
}

// The memory budget for decoding a message of `size` bytes: 64 bytes for each byte received plus 1
// MiB, at most 512 MiB. A message of 1000 bytes may take 1,112,576. The fixed part lets small
// messages through, and the ceiling takes over at a little under 8 MiB of input.
std::size_t Reader::DecodedSizeFor(std::size_t size)
{
    constexpr std::size_t perByte = 64;
    constexpr std::size_t slack = 1u << 20;
    constexpr std::size_t ceiling = 512u << 20;
    return std::min(size * perByte + slack, ceiling);
}

// Reads an array header and returns the number of items, which the caller must then read or skip
// one by one.
std::uint32_t Reader::array()
{
    std::uint8_t c = byte();
    std::uint64_t n;
    if (c >= 0x90 && c <= 0x9f)
        n = c & 0x0f;
    else if (c == 0xdc)
        n = be(2);
    else if (c == 0xdd)
        n = be(4);
    else {
        // Puts the tag back, since expected() looks at it again to name what was found. The other
        // readers do the same.
        --p_;
    expected("array");
    }
    // Each item takes at least one byte, so a larger count cannot be true. Checking here lets
    // callers reserve n items at once: a five-byte header claiming four billion items fails before
    // anything is allocated.
    if (n > remaining())
        fail("array of " + std::to_string(n) + " items longer than the data");
    // The array's own block and a value for each item; the items' texts
    // are charged as they are read.
    charge(64 + n * sizeof(Variant));
    return static_cast<std::uint32_t>(n);
}

std::int64_t Reader::integer()
{
    std::uint8_t c = byte();
    if (c <= 0x7f) return c;
    // The cast to a signed byte restores the sign: e0 is -32 and ff is -1.
    if (c >= 0xe0) return static_cast<std::int8_t>(c);
    switch (c) {
    case 0xcc: return static_cast<std::int64_t>(be(1));
    case 0xcd: return static_cast<std::int64_t>(be(2));
    case 0xce: return static_cast<std::int64_t>(be(4));
    case 0xcf: {
        std::uint64_t v = be(8);
        // The upper half of the unsigned 64-bit range has no int64 value and would turn negative
        // in the cast.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail("integer out of range");
        return static_cast<std::int64_t>(v);
    }
    // be() yields an unsigned number, so the cast to the encoded width has to come first to extend
    // the sign. d1 ff 38 reads as 65336 and becomes -200.
    case 0xd0: return static_cast<std::int8_t>(be(1));
    case 0xd1: return static_cast<std::int16_t>(be(2));
    case 0xd2: return static_cast<std::int32_t>(be(4));
    case 0xd3: return static_cast<std::int64_t>(be(8));
    default: break;
    }
    --p_;
    expected("integer");
}

// Accepts both float widths and also integers, since other msgpack writers may shorten a
// whole-numbered double. At the end of the data neither test holds and integer() deals with it.
double Reader::real()
{
    if (p_ < end_ && *p_ == 0xcb) {
        ++p_;
        return bitsDouble(be(8));
    }
    if (p_ < end_ && *p_ == 0xca) {
        ++p_;
        std::uint32_t u = static_cast<std::uint32_t>(be(4));
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    return static_cast<double>(integer());
}

bool Reader::boolean()
{
    std::uint8_t c = byte();
    if (c == 0xc2) return false;
    if (c == 0xc3) return true;
    --p_;
    expected("Boolean");
}

// Returns a view of the message's bytes, not a copy, so whoever keeps the text longer than the
// message must copy it, as columns() does. The length is charged to the budget for that copy.
std::string_view Reader::str()
{
    std::uint8_t c = byte();
    std::size_t n;
    if (c >= 0xa0 && c <= 0xbf) n = c & 0x1f;
    else if (c == 0xd9) n = be(1);
    else if (c == 0xda) n = be(2);
    else if (c == 0xdb) n = be(4);
    else {
        --p_;
    expected("text");
    }
    const std::uint8_t* q = take(n);
    charge(n);
    return std::string_view(reinterpret_cast<const char*>(q), n);
}

// For places where a sender may use either type for a text. The tag alone gives the width of the
// length: c4, c5 and c6 have one, two and four bytes.
std::string_view Reader::strOrBin()
{
    if (p_ < end_ && (*p_ == 0xc4 || *p_ == 0xc5 || *p_ == 0xc6)) {
        std::uint8_t c = byte();
        std::size_t n = be(c == 0xc4 ? 1 : c == 0xc5 ? 2 : 4);
        const std::uint8_t* q = take(n);
        charge(n);
        return std::string_view(reinterpret_cast<const char*>(q), n);
    }
    return str();
}

// Tags d4 to d8 imply payloads of 1, 2, 4, 8 and 16 bytes; the others carry the length. The type
// byte comes after the length and is not counted in it. The view returned points into the message.
std::string_view Reader::ext(std::int8_t& type)
{
    std::uint8_t c = byte();
    std::size_t n;
    switch (c) {
    case 0xd4: n = 1; break;
    case 0xd5: n = 2; break;
    case 0xd6: n = 4; break;
    case 0xd7: n = 8; break;
    case 0xd8: n = 16; break;
    case 0xc7: n = be(1); break;
    case 0xc8: n = be(2); break;
    case 0xc9: n = be(4); break;
    default: --p_;
    expected("extension");
    }
    type = static_cast<std::int8_t>(byte());
    const std::uint8_t* q = take(n);
    return std::string_view(reinterpret_cast<const char*>(q), n);
}

// Passes over one complete value, with everything nested in it. The same readers are used as for
// real values, so a malformed value is refused even when nobody wants it.
void Reader::skip() { skipAt(0); }

void Reader::skipAt(int depth)
{
    // The recursion follows the sender's nesting, so without a limit a message made of array
    // headers could exhaust the stack.
    if (depth > kMaxNesting)
        fail("nesting too deep");
    switch (peek()) {
    case MsgKind::Nil: ++p_; return;
    case MsgKind::Bool: boolean(); return;
    case MsgKind::Int: integer(); return;
    case MsgKind::Float: real(); return;
    case MsgKind::Str:
    case MsgKind::Bin: strOrBin(); return;
    case MsgKind::Ext: {
        std::int8_t t;
        ext(t);
        return;
    }
    case MsgKind::Array: {
        std::uint32_t n = array();
        for (std::uint32_t i = 0; i < n; ++i)
            skipAt(depth + 1);
        return;
    }
    case MsgKind::Map: {
        std::uint8_t c = byte();
        std::uint64_t n = (c >= 0x80 && c <= 0x8f) ? (c & 0x0f) : be(c == 0xde ? 2 : 4);
        if (n > remaining())
            fail("map longer than the data");
        // A map entry is a key and a value, hence twice n. The counter has 64 bits because 2 * n
        // can pass the 32-bit range.
        for (std::uint64_t i = 0; i < 2 * n; ++i)
            skipAt(depth + 1);
        return;
    }
    }
}

Variant Reader::variant() { return variantAt(0); }

// Decodes one value, calling itself for the items of arrays. depth counts the levels above this
// value and is handed on increased by one, also into bounded arrays, so mixing the two kinds
// cannot get round the limit.
Variant Reader::variantAt(int depth)
{
    if (depth > kMaxNesting)
        fail("nesting too deep");
    switch (peek()) {
    case MsgKind::Nil: ++p_; return Variant::null();
    case MsgKind::Bool: return Variant(boolean());
    case MsgKind::Int: {
        std::int64_t v = integer();
        // An integer that fits becomes an Int32 and a larger one an Int64: 5 is an int, 3000000000
        // a long long. An Int64 that was sent as an extension keeps its type whatever its size.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return Variant(static_cast<int>(v));
        return Variant(static_cast<long long>(v));
    }
    case MsgKind::Float: return Variant(real());
    case MsgKind::Str: return Variant(str());
    case MsgKind::Bin: {
        std::string_view b = strOrBin();
        return Variant(Bytes(b.begin(), b.end()));
    }
    case MsgKind::Array: {
        std::uint32_t n = array();
        std::vector<Variant> items;
        items.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            items.push_back(variantAt(depth + 1));
        return Variant::array(std::move(items), 0);
    }
    case MsgKind::Ext: {
        std::int8_t t;
        std::string_view payload = ext(t);
        const auto* q = reinterpret_cast<const std::uint8_t*>(payload.data());
        switch (static_cast<ExtType>(t)) {
        case ExtType::Empty:
            if (!payload.empty())
                fail("Empty with a payload");
            return Variant::empty();
        case ExtType::Int64:
            if (payload.size() != 8)
                fail("Int64 of " + std::to_string(payload.size()) + " bytes");
            return Variant(static_cast<long long>(getLE64(q)));
        case ExtType::Date:
            if (payload.size() != 8)
                fail("Date of " + std::to_string(payload.size()) + " bytes");
            return Variant::fromDate(bitsDouble(getLE64(q)));
        case ExtType::BoundedArray: {
            // Four bytes of low bound and at least one for the array's header.
            if (payload.size() < 5)
                fail("bounded array too short");
            std::int32_t lb = static_cast<std::int32_t>(static_cast<std::uint32_t>(q[0]) | (static_cast<std::uint32_t>(q[1]) << 8) |
                                                        (static_cast<std::uint32_t>(q[2]) << 16) |
                                                        (static_cast<std::uint32_t>(q[3]) << 24));
            // A reader of its own confines the items to the payload, so a wrong count inside
            // cannot run on into the values that follow the extension.
            Reader inner(q + 4, payload.size() - 4);
            inner.budget_ = budget_;
            std::uint32_t n = inner.array();
            std::vector<Variant> items;
            items.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i)
                items.push_back(inner.variantAt(depth + 1));
            if (!inner.atEnd())
                fail("bytes after a bounded array");
            // Added in 64 bits, since the sum may not fit an int. The test keeps every index of
            // the array within int.
            if (static_cast<std::int64_t>(lb) + n > std::numeric_limits<int>::max())
                fail("array bounds out of range");
            return Variant::array(std::move(items), lb);
        }
        }
        fail("unknown extension type " + std::to_string(t));
    }
    case MsgKind::Map: fail("map where a value was expected");
    }
    fail("value expected");
}

std::vector<TColumnDesc> Reader::columns()
{
    std::uint32_t n = array();
    std::vector<TColumnDesc> cols;
    cols.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each description is an array of its own, so its length tells how many items the sender
        // wrote. Fewer than five is an error; more is accepted and the surplus skipped below.
        std::uint32_t k = array();
        if (k < 5)
            fail("column description of " + std::to_string(k) + " items");
        TColumnDesc c;
        c.Name = std::string(str());
        if (c.Name.empty())
            fail("column without a name");
        std::int64_t type = integer();
        // The range is tested on the 64-bit value before the cast, which could otherwise turn a
        // huge number into a known type: 4294967297 would become 1.
        if (type < 0 || type > 1000 || !IsKnownFieldType(static_cast<int>(type)))
            fail("unknown field type " + std::to_string(type));
        c.DataType = static_cast<TFieldType>(type);
        std::int64_t size = integer(), prec = integer();
        if (size < 0 || size > std::numeric_limits<int>::max() || prec < 0 || prec > 1000)
            fail("column size out of range");
        c.Size = static_cast<int>(size);
        c.Precision = static_cast<int>(prec);
        c.ReadOnly = boolean();
        for (std::uint32_t j = 5; j < k; ++j)
            skip();
        cols.push_back(std::move(c));
    }
    return cols;
}

std::optional<TParams> Reader::params()
{
    // Nil means that no parameters were sent, which differs from an array of length 0: that gives
    // an empty TParams.
    if (tryNil())
        return std::nullopt;
    std::uint32_t n = array();
    TParams ps;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t k = array();
        if (k < 4)
            fail("parameter of " + std::to_string(k) + " items");
        TParam p;
        p.SetName(std::string(str()));
        Variant v = variant();
        // Two declarators, so the reads happen in the order written: first the data type, then the
        // kind. As arguments of one call their order would not be fixed.
        std::int64_t type = integer(), kind = integer();
        if (type < 0 || type > 1000 || !IsKnownFieldType(static_cast<int>(type)))
            fail("unknown parameter type " + std::to_string(type));
        if (kind < 0 || kind > 4)
            fail("unknown parameter kind " + std::to_string(kind));
        p.SetDataType(static_cast<TFieldType>(type));
        p.SetParamType(static_cast<TParamType>(kind));
        p.SetValue(std::move(v));
        for (std::uint32_t j = 4; j < k; ++j)
            skip();
        ps.AddParam(std::move(p));
    }
    return ps;
}

TDataPacket Reader::dataPacket()
{
    if (array() != 3)
        fail("data packet of the wrong shape");
    TDataPacket p;
    p.Columns = columns();
    std::uint32_t rows = array();
    p.Rows.reserve(rows);
    // Columns must be read before the rows, as their number is what each row is checked against.
    for (std::uint32_t r = 0; r < rows; ++r)
        p.Rows.push_back(valueList(p.Columns.size()));
    p.Params = params();
    return p;
}

std::vector<Variant> Reader::valueList(std::size_t expect)
{
    std::uint32_t n = array();
    if (n != expect)
        fail("row of " + std::to_string(n) + " values for " + std::to_string(expect) + " columns");
    std::vector<Variant> row;
    row.reserve(n);
    // Starts at depth 1, because the value already lies inside the row's array.
    for (std::uint32_t i = 0; i < n; ++i)
        row.push_back(variantAt(1));
    return row;
}

// Decodes straight into the store, without building a Variant for the common cells. The store is
// reset before the rows are read, so when a later check throws, it no longer holds its former
// contents.
void Reader::dataPacket(TRecordStore& store, std::optional<TParams>& outParams)
{
    if (array() != 3)
        fail("data packet of the wrong shape");
    store.Reset(columns());
    const int ncols = store.ColumnCount();
    // Taken once for all rows, so that the loop below does not ask the store for the kind of each
    // cell.
    std::vector<TStorageKind> kinds;
    for (int c = 0; c < ncols; ++c)
        kinds.push_back(store.Kind(c));
    std::uint32_t rows = array();
    // Every row takes at least one byte per value and its array header:
    // check before sizing the columns for it.
    if (static_cast<std::uint64_t>(rows) * (static_cast<std::uint64_t>(ncols) + 1) > remaining())
        fail(std::to_string(rows) + " rows cannot fit in the data left");
    const TRecordStore::RecId first = store.AddRecords(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint32_t n = array();
        if (n != static_cast<std::uint32_t>(ncols))
            fail("row " + std::to_string(r) + " of " + std::to_string(n) + " values for " + std::to_string(ncols) +
                 " columns");
        const TRecordStore::RecId rec = first + r;
        for (int c = 0; c < ncols; ++c) {
            // A null cell is not stored at all; it stays as AddRecords made it.
            if (tryNil())
                continue;
            try {
                // The commonest cells first, read straight off their tag: a
                // small whole number, a float64 and a short text.
                const std::uint8_t tag = p_ < end_ ? *p_ : 0xc1;
                switch (kinds[static_cast<std::size_t>(c)]) {
                case TStorageKind::Int:
                    if (tag <= 0x7f) {
                        ++p_;
                        store.PutInt(rec, c, tag);
                        continue;
                    }
                    break;
                case TStorageKind::Float:
                    // The tag and eight bytes must be there. If not, the cell falls through to the
                    // general path, which raises the usual error, so the shortcut needs none of
                    // its own.
                    if (tag == 0xcb && remaining() >= 9) {
                        ++p_;
                        store.PutFloat(rec, c, bitsDouble(be(8)));
                        continue;
                    }
                    break;
                case TStorageKind::Text:
                    // remaining() still counts the tag, hence "greater than": a3 needs four bytes,
                    // the tag and three of text.
                    if (tag >= 0xa0 && tag <= 0xbf && remaining() > static_cast<std::size_t>(tag & 0x1f)) {
                        const std::size_t len = tag & 0x1f;
                        ++p_;
                        charge(len);
                        store.SetText(rec, c, std::string_view(reinterpret_cast<const char*>(p_), len));
                        p_ += len;
                        continue;
                    }
                    break;
                default: break;
                }
                MsgKind k = peek();
                switch (kinds[static_cast<std::size_t>(c)]) {
                case TStorageKind::Int:
                    if (k == MsgKind::Int) {
                        store.PutInt(rec, c, integer());
                        continue;
                    }
                    break;
                case TStorageKind::Bool:
                    if (k == MsgKind::Bool) {
                        store.PutBool(rec, c, boolean());
                        continue;
                    }
                    break;
                case TStorageKind::Float:
                    // Whole numbers are accepted too, because an Int32 value in a floating-point
                    // column is sent as an integer.
                    if (k == MsgKind::Float || k == MsgKind::Int) {
                        store.PutFloat(rec, c, real());
                        continue;
                    }
                    // A date cell in a column stored as a float: the tag d7, the type byte and
                    // eight bytes of double, lowest first, ten in all. Only the bare number is
                    // stored.
                    if (k == MsgKind::Ext && remaining() >= 10 && p_[0] == 0xd7 &&
                        p_[1] == static_cast<std::uint8_t>(ExtType::Date)) {
                        store.PutFloat(rec, c, bitsDouble(getLE64(p_ + 2)));
                        p_ += 10;
                        continue;
                    }
                    break;
                case TStorageKind::Text:
                    if (k == MsgKind::Str || k == MsgKind::Bin) {
                        store.SetText(rec, c, strOrBin());
                        continue;
                    }
                    break;
                }
                // Cells whose encoding does not match the column's storage come here, and the
                // store converts the value or throws. The handlers turn its conversion errors into
                // a protocol error that names the column.
                store.SetValue(rec, c, variantAt(1));
            } catch (const EConvertError& e) {
                fail("value of column '" + store.Column(c).Name + "' does not fit its type: " + e.what());
            } catch (const EVariantError& e) {
                fail("value of column '" + store.Column(c).Name + "' does not fit its type: " + e.what());
            }
        }
    }
    // Parameters come last on the wire, so outParams is left untouched when a row fails.
    outParams = params();
}

TDelta Reader::delta()
{
    if (array() != 2)
        fail("delta of the wrong shape");
    TDelta d;
    d.Columns = columns();
    std::uint32_t rows = array();
    d.Rows.reserve(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (array() != 3)
            fail("delta row of the wrong shape");
        std::int64_t kind = integer();
        // Checked before the cast, so that Kind never holds a number outside the enum.
        if (kind < 0 || kind > 2)
            fail("unknown update kind " + std::to_string(kind));
        TDeltaRow row;
        row.Kind = static_cast<TUpdateKind>(kind);
        // Nil leaves the list empty. Whether the sides present suit the update kind is left to
        // Validate() below.
        if (!tryNil())
            row.OldValues = valueList(d.Columns.size());
        if (!tryNil())
            row.NewValues = valueList(d.Columns.size());
        d.Rows.push_back(std::move(row));
    }
    // The data comes from the peer, so a delta that breaks the rules is reported as a malformed
    // message and not as a database error.
    try {
        d.Validate();
    } catch (const EDatabaseError& e) {
        fail(e.what());
    }
    return d;
}

// Packs a whole packet into a single Bytes value, so that it can travel wherever a Variant can.
// Only the body is taken, without the length in front, since the Bytes value knows its own size.
Variant DataPacketToVariant(const TDataPacket& packet)
{
    FrameBuffer b;
    {
        Writer w(b);
        w.dataPacket(packet);
    }
    return Variant(Bytes(b.body(), b.body() + b.bodySize()));
}

TDataPacket VariantToDataPacket(const Variant& v)
{
    if (v.type() != VarType::Bytes)
        throw EProtocolError(std::string("Malformed message: a data packet value must be bytes, not ") +
                             VarTypeName(v.type()));
    const Bytes& b = v.asBytes();
    Reader r(b.data(), b.size());
    TDataPacket p = r.dataPacket();
    // Leftover bytes mean the value was not a single packet, so it is refused instead of being
    // half used.
    if (!r.atEnd())
        r.fail("bytes after the data packet");
    return p;
}

std::vector<std::uint8_t> EncodeVariant(const Variant& v)
{
    FrameBuffer b;
    {
        Writer w(b);
        w.variant(v);
    }
    return std::vector<std::uint8_t>(b.body(), b.body() + b.bodySize());
}

// Expects exactly one value, as EncodeVariant() writes it; an empty vector or trailing bytes raise
// EProtocolError.
Variant DecodeVariant(const std::vector<std::uint8_t>& bytes)
{
    Reader r(bytes.data(), bytes.size());
    Variant v = r.variant();
    if (!r.atEnd())
        r.fail("bytes after the value");
    return v;
}

} // namespace karst::remote
