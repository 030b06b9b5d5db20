/*
 * Runs the panel host as a child process and lets a test talk to it through pipes. Commands go to
 * its standard input, and its output is collected, split into lines and searched by the waiting
 * methods. Output is read only inside those waits, on the caller's thread. The free functions find
 * the main program through its window, poll for conditions and look up whether a process runs.
 */
#include "PanelHostProcess.h"

#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velmora::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
std::chrono::milliseconds remaining(Clock::time_point deadline)
{
    return std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()), std::chrono::milliseconds(0));
}

// Resetting the descriptor makes a second call harmless, so closing the input by hand and again in
// the destructor is fine.
void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// A process ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int statusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

PanelHostProcess::PanelHostProcess()
    : PanelHostProcess({ buildProgram("panel-host") })
{
}

// argv must begin with the path of the program, since posix_spawn does not search PATH. If a pipe
// or the start fails, the process id stays -1 and the other methods find nothing to signal or wait
// for. The pipes are close-on-exec so that the child keeps only the copies made by dup2; holding
// the write end of its own input, it would never see that input end.
PanelHostProcess::PanelHostProcess(const std::vector<std::string>& argv)
{
    int inputPipe[2];
    int outputPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) != 0) return;
    if (pipe2(outputPipe, O_CLOEXEC) != 0) {
        close(inputPipe[0]);
        close(inputPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&m_processId, args[0], &actions, nullptr, args.data(), environ) != 0) m_processId = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here, or reading the output would never reach its end.
    close(inputPipe[0]);
    close(outputPipe[1]);
    m_input = inputPipe[1];
    m_output = outputPipe[0];
    // A host that is gone must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

// The host goes first, so that it cannot act while its main program is being ended. That program
// is not a child of the test, so its end is polled for instead of collected. The test process may
// own the main window itself and must not kill itself then.
PanelHostProcess::~PanelHostProcess()
{
    closeInput();
    if (m_processId > 0 && !m_exitStatus) {
        kill(m_processId, SIGKILL);
        waitForExit(kProcessWait);
    }
    if (std::optional<pid_t> leftOver = mainProgramProcessId(); leftOver && *leftOver != getpid()) {
        kill(*leftOver, SIGKILL);
        waitUntil([&] { return !processRunning(*leftOver); });
    }
    closeDescriptor(m_output);
}

void PanelHostProcess::send(const std::string& command)
{
    std::string line = command + "\n";
    if (m_input >= 0) (void)!write(m_input, line.data(), line.size());
}

void PanelHostProcess::closeInput()
{
    closeDescriptor(m_input);
}

void PanelHostProcess::signal(int number)
{
    if (m_processId > 0) kill(m_processId, number);
}

// Lines that do not match are passed over for good, even when the wait times out, so a later wait
// cannot find them; lines() still has them. Lines already read are searched before the time is
// checked.
std::optional<std::string> PanelHostProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        for (; m_nextLine < m_lines.size(); ++m_nextLine) {
            if (m_lines[m_nextLine].rfind(prefix, 0) == 0) return m_lines[m_nextLine++];
        }
        if (remaining(deadline).count() == 0 || !readOutput(remaining(deadline))) return std::nullopt;
    }
}

// The status is kept because waitpid can collect a process only once; later calls return the
// stored value.
std::optional<int> PanelHostProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_exitStatus || m_processId <= 0) return m_exitStatus;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(m_processId, &status, WNOHANG) == m_processId) {
            m_exitStatus = statusOf(status);
            return m_exitStatus;
        }
        if (remaining(deadline).count() == 0) return std::nullopt;
        // Keep the pipe drained so that the host never blocks writing to it.
        if (!readOutput(std::chrono::milliseconds(20))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// True means only that the output has not ended, also when nothing arrived in time. The end comes
// when every holder of the pipe has closed it, which can be after the host's exit.
bool PanelHostProcess::readOutput(std::chrono::milliseconds timeout)
{
    if (m_output < 0) return false;
    pollfd wait = { m_output, POLLIN, 0 };
    if (poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return true;
    char buffer[4096];
    ssize_t got = read(m_output, buffer, sizeof buffer);
    if (got <= 0) {
        closeDescriptor(m_output);
        return false;
    }
    m_partialLine.append(buffer, static_cast<size_t>(got));
    // Moves complete lines out and keeps the rest for the next read: "ab\ncd" yields "ab" and
    // leaves "cd".
    for (size_t end; (end = m_partialLine.find('\n')) != std::string::npos; m_partialLine.erase(0, end + 1))
        m_lines.push_back(m_partialLine.substr(0, end));
    return true;
}

bool initDevice()
{
    std::string output;
    return runDeviceTool({ "init" }, &output) == 0;
}

std::optional<pid_t> mainProgramProcessId()
{
    HWND mainWindow = FindWindowW(L"RvAutomotivePanelWindowStandalone", nullptr);
    DWORD processId = 0;
    if (mainWindow == nullptr || GetWindowThreadProcessId(mainWindow, &processId) == 0 || processId == 0)
        return std::nullopt;
    return static_cast<pid_t>(processId);
}

// The condition is tested before the time, so it is checked at least once even with a timeout of
// zero.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool processRunning(pid_t processId)
{
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain one, so the last one is taken;
    // the state letter follows after a space. For a process that is gone the file cannot be read
    // and the empty text gives false.
    size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size()) return false;
    char state = text[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

// The window is left open, as destroying it would give up the foreground again.
bool takeForeground()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TestForeground";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(
        0, windowClass.lpszClassName, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
    return window != nullptr && SetForegroundWindow(window) && GetForegroundWindow() == window;
}

std::string buildProgram(const std::string& name)
{
    return std::string(VELMORA_TEST_BIN_DIR) + "/" + name;
}

} // namespace velmora::test
