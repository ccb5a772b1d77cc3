/*
 * Implements the nodes of the in-memory tree: a common part shared through a template, and the
 * directories and files built on it. A directory holds its children in two places, the array
 * m_children and the ordered set m_waiting, where a child that cannot simply go to the end of the
 * array waits. Settle merges the set into the array, and whatever hands out positions or walks the
 * children calls it first. m_inNameOrder tells whether comparing a name with the last child alone
 * can prove it absent; Sort and unchecked adds clear it.
 */
#include "engine/filesys/FSObjectImpl.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/support/base/SafeMergeSort.h"

namespace FileSys {

namespace {

// Copies up to the field's 260 units; the record is zeroed beforehand. A
// host's record may sit at any address, so only bytes are copied.
void CopyText(void* field, const KString& text)
{
    // A shorter text is ended by the zeros already in the record.
    const int units = std::min(text.GetLength(), 260);
    std::memcpy(field, text.WideStr(), static_cast<std::size_t>(units) * sizeof(char16_t));
}

// The folder's path as GetPath gives it without its first backslash, cut
// like CopyText, written straight into the record: a listing asks for it
// once per entry.
void CopyParentPath(void* field, const FSObject& folder)
{
    // For a folder A in a nameless root the path is "\\A", so total is 3. The walk puts "A" at
    // position 2 (unit 1) and its backslash at position 1 (unit 0); the root's backslash at
    // position 0 is dropped, which leaves "\A".
    constexpr std::size_t kUnits = 260;
    std::size_t total = 0;
    for (const FSObject* object = &folder; object; object = object->GetParent())
        total += 1 + static_cast<std::size_t>(object->GetName().GetLength());
    // Each ancestor's backslash and name, from the end of the path back;
    // position p of the path lands in unit p - 1 of the field.
    auto* units = static_cast<unsigned char*>(field);
    auto put = [&](std::size_t at, const char16_t* text, std::size_t count) {
        // Clips the piece to positions 1 to 260: position 0 is the dropped first backslash, and
        // anything past 260 has no unit in the field. A piece that straddles a bound is copied in
        // part.
        const std::size_t from = std::max<std::size_t>(at, 1);
        const std::size_t to = std::min(at + count, kUnits + 1);
        if (from < to)
            std::memcpy(units + (from - 1) * sizeof(char16_t), text + (from - at), (to - from) * sizeof(char16_t));
    };
    std::size_t end = total;
    for (const FSObject* object = &folder; object; object = object->GetParent()) {
        const KString& name = object->GetName();
        const std::size_t length = static_cast<std::size_t>(name.GetLength());
        put(end - length, name.WideStr(), length);
        static constexpr char16_t kSeparator = u'\\';
        put(end - length - 1, &kSeparator, 1);
        end -= length + 1;
    }
}

// Names are told apart as the host's file system does, by case too;
// children still sort as a reader that ignores case lists them, names
// that differ only in case side by side.
bool NameLess(const std::unique_ptr<FSObject>& child, const KString& name)
{
    // Case only breaks ties, so two names rank equal only when they are identical. Look-ups rely
    // on this: after a binary search one test for equality settles whether the name is there.
    const int order = child->GetName().CompareNoCase(name);
    return order < 0 || (order == 0 && child->GetName() < name);
}

} // namespace

// ---- common part -------------------------------------------------------

template <class Base>
bool FSObjectImpl<Base>::SetAttribute(const AttributeKey* key, std::unique_ptr<IAttribute> attribute)
{
    return m_attributes.Insert(key, std::move(attribute));
}

template <class Base>
bool FSObjectImpl<Base>::RemoveAttribute(const AttributeKey* key)
{
    return m_attributes.Erase(key);
}

template <class Base>
IAttribute* FSObjectImpl<Base>::GetAttribute(const AttributeKey* key) const
{
    return m_attributes.Get(key);
}

template <class Base>
std::uint32_t FSObjectImpl<Base>::GetAttributes() const
{
    return m_attributeBits;
}

template <class Base>
bool FSObjectImpl<Base>::SetAttributes(std::uint32_t bits)
{
    m_attributeBits = bits;
    return true;
}

template <class Base>
void FSObjectImpl<Base>::SetIgnoreFileExist(std::uint8_t flag)
{
    m_ignoreFileExist = flag;
}

template <class Base>
std::uint8_t FSObjectImpl<Base>::GetIgnoreFileExist() const
{
    return m_ignoreFileExist;
}

template <class Base>
FileTimes FSObjectImpl<Base>::GetTimes() const
{
    return m_times;
}

template <class Base>
void FSObjectImpl<Base>::SetTimes(const FileTimes& times)
{
    m_times = times;
}

template <class Base>
void FSObjectImpl<Base>::SetUserParam(std::uint32_t value)
{
    m_userParam = value;
}

template <class Base>
std::uint32_t FSObjectImpl<Base>::GetUserParam() const
{
    return m_userParam;
}

template <class Base>
const KString& FSObjectImpl<Base>::GetName() const
{
    return m_name;
}

template <class Base>
KString FSObjectImpl<Base>::GetPath() const
{
    // Parents can only be followed upwards, so the chain is collected first and then written from
    // the root down.
    std::vector<const FSObject*> chain;
    for (const FSObject* object = this; object; object = object->GetParent())
        chain.push_back(object);
    KString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += u'\\';
        path += (*it)->GetName();
    }
    return path;
}

