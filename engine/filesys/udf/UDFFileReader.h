#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/drive/disc/DiscReader.h"
#include "engine/filesys/udf/AllocationDescriptors.h"

namespace FileSys {
class FSObject;
}

namespace FileSys::UDFLib {

// Reads the bytes of a file of a recorded UDF session through its extents
// (or, without allocation attributes, from its start address on).
class UDFFileReader {
public:
    // Takes the factory; null uses the standard disc reader.
    UDFFileReader(DrvLib::MMDevice* device, FSObject* file, DrvLib::IDiscReaderFactory* factory);
    ~UDFFileReader();
    UDFFileReader(const UDFFileReader&) = delete;
    UDFFileReader& operator=(const UDFFileReader&) = delete;

    // Bytes delivered from the current position, or -1 when the first read
    // fails. Extents allocated but not recorded read as zeros. A buffer of
    // `room` bytes (more than length) may take whole sectors past the bytes
    // asked for, so that a file's last sector too goes straight in rather
    // than through a copy; what lands past the bytes delivered is undefined.
    std::int64_t Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t room = 0);
    // Clamped to 0 .. the file size.
    void Seek(std::int64_t position);
    std::uint64_t GetPosition() const { return m_position; }
    // The file's bytes the recorded sector lba holds, as offsets [first,
    // end); first == end when the file keeps none there.
    std::pair<std::uint64_t, std::uint64_t> BytesOfSector(std::int32_t lba) const;
    // Why the last read stopped when it was refused before reaching the
    // drive (an address outside the disc); 0 when the drive's sense says.
    int RefusalCode() const { return m_refusal; }

private:
    DrvLib::MMDevice* m_device;
    FSObject* m_file;
    std::uint64_t m_position = 0;
    AllocationDescriptors m_extents;
    std::uint16_t m_embeddedOffset = 0;
    int m_refusal = 0;
    std::unique_ptr<DrvLib::IDiscReaderFactory> m_factory;
};

} // namespace FileSys::UDFLib
