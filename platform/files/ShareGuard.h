// Makes checking and taking share locks one step for every process of the device: held while an open, a delete
// or a move looks at the locks of a file and acts on them.
#pragma once

#include "files/UniqueFd.h"

namespace velmora::platform {

class ShareGuard {
public:
    ShareGuard();
    ~ShareGuard();
    ShareGuard(const ShareGuard&) = delete;
    ShareGuard& operator=(const ShareGuard&) = delete;

private:
    UniqueFd m_lockFile;
};

}  // namespace velmora::platform
