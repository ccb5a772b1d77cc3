/*
 * Plays a drive from a list of expected commands. A test queues steps with Expect and refines each
 * through chained setters; Execute then takes them strictly in order, compares the request with
 * the step and builds the result from it. Mismatches are reported as non-fatal gtest failures, so
 * the calling code carries on with an error result. TargetPhysicalDevice puts the engine's device
 * interface on top of such a target.
 */
#include "tests/testkit/ScriptedCommandChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

std::string Hex(const uint8_t* bytes, std::size_t n)
{
    std::ostringstream out;
    out << std::hex << std::uppercase;
    // The cast to int makes the stream print a number, not a character; bytes below 16 get a
    // leading zero, so 0A 12 stays distinct from A1 2.
    for (std::size_t i = 0; i < n; ++i)
        out << (i ? " " : "") << (bytes[i] < 16 ? "0" : "") << int(bytes[i]);
    return out.str();
}

const char* DirectionName(Platform::DataDirection d)
{
    switch (d) {
    case Platform::DataDirection::In: return "in";
    case Platform::DataDirection::Out: return "out";
    default: return "none";
    }
}

Platform::PassThroughResult Refused()
{
    Platform::PassThroughResult r;
    r.delivered = true;
    r.scsiStatus = 2;
    r.senseLength = 18;
    r.sense[0] = 0x70;
    r.sense[2] = 0x05;
    r.sense[12] = 0x20;
    return r;
}

} // namespace

ScriptedCommand& ScriptedCommand::In(uint32_t length)
{
    direction = Platform::DataDirection::In;
    dataLength = length;
    return *this;
}

ScriptedCommand& ScriptedCommand::Out(uint32_t length)
{
    direction = Platform::DataDirection::Out;
    dataLength = length;
    return *this;
}

ScriptedCommand& ScriptedCommand::Timeout(uint32_t seconds)
{
    timeoutSeconds = seconds;
    return *this;
}

ScriptedCommand& ScriptedCommand::Answer(std::vector<uint8_t> bytes)
{
    answer = std::move(bytes);
    return *this;
}

ScriptedCommand& ScriptedCommand::Fails(uint8_t key, uint8_t asc, uint8_t ascq)
{
    scsiStatus = 2;
    sense.assign(18, 0);
    sense[0] = 0x70;
    sense[2] = key;
    // Byte 7 counts the sense bytes after it: 18 in all less the first 8 leaves 10.
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    return *this;
}

ScriptedCommand& ScriptedCommand::Undelivered(uint8_t adapterStatus)
{
    delivered = false;
    hostStatus = adapterStatus;
    return *this;
}

ScriptedCommand& ScriptedCommandChannel::Expect(std::initializer_list<uint8_t> cdb)
{
    return Expect(std::vector<uint8_t>(cdb));
}

ScriptedCommand& ScriptedCommandChannel::Expect(std::vector<uint8_t> cdb)
{
    // Growing a deque at its end leaves references to its elements valid, so a test may keep the
    // returned command while adding more and read its sent bytes later.
    m_script.emplace_back();
    m_script.back().cdb = std::move(cdb);
    return m_script.back();
}

Platform::PassThroughResult ScriptedCommandChannel::Execute(const Platform::PassThroughRequest& request)
{
    const std::string got = Hex(request.cdb, request.cdbLength);
    // m_next stays put here, so Remaining() holds at 0 instead of wrapping below it.
    if (m_next >= m_script.size()) {
        ADD_FAILURE() << "command beyond the script: " << got;
        return Refused();
    }
    // The step is used up even when the comparison fails, so the next request meets the next step.
    // The message prints m_next - 1, the step's index from 0.
    ScriptedCommand& expected = m_script[m_next++];
    const std::string want = Hex(expected.cdb.data(), expected.cdb.size());
    if (got != want || request.direction != expected.direction || request.dataLength != expected.dataLength ||
        request.timeoutSeconds != expected.timeoutSeconds) {
        ADD_FAILURE() << "command " << m_next - 1 << " differs\n  expected " << want << " data "
                      << DirectionName(expected.direction) << " " << expected.dataLength << " time-out "
                      << expected.timeoutSeconds << " s\n  got      " << got << " data "
                      << DirectionName(request.direction) << " " << request.dataLength << " time-out "
                      << request.timeoutSeconds << " s";
        return Refused();
    }

    Platform::PassThroughResult result;
    result.delivered = expected.delivered;
    // Returns before any data is copied: sent stays empty and the host buffer is untouched.
    if (!expected.delivered) {
        result.hostStatus = expected.hostStatus;
        return result;
    }
    if (request.direction == Platform::DataDirection::Out)
        expected.sent.assign(request.data, request.data + request.dataLength);
    if (request.direction == Platform::DataDirection::In && !expected.answer.empty()) {
        // The shorter length wins: a 4-byte answer to an 8-byte request copies 4, reports 4
        // transferred and leaves the other 4 bytes of the buffer alone.
        const std::size_t n = std::min<std::size_t>(expected.answer.size(), request.dataLength);
        std::memcpy(request.data, expected.answer.data(), n);
        result.transferred = static_cast<uint32_t>(n);
    }
    // Set after the data step, so a command can deliver its answer and still end with a failing
    // status.
    result.scsiStatus = expected.scsiStatus;
    result.senseLength = static_cast<uint8_t>(std::min<std::size_t>(expected.sense.size(), Platform::kSenseBytes));
    if (result.senseLength)
        std::memcpy(result.sense, expected.sense.data(), result.senseLength);
    return result;
}

// Keeps a reference to the target, which must outlive the device; the descriptor is copied.
TargetPhysicalDevice::TargetPhysicalDevice(Platform::IScsiTarget& target, const DrvLib::DeviceDescriptor& descriptor)
    : DrvLib::PhysicalDevice(descriptor), m_target(target), m_descriptor(descriptor)
{
}

bool TargetPhysicalDevice::ExecuteCommand(DrvLib::CommandBlock& cdb, uint32_t timeoutMs, DrvLib::ScsiBuffer* buffer,
                                          bool dataOut)
{
    return m_exchange.Execute(m_target, cdb, timeoutMs, buffer, dataOut);
}

DrvLib::DeviceDescriptor MakeDescriptor(const char* driveString, const char* vendor, const char* product,
                                        const char* revision)
{
    DrvLib::DeviceDescriptor d;
    d.driveString = KString(driveString);
    std::strncpy(d.vendor, vendor, sizeof d.vendor - 1);
    std::strncpy(d.product, product, sizeof d.product - 1);
    std::strncpy(d.revision, revision, sizeof d.revision - 1);
    return d;
}
