// The window test helper running as a process of its own, with its output read line by line.
#pragma once

#include "support/ChildProcess.h"

#include "platform/window.h"

#include <string>
#include <sys/types.h>

namespace velmora::test {

class HelperProcess {
public:
    HelperProcess(const std::string& className, const std::string& title = "");

    pid_t processId() const { return m_child.processId(); }
    // Its window and thread, from its "ready" line; null when it never became ready.
    HWND window() const { return m_window; }
    DWORD threadId() const { return m_threadId; }
    // The next line of output, without its end; empty when it ended or said nothing for 20 s.
    std::string readLine() { return m_child.readLine(); }
    void kill() { m_child.kill(); }
    // Waits until it has ended, leaving it unreaped: a zombie, as a killed child is until its parent waits.
    void waitUntilEnded() { m_child.waitUntilEnded(); }
    // Its exit status (128 + signal when it was killed).
    int wait();

private:
    ChildProcess m_child;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

} // namespace velmora::test
