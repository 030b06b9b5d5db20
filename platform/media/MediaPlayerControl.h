// The media player control over a MediaPipeline. Its streaming threads never tell the sinks: they post a message
// to a hidden window of the creating thread, which the thread's message pump hands back here, so the events are
// told on the control's own thread as soon as that thread pumps.
#pragma once

#include "media/MediaPipeline.h"
#include "platform/comconnection.h"
#include "platform/wmp.h"

#include <atomic>
#include <memory>

namespace velmora::platform {

class MediaPlayerControl final
    : public ComObject<IWMPPlayer, IWMPControls, IWMPSettings, IWMPMedia, IConnectionPointContainer> {
public:
    MediaPlayerControl();
    ~MediaPlayerControl() override;

    HRESULT put_URL(BSTR url) override;
    HRESULT get_controls(IWMPControls** controls) override;
    HRESULT get_settings(IWMPSettings** settings) override;
    HRESULT get_currentMedia(IWMPMedia** media) override;
    HRESULT get_playState(WMPPlayState* state) override;
    HRESULT close() override;

    HRESULT play() override;
    HRESULT pause() override;
    HRESULT stop() override;
    HRESULT get_currentPosition(double* seconds) override;
    HRESULT put_currentPosition(double seconds) override;

    HRESULT get_volume(LONG* volume) override;
    HRESULT put_volume(LONG volume) override;

    HRESULT get_duration(double* seconds) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

private:
    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void setPlayState(WMPPlayState state);
    void applyVolume();
    void publishStatus();

    ConnectionPointList m_points;
    HWND m_window = nullptr;
    std::unique_ptr<MediaPipeline> m_pipeline;
    std::filesystem::path m_file;
    WMPPlayState m_playState = wmppsUndefined;
    LONG m_volume = 100;
    // Numbers the media loaded, so that a late message of closed media is dropped.
    ULONG m_media = 0;
};

} // namespace velmora::platform
