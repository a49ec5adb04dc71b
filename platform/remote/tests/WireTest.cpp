/*
 * Checks the binary form of values, data packets and deltas without any socket. Values go through
 * a Writer into a FrameBuffer and come back through a Reader, or through the encode and decode
 * helpers built for single variants, and the result must equal the original. Damaged or
 * contradictory bytes must raise EProtocolError. Several tests share one sample packet and a
 * helper that returns its encoded body. A Reader takes the body alone; the length header exists
 * only in a finished frame.
 */
#include "Wire.h"
#include "platform/core/DateTime.h"
#include <gtest/gtest.h>

using namespace karst::remote;

TEST(Wire, VariantsOfEveryKindRoundTrip)
{
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and
    // its negation would be a wider type and so another kind of Variant. Empty text, empty bytes
    // and an empty array stand beside null and empty, since all five must stay apart.
    const Variant cases[] = {
        Variant::empty(),
        Variant::null(),
        Variant(true),
        Variant(false),
        Variant(0),
        Variant(-1),
        Variant(2147483647),
        Variant(-2147483647 - 1),
        Variant(static_cast<long long>(5)),                       // Int64 keeps its kind
        Variant(static_cast<long long>(1) << 40),
        Variant(0.1),
        Variant(0.0),
        Variant(3.0),        // a whole-numbered double stays a Double
        Variant(-1e300),
        Variant(""),
        Variant("商品名称 with ASCII"),
        Variant::fromDate(EncodeDate(2024, 3, 5) + 0.25),
        Variant(Bytes{0, 1, 2, 0xff}),
        Variant(Bytes{}),
        VarArrayOf({Variant("@prm_Name"), Variant(1), VarArrayOf({Variant::null(), Variant::empty()})}),
        Variant::array({Variant(1), Variant(2)}, 1),              // low bound 1
        Variant::array({}, 0),
    };
    for (const Variant& v : cases) {
        SCOPED_TRACE(VarTypeName(v.type()));
        Variant back = DecodeVariant(EncodeVariant(v));
        EXPECT_EQ(back, v);
        // The kind is checked besides the value: an Int64 of 5 must not come back as a plain
        // integer, nor 3.0 as a whole number.
        EXPECT_EQ(back.type(), v.type());
        // Only arrays have a low bound. An array that starts at 1 must not come back starting at
        // 0.
        if (v.isArray()) {
            EXPECT_EQ(back.lowBound(), v.lowBound());
        }
    }
}

TEST(Wire, MalformedBytesRaiseProtocolErrors)
{
    // Complete MessagePack: 200 arrays of one wrapped around a nil. No byte is missing, so the
    // reader cannot count on running out of input to refuse it.
    std::vector<std::uint8_t> deep;
    for (int i = 0; i < 200; ++i)
        deep.push_back(0x91);   // array of one, nested
    deep.push_back(0xc0);
    // The inputs break different rules. The array of 0xffffffff items has nothing behind its
    // header, so the count must not be believed. The integer of eight ff bytes is 2^64 - 1, too
    // large for a signed 64-bit value. The last entry holds a valid 1 followed by one byte too
    // many.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},                                  // nothing
        {0xc1},                              // tag msgpack never uses
        {0xa5, 'a', 'b'},                    // text cut short
        {0xdd, 0xff, 0xff, 0xff, 0xff},      // array announcing 4 billion items
        {0xc7, 0x03, 0x02, 0x01},            // Int64 extension of the wrong length
        {0xd4, 0x63, 0x00},                  // unknown extension type
        {0x81, 0x01, 0x02},                  // a map is no value
        {0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},   // integer beyond 64 bits signed
        deep,
        {0x01, 0x02},                        // bytes after the value
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.size());
        EXPECT_THROW(DecodeVariant(b), EProtocolError);
    }
}

namespace {

// The columns cover seven field types. The first row fills all of them; the second mixes nulls
// with 0.0 and false, so a null confused with zero or false would show.
TDataPacket samplePacket()
{
    TDataPacket p;
    p.Columns = {{"Id", TFieldType::ftInteger, 0, 0, true},
                 {"Big", TFieldType::ftLargeint, 0, 0, false},
                 {"Name", TFieldType::ftString, 30, 0, false},
                 {"Amount", TFieldType::ftBCD, 0, 4, false},
                 {"Ok", TFieldType::ftBoolean, 0, 0, false},
                 {"Day", TFieldType::ftDate, 0, 0, false},
                 {"Pic", TFieldType::ftBlob, 0, 0, false}};
    p.Rows.push_back({Variant(1), Variant(static_cast<long long>(1) << 40), Variant("苹果"), Variant(12.5),
                      Variant(true), Variant::fromDate(EncodeDate(2024, 3, 5)), Variant(Bytes{1, 2, 3})});
    p.Rows.push_back({Variant(2), Variant::null(), Variant::null(), Variant(0.0), Variant(false), Variant::null(),
                      Variant::null()});
    return p;
}

// Returns the body without the four-byte length header, which is the form a Reader expects.
std::vector<std::uint8_t> encodePacket(const TDataPacket& p)
{
    FrameBuffer b;
    {
        Writer w(b);
        w.dataPacket(p);
    }
    return std::vector<std::uint8_t>(b.body(), b.body() + b.bodySize());
}

} // namespace

