#include "discformat/ZeroBytes.h"

#include <algorithm>
#include <cstring>

namespace Bytes {

bool AreZero(const std::uint8_t* data, std::uint64_t count)
{
    // Zero in the first 16 bytes, and every byte equal to the one 16
    // before it: the library's compare runs at memory speed.
    constexpr std::uint64_t kHead = 16;
    const std::uint64_t head = std::min(count, kHead);
    for (std::uint64_t i = 0; i < head; ++i)
        if (data[i] != 0)
            return false;
    return count <= kHead || std::memcmp(data, data + kHead, count - kHead) == 0;
}

void FillZeros(std::uint8_t* data, std::uint64_t count)
{
    constexpr std::uint64_t kPage = 4096;
    while (count > 0) {
        const std::uint64_t piece = std::min(count, kPage);
        if (!AreZero(data, piece))
            std::memset(data, 0, piece);
        data += piece;
        count -= piece;
    }
}

} // namespace Bytes
