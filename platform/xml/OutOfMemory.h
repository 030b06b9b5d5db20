// Component methods never let an exception out: a failed allocation becomes E_OUTOFMEMORY at the interface.
#pragma once

#include "platform/types.h"

#include <new>

namespace velmora::platform {

template <typename Body> HRESULT failOnOutOfMemory(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace velmora::platform
