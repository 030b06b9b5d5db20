// The local socket through which the device tool reaches the presentation of a main program:
// "<runtime folder>/screen-<pid>.socket", a sequenced-packet socket that only the device's user may use.
#pragma once

#include "kernel/FileDescriptor.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace velmora::platform {

class PresentSocket {
public:
    static std::string name(pid_t processId);

    // Binds and listens (0600); an invalid descriptor when that fails.
    static FileDescriptor listen(const std::filesystem::path& folder, pid_t processId);
    // Removes the socket file; no other live process can have bound a name with this process's pid.
    static void remove(const std::filesystem::path& folder, pid_t processId);
    // An invalid descriptor with errno set when nobody listens there.
    static FileDescriptor connect(const std::filesystem::path& folder, pid_t processId);

    // One packet, with a descriptor attached when attached >= 0. False when the packet did not go whole.
    static bool send(int socket, const void* bytes, size_t size, int attached = -1);
    // One packet into buffer; its size, 0 at the peer's end, -1 on an error. A descriptor that came with it is
    // put into attached (any packet may carry one; a receiver that wants none just lets it close).
    static ssize_t receive(int socket, void* buffer, size_t size, FileDescriptor& attached);
    // The peer of a connected socket runs as this process's user.
    static bool peerIsOwnUser(int socket);
};

} // namespace velmora::platform
