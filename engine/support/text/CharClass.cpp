#include "engine/support/text/CharClass.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

// Built once from the UTF-8 C locale (a locale object, never the process
// locale); without it only ASCII maps.
struct CharTables {
    char16_t upper[0x10000] = {};
    std::uint8_t space[0x10000 / 8] = {};

    CharTables()
    {
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (unsigned c = 0; c < 0x10000; ++c) {
            char16_t up = static_cast<char16_t>(c);
            bool isSpace = false;
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            if (loc != nullptr && !surrogate) {
                const wint_t u = towupper_l(static_cast<wint_t>(c), loc);
                if (u <= 0xFFFF)
                    up = static_cast<char16_t>(u);
                isSpace = iswspace_l(static_cast<wint_t>(c), loc) != 0;
            } else if (c < 0x80) {
                if (c >= 'a' && c <= 'z')
                    up = static_cast<char16_t>(c - 'a' + 'A');
                isSpace = c == ' ' || (c >= '\t' && c <= '\r');
            }
            upper[c] = up;
            space[c >> 3] = static_cast<std::uint8_t>(space[c >> 3] | (isSpace ? 1u << (c & 7) : 0u));
        }
        if (loc != nullptr)
            freelocale(loc);
    }
};

const CharTables& Tables()
{
    // Plain arrays in the library's storage: nothing to free when it is
    // unloaded.
    static const CharTables tables;
    return tables;
}

} // namespace

char16_t UpperCaseUnit(char16_t c)
{
    return Tables().upper[c];
}

bool IsWhiteSpaceUnit(char16_t c)
{
    return (Tables().space[c >> 3] >> (c & 7)) & 1;
}