template <class Base>
Directory* FSObjectImpl<Base>::GetParent()
{
    return m_parent;
}

template <class Base>
const Directory* FSObjectImpl<Base>::GetParent() const
{
    return m_parent;
}

template <class Base>
void FSObjectImpl<Base>::Clear()
{
    m_attributes.Clear();
}

template <class Base>
void FSObjectImpl<Base>::SetParent(Directory* parent)
{
    m_parent = parent;
}

template <class Base>
void FSObjectImpl<Base>::SetName(const KString& name)
{
    m_name = name;
}

template <class Base>
const AttributeMap& FSObjectImpl<Base>::GetAttributeMap() const
{
    return m_attributes;
}

// Must run before a caller sets its own fields, since it zeroes the whole record. An object
// without a parent keeps an empty FilePath.
template <class Base>
void FSObjectImpl<Base>::FillCommonEntry(FileEntry& entry) const
{
    std::memset(&entry, 0, sizeof(entry));
    CopyText(entry.FileName, m_name);
    if (m_parent)
        CopyParentPath(entry.FilePath, *m_parent);
    // Equal times (the usual case) are turned into local time once.
    entry.DateTime = PackedDateFromTime(m_times.modification);
    entry.CreationTime =
        m_times.creation == m_times.modification ? entry.DateTime : PackedDateFromTime(m_times.creation);
    // When access equals creation but not modification, two conversions serve three fields.
    entry.AccessTime = m_times.access == m_times.modification ? entry.DateTime
                       : m_times.access == m_times.creation   ? entry.CreationTime
                                                              : PackedDateFromTime(m_times.access);
    entry.Attrib = m_attributeBits;
    entry.UserParam = m_userParam;
}

// The template's members are defined in this source file, so both bases are instantiated here for
// other sources to link against.
template class FSObjectImpl<Directory>;
template class FSObjectImpl<File>;

// ---- directories -------------------------------------------------------

DirectoryImpl::DirectoryImpl(const FileTimes& times, std::uint32_t attributes)
    : FSObjectImpl<Directory>(times, attributes)
{
}

// Spelled out to fix the order: the attributes belong to the base class and would otherwise be
// destroyed after the children.
DirectoryImpl::~DirectoryImpl()
{
    m_attributes.Clear();
    DeleteChildren();
}

void DirectoryImpl::DeleteChildren()
{
    // Emptied before the children go, so none of them sees a half-cleared
    // parent.
    Children children;
    children.swap(m_children);
    // Waiting children are owned as well, so both containers must be emptied; the children die
    // when these locals go out of scope.
    decltype(m_waiting) waiting;
    waiting.swap(m_waiting);
}

// The overloads let the set be searched with a plain name, without building an object for it. All
// three must agree with NameLess, because Settle merges the set and the array by that one order.
bool DirectoryImpl::NameOrder::operator()(const std::unique_ptr<FSObject>& a, const std::unique_ptr<FSObject>& b) const
{
    return NameLess(a, b->GetName());
}

bool DirectoryImpl::NameOrder::operator()(const std::unique_ptr<FSObject>& a, const KString& b) const
{
    return NameLess(a, b);
}

