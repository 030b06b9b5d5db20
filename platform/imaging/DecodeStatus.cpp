/*
 * Translates a decoding outcome into an HRESULT; exceeding a budget and running out of memory give
 * the same code.
 */
#include "imaging/DecodeStatus.h"

namespace velmora::platform {

HRESULT toHresult(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::ok:
        return S_OK;
    case DecodeStatus::unknownFormat:
        return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    case DecodeStatus::damaged:
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    case DecodeStatus::unsupported:
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    case DecodeStatus::tooLarge:
    case DecodeStatus::outOfMemory:
        return E_OUTOFMEMORY;
    }
    // Reached only by a value outside the enumeration.
    return E_UNEXPECTED;
}

} // namespace velmora::platform
