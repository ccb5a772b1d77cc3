/*
 * Creates file objects for a session being read, swaps attributes on tree objects, and finds a
 * free name when a directory already holds the one recorded.
 */
#include "engine/filesys/read/TreeBuilding.h"

namespace FileSys {

std::unique_ptr<File> MakeReadFile(const FileTimes& times, std::uint32_t attributes, std::uint64_t size,
                                   std::uint32_t startAddress)
{
    std::unique_ptr<File> file = NewFile(KString(), times, attributes, size);
    file->SetStartAddress(startAddress);
    return file;
}

void ReplaceAttribute(FSObject& object, const AttributeKey* key, std::unique_ptr<IAttribute> attribute)
{
    object.RemoveAttribute(key);
    object.SetAttribute(key, std::move(attribute));
}

// Letter case is ignored in counting, so "a" and "A" share one counter. A candidate the disc
// itself recorded, such as "New_a", is skipped and the next number tried.
KString SessionChildAdder::RepeatName(const KString& name)
{
    // Each candidate is tried once per name: the count only grows.
    std::uint32_t& repeats = m_repeats[name.Upper()];
    for (;;) {
        ++repeats;
        KString candidate = repeats == 1 ? KString(u"New_") + name : KString::Formatted("New_%u_", repeats) + name;
        if (m_directory.Find(candidate) == m_directory.end())
            return candidate;
    }
}

} // namespace FileSys
