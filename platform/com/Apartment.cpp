/*
 * Counts COM initializations per thread and holds a thread to the model of its first one until the
 * count is back at zero. Activation asks isComInitializedOnThisThread before it creates anything.
 */
#include "com/Apartment.h"

#include "platform/com.h"

namespace {

constexpr DWORD s_knownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

struct ThreadApartment {
    ULONG initializations = 0;
    DWORD model = COINIT_MULTITHREADED;
};

thread_local ThreadApartment t_apartment;

} // namespace

namespace velmora::platform {

bool isComInitializedOnThisThread()
{
    return t_apartment.initializations > 0;
}

} // namespace velmora::platform

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    if (reserved || (coInit & ~s_knownFlags) != 0) return E_INVALIDARG;
    // Just the apartment bit is compared between calls; the other known flags may differ.
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_apartment.initializations == 0) {
        t_apartment.model = model;
        t_apartment.initializations = 1;
        return S_OK;
    }
    // A refused call is not counted, so the caller must not balance it with CoUninitialize.
    if (t_apartment.model != model) return RPC_E_CHANGED_MODE;
    ++t_apartment.initializations;
    return S_FALSE;
}

void CoUninitialize()
{
    // A surplus call is ignored, since the unsigned count would otherwise wrap.
    if (t_apartment.initializations > 0) --t_apartment.initializations;
}
