/*
 * Builds a DirectShow graph around a given source filter and exposes its control, seeking, audio
 * and video interfaces as player calls. buildGraph has to succeed first; until then the interface
 * pointers are null and most calls return an error. Graph events are posted to the event window
 * with this player's address, and the engine later collects them through takeEndOfMedia. Teardown
 * runs in the opposite direction: listeners off, graph stopped and emptied, then the concurrency
 * service told.
 */
#include "music/playback/GraphPlayer.h"

#include "music/playback/ConcurrenceManagerClient.h"
#include "music/playback/MediaEngine.h"
#include "music/playback/ZanEventWindow.h"

#include <platform/window.h>

namespace {

template <typename Interface> void releaseAndClear(Interface*& pointer)
{
    if (pointer) pointer->Release();
    pointer = nullptr;
}

} // namespace

GraphPlayer::GraphPlayer(IZanMediaNotifyCallback* callback, ConcurrenceManagerClient* client)
    : m_callback(callback)
    , m_client(client)
{
}

GraphPlayer::~GraphPlayer()
{
    ZanEventWindow* window = ZanEventWindow::getInstance();
    // The listeners go first, so that no window message is dispatched to a player whose interfaces
    // are being released.
    if (m_notifyMessage != 0) window->removeListener(m_notifyMessage, this);
    window->removeListener(kPlatformNoticeMessage, this);
    releaseInterfaces();
    // Sent after the graph has stopped, and also for a player whose buildGraph failed.
    if (m_client) m_client->finishRelease();
}

void GraphPlayer::destroy()
{
    delete this;
}

HRESULT GraphPlayer::buildGraph(const std::wstring& path, IBaseFilter* filter)
{
    m_notifyMessage = m_client ? m_client->getNotifyMessage() : 0;
    m_path = path;
    // A zero message has two meanings: without a client it means no service and playback goes on,
    // with one it means the audio is refused.
    if (m_client && m_notifyMessage == 0) {
        filter->Release();
        return E_FAIL;
    }
    ZanEventWindow* window = ZanEventWindow::getInstance();
    // Registrations made here stay when a later step fails; the destructor takes them back.
    if (m_notifyMessage != 0) window->addListener(m_notifyMessage, this);
    window->addListener(kPlatformNoticeMessage, this);

    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&m_graph));
    // The filter must be in the graph before its pins can be rendered. From here on a step runs
    // only while the result is a success, so the first failure is the one returned.
    if (SUCCEEDED(result)) result = m_graph->AddFilter(filter, nullptr);
    if (SUCCEEDED(result)) result = renderSource(filter);
    if (SUCCEEDED(result))
        result = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
    if (SUCCEEDED(result)) result = m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_events));
    if (SUCCEEDED(result))
        result = m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(window->getWindow()), MediaEngine::kEventsMessage,
                                           reinterpret_cast<LONG_PTR>(this));
    if (SUCCEEDED(result))
        result = m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_videoWindow));
    if (SUCCEEDED(result)) result = m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking));
    if (SUCCEEDED(result)) result = m_graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_audio));
    if (SUCCEEDED(result)) result = m_graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_video));
    // The graph holds a reference of its own.
    filter->Release();
    if (FAILED(result)) {
        releaseInterfaces();
        return result;
    }
    if (HWND owner = window->getWindow()) m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(owner));
    m_videoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(window->getWindow()));
    // A graph without a video stream fails here. The size then falls back to 800 x 480, which the
    // OwnSize mode of setVideoWindow uses.
    if (FAILED(m_video->GetVideoSize(&m_videoWidth, &m_videoHeight))) {
        m_videoWidth = 800;
        m_videoHeight = 480;
        m_hasVideo = false;
    } else {
        m_hasVideo = true;
        setVideoWindow(FullScreen);
    }
    return S_OK;
}

HRESULT GraphPlayer::renderSource(IBaseFilter* filter)
{
    // No protected media exists on this platform, and its source filter has no DRM-status interface: every file
    // counts as unprotected, so its pins are rendered.
    IEnumPins* pins = nullptr;
    HRESULT result = filter->EnumPins(&pins);
    if (FAILED(result)) return result;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        result = m_graph->Render(pin);
        pin->Release();
    }
    pins->Release();
    return result;
}

void GraphPlayer::releaseInterfaces()
{
    // Notices are switched off before the stop, so that the graph posts no further messages
    // carrying this address. The graph must also be stopped before its filters are disconnected
    // and removed.
    if (m_events && m_control) {
        m_events->SetNotifyWindow(0, MediaEngine::kEventsMessage, 0);
        m_control->Stop();
    }
    releaseAndClear(m_events);
    releaseAndClear(m_seeking);
    releaseAndClear(m_control);
    releaseAndClear(m_audio);
    releaseAndClear(m_video);
    releaseAndClear(m_videoWindow);
    // The filters are taken out through the graph pointer, so it is released last.
    if (m_graph) clearGraph();
    releaseAndClear(m_graph);
}

void GraphPlayer::clearGraph()
{
    IEnumFilters* filters = nullptr;
    if (FAILED(m_graph->EnumFilters(&filters))) return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        disconnectPins(filter);
        m_graph->RemoveFilter(filter);
        // Only the enumeration's reference is ours: the graph gave its own back in RemoveFilter.
        filter->Release();
        // Removing a filter invalidates the running enumeration, so a new one starts from the top
        // after each removal. The loop ends when a new enumeration finds no filter.
        filters->Release();
        filters = nullptr;
        if (FAILED(m_graph->EnumFilters(&filters))) return;
    }
    filters->Release();
}

