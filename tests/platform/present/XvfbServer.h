// A private X server (Xvfb) for one test: started on a free display number of its own choosing, with the given
// depth, and stopped with the object.
#pragma once

#include <string>
#include <sys/types.h>

namespace velmora::test {

class XvfbServer {
public:
    // The installed server, or empty.
    static std::string program();

    explicit XvfbServer(int depth);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& display() const { return m_display; }

private:
    pid_t m_processId = -1;
    std::string m_display;
};

} // namespace velmora::test
