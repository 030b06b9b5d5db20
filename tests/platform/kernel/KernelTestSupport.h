// Small pieces the kernel tests share.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel.h"
#include "support/TempDevice.h"

namespace velmora::test {

// Closes a handle at the end of a scope.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) : m_handle(handle) { }
    ~ScopedHandle()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

inline std::filesystem::path helperProgram()
{
    return std::filesystem::path(VELMORA_TEST_BIN_DIR) / "kernel-test-helper";
}

// The helper as the device's program "\Programs\Helper", a link to the built one as the device's program folder
// has; it is started as "\Programs\Helper.exe".
inline void installHelper(const TempDevice& device)
{
    std::filesystem::create_directories(device.root() / "Programs");
    std::filesystem::create_symlink(helperProgram(), device.root() / "Programs" / "Helper");
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace velmora::test

#include <functional>
#include <memory>

namespace velmora::test {

// Runs work on a thread of CreateThread; the thread's exit code is what work returns.
inline HANDLE startThread(std::function<DWORD()> work, DWORD flags = 0, DWORD* threadId = nullptr)
{
    auto* owned = new std::function<DWORD()>(std::move(work));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            std::unique_ptr<std::function<DWORD()>> routine(static_cast<std::function<DWORD()>*>(parameter));
            return (*routine)();
        },
        owned, flags, threadId);
    if (thread == nullptr) delete owned;
    return thread;
}

// Long enough for anything that should happen at once, even on a loaded machine.
constexpr DWORD kPatience = 20000;

}  // namespace velmora::test
