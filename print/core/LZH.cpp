// LZHUF coder. The string matcher keeps, for each of the 4096 ring
// positions, a node of a binary search tree (one tree per first byte) so
// that the longest earlier match of the text at the coding position, and
// among equals the nearest, is found while the position is inserted. The
// symbol coder is an adaptive Huffman tree kept in sibling order and
// rebuilt with halved frequencies when the root reaches 0x8000.
#include "LZH.h"
#include <bit>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Print::Internal::HuffmanModel;
constexpr int N = TLZH::N, F = TLZH::F, THRESHOLD = TLZH::THRESHOLD, T = TLZH::T, R = TLZH::R;
constexpr int NIL = N;

// Fixed prefix codes of the upper 6 bits of a match position: one code of
// 3 bits, three of 4, eight of 5, twelve of 6, twenty-four of 7 and sixteen
// of 8, assigned in ascending order and aligned to the top of a byte.
struct PositionTables {
    std::uint8_t p_len[64], p_code[64], d_code[256], d_len[256];
    constexpr PositionTables() : p_len{}, p_code{}, d_code{}, d_len{} {
        constexpr int counts[6] = {1, 3, 8, 12, 24, 16};
        int k = 0, code = 0;
        for (int len = 3; len <= 8; ++len)
            for (int i = 0; i < counts[len - 3]; ++i) {
                p_len[k] = static_cast<std::uint8_t>(len);
                p_code[k] = static_cast<std::uint8_t>(code);
                code += 1 << (8 - len);
                ++k;
            }
        for (k = 0; k < 64; ++k)
            for (int i = 0; i < (1 << (8 - p_len[k])); ++i) {
                d_code[p_code[k] + i] = static_cast<std::uint8_t>(k);
                d_len[p_code[k] + i] = p_len[k];
            }
    }
};
constexpr PositionTables kTables;
static_assert(kTables.p_code[0] == 0x00 && kTables.p_code[1] == 0x20 && kTables.p_code[4] == 0x50 &&
              kTables.p_code[5] == 0x58 && kTables.p_code[62] == 0xFE && kTables.p_code[63] == 0xFF);

// Working memory of one coding run. Each ring position is a node of the
// tree of its first byte; `child[p][0]` and `child[p][1]` are its left and
// right subtrees (a flat pair so that the search picks a side without a
// branch), nodes N + 1 + c are the roots' anchors.
struct Matcher {
    std::uint8_t text_buf[N + F - 1];
    // 16-bit links keep the matcher small enough for the nearest caches.
    using Link = std::uint16_t;
    static_assert(N + 257 <= 0xFFFF);
    Link child[N + 257][2];
    Link dad[N + 1];
    // The same trees threaded in order: `order_link[p][1]` is the next larger
    // string of p's tree and `order_link[p][0]` the next smaller, NIL at the
    // ends. Slot NIL takes the writes meant for a missing neighbour.
    Link order_link[N + 1][2];
    int match_position = 0, match_length = 0;
    // Distance of the last full-length match. Repetitive text repeats at a
    // steady distance, so the string there is tried first (see Insert).
    int hint = 0;
    int full_at = -1;  // position of the last full match at distance `hint`
    // In-order neighbours (the next smaller and next larger string) of the
    // string last placed by a search, and its position; -1 when unknown.
    int pred = NIL, succ = NIL, neighbours_of = -1;

    Link& lson(int p) { return child[p][0]; }
    Link& rson(int p) { return child[p][1]; }

    void Init() {
        for (int i = N + 1; i <= N + 256; ++i) rson(i) = NIL;
        for (int i = 0; i < N; ++i) dad[i] = NIL;
        hint = 0;
        full_at = -1;
        neighbours_of = -1;
    }

