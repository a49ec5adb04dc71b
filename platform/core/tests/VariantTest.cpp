/*
 * Checks that a Variant keeps the kind it was built with, converts to text, numbers, flags and
 * bytes by fixed rules, and acts as an array with its own bounds. Failed conversions must throw,
 * while Null converts quietly to zero or empty text.
 */
#include "Exceptions.h"
#include "Variant.h"

#include <gtest/gtest.h>

TEST(Variant, KindsAndTextConversion)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(false).toString(), "False");
    EXPECT_EQ(Variant(42).type(), VarType::Int32);
    EXPECT_EQ(Variant(42LL).type(), VarType::Int64);
    EXPECT_EQ(Variant(12.5).toString(), "12.5");
    // As a double the sum is 0.30000000000000004, so the text form must round to fewer digits.
    EXPECT_EQ(Variant(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(Variant("商品").toString(), "商品");
    EXPECT_EQ(Variant::null().toString(), "");
    EXPECT_EQ(Variant::fromDate(EncodeDate(2026, 3, 1)).toString(), "2026-03-01");
    // A date is a number with the time of day as its fraction; at midnight the text leaves the
    // time out.
    EXPECT_EQ(Variant::fromDate(EncodeDate(2026, 3, 1) + EncodeTime(8, 5, 0, 0)).toString(), "2026-03-01 08:05:00");
}

TEST(Variant, NumberConversions)
{
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant(" 12 ").toInt(), 12);
    EXPECT_EQ(Variant("2.5").toInt(), 2);  // half to even, as the library rounds
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_DOUBLE_EQ(Variant("1.25").toDouble(), 1.25);
    EXPECT_EQ(Variant::null().toInt(), 0);
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_THROW(Variant("abc").toInt(), EConvertError);
    EXPECT_THROW(Variant("12x").toDouble(), EConvertError);
    // Above 2147483647 the 32-bit conversion throws instead of wrapping; toInt64 takes the same
    // text.
    EXPECT_THROW(Variant("3000000000").toInt(), EConvertError);
    EXPECT_EQ(Variant("3000000000").toInt64(), 3000000000LL);
    EXPECT_THROW(Variant::array(0, 2).toInt(), EVariantError);
    try {
        Variant("abc").toInt();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST(Variant, ArraysHaveBoundsAndCopyOnWrite)
{
    Variant a = Variant::array(1, 3);
    EXPECT_EQ(VarArrayLowBound(a), 1);
    EXPECT_EQ(VarArrayHighBound(a), 3);
    a[1] = "x";
    a[3] = 7;
    // Bounds 1 to 3 are both inclusive, so 0 and 4 are the nearest indexes outside.
    EXPECT_THROW(a[0], EListError);
    EXPECT_THROW(a[4], EListError);
    Variant b = a;
    b[1] = "y";
    EXPECT_EQ(a[1].toString(), "x");
    EXPECT_EQ(b[1].toString(), "y");
    Variant nested = VarArrayOf({VarArrayOf({"@a", 1}), VarArrayOf({"@b", Variant::null()})});
    EXPECT_EQ(nested.count(), 2);
    EXPECT_TRUE(nested[1][1].isNull());
    EXPECT_EQ(nested, VarArrayOf({VarArrayOf({"@a", 1}), VarArrayOf({"@b", Variant::null()})}));
    EXPECT_NE(Variant(1), Variant(1LL));  // kinds differ
}

TEST(Variant, Bytes)
{
    Variant v(Bytes{1, 2, 0, 255});
    EXPECT_EQ(v.type(), VarType::Bytes);
    // The zero byte is data and does not end the value.
    EXPECT_EQ(v.asBytes().size(), 4u);
    EXPECT_EQ(Variant("ab").toBytes(), (Bytes{'a', 'b'}));
}
