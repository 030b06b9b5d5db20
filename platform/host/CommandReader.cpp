/*
 * Turns lines of standard input into messages posted to the keeper window. On its own thread,
 * run() waits for input and stop signals together, cuts the input into lines and gives each to
 * handleLine(), which looks up the panel message and posts it. blockStopSignals() has to come
 * before any thread is made: a signal left unblocked would take its default action and end the
 * process instead of reaching the descriptor.
 */
#include "host/CommandReader.h"

#include "framework/host/HostMessages.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

std::string_view trimmed(std::string_view text)
{
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Owns the signal descriptor the reader waits on beside its input.
class SignalDescriptor {
public:
    SignalDescriptor()
    {
        sigset_t signals = stopSignals();
        // On failure this stays -1, and run() then waits for input alone.
        m_descriptor = signalfd(-1, &signals, SFD_CLOEXEC);
    }
    ~SignalDescriptor()
    {
        if (m_descriptor >= 0) close(m_descriptor);
    }
    SignalDescriptor(const SignalDescriptor&) = delete;
    SignalDescriptor& operator=(const SignalDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

} // namespace

void CommandReader::blockStopSignals()
{
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// m_thread is declared after m_keeperWindow and so is initialised last; run() can rely on the
// window being set.
CommandReader::CommandReader(HWND keeperWindow)
    : m_keeperWindow(keeperWindow)
    , m_thread([this] { run(); })
{
}

CommandReader::~CommandReader()
{
    // Blocks until run() has ended, which takes a "quit", the end of input, a stop signal or an
    // input error.
    m_thread.join();
}

UINT CommandReader::panelMessageOf(std::string_view line)
{
    std::string_view command = trimmed(line);
    if (command == "start") return kMessageStart;
    if (command == "focus") return kMessageFocus;
    if (command == "relayout") return kMessageRelayout;
    if (command == "quit") return kMessageStop;
    return 0;
}

void CommandReader::run()
{
    SignalDescriptor signals;
    std::string pending;
    for (;;) {
        pollfd waits[2] = { { STDIN_FILENO, POLLIN, 0 }, { signals.get(), POLLIN, 0 } };
        if (poll(waits, signals.get() >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A stop signal goes ahead of input that is ready at the same time. Without a descriptor
        // poll() skips this entry, and revents keeps its initial 0.
        if (waits[1].revents != 0) break;
        char buffer[512];
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        // One read may bring several lines or part of one. "sta" followed by "rt\nfo" runs "start"
        // and leaves "fo" waiting for its end.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            // handleLine() has already posted the stop message, so this returns without reaching
            // the post below.
            if (!handleLine(std::string_view(pending).substr(0, end))) return;
        }
    }
    post(kMessageStop);
}

bool CommandReader::handleLine(std::string_view line)
{
    if (trimmed(line).empty()) return true;
    UINT panelMessage = panelMessageOf(line);
    if (panelMessage == 0) {
        // The line is a view with no terminating zero, hence the explicit length.
        std::fprintf(stderr, "panel-host: unknown command \"%.*s\" (commands: start, focus, relayout, quit)\n",
            static_cast<int>(line.size()), line.data());
        return true;
    }
    post(panelMessage);
    return panelMessage != kMessageStop;
}

void CommandReader::post(UINT panelMessage)
{
    // Posting does not wait for the window, so the panel's work is done on the thread that owns it
    // and not on the reader's.
    PostMessageW(m_keeperWindow, kCommandMessage, panelMessage, 0);
}
