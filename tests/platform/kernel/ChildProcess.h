// A helper process of the tests with pipes to its standard input and output, started without the platform so
// that the platform's view of it is that of any other process.
#pragma once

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
    void writeLine(const std::string& line);
    void closeInput();
    void kill();
    // Its wait status.
    int wait();

private:
    pid_t m_processId = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffered;
    bool m_reaped = false;
};

}  // namespace velmora::test
