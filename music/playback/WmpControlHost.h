// Owns the media-control thread: it creates the media player control, pumps the thread's messages and carries out
// one job at a time for the callers, who wait for the result.
#pragma once

#include "music/playback/WmpControlEventSink.h"
#include "music/playback/WmpControlJob.h"

#include <atomic>
#include <platform/kernel.h>
#include <platform/wmp.h>
#include <string>

class WmpControlHost final : public WmpControlEventSink {
public:
    WmpControlHost();
    ~WmpControlHost();
    WmpControlHost(const WmpControlHost&) = delete;
    WmpControlHost& operator=(const WmpControlHost&) = delete;

    // Starts the media-control thread; S_OK, or E_FAIL when the thread or its handles cannot be made.
    HRESULT start();
    // Hands the job to the media-control thread and waits for it. E_FAIL at once when the thread is not running
    // (its control could not be created, or the host is stopping), and as soon as the thread ends while the job
    // waits: nobody waits forever.
    HRESULT runJob(WmpControlJob* job);
    // Ends the thread (it always ends by itself: the jobs and its wait are bounded). Later jobs fail at once; the
    // host is deleted by its owner once no caller can reach it.
    void stop();

protected:
    void onPlayStateChange(LONG state) override;

private:
    static DWORD WINAPI threadProc(LPVOID self);
    void run();
    bool createControl();
    void releaseControl();
    void executeJob(WmpControlJob& job);
    HRESULT setPosition(LONGLONG position);

    HANDLE m_thread = nullptr;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopping { false };
    HANDLE m_jobReady = nullptr;
    HANDLE m_jobDone = nullptr;
    IWMPPlayer* m_player = nullptr;
    IWMPControls* m_controls = nullptr;
    IWMPSettings* m_settings = nullptr;
    IConnectionPoint* m_events = nullptr;
    DWORD m_cookie = 0;
    std::wstring m_path;
    CRITICAL_SECTION m_controlLock;
    CRITICAL_SECTION m_handOverLock;
    WmpControlJob* m_job = nullptr;
    LONG m_lastPlayState = wmppsStopped;
    bool m_positionHeld = false;
    bool m_seekPending = false;
    LONGLONG m_requestedPosition = 0;
};