    // Length of the common prefix of `a` and `b` (at most F), given that
    // their first `from` bytes agree, and in `order` the sign of the first
    // difference (0 when none). Eight bytes at a time, the last word moved
    // back to end at F: both strings lie within text_buf, which holds F - 1
    // bytes past the ring for that.
    static int Compare(const std::uint8_t* a, const std::uint8_t* b, int from, int& order) {
        static_assert(F >= 8);
        int i = from;
        for (;;) {
            if (i > F - 8) i = F - 8;
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little) {
                    i += std::countr_zero(x ^ y) / 8;
                    x = __builtin_bswap64(x);
                    y = __builtin_bswap64(y);
                } else {
                    i += std::countl_zero(x ^ y) / 8;
                }
                order = x > y ? 1 : -1;
                return i;
            }
            if ((i += 8) >= F) {
                order = 0;
                return F;
            }
        }
    }

    // Threads `r` between `lo` and `hi` (either may be NIL).
    void Link3(int lo, int r, int hi) {
        order_link[r][0] = static_cast<Link>(lo);
        order_link[r][1] = static_cast<Link>(hi);
        order_link[lo][1] = static_cast<Link>(r);
        order_link[hi][0] = static_cast<Link>(r);
    }

    // Places the string at `r` by stepping in order from `f`, a string of
    // the same tree lying on side 1 - `dir` of it (dir 1: f is smaller),
    // until the next string lies beyond it: a search from the root would
    // end in the free slot between those two and put it there. Gives up
    // (false) after a few steps or on meeting an equal string.
    bool PlaceFrom(int r, int f, int dir) {
        const std::uint8_t* key = &text_buf[r];
        for (int k = 0; k < 8; ++k) {
            const int n = order_link[f][dir];
            int order = dir ? -1 : 1;  // past the last string
            if (n != NIL) {
                Compare(key, &text_buf[n], 1, order);
                if (order == 0) return false;
            }
            if ((order > 0) != (dir == 1)) {
                int parent = f, side = dir;
                if (child[f][dir] != NIL) {
                    parent = n;
                    side = 1 - dir;
                }
                child[parent][side] = static_cast<Link>(r);
                dad[r] = static_cast<Link>(parent);
                pred = dir ? f : n;
                succ = dir ? n : f;
                Link3(pred, r, succ);
                neighbours_of = r;
                return true;
            }
            f = n;
        }
        return false;
    }

    // Places the string at `r` without a search from the root, when a string
    // near it in order is known: the string at the hinted distance (`hinted`
    // tells how it compared), or a neighbour of the string at r - 1 moved on
    // by one. (Dropping a common first byte keeps the order of two strings
    // that differ within F bytes, so those tend to stay next to it.) Only
    // for strings whose match is not wanted.
    bool PlaceNear(int r, int q, int hinted) {
        if (neighbours_of == ((r - 1) & (N - 1))) {
            const std::uint8_t* key = &text_buf[r];
            for (const int n : {pred, succ}) {
                if (n == NIL) continue;
                const int f = (n + 1) & (N - 1);
                if (dad[f] == NIL || text_buf[f] != key[0]) continue;
                int order;
                Compare(key, &text_buf[f], 1, order);
                if (order == 0) return false;
                return PlaceFrom(r, f, order > 0);
            }
        }
        return hinted != 0 && PlaceFrom(r, q, hinted > 0);
    }

    // Inserts the string at `r`; when `wantMatch`, leaves in match_length
    // and match_position the longest match met on the search path (the
    // nearest among equals).
    void Insert(int r, bool wantMatch = true) {
        const std::uint8_t* key = &text_buf[r];
        lson(r) = rson(r) = NIL;
        match_length = 0;
        int p;
        // Strings are unique in the tree: an equal one is replaced by the
        // newer. So when the string at the hinted distance is in the tree and
        // equal over all F bytes, the search would end on exactly that node
        // with a full-length match; the search is skipped and the node
        // replaced, with the same tree and result.
        const int q = (r - hint) & (N - 1);
        // How the hinted string compares, when it is of the same tree.
        int hinted = 0;
        int common = 0;
        if (hint != 0 && dad[q] != NIL) {
            if (full_at == ((r - 1) & (N - 1))) {
                // After a full match at r - 1 at this distance only the last
                // byte is unknown. (It was just stored: a wider load of it
                // would wait for the store.)
                const int d = key[F - 1] - text_buf[q + F - 1];
                common = d ? F - 1 : F;
                hinted = (d > 0) - (d < 0);
            } else {
                common = Compare(key, &text_buf[q], 0, hinted);
            }
        }
        full_at = -1;
        if (common == F) {
            p = q;
            match_position = hint - 1;
            match_length = F;
            neighbours_of = -1;
        } else if (!wantMatch && PlaceNear(r, q, text_buf[q] == key[0] ? hinted : 0)) {
            return;
        } else {
            // Every node below the current one sorts between the nearest
            // ancestor the search passed on the left (`below`) and the one it
            // passed on the right (`above`), so it shares with the key at
            // least the shorter of their common prefixes with it: the
            // comparison starts there. The first byte is common to the tree.
            int below = 1, above = 1;
            // The best match so far as one number: its length, then the
            // nearness (N - 1 - distance), so that the greatest is the
            // longest and, among equals, the nearest. Kept without branches:
            // the search is bound by the latency of one node to the next.
            unsigned best = 0;
            int lower = NIL, upper = NIL;  // the nodes `below` and `above` belong to
            int parent = N + 1 + key[0];
            int kids[2] = {NIL, child[parent][1]};
            int side = 1;
            for (;;) {
                p = kids[side];
                if (p == NIL) {
                    child[parent][side] = static_cast<Link>(r);
                    dad[r] = static_cast<Link>(parent);
                    break;
                }
                kids[0] = child[p][0];
                kids[1] = child[p][1];
                int order;
                const int i = Compare(key, &text_buf[p], below < above ? below : above, order);
                const unsigned near = static_cast<unsigned>(N - ((r - p) & (N - 1)));
                const unsigned candidate = static_cast<unsigned>(i) << 12 | near;
                best = candidate > best ? candidate : best;
                if (order == 0) break;
                side = order > 0;
                below = side ? i : below;
                above = side ? above : i;
                lower = side ? p : lower;
                upper = side ? upper : p;
                parent = p;
            }
            if (static_cast<int>(best >> 12) > THRESHOLD) {
                match_length = static_cast<int>(best >> 12);
                match_position = N - 1 - static_cast<int>(best & (N - 1));
            }
            if (p == NIL) {
                pred = lower;
                succ = upper;
                Link3(lower, r, upper);
                neighbours_of = r;
                return;
            }
            hint = match_position + 1;
            neighbours_of = -1;
        }
        // A full-length match: the new string takes the old one's place.
        Link3(order_link[p][0], r, order_link[p][1]);
        full_at = r;
        dad[r] = dad[p]; lson(r) = lson(p); rson(r) = rson(p);
        dad[lson(p)] = r; dad[rson(p)] = r;
        if (rson(dad[p]) == p) rson(dad[p]) = r; else lson(dad[p]) = r;
        dad[p] = NIL;
    }

    void Delete(int p) {
        if (dad[p] == NIL) return;
        order_link[order_link[p][0]][1] = order_link[p][1];
        order_link[order_link[p][1]][0] = order_link[p][0];
        int q;
        if (rson(p) == NIL) q = lson(p);
        else if (lson(p) == NIL) q = rson(p);
        else {
            q = lson(p);
            if (rson(q) != NIL) {
                do { q = rson(q); } while (rson(q) != NIL);
                rson(dad[q]) = lson(q); dad[lson(q)] = dad[q];
                lson(q) = lson(p); dad[lson(p)] = q;
            }
            rson(q) = rson(p); dad[rson(p)] = q;
        }
        dad[q] = dad[p];
        if (rson(dad[p]) == p) rson(dad[p]) = q; else lson(dad[p]) = q;
        dad[p] = NIL;
    }
};

