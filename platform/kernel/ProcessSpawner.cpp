/*
 * Builds the argument vector, signal attributes and file actions for one posix_spawn call and
 * returns the new process id or the error number. The two wrapper classes release their
 * posix_spawn structures on leaving spawn, whether or not the child was started.
 */
#include "kernel/ProcessSpawner.h"

#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace velmora::platform {

namespace {

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        // A thread's blocked signals and the handlers of this process are nothing the new program asked for.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        // posix_spawn ignores the mask and the set of default signals unless their flags are
        // given.
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    // Not copyable, because each copy would destroy the same attributes.
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

class SpawnFileActions {
public:
    explicit SpawnFileActions(const std::optional<std::filesystem::path>& workingFolder)
    {
        posix_spawn_file_actions_init(&m_actions);
        // Every descriptor of the platform is close-on-exec; this also covers those a library opened without it.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        // The change of folder happens in the child before the program is executed, so a relative
        // program path would be looked up from the new folder.
        if (workingFolder) posix_spawn_file_actions_addchdir_np(&m_actions, workingFolder->c_str());
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

}  // namespace

ProcessSpawner::Result ProcessSpawner::spawn(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::optional<std::filesystem::path>& workingFolder)
{
    std::vector<char*> argv;
    std::string programText = program.string();
    argv.push_back(programText.data());
    // argv needs writable pointers, hence the copies. They must outlive the call and must not be
    // resized once their pointers are taken. Arguments "a" and "b" give program, "a", "b", null.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    SpawnAttributes attributes;
    SpawnFileActions actions(workingFolder);
    Result result;
    // posix_spawn returns the error number instead of setting errno; processId counts only when
    // error is 0.
    result.error = posix_spawn(&result.processId, program.c_str(), actions.get(), attributes.get(), argv.data(),
                               environ);
    return result;
}

}  // namespace velmora::platform
