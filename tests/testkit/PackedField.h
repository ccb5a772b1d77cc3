// A field of a pack(1) record read as a value. gtest's macros, std::min and
// the like take references, and a packed field may sit at an address its
// type does not allow a reference to; a copy taken by value is read through
// the record, so it is always safe.
#pragma once

template <class T>
constexpr T FieldValue(T field)
{
    return field;
}
