// The option mix-ins of the projects that write an ISO 9660 file system:
// the volume texts, level and dates, and the El Torito boot entry. The
// engine reaches them from a project by a checked cast.
#pragma once

#include "engine/filesys/ISOVolumeInfo.h"
#include "engine/filesys/iso/ISOBuildSettings.h"

namespace Projects {

class ISupportISOInfoEx {
public:
    virtual ~ISupportISOInfoEx() = default;
    // Takes the fields that are set; 0.
    virtual int SetISOInfoEx(const FileSys::ISOVolumeInfoChange& change) = 0;
    virtual int GetISOInfoEx(FileSys::ISOVolumeInfo& info) = 0;
};

class SupportISOInfoExImpl : public ISupportISOInfoEx {
public:
    int SetISOInfoEx(const FileSys::ISOVolumeInfoChange& change) override
    {
        OnISOInfoChanging();
        m_isoInfo.Take(change);
        return 0;
    }
    int GetISOInfoEx(FileSys::ISOVolumeInfo& info) override
    {
        info = m_isoInfo;
        return 0;
    }
    const FileSys::ISOVolumeInfo& GetISOVolumeInfo() const { return m_isoInfo; }

protected:
    // A project whose layout depends on the record drops it here.
    virtual void OnISOInfoChanging() {}

    FileSys::ISOVolumeInfo m_isoInfo;
};

// The boot entry as the engine keeps it; the export's record is converted
// at the boundary.
using BootInfo = FileSys::ISOLib::BootSettings;

class ISupportBootInfoEx {
public:
    virtual ~ISupportBootInfoEx() = default;
    // Copied in or out whole; 0.
    virtual int SetBootInfoEx(const BootInfo& info) = 0;
    virtual int GetBootInfoEx(BootInfo& info) = 0;
};

class SupportBootInfoExImpl : public ISupportBootInfoEx {
public:
    int SetBootInfoEx(const BootInfo& info) override
    {
        m_bootInfo = info;
        return 0;
    }
    int GetBootInfoEx(BootInfo& info) override
    {
        info = m_bootInfo;
        return 0;
    }
    const BootInfo& GetBootInfo() const { return m_bootInfo; }

protected:
    BootInfo m_bootInfo;
};

} // namespace Projects
