// The tree operations the session readers share beyond the file tree's own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/filesys/FSObject.h"

namespace FileSys {

// A file of a read session: no source, its size and where its data start.
std::unique_ptr<File> MakeReadFile(const FileTimes& times, std::uint32_t attributes, std::uint64_t size,
                                   std::uint32_t startAddress);
// Attaches the attribute, replacing one under the same key.
void ReplaceAttribute(FSObject& object, const AttributeKey* key, std::unique_ptr<IAttribute> attribute);

// Adds the children of one directory as a session is read. A disc may
// repeat a name any number of times (or leave names empty, which then all
// collide); each repeat gets "New_" in front, later ones "New_2_",
// "New_3_" and so on, counted per name, so that a directory of thousands
// of equal names costs one lookup per record instead of a search that
// grows with every repeat.
class SessionChildAdder {
public:
    explicit SessionChildAdder(Directory& directory) : m_directory(directory) {}

    template <class Object>
    Object* Add(const KString& name, std::unique_ptr<Object> child)
    {
        if (m_directory.Find(name) == m_directory.end())
            return AdoptChild(m_directory, name, std::move(child));
        return AdoptChild(m_directory, RepeatName(name), std::move(child));
    }

private:
    // A name for a repeat of one already present.
    KString RepeatName(const KString& name);

    Directory& m_directory;
    std::map<KString, std::uint32_t> m_repeats; // upper-cased name -> repeats named so far
};

} // namespace FileSys
