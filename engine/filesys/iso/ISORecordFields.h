// Where the fields of the ISO 9660 volume descriptors and directory records
// lie. The builder writes them and the session reader reads them back from
// these offsets alone. Both-endian numbers are the little-endian copy
// followed by the big-endian one.
#pragma once

#include <cstddef>

namespace FileSys::ISOLib {

namespace DirectoryRecordField {
inline constexpr std::size_t kLength = 0;
inline constexpr std::size_t kExtent = 2;      // both-endian 32 bits
inline constexpr std::size_t kDataLength = 10; // both-endian 32 bits
inline constexpr std::size_t kDate = 18;       // 7 bytes
inline constexpr std::size_t kFlags = 25;
inline constexpr std::size_t kVolumeSequenceNumber = 28; // both-endian 16 bits
inline constexpr std::size_t kNameLength = 32;
inline constexpr std::size_t kName = 33;
// The fixed part before the name.
inline constexpr std::size_t kHeaderBytes = kName;
// The root's record in a volume descriptor: a one-byte name.
inline constexpr std::size_t kRootRecordBytes = 34;
} // namespace DirectoryRecordField

namespace VolumeDescriptorField {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kStandardIdentifier = 1; // "CD001"
inline constexpr std::size_t kVersion = 6;
inline constexpr std::size_t kSystemId = 8;         // 32 bytes
inline constexpr std::size_t kVolumeId = 40;        // 32 bytes
inline constexpr std::size_t kVolumeSpaceSize = 80; // both-endian 32 bits
inline constexpr std::size_t kEscapeSequences = 88; // 32 bytes
inline constexpr std::size_t kVolumeSetSize = 120;  // both-endian 16 bits
inline constexpr std::size_t kVolumeSequenceNumber = 124;
inline constexpr std::size_t kLogicalBlockSize = 128;
inline constexpr std::size_t kPathTableSize = 132;  // both-endian 32 bits
inline constexpr std::size_t kTypeLPathTable = 140; // little-endian 32 bits
inline constexpr std::size_t kTypeMPathTable = 148; // big-endian 32 bits
inline constexpr std::size_t kRootDirectoryRecord = 156;
inline constexpr std::size_t kVolumeSetId = 190;         // 128 bytes
inline constexpr std::size_t kPublisherId = 318;         // 128 bytes
inline constexpr std::size_t kDataPreparerId = 446;      // 128 bytes
inline constexpr std::size_t kApplicationId = 574;       // 128 bytes
inline constexpr std::size_t kCopyrightFileId = 702;     // 37 bytes
inline constexpr std::size_t kAbstractFileId = 739;      // 37 bytes
inline constexpr std::size_t kBibliographicFileId = 776; // 37 bytes
inline constexpr std::size_t kCreationDate = 813;        // 17 bytes each
inline constexpr std::size_t kModificationDate = 830;
inline constexpr std::size_t kExpirationDate = 847;
inline constexpr std::size_t kEffectiveDate = 864;
inline constexpr std::size_t kFileStructureVersion = 881;
inline constexpr std::size_t kApplicationUse = 883; // 512 bytes
} // namespace VolumeDescriptorField

} // namespace FileSys::ISOLib
