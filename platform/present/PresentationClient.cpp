/*
 * Finds the process that owns the main window, opens its socket and then trades one packet each
 * way per request. A client comes from connect, which retries for a limited time because the
 * window can exist before the socket does. ask sends the request, polls for the answer and checks
 * its header before any of it reaches the caller, and describe turns the resulting code into
 * words. Failures of the exchange itself and errors reported by the main program come back through
 * the same DWORD.
 */
#include "present/PresentationClient.h"

#include "platform/device.h"
#include "present/MainWindow.h"
#include "present/PresentSocket.h"

#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

namespace velmora::platform {

namespace {

// A main program that has just made its window may not listen yet.
constexpr std::chrono::milliseconds s_connectWait { 2000 };
constexpr std::chrono::milliseconds s_connectRetry { 20 };

} // namespace

// problem is filled in before anything is tried and holds text after a success too, so the
// returned optional tells the outcome.
std::optional<PresentationClient> PresentationClient::connect(std::string* problem)
{
    *problem = "no main program runs on this device";
    std::optional<std::filesystem::path> folder = runtimeFolder();
    HWND main = FindWindowW(MainWindow::s_className, nullptr);
    DWORD processId = 0;
    if (!folder || main == nullptr || GetWindowThreadProcessId(main, &processId) == 0 || processId == 0)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + s_connectWait;
    for (;;) {
        FileDescriptor connection = PresentSocket::connect(*folder, static_cast<pid_t>(processId));
        if (connection.valid()) return PresentationClient(std::move(connection), main);
        // Checked after an attempt, so at least one is made; a window that has gone ends the
        // retries early.
        if (std::chrono::steady_clock::now() >= deadline || !IsWindow(main)) break;
        std::this_thread::sleep_for(s_connectRetry);
    }
    if (IsWindow(main))
        *problem = "the main program (pid " + std::to_string(processId) + ") shows no screen to talk to";
    return std::nullopt;
}

std::string PresentationClient::describe(DWORD error)
{
    switch (error) {
    case ERROR_TIMEOUT:
        return "the main program did not answer in time";
    case ERROR_INVALID_PARAMETER:
        return "the main program refused the request";
    case ERROR_WRITE_FAULT:
        return "the screenshot could not be written";
    case ERROR_PIPE_NOT_CONNECTED:
        return "the main program went away";
    default:
        return "the request failed (error " + std::to_string(error) + ")";
    }
}

DWORD PresentationClient::ask(
    const PresentRequest& request, std::chrono::milliseconds wait, PresentReply* reply, std::string* text, int attached)
{
    if (!PresentSocket::send(m_connection.get(), &request, sizeof request, attached)) return ERROR_PIPE_NOT_CONNECTED;
    pollfd entry { m_connection.get(), POLLIN, 0 };
    int ready;
    // A signal can interrupt poll without an answer or a timeout, so the wait is taken up again.
    do {
        ready = poll(&entry, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return ERROR_TIMEOUT;
    std::vector<char> packet(sizeof(PresentReply) + PresentReply::s_largestText);
    FileDescriptor unwanted;
    ssize_t got = PresentSocket::receive(m_connection.get(), packet.data(), packet.size(), unwanted);
    PresentReply header;
    if (got < static_cast<ssize_t>(sizeof header)) return ERROR_PIPE_NOT_CONNECTED;
    std::memcpy(&header, packet.data(), sizeof header);
    // The size check above must come first, since the unsigned subtraction would wrap for a short
    // packet. With 10 bytes after the header, a textLength of 11 is refused.
    if (header.magic != PresentReply::s_magic || header.textLength > static_cast<size_t>(got) - sizeof header)
        return ERROR_INVALID_DATA;
    if (reply) *reply = header;
    if (text) text->assign(packet.data() + sizeof header, header.textLength);
    return header.error;
}

} // namespace velmora::platform
