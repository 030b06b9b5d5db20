// The kernel object behind a file handle: the open descriptor (with its share locks) and the access granted.
#pragma once

#include "files/UniqueFd.h"
#include "kernel/HandleTable.h"

namespace velmora::platform {

class FileObject : public KernelObject {
public:
    FileObject(UniqueFd fd, DWORD access)
        : m_fd(std::move(fd))
        , m_access(access)
    {
    }

    int fd() const { return m_fd.get(); }
    bool grants(DWORD access) const { return (m_access & access) == access; }

private:
    UniqueFd m_fd;
    DWORD m_access;
};

}  // namespace velmora::platform
