/*
 * Judges a disc from its DiscFacts alone, both for burning and for continuing its data, without
 * touching the drive or keeping state.
 */
#include "tools/data/brasko/BraskoMedia.h"

#include <cstdlib>

namespace Quorvex {

DiscVerdict CheckDiscForBurn(const DiscFacts& disc, bool bootDisc, bool continuedInPlace)
{
    const bool overwrite = IsOverwriteMedium(disc.code);
    const bool rewritable = IsRewritableMedium(disc.code);
    if (bootDisc) {
        // Overwrite media count as empty when no file system is found; for the others, status 0 or
        // no used space is enough.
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

} // namespace Quorvex