bool DirectoryImpl::NameOrder::operator()(const KString& a, const std::unique_ptr<FSObject>& b) const
{
    // The operands are swapped against NameLess, so a positive result means that the name comes
    // first.
    const int order = b->GetName().CompareNoCase(a);
    return order > 0 || (order == 0 && a < b->GetName());
}

// Looks in both containers instead of settling, so a run of adds does not merge the array each
// time. The match includes case: "readme" is not found when only "README" exists.
bool DirectoryImpl::HasChild(const KString& name) const
{
    if (!KnownNotAmongChildren(name)) {
        auto position = std::lower_bound(m_children.begin(), m_children.end(), name, NameLess);
        if (position != m_children.end() && (*position)->GetName() == name)
            return true;
    }
    return m_waiting.find(name) != m_waiting.end();
}

bool DirectoryImpl::SortsAfterLastChild(const KString& name) const
{
    return m_children.empty() || NameLess(m_children.back(), name);
}

// The last child proves a name absent only if the whole array is in name order. This says nothing
// about the waiting children.
bool DirectoryImpl::KnownNotAmongChildren(const KString& name) const
{
    return m_inNameOrder && SortsAfterLastChild(name);
}

// Merges two runs: with A, C, E in the array and B, D waiting, B is taken out and A moved ahead of
// it, then D with C ahead of it, and E follows at the end. It changes the containers even from
// const methods and invalidates iterators, so concurrent readers need a lock too.
void DirectoryImpl::Settle() const
{
    if (m_waiting.empty())
        return;
    Children merged;
    // Room for all is reserved before any child moves, so a failed allocation leaves both
    // containers as they were.
    merged.reserve(m_children.size() + m_waiting.size());
    auto next = m_children.begin();
    while (!m_waiting.empty()) {
        // Elements of a set are const; extracting the node is what allows the owning pointer to be
        // moved out.
        auto node = m_waiting.extract(m_waiting.begin());
        while (next != m_children.end() && NameLess(*next, node.value()->GetName()))
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(node.value()));
    }
    while (next != m_children.end())
        merged.push_back(std::move(*next++));
    m_children.swap(merged);
}

std::uint64_t DirectoryImpl::GetSize() const
{
    // A child is in exactly one of the two containers, so the sum is right without a merge.
    return m_children.size() + m_waiting.size();
}

int DirectoryImpl::IsFile() const
{
    return 0;
}

// Children are added again by name, so the copy comes out in name order even if Sort had
// rearranged this directory. Attributes come last, and CopyAttributes leaves alone those the copy
// already has.
void DirectoryImpl::CloneContentInto(DirectoryImpl& copy) const
{
    Settle();
    copy.SetUserParam(m_userParam);
    copy.m_children.reserve(m_children.size());
    for (const auto& child : m_children)
        copy.AddChild(child->GetName(), child->Clone());
    CopyAttributes(*this, copy);
}

std::unique_ptr<FSObject> DirectoryImpl::CloneObject() const
{
    // The name is not copied; the copy gets one when a directory adopts it through AddChild.
    auto copy = std::make_unique<DirectoryImpl>(m_times, m_attributeBits | kAttributeDirectory);
    CloneContentInto(*copy);
    return copy;
}

void DirectoryImpl::Clear()
{
    m_attributes.Clear();
    DeleteChildren();
}

Directory* DirectoryImpl::AsDirectory()
{
    return this;
}

const Directory* DirectoryImpl::AsDirectory() const
{
    return this;
}

File* DirectoryImpl::AsFile()
{
    return nullptr;
}

const File* DirectoryImpl::AsFile() const
{
    return nullptr;
}

void DirectoryImpl::GetFileEntry(FileEntry& entry) const
{
    FillCommonEntry(entry);
    // SetAttributes stores bits as given and may have dropped this one, so it is put back for the
    // host.
    entry.Attrib |= kAttributeDirectory;
    // Without this attribute the address and size stay at the zeros FillCommonEntry left.
    if (auto* alloc = dynamic_cast<const DirectoryAllocAttr*>(GetAttribute(&kDirectoryAllocAttrKey))) {
        entry.Address = alloc->extent;
        entry.FileSize = alloc->length;
    }
}

