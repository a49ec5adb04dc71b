// The fast rounding of the number formats against the decimal-string
// rounding it replaces on the hot paths: the same double for every value.
#include "KarstOther.h"
#include "KarstOtherInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

namespace si = karst::shell::Internal;

// Gives the expected value by the slow route: decimalOf and roundDecimal, both passed 18 as the
// scale, then rounding to the wanted number of decimals.
double Reference(int decimals, double x)
{
    // Infinities and NaN come back unchanged, before the decimal conversion.
    if (!std::isfinite(x)) return x;
    return si::roundDecimal(si::decimalOf(x, 18), 18, decimals);
}

// A failed ASSERT leaves only this helper, so the caller's loop goes on with its next value.
void ExpectSame(int decimals, double x)
{
    const std::string format = si::digitFormat(decimals, true);
    const double got = RoundWithFormat(format, x), want = Reference(decimals, x);
    // The sign bit is compared separately because -0.0 == 0.0 holds, and a small negative rounded
    // to zero must agree on its sign too.
    ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
        << format << " x=" << x << " (" << std::hexfloat << x << std::defaultfloat << ") got " << got << " want "
        << want;
}

TEST(FastRounding, SameAsTheDecimalStringRounding)
{
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> mag(-10, 16), dec(0, 8), sign(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const double x = (sign(rng) ? -1 : 1) * unit(rng) * std::pow(10.0, mag(rng));
        ExpectSame(dec(rng), x);
    }
}

TEST(FastRounding, HalfwayPointsAndTheirNeighbours)
{
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> q(0, 99999999);
    for (int n = 0; n <= 8; ++n) {
        for (int i = 0; i < 6000; ++i) {
            // With n = 2 and q = 267 this gives 267.5 / 100 = 2.675, midway between 2.67 and 2.68.
            // Every seventh value is scaled by 1000, here to 2675, which is no longer a tie.
            const double h = (double(q(rng)) + 0.5) / std::pow(10.0, n) * (i % 7 == 0 ? 1000 : 1);
            double x = h;
            // Starting three doubles below h, the seven checks that follow cover those three, h
            // itself and the three above it.
            for (int k = 0; k < 3; ++k) x = std::nextafter(x, 0.0);
            for (int k = 0; k < 7; ++k) {
                ExpectSame(n, x);
                ExpectSame(n, -x);
                x = std::nextafter(x, 1e300);
            }
        }
    }
    // 0.125, 0.5 and 2.5 are exact ties in binary, while 2.675 is stored slightly below its
    // written value, so its digits alone mislead.
    for (double x : {2.675, 1.005, 0.125, 0.5, 1.5, 2.5, 1e-9, 9.999999999e14, 1e15, 123456789.123456789,
                     0.0049999999999999999, 4.35, 1.15, 8.345, 1e-10, -0.0, 0.0})
        for (int n = 0; n <= 8; ++n) ExpectSame(n, x);
}

}  // namespace

#include "Exceptions.h"
#include "Format.h"
#include "uGridNumbers.h"

namespace {

namespace gi = karst::grids::Internal;

std::string RandomNumberText(std::mt19937_64& rng)
{
    static const char* const odd[] = {"", " ", "-", ".", "-.", "1e5", " 12.5", "12.5 ", "12abc", "1.2.3", "+3",
                                      "0", "-0", "-0.000", "00012.3400", ".5", "-.25", "7.", "1e-", "１２"};
    std::uniform_int_distribution<int> pick(0, 9), len(1, 20), digit(0, 9), coin(0, 1);
    // The bounds 0 to 19 match the twenty entries of odd and must change with that list.
    if (pick(rng) == 0) return odd[std::uniform_int_distribution<int>(0, 19)(rng)];
    std::string s;
    if (coin(rng)) s += '-';
    // The remainder allows lengths 0 to 11; a drawn 12 gives 0.
    const int intDigits = len(rng) % 12, fracDigits = len(rng) % 12;
    for (int i = 0; i < intDigits; ++i) s += char('0' + digit(rng));
    if (intDigits == 0) s += '0';
    if (fracDigits > 0 || coin(rng)) s += '.';
    // The fifth and tenth decimals are forced to 5, so rounding to four decimals often meets a 5
    // as the first dropped digit.
    for (int i = 0; i < fracDigits; ++i) s += char('0' + (i % 5 == 4 ? 5 : digit(rng)));
    return s;
}

// Turns a refused text into 0.0, the result ReadMask is expected to give for it.
double MaskOrZero(const std::string& t, const std::string& f)
{
    try {
        return StrToFloatMask(t, f);
    } catch (const EConvertError&) {
        return 0.0;
    }
}

bool Same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

TEST(GridNumbers, ReadsAreTheClientsTolerantReads)
{
    std::mt19937_64 rng(99);
    for (int i = 0; i < 100000; ++i) {
        const std::string t = RandomNumberText(rng);
        const std::string f = si::digitFormat(int(rng() % 9), false);
        ASSERT_TRUE(Same(gi::ReadLoose(t, f), StrToFloatLoose(t, f))) << "'" << t << "' " << f;
        ASSERT_TRUE(Same(gi::ReadMask(t, f), MaskOrZero(t, f))) << "'" << t << "' " << f;
    }
}

TEST(GridNumbers, WritesAreTheClientsRoundedTextsAndFormatFloat)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> mag(-12, 17), dec(0, 8), sign(0, 1);
    for (int i = 0; i < 100000; ++i) {
        double x = (sign(rng) ? -1 : 1) * unit(rng) * std::pow(10.0, mag(rng));
        if (i % 3 == 0) x = std::round(x * 1000) / 1000;   // values with few decimals
        // For example, 2.679 becomes (267 + 0.5) / 100 = 2.675; floor takes -2.671 to -268 and so
        // to -2.675.
        if (i % 11 == 0) x = (std::floor(x * 100) + 0.5) / 100;   // half a cent
        const int d = dec(rng);
        const std::string f = si::digitFormat(d, true);
        ASSERT_EQ(gi::RoundedText(f, x), FloatToStr(RoundWithFormat(f, x))) << f << " " << x;
        ASSERT_EQ(gi::FormatFixed(x, d), FormatFloat(si::digitFormat(d, false), x)) << d << " " << x;
        ASSERT_EQ(gi::FloatText(x), FloatToStr(x)) << x;
        // The expected value goes through text and back, and MaskOfFloat must reach the same
        // double from the number alone.
        ASSERT_TRUE(Same(gi::MaskOfFloat(x), MaskOrZero(FloatToStr(x), "0.00000000"))) << x;
    }
    // Ties at the 16th digit go to even, as printf rounds them.
    for (double x : {123456789012344.5, 123456789012345.5, 0.5, 1e-4, 9.99999999999999e14, 0.000123456789012345})
        EXPECT_EQ(gi::FloatText(x), FloatToStr(x)) << x;
    for (double x : {0.0, -0.0, 2.675, 0.005, -0.005, 0.0049999, 99.995, 999999.995, 1e-5, 5e-5, 1e15, 123.0})
        for (int d = 0; d <= 8; ++d) {
            const std::string f = si::digitFormat(d, true);
            EXPECT_EQ(gi::RoundedText(f, x), FloatToStr(RoundWithFormat(f, x))) << f << " " << x;
            EXPECT_EQ(gi::FormatFixed(x, d), FormatFloat(si::digitFormat(d, false), x)) << d << " " << x;
        }
}

}  // namespace
