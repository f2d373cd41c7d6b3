#pragma once
// The current from a voltage and a resistance, as the calculate button
// computes and shows it.

#include <string>
#include <string_view>

namespace calculation {

// The voltage text is converted and stored as a double, then the resistance
// text, then the voltage is divided by the resistance and the quotient
// stored: in that order, so the first fault decides. Texts are taken whole,
// in code page 1251. Throws runtime::EConvertError for a text that is no
// number, runtime::EOverflow for a value or quotient beyond the double range,
// runtime::EZeroDivide for a non-zero voltage over a zero resistance and
// runtime::EInvalidOp for zero over zero.
double compute_current(std::string_view voltage_text, std::string_view resistance_text,
                       char decimal_separator);

// The result line: the current in the general format and the unit sign,
// " А" (a space and the Cyrillic capital A, byte 0xC0 in code page 1251).
std::string current_caption(double current, char decimal_separator);

}  // namespace calculation
