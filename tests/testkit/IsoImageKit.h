#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "engine/projects/readers/IReader.h"

// Stand-ins for the project's part of a data session, so built sessions
// can be written out and handed to other programs.

// The bytes of a host file placed at a sector of the session.
class HostFileItem : public Projects::IBurnItem {
public:
    HostFileItem(std::string path, std::uint64_t size, std::uint32_t start)
        : path(std::move(path)), size(size), start(start)
    {
    }
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t) override { return nullptr; }
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>((size + 2047) / 2048); }
    std::unique_ptr<Projects::IBurnItem> Clone() const override
    {
        return std::make_unique<HostFileItem>(path, size, start);
    }
    KString GetName() override { return KString::FromUtf8(path.c_str()); }

    std::string path;
    std::uint64_t size;
    std::uint32_t start;
};

// A tree of the host folder: names, sizes and times as the folder has
// them. Owned by the caller.
std::unique_ptr<FileSys::Directory> TreeFromHostFolder(const std::string& folder);

// Lays a single session out from sector 0 as a data project does: path
// tables after the descriptors, directories after them, file data after
// the directory area in tree order, one item per file. Returns the session
// size in sectors.
std::uint32_t LayOutSession(FileSys::ISOLib::ISOBuilder& builder, FileSys::Directory& root,
                            FileSys::FileSysImage& image);

// Writes sectors 0 to totalSectors - 1: the map's sectors and the items'
// file data at their sectors. Holes in sources stay holes in the image.
// False (with a reason) when a map sector and file data overlap or a
// source cannot be read.
bool WriteImageFile(const FileSys::FileSysImage& image, std::uint32_t totalSectors, const std::string& path,
                    std::string& error);

// Lays a single UDF session out from sector 0 as a UDF data project does:
// file data (and stream data) in tree order after the file set, one item
// per file, the closing structures in the tail. Returns the session size
// in sectors.
std::uint32_t LayOutUdfSession(FileSys::Directory& root, FileSys::FileSysImage& image,
                               const FileSys::UDFLib::UDFBuildParams& params);

// Files of a tree in the order a data project places them: each folder's
// files, then its subfolders.
void CollectFilesInTreeOrder(FileSys::Directory& directory, std::vector<FileSys::File*>& files);
