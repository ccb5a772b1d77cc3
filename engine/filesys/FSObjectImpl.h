#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "engine/filesys/FSObject.h"

namespace FileSys {

// The fields and operations that directories and files share.
template <class Base>
class FSObjectImpl : public Base {
public:
    FSObjectImpl(const FileTimes& times, std::uint32_t attributes) : m_times(times), m_attributeBits(attributes) {}
    FSObjectImpl(const FSObjectImpl&) = delete;
    FSObjectImpl& operator=(const FSObjectImpl&) = delete;

    bool SetAttribute(const AttributeKey* key, std::unique_ptr<IAttribute> attribute) override;
    bool RemoveAttribute(const AttributeKey* key) override;
    IAttribute* GetAttribute(const AttributeKey* key) const override;
    std::uint32_t GetAttributes() const override;
    bool SetAttributes(std::uint32_t bits) override;
    void SetIgnoreFileExist(std::uint8_t flag) override;
    std::uint8_t GetIgnoreFileExist() const override;
    FileTimes GetTimes() const override;
    void SetTimes(const FileTimes& times) override;
    void SetUserParam(std::uint32_t value) override;
    std::uint32_t GetUserParam() const override;
    const KString& GetName() const override;
    KString GetPath() const override;
    Directory* GetParent() override;
    const Directory* GetParent() const override;
    void Clear() override;
    void SetParent(Directory* parent) override;
    void SetName(const KString& name) override;
    const AttributeMap& GetAttributeMap() const override;

protected:
    // The fields every kind fills alike.
    void FillCommonEntry(FileEntry& entry) const;

    // Small fields last, so that a file's own fields can take the padding
    // (every object of a large tree pays for it).
    KString m_name;
    Directory* m_parent = nullptr;
    FileTimes m_times;
    AttributeMap m_attributes;
    std::uint32_t m_attributeBits;
    std::uint32_t m_userParam = 0;
    std::uint8_t m_ignoreFileExist = 0;
};

class DirectoryImpl : public FSObjectImpl<Directory> {
public:
    DirectoryImpl(const FileTimes& times, std::uint32_t attributes);
    ~DirectoryImpl() override;

    std::uint64_t GetSize() const override;
    int IsFile() const override;
    void Clear() override;
    Directory* AsDirectory() override;
    const Directory* AsDirectory() const override;
    File* AsFile() override;
    const File* AsFile() const override;
    void GetFileEntry(FileEntry& entry) const override;

    std::unique_ptr<FSObject> RemoveChild(iterator child) override;
    bool AddChild(const KString& name, std::unique_ptr<FSObject> child) override;
    iterator begin() override;
    const_iterator begin() const override;
    iterator end() override;
    const_iterator end() const override;
    bool HasChild(const KString& name) const override;
    iterator Find(const KString& name) override;
    const_iterator Find(const KString& name) const override;
    FSObject* FindByPath(KString path) override;
    File* GetFile(const KString& name) override;
    Directory* GetDirectory(const KString& name) override;
    void Sort(const LessFunction& less) override;

protected:
    std::unique_ptr<FSObject> CloneObject() const override;
    // Adds a clone of every child, then copies the attributes.
    void CloneContentInto(DirectoryImpl& copy) const;
    void DeleteChildren();

private:
    // Orders waiting children by name; finds them by name, too.
    struct NameOrder {
        using is_transparent = void;
        bool operator()(const std::unique_ptr<FSObject>& a, const std::unique_ptr<FSObject>& b) const;
        bool operator()(const std::unique_ptr<FSObject>& a, const KString& b) const;
        bool operator()(const KString& a, const std::unique_ptr<FSObject>& b) const;
    };
    // Merges the waiting children into their places.
    void Settle() const;
    bool SortsAfterLastChild(const KString& name) const;
    // Whether no settled child can have the name: the children are in name
    // order and the name sorts after the last, so no search is needed.
    bool KnownNotAmongChildren(const KString& name) const;

    // In name order (but for unchecked appends). Children added out of
    // order wait in m_waiting until the children are next looked at, so
    // adding n children costs O(n log n) in any order; both are mutable
    // because looking merges them.
    mutable Children m_children;
    mutable std::multiset<std::unique_ptr<FSObject>, NameOrder> m_waiting;
    // False once an unchecked append or a caller's sort may have broken the
    // name order; searches then never take the short way.
    bool m_inNameOrder = true;
};

class FileImpl : public FSObjectImpl<File> {
public:
    FileImpl(const KString& sourcePath, const FileTimes& times, std::uint32_t attributes, std::uint64_t size);

    std::uint64_t GetSize() const override;
    int IsFile() const override;
    Directory* AsDirectory() override;
    const Directory* AsDirectory() const override;
    File* AsFile() override;
    const File* AsFile() const override;
    void GetFileEntry(FileEntry& entry) const override;

    const KString& GetSourcePath() const override;
    std::uint32_t GetStartAddress() const override;
    bool IsSourcePathEmpty() const override;
    void SetStartAddress(std::uint32_t sector) override;
    void SetSize(std::uint64_t size) override;

protected:
    std::unique_ptr<FSObject> CloneObject() const override;

private:
    std::uint32_t m_startAddress = 0;
    KString m_sourcePath;
    std::uint64_t m_size;
};

} // namespace FileSys