// The iterator must point at a child of this directory and be taken after the latest add or
// removal, since both can invalidate it. The child keeps its name.
std::unique_ptr<FSObject> DirectoryImpl::RemoveChild(iterator child)
{
    // Moved out first, because erasing a slot that still owned the child would delete it.
    std::unique_ptr<FSObject> object = std::move(*child.slot());
    m_children.erase(child.slot());
    object->SetParent(nullptr);
    return object;
}

bool DirectoryImpl::AddChild(const KString& name, std::unique_ptr<FSObject> child)
{
    if (!child)
        return false;
    child->SetParent(this);
    if (child->GetIgnoreFileExist()) {
        // Unchecked: appended as it comes.
        Settle();
        // The appended name may break the order, so the last child no longer proves anything.
        // Children that waited were merged just before, which keeps them ahead of this one.
        m_inNameOrder = false;
        child->SetName(name);
        m_children.push_back(std::move(child));
        return true;
    }
    // Names that sort after the last child (the usual case when a sorted
    // listing is added) are new and go to the end at once; others are made
    // unique and wait in order.
    if (m_waiting.empty() && KnownNotAmongChildren(name)) {
        // The set has to be empty for this shortcut, since a waiting child might bear the same
        // name. Adding A, C, B, D appends A and C, leaves B waiting and then D too; the next walk
        // yields A, B, C, D.
        child->SetName(name);
        m_children.push_back(std::move(child));
        return true;
    }
    // With "a.txt" and "New_a.txt" present, another "a.txt" becomes "New_New_a.txt". Each round
    // lengthens the name, so the loop ends. "A.txt" beside "a.txt" is left as it is.
    KString placed = name;
    while (HasChild(placed))
        placed = KString(u"New_") + placed;
    // The name must be final before the insert, because the set orders its children by it.
    child->SetName(placed);
    // Asked again because the prefix may have moved the name: a second "Abc" becomes "New_Abc",
    // which sorts after "Abc" and can be appended.
    if (m_waiting.empty() && SortsAfterLastChild(placed))
        m_children.push_back(std::move(child));
    else
        m_waiting.insert(std::move(child));
    return true;
}

// Both ends settle, but after the first call nothing waits, so a begin and end pair refers to the
// same array. Adding children during a walk breaks that.
Directory::iterator DirectoryImpl::begin()
{
    Settle();
    return iterator(m_children.begin());
}

Directory::const_iterator DirectoryImpl::begin() const
{
    Settle();
    return const_iterator(m_children.begin());
}

Directory::iterator DirectoryImpl::end()
{
    Settle();
    return iterator(m_children.end());
}

Directory::const_iterator DirectoryImpl::end() const
{
    Settle();
    return const_iterator(m_children.end());
}

Directory::iterator DirectoryImpl::Find(const KString& name)
{
    const auto found = std::as_const(*this).Find(name);
    // The const search has already settled the array, so its offset is valid for the mutable one.
    return iterator(m_children.begin() + (found.slot() - m_children.cbegin()));
}

Directory::const_iterator DirectoryImpl::Find(const KString& name) const
{
    Settle();
    // A name after the last child (a sorted listing being read) is no child.
    if (KnownNotAmongChildren(name))
        return end();
    // Only the first child not less than the name can be equal to it.
    auto position = std::lower_bound(m_children.begin(), m_children.end(), name, NameLess);
    if (position != m_children.end() && (*position)->GetName() == name)
        return const_iterator(position);
    return end();
}

FSObject* DirectoryImpl::FindByPath(KString path)
{
    if (path.IsEmpty())
        return this;
    // Drops the leading backslash unseen and adds a closing one, so each component ends in a
    // separator and the search for it always succeeds. "\A\B" becomes "A\B\": A is found and
    // entered, then B is returned because nothing follows.
    path = path.Mid(1);
    path += u'\\';
    Directory* current = this;
    int start = 0;
    for (;;) {
        const int separator = path.Find(u'\\', start);
        const KString component = path.Mid(start, separator - start);
        auto found = current->Find(component);
        if (found == current->end())
            return nullptr;
        start = separator + 1;
        if (start >= path.GetLength())
            return *found;
        // A file in the middle of a path has nothing below it, so the search fails there.
        current = (*found)->AsDirectory();
        if (!current)
            return nullptr;
    }
}

// Also null when the name belongs to a directory; GetDirectory does the same for a file.
File* DirectoryImpl::GetFile(const KString& name)
{
    auto found = Find(name);
    return found == end() ? nullptr : (*found)->AsFile();
}

