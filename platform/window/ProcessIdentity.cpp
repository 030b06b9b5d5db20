/*
 * Names a process by its pid and start time, so that a later process with a reused pid is not
 * taken for it. ProcessIdentity::running reads both from the process's stat text in /proc, own
 * keeps the result for this process, and isRunning reads again and compares.
 */
#include "window/ProcessIdentity.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::optional<std::string> readStat(pid_t processId)
{
    std::string path = "/proc/" + std::to_string(processId) + "/stat";
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    char buffer[1024];
    ssize_t got = read(descriptor, buffer, sizeof buffer - 1);
    close(descriptor);
    if (got <= 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(got));
}

} // namespace

ProcessIdentity ProcessIdentity::own()
{
    static const ProcessIdentity s_own = running(getpid()).value_or(ProcessIdentity { getpid(), 0 });
    // After a fork the child is another process.
    if (s_own.processId != getpid()) return running(getpid()).value_or(ProcessIdentity { getpid(), 0 });
    return s_own;
}

std::optional<ProcessIdentity> ProcessIdentity::running(pid_t processId)
{
    if (processId <= 0) return std::nullopt;
    auto stat = readStat(processId);
    if (!stat) return std::nullopt;
    // The command name in parentheses may hold spaces and parentheses itself: the fields start after the last ')'.
    size_t nameEnd = stat->rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    const char* field = stat->c_str() + nameEnd + 1;
    char* end = nullptr;
    // Field 3 is the state; field 22 the start time.
    while (*field == ' ')
        ++field;
    char state = *field;
    // A process that has ended but was not yet collected by its parent still has a stat file, so
    // its state must be checked.
    if (state == 'Z' || state == 'X' || state == 'x') return std::nullopt;
    // field stands on field 3, and each round moves it past one space. The 19 rounds for 3 to 21
    // leave it on field 22.
    for (int number = 3; number < 22; ++number) {
        field = std::strchr(field, ' ');
        if (field == nullptr) return std::nullopt;
        ++field;
    }
    unsigned long long startTime = std::strtoull(field, &end, 10);
    if (end == field) return std::nullopt;
    return ProcessIdentity { processId, startTime };
}

bool ProcessIdentity::isRunning() const
{
    auto current = running(processId);
    // If pid 1234 was recorded with start time 500 and now shows 900, the recorded process has
    // ended and another one has its pid.
    return current && current->startTime == startTime;
}

} // namespace velmora::platform
