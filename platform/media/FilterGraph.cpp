/*
 * Plays one source filter's file through a media pipeline, behind COM-style graph calls. A filter
 * must be added before its pin can be rendered; Render opens the pipeline, and state, seek and
 * volume calls then act on it under m_controlLock. After such changes a snapshot goes to
 * PlaybackStatus. Pipeline events take a separate path: queueEvent stores them under m_eventLock,
 * wakes GetEvent and posts to the notify window, so an event can be queued while a control call
 * holds the other lock.
 */
#include "media/FilterGraph.h"

#include "media/PlaybackStatus.h"
#include "media/SourceFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora::platform {

namespace {

// An "infinite" wait for an event still ends: a caller is never stuck on a graph.
constexpr std::chrono::milliseconds kLongestEventWait { 10000 };

// Walks its own copy of the filter list, so filters added to or removed from the graph later do
// not affect a running enumeration.
class FilterEnumerator final : public ComObject<IEnumFilters> {
public:
    explicit FilterEnumerator(std::vector<ComPtr<IBaseFilter>> filters)
        : m_filters(std::move(filters))
    {
    }
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override
    {
        // fetched may be null only when at most one filter is asked for, since the result code
        // alone then tells whether one was given.
        if (!filters || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        while (given < count && m_next < m_filters.size()) {
            IBaseFilter* filter = m_filters[m_next++].get();
            // Each filter handed out carries a reference that the caller must release.
            filter->AddRef();
            filters[given++] = filter;
        }
        if (fetched) *fetched = given;
        // With three filters, asking for two gives two and S_OK; asking for two again gives one
        // and S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    std::vector<ComPtr<IBaseFilter>> m_filters;
    size_t m_next = 0;
};

// Turns hundredths of a decibel into an amplitude factor: 0 gives 1.0 and -2000, which is -20 dB,
// gives 0.1. At -10000 the formula would still leave 0.00001, so that end is forced to silence.
double linearVolume(LONG hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= -10000) return 0.0;
    return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

// The initializer is run for its side effect: it registers the graph's class before anything asks
// for it by CLSID.
[[maybe_unused]] const HRESULT s_registered = registerComClass(CLSID_FilterGraph, &createComObject<FilterGraph>);

} // namespace

FilterGraph::~FilterGraph()
{
    // The pipeline's streaming threads end before the event queue goes.
    m_pipeline.reset();
    PlaybackStatus::clear(this);
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR)
{
    if (!filter) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    for (const ComPtr<IBaseFilter>& held : m_filters)
        if (held.get() == filter) return VFW_E_WRONG_STATE;
    m_filters.emplace_back(filter);
    return S_OK;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter)
{
    // Declared outside the locked block so that the pipeline, whose streaming threads end with it,
    // is destroyed after m_controlLock is released.
    std::unique_ptr<MediaPipeline> ended;
    {
        std::lock_guard lock(m_controlLock);
        auto found = std::find_if(m_filters.begin(), m_filters.end(),
                                  [filter](const ComPtr<IBaseFilter>& held) { return held.get() == filter; });
        if (found == m_filters.end()) return VFW_E_NOT_FOUND;
        // m_rendered is a plain pointer, so it is cleared before the list drops the filter it
        // points to.
        if (m_rendered == filter) {
            ended = std::move(m_pipeline);
            m_rendered = nullptr;
            m_state = State_Stopped;
        }
        m_filters.erase(found);
    }
    if (ended) PlaybackStatus::clear(this);
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters** filters)
{
    if (!filters) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    *filters = new (std::nothrow) FilterEnumerator(m_filters);
    return *filters ? S_OK : E_OUTOFMEMORY;
}

HRESULT FilterGraph::Render(IPin* pin)
{
    if (!pin) return E_POINTER;
    // Only this platform's own source pins can be rendered, because the file to open is taken from
    // their filter.
    auto* source = dynamic_cast<SourcePin*>(pin);
    if (!source) return VFW_E_CANNOT_RENDER;
    SourceFilter& filter = source->filter();
    std::lock_guard lock(m_controlLock);
    IBaseFilter* asFilter = static_cast<IBaseFilter*>(&filter);
    if (std::none_of(m_filters.begin(), m_filters.end(),
                     [asFilter](const ComPtr<IBaseFilter>& held) { return held.get() == asFilter; }))
        return VFW_E_NOT_FOUND;
    // A graph holds one pipeline at a time; the rendered filter has to be removed before another
    // Render.
    if (m_pipeline) return VFW_E_WRONG_STATE;
    if (!filter.file()) return VFW_E_CANNOT_RENDER;
    auto pipeline = std::make_unique<MediaPipeline>([this](LONG code) { queueEvent(code); });
    // The pipeline stays local until it has opened, so a failure leaves the graph as it was.
    if (HRESULT result = pipeline->open(*filter.file()); FAILED(result)) return result;
    // Applies a volume that was set before there was a pipeline.
    pipeline->setVolume(linearVolume(m_volume));
    m_pipeline = std::move(pipeline);
    m_rendered = asFilter;
    m_state = State_Stopped;
    publishStatus();
    return S_OK;
}

// Only State_Running plays; paused and stopped both pause the pipeline and differ only in the
// recorded state. If the pipeline refuses, the old state stays. Without a pipeline the state is
// simply recorded.
HRESULT FilterGraph::changeState(OAFilterState state)
{
    std::lock_guard lock(m_controlLock);
    if (m_pipeline) {
        HRESULT result = state == State_Running ? m_pipeline->play() : m_pipeline->pause();
        if (FAILED(result)) return result;
    }
    m_state = state;
    publishStatus();
    return S_OK;
}

HRESULT FilterGraph::Run()
{
    return changeState(State_Running);
}

HRESULT FilterGraph::Pause()
{
    return changeState(State_Paused);
}

HRESULT FilterGraph::Stop()
{
    // A stopped pipeline stays prerolled, so a later run starts at once.
    return changeState(State_Stopped);
}

HRESULT FilterGraph::GetState(LONG, OAFilterState* state)
{
    if (!state) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    *state = m_state;
    return S_OK;
}

void FilterGraph::queueEvent(LONG code)
{
    HWND window = nullptr;
    UINT message = 0;
    LONG_PTR instance = 0;
    {
        // The window data is copied under the lock and the message posted after it is released, so
        // PostMessageW never runs with m_eventLock held.
        std::lock_guard lock(m_eventLock);
        m_events.push_back(code);
        window = m_notifyWindow;
        message = m_notifyMessage;
        instance = m_notifyInstance;
    }
    m_eventArrived.notify_all();
    if (window) PostMessageW(window, message, 0, instance);
}

HRESULT FilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout)
{
    if (!code || !param1 || !param2) return E_POINTER;
    std::unique_lock lock(m_eventLock);
    // Negative means the longest wait, and longer requests are cut to it: -1 and 60000 both wait
    // up to 10000 ms, 250 waits up to 250 ms.
    auto wait = msTimeout < 0 ? kLongestEventWait
                              : std::min(kLongestEventWait, std::chrono::milliseconds(msTimeout));
    // The predicate is tested first, so an event already queued returns at once, and a zero
    // timeout only polls.
    if (!m_eventArrived.wait_for(lock, wait, [this] { return !m_events.empty(); })) return E_ABORT;
    *code = m_events.front();
    m_events.pop_front();
    *param1 = 0;
    *param2 = 0;
    return S_OK;
}

HRESULT FilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR)
{
    // No event of this graph carries allocated parameters.
    return S_OK;
}

