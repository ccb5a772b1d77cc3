#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace FileSys {
class File;
}

namespace Projects {

// A file written in the engine's compressed and/or encrypted form. Its
// stored length is known only once it was read, so it has no sector count
// and cannot be copied; the file's start address becomes the address the
// item is written at.
class CompressEncryptItem : public IBurnItem {
public:
    CompressEncryptItem(FileSys::File* file, bool compress, int level, bool encrypt, const KString* password,
                        CallBacks* callbacks)
        : m_file(file), m_compress(compress), m_level(level), m_encrypt(encrypt), m_password(password),
          m_callbacks(callbacks)
    {
    }

    std::unique_ptr<IReader> CreateReader(std::int32_t writeAddress) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override;

private:
    FileSys::File* m_file;
    bool m_compress;
    int m_level;
    bool m_encrypt;
    const KString* m_password;
    CallBacks* m_callbacks;
};

} // namespace Projects
