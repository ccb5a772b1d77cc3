/*
 * Streams audio bytes into a file behind a header whose two size fields can be filled in only at
 * the end. Open resets the counters, the first Write puts the header in front of the data, and
 * Close goes back to offset 0 to replace it. m_headerWritten ties these steps together, and
 * m_count supplies the sizes.
 */
#include "engine/media/audio/WaveFileWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Media {

namespace {

// RIFF sizes are 32-bit; a longer file keeps the largest it can say.
std::uint32_t RiffField(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
}

} // namespace

WaveFileWriter::~WaveFileWriter()
{
    Close();
}

bool WaveFileWriter::Open(const KString& path, const char* mode)
{
    if (!mode || !std::strchr(mode, 'b'))
        throw KException(ErrFileNotOpened, KString("Opening WAVE file is allowed in binary mode only."));
    m_count = 0;
    m_headerWritten = false;
    m_header = WaveHeader();
    return m_file.Open(path, mode);
}

bool WaveFileWriter::WriteHeader()
{
    return m_file.Write(&m_header, sizeof m_header) == static_cast<int>(sizeof m_header);
}

int WaveFileWriter::Write(const void* data, unsigned length)
{
    if (!m_headerWritten) {
        // When the header doesn't go out, the flag stays false, so the next Write tries the header
        // again before any audio.
        if (!WriteHeader())
            return 0;
        m_headerWritten = true;
        m_count = sizeof m_header;
    }
    const int written = m_file.Write(data, length);
    // A negative result adds nothing, so a failed write can't wrap the unsigned count.
    m_count += static_cast<std::uint64_t>(std::max(written, 0));
    return written;
}

void WaveFileWriter::Close()
{
    if (!m_file.IsOpen())
        return;
    if (m_headerWritten) {
        // m_count includes the 44 header bytes: after 1000 bytes of audio it is 1044, giving
        // dataSize 1000 and riffSize 1036.
        const std::uint64_t dataSize = m_count - sizeof m_header;
        m_header.dataSize = RiffField(dataSize);
        m_header.riffSize = RiffField(dataSize + 36);
        if (m_file.Seek(0, 0) == 0)
            WriteHeader();
        m_headerWritten = false;
    }
    m_file.Close();
}

} // namespace Media
