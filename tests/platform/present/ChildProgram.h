// A program of the tests running as a process of its own: its standard input stays open until the test ends it,
// and its output is read line by line.
#pragma once

#include "support/ChildProcess.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::test {

class ChildProgram {
public:
    explicit ChildProgram(const std::vector<std::string>& argv);
    ~ChildProgram();

    pid_t processId() const { return m_child.processId(); }
    // The lines since the last call up to and including the first that equals last; none when it did not come
    // within the wait (the lines read stay for the next call).
    std::optional<std::vector<std::string>> linesThrough(
        const std::string& last, std::chrono::milliseconds wait = std::chrono::seconds(20));
    // The next line not taken yet; none when none came within the wait.
    std::optional<std::string> nextLine(std::chrono::milliseconds wait = std::chrono::seconds(20));
    // Closes its input, which ends it, and waits for it: its exit status.
    int finish();

private:
    ChildProcess m_child;
    std::vector<std::string> m_lines;
};

} // namespace velmora::test
