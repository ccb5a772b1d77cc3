#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/support/errors/EngineErrors.h"

namespace RavIZA {

// Items handed to the host by number. A handle is the item's slot in an
// append-only array: slots are never reused, so a stale handle can never
// reach a newer item. Safe to use from several threads.
template <class Item>
class HandleRegistry {
public:
    std::int32_t Add(std::unique_ptr<Item> item)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_slots.push_back(std::move(item));
        ++m_live;
        return static_cast<std::int32_t>(m_slots.size() - 1);
    }

    // A copy of the item, or nothing for an unknown or released handle.
    std::optional<Item> Find(std::int32_t handle)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!Valid(handle))
            return std::nullopt;
        return *m_slots[static_cast<std::size_t>(handle)];
    }

    // 0, or 490 for an unknown or already released handle.
    int Release(std::int32_t handle)
    {
        std::unique_ptr<Item> gone;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!Valid(handle))
            return ErrInvalidHandle;
        gone = std::move(m_slots[static_cast<std::size_t>(handle)]);
        --m_live;
        return ErrNone;
    }

    std::size_t LiveCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_live;
    }

private:
    bool Valid(std::int32_t handle) const
    {
        return handle >= 0 && static_cast<std::size_t>(handle) < m_slots.size() &&
               m_slots[static_cast<std::size_t>(handle)] != nullptr;
    }

    std::mutex m_lock;
    std::vector<std::unique_ptr<Item>> m_slots;
    std::size_t m_live = 0;
};

} // namespace RavIZA
