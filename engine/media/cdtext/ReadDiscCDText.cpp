#include "engine/media/cdtext/ReadDiscCDText.h"

#include <algorithm>

#include "discformat/ByteFields.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/media/cdtext/CDTextDecoder.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

namespace {

constexpr std::uint8_t kTocFormatCdText = 5;
constexpr std::uint32_t kTocHeaderBytes = 4;

bool ReadCdTextToc(DrvLib::MMDevice& device, DrvLib::ScsiBuffer& buffer)
{
    return device.ReadTOC(kTocFormatCdText, buffer, 0, false, 0);
}

std::uint32_t DataLength(const DrvLib::ScsiBuffer& buffer)
{
    return Bytes::GetBE16(buffer.Data());
}

} // namespace

int ReadDiscCDText(DrvLib::MMDevice& device, CDTextEntryList& entries)
{
    DrvLib::ScsiBuffer header(kTocHeaderBytes);
    if (!ReadCdTextToc(device, header))
        return DrvLib::ErrorCodeFromDeviceSense(device);
    // Drives answer a disc without CD-Text with no data or a bare header.
    const std::uint32_t length = DataLength(header);
    if (length <= 2)
        return ErrNone;
    DrvLib::ScsiBuffer answer(length + 2);
    if (!ReadCdTextToc(device, answer))
        return DrvLib::ErrorCodeFromDeviceSense(device);
    // The packs follow the header; the length counts the two bytes after it.
    const std::uint32_t packBytes = std::min(length - 2, answer.Length() - kTocHeaderBytes);
    CDTextDecoder decoder;
    decoder.Feed(answer.Data() + kTocHeaderBytes, packBytes - packBytes % kPackBytes);
    if (!decoder.Finished())
        return ErrCdTextNotFound;
    entries = decoder.Entries();
    return ErrNone;
}

} // namespace Media
