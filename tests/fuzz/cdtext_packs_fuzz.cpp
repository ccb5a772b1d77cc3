// The CD-Text reader on arbitrary lead-in answers: the drive's READ TOC
// answer as the input (its header announces any length), and the packs fed
// to the decoder in two pieces. Whatever decodes is built into packs again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/media/cdtext/CDTextDecoder.h"
#include "engine/media/cdtext/CDTextEncoder.h"
#include "engine/media/cdtext/ReadDiscCDText.h"
#include "tests/testkit/FakeDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeDevice device("E:");
    device.readData.assign(data, data + size);
    Media::CDTextEntryList entries;
    Media::ReadDiscCDText(device, entries);

    Media::CDTextDecoder decoder;
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    decoder.Feed(data, split);
    decoder.Feed(data + split, size - split);
    if (decoder.Finished() && decoder.Entries().size() <= 100)
        Media::CDTextEncoder(decoder.Entries(), size % 2 == 1);
    return 0;
}
