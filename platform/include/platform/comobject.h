// The one way this platform writes component objects: an atomic reference count and QueryInterface over the
// interfaces a class lists.
#pragma once

#include "platform/com.h"

#include <atomic>
#include <new>

namespace velmora::platform {

// Each interface in the list must name its identifier (interfaceId) and, unless it is IUnknown, the interface
// it extends (BaseInterface); QueryInterface then answers every identifier along each chain. IUnknown is
// answered with the first interface of the list, so every caller gets the same identity pointer.
template <typename... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        void* found = nullptr;
        ((found = matchInterface<Interfaces>(static_cast<Interfaces*>(this), iid)) || ...);
        if (!found) found = findExtraInterface(iid);
        *object = found;
        if (!found) return E_NOINTERFACE;
        static_cast<IUnknown*>(found)->AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        ULONG remaining = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0) delete this;
        return remaining;
    }

protected:
    // A new object holds one reference, owned by its creator.
    ComObject() = default;
    virtual ~ComObject() = default;

    // For identifiers outside the interface chains, such as an event interface that an IDispatch serves. The
    // pointer given back must be one of the object's interfaces; QueryInterface adds the reference.
    virtual void* findExtraInterface(REFIID iid) { return nullptr; }

private:
    template <typename Interface> static void* matchInterface(Interface* self, REFIID iid)
    {
        if (iid == Interface::interfaceId) return self;
        if constexpr (requires { typename Interface::BaseInterface; }) {
            return matchInterface<typename Interface::BaseInterface>(self, iid);
        } else {
            return nullptr;
        }
    }

    std::atomic<ULONG> m_references { 1 };
};

// A creator for the class table: makes a Class and hands out the asked interface, so registering a class is
// registerComClass(CLSID_X, &createComObject<X>).
template <typename Class> HRESULT createComObject(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    Class* instance = new (std::nothrow) Class();
    if (!instance) return E_OUTOFMEMORY;
    HRESULT result = instance->QueryInterface(iid, object);
    instance->Release();
    return result;
}

} // namespace velmora::platform
