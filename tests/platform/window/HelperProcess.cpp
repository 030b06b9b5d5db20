/*
 * Starts the helper program as a child process and takes its window and thread from the first line
 * it prints, which the constructor waits for, so both can be queried as soon as the object exists.
 */
#include "HelperProcess.h"

#include <sys/wait.h>

#include <cinttypes>
#include <cstdio>

namespace velmora::test {

HelperProcess::HelperProcess(const std::string& className, const std::string& title)
    : m_child({ std::string(VELMORA_TEST_BIN_DIR) + "/window-test-helper", className, title })
{
    std::string ready = readLine();
    uintptr_t handle = 0;
    unsigned thread = 0;
    // Both values must parse, or the window stays null and the thread 0.
    if (std::sscanf(ready.c_str(), "ready %" SCNxPTR " %u", &handle, &thread) == 2) {
        m_window = reinterpret_cast<HWND>(handle);
        m_threadId = thread;
    }
}

// An exit with 3 gives 3, an end by SIGKILL (9) gives 137.
int HelperProcess::wait()
{
    int status = m_child.wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace velmora::test
