#include "tools/data/brasko/BraskoMedia.h"

#include <cstdlib>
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

DiscVerdict CheckDiscForBurn(const DiscFacts& disc, bool bootDisc, bool continuedInPlace)
{
    const bool overwrite = IsOverwriteMedium(disc.code);
    const bool rewritable = IsRewritableMedium(disc.code);
    if (bootDisc) {
        const bool empty =
            overwrite ? !disc.iso9660 && !disc.joliet && !disc.udf : disc.status == 0 || disc.usedSize == 0;
        if (empty)
            return DiscVerdict::Burn;
        return rewritable ? DiscVerdict::AskErase : DiscVerdict::InsertEmpty;
    }
    bool writable;
    if (overwrite)
        writable = continuedInPlace ? disc.freeSize != 0 : !disc.iso9660 && !disc.udf;
    else
        writable = disc.freeSize != 0 && disc.status != 2;
    if (writable)
        return DiscVerdict::Burn;
    return rewritable ? DiscVerdict::AskErase : DiscVerdict::InsertAnother;
}

ContinueOffer OfferToContinue(const DiscFacts& disc, int sessions, bool bootDisc)
{
    if (bootDisc || disc.usedSize <= 0)
        return ContinueOffer::None;
    if (IsSessionMedium(disc.code))
        return disc.status != 1 ? ContinueOffer::None
               : sessions <= 1  ? ContinueOffer::Ask
                                : ContinueOffer::ChooseSession;
    if (IsOverwriteMedium(disc.code) && (disc.iso9660 || disc.joliet || disc.udf))
        return ContinueOffer::Ask;
    return ContinueOffer::None;
}

SpeedList FixedSpeedList(int discIndex)
{
    if (discIndex <= bdCD)
        return {150, {"52x", "32x", "24x", "16x", "8x", "4x"}};
    if (discIndex <= bdDVDDL)
        return {1385, {"16x", "12x", "8x", "6x", "4x", "2x"}};
    return {4495, {"6x", "4x", "2x", "1x"}};
}

} // namespace Quorvex
