// One file played by a GStreamer playbin: the audio to the device's audio sink, video to a fake sink (only its
// size is kept). Every wait for the pipeline is bounded.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gst/gst.h>

namespace velmora::platform {

class MediaPipeline {
public:
    // Called on a streaming thread with EC_COMPLETE at the end of the media and EC_ERRORABORT when playback fails.
    using EventSink = std::function<void(LONG code)>;

    explicit MediaPipeline(EventSink sink);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    // Builds the pipeline for the file and prerolls it (paused). VFW_E_UNSUPPORTED_STREAM when the file cannot be
    // played, VFW_E_TIMEOUT when prerolling takes too long, E_FAIL when the pipeline cannot be made.
    HRESULT open(const std::filesystem::path& file);
    HRESULT play();
    HRESULT pause();
    // Absolute, in 100-ns units; waits (bounded) until the pipeline has moved there.
    HRESULT seek(LONGLONG position);
    // 0 before the pipeline has a position.
    LONGLONG position() const;
    bool duration(LONGLONG* duration) const;
    // 0 silent .. 1 full.
    void setVolume(double linear);
    bool hasVideo() const { return m_videoWidth > 0; }
    LONG videoWidth() const { return m_videoWidth; }
    LONG videoHeight() const { return m_videoHeight; }

private:
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    HRESULT changeState(GstState state);
    void readVideoSize();

    EventSink m_sink;
    GstElement* m_pipeline = nullptr;
    std::atomic<bool> m_prerolled { false };
    LONG m_videoWidth = 0;
    LONG m_videoHeight = 0;
};

} // namespace velmora::platform
