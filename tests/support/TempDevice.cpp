/*
 * Makes a fresh directory, points VELMORA_DEVICE at it and, on destruction, puts the variable back
 * before removing the directory. Programs started by the helpers here inherit the environment and
 * so see the same device. As the variable belongs to the whole process, objects that overlap must
 * end in the reverse order of their making.
 */
#include "support/TempDevice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace velmora::test {

TempDevice::TempDevice()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-device-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    if (const char* previous = std::getenv("VELMORA_DEVICE")) {
        // A flag of its own, because a variable set to the empty text differs from one that is not
        // set.
        m_hadPrevious = true;
        m_previous = previous;
    }
    setenv("VELMORA_DEVICE", m_root.c_str(), 1);
}

TempDevice::~TempDevice()
{
    if (m_hadPrevious)
        setenv("VELMORA_DEVICE", m_previous.c_str(), 1);
    else
        unsetenv("VELMORA_DEVICE");
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path TempDevice::write(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

int runProgram(const std::vector<std::string>& argv, std::string* out)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end, the read loop below would never come to the end of the
    // output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    // The output is read to its end before waiting. A child that fills the pipe would otherwise
    // block in its write while the parent waits for it to exit.
    std::string collected;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) collected.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = collected;
    // A program ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runDeviceTool(const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv{VELMORA_DEVICE_TOOL};
    if (const char* root = std::getenv("VELMORA_DEVICE")) {
        argv.push_back("--device");
        argv.push_back(root);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, out);
}

}  // namespace velmora::test
