/*
 * Forks a child that moves into a new network namespace, sets up its loopback interface and runs
 * the check there, so the caller's own network stays as it was. The child reports only through its
 * exit status, which the parent turns into a result, an empty optional or an exception.
 */
#include "IsolatedNetwork.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace velmora::test {

namespace {

enum ChildStatus { CheckPassed = 0, CheckFailed = 1, NoNamespace = 2, NoSetUp = 3 };

bool bringLoopbackUp(int socket)
{
    // The flags are read first and written back with IFF_UP added, so the others keep their
    // values.
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(socket, SIOCGIFFLAGS, &request) != 0) return false;
    request.ifr_flags |= IFF_UP;
    return ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
}

bool addAddress(int socket, int number, const std::string& address)
{
    ifreq request {};
    // Each address gets a label of its own, "lo:0" for the first and "lo:1" for the second, so
    // that setting one does not replace another.
    std::string label = "lo:" + std::to_string(number);
    std::strncpy(request.ifr_name, label.c_str(), IFNAMSIZ - 1);
    auto* socketAddress = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    socketAddress->sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress->sin_addr) != 1) return false;
    return ::ioctl(socket, SIOCSIFADDR, &request) == 0;
}

[[noreturn]] void runChild(const std::vector<std::string>& extraAddresses, const std::function<bool()>& check)
{
    // This comes before the socket is made, because a socket belongs to the namespace in which it
    // was created. Leaving through _exit runs no exit handlers and flushes no stdio buffers copied
    // from the parent.
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(NoNamespace);
    int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool ready = socket >= 0 && bringLoopbackUp(socket);
    for (std::size_t index = 0; ready && index < extraAddresses.size(); ++index) {
        ready = addAddress(socket, static_cast<int>(index), extraAddresses[index]);
    }
    if (!ready) ::_exit(NoSetUp);
    ::close(socket);
    ::_exit(check() ? CheckPassed : CheckFailed);
}

}  // namespace

std::optional<bool> runInIsolatedNetwork(
    const std::vector<std::string>& extraAddresses, const std::function<bool()>& check)
{
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start the isolated network's process");
    if (child == 0) runChild(extraAddresses, check);
    int status = 0;
    // A child ended by a signal has no exit status to translate, so it is told apart before the
    // switch.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        throw std::runtime_error("the isolated network's process did not end normally");
    }
    switch (WEXITSTATUS(status)) {
    case CheckPassed: return true;
    case CheckFailed: return false;
    case NoNamespace: return std::nullopt;
    default: throw std::runtime_error("the isolated network could not be set up");
    }
}

}  // namespace velmora::test
