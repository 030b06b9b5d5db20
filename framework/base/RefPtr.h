// A holder of one reference to a RefObject-derived object.
#pragma once

#include "framework/base/RefObject.h"

#include <type_traits>
#include <utility>

template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object)
        : m_object(object)
    {
        if (m_object) m_object->addRef();
    }
    RefPtr(const RefPtr& other)
        : RefPtr(other.m_object)
    {
    }
    template <class U>
    RefPtr(const RefPtr<U>& other)
        : RefPtr(other.get())
    {
    }
    ~RefPtr()
    {
        if (m_object) m_object->release();
    }

    RefPtr& operator=(const RefPtr& other) { return assign(other.m_object); }
    RefPtr& operator=(T* object) { return assign(object); }

    // The new object gains its reference before the old one loses its own, so assigning an object to its
    // own holder never deletes it.
    RefPtr& assign(T* object)
    {
        if (object) object->addRef();
        T* previous = std::exchange(m_object, object);
        if (previous) previous->release();
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

template <class T, class U> bool operator==(const RefPtr<T>& first, const RefPtr<U>& second)
{
    return first.get() == second.get();
}

// Map entries of the framework: {key, RefPtr} pairs, each holding its own reference.
template <class Key, class T> std::pair<Key, RefPtr<T>> makeRefPtrPair(const Key& key, const RefPtr<T>& object)
{
    return { key, object };
}

template <class Key, class T>
std::pair<std::remove_const_t<Key>, RefPtr<T>> copyRefPtrPair(const std::pair<Key, RefPtr<T>>& entry)
{
    return { entry.first, entry.second };
}
