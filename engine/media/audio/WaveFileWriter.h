// Writes CD audio into a RIFF/WAVE file with the canonical 44-byte header.
// The header goes out with zero sizes before the first data and is written
// again with the real sizes at Close, so a file cut short never claims data
// it lacks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/support/files/KFile.h"
#include "engine/support/text/KString.h"

namespace Media {

#pragma pack(push, 1)
struct WaveHeader {
    char riff[4] = {'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0; // data size + 36
    char wave[4] = {'W', 'A', 'V', 'E'};
    char fmt[4] = {'f', 'm', 't', ' '};
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint32_t bytesPerSecond = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    char data[4] = {'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveHeader) == 44, "the WAVE header is 44 bytes");
static_assert(std::endian::native == std::endian::little, "the header's fields are written as they lie in memory");
static_assert(offsetof(WaveHeader, riffSize) == 4 && offsetof(WaveHeader, dataSize) == 40, "WAVE header layout");

class WaveFileWriter {
public:
    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // The mode must be binary (contain "b"): throws KException 16 with
    // "Opening WAVE file is allowed in binary mode only." otherwise. False
    // when the file cannot be opened.
    bool Open(const KString& path, const char* mode);
    // The bytes the file took.
    int Write(const void* data, unsigned length);
    // Puts the sizes into the header and closes the file.
    void Close();

private:
    bool WriteHeader();

    KFile m_file;
    WaveHeader m_header;
    std::uint64_t m_count = 0; // bytes written, header included
    bool m_headerWritten = false;
};

} // namespace Media
