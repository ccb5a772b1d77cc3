// The burn items of a CUE sheet project: one per FILE line, reading the
// file's sectors in the order the cue sheet lays them out, with the pauses
// and short-track fill the sheet adds generated as zero sectors between.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/files/KFile.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace gBassLib {
class BDecoder;
}

namespace Media {

struct CueSegment {
    bool generated = false;
    std::uint32_t sectors = 0;
};

// Where the sectors of one FILE come from: generated and file segments in
// disc order; file segments follow each other in the file from `skip`
// sectors on.
class CueSegmentPlan {
public:
    // A segment next to one of the same kind is merged into it.
    void Add(bool generated, std::uint32_t sectors);
    std::uint64_t TotalSectors() const;

    std::vector<CueSegment> segments;
    std::uint32_t skip = 0;
};

// Walks the plan: generated segments come as zeros, file segments from
// ReadData. Fewer bytes only at the end; -1 when the file fails.
class CUEReaderBase : public Projects::IReader {
public:
    CUEReaderBase(const KString& path, std::uint32_t sectorSize, CueSegmentPlan plan);

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_sectorSize; }

    // Opens the source at the plan's first file sector; throws KException
    // with the path when it cannot.
    virtual void Open(CallBacks* callbacks) = 0;

protected:
    // Exactly `bytes` bytes; false when the source fails.
    virtual bool ReadData(std::uint8_t* out, std::uint32_t bytes) = 0;

    KString m_path;
    std::uint32_t m_sectorSize;
    CueSegmentPlan m_plan;
    std::size_t m_current = 0;
};

// A BINARY file, read in sequence; a last sector the file only partly
// holds is completed with zeros.
class CUEBinaryReader : public CUEReaderBase {
public:
    using CUEReaderBase::CUEReaderBase;

    void Open(CallBacks* callbacks) override;

protected:
    bool ReadData(std::uint8_t* out, std::uint32_t bytes) override;

private:
    KFile m_file;
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_position = 0;
};

// An audio file decoded to CD audio; the samples after its end are
// silence, but a file that stops decoding fails the read.
class CUEAudioReader : public CUEReaderBase {
public:
    CUEAudioReader(const KString& path, CueSegmentPlan plan);
    ~CUEAudioReader() override;

    void Open(CallBacks* callbacks) override;

protected:
    bool ReadData(std::uint8_t* out, std::uint32_t bytes) override;

private:
    bool Decode(std::uint8_t* out, std::uint32_t bytes);

    std::unique_ptr<gBassLib::BDecoder> m_decoder;
    CallBacks* m_callbacks = nullptr;
};

// One FILE of the sheet: a new reader over its plan at every request.
class CUEFileItem : public Projects::IBurnItem {
public:
    CUEFileItem(const KString& path, bool decoded, std::uint32_t sectorSize, CueSegmentPlan plan, CallBacks* callbacks);

    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override { return m_path; }

private:
    KString m_path;
    bool m_decoded;
    std::uint32_t m_sectorSize;
    CueSegmentPlan m_plan;
    CallBacks* m_callbacks;
};

} // namespace Media