template <class Out> struct BitWriter {
    Out& out;
    unsigned putbuf = 0;   // 16 bits used
    int putlen = 0;
    // `c` holds `l` (1..16) code bits aligned to the top of 16 bits.
    void Put(int l, unsigned c) {
        putbuf |= c >> putlen;
        if ((putlen += l) >= 8) {
            out.put(static_cast<std::uint8_t>(putbuf >> 8));
            if ((putlen -= 8) >= 8) {
                out.put(static_cast<std::uint8_t>(putbuf));
                putlen -= 8;
                putbuf = (c << (l - putlen)) & 0xFFFFu;
            } else {
                putbuf = (putbuf << 8) & 0xFFFFu;
            }
        }
    }
    void Flush() {
        if (putlen) out.put(static_cast<std::uint8_t>(putbuf >> 8));
    }
};

template <class In, class Out> void EncodeImpl(In& in, Out& out) {
    auto work = std::make_unique<Matcher>();
    auto huff = std::make_unique<HuffmanModel>();
    Matcher& m = *work;
    BitWriter<Out> bits{out};
    std::memset(m.text_buf, 0, sizeof m.text_buf);
    m.Init();
    int s = 0, r = N - F;
    std::memset(m.text_buf, ' ', static_cast<std::size_t>(r));
    int len = 0, c;
    for (; len < F && (c = in.get()) >= 0; ++len) m.text_buf[r + len] = static_cast<std::uint8_t>(c);
    // An empty input still codes one literal, a space; readers never decode it.
    if (len == 0) m.text_buf[r] = ' ';
    for (int i = 1; i <= F; ++i) m.Insert(r - i);
    m.Insert(r);

    auto encodeChar = [&](int symbol) {
        int length;
        const std::uint32_t code = huff->Code(symbol, length);
        // Codes longer than 16 bits are possible with skewed frequencies;
        // they go out in two pieces so that no bit is lost.
        if (length <= 16) {
            bits.Put(length, code >> 16);
        } else {
            bits.Put(16, code >> 16);
            bits.Put(length - 16, code & 0xFFFFu);
        }
        huff->Update(symbol);
    };
    do {
        if (m.match_length > len) m.match_length = len;
        if (m.match_length <= THRESHOLD) {
            m.match_length = 1;
            encodeChar(m.text_buf[r]);
        } else {
            encodeChar(255 - THRESHOLD + m.match_length);
            const unsigned pos = static_cast<unsigned>(m.match_position);
            const unsigned hi = pos >> 6;
            bits.Put(kTables.p_len[hi], static_cast<unsigned>(kTables.p_code[hi]) << 8);
            bits.Put(6, (pos & 0x3Fu) << 10);
        }
        const int last = m.match_length;
        int i = 0;
        for (; i < last && (c = in.get()) >= 0; ++i) {
            m.Delete(s);
            m.text_buf[s] = static_cast<std::uint8_t>(c);
            if (s < F - 1) m.text_buf[s + N] = static_cast<std::uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            // Only the last string of the step needs its match found.
            m.Insert(r, i + 1 == last);
        }
        while (i++ < last) {
            m.Delete(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) m.Insert(r, i == last);
        }
    } while (len > 0);
    bits.Flush();
}

