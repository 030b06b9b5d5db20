/*
 * Keeps the device's power settings in a small text file in the runtime folder, one name and value
 * per line. Reading parses the file over the default settings, so missing or unreadable entries
 * fall back to defaults. Updating takes an exclusive file lock, reads the current settings, lets
 * the caller change them and puts a complete new file in place by renaming. Readers take no lock:
 * the rename lets them see either the old file or the new one, never half of each.
 */
#include "power/DevicePowerState.h"

#include "kernel/FileDescriptor.h"
#include "kernel/SystemError.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/power.h"
#include "power/FileBytes.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

constexpr char kStateFile[] = "state";
// A file of its own, because the state file is replaced on each update and a lock on it would stay
// with the old, renamed-over file.
constexpr char kLockFile[] = "state.lock";
// A state file is a few hundred bytes; a larger one is damaged and only its start is looked at.
constexpr size_t kLargestStateFile = 4096;

// The whole text must be an unsigned decimal number no greater than largest; empty text, a sign or
// trailing characters as in 12x give none.
std::optional<ULONGLONG> number(std::string_view text, ULONGLONG largest)
{
    ULONGLONG value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
    return value;
}

void setTimeout(DWORD& field, std::string_view text)
{
    if (auto value = number(text, maximumIdleTimeout)) field = static_cast<DWORD>(*value);
}

// Applies one line to the settings. Unknown names and unusable values change nothing, so one bad
// line does not spoil the others.
void applyLine(DevicePowerSettings& settings, std::string_view line)
{
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return;
    std::string_view name = line.substr(0, blank);
    std::string_view value = line.substr(blank + 1);
    if (name == "backlight") {
        if (value == "on" || value == "off") settings.backlightOn = value == "on";
    } else if (name == "battery-idle-timeout") {
        setTimeout(settings.batteryIdleTimeout, value);
    } else if (name == "external-idle-timeout") {
        setTimeout(settings.externalIdleTimeout, value);
    } else if (name == "wakeup-idle-timeout") {
        setTimeout(settings.wakeUpIdleTimeout, value);
    } else if (name == "idle-timer-resets") {
        if (auto count = number(value, ~0ull)) settings.idleTimerResets = *count;
    } else if (name == "last-idle-timer-reset-tick") {
        if (auto tick = number(value, 0xFFFFFFFFull)) settings.lastIdleTimerResetTick = static_cast<DWORD>(*tick);
    }
}

// A file that cannot be opened reads as empty text, which parse turns into default settings; a
// first start therefore needs no special case.
std::string readStart(const fs::path& path)
{
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file.valid() ? readBytesUpTo(file.get(), kLargestStateFile) : std::string();
}

bool replaceFile(const fs::path& folder, const std::string& content)
{
    // Written in the same folder, since a rename replaces a file in one step only within one file
    // system. The process id keeps the names of different processes apart.
    fs::path fresh = folder / (std::string(kStateFile) + ".new-" + std::to_string(getpid()));
    FileDescriptor file(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.valid() && writeAllBytes(file.get(), content) && rename(fresh.c_str(), (folder / kStateFile).c_str()) == 0)
        return true;
    // unlink may overwrite errno, but the caller reports the error of the step that failed.
    int failure = errno;
    unlink(fresh.c_str());
    errno = failure;
    return false;
}

} // namespace

SystemPowerState systemPowerStateOf(const DevicePowerSettings& settings)
{
    if (settings.backlightOn) return { L"on", POWER_STATE_ON | POWER_STATE_BACKLIGHTON };
    return { L"useridle", POWER_STATE_USERIDLE };
}

std::optional<fs::path> DevicePowerState::folder()
{
    std::optional<fs::path> runtime = runtimeFolder();
    if (!runtime) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return *runtime / "power";
}

std::optional<DevicePowerSettings> DevicePowerState::read()
{
    std::optional<fs::path> power = folder();
    if (!power) return std::nullopt;
    // The lock is not needed here, because update never writes into the visible file.
    return parse(readStart(*power / kStateFile));
}

bool DevicePowerState::update(const std::function<void(DevicePowerSettings&)>& change)
{
    std::optional<fs::path> power = folder();
    if (!power) return false;
    std::error_code error;
    fs::create_directories(*power, error);
    FileDescriptor lock(open((*power / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    int locked = -1;
    // A signal can interrupt the wait for the lock, so it is retried. If the lock file could not
    // be opened, locked stays -1 and the check below fails.
    while (lock.valid() && (locked = flock(lock.get(), LOCK_EX)) != 0 && errno == EINTR) { }
    if (error || locked != 0) {
        // A failure to create the folder takes precedence, since the failed open would merely be
        // its consequence.
        setLastErrorFromErrno(error ? error.value() : errno);
        return false;
    }
    // Read only once the lock is held. Otherwise two updates could start from the same settings
    // and the later one would undo the earlier.
    DevicePowerSettings settings = parse(readStart(*power / kStateFile));
    // Runs under the lock, so the callback must not call update itself: it would wait for a lock
    // its own caller holds.
    change(settings);
    if (!replaceFile(*power, format(settings))) {
        setLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

DevicePowerSettings DevicePowerState::parse(std::string_view text)
{
    // Starts from the defaults. Lines may come in any order, and a repeated name takes the last
    // usable value.
    DevicePowerSettings settings;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        applyLine(settings, line);
        // Without a newline the rest is removed entirely, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return settings;
}

// The names must match those in applyLine, or a value would be lost on the next read. Only known
// settings are written, so unknown lines vanish at the next update.
std::string DevicePowerState::format(const DevicePowerSettings& settings)
{
    return std::string("backlight ") + (settings.backlightOn ? "on" : "off") + "\n" + "battery-idle-timeout "
        + std::to_string(settings.batteryIdleTimeout) + "\n" + "external-idle-timeout "
        + std::to_string(settings.externalIdleTimeout) + "\n" + "wakeup-idle-timeout "
        + std::to_string(settings.wakeUpIdleTimeout) + "\n" + "idle-timer-resets "
        + std::to_string(settings.idleTimerResets) + "\n" + "last-idle-timer-reset-tick "
        + std::to_string(settings.lastIdleTimerResetTick) + "\n";
}

} // namespace velmora::platform
