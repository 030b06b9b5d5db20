/*
 * Sets up both ends of a local packet socket named after a process, and carries single packets
 * that may bring a file descriptor along. Listening and connecting build the same address from the
 * folder and the process id, so the two sides meet without exchanging anything else. Calls
 * interrupted by a signal are repeated for connecting, sending and receiving. Sockets are returned
 * as owning FileDescriptor objects, while send and receive work on a borrowed number.
 */
#include "present/PresentSocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace velmora::platform {

namespace {

constexpr int s_backlog = 8;

// O_PATH is enough, since the descriptor serves only as a starting point for paths.
FileDescriptor openFolder(const std::filesystem::path& folder)
{
    return FileDescriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Through the folder's descriptor, so a deep device root never meets the 108-byte limit of socket addresses.
sockaddr_un addressIn(const FileDescriptor& folder, const std::string& name)
{
    // The path looks like "/proc/self/fd/7/screen-1234.socket". It resolves only while the
    // folder's descriptor is open, so callers keep that until bind or connect has returned.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder.get(), name.c_str());
    return address;
}

} // namespace

std::string PresentSocket::name(pid_t processId)
{
    return "screen-" + std::to_string(processId) + ".socket";
}

FileDescriptor PresentSocket::listen(const std::filesystem::path& folder, pid_t processId)
{
    FileDescriptor directory = openFolder(folder);
    FileDescriptor listening(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!directory.valid() || !listening.valid()) return {};
    std::string file = name(processId);
    // What an ended process with this pid left behind would block the bind.
    unlinkat(directory.get(), file.c_str(), 0);
    sockaddr_un address = addressIn(directory, file);
    // The mode is narrowed between bind and listen: until listen succeeds, connection attempts are
    // refused, so nobody gets in under the wider mode.
    if (bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || fchmodat(directory.get(), file.c_str(), 0600, 0) != 0 || ::listen(listening.get(), s_backlog) != 0)
        return {};
    return listening;
}

void PresentSocket::remove(const std::filesystem::path& folder, pid_t processId)
{
    FileDescriptor directory = openFolder(folder);
    if (directory.valid()) unlinkat(directory.get(), name(processId).c_str(), 0);
}

FileDescriptor PresentSocket::connect(const std::filesystem::path& folder, pid_t processId)
{
    FileDescriptor directory = openFolder(folder);
    FileDescriptor connection(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!directory.valid() || !connection.valid()) return {};
    sockaddr_un address = addressIn(directory, name(processId));
    int result;
    do {
        result = ::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return {};
    return connection;
}

bool PresentSocket::send(int socket, const void* bytes, size_t size, int attached)
{
    iovec vector { const_cast<void*>(bytes), size };
    msghdr header {};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    // Aligned for cmsghdr because the control header is written directly into this array.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (attached >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* message = CMSG_FIRSTHDR(&header);
        message->cmsg_level = SOL_SOCKET;
        message->cmsg_type = SCM_RIGHTS;
        message->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(message), &attached, sizeof(int));
    }
    ssize_t sent;
    do {
        // With MSG_NOSIGNAL a peer that has gone gives an error here instead of a SIGPIPE, which
        // would by default end the process.
        sent = sendmsg(socket, &header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

ssize_t PresentSocket::receive(int socket, void* buffer, size_t size, FileDescriptor& attached)
{
    iovec vector { buffer, size };
    msghdr header {};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    // The descriptor is handed to attached before the truncation check, so it has an owner even
    // when the packet is refused below.
    for (cmsghdr* message = CMSG_FIRSTHDR(&header); message != nullptr; message = CMSG_NXTHDR(&header, message)) {
        if (message->cmsg_level != SOL_SOCKET || message->cmsg_type != SCM_RIGHTS) continue;
        int descriptor;
        std::memcpy(&descriptor, CMSG_DATA(message), sizeof descriptor);
        attached = FileDescriptor(descriptor);
    }
    // What did not fit in the buffers is lost, so a cut packet counts as an error rather than as a
    // short one.
    if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return -1;
    return got;
}

bool PresentSocket::peerIsOwnUser(int socket)
{
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid();
}

} // namespace velmora::platform
