// The burn items of a data session: file data, the in-memory file-system
// sectors, blank pregap sectors and sectors of a source disc.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/disc/DiscReader.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"

class CallBacks;

namespace FileSys {
class File;
class FileSysImage;
} // namespace FileSys

namespace Projects {

// A byte range of a file: its source on the host or its in-memory content.
class FileItem : public IBurnItem {
public:
    FileItem(FileSys::File* file, CallBacks* callbacks, std::int64_t offset, std::int64_t length)
        : m_file(file), m_callbacks(callbacks), m_offset(offset), m_length(length)
    {
    }

    std::unique_ptr<IReader> CreateReader(std::int32_t writeAddress) override;
    std::int32_t GetSectorCount() override;
    std::unique_ptr<IBurnItem> Clone() const override
    {
        return std::make_unique<FileItem>(m_file, m_callbacks, m_offset, m_length);
    }
    KString GetName() override;

private:
    FileSys::File* m_file;
    CallBacks* m_callbacks;
    std::int64_t m_offset;
    std::int64_t m_length;
};

// The leading (part 0) or trailing (part 1) file-system sectors of a
// session map.
class FileSysItem : public IBurnItem {
public:
    FileSysItem(const FileSys::FileSysImage& image, int part) : m_image(image), m_part(part) {}

    // Null for an empty trailing part.
    std::unique_ptr<IReader> CreateReader(std::int32_t writeAddress) override;
    std::int32_t GetSectorCount() override;
    KString GetName() override { return KString(u"file system"); }

private:
    std::uint32_t FirstLBA() const;

    const FileSys::FileSysImage& m_image;
    int m_part;
};

// Blank sectors of a given size.
class PregapItem : public IBurnItem {
public:
    PregapItem(std::uint32_t count, std::uint32_t sectorSize) : m_count(count), m_sectorSize(sectorSize) {}

    std::unique_ptr<IReader> CreateReader(std::int32_t writeAddress) override;
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_count); }
    KString GetName() override { return KString(u"pregap"); }

private:
    std::uint32_t m_count;
    std::uint32_t m_sectorSize;
};

// What a disc-reader item reads from its source disc.
struct DiscReadParameters {
    std::int32_t firstSector = 0;
    std::uint32_t sectorCount = 0;
    std::uint32_t sectorSize = 2048;
    DrvLib::ReadErrorCorrectionParams errorCorrection;
    DrvLib::IReadErrorsCallBacks* errorCallbacks = nullptr;
};

// Sectors of a source disc (the device is not owned).
class DiscReaderItem : public IBurnItem {
public:
    DiscReaderItem(const KString& name, DrvLib::MMDevice* device, const DiscReadParameters& parameters)
        : m_name(name), m_device(device), m_parameters(parameters)
    {
    }

    std::unique_ptr<IReader> CreateReader(std::int32_t writeAddress) override;
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_parameters.sectorCount); }
    KString GetName() override { return m_name; }

private:
    KString m_name;
    DrvLib::MMDevice* m_device;
    DiscReadParameters m_parameters;
};

} // namespace Projects
