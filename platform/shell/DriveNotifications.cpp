// Drive notifications: a storage card is a folder at the top of the device root, so one thread per process
// watches the root with inotify and posts WM_FILECHANGEINFO to the registered windows when the card's folder
// appears (created or moved in) or vanishes (deleted or moved away).
#include "kernel/FileDescriptor.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/shellnotify.h"
#include "platform/text.h"
#include "platform/utf.h"
#include "platform/window.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace velmora::platform {

// Leading slashes are stripped because inotify reports bare entry names: "\Card" becomes "Card". A
// failed read, an empty value or one of slashes alone gives the default name.
std::wstring storageCardFolderName()
{
    wchar_t folder[MAX_PATH] = {};
    std::wstring name;
    if (SUCCEEDED(RegistryGetString(
            HKEY_LOCAL_MACHINE, L"System\\StorageManager\\Profiles\\SDMemory", L"Folder", folder, MAX_PATH)))
        name = folder;
    while (!name.empty() && (name.front() == L'\\' || name.front() == L'/'))
        name.erase(name.begin());
    return name.empty() ? std::wstring(L"Storage Card") : name;
}

namespace {

constexpr DWORD kDriveEvents = SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED;

// The thread runs while m_windows has entries: the first add starts it and the last remove ends
// it. Where both locks are needed, m_lifecycle is taken before m_mutex.
class DriveWatch {
public:
    static DriveWatch& instance()
    {
        // Never destroyed: a thread still running at exit meets no destroyed object.
        static DriveWatch* watch = new DriveWatch;
        return *watch;
    }

    BOOL add(HWND window, DWORD mask)
    {
        std::lock_guard lifecycle(m_lifecycle);
        std::lock_guard lock(m_mutex);
        // When start fails, the window is not registered and the last error start has set stands.
        // Adding a window again replaces its mask.
        if (m_windows.empty() && !start()) return FALSE;
        m_windows[window] = mask;
        return TRUE;
    }

    BOOL remove(HWND window)
    {
        std::lock_guard lifecycle(m_lifecycle);
        {
            std::lock_guard lock(m_mutex);
            if (!m_windows.erase(window)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            if (!m_windows.empty()) return TRUE;
        }
        // m_mutex is free again by now: post takes it, so joining while holding it could deadlock.
        // Writing to the eventfd makes it readable, which ends the thread's endless poll.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake.get(), &one, sizeof one);
        // The thread posts under the lock, so no message reaches the window after the erase above.
        m_thread.join();
        // The descriptors are closed only after the join, since the thread polls them until it
        // returns.
        m_changes.reset();
        m_wake.reset();
        return TRUE;
    }

private:
    bool start()
    {
        std::optional<std::filesystem::path> root = deviceRoot();
        if (!root || !std::filesystem::is_directory(*root)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        // Locals own the descriptors until everything has succeeded, so an early return closes
        // them.
        FileDescriptor changes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        FileDescriptor wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!changes.valid() || !wake.valid()
            || inotify_add_watch(
                   changes.get(), root->c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR)
                < 0) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        // The members must be in place before the thread starts, as run reads them without a lock.
        m_changes = std::move(changes);
        m_wake = std::move(wake);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void run()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd waits[2] = { { m_changes.get(), POLLIN, 0 }, { m_wake.get(), POLLIN, 0 } };
            if (poll(waits, 2, -1) < 0) continue;
            // A stop request wins over waiting changes, which are dropped. The counter is never
            // read back, because each start makes a new eventfd.
            if (waits[1].revents) return;
            ssize_t size = ::read(m_changes.get(), buffer, sizeof buffer);
            if (size <= 0) continue;
            // Looked up for each batch of events, so a changed folder setting takes effect without
            // restarting the thread.
            std::wstring card = storageCardFolderName();
            for (ssize_t offset = 0; offset < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // A record is followed by len bytes of name, padding included. The offset moves on
                // before the filters below, so their continue cannot meet the same event again.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Skips plain files and events about the root itself, which carry no name.
                if (!(event->mask & IN_ISDIR) || event->len == 0) continue;
                if (compareIgnoringCase(fromUtf8(event->name), card) != 0) continue;
                // Renaming another folder to the card's name counts as an arrival, renaming the
                // card's folder as a removal.
                post(event->mask & (IN_CREATE | IN_MOVED_TO) ? SHCNE_DRIVEADD : SHCNE_DRIVEREMOVED);
            }
        }
    }

    void post(DWORD driveEvent)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [window, mask] : m_windows) {
            if (mask & driveEvent) PostMessageW(window, WM_FILECHANGEINFO, driveEvent, 0);
        }
    }

    // Held while the thread starts or ends; the thread itself takes only m_mutex.
    std::mutex m_lifecycle;
    std::mutex m_mutex;
    std::map<HWND, DWORD> m_windows;
    FileDescriptor m_changes;
    FileDescriptor m_wake;
    std::thread m_thread;
};

} // namespace

} // namespace velmora::platform

BOOL SHChangeNotifyRegister(HWND window, SHCHANGENOTIFYENTRY* entry)
{
    if (!window || !entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The mask must hold at least one drive event and nothing else: 0 fails, and so does
    // SHCNE_DRIVEADD combined with a bit outside kDriveEvents.
    if (entry->pszWatchDir || (entry->dwEventMask & ~velmora::platform::kDriveEvents) != 0
        || (entry->dwEventMask & velmora::platform::kDriveEvents) == 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return velmora::platform::DriveWatch::instance().add(window, entry->dwEventMask);
}

// After TRUE no new message is posted to the window, but those already in its queue may still
// arrive.
BOOL SHChangeNotifyDeregister(HWND window)
{
    return velmora::platform::DriveWatch::instance().remove(window);
}
