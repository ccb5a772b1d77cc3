/*
 * Hands a KString to a caller's UTF-16 buffer, either by one of several length conventions or into
 * a field of fixed size. PutText reads the caller's capacity before it stores anything, because
 * the same variable carries the length back.
 */
#include "engine/api/TextOut.h"

#include <algorithm>

#include "engine/support/errors/EngineErrors.h"

namespace RavIZA {

namespace {

void CopyWithTerminator(const KString& text, char16_t* buffer)
{
    // The + 1 takes the terminator along, so the buffer needs GetLength() + 1 places; PutText
    // checks this before each call.
    std::copy(text.WideStr(), text.WideStr() + text.GetLength() + 1, buffer);
}

} // namespace

int PutText(TextOut convention, const KString& text, char16_t* buffer, std::int32_t* length)
{
    if (!length)
        return ErrBadParameter;
    const std::int32_t n = text.GetLength();
    const std::int32_t capacity = *length;
    switch (convention) {
    case TextOut::CapacityInLengthOut:
    case TextOut::TextLookup:
        *length = n;
        // With n = 5 a capacity of 5 fails, as the terminator needs a sixth place.
        if (n >= capacity || (!buffer && convention == TextOut::TextLookup))
            return ErrBufferTooSmall;
        if (!buffer)
            return ErrBadParameter;
        CopyWithTerminator(text, buffer);
        return ErrNone;
    case TextOut::CapacityInSizeOut:
        if (n >= capacity) {
            *length = n + 1;
            return ErrBufferTooSmall;
        }
        if (!buffer)
            return ErrBadParameter;
        CopyWithTerminator(text, buffer);
        *length = n;
        return ErrNone;
    case TextOut::QueryFirst:
        if (!buffer) {
            *length = n + 1;
            return ErrNone;
        }
        if (capacity < n + 1)
            return ErrNotAllowed;
        CopyWithTerminator(text, buffer);
        return ErrNone;
    }
    return ErrGeneral;
}

void PutFixedText(const KString& text, char16_t* buffer, std::int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return;
    std::fill(buffer, buffer + capacity, u'\0');
    // The fill has already written the terminator: "abcdef" with capacity 4 leaves "abc" and a
    // zero.
    const std::int32_t n = std::min(text.GetLength(), capacity - 1);
    std::copy(text.WideStr(), text.WideStr() + n, buffer);
}

} // namespace RavIZA
