#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/IAttribute.h"
#include "engine/filesys/ISOVolumeInfo.h"
#include "engine/support/text/KString.h"

namespace FileSys {

inline constexpr AttributeKey kISOSessionInfoAttrKey{"ISOSessionInfoAttr"};
inline constexpr AttributeKey kBootSessionInfoAttrKey{"BootSessionInfoAttr"};

// What the volume descriptor of a read ISO 9660 or Joliet session says;
// kept on the session's root for the volume queries.
class ISOSessionInfoAttr : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<ISOSessionInfoAttr>(*this); }

    KString volumeLabel;
    std::uint32_t descriptorAddress = 0;
    std::uint32_t volumeSize = 0;
    std::uint32_t rootAddress = 0;
    std::uint32_t pathTableAddress = 0;
    std::uint32_t pathTableSize = 0;
    std::int64_t rootDate = 0;
    ISOVolumeInfo volumeInfo;
};

// The El Torito data of a read session: its boot record and the initial
// entry of the catalogue.
class BootSessionInfoAttr : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<BootSessionInfoAttr>(*this); }

    std::uint32_t descriptorAddress = 0;
    KString idString = KString(u"BS_NDEF");
    std::uint8_t bootIndicator = 255; // 1 bootable, 0 not, 255 not read
    std::int32_t loadSegment = 0x7C0;
    std::int32_t platformId = 0;
    std::int32_t emulation = 2;
    std::int32_t sectorCount = 1;
};

} // namespace FileSys
