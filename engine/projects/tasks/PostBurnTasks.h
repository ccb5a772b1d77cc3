// Steps run after a session was written to an overwritable medium (DVD-RAM,
// DVD-RW restricted overwrite, DVD+RW, BD-RE) above LBA 0, so that the disc
// reads as one volume: the newest volume descriptors copied to the start of
// the disc, and the UDF anchors pointing at the newest descriptor sequences.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/disc/MediumType.h"

class ILogger;

namespace DrvLib {
class MMDevice;
}
namespace FileSys {
class FileSysImage;
}

namespace Projects {

// A step's failure is an engine code; 0 is success.
class IPostBurnTask {
public:
    virtual int Run(DrvLib::MMDevice* device) = 0;
    virtual ~IPostBurnTask() = default;
};

// Runs its members in the order they were added; stops at the first
// failure and returns its code.
class PostBurnTasks : public IPostBurnTask {
public:
    // A null task is ignored.
    void Add(std::unique_ptr<IPostBurnTask> task);
    int Run(DrvLib::MMDevice* device) override;
    std::size_t Count() const { return m_tasks.size(); }

private:
    std::vector<std::unique_ptr<IPostBurnTask>> m_tasks;
};

// Copies the first 32 blocks of the written session to LBA 0.
class Rewrite32Task : public IPostBurnTask {
public:
    explicit Rewrite32Task(std::int32_t sessionStart) : m_sessionStart(sessionStart) {}
    int Run(DrvLib::MMDevice* device) override;

private:
    std::int32_t m_sessionStart;
};

// Writes the UDF anchor at LBA 256 and at the end of the medium.
class WriteAVDPs : public IPostBurnTask {
public:
    static constexpr std::uint32_t kAnchorBytes = 512;

    WriteAVDPs(bool startsAboveZero, std::int32_t lastLBA, const std::uint8_t* anchor);
    int Run(DrvLib::MMDevice* device) override;

private:
    // Rewrites the blocking group holding `lba` with the anchor placed at it.
    int WriteAnchor(DrvLib::MMDevice* device, std::uint32_t lba, std::uint32_t blocking);

    bool m_startsAboveZero;
    std::int32_t m_lastLBA;
    std::uint8_t m_anchor[kAnchorBytes];
};

// True for the media the post-burn steps work on.
bool TakesPostBurnSteps(DrvLib::MediumType medium);

// Null when the session starts at LBA 0.
std::unique_ptr<IPostBurnTask> CreateRewrite32Task(const FileSys::FileSysImage& image);
std::unique_ptr<IPostBurnTask> CreateWriteAVDPs(const FileSys::FileSysImage& image);

} // namespace Projects
