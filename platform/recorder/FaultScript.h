// Scripted misbehaviour of a software recorder: sense answers for chosen
// commands or addresses, a drive slow to become ready or never ready, busy
// status, write errors and unreadable sectors. Rules are checked in the order
// they were added; the first one that fires decides the command's answer.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace Platform {

struct SenseTriple {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool operator==(const SenseTriple&) const = default;
};

constexpr uint8_t kAnyOpcode = 0xFF; // no MMC command uses FFh
constexpr uint32_t kForever = 0;     // a rule that never wears out

struct FaultRule {
    enum class Kind : uint8_t {
        Sense, // CHECK CONDITION with `sense`
        Busy,  // BUSY status, no sense
    };
    Kind kind = Kind::Sense;
    uint8_t opcode = kAnyOpcode; // command it applies to
    // Blocks the rule covers; a command fires it when its transfer range
    // overlaps [firstLba, firstLba + blockCount). No range: every command.
    std::optional<uint32_t> firstLba;
    uint32_t blockCount = 1;
    SenseTriple sense;
    uint32_t skip = 0;  // matching commands let through first
    uint32_t times = 1; // matching commands it fires on; kForever
};

class FaultScript {
public:
    void Add(const FaultRule& rule);
    void Clear();

    // Shorthands for the usual scripts.
    void FailCommand(uint8_t opcode, SenseTriple sense, uint32_t times = 1, uint32_t skip = 0);
    void FailAddress(uint8_t opcode, uint32_t firstLba, uint32_t blockCount, SenseTriple sense,
                     uint32_t times = kForever);
    // Not ready (02/04/01, becoming ready) for the next `polls` commands that
    // need the medium; INQUIRY and REQUEST SENSE still answer.
    void BecomeReadyAfter(uint32_t polls);
    // Not ready (02/04/00) for every command that needs the medium.
    void NeverReady();
    void BusyFor(uint32_t commands, uint8_t opcode = kAnyOpcode);
    // A write touching `lba` fails with 03/0C/00 (write error).
    void WriteErrorAt(uint32_t lba, uint32_t times = 1);
    // Reads (READ(10)/(12)/READ CD) touching the range fail with 03/11/00.
    void UnreadableSectors(uint32_t firstLba, uint32_t blockCount);

    struct Outcome {
        FaultRule::Kind kind = FaultRule::Kind::Sense;
        SenseTriple sense;
    };
    // The answer a command gets, if a rule fires; consumes the rule's count.
    // `needsMedium` is false for commands that answer without a medium.
    std::optional<Outcome> Check(uint8_t opcode, bool needsMedium, std::optional<uint32_t> firstLba,
                                 uint32_t blockCount);

private:
    struct Active {
        FaultRule rule;
        uint32_t fired = 0;
        uint32_t seen = 0;
        bool mediumCommandsOnly = false;
    };
    std::mutex m_mutex;
    std::vector<Active> m_rules;
};

} // namespace Platform
