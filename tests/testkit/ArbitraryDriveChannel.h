// A drive whose answers come from a stream of bytes (a fuzzer's input): it
// takes any command and answers it with whatever the stream says next.
// Per command one byte picks the outcome (bits 0-1: 0 or 3 good, 1 CHECK
// CONDITION with sense key, ASC and ASCQ from the next three bytes, 2 not
// delivered); a good data-in command then reads a 16-bit big-endian answer
// length and that many bytes. Once the stream is used up, every command
// fails with "medium not present" (02/3A/00).
#pragma once

#include "platform/ScsiTarget.h"

#include <cstddef>
#include <cstdint>

class ArbitraryDriveChannel : public Platform::IScsiTarget {
public:
    ArbitraryDriveChannel(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    Platform::PassThroughResult Execute(const Platform::PassThroughRequest& request) override;

    std::size_t Commands() const { return m_commands; }

private:
    bool Take(uint8_t& byte);

    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_commands = 0;
};
