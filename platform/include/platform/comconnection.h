// Connection points: how an object tells its event sinks, and a ready implementation of them.
#pragma once

#include "platform/comdispatch.h"
#include "platform/comobject.h"
#include "platform/comptr.h"

#include <initializer_list>
#include <mutex>
#include <vector>

DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnectionPoints, 0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnections, 0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

struct IConnectionPoint;
struct IConnectionPointContainer;

// Enumerators hand out items with a reference the caller releases. Next answers S_FALSE when fewer than
// asked remain; a null count pointer is allowed only when one item is asked.
struct IEnumConnections : IUnknown {
    static constexpr const IID& interfaceId = IID_IEnumConnections;
    using BaseInterface = IUnknown;
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

struct IEnumConnectionPoints : IUnknown {
    static constexpr const IID& interfaceId = IID_IEnumConnectionPoints;
    using BaseInterface = IUnknown;
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

struct IConnectionPoint : IUnknown {
    static constexpr const IID& interfaceId = IID_IConnectionPoint;
    using BaseInterface = IUnknown;
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr const IID& interfaceId = IID_IConnectionPointContainer;
    using BaseInterface = IUnknown;
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

namespace velmora::platform {

// One outgoing interface of an object. A sink is asked for that interface when it advises and is held by
// that reference until it unadvises or the container lets the point go. Events go out over a snapshot of
// the sinks, taken under the lock and called outside it, so a sink may advise or unadvise while it is told.
class VELMORA_PLATFORM_API ConnectionPoint final : public ComObject<IConnectionPoint> {
public:
    // The container is not owned: it owns the point (see ConnectionPointList) and detaches it when it goes.
    static ComPtr<ConnectionPoint> create(IConnectionPointContainer* container, REFIID iid);

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // Cookies start at 1 and are never given out twice by one point.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& connectionInterface() const { return m_interface; }

    // The sinks as advised, each given as the outgoing interface with a reference of its own.
    std::vector<ComPtr<IUnknown>> sinks() const;

    // Tells every sink through the typed interface: call(Interface*) once per sink.
    template <typename Interface, typename Call> void forEachSink(Call&& call) const
    {
        for (const ComPtr<IUnknown>& sink : sinks())
            call(static_cast<Interface*>(sink.get()));
    }

    // For an outgoing dispatch interface: each sink's Invoke as a method call, without a result.
    void invoke(DISPID member, DISPPARAMS& parameters) const;

    // Releases every sink; later advises fail and the container is no longer given out.
    void detach();

private:
    ConnectionPoint(IConnectionPointContainer* container, REFIID iid);
    ~ConnectionPoint() override;

    struct Connection {
        DWORD cookie;
        ComPtr<IUnknown> sink;
    };

    mutable std::mutex m_mutex;
    IConnectionPointContainer* m_container;
    const IID m_interface;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};

// The points of one container object, held as its member: the container answers FindConnectionPoint and
// EnumConnectionPoints with find and enumerate, and fires events through point.
class VELMORA_PLATFORM_API ConnectionPointList {
public:
    ConnectionPointList(IConnectionPointContainer* container, std::initializer_list<IID> interfaces);
    ~ConnectionPointList();
    ConnectionPointList(const ConnectionPointList&) = delete;
    ConnectionPointList& operator=(const ConnectionPointList&) = delete;

    HRESULT find(REFIID iid, IConnectionPoint** point) const;
    HRESULT enumerate(IEnumConnectionPoints** points) const;
    // Null for an interface the container does not serve.
    ConnectionPoint* point(REFIID iid) const;

private:
    std::vector<ComPtr<ConnectionPoint>> m_points;
};

} // namespace velmora::platform
