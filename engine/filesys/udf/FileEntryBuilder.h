#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/AllocationDescriptors.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// Builds one file entry at a time: a File Entry below revision 2.00, an
// Extended File Entry from 2.00 on.
class IFileEntryBuilder {
public:
    virtual ~IFileEntryBuilder() = default;
    // A new record; the extent list cleared.
    virtual void Reset() = 0;
    virtual void SetFileType(std::uint8_t type) = 0;
    virtual void AddICBFlags(std::uint16_t flags) = 0;
    virtual void SetLinkCount(std::uint16_t count) = 0;
    virtual void SetUniqueId(std::uint64_t id) = 0;
    virtual void SetTimes(const FileTimes& times) = 0;
    // Extended File Entry only: points at the stream directory and counts
    // its streams in the object size.
    virtual void SetStreamDirectory(FSObject* streamDirectory) = 0;
    // The finished entry for its block, in room bytes at buffer (zeroed
    // first); returns its length. Throws KException 4 when it does not fit.
    virtual std::uint32_t Serialize(std::uint32_t block, std::uint8_t* buffer, std::uint32_t room) = 0;

    // The extents the entry describes (not owned; kept until Reset).
    void SetExtents(const AllocationDescriptors* extents) { m_extents = extents; }
    void SetShortDescriptors(bool on) { m_shortDescriptors = on; }
    void SetExtendedAttributes(bool on) { m_extendedAttributes = on; }

    // Prepare the entry of a tree object from its build attributes.
    void FillForDirectory(Directory& directory);
    void FillForFile(File& file);
    void FillForStream(File& stream);
    void FillForStreamDirectory(Directory& streamDirectory);

protected:
    IFileEntryBuilder(std::uint16_t revision, std::uint16_t icbFlags, const KString& implementationId)
        : m_revision(revision), m_icbFlags(icbFlags), m_implementationId(implementationId)
    {
    }
    // Short descriptors when the entry and its data share a partition.
    void ChooseDescriptors(const FSObject& object);

    std::uint16_t m_revision;
    std::uint16_t m_icbFlags;
    KString m_implementationId;
    const AllocationDescriptors* m_extents = nullptr;
    bool m_shortDescriptors = true;
    bool m_extendedAttributes = true;
};

std::unique_ptr<IFileEntryBuilder> CreateFileEntryBuilder(std::uint16_t revision, std::uint16_t icbFlags,
                                                          const KString& implementationId);

// The UDF build's directory paths whose files are real-time files on
// revisions from 2.01.
bool IsRealTimeStreamFolder(const KString& path);

} // namespace FileSys::UDFLib
