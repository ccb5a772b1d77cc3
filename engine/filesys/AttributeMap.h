#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/filesys/IAttribute.h"

namespace FileSys {

// The attributes of one object, at most one per key, ordered by key
// identity. Objects carry only a handful, so a sorted array beats a tree.
class AttributeMap {
public:
    using Entry = std::pair<const AttributeKey*, std::unique_ptr<IAttribute>>;

    AttributeMap() = default;
    AttributeMap(const AttributeMap&) = delete;
    AttributeMap& operator=(const AttributeMap&) = delete;

    // Takes the attribute and returns true; false (the attribute is
    // destroyed) when the key is present or the attribute is null.
    bool Insert(const AttributeKey* key, std::unique_ptr<IAttribute> attribute);
    // Deletes the attribute; false when absent.
    bool Erase(const AttributeKey* key);
    IAttribute* Get(const AttributeKey* key) const;
    // Deletes every attribute.
    void Clear();

    bool IsEmpty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry>::iterator LowerBound(const AttributeKey* key);

    std::vector<Entry> m_entries;
};

} // namespace FileSys
