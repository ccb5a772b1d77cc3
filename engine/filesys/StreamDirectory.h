#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/FSObjectImpl.h"
#include "engine/filesys/IAttribute.h"

namespace FileSys {

inline constexpr AttributeKey kStreamDirectoryKey{"StreamDirectory"};

// The named streams of a file: a directory of stream files, attached to the
// file as an attribute.
class StreamDirectory : public DirectoryImpl, public IAttribute {
public:
    StreamDirectory();
    // The attribute side: a deep copy stamped now.
    std::unique_ptr<IAttribute> Clone() const override;

protected:
    // The directory side: the same copy.
    std::unique_ptr<FSObject> CloneObject() const override;

private:
    std::unique_ptr<StreamDirectory> CloneStreams() const;
};

// One stream as the system lists it: its name in the ":name:$DATA" form and
// its byte size.
struct StreamInfo {
    KString name;
    std::uint64_t size;
};

// A stream directory for the source file holding the listed streams; the
// default stream "::$DATA" is skipped. Null when no named stream remains.
std::unique_ptr<StreamDirectory> BuildStreamDirectory(const KString& sourcePath,
                                                      const std::vector<StreamInfo>& streams);
// The named streams of a host file. Files on this system have none, so
// the result is null.
std::unique_ptr<StreamDirectory> ReadStreamDirectory(const KString& sourcePath);
// Replaces the file's stream directory when the source has named streams;
// otherwise leaves the file unchanged.
void AttachStreamDirectory(File& file, const KString& sourcePath);

} // namespace FileSys
