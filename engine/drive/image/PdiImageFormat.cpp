// PDI images: a 304-byte header, then raw (possibly scrambled) or
// user-data sectors.
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

bool ReadPdi(const KString& path, uint64_t size, DiscLayout& layout)
{
    constexpr uint64_t kHeader = 304;
    InputFile file(path);
    // A volume descriptor at sector 16 counted from the first byte means that no header precedes
    // the sectors, so the file is not read as this format.
    if (file.Matches(32768, kIsoDescriptor, 8))
        return false;
    static const uint8_t kSignature[16] = {'T', 'T', 'A', 'F', 'M', 'P', 'V',  'O',
                                           'B', 'C', 'D', 'I', 'M', 'G', 0x01, 0x00};
    if (!file.Matches(0, kSignature, 16))
        return false;
    auto syncThen = [&](uint64_t at, std::initializer_list<uint8_t> header) {
        uint8_t bytes[16];
        return file.ReadAt(at, bytes, 16) && std::memcmp(bytes, kSync, 12) == 0 &&
               std::equal(header.begin(), header.end(), bytes + 12);
    };
    StoredLayout stored;
    bool scrambled = false;
    // This is the header of the first data sector, 00:02:00 in mode 1, as the CD scrambler leaves
    // it: 00 02 00 01 combined by XOR with 01 80 00 60.
    if (syncThen(kHeader, {0x01, 0x82, 0x00, 0x61})) {
        scrambled = true;
        // The stored size is found by looking for the second sector, 00:02:01, at each possible
        // distance: 2368 bytes with 16 of sub-channel, 2448 with 96.
        if (syncThen(kHeader + 2368, {0x01, 0x82, 0x01, 0x61}))
            stored = kMode1Sub16;
        else if (syncThen(kHeader + 2448, {0x01, 0x82, 0x01, 0x61}))
            stored = kMode1Sub96;
        else
            return false;
    } else if (syncThen(kHeader, {0x00, 0x02, 0x00, 0x01})) {
        stored = kRawMode1;
    } else if (file.Matches(kHeader + 32768, kIsoDescriptor, 8) || file.Matches(kHeader + 32768, kUdfDescriptor, 8)) {
        stored = kCooked;
    } else {
        return false;
    }
    OneTrack(layout, stored, kHeader, size);
    // Set after OneTrack, which creates the track this refers to.
    layout.tracks[0].scrambled = scrambled;
    return true;
}

} // namespace DrvLib::ImageFormat
