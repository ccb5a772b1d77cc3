// The burn items of a RAW project: sectors the host hands over through its
// RAW-data callback, and each piece of the track layout turned from the
// sector parts the host supplies into the parts the writer expects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/disc/SectorLayout.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/public/kestrom.h"

class CallBacks;

namespace Projects {

// Sectors asked of the host's RAW-data callback from a disc address on.
class CallbackReader : public IReader {
public:
    CallbackReader(CallBacks& callbacks, std::int32_t position, std::uint32_t sectors, std::uint32_t sectorSize);

    // Whole sectors only: bytes of a last partial sector are dropped and
    // asked again at the next call. A call that delivers no whole sector
    // while sectors are left is a failed read (-1); a non-zero answer of
    // the callback throws KException with that code.
    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_sectorSize; }

private:
    CallBacks& m_callbacks;
    std::int32_t m_position;
    std::uint32_t m_left;
    std::uint32_t m_sectorSize;
};

class CallbackItem : public IBurnItem {
public:
    CallbackItem(CallBacks* callbacks, std::uint32_t sectors, std::uint32_t sectorSize);

    // Throws KException 1 when the host has no RAW-data callback (any more).
    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_sectors); }
    std::unique_ptr<IBurnItem> Clone() const override;
    KString GetName() override { return KString(u"User Callback"); }

private:
    CallBacks* m_callbacks;
    std::uint32_t m_sectors;
    std::uint32_t m_sectorSize;
};

// The sectors of a source reader, each moved from the parts the track
// record names as supplied to the parts of `outputMask`; parts not supplied
// or to be ignored come out zero (or as fixed sub-headers).
class ConvertReader : public IReader {
public:
    ConvertReader(std::unique_ptr<IReader> source, const RAWTrack& track, std::uint32_t outputMask);

    // Fills whole output sectors; reads the source again when it delivers
    // fewer sectors than asked, so only the source's end gives fewer bytes.
    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_outputSize; }

private:
    std::unique_ptr<IReader> m_source;
    DrvLib::SectorLayout m_layout;
    std::uint32_t m_inputMask;
    std::uint32_t m_ignoreMask;
    std::uint32_t m_inputSize;
    std::uint32_t m_outputSize;
    std::vector<std::uint8_t> m_buffer;
};

// One record of the layout over its source item.
class RAWItem : public IBurnItem {
public:
    RAWItem(std::unique_ptr<IBurnItem> source, const RAWTrack& track, std::uint32_t outputMask);

    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return m_track.Length; }
    KString GetName() override { return m_source->GetName(); }

private:
    std::unique_ptr<IBurnItem> m_source;
    RAWTrack m_track;
    std::uint32_t m_outputMask;
};

} // namespace Projects
