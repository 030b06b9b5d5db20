// Hears from the power-state watcher when the backlight went on or off, on the UI thread.
#pragma once

class IPowerNotificationListener {
public:
    virtual ~IPowerNotificationListener() = default;
    virtual void onBacklightChanged(bool on) = 0;
};