TEST(Wire, DataPacketRoundTripsAsPacketAndIntoAStore)
{
    TDataPacket p = samplePacket();
    TParams ps;
    ps.CreateParam(TFieldType::ftInteger, "@RETURN_VALUE", TParamType::ptResult).SetValue(Variant(0));
    ps.CreateParam(TFieldType::ftString, "@Msg", TParamType::ptOutput).SetValue(Variant("完成"));
    p.Params = ps;
    std::vector<std::uint8_t> bytes = encodePacket(p);

    Reader r(bytes.data(), bytes.size());
    TDataPacket back = r.dataPacket();
    // Besides giving the right values, the reader must have consumed the whole body; a leftover
    // byte would mean that the two sides disagree about the layout.
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back.Columns, p.Columns);
    EXPECT_EQ(back.Rows, p.Rows);
    EXPECT_EQ(back.Params, p.Params);

    // The first reader stands at the end of the bytes, so the same body is read again from the
    // start, this time straight into a record store.
    Reader r2(bytes.data(), bytes.size());
    TRecordStore store;
    std::optional<TParams> outParams;
    r2.dataPacket(store, outParams);
    ASSERT_EQ(store.RecordCount(), 2u);
    ASSERT_TRUE(outParams);
    EXPECT_EQ(outParams->Items(0).ParamType(), TParamType::ptResult);
    // The store is compared cell by cell with the rows that were written, so a value put in the
    // wrong row or column is named by its position.
    for (int c = 0; c < store.ColumnCount(); ++c)
        for (std::uint32_t row = 0; row < 2; ++row)
            EXPECT_EQ(store.GetValue(row, c), p.Rows[row][static_cast<std::size_t>(c)]) << c << "," << row;

    // Without parameters the packet carries nil.
    p.Params.reset();
    bytes = encodePacket(p);
    Reader r3(bytes.data(), bytes.size());
    EXPECT_FALSE(r3.dataPacket().Params.has_value());
}

// A data packet's cells are written as every value is written on its own:
// each kind at the edges of its encodings gives the same bytes in a packet
// as through Writer::variant.
TEST(Wire, DataPacketCellsAreWrittenAsVariants)
{
    // The values sit on both sides of the points where MessagePack changes its form: 127 fits in
    // one byte and 128 needs two, and likewise at 255 and 256, 65535 and 65536, -32 and -33, and
    // for texts of 31 and 32 bytes.
    const std::vector<Variant> cells = {
        Variant::null(), Variant::empty(), Variant(true), Variant(0), Variant(1), Variant(127), Variant(128), Variant(255),
        Variant(256), Variant(65535), Variant(65536), Variant(2147483647), Variant(-1), Variant(-32), Variant(-33),
        Variant(-128), Variant(-129), Variant(-32768), Variant(-32769), Variant(-2147483647 - 1),
        Variant(static_cast<long long>(7)), Variant(0.0), Variant(-0.5), Variant(3.0), Variant(1e300), Variant(""),
        Variant(std::string(31, 'a')), Variant(std::string(32, 'b')), Variant(std::string(255, 'c')),
        Variant(std::string(256, 'd')), Variant(std::string(65535, 'e')), Variant(std::string(65536, 'f')),
        Variant("现金日记账"), Variant::fromDate(EncodeDate(2024, 3, 5)), Variant(Bytes{1, 2, 3}),
    };
    TDataPacket p;
    // Every column is declared as text although the cells hold many kinds, so the bytes must
    // follow the cell's own kind and not the column's type.
    for (std::size_t i = 0; i < cells.size(); ++i)
        p.Columns.push_back({"C" + std::to_string(i), TFieldType::ftString, 0, 0, false});
    p.Rows.push_back(cells);
    // The same cells in reverse order, so that a cell's bytes cannot depend on its column or on
    // its neighbours.
    p.Rows.push_back(std::vector<Variant>(cells.rbegin(), cells.rend()));
    FrameBuffer want;
    {
        Writer w(want);
        // The expected body is put together by hand: an array of three with the columns, the rows,
        // and nil in place of the parameters this packet does not have.
        w.array(3);
        w.columns(p.Columns);
        w.array(static_cast<std::uint32_t>(p.Rows.size()));
        for (const auto& row : p.Rows) {
            w.array(static_cast<std::uint32_t>(row.size()));
            for (const Variant& v : row)
                w.variant(v);
        }
        w.nil();
    }
    const std::vector<std::uint8_t> bytes = encodePacket(p);
    // Comparing bytes is stricter than a round trip, which would also pass if the packet used a
    // different but readable form for some value.
    ASSERT_EQ(bytes, std::vector<std::uint8_t>(want.body(), want.body() + want.bodySize()));
    Reader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.dataPacket().Rows, p.Rows);
}

