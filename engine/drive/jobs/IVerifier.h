#pragma once

namespace DrvLib {
class MMDevice;
}

namespace Projects {

// The check run after writing, owned by the job's task list.
class IVerifier {
public:
    virtual ~IVerifier() = default;

    // True when the written medium verified without error.
    virtual bool Verify(DrvLib::MMDevice* device) = 0;
    // Stops a running verification.
    virtual void Abort() = 0;
};

} // namespace Projects
