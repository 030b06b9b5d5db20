/*
 * Keeps a yes or no per device address in a small text file, with no copy in memory between calls.
 * reachable reads the list afresh for a lookup, while setReachable reads it, changes one entry and
 * replaces the whole file.
 */
#include "bluetooth/ReachableDevices.h"

#include "platform/device.h"
#include "platform/kernel.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

// Enough for every device one could pair; a larger file is not read.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

std::optional<fs::path> listPath()
{
    std::optional<fs::path> state = stateFolder();
    if (!state) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return *state / "bluetooth-reachable";
}

// A missing or oversized file gives an empty list. Pairs that do not parse are skipped, and so are
// gone after the next save; for a repeated address the last line wins.
std::map<BT_ADDR, bool> readList(const fs::path& path)
{
    std::map<BT_ADDR, bool> devices;
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kLargestFile) return devices;
    std::ifstream file(path);
    std::string address;
    std::string answer;
    while (file >> address >> answer) {
        std::optional<BT_ADDR> parsed = parseBluetoothAddress(address);
        if (parsed && (answer == "yes" || answer == "no")) devices[*parsed] = answer == "yes";
    }
    return devices;
}

} // namespace

// No entry is kept apart from a stored "no": the service lookup asks the adapter for the first and
// reports the device as not found for the second.
std::optional<bool> ReachableDevices::reachable(BT_ADDR address)
{
    std::optional<fs::path> path = listPath();
    if (!path) return std::nullopt;
    std::map<BT_ADDR, bool> devices = readList(*path);
    auto found = devices.find(address);
    if (found == devices.end()) return std::nullopt;
    return found->second;
}

bool ReachableDevices::setReachable(BT_ADDR address, bool reachable)
{
    std::optional<fs::path> path = listPath();
    if (!path) return false;
    std::map<BT_ADDR, bool> devices = readList(*path);
    devices[address] = reachable;
    std::ostringstream text;
    for (const auto& [device, answers] : devices) {
        char line[32];
        // The bare 12 digits are a form that parseBluetoothAddress reads back. A line takes at
        // most 16 characters and the terminator.
        std::snprintf(line, sizeof line, "%012" PRIx64 " %s\n", static_cast<std::uint64_t>(device), answers ? "yes" : "no");
        text << line;
    }
    // Written whole and renamed into place, so a reader never sees half a list.
    fs::path temporary = *path;
    // The process id keeps two processes from writing the same temporary file, and staying in the
    // same folder lets the rename replace the list in one step.
    temporary += ".tmp" + std::to_string(getpid());
    {
        // The inner block closes the file before the rename. A failed flush returns early, so the
        // old list stays in place.
        std::ofstream file(temporary, std::ios::trunc);
        file << text.str();
        if (!file.flush()) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, *path, error);
    if (error) {
        fs::remove(temporary, error);
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

} // namespace velmora::platform
