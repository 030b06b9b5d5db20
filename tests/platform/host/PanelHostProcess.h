// The panel host as the tests drive it: a real panel-host process on the current device, with a pipe to its
// standard input and one from its standard output and error (which the main program it starts shares).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::test {

// Generous: the processes start and stop well within this even when every test runs at once.
constexpr std::chrono::milliseconds kProcessWait { 15000 };

class PanelHostProcess {
public:
    // Starts the build's panel-host.
    PanelHostProcess();
    explicit PanelHostProcess(const std::vector<std::string>& argv);
    // Ends the host if it still runs, and any main program left on the device.
    ~PanelHostProcess();
    PanelHostProcess(const PanelHostProcess&) = delete;
    PanelHostProcess& operator=(const PanelHostProcess&) = delete;

    pid_t processId() const { return m_processId; }
    void send(const std::string& command);
    void closeInput();
    void signal(int number);
    // Waits for an output line that begins with prefix, looking only after the line the previous wait found.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds timeout = kProcessWait);
    // Every output line so far.
    const std::vector<std::string>& lines() const { return m_lines; }
    // The exit status as runProgram reports it; none while it still runs after the time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kProcessWait);

private:
    // Reads what arrives within the time; false at the end of the output.
    bool readOutput(std::chrono::milliseconds timeout);

    pid_t m_processId = -1;
    int m_input = -1;
    int m_output = -1;
    std::optional<int> m_exitStatus;
    std::string m_partialLine;
    std::vector<std::string> m_lines;
    size_t m_nextLine = 0;
};

// Makes the current device (TempDevice) ready to run; false when velmora-device init fails.
bool initDevice();
// The process owning the device's main window now; none without one.
std::optional<pid_t> mainProgramProcessId();
// Polls until the condition holds; false when the time ran out first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kProcessWait);
// Whether the process runs; one that has ended but was not collected yet does not.
bool processRunning(pid_t processId);
// Makes a window of the test process the device's foreground window; false when it did not become it.
bool takeForeground();
// The path of a program of the build.
std::string buildProgram(const std::string& name);

} // namespace velmora::test
