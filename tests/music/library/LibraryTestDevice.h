// A temporary device for the library tests: the program folder, the storage profile naming "Storage Card", and
// helpers for files, settings and the job thread.
#pragma once

#include "framework/base/InstallFolder.h"
#include "framework/base/RegistryAccess.h"
#include "services/device/KivoSettings.h"
#include "support/TempDevice.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <platform/registry.h>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class LibraryTestDevice : public TempDevice {
public:
    LibraryTestDevice()
    {
        std::filesystem::create_directories(root() / ".device" / "run");
        std::filesystem::create_directories(root() / "Program Files" / "Velmora" / "settings");
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        regSetString(L"System\\StorageManager\\Profiles\\SDMemory", L"Folder", L"Storage Card");
        KivoSettings::destroy();
    }
    ~LibraryTestDevice() { KivoSettings::destroy(); }

    std::filesystem::path settingsFile(const std::string& name) const
    {
        return root() / "Program Files" / "Velmora" / "settings" / name;
    }
    std::string readFile(const std::filesystem::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The "PlayFromFolderRoot" setting; read by the next KivoSettings::instance().
    void setFolderRootsSetting(const std::vector<std::wstring>& folders) const
    {
        std::vector<BYTE> bytes = platform::registryMultiStringBytes(folders);
        regSetValue(REG_MULTI_SZ, KivoSettings::RegistryKey, L"PlayFromFolderRoot", bytes.data(),
            static_cast<DWORD>(bytes.size()));
        KivoSettings::destroy();
    }
};

// Waits up to 20 s for the condition, looking every 5 ms.
inline bool waitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace velmora::test
