// The keystroke filter that the grids' cell editors pass every typed
// character through: a set of allowed characters, and for numbers the text
// as it would read after the key (the selection replaced), its integer and
// decimal digits and an optional range. A refused key becomes 0 and beeps.
#pragma once
#include <string>

class TEdit;

// Edit supplies the text and the selection; Key is the typed character.
// IntDigits and Decimals below 0 mean no limit. Lengths count GBK bytes.
void FilterNumericKey(TEdit* Edit, char32_t& Key, const std::string& AllowedChars, bool IsNumber, int IntDigits,
                      int Decimals, bool Inclusive, bool CheckMax, double MaxValue, bool CheckMin, double MinValue,
                      bool CheckControlChars);

namespace karst::components::Internal {
// The filter on plain values: the edit's text, its selection (start and
// length in characters) and the key; true when the key passes.
bool NumericKeyPasses(const std::string& text, int selStart, int selLength, char32_t Key,
                      const std::string& AllowedChars, bool IsNumber, int IntDigits, int Decimals, bool Inclusive,
                      bool CheckMax, double MaxValue, bool CheckMin, double MinValue, bool CheckControlChars);
} // namespace karst::components::Internal
