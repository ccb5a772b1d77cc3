#pragma once

#include <cstdint>

// Rounds half away from zero.
std::int16_t RoundToInt(float value);
// Decimal value of the first n bytes of text (atoi of a terminated copy).
int AtoiN(const char* text, int n);
