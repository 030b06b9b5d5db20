/*
 * Answers that a file is not DRM protected, without opening it.
 */
#include "platform/drm.h"

HRESULT FileDrmIsDRM(LPCWSTR fileName, BOOL* isDrm)
{
    if (!fileName || !isDrm) return E_INVALIDARG;
    *isDrm = FALSE;
    return S_OK;
}
