/*
 * Turns tag lookup error kinds into engine error codes and puts a value into a text's placeholder.
 */
#include "engine/api/dialogs/DialogEngine.h"

#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

int TagErrorCode(int kind)
{
    switch (kind) {
    case 0: return ErrNone;
    case 1: return ErrTagsRequest;
    case 2: return ErrTagsConnection;
    case 3: return ErrTagsServer;
    case 4: return ErrTagsNoMatch;
    default: return ErrTagsInternal;
    }
}

std::u16string FillText(const std::u16string& pattern, const std::u16string& value)
{
    // "%ls" is searched through the whole text first, so a pattern holding both marks has only
    // that one filled. "Drive %s" with "D" gives "Drive D".
    for (const char16_t* mark : {u"%ls", u"%s"}) {
        const std::size_t at = pattern.find(mark);
        if (at != std::u16string::npos)
            return pattern.substr(0, at) + value + pattern.substr(at + std::char_traits<char16_t>::length(mark));
    }
    return pattern;
}

} // namespace RavIZA::Dialogs
