#pragma once

#include "engine/support/base/PolymorphicMix.h"

// A job that runs a task list on a thread of its own. After a successful
// Start the job belongs to its thread and destroys itself when done.
class IThreadedJob : public PolymorphicMix {
public:
    // 0 when the thread was created; 4 when not (the job stays with the
    // caller, who must then destroy it).
    virtual int Start() = 0;
    // Asks the running step (or the verification) to stop; always false.
    virtual bool Abort() = 0;
    virtual void SetVerifyFlag(bool verify) = 0;
    virtual bool GetVerifyFlag() = 0;
};
