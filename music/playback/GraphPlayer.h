// The player of every file that is not played through the control player: a filter graph built from the source
// filter the platform registers for the file's extension.
#pragma once

#include "music/playback/IZanEventWindowListener.h"
#include "music/playback/IZanMediaNotifyCallback.h"
#include "music/playback/MediaPlayer.h"

#include <platform/dshow.h>

class ConcurrenceManagerClient;
#include <string>

class GraphPlayer final : public MediaPlayer, public IZanEventWindowListener {
public:
    // Message 1144 comes from a platform sender outside the system; it is passed on as code 5.
    static constexpr UINT kPlatformNoticeMessage = 1144;

    // The client is the engine's; null when the concurrency service is absent.
    GraphPlayer(IZanMediaNotifyCallback* callback, ConcurrenceManagerClient* client);

    // Takes over the caller's reference to the source filter in every case. Fails with E_FAIL while an
    // application of higher priority holds the audio.
    HRESULT buildGraph(const std::wstring& path, IBaseFilter* filter);

    HRESULT pause() override;
    HRESULT play() override;
    HRESULT setPosition(LONGLONG position) override;
    HRESULT getPosition(LONGLONG* position) override;
    HRESULT setVolume(LONG volume) override;
    HRESULT getVolume(LONG* volume) override;
    HRESULT getDuration(LONGLONG* duration) override;
    HRESULT setVideoWindow(LONG mode) override;
    HRESULT getState(LONG* state) override;
    int getKind() override { return GraphKind; }
    HRESULT registerNotify() override;
    void destroy() override;

    void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Queued graph events for the engine: true when one of them was the end of the media.
    bool takeEndOfMedia();
    bool hasVideo() const { return m_hasVideo; }
    LONG videoWidth() const { return m_videoWidth; }
    LONG videoHeight() const { return m_videoHeight; }

private:
    ~GraphPlayer() override;
    HRESULT renderSource(IBaseFilter* filter);
    HRESULT changeState(OAFilterState wanted);
    void releaseInterfaces();
    void clearGraph();
    static void disconnectPins(IBaseFilter* filter);

    std::wstring m_path;
    IZanMediaNotifyCallback* m_callback;
    ConcurrenceManagerClient* m_client;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaEventEx* m_events = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    IBasicAudio* m_audio = nullptr;
    IBasicVideo* m_video = nullptr;
    IVideoWindow* m_videoWindow = nullptr;
    UINT m_notifyMessage = 0;
    LONG m_videoWidth = 0;
    LONG m_videoHeight = 0;
    bool m_hasVideo = false;
};
