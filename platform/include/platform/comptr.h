// An owning interface pointer, so that no path forgets a Release.
#pragma once

#include "platform/com.h"

#include <cstddef>
#include <utility>

namespace velmora::platform {

template <typename Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Shares the caller's pointer: adds a reference of its own.
    explicit ComPtr(Interface* pointer)
        : m_pointer(pointer)
    {
        if (m_pointer) m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other)
        : ComPtr(other.m_pointer)
    {
    }
    ComPtr(ComPtr&& other) noexcept
        : m_pointer(std::exchange(other.m_pointer, nullptr))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Takes over a reference the caller already holds.
    static ComPtr adopt(Interface* pointer)
    {
        ComPtr result;
        result.m_pointer = pointer;
        return result;
    }

    // Gives the reference away.
    Interface* detach() { return std::exchange(m_pointer, nullptr); }

    void reset()
    {
        if (Interface* old = std::exchange(m_pointer, nullptr)) old->Release();
    }

    // For out parameters: drops what is held and lets the callee store a new reference.
    Interface** address()
    {
        reset();
        return &m_pointer;
    }
    void** voidAddress() { return reinterpret_cast<void**>(address()); }

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    template <typename Other> HRESULT queryInterface(ComPtr<Other>& target) const
    {
        if (!m_pointer) return E_POINTER;
        return m_pointer->QueryInterface(Other::interfaceId, target.voidAddress());
    }

private:
    Interface* m_pointer = nullptr;
};

} // namespace velmora::platform
