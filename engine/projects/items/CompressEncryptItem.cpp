/*
 * Builds the reader chain for a file stored compressed, encrypted or both: a plain file reader is
 * wrapped by the stage that the two flags select, and the write address is recorded on the file.
 */
#include "engine/projects/items/CompressEncryptItem.h"

#include <cstring>

#include "engine/filesys/FSObject.h"
#include "engine/projects/readers/PlainReaders.h"
#include "engine/projects/readers/StoringReaders.h"

namespace Projects {

std::unique_ptr<IReader> CompressEncryptItem::CreateReader(std::int32_t writeAddress)
{
    std::unique_ptr<IReader> reader = Readers::CreateFileReader(*m_file, m_callbacks, 0, -1);
    // The key is the password's bytes as the host's narrow text has them.
    const char* key = m_encrypt ? m_password->Utf8Str() : "";
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key);
    // Counts bytes, not characters: a password of one accented letter can give a length of 2.
    const int keyLength = static_cast<int>(std::strlen(key));
    // With neither flag set the plain reader is returned unwrapped.
    if (m_compress && m_encrypt)
        reader = Readers::CreateCompressEncryptAppender(m_file, std::move(reader), m_level, keyBytes, keyLength);
    else if (m_compress)
        reader = Readers::CreateCompressAppender(m_file, std::move(reader), m_level);
    else if (m_encrypt)
        reader = Readers::CreateEncryptReader(m_file, std::move(reader), keyBytes, keyLength);
    // Creating the reader changes the file, so the address passed in must be the one the item is
    // really written at.
    m_file->SetStartAddress(static_cast<std::uint32_t>(writeAddress));
    return reader;
}

KString CompressEncryptItem::GetName()
{
    return m_file->GetName();
}

} // namespace Projects
