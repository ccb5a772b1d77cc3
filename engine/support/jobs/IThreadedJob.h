#pragma once

#include "engine/support/base/PolymorphicMix.h"

// A job that runs a task list on a thread of its own. Its owner keeps it
// and destroys it once it has ended: destroying it joins the thread, so no
// code of the job runs any more afterwards (the library may be unloaded).
class IThreadedJob : public PolymorphicMix {
public:
    // 0 when the thread was created; 4 when not.
    virtual int Start() = 0;
    // Asks the running step (or the verification) to stop; always false.
    virtual bool Abort() = 0;
    virtual void SetVerifyFlag(bool verify) = 0;
    virtual bool GetVerifyFlag() = 0;
};
