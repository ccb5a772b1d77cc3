#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// A thread-safe reference count kept inside the object. Only KRefPtr
// touches it, so the object is deleted exactly once, by the last pointer,
// through the pointer's own type: a class used through a base pointer
// gives that base a virtual destructor (this one adds no virtual table).
class KRefCounted {
public:
    KRefCounted() = default;
    KRefCounted(const KRefCounted&) = delete;
    KRefCounted& operator=(const KRefCounted&) = delete;

    // The number of pointers holding the object (for logs and tests).
    std::int32_t UseCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    ~KRefCounted() = default;

private:
    template <class T>
    friend class KRefPtr;

    void AddReference() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference.
    bool DropReference() const { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    mutable std::atomic<std::int32_t> m_refCount{0};
};

// A shared owner of a KRefCounted object. Plain pointers to the object may
// be lent out, but only a KRefPtr keeps it alive.
template <class T>
class KRefPtr {
public:
    KRefPtr() = default;
    KRefPtr(std::nullptr_t) {}
    explicit KRefPtr(T* object) : m_object(object) { Retain(); }
    KRefPtr(const KRefPtr& other) : m_object(other.m_object) { Retain(); }
    KRefPtr(KRefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    KRefPtr(const KRefPtr<U>& other) : m_object(other.get())
    {
        Retain();
    }
    template <class U>
    KRefPtr(KRefPtr<U>&& other) noexcept : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    ~KRefPtr() { reset(); }

    KRefPtr& operator=(KRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    void reset()
    {
        T* object = std::exchange(m_object, nullptr);
        if (object && static_cast<const KRefCounted*>(object)->DropReference())
            delete object;
    }

    T* get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const KRefPtr& a, const KRefPtr& b) { return a.m_object == b.m_object; }

private:
    template <class U>
    friend class KRefPtr;

    void Retain() const
    {
        if (m_object)
            static_cast<const KRefCounted*>(m_object)->AddReference();
    }

    T* m_object = nullptr;
};

// Makes a counted object held by its first pointer.
template <class T, class... Args>
KRefPtr<T> KMakeRef(Args&&... args)
{
    return KRefPtr<T>(new T(std::forward<Args>(args)...));
}
