/*
 * Packs the volume data of one ISO session into the fixed-layout public record, with the label
 * copied as 16-bit units and the settings built in a record of their own first.
 */
#include "engine/api/records/VolumeInformationRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/api/records/ISOInfoRecord.h"
#include "engine/filesys/PackedDate.h"

namespace RavIZA {

::ISOVolumeInformation ISOVolumeInformationRecord(const FileSys::ISOSessionInfoAttr& info)
{
    ::ISOVolumeInformation record;
    // Clearing first leaves zeros behind a short label and in bytes that no assignment reaches.
    std::memset(&record, 0, sizeof(record));
    const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(info.volumeLabel.GetLength()),
                                                    sizeof(record.VolumeLabel) / sizeof(char16_t));
    std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + offsetof(::ISOVolumeInformation, VolumeLabel),
                info.volumeLabel.WideStr(), units * sizeof(char16_t));
    record.DescriptorAddress = info.descriptorAddress;
    record.VolumeSize = info.volumeSize;
    record.RootAddress = info.rootAddress;
    record.PathTableAddress = info.pathTableAddress;
    record.PathTableSize = info.pathTableSize;
    record.RootDate = FileSys::PackedDateFromTime(info.rootDate);
    ::ISOInfoEx settings;
    std::memset(&settings, 0, sizeof(settings));
    FillISOInfoRecord(info.volumeInfo, settings);
    // The copy takes as many bytes as Info holds, so Info must never grow larger than ISOInfoEx.
    std::memcpy(record.Info, &settings, sizeof(record.Info));
    return record;
}

} // namespace RavIZA
