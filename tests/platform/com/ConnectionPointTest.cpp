/*
 * Follows events from a source object through its connection point to the sinks that advised on
 * it. EventSource forwards the container calls to a ConnectionPointList, and its fire method packs
 * one number into dispatch parameters, which the point passes to the Invoke of each connected
 * sink. Advise hands out a cookie and takes a reference; Unadvise needs that cookie and gives the
 * reference back. The tests also cover leaving during an event, enumerating, and a point that
 * outlives its container.
 */
#include "TestObjects.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using velmora::test::CountedStream;
using velmora::test::DIID_TestEvents;
using velmora::test::RecordingSink;
using velmora::test::s_destroyed;

namespace {

// An object with one outgoing event interface, as a player control would have.
class EventSource : public ComObject<IConnectionPointContainer> {
public:
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override { return m_points.enumerate(points); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return m_points.find(iid, point); }

    // Wraps the argument in a VT_I4 variant and sends it as the only positional parameter, with no
    // named ones. The variant lives on the stack for the length of the call and owns nothing that
    // would need clearing.
    void fire(DISPID member, LONG argument)
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = argument;
        DISPPARAMS parameters { &value, nullptr, 1, 0 };
        m_points.point(DIID_TestEvents)->invoke(member, parameters);
    }

private:
    // Receives the source itself, which the points report as their container until it goes.
    ConnectionPointList m_points { this, { DIID_TestEvents } };
};

// Leaves the point from inside its first event, as a sink that only waits for one thing does.
class OneShotSink : public RecordingSink {
public:
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
        EXCEPINFO* exception, UINT* argumentError) override
    {
        // Records before leaving, so the one event that arrives is still counted.
        RecordingSink::Invoke(member, iid, locale, flags, parameters, result, exception, argumentError);
        return point->Unadvise(cookie);
    }

    // Not owned: the test's fixture keeps the point alive while the sink uses it.
    IConnectionPoint* point = nullptr;
    // Must be filled by Advise before the first event, because Invoke hands it to Unadvise.
    DWORD cookie = 0;
};

class ConnectionPoints : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter is shared by all tests in the program, so it is cleared before each one.
        s_destroyed = 0;
        m_source = ComPtr<EventSource>::adopt(new EventSource);
        ASSERT_EQ(m_source->FindConnectionPoint(DIID_TestEvents, m_point.address()), S_OK);
    }

    ComPtr<EventSource> m_source;
    ComPtr<IConnectionPoint> m_point;
};

} // namespace

