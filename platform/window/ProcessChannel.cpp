/*
 * Carries RemoteRequest datagrams between processes through Unix sockets named after the pid in a
 * shared folder. ProcessChannel::listen binds this process's socket and starts a detached thread
 * in receive, which checks each datagram and passes it to RemoteDelivery. ProcessChannel::send
 * opens a new socket for each call and turns the outcome into a Windows error code. Both sides
 * build the address with addressIn, so the folder's descriptor must stay open until bind or sendto
 * has used it.
 */
#include "window/ProcessChannel.h"

#include "kernel/FileDescriptor.h"
#include "window/RemoteDelivery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace velmora::platform {

namespace {

constexpr int s_sendTimeoutSeconds = 2;

// The socket's address through the folder's descriptor, so a deep device root never meets the 108-byte limit.
sockaddr_un addressIn(const FileDescriptor& folder, const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // With descriptor 7 and process 1234 the path is "/proc/self/fd/7/1234.socket", however long
    // the folder's real path is.
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder.get(), name.c_str());
    return address;
}

FileDescriptor openFolder(const std::filesystem::path& folder)
{
    // O_PATH is enough here: the descriptor only serves as a starting point for path lookups and
    // is not read.
    return FileDescriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The sender's user, from the credentials the kernel attaches; -1 when none came.
long senderUser(msghdr& header)
{
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr; control = CMSG_NXTHDR(&header, control)) {
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_CREDENTIALS) continue;
        ucred credentials;
        // Copied out because the data in a control message need not be aligned for a ucred.
        std::memcpy(&credentials, CMSG_DATA(control), sizeof credentials);
        return static_cast<long>(credentials.uid);
    }
    return -1;
}

} // namespace

std::string ProcessChannel::socketName(pid_t processId)
{
    return std::to_string(processId) + ".socket";
}

void ProcessChannel::listen(const std::filesystem::path& folder)
{
    static std::once_flag s_once;
    // Runs once for the process: later calls do nothing, whatever folder they name, and an early
    // return below also counts as that one run.
    std::call_once(s_once, [&folder] {
        FileDescriptor directory = openFolder(folder);
        FileDescriptor socketDescriptor(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!directory.valid() || !socketDescriptor.valid()) return;
        std::string name = socketName(getpid());
        // A socket left by an ended process with this pid would block the bind.
        unlinkat(directory.get(), name.c_str(), 0);
        sockaddr_un address = addressIn(directory, name);
        // Makes the kernel attach the sender's credentials although send passes none. Without it
        // senderUser finds nothing and receive drops every request.
        int passCredentials = 1;
        if (bind(socketDescriptor.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || fchmodat(directory.get(), name.c_str(), 0600, 0) != 0
            || setsockopt(socketDescriptor.get(), SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof passCredentials)
                != 0)
            return;
        // Both live until the process ends; the file goes with it.
        static FileDescriptor* s_socket = new FileDescriptor(std::move(socketDescriptor));
        // On the heap and not deleted, so the exit handler can still read the path while static
        // objects are being destroyed. It is static because atexit takes a plain function, which
        // cannot capture.
        static std::filesystem::path* s_bound = new std::filesystem::path(folder / name);
        std::atexit([] { unlink(s_bound->c_str()); });
        std::thread(receive, s_socket->get()).detach();
    });
}

DWORD ProcessChannel::send(const std::filesystem::path& folder, pid_t processId, const RemoteRequest& request)
{
    FileDescriptor directory = openFolder(folder);
    FileDescriptor socketDescriptor(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!directory.valid() || !socketDescriptor.valid()) return ERROR_INVALID_WINDOW_HANDLE;
    // A receiver that stops reading must not hold the sender for ever.
    timeval timeout { s_sendTimeoutSeconds, 0 };
    setsockopt(socketDescriptor.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_un address = addressIn(directory, socketName(processId));
    ssize_t sent;
    do {
        // A signal that interrupts the wait is no failure, so the call is repeated; each repeat
        // starts the timeout anew.
        sent = sendto(socketDescriptor.get(), &request, sizeof request, MSG_NOSIGNAL,
            reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(sizeof request)) return ERROR_SUCCESS;
    // This is how an expired SO_SNDTIMEO shows. Other failures, such as a missing socket file or
    // one nobody is bound to, count as an invalid window.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ERROR_TIMEOUT;
    return ERROR_INVALID_WINDOW_HANDLE;
}

void ProcessChannel::receive(int descriptor)
{
    for (;;) {
        RemoteRequest request;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec vector { &request, sizeof request };
        // Built anew for each datagram, because recvmsg overwrites the control length and the
        // flags in it.
        msghdr header {};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t got = recvmsg(descriptor, &header, MSG_CMSG_CLOEXEC);
        if (got < 0) {
            // These errors pass, so the loop goes on. Any other one ends the thread, and with it
            // the reception of requests.
            if (errno == EINTR || errno == ENOMEM || errno == ENOBUFS) continue;
            return;
        }
        // The size alone does not reveal a datagram that is too long: it is cut to the 48 bytes of
        // the buffer and got is still 48, but MSG_TRUNC is set.
        if (got != static_cast<ssize_t>(sizeof request) || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) continue;
        // Only processes of the same user are heard. A datagram without credentials gives -1 and
        // is dropped as well.
        if (senderUser(header) != static_cast<long>(geteuid()) || request.magic != RemoteRequest::s_magic) continue;
        RemoteDelivery::deliver(request);
    }
}

} // namespace velmora::platform
