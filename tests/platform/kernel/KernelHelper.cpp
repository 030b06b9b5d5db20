// kernel-test-helper: the other process of the kernel tests.
//   exit CODE               ends through ExitProcess with CODE
//   terminate-self CODE     ends through TerminateProcess(GetCurrentProcess(), CODE)
//   args FILE WORDS...      writes each word on a line of the device file FILE
//   descriptors FILE        writes the open descriptors above 2 to the device file FILE
//   module-name FILE        writes GetModuleFileNameW(null) to the device file FILE
//   sleep MS                sleeps
//   hold-mutex NAME         creates the named mutex, prints "created <last error>", closes it after a line on
//                           standard input, prints "closed" and waits for the end of standard input
//   wait-process PID MS     waits for another process: exit 0 when it ended, 1 on time-out, 2 when it cannot open it
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;

namespace {

std::ofstream deviceFile(const char* devicePath)
{
    std::optional<std::filesystem::path> path = hostPath(fromUtf8(devicePath));
    if (!path) std::exit(90);
    return std::ofstream(*path);
}

int holdMutex(const char* name)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, fromUtf8(name).c_str());
    std::cout << (mutex ? "created " : "failed ") << GetLastError() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    CloseHandle(mutex);
    std::cout << "closed" << std::endl;
    while (std::getline(std::cin, line)) { }
    return 0;
}

int waitProcess(const char* processId, const char* milliseconds)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::atol(processId)));
    if (process == nullptr) return 2;
    DWORD result = WaitForSingleObject(process, static_cast<DWORD>(std::atol(milliseconds)));
    CloseHandle(process);
    return result == WAIT_OBJECT_0 ? 0 : 1;
}

void writeDescriptors(const char* file)
{
    std::string descriptors;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) std::exit(91);
    for (dirent* entry = readdir(folder); entry; entry = readdir(folder)) {
        int descriptor = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || descriptor <= 2 || descriptor == dirfd(folder)) continue;
        descriptors += std::to_string(descriptor) + '\n';
    }
    closedir(folder);
    // Opened only now, so it is not among the descriptors listed.
    deviceFile(file) << descriptors;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return 64;
    const std::string& mode = arguments[0];
    if (mode == "exit" && argc == 3) ExitProcess(static_cast<UINT>(std::atoi(argv[2])));
    if (mode == "terminate-self" && argc == 3) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(std::atoi(argv[2])));
    if (mode == "args" && argc >= 3) {
        std::ofstream out = deviceFile(argv[2]);
        for (int index = 3; index < argc; ++index) out << argv[index] << '\n';
        return 0;
    }
    if (mode == "descriptors" && argc == 3) {
        writeDescriptors(argv[2]);
        return 0;
    }
    if (mode == "module-name" && argc == 3) {
        wchar_t name[MAX_PATH];
        if (GetModuleFileNameW(nullptr, name, MAX_PATH) == 0) return 92;
        deviceFile(argv[2]) << toUtf8(name);
        return 0;
    }
    if (mode == "sleep" && argc == 3) {
        Sleep(static_cast<DWORD>(std::atol(argv[2])));
        return 0;
    }
    if (mode == "hold-mutex" && argc == 3) return holdMutex(argv[2]);
    if (mode == "wait-process" && argc == 4) return waitProcess(argv[2], argv[3]);
    return 64;
}
