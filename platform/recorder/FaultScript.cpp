/*
 * Keeps a list of rules and lets each command look for the first one that fires. The shorthands
 * only build rules; Check does the matching, counts, and removes a rule once it is used up. One
 * mutex guards the list, and Add takes it itself, so callers must not already hold it.
 */
#include "platform/recorder/FaultScript.h"

namespace Platform {

namespace {
constexpr uint8_t kWrite10 = 0x2A, kWrite12 = 0xAA, kRead10 = 0x28, kRead12 = 0xA8, kReadCd = 0xBE;
}

void FaultScript::Add(const FaultRule& rule)
{
    std::lock_guard lock(m_mutex);
    m_rules.push_back({rule, 0, 0, false});
}

void FaultScript::Clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

void FaultScript::FailCommand(uint8_t opcode, SenseTriple sense, uint32_t times, uint32_t skip)
{
    FaultRule r;
    r.opcode = opcode;
    r.sense = sense;
    r.times = times;
    r.skip = skip;
    Add(r);
}

void FaultScript::FailAddress(uint8_t opcode, uint32_t firstLba, uint32_t blockCount, SenseTriple sense, uint32_t times)
{
    FaultRule r;
    r.opcode = opcode;
    r.firstLba = firstLba;
    r.blockCount = blockCount;
    r.sense = sense;
    r.times = times;
    Add(r);
}

void FaultScript::BecomeReadyAfter(uint32_t polls)
{
    // Zero would be stored as kForever, and the drive would never become ready.
    if (polls == 0)
        return;
    FaultRule r;
    r.sense = {0x02, 0x04, 0x01};
    r.times = polls;
    std::lock_guard lock(m_mutex);
    // Stored directly because Add cannot set the last flag, which limits the rule to commands
    // needing the medium.
    m_rules.push_back({r, 0, 0, true});
}

void FaultScript::NeverReady()
{
    FaultRule r;
    r.sense = {0x02, 0x04, 0x00};
    r.times = kForever;
    std::lock_guard lock(m_mutex);
    m_rules.push_back({r, 0, 0, true});
}

void FaultScript::BusyFor(uint32_t commands, uint8_t opcode)
{
    if (commands == 0)
        return;
    FaultRule r;
    r.kind = FaultRule::Kind::Busy;
    r.opcode = opcode;
    r.times = commands;
    Add(r);
}

void FaultScript::WriteErrorAt(uint32_t lba, uint32_t times)
{
    // Each opcode gets its own rule and thus its own count.
    for (uint8_t op : {kWrite10, kWrite12})
        FailAddress(op, lba, 1, {0x03, 0x0C, 0x00}, times);
}

void FaultScript::UnreadableSectors(uint32_t firstLba, uint32_t blockCount)
{
    for (uint8_t op : {kRead10, kRead12, kReadCd})
        FailAddress(op, firstLba, blockCount, {0x03, 0x11, 0x00}, kForever);
}

std::optional<FaultScript::Outcome> FaultScript::Check(uint8_t opcode, bool needsMedium,
                                                       std::optional<uint32_t> firstLba, uint32_t blockCount)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        const FaultRule& r = it->rule;
        if (it->mediumCommandsOnly && !needsMedium)
            continue;
        if (r.opcode != kAnyOpcode && r.opcode != opcode)
            continue;
        if (r.firstLba) {
            if (!firstLba || blockCount == 0)
                continue;
            // Half-open ranges in 64 bits: a transfer of 32 blocks from 100 touches block 131 but
            // not 132.
            const uint64_t a0 = *firstLba, a1 = a0 + blockCount;
            const uint64_t b0 = *r.firstLba, b1 = b0 + r.blockCount;
            if (a1 <= b0 || b1 <= a0)
                continue;
        }
        // A skipped match still lets later rules answer this command.
        if (it->seen++ < r.skip)
            continue;
        // Copied first, because erasing the rule invalidates r.
        Outcome out{r.kind, r.sense};
        ++it->fired;
        if (r.times != kForever && it->fired >= r.times)
            m_rules.erase(it);
        return out;
    }
    return std::nullopt;
}

} // namespace Platform
