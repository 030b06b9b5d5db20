// The open keys of this process: HKEY values that name a key of a hive until RegCloseKey.
#pragma once

#include <memory>

#include "platform/types.h"
#include "registry/Hive.h"

namespace velmora::platform {

class KeyHandleTable {
public:
    static HKEY insert(std::shared_ptr<Hive> hive, Hive::KeyId key);
    // The hive and key a handle names: an open handle, or one of the predefined roots on the current device's
    // hive. ERROR_INVALID_HANDLE for anything else.
    static LONG resolve(HKEY handle, std::shared_ptr<Hive>& hive, Hive::KeyId& key);
    // ERROR_INVALID_HANDLE when the handle is not open; closing a root does nothing.
    static LONG close(HKEY handle);
};

}  // namespace velmora::platform
