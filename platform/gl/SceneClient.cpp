/*
 * Fetches the scene text from the main program over a packet socket. ask connects, sends a
 * request, reads the fixed-size answer header and then collects text packets until the announced
 * length is reached. One deadline, set at the start, bounds the connection retries and the waits
 * for packets together. The reason for a failure is mostly stored before the step it belongs to,
 * so on success problem still holds text and only the return value tells the result.
 */
#include "gl/SceneClient.h"

#include "gl/SceneRequest.h"
#include "gl/SceneServer.h"
#include "platform/device.h"
#include "platform/window.h"
#include "present/MainWindow.h"
#include "present/PresentSocket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

namespace velmora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The main window exists before its display does.
constexpr std::chrono::milliseconds s_connectRetry { 20 };

// The id of the process owning the main window selects the socket. Once that is known, at least
// one attempt is made, even with no time left.
FileDescriptor connectToMainProgram(Clock::time_point deadline, std::string* problem)
{
    *problem = "no main program runs on this device";
    std::optional<std::filesystem::path> runtime = runtimeFolder();
    HWND main = FindWindowW(MainWindow::s_className, nullptr);
    DWORD processId = 0;
    if (!runtime || main == nullptr || GetWindowThreadProcessId(main, &processId) == 0 || processId == 0) return {};
    std::filesystem::path folder = SceneServer::folderIn(*runtime);
    for (;;) {
        FileDescriptor connection = PresentSocket::connect(folder, static_cast<pid_t>(processId));
        if (connection.valid()) return connection;
        if (Clock::now() >= deadline || !IsWindow(main)) break;
        std::this_thread::sleep_for(s_connectRetry);
    }
    // If the window vanished meanwhile, the first message stays in place.
    if (IsWindow(main)) *problem = "the main program (pid " + std::to_string(processId) + ") shows no scene";
    return {};
}

// One packet, waiting at most until the deadline; its size, or -1.
ssize_t receiveBy(int socket, Clock::time_point deadline, void* buffer, size_t size)
{
    for (;;) {
        // Computed anew on each pass, so interrupted polls do not lengthen the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry { socket, POLLIN, 0 };
        // A negative timeout would make poll wait forever; 0 still picks up a packet that is
        // already there.
        int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        FileDescriptor unwanted;
        return PresentSocket::receive(socket, buffer, size, unwanted);
    }
}

} // namespace

bool SceneClient::ask(std::chrono::milliseconds wait, std::string* listing, std::string* problem)
{
    Clock::time_point deadline = Clock::now() + wait;
    FileDescriptor connection = connectToMainProgram(deadline, problem);
    if (!connection.valid()) return false;
    SceneRequest request;
    *problem = "the main program went away";
    if (!PresentSocket::send(connection.get(), &request, sizeof request)) return false;
    SceneAnswer answer;
    ssize_t got = receiveBy(connection.get(), deadline, &answer, sizeof answer);
    if (got < 0) *problem = "the main program drew no frame in time";
    if (got != static_cast<ssize_t>(sizeof answer)) return false;
    *problem = "the main program's answer was damaged";
    if (answer.magic != SceneAnswer::s_magic || answer.length > SceneAnswer::s_longestText) return false;
    listing->clear();
    std::vector<char> packet(SceneRequest::s_largestPacket);
    // A text of 40000 bytes comes as 16384 + 16384 + 7232; a length of 0 skips the loop and
    // succeeds.
    while (listing->size() < answer.length) {
        got = receiveBy(connection.get(), deadline, packet.data(), packet.size());
        if (got <= 0) return false;
        listing->append(packet.data(), static_cast<size_t>(got));
    }
    return listing->size() == answer.length;
}

} // namespace velmora::platform
