/*
 * Plays one file through a playbin and turns its end and error messages into event codes for the
 * owner's callback. open() has to succeed before playing, seeking or time queries work: it sets
 * m_prerolled last, and those calls test it, as does the bus handler on whichever thread posts a
 * message. Times are in 100-ns units towards the caller and in nanoseconds towards GStreamer. The
 * destructor stops the streaming threads before it drops the handler and the element.
 */
#include "media/MediaPipeline.h"

#include "media/GstRuntime.h"
#include "platform/dshow.h"

namespace velmora::platform {

namespace {

// Long enough for a loaded machine to open a file, short enough that nobody waits forever.
constexpr GstClockTime kPrerollTimeout = 15 * GST_SECOND;
constexpr GstClockTime kStateTimeout = 5 * GST_SECOND;
// playbin's flags: audio and video, nothing else (no subtitles, no visualisation).
constexpr guint kPlayAudioAndVideo = 0x1 | 0x2;

} // namespace

MediaPipeline::MediaPipeline(EventSink sink)
    : m_sink(std::move(sink))
{
}

MediaPipeline::~MediaPipeline()
{
    if (!m_pipeline) return;
    // Setting NULL joins the streaming threads, so no bus message comes after it.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

HRESULT MediaPipeline::open(const std::filesystem::path& file)
{
    // One object opens one file: once a playbin was made, even by an open that failed, a further
    // call is refused.
    if (m_pipeline || !ensureGstreamer()) return E_FAIL;
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    if (!uri) return E_FAIL;
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement* audioSink = makeAudioSink();
    // No playbin holds the sinks yet, so they are released by hand; a playbin that was made stays
    // in m_pipeline for the destructor.
    if (!m_pipeline || !videoSink || !audioSink) {
        g_free(uri);
        if (videoSink) gst_object_unref(videoSink);
        if (audioSink) gst_object_unref(audioSink);
        return E_FAIL;
    }
    // The factory gives a floating reference; sinking it makes it the one the destructor drops.
    gst_object_ref_sink(m_pipeline);
    // Without sync the fake sink would take frames as fast as they decode instead of in real time.
    g_object_set(videoSink, "sync", TRUE, nullptr);
    g_object_set(m_pipeline, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, "flags", kPlayAudioAndVideo,
                 nullptr);
    g_free(uri);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // Set before the first state change, so that preroll messages reach it too.
    gst_bus_set_sync_handler(bus, &MediaPipeline::onBusMessage, this, nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return VFW_E_UNSUPPORTED_STREAM;
    GstState state = GST_STATE_NULL;
    // Still ASYNC after 15 seconds means the time ran out; NO_PREROLL comes from live sources and
    // counts as opened.
    switch (gst_element_get_state(m_pipeline, &state, nullptr, kPrerollTimeout)) {
    case GST_STATE_CHANGE_SUCCESS:
    case GST_STATE_CHANGE_NO_PREROLL:
        break;
    case GST_STATE_CHANGE_ASYNC:
        return VFW_E_TIMEOUT;
    default:
        return VFW_E_UNSUPPORTED_STREAM;
    }
    gint audioStreams = 0;
    g_object_get(m_pipeline, "n-audio", &audioStreams, nullptr);
    readVideoSize();
    // hasVideo() needs a width, so a file without audio whose video size could not be read is
    // refused as well.
    if (audioStreams == 0 && !hasVideo()) return VFW_E_UNSUPPORTED_STREAM;
    m_prerolled = true;
    return S_OK;
}

// The size comes from the caps on the first video stream's pad, which are known only after
// preroll. If a step yields nothing, both values stay 0 and hasVideo() is false.
void MediaPipeline::readVideoSize()
{
    gint videoStreams = 0;
    g_object_get(m_pipeline, "n-video", &videoStreams, nullptr);
    if (videoStreams == 0) return;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(m_pipeline, "get-video-pad", 0, &pad);
    if (!pad) return;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        gint width = 0;
        gint height = 0;
        if (gst_structure_get_int(structure, "width", &width) && gst_structure_get_int(structure, "height", &height)) {
            m_videoWidth = width;
            m_videoHeight = height;
        }
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
}

HRESULT MediaPipeline::changeState(GstState state)
{
    if (!m_prerolled) return VFW_E_WRONG_STATE;
    if (gst_element_set_state(m_pipeline, state) == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    // The change completes on its own; a short wait keeps position queries right after it meaningful.
    gst_element_get_state(m_pipeline, nullptr, nullptr, kStateTimeout);
    return S_OK;
}

HRESULT MediaPipeline::play()
{
    return changeState(GST_STATE_PLAYING);
}

HRESULT MediaPipeline::pause()
{
    return changeState(GST_STATE_PAUSED);
}

HRESULT MediaPipeline::seek(LONGLONG position)
{
    if (!m_prerolled) return VFW_E_WRONG_STATE;
    if (position < 0) return E_INVALIDARG;
    // FLUSH discards data already queued; ACCURATE goes to the exact time rather than a nearby
    // keyframe.
    auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, flags, static_cast<gint64>(position) * 100))
        return E_FAIL;
    if (gst_element_get_state(m_pipeline, nullptr, nullptr, kStateTimeout) == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    return S_OK;
}

LONGLONG MediaPipeline::position() const
{
    gint64 nanoseconds = 0;
    if (!m_prerolled || !gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
        return 0;
    return nanoseconds / 100;
}

bool MediaPipeline::duration(LONGLONG* duration) const
{
    gint64 nanoseconds = 0;
    if (!m_prerolled || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
        return false;
    *duration = nanoseconds / 100;
    return true;
}

void MediaPipeline::setVolume(double linear)
{
    // Nothing is kept before open(), so the owner has to set its volume again afterwards.
    if (m_pipeline) g_object_set(m_pipeline, "volume", linear, nullptr);
}

GstBusSyncReply MediaPipeline::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* pipeline = static_cast<MediaPipeline*>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        pipeline->m_sink(EC_COMPLETE);
        break;
    case GST_MESSAGE_ERROR:
        // An error while opening is the open's failure; later ones end the playback.
        if (pipeline->m_prerolled) pipeline->m_sink(EC_ERRORABORT);
        break;
    default:
        break;
    }
    // Nobody pops the bus: every message is handled here.
    gst_message_unref(message);
    // With DROP the message belongs to the handler, hence the unref above.
    return GST_BUS_DROP;
}

} // namespace velmora::platform