// Bit input. `missing` counts the bytes fetched beyond the end of the data
// (they read as 0).
template <class In> struct BitReader {
    In& in;
    unsigned getbuf = 0;
    int getlen = 0;
    void Fill() {
        while (getlen <= 8) {
            getbuf |= static_cast<unsigned>(in.get()) << (8 - getlen);
            getlen += 8;
        }
    }
    int Bit() {
        Fill();
        const int b = static_cast<int>((getbuf >> 15) & 1u);
        getbuf = (getbuf << 1) & 0xFFFFu;
        --getlen;
        return b;
    }
    unsigned Byte() {
        Fill();
        const unsigned b = (getbuf >> 8) & 0xFFu;
        getbuf = (getbuf << 8) & 0xFFFFu;
        getlen -= 8;
        return b;
    }
};

template <class In, class Out> bool DecodeImpl(std::uint32_t length, In& in, Out& out) {
    if (length == 0) return true;
    auto huff = std::make_unique<HuffmanModel>();
    std::uint8_t text_buf[N];
    std::memset(text_buf, 0, sizeof text_buf);
    std::memset(text_buf, ' ', N - F);
    int r = N - F;
    BitReader<In> bits{in};
    std::uint32_t count = 0;
    while (count < length) {
        const int c = huff->Walk([&] { return bits.Bit(); });
        huff->Update(c);
        if (c < 256) {
            out.put(static_cast<std::uint8_t>(c));
            text_buf[r++] = static_cast<std::uint8_t>(c);
            r &= N - 1;
            ++count;
        } else {
            unsigned i = bits.Byte();
            const unsigned hi = static_cast<unsigned>(kTables.d_code[i]) << 6;
            unsigned j = kTables.d_len[i] - 2u;
            while (j--) i = (i << 1) + static_cast<unsigned>(bits.Bit());
            const unsigned pos = hi | (i & 0x3Fu);
            const int from = (r - static_cast<int>(pos) - 1) & (N - 1);
            const int n = c - 255 + THRESHOLD;
            // A valid code never has a match run past the length.
            if (static_cast<std::uint32_t>(n) > length - count) return false;
            for (int k = 0; k < n; ++k) {
                const std::uint8_t b = text_buf[(from + k) & (N - 1)];
                out.put(b);
                text_buf[r++] = b;
                r &= N - 1;
            }
            count += static_cast<std::uint32_t>(n);
        }
        if (!in.healthy()) return false;
    }
    return in.finished(bits.getlen);
}

