// How much processor time an idle panel takes: starts the panel host on a fresh device, lets the main program
// settle, then samples the processor time of the main program and the host over a few seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "PanelHostProcess.h"
#include "support/TempDevice.h"

namespace {

// User plus system time of a process in seconds, from /proc/<pid>/stat.
double processorSeconds(pid_t processId)
{
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    velmora::test::TempDevice device;
    if (!velmora::test::initDevice()) {
        std::fprintf(stderr, "bench-idle-cpu: velmora-device init failed\n");
        return 1;
    }
    velmora::test::PanelHostProcess host;
    std::optional<pid_t> mainProgram;
    velmora::test::waitUntil([&] { return (mainProgram = velmora::test::mainProgramProcessId()).has_value(); });
    if (!mainProgram) {
        std::fprintf(stderr, "bench-idle-cpu: the main program did not start\n");
        return 1;
    }
    // The first 3000 ms after start draw every frame; measure the idle state after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    double mainBefore = processorSeconds(*mainProgram);
    double hostBefore = processorSeconds(host.processId());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double mainUsed = processorSeconds(*mainProgram) - mainBefore;
    double hostUsed = processorSeconds(host.processId()) - hostBefore;
    host.send("quit");
    host.waitForExit();

    std::printf("%-14s %12s %12s %10s\n", "process", "cpu seconds", "wall seconds", "% of core");
    std::printf("%-14s %12.3f %12.3f %9.2f%%\n", "Velmora Panel", mainUsed, wall, 100.0 * mainUsed / wall);
    std::printf("%-14s %12.3f %12.3f %9.2f%%\n", "panel-host", hostUsed, wall, 100.0 * hostUsed / wall);
    return 0;
}