TEST(Wire, BadDataPacketsAreRefused)
{
    TDataPacket p = samplePacket();
    std::vector<std::uint8_t> good = encodePacket(p);

    // Cut anywhere: always a clean error.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // A fresh store for each cut, so rows left by an earlier failed read cannot affect the
        // next.
        TRecordStore store;
        std::optional<TParams> ps;
        Reader r(good.data(), cut);
        EXPECT_THROW(r.dataPacket(store, ps), EProtocolError) << cut;
    }

    // A text where an integer column expects a number.
    p.Rows[0][0] = Variant("x");
    TDataPacket unchecked = p;
    // Encoding does not check a cell against its column, so these bytes are well formed. The
    // mismatch has to be caught while reading into the store, where Id is an integer column.
    std::vector<std::uint8_t> bytes = encodePacket(unchecked);
    TRecordStore store;
    std::optional<TParams> ps;
    Reader r(bytes.data(), bytes.size());
    EXPECT_THROW(r.dataPacket(store, ps), EProtocolError);

    // An unknown field type code.
    FrameBuffer b;
    {
        Writer w(b);
        w.array(3);
        w.array(1);
        // One column described by its five items, with 99 where the type code belongs. It is
        // written by hand, item by item, and the row list after it is empty, so no cell can be the
        // cause of the error.
        w.array(5);
        w.str("A");
        w.integer(99);
        w.integer(0);
        w.integer(0);
        w.boolean(false);
        w.array(0);
        w.nil();
    }
    Reader r4(b.body(), b.bodySize());
    EXPECT_THROW(r4.dataPacket(), EProtocolError);

    // A row count the bytes cannot hold is refused before any column is sized.
    FrameBuffer big;
    {
        Writer w(big);
        w.array(3);
        w.columns(samplePacket().Columns);
        // The count says 200000 rows, but only 100000 one-byte nils follow. Even at one byte a row
        // the remaining input is too short.
        w.array(200000);
        for (int i = 0; i < 100000; ++i)
            w.nil();
    }
    TRecordStore bigStore;
    std::optional<TParams> bigParams;
    Reader r5(big.body(), big.bodySize());
    EXPECT_THROW(r5.dataPacket(bigStore, bigParams), EProtocolError);
    // The refused packet must leave no rows behind in the store.
    EXPECT_EQ(bigStore.RecordCount(), 0u);
}

TEST(Wire, DeltaRoundTrips)
{
    TDelta d;
    d.Columns = {{"Rec", TFieldType::ftAutoInc, 0, 0, true}, {"File1", TFieldType::ftBlob, 0, 0, false}};
    // An insert has no old values and a delete no new ones, so an empty side must survive the trip
    // as empty. The blob of 1000 bytes is too long for a one-byte length, which brings a wider
    // length form into the test.
    d.Rows.push_back(TDeltaRow{TUpdateKind::ukInsert, {}, {Variant::null(), Variant(Bytes(1000, 7))}});
    d.Rows.push_back(TDeltaRow{TUpdateKind::ukModify, {Variant(1), Variant::null()}, {Variant(1), Variant(Bytes{1})}});
    d.Rows.push_back(TDeltaRow{TUpdateKind::ukDelete, {Variant(2), Variant::null()}, {}});
    FrameBuffer b;
    {
        Writer w(b);
        w.delta(d);
    }
    Reader r(b.body(), b.bodySize());
    EXPECT_EQ(r.delta(), d);
}

TEST(Wire, FrameHeaderIsLittleEndianLength)
{
    FrameBuffer b;
    {
        Writer w(b);
        w.str(std::string(300, 'x'));
    }
    b.finish();
    std::vector<std::uint8_t> frame(b.frame(), b.frame() + b.frameSize());
    // Four bytes of header, three in front of the text (a tag and a two-byte length, as 300 is
    // over 255), and the 300 characters. The header counts the body only, hence 303 and not 307.
    ASSERT_EQ(frame.size(), 4u + 3u + 300u);
    EXPECT_EQ(frame[0], 0x2f);   // 303 = 0x012f
    EXPECT_EQ(frame[1], 0x01);
    EXPECT_EQ(frame[2], 0);
    EXPECT_EQ(frame[3], 0);
    EXPECT_EQ(ReadLength(frame.data()), 303u);
}

TEST(Wire, DataPacketInsideAVariant)
{
    TDataPacket p = samplePacket();
    Variant v = DataPacketToVariant(p);
    // The packet travels as plain bytes within a variant, so it can go wherever a call takes or
    // returns a value.
    EXPECT_EQ(v.type(), VarType::Bytes);
    TDataPacket back = VariantToDataPacket(v);
    EXPECT_EQ(back.Rows, p.Rows);
    // A variant of the wrong kind is reported as a protocol error too, so callers have one error
    // to handle for both wrong kinds and damaged bytes.
    EXPECT_THROW(VariantToDataPacket(Variant("x")), EProtocolError);
    Bytes cut = v.asBytes();
    // The last byte is taken from a copy; losing just that one must be enough for the packet to be
    // refused.
    cut.pop_back();
    EXPECT_THROW(VariantToDataPacket(Variant(cut)), EProtocolError);
}