// Adapters.
struct CallbackIn {
    const TLZH::ReadByteFn& fn;
    int get() { return fn(); }
};
struct CallbackInZero {
    const TLZH::ReadByteFn& fn;
    int get() { const int c = fn(); return c < 0 ? 0 : c; }
    bool healthy() const { return true; }
    bool finished(int) const { return true; }
};
struct CallbackOut {
    const TLZH::WriteByteFn& fn;
    void put(std::uint8_t b) { fn(b); }
};
struct SpanIn {
    const std::uint8_t* p;
    std::size_t n, pos = 0;
    int get() { return pos < n ? p[pos++] : -1; }
};
// Reading the code of a decode: past the end a byte reads as 0, but no
// valid code needs more than the two bytes the bit buffer reads ahead.
struct SpanInChecked {
    const std::uint8_t* p;
    std::size_t n, pos = 0;
    int get() {
        if (pos < n) return p[pos++];
        ++pos;
        return 0;
    }
    bool healthy() const { return pos <= n + 2; }
    // The bits taken (bytes fetched less the bits still buffered) must lie
    // within the data.
    bool finished(int buffered) const { return pos * 8 <= n * 8 + static_cast<std::size_t>(buffered); }
};
struct VectorOut {
    Bytes& v;
    void put(std::uint8_t b) { v.push_back(b); }
};
struct DecodeOut {
    std::uint8_t* p;
    std::size_t pos = 0;
    void put(std::uint8_t b) { p[pos++] = b; }
};

} // namespace

namespace Print::Internal {

void HuffmanModel::Start() {
    for (int i = 0; i < TLZH::N_CHAR; ++i) {
        freq_[i] = 1;
        son_[i] = i + T;
        prnt_[i + T] = i;
    }
    int i = 0, j = TLZH::N_CHAR;
    while (j <= R) {
        freq_[j] = freq_[i] + freq_[i + 1];
        son_[j] = i;
        prnt_[i] = prnt_[i + 1] = j;
        i += 2;
        ++j;
    }
    freq_[T] = 0xFFFF;
    prnt_[R] = 0;
}

std::uint32_t HuffmanModel::Code(int symbol, int& length) const {
    std::uint32_t code = 0;
    int j = 0;
    int k = prnt_[symbol + T];
    do {
        code >>= 1;
        if (k & 1) code |= 0x80000000u;
        ++j;
    } while ((k = prnt_[k]) != R);
    length = j;
    return code;
}

void HuffmanModel::Rebuild() {
    // Leaves to the front with halved frequencies.
    int j = 0;
    for (int i = 0; i < T; ++i)
        if (son_[i] >= T) {
            freq_[j] = (freq_[i] + 1) / 2;
            son_[j] = son_[i];
            ++j;
        }
    // Inner nodes pairwise, each inserted where the order stays ascending.
    for (int i = 0, jj = TLZH::N_CHAR; jj < T; i += 2, ++jj) {
        const unsigned f = freq_[i] + freq_[i + 1];
        freq_[jj] = f;
        int k = jj - 1;
        while (f < freq_[k]) --k;
        ++k;
        const std::size_t l = static_cast<std::size_t>(jj - k);
        std::memmove(&freq_[k + 1], &freq_[k], l * sizeof freq_[0]);
        freq_[k] = f;
        std::memmove(&son_[k + 1], &son_[k], l * sizeof son_[0]);
        son_[k] = i;
    }
    for (int i = 0; i < T; ++i) {
        const int k = son_[i];
        if (k >= T) prnt_[k] = i;
        else prnt_[k] = prnt_[k + 1] = i;
    }
}

void HuffmanModel::Update(int symbol) {
    if (freq_[R] == TLZH::MAX_FREQ) Rebuild();
    int c = prnt_[symbol + T];
    do {
        const unsigned k = ++freq_[c];
        int l = c + 1;
        if (k > freq_[l]) {
            while (k > freq_[++l]) {}
            --l;
            freq_[c] = freq_[l];
            freq_[l] = k;
            const int i = son_[c];
            prnt_[i] = l;
            if (i < T) prnt_[i + 1] = l;
            const int j = son_[l];
            son_[l] = i;
            prnt_[j] = c;
            if (j < T) prnt_[j + 1] = c;
            son_[c] = j;
            c = l;
        }
    } while ((c = prnt_[c]) != 0);
}

} // namespace Print::Internal

