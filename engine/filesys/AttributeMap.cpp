#include "engine/filesys/AttributeMap.h"

#include <algorithm>
#include <functional>

namespace FileSys {

AttributeMap::~AttributeMap()
{
    Clear();
}

std::vector<AttributeMap::Entry>::iterator AttributeMap::LowerBound(const AttributeKey* key)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const Entry& entry, const AttributeKey* k) {
        return std::less<const AttributeKey*>()(entry.first, k);
    });
}

bool AttributeMap::Insert(const AttributeKey* key, IAttribute* attribute)
{
    auto it = LowerBound(key);
    if (it != m_entries.end() && it->first == key)
        return false;
    m_entries.insert(it, Entry(key, attribute));
    return true;
}

bool AttributeMap::Erase(const AttributeKey* key)
{
    auto it = LowerBound(key);
    if (it == m_entries.end() || it->first != key)
        return false;
    IAttribute* attribute = it->second;
    m_entries.erase(it);
    delete attribute;
    return true;
}

IAttribute* AttributeMap::Get(const AttributeKey* key) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void AttributeMap::Clear()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (Entry& entry : entries)
        delete entry.second;
}

} // namespace FileSys
