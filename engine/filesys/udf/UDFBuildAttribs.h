#pragma once

#include <cstdint>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/AllocationDescriptors.h"
#include "engine/filesys/udf/Partitions.h"

namespace FileSys::UDFLib {

inline constexpr AttributeKey kBuildAttribsKey{"UDFBuildAttributes"};

// What a UDF build decided for one object; stays on the object after the
// build (projects read names and addresses from it).
class UDFBuildAttribs : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<UDFBuildAttribs>(*this); }

    KString name;
    std::uint64_t uniqueId = 0;
    PartitionAddress icbAddress;
    // The file's data, or the directory's identifier descriptors.
    AllocationDescriptors extents;
    // Where the ".." entry points: the parent directory, the root itself,
    // or the owning file of a stream directory.
    FSObject* parent = nullptr;
    // The object's allocation in a recorded session (not owned), or null.
    AllocAttributes* previous = nullptr;
};

// The object's attribute, attached empty when it has none.
UDFBuildAttribs& GetBuildAttribs(FSObject& object);
// Null when the object has none.
UDFBuildAttribs* FindBuildAttribs(const FSObject& object);
// The name the build gave the object (empty before a build).
KString GetUDFName(const FSObject& object);

} // namespace FileSys::UDFLib
