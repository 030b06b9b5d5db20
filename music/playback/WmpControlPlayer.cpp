/*
 * Turns the player operations into jobs for the control host and forwards two window messages to
 * the callback. Each operation goes through run, which builds a job on the stack and blocks until
 * the host has finished it or refused it. setFile supplies the host and registers for the
 * messages, so it comes first; the destructor undoes the registrations.
 */
#include "music/playback/WmpControlPlayer.h"

#include "music/playback/ConcurrenceManagerClient.h"
#include "music/playback/GraphPlayer.h"
#include "music/playback/WmpControlHost.h"
#include "music/playback/ZanEventWindow.h"

WmpControlPlayer::WmpControlPlayer(IZanMediaNotifyCallback* callback, ConcurrenceManagerClient* client)
    : m_callback(callback)
    , m_client(client)
{
}

WmpControlPlayer::~WmpControlPlayer()
{
    // Closes the control's current item while this player can still run jobs.
    if (m_host) run(AXJob_ReleaseItem);
    ZanEventWindow* window = ZanEventWindow::getInstance();
    // The window's lists refer to this object by pointer, so it has to leave them before it is
    // gone.
    if (m_notifyMessage != 0) window->removeListener(m_notifyMessage, this);
    window->removeListener(GraphPlayer::kPlatformNoticeMessage, this);
    if (m_client) m_client->finishRelease();
}

void WmpControlPlayer::destroy()
{
    delete this;
}

HRESULT WmpControlPlayer::setFile(const std::wstring& path, WmpControlHost* host)
{
    HRESULT result = S_OK;
    ZanEventWindow* window = ZanEventWindow::getInstance();
    if (m_client) {
        m_notifyMessage = m_client->getNotifyMessage();
        if (m_notifyMessage == 0) {
            result = E_FAIL;
        } else {
            window->addListener(m_notifyMessage, this);
            window->addListener(GraphPlayer::kPlatformNoticeMessage, this);
        }
    } else {
        window->addListener(GraphPlayer::kPlatformNoticeMessage, this);
    }
    // Tested after the client, so a missing host gives E_POINTER even where the result was already
    // E_FAIL.
    if (!host) result = E_POINTER;
    if (SUCCEEDED(result)) {
        m_path = path;
        m_filePushed = false;
    }
    m_host = host;
    return result;
}

// Without a host this gives E_NOINTERFACE and leaves the value alone.
HRESULT WmpControlPlayer::run(DWORD kind, LONGLONG* value)
{
    if (!m_host) return E_NOINTERFACE;
    WmpControlJob job;
    job.kind = kind;
    job.value = value ? *value : 0;
    // A pointer is enough, since runJob returns only when the job is finished or will not be run.
    job.path = &m_path;
    HRESULT result = m_host->runJob(&job);
    // Copied back on failure as well, so callers look at the result before they use the value.
    if (value) *value = job.value;
    return result;
}

HRESULT WmpControlPlayer::pause()
{
    return run(AXJob_Pause);
}

// Resumes a file already handed over. Only S_FALSE leads on to loading it again; a real failure
// goes straight back to the caller.
HRESULT WmpControlPlayer::play()
{
    if (m_filePushed) {
        HRESULT result = run(AXJob_Play);
        if (result != S_FALSE) return result;
    }
    // Not loaded yet, or the control could not simply resume: load the file, which starts it.
    m_filePushed = true;
    return run(AXJob_PushFileToPlayer);
}

HRESULT WmpControlPlayer::setPosition(LONGLONG position)
{
    return run(AXJob_SetPosition, &position);
}

HRESULT WmpControlPlayer::getPosition(LONGLONG* position)
{
    if (!position) return E_POINTER;
    LONGLONG value = 0;
    HRESULT result = run(AXJob_GetPosition, &value);
    *position = SUCCEEDED(result) ? value : 0;
    return result;
}

HRESULT WmpControlPlayer::setVolume(LONG volume)
{
    LONGLONG value = volume;
    return run(AXJob_SetVolume, &value);
}

HRESULT WmpControlPlayer::getVolume(LONG* volume)
{
    if (!volume) return E_POINTER;
    LONGLONG value = 0;
    HRESULT result = run(AXJob_GetVolume, &value);
    // Unlike the position and the duration, the caller's volume stays unchanged on failure.
    if (SUCCEEDED(result)) *volume = static_cast<LONG>(value);
    return result;
}

HRESULT WmpControlPlayer::getDuration(LONGLONG* duration)
{
    if (!duration) return E_POINTER;
    LONGLONG value = 0;
    HRESULT result = run(AXJob_GetDuration, &value);
    *duration = SUCCEEDED(result) ? value : 0;
    return result;
}

HRESULT WmpControlPlayer::getState(LONG* state)
{
    if (!state) return E_POINTER;
    LONGLONG value = Stopped;
    HRESULT result = run(AXJob_GetState, &value);
    *state = SUCCEEDED(result) ? static_cast<LONG>(value) : Stopped;
    return result;
}

HRESULT WmpControlPlayer::registerNotify()
{
    return ZanEventWindow::getInstance()->addListener(m_notifyMessage, this);
}

void WmpControlPlayer::onWindowMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (!m_callback) return;
    // Zero means that no notify message was obtained. It is also the number of WM_NULL, which must
    // not pass for a notice.
    if (message == m_notifyMessage && m_notifyMessage != 0)
        m_callback->onMediaEvent(IZanMediaNotifyCallback::ConcurrencyNotice, static_cast<LONG_PTR>(wParam));
    else if (message == GraphPlayer::kPlatformNoticeMessage)
        m_callback->onMediaEvent(IZanMediaNotifyCallback::PlatformNotice, static_cast<LONG_PTR>(wParam));
}
