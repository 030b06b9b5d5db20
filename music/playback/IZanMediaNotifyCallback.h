// What the engine's user (the player page) hears about its track.
#pragma once

#include <platform/types.h>

class IZanMediaNotifyCallback {
public:
    enum Code : LONG {
        // The track came to its end; on the UI thread, from MediaEngine::processEvents.
        TrackEnded = 0,
        // Another file is being opened: this callback is being replaced. Value 0.
        Replaced = 3,
        // The audio-concurrency service's notify message arrived; value its wParam. Main thread.
        ConcurrencyNotice = 4,
        // Message 1144 arrived for the player; value its wParam. Main thread.
        PlatformNotice = 5,
    };

    virtual void onMediaEvent(LONG code, LONG_PTR value) = 0;

protected:
    virtual ~IZanMediaNotifyCallback() = default;
};
