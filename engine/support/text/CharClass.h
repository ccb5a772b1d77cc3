#pragma once

// Per code unit case mapping and white-space test of engine text, the same
// in every thread and independent of the process locale.
char16_t UpperCaseUnit(char16_t c);
bool IsWhiteSpaceUnit(char16_t c);
