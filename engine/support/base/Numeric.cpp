/*
 * Rounds a float into 16 bits and reads a decimal number from text of limited length.
 */
#include "engine/support/base/Numeric.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

std::int16_t RoundToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // Out-of-range values saturate instead of overflowing the conversion.
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    int whole = static_cast<int>(value);
    // 2.5 leaves a rest of 0.5 and becomes 3; -2.5 leaves -0.5 and becomes -3.
    const float rest = value - static_cast<float>(whole);
    if (rest >= 0.5f)
        ++whole;
    else if (rest <= -0.5f)
        --whole;
    return static_cast<std::int16_t>(whole < -32768 ? -32768 : whole > 32767 ? 32767 : whole);
}

int AtoiN(const char* text, int n)
{
    if (text == nullptr || n <= 0)
        return 0;
    // Stops at a terminator or after n bytes, so the text needs no terminator within them: "1234"
    // with n = 2 gives 12.
    const std::string copy(text, strnlen(text, static_cast<std::size_t>(n)));
    return std::atoi(copy.c_str());
}
