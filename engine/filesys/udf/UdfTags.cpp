/*
 * Completes UDF descriptors whose payload is already in place. StampDescriptor fills the tag
 * fields, SetCRC then hashes the payload behind the tag, and UpdateChecksum sums the finished tag
 * last; another order would leave a stale sum. A separate pair of functions sums the header of an
 * extended attribute.
 */
#include "engine/filesys/udf/UdfTags.h"

#include <cstring>

#include "engine/support/coding/Crc16.h"

namespace FileSys::UDFLib {

void DescriptorTag::SetCRC(void* descriptor, std::uint32_t length)
{
    auto* bytes = static_cast<std::uint8_t*>(descriptor);
    auto* tag = static_cast<DescriptorTag*>(descriptor);
    // A length no larger than the tag covers nothing instead of wrapping below zero; 512 gives 496
    // bytes.
    const std::uint32_t covered = length > sizeof(DescriptorTag) ? length - sizeof(DescriptorTag) : 0;
    tag->descriptorCRC = Crc16Update(0, bytes + sizeof(DescriptorTag), covered);
    tag->descriptorCRCLength = static_cast<std::uint16_t>(covered);
}

std::uint8_t DescriptorTag::Checksum(const void* descriptor)
{
    const auto* bytes = static_cast<const std::uint8_t*>(descriptor);
    unsigned sum = 0;
    // The checksum byte is left out so that a stored tag can be summed again with the same result.
    // The sum is kept modulo 256: 0x1F3 becomes 0xF3.
    for (std::size_t i = 0; i < sizeof(DescriptorTag); ++i)
        if (i != offsetof(DescriptorTag, tagChecksum))
            sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

void DescriptorTag::UpdateChecksum(void* descriptor)
{
    auto* tag = static_cast<DescriptorTag*>(descriptor);
    tag->tagChecksum = 0;
    tag->tagChecksum = Checksum(descriptor);
}

void StampDescriptor(void* descriptor, std::uint16_t identifier, std::uint16_t version, std::uint32_t location,
                     std::uint32_t length)
{
    auto* tag = static_cast<DescriptorTag*>(descriptor);
    tag->tagIdentifier = identifier;
    tag->descriptorVersion = version;
    tag->reserved = 0;
    tag->tagSerialNumber = 1;
    tag->tagLocation = location;
    // The payload must be final and readable for the whole length here, since later edits would
    // invalidate the CRC.
    DescriptorTag::SetCRC(descriptor, length);
    DescriptorTag::UpdateChecksum(descriptor);
}

std::uint16_t EAHeaderChecksum(const ImplementationUseExtendedAttribute* attribute)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(attribute);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < sizeof(ImplementationUseExtendedAttribute); ++i)
        sum = static_cast<std::uint16_t>(sum + bytes[i]);
    return sum;
}

void SetEAHeaderChecksum(ImplementationUseExtendedAttribute* attribute)
{
    const std::uint16_t sum = EAHeaderChecksum(attribute);
    // The sum lands just past the structure, so the buffer needs two more bytes there. Storing it
    // doesn't alter the bytes that were summed.
    std::memcpy(reinterpret_cast<std::uint8_t*>(attribute) + sizeof(ImplementationUseExtendedAttribute), &sum,
                sizeof sum);
}

} // namespace FileSys::UDFLib
