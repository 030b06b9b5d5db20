#include "HelperProcess.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora::test {

HelperProcess::HelperProcess(const std::string& className, const std::string& title)
{
    int pipeDescriptors[2];
    if (pipe2(pipeDescriptors, O_CLOEXEC) != 0) return;
    std::string program = std::string(VELMORA_TEST_BIN_DIR) + "/window-test-helper";
    std::vector<char*> arguments { program.data(), const_cast<char*>(className.c_str()),
        const_cast<char*>(title.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeDescriptors[1], STDOUT_FILENO);
    int spawned = posix_spawn(&m_processId, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeDescriptors[1]);
    m_output = pipeDescriptors[0];
    if (spawned != 0) {
        m_processId = -1;
        return;
    }
    std::string ready = readLine();
    uintptr_t handle = 0;
    unsigned thread = 0;
    if (std::sscanf(ready.c_str(), "ready %" SCNxPTR " %u", &handle, &thread) == 2) {
        m_window = reinterpret_cast<HWND>(handle);
        m_threadId = thread;
    }
}

HelperProcess::~HelperProcess()
{
    kill();
    wait();
    if (m_output >= 0) close(m_output);
}

std::string HelperProcess::readLine()
{
    for (;;) {
        size_t end = m_buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        pollfd waiting { m_output, POLLIN, 0 };
        if (m_output < 0 || poll(&waiting, 1, 20000) <= 0) return "";
        char buffer[512];
        ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got <= 0) return "";
        m_buffered.append(buffer, static_cast<size_t>(got));
    }
}

void HelperProcess::kill()
{
    if (m_processId > 0 && !m_reaped) ::kill(m_processId, SIGKILL);
}

void HelperProcess::waitUntilEnded()
{
    if (m_processId <= 0 || m_reaped) return;
    siginfo_t info {};
    waitid(P_PID, static_cast<id_t>(m_processId), &info, WEXITED | WNOWAIT);
}

int HelperProcess::wait()
{
    if (m_processId <= 0) return -1;
    if (!m_reaped) {
        int status = 0;
        waitpid(m_processId, &status, 0);
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return m_status;
}

} // namespace velmora::test
