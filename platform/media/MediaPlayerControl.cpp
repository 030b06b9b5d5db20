/*
 * Puts a scriptable player, with its controls, settings and media interfaces, on one COM object
 * around a MediaPipeline made anew for each file. put_URL closes the old media, opens the next
 * under a fresh number and starts it. The pipeline's callback posts its event code with that
 * number, and wndProc acts on it only while the number is current. State changes run through
 * setPlayState, which stores the state, publishes the status and then tells the connected sinks.
 */
#include "media/MediaPlayerControl.h"

#include "media/PlaybackStatus.h"
#include "platform/device.h"
#include "platform/dshow.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace velmora::platform {

namespace {

constexpr const wchar_t* kWindowClass = L"MediaPlayerControlWindow";
// wParam: the pipeline's event code; lParam: the number of the media it belongs to.
constexpr UINT kPipelineEvent = WM_APP + 0x101;
// As its wParam: a seek while playing has completed, so playback is reported as playing again.
constexpr WPARAM kSeekCompleted = 0x100;

// Initialising this constant registers the class at load time; its value is not read.
[[maybe_unused]] const HRESULT s_registered
    = registerComClass(CLSID_WindowsMediaPlayer, &createComObject<MediaPlayerControl>);

} // namespace

MediaPlayerControl::MediaPlayerControl()
    : m_points(this, { DIID__WMPOCXEvents })
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = &MediaPlayerControl::wndProc;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
    });
    // Without a window no event could be delivered, so put_URL refuses to load anything when this
    // fails.
    m_window = CreateWindowExW(0, kWindowClass, L"", WS_DISABLED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // wndProc finds the control through this slot; messages sent during creation arrive before it
    // is set and get the default handling.
    if (m_window) SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MediaPlayerControl::~MediaPlayerControl()
{
    // The streaming threads end first; what they posted dies with the window.
    m_pipeline.reset();
    PlaybackStatus::clear(this);
    if (m_window) DestroyWindow(m_window);
}

LRESULT CALLBACK MediaPlayerControl::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* control = reinterpret_cast<MediaPlayerControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != kPipelineEvent || !control) return DefWindowProcW(window, message, wParam, lParam);
    // A message of media closed since is dropped.
    if (!control->m_pipeline || static_cast<ULONG>(lParam) != control->m_media) return 0;
    if (wParam == kSeekCompleted) {
        // The state may have changed since the seek was posted; a pause or stop in between must
        // not be reported as playing.
        if (control->m_playState == wmppsPlaying) control->setPlayState(wmppsPlaying);
    } else {
        // The pipeline's other code, EC_ERRORABORT, ends up as stopped.
        control->setPlayState(static_cast<LONG>(wParam) == EC_COMPLETE ? wmppsMediaEnded : wmppsStopped);
    }
    return 0;
}

void MediaPlayerControl::publishStatus()
{
    if (!m_pipeline) return;
    // Any state but playing and paused, the end of media included, is published as stopped.
    OAFilterState state = m_playState == wmppsPlaying ? State_Running
        : m_playState == wmppsPaused                  ? State_Paused
                                                      : State_Stopped;
    // The volume is published in hundredths of a decibel: 100 gives 0 and 50 gives -5000.
    PlaybackStatus::publish(this, {m_file, state, m_pipeline->position(), (m_volume - 100) * 100});
}

void MediaPlayerControl::setPlayState(WMPPlayState state)
{
    // Stored before the sinks are told, so that a sink asking for the state gets the new one. An
    // unchanged state is announced again, which the completed seek relies on.
    m_playState = state;
    publishStatus();
    VARIANTARG argument {};
    argument.vt = VT_I4;
    argument.lVal = state;
    DISPPARAMS parameters { &argument, nullptr, 1, 0 };
    if (ConnectionPoint* point = m_points.point(DIID__WMPOCXEvents))
        point->invoke(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, parameters);
}

HRESULT MediaPlayerControl::put_URL(BSTR url)
{
    if (!m_window) return E_FAIL;
    // The old media goes first, so after a missing or unplayable file the control has nothing
    // loaded.
    close();
    if (!url || SysStringLen(url) == 0) return S_OK;
    std::optional<std::filesystem::path> file = hostPath(url);
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    ULONG media = ++m_media;
    HWND window = m_window;
    // The callback copies the window and the number instead of holding the control, so a streaming
    // thread touches none of its members.
    auto pipeline = std::make_unique<MediaPipeline>(
        [window, media](LONG code) { PostMessageW(window, kPipelineEvent, static_cast<WPARAM>(code), media); });
    if (HRESULT result = pipeline->open(*file); FAILED(result)) return result;
    m_pipeline = std::move(pipeline);
    m_file = *file;
    // A new pipeline knows nothing of the volume set earlier, so it is applied before playback
    // starts.
    applyVolume();
    return play();
}

