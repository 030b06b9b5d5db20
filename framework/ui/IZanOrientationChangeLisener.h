// Told on the UI thread, after the display's root, that the screen turned between portrait and landscape.
#pragma once

class IZanOrientationChangeLisener {
public:
    virtual void onOrientationChanged(bool landscape) = 0;

protected:
    ~IZanOrientationChangeLisener() = default;
};