void GraphPlayer::disconnectPins(IBaseFilter* filter)
{
    if (!filter) return;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        // Disconnecting one pin does not disconnect the other end, so both are told. ConnectedTo
        // hands out a reference to the peer, which is given back here.
        if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
            peer->Disconnect();
            peer->Release();
        }
        pin->Disconnect();
        pin->Release();
    }
    pins->Release();
}

HRESULT GraphPlayer::changeState(OAFilterState wanted)
{
    if (!m_control) return E_NOINTERFACE;
    OAFilterState state = State_Stopped;
    // Waits without limit for a pending state change to settle, so the comparison below sees a
    // finished state.
    if (FAILED(m_control->GetState(INFINITE, &state))) return E_FAIL;
    // Asking for the state already reached is reported as E_NOINTERFACE: play() on a running graph
    // returns a failure code and changes nothing.
    if (state == wanted) return E_NOINTERFACE;
    return wanted == State_Running ? m_control->Run() : m_control->Pause();
}

HRESULT GraphPlayer::pause()
{
    return changeState(State_Paused);
}

HRESULT GraphPlayer::play()
{
    return changeState(State_Running);
}

HRESULT GraphPlayer::setPosition(LONGLONG position)
{
    if (!m_seeking) return E_FAIL;
    // Only the start moves; the stop position is left as it is. In DirectShow's default time
    // format the unit is 100 ns, so ten seconds are 100000000.
    return m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT GraphPlayer::getPosition(LONGLONG* position)
{
    if (!m_seeking) return E_FAIL;
    if (!position) return E_POINTER;
    HRESULT result = m_seeking->GetCurrentPosition(position);
    // The caller reads 0 rather than an undefined value when the query fails.
    if (FAILED(result)) *position = 0;
    return result;
}

HRESULT GraphPlayer::getDuration(LONGLONG* duration)
{
    if (!m_seeking) return E_FAIL;
    if (!duration) return E_POINTER;
    HRESULT result = m_seeking->GetDuration(duration);
    if (FAILED(result)) *duration = 0;
    return result;
}

HRESULT GraphPlayer::setVolume(LONG volume)
{
    if (!m_audio) return E_FAIL;
    // DirectShow's scale is hundredths of a decibel, from -10000 for silence to 0 for full volume.
    return m_audio->put_Volume(volume);
}

HRESULT GraphPlayer::getVolume(LONG* volume)
{
    if (!m_audio) return E_FAIL;
    return m_audio->get_Volume(volume);
}

HRESULT GraphPlayer::getState(LONG* state)
{
    if (!m_control) return E_NOINTERFACE;
    return m_control->GetState(INFINITE, state);
}

HRESULT GraphPlayer::setVideoWindow(LONG mode)
{
    LONG width = GetSystemMetrics(SM_CXSCREEN);
    LONG height = GetSystemMetrics(SM_CYSCREEN);
    LONG left = 0, top = 0;
    switch (mode) {
    case FullScreen:
        break;
    case OwnSize:
        // Centres the video: 320 x 240 on an 800 x 480 screen gives left 240 and top 120. A video
        // larger than the screen gets negative offsets and is cut equally on both sides.
        left = (width - m_videoWidth) / 2;
        top = (height - m_videoHeight) / 2;
        width = m_videoWidth;
        height = m_videoHeight;
        break;
    case Square375:
        // On an 800 x 480 screen the integer halves give left 212 and top 52.
        left = (width - 375) / 2;
        top = (height - 375) / 2;
        width = height = 375;
        break;
    default:
        // An unknown mode returns before anything is moved.
        return E_FAIL;
    }
    if (m_video) m_video->SetDestinationPosition(left, top, width, height);
    return m_videoWindow ? m_videoWindow->SetWindowPosition(left, top, width, height) : S_OK;
}

HRESULT GraphPlayer::registerNotify()
{
    return ZanEventWindow::getInstance()->addListener(m_notifyMessage, this);
}

void GraphPlayer::onWindowMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (!m_callback) return;
    // The check against 0 matters without the service: the stored number is then 0, which would
    // match a WM_NULL message.
    if (message == m_notifyMessage && m_notifyMessage != 0)
        m_callback->onMediaEvent(IZanMediaNotifyCallback::ConcurrencyNotice, static_cast<LONG_PTR>(wParam));
    else if (message == kPlatformNoticeMessage)
        m_callback->onMediaEvent(IZanMediaNotifyCallback::PlatformNotice, static_cast<LONG_PTR>(wParam));
}

bool GraphPlayer::takeEndOfMedia()
{
    if (!m_events) return false;
    bool ended = false;
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // The timeout of 0 makes GetEvent fail at once on an empty queue, which ends the loop. The
    // queue is drained completely because one pending flag in the engine may stand for several
    // events.
    while (SUCCEEDED(m_events->GetEvent(&code, &param1, &param2, 0))) {
        if (code == EC_COMPLETE || code == EC_USERABORT) ended = true;
        // Each event fetched may own resources in its parameters, so they are freed whatever the
        // code was.
        m_events->FreeEventParams(code, param1, param2);
    }
    return ended;
}