Directory* DirectoryImpl::GetDirectory(const KString& name)
{
    auto found = Find(name);
    return found == end() ? nullptr : (*found)->AsDirectory();
}

void DirectoryImpl::Sort(const LessFunction& less)
{
    Settle();
    // If the comparison throws, the order is unchanged and only the shortcut is lost.
    m_inNameOrder = false;
    // The children move only once the order is known, so a throwing
    // comparison leaves them all in place.
    const std::size_t count = m_children.size();
    std::vector<FSObject*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = m_children[i].get();
    SafeMergeSort(order, [&less](FSObject* a, FSObject* b) { return less(a, b); });
    // order holds every child meanwhile.
    for (std::size_t i = 0; i < count; ++i)
        static_cast<void>(m_children[i].release());
    // All slots were released first because a reset deletes what its slot still owns: turning X, Y
    // into Y, X in one pass would delete X while order still lists it.
    for (std::size_t i = 0; i < count; ++i)
        m_children[i].reset(order[i]);
}

// ---- files -------------------------------------------------------------

FileImpl::FileImpl(const KString& sourcePath, const FileTimes& times, std::uint32_t attributes, std::uint64_t size)
    : FSObjectImpl<File>(times, attributes), m_sourcePath(sourcePath), m_size(size)
{
}

std::uint64_t FileImpl::GetSize() const
{
    return m_size;
}

int FileImpl::IsFile() const
{
    return 1;
}

// Whatever the constructor does not take is set afterwards. As with directories, the name is left
// to AddChild.
std::unique_ptr<FSObject> FileImpl::CloneObject() const
{
    auto copy = std::make_unique<FileImpl>(m_sourcePath, m_times, m_attributeBits, m_size);
    copy->SetStartAddress(m_startAddress);
    copy->SetUserParam(m_userParam);
    CopyAttributes(*this, *copy);
    return copy;
}

Directory* FileImpl::AsDirectory()
{
    return nullptr;
}

const Directory* FileImpl::AsDirectory() const
{
    return nullptr;
}

File* FileImpl::AsFile()
{
    return this;
}

const File* FileImpl::AsFile() const
{
    return this;
}

void FileImpl::GetFileEntry(FileEntry& entry) const
{
    // Comes first, as it would wipe the fields set below.
    FillCommonEntry(entry);
    CopyText(entry.FileOrigin, m_sourcePath);
    entry.Address = m_startAddress;
    entry.FileSize = m_size;
}

const KString& FileImpl::GetSourcePath() const
{
    return m_sourcePath;
}

std::uint32_t FileImpl::GetStartAddress() const
{
    return m_startAddress;
}

bool FileImpl::IsSourcePathEmpty() const
{
    return m_sourcePath.IsEmpty();
}

void FileImpl::SetStartAddress(std::uint32_t sector)
{
    m_startAddress = sector;
}

void FileImpl::SetSize(std::uint64_t size)
{
    m_size = size;
}

// ---- factories and helpers ---------------------------------------------

std::unique_ptr<Directory> NewDirectory(const FileTimes& times, std::uint32_t attributes)
{
    return std::make_unique<DirectoryImpl>(times, attributes | kAttributeDirectory);
}

std::unique_ptr<File> NewFile(const KString& sourcePath, const FileTimes& times, std::uint32_t attributes,
                              std::uint64_t size)
{
    return std::make_unique<FileImpl>(sourcePath, times, attributes, size);
}

// The directory itself is not counted. With a file and a subdirectory holding one more file, kind
// 1 gives 2 when recursive and 1 otherwise.
std::uint32_t CountChildren(const Directory& directory, int kind, bool recursive)
{
    std::uint32_t count = 0;
    for (const FSObject* child : directory) {
        if (child->IsFile() == kind)
            ++count;
        if (recursive)
            if (const Directory* sub = child->AsDirectory())
                count += CountChildren(*sub, kind, true);
    }
    return count;
}

void CopyAttributes(const FSObject& from, FSObject& to)
{
    for (const auto& [key, attribute] : from.GetAttributeMap()) {
        // Checked before cloning, to spare a copy that SetAttribute would only refuse and destroy.
        if (to.GetAttribute(key))
            continue;
        to.SetAttribute(key, attribute->Clone());
    }
}

} // namespace FileSys
