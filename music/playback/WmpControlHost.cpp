/*
 * Runs the media player control on a thread of its own and lets other threads use it one job at a
 * time. runJob publishes a job and signals the semaphore; the loop in run wakes and has executeJob
 * call the control, store the result in the job and set the event that releases the caller. The
 * control's play state events come back through onPlayStateChange, which shares the seek flags and
 * the requested position with the position jobs. start comes before the first job, and stop before
 * destruction.
 */
#include "music/playback/WmpControlHost.h"

#include "music/playback/MediaEngine.h"
#include "music/playback/MediaPlayer.h"
#include "music/playback/ZanEventWindow.h"

#include <algorithm>
#include <platform/window.h>

namespace {

constexpr DWORD kPumpInterval = 1000;
constexpr LONGLONG kUnitsPerSecond = 10000000;

// Holds a critical section until the end of the enclosing scope, so a break out of a switch case
// leaves it too. A copy would leave the section twice, hence the deleted copy operations.
class Section {
public:
    explicit Section(CRITICAL_SECTION& section)
        : m_section(section)
    {
        EnterCriticalSection(&m_section);
    }
    ~Section() { LeaveCriticalSection(&m_section); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

} // namespace

WmpControlHost::WmpControlHost()
{
    InitializeCriticalSection(&m_controlLock);
    InitializeCriticalSection(&m_handOverLock);
}

// Does not wait for the thread, which uses these handles and locks until it ends, so stop must
// have returned first.
WmpControlHost::~WmpControlHost()
{
    if (m_thread) CloseHandle(m_thread);
    if (m_jobReady) CloseHandle(m_jobReady);
    if (m_jobDone) CloseHandle(m_jobDone);
    DeleteCriticalSection(&m_handOverLock);
    DeleteCriticalSection(&m_controlLock);
}

HRESULT WmpControlHost::start()
{
    m_jobReady = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    // Auto-reset: each signal releases one wait, and the next job starts with the event clear
    // again.
    m_jobDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_jobReady || !m_jobDone) return E_FAIL;
    // Set before the thread exists, because run tests it in its loop and clears it when the
    // control cannot be created. Set afterwards, it could end the loop at once or hide that
    // failure.
    m_running = true;
    m_thread = CreateThread(nullptr, 0, &WmpControlHost::threadProc, this, 0, nullptr);
    if (!m_thread) {
        m_running = false;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WmpControlHost::runJob(WmpControlJob* job)
{
    if (!job) return E_POINTER;
    if (!m_running || m_stopping) return E_FAIL;
    Section handOver(m_handOverLock);
    // Tested again because the host may have been stopped while this caller waited behind another
    // caller's job.
    if (!m_running || m_stopping) return E_FAIL;
    // The thread's end also ends the wait: a job it never took completes with E_FAIL.
    m_job = job;
    ReleaseSemaphore(m_jobReady, 1, nullptr);
    HANDLE waits[] = { m_jobDone, m_thread };
    // When both handles are signalled the lower index is reported, so a job that finished just
    // before the thread ended still returns its own result.
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // The job belongs to the caller and may be gone after the return, so the pointer must not stay
    // behind.
    m_job = nullptr;
    return woken == WAIT_OBJECT_0 ? job->result : E_FAIL;
}

void WmpControlHost::stop()
{
    m_stopping = true;
    m_running = false;
    if (m_thread) {
        // Wakes the thread at once instead of after the rest of its one-second wait. If the
        // semaphore is already at its maximum of 1 the call fails, but then the thread wakes
        // anyway.
        ReleaseSemaphore(m_jobReady, 1, nullptr);
        // The thread looks at its flags at least once a second and every job it runs is bounded.
        WaitForSingleObject(m_thread, INFINITE);
    }
}

DWORD WINAPI WmpControlHost::threadProc(LPVOID self)
{
    static_cast<WmpControlHost*>(self)->run();
    return 0;
}

void WmpControlHost::run()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (createControl()) {
        while (m_running) {
            // Returns WAIT_OBJECT_0 for the semaphore, WAIT_OBJECT_0 + 1 for window messages, or a
            // timeout after 1000 ms. Input already seen in the queue does not wake this wait
            // again, which is why each turn empties the queue.
            DWORD woken = MsgWaitForMultipleObjectsEx(1, &m_jobReady, kPumpInterval, QS_ALLINPUT, 0);
            if (woken == WAIT_OBJECT_0) {
                if (m_stopping) {
                    m_running = false;
                } else if (m_job) {
                    executeJob(*m_job);
                }
            }
            if (m_stopping) break;
            Section control(m_controlLock);
            MSG message {};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        Section control(m_controlLock);
        m_controls->stop();
        m_player->close();
    }
    // Cleared before the control is released, so new callers are refused from here on. This is
    // also the path after a failed createControl.
    m_running = false;
    // The control and its window belong to this thread, so they go here.
    releaseControl();
    CoUninitialize();
}

// A failure at any step leaves the pointers obtained so far in their members; releaseControl,
// which tests each one, frees them.
bool WmpControlHost::createControl()
{
    if (FAILED(CoCreateInstance(CLSID_WindowsMediaPlayer, nullptr, CLSCTX_INPROC_SERVER, IID_IWMPPlayer,
                                reinterpret_cast<void**>(&m_player))))
        return false;
    if (FAILED(m_player->get_controls(&m_controls)) || FAILED(m_player->get_settings(&m_settings))) return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(m_player->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
        return false;
    HRESULT found = container->FindConnectionPoint(DIID__WMPOCXEvents, &m_events);
    container->Release();
    return SUCCEEDED(found) && SUCCEEDED(m_events->Advise(static_cast<IDispatch*>(this), &m_cookie));
}

void WmpControlHost::releaseControl()
{
    if (m_events) {
        // The cookie is still 0 when Advise was not reached or failed, and then there is no
        // connection to undo.
        if (m_cookie != 0) m_events->Unadvise(m_cookie);
        m_events->Release();
        m_events = nullptr;
    }
    if (m_settings) m_settings->Release();
    if (m_controls) m_controls->Release();
    if (m_player) m_player->Release();
    m_settings = nullptr;
    m_controls = nullptr;
    m_player = nullptr;
}

// The integer division drops the fraction: 25,000,000 units become second 2. After success the
// requested position is reported until playback starts; after failure the seek is left for the
// next playing event.
HRESULT WmpControlHost::setPosition(LONGLONG position)
{
    // The control seeks in whole seconds.
    HRESULT result = m_controls->put_currentPosition(static_cast<double>(position / kUnitsPerSecond));
    m_positionHeld = SUCCEEDED(result);
    m_seekPending = FAILED(result);
    return result;
}

void WmpControlHost::executeJob(WmpControlJob& job)
{
    HRESULT result = S_OK;
    switch (job.kind) {
    case AXJob_PushFileToPlayer: {
        m_path = job.path ? *job.path : std::wstring();
        BSTR url = SysAllocString(m_path.c_str());
        result = m_player->put_URL(url);
        SysFreeString(url);
        break;
    }
    case AXJob_Pause:
        result = m_controls->pause();
        break;
    case AXJob_Play:
        result = m_controls->play();
        break;
    case AXJob_SetPosition:
        // Kept even if the seek fails, because onPlayStateChange repeats it from this value.
        m_requestedPosition = job.value;
        result = setPosition(job.value);
        break;
    case AXJob_GetPosition: {
        double seconds = 0;
        // While a seek is held, the exact requested value is answered, not the control's
        // whole-second one.
        if (m_positionHeld) {
            job.value = m_requestedPosition;
        } else if (SUCCEEDED(result = m_controls->get_currentPosition(&seconds))) {
            job.value = static_cast<LONGLONG>(seconds * kUnitsPerSecond);
        }
        break;
    }
    case AXJob_SetVolume: {
        Section control(m_controlLock);
        // Maps hundredths of a decibel to the control's 0 to 100: 0 gives 100, -10000 gives 0 and
        // -1550 gives 85. Reading 85 back yields -1500, so steps below 100 are lost.
        LONG volume = static_cast<LONG>(std::clamp<LONGLONG>(job.value / 100 + 100, 0, 100));
        result = m_settings->put_volume(volume);
        break;
    }
    case AXJob_GetVolume: {
        Section control(m_controlLock);
        LONG volume = 0;
        if (SUCCEEDED(result = m_settings->get_volume(&volume))) job.value = (static_cast<LONGLONG>(volume) - 100) * 100;
        break;
    }
    case AXJob_GetDuration: {
        IWMPMedia* media = nullptr;
        double seconds = 0;
        result = m_player->get_currentMedia(&media);
        // Without a current item the call can succeed with S_FALSE and no object; that becomes
        // E_FAIL, so the caller does not take its untouched value for a duration.
        if (result == S_OK && media) {
            if (SUCCEEDED(result = media->get_duration(&seconds)))
                job.value = static_cast<LONGLONG>(seconds * kUnitsPerSecond);
            media->Release();
        } else {
            result = E_FAIL;
        }
        break;
    }
    case AXJob_SetVideoSize:
        result = E_NOTIMPL;
        break;
    case AXJob_GetState: {
        WMPPlayState state = wmppsUndefined;
        if (SUCCEEDED(result = m_player->get_playState(&state))) {
            switch (state) {
            case wmppsUndefined:
            case wmppsStopped:
                job.value = MediaPlayer::Stopped;
                break;
            case wmppsPaused:
                job.value = MediaPlayer::Paused;
                break;
            case wmppsPlaying:
                job.value = MediaPlayer::Running;
                break;
            // States between these, such as buffering, have no counterpart in MediaPlayer::State.
            default:
                result = E_UNEXPECTED;
                break;
            }
        }
        break;
    }
    case AXJob_ReleaseItem:
        result = m_player->close();
        break;
    default:
        result = E_INVALIDARG;
        break;
    }
    // The result must be stored before the event is set: after that the caller may return and its
    // job no longer exists.
    job.result = result;
    SetEvent(m_jobDone);
}

void WmpControlHost::onPlayStateChange(LONG state)
{
    if (state == wmppsPlaying) {
        if (m_seekPending) {
            m_seekPending = false;
            // A retry that fails sets m_seekPending again, so the next playing event tries once
            // more.
            setPosition(m_requestedPosition);
        }
        m_positionHeld = false;
    } else if (state == wmppsMediaEnded) {
        if (HWND window = ZanEventWindow::getInstance()->getWindow())
            PostMessageW(window, MediaEngine::kEventsMessage, 0, 0);
    }
    m_lastPlayState = state;
}
