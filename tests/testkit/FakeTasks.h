#pragma once

#include <atomic>
#include <cstdint>

#include "engine/drive/jobs/ITask.h"
#include "engine/drive/jobs/IVerifier.h"

// A job step with a set result; counts its runs and aborts.
class FakeTask : public Projects::ITask {
public:
    int Run(DrvLib::MMDevice*) override
    {
        ++runs;
        return result;
    }
    // Needs both the flag and a run, so a step that was never started reports an untouched medium.
    bool HasWrittenToMedium() override { return writesMedium && runs > 0; }
    std::uint64_t GetTotalBytes() override { return totalBytes; }
    void Abort() override { ++aborts; }

    int result = 0;
    bool writesMedium = false;
    std::uint64_t totalBytes = 0;
    std::atomic<int> runs{0};
    std::atomic<int> aborts{0};
};

// A writing step: also keeps the progress aggregator it is given.
class FakeWriteTask : public Projects::IProgressTask {
public:
    int Run(DrvLib::MMDevice*) override
    {
        ++runs;
        return result;
    }
    bool HasWrittenToMedium() override { return runs > 0; }
    std::uint64_t GetTotalBytes() override { return totalBytes; }
    void Abort() override { ++aborts; }
    void SetTaskProgress(TaskProgress* value) override { progress = value; }

    int result = 0;
    std::uint64_t totalBytes = 0;
    // Borrowed, not owned; null until SetTaskProgress is called.
    TaskProgress* progress = nullptr;
    std::atomic<int> runs{0};
    std::atomic<int> aborts{0};
};

class FakeVerifier : public Projects::IVerifier {
public:
    bool Verify(DrvLib::MMDevice*) override
    {
        ++verifies;
        return verified;
    }
    void Abort() override { ++aborts; }

    bool verified = true;
    std::atomic<int> verifies{0};
    std::atomic<int> aborts{0};
};
