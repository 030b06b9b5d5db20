// The process's class-id -> creator table behind CoCreateInstance.
#pragma once

#include "platform/com.h"

#include <cstring>
#include <map>
#include <mutex>

namespace velmora::platform {

class ClassTable {
public:
    // Lives to the end of the process, so threads still creating objects during exit find it.
    static ClassTable& instance();

    HRESULT add(REFCLSID classId, ComClassCreator creator);
    HRESULT remove(REFCLSID classId);
    // Null for a class nobody registered.
    ComClassCreator find(REFCLSID classId) const;

private:
    ClassTable() = default;

    // Any strict order serves a lookup; GUID has no padding, so its bytes are its value.
    struct Order {
        bool operator()(const CLSID& first, const CLSID& second) const
        {
            return std::memcmp(&first, &second, sizeof(CLSID)) < 0;
        }
    };

    mutable std::mutex m_mutex;
    std::map<CLSID, ComClassCreator, Order> m_creators;
};

} // namespace velmora::platform