void TLZH::Encode(const ReadByteFn& read, const WriteByteFn& write) {
    CallbackIn in{read};
    CallbackOut out{write};
    EncodeImpl(in, out);
}

void TLZH::Decode(std::uint32_t length, const ReadByteFn& read, const WriteByteFn& write) {
    CallbackInZero in{read};
    CallbackOut out{write};
    if (!DecodeImpl(length, in, out)) throw ElzhException("压缩数据已损坏或不完整");
}

void TLZH::EncodeBuffer(std::span<const std::uint8_t> src, Bytes& out) {
    SpanIn in{src.data(), src.size()};
    VectorOut o{out};
    out.reserve(out.size() + src.size() / 2 + 16);
    EncodeImpl(in, o);
}

void TLZH::DecodeBuffer(std::span<const std::uint8_t> code, std::uint32_t length, Bytes& out) {
    const std::size_t base = out.size();
    out.resize(base + length);
    SpanInChecked in{code.data(), code.size()};
    DecodeOut o{out.data() + base};
    if (!DecodeImpl(length, in, o) || !in.healthy()) {
        out.resize(base);
        throw ElzhException("压缩数据已损坏或不完整");
    }
}

namespace {
std::uint32_t ReadLength(std::span<const std::uint8_t> blob) {
    if (blob.size() < 4) throw ElzhException("压缩数据不完整：缺少长度");
    return static_cast<std::uint32_t>(blob[0]) | static_cast<std::uint32_t>(blob[1]) << 8 |
           static_cast<std::uint32_t>(blob[2]) << 16 | static_cast<std::uint32_t>(blob[3]) << 24;
}
} // namespace

Bytes CompressBytes(std::span<const std::uint8_t> src) {
    Bytes out;
    const std::uint32_t n = static_cast<std::uint32_t>(src.size());
    out = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
           static_cast<std::uint8_t>(n >> 24)};
    TLZH::EncodeBuffer(src, out);
    return out;
}

Bytes DecompressBytes(std::span<const std::uint8_t> blob) {
    const std::uint32_t length = ReadLength(blob);
    const auto code = blob.subspan(4);
    // Every code bit makes at most 6 bytes (a 60-byte match costs at least
    // 10 bits), so a larger length is a lie and is refused before any
    // memory is taken for it.
    if (static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(code.size()) * 48u)
        throw ElzhException("压缩数据已损坏：声明的长度 " + std::to_string(length) + " 超出数据所能容纳的范围");
    Bytes out;
    TLZH::DecodeBuffer(code, length, out);
    return out;
}

void CompressStream(TMemoryStream& source, TMemoryStream& dest) {
    source.SetPosition(0);
    dest.SetPosition(0);
    const Bytes packed = CompressBytes(source.Data());
    source.SetPosition(source.Size());
    dest.Write(packed.data(), packed.size());
}

void DecompressStream(TMemoryStream& source, TMemoryStream& dest) {
    source.SetPosition(0);
    dest.SetPosition(0);
    const Bytes plain = DecompressBytes(source.Data());
    source.SetPosition(source.Size());
    dest.Write(plain.data(), plain.size());
}
