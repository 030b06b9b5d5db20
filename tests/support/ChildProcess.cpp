/*
 * Starts a program with two pipes as its standard input and output, talks to it line by line and
 * collects its wait status. Output is read in blocks into a buffer that is kept between calls, and
 * lines are cut from it. The flag m_reaped is shared by the methods that signal or wait: once it
 * is set, they leave the process id alone and answer from the stored status. Destruction closes
 * both pipes, then kills and reaps a child that was not collected yet.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velmora::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int input[2];
    int output[2];
    // The close-on-exec flag drops the four original ends in the new program, which keeps only the
    // copies made by dup2. Otherwise it would hold the write end of its own input and never read
    // an end of file there.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    int error = posix_spawn(&m_processId, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent lets go of the child's ends. While it held output[1], reading m_output could not
    // report the end of the output.
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (error != 0) throw std::runtime_error("posix_spawn failed");
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (m_output >= 0) close(m_output);
    if (!m_reaped) {
        kill();
        wait();
    }
}

std::string ChildProcess::readLine()
{
    return nextLine(std::chrono::seconds(20)).value_or(std::string());
}

std::optional<std::string> ChildProcess::nextLine(std::chrono::milliseconds wait)
{
    // One deadline covers the whole call, so output arriving in small pieces does not extend the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        size_t end = m_buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buffer[4096];
        ssize_t got = read(m_output, buffer, sizeof buffer);
        // Text after the last line end stays in m_buffered and is not returned when the output
        // ends.
        if (got <= 0) return std::nullopt;
        m_buffered.append(buffer, static_cast<size_t>(got));
    }
}

void ChildProcess::writeLine(const std::string& line)
{
    std::string text = line + "\n";
    if (write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("write to the child failed");
}

void ChildProcess::closeInput()
{
    if (m_input >= 0) close(m_input);
    m_input = -1;
}

void ChildProcess::kill()
{
    // After reaping, the system may give the same id to another process, which must not get the
    // signal.
    if (!m_reaped) ::kill(m_processId, SIGKILL);
}

void ChildProcess::waitUntilEnded()
{
    if (m_reaped) return;
    siginfo_t info {};
    // WNOWAIT leaves the status to be collected, so a later wait() or finish() still gets it.
    waitid(P_PID, static_cast<id_t>(m_processId), &info, WEXITED | WNOWAIT);
}

int ChildProcess::finish(std::chrono::milliseconds grace)
{
    closeInput();
    if (m_reaped) return m_status;
    auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG, 0 means still running, so the child is looked at every 10 ms until the grace
    // time is over.
    while ((ended = waitpid(m_processId, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended != m_processId) {
        kill();
        return wait();
    }
    m_reaped = true;
    m_status = status;
    return status;
}

int ChildProcess::wait()
{
    if (m_reaped) return m_status;
    int status = 0;
    // A signal handled by this process can interrupt the call, which is then repeated.
    while (waitpid(m_processId, &status, 0) < 0 && errno == EINTR) { }
    m_reaped = true;
    m_status = status;
    return status;
}

}  // namespace velmora::test
