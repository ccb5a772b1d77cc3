#include "engine/filesys/AttributeMap.h"

#include <algorithm>
#include <functional>

namespace FileSys {

std::vector<AttributeMap::Entry>::iterator AttributeMap::LowerBound(const AttributeKey* key)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const Entry& entry, const AttributeKey* k) {
        return std::less<const AttributeKey*>()(entry.first, k);
    });
}

bool AttributeMap::Insert(const AttributeKey* key, std::unique_ptr<IAttribute> attribute)
{
    if (!attribute)
        return false;
    auto it = LowerBound(key);
    if (it != m_entries.end() && it->first == key)
        return false;
    // Every object of a large tree carries a map: grow by one, not double.
    if (m_entries.size() == m_entries.capacity()) {
        const auto at = it - m_entries.begin();
        m_entries.reserve(m_entries.size() + 1);
        it = m_entries.begin() + at;
    }
    m_entries.insert(it, Entry(key, std::move(attribute)));
    return true;
}

bool AttributeMap::Erase(const AttributeKey* key)
{
    auto it = LowerBound(key);
    if (it == m_entries.end() || it->first != key)
        return false;
    // Out of the map before it is destroyed: its destructor may look back.
    std::unique_ptr<IAttribute> attribute = std::move(it->second);
    m_entries.erase(it);
    return true;
}

IAttribute* AttributeMap::Get(const AttributeKey* key) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == key)
            return entry.second.get();
    return nullptr;
}

void AttributeMap::Clear()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
}

} // namespace FileSys
