// Processes: started by device path without a shell, opened by id, waited for, terminated.
#include <signal.h>
#include "kernel/ProcessDescriptor.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kernel/CommandLine.h"
#include "kernel/ObjectLookup.h"
#include "kernel/ProcessObject.h"
#include "kernel/ProcessSpawner.h"
#include "kernel/SystemError.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;
namespace fs = std::filesystem;

namespace {

// The host path of an existing program, or none with the device's error for a missing or unusable one.
std::optional<fs::path> programPath(std::wstring_view program)
{
    std::optional<fs::path> path = hostPath(program, PathKind::Program);
    if (!path) return std::nullopt;
    struct stat status;
    if (stat(path->c_str(), &status) != 0) {
        bool folderExists = stat(path->parent_path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return path;
}

// The folder the program starts in, none for this process's own; false when it is not a folder.
bool workingFolderPath(LPCWSTR currentDirectory, std::optional<fs::path>& folder)
{
    if (currentDirectory == nullptr || *currentDirectory == L'\0') return true;
    folder = hostPath(currentDirectory);
    struct stat status;
    if (folder && stat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    SetLastError(ERROR_DIRECTORY);
    return false;
}

// A child that cannot be watched is not left running unseen.
void abandonChild(pid_t processId)
{
    kill(processId, SIGKILL);
    while (waitpid(processId, nullptr, 0) < 0 && errno == EINTR) { }
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPVOID,
                    LPPROCESS_INFORMATION processInformation)
{
    if (processInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The system starts programs in the device's own environment and running; neither option is offered.
    if (environment != nullptr || (creationFlags & CREATE_SUSPENDED) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::wstring> words = splitCommandLine(commandLine ? commandLine : L"");
    std::wstring program;
    if (applicationName != nullptr && *applicationName != L'\0') {
        program = applicationName;
    } else if (!words.empty()) {
        program = words.front();
        words.erase(words.begin());
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<fs::path> path = programPath(program);
    if (!path) return FALSE;
    std::optional<fs::path> workingFolder;
    if (!workingFolderPath(currentDirectory, workingFolder)) return FALSE;
    std::vector<std::string> arguments;
    for (const std::wstring& word : words) arguments.push_back(toUtf8(word));
    ProcessSpawner::Result spawned = ProcessSpawner::spawn(*path, arguments, workingFolder);
    if (spawned.error != 0) {
        setLastErrorFromErrno(spawned.error);
        return FALSE;
    }
    FileDescriptor descriptor(openProcessDescriptor(spawned.processId));
    if (!descriptor.valid()) {
        setLastErrorFromErrno(errno);
        abandonChild(spawned.processId);
        return FALSE;
    }
    std::shared_ptr<ProcessObject> process = ProcessObject::adoptChild(spawned.processId, std::move(descriptor));
    if (!process) {
        abandonChild(spawned.processId);
        return FALSE;
    }
    processInformation->dwProcessId = static_cast<DWORD>(spawned.processId);
    // The new program's first thread has the process's id; its handle names the process, which it outlives
    // by nothing that can be observed from here.
    processInformation->dwThreadId = static_cast<DWORD>(spawned.processId);
    processInformation->hProcess = HandleTable::insert(process);
    processInformation->hThread = HandleTable::insert(process);
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    std::shared_ptr<ProcessObject> process = ProcessObject::open(static_cast<pid_t>(processId));
    return process ? HandleTable::insert(std::move(process)) : nullptr;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    std::shared_ptr<ProcessObject> object = lookupObjectAs<ProcessObject>(process);
    return object && object->terminate(exitCode) ? TRUE : FALSE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    std::shared_ptr<ProcessObject> object = lookupObjectAs<ProcessObject>(process);
    if (!object) return FALSE;
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return object->exitCode(*exitCode) ? TRUE : FALSE;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess()
{
    return currentProcessPseudoHandle();
}

void ExitProcess(UINT exitCode)
{
    // Other threads keep running until the process is gone, so static destructors are not run under them.
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode));
}
