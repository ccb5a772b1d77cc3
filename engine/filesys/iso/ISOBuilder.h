#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/filesys/VolumeDescriptorBuffer.h"
#include "engine/filesys/iso/ISOBuildSettings.h"
#include "engine/filesys/iso/ISOLevelChecker.h"
#include "engine/support/files/KFile.h"

namespace FileSys::ISOLib {

class ISOJolAttribs;
class RREntryList;

// Lays out and writes one ISO 9660 session (with optional Joliet tree, boot
// catalogue and Rock Ridge entries): volume descriptors, path tables and
// directories. File data is placed and written by the project.
//
// Use: construct (names the tree, sizes everything; throws with a logged
// reason when the tree or the boot image cannot be recorded), ask
// the sizes, set the path table start, directory start and volume space,
// give the files their start addresses, then WriteTo.
class ISOBuilder {
public:
    ISOBuilder(Directory& root, const ISOBuildSettings& settings);
    ~ISOBuilder();
    ISOBuilder(const ISOBuilder&) = delete;
    ISOBuilder& operator=(const ISOBuilder&) = delete;

    // Primary, boot record, Joliet descriptor and terminator, as present.
    int GetVolumeDescriptorCount() const;
    // L and M copies of the ISO (and Joliet) path tables.
    std::uint32_t GetPathTableSectors() const;
    // ISO and Joliet directory areas and the boot area.
    std::uint32_t GetDirectorySectors() const;
    // The path tables start right after the descriptors, which start 16
    // sectors into the session.
    void SetPathTableStart(std::uint32_t sector);
    void SetDirectoryStart(std::uint32_t sector);
    // Where the volume descriptors go when they do not sit right before
    // the path tables (a bridge disc keeps its UDF anchor between them).
    void SetDescriptorStart(std::uint32_t sector) { m_descriptorStart = sector; }
    // Sectors from 0 to the end of the session.
    void SetVolumeSpace(std::uint32_t sectors);
    // Descriptors, path tables and the boot area are written at once; the
    // directory areas are handed to the image to be made as they are read
    // when it can do that (the tree must then stay unchanged while it is
    // read), else written at once as well.
    void WriteTo(IImage& image);

    bool HasBootImage() const { return m_bootImage.IsOpen(); }
    std::uint32_t GetISOPathTableSize() const { return m_isoPathTableSize; }
    std::uint32_t GetJolietPathTableSize() const { return m_jolietPathTableSize; }

private:
    struct Tree;

    void OpenBootImage();
    void CheckPathTableNumbers() const;
    void FillPrimaryDescriptor();
    void FillJolietDescriptor();
    void AssignNames();
    std::uint32_t LayoutDirectories(bool joliet);
    std::uint32_t PathTableSize(bool joliet) const;
    void WritePathTables(IImage& image, bool joliet);
    void WriteBootCatalog(IImage& image);
    std::int64_t DirectoryRecordTime(std::int64_t now) const;

    Directory& m_root;
    ISOBuildSettings m_settings;
    std::unique_ptr<IISOLevelChecker> m_checker;
    VolumeDescriptorBuffer m_primary;
    VolumeDescriptorBuffer m_joliet;
    VolumeDescriptorBuffer m_bootRecord;
    std::uint32_t m_isoPathTableSize = 0;
    std::uint32_t m_jolietPathTableSize = 0;
    std::uint32_t m_isoDirectorySectors = 0;
    std::uint32_t m_jolietDirectorySectors = 0;
    std::uint32_t m_bootSectors = 0;
    std::uint32_t m_pathTableStart = 0;
    std::uint32_t m_descriptorStart = 0xFFFFFFFFu; // unset: right before the path tables
    std::uint32_t m_directoryStart = 0;
    std::int64_t m_constructionTime = 0;
    KFile m_bootImage;
};

// Why a file cannot go into an ISO 9660 session of the level.
KString TooBigFileReason(int level, const KString& path, std::uint64_t size);

} // namespace FileSys::ISOLib