HRESULT FilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance)
{
    std::lock_guard lock(m_eventLock);
    // A null window turns posting off; events are still queued for GetEvent.
    m_notifyWindow = reinterpret_cast<HWND>(window);
    m_notifyMessage = static_cast<UINT>(message);
    m_notifyInstance = instance;
    return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD stopFlags)
{
    // Only the current position can be moved, and only to an absolute one; a call that changes
    // neither position returns S_FALSE before current is checked.
    if (stopFlags != AM_SEEKING_NoPositioning) return E_INVALIDARG;
    if (currentFlags == AM_SEEKING_NoPositioning) return S_FALSE;
    if (currentFlags != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
    if (!current) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    if (!m_pipeline) return VFW_E_NOT_CONNECTED;
    HRESULT result = m_pipeline->seek(*current);
    // Published even when the seek fails, so the status carries the position the pipeline really
    // has.
    publishStatus();
    return result;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* position)
{
    if (!position) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    *position = m_pipeline ? m_pipeline->position() : 0;
    return S_OK;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration)
{
    if (!duration) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    *duration = 0;
    if (!m_pipeline) return VFW_E_NOT_CONNECTED;
    return m_pipeline->duration(duration) ? S_OK : E_FAIL;
}

HRESULT FilterGraph::put_Volume(LONG volume)
{
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard lock(m_controlLock);
    // Kept even without a pipeline; Render hands it to the next one.
    m_volume = volume;
    if (m_pipeline) m_pipeline->setVolume(linearVolume(volume));
    publishStatus();
    return S_OK;
}

HRESULT FilterGraph::get_Volume(LONG* volume)
{
    if (!volume) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    *volume = m_volume;
    return S_OK;
}

HRESULT FilterGraph::GetVideoSize(LONG* width, LONG* height)
{
    if (!width || !height) return E_POINTER;
    std::lock_guard lock(m_controlLock);
    if (!m_pipeline || !m_pipeline->hasVideo()) return VFW_E_NOT_CONNECTED;
    *width = m_pipeline->videoWidth();
    *height = m_pipeline->videoHeight();
    return S_OK;
}

HRESULT FilterGraph::SetDestinationPosition(LONG, LONG, LONG width, LONG height)
{
    return width > 0 && height > 0 ? S_OK : E_INVALIDARG;
}

HRESULT FilterGraph::put_Owner(OAHWND)
{
    return S_OK;
}

HRESULT FilterGraph::put_MessageDrain(OAHWND)
{
    return S_OK;
}

HRESULT FilterGraph::SetWindowPosition(LONG, LONG, LONG width, LONG height)
{
    return width > 0 && height > 0 ? S_OK : E_INVALIDARG;
}

// Callers hold m_controlLock, which keeps the pipeline, state and volume consistent within one
// snapshot. Nothing is published without a pipeline or a source file.
void FilterGraph::publishStatus()
{
    if (!m_pipeline || !m_rendered) return;
    auto* source = dynamic_cast<SourceFilter*>(m_rendered);
    if (!source || !source->file()) return;
    PlaybackStatus::publish(this, {*source->file(), m_state, m_pipeline->position(), m_volume});
}

} // namespace velmora::platform
