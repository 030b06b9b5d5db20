// The link to the platform's audio-concurrency service, the library "ConcurrenceMgr.dll" loaded at run time. Absent
// on most devices: playback then works without it.
#pragma once

#include <platform/kernel.h>
#include <platform/types.h>

class ConcurrenceManagerClient {
public:
    // Created and loaded on first use; null when the library or one of its exports is missing (a later call tries
    // again). Not locked: the engine's creation and its opens never overlap.
    static ConcurrenceManagerClient* instance();
    // Tells the service the audio is released, frees the library and the client.
    static void destroyInstance();

    // 0 when an application of higher priority holds the audio; otherwise the message the service sends when the
    // player must give the audio up.
    UINT getNotifyMessage();
    // Tells the service that a player released the audio.
    void finishRelease();

private:
    using IsHigherPriorityExist = int (*)(const wchar_t* className, const wchar_t* other, int flags);
    using GetNotifyMessage = UINT (*)();
    using FinishRelease = int (*)(const wchar_t* className);

    ConcurrenceManagerClient() = default;
    ~ConcurrenceManagerClient();
    bool load();

    static ConcurrenceManagerClient* s_instance;

    wchar_t m_className[128] = {};
    HMODULE m_library = nullptr;
    IsHigherPriorityExist m_isHigherPriorityExist = nullptr;
    GetNotifyMessage m_getNotifyMessage = nullptr;
    FinishRelease m_finishRelease = nullptr;
};
