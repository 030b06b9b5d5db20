/*
 * Carries the host's mains or USB state into the device's battery value in the registry while the
 * source file in the state folder says "host". setSource writes that file and followOnce reads it
 * again on each round, so a change of source reaches the threads of running processes without a
 * signal. A round compares the host's state with the registry and calls applyExternalPower when
 * the two differ.
 */
#include "power/HostPowerSupply.h"

#include "power/DevicePowerState.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/registry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

constexpr auto kFollowPeriod = std::chrono::seconds(2);
constexpr char kSourceFile[] = "external-power";

fs::path supplyRoot()
{
    const char* root = std::getenv("VELMORA_POWER_SUPPLY_ROOT");
    // A variable that is set but empty counts as unset.
    return root && *root ? fs::path(root) : fs::path("/sys/class/power_supply");
}

// The first word of a small attribute file.
std::string attribute(const fs::path& file)
{
    std::ifstream stream(file);
    std::string word;
    stream >> word;
    return word;
}

bool followsHost()
{
    // A missing or empty source file gives an empty word, so such a device does not follow the
    // host.
    std::optional<fs::path> state = stateFolder();
    return state && attribute(*state / kSourceFile) == "host";
}

DWORD currentBatteryState()
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    LONG result = RegQueryValueExW(key, L"Main", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

void followOnce()
{
    if (!followsHost()) return;
    std::optional<bool> online = HostPowerSupply::online();
    // Without a known supply the value stays as it is. Otherwise 0x2 is the bit applyExternalPower
    // sets: a host online with a stored 0x1 differs and is applied, with 0x3 it does not.
    if (online && *online != ((currentBatteryState() & 0x2) != 0)) applyExternalPower(*online);
}

} // namespace

std::optional<bool> HostPowerSupply::online()
{
    std::error_code error;
    std::optional<bool> found;
    for (fs::directory_iterator entry(supplyRoot(), error), end; !error && entry != end; entry.increment(error)) {
        std::string type = attribute(entry->path() / "type");
        if (type != "Mains" && type != "USB") continue;
        bool isOnline = attribute(entry->path() / "online") == "1";
        // The first matching supply turns none into a real answer, and one online supply is
        // enough: mains offline, then USB online, goes from none to false to true.
        found = found.value_or(false) || isOnline;
    }
    return found;
}

void HostPowerSupply::follow()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // The first round runs on the caller's thread, so the stored state has been compared with
        // the host before follow returns.
        followOnce();
        // It runs for the life of the process, like the platform's other watcher threads.
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(kFollowPeriod);
                followOnce();
            }
        }).detach();
    });
}

bool HostPowerSupply::setSource(bool host)
{
    std::optional<fs::path> state = stateFolder();
    if (!state) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::error_code error;
    // The error is not looked at here, because a folder that could not be made shows up as a
    // failed stream at the flush.
    fs::create_directories(*state, error);
    std::ofstream file(*state / kSourceFile, std::ios::trunc);
    file << (host ? "host" : "tool") << "\n";
    // Flushing now brings a write error out while it can still be reported, not in the destructor.
    if (file.flush()) return true;
    SetLastError(ERROR_WRITE_FAULT);
    return false;
}

} // namespace velmora::platform
