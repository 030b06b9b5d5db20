// The player of ".wma", ".mp3" and ".mp3d" files: each operation is a job for the control host's thread.
#pragma once

#include "music/playback/IZanEventWindowListener.h"
#include "music/playback/IZanMediaNotifyCallback.h"
#include "music/playback/MediaPlayer.h"
#include "music/playback/WmpControlJob.h"

#include <string>

class ConcurrenceManagerClient;
class WmpControlHost;

class WmpControlPlayer final : public MediaPlayer, public IZanEventWindowListener {
public:
    // The client is the engine's; null when the concurrency service is absent.
    WmpControlPlayer(IZanMediaNotifyCallback* callback, ConcurrenceManagerClient* client);

    // Only stores the path: the first play loads the file, and a file that cannot be played fails that play.
    // E_FAIL while an application of higher priority holds the audio, E_POINTER without a host.
    HRESULT setFile(const std::wstring& path, WmpControlHost* host);

    HRESULT pause() override;
    HRESULT play() override;
    HRESULT setPosition(LONGLONG position) override;
    HRESULT getPosition(LONGLONG* position) override;
    HRESULT setVolume(LONG volume) override;
    HRESULT getVolume(LONG* volume) override;
    HRESULT getDuration(LONGLONG* duration) override;
    HRESULT setVideoWindow(LONG) override { return E_NOTIMPL; }
    // A state that cannot be read is reported as stopped.
    HRESULT getState(LONG* state) override;
    int getKind() override { return ControlKind; }
    HRESULT registerNotify() override;
    void destroy() override;

    void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ~WmpControlPlayer() override;
    HRESULT run(DWORD kind, LONGLONG* value = nullptr);

    IZanMediaNotifyCallback* m_callback;
    ConcurrenceManagerClient* m_client;
    UINT m_notifyMessage = 0;
    WmpControlHost* m_host = nullptr;
    std::wstring m_path;
    bool m_filePushed = false;
};
