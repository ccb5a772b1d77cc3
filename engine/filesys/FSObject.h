#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/filesys/AttributeMap.h"
#include "engine/filesys/FileEntry.h"
#include "engine/filesys/FileTimes.h"
#include "engine/filesys/IAttribute.h"
#include "engine/support/text/KString.h"

namespace FileSys {

class Directory;
class File;

// Windows attribute bits kept on every object.
inline constexpr std::uint32_t kAttributeHidden = 0x2;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;

// A node of an in-memory file system: a directory or a file. A directory
// owns its children, an object its attributes, and whoever made a root owns
// the root; ownership moves only through std::unique_ptr, plain pointers
// are borrowed.
class FSObject {
public:
    // Deletes every attribute; a directory then deletes every child.
    virtual ~FSObject() = default;

    // Takes the attribute and returns true; false when the key is present or
    // the attribute is null (the offered attribute is then destroyed).
    virtual bool SetAttribute(const AttributeKey* key, std::unique_ptr<IAttribute> attribute) = 0;
    // Deletes the attribute under the key; false when absent.
    virtual bool RemoveAttribute(const AttributeKey* key) = 0;
    virtual IAttribute* GetAttribute(const AttributeKey* key) const = 0;
    // Directory: number of children; file: byte size.
    virtual std::uint64_t GetSize() const = 0;
    // 0 for a directory, 1 for a file.
    virtual int IsFile() const = 0;
    // Deep copy, without a parent.
    std::unique_ptr<FSObject> Clone() const { return CloneObject(); }
    virtual std::uint32_t GetAttributes() const = 0;
    // Replaces the bits as given and returns true.
    virtual bool SetAttributes(std::uint32_t bits) = 0;
    // When set, Directory::AddChild appends the object unchecked.
    virtual void SetIgnoreFileExist(std::uint8_t flag) = 0;
    virtual std::uint8_t GetIgnoreFileExist() const = 0;
    virtual FileTimes GetTimes() const = 0;
    virtual void SetTimes(const FileTimes& times) = 0;
    virtual void SetUserParam(std::uint32_t value) = 0;
    virtual std::uint32_t GetUserParam() const = 0;
    virtual const KString& GetName() const = 0;
    // Backslash and name of the object and of each ancestor, root included:
    // a root gives "\", a child A of the root "\\A".
    virtual KString GetPath() const = 0;
    virtual Directory* GetParent() = 0;
    virtual const Directory* GetParent() const = 0;
    // Deletes every attribute; a directory also deletes every child.
    virtual void Clear() = 0;
    virtual Directory* AsDirectory() = 0;
    virtual const Directory* AsDirectory() const = 0;
    virtual File* AsFile() = 0;
    virtual const File* AsFile() const = 0;
    // Zeroes and fills the host record.
    virtual void GetFileEntry(FileEntry& entry) const = 0;
    virtual void SetParent(Directory* parent) = 0;
    virtual void SetName(const KString& name) = 0;
    // Every attribute in key order (for copying them).
    virtual const AttributeMap& GetAttributeMap() const = 0;

protected:
    // What Clone does. Named apart so that a class which is also an
    // attribute (its Clone copies the attribute side) can override both.
    virtual std::unique_ptr<FSObject> CloneObject() const = 0;
};

// Walks a directory's owned children and yields each as a borrowed plain
// pointer, so loops and look-ups never touch the owning pointers.
template <class Slot>
class ChildIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FSObject*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = FSObject*;

    ChildIterator() = default;
    explicit ChildIterator(Slot slot) : m_slot(slot) {}
    // iterator to const_iterator.
    template <class Other>
    requires std::convertible_to<Other, Slot> ChildIterator(const ChildIterator<Other>& other) : m_slot(other.slot()) {}

