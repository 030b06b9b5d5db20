// Makes checking and taking share locks one step for every process of the device: held while an open, a delete
// or a move looks at the locks of a file and acts on them.
#pragma once

namespace velmora::platform {

class ShareGuard {
public:
    ShareGuard();
    ~ShareGuard();
    ShareGuard(const ShareGuard&) = delete;
    ShareGuard& operator=(const ShareGuard&) = delete;

private:
    // The process's descriptor of the device's lock file while this guard holds its lock; -1 otherwise.
    int m_lockedFile = -1;
};

}  // namespace velmora::platform
