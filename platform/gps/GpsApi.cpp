// The driver's calls. Each open gets a session of its own; the handle is a number looked up in this table, so a
// stale or made-up handle is refused rather than followed.
#include "platform/gpsapi.h"

#include "gps/GpsSession.h"
#include "platform/kernel.h"
#include "platform/utf.h"

#include <cwchar>
#include <map>
#include <memory>
#include <mutex>

namespace velmora::platform {

namespace {

// Maps handles to open sessions. One mutex guards the map and the counter, and callers get shared
// pointers, so a session found here stays alive while it is used outside the lock.
class GpsSessionTable {
public:
    static GpsSessionTable& instance()
    {
        static GpsSessionTable s_table;
        return s_table;
    }

    HANDLE add(std::shared_ptr<GpsSession> session)
    {
        std::lock_guard lock(m_mutex);
        std::uintptr_t id = m_nextId++;
        m_sessions.emplace(id, std::move(session));
        return toHandle(id);
    }
    std::shared_ptr<GpsSession> find(HANDLE handle)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_sessions.find(toId(handle));
        return found == m_sessions.end() ? nullptr : found->second;
    }
    // The session is moved out and returned, so its destructor, which joins a thread, does not run
    // under m_mutex.
    std::shared_ptr<GpsSession> remove(HANDLE handle)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_sessions.find(toId(handle));
        if (found == m_sessions.end()) return nullptr;
        auto session = std::move(found->second);
        m_sessions.erase(found);
        return session;
    }
    // The entry with the lowest id, which is the oldest session still in the table.
    std::shared_ptr<GpsSession> any()
    {
        std::lock_guard lock(m_mutex);
        return m_sessions.empty() ? nullptr : m_sessions.begin()->second;
    }

private:
    // Apart from the kernel's handles, so that one is never taken for the other.
    static constexpr std::uintptr_t s_base = 0x47500000;
    // Id 1 becomes 0x47500004, and toId turns it back: 4 / 4 = 1.
    static HANDLE toHandle(std::uintptr_t id) { return reinterpret_cast<HANDLE>(s_base + id * 4); }
    // A handle below s_base wraps around to a huge id that is not in the map, so null finds
    // nothing.
    static std::uintptr_t toId(HANDLE handle) { return (reinterpret_cast<std::uintptr_t>(handle) - s_base) / 4; }

    std::mutex m_mutex;
    // Only counts up, so a closed handle does not come to mean a newer session.
    std::uintptr_t m_nextId = 1;
    std::map<std::uintptr_t, std::shared_ptr<GpsSession>> m_sessions;
};

} // namespace

} // namespace velmora::platform

using velmora::platform::GpsSession;
using velmora::platform::GpsSessionTable;

// The session is started before it gets a handle. Should a standard exception be thrown on the
// way, the session is destroyed again and the caller sees null with the last error set, not a C++
// exception.
HANDLE GPSOpenDevice(HANDLE newLocationEvent, HANDLE deviceStateEvent, LPCWSTR, DWORD)
{
    try {
        auto session = std::make_shared<GpsSession>(newLocationEvent, deviceStateEvent);
        session->start();
        return GpsSessionTable::instance().add(std::move(session));
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

DWORD GPSGetPosition(HANDLE device, GPS_POSITION* position, DWORD maximumAgeMs, DWORD)
{
    auto session = GpsSessionTable::instance().find(device);
    if (!session) return ERROR_INVALID_HANDLE;
    // The caller fills in version and size beforehand; another layout is refused before anything
    // is written.
    if (position == nullptr || position->dwVersion != GPS_VERSION_1 || position->dwSize != sizeof(GPS_POSITION))
        return ERROR_INVALID_PARAMETER;
    return session->position(*position, maximumAgeMs);
}

// Takes no handle, so it reports on whichever session any gives, or on a service that is off when
// there is none.
DWORD GPSGetDeviceState(GPS_DEVICE* device)
{
    if (device == nullptr || device->dwVersion != GPS_VERSION_1 || device->dwSize != sizeof(GPS_DEVICE))
        return ERROR_INVALID_PARAMETER;
    auto session = GpsSessionTable::instance().any();
    device->dwServiceState = session ? GPS_SERVICE_STATE_ON : GPS_SERVICE_STATE_OFF;
    device->dwDeviceState = session && session->receiving() ? GPS_DEVICE_STATE_RECEIVING : GPS_DEVICE_STATE_UNKNOWN;
    std::wstring name = session ? velmora::platform::fromUtf8(session->sourceName()) : std::wstring();
    std::wcsncpy(device->szSourceName, name.c_str(), std::size(device->szSourceName) - 1);
    // wcsncpy adds no terminator when the name fills the space it is given.
    device->szSourceName[std::size(device->szSourceName) - 1] = L'\0';
    return ERROR_SUCCESS;
}

DWORD GPSCloseDevice(HANDLE device)
{
    // The session's thread is joined here, so no event is set after the close returns.
    auto session = GpsSessionTable::instance().remove(device);
    return session ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
