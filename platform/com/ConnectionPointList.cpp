/*
 * Holds one connection point for each outgoing interface of a container and answers lookups and
 * enumeration over them. The constructor fills the list, and find and enumerate hand out counted
 * references, so a point can outlive the list. That is why the destructor detaches each point from
 * its container.
 */
#include "com/Enumerator.h"
#include "platform/comconnection.h"

#include <algorithm>

namespace velmora::platform {

ConnectionPointList::ConnectionPointList(IConnectionPointContainer* container, std::initializer_list<IID> interfaces)
{
    for (const IID& iid : interfaces) {
        ComPtr<ConnectionPoint> point = ConnectionPoint::create(container, iid);
        // A constructor has no HRESULT to return, so a failed allocation is thrown.
        if (!point) throw std::bad_alloc();
        m_points.push_back(std::move(point));
    }
}

ConnectionPointList::~ConnectionPointList()
{
    for (const ComPtr<ConnectionPoint>& point : m_points)
        point->detach();
}

// The result is borrowed from the list, or null for an interface not offered; find adds the
// reference its caller needs.
ConnectionPoint* ConnectionPointList::point(REFIID iid) const
{
    auto found = std::find_if(m_points.begin(), m_points.end(),
        [&iid](const ComPtr<ConnectionPoint>& point) { return point->connectionInterface() == iid; });
    return found == m_points.end() ? nullptr : found->get();
}

HRESULT ConnectionPointList::find(REFIID iid, IConnectionPoint** point) const
{
    if (!point) return E_POINTER;
    *point = this->point(iid);
    if (!*point) return CONNECT_E_NOCONNECTION;
    (*point)->AddRef();
    return S_OK;
}

HRESULT ConnectionPointList::enumerate(IEnumConnectionPoints** points) const
{
    if (!points) return E_POINTER;
    std::vector<IConnectionPoint*> items;
    for (const ComPtr<ConnectionPoint>& point : m_points)
        items.push_back(point.get());
    *points = new (std::nothrow) ConnectionPointEnumerator(std::move(items));
    return *points ? S_OK : E_OUTOFMEMORY;
}

} // namespace velmora::platform