    FSObject* operator*() const { return m_slot->get(); }
    FSObject* operator[](difference_type n) const { return m_slot[n].get(); }
    ChildIterator& operator++()
    {
        ++m_slot;
        return *this;
    }
    ChildIterator operator++(int) { return ChildIterator(m_slot++); }
    ChildIterator& operator--()
    {
        --m_slot;
        return *this;
    }
    ChildIterator operator--(int) { return ChildIterator(m_slot--); }
    ChildIterator& operator+=(difference_type n)
    {
        m_slot += n;
        return *this;
    }
    ChildIterator& operator-=(difference_type n)
    {
        m_slot -= n;
        return *this;
    }
    friend ChildIterator operator+(ChildIterator it, difference_type n) { return it += n; }
    friend ChildIterator operator+(difference_type n, ChildIterator it) { return it += n; }
    friend ChildIterator operator-(ChildIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const ChildIterator& a, const ChildIterator& b) { return a.m_slot - b.m_slot; }
    friend bool operator==(const ChildIterator& a, const ChildIterator& b) { return a.m_slot == b.m_slot; }
    friend auto operator<=>(const ChildIterator& a, const ChildIterator& b) { return a.m_slot <=> b.m_slot; }

    // The owning slot underneath (for the directory itself).
    Slot slot() const { return m_slot; }

private:
    Slot m_slot{};
};

// A folder: children kept in case-insensitive name order.
class Directory : public FSObject {
public:
    using Children = std::vector<std::unique_ptr<FSObject>>;
    using iterator = ChildIterator<Children::iterator>;
    using const_iterator = ChildIterator<Children::const_iterator>;
    // May carry state (the host's ordering callback and its context).
    using LessFunction = std::function<bool(const FSObject* a, const FSObject* b)>;

    // Detaches the child (parent cleared, nothing deleted) and hands it to
    // the caller.
    virtual std::unique_ptr<FSObject> RemoveChild(iterator child) = 0;
    // Adopts the child under the name, keeping the order; a name already
    // present (in any case) gets "New_" in front until it is unique. A
    // child whose ignore-existing flag is set is appended unchecked. False
    // (nothing added) for a null child.
    virtual bool AddChild(const KString& name, std::unique_ptr<FSObject> child) = 0;
    virtual iterator begin() = 0;
    virtual const_iterator begin() const = 0;
    virtual iterator end() = 0;
    virtual const_iterator end() const = 0;
    // Whether a child has the name (in any case); cheaper than Find while
    // children are being added.
    virtual bool HasChild(const KString& name) const = 0;
    // Case-insensitive binary search; end() when absent.
    virtual iterator Find(const KString& name) = 0;
    virtual const_iterator Find(const KString& name) const = 0;
    // "" gives this directory, \A\B the object B below A; a lone "\" or a
    // trailing backslash find nothing.
    virtual FSObject* FindByPath(KString path) = 0;
    virtual File* GetFile(const KString& name) = 0;
    virtual Directory* GetDirectory(const KString& name) = 0;
    // Reorders the children by a caller's comparison. Stable, and safe with
    // a comparison that is not a strict order.
    virtual void Sort(const LessFunction& less) = 0;
};

// A file: where its bytes come from, its size and its place on the medium.
class File : public FSObject {
public:
    // Empty for a file with no source on disk.
    virtual const KString& GetSourcePath() const = 0;
    virtual std::uint32_t GetStartAddress() const = 0;
    virtual bool IsSourcePathEmpty() const = 0;
    virtual void SetStartAddress(std::uint32_t sector) = 0;
    virtual void SetSize(std::uint64_t size) = 0;
};

// A new directory with the bits OR 0x10, no name, no parent, no children.
std::unique_ptr<Directory> NewDirectory(const FileTimes& times, std::uint32_t attributes);
// A new file with the bits unchanged.
std::unique_ptr<File> NewFile(const KString& sourcePath, const FileTimes& times, std::uint32_t attributes,
                              std::uint64_t size);
// AddChild for a caller that goes on using the child: the added object, or
// null when it was refused.
template <class Object>
Object* AdoptChild(Directory& parent, const KString& name, std::unique_ptr<Object> child)
{
    Object* added = child.get();
    return parent.AddChild(name, std::move(child)) ? added : nullptr;
}

// Children whose IsFile equals kind (0 directories, 1 files), with every
// subdirectory's count added when recursive.
std::uint32_t CountChildren(const Directory& directory, int kind, bool recursive);
// Copies each attribute of from into to unless to holds that key.
void CopyAttributes(const FSObject& from, FSObject& to);

} // namespace FileSys
