// The contacts as read from the store at log-on; shared read-only by the objects handed out.
#pragma once

#include "platform/pimstore.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora::platform {

struct ContactSnapshot {
    std::vector<std::shared_ptr<const StoredContact>> contacts;
    std::unordered_map<CEOID, size_t> positions;
};

} // namespace velmora::platform
