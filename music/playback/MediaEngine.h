// Plays one file at a time: chooses a player by the file's extension, keeps the current player and its user's
// callback, and turns the end of a track into a callback on the UI thread.
#pragma once

#include "music/playback/IZanEventWindowListener.h"
#include "music/playback/IZanMediaNotifyCallback.h"
#include "music/playback/MediaPlayer.h"

#include <atomic>
#include <map>
#include <platform/com.h>
#include <platform/kernel.h>
#include <platform/registry.h>
#include <string>

class ConcurrenceManagerClient;
class WmpControlHost;
struct IBaseFilter;

class MediaEngine : public IZanEventWindowListener {
public:
    // Sent by the filter graph (lParam the graph player) and by the control host at the end of media (lParam 0).
    static constexpr UINT kEventsMessage = 0x8002;

    // Builds and starts an engine. The engine is handed out before its control host starts, so a failure of the
    // host (E_OUTOFMEMORY, or the start's result) leaves the caller with an engine all the same.
    static HRESULT create(MediaEngine** engine);

    // Opens a file for the callback. A path without '.' opens nothing (S_OK, null player).
    virtual HRESULT openFile(IZanMediaNotifyCallback* callback, const std::wstring& path, MediaPlayer** player);
    // No reference is taken.
    virtual MediaPlayer* getCurrentPlayer() { return m_player; }
    // Destroys the player and nulls the caller's pointer: S_OK, or S_FALSE (1) for a null pointer.
    virtual HRESULT releasePlayer(MediaPlayer*& player);
    // Ends the engine and frees it.
    virtual HRESULT destroy();
    // Once per UI frame: reports the end of the current track to its callback, once.
    virtual HRESULT processEvents();

    void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The extension-to-source-filter table built from the registry.
    const std::map<std::wstring, CLSID>& sourceFilters() const { return m_sourceFilters; }
    static bool usesControlPlayer(const std::wstring& extension);
    HRESULT createSourceFilter(const std::wstring& extension, IBaseFilter** filter);

protected:
    MediaEngine();
    virtual ~MediaEngine();

private:
    void loadSourceFilters(HKEY root, const wchar_t* keyPath);
    void addExtensionAliases();
    HRESULT openWithPlayer(MediaPlayer* player, const std::wstring& path, const std::wstring& extension);

    MediaPlayer* m_player = nullptr;
    IZanMediaNotifyCallback* m_callback = nullptr;
    WmpControlHost* m_controlHost = nullptr;
    std::map<std::wstring, CLSID> m_sourceFilters;
    CRITICAL_SECTION m_lock;
    // Taken and cleared in one step before the events are read, so that an end arriving meanwhile is kept.
    std::atomic<bool> m_eventsPending { false };
    // The lParam of the current player's notices: its address for a graph player, 0 for a control player, so that a
    // notice of a released player is ignored.
    std::atomic<LPARAM> m_noticeSource { -1 };
    ConcurrenceManagerClient* m_client = nullptr;
};