// Controls, settings and media are this same object under other interfaces; the caller receives
// one more reference to it.
HRESULT MediaPlayerControl::get_controls(IWMPControls** controls)
{
    return QueryInterface(IID_IWMPControls, reinterpret_cast<void**>(controls));
}

HRESULT MediaPlayerControl::get_settings(IWMPSettings** settings)
{
    return QueryInterface(IID_IWMPSettings, reinterpret_cast<void**>(settings));
}

HRESULT MediaPlayerControl::get_currentMedia(IWMPMedia** media)
{
    if (!media) return E_POINTER;
    *media = nullptr;
    if (!m_pipeline) return S_FALSE;
    return QueryInterface(IID_IWMPMedia, reinterpret_cast<void**>(media));
}

HRESULT MediaPlayerControl::get_playState(WMPPlayState* state)
{
    if (!state) return E_POINTER;
    *state = m_playState;
    return S_OK;
}

HRESULT MediaPlayerControl::close()
{
    if (!m_pipeline) return S_OK;
    m_pipeline.reset();
    PlaybackStatus::clear(this);
    // With the pipeline already gone, publishStatus does nothing here, so the status just cleared
    // is not written again.
    setPlayState(wmppsUndefined);
    return S_OK;
}

HRESULT MediaPlayerControl::play()
{
    if (!m_pipeline) return S_FALSE;
    if (HRESULT result = m_pipeline->play(); FAILED(result)) return result;
    setPlayState(wmppsPlaying);
    return S_OK;
}

HRESULT MediaPlayerControl::pause()
{
    if (!m_pipeline) return S_FALSE;
    if (HRESULT result = m_pipeline->pause(); FAILED(result)) return result;
    setPlayState(wmppsPaused);
    return S_OK;
}

// Stopping is a pause followed by a rewind: the file stays open, and play() starts it from the
// beginning.
HRESULT MediaPlayerControl::stop()
{
    if (!m_pipeline) return S_FALSE;
    if (HRESULT result = m_pipeline->pause(); FAILED(result)) return result;
    m_pipeline->seek(0);
    setPlayState(wmppsStopped);
    return S_OK;
}

// Divides 100-ns units by 1e7, so 25,000,000 reads as 2.5 seconds; with nothing loaded the answer
// is 0.
HRESULT MediaPlayerControl::get_currentPosition(double* seconds)
{
    if (!seconds) return E_POINTER;
    *seconds = m_pipeline ? static_cast<double>(m_pipeline->position()) / 1e7 : 0.0;
    return S_OK;
}

// The range tests are negated comparisons so that NaN, which fails both, is refused too.
HRESULT MediaPlayerControl::put_currentPosition(double seconds)
{
    if (!m_pipeline) return S_FALSE;
    // Past about 29,000 years the position would not fit in 100-ns units.
    if (!(seconds >= 0) || !(seconds < 9.2e11)) return E_INVALIDARG;
    HRESULT result = m_pipeline->seek(static_cast<LONGLONG>(seconds * 1e7));
    // Like the end of media, the resumed playback is told when the thread pumps next, not inside this call.
    if (SUCCEEDED(result) && m_playState == wmppsPlaying) PostMessageW(m_window, kPipelineEvent, kSeekCompleted, m_media);
    publishStatus();
    return result;
}

HRESULT MediaPlayerControl::get_volume(LONG* volume)
{
    if (!volume) return E_POINTER;
    *volume = m_volume;
    return S_OK;
}

HRESULT MediaPlayerControl::put_volume(LONG volume)
{
    // Out-of-range values are pulled in, 150 to 100 and -5 to 0, and kept even when nothing is
    // loaded.
    m_volume = std::clamp<LONG>(volume, 0, 100);
    applyVolume();
    publishStatus();
    return S_OK;
}

void MediaPlayerControl::applyVolume()
{
    // Volume 80 is -20 dB, a linear factor of 0.1. Zero is handled apart because the formula would
    // still give 0.00001 instead of silence.
    if (!m_pipeline) return;
    // Each step is a hundredth of the range down to -100 dB, as the graph's volume counts.
    m_pipeline->setVolume(m_volume == 0 ? 0.0 : std::pow(10.0, (m_volume - 100) * 100 / 2000.0));
}

HRESULT MediaPlayerControl::get_duration(double* seconds)
{
    if (!seconds) return E_POINTER;
    LONGLONG duration = 0;
    // Unlike the position, an unknown duration is an error and leaves the output untouched.
    if (!m_pipeline || !m_pipeline->duration(&duration)) return E_FAIL;
    *seconds = static_cast<double>(duration) / 1e7;
    return S_OK;
}

HRESULT MediaPlayerControl::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return m_points.enumerate(points);
}

HRESULT MediaPlayerControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return m_points.find(iid, point);
}

} // namespace velmora::platform
