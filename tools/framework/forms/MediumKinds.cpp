/*
 * Sorts medium type codes by fixed lists; a code in no list is false for the tests and gets the
 * 1385 speed.
 */
#include "tools/framework/forms/MediumKinds.h"

#include <initializer_list>

namespace Quorvex {

namespace {

bool OneOf(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

} // namespace

bool IsRewritableMedium(int code)
{
    return OneOf(code, {3, 7, 8, 9, 10, 16, 19});
}

bool IsSessionMedium(int code)
{
    return OneOf(code, {2, 3, 5, 6, 11, 15, 17, 18, 21});
}

bool IsOverwriteMedium(int code)
{
    return OneOf(code, {7, 8, 9, 10, 16, 19});
}

bool IsErasableMedium(int code)
{
    // Code 3 plus the overwrite codes currently equals the list in IsRewritableMedium, which is
    // kept separately, so a new code has to go into both.
    return code == 3 || IsOverwriteMedium(code);
}

int OneTimesSpeedOf(int code)
{
    if (code >= 1 && code <= 3)
        return 150;
    if (code == 18 || code == 19)
        return 4495;
    return 1385;
}

} // namespace Quorvex
