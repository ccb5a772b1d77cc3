#pragma once

#include <memory>

#include "engine/drive/disc/DiscID.h"

namespace FileSys {
class Directory;
}

namespace Projects {

// Holds the identity of the disc a project continues; set means the
// project continues that disc (AutoErase hidden, the job's same-disc
// check).
class DiscIDMixin {
public:
    virtual ~DiscIDMixin() = default;

    void SetDiscID(std::unique_ptr<DrvLib::IDiscID> id) { m_discID = std::move(id); }
    const DrvLib::IDiscID* GetDiscID() const { return m_discID.get(); }
    bool IsContinuingDisc() const { return m_discID != nullptr; }
    void DropDiscID() { m_discID.reset(); }

private:
    std::unique_ptr<DrvLib::IDiscID> m_discID;
};

// The projects that can continue a recorded disc.
class ISupportMultisession : public DiscIDMixin {
public:
    // Takes a copy of the recorded session's tree (files without a source,
    // their data already on the disc) as the project's root; 0 or an
    // engine code.
    virtual int ImportSession(const FileSys::Directory& sessionRoot) = 0;
};

} // namespace Projects
