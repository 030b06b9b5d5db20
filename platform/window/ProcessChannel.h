// The datagram socket through which the other processes of the device reach this process's windows, and the
// thread that hands what arrives to the window system.
#pragma once

#include "platform/types.h"
#include "window/RemoteRequest.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace velmora::platform {

class ProcessChannel {
public:
    // Binds "<folder>/<pid>.socket" (0600) once per process and starts the receiving thread.
    static void listen(const std::filesystem::path& folder);
    // ERROR_SUCCESS, ERROR_INVALID_WINDOW_HANDLE when nobody listens there, ERROR_TIMEOUT when the receiver's
    // queue stays full.
    static DWORD send(const std::filesystem::path& folder, pid_t processId, const RemoteRequest& request);

    static std::string socketName(pid_t processId);

private:
    static void receive(int descriptor);
};

} // namespace velmora::platform
