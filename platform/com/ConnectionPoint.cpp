/*
 * Keeps the sinks connected for one outgoing interface, each under a cookie, and sends calls to
 * them. Advise adds a connection, Unadvise removes one and detach drops them all when the
 * container goes. One mutex guards the container pointer, the cookie counter and the list, while
 * enumeration and sinks() hand out copies of the list.
 */
#include "com/Enumerator.h"
#include "platform/comconnection.h"

#include <algorithm>

namespace velmora::platform {

ComPtr<ConnectionPoint> ConnectionPoint::create(IConnectionPointContainer* container, REFIID iid)
{
    return ComPtr<ConnectionPoint>::adopt(new (std::nothrow) ConnectionPoint(container, iid));
}

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID iid)
    : m_container(container)
    , m_interface(iid)
{
}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = m_interface;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container) return E_POINTER;
    // Held across AddRef, so that detach cannot clear the pointer between the test and the call.
    std::lock_guard lock(m_mutex);
    *container = m_container;
    if (!m_container) return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    // The sink is asked outside the lock: its QueryInterface may call back into this point.
    ComPtr<IUnknown> outgoing;
    if (FAILED(sink->QueryInterface(m_interface, outgoing.voidAddress())) || !outgoing) {
        return CONNECT_E_CANNOTCONNECT;
    }
    std::lock_guard lock(m_mutex);
    if (!m_container) return E_UNEXPECTED;
    // Cookies are not reused. After 0xFFFFFFFF is given out the counter wraps to 0, the value that
    // a failed call leaves in *cookie, and later calls are refused.
    if (m_nextCookie == 0) return CONNECT_E_ADVISELIMIT;
    *cookie = m_nextCookie++;
    m_connections.push_back({ *cookie, std::move(outgoing) });
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    ComPtr<IUnknown> sink;
    {
        std::lock_guard lock(m_mutex);
        auto connection = std::find_if(m_connections.begin(), m_connections.end(),
            [cookie](const Connection& entry) { return entry.cookie == cookie; });
        if (connection == m_connections.end()) return CONNECT_E_NOCONNECTION;
        sink = std::move(connection->sink);
        m_connections.erase(connection);
    }
    // The sink's last reference may go here, and its destruction may call back into this point.
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (!connections) return E_POINTER;
    std::vector<CONNECTDATA> items;
    {
        // The enumerator must be built before the lock is released: until its constructor takes
        // references of its own, only m_connections keeps these raw pointers alive.
        std::lock_guard lock(m_mutex);
        for (const Connection& connection : m_connections)
            items.push_back({ connection.sink.get(), connection.cookie });
        *connections = new (std::nothrow) ConnectionEnumerator(std::move(items));
    }
    return *connections ? S_OK : E_OUTOFMEMORY;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const
{
    // Counted copies let the caller run sink code without this lock, and keep a sink alive even if
    // it is unadvised meanwhile.
    std::lock_guard lock(m_mutex);
    std::vector<ComPtr<IUnknown>> result;
    result.reserve(m_connections.size());
    for (const Connection& connection : m_connections)
        result.push_back(connection.sink);
    return result;
}

void ConnectionPoint::invoke(DISPID member, DISPPARAMS& parameters) const
{
    // Each sink's HRESULT is dropped, so the caller does not learn of a handler that failed.
    forEachSink<IDispatch>([member, &parameters](IDispatch* sink) {
        sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    });
}

void ConnectionPoint::detach()
{
    // Declared outside the locked block so that the sinks are released after the unlock, as in
    // Unadvise. With the container null, a later Advise fails with E_UNEXPECTED.
    std::vector<Connection> released;
    {
        std::lock_guard lock(m_mutex);
        m_container = nullptr;
        released.swap(m_connections);
    }
}

} // namespace velmora::platform
