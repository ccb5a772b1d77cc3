/*
 * Formats one SCSI command as a single log line: time, command name and header fields, the
 * remaining command bytes, the start of the data buffer, then two sense bytes and, on request, the
 * last system error.
 */
#include "tools/multidrive/CommandLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Multidrive {

namespace {

void AppendHex(std::string& line, uint8_t value)
{
    char text[4];
    // Two digits, a space and the terminator fill the four bytes exactly.
    std::snprintf(text, sizeof text, "%.2x ", value);
    line += text;
}

} // namespace

std::string CommandLogLine(const TSCSIDevice& d, const TCommandBlock& block, std::chrono::system_clock::time_point when,
                           bool withSystemError)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    const int milli = static_cast<int>(sinceEpoch % 1000);
    const int second = static_cast<int>(sinceEpoch / 1000 % 60);
    // Hours are dropped: 3723045 ms after the epoch prints as 02:03:045.
    const int minute = static_cast<int>(sinceEpoch / 60000 % 60);

    std::string line;
    // Marks a data buffer that is not aligned to 4 bytes.
    if (reinterpret_cast<uintptr_t>(block.SRB_BufPointer) % 4 != 0)
        line = "- NAL -> ";
    const uint8_t op = block.CDBByte[0];
    char head[160];
    std::snprintf(head, sizeof head, "%.2d:%.2d:%.3d %s (%.2x) {%.2x:%.2x} - %.1x:%.1x:%.1x <%.2x> [%.5x] ", minute,
                  second, milli, d.cn[op].c_str(), op, block.SRB_Flags, block.SRB_CDBLen, block.SRB_HaId,
                  block.SRB_Target, block.SRB_Lun, block.SRB_Status, block.SRB_BufLen);
    line += head;
    // Byte 0 is already in the head; the other 15 are printed whatever SRB_CDBLen says.
    for (int i = 1; i < 16; ++i)
        AppendHex(line, block.CDBByte[i]);
    line += "| ";
    if (block.SRB_BufPointer) {
        // At most 100 bytes are dumped, while the head still shows the full length.
        const uint32_t shown = std::min<uint32_t>(block.SRB_BufLen, 100);
        for (uint32_t i = 0; i < shown; ++i)
            AppendHex(line, block.SRB_BufPointer[i]);
    }
    char sense[16];
    // In fixed-format sense data these are the additional sense code and its qualifier.
    std::snprintf(sense, sizeof sense, "%.2x:%.2x", block.SenseArea[12], block.SenseArea[13]);
    line += sense;
    if (withSystemError)
        line += ", " + std::to_string(d.LastWinError);
    line += "\r\n";
    return line;
}

} // namespace Multidrive
