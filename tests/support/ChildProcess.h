// A helper process of the tests with pipes to its standard input and output, started without the platform so
// that the platform's view of it is that of any other process.
#pragma once

#include <chrono>
#include <optional>

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora::test {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t processId() const { return m_processId; }
    // The next line of its output without the line end; empty when it ended or said nothing for 20 s.
    std::string readLine();
    // The next line, or none when it ended or said nothing within the wait.
    std::optional<std::string> nextLine(std::chrono::milliseconds wait);
    void writeLine(const std::string& line);
    void closeInput();
    void kill();
    // Waits until it has ended, leaving it unreaped: a zombie, as a killed child is until its parent waits.
    void waitUntilEnded();
    // Its wait status.
    int wait();
    // Closes its input, which ends a well-behaved child, gives it the grace time and then kills it: its wait status.
    int finish(std::chrono::milliseconds grace);

private:
    pid_t m_processId = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffered;
    bool m_reaped = false;
    int m_status = 0;
};

}  // namespace velmora::test
