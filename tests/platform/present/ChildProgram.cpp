#include "ChildProgram.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velmora::test {

ChildProgram::ChildProgram(const std::vector<std::string>& argv)
{
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int spawned = posix_spawn(&m_processId, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProgram::~ChildProgram()
{
    finish();
    close(m_output);
}

bool ChildProgram::readMore(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry { m_output, POLLIN, 0 };
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(m_output, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_buffered.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = m_buffered.find('\n')) != std::string::npos) {
        m_lines.push_back(m_buffered.substr(0, end));
        m_buffered.erase(0, end + 1);
    }
    return true;
}

std::optional<std::vector<std::string>> ChildProgram::linesThrough(
    const std::string& last, std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto found = std::find(m_lines.begin(), m_lines.end(), last);
        if (found != m_lines.end()) {
            std::vector<std::string> taken(m_lines.begin(), found + 1);
            m_lines.erase(m_lines.begin(), found + 1);
            return taken;
        }
        if (!readMore(deadline)) return std::nullopt;
    }
}

std::optional<std::string> ChildProgram::nextLine(std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (m_lines.empty()) {
        if (!readMore(deadline)) return std::nullopt;
    }
    std::string line = m_lines.front();
    m_lines.erase(m_lines.begin());
    return line;
}

int ChildProgram::finish()
{
    if (m_processId < 0) return m_status;
    if (m_input >= 0) close(m_input);
    m_input = -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t ended = 0;
    while ((ended = waitpid(m_processId, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(m_processId, SIGKILL);
        waitpid(m_processId, &status, 0);
    }
    m_processId = -1;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
}

} // namespace velmora::test
