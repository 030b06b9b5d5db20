/*
 * Runs an Xvfb process for as long as an object lives. The constructor spawns it with a pipe, on
 * which the server reports its display number once it is ready, and blocks until that line is
 * complete. Any failure leaves the display name empty instead of throwing, so callers check
 * display() first. The destructor stops the process and waits for its end.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora::test {

namespace {

constexpr int s_displayDescriptor = 3;
// In milliseconds, and for each character of the number, not for the whole start.
constexpr int s_startWait = 20000;

} // namespace

std::string XvfbServer::program()
{
    for (const char* candidate : { "/usr/bin/Xvfb", "/usr/local/bin/Xvfb" }) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

XvfbServer::XvfbServer(int depth)
{
    std::string server = program();
    int numberPipe[2];
    // Close-on-exec keeps the pipe's own descriptors out of the server; the copy made by dup2
    // below does not inherit that flag.
    if (server.empty() || pipe2(numberPipe, O_CLOEXEC) != 0) return;
    // The server writes the display number it found free to the descriptor it is given.
    std::vector<std::string> argv { server, "-displayfd", std::to_string(s_displayDescriptor), "-screen", "0",
        "1280x1024x" + std::to_string(depth), "-nolisten", "tcp", "-noreset" };
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, numberPipe[1], s_displayDescriptor);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&m_processId, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's writing end closed, read returns 0 if the server dies early, and the loop
    // below ends without waiting for the time limit.
    close(numberPipe[1]);
    if (spawned != 0) {
        m_processId = -1;
        close(numberPipe[0]);
        return;
    }
    std::string number;
    pollfd entry { numberPipe[0], POLLIN, 0 };
    char character;
    while (poll(&entry, 1, s_startWait) > 0 && read(numberPipe[0], &character, 1) == 1 && character != '\n')
        number.push_back(character);
    close(numberPipe[0]);
    if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    // Without this check kill would get -1, which signals every process the user may signal.
    if (m_processId < 0) return;
    kill(m_processId, SIGTERM);
    int status = 0;
    waitpid(m_processId, &status, 0);
}

} // namespace velmora::test
