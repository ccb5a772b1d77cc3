// Brasko's rules about media: which codes are rewritable, session or
// overwrite media, a medium's one-times speed, and the speed list of the
// speed box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/WriteSpeedList.h"

namespace Quorvex {

// What the disc check before a burn knows of the disc.
struct DiscFacts {
    int code = 0;
    // 0 empty, 1 appendable, 2 closed.
    int status = 0;
    double usedSize = 0, freeSize = 0;
    // File systems of the first track.
    bool iso9660 = false, joliet = false, udf = false;
};

enum class DiscVerdict : unsigned char {
    Burn,
    AskErase,      // a rewritable disc holding data
    InsertEmpty,   // a boot disc needs an empty one
    InsertAnother, // full, closed, or holding data it cannot take more of
};

// continuedInPlace: the compilation continues this rewritable disc's data.
DiscVerdict CheckDiscForBurn(const DiscFacts& disc, bool bootDisc, bool continuedInPlace);

// What a new compilation offers for a disc that holds data.
enum class ContinueOffer : unsigned char {
    None,
    Ask,           // continue its one session (or its data in place)?
    ChooseSession, // the multisession dialog picks one of several
};

// sessions: the medium's last session number.
ContinueOffer OfferToContinue(const DiscFacts& disc, int sessions, bool bootDisc);

// The fixed list when the drive holds no disc, by disc box index.
SpeedList FixedSpeedList(int discIndex);

} // namespace Quorvex
