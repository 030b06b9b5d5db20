// GStreamer for the media area: initialised once per process, and the audio sink the device asks for.
#pragma once

#include <gst/gst.h>

namespace velmora::platform {

// False when GStreamer could not be initialised; the area's calls then fail.
bool ensureGstreamer();
// A new sink for the device's audio setting: a fake sink that still runs in real time for "fake", the
// default audio sink otherwise. Null when it cannot be made.
GstElement* makeAudioSink();

} // namespace velmora::platform
