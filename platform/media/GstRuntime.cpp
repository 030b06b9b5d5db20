/*
 * Starts GStreamer on first use, keeping the outcome for later callers, and picks the audio sink
 * element a pipeline plays into.
 */
#include "media/GstRuntime.h"

#include "platform/mediasettings.h"

#include <mutex>

namespace velmora::platform {

bool ensureGstreamer()
{
    static std::once_flag once;
    static bool ready = false;
    // A failed first attempt is remembered and not retried.
    std::call_once(once, [] { ready = gst_init_check(nullptr, nullptr, nullptr); });
    return ready;
}

GstElement* makeAudioSink()
{
    if (audioSetting() == AudioSetting::Fake) {
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        if (sink) g_object_set(sink, "sync", TRUE, nullptr);
        return sink;
    }
    return gst_element_factory_make("autoaudiosink", nullptr);
}

} // namespace velmora::platform