TEST_F(ConnectionPoints, FiresToEverySinkUntilItUnadvises)
{
    auto first = ComPtr<RecordingSink>::adopt(new RecordingSink);
    auto second = ComPtr<RecordingSink>::adopt(new RecordingSink);
    DWORD firstCookie = 0;
    DWORD secondCookie = 0;
    ASSERT_EQ(m_point->Advise(first.get(), &firstCookie), S_OK);
    ASSERT_EQ(m_point->Advise(second.get(), &secondCookie), S_OK);
    EXPECT_NE(firstCookie, 0u);
    EXPECT_NE(firstCookie, secondCookie);

    // The first sink is connected for the value 3 only; the second receives 3 and then 8.
    m_source->fire(5101, 3);
    EXPECT_EQ(m_point->Unadvise(firstCookie), S_OK);
    m_source->fire(5101, 8);

    ASSERT_EQ(first->calls.size(), 1u);
    EXPECT_EQ(first->calls[0].member, 5101);
    EXPECT_EQ(first->calls[0].argument, 3);
    ASSERT_EQ(second->calls.size(), 2u);
    EXPECT_EQ(second->calls[1].argument, 8);

    // A cookie works once. Zero and a number that was never handed out are refused in the same
    // way.
    EXPECT_EQ(m_point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(m_point->Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(m_point->Unadvise(secondCookie + 1), CONNECT_E_NOCONNECTION);
    // The point gave its reference back: ours is the only one left.
    EXPECT_EQ(first->AddRef(), 2u);
    first->Release();
}

TEST_F(ConnectionPoints, SinkMayUnadviseWhileItIsTold)
{
    auto oneShot = ComPtr<OneShotSink>::adopt(new OneShotSink);
    // Advised after the one-shot sink, so it would show if a removal during the event made the
    // point skip the next sink.
    auto steady = ComPtr<RecordingSink>::adopt(new RecordingSink);
    oneShot->point = m_point.get();
    ASSERT_EQ(m_point->Advise(oneShot.get(), &oneShot->cookie), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(m_point->Advise(steady.get(), &cookie), S_OK);

    m_source->fire(5101, 1);
    m_source->fire(5101, 2);
    EXPECT_EQ(oneShot->calls.size(), 1u);
    EXPECT_EQ(steady->calls.size(), 2u);
    // The sink's own Unadvise has already used up this cookie.
    EXPECT_EQ(m_point->Unadvise(oneShot->cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPoints, RefusesSinksWithoutTheInterfaceAndUnknownInterfaces)
{
    // A stream does not answer DIID_TestEvents, so the point cannot connect it. The final Release
    // returning 0 shows that the refusal left no reference behind.
    CountedStream* stream = new CountedStream;
    // Preset to a nonzero value, so the check for 0 proves that a failed Advise clears it.
    DWORD cookie = 99;
    EXPECT_EQ(m_point->Advise(stream, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(m_point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(stream->Release(), 0u);

    IConnectionPoint* other = m_point.get();
    EXPECT_EQ(m_source->FindConnectionPoint(IID_IStream, &other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(other, nullptr);

    IID iid {};
    EXPECT_EQ(m_point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID_TestEvents);
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(m_point->GetConnectionPointContainer(container.address()), S_OK);
    EXPECT_EQ(container.get(), static_cast<IConnectionPointContainer*>(m_source.get()));
}

TEST_F(ConnectionPoints, EnumeratesASnapshot)
{
    auto sink = ComPtr<RecordingSink>::adopt(new RecordingSink);
    DWORD cookies[2] = {};
    ASSERT_EQ(m_point->Advise(sink.get(), &cookies[0]), S_OK);
    // The same sink may be connected twice and gets a separate cookie for each connection.
    ASSERT_EQ(m_point->Advise(sink.get(), &cookies[1]), S_OK);
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(m_point->EnumConnections(connections.address()), S_OK);
    // Removed after the enumerator was made, yet both connections are still listed below.
    ASSERT_EQ(m_point->Unadvise(cookies[0]), S_OK);

    CONNECTDATA items[3] = {};
    ULONG fetched = 0;
    // Three were asked for and two exist, hence S_FALSE with a fetched count of 2.
    EXPECT_EQ(connections->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].dwCookie, cookies[0]);
    EXPECT_EQ(items[1].dwCookie, cookies[1]);
    for (ULONG index = 0; index < fetched; ++index) {
        EXPECT_EQ(items[index].pUnk, static_cast<IDispatch*>(sink.get()));
        // Each returned item carries a reference that the caller must release.
        items[index].pUnk->Release();
    }
    // The count may be left out only when a single item is asked for, since otherwise the caller
    // could not tell how many came back.
    EXPECT_EQ(connections->Next(2, items, nullptr), E_POINTER);
    EXPECT_EQ(connections->Reset(), S_OK);
    EXPECT_EQ(connections->Skip(3), S_FALSE);

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(m_source->EnumConnectionPoints(points.address()), S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(points->Next(1, &point, nullptr), S_OK);
    EXPECT_EQ(point, m_point.get());
    point->Release();
    ComPtr<IEnumConnectionPoints> clone;
    ASSERT_EQ(points->Clone(clone.address()), S_OK);
    // The clone keeps the position of its original, which has already passed the only point, so
    // nothing is left.
    EXPECT_EQ(clone->Next(1, &point, nullptr), S_FALSE);
}

TEST_F(ConnectionPoints, ContainerGoingReleasesSinksAndDetachesThePoint)
{
    RecordingSink* sink = new RecordingSink;
    DWORD cookie = 0;
    ASSERT_EQ(m_point->Advise(sink, &cookie), S_OK);
    // From here the point holds the only reference to the sink.
    sink->Release();
    EXPECT_EQ(s_destroyed, 0);

    // The source goes although the test still holds its point. This must release the sink and cut
    // the point's way back to the container, so later calls answer E_UNEXPECTED instead of
    // reaching a dead object.
    m_source.reset();
    EXPECT_EQ(s_destroyed, 1);
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(m_point->GetConnectionPointContainer(&container), E_UNEXPECTED);
    EXPECT_EQ(container, nullptr);
    auto late = ComPtr<RecordingSink>::adopt(new RecordingSink);
    EXPECT_EQ(m_point->Advise(late.get(), &cookie), E_UNEXPECTED);
}
