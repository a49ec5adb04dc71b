// Number texts on the grids' hot paths: the same results as the client's
// tolerant reads, round-to-format writes and FormatFloat, computed in
// integer arithmetic for the plain texts and everyday values that make up
// nearly every cell, and handed to those general functions for anything
// else (exponents, odd characters, very small or very large values).
#pragma once

#include <string>
#include <string_view>

namespace karst::grids::Internal {

// StrToFloatLoose(text, format): the text read tolerantly, rounded to the
// format's decimals after 15 significant digits.
double ReadLoose(std::string_view text, std::string_view format);
// StrToFloatMask(text, format) for the texts it reads without complaint;
// texts it would refuse ("1e-", ".") read as 0.
double ReadMask(std::string_view text, std::string_view format);
// FloatToStr(RoundWithFormat(format, x)): the shortest text of x rounded to
// the format's decimals.
std::string RoundedText(std::string_view format, double x);
// FloatToStr(x): the value's 15 significant digits, shortest form.
std::string FloatText(double x);
// ReadMask(FloatText(x), "0.00000000") without the text: a number field's
// value as the grid reads it back from its cell.
double MaskOfFloat(double x);
// FormatFloat of a format "0", "0.0", ... "0.00000000" with `decimals`
// zeros after the point.
std::string FormatFixed(double x, int decimals);

}  // namespace karst::grids::Internal
