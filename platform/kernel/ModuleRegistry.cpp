/*
 * Keeps two maps under one loader lock, one for dlopen libraries and one for mapped data files,
 * and resolves handles against them. Loading code registers the module and then runs its DllMain;
 * freeing counts down and, on the last reference, runs DllMain again before dlclose. Symbol and
 * ordinal lookups go through ownSymbol(), which drops what was found in a dependency. The main
 * program needs no entry: null or its own dlopen handle stands for it in symbol, ordinal and path
 * queries.
 */
#include "kernel/ModuleRegistry.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <system_error>

#include "platform/device.h"

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

struct CodeModule {
    void* library;
    fs::path path;
    size_t references;
};

// The mutex is recursive because a DllMain or library constructor running under it may load, free
// or query modules on the same thread.
struct Modules {
    // The loader lock: held across dlopen, DllMain and dlclose, so a module is never half loaded for another thread.
    std::recursive_mutex mutex;
    std::map<HMODULE, CodeModule> code;
    std::map<HMODULE, std::shared_ptr<DataModule>> data;
};

Modules& modules()
{
    static Modules* s_modules = new Modules;
    return *s_modules;
}

HMODULE moduleOf(void* library)
{
    return reinterpret_cast<HMODULE>(library);
}

HMODULE dataModuleHandle(const DataModule& module)
{
    // A mapping starts on a page boundary, so the low bit is free: a base of 0x7F0000002000 gives
    // the handle 0x7F0000002001.
    return reinterpret_cast<HMODULE>(reinterpret_cast<UINT_PTR>(module.base()) | 1);
}

void* mainLibrary()
{
    static void* s_main = dlopen(nullptr, RTLD_NOW);
    return s_main;
}

// dlsym also finds what a library's dependencies export; a module's exports are only its own.
void* ownSymbol(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) return nullptr;
    // Each loaded object has its own link_map. If A depends on B and only B defines the name,
    // dlsym on A succeeds but the address lies in B's map, so the result is null.
    link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
    Dl_info information;
    link_map* holder = nullptr;
    if (dladdr1(symbol, &information, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return nullptr;
    return holder == own ? symbol : nullptr;
}

bool callDllMain(void* library, HMODULE module, DWORD reason)
{
    auto entry = reinterpret_cast<DllMainProc>(ownSymbol(library, "DllMain"));
    // A library without a DllMain counts as accepting; one that only a dependency exports is not
    // called here.
    return entry == nullptr || entry(module, reason, nullptr) != FALSE;
}

// The library of a code module, the main program for null; null with ERROR_INVALID_HANDLE otherwise. Loader
// lock held.
void* libraryOf(Modules& state, HMODULE module)
{
    if (module == nullptr || module == moduleOf(mainLibrary())) return mainLibrary();
    auto found = state.code.find(module);
    if (found != state.code.end()) return found->second.library;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool sameFile(const fs::path& first, const fs::path& second)
{
    // stat follows links, so two names of one file match; if either stat fails, nothing matches.
    struct stat firstStatus;
    struct stat secondStatus;
    return stat(first.c_str(), &firstStatus) == 0 && stat(second.c_str(), &secondStatus) == 0
        && firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

// The name the program was started by (a link in the device's program folder stays a link), then the file
// itself.
std::optional<std::wstring> mainProgramDevicePath()
{
    std::error_code error;
    // absolute() follows no links; when this name has no device path, the target of /proc/self/exe
    // is tried.
    if (auto startedAs = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
        fs::path path = fs::absolute(startedAs, error);
        if (!error) {
            if (std::optional<std::wstring> device = devicePath(path)) return device;
        }
    }
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return devicePath(executable);
}

}  // namespace

HMODULE ModuleRegistry::loadCode(const fs::path& path)
{
    struct stat status;
    // Checked before dlopen so that a missing file or a folder is told apart from a library that
    // will not load.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    HMODULE module = moduleOf(library);
    auto found = state.code.find(module);
    if (found != state.code.end()) {
        ++found->second.references;
        // dlopen returned the handle it gave before and counted it once more; closing it here
        // leaves the registry with one dlopen reference, however many loads it counts itself.
        dlclose(library);
        return module;
    }
    // Registered before DllMain runs, so that calls it makes with its own handle already find the
    // module.
    state.code.emplace(module, CodeModule{library, path, 1});
    if (callDllMain(library, module, DLL_PROCESS_ATTACH)) return module;
    // A module that refuses to attach is told to detach before it goes, as on the device.
    callDllMain(library, module, DLL_PROCESS_DETACH);
    state.code.erase(module);
    dlclose(library);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
}

HMODULE ModuleRegistry::loadData(const fs::path& path)
{
    std::shared_ptr<DataModule> data = DataModule::map(path);
    if (!data) return nullptr;
    HMODULE module = dataModuleHandle(*data);
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    state.data.emplace(module, std::move(data));
    return module;
}

bool ModuleRegistry::free(HMODULE module)
{
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    if (auto found = state.code.find(module); found != state.code.end()) {
        // Two loads leave a count of 2: the first free only lowers it to 1, the second detaches
        // and unloads.
        if (--found->second.references > 0) return true;
        void* library = found->second.library;
        callDllMain(library, module, DLL_PROCESS_DETACH);
        state.code.erase(module);
        dlclose(library);
        return true;
    }
    // Whoever still reads the data keeps the mapping until done.
    if (state.data.erase(module) > 0) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

std::shared_ptr<const DataModule> ModuleRegistry::findData(HMODULE module)
{
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    auto found = state.data.find(module);
    return found == state.data.end() ? nullptr : found->second;
}

void* ModuleRegistry::findSymbol(HMODULE module, const char* name)
{
    Modules& state = modules();
    // The lock keeps the library open during the search; the address returned is good only while
    // the module stays loaded.
    std::lock_guard guard(state.mutex);
    void* library = libraryOf(state, module);
    if (library == nullptr) return nullptr;
    void* symbol = ownSymbol(library, name);
    if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return symbol;
}

void* ModuleRegistry::findOrdinal(HMODULE module, WORD ordinal)
{
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    void* library = libraryOf(state, module);
    if (library == nullptr) return nullptr;
    auto table = static_cast<const VELMORA_ORDINAL_EXPORT*>(ownSymbol(library, "velmora_ordinal_exports"));
    // The table ends at an entry with ordinal 0, so 0 is never a valid request; without a table
    // the loop does not run.
    for (const VELMORA_ORDINAL_EXPORT* entry = table; ordinal != 0 && entry && entry->ordinal != 0; ++entry) {
        if (entry->ordinal == ordinal) return entry->procedure;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

std::optional<std::wstring> ModuleRegistry::devicePathOf(HMODULE module)
{
    if (module == nullptr || module == moduleOf(mainLibrary())) return mainProgramDevicePath();
    // Copied under the lock, as another thread may free the module before the path is translated.
    fs::path path;
    {
        Modules& state = modules();
        std::lock_guard guard(state.mutex);
        if (auto found = state.code.find(module); found != state.code.end()) {
            path = found->second.path;
        } else if (auto data = state.data.find(module); data != state.data.end()) {
            path = data->second->path();
        } else {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return std::nullopt;
        }
    }
    return devicePath(path);
}

HMODULE ModuleRegistry::findLoaded(const fs::path& path)
{
    Modules& state = modules();
    std::lock_guard guard(state.mutex);
    for (const auto& [module, code] : state.code) {
        if (sameFile(code.path, path)) return module;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE ModuleRegistry::mainProgram()
{
    return moduleOf(mainLibrary());
}

}  // namespace velmora::platform
