// A drive that follows a script: each command block that arrives is checked
// against the next expected one (bytes, length, direction, data length,
// time-out) and answered with the scripted data, status and sense bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "engine/drive/commands/PassThroughExchange.h"
#include "engine/drive/device/PhysicalDevice.h"
#include "platform/ScsiTarget.h"

struct ScriptedCommand {
    // What the drive expects.
    std::vector<uint8_t> cdb;
    Platform::DataDirection direction = Platform::DataDirection::None;
    uint32_t dataLength = 0;
    uint32_t timeoutSeconds = 10;
    // How it answers.
    std::vector<uint8_t> answer; // copied into the host buffer of a data-in command
    bool delivered = true;
    uint8_t hostStatus = 0;
    uint8_t scsiStatus = 0;
    std::vector<uint8_t> sense;
    // What a data-out command carried, filled when it arrives.
    std::vector<uint8_t> sent;

    ScriptedCommand& In(uint32_t length);
    ScriptedCommand& Out(uint32_t length);
    ScriptedCommand& Timeout(uint32_t seconds);
    ScriptedCommand& Answer(std::vector<uint8_t> bytes);
    // CHECK CONDITION with fixed-format sense data (byte 2 key, 12 ASC, 13 ASCQ).
    ScriptedCommand& Fails(uint8_t key, uint8_t asc, uint8_t ascq);
    // Transport failure: the command never reaches the drive (with the
    // adapter's status, 0 when the transport itself failed).
    ScriptedCommand& Undelivered(uint8_t hostStatus = 0);
};

class ScriptedCommandChannel : public Platform::IScsiTarget {
public:
    // The command block as its bytes: 6, 10 or 12 of them.
    ScriptedCommand& Expect(std::initializer_list<uint8_t> cdb);
    ScriptedCommand& Expect(std::vector<uint8_t> cdb);

    // A mismatch or a command beyond the script is a test failure; the
    // command then fails with sense 05/20/00.
    Platform::PassThroughResult Execute(const Platform::PassThroughRequest& request) override;

    std::size_t Remaining() const { return m_script.size() - m_next; }
    // The scripted commands in order, with what data-out commands sent.
    const ScriptedCommand& Command(std::size_t i) const { return m_script.at(i); }

private:
    std::deque<ScriptedCommand> m_script;
    std::size_t m_next = 0;
};

// A PhysicalDevice whose transport is any pass-through target.
class TargetPhysicalDevice : public DrvLib::PhysicalDevice {
public:
    TargetPhysicalDevice(Platform::IScsiTarget& target, const DrvLib::DeviceDescriptor& descriptor);

    const uint8_t* GetSenseData() override { return m_exchange.Sense(); }
    DrvLib::StatusTriple GetLastStatus() override { return m_exchange.Status(); }
    const DrvLib::DeviceDescriptor& GetDescriptor() override { return m_descriptor; }
    DrvLib::Driver* GetDriver() override { return nullptr; }
    KString& GetDriveLetter(KString& out) override { return out = m_descriptor.driveString; }
    bool SetMediaChangeNotification(bool) override { return true; }
    bool ExecuteCommand(DrvLib::CommandBlock& cdb, uint32_t timeoutMs, DrvLib::ScsiBuffer* buffer,
                        bool dataOut) override;

private:
    Platform::IScsiTarget& m_target;
    DrvLib::DeviceDescriptor m_descriptor;
    DrvLib::PassThroughExchange m_exchange;
};

// A descriptor with the given drive string and INQUIRY texts (padded as
// the caller writes them).
DrvLib::DeviceDescriptor MakeDescriptor(const char* driveString, const char* vendor, const char* product,
                                        const char* revision = "1.00");
